// The pieces the cards of the store settings editor share: a block's card at the top of its room,
// a column of views, the rule between the parts of a card, a column of aside tips, a row with a
// switch, a small sub-heading and the text of an empty list.
#pragma once

#include <QIcon>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>
#include <functional>

namespace tovalia {

class KitText;
class SettingsRow;
class ToggleSwitch;

// `card` at the top of the room a settings block gives it, as tall as it needs.
QWidget *storeAtTop(QWidget *card);
// `child` in a card padded 16 on every side, at the top of its room.
QWidget *storeCardOf(QWidget *child);
// The views one above the other, `spacing` apart, without margins.
QWidget *storeColumnOf(const QList<QWidget *> &children, int spacing);

// A divider in the outline colour, 1 px high.
class StoreRule final : public QWidget {
public:
    explicit StoreRule(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Tips one below the other, 8 apart, with `extra` (a button) last.
QWidget *storeAsideTips(const QList<QPair<QIcon, QString>> &tips, QWidget *extra = nullptr);

// A settings row ending in a switch that is `on`; `onToggled` runs after the switch has finished
// its own click. `toggle` receives the switch.
SettingsRow *storeSwitchRow(const QString &title, const QIcon &icon, const QString &subtitle, bool on,
                            const std::function<void(bool)> &onToggled, ToggleSwitch **toggle = nullptr);

// Small bold muted text above a group of a card.
KitText *storeSubHeading(const QString &text);
// The text of an empty list: small muted type in a tinted box with corners of radius 10.
QWidget *storeEmptyNote(const QString &text);

} // namespace tovalia
