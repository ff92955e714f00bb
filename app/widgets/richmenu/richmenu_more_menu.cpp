/*
 * Gives a tool button a menu that is filled anew on each opening, and fills one such menu with the
 * two entries of the page header. The button owns the open menu and refuses a second one until the
 * first is gone.
 */
#include "widgets/richmenu/richmenu_more_menu.h"

#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/menu_popup.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace tovalia {

RmMenuButton::RmMenuButton(const QIcon &icon, const QString &tooltip, std::function<void(QMenu *)> fill,
                           QWidget *parent)
    : QToolButton(parent), m_fill(std::move(fill))
{
    setIcon(icon);
    setIconSize(QSize(20, 20));
    setAutoRaise(true);
    setToolTip(plainToolTip(tooltip));
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, &RmMenuButton::openMenu);
}

void RmMenuButton::openMenu()
{
    if (m_menu)
        return;
    auto *menu = new QMenu(this);
    // Deletion on close also clears m_menu, a QPointer; openMenu returns early until that has
    // happened.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_fill)
        m_fill(menu);
    m_menu = menu;
    popupBelow(menu, this, QPoint(0, 4));
}

void fillRichMenuMoreMenu(QMenu *menu, const std::function<void()> &rollback, const std::function<void()> &unlink)
{
    // `menu` is the context of both connections, so they end with it. Both callbacks must be set,
    // as they are called unchecked.
    QAction *back = menu->addAction(lineIcon(Icon::undo), QObject::tr("還原上一版"));
    back->setObjectName(u"rmRollback"_s);
    QObject::connect(back, &QAction::triggered, menu, rollback);
    QAction *unlinkTest = menu->addAction(lineIcon(Icon::brokenLink), QObject::tr("解除測試帳號的選單…"));
    unlinkTest->setObjectName(u"rmUnlinkTest"_s);
    QObject::connect(unlinkTest, &QAction::triggered, menu, unlink);
}

} // namespace tovalia

#include "moc_richmenu_more_menu.cpp"
