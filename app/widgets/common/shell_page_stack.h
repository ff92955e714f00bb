// The stack of full-window pages above the signed-in console (the setup wizard, full-page
// editors). The home shell holds one around its content; a page pushed on it covers everything
// until the page is destroyed, which takes it off the stack.
#pragma once

#include <QStackedWidget>

namespace tovalia {

class ShellPageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit ShellPageStack(QWidget *parent = nullptr);

    // The nearest stack above `widget` within its window, or none.
    static ShellPageStack *of(const QWidget *widget);
    // Pushes `page` on the stack above `context`; without one the page opens as a window of its
    // own. The page leaves the stack when it is destroyed, and it closes (is deleted) when the
    // shop open now is left, as the shop's dialogs do.
    static void push(QWidget *context, QWidget *page);

    // The bottom layer: the console itself.
    void setBase(QWidget *base);
    QWidget *base() const { return m_base; }
    void pushPage(QWidget *page);
    // The page on top, or none when only the base shows.
    QWidget *top() const;
    int depth() const { return count() - (m_base ? 1 : 0); }

private:
    QWidget *m_base = nullptr;
};

} // namespace tovalia
