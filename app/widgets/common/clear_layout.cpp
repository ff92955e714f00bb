#include "widgets/common/clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace tovalia {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr); // out of the view now: the rebuilt view holds only its new widgets
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

} // namespace tovalia
