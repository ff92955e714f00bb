#include "widgets/booking/booking_tab_parts.h"

#include "widgets/common/clear_layout.h"

#include <QBoxLayout>
#include <QWidget>

namespace tovalia {

QWidget *centredNarrow(QWidget *view)
{
    constexpr int kNarrow = 420 + 2 * 24;
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    view->setMaximumWidth(kNarrow);
    row->addWidget(view, 100);
    row->addStretch(1);
    return box;
}

void replaceChild(QWidget *holder, QWidget *child)
{
    auto *layout = static_cast<QBoxLayout *>(holder->layout());
    clearLayout(layout);
    if (child)
        layout->addWidget(child);
}

} // namespace tovalia
