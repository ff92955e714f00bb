/*
 * Builds the customer register and keeps it in step with its controller. User input goes to the
 * controller, whose `changed` signal runs a full refresh and whose `selectedChanged` signal
 * builds, swaps or drops the detail; widgets are then set from the controller's state and not from
 * the click itself. Layout depends on width alone: one placing routine, run after state changes
 * and after resizes, picks the list's form and where the detail stands. The controller reaches
 * dialogs, clipboard and snack bar through hooks, which the constructor fills before it starts the
 * controller.
 */
#include "widgets/customer/customer_roster.h"

#include "core/clock.h"
#include "core/open_request.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/customer/customer_list_model.h"
#include "models/customer/customer_roster_controller.h"
#include "models/customer/customer_tag_store.h"
#include "models/key_caps.h"
#include "models/workspace_scope.h"
#include "theme/app_style.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/hairline.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/callout.h"
#include "widgets/common/dialog_answer.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_header.h"
#include "widgets/common/picture_cache.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/spinner.h"
#include "widgets/common/sub_nav.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/common/url_opening.h"
#include "widgets/common/menu_popup.h"
#include "widgets/customer/create_customer_dialog.h"
#include "widgets/customer/customer_common.h"
#include "widgets/customer/customer_detail_view.h"
#include "widgets/customer/customer_list.h"

#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr int kAreaGap = 16;
// Widths of the detail card beside the list: 460 from an area width of 1180, 420 from 1000 to
// 1179.
constexpr int kWideDetail = 460;
constexpr int kNarrowDetail = 420;

// Waits for a dialog's `finished`; done at once when it has gone.
class FinishedAwaiter {
public:
    explicit FinishedAwaiter(QDialog *dialog) : m_dialog(dialog) {}
    // An invisible dialog counts as finished, so a caller has to open the dialog before it awaits,
    // or the wait ends at once.
    bool await_ready() const { return !m_dialog || !m_dialog->isVisible(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The awaiter owns the guard and lives in the waiting coroutine's frame. If that frame is
        // destroyed early, the guard goes with it, and so do the connections and timers bound to
        // it, so a dead handle isn't resumed.
        QObject *guard = m_guard.get();
        // The zero timer resumes the coroutine from the event loop and not from inside the
        // dialog's signal or destructor. When `finished` and `destroyed` both come before the
        // timer runs, two timers wait; the first resume ends the co_await, which destroys the
        // guard and cancels the second.
        auto resume = [guard, handle] { QTimer::singleShot(0, guard, [handle] { handle.resume(); }); };
        QObject::connect(m_dialog, &QDialog::finished, guard, resume);
        // Covers a dialog that is deleted without being closed, which would otherwise leave the
        // coroutine waiting for good.
        QObject::connect(m_dialog, &QObject::destroyed, guard, resume, Qt::SingleShotConnection);
    }
    void await_resume() const {}

private:
    QPointer<QDialog> m_dialog;
    std::unique_ptr<QObject> m_guard = std::make_unique<QObject>();
};

// The pointer is taken as a QPointer by value, so a dialog deleted before the body runs reads as
// null and the wait is over at once.
QCoro::Task<void> untilFinished(QPointer<QDialog> dialog) { co_await FinishedAwaiter(dialog.data()); }

} // namespace

CustomerRosterView::CustomerRosterView(WorkspaceController *ws, CustomerApi api, OpenRequest *openRequest,
                                       QWidget *parent)
    : QWidget(parent), m_ws(ws), m_api(api)
{
    // The shop's known tags, which its scope holds (none outside a shop's scope).
    WorkspaceScope *scope = WorkspaceScope::of(ws);
    CustomerTagStore *tags = scope ? scope->customerTags() : nullptr;
    // Without a workspace, or with one that has no clock, the system clock stands in. The
    // controller and both list views get the same clock, so they agree on the present time.
    const Clock *clock = ws && ws->clock() ? ws->clock() : SystemClock::instance();
    m_ctl = new CustomerRosterController(api, openRequest, tags, clock, this);
    // The controller shows no widgets itself and calls these hooks instead. They capture this
    // view, so they must not be called once the view is gone.
    CustomerRosterHooks &hooks = m_ctl->hooks();
    hooks.createCustomer = [this] { return showCreateCustomerDialog(this, m_api, tagStore()); };
    hooks.copyToClipboard = [](const QString &text) { QGuiApplication::clipboard()->setText(text); };
    hooks.clipboardDialog = [this] { return showClipboardDialog(); };
    hooks.snack = [this](const QString &text, bool error, const QString &openPath) {
        showSnack(text, error, openPath);
    };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // ---- header
    QList<QWidget *> actions;
    // Without the permission at this moment the button isn't made and m_export stays null, so its
    // users have to test it. refreshHeader() can only hide or show a button that was made here.
    if (ws && ws->can(u"customers.export"_s)) {
        m_export = outlinedButton(tr("匯出 CSV"));
        m_export->setIcon(lineIcon(Icon::arrowDown));
        m_export->setToolTip(plainToolTip(tr("匯出所有顧客（CSV，可用 Excel 開啟）")));
        // A click handler can't await, so the export runs as a detached task; the button's busy
        // look comes from refreshHeader() reading exporting().
        connect(m_export, &QPushButton::clicked, this, [this] { startDetached(m_ctl->exportCsv(), "customers export"); });
        actions << m_export;
    }
    m_create = filledButton(tr("新增顧客"));
    m_create->setIcon(lineIcon(Icon::personAdd));
    connect(m_create, &QPushButton::clicked, this, [this] { startDetached(m_ctl->create(), "customer create"); });
    actions << m_create;
    m_header = new PageHeader(tr("顧客名冊"), this);
    m_header->setActions(actions);
    outer->addWidget(m_header);

    // ---- filter bar
    m_filterBar = new QWidget;
    m_filterGrid = new QGridLayout(m_filterBar);
    m_filterGrid->setContentsMargins(0, 0, 0, 0);
    m_filterGrid->setHorizontalSpacing(8);
    m_filterGrid->setVerticalSpacing(8);
    QList<SubNavItem> pills;
    for (CustomerQuickSegment s : kCustomerQuickSegments)
        pills << SubNavItem{nameOf(s), labelOf(s), 0, {}};
    m_segments = new SubNav(pills, nameOf(CustomerQuickSegment::all), true, m_filterBar);
    // The pill is set back to the controller's segment after each choice, so the bar shows what is
    // in force even if the id was unknown or the choice wasn't taken.
    connect(m_segments, &SubNav::selected, this, [this](const QString &id) {
        if (const auto s = quickSegmentFromName(id))
            m_ctl->chooseSegment(*s);
        m_segments->setCurrentId(nameOf(m_ctl->segment()));
    });
    m_search = new ToolbarSearch(tr("搜尋姓名、電話或備註"), 260, m_filterBar);
    connect(m_search, &ToolbarSearch::changed, m_ctl, &CustomerRosterController::onSearch);
    connect(m_ctl, &CustomerRosterController::searchCleared, this, [this] {
        // The field is emptied on the controller's word. With its signals blocked, `changed`
        // doesn't travel back into onSearch() as if the user had typed.
        const QSignalBlocker block(m_search);
        m_search->clear();
    });
    m_tagButton = outlinedButton(tr("標籤"), m_filterBar);
    m_tagButton->setAccessibleName(tr("標籤"));
    connect(m_tagButton, &QPushButton::clicked, this, &CustomerRosterView::openTagMenu);
    m_tagMenu = new QMenu(this);
    m_sortButton = outlinedButton(QString(), m_filterBar);
    m_sortButton->setIcon(lineIcon(Icon::swap));
    m_sortButton->setToolTip(plainToolTip(tr("排序")));
    connect(m_sortButton, &QPushButton::clicked, this, &CustomerRosterView::openSortMenu);
    m_sortMenu = new QMenu(this);
    m_header->setBottom(m_filterBar);
    // The grid is still empty here, so this call does place the four controls, whatever m_oneRow
    // starts as.
    placeFilterBar();

    // ---- area: the list card and the detail card
    m_area = new QWidget(this);
    m_areaRow = new QHBoxLayout(m_area);
    m_areaRow->setContentsMargins(0, 0, 0, 0);
    m_areaRow->setSpacing(kAreaGap);

    auto *cardBody = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardBody);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    m_failure = new Callout(QString(), StatusTone::danger, cardBody);
    m_failure->setIcon(lineIcon(Icon::error));
    m_failureRetry = textButton(tr("重試"));
    connect(m_failureRetry, &QPushButton::clicked, m_ctl, &CustomerRosterController::retry);
    m_failure->setTrailing(m_failureRetry);
    m_failure->hide();
    auto *failureBox = new QWidget(cardBody);
    auto *failureLayout = new QVBoxLayout(failureBox);
    failureLayout->setContentsMargins(12, 12, 12, 4);
    failureLayout->addWidget(m_failure);
    cardColumn->addWidget(failureBox);
    // The strip keeps its two pixels while the bar inside it is hidden, so the rows below don't
    // jump whenever a load starts or ends.
    m_strip = new QWidget(cardBody);
    m_strip->setFixedHeight(2);
    auto *stripLayout = new QVBoxLayout(m_strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QProgressBar(m_strip);
    // A range of 0 to 0 is Qt's busy indicator: the bar moves without claiming a share done.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    new BusyBarAnimator(m_progress);
    m_progress->hide();
    stripLayout->addWidget(m_progress);
    cardColumn->addWidget(m_strip);

    // One page of this stack shows at a time. refreshCard() picks it from the card state, and
    // placeAreas() may later swap the table for the compact list or back.
    m_content = new QStackedWidget(cardBody);
    m_skeleton = new SkeletonList(8, true, 60);
    m_content->addWidget(m_skeleton);
    m_errorRetry = filledButton(tr("重試"));
    m_errorRetry->setIcon(lineIcon(Icon::refresh));
    connect(m_errorRetry, &QPushButton::clicked, m_ctl, &CustomerRosterController::retry);
    EmptyState::Options errorOptions;
    errorOptions.action = m_errorRetry;
    errorOptions.compact = true;
    errorOptions.color = currentScheme().error;
    m_errorState = new EmptyState(lineIcon(Icon::cloudOff), tr("無法載入顧客"), QString(), errorOptions);
    m_content->addWidget(m_errorState);

    // The table and the compact list share one model, so a swap at another width keeps the same
    // rows and the same selected customer.
    m_model = new CustomerListModel(this);
    m_table = new CustomerRosterTable(m_model, clock);
    m_compact = new CustomerRowsView(m_model, CustomerRowDelegate::Form::compact, clock);
    if (ws && ws->nam()) {
        m_pictures = new PictureCache(ws->nam(), this);
        m_table->view()->setPictures(m_pictures);
        m_compact->setPictures(m_pictures);
        // The pictures arrive after the rows were painted, and the model doesn't change with them,
        // so both viewports are asked to paint again.
        connect(m_pictures, &PictureCache::settled, this, [this] {
            m_table->view()->viewport()->update();
            m_compact->viewport()->update();
        });
    }
    // A tap only tells the controller. The detail opens when `selectedChanged` comes back to
    // syncDetail(), the same way as for a selection made elsewhere.
    connect(m_table, &CustomerRosterTable::customerTapped, m_ctl, [this](qint64 id) { m_ctl->select(id); });
    connect(m_compact, &CustomerRowsView::customerTapped, m_ctl, [this](qint64 id) { m_ctl->select(id); });
    m_content->addWidget(m_table);
    m_content->addWidget(m_compact);

    m_clearButton = outlinedButton(tr("清除篩選"));
    connect(m_clearButton, &QPushButton::clicked, m_ctl, &CustomerRosterController::clearFilters);
    EmptyState::Options filteredOptions;
    filteredOptions.action = m_clearButton;
    filteredOptions.compact = true;
    m_emptyFiltered = new EmptyState(lineIcon(Icon::filterOff), tr("沒有符合條件的顧客"), tr("試試其他關鍵字或篩選條件。"),
                                     filteredOptions);
    m_content->addWidget(m_emptyFiltered);
    m_emptyCreate = filledButton(tr("新增顧客"));
    m_emptyCreate->setIcon(lineIcon(Icon::personAdd));
    connect(m_emptyCreate, &QPushButton::clicked, this, [this] { startDetached(m_ctl->create(), "customer create"); });
    EmptyState::Options noneOptions;
    noneOptions.action = m_emptyCreate;
    noneOptions.compact = true;
    m_emptyNone = new EmptyState(lineIcon(Icon::contactCard), tr("還沒有顧客"),
                                 tr("顧客加 LINE 好友、傳訊息或預約後會自動出現在這裡，也可以手動新增。"), noneOptions);
    m_content->addWidget(m_emptyNone);
    cardColumn->addWidget(m_content, 1);

    m_pager = new QWidget(cardBody);
    m_pager->setFixedHeight(48);
    auto *pagerRow = new QHBoxLayout(m_pager);
    pagerRow->setContentsMargins(16, 0, 8, 0);
    pagerRow->setSpacing(0);
    const TextStyle small = textStyle(TextRole::bodySmall);
    m_pagerLead = new KitText(QString(), small, m_pager);
    m_pagerTotal = new KitText(QString(), small.withWeight(600), m_pager);
    m_pagerTail = new KitText(tr(" 位顧客"), small, m_pager);
    for (KitText *t : {m_pagerLead, m_pagerTotal, m_pagerTail}) {
        t->setMaxLines(1);
        pagerRow->addWidget(t, 0, Qt::AlignVCenter);
    }
    pagerRow->addStretch(1);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20, m_pager);
    m_previous = iconButton(lineIcon(Icon::chevronLeft), tr("上一頁"), 20, m_pager);
    m_next = iconButton(lineIcon(Icon::chevronRight), tr("下一頁"), 20, m_pager);
    connect(m_refresh, &QToolButton::clicked, m_ctl, &CustomerRosterController::refresh);
    connect(m_previous, &QToolButton::clicked, m_ctl, &CustomerRosterController::previousPage);
    connect(m_next, &QToolButton::clicked, m_ctl, &CustomerRosterController::nextPage);
    for (QToolButton *b : {m_refresh, m_previous, m_next})
        pagerRow->addWidget(b);
    auto *divider = new Hairline(cardBody);
    divider->setObjectName(u"pagerDivider"_s);
    cardColumn->addWidget(divider);
    cardColumn->addWidget(m_pager);
    // The divider has no member of its own; the pager carries it as a property so that
    // refreshCard() can show and hide the two together.
    m_pager->setProperty("divider", QVariant::fromValue<QObject *>(divider));

    m_listCard = new AppCard(cardBody, QMargins(0, 0, 0, 0), m_area);
    m_areaRow->addWidget(m_listCard, 1);
    m_detailCard = new AppCard(nullptr, QMargins(0, 0, 0, 0), m_area);
    m_detailCard->hide();
    m_areaRow->addWidget(m_detailCard);

    auto *areaBox = new QWidget(this);
    auto *areaLayout = new QVBoxLayout(areaBox);
    // The cards line up with the header's content, whose margins follow the width.
    const auto lineUp = [this, areaLayout] {
        const QMargins pad = m_header->outerPadding();
        areaLayout->setContentsMargins(pad.left(), 0, pad.right(), 24);
    };
    // The signal below reports only later changes, so the margins that hold now are applied once
    // by hand.
    lineUp();
    connect(m_header, &PageHeader::outerPaddingChanged, this, lineUp);
    areaLayout->addWidget(m_area);
    outer->addWidget(areaBox, 1);

    // ---- keys: search in the whole window while the roster shows (the focus may still be on the
    // sidebar that opened it)
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, nullptr, nullptr, Qt::WindowShortcut);
    // The filter bar is hidden while the detail stands alone, and then the shortcut does nothing.
    connect(find, &QShortcut::activated, this, [this] {
        if (m_search->isVisible())
            m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    });
    if (usesMacKeyCaps()) {
        // On a Mac Qt reads ⌘ as Ctrl; the Control key itself is Meta.
        auto *control = new QShortcut(QKeySequence(Qt::META | Qt::Key_F), this, nullptr, nullptr, Qt::WindowShortcut);
        // The second shortcut passes its signal on through the first, so both keys share one
        // handler.
        connect(control, &QShortcut::activated, find, &QShortcut::activated);
    }
    // The area and the list card get their final sizes from the layouts, which can happen after
    // this view's own resizeEvent(); eventFilter() places things again when it does.
    m_area->installEventFilter(this);
    m_listCard->installEventFilter(this);

    // ---- state
    connect(m_ctl, &CustomerRosterController::changed, this, &CustomerRosterView::refresh);
    connect(m_ctl, &CustomerRosterController::selectedChanged, this, &CustomerRosterView::syncDetail);
    connect(tags, &CustomerTagStore::changed, this, &CustomerRosterView::rebuildTagMenu);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &CustomerRosterView::refreshHeader);
    rebuildTagMenu();
    rebuildSortMenu();
    // Puts the widgets in line with the controller's initial state, so the view is complete before
    // start() brings any signals.
    refresh();
    m_ctl->start();
}

CustomerRosterView::~CustomerRosterView()
{
    // The detail goes before the controller whose callbacks it holds.
    delete m_detail.data();
}

CustomerDetailView *CustomerRosterView::detail() const { return m_detail.data(); }

AppDialog *CustomerRosterView::clipboardDialog() const { return m_clipboardDialog.data(); }

CustomerTagStore *CustomerRosterView::tagStore() const { return m_ctl ? m_ctl->tagStore() : nullptr; }

// Rows on hand win over an error. `items` has no value until a load has succeeded, so a failed
// reload over 50 rows is still `page`, and refreshCard() adds the failure callout above them; the
// same error with no value is `failedFirstLoad`.
CustomerRosterView::CardState CustomerRosterView::cardState() const
{
    const auto &items = m_ctl->items();
    if (!items)
        return m_ctl->errorText() ? CardState::failedFirstLoad : CardState::firstLoad;
    return items->isEmpty() ? CardState::emptyPage : CardState::page;
}

// The error page is an EmptyState too, but it isn't counted here and gives null like the rows and
// the skeleton.
EmptyState *CustomerRosterView::emptyState() const
{
    QWidget *current = m_content->currentWidget();
    if (current == m_emptyFiltered || current == m_emptyNone)
        return static_cast<EmptyState *>(current);
    return nullptr;
}

bool CustomerRosterView::showsTable() const { return m_content->currentWidget() == m_table; }

QString CustomerRosterView::pagerText() const
{
    return m_pagerLead->text() + m_pagerTotal->text() + m_pagerTail->text();
}

QString CustomerRosterView::detailCloseKind() const
{
    return m_detail ? m_detail->property("closeIconKind").toString() : QString();
}

int CustomerRosterView::areaWidth() const { return m_area->width(); }

// Reads everything again on each `changed`, so the controller needn't say what changed.
// placeAreas() comes last because it settles which cards show and may still swap the row view that
// refreshCard() chose.
void CustomerRosterView::refresh()
{
    refreshHeader();
    refreshCard();
    refreshPager();
    placeAreas();
}

void CustomerRosterView::refreshHeader()
{
    // The export button follows the member's permission.
    if (m_export)
        m_export->setVisible(!m_ws || m_ws->can(u"customers.export"_s));
    // This method also runs on resizes and workspace changes, so the busy look is touched only
    // when it differs from the controller's state.
    if (m_export && isButtonBusy(m_export) != m_ctl->exporting()) {
        setButtonBusy(m_export, m_ctl->exporting(), {}, true);
    }
    if (m_export)
        m_export->setEnabled(!m_ctl->exporting());
    // The height is the whole window's, not this view's: at 760 the subtitle shows, at 759 it is
    // left out to save room for the list.
    const QWidget *win = window();
    const bool tall = win && win->height() >= kSubtitleFromHeight;
    const QString subtitle = tall ? tr("加 LINE 好友、傳訊息或預約過的客人都會自動存進來。") : QString();
    if (m_header->subtitle() != subtitle)
        m_header->setSubtitle(subtitle);

    // The segment can change without a tap on a pill, so the bar is brought in line here as well.
    if (m_segments->currentId() != nameOf(m_ctl->segment()))
        m_segments->setCurrentId(nameOf(m_ctl->segment()));
    const auto &tag = m_ctl->tag();
    m_tagButton->setText(tag ? *tag : tr("標籤"));
    m_tagButton->setIcon(lineIcon(tag ? Icon::tagFilled : Icon::tag));
    m_tagButton->setProperty("tagChosen", tag.has_value());
    m_sortButton->setText(labelOf(m_ctl->sort()));
    m_sortButton->setAccessibleName(tr("排序：") + labelOf(m_ctl->sort()));
}

void CustomerRosterView::refreshCard()
{
    const auto &items = m_ctl->items();
    const bool page = items && !items->isEmpty();
    // The callout needs a value in `items`, even an empty page. A failed first load has the error
    // page instead, so the message doesn't show twice. The progress bar follows the same rule, as
    // the skeleton already stands for the first load.
    m_failure->setVisible(items.has_value() && m_ctl->errorText().has_value());
    if (m_ctl->errorText())
        m_failure->setMessage(tr("更新失敗：") + *m_ctl->errorText());
    m_progress->setVisible(items.has_value() && m_ctl->loading());

    switch (cardState()) {
    case CardState::firstLoad:
        m_content->setCurrentWidget(m_skeleton);
        break;
    case CardState::failedFirstLoad: {
        // The message of the error state is its second text.
        const QList<KitText *> texts = m_errorState->findChildren<KitText *>();
        // cardState() gives `failedFirstLoad` only when there is an error text, so the dereference
        // below has a value. The size test keeps the index in range if the error page holds fewer
        // texts.
        if (texts.size() >= 2)
            texts[1]->setText(*m_ctl->errorText());
        m_content->setCurrentWidget(m_errorState);
        break;
    }
    case CardState::emptyPage:
        // The old rows are dropped here too, so the model doesn't go on holding a page that is no
        // longer shown.
        m_model->setCustomers({});
        // No hits under a filter offers to clear the filters; no customers at all offers to create
        // one.
        m_content->setCurrentWidget(m_ctl->filtered() ? m_emptyFiltered : m_emptyNone);
        break;
    case CardState::page:
        m_model->setCustomers(*items);
        m_model->setSelectedId(m_ctl->selected());
        // The cast gives both branches one type, since the two views are different widget classes.
        // A card 940 wide gets the table, 939 the compact list.
        m_content->setCurrentWidget(m_listCard->width() >= kTableFrom ? static_cast<QWidget *>(m_table) : m_compact);
        break;
    }
    m_pager->setVisible(page);
    if (auto *divider = m_pager->property("divider").value<QObject *>())
        static_cast<QWidget *>(divider)->setVisible(page);
}

void CustomerRosterView::refreshPager()
{
    const auto &items = m_ctl->items();
    // Offset 100 with 20 rows reads as 101–120. With no rows the range would read 1–0 at offset 0,
    // but refreshCard() hides the pager then.
    const qint64 rows = items ? items->size() : 0;
    const qint64 offset = m_ctl->offset();
    m_pagerLead->setText(tr("第 ") + QString::number(offset + 1) + u"–"_s + QString::number(offset + rows) +
                         tr(" 筆，共 "));
    m_pagerTotal->setText(fmtInt(double(m_ctl->total())));
    m_refresh->setEnabled(m_ctl->canRefresh());
    m_previous->setEnabled(m_ctl->canGoPrevious());
    m_next->setEnabled(m_ctl->canGoNext());
}

void CustomerRosterView::syncDetail()
{
    const std::optional<qint64> id = m_ctl->selected();
    m_model->setSelectedId(id);
    if (!id) {
        if (m_detail) {
            m_detail->hide();
            m_detailCard->setChild(nullptr); // it goes later
            // The card deletes the old detail later, so the QPointer wouldn't clear itself yet.
            // Resetting it now lets placeAreas() see that there is no detail.
            m_detail = nullptr;
        }
    } else if (!m_detail || m_detail->customerId() != *id) {
        // Another customer gets a fresh detail; the card lets the old one go.
        if (m_detail)
            m_detail->hide();
        // The callbacks hold a guarded pointer to the controller and not this view, so one that
        // fires after the controller has gone does nothing.
        QPointer<CustomerRosterController> ctl(m_ctl);
        // Selecting the customer already shown doesn't get here and keeps the open detail. The
        // close callback only clears the selection; the branch above removes the detail when
        // `selectedChanged` follows.
        m_detail = new CustomerDetailView(
            m_ws, m_api, *id,
            [ctl] {
                if (ctl)
                    ctl->select(std::nullopt);
            },
            [ctl](const Customer &c) {
                if (ctl)
                    ctl->onChanged(c);
            },
            [ctl](qint64 deleted) {
                if (ctl)
                    ctl->onDeleted(deleted);
            },
            [ctl](qint64 other) {
                if (ctl)
                    ctl->select(other);
            },
            lineIcon(Icon::close));
        m_detailCard->setChild(m_detail);
    }
    // A new detail has no `closeIconKind` yet, so this call also gives it the icon that fits the
    // current mode.
    placeAreas();
}

// Chooses the mode from the area's width, not the window's. At 1000 the detail takes 420 and the
// gap 16, which leaves the list 564 and so the compact form; the table fits beside a detail only
// from 1416, as 1416 - 460 - 16 = 940.
void CustomerRosterView::placeAreas()
{
    const int width = areaWidth();
    DetailMode mode = DetailMode::closed;
    if (m_ctl->selected())
        mode = width >= kBesideFrom ? DetailMode::beside : DetailMode::alone;
    m_mode = mode;
    m_listCard->setVisible(mode != DetailMode::alone);
    // The selection may be known before syncDetail() has built its detail; testing m_detail keeps
    // an empty card from showing.
    m_detailCard->setVisible(mode != DetailMode::closed && m_detail);
    // A fixed width sets both the minimum and the maximum, so the other modes must undo both, or a
    // detail standing alone would stay 460 or 420 wide.
    if (mode == DetailMode::beside)
        m_detailCard->setFixedWidth(width >= kWideDetailFrom ? kWideDetail : kNarrowDetail);
    else
        m_detailCard->setMaximumWidth(QWIDGETSIZE_MAX), m_detailCard->setMinimumWidth(0);
    if (m_detail) {
        const QString kind = mode == DetailMode::alone ? u"back"_s : u"close"_s;
        // The kind last set is kept on the detail, so a drag of the window edge doesn't set the
        // same icon again at each step.
        if (m_detail->property("closeIconKind").toString() != kind) {
            m_detail->setCloseIcon(lineIcon(mode == DetailMode::alone ? Icon::arrowBack : Icon::close));
            m_detail->setProperty("closeIconKind", kind);
        }
    }
    // The header leaves the filter bar out while the detail stands alone.
    m_filterBar->setVisible(mode != DetailMode::alone);
    placeFilterBar();
    // The table or the compact list, by the card's width.
    if (cardState() == CardState::page) {
        // The card's width may still be the one from before the changes above. The layout then
        // resizes the card, and eventFilter() runs this method again with the new width.
        QWidget *rows = m_listCard->width() >= kTableFrom ? static_cast<QWidget *>(m_table) : m_compact;
        if (m_content->currentWidget() != rows)
            m_content->setCurrentWidget(rows);
    }
}

void CustomerRosterView::placeFilterBar()
{
    // A bar that has no width yet borrows the view's, so the first arrangement is a fair guess.
    const int width = m_filterBar->width() > 0 ? m_filterBar->width() : this->width();
    const bool oneRow = width >= kOneRowFrom;
    const int searchWidth = width >= kWideSearchFrom ? 300 : 260;
    // Only a change between one row and two needs the grid rebuilt. The search width is set before
    // the early return because it also changes within one row: from 1100 to 1200 it goes from 260
    // to 300.
    const bool same = m_filterGrid->count() > 0 && oneRow == m_oneRow;
    m_oneRow = oneRow;
    if (oneRow)
        m_search->setFixedWidth(searchWidth);
    else
        m_search->setMinimumWidth(0), m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    if (same)
        return;
    // removeWidget() takes a control out of the grid only; it stays a child of the bar and can be
    // added again at its new place.
    for (QWidget *w : {static_cast<QWidget *>(m_segments), static_cast<QWidget *>(m_search),
                       static_cast<QWidget *>(m_tagButton), static_cast<QWidget *>(m_sortButton)})
        m_filterGrid->removeWidget(w);
    // A grid keeps its column stretches when its widgets leave, so they are cleared before the new
    // arrangement sets its own.
    for (int c = 0; c < 4; ++c)
        m_filterGrid->setColumnStretch(c, 0);
    if (oneRow) {
        m_filterGrid->addWidget(m_segments, 0, 0);
        m_filterGrid->addWidget(m_search, 0, 1);
        m_filterGrid->addWidget(m_tagButton, 0, 2);
        m_filterGrid->addWidget(m_sortButton, 0, 3);
        m_filterGrid->setColumnStretch(0, 1);
    } else {
        // In two rows the search field takes the spare width, and the pills get the whole second
        // row by spanning the three columns.
        m_filterGrid->addWidget(m_search, 0, 0);
        m_filterGrid->addWidget(m_tagButton, 0, 1);
        m_filterGrid->addWidget(m_sortButton, 0, 2);
        m_filterGrid->addWidget(m_segments, 1, 0, 1, 3);
        m_filterGrid->setColumnStretch(0, 1);
    }
}

void CustomerRosterView::rebuildTagMenu()
{
    m_tagMenu->clear();
    const std::optional<QString> current = m_ctl->tag();
    // The entry that drops the tag is there only while one is chosen. It is added before the store
    // is read, so the tag can be dropped even when the store knows none.
    if (current) {
        QAction *any = m_tagMenu->addAction(lineIcon(Icon::filterOff), tr("不限標籤"));
        connect(any, &QAction::triggered, m_ctl, [this] {
            m_ctl->chooseTag(std::nullopt);
            rebuildTagMenu();
        });
    }
    CustomerTagStore *store = tagStore();
    const QList<CustomerTag> tags = store ? store->tags() : QList<CustomerTag>();
    if (tags.isEmpty()) {
        QAction *none = m_tagMenu->addAction(tr("尚未有顧客標籤"));
        none->setEnabled(false);
        return;
    }
    for (qsizetype i = 0; i < tags.size() && i < kMaxTags; ++i) {
        const QString name = tags[i].tag;
        // Tags come from outside: "&" would make a mnemonic and "\t" a second column.
        QString shown = name;
        // A tag `A&B` used by 3 customers becomes `A&&B`, a tab and `3`: the menu shows A&B with
        // the count in its right-hand column.
        shown.replace(u'&', u"&&"_s).replace(u'\t', u' ');
        QAction *a = m_tagMenu->addAction(lineIcon(current == name ? Icon::check : Icon::tag),
                                          shown + u'\t' + QString::number(tags[i].count));
        // The action and its handler keep the tag as the store gave it; the escaped text is for
        // display only and would not match if it were used to filter.
        a->setData(name);
        connect(a, &QAction::triggered, m_ctl, [this, name] {
            m_ctl->chooseTag(name);
            rebuildTagMenu();
        });
    }
}

void CustomerRosterView::rebuildSortMenu()
{
    m_sortMenu->clear();
    for (CustomerSort s : kCustomerSorts) {
        QAction *a = m_sortMenu->addAction(tr("依") + labelOf(s));
        a->setCheckable(true);
        a->setChecked(s == m_ctl->sort());
        // Triggering a checkable action flips its mark, so picking the current order again would
        // uncheck it. The rebuild sets the marks from the controller's sort once more.
        connect(a, &QAction::triggered, m_ctl, [this, s] {
            m_ctl->chooseSort(s);
            rebuildSortMenu();
        });
    }
}

void CustomerRosterView::openTagMenu()
{
    // A press on the button while its menu is open closes it and starts no load.
    if (m_tagMenu->isVisible()) {
        m_tagMenu->hide();
        return;
    }
    // The menu doesn't wait for this load: it opens with the tags known now, and the store's
    // `changed` signal rebuilds it when newer ones arrive.
    if (CustomerTagStore *store = tagStore())
        startDetached(store->load(m_api), "customer tags for the tag menu");
    rebuildTagMenu();
    popupBelow(m_tagMenu, m_tagButton, QPoint(0, 4));
}

void CustomerRosterView::openSortMenu()
{
    if (m_sortMenu->isVisible()) {
        m_sortMenu->hide();
        return;
    }
    rebuildSortMenu();
    popupBelow(m_sortMenu, m_sortButton, QPoint(0, 4));
}

void CustomerRosterView::showSnack(const QString &text, bool error, const QString &openPath)
{
    std::optional<ToastHost::Action> action;
    if (!openPath.isEmpty()) {
        // Only the file this export has just written is opened.
        const QString path = openPath;
        // The button may be pressed long after this call has returned, so the lambda holds its own
        // copy of the path. With an empty path the snack has no button.
        action = ToastHost::Action{tr("開啟"), [path] { openWrittenFile(path); }};
    }
    showCustomerSnack(this, text, std::move(action), error);
}

QCoro::Task<void> CustomerRosterView::showClipboardDialog()
{
    auto *text = new KitText(tr("無法寫入「下載」資料夾，所以改為把 CSV 內容複製到剪貼簿。") + u"\n\n"_s +
                                 tr("請開啟 Excel 或 Numbers 新文件後直接貼上（") + shortcutComboText(u"V"_s) + tr("）。"),
                             textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    text->setWordWrap(true);
    auto *dialog = new AppDialog(tr("已複製到剪貼簿"), lineIcon(Icon::copy), text, dialogParentOf(this));
    // The dialog deletes itself once closed, so m_clipboardDialog is a QPointer and reads null
    // afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGroupKey(u"customers"_s);
    dialog->setMaxWidth(480);
    dialog->setScrollable(true);
    dialog->setShowClose(true);
    QPushButton *ok = filledButton(tr("知道了"), dialog);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setActions({ok});
    m_clipboardDialog = dialog;
    // open() returns at once, unlike exec(), and makes the dialog visible, which the wait below
    // relies on. The task then ends only when the dialog has finished or gone.
    dialog->open();
    co_await untilFinished(QPointer<QDialog>(dialog));
}

void CustomerRosterView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAreas();
    // The subtitle depends on the window's height, which no controller signal reports.
    refreshHeader();
}

bool CustomerRosterView::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Escape counts, and only after the focused child has let it pass. When the
        // controller has nothing to close, escape() is false and the key goes on to the base class
        // and the parents.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_ctl->escape())
            return true;
    }
    return QWidget::event(event);
}

bool CustomerRosterView::eventFilter(QObject *watched, QEvent *event)
{
    // Show matters besides Resize, because a hidden widget gets its pending resize only when it is
    // shown. placeAreas() can cause such events itself; a pass that changes nothing causes no
    // more, so it settles. The events are only watched and still reach their widgets.
    if ((watched == m_area || watched == m_listCard) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeAreas();
    return QWidget::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_customer_roster.cpp"
