/*
 * Shows the shop's broadcasts inside two nested stacks: the outer one swaps the list page for an
 * editor, the inner one swaps the placeholder, the error or empty panel and the filled list.
 * Loading and polling belong to the list controller; its signals only trigger the refresh methods,
 * which read the controller's current state again. m_editing and m_creating record what the editor
 * has open and also pause polling, so they must change together with the outer stack. Deleting and
 * cancelling run as detached coroutines through one shared path that asks first, calls the
 * controller and then reports the outcome.
 */
#include "widgets/broadcast/broadcast_list.h"
#include "models/broadcast/broadcast_list_controller.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/broadcast/broadcast_api.h"
#include "models/customer/customer_api.h"
#include "core/formatters.h"
#include "widgets/broadcast/broadcast_editor.h"
#include "widgets/broadcast/broadcast_rows.h"
#include "widgets/common/app_card.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_header.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/stat_tile.h"
#include "widgets/common/status_pill.h"
#include "widgets/customer/customer_common.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

// Compared with the height of the whole window, not of this section: at 759 the header has no
// subtitle, at 760 it has one.
constexpr int kSubtitleFromHeight = 760;

// Four placeholder rows with avatar circles in a card, at the top.
QWidget *placeholderBody()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    // The side margins are only a starting value, since refreshPadding replaces left and right;
    // the top margin of 8 stays. The stretch below keeps the card at the top instead of letting it
    // fill the page.
    column->setContentsMargins(32, 8, 32, 0);
    column->addWidget(new AppCard(new SkeletonList(4, true, 76), QMargins(0, 8, 0, 8)));
    column->addStretch(1);
    return box;
}

// Keeps `state` in a box with a layout of its own, because refreshPadding reaches the side margins
// through that layout. The panel gets all the stretch, so it can use the full height.
QWidget *paddedNotice(EmptyState *state)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(32, 24, 32, 24);
    column->addWidget(state, 1);
    return box;
}

KitText *dialogText(const QString &text)
{
    auto *label = new KitText(text, textStyle(TextRole::bodyMedium));
    label->setWordWrap(true);
    return label;
}

} // namespace

namespace {

// Builds and opens the dialog before the first suspension, so the reference parameters are not
// read after the coroutine has begun to wait. Gives true only when answerOf does.
QCoro::Task<bool> confirm(QWidget *context, const QString &title, Icon icon, const QString &text,
                          const QString &refuse, const QString &confirmLabel)
{
    auto *dialog = new BroadcastQuestionDialog(title, lineIcon(icon), dialogText(text), refuse, confirmLabel,
                                               BroadcastQuestionLook::danger, dialogParentOf(context));
    // The dialog deletes itself on closing, so nobody holds or frees it here. open() returns at
    // once; the waiting happens in answerOf.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_return co_await answerOf(dialog);
}

} // namespace

// ---- Key figures -------------------------------------------------------------------------------

BroadcastKpis::BroadcastKpis(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"bc-kpis"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The order is a contract: index 0 is the quota tile that setQuota replaces, and 1 to 3 take
    // the sending, scheduled and draft counts from refreshKpis.
    m_tiles << new StatTile(tr("LINE 訊息額度"), u"—"_s, lineIcon(Icon::barChart), this)
            << new StatTile(tr("傳送中"), u"0"_s, lineIcon(Icon::send), this)
            << new StatTile(tr("已排程"), u"0"_s, lineIcon(Icon::schedule), this)
            << new StatTile(tr("草稿"), u"0"_s, lineIcon(Icon::editNote), this);
    m_tiles[0]->setObjectName(u"bc-quota-tile"_s);
    m_tiles[0]->setGroupKey(u"line"_s);
    // Must match the label the tile was just built with, as must the default of m_quotaIcon;
    // otherwise the first setQuota would replace a tile that has not changed.
    m_quotaLabel = tr("LINE 訊息額度");
    m_tiles[0]->setToolTip(plainToolTip(tr("群發、主動推播與超過回覆時限的回覆都會計入 LINE 官方帳號的每月訊息額度")));
    for (int i = 1; i < m_tiles.size(); ++i) {
        m_tiles[i]->setGroupKey(u"customers"_s);
        m_tiles[i]->setUnit(tr("筆"));
    }
}

// Label and icon go in through the tile's constructor, so a change of either means a new tile at
// index 0. Value, unit, caption and highlight are set afterwards on both paths.
void BroadcastKpis::setQuota(const QuotaTileLook &look)
{
    StatTile *tile = m_tiles[0];
    if (look.label != m_quotaLabel || look.icon != m_quotaIcon) {
        m_quotaLabel = look.label;
        m_quotaIcon = look.icon;
        auto *fresh = new StatTile(look.label, look.value, lineIcon(look.icon), this);
        fresh->setObjectName(u"bc-quota-tile"_s);
        fresh->setGroupKey(u"line"_s);
        // The tooltip is set only once, in the constructor of the key figures, so it has to be
        // carried over from the old tile.
        fresh->setToolTip(tile->toolTip());
        m_tiles[0] = fresh;
        // The old tile lives on until the event loop deletes it. Hiding it keeps it from being
        // painted under or over its successor in the meantime.
        tile->deleteLater();
        tile->hide();
        tile = fresh;
        // A child created under a parent that is already visible stays hidden until it is shown
        // explicitly.
        fresh->show();
    }
    tile->setValue(look.value);
    tile->setUnit(look.unit);
    tile->setCaption(look.caption);
    tile->setHighlight(look.highlight);
    // Running low is a warning, never the channel's green.
    tile->setHighlightTone(look.highlight ? std::optional(StatusTone::warning) : std::nullopt);
    m_quotaHighlight = look.highlight;
    // A new tile has no geometry yet, and a changed caption can alter the height of its row.
    place();
}

// The vertical size policy is Fixed, so this height is the one a layout gives. It follows the
// minimum height that place() works out for the current width.
QSize BroadcastKpis::sizeHint() const { return {600, minimumHeight()}; }

void BroadcastKpis::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// Lays the tiles out by hand in rows of equal width. With 4 columns at width 800, each tile is
// (800 - 3 * 16) / 4 = 188 wide and the second starts at x = 204. The lower bound of 0 covers a
// widget narrower than its gaps.
void BroadcastKpis::place()
{
    const int w = width();
    m_columns = broadcastKpiColumns(w);
    const int tileW = std::max(0, (w - (m_columns - 1) * kGap) / m_columns);
    int y = 0;
    for (int first = 0; first < m_tiles.size(); first += m_columns) {
        // The first pass finds the tallest tile of the row, the second gives that height to the
        // whole row, so neighbours line up at the bottom too. The min() bound lets the last row be
        // shorter.
        int rowH = 0;
        for (int i = first; i < std::min<int>(first + m_columns, m_tiles.size()); ++i) {
            StatTile *t = m_tiles[i];
            rowH = std::max(rowH, t->hasHeightForWidth() ? t->heightForWidth(tileW) : t->sizeHint().height());
        }
        for (int i = first; i < std::min<int>(first + m_columns, m_tiles.size()); ++i)
            m_tiles[i]->setGeometry((i - first) * (tileW + kGap), y, tileW, rowH);
        y += rowH + kGap;
    }
    // y has a gap too many after the last row: two rows of 100 leave y at 232, so the height is
    // 216.
    const int h = std::max(0, y - kGap);
    // A new minimum height can make the parent layout resize this widget, which calls place()
    // again. Acting only on a difference lets that cycle come to rest.
    if (minimumHeight() != h) {
        setMinimumHeight(h);
        updateGeometry();
    }
}

// ---- The section -------------------------------------------------------------------------------

BroadcastSectionView::BroadcastSectionView(WorkspaceController *ws, BroadcastApi *api, CustomerApi *customers,
                                           QWidget *parent)
    : QWidget(parent), m_ws(ws), m_api(api), m_customers(customers), m_list(new BroadcastListController(api, this))
{
    // Reads the flags at the moment of the call, so opening or closing an editor needs no separate
    // message to the controller.
    m_list->pollPaused = [this] { return m_editing || m_creating; };
    // These connections stand before the reloadAll at the end of the constructor, so no signal of
    // the first load is missed.
    connect(m_list, &BroadcastListController::changed, this, &BroadcastSectionView::refreshHeader);
    connect(m_list, &BroadcastListController::listChanged, this, &BroadcastSectionView::refreshBody);
    connect(m_list, &BroadcastListController::quotaChanged, this, &BroadcastSectionView::refreshKpis);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    outer->addWidget(m_stack);

    m_listPage = new QWidget;
    auto *column = new QVBoxLayout(m_listPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new PageHeader(tr("群發訊息"));
    m_header->setIcon(lineIcon(Icon::megaphone));
    m_quotaPill = new StatusPill(QString());
    m_quotaPill->setObjectName(u"bc-quota-pill"_s);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"));
    m_refresh->setObjectName(u"bc-refresh"_s);
    connect(m_refresh, &QToolButton::clicked, m_list, &BroadcastListController::reloadAll);
    m_new = filledButton(tr("新增群發"));
    m_new->setObjectName(u"bc-new-button"_s);
    m_new->setIcon(lineIcon(Icon::add));
    connect(m_new, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    m_header->setActions({m_quotaPill, m_refresh, m_new});
    column->addWidget(m_header);

    m_bodyStack = new QStackedWidget;
    column->addWidget(m_bodyStack, 1);
    m_placeholder = placeholderBody();
    m_bodyStack->addWidget(m_placeholder);

    // The filled list: key figures, a gap and the card of rows, in a column that can be pulled.
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"bc-scroll"_s);
    // The content follows the viewport's width, which is how a resize reaches the key figures and
    // lets them change their columns.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    // Its margins are left to refreshPadding, which also runs once before the constructor ends.
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(0);
    m_kpis = new BroadcastKpis;
    m_column->addWidget(m_kpis);
    m_column->addSpacing(24);
    m_model = new BroadcastListModel(this);
    m_rowsView = new BroadcastRowsView(m_model);
    m_card = new SectionCard(tr("全部群發"), lineIcon(Icon::megaphone), m_rowsView);
    m_card->setGroupKey(u"customers"_s);
    m_card->setContentPadding(QMargins(0, 0, 0, 4));
    m_column->addWidget(m_card);
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    m_bodyStack->addWidget(m_scroll);
    auto *pull = new PullToRefresh(m_scroll, [this] { startDetached(load(), "broadcast list"); }, 4);
    // Events over the rows arrive at the rows' own viewport rather than at the outer scroll area,
    // so a pull that begins there needs its own source.
    pull->addSource(m_rowsView->viewport());
    connect(m_rowsView, &BroadcastRowsView::tapped, this, [this](const Broadcast &b) { openEditor(b); });
    connect(m_rowsView, &BroadcastRowsView::deleteRequested, this,
            [this](const Broadcast &b) { startDetached(deleteBroadcast(b), "broadcast delete"); });
    connect(m_rowsView, &BroadcastRowsView::cancelRequested, this,
            [this](const Broadcast &b) { startDetached(cancelBroadcast(b), "broadcast cancel"); });

    m_stack->addWidget(m_listPage);

    // Shows the state before loading. These calls use widgets built above, so they must stay
    // behind the construction, and the load starts only when there is a complete view to update.
    refreshPadding();
    refreshHeader();
    refreshBody();
    m_list->reloadAll();
}

BroadcastSectionView::~BroadcastSectionView()
{
    // The pending poll ends with the section.
    m_list->stopPolling();
}

QWidget *BroadcastSectionView::bodyWidget() const { return m_bodyStack->currentWidget(); }

BroadcastEditorView *BroadcastSectionView::editor() const { return m_editor; }

// ---- Loading -----------------------------------------------------------------------------------

QCoro::Task<void> BroadcastSectionView::load() { return m_list->load(); }

QCoro::Task<void> BroadcastSectionView::loadQuota() { return m_list->loadQuota(); }

void BroadcastSectionView::pollTick() { m_list->pollTick(); }

// ---- Editor ------------------------------------------------------------------------------------

void BroadcastSectionView::openEditor(std::optional<Broadcast> broadcast)
{
    // An editor that is still open is replaced directly, without closeEditor, so the list is not
    // loaded again for it.
    if (m_editor) {
        m_stack->removeWidget(m_editor);
        m_editor->deleteLater();
    }
    // Exactly one of the two holds while an editor is open: m_editing for a listed broadcast,
    // m_creating for a new one.
    m_editing = broadcast;
    m_creating = !broadcast;
    // A fresh editor for every opening, keyed by what it opens.
    auto *editor = new BroadcastEditorView(m_ws.data(), m_api, m_customers, broadcast, m_list->quota());
    // Broadcast 42 gives "bc-42", a new one "bc-new".
    editor->setObjectName(broadcast ? u"bc-"_s + QString::number(broadcast->id) : u"bc-new"_s);
    connect(editor, &BroadcastEditorView::closeRequested, this, &BroadcastSectionView::closeEditor);
    m_editor = editor;
    m_stack->addWidget(editor);
    m_stack->setCurrentWidget(editor);
}

void BroadcastSectionView::closeEditor(bool changed)
{
    if (m_editor) {
        m_stack->removeWidget(m_editor);
        m_editor->hide();
        // This slot runs from the editor's own closeRequested signal, so the editor is still on
        // the call stack and must not be deleted directly.
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    // Both flags are cleared before the reload, so that the controller no longer finds polling
    // paused when it asks.
    m_editing.reset();
    m_creating = false;
    m_stack->setCurrentWidget(m_listPage);
    if (changed)
        m_list->reloadAll();
}

// ---- Delete and cancel -------------------------------------------------------------------------

QCoro::Task<void> BroadcastSectionView::deleteBroadcast(Broadcast b)
{
    // `b` is a copy held by the coroutine; the row's reference from the signal need not outlive
    // the dialog.
    const QString title = tr("刪除「%1」？").arg(b.displayTitle());
    co_await askThenChange(title, Icon::trash, tr("刪除後無法復原。"), tr("取消"), tr("刪除"), b.id, false,
                           tr("刪除失敗："), tr("已刪除"));
}

QCoro::Task<void> BroadcastSectionView::cancelBroadcast(Broadcast b)
{
    // The status only selects wording and icon. Stopping a running broadcast and calling off a
    // scheduled one end in the same cancel call, and the status is the one the row had when it was
    // clicked.
    const bool sending = b.status == u"sending";
    const QString title = sending ? tr("停止傳送「%1」？").arg(b.displayTitle())
                                  : tr("取消排程「%1」？").arg(b.displayTitle());
    const QString text = sending ? tr("已送出的訊息無法收回；還沒送到的顧客不會再收到。")
                                 : tr("取消後不會傳送。已取消的群發可以刪除。");
    const QString yes = sending ? tr("停止傳送") : tr("取消排程");
    const Icon icon = sending ? Icon::block : Icon::eventBusy;
    co_await askThenChange(title, icon, text, tr("不要"), yes, b.id, true, tr("取消失敗："), tr("已取消"));
}

// The question, then the change: a failure shows `failurePrefix` with the error and changes
// nothing more; a success shows `success` (the list loads again).
QCoro::Task<void> BroadcastSectionView::askThenChange(QString title, Icon icon, QString text, QString refuse,
                                                      QString yes, qint64 id, bool cancel, QString failurePrefix,
                                                      QString success)
{
    // The section can be destroyed while the dialog or the request is pending. This pointer then
    // turns null, so it is tested after each wait before a member is touched.
    QPointer self(this);
    auto ask = confirm(this, title, icon, text, refuse, yes);
    const bool confirmed = co_await ask;
    // `self` comes first, because reading m_api through a destroyed section would be invalid.
    if (!self || !confirmed || !m_api)
        co_return;
    // Empty means success; a value is the error text to show.
    std::optional<QString> failure;
    if (cancel) {
        auto task = m_list->cancel(id);
        failure = co_await task;
    } else {
        auto task = m_list->remove(id);
        failure = co_await task;
    }
    if (!self)
        co_return;
    if (failure) {
        showCustomerSnack(this, failurePrefix + *failure, std::nullopt, true);
        co_return;
    }
    showCustomerSnack(this, success);
}

// ---- On screen ---------------------------------------------------------------------------------

void BroadcastSectionView::refreshHeader()
{
    // A section that has no parent is its own window and has no meaningful window height, so it
    // counts as tall.
    const QWidget *win = window();
    const bool tall = !win || win == this || win->height() >= kSubtitleFromHeight;
    const QString subtitle = tall ? tr("依標籤、到店紀錄或生日挑選顧客，一次傳送 LINE 訊息。") : QString();
    // This runs on each resize of the window, so the subtitle is set only when it really changes.
    if (m_header->subtitle() != subtitle)
        m_header->setSubtitle(subtitle);
    const QuotaPillLook look = quotaPillLook(m_list->quota(), m_list->lineMissing(), m_list->quotaError().has_value());
    m_quotaPill->setLabel(look.text);
    m_quotaPill->setTone(look.tone);
    m_quotaPill->setIcon(lineIcon(look.icon));
    m_quotaPill->setTip(look.tooltip);
    // The quota tile stands in the filled list only. The pill takes its place while nothing is
    // loaded or the list is empty, so the quota is not shown twice.
    m_quotaPill->setVisible(!m_list->items() || m_list->items()->isEmpty());
    m_refresh->setEnabled(!loading());
}

// Counts over the loaded items; other statuses are left out and an unloaded list gives zeros. One
// sending, two drafts and one of another status show as 1, 0 and 2.
void BroadcastSectionView::refreshKpis()
{
    m_kpis->setQuota(quotaTileLook(m_list->quota(), m_list->lineMissing()));
    int counts[3] = {0, 0, 0};
    if (m_list->items()) {
        for (const Broadcast &b : std::as_const(*m_list->items())) {
            if (b.status == u"sending")
                ++counts[0];
            else if (b.status == u"scheduled")
                ++counts[1];
            else if (b.status == u"draft")
                ++counts[2];
        }
    }
    for (int i = 0; i < 3; ++i)
        m_kpis->tile(i + 1)->setValue(QString::number(counts[i]));
}

void BroadcastSectionView::showBody(Body body, QWidget *widget)
{
    // refreshBody compares the next body with this one to decide whether a panel can stay, so it
    // may be written only after that comparison.
    m_body = body;
    if (m_bodyStack->indexOf(widget) < 0)
        m_bodyStack->addWidget(widget);
    m_bodyStack->setCurrentWidget(widget);
}

// Loaded items take precedence over an error: if a later load fails while items are still there,
// the list stays on screen. The error panel needs an error and no items at all.
void BroadcastSectionView::refreshBody()
{
    refreshKpis();
    Body body = Body::list;
    if (!m_list->items())
        body = m_list->error() ? Body::error : Body::placeholder;
    else if (m_list->items()->isEmpty())
        body = Body::empty;

    // The error and empty panels are built afresh each time one shows.
    if (m_notice && (body != m_body || body == Body::error)) {
        m_bodyStack->removeWidget(m_notice);
        m_notice->deleteLater();
        // The two buttons live inside the notice, so their pointers are cleared with it and the
        // accessors return null rather than a deleted button.
        m_notice = nullptr;
        m_retry = nullptr;
        m_emptyNew = nullptr;
    }
    switch (body) {
    case Body::placeholder:
        showBody(body, m_placeholder);
        break;
    case Body::error: {
        m_retry = filledButton(tr("重試"));
        m_retry->setObjectName(u"bc-retry"_s);
        m_retry->setIcon(lineIcon(Icon::refresh));
        connect(m_retry, &QPushButton::clicked, this, [this] { startDetached(load(), "broadcast list"); });
        EmptyState::Options options;
        options.action = m_retry;
        options.groupKey = u"customers"_s;
        // Reading the error is valid here, since this body is chosen only when one is present.
        m_notice = paddedNotice(new EmptyState(lineIcon(Icon::cloudOff), tr("無法載入群發紀錄"), *m_list->error(), options));
        showBody(body, m_notice);
        break;
    }
    case Body::empty:
        // When one refresh after another finds an empty list, the panel stays, and with it the
        // button's focus.
        if (!m_notice) {
            m_emptyNew = filledButton(tr("新增群發"));
            m_emptyNew->setObjectName(u"bc-empty-new"_s);
            m_emptyNew->setIcon(lineIcon(Icon::add));
            connect(m_emptyNew, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
            EmptyState::Options options;
            options.action = m_emptyNew;
            options.groupKey = u"customers"_s;
            options.bullets = {tr("依標籤、到店次數、最近到店、生日月份、做過的服務挑選對象"),
                               tr("文字或卡片（圖片＋按鈕），可代入 {顧客名}"), tr("先傳給自己測試，再立即送出或排程")};
            m_notice = paddedNotice(new EmptyState(
                lineIcon(Icon::megaphone), tr("還沒有群發訊息"),
                tr("新品上市、節慶優惠、好久不見的老客人…挑出對象後一次傳送，也可以排程在指定時間送出。"), options));
        }
        showBody(body, m_notice);
        break;
    case Body::list:
        m_model->setBroadcasts(*m_list->items());
        m_card->setSubtitle(tr("共 %1 筆，點一下查看內容與傳送狀態").arg(m_list->items()->size()));
        showBody(body, m_scroll);
        break;
    }
    // A panel just built still has the default side margins and needs those of the current width.
    refreshPadding();
}

void BroadcastSectionView::refreshPadding()
{
    m_sidePadding = broadcastSidePadding(width());
    m_column->setContentsMargins(m_sidePadding, 8, m_sidePadding, 48);
    // The notice is often null. Only left and right are replaced, so the placeholder and the
    // notice keep their different top and bottom margins.
    for (QWidget *w : {m_placeholder, m_notice}) {
        if (w && w->layout()) {
            QMargins m = w->layout()->contentsMargins();
            m.setLeft(m_sidePadding);
            m.setRight(m_sidePadding);
            w->layout()->setContentsMargins(m);
        }
    }
}

void BroadcastSectionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Repeated on every show, because the section may have come into a different window since the
    // last one.
    watchOwnWindow(this, m_watchedWindow);
    refreshHeader();
}

void BroadcastSectionView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshPadding();
}

// The subtitle depends on the window's height, so the window's resizes are watched as well as the
// section's own. The event is passed on, not consumed.
bool BroadcastSectionView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        refreshHeader();
    return QWidget::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_broadcast_list.cpp"
