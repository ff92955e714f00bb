/*
 * Keeps the roster's state and turns filter changes, paging and reports from the detail view into
 * list requests. Such an action alters the members first and then runs load(), which copies the
 * request's values, waits for the service and stores the reply only while it is still the newest
 * load. Views follow `changed` and read the state again; selection has a signal of its own. The
 * coroutines hold a QPointer to the controller and test it after waiting, because the controller
 * may be destroyed in the meantime.
 */
#include "models/customer/customer_roster_controller.h"

#include "core/clock.h"
#include "core/open_request.h"
#include "core/task_util.h"
#include "models/customer/customer_export.h"
#include "models/customer/customer_tag_store.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

Q_LOGGING_CATEGORY(lcRoster, "tovalia.customers.roster")

QString tr(const char *text) { return QCoreApplication::translate("CustomerRoster", text); }

} // namespace

QString nameOf(CustomerQuickSegment segment)
{
    switch (segment) {
    case CustomerQuickSegment::all:
        return u"all"_s;
    case CustomerQuickSegment::returning:
        return u"returning"_s;
    case CustomerQuickSegment::lapsed:
        return u"lapsed"_s;
    case CustomerQuickSegment::birthday:
        return u"birthday"_s;
    case CustomerQuickSegment::neverVisited:
        return u"neverVisited"_s;
    case CustomerQuickSegment::blocked:
        return u"blocked"_s;
    }
    // Reached only by a value outside the enum, which is then treated as no segment filter.
    return u"all"_s;
}

// Searches by nameOf, so both directions share one set of names. The comparison is exact:
// "Blocked" or an empty name gives none.
std::optional<CustomerQuickSegment> quickSegmentFromName(const QString &name)
{
    for (CustomerQuickSegment s : kCustomerQuickSegments)
        if (nameOf(s) == name)
            return s;
    return std::nullopt;
}

QString labelOf(CustomerQuickSegment segment)
{
    switch (segment) {
    case CustomerQuickSegment::all:
        return tr("全部");
    case CustomerQuickSegment::returning:
        return tr("回頭客");
    case CustomerQuickSegment::lapsed:
        return tr("超過 60 天沒來");
    case CustomerQuickSegment::birthday:
        return tr("本月壽星");
    case CustomerQuickSegment::neverVisited:
        return tr("未到過");
    case CustomerQuickSegment::blocked:
        return tr("封鎖");
    }
    return {};
}

// The conditions behind each pill. The visit and birthday segments ask for blocked customers too,
// so blocking a customer does not by itself take him out of them.
std::optional<CustomerSegment> segmentOf(CustomerQuickSegment segment)
{
    CustomerSegment s;
    switch (segment) {
    case CustomerQuickSegment::all:
        return std::nullopt;
    case CustomerQuickSegment::returning:
        s.minVisits = 2;
        s.includeBlocked = true;
        break;
    case CustomerQuickSegment::lapsed:
        s.lastVisitBeforeDays = 60;
        s.includeBlocked = true;
        break;
    case CustomerQuickSegment::birthday:
        // The marker goes out as the word "current", so no month is worked out here.
        s.birthdayMonth = CustomerSegment::kCurrentMonth;
        s.includeBlocked = true;
        break;
    case CustomerQuickSegment::neverVisited:
        s.neverVisited = true;
        s.includeBlocked = true;
        break;
    case CustomerQuickSegment::blocked:
        // includeBlocked can stay unset, because CustomerSegment::toJson writes "include_blocked"
        // for blockedOnly as well.
        s.blockedOnly = true;
        break;
    }
    return s;
}

CustomerRosterController::CustomerRosterController(CustomerApi api, OpenRequest *openRequest, CustomerTagStore *tags,
                                                   const Clock *clock, QObject *parent)
    : QObject(parent), m_api(api), m_request(openRequest), m_tags(tags), m_clock(clock)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &CustomerRosterController::onDebounce);
    // The writer captures the clock and not `this`, so a copy of it still works after the
    // controller has gone. The clock must last as long as such a copy may run.
    const Clock *c = m_clock ? m_clock : SystemClock::instance();
    m_hooks.writeCsv = [c](const QString &text) { return writeCustomerCsv(downloadsDir(), text, c->now()); };
}

// A load still waiting is not cancelled here; when its reply comes, it finds its QPointer null and
// ends.
CustomerRosterController::~CustomerRosterController() { m_debounce.stop(); }

void CustomerRosterController::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_request) {
        connect(m_request, &OpenRequest::changed, this, &CustomerRosterController::onOpenRequest);
        // An id set before the connection sends no further signal, so it is fetched by a queued
        // call, which runs once control is back in the event loop.
        if (m_request->pending())
            QTimer::singleShot(0, this, &CustomerRosterController::onOpenRequest);
    }
    startLoad(true);
    if (m_tags)
        startDetached(m_tags->load(m_api), "customer tags for the roster");
}

CustomerTagStore *CustomerRosterController::tagStore() const { return m_tags.data(); }

bool CustomerRosterController::filtered() const
{
    // Tests the query in force, not the text still waiting for the debounce; the sort does not
    // count as a filter.
    return !m_query.isEmpty() || m_tag.has_value() || m_segment != CustomerQuickSegment::all;
}

void CustomerRosterController::startLoad(bool keepOffset) { startDetached(load(keepOffset), "customer roster load"); }

// Failures end up in m_error and are not thrown, so a caller such as create() can await this and
// carry on whether or not the page arrived.
QCoro::Task<void> CustomerRosterController::load(bool keepOffset)
{
    QPointer<CustomerRosterController> self(this);
    // The number identifies this load. If a filter changes while it waits, load 5 finds
    // m_loadNumber at 6 and drops its reply; m_loading then stays true until load 6 clears it.
    const int number = ++m_loadNumber;
    if (!keepOffset)
        m_offset = 0;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();

    CustomerListQuery options;
    options.tag = m_tag.value_or(QString());
    options.segment = segmentOf(m_segment);
    options.sort = m_sort;
    options.offset = m_offset;
    // Locals live in the coroutine's frame, so the request and the code right after it need no
    // member of a controller that may be gone.
    const QString query = m_query;
    const bool blockedOnly = m_segment == CustomerQuickSegment::blocked;
    CustomerApi api = m_api;
    std::optional<CustomerPage> page;
    std::optional<QString> failure;
    try {
        auto task = api.list(kPageSize, query, options);
        page = co_await task;
    } catch (const std::exception &e) {
        failure = customerErrorText(e);
    } catch (...) {
        failure = customerErrorText(std::current_exception());
    }
    if (!self || number != m_loadNumber)
        co_return; // a newer load or the roster's end: this reply counts for nothing
    // A failure leaves the previous items and total in place beside the error text; an empty but
    // successful page replaces them.
    if (page) {
        QList<Customer> items = std::move(page->items);
        // Guarantees that this segment shows blocked customers only, whatever the service
        // returned.
        if (blockedOnly)
            items.removeIf([](const Customer &c) { return !c.blocked; });
        m_items = std::move(items);
        m_total = page->total;
    } else {
        m_error = failure;
    }
    m_loading = false;
    Q_EMIT changed();
}

void CustomerRosterController::onSearch(const QString &text)
{
    m_searchText = text;
    // Starting a running timer begins its interval again, so quick typing leads to one timeout,
    // after the last change.
    m_debounce.start();
    Q_EMIT changed();
}

void CustomerRosterController::onDebounce()
{
    // Also covers a direct call before the timeout: the waiting one is dropped and cannot follow
    // it.
    m_debounce.stop();
    const QString trimmed = m_searchText.trimmed();
    // Spaces typed around an unchanged query cost no request: " abc " after "abc" returns here.
    if (trimmed == m_query)
        return;
    m_query = trimmed;
    startLoad(false);
}

void CustomerRosterController::chooseSegment(CustomerQuickSegment segment)
{
    if (segment == m_segment)
        return;
    m_segment = segment;
    startLoad(false);
}

void CustomerRosterController::chooseTag(const std::optional<QString> &tag)
{
    m_tag = tag;
    startLoad(false);
}

void CustomerRosterController::chooseSort(CustomerSort sort)
{
    m_sort = sort;
    startLoad(false);
}

void CustomerRosterController::clearFilters()
{
    // The text and the query are emptied together, so should the view report its emptied field
    // after all, onDebounce finds no difference and loads nothing.
    m_debounce.stop();
    m_searchText.clear();
    m_query.clear();
    m_tag.reset();
    m_segment = CustomerQuickSegment::all;
    Q_EMIT searchCleared();
    startLoad(false);
}

void CustomerRosterController::retry() { startLoad(true); }

bool CustomerRosterController::canGoNext() const
{
    // Before the first successful load there are no rows and the total is 0, so there is no next
    // page. With 120 matches, offset 50 and 50 rows give 100 < 120, true; offset 100 and 20 rows
    // give 120 < 120, false.
    const qint64 rows = m_items ? m_items->size() : 0;
    return !m_loading && m_offset + rows < m_total;
}

bool CustomerRosterController::canGoPrevious() const { return !m_loading && m_offset >= 1; }

void CustomerRosterController::nextPage()
{
    if (!canGoNext())
        return;
    m_offset = std::min(m_offset + kPageSize, kMaxOffset);
    startLoad(true);
}

void CustomerRosterController::previousPage()
{
    if (!canGoPrevious())
        return;
    // The lower bound keeps the offset from going negative: from 30, a step of 50 back gives 0 and
    // not -20.
    m_offset = std::clamp(m_offset - kPageSize, qint64(0), kMaxOffset);
    startLoad(true);
}

void CustomerRosterController::refresh()
{
    if (canRefresh())
        startLoad(true);
}

void CustomerRosterController::select(std::optional<qint64> id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    Q_EMIT selectedChanged();
    Q_EMIT changed();
}

bool CustomerRosterController::escape()
{
    if (!m_selected)
        return false;
    select(std::nullopt);
    return true;
}

void CustomerRosterController::onOpenRequest()
{
    // Pending is tested again because a `changed` signal may have been handled before the call
    // queued by start() runs.
    if (!m_request || !m_request->pending())
        return;
    const std::optional<qint64> id = m_request->take();
    if (!id)
        return;
    if (m_selected == id) {
        // The same customer asked again: the view opens him afresh.
        m_selected.reset();
        // Announces an empty selection first; without the reset, select() would return early on
        // the same id and send no signal.
        Q_EMIT selectedChanged();
    }
    select(id);
}

void CustomerRosterController::onChanged(const Customer &customer)
{
    if (!m_items)
        return;
    // Replaces the row where it stands, without a reload, so it keeps its place even if the
    // current sort or filter would now move it.
    for (qsizetype i = 0; i < m_items->size(); ++i) {
        if ((*m_items)[i].id == customer.id) {
            QList<Customer> copy = *m_items;
            copy[i] = customer;
            m_items = std::move(copy);
            Q_EMIT changed();
            break;
        }
    }
    if (m_tags)
        m_tags->remember(customer.tags);
}

void CustomerRosterController::onDeleted(qint64 id)
{
    // The selection goes first, so the detail view is not left on a deleted customer while the
    // page reloads.
    if (m_selected == id)
        select(std::nullopt);
    startLoad(true);
}

QCoro::Task<void> CustomerRosterController::create()
{
    QPointer<CustomerRosterController> self(this);
    if (!m_hooks.createCustomer)
        co_return;
    std::optional<Customer> created;
    try {
        auto dialog = m_hooks.createCustomer();
        created = co_await dialog;
    } catch (const std::exception &e) {
        qCWarning(lcRoster) << "the create dialog failed:" << e.what();
    }
    if (!self || !created)
        co_return;
    if (m_hooks.snack)
        m_hooks.snack(tr("已建立顧客「") + created->label() + tr("」"), false, QString());
    // Selecting waits for the reload, so the new customer's row can already be on the page when he
    // is selected.
    auto reload = load(true);
    co_await reload;
    if (!self)
        co_return;
    // An id of 0 is what a record has by default, so there is nothing to open.
    if (created->id != 0)
        select(created->id);
}

QCoro::Task<void> CustomerRosterController::exportCsv()
{
    QPointer<CustomerRosterController> self(this);
    // One export at a time: a second call ends here until the flag is cleared at the end.
    if (m_exporting)
        co_return;
    m_exporting = true;
    Q_EMIT changed();
    // The writer goes on even if the roster goes meanwhile: a file already asked for is written.
    const std::function<NewFileResult(const QString &)> write = m_hooks.writeCsv;
    CustomerApi api = m_api;
    std::optional<QString> text;
    QString failure;
    try {
        auto task = api.exportCsv();
        text = co_await task;
    } catch (const std::exception &e) {
        failure = customerErrorText(e);
    } catch (...) {
        failure = customerErrorText(std::current_exception());
    }
    if (!text) {
        if (self && m_hooks.snack)
            m_hooks.snack(tr("匯出失敗：") + failure, true, QString());
    } else {
        NewFileResult written;
        // Preset so that a missing writer counts as a failed write and leads to the clipboard; a
        // real writer's result replaces it.
        written.error = tr("no writer");
        if (write)
            written = write(*text);
        if (!self)
            co_return;
        if (!written.error) {
            if (m_hooks.snack)
                m_hooks.snack(tr("已匯出到「下載」資料夾：") + fileNameOf(written.path), false, written.path);
        } else {
            qCWarning(lcRoster) << "the export could not be written:" << *written.error;
            bool copied = false;
            try {
                if (m_hooks.copyToClipboard) {
                    // The mark at the start serves the file; pasted text goes without it.
                    m_hooks.copyToClipboard(withoutByteOrderMark(*text));
                    copied = true;
                }
            } catch (...) {
                // A clipboard that failed is not reported; the export ends quietly.
            }
            // The dialog appears only after a copy that succeeded. It is awaited outside the try
            // block, and m_exporting stays true until it closes.
            if (copied && m_hooks.clipboardDialog) {
                auto dialog = m_hooks.clipboardDialog();
                co_await dialog;
            }
        }
    }
    if (!self)
        co_return;
    m_exporting = false;
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_customer_roster_controller.cpp"
