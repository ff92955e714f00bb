// A row of a page list: leading view, title and subtitle, trailing view; hover tint when it has
// a tap action, the selected fill and a bar at its left edge when selected.
#pragma once

#include "widgets/common/kit_pressable.h"

#include <QMargins>
#include <optional>

class QHBoxLayout;

namespace tovalia {

class KitText;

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
    // The fill painted now (transparent when none).
    QColor currentFill() const;
    int rowHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QString m_title;
    bool m_hasSubtitle = false;
    bool m_selected = false;
    std::optional<int> m_height;
    QHBoxLayout *m_row = nullptr;
    KitText *m_titleText = nullptr;
    KitText *m_subtitleText = nullptr;
};

} // namespace tovalia
