// A figure on a card: icon chip and label, the value (with an optional unit) and a caption.
#pragma once

#include "models/status_tone.h"
#include "widgets/common/app_card.h"

#include <QIcon>
#include <optional>

namespace tovalia {

class IconChip;
class KitText;

class StatTile : public AppCard {
    Q_OBJECT
public:
    StatTile(const QString &label, const QString &value, const QIcon &icon, QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setUnit(const QString &unit);
    void setCaption(const QString &caption);
    void setHighlight(bool highlight);
    // The colour a highlighted value and its dot take: the tone's solid colour (a warning, for a
    // figure running low); none keeps the tile's own colour.
    void setHighlightTone(std::optional<StatusTone> tone);
    void setGroupKey(const QString &key);
    void setColor(std::optional<QColor> color);
    // A tap action: the tile becomes clickable and shows the outward arrow.
    void setTappable(bool tappable);

    // The tile's solid colour: `color`, else the group colour of the key ("overview" without one).
    QColor solidColor() const;
    // What a highlighted value is painted in.
    QColor highlightColor() const;
    QString value() const { return m_value; }
    QString caption() const;

private:
    class ValueLine;
    class TrailingMark;

    QString m_value;
    QString m_unit;
    bool m_highlight = false;
    QString m_groupKey;
    std::optional<QColor> m_color;
    std::optional<StatusTone> m_highlightTone;
    IconChip *m_chip = nullptr;
    KitText *m_caption = nullptr;
    QWidget *m_valueLine = nullptr;
    QWidget *m_mark = nullptr;
};

} // namespace tovalia
