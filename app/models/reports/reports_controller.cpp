/*
 * Decides which days the reports page asks for and keeps the outcome of the latest request.
 * Presets and confirmed picks set m_range and m_span, then go through load(), which numbers the
 * request and starts fetch() detached; fetch() stores a report or a failure and emits changed().
 * start() has to run before workspace changes can trigger the first load.
 */
#include "models/reports/reports_controller.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"tovalia::ReportsController"};

} // namespace

ReportsController::ReportsController(WorkspaceController *ws, WorkerApi *api, const Clock *clock,
                                     ReportsPrompts *prompts, QObject *parent)
    : QObject(parent), m_ws(ws), m_api(api), m_clock(clock ? clock : SystemClock::instance()), m_prompts(prompts)
{
    // Set in the body because today() reads m_clock, which the initialisers have filled by now.
    m_span = rangeFor(m_range, today());
}

WorkspaceController *ReportsController::workspace() const { return m_ws.data(); }

QDate ReportsController::today() const { return m_clock->now().toLocalTime().date(); }

bool ReportsController::ready() const
{
    if (!m_ws || !m_api)
        return false;
    const std::optional<Workspace> &w = m_ws->workspace();
    return w && w->deployed() && !w->upgradeRequired();
}

void ReportsController::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_ws)
        connect(m_ws, &WorkspaceController::changed, this, &ReportsController::maybeFirstLoad);
    maybeFirstLoad();
}

void ReportsController::maybeFirstLoad()
{
    // Once a load has begun, m_loading, m_report or m_error is set, so later workspace changes do
    // not load again through here.
    if (!m_report && !m_error && !m_loading && ready())
        load();
}

void ReportsController::load()
{
    if (!m_api)
        return;
    // Raising the number makes every request still under way stale; fetch() compares its own
    // number with it.
    const int sequence = ++m_sequence;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    QueryPairs query{{u"from"_s, m_span.start.toString(u"yyyy-MM-dd"_s)}, {u"to"_s, m_span.end.toString(u"yyyy-MM-dd"_s)}};
    startDetached(fetch(sequence, std::move(query)), "reports");
}

QCoro::Task<void> ReportsController::fetch(int sequence, QueryPairs query)
{
    QPointer<ReportsController> self(this);
    std::exception_ptr failure;
    Json reply;
    try {
        reply = co_await m_api->get(QStringLiteral("/v1/reports"), std::move(query));
    } catch (...) {
        failure = std::current_exception();
    }
    // The controller may be gone after the await, so self is tested before m_sequence is read. A
    // stale answer leaves m_loading alone, because that flag belongs to the newer request.
    if (!self || sequence != m_sequence)
        co_return;
    if (failure)
        m_error = ReportFailure::of(failure);
    else
        m_report = Report(std::move(reply));
    m_loading = false;
    Q_EMIT changed();
}

void ReportsController::pick(ReportRange range)
{
    if (range != ReportRange::custom) {
        m_range = range;
        m_span = rangeFor(range, today());
        load();
        return;
    }
    if (!m_prompts)
        return;
    // m_range and m_span stay as they are until the days are confirmed, so a cancelled prompt
    // changes nothing. The guarded pointer covers an answer that comes after the controller is
    // gone.
    QPointer<ReportsController> self(this);
    m_prompts->askPeriod(reportPickerBounds(today()), m_span, uiText("選擇報表區間（最多 366 天）"),
                         [self](DateSpan picked) {
                             if (self)
                                 self->applyCustomPick(picked.start, picked.end);
                         });
}

void ReportsController::applyCustomPick(QDate start, QDate end)
{
    if (!start.isValid() || !end.isValid())
        return;
    const CappedSpan capped = capReportSpan(start, end);
    m_range = ReportRange::custom;
    m_span = capped.span;
    if (capped.shortened && m_prompts)
        m_prompts->notify(uiText("最多查詢 366 天，已自動縮短結束日"));
    load();
}

} // namespace tovalia

#include "moc_reports_controller.cpp"
