/*
 * Runs the settings page for the shop's weekly hours, opening and closing offsets, and closures.
 * Coroutines fetch from and save to the booking store; their results go into the schedule
 * controller, the closure state and a few flags, and refresh then derives what the cards show from
 * these. The offsets are held as an edited pair and a base pair, and their difference marks
 * unsaved changes. Edits come back through controller signals or the offset setters, which end in
 * refresh again. Because the tab or the store can vanish while a coroutine waits, guarded pointers
 * are checked after each wait.
 */
#include "widgets/schedule/booking_hours_tab.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/booking/schedule_models.h"
#include "models/schedule/shop_hours_logic.h"
#include "models/booking/taipei_time.h"
#include "models/schedule/closure_list_state.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/schedule/booking_closures_card.h"
#include "widgets/schedule/closure_dialog.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/schedule/booking_hours_parts.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/schedule/schedule_editor.h"
#include "widgets/schedule/schedule_week_timeline.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "theme/theme_manager.h"

#include <QHBoxLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <vector>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

const QMargins kCardPadding(20, 16, 20, 20);

// Picks the clock in order of preference: the one passed in, then that of the store's workspace,
// then the system clock. Each step of the chain may be null, so the constructor can dereference
// the result.
const Clock *clockFor(BookingStore *data, const Clock *clock)
{
    if (clock)
        return clock;
    if (data && data->ws() && data->ws()->clock())
        return data->ws()->clock();
    return SystemClock::instance();
}

KitText *mutedText(const QString &text, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    label->setWordWrap(true);
    return label;
}

StatusPill *warningPill(const QString &label)
{
    auto *pill = new StatusPill(label, StatusTone::warning);
    pill->setDot(true);
    return pill;
}

// The list in date order, closures of one date in the order they came.
QList<Closure> sortedByDate(const QList<Closure> &list)
{
    std::vector<qsizetype> order(size_t(list.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Sorts positions instead of the closures themselves; stability keeps equal dates in arrival
    // order. Dates 5, 3, 3 give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&list](qsizetype a, qsizetype b) { return list[a].date < list[b].date; });
    QList<Closure> sorted;
    sorted.reserve(list.size());
    for (qsizetype i : order)
        sorted.append(list[i]);
    return sorted;
}

// Replaces the only child of `box` with `child` (none: empties it).
void setOnlyChild(QWidget *box, QWidget *child)
{
    // The cast is unchecked: the box must have been given a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(box->layout());
    clearLayout(layout);
    if (child)
        layout->addWidget(child);
}

// The number of a line of the explanation card in a small circle.
class WhereBadge : public QWidget {
public:
    WhereBadge(int number, QWidget *parent) : QWidget(parent), m_number(number)
    {
        setFixedSize(22, 22);
        setObjectName(u"whereBadge"_s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.scheme.primaryContainer);
        p.drawEllipse(QRectF(rect()));
        // The circle was filled without a pen, and text is drawn with the pen, so one has to be
        // set again here.
        p.setPen(t.scheme.onPrimaryContainer);
        p.setFont(appFont(textStyle(TextRole::labelMedium).withWeight(700)));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// One numbered line of the explanation card.
QWidget *whereLine(int number, const QString &title, const QString &text, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new WhereBadge(number, line), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new KitText(title, textStyle(TextRole::titleSmall), line));
    texts->addWidget(mutedText(text, line));
    row->addLayout(texts, 1);
    return line;
}

} // namespace

BookingHoursTab::BookingHoursTab(BookingStore *data, QWidget *parent, const Clock *clock)
    : QWidget(parent)
    , m_data(data)
    , m_clock(clockFor(data, clock))
    , m_controller(new ScheduleController(this))
    , m_closureState(new ClosureListState(this))
{
    // Comes before the widgets are built, since the week timeline and the offset example below
    // take the offsets as constructor arguments.
    resetOffsets();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_addClosure = filledButton(tr("新增店休"));
    m_addClosure->setIcon(lineIcon(Icon::add));
    m_header = new BookingPageHeader(tr("營業時間與店休"),
                                     tr("全店每週營業時間、開店／打烊緩衝，以及臨時店休與不開放時段。"),
                                     {m_addClosure}, BookingStoreScope(data), this);
    outer->addWidget(m_header);

    // Two pages share this stack: the scrolling cards and a full-page error. refreshBody chooses
    // between them.
    m_body = new QStackedWidget(this);
    outer->addWidget(m_body, 1);
    m_bodyErrorBox = columnBox(m_body);
    m_bodyErrorBox->setObjectName(u"hoursBodyError"_s);
    m_scroll = new BookingSettingsScroll(kCardGap, kBottomRoom, QWIDGETSIZE_MAX, m_body);
    m_body->addWidget(m_scroll);
    m_body->addWidget(m_bodyErrorBox);
    QWidget *cards = m_scroll->column();
    QBoxLayout *cardsLayout = m_scroll->cards();

    // Week card.
    auto *weekContent = columnBox(cards);
    m_weekLoading = new BookingLoadingView(tr("載入營業時間中…"), weekContent);
    m_weekLoading->setFixedHeight(120);
    weekContent->layout()->addWidget(m_weekLoading);
    m_weekErrorBox = columnBox(weekContent);
    m_weekErrorBox->setObjectName(u"weekErrorBox"_s);
    m_weekErrorBox->setFixedHeight(160);
    weekContent->layout()->addWidget(m_weekErrorBox);
    m_timeline = new ScheduleWeekTimeline(m_controller->draft(), m_openOff, m_closeOff, {}, *m_clock, weekContent);
    weekContent->layout()->addWidget(m_timeline);
    m_weekPill = warningPill(tr("預覽中"));
    m_weekCard = new BookingSectionCard(tr("未來 7 天營業一覽"), weekContent, kCardPadding, QString(),
                                        lineIcon(Icon::viewWeek), m_weekPill, cards);
    m_weekCard->setObjectName(u"hoursWeekCard"_s);
    cardsLayout->addWidget(m_weekCard);

    // Hours card.
    auto *hoursContent = columnBox(cards);
    m_hoursLoading = new BookingLoadingView(tr("載入營業時間中…"), hoursContent);
    m_hoursLoading->setFixedHeight(140);
    hoursContent->layout()->addWidget(m_hoursLoading);
    m_hoursErrorBox = columnBox(hoursContent);
    m_hoursErrorBox->setObjectName(u"hoursErrorBox"_s);
    m_hoursErrorBox->setFixedHeight(180);
    hoursContent->layout()->addWidget(m_hoursErrorBox);
    // The editor works on the same controller that the tab loads and saves, so its edits reach the
    // tab through the controller's changed signal.
    m_editor = new ScheduleEditor(m_controller, m_clock, hoursContent);
    m_editor->setObjectName(u"hoursEditor"_s);
    m_editor->setPreviewTitle(tr("營業日預覽"));
    m_editor->setEmptyHint(tr("目前沒有設定全店營業時間＝不限制，顧客可預約的時間只看各資源與服務自己的時段。"
                              "按下方「新增週期規則」開始設定。"));
    m_editor->setEmptyMeansUnrestricted(true);
    hoursContent->layout()->addWidget(m_editor);
    // Holds the validation or save error below the editor; refreshHoursCard fills and hides it.
    m_hoursMessageBox = columnBox(hoursContent, 0, QMargins(0, 12, 0, 0));
    m_hoursMessageBox->setObjectName(u"hoursMessageBox"_s);
    hoursContent->layout()->addWidget(m_hoursMessageBox);
    auto *hoursTrailing = new QWidget(cards);
    auto *trailingRow = new QHBoxLayout(hoursTrailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(8);
    m_hoursSync = new BookingSyncIndicator(false, hoursTrailing);
    trailingRow->addWidget(m_hoursSync);
    m_hoursPill = warningPill(tr("尚未儲存"));
    trailingRow->addWidget(m_hoursPill);
    m_hoursCard = new BookingSectionCard(tr("全店營業時間"), hoursContent, kCardPadding, QString(),
                                         lineIcon(Icon::store), hoursTrailing, cards);
    m_hoursCard->setObjectName(u"hoursScheduleCard"_s);

    // Offsets card.
    auto *offsetsContent = columnBox(cards);
    m_pairBox = columnBox(offsetsContent);
    m_pairBox->setObjectName(u"offsetsPairBox"_s);
    offsetsContent->layout()->addWidget(m_pairBox);
    static_cast<QVBoxLayout *>(offsetsContent->layout())->addSpacing(16);
    // No schedule has been fetched yet, so the example starts from the hours returned for a null
    // draft; refreshOffsetsCard switches to the real draft after loading.
    const OffsetExampleHours hours = offsetExampleHours(nullptr);
    m_offsetTimeline = new OffsetTimeline(hours, offsetExample(hours.range, m_openOff, m_closeOff), offsetsContent);
    offsetsContent->layout()->addWidget(m_offsetTimeline);
    m_offsetsNote = columnBox(offsetsContent, 0, QMargins(0, 12, 0, 0));
    m_offsetsNote->setObjectName(u"offsetsNote"_s);
    m_offsetsNote->layout()->addWidget(mutedText(tr("沒有設定全店營業時間時，緩衝套用到各資源或服務自己的時段。"), m_offsetsNote));
    offsetsContent->layout()->addWidget(m_offsetsNote);
    m_offsetsPill = warningPill(tr("尚未儲存"));
    m_offsetsCard = new BookingSectionCard(tr("開店／打烊緩衝"), offsetsContent, kCardPadding,
                                           tr("套用到每一段營業時間（午休前後兩段各自計算）"), lineIcon(Icon::schedule),
                                           m_offsetsPill, cards);
    m_offsetsCard->setObjectName(u"hoursOffsetsCard"_s);

    // Closures card: drawn from the closure state the tab feeds.
    m_closuresCard = new BookingClosuresCard(data, m_closureState, *m_clock, cards);
    m_closuresCard->setObjectName(u"hoursClosuresCard"_s);

    // Explanation card.
    auto *whereContent = new QWidget(cards);
    auto *whereLayout = new QVBoxLayout(whereContent);
    whereLayout->setContentsMargins(0, 0, 0, 0);
    whereLayout->setSpacing(12);
    whereLayout->addWidget(whereLine(1, tr("全店營業時間"), tr("本頁設定，含開店後／打烊前緩衝；沒設定＝不限制。"), whereContent));
    whereLayout->addWidget(whereLine(2, tr("人員與資源的時段"),
                                     tr("在「人員與資源」設定每位人員、每間包廂的時段；沒設定時跟隨全店。"), whereContent));
    whereLayout->addWidget(whereLine(3, tr("服務的時段"),
                                     tr("「直接預約」的服務在「服務項目」設定時段；其他服務可另外限制。"), whereContent));
    whereLayout->addWidget(whereLine(4, tr("店休與不開放時段"),
                                     tr("全店或單一資源、整天或某個時段不開放，優先於以上所有設定。"), whereContent));
    m_whereCard = new BookingSectionCard(tr("可預約時段怎麼決定？"), whereContent, kCardPadding,
                                         tr("以下條件同時符合的時間才會開放給顧客"), lineIcon(Icon::layers), nullptr, cards);
    m_whereCard->setObjectName(u"hoursWhereCard"_s);

    // The four cards below the week card are not placed here; applyWidth distributes them over
    // these two columns.
    m_columns = new QWidget(cards);
    auto *columnsRow = new QHBoxLayout(m_columns);
    columnsRow->setContentsMargins(0, 0, 0, 0);
    columnsRow->setSpacing(kCardGap);
    m_left = new QWidget(m_columns);
    m_leftLayout = new QVBoxLayout(m_left);
    m_leftLayout->setContentsMargins(0, 0, 0, 0);
    m_leftLayout->setSpacing(kCardGap);
    m_right = new QWidget(m_columns);
    m_rightLayout = new QVBoxLayout(m_right);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightLayout->setSpacing(kCardGap);
    // Aligned to the top so that the shorter column keeps its own height instead of being
    // stretched to match the longer one.
    columnsRow->addWidget(m_left, 7, Qt::AlignTop);
    columnsRow->addWidget(m_right, 5, Qt::AlignTop);
    cardsLayout->addWidget(m_columns);
    cardsLayout->addStretch(1);

    BookingUnsavedBar *bar = m_scroll->addUnsavedBar(tr("營業時間有尚未儲存的變更"), tr("儲存營業時間"));
    bar->setOnRevert([this] { revertHours(); });
    // The save runs detached, so the button handler returns at once; saveHours reports its outcome
    // through the message box or a snack.
    bar->setOnSave([this] { startDetached(saveHours(), "shop hours save"); });

    bindBookingSaveShortcut(this, [this] { saveShortcut(); });

    m_reload = new BookingVisibleReload(data, this, [this] { reloadSilently(); });
    if (data)
        connect(data, &BookingStore::changed, this, &BookingHoursTab::onData);
    connect(m_controller, &ScheduleController::changed, this, &BookingHoursTab::onShop);
    connect(m_addClosure, &QPushButton::clicked, this, [this] { startDetached(addClosure(), "closure add"); });
    connect(m_closureState, &ClosureListState::addRequested, this,
            [this] { startDetached(addClosure(), "closure add"); });
    connect(m_closureState, &ClosureListState::loadRequested, this,
            [this](bool silent) { startDetached(loadClosures(silent), "shop closures"); });

    m_twoColumns = true; // so that applyWidth lays the columns out the first time
    applyWidth();
    refresh();
    // Started after all widgets exist and are laid out: both coroutines call refresh before their
    // first wait, and refresh touches every card except the closures and explanation cards.
    startDetached(loadClosures(), "shop closures");
    startDetached(loadShop(), "shop hours");
}

BookingHoursTab::~BookingHoursTab() = default;

void BookingHoursTab::setShown(bool shown)
{
    m_reload->setShown(shown);
}

bool BookingHoursTab::isStale() const
{
    return m_reload->stale();
}

const std::optional<QList<Closure>> &BookingHoursTab::closures() const
{
    return m_closureState->closures();
}

std::optional<QString> BookingHoursTab::closuresError() const
{
    return m_closureState->error();
}

bool BookingHoursTab::closuresLoading() const
{
    return m_closureState->isLoading();
}

// Compares values instead of recording edits, so stepping from 30 to 40 and back to 30 leaves
// nothing to save.
bool BookingHoursTab::offDirty() const
{
    return m_openOff != m_openOffBase || m_closeOff != m_closeOffBase;
}

// The controller counts only after a schedule has been loaded, while offsets can be unsaved even
// if loading the hours failed.
bool BookingHoursTab::hoursDirty() const
{
    return (m_shopLoaded && m_controller->dirty()) || offDirty();
}

// Takes both offsets from the store and makes them the new base, which discards unsaved offset
// edits. Without a store the defaults of BookingSettings are used. The 64-bit values are limited
// to 0 to 1440 before they are narrowed to int, so the conversion cannot overflow.
void BookingHoursTab::resetOffsets()
{
    const BookingSettings settings = m_data ? m_data->booking() : BookingSettings{};
    m_openOffBase = m_openOff = int(std::clamp<qint64>(settings.openOffsetMin, 0, 1440));
    m_closeOffBase = m_closeOff = int(std::clamp<qint64>(settings.closeOffsetMin, 0, 1440));
}

// Adopts offsets changed in the store only while the user has no unsaved offset edit. The refresh
// runs either way, since the error page depends on the store's loaded state too.
void BookingHoursTab::onData()
{
    if (m_data && !offDirty()
        && (m_data->booking().openOffsetMin != m_openOffBase || m_data->booking().closeOffsetMin != m_closeOffBase))
        resetOffsets();
    refresh();
}

// A changed draft makes the last validation or save message outdated, so it is dropped.
void BookingHoursTab::onShop()
{
    m_hoursMessage.reset();
    refresh();
}

// Closures are fetched again in any case because they are not edited as a draft here. The schedule
// is left alone while it has unsaved changes or a save is running.
void BookingHoursTab::reloadSilently()
{
    startDetached(loadClosures(true), "shop closures");
    if (!m_controller->dirty() && !m_saving)
        startDetached(loadShop(true), "shop hours");
}

// Fetches the shop schedule into the controller; a call made while another load runs returns at
// once. A silent load keeps the present error on screen while it waits, and its failure is
// recorded only when no schedule has been loaded so far.
QCoro::Task<void> BookingHoursTab::loadShop(bool silent)
{
    if (m_shopLoading)
        co_return;
    // The wait below can outlast both the tab and the store; these pointers turn null when their
    // object is destroyed.
    QPointer<BookingHoursTab> self(this);
    QPointer<BookingStore> data = m_data;
    m_shopLoading = true;
    if (!silent)
        m_shopError = nullptr;
    refresh();
    QList<ScheduleItem> items;
    std::exception_ptr failure;
    try {
        if (!data)
            throw std::runtime_error("no booking store");
        auto task = data->fetchSchedule(ScheduleOwner::shop, 0);
        items = co_await task;
    } catch (...) {
        // The exception is only stored here, so that the check on self comes before any member is
        // touched.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_shopLoading = false;
    if (failure) {
        // A failed background reload leaves an already loaded schedule as it is and raises no
        // error.
        if (!silent || !m_shopLoaded)
            m_shopError = failure;
        refresh();
        co_return;
    }
    // A reply never replaces an edited draft.
    if (!m_controller->dirty())
        m_controller->reset(items);
    m_shopLoaded = true;
    m_shopError = nullptr;
    refresh();
}

// Fetches the closures from today up to kClosureDaysAhead days later and hands them to the closure
// state in date order. Unlike loadShop, calls may overlap and the latest one wins.
QCoro::Task<void> BookingHoursTab::loadClosures(bool silent)
{
    QPointer<BookingHoursTab> self(this);
    QPointer<BookingStore> data = m_data;
    QPointer<ClosureListState> state = m_closureState;
    // Each call takes its own number. If load 4 is still waiting when load 5 starts, the reply to
    // 4 finds the counter at 5 and is dropped, so an older answer cannot overwrite a newer one.
    const int generation = ++m_closuresGeneration;
    m_closureState->loadStarted(silent);
    refresh();
    const QDateTime today = taipeiToday(*m_clock);
    const QDateTime last = addDays(today, kClosureDaysAhead);
    QList<Closure> list;
    std::exception_ptr failure;
    try {
        if (!data)
            throw std::runtime_error("no booking store");
        auto task = data->fetchClosures(today, last);
        list = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated reply leaves the state untouched, including the loading mark, which the newer
    // call will settle.
    if (!self || !state || generation != m_closuresGeneration)
        co_return;
    if (failure) {
        state->loadFailed(bookingErrorText(failure));
    } else {
        state->loaded(sortedByDate(list));
    }
    refresh();
}

// Saves in two steps, first the schedule and then the offsets, each only if it has changes. Each
// step resets its own base after success: if the offsets fail after the schedule was stored, only
// the offsets remain unsaved, and a second attempt sends just those.
QCoro::Task<void> BookingHoursTab::saveHours()
{
    QPointer<BookingHoursTab> self(this);
    QPointer<BookingStore> data = m_data;
    // A schedule that was never loaded is not validated, so the offsets can still be saved on
    // their own.
    const QStringList problems = m_shopLoaded ? m_controller->validate() : QStringList();
    if (!problems.isEmpty()) {
        QString message = tr("營業時間有錯誤：");
        for (const QString &p : problems)
            message += u"\n・"_s + p;
        m_hoursMessage = message;
        refresh();
        co_return;
    }
    // Set before the first wait: the store's change pulse arrives while the save still runs, and
    // must not reload the schedule then.
    m_saving = true;
    m_hoursMessage.reset();
    refresh();
    std::exception_ptr failure;
    try {
        if (!data)
            throw std::runtime_error("no booking store");
        if (m_shopLoaded && m_controller->dirty()) {
            // Taken as a local list before the wait, so the request does not depend on the
            // controller afterwards.
            const QList<ScheduleItem> items = m_controller->items();
            auto task = data->saveSchedule(ScheduleOwner::shop, 0, items);
            const QList<ScheduleItem> saved = co_await task;
            // Must come before the controller is used: it is a child of the tab and is destroyed
            // with it.
            if (!self)
                co_return;
            // The schedule returned by the store, not the one sent, becomes the new unedited
            // state.
            m_controller->reset(saved);
        }
        if (offDirty()) {
            // The shop's scope may have ended while the hours were saved.
            if (!data)
                throw std::runtime_error("no booking store");
            const qint64 open = m_openOff;
            const qint64 close = m_closeOff;
            auto task = data->saveBookingOffsets(open, close);
            co_await task;
            if (!self)
                co_return;
            // The offsets are read back from the store. If the store has gone, the edited values
            // stay as they are instead of falling back to defaults.
            if (data)
                resetOffsets();
        }
        // Inside the try block, so a failure in either step skips the success notice.
        showBookingSnack(this, tr("已儲存營業時間"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Set after the controller resets above, because onShop clears the message when the controller
    // changes.
    if (failure)
        m_hoursMessage = tr("儲存失敗：") + bookingErrorText(failure);
    // Reached after success and failure alike; if the flag stayed set, the editor and the steppers
    // would remain disabled and the save shortcut would do nothing.
    m_saving = false;
    refresh();
}

QCoro::Task<void> BookingHoursTab::addClosure()
{
    QPointer<BookingHoursTab> self(this);
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    // The tab can be destroyed while the dialog is open, so self is checked again afterwards. The
    // result serves only as a sign that something was added: the list is fetched anew, silently,
    // rather than extended here. An empty result changes nothing.
    auto task = showClosureDialog(this, data, m_clock);
    const std::optional<ClosureAddResult> added = co_await task;
    if (self && added)
        startDetached(loadClosures(true), "shop closures");
}

// The shortcut has no button state to hold it back, so it checks for itself that there is
// something to save and that no save is running.
void BookingHoursTab::saveShortcut()
{
    if (hoursDirty() && !m_saving)
        startDetached(saveHours(), "shop hours save");
}

// Goes back to the store's cached schedule without a request. With no store or no cached schedule
// the draft is left as it is; the offsets return to their base in any case.
void BookingHoursTab::revertHours()
{
    if (m_data)
        if (const auto cached = m_data->cachedSchedule(ScheduleOwner::shop, 0))
            m_controller->reset(*cached);
    m_openOff = m_openOffBase;
    m_closeOff = m_closeOffBase;
    m_hoursMessage.reset();
    refresh();
}

// Called by the stepper callback. The value is limited to the stepper's own range, so -5 becomes
// 0, and the refresh then builds new steppers for the changed value.
void BookingHoursTab::setOpenOffset(int minutes)
{
    m_openOff = std::clamp(minutes, 0, kOffsetMax);
    refresh();
}

void BookingHoursTab::setCloseOffset(int minutes)
{
    m_closeOff = std::clamp(minutes, 0, kOffsetMax);
    refresh();
}

BookingUnsavedBar *BookingHoursTab::unsavedBar() const { return m_scroll->unsavedBar(); }

// Gives the error box only while it is the page on show, and null while the cards are visible.
QWidget *BookingHoursTab::bodyError() const
{
    return m_body->currentWidget() == m_bodyErrorBox ? m_bodyErrorBox : nullptr;
}

// The single place that brings the widgets in line with the state; code that changes a flag, an
// offset or a message calls it afterwards. It can run often, because the parts that build widgets
// compare with what is already shown and rebuild only on a difference.
void BookingHoursTab::refresh()
{
    refreshBody();
    refreshHoursCard();
    refreshOffsetsCard();
    refreshWeekCard();
    m_scroll->setUnsavedState(hoursDirty(), m_saving);
}

void BookingHoursTab::refreshBody()
{
    // The full-page error appears only while the store has not loaded at all; an error after a
    // successful load leaves the cards in place.
    const bool failed = m_data && !m_data->loaded() && m_data->error();
    if (failed) {
        if (m_body->currentWidget() != m_bodyErrorBox) {
            // The retry callback keeps a guarded pointer, since the view holding it may outlast
            // the store.
            QPointer<BookingStore> data = m_data;
            setOnlyChild(m_bodyErrorBox, new BookingErrorView(bookingErrorText(m_data->error()), [data] {
                if (data)
                    startDetached(data->loadMeta(), "booking meta");
            }));
            m_body->setCurrentWidget(m_bodyErrorBox);
        }
    } else if (m_body->currentWidget() != m_scroll) {
        m_body->setCurrentWidget(m_scroll);
        setOnlyChild(m_bodyErrorBox, nullptr);
    }
}

// Shows exactly one of three things: the loading view (no schedule, no error), the error box (no
// schedule, an error) or the editor (a schedule is loaded).
void BookingHoursTab::refreshHoursCard()
{
    m_hoursCard->setSubtitle(m_shopLoaded && m_controller->isEmpty()
                                 ? tr("未設定＝不限制，只看各資源與服務自己的時段")
                                 : tr("顧客只能在營業時間內預約"));
    // The small indicator is for a reload over a schedule already on screen; the first load uses
    // the large loading view instead.
    m_hoursSync->setActive(m_shopLoaded && m_shopLoading);
    m_hoursPill->setVisible(m_shopLoaded && m_controller->dirty());

    m_hoursLoading->setVisible(!m_shopLoaded && !m_shopError);
    const bool showError = !m_shopLoaded && m_shopError;
    // Exception pointers compare by the exception object they refer to, so a new failure builds a
    // new view, while a refresh with the same failure keeps the view and its retry button.
    if (showError && m_shownShopError != m_shopError) {
        setOnlyChild(m_hoursErrorBox, new BookingErrorView(bookingErrorText(m_shopError), [this] {
            startDetached(loadShop(), "shop hours");
        }));
    }
    m_shownShopError = showError ? m_shopError : nullptr;
    m_hoursErrorBox->setVisible(showError);
    m_editor->setVisible(m_shopLoaded);
    // Locked during a save, because the reply resets the controller and would overwrite edits made
    // in the meantime.
    m_editor->setEditingEnabled(!m_saving);

    // Compared by text, so the same message is not rebuilt on each refresh.
    if (m_shownHoursMessage != m_hoursMessage) {
        setOnlyChild(m_hoursMessageBox, m_hoursMessage ? new BookingInlineError(*m_hoursMessage) : nullptr);
        m_shownHoursMessage = m_hoursMessage;
    }
    m_hoursMessageBox->setVisible(m_hoursMessage.has_value());
}

void BookingHoursTab::refreshOffsetsCard()
{
    m_offsetsPill->setVisible(offDirty());
    // The three values the steppers are built from; as long as none of them differs, the present
    // steppers stay.
    const std::tuple<int, int, bool> shown{m_openOff, m_closeOff, m_saving};
    if (m_shownSteppers != shown) {
        // The steppers show a fixed value: they are made anew, and the old ones go once the
        // press that changed them has ended.
        const bool saving = m_saving;
        // The callbacks are stored in the steppers, so they reach the tab through a guarded
        // pointer.
        QPointer<BookingHoursTab> self(this);
        std::function<void(int)> onOpen;
        std::function<void(int)> onClose;
        // While a save runs the callbacks stay empty, so a press cannot change the offsets being
        // saved. The end of the save changes the tuple and brings working steppers back.
        if (!saving) {
            onOpen = [self](int v) {
                if (self)
                    self->setOpenOffset(v);
            };
            onClose = [self](int v) {
                if (self)
                    self->setCloseOffset(v);
            };
        }
        auto *open = new BookingMinuteStepper(tr("開店後多久才能開始預約"), m_openOff, 0, kOffsetMax, onOpen,
                                              tr("0（一開店就可以預約）"),
                                              tr("例如 30＝開店後先準備 30 分鐘才接第一位客人"));
        auto *close = new BookingMinuteStepper(tr("打烊前多久停止接受開始"), m_closeOff, 0, kOffsetMax, onClose,
                                               tr("0（做得完就可以約）"), tr("0＝只要服務能在打烊前做完即可"));
        auto *pair = new BookingPair(open, close, kPairBreakpoint);
        auto *layout = static_cast<QVBoxLayout *>(m_pairBox->layout());
        // Taking an item out of the layout does not delete its widget, so the item and the widget
        // are released separately. The old pair is hidden at once, or it would stay visible beside
        // the new one until its deferred deletion.
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        layout->addWidget(pair);
        m_openStepper = open;
        m_closeStepper = close;
        m_shownSteppers = shown;
    }

    // Runs on every refresh, even with unchanged steppers, because an edit to the draft can change
    // the example's hours. A null draft stands for hours not loaded yet.
    const OffsetExampleHours hours = offsetExampleHours(m_shopLoaded ? &m_controller->draft() : nullptr);
    m_offsetTimeline->setExample(hours, offsetExample(hours.range, m_openOff, m_closeOff));
    m_offsetsNote->setVisible(!m_shopLoaded || m_controller->isEmpty());
}

// Previews the coming week from the draft, the edited offsets and the closures, so unsaved changes
// show up here first; the pill and the subtitle say so.
void BookingHoursTab::refreshWeekCard()
{
    const bool dirty = hoursDirty();
    m_weekCard->setSubtitle(dirty ? tr("預覽包含尚未儲存的變更") : tr("依每週營業時間、特別日、開店／打烊緩衝與店休計算"));
    m_weekPill->setVisible(dirty);
    m_weekLoading->setVisible(!m_shopLoaded && !m_shopError);
    const bool showError = !m_shopLoaded && m_shopError;
    // A property on the box remembers that an error view is in place. Pressing retry clears
    // m_shopError, the refresh that follows sets the property back to false, and the next failure
    // then builds a view with its own text.
    if (showError && m_weekErrorBox->property("shownError").toBool() == false) {
        setOnlyChild(m_weekErrorBox, new BookingErrorView(bookingErrorText(m_shopError), [this] {
            startDetached(loadShop(), "shop hours");
        }));
    }
    m_weekErrorBox->setProperty("shownError", showError);
    m_weekErrorBox->setVisible(showError);
    m_timeline->setVisible(m_shopLoaded);
    // Until the closures have arrived the week is drawn as if there were none; the refresh at the
    // end of loadClosures adds them.
    if (m_shopLoaded)
        m_timeline->setInputs(m_controller->draft(), m_openOff, m_closeOff, closures().value_or(QList<Closure>()));
}

// Places the cards in two columns from kTwoColumnsFrom pixels of width and in one below that. It
// returns early when the arrangement is unchanged and the cards are already placed, so a resize
// within one arrangement moves nothing.
void BookingHoursTab::applyWidth()
{
    const int w = width();
    const bool two = w >= kTwoColumnsFrom;
    if (two == m_twoColumns && m_leftLayout->count() > 0)
        return;
    m_twoColumns = two;
    // Deletes only the layout items; the cards stay alive as children of their column and are
    // added again below, which moves them to the new parent where needed.
    for (QVBoxLayout *layout : {m_leftLayout, m_rightLayout})
        while (QLayoutItem *item = layout->takeAt(0))
            delete item;
    auto *row = static_cast<QHBoxLayout *>(m_columns->layout());
    if (two) {
        for (QWidget *card : {static_cast<QWidget *>(m_hoursCard), static_cast<QWidget *>(m_offsetsCard)})
            m_leftLayout->addWidget(card);
        for (QWidget *card : {static_cast<QWidget *>(m_closuresCard), static_cast<QWidget *>(m_whereCard)})
            m_rightLayout->addWidget(card);
        m_right->show();
        // Shares the width 7 to 5: of 1200 free pixels the left column gets about 700 and the
        // right about 500.
        row->setStretch(0, 7);
        row->setStretch(1, 5);
    } else {
        // In one column the order is hours, offsets, closures, explanation, the same as reading
        // the left column and then the right.
        for (QWidget *card : {static_cast<QWidget *>(m_hoursCard), static_cast<QWidget *>(m_offsetsCard),
                              static_cast<QWidget *>(m_closuresCard), static_cast<QWidget *>(m_whereCard)})
            m_leftLayout->addWidget(card);
        // The emptied right column is hidden and loses its stretch, so the left one takes the full
        // width.
        m_right->hide();
        row->setStretch(0, 1);
        row->setStretch(1, 0);
    }
}

void BookingHoursTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The widget already has its new size when this event arrives, so applyWidth can read width()
    // directly.
    applyWidth();
}

} // namespace tovalia

#include "moc_booking_hours_tab.cpp"
