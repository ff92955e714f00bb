/*
 * Builds a page's title block by choosing an arrangement (a Mode) from the header's width, its
 * window's height and the shell scope around it, then laying its widgets out afresh for that mode.
 * Apart from the title, which goes straight to its label, what a caller sets is stored and put in
 * place by rebuild(), which waits until the widget is polished. Resizes, window resizes,
 * reparenting and scope changes compare computeMode() with the stored m_mode to decide whether a
 * new arrangement is due. The chip, the labels, the sub-navigation, the actions and the bottom
 * view outlive arrangements; the boxes around them do not, so the former must be moved out before
 * the boxes are deleted.
 */
#include "widgets/common/page_header.h"

#include "theme/theme_manager.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/sub_nav.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tovalia {

namespace {
// Each bound belongs to the wider step: 599 gives 16, 600 gives 24, 900 gives 32.
int sidePaddingFor(int width) { return width < 600 ? 16 : width < 900 ? 24 : 32; }
} // namespace

PageHeader::PageHeader(const QString &title, QWidget *parent) : QWidget(parent), m_title(title)
{
    // With a fixed vertical policy the height comes from sizeHint(), so a change in the lines
    // reaches the parent layout only through updateGeometry().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_outer = new QVBoxLayout(this);
    m_outer->setSpacing(0);
    // These children are made once and then moved between the boxes of successive arrangements, so
    // pointers to them and their signal connections stay valid across rebuilds.
    m_chip = new IconChip(QIcon(), 44, this);
    m_titleText = new KitText(title, textStyle(TextRole::headlineSmall), this);
    m_subtitleText = new KitText(QString(), textStyle(TextRole::bodyMedium), this);
    m_subtitleText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_subNav = new SubNav({}, QString(), false, this);
    // The scope is looked up when an entry is chosen, not captured here, so the same connection
    // serves whichever scope the header sits under later.
    connect(m_subNav, &SubNav::selected, this, [this](const QString &id) {
        if (m_scope)
            m_scope->go(id);
    });
    // The mode depends on the scope, so the scope comes first. In the constructor the widget is
    // not polished yet, and rebuild() merely marks the arrangement as pending.
    syncScope();
    rebuild();
}

// Balances the addHeader() made when the header registered.
PageHeader::~PageHeader() { releaseHost(); }

// Needs no rebuild, since the arrangement does not depend on the title's text; m_title is kept
// because rebuildNow() writes it to the label again.
void PageHeader::setTitle(const QString &title)
{
    m_title = title;
    m_titleText->setText(title);
}

void PageHeader::setSubtitle(const QString &subtitle)
{
    // The same words again change nothing: a rebuild would lay the header out afresh, and the
    // page under it would move (a column scrolled to its end would scroll back).
    if (subtitle == m_subtitle)
        return;
    // A rebuild is needed because an empty subtitle hides its label and a filled one shows it.
    m_subtitle = subtitle;
    rebuild();
}

void PageHeader::setActions(const QList<QWidget *> &actions)
{
    // Actions missing from the new list are deleted, so a caller must not use them afterwards;
    // those in both lists are kept.
    for (QWidget *old : liveActions())
        if (!actions.contains(old))
            old->deleteLater();
    m_actions.clear();
    noteHiddenActions();
    for (QWidget *a : actions) {
        a->setParent(this); // hides it: what it showed before was noted above
        // Reparenting can leave the action hidden, and noteHiddenActions() takes a hidden action
        // in m_placed for its owner's choice. Out of the set, it is not judged until an
        // arrangement has placed it again.
        m_placed.remove(a);
        m_actions.append(a);
        if (!testAttribute(Qt::WA_WState_Polished)) {
            // Arranged only once the header is polished: until then it counts as shown, so that
            // an owner that hides it meanwhile is heard.
            a->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
            m_setBeforePolish.insert(a);
        }
    }
    // The set holds plain pointers, so entries for replaced actions are dropped; otherwise a later
    // widget at the same address would start out hidden.
    for (auto it = m_keepHidden.begin(); it != m_keepHidden.end();)
        it = actions.contains(*it) ? std::next(it) : m_keepHidden.erase(it);
    rebuild();
}

void PageHeader::setBottom(QWidget *bottom)
{
    // Passing the current view again keeps it, and passing null deletes it and leaves the header
    // without one.
    if (m_bottom && m_bottom != bottom)
        m_bottom->deleteLater();
    m_bottom = bottom;
    if (bottom)
        bottom->setParent(this);
    rebuild();
}

void PageHeader::setIcon(const QIcon &icon)
{
    m_icon = icon;
    rebuild();
}

void PageHeader::setShowShellNav(bool show)
{
    // The flag decides both the host registration and the mode: turning it off leaves the host and
    // drops the sub-navigation.
    m_showShellNav = show;
    syncRegistration();
    rebuild();
}

void PageHeader::setSubNavHidden(bool hidden)
{
    if (hidden == m_subNavHidden)
        return;
    m_subNavHidden = hidden;
    rebuild();
}

void PageHeader::ensureArranged() const
{
    // ensurePolished() sends the Polish event, and event() answers it with the pending
    // arrangement. That lets the const getters report a real mode before the header has ever been
    // shown.
    if (m_arrangePending)
        ensurePolished();
}

bool PageHeader::showsTitle() const
{
    ensureArranged();
    // Asks relative to the header, so the answer holds even while the header itself is off screen.
    return m_titleText->isVisibleTo(this);
}

bool PageHeader::isCompactShell() const
{
    ensureArranged();
    return m_mode.compactShell;
}

bool PageHeader::isNarrow() const
{
    ensureArranged();
    return m_mode.narrow;
}

SubNav *PageHeader::subNav() const
{
    ensureArranged();
    // The widget exists in every mode; null tells the caller that it is not part of the present
    // arrangement.
    return m_mode.hasSubNav ? m_subNav : nullptr;
}

QList<QWidget *> PageHeader::liveActions() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &a : m_actions)
        if (a)
            out.append(a.data());
    return out;
}

// In the compact shell the filled buttons come first and each group keeps its own order: outlined
// A, filled B, outlined C becomes B, A, C. Elsewhere the order is the one given to setActions().
QList<QWidget *> PageHeader::actionOrder() const
{
    ensureArranged();
    const QList<QWidget *> all = liveActions();
    if (!m_mode.compactShell)
        return all;
    QList<QWidget *> out;
    for (QWidget *a : all)
        if (isFilledButton(a))
            out.append(a);
    for (QWidget *a : all)
        if (!isFilledButton(a))
            out.append(a);
    return out;
}

QMargins PageHeader::outerPadding() const
{
    ensureArranged();
    return m_outer->contentsMargins();
}

PageHeader::Mode PageHeader::computeMode() const
{
    Mode mode;
    const int w = width();
    mode.inBody = insidePageBody(this);
    const QWidget *win = window();
    // A header that is its own window has not been placed yet, and its own height says nothing
    // about the page, so it does not count as short.
    mode.isShort = win && win != this && win->height() < 720;
    mode.narrow = w < 560;
    mode.sidePadding = sidePaddingFor(w);
    // For example, 500 px wide under a scope with the shell navigation on is narrow, compact and
    // padded by 16; at 700 px it is neither narrow nor compact and is padded by 24.
    mode.compactShell = mode.narrow && m_scope && m_showShellNav;
    // With fewer than two items there is nothing to switch between, so no sub-navigation is shown.
    mode.hasSubNav = m_showShellNav && !m_subNavHidden && m_scope && m_scope->items().size() >= 2;
    return mode;
}

void PageHeader::syncScope()
{
    ShellScope *scope = ShellScope::of(this);
    if (scope != m_scope) {
        // Leave the old scope's host while the old scope still tells whether it lives.
        releaseHost();
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope)
            connect(scope, &ShellScope::changed, this, [this] {
                // A changed scope may offer another host, so the registration is compared again
                // before the display follows.
                syncRegistration();
                followScope();
            });
    }
    watchOwnWindow(this, m_watchedWindow);
    syncRegistration();
}

void PageHeader::syncRegistration()
{
    // The early return below keeps addHeader() to one call per registration, however often this
    // runs.
    ShellHeaderHost *wanted = m_showShellNav && m_scope ? m_scope->headerHost() : nullptr;
    if (wanted == m_host)
        return;
    releaseHost();
    m_host = wanted;
    if (m_host) {
        // The host interface need not be a QObject. The cast is made now, while the host surely
        // lives, and its result kept, because it could not be repeated on a destroyed host.
        auto *object = dynamic_cast<QObject *>(m_host);
        m_hostIsObject = object != nullptr;
        m_hostObject = object;
        m_host->addHeader();
    }
}

void PageHeader::releaseHost()
{
    if (!m_host)
        return;
    // m_hostIsObject separates a null m_hostObject that means a destroyed host from one that was
    // null from the start.
    const bool alive = m_hostIsObject ? !m_hostObject.isNull() : !m_scope.isNull();
    if (alive)
        m_host->removeHeader();
    m_host = nullptr;
    m_hostObject = nullptr;
    m_hostIsObject = false;
}

bool PageHeader::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        syncScope();
        rebuild();
    }
    if (event->type() == QEvent::Polish) {
        // The one arrangement of a header built, set up and placed before it was first polished:
        // by now it sits where it shows, under the scope whose sub-navigation it carries.
        const bool handled = QWidget::event(event);
        // The base handler has to run first: it sets WA_WState_Polished, without which rebuild()
        // would only mark the arrangement as pending again.
        if (m_arrangePending) {
            syncScope();
            rebuild();
        }
        return handled;
    }
    return QWidget::event(event);
}

void PageHeader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // ParentChange reaches only the widget that was itself moved. When an ancestor was placed
    // under another scope or window, showing is the moment to notice.
    syncScope();
    if (!(computeMode() == m_mode))
        rebuild();
}

QSize PageHeader::sizeHint() const
{
    ensureArranged();
    QSize hint = QWidget::sizeHint();
    if (width() > 0 && hasHeightForWidth())
        hint.setHeight(std::max(hint.height(), heightForWidth(width())));
    return hint;
}

void PageHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A rebuild ends in updateGeometry() itself. The other branch serves a width change within one
    // mode, such as 850 to 650, where the text may still wrap differently.
    if (!(computeMode() == m_mode))
        rebuild();
    else if (event->size().width() != event->oldSize().width() && hasHeightForWidth())
        updateGeometry(); // the lines at the new width may need another height
}

bool PageHeader::eventFilter(QObject *watched, QEvent *event)
{
    // The window's height can cross the short limit without the header being resized. The event is
    // only observed and goes on to the window.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize && !(computeMode() == m_mode))
        rebuild();
    return QWidget::eventFilter(watched, event);
}

// The order matters: deleting a container deletes its children, so the lasting widgets go back to
// the header first. Draining deletes layout items and nested layouts but not the widgets they
// refer to; the containers are then deleted with the boxes and layouts inside them.
void PageHeader::clearLayout()
{
    // Keep the persistent children; drop the containers of the previous arrangement.
    for (QWidget *w : {static_cast<QWidget *>(m_chip), static_cast<QWidget *>(m_titleText),
                       static_cast<QWidget *>(m_subtitleText), static_cast<QWidget *>(m_subNav)})
        w->setParent(this);
    for (QWidget *a : liveActions())
        a->setParent(this);
    if (m_bottom)
        m_bottom->setParent(this);
    std::function<void(QLayout *)> drain = [&](QLayout *layout) {
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (item->layout())
                drain(item->layout());
            delete item;
        }
    };
    drain(m_outer);
    qDeleteAll(m_containers);
    m_containers.clear();
}

void PageHeader::followScope()
{
    // The shell tells each of its changes on its own (the entry, the group's icon, the items):
    // while they leave the arrangement as it is, the header only shows the scope's new state.
    const bool inPlace = !m_arrangePending && !m_rebuilding && m_built && testAttribute(Qt::WA_WState_Polished)
                         && computeMode() == m_mode && shownIcon().isNull() == m_arrangedWithoutIcon;
    if (!inPlace) {
        rebuild();
        return;
    }
    showScope();
}

QIcon PageHeader::shownIcon() const
{
    // The header's own icon wins over the group's.
    return !m_icon.isNull() ? m_icon : (m_scope ? m_scope->groupIcon() : QIcon());
}

void PageHeader::showScope()
{
    const QString tintKey = m_scope ? m_scope->currentEntryId() : QStringLiteral("overview");
    m_chip->setIcon(shownIcon());
    m_chip->setGroupKey(tintKey.isEmpty() ? QStringLiteral("overview") : tintKey);
    if (m_scope) {
        m_subNav->setItems(m_scope->items());
        m_subNav->setCurrentId(m_scope->currentEntryId());
    }
}

void PageHeader::rebuild()
{
    // Until the header is first polished (just before it first shows, or on the first turn of the
    // event loop after it was made), its setters and its moves only note that it needs arranging:
    // a page that sets its header up and places it would otherwise arrange it several times over.
    if (!testAttribute(Qt::WA_WState_Polished)) {
        m_arrangePending = true;
        return;
    }
    m_arrangePending = false;
    if (m_rebuilding) {
        // Further requests during the same rebuild share this one timer. With the header as its
        // context, the timer does not call a header destroyed in the meantime.
        if (!m_rebuildAgain) {
            m_rebuildAgain = true;
            QTimer::singleShot(0, this, [this] {
                m_rebuildAgain = false;
                rebuild();
            });
        }
        return;
    }
    m_rebuilding = true;
    rebuildNow();
    m_rebuilding = false;
}

void PageHeader::noteHiddenActions()
{
    // Only an action placed by the last arrangement shows its owner's choice: a new one is hidden
    // merely because it was never shown.
    for (QWidget *a : liveActions()) {
        // setActions() cleared the explicit flag on these, so hidden together with the flag means
        // that someone hid the action after handing it over.
        if (m_setBeforePolish.contains(a)) {
            if (a->isHidden() && a->testAttribute(Qt::WA_WState_ExplicitShowHide))
                m_keepHidden.insert(a);
            else
                m_keepHidden.remove(a);
            continue;
        }
        if (!m_placed.contains(a))
            continue;
        // isHidden() rather than !isVisible(), since an action is also invisible whenever the
        // header around it is off screen.
        if (a->isHidden())
            m_keepHidden.insert(a);
        else
            m_keepHidden.remove(a);
    }
}

void PageHeader::rebuildNow()
{
    // Stored first, so that resizes caused by the steps below are compared with the new mode and
    // not the old one.
    m_mode = computeMode();
    const Mode &mode = m_mode;
    // clearLayout() reparents the actions, and a widget becomes invisible when its parent changes,
    // so the owners' choices must be read before it.
    noteHiddenActions();
    clearLayout();

    const QIcon icon = shownIcon();
    m_arrangedWithoutIcon = icon.isNull();
    showScope();
    m_chip->setChipSize(mode.narrow ? 34 : mode.isShort ? 38 : 44);
    // Narrow takes precedence over short: 500 px wide in a window 600 px high gives a 34 px chip
    // and size 22, not 38 and 24.
    m_titleText->setTextStyle(
        textStyle(TextRole::headlineSmall).withSize(mode.narrow ? 22 : mode.isShort ? 24 : 28));
    m_titleText->setText(m_title);
    m_subtitleText->setText(m_subtitle);
    // A subtitle longer than its lines ends in an ellipsis; the whole of it stays a hover away.
    m_subtitleText->setToolTip(plainToolTip(m_subtitle));

    // An action its owner hid (a spinner while nothing loads) stays hidden.
    for (QWidget *a : liveActions())
        a->setVisible(!m_keepHidden.contains(a));
    // Hidden actions count too, so that one shown later already has its place.
    const bool hasActions = !liveActions().isEmpty();

    // The main line.
    QWidget *mainLine = nullptr;
    auto wrapActions = [&](QWidget *owner, Qt::Alignment align) {
        auto *box = new QWidget(owner);
        auto *flow = new FlowLayout(box, 8, 8);
        flow->setRowAlignment(align);
        for (QWidget *a : liveActions())
            flow->addWidget(a);
        return box;
    };
    // Moves the two lasting labels into a new column. The narrow arrangement allows 2 title and 3
    // subtitle lines, the wide one 1 and 2.
    auto titleColumn = [&](QWidget *owner, int titleLines, int subtitleLines) {
        auto *column = new QWidget(owner);
        auto *v = new QVBoxLayout(column);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        m_titleText->setMaxLines(titleLines);
        m_subtitleText->setMaxLines(subtitleLines);
        m_titleText->setParent(column);
        m_subtitleText->setParent(column);
        v->addWidget(m_titleText);
        v->addWidget(m_subtitleText);
        // An earlier compact arrangement may have hidden the label, so it is shown explicitly.
        m_titleText->show();
        m_subtitleText->setVisible(!m_subtitle.isEmpty());
        column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return column;
    };

    QWidget *compactActions = nullptr;
    // mainLine stays null here, which is how the placing step below knows to use the actions
    // alone.
    if (mode.compactShell) {
        m_chip->hide();
        m_titleText->hide();
        m_subtitleText->hide();
        if (hasActions) {
            auto *scroll = new QScrollArea(this);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidgetResizable(true);
            scroll->viewport()->setAutoFillBackground(false);
            // Needs no parent, since setWidget() hands the row to the scroll area.
            auto *row = new QWidget;
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(8);
            for (QWidget *a : actionOrder())
                h->addWidget(a);
            h->addStretch(1);
            scroll->setWidget(row);
            row->setAutoFillBackground(false); // setWidget turns the fill on
            // The row is fixed to its tallest action: hints of 32, 40 and 36 give 40.
            int height = 0;
            for (QWidget *a : liveActions())
                height = std::max(height, a->sizeHint().height());
            scroll->setFixedHeight(height);
            compactActions = scroll;
            // Only the outermost box is recorded; listing a nested one as well would delete it
            // twice in clearLayout().
            m_containers.append(scroll);
        }
    } else if (mode.narrow) {
        auto *box = new QWidget(this);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        auto *titleRow = new QHBoxLayout;
        titleRow->setSpacing(14);
        m_chip->setParent(box);
        m_chip->setVisible(!icon.isNull());
        titleRow->addWidget(m_chip, 0, Qt::AlignTop);
        titleRow->addWidget(titleColumn(box, 2, 3), 1);
        v->addLayout(titleRow);
        if (hasActions)
            v->addWidget(wrapActions(box, Qt::AlignLeft));
        mainLine = box;
        m_containers.append(box);
    } else {
        auto *box = new QWidget(this);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(14);
        m_chip->setParent(box);
        m_chip->setVisible(!icon.isNull());
        h->addWidget(m_chip, 0, Qt::AlignVCenter);
        h->addWidget(titleColumn(box, 1, 2), 1);
        if (hasActions) {
            h->addSpacing(2);
            h->addWidget(wrapActions(box, Qt::AlignRight), 0, Qt::AlignVCenter);
        }
        mainLine = box;
        m_containers.append(box);
    }

    m_subNav->setVisible(mode.hasSubNav);
    // In the compact shell the sub-navigation leads and the actions follow; otherwise it sits
    // below the main line. A compact header without sub-navigation shows just its actions, if it
    // has some.
    if (mode.compactShell && mode.hasSubNav) {
        m_outer->addWidget(m_subNav);
        if (compactActions) {
            m_outer->addSpacing(10);
            m_outer->addWidget(compactActions);
        }
    } else {
        if (mainLine)
            m_outer->addWidget(mainLine);
        else if (compactActions)
            m_outer->addWidget(compactActions);
        if (mode.hasSubNav) {
            m_outer->addSpacing(mode.narrow || mode.isShort ? 12 : 18);
            m_outer->addWidget(m_subNav);
        }
    }
    if (m_bottom) {
        m_outer->addSpacing(16);
        m_outer->addWidget(m_bottom);
        m_bottom->show();
    }
    if (mode.inBody && mode.hasSubNav && !m_bottom)
        m_outer->addSpacing(4);

    const QMargins before = m_outer->contentsMargins();
    if (mode.inBody) {
        m_outer->setContentsMargins(0, 0, 0, 0);
    } else {
        // Outside a page body, a header 1000 px wide in a window 800 px high, without
        // sub-navigation or bottom view, gets 32 at the sides, 28 above and 24 below. A compact
        // one with sub-navigation gets 16, 8 and 16.
        const int top = mode.compactShell ? 8 : mode.narrow ? 16 : mode.isShort ? 20 : 28;
        const int bottom = m_bottom ? 0 : mode.hasSubNav ? 16 : 24;
        m_outer->setContentsMargins(mode.sidePadding, top, mode.sidePadding, bottom);
    }
    const bool paddingChanged = m_outer->contentsMargins() != before;
    // Containers made while the header is on screen are shown now, not after the next event.
    if (isVisible())
        for (QWidget *container : std::as_const(m_containers))
            container->show();
    m_built = true;
    // From here on the placed actions are judged by isHidden() alone; the rule for actions given
    // before polishing no longer applies.
    m_placed.clear();
    m_setBeforePolish.clear();
    for (QWidget *a : liveActions())
        m_placed.insert(a);
    updateGeometry();
    // Sent last, so a listener reading outerPadding() gets the new margins. m_rebuilding is still
    // set, so a setter it calls here leads to a later rebuild, not a nested one.
    if (paddingChanged)
        Q_EMIT outerPaddingChanged();
}

void watchOwnWindow(QWidget *self, QPointer<QWidget> &watched)
{
    QWidget *win = self->window();
    // While self is a window of its own, an earlier watch is left as it is.
    if (win == watched || win == self)
        return;
    if (watched)
        watched->removeEventFilter(self);
    watched = win;
    win->installEventFilter(self);
}

} // namespace tovalia

#include "moc_page_header.cpp"
