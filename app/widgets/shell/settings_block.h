// A titled section of a settings page: the title, an optional description, an optional status
// pill and an optional aside (a tip) stand in a column beside the content when the block is at
// least 760 wide (240 wide, 280 from 1,000), above it when narrower. Every block but the first of
// its page has a rule above it.
#pragma once

#include "widgets/common/status_pill.h"

#include <QPointer>
#include <QMargins>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace tovalia {

class KitText;


// The block's arrangement at a width.
struct SettingsBlockLayout {
    bool wide = false;
    int headerWidth = 0; // the header column's width when wide; 0 when narrow
    friend bool operator==(const SettingsBlockLayout &, const SettingsBlockLayout &) = default;
};
SettingsBlockLayout settingsBlockLayoutFor(int width);

// `card` at the top of the room a block gives it, as tall as it needs (the block's header column
// beside it may be taller).
QWidget *settingsBlockTop(QWidget *card);
// `child` on a card at the top of that room: the usual child of a block.
QWidget *settingsBlockCard(QWidget *child, const QMargins &padding = QMargins(16, 16, 16, 16));

class SettingsBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 760;
    static constexpr int kWiderFrom = 1000;
    static constexpr int kSpace = 28;

    // The block keeps `child`.
    SettingsBlock(const QString &title, QWidget *child, bool first = false, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // An empty description shows no line and keeps no room for one.
    void setSubtitle(const QString &subtitle);
    // The block keeps the aside and the pill.
    void setAside(QWidget *aside);
    void setPill(StatusPill *pill);
    void setFirst(bool first);

    bool isFirst() const { return m_first; }
    SettingsBlockLayout currentLayout() const { return m_layout; }
    KitText *titleLabel() const { return m_title; }
    KitText *subtitleLabel() const { return m_subtitle; }
    QWidget *header() const { return m_header; }
    QWidget *child() const { return m_child; }
    StatusPill *pill() const { return m_pill; }
    // Whether the pill stands on the title's line (narrow) rather than under the description.
    bool pillBesideTitle() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyLayout(const SettingsBlockLayout &layout);
    void placePill();

    bool m_first;
    SettingsBlockLayout m_layout;
    QVBoxLayout *m_outer;
    QBoxLayout *m_main;
    QWidget *m_header;
    QVBoxLayout *m_headerColumn;
    QHBoxLayout *m_titleRow;
    KitText *m_title;
    KitText *m_subtitle;
    QVBoxLayout *m_pillSlot;
    QVBoxLayout *m_asideSlot;
    QPointer<StatusPill> m_pill;
    QPointer<QWidget> m_child;
};

} // namespace tovalia
