/*
 * Draws a RichMenuState and carries the user's answers back to it. The constructor creates the
 * state first, then the header, the stacked body and the cloud guard around them, and starts the
 * state last, if the shop has a client. From then on the buttons call the state, the state emits
 * changed, and refreshView() picks the visible view from its loading, error, groups and group
 * values. When the state needs a decision it awaits a prompt coroutine, which opens a dialog over
 * the page and waits for its result. Resizes take their own path, through eventFilter() to
 * setNarrow().
 */
#include "pages/richmenu/rich_menu_page.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/nav_models.h"
#include "models/workspace_scope.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_header.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/toast_host.h"
#include "widgets/richmenu/richmenu_common.h"
#include "widgets/richmenu/richmenu_dialogs.h"
#include "widgets/richmenu/richmenu_group_picker.h"
#include "widgets/richmenu/richmenu_editor.h"
#include "widgets/richmenu/richmenu_list_pane.h"
#include "widgets/richmenu/richmenu_more_menu.h"
#include "widgets/richmenu/richmenu_image_dialog.h"
#include "widgets/richmenu/richmenu_publish_dialog.h"
#include "widgets/richmenu/richmenu_test_user_dialog.h"
#include "widgets/shell/cloud_guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QIcon confirmIcon(RmConfirmIcon icon)
{
    // There is no default case, so a compiler's switch warning can point out an enumerator added
    // later; a value that matches no case falls through to the warning icon below.
    switch (icon) {
    case RmConfirmIcon::warning:
        return lineIcon(Icon::warning);
    case RmConfirmIcon::remove:
        return lineIcon(Icon::trash);
    case RmConfirmIcon::copy:
        return lineIcon(Icon::copy);
    case RmConfirmIcon::history:
        return lineIcon(Icon::undo);
    }
    return lineIcon(Icon::warning);
}

// The placeholder of the first load: a list of three rows in a 264-wide card next to a card.
QWidget *loadingPlaceholder()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *list = new AppCard(new SkeletonList(3, true, 76), QMargins(0, 8, 0, 8));
    list->setFixedWidth(264);
    row->addWidget(list, 0, Qt::AlignTop);
    row->addWidget(new SkeletonCard(6, 480), 1, Qt::AlignTop);
    return box;
}

// A save started from a button: its answer matters only to the callers that wait for it.
QCoro::Task<void> saveFromButton(QPointer<RichMenuState> state)
{
    // The guarded pointer is a by-value parameter, so the coroutine frame has its own copy. A
    // state that is already gone ends the task without a save.
    if (state)
        co_await state->save();
}

} // namespace

RichMenuPage::RichMenuPage(WorkspaceController *ws, QWidget *parent) : QWidget(parent), m_ws(ws)
{
    // Comes before the widgets because the list pane, the editor and the button handlers below all
    // take it. api() can be called here since the initializer list has already set m_ws; it may
    // return null, which the end of the constructor deals with.
    m_state = new RichMenuState(ws, api(), this, this);

    auto *host = new QWidget;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new PageHeader(tr("圖文選單"));
    m_header->setSubtitle(tr("設計顧客在 LINE 聊天室下方看到的選單；先傳給測試帳號確認，再發布給所有顧客。"));
    m_header->setShowShellNav(true);
    // The destructor deletes the state while the buttons still exist, as the child widgets go only
    // later with the QWidget base. The handlers therefore capture this guarded pointer and test it
    // instead of reaching for m_state.
    QPointer<RichMenuState> state(m_state);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"));
    m_refresh->setObjectName(u"rmRefresh"_s);
    connect(m_refresh, &QToolButton::clicked, this, [state] {
        if (state)
            startDetached(state->refresh(), "rich-menu refresh");
    });
    // refreshView() disables this button while the state is busy, but each entry asks busy() again
    // when it is chosen: a menu that was already open must not start a rollback or an unlink on
    // top of running work.
    m_more = new RmMenuButton(lineIcon(Icon::moreVert), tr("更多"), [state](QMenu *menu) {
        fillRichMenuMoreMenu(
            menu,
            [state] {
                if (state && !state->busy())
                    startDetached(state->rollback(), "rich-menu rollback");
            },
            [state] {
                if (state && !state->busy())
                    startDetached(state->unlinkTest(), "rich-menu unlink test user");
            });
    });
    m_more->setObjectName(u"rmPageMore"_s);
    m_new = filledButton(tr("新增選單"));
    m_new->setIcon(lineIcon(Icon::add, [] { return currentScheme().onPrimary; }));
    m_new->setObjectName(u"rmNew"_s);
    connect(m_new, &QPushButton::clicked, this, [state] {
        if (state)
            startDetached(state->newGroup(), "rich-menu new group");
    });
    m_header->setActions({m_refresh, m_more, m_new});
    column->addWidget(m_header);

    auto *content = new QWidget;
    content->setObjectName(u"rmContent"_s);
    // Two widgets send their resizes to eventFilter(): this one decides the side margins, and
    // m_body, further down, decides between one and two panes.
    content->installEventFilter(this);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(32, 8, 32, 24);
    m_content = content;
    contentColumn->setSpacing(10);
    m_reloadError = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_reloadError->setObjectName(u"rmReloadError"_s);
    // The label will carry an error message from the state. Plain text keeps a message that
    // happens to contain markup from being rendered as rich text.
    m_reloadError->setTextFormat(Qt::PlainText);
    m_reloadError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    m_reloadError->hide();
    contentColumn->addWidget(m_reloadError);

    m_body = new QStackedWidget;
    m_body->setObjectName(u"rmBody"_s);
    m_body->installEventFilter(this);
    m_loadingView = loadingPlaceholder();
    // Starts with an empty message; refreshView() fills in the state's error just before it brings
    // this view to the front. The retry runs load(), while the header's button runs refresh().
    m_errorView = new RmErrorView(tr("無法載入圖文選單"), QString(), [state] {
        if (state)
            startDetached(state->load(), "rich-menu retry");
    });

    // The two panes: the group list and the editor in a card.
    m_panes = new QWidget;
    auto *panes = new QHBoxLayout(m_panes);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(16);
    m_list = new RichMenuListPane(m_state);
    auto *listCard = new AppCard(m_list, QMargins(0, 0, 0, 0));
    listCard->setObjectName(u"rmListCard"_s);
    listCard->setFixedWidth(RichMenuListPane::kWidth);
    panes->addWidget(listCard);
    // Only the editor is added here. refreshView() builds the empty state the first time it finds
    // no open group with pages, and adds it to this stack.
    m_editorPane = new QStackedWidget;
    m_editor = new RichMenuEditor(m_state);
    m_editorPane->addWidget(m_editor);
    auto *editorCard = new AppCard(m_editorPane, QMargins(0, 0, 0, 0));
    editorCard->setObjectName(u"rmEditorCard"_s);
    panes->addWidget(editorCard, 1);
    // A signal cannot wait for the save's result, so the task runs detached and the result is
    // dropped in saveFromButton().
    connect(m_state, &RichMenuState::saveRequested, this, [state] { startDetached(saveFromButton(state), "rich-menu save"); });

    // The cast gives the braced list a single element type, without which the loop would not
    // compile. The order of adding has no meaning, because views are chosen by pointer and not by
    // index.
    for (QWidget *w : {m_loadingView, static_cast<QWidget *>(m_errorView), m_panes})
        m_body->addWidget(w);
    contentColumn->addWidget(m_body, 1);
    column->addWidget(content, 1);

    // The guard receives the host with the header and body already in it, and the page's own
    // layout holds nothing but the guard.
    m_guard = new CloudGuard(ws, navIcon(NavIcon::GridView), tr("圖文選單"),
                             {tr("大版 2500×1686、小版 2500×843 常用版型"), tr("最多 10 個分頁，按分頁標籤切換"),
                              tr("格線產生器、分割、對齊，自由畫出按鈕區塊"), tr("先發給測試帳號驗證，再發布；一鍵還原上一版")},
                             host, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);

    // Connected before start(), so that no change made while starting is missed. The two calls
    // after it give the page a defined look before the first resize or signal arrives.
    connect(m_state, &RichMenuState::changed, this, &RichMenuPage::refreshView);
    setNarrow(false);
    refreshView();
    // Without the shop's scope there is no client: nothing is loaded and nothing can be asked.
    if (!api()) {
        // Disabling the host is enough for everything inside it: refreshView() may still enable
        // single buttons, but a child of a disabled widget stays disabled.
        host->setEnabled(false);
        return;
    }
    m_state->start();
}

// If it were left to the deletion of children, the state would go only in the QWidget base
// destructor, when this class's members and prompt overrides no longer exist.
RichMenuPage::~RichMenuPage()
{
    // The state ends first: nothing it still runs reaches this page's dialogs afterwards.
    delete m_state;
    // refreshView() and refreshReloadError() test this pointer, so a late call to either finds
    // null and not a dangling address.
    m_state = nullptr;
}

WorkspaceController *RichMenuPage::workspace() const { return m_ws.data(); }

// Looked up on every call and not stored, so the answer follows the scope as it is now. Callers
// must expect null.
WorkerApi *RichMenuPage::api()
{
    // The shop's client, which its scope holds; none without a scope.
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    return scope ? scope->api() : nullptr;
}

// The picker and the busy label belong to the editor, which the constructor builds whatever the
// width, so these accessors also work while two panes are shown or the editor is behind the empty
// state.
RmGroupPicker *RichMenuPage::picker() const { return m_editor->header()->picker(); }
QWidget *RichMenuPage::body() const { return m_body; }
QWidget *RichMenuPage::currentBody() const { return m_body->currentWidget(); }
QWidget *RichMenuPage::editorPaneCurrent() const { return m_editorPane->currentWidget(); }
KitText *RichMenuPage::busyLabel() const { return m_editor->busyBar()->label(); }

bool RichMenuPage::eventFilter(QObject *watched, QEvent *event)
{
    // The width tested is that of the body, inside the margins. With side margins of 32, a content
    // width of 1244 leaves 1244 - 64 = 1180 and keeps two panes; 1243 leaves 1179 and makes the
    // page narrow.
    if (watched == m_body && event->type() == QEvent::Resize)
        setNarrow(m_body->width() < kTwoPanes);
    if (watched == m_content && event->type() == QEvent::Resize) {
        // Side margins of 16 below 600 wide, 24 below 900, else 32.
        const int w = m_content->width();
        // The limits belong to the wider step: 599 gives 16, 600 and 899 give 24, 900 gives 32.
        // Left and right are always set alike, so comparing the left one is enough to skip a
        // needless new layout.
        const int side = w < 600 ? 16 : w < 900 ? 24 : 32;
        if (QLayout *layout = m_content->layout(); layout && layout->contentsMargins().left() != side)
            layout->setContentsMargins(side, 8, side, 24);
    }
    // The base returns false, so the watched widget still handles its own resize; the filter only
    // looks on.
    return QWidget::eventFilter(watched, event);
}

void RichMenuPage::setNarrow(bool narrow)
{
    // Runs on every resize of the body, not just when the limit is crossed, so each step here must
    // be harmless to repeat. m_narrow is stored first because refreshReloadError() reads it.
    m_narrow = narrow;
    // Hides the widget around the list and not just the list, so the editor can take the whole
    // width.
    m_list->parentWidget()->setVisible(!narrow);
    m_editor->setNarrowPage(narrow);
    refreshReloadError();
}

void RichMenuPage::refreshView()
{
    if (!m_state)
        return;
    const bool busy = m_state->busy().has_value();
    // The three pointers have different types, hence the spelled-out list type.
    for (QWidget *w : std::initializer_list<QWidget *>{m_refresh, m_more, m_new})
        w->setEnabled(!busy);
    // The skeleton and the error view are only for a page with nothing to show. With two groups
    // loaded, a reload or its failure leaves the panes in place; an open group also keeps them
    // when the list is empty and loading failed.
    if (m_state->loading() && m_state->groups().isEmpty())
        m_body->setCurrentWidget(m_loadingView);
    else if (m_state->error() && m_state->groups().isEmpty() && !m_state->group()) {
        m_errorView->setMessage(*m_state->error());
        m_body->setCurrentWidget(m_errorView);
    } else {
        m_body->setCurrentWidget(m_panes);
    }

    // The editor pane: the open group, or the empty state.
    const std::optional<RichMenuGroup> &group = m_state->group();
    // A group without pages counts as no open group, so the editor is not brought forward without
    // a page to show.
    if (group && !group->pages.isEmpty()) {
        m_editorPane->setCurrentWidget(m_editor);
    } else {
        const bool noGroups = m_state->groups().isEmpty();
        // The empty state has two wordings and is rebuilt only when the other one is needed. The
        // optional starts unset and so differs from both true and false, which guarantees a first
        // build and a non-null m_emptyView below. Going from no groups to some changes true to
        // false and replaces the view; further refreshes reuse it.
        if (m_emptyForNoGroups != noGroups) {
            m_emptyForNoGroups = noGroups;
            if (m_emptyView) {
                m_emptyView->hide();
                // Deleted later and not at once, because a click on this view's own button can
                // lead to this refresh while the button is still handling the click.
                m_emptyView->deleteLater();
            }
            QPushButton *action = filledButton(tr("新增選單"));
            action->setIcon(lineIcon(Icon::add, [] { return currentScheme().onPrimary; }));
            QPointer<RichMenuState> state(m_state);
            connect(action, &QPushButton::clicked, this, [state] {
                if (state)
                    startDetached(state->newGroup(), "rich-menu new group");
            });
            EmptyState::Options options;
            options.action = action;
            options.groupKey = u"line"_s;
            m_emptyView = new EmptyState(
                lineIcon(Icon::gridView), noGroups ? tr("建立第一個圖文選單") : tr("選擇一個選單"),
                noGroups ? tr("選一個版型開始：單頁選單，或上方有分頁列、可切換多頁的分頁選單。")
                         : tr("從左側選擇要編輯的選單，或新增一個。"),
                options);
            m_emptyView->setObjectName(u"rmEmptyEditor"_s);
            m_editorPane->addWidget(m_emptyView);
        }
        m_editorPane->setCurrentWidget(m_emptyView);
    }

    // Last, since the error or the groups may have changed even when the visible view did not.
    refreshReloadError();
}

void RichMenuPage::refreshReloadError()
{
    // A failed reload keeps the groups on screen; the list says why, or, while the list is not
    // shown, a line above the editor.
    const bool reloadFailed = m_state && m_state->error() && !m_state->groups().isEmpty() && m_narrow;
    // The error is dereferenced only when reloadFailed is true, which includes the check that
    // there is one.
    m_reloadError->setText(reloadFailed ? tr("更新失敗：") + *m_state->error() : QString());
    m_reloadError->setVisible(reloadFailed);
}

// ---- Prompts

QCoro::Task<bool> RichMenuPage::confirm(RmConfirmRequest request)
{
    // Like the other prompts, this takes its request by value: the coroutine frame owns the copy,
    // so it stays valid while the task is suspended on the dialog.
    RmConfirmDialog *dialog = showRmConfirm(this, request.message, request.confirmLabel, confirmIcon(request.icon),
                                            request.title, request.destructive);
    co_return co_await answerOf(dialog);
}

QCoro::Task<std::optional<QString>> RichMenuPage::rename(RmRenameRequest request)
{
    RichMenuRenameDialog *dialog =
        showRichMenuRenameDialog(this, request.initial, request.label, request.title, request.helper, request.maxLength);
    co_return co_await answerOf(dialog);
}

QCoro::Task<std::optional<RichMenuGroupStart>> RichMenuPage::pickTemplate(QString mapUrl)
{
    // A missing workspace or clock falls back to the system clock. The conversion to local time
    // comes before date() because the day can differ: 17:00 UTC is already 01:00 of the next day
    // at UTC+8.
    const Clock *clock = m_ws && m_ws->clock() ? m_ws->clock() : SystemClock::instance();
    RichMenuGroupTemplateDialog *dialog = showRichMenuGroupTemplatePicker(this, mapUrl, clock->now().toLocalTime().date());
    co_return co_await answerOf(dialog);
}

// On a hidden page the task simply finishes, so the waiting state goes on as if the message had
// been closed; it is not kept for later.
QCoro::Task<void> RichMenuPage::showLineError(QString message)
{
    // Only while the page is shown.
    if (!isVisible())
        co_return;
    RmConfirmDialog *dialog = showRmLineError(this, message);
    co_await answerOf(dialog);
}

QCoro::Task<bool> RichMenuPage::confirmPublish(RichMenuGroup group, bool hasLiveGroup)
{
    RmConfirmDialog *dialog = showRichMenuPublishDialog(this, group, hasLiveGroup);
    co_return co_await answerOf(dialog);
}

QCoro::Task<std::optional<QString>> RichMenuPage::askTestUser(RmTestUserRequest request)
{
    // The dialog gets the client found at this moment, along with wording chosen by the request,
    // so one dialog can serve different questions about the test user.
    RichMenuTestUserDialog *dialog =
        showRichMenuTestUserDialog(this, api(), request.title, request.confirmLabel, request.description);
    co_return co_await answerOf(dialog);
}

QCoro::Task<std::optional<RichMenu>> RichMenuPage::addPage(std::optional<RichMenu> current, QString mapUrl, int count)
{
    RichMenuAddPageDialog *dialog = showRichMenuAddPageDialog(this, current, mapUrl, count);
    co_return co_await answerOf(dialog);
}

QCoro::Task<void> RichMenuPage::showTestSent()
{
    RmConfirmDialog *dialog = showRichMenuTestSentDialog(this);
    co_await answerOf(dialog);
}

QCoro::Task<std::optional<PickedRichMenuImage>> RichMenuPage::pickImage(QList<RichMenuArea> areas, QString size)
{
    RichMenuImageDialog *dialog = showRichMenuImageDialog(this, areas, size);
    co_return co_await answerOf(dialog);
}

void RichMenuPage::notify(const RmNotice &notice)
{
    ToastHost::Toast toast;
    toast.message = notice.message;
    toast.tone = notice.error ? ToastHost::Tone::error : ToastHost::Tone::success;
    // An undo overrides the notice's own duration: with durationMs at 4000 and undo set, the toast
    // stays until it is dismissed, so the chance to undo does not time out.
    toast.durationMs = notice.undo ? ToastHost::kUntilDismissed : notice.durationMs;
    if (notice.undo) {
        // The undo runs on the state, which may have gone by the time it is pressed.
        QPointer<RichMenuState> state(m_state);
        // notice.undo only decides whether the button appears; what gets undone is up to the state
        // when the button is pressed.
        toast.action = ToastHost::Action{tr("復原"), [state] {
                                             if (state)
                                                 state->undo();
                                         }};
    }
    // It speaks of this page: it goes when the user leaves it.
    ToastHost::showFor(this, toast);
}

} // namespace tovalia

#include "moc_rich_menu_page.cpp"
