// A titled field group inside a settings card: an optional icon chip, the title, an optional pill
// at the line's end, an optional description under the title (lined up with it when there is an
// icon), then the fields at full width. With a divider, a rule runs along its top edge.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace tovalia {

class IconChip;
class KitText;
class StatusPill;

class FieldBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChipSize = 28;
    static constexpr int kChipGap = 10;
    // The room above the content of a block with a divider, under its rule.
    static constexpr int kDividerSpace = 16;

    // The block keeps `child`.
    FieldBlock(const QString &title, QWidget *child, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // An empty description shows no line.
    void setSubtitle(const QString &subtitle);
    // A null icon shows no chip.
    void setIcon(const QIcon &icon);
    // The block keeps the pill.
    void setPill(StatusPill *pill);
    void setDivider(bool divider);

    bool hasDivider() const { return m_divider; }
    KitText *titleLabel() const { return m_title; }
    KitText *subtitleLabel() const { return m_subtitle; }
    IconChip *chip() const { return m_chip; }
    StatusPill *pill() const { return m_pill; }
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void placeSubtitle(bool chip);

    bool m_divider = false;
    QVBoxLayout *m_column;
    QHBoxLayout *m_titleRow;
    IconChip *m_chip;
    KitText *m_title;
    KitText *m_subtitle;
    QPointer<StatusPill> m_pill;
    QPointer<QWidget> m_child;
};

} // namespace tovalia
