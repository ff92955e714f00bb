/*
 * Puts a cloud guard around an empty host widget and adds a BookingsBody to that host once the
 * guard lets the page show and the workspace has a scope. The body borrows the scope's
 * BookingStore, passes it to the section views and dialogs, and swaps a blank placeholder for the
 * real view on a section's first visit. A timer and the application's return to the foreground
 * refresh the store. Requests wait in shared OpenRequest objects until a body takes them, turns to
 * the calendar and awaits the dialog in a coroutine that may outlive the body.
 */
#include "pages/booking/bookings_page.h"

#include "models/workspace_scope.h"

#include "core/json.h"
#include "core/open_request.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "widgets/catalogue/booking_addons_tab.h"
#include "widgets/booking/booking_calendar_tab.h"
#include "widgets/booking/booking_create_dialog.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_detail_panel.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/schedule/booking_hours_tab.h"
#include "widgets/booking/booking_list_tab.h"
#include "widgets/catalogue/booking_resources_tab.h"
#include "widgets/catalogue/booking_services_tab.h"
#include "widgets/booking/booking_section_view.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/schedule/booking_waitlist_tab.h"
#include "widgets/schedule/booking_reminders_tab.h"
#include "widgets/schedule/booking_form_tab.h"
#include "widgets/schedule/booking_rules_tab.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/common/icons.h"
#include "widgets/common/shell_page_stack.h"

#include <QGuiApplication>
#include <QPointer>
#include <QLoggingCategory>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcBookingsPage, "tovalia.bookings.page")

int indexOf(BookingSection section) { return static_cast<int>(section); }

// One set for the whole process, made on first use with both members empty; current() fills them
// in.
BookingPageDialogs &dialogsInUse()
{
    static BookingPageDialogs dialogs;
    return dialogs;
}

BookingPageDialogs realDialogs()
{
    return BookingPageDialogs{
        [](QWidget *context, BookingStore *data, std::optional<qint64> customerId, std::optional<QDateTime> date) {
            return showCreateBookingDialog(context, data, customerId, date);
        },
        [](QWidget *context, BookingStore *data, Booking booking) {
            return showBookingDetail(context, data, std::move(booking));
        }};
}

// The one place that decides which view a section shows.
QWidget *makeSection(BookingSection section, BookingStore *data)
{
    switch (section) {
    case BookingSection::calendar:
        // Today is the shop's today as the workspace reads it, the same day the dialogs the
        // calendar opens start from.
        return new BookingCalendarTab(data, nullptr, data && data->ws() ? data->ws()->clock() : nullptr);
    case BookingSection::list:
        return new BookingListTab(data);
    case BookingSection::rules:
        return new BookingRulesTab(data);
    case BookingSection::reminders:
        return new BookingRemindersTab(data);
    case BookingSection::waitlist:
        return new BookingWaitlistTab(data, nullptr, data && data->ws() ? data->ws()->clock() : nullptr);
    case BookingSection::hours:
        return new BookingHoursTab(data, nullptr, data && data->ws() ? data->ws()->clock() : nullptr);
    case BookingSection::addons:
        return new BookingAddonsTab(data);
    case BookingSection::resources:
        return new BookingResourcesTab(data);
    case BookingSection::services:
        return new BookingServicesTab(data);
    case BookingSection::form:
        return new BookingFormTab(data);
    }
    // Each enumerator has its case above, so this is reached only by a value outside the enum; the
    // caller still gets a widget to put in the stack.
    return new QWidget;
}

} // namespace

const QStringList &bookingSectionNames()
{
    // The order is that of the BookingSection enumerators: waitlist has the value 2 and is
    // names[2]. A new section must go into both at the same place, and kBookingSectionCount must
    // grow with them, because it sizes the stack and m_views.
    static const QStringList names{
        u"calendar"_s, u"list"_s,  u"waitlist"_s, u"services"_s, u"addons"_s,
        u"resources"_s, u"hours"_s, u"rules"_s,   u"form"_s,     u"reminders"_s,
    };
    return names;
}

// ---- dialogs

const BookingPageDialogs &BookingPageDialogs::current()
{
    BookingPageDialogs &dialogs = dialogsInUse();
    // Each member is filled on its own, so a test can replace one dialog and keep the real other
    // one. An empty member passed to replace() stays empty until the next call here.
    if (!dialogs.create || !dialogs.detail) {
        const BookingPageDialogs real = realDialogs();
        if (!dialogs.create)
            dialogs.create = real.create;
        if (!dialogs.detail)
            dialogs.detail = real.detail;
    }
    return dialogs;
}

void BookingPageDialogs::replace(BookingPageDialogs dialogs) { dialogsInUse() = std::move(dialogs); }

// ---- body

BookingsBody::BookingsBody(WorkspaceController *ws, BookingSection section, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_active(section)
{
    // The shop's store, which its scope holds: the page builds a body only while the scope is open.
    m_data = WorkspaceScope::of(ws)->bookings();
    m_stack = new QStackedWidget(this);
    // One blank page per section makes the stack index equal to the enumerator's value, which
    // showSection() relies on.
    for (int i = 0; i < kBookingSectionCount; ++i)
        m_stack->addWidget(new QWidget); // not built until first shown
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    showSection(section);

    // Under an application object without a GUI the cast gives null, nothing is connected, and
    // m_appActive keeps its initial true.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &BookingsBody::onApplicationState);
    // Detached, so the constructor does not wait. The first section is built before this load
    // starts, and its view may therefore meet a store whose metadata is not loaded.
    startDetached(m_data->loadMeta(false), "bookings page load");

    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &BookingsBody::onTick);
    m_timer->start();

    OpenRequest &open = BookingsPage::openRequest();
    OpenRequest &create = BookingsPage::createRequest();
    connect(&open, &OpenRequest::changed, this, &BookingsBody::serveOpenRequest);
    connect(&create, &OpenRequest::changed, this, &BookingsBody::serveCreateRequest);
    // Requests set while no page was open: served right after the start.
    if (open.pending())
        QTimer::singleShot(0, this, &BookingsBody::serveOpenRequest);
    // The zero delay leaves the call to the event loop, after the constructor has returned and the
    // page has put the body into its layout. With `this` as context the call is dropped if the
    // body is deleted first.
    if (create.pending())
        QTimer::singleShot(0, this, &BookingsBody::serveCreateRequest);
}

BookingsBody::~BookingsBody()
{
    // The stack is deleted by hand because QWidget would delete its children only after this
    // class's members are gone. The store belongs to the scope, so only the pointer to it is
    // cleared.
    m_timer->stop();
    // The sections go first: they drop their own store listeners.
    delete m_stack;
    m_stack = nullptr;
    m_data = nullptr;
}

QWidget *BookingsBody::sectionView(BookingSection section) const { return m_views[indexOf(section)].data(); }

void BookingsBody::showSection(BookingSection section)
{
    const int i = indexOf(section);
    const bool build = !m_views[i];
    // The constructor calls this with m_active already equal to `section`, so it is the test of
    // `build` that lets the first call through.
    if (!build && section == m_active && m_stack->currentIndex() == i)
        return;
    if (build) {
        QWidget *view = makeSection(section, m_data);
        // Fetched before the insert, which pushes it to i + 1; its removal then brings the later
        // pages back to their own index. For hours (6) the new view lands at 6, the blank page and
        // rules move to 7 and 8, and rules ends at 7 again. removeWidget() does not delete the
        // page, hence deleteLater().
        QWidget *placeholder = m_stack->widget(i);
        m_stack->insertWidget(i, view);
        m_stack->removeWidget(placeholder);
        placeholder->deleteLater();
        m_views[i] = view;
    }
    m_active = section;
    m_built.insert(section);
    m_stack->setCurrentIndex(i);
    // Built views are told on every change, the shown one with true and the others with false;
    // sections not yet built are null and skipped.
    for (int j = 0; j < kBookingSectionCount; ++j)
        if (m_views[j])
            tellBookingSectionShown(m_views[j], j == i);
}

bool BookingsBody::isCovered() const
{
    // Climbs from the body towards its window. Where the parent is a page stack, `w` is the page
    // of that stack which holds the body, so another current page means the body is covered. Going
    // on to the window also handles stacks inside stacks.
    for (const QWidget *w = this; w && !w->isWindow(); w = w->parentWidget())
        if (auto *stack = qobject_cast<const ShellPageStack *>(w->parentWidget()))
            if (stack->currentWidget() != w)
                return true;
    return false;
}

void BookingsBody::onTick()
{
    // A skipped tick is not made up for: once the body is in front again, the next refresh comes
    // with the next tick, up to 30 seconds later.
    if (!m_appActive || isCovered())
        return;
    startDetached(m_data->refreshAll(), "bookings page refresh");
}

void BookingsBody::onApplicationState(Qt::ApplicationState state)
{
    // Inactive counts as active, since a window without focus can still be in view. Only the step
    // from not active to active refreshes: Active, Inactive, Active starts nothing, while
    // Suspended, Active starts one refresh. m_appActive is written last so that the test sees the
    // earlier state.
    const bool active = state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
    if (active && !m_appActive)
        startDetached(m_data->refreshAll(), "bookings page resume");
    m_appActive = active;
}

void BookingsBody::serveOpenRequest()
{
    OpenRequest &request = BookingsPage::openRequest();
    if (!request.pending())
        return;
    // The result of take() is dereferenced, so the pending check has to come first.
    const qint64 id = *request.take();
    startDetached(runOpen(id), "bookings page open request");
}

void BookingsBody::serveCreateRequest()
{
    OpenRequest &request = BookingsPage::createRequest();
    if (!request.pending() || m_creating)
        return; // a request that arrives while a dialog is open stays pending
    const qint64 id = *request.take();
    // Raised before the coroutine starts, so that a request arriving while it waits finds the flag
    // set.
    m_creating = true;
    startDetached(runCreate(id), "bookings page create request");
}

QCoro::Task<void> BookingsBody::runOpen(qint64 bookingId)
{
    // The body can be deleted while the coroutine waits, so after a co_await nothing of it is used
    // until `self` has been checked.
    QPointer<BookingsBody> self(this);
    showSection(BookingSection::calendar);
    QString failure;
    try {
        auto fetch = m_data->bookingToOpen(bookingId);
        std::optional<Booking> booking = co_await fetch;
        // A booking that yields no value ends the request without a message; only an exception
        // leads to the snack below.
        if (!self || !booking)
            co_return;
        m_data->markChanged();
        // Copied out of the shared struct, so that a replace() during the wait cannot destroy the
        // function object whose task is still running.
        const BookingPageDialogs::Detail detail = BookingPageDialogs::current().detail;
        auto shown = detail(this, m_data, std::move(*booking));
        co_await shown;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    }
    if (!failure.isEmpty() && self)
        showBookingSnack(this, tr("無法開啟這筆預約：") + failure, std::nullopt, true);
}

QCoro::Task<void> BookingsBody::runCreate(qint64 customerId)
{
    QPointer<BookingsBody> self(this);
    showSection(BookingSection::calendar);
    m_creating = true;
    try {
        bool go = true;
        // The dialog is opened only on a loaded store. If the load throws, the handlers below log
        // it and no dialog opens; if the body goes away meanwhile, `go` turns false.
        if (!m_data->loaded()) {
            auto load = m_data->loadMeta(false);
            co_await load;
            go = bool(self);
        }
        if (go) {
            const BookingPageDialogs::Create create = BookingPageDialogs::current().create;
            auto dialog = create(this, m_data, customerId, std::nullopt);
            const bool created = co_await dialog;
            if (created && self)
                showBookingSnack(this, tr("已建立預約"));
        }
    } catch (const std::exception &e) {
        qCWarning(lcBookingsPage) << "creating a booking failed:" << e.what();
    } catch (...) {
        qCWarning(lcBookingsPage) << "creating a booking failed";
    }
    // Reached after success, cancelling and failure alike, because the handlers let no exception
    // out. Were the flag left set, serveCreateRequest() would turn away all later requests.
    if (self)
        m_creating = false;
}

// ---- page

BookingsPage::BookingsPage(WorkspaceController *ws, BookingSection section, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_section(section)
{
    m_host = new QWidget;
    auto *hostLayout = new QVBoxLayout(m_host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    m_guard = new CloudGuard(ws, navIcon(NavIcon::EventNote), tr("預約管理"),
                             {tr("顧客在 LINE 對話內選服務、人員／包廂與時段"), tr("課程名額、多人預約、每個資源各自的時段"),
                              tr("自訂預約表單：生日、需求、注意事項…"), tr("改期、取消、報到、未到紀錄與 CSV 匯出"),
                              tr("提醒顧客確認會到、完成後邀請評價")},
                             m_host, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &BookingsPage::startBodyWhenAllowed);
    // The workspace may already be allowed, in which case no change signal need follow, so the
    // first check is made directly.
    startBodyWhenAllowed();
}

WorkspaceController *BookingsPage::workspace() const { return m_ws.data(); }

// Runs on each workspace change, yet builds no second body while one exists. m_ws is tested before
// cloudGuardDecision() dereferences it.
void BookingsPage::startBodyWhenAllowed()
{
    // Without the shop's scope there is no store to show: nothing is built.
    if (m_body || !m_ws || cloudGuardDecision(*m_ws) != GuardView::page || !WorkspaceScope::of(m_ws.data()))
        return;
    m_body = new BookingsBody(m_ws, m_section, m_host);
    m_host->layout()->addWidget(m_body);
}

void BookingsPage::setSection(BookingSection section)
{
    if (section == m_section)
        return;
    // Recorded even without a body, so that one built later starts at the latest section.
    m_section = section;
    if (m_body)
        m_body->showSection(section);
}

OpenRequest &BookingsPage::openRequest() { return OpenRequests::booking(); }

OpenRequest &BookingsPage::createRequest() { return OpenRequests::bookingCreate(); }

void BookingsPage::openBooking(qint64 bookingId) { OpenRequests::openBooking(bookingId); }

void BookingsPage::createForCustomer(qint64 customerId)
{
    // The request is set before navigating: an existing body hears the change, and a body built by
    // the navigation finds it pending.
    OpenRequests::createBookingFor(customerId);
    AppNav::go(u"bookings.calendar"_s);
}

} // namespace tovalia

#include "moc_bookings_page.cpp"
