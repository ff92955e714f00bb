/*
 * Builds and arranges one inbox screen around an InboxListState that the view owns. The list pane,
 * dividers, scrim, shadow and panel host are made once, while the thread pane and customer panel
 * are replaced when the conversation or layout calls for it. Back, scrim clicks and panel toggles
 * only change the state; its signals then come back to onSelectionChanged(), onPanelChanged() and
 * refresh(). placePanes() turns the pane width, selection, panelOpen() and m_slide into geometry,
 * both on resizes and on each animation step.
 */
#include "pages/inbox/inbox_view.h"

#include "core/open_request.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/nav_models.h"
#include "models/inbox/inbox_conv_controller.h"
#include "pages/inbox/inbox_list_pane.h"
#include "models/inbox/inbox_list_state.h"
#include "pages/inbox/inbox_thread_pane.h"
#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_enabled_switch.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/mobile_blocks.h"
#include "widgets/common/page_header.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/status_pill.h"
#include "models/inbox/inbox_canned_replies.h"
#include "widgets/inbox/inbox_conversation_tile.h"
#include "widgets/inbox/inbox_customer_panel.h"

#include <QEasingCurve>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

// Both limits belong to the wider layout: 1059 still gives two panes and 599 gives one.
// placePanes() passes the width of m_panes, inside the card's margins, so a view 1100 wide has
// 1100 - 64 - 2 = 1034 left and shows two.
InboxLayout inboxLayoutFor(int width)
{
    if (width >= 1060)
        return InboxLayout::three;
    if (width >= 600)
        return InboxLayout::two;
    return InboxLayout::one;
}

// placePanes() asks this only for two panes. With three it writes 300 and 301 directly, so a
// change of the three-pane width has to be made there as well.
int inboxListWidth(InboxLayout layout, int width)
{
    switch (layout) {
    case InboxLayout::three:
        return 300;
    case InboxLayout::two:
        return width >= 820 ? 300 : 272;
    case InboxLayout::one:
        return width;
    }
    // Each enumerator returns above; this serves only a value outside them.
    return 300;
}

// Here `width` is the thread area's, not the window's. In one pane 360 gives 360 and 380 gives
// 340. Two panes always get 340: at 600 the thread is 600 - 272 - 1 = 327 wide, so the panel also
// covers the divider and the last 12 pixels of the list.
int inboxOverlayWidth(InboxLayout layout, int width)
{
    return layout == InboxLayout::one && width < 380 ? width : 340;
}

namespace {

// The card around the panes: radius 14, a one-pixel border and the card shadow; edge to edge
// (no card) when `edge` is set.
class PanesCard : public QWidget {
public:
    using QWidget::QWidget;
    // Set by InboxView::resizeEvent(), which also calls update(), since changing the flag alone
    // repaints nothing.
    bool edge = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const AppTheme &theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel pen on whole pixels, so the antialiased
        // border stays sharp.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (edge) {
            p.fillRect(rect(), theme.scheme.surface);
            return;
        }
        // The shadow lies around the card and under its opaque face: a repaint that stays inside
        // the face (a scrolled list over it) has none of it to draw.
        QPainterPath face;
        // One pixel inside the border, with the radius reduced to match (14 - 1 = 13), so border
        // pixels and rounded corners count as outside the face and get their shadow painted.
        face.addRoundedRect(box.adjusted(1, 1, -1, -1), 13, 13);
        // The alpha test is needed because a translucent surface would let the shadow under it
        // show through.
        const bool withinFace = theme.scheme.surface.alpha() == 255 && face.contains(QRectF(event->rect()));
        if (!withinFace)
            paintBoxShadows(p, box, 14, theme.tokens.shadowCard());
        p.setPen(QPen(theme.tokens.border, 1));
        p.setBrush(theme.scheme.surface);
        p.drawRoundedRect(box, 14, 14);
    }
};

class Line : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

// The panel's ground, with its one-pixel left border.
class PanelHost : public QWidget {
public:
    using QWidget::QWidget;
    // Off in three panes, where m_panelDivider draws the line beside the panel instead.
    bool overlay = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentScheme().surface);
        if (overlay)
            p.fillRect(QRect(0, 0, 1, height()), currentTokens().border);
    }
};

// The large shadow of the open overlay panel, laid under the panel and reaching past it; it
// takes no clicks (the scrim under it does).
class PanelShadow : public QWidget {
public:
    explicit PanelShadow(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    // Static so that placePanes() can size the shadow widget by the same reach that paintEvent()
    // insets by; the two must agree.
    static qreal reach() { return shadowReach(currentTokens().shadowLg()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Rounded up just as in placePanes(), so the inset rectangle falls exactly on the panel's
        // own bounds.
        const int r = int(std::ceil(reach()));
        paintBoxShadows(p, QRectF(rect()).adjusted(r, r, -r, -r), 0, currentTokens().shadowLg());
    }
};

// Only paints. Its clicks are handled in InboxView::eventFilter().
class Scrim : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor scrim = currentScheme().scrim.isValid() ? currentScheme().scrim : QColor(Qt::black);
        p.fillRect(rect(), withAlpha(scrim, InboxView::kScrimOpacity));
    }
};

} // namespace

// The state is made first because the list pane takes it, and it has no parent, so the destructor
// deletes it. start() comes last, once the widgets exist and the signals are connected.
InboxView::InboxView(WorkspaceController *ws, WorkerApi *api, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_api(api), m_state(new InboxListState(ws, api))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_headerBox = new QWidget(this);
    auto *headerCol = new QVBoxLayout(m_headerBox);
    headerCol->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_headerBox);

    m_cardHost = new QWidget(this);
    auto *cardCol = new QVBoxLayout(m_cardHost);
    cardCol->setContentsMargins(0, 0, 0, 0);
    m_card = new PanesCard(m_cardHost);
    cardCol->addWidget(m_card);
    auto *inner = new QVBoxLayout(m_card);
    inner->setContentsMargins(1, 1, 1, 1);
    m_panes = new QWidget(m_card);
    inner->addWidget(m_panes);
    // The panes have no layout and are placed by hand, which needs the final size of m_panes. The
    // view's own resizeEvent() can run before the inner layouts have set it, so the resize is
    // watched here.
    m_panes->installEventFilter(this);
    col->addWidget(m_cardHost, 1);

    m_pane = new InboxListPane(m_state, m_panes, ws ? ws->nam() : nullptr);
    m_divider = new Line(m_panes);
    m_threadArea = new QWidget(m_panes);
    m_threadStack = new QStackedLayout(m_threadArea);
    m_noSelection = new NoSelection(m_threadArea);
    m_threadStack->addWidget(m_noSelection);
    m_panelDivider = new Line(m_panes);
    m_scrim = new Scrim(m_panes);
    m_scrim->hide();
    m_scrim->installEventFilter(this);
    m_panelShadow = new PanelShadow(m_panes);
    m_panelShadow->hide();
    m_panelHost = new PanelHost(m_panes);
    auto *panelCol = new QVBoxLayout(m_panelHost);
    // The left pixel stays free of the panel, or it would cover the border that PanelHost paints.
    panelCol->setContentsMargins(1, 0, 0, 0);

    m_slideAnimation = new QVariantAnimation(this);
    m_slideAnimation->setDuration(kSlideMs);
    m_slideAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // m_slide runs from 0 (closed) to 1 (open), and each step places all the panes again.
    connect(m_slideAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_slide = v.toReal();
        placePanes();
    });

    // Keys of the section (⌘ and Ctrl alike). Search and the next or previous conversation work
    // in the whole window while the section shows (the focus may still be on the sidebar that
    // opened it). Esc is taken only while the customer panel's overlay is shown, and then
    // wherever the focus is in the window (the button that opened the overlay, the search box):
    // the overlay lies over the page as a dialog would.
    const auto bind = [this](const QKeySequence &keys, auto fn) {
        auto *s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, fn);
        return s;
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { m_pane->focusSearch(); });
    // On macOS Qt::CTRL is the Command key and Qt::META the Control key, so both bindings are
    // needed for either key to work there.
    bind(QKeySequence(Qt::META | Qt::Key_F), [this] { m_pane->focusSearch(); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Down), [this] { m_state->selectRelative(1); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Up), [this] { m_state->selectRelative(-1); });
    // The shortcut's enabled state is updated only in placePanes(), so the slot checks again that
    // there is an overlay to close.
    m_closeOverlay = bind(QKeySequence(Qt::Key_Escape), [this] {
        if (overlayShown())
            m_state->setPanelOpen(false);
    });
    // An enabled window shortcut would take Esc from the focused widget, so it starts off and
    // placePanes() switches it.
    m_closeOverlay->setEnabled(false);

    connect(m_state, &InboxListState::changed, this, &InboxView::refresh);
    connect(m_state, &InboxListState::selectionChanged, this, &InboxView::onSelectionChanged);
    connect(m_state, &InboxListState::panelChanged, this, &InboxView::onPanelChanged);
    connect(m_state, &InboxListState::snackRequested, this, [this](const QString &text) { snack(text); });
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &InboxView::refresh);

    m_ai = AiEnabledScope::maybeOf(this, [this] { refreshHeader(); });
    buildHeader();
    refresh();
    m_state->start();
}

InboxView::~InboxView()
{
    // The thread pane keeps its unsent text and the panel sends its edits while the state, its
    // controller and clock still live; panes already ended and waiting for their deletion go too.
    qDeleteAll(m_threadArea->findChildren<ThreadPane *>(Qt::FindDirectChildrenOnly));
    // The pointers are cleared one by one because the view's slots are still connected: a state
    // signal sent during these deletions would reach refresh(), which tests m_thread.
    m_thread = nullptr;
    delete m_panel;
    m_panel = nullptr;
    delete m_pane;
    m_pane = nullptr;
    // Last, as the panes were given pointers to the state and to objects it hands out, such as the
    // clock and the drafts.
    delete m_state;
}

void InboxView::setShown(bool shown) { m_state->setShown(shown); }

// The store is remembered for panes built later by rebuildThread(). A null store is not passed on
// to the pane already open.
void InboxView::setCanned(CannedRepliesController *canned)
{
    m_canned = canned;
    if (m_thread && canned)
        m_thread->setCanned(canned);
}

// In three panes the panel is a column, so this is false there even when panelOpen() is true.
bool InboxView::overlayShown() const
{
    return m_layout != InboxLayout::three && m_state->selected() && m_state->panelOpen();
}

void InboxView::snack(const QString &text, std::optional<ToastHost::Action> action)
{
    ToastHost::Toast toast;
    toast.message = text;
    // A toast with an action waits until dismissed, so the user has time to choose it. This must
    // be read before the action is moved out below.
    toast.durationMs = action ? ToastHost::kUntilDismissed : ToastHost::kDefaultDurationMs;
    toast.action = std::move(action);
    ToastHost::showFor(this, toast);
}

// ---- Header ----

void InboxView::buildHeader()
{
    // Records which kind of header is being built; refreshHeader() compares it with phoneLayout()
    // and comes back here when they differ.
    m_phoneHeader = phoneLayout();
    m_headerBuilt = true;
    delete m_header;
    auto *refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20);
    refresh->setToolTip(plainToolTip(tr("重新整理")));
    m_refresh = refresh;
    if (m_phoneHeader) {
        m_pill = nullptr;
        connect(refresh, &QToolButton::clicked, this, [this] { m_state->refreshList(); });
        m_header = new MobilePageTitle(tr("對話"), {}, refresh, m_headerBox);
    } else {
        auto *header = new PageHeader(tr("收件匣"), m_headerBox);
        auto *pill = new StatusPill(QString(), StatusTone::danger);
        m_pill = pill;
        QList<QWidget *> actions = aiEnabledHeaderActions(this);
        actions.append(pill);
        actions.append(refresh);
        header->setActions(actions);
        // The subtitle depends on the AI state, so this header's button reloads that too. m_ai is
        // tested at the click, as it may be null or gone by then.
        connect(refresh, &QToolButton::clicked, this, [this] {
            m_state->refreshList();
            if (m_ai)
                startDetached(m_ai->load(), "inbox AI state");
        });
        m_header = header;
    }
    m_headerBox->layout()->addWidget(m_header);
}

void InboxView::refreshHeader()
{
    // First, because a rebuild replaces the button, pill and header that the rest of this method
    // updates.
    if (phoneLayout() != m_phoneHeader)
        buildHeader();
    const QWidget *win = window();
    // With a conversation open, a window 599 wide hides the header and one 600 wide keeps it. The
    // test uses the window's width, not the view's, so it can differ from the one-pane layout.
    m_headerBox->setVisible(!(win->width() < 600 && m_state->selected()));
    if (m_refresh)
        m_refresh->setEnabled(!m_state->loading());
    // The phone title is not a PageHeader and has neither subtitle nor pill, so the update ends
    // here for it.
    auto *header = qobject_cast<PageHeader *>(m_header);
    if (!header)
        return;
    QString subtitle;
    if (win->height() >= 760) {
        // An empty optional does not equal optional(false), so the text saying that AI replies
        // first stays until the state is known to be off.
        const bool off = m_ai && m_ai->enabled() == std::optional<bool>(false);
        subtitle = off ? tr("顧客在 LINE 的對話。AI 客服已關閉，顧客的訊息會留在這裡等你回覆。")
                       : tr("顧客在 LINE 的對話。AI 會先回覆，需要真人時會標示「待人工」。");
    }
    header->setSubtitle(subtitle);
    if (!m_pill)
        return;
    const int pending = m_state->model()->pendingCount();
    const int unread = m_state->model()->unreadCount();
    StatusPill &pill = *m_pill;
    // Connection trouble outranks the counts, and pending outranks unread. A failures() of 1 still
    // shows counts; with 3 pending and 5 unread the pill shows the 3 in the danger tone, and with
    // 0 and 5 it shows the 5 in the brand tone.
    if (m_state->failures() >= 2) {
        pill.setLabel(tr("連線不穩定"));
        pill.setTone(StatusTone::danger);
        pill.setIcon(lineIcon(Icon::cloudOff));
        pill.setTip(tr("連線不穩定，正在自動重試"));
        pill.show();
    } else if (pending > 0 || unread > 0) {
        pill.setLabel(pending > 0 ? QString::number(pending) + tr(" 則待人工") : QString::number(unread) + tr(" 則未讀"));
        pill.setTone(pending > 0 ? StatusTone::danger : StatusTone::brand);
        // The same pill is reused, so the icon here and the tip below are cleared, or those of the
        // connection state would stay.
        pill.setIcon(QIcon());
        pill.setDot(true);
        pill.setTip(QString());
        pill.show();
    } else {
        pill.hide();
    }
}

// ---- State ----

void InboxView::refresh()
{
    // Updates the header, the thread's line state and the phone flag but moves no pane; callers
    // that need new geometry call placePanes() themselves.
    refreshHeader();
    if (m_thread)
        m_thread->setLineOk(m_state->lineOk());
    syncPhoneHandOver();
}

void InboxView::onSelectionChanged()
{
    // Both rebuilds run before placePanes() shows their hosts, so what appears already belongs to
    // the new selection.
    rebuildThread();
    rebuildPanel();
    placePanes();
    refresh();
}

void InboxView::onPanelChanged()
{
    if (m_thread)
        m_thread->setPanelOpen(m_state->panelOpen());
    rebuildPanel(); // a new reload token reaches the panel
    const qreal target = m_state->panelOpen() ? 1.0 : 0.0;
    // The slide runs only where it can be seen. In three panes or a hidden view m_slide goes
    // straight to its end value.
    if (m_layout != InboxLayout::three && isVisible()) {
        m_slideAnimation->stop();
        // Starting from the current value lets a slide turn round midway: closing at 0.6 runs from
        // 0.6 to 0 instead of jumping to 1 first.
        m_slideAnimation->setStartValue(m_slide);
        m_slideAnimation->setEndValue(target);
        m_slideAnimation->start();
    } else {
        m_slide = target;
    }
    // The scrim and shadow follow panelOpen() at once, whatever the slide has reached.
    placePanes();
}

// Replaces the thread pane only when its key changes. The layout is part of the key because the
// hooks are fixed at construction: conversation 42 going from two to three panes changes
// "thread-42:1" to "thread-42:2" and gets a new pane.
void InboxView::rebuildThread()
{
    ConvController *ctl = m_state->selected();
    const QString key = ctl ? u"thread-%1:%2"_s.arg(ctl->conversation().id).arg(int(m_layout)) : QString();
    // Equal keys are enough when a pane exists or none is wanted. At the start both keys are empty
    // and the stack already shows m_noSelection, its first widget.
    if (key == m_threadKey && (m_thread || !ctl))
        return;
    m_threadKey = key;
    if (m_thread) {
        // Deleted later: this may run inside one of the pane's own signals (its back button's
        // click). Its unsent text is kept in the state's map now, before a new pane reads it.
        m_thread->aboutToEnd();
        m_threadStack->removeWidget(m_thread);
        m_thread->hide();
        m_thread->deleteLater();
        m_thread = nullptr;
    }
    if (!ctl) {
        m_threadStack->setCurrentWidget(m_noSelection);
        return;
    }
    // Each hook that needs the view holds this guarded pointer, so a call arriving after the view
    // is gone does nothing.
    QPointer<InboxView> self(this);
    ThreadPane::Hooks hooks;
    hooks.onSnack = [self](const QString &text, std::optional<ToastHost::Action> action) {
        if (self)
            self->snack(text, std::move(action));
    };
    hooks.onOpenLineConnect = [] { AppNav::go(u"line.connect"_s); };
    hooks.onReloadPanel = [self] {
        if (self)
            self->m_state->reloadPanel();
    };
    if (m_layout == InboxLayout::one) {
        hooks.onBack = [self] {
            if (self)
                self->m_state->closeThread();
        };
    }
    // In three panes the panel shows whenever a conversation is open, so there is nothing to
    // toggle and the hook stays unset.
    if (m_layout != InboxLayout::three) {
        hooks.onTogglePanel = [self] {
            if (self)
                self->m_state->setPanelOpen(!self->m_state->panelOpen());
        };
    }
    // m_threadArea must be the direct parent: the destructor finds the panes, ended ones included,
    // among its direct children.
    m_thread = new ThreadPane(ctl, m_state->clock(), m_state->lineOk(), m_state->drafts(), m_state->panelOpen(),
                              hooks, m_ws ? m_ws->nam() : nullptr, m_threadArea);
    if (m_canned)
        m_thread->setCanned(m_canned);
    m_threadStack->addWidget(m_thread);
    m_threadStack->setCurrentWidget(m_thread);
}

namespace {

// The panel's inputs from the open conversation's controller and the list.
InboxCustomerPanel::Inputs panelInputs(const ConvController *ctl, int reloadToken)
{
    InboxCustomerPanel::Inputs in;
    const Conversation &conv = ctl->conversation();
    in.lineUserId = conv.lineUserId;
    // Until the detail has loaded, contact and bookings keep their default values.
    if (const std::optional<ConversationDetail> &detail = ctl->detail()) {
        in.contact = detail->contact;
        in.bookings = detail->bookings;
    }
    in.detailError = ctl->detailError();
    // The conversation's own staff member wins over the contact's: 3 and 7 give 3, none and 7 give
    // 7. It reads in.contact, so it has to follow the block above.
    in.staffMemberId = conv.staffMemberId ? conv.staffMemberId : (in.contact ? in.contact->staffMemberId : std::nullopt);
    in.reloadToken = reloadToken;
    return in;
}

// The controller's detail again, while the controller lives.
QCoro::Task<void> refreshDetailOf(QPointer<ConvController> ctl)
{
    if (ctl)
        co_await ctl->refreshDetail();
}

} // namespace

// Needs a selected conversation, since panelInputs() dereferences the controller; rebuildPanel()
// calls it only with one.
QWidget *InboxView::makeCustomerPanel(QWidget *parent)
{
    ConvController *ctl = m_state->selected();
    QPointer<ConvController> ctlRef(ctl);
    QPointer<InboxView> self(this);
    InboxCustomerPanel::Actions actions;
    // The coroutine is a free function taking the pointer by value, so its frame has its own copy.
    // Captures of a coroutine lambda would vanish if the panel, and this lambda with it, were
    // deleted during the wait.
    actions.onRefreshDetail = [ctlRef] { return refreshDetailOf(ctlRef); };
    actions.onSnack = [self](const QString &text, std::optional<ToastHost::Action> action) {
        if (self)
            self->snack(text, std::move(action));
    };
    actions.onTags = [ctlRef](const QStringList &tags) {
        if (ctlRef)
            ctlRef->applyTags(tags);
    };
    actions.onStaff = [ctlRef](std::optional<qint64> staffId) {
        if (ctlRef)
            ctlRef->applyStaff(staffId);
    };
    // A close action only where the panel lies over the thread.
    if (m_layout != InboxLayout::three) {
        actions.onClose = [self] {
            if (self)
                self->m_state->setPanelOpen(false);
        };
    }
    auto *panel = new InboxCustomerPanel(m_ws, m_api, panelInputs(ctl, m_state->panelReloadToken()), std::move(actions),
                                         parent);
    panel->setObjectName(u"customerPanel"_s);
    const auto update = [this, panel, ctlRef] {
        if (ctlRef)
            panel->setInputs(panelInputs(ctlRef, m_state->panelReloadToken()));
    };
    // With the panel as context both connections end when it is deleted, so the captured raw
    // pointer is never used afterwards. ctlRef is still tested because the list can change once
    // the controller is gone.
    connect(ctl, &ConvController::changed, panel, update);
    connect(m_state, &InboxListState::changed, panel, update);
    return panel;
}

void InboxView::rebuildPanel()
{
    ConvController *ctl = m_state->selected();
    // One panel per conversation, and a new one when it moves between a column and an overlay.
    const QString key = ctl ? u"panel-%1-%2"_s.arg(ctl->conversation().id).arg(m_layout == InboxLayout::three ? 3 : 1)
                            : QString();
    // Layouts one and two share a key ("panel-42-1"), so moving between them keeps the panel; only
    // a move to or from three panes ("panel-42-3") builds a new one.
    if (key == m_panelKey)
        return;
    m_panelKey = key;
    // Deleting a widget also removes it from its layout, so the host's layout holds one panel at
    // most.
    delete m_panel;
    m_panel = nullptr;
    if (ctl) {
        m_panel = makeCustomerPanel(m_panelHost);
        m_panelHost->layout()->addWidget(m_panel);
        m_panel->show();
    }
}

// ---- Layout ----

void InboxView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool edge = width() < 640;
    static_cast<PanesCard *>(m_card)->edge = edge;
    if (edge) {
        m_cardHost->layout()->setContentsMargins(0, 0, 0, 0);
        // The one-pixel inner margin leaves room for the card's border, and there is no border
        // edge to edge.
        m_card->layout()->setContentsMargins(0, 0, 0, 0);
    } else {
        // A view 800 wide gets 24 at each side, which leaves the panes 800 - 48 - 2 = 750.
        const int side = width() < 900 ? 24 : 32;
        const int bottom = window()->height() < 720 ? 16 : 24;
        m_cardHost->layout()->setContentsMargins(side, 0, side, bottom);
        m_card->layout()->setContentsMargins(1, 1, 1, 1);
    }
    m_card->update();
    // A resize can cross the window limits that refreshHeader() and the phone flag test.
    refresh();
}

void InboxView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // When the constructor ran refresh(), window() may have been a different widget or not yet at
    // its real size.
    refresh();
}

bool InboxView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panes && event->type() == QEvent::Resize)
        placePanes();
    // A release of any mouse button counts. The slide out then starts from the state's signal in
    // onPanelChanged().
    if (watched == m_scrim && event->type() == QEvent::MouseButtonRelease) {
        m_state->setPanelOpen(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Places the panes from the current size of m_panes. It runs on each step of the slide, so the
// costly rebuilds happen only when the layout changes.
void InboxView::placePanes()
{
    m_closeOverlay->setEnabled(overlayShown());
    const int w = m_panes->width();
    const int h = m_panes->height();
    const InboxLayout layout = inboxLayoutFor(w);
    if (layout != m_layout) {
        // Set before the rebuilds, which read m_layout for their keys and hooks.
        m_layout = layout;
        // A column does not slide, so the value jumps to its end and is already right when a
        // narrower layout brings the overlay back.
        if (m_layout == InboxLayout::three)
            m_slide = m_state->panelOpen() ? 1 : 0;
        rebuildThread(); // the back and panel actions follow the layout
        rebuildPanel();  // and the panel's close action
    }
    const bool open = m_state->selected() != nullptr;
    auto *panelHost = static_cast<PanelHost *>(m_panelHost);
    // Hidden first, and shown again below only for an open overlay.
    m_scrim->hide();

    if (m_layout == InboxLayout::three) {
        // The panel plus its divider. With w = 1200 and a conversation open, the thread takes 1200
        // - 301 - 321 = 578 from x = 301, the divider stands at 879 and the panel fills 880 to
        // 1199.
        const int panel = open ? kPanelWidth + 1 : 0;
        m_pane->setGeometry(0, 0, 300, h);
        m_pane->show();
        m_divider->setGeometry(300, 0, 1, h);
        m_divider->show();
        m_threadArea->setGeometry(301, 0, std::max(0, w - 301 - panel), h);
        m_threadArea->show();
        m_panelDivider->setVisible(open);
        panelHost->overlay = false;
        if (open) {
            m_panelDivider->setGeometry(w - panel, 0, 1, h);
            m_panelHost->setGeometry(w - kPanelWidth, 0, kPanelWidth, h);
        }
        // The column follows the selection alone and ignores panelOpen().
        m_panelHost->setVisible(open);
        m_panelHost->raise();
        m_panelShadow->hide();
        return;
    }

    QRect thread;
    if (m_layout == InboxLayout::two) {
        const int list = inboxListWidth(m_layout, w);
        m_pane->setGeometry(0, 0, list, h);
        m_pane->show();
        m_divider->setGeometry(list, 0, 1, h);
        m_divider->show();
        thread = QRect(list + 1, 0, std::max(0, w - list - 1), h);
        m_threadArea->setGeometry(thread);
        m_threadArea->show();
    } else {
        m_divider->hide();
        thread = QRect(0, 0, w, h);
        m_pane->setGeometry(thread);
        m_threadArea->setGeometry(thread);
        // List and thread share one rectangle in one pane, so the selection decides which of them
        // is visible.
        m_pane->setVisible(!open);
        m_threadArea->setVisible(open);
    }
    m_panelDivider->hide();
    panelHost->overlay = true;
    const int panelW = inboxOverlayWidth(m_layout, thread.width());
    // Either test alone would fail: m_slide is still 0 when opening begins, and panelOpen() is
    // already false while the panel slides away.
    const bool shown = open && (m_slide > 0 || m_state->panelOpen());
    if (open && m_state->panelOpen()) {
        // Only the thread is covered, so in two panes the list beside it still takes clicks.
        m_scrim->setGeometry(thread);
        m_scrim->show();
        m_scrim->raise();
    }
    // The panel's right edge runs from −(width + 24) (closed) to 0 (open).
    const int x = w - panelW + int((panelW + 24) * (1 - m_slide));
    // With w = 800 and a 340 panel, x is 460 when open, 460 + 182 = 642 halfway and 460 + 364 =
    // 824 when closed, 24 past the edge.
    m_panelHost->setGeometry(x, 0, panelW, h);
    m_panelHost->setVisible(shown);
    // The large shadow while the panel is open (not while it slides away).
    if (shown && m_state->panelOpen()) {
        const int r = int(std::ceil(PanelShadow::reach()));
        // Grown by the reach on all sides; what passes the bounds of m_panes is clipped by the
        // parent.
        m_panelShadow->setGeometry(m_panelHost->geometry().adjusted(-r, -r, r, r));
        m_panelShadow->show();
        m_panelShadow->raise();
    } else {
        m_panelShadow->hide();
    }
    // Raised last, so the stack from below is scrim, shadow, panel.
    m_panelHost->raise();
}

// Publishes whether a narrow window shows a conversation. Several refreshes in one turn of the
// event loop share a single timer.
void InboxView::syncPhoneHandOver()
{
    if (m_handOverPending)
        return;
    m_handOverPending = true;
    // After the frame, when the view is still there.
    QTimer::singleShot(0, this, [this] {
        m_handOverPending = false;
        // Worked out when the timer fires, not when it was set, so the latest selection and width
        // count.
        const bool phoneThread = window()->width() < 600 && m_state->selected();
        if (phoneThread != OpenRequests::phoneThreadOpen().value())
            OpenRequests::phoneThreadOpen().set(phoneThread);
    });
}

} // namespace tovalia

#include "moc_inbox_view.cpp"
