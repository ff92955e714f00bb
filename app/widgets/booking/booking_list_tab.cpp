/*
 * Shows the bookings of a date range as a table or, on narrow widths, as a phone list, and offers
 * search, status filter, sorting, creation and CSV export. Only the range decides what is fetched;
 * search, statuses and sort work on the list already loaded. Handlers change the members and then
 * call refresh, which pushes the whole state into the header, toolbar, chips, banner and the
 * visible list. Loading, exporting and creating are coroutines that may outlast the tab, so each
 * checks that the tab still exists before it touches a member again.
 */
#include "widgets/booking/booking_list_tab.h"

#include "core/clock.h"
#include "core/paths.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/key_caps.h"
#include "models/workspace_scope.h"
#include "widgets/booking/booking_create_dialog.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_detail_panel.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_list_table.h"
#include "widgets/booking/booking_list_toolbar.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/common/url_opening.h"
#include "widgets/booking/date_range_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The workspace's clock decides what "today" is; the system clock steps in when the store, its
// workspace or its clock is absent.
const Clock *clockOf(BookingStore *data)
{
    if (data && data->ws() && data->ws()->clock())
        return data->ws()->clock();
    return SystemClock::instance();
}

} // namespace

// The initial range is computed from m_clock, so the class must declare m_clock before m_range:
// members are initialised in the order of their declaration.
BookingListTab::BookingListTab(BookingStore *data, QWidget *parent)
    : QWidget(parent), m_data(data), m_clock(clockOf(data)), m_range(initialRange(taipeiToday(*m_clock)))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QList<QWidget *> actions;
    // The rights are read once, here. Without the right the button is not created, which is why
    // refreshHeader tests m_export.
    if (data && data->can(u"bookings.export"_s)) {
        m_export = outlinedButton(tr("匯出 CSV"));
        m_export->setIcon(lineIcon(Icon::arrowDown));
        connect(m_export, &QPushButton::clicked, this, [this] { startDetached(exportCsv(), "bookings export"); });
        actions << m_export;
    }
    if (data && data->can(u"bookings.all"_s)) {
        m_create = filledButton(tr("新增預約"));
        m_create->setIcon(lineIcon(Icon::add));
        connect(m_create, &QPushButton::clicked, this, [this] { startDetached(create(), "create booking"); });
        actions << m_create;
    }
    m_header = new BookingPageHeader(tr("預約清單"), tr("依日期區間、狀態與關鍵字查詢預約，點一下看詳情。"), actions,
                                     BookingStoreScope(data), this);
    outer->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setAutoFillBackground(false);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setSpacing(0);

    m_toolbar = new BookingListToolbar(m_column);
    connect(m_toolbar->rangeControl(), &BookingRangeControl::pickRequested, this, [this] { openRangePicker(); });
    connect(m_toolbar->rangeControl(), &BookingRangeControl::quickChosen, this, &BookingListTab::applyQuickRange);
    connect(m_toolbar->search(), &ToolbarSearch::changed, this, &BookingListTab::setSearch);
    connect(m_toolbar, &BookingListToolbar::refreshRequested, this, [this] { startDetached(load(), "bookings list"); });
    m_columnLayout->addWidget(m_toolbar);
    m_columnLayout->addSpacing(12);
    m_chips = new StatusChipRow(m_column);
    connect(m_chips, &StatusChipRow::tapped, this, &BookingListTab::toggleStatus);
    m_columnLayout->addWidget(m_chips);
    m_columnLayout->addSpacing(12);
    // A fixed place between the chips and the list, so that refresh can add and remove the banner
    // without searching the column for its position.
    m_bannerBox = new QWidget(m_column);
    auto *bannerLayout = new QVBoxLayout(m_bannerBox);
    bannerLayout->setContentsMargins(0, 0, 0, 8);
    m_bannerBox->hide();
    m_columnLayout->addWidget(m_bannerBox);

    // Both lists get the same set of actions, so a gesture does the same in either layout.
    BookingListActions acts;
    acts.toggleSort = [this](SortCol col) { toggleSort(col); };
    acts.clearFilters = [this] { clearFilters(); };
    acts.showAroundToday = [this] { setRange(aroundToday(taipeiToday(*m_clock))); };
    acts.create = [this] { startDetached(create(), "create booking"); };
    acts.retry = [this] { startDetached(load(), "bookings list"); };
    acts.open = [this](const Booking &b) {
        if (m_data)
            startDetached(showBookingDetail(this, m_data, b), "booking detail");
    };
    m_table = new BookingListTable(data, m_clock, acts, m_column);
    m_columnLayout->addWidget(m_table, 1);
    m_phoneList = new BookingPhoneList(data, m_clock, acts, m_column);
    m_phoneList->hide();
    m_columnLayout->addWidget(m_phoneList);
    m_columnLayout->addStretch(0);
    m_scroll->setWidget(m_column);
    outer->addWidget(m_scroll, 1);

    // A pulse of the store reloads silently: an error already on display stays until the reply
    // comes.
    if (data)
        connect(data->pulse(), &IntNotifier::valueChanged, this,
                [this] { startDetached(load(true), "bookings list"); });
    // Everything applyWidth and refresh touch has to exist by now. The load comes last; it runs up
    // to its first wait at once and refreshes again with the loading state on.
    applyWidth();
    refresh();
    startDetached(load(), "bookings list");
}

BookingListTab::~BookingListTab()
{
    // Replies that arrive later are dropped: the coroutines check the section first.
    if (m_data)
        disconnect(m_data->pulse(), nullptr, this, nullptr);
}

void BookingListTab::setShown(bool shown) { m_shown = shown; }

// The index is replaced together with m_loaded, so it matches the last list that arrived. Before
// the first success the result is empty.
QList<Booking> BookingListTab::shown() const
{
    return m_loaded ? m_index.filterAndSort(m_filter, m_sort) : QList<Booking>();
}

// Fetches the current range and shows the outcome. Loads may overlap; only the one started last
// may write its result.
QCoro::Task<void> BookingListTab::load(bool silent)
{
    QPointer<BookingListTab> self(this);
    // Each load takes the next number. If load 4 is still waiting when a new range starts load 5,
    // the reply to 4 finds 5 in the member and is dropped, whichever reply comes first.
    const int generation = ++m_generation;
    m_loading = true;
    // A load the user asked for takes the old error away at once; a silent one leaves it until the
    // reply.
    if (!silent)
        m_error = nullptr;
    refresh();
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    // A copy in the coroutine's own frame: it stays the same while the fetch waits, even if
    // m_range changes.
    const BookingRange range = m_range;
    QList<Booking> bookings;
    std::exception_ptr failure;
    try {
        auto task = data->fetchBookings(range.start, range.end);
        bookings = co_await task;
    } catch (...) {
        // Kept for later, so that success and failure both pass the check below before anything is
        // written.
        failure = std::current_exception();
    }
    // The tab is tested first, because the generation is a member of it. A superseded load also
    // leaves m_loading alone: the newer one clears it.
    if (!self || m_generation != generation)
        co_return;
    // The previous list stays after a failure; refresh then shows it under the stale banner.
    if (failure) {
        m_error = failure;
    } else {
        m_loaded = bookings;
        m_index = BookingListIndex(bookings);
        m_error = nullptr;
    }
    m_loading = false;
    refresh();
}

// Ignores a range with an invalid end and puts the ends in order, so a start of the 10th and an
// end of the 3rd become 3rd to 10th. Each accepted call fetches again, also for an unchanged
// range.
void BookingListTab::setRange(const BookingRange &range)
{
    if (!range.start.isValid() || !range.end.isValid())
        return;
    m_range = {std::min(range.start, range.end), std::max(range.start, range.end)};
    refresh();
    startDetached(load(), "bookings list");
}

void BookingListTab::applyQuickRange(QuickRange which) { setRange(quickRange(which, taipeiToday(*m_clock))); }

DateRangeDialog *BookingListTab::openRangePicker()
{
    DateRangeDialog *dialog =
        openDateRangeDialog(this, tr("選擇日期區間"), tr("套用"), m_range.start.date(), m_range.end.date(),
                            taipeiToday(*m_clock).date(), QDate(2020, 1, 1), QDate(2100, 1, 1));
    connect(dialog, &DateRangeDialog::chosen, this, [this](QDate start, QDate end) {
        // Each day is held as midnight UTC, so reading its date() back gives the same day whatever
        // the time zone of the computer.
        setRange({QDateTime(start, QTime(0, 0), Qt::UTC), QDateTime(end, QTime(0, 0), Qt::UTC)});
    });
    return dialog;
}

void BookingListTab::setSearch(const QString &text)
{
    m_filter.search = text;
    // Writes to the field only when it differs. A change made by clearFilters thus reaches the
    // field, and if the field reports it back, the second pass finds equal texts and stops.
    if (m_toolbar->search()->text() != text)
        m_toolbar->search()->lineEdit()->setText(text);
    refresh();
}

void BookingListTab::toggleStatus(const QString &status)
{
    // An empty status clears the selection. Otherwise remove() tells whether the status was
    // selected: with A selected, a tap on B gives A and B, and a tap on A then leaves B.
    if (status.isEmpty())
        m_filter.statuses.clear();
    else if (!m_filter.statuses.remove(status))
        m_filter.statuses.insert(status);
    refresh();
}

// Leaves range and sort as they are. The statuses go first because setSearch does the refresh for
// both.
void BookingListTab::clearFilters()
{
    m_filter.statuses.clear();
    setSearch(QString());
}

void BookingListTab::toggleSort(SortCol col)
{
    m_sort = m_sort.toggled(col);
    refresh();
}

// Fetches the CSV of the current range and writes it to the downloads folder; if the writing
// fails, the text goes to the clipboard instead. One export at a time: a second call returns while
// the first is running.
QCoro::Task<void> BookingListTab::exportCsv()
{
    QPointer<BookingListTab> self(this);
    QPointer<BookingStore> data = m_data;
    if (m_exporting || !data)
        co_return;
    // The shop the export is for: its text goes nowhere outside a file once the shop is left.
    QPointer<WorkspaceController> ws = data->ws();
    QPointer<WorkspaceScope> scope = WorkspaceScope::of(ws);
    // Remembers whether there was a scope at the start. Later a null `scope` alone could not tell
    // a scope that has gone from one that never was.
    const bool scoped = scope;
    m_exporting = true;
    refreshHeader();
    // Range and day are fixed before the wait, so a range chosen meanwhile or a passing midnight
    // does not alter this export.
    const BookingRange range = m_range;
    const QDateTime today = taipeiToday(*m_clock);
    std::optional<QString> text;
    std::exception_ptr failure;
    try {
        auto task = data->exportCsv(range.start, range.end);
        text = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // The file is written even when the section went meanwhile; only what it shows needs it.
    if (text) {
        const NewFileResult written = writeBookingsCsv(downloadsDir(), *text, today);
        if (!written.error) {
            const QString path = written.path;
            if (self)
                showBookingSnack(self, tr("已匯出到「下載」資料夾：") + fileNameOf(path),
                                 ToastHost::Action{tr("開啟"), [path] { openWrittenFile(path); }});
        } else {
            // The clipboard only while the section and its shop are still there: the customers'
            // names and phones are not left on it once the section or the sign-in has gone.
            const bool shopOpen = data && !data->disposed() && ws && !ws->disposed()
                && (!scoped || (scope && !scope->isEnding()));
            // If the tab or the shop has gone, a failed write ends without a message and the text
            // is dropped.
            if (self && shopOpen) {
                // The byte order mark is for programs that open the file; pasted, it would be a
                // stray invisible character before the first heading.
                QGuiApplication::clipboard()->setText(withoutByteOrderMark(*text));
                showClipboardDialog();
            }
        }
    } else if (self) {
        showBookingSnack(self, tr("匯出失敗：") + bookingErrorText(failure), std::nullopt, true);
    }
    // Reached after success and failure alike, so the button does not stay busy while the tab
    // lives.
    if (!self)
        co_return;
    m_exporting = false;
    refreshHeader();
}

void BookingListTab::showClipboardDialog()
{
    auto *text = new KitText(tr("無法寫入「下載」資料夾，所以改為把 CSV 內容複製到剪貼簿。") + u"\n\n"_s +
                                 tr("請開啟 Excel 或 Numbers 新文件後直接貼上（") + shortcutComboText(u"V"_s) +
                                 tr("），或貼到文字編輯器另存成 .csv 檔。"),
                             textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    text->setWordWrap(true);
    auto *dialog = new AppDialog(tr("已複製到剪貼簿"), lineIcon(Icon::copy), text, window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGroupKey(u"bookings"_s);
    dialog->setMaxWidth(400);
    QPushButton *ok = filledButton(tr("知道了"), dialog);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->setActions({ok});
    m_clipboardDialog = dialog;
    // open() returns at once; the dialog deletes itself when it is closed.
    dialog->open();
}

QCoro::Task<void> BookingListTab::create()
{
    QPointer<BookingListTab> self(this);
    if (!m_data)
        co_return;
    auto task = showCreateBookingDialog(this, m_data);
    const bool created = co_await task;
    // The tab may have gone while the dialog was open. A cancelled dialog shows no message.
    if (self && created)
        showBookingSnack(self, tr("已建立預約"));
}

void BookingListTab::refreshHeader()
{
    if (!m_export)
        return;
    m_export->setToolTip(plainToolTip(tr("匯出 ") + fmtMdW(m_range.start) + u" – "_s + fmtMdW(m_range.end) +
                                      tr(" 的預約（CSV，可用 Excel 開啟）")));
    // refresh comes through here on each change, so the busy state is set only when it really
    // differs.
    if (isButtonBusy(m_export) != m_exporting)
        setButtonBusy(m_export, m_exporting, {}, true);
}

// Brings the children in line with the members and fetches nothing itself. Whatever changes the
// range, filter, sort, error or loading flag has to call it afterwards.
void BookingListTab::refresh()
{
    refreshHeader();
    m_toolbar->setRange(m_range);
    m_toolbar->setLoading(m_loading);
    // The chips get the whole loaded list, not the filtered one, so what they show does not depend
    // on the search or the selected statuses.
    m_chips->setState(m_loaded.value_or(QList<Booking>()), m_filter.statuses);

    // An error with an older list still present becomes a banner above that list. An error without
    // any list is left to the list view, through state.error.
    const bool stale = m_error && m_loaded;
    const QString text = stale ? bookingErrorText(m_error) : QString();
    // A banner whose text still fits is kept, so repeated refreshes do not rebuild it.
    if (m_banner && (!stale || text != m_bannerText)) {
        // Its retry button may be what asked for this: delete it later.
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
    if (stale && !m_banner) {
        m_banner = new BookingStaleBanner(text, [this] { startDetached(load(), "bookings list"); }, m_bannerBox);
        m_bannerBox->layout()->addWidget(m_banner);
    }
    m_bannerText = text;
    m_bannerBox->setVisible(stale);

    BookingListViewState state;
    state.loaded = m_loaded;
    // Passed along with the loaded list, so the view can tell apart nothing loaded yet, an empty
    // range and filters that match nothing.
    state.shown = shown();
    state.error = m_error;
    state.sort = m_sort;
    // Only the visible view is updated. The other one falls behind, so a change of layout must
    // refresh.
    if (m_phone)
        m_phoneList->setState(state);
    else
        m_table->setState(state);
}

void BookingListTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

void BookingListTab::applyWidth()
{
    const int w = width();
    const bool phone = w < kPhoneWidth;
    const int gutter = phone ? 16 : bookingGutter(w);
    m_columnLayout->setContentsMargins(gutter, 0, gutter, 24);
    // The toolbar gets the width between the gutters: in the phone layout 390 leaves 390 - 32 =
    // 358.
    m_toolbar->setLayoutWidth(w - 2 * gutter);
    // The switch runs only on a change, so the first value of m_phone must match what the
    // constructor sets up: table visible, phone list hidden.
    if (phone != m_phone) {
        m_phone = phone;
        m_table->setVisible(!phone);
        m_phoneList->setVisible(phone);
        // The stretch moves to the visible view, so that this one fills the spare height.
        m_columnLayout->setStretchFactor(m_table, phone ? 0 : 1);
        m_columnLayout->setStretchFactor(m_phoneList, phone ? 1 : 0);
        // On a phone the whole page scrolls; in the wide layout the page shows no scroll bar of
        // its own.
        m_scroll->setVerticalScrollBarPolicy(phone ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        refresh();
    }
}

} // namespace tovalia

#include "moc_booking_list_tab.cpp"
