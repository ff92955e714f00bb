// The state of the reports page: the chosen period, the last report, whether a load runs and how
// the last one failed. Loads are numbered; only the answer of the latest applies, and the loading
// state ends with it, so quick period changes never show an older period's figures. The first
// load starts once the shop's cloud service can answer, and only once; after that only the user
// loads again. Days are the computer's local calendar days from the injected clock.
#pragma once

#include "core/form_encoding.h"
#include "models/reports/reports_data.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace tovalia {

class Clock;
class WorkerApi;
class WorkspaceController;

// The questions the page asks the user for the controller.
class ReportsPrompts {
public:
    virtual ~ReportsPrompts() = default;
    // A custom period between bounds.start and bounds.end, starting on `current`, with the help
    // line `help`; `done` gets the confirmed days and is never called when the user cancels.
    virtual void askPeriod(const DateSpan &bounds, const DateSpan &current, const QString &help,
                           std::function<void(DateSpan)> done) = 0;
    // A one-line notice (a snack bar).
    virtual void notify(const QString &text) = 0;
};

class ReportsController : public QObject {
    Q_OBJECT
public:
    // `api` is the shop's client and `prompts` the page; both outlive the controller. Nothing
    // loads until `start`.
    ReportsController(WorkspaceController *ws, WorkerApi *api, const Clock *clock, ReportsPrompts *prompts,
                      QObject *parent = nullptr);

    WorkspaceController *workspace() const;
    ReportRange range() const { return m_range; }
    const DateSpan &span() const { return m_span; }
    const std::optional<Report> &report() const { return m_report; }
    const std::optional<ReportFailure> &error() const { return m_error; }
    bool loading() const { return m_loading; }
    int sequence() const { return m_sequence; }
    QDate today() const;
    // The cloud service can answer: the workspace is deployed and needs no update.
    bool ready() const;

    // Follows the workspace and tries the first load (the page calls it after its first frame).
    void start();
    // The first load, when nothing was loaded or asked for yet and the service is ready.
    void maybeFirstLoad();
    // Asks for the current period again.
    void load();
    // A preset applies its days and loads; `custom` asks for the days first.
    void pick(ReportRange range);
    // A confirmed custom period: cut to 366 days (with a notice when it was), applied and loaded.
    void applyCustomPick(QDate start, QDate end);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetch(int sequence, QueryPairs query);

    QPointer<WorkspaceController> m_ws;
    WorkerApi *m_api;
    const Clock *m_clock;
    ReportsPrompts *m_prompts;
    ReportRange m_range = ReportRange::month;
    DateSpan m_span;
    std::optional<Report> m_report;
    std::optional<ReportFailure> m_error;
    bool m_loading = false;
    bool m_started = false;
    int m_sequence = 0;
};

} // namespace tovalia
