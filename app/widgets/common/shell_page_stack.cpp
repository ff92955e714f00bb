#include "widgets/common/shell_page_stack.h"

#include "widgets/common/shop_overlay.h"

#include <QPointer>

namespace tovalia {

ShellPageStack::ShellPageStack(QWidget *parent) : QStackedWidget(parent) {}

ShellPageStack *ShellPageStack::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto *stack = qobject_cast<ShellPageStack *>(w))
            return stack;
    return nullptr;
}

void ShellPageStack::push(QWidget *context, QWidget *page)
{
    if (ShellPageStack *stack = of(context)) {
        stack->pushPage(page);
        // The stack outlives the shop; the page does not. Edits it still holds go with it: the
        // shop they were made for is gone, and nothing may be saved to the next one.
        QPointer<ShellPageStack> owner(stack);
        closeWithShop(page, [owner, page] {
            if (owner)
                owner->removeWidget(page);
            page->hide();
            page->deleteLater();
        });
        return;
    }
    closeWithShop(page);
    page->setParent(context ? context->window() : nullptr, Qt::Window);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(context ? context->window()->size() : QSize(960, 680));
    page->show();
}

void ShellPageStack::setBase(QWidget *base)
{
    if (m_base) {
        removeWidget(m_base);
        delete m_base;
    }
    m_base = base;
    if (base) {
        insertWidget(0, base);
        if (count() == 1)
            setCurrentWidget(base);
    }
}

void ShellPageStack::pushPage(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
}

QWidget *ShellPageStack::top() const
{
    if (depth() <= 0)
        return nullptr;
    return widget(count() - 1);
}

} // namespace tovalia

#include "moc_shell_page_stack.cpp"
