/*
 * Places a menu twice so that it ends up inside its anchor's window. The popup functions work out
 * a corner from the menu's size hint, leave the raw request with an event filter owned by the
 * menu, then open it. When the Show event arrives, the filter works the corner out again from the
 * menu's real size and moves the menu if that differs. A menu opened in another way leaves no
 * request, so the filter starts from where the menu was put.
 */
#include "widgets/common/menu_popup.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tovalia {

namespace {

constexpr char kFilterName[] = "tovaliaMenuInWindow";

// Moves its menu inside its anchor's window each time the menu shows. `wanted`, when set, is the
// corner asked for by the last popup; else the place the menu was given.
class MenuInWindow final : public QObject {
public:
    MenuInWindow(QMenu *menu, QWidget *anchor) : QObject(menu), m_menu(menu), m_anchor(anchor)
    {
        // The name is what `filterOf` searches by. The class has no Q_OBJECT, so the type alone
        // would match any QObject child of the menu.
        setObjectName(QLatin1String(kFilterName));
        menu->installEventFilter(this);
    }
    void setAnchor(QWidget *anchor) { m_anchor = anchor; }
    void setWanted(QPoint wanted, int flipAboveY)
    {
        m_wanted = wanted;
        m_flipAboveY = flipAboveY;
        m_hasWanted = true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_menu && event->type() == QEvent::Show && m_anchor) {
            const QPoint wanted = m_hasWanted ? m_wanted : m_menu->pos();
            const int flip = m_hasWanted ? m_flipAboveY : m_anchor->mapToGlobal(QPoint(0, 0)).y();
            // A request serves one showing. If it stayed set, a later opening by a button would
            // jump back to the old corner.
            m_hasWanted = false;
            const QPoint pos = menuPositionWithin(m_menu->size(), wanted, menuBoundsOf(m_anchor), flip);
            if (pos != m_menu->pos())
                m_menu->move(pos);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMenu *m_menu;
    // Clears itself when the anchor is destroyed first; the filter then leaves the menu where it
    // is.
    QPointer<QWidget> m_anchor;
    QPoint m_wanted;
    int m_flipAboveY = 0;
    bool m_hasWanted = false;
};

MenuInWindow *filterOf(QMenu *menu, QWidget *anchor)
{
    auto *filter = menu->findChild<MenuInWindow *>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly);
    if (!filter)
        filter = new MenuInWindow(menu, anchor);
    // One menu may be popped from different anchors, so a filter that already exists takes the
    // newest one.
    filter->setAnchor(anchor);
    return filter;
}

void popupWanted(QMenu *menu, QWidget *anchor, QPoint global, int flipAboveY)
{
    const QSize size = menu->sizeHint();
    const QPoint pos = menuPositionWithin(size, global, menuBoundsOf(anchor), flipAboveY);
    // Must come before `popup`, whose Show event uses the request up. It stores `global`, not the
    // adjusted `pos`, so the second pass does not start from a corner already shifted for the
    // hinted size.
    filterOf(menu, anchor)->setWanted(global, flipAboveY);
    menu->popup(pos);
}

} // namespace

QPoint menuPositionWithin(QSize size, QPoint wanted, const QRect &bounds, int flipAboveY)
{
    if (bounds.isEmpty())
        return wanted;
    QPoint pos = wanted;
    // Across: never past the right edge, never before the left one.
    pos.setX(std::max(bounds.left(), std::min(pos.x(), bounds.left() + bounds.width() - size.width())));
    // Down: where it fits below; else above the anchor; else as low as it fits.
    const int limit = bounds.top() + bounds.height();
    if (pos.y() + size.height() > limit) {
        // With bounds from 0 to 600, a menu 200 high wanted at 500 would end at 700. A flip line
        // at 470 puts it at 270; one at 150 would give -50, so it goes to 400 instead.
        const int above = flipAboveY - size.height();
        if (above >= bounds.top() && flipAboveY <= limit)
            pos.setY(above);
        else
            pos.setY(std::max(bounds.top(), limit - size.height()));
    }
    pos.setY(std::max(bounds.top(), pos.y()));
    return pos;
}

QRect menuBoundsOf(const QWidget *anchor)
{
    if (!anchor)
        return {};
    const QWidget *window = anchor->window();
    QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        // A window wholly off the available area would intersect to an empty rectangle, which
        // `menuPositionWithin` takes as no bounds at all, so the window's own rectangle stays.
        if (avail.intersects(bounds))
            bounds = bounds.intersected(avail);
    }
    return bounds;
}

void popupInWindow(QMenu *menu, QWidget *anchor, QPoint at)
{
    if (!menu || !anchor)
        return;
    popupWanted(menu, anchor, anchor->mapToGlobal(at), anchor->mapToGlobal(QPoint(0, 0)).y());
}

void popupBelow(QMenu *menu, QWidget *anchor, QPoint offset)
{
    if (!menu || !anchor)
        return;
    const QPoint global = anchor->mapToGlobal(QPoint(0, anchor->height())) + offset;
    popupWanted(menu, anchor, global, anchor->mapToGlobal(QPoint(0, 0)).y() - offset.y());
}

void keepMenuInWindow(QMenu *menu, QWidget *anchor)
{
    if (menu && anchor)
        filterOf(menu, anchor);
}

} // namespace tovalia
