/*
 * Searches the layout tree of a widget's parent with an explicit stack instead of recursion, and
 * returns the layout whose own item wraps that widget.
 */
#include "widgets/common/placing_layout.h"

#include <QLayout>
#include <QList>
#include <QWidget>

namespace tovalia {

const QLayout *placingLayout(const QWidget *widget)
{
    const QWidget *parent = widget ? widget->parentWidget() : nullptr;
    // A null widget, a widget without a parent and a parent without a layout all end here with
    // null.
    if (!parent || !parent->layout())
        return nullptr;
    QList<const QLayout *> pending{parent->layout()};
    while (!pending.isEmpty()) {
        const QLayout *layout = pending.takeLast();
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() == widget)
                return layout;
            if (item->layout())
                pending << item->layout();
        }
    }
    return nullptr;
}

} // namespace tovalia
