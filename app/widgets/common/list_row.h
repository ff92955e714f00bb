// A row of a page list: leading view, title and subtitle, trailing view (or, for a subclass, any
// view of its own); hover tint when it has a tap action, the selected fill and a bar at its left
// edge when selected, the focus ring under keyboard focus, an optional divider along its bottom.
#pragma once

#include "widgets/common/kit_pressable.h"

#include <QMargins>
#include <optional>

class QBoxLayout;
class QPainter;

namespace tovalia {

class KitText;

// The selected row's bar: 3 px down the left edge of `row`, 8 short of its top and bottom, right
// corners rounded. Nothing for a row of 16 px or less. Shared by painted lists.
void paintSelectionBar(QPainter *p, const QRect &row, const QColor &color);

// What the ground of a row shows.
struct ListRowGround {
    bool selected = false;
    bool hovered = false; // the pointer is over a row with a tap action
    bool divider = false;
    bool focusRing = false;
};
// A row's ground in `row`, as ListRow paints it and for painted lists: the selected fill with the
// bar at the left edge, else the hover tint; the divider over the bottom pixel row; the focus ring.
void paintListRowGround(QPainter *p, const QRect &row, const ListRowGround &ground);

class ListRow : public KitPressable {
    Q_OBJECT
public:
    // The row owns `leading` (required) and `trailing` (optional). A subtitle given as empty text
    // counts for the height but is not shown.
    ListRow(const QString &title, QWidget *leading, std::optional<QString> subtitle = std::nullopt,
            QWidget *trailing = nullptr, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // A tap action: the row becomes one click target (clicked()).
    void setTappable(bool tappable);
    void setRowHeight(std::optional<int> height);
    void setPadding(const QMargins &padding);
    // A 1 px line in the border colour over the row's bottom pixel row.
    void setDivider(bool divider);
    bool hasDivider() const { return m_divider; }
    // The fill painted now (transparent when none).
    QColor currentFill() const;
    int rowHeight() const;

protected:
    // A row without title or fixed height: its layout (a column with `padding` around it, see
    // layout()) holds `content` when given, and whatever the subclass adds.
    ListRow(QWidget *content, const QMargins &padding, QWidget *parent = nullptr);

    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QString m_title;
    bool m_hasSubtitle = false;
    bool m_selected = false;
    bool m_divider = false;
    std::optional<int> m_height;
    QBoxLayout *m_row = nullptr;
    KitText *m_titleText = nullptr;
    KitText *m_subtitleText = nullptr;
};

} // namespace tovalia
