/*
 * Drives a ReportsController against a fake cloud service and checks which periods it asks for,
 * when it counts as loading and which answer it keeps. A test signs in, builds the controller with
 * a fixed clock and scripted prompts, starts it and waits for the loading to end before it reads
 * the report. Held answers are let go through release(), so a test decides the order in which they
 * arrive. The clock and the prompts belong to the test object, while the controller is a local
 * that is gone before cleanup() ends the workspace.
 */
#include "fake_reports.h"
#include "manual_clock.h"
#include "models/reports/reports_controller.h"
#include "workspace_fixture.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrlQuery>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

const QString kRoute = QString::fromLatin1(FakeReports::kRoute);

// Answers the custom picker as a test says and keeps the notices.
struct ScriptedPrompts : ReportsPrompts {
    std::optional<DateSpan> answer; // none: the user cancels
    int asked = 0;
    // The span the picker was last limited to, and below it the one it was opened with; both are
    // copied so that they can be compared after the call.
    DateSpan bounds;
    DateSpan current;
    QString help;
    QStringList notices;

    // Calls done before it returns, so a pick has already taken effect when pick() comes back. On
    // a cancel done is not called at all; there is no separate signal for it.
    void askPeriod(const DateSpan &b, const DateSpan &c, const QString &h, std::function<void(DateSpan)> done) override
    {
        ++asked;
        bounds = b;
        current = c;
        help = h;
        if (answer)
            done(*answer);
    }
    void notify(const QString &text) override { notices << text; }
};

} // namespace

// The reports page's state against the fake cloud service: the first load, the periods and the
// custom pick, numbered loads and failures.
class TestReportsController : public QObject, WorkspaceFixture {
    Q_OBJECT

    ManualClock today{QDateTime(QDate(2026, 3, 15), QTime(10, 0))}; // a Sunday, local time
    // Set anew by init(). Its holdFrom maps the first day of a period to the gate that holds the
    // answer for it.
    FakeReports *reports = nullptr;
    ScriptedPrompts prompts;

    // Builds the controller without starting it, so a test can look at the state before the first
    // load. The clock and the prompts are passed by address and outlive it as members of the test.
    std::unique_ptr<ReportsController> controller()
    {
        return std::make_unique<ReportsController>(ws.get(), api.get(), &today, &prompts);
    }

    // Signed in to the shop, with this month loaded.
    std::unique_ptr<ReportsController> loadedController()
    {
        signInTo(shopWorkspace());
        auto c = controller();
        c->start();
        // Null means that the load did not end in time, so callers check the pointer first. A load
        // that failed still counts as settled and returns the controller with its error.
        if (!settled(*c))
            return nullptr;
        return c;
    }

    // Waits for the loading to end, whether well or badly. It returns at once when nothing is
    // loading, so call it after the step that starts the load.
    static bool settled(ReportsController &c)
    {
        return waitUntil([&c] { return !c.loading(); });
    }

    // Releases a held report and waits until its answer has reached the console and been handled.
    bool release(const QString &gate, const QString &from)
    {
        bool answered = false;
        // Ends the connection when this function returns; without it the lambda would later write
        // to a local that is gone.
        QObject context;
        // Several answers may be on their way, so the reply is recognised by the "from" day in its
        // URL.
        QObject::connect(&nam, &QNetworkAccessManager::finished, &context, [&answered, from](QNetworkReply *reply) {
            answered = answered || QUrlQuery(reply->url()).queryItemValue(u"from"_s) == from;
        });
        // Released only after the connection is made, so that the end of the reply cannot be
        // missed.
        cloud->release(gate);
        const bool ok = waitUntil([&answered] { return answered; });
        // Lets what the finished reply has queued run, so callers see the controller after it has
        // dealt with the answer.
        QCoreApplication::processEvents();
        return ok;
    }

private Q_SLOTS:
    void init()
    {
        prompts = ScriptedPrompts();
        QVERIFY(startCloud());
        reports = FakeReports::serve(*cloud);
    }

    void cleanup() { endWorkspace(); }

    void loadsThisMonthOnceTheServiceIsReady()
    {
        signInTo(shopWorkspace());
        auto c = controller();
        // The period is set from the clock before start(): with today on 15 March, the month runs
        // from the 1st to today, not to the 31st.
        QCOMPARE(c->range(), ReportRange::month);
        QCOMPARE(reportSpanText(c->span()), u"2026/3/1 – 2026/3/15");
        c->start();
        QVERIFY(c->loading());
        QVERIFY(settled(*c));
        QCOMPARE(cloud->count(kRoute), 1);
        const RecordedRequest req = cloud->requestsFor(kRoute).first();
        QCOMPARE(req.queryValue(u"from"_s), u"2026-03-01");
        QCOMPARE(req.queryValue(u"to"_s), u"2026-03-15");
        QVERIFY(c->report());
        qint64 sum = 0;
        // Adds up the fifteen counts that the fake derives from the dates, so the expected total
        // needs no fixed number.
        for (QDate d(2026, 3, 1); d <= QDate(2026, 3, 15); d = d.addDays(1))
            sum += FakeReports::derivedCount(d);
        QCOMPARE(c->report()->total(), sum);
        QCOMPARE(c->report()->days(c->span().start, c->span().end).size(), 15);

        // Later changes of the workspace load nothing by themselves.
        await(ws->load());
        QCoreApplication::processEvents();
        QCOMPARE(cloud->count(kRoute), 1);
    }

    void waitsForADeployedServiceThatNeedsNoUpdate()
    {
        Json record = shopWorkspace();
        // The service runs but is older than the latest version, so the controller is not ready
        // and start() must send nothing.
        record["worker_version"] = "0.4.0";
        record["latest_worker_version"] = "0.9.0";
        signInTo(record);
        auto c = controller();
        c->start();
        QVERIFY(!c->ready());
        QVERIFY(!c->loading());
        QCOMPARE(cloud->count(kRoute), 0);
    }

    void presetsLoadTheirDays()
    {
        auto c = loadedController();
        QVERIFY(c);
        c->pick(ReportRange::lastMonth);
        QVERIFY(settled(*c));
        c->pick(ReportRange::week);
        QVERIFY(settled(*c));
        const QList<RecordedRequest> reqs = cloud->requestsFor(kRoute);
        // The first request is the one from loadedController(); the two picks follow at index 1
        // and 2.
        QCOMPARE(reqs.size(), 3);
        QCOMPARE(reqs[1].queryValue(u"from"_s), u"2026-02-01");
        QCOMPARE(reqs[1].queryValue(u"to"_s), u"2026-02-28");
        // The week starts on Monday, 9 March, and today is its Sunday, so here it has the full
        // seven days.
        QCOMPARE(reqs[2].queryValue(u"from"_s), u"2026-03-09");
        QCOMPARE(reqs[2].queryValue(u"to"_s), u"2026-03-15");
        QCOMPARE(c->span().dayCount(), 7);
        QCOMPARE(c->range(), ReportRange::week);
    }

    void aCustomPickIsCutTo366Days()
    {
        auto c = loadedController();
        QVERIFY(c);
        // 455 days with both ends counted: 365 in 2025 and 90 in 2026. The end also lies past
        // today, beyond the bounds given to the picker.
        prompts.answer = DateSpan{QDate(2025, 1, 1), QDate(2026, 3, 31)};
        c->pick(ReportRange::custom);
        QCOMPARE(prompts.asked, 1);
        QCOMPARE(prompts.help, u"選擇報表區間（最多 366 天）");
        QCOMPARE(prompts.bounds, (DateSpan{QDate(2023, 1, 1), QDate(2026, 3, 15)}));
        // The picker opens on the period shown at that moment, here the current month.
        QCOMPARE(prompts.current, (DateSpan{QDate(2026, 3, 1), QDate(2026, 3, 15)}));
        QCOMPARE(prompts.notices, QStringList{u"最多查詢 366 天，已自動縮短結束日"_s});
        QCOMPARE(c->range(), ReportRange::custom);
        // The start stays and the end moves: 2025 has 365 days, so day 366 is 1 January 2026.
        QCOMPARE(c->span(), (DateSpan{QDate(2025, 1, 1), QDate(2026, 1, 1)}));
        QVERIFY(settled(*c));
        QCOMPARE(cloud->requestsFor(kRoute).last().queryValue(u"to"_s), u"2026-01-01");

        // A pick that fits says nothing.
        prompts.answer = DateSpan{QDate(2026, 2, 1), QDate(2026, 2, 10)};
        c->pick(ReportRange::custom);
        // Still the one notice from the first pick.
        QCOMPARE(prompts.notices.size(), 1);
        QVERIFY(settled(*c));
    }

    void cancellingThePickerChangesNothing()
    {
        auto c = loadedController();
        QVERIFY(c);
        // Moves away from the default month first, so that a cancel which fell back to the default
        // would be noticed.
        c->pick(ReportRange::lastMonth);
        QVERIFY(settled(*c));
        const qint64 total = c->report()->total();
        QSignalSpy changed(c.get(), &ReportsController::changed);
        c->pick(ReportRange::custom);
        QCOMPARE(prompts.asked, 1);
        QCOMPARE(c->range(), ReportRange::lastMonth);
        QCOMPARE(c->span(), (DateSpan{QDate(2026, 2, 1), QDate(2026, 2, 28)}));
        QCOMPARE(c->report()->total(), total);
        QCOMPARE(changed.count(), 0);
        // The first load and last month; the cancelled pick added none.
        QCOMPARE(cloud->count(kRoute), 2);
    }

    void onlyTheLatestLoadApplies()
    {
        auto c = loadedController();
        QVERIFY(c);
        // Set after the first load, which also began on 1 March and would otherwise have been held
        // too.
        reports->holdFrom.insert(u"2026-03-09"_s, u"week"_s);
        reports->holdFrom.insert(u"2026-03-01"_s, u"month"_s);
        reports->holdFrom.insert(u"2026-02-01"_s, u"last"_s);
        c->pick(ReportRange::week);
        c->pick(ReportRange::month);
        c->pick(ReportRange::lastMonth);
        // The first load and the three picks. The older requests have reached the service as well,
        // so their answers really can come late.
        QVERIFY(waitUntil([this] { return cloud->count(kRoute) == 4; }));
        QVERIFY(release(u"month"_s, u"2026-03-01"_s));
        // The month's answer is out of date by now: it must neither end the loading nor become the
        // report.
        QVERIFY(c->loading());
        QVERIFY(release(u"last"_s, u"2026-02-01"_s));
        QVERIFY(!c->loading());
        const qint64 last = c->report()->total();
        // Checks that the report holds February's own figures and not those of an overtaken load.
        QCOMPARE(c->report()->days(QDate(2026, 2, 1), QDate(2026, 2, 28)).first().count,
                 FakeReports::derivedCount(QDate(2026, 2, 1)));
        // The week's answer arrives last and changes nothing.
        QSignalSpy changed(c.get(), &ReportsController::changed);
        QVERIFY(release(u"week"_s, u"2026-03-09"_s));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(c->report()->total(), last);
        QCOMPARE(c->range(), ReportRange::lastMonth);
    }

    void failuresKeepTheLastReport_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        // The kind travels as an int and is compared as one. A 404 reads as a service too old to
        // have reports, not as a general error.
        QTest::newRow("no reports yet") << 404 << u"not_found"_s << int(ReportFailure::Kind::outdated);
        QTest::newRow("forbidden") << 403 << u"forbidden"_s << int(ReportFailure::Kind::forbidden);
        QTest::newRow("server error") << 500 << u"error"_s << int(ReportFailure::Kind::other);
    }
    void failuresKeepTheLastReport()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, kind);
        auto c = loadedController();
        QVERIFY(c);
        QVERIFY(c->report());
        // Applies to one request; the second load below gets the fake's normal answer again.
        cloud->script(kRoute, FakeReply::error(status, code, u"出了點問題"_s));
        c->load();
        QVERIFY(!c->error()); // a load clears the error at its start
        QVERIFY(settled(*c));
        QVERIFY(c->error());
        QCOMPARE(int(c->error()->kind), kind);
        QVERIFY(c->report()); // the figures of the good load stay
        // Retrying the same period clears the failure.
        c->load();
        QVERIFY(settled(*c));
        QVERIFY(!c->error());
        const QList<RecordedRequest> reqs = cloud->requestsFor(kRoute);
        // load() without a new pick asks for the period already chosen, so the retry starts on the
        // same day as the first request.
        QCOMPARE(reqs.last().queryValue(u"from"_s), reqs.first().queryValue(u"from"_s));
    }

    void aFailedFirstLoadIsNotRetriedByItself()
    {
        cloud->script(kRoute, FakeReply::error(500, u"error"_s));
        auto c = loadedController();
        // The controller comes back although its load failed, because settled() waits for the end
        // and not for success.
        QVERIFY(c);
        QVERIFY(c->error());
        // Reloading the workspace is the kind of change that could set off another load. The count
        // below stays at one, so a retry is left to the user.
        await(ws->load());
        QCoreApplication::processEvents();
        QCOMPARE(cloud->count(kRoute), 1);
    }

    void aLateAnswerAfterTheControllerIsGoneIsDropped()
    {
        signInTo(shopWorkspace());
        reports->holdFrom.insert(u"2026-03-01"_s, u"month"_s);
        auto c = controller();
        c->start();
        // The request has to be at the service before the controller goes, or there would be no
        // late answer to drop.
        QVERIFY(waitUntil([this] { return cloud->count(kRoute) == 1; }));
        c.reset();
        // The network manager belongs to the fixture and outlives the controller, so the end of
        // the reply can still be seen here.
        QVERIFY(release(u"month"_s, u"2026-03-01"_s));
    }
};

// The controller needs an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestReportsController)
#include "tst_reports_controller.moc"
