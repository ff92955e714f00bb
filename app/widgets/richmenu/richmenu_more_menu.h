// Menu buttons of the rich-menu page: an icon button whose click builds its menu afresh and pops
// it up below itself (never in a nested event loop), and the entries of the page header's
// "更多" menu.
#pragma once

#include <QPointer>
#include <QToolButton>
#include <functional>

class QMenu;

namespace tovalia {

class RmMenuButton : public QToolButton {
    Q_OBJECT
public:
    // `fill` adds the entries to the new menu on every opening.
    RmMenuButton(const QIcon &icon, const QString &tooltip, std::function<void(QMenu *)> fill,
                 QWidget *parent = nullptr);

    // The menu while it is open, else none.
    QMenu *menu() const { return m_menu; }
    void openMenu();

private:
    std::function<void(QMenu *)> m_fill;
    QPointer<QMenu> m_menu;
};

// The page header's "更多": "還原上一版" calls `rollback`, "解除測試帳號的選單…" calls `unlink`.
void fillRichMenuMoreMenu(QMenu *menu, const std::function<void()> &rollback, const std::function<void()> &unlink);

} // namespace tovalia
