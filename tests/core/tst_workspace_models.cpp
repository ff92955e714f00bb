/*
 * Checks how workspace, quota and cloud-status records are read from JSON. Each test parses a
 * literal, hands it to a reader or a fromJson, and compares the fields of the record that comes
 * back. Three outcomes are kept apart: a usable value, possibly converted from text or trimmed;
 * none or a default for input the reader tolerates; and RecordFormatError for a member whose type
 * it refuses. The tests share no state, so they can run in any order or alone.
 */
#include "core/workspace_models.h"

#include <QtTest>
#include <limits>

using namespace tovalia;

namespace {

// The optional is dereferenced unchecked, so this is only for literals that are valid JSON.
Json parse(const char *text) { return *parseJson(QByteArray(text)); }

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data: such a slot fills the
// table for the slot it is named after, which then runs once per row.
class TestWorkspaceModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A JSON number may carry a fraction, but text must be a whole decimal number, with blanks and
    // a sign allowed around it. Everything else reads as none and not as zero.
    void intReader_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected"); // INT64_MIN: none
        // The sentinel keeps the column a plain qint64, at the price that no row can expect the
        // real minimum as a result.
        const qint64 none = std::numeric_limits<qint64>::min();
        QTest::newRow("integer") << QByteArray("12") << qint64(12);
        // The fraction is cut off, not floored: -7.9 gives -7, where flooring would give -8.
        QTest::newRow("real toward zero") << QByteArray("-7.9") << qint64(-7);
        QTest::newRow("text") << QByteArray(R"("12")") << qint64(12);
        QTest::newRow("text with blanks and sign") << QByteArray(R"(" +12 ")") << qint64(12);
        QTest::newRow("negative text") << QByteArray(R"("-3")") << qint64(-3);
        QTest::newRow("text with letter") << QByteArray(R"("12a")") << none;
        QTest::newRow("text decimal") << QByteArray(R"("1.5")") << none;
        QTest::newRow("empty text") << QByteArray(R"("")") << none;
        // qint64 ends near 9.2e18. Converting a larger double is undefined in C++, so the range
        // has to be checked before the cast.
        QTest::newRow("huge number") << QByteArray("1e300") << none;
        QTest::newRow("huge text") << QByteArray(R"("99999999999999999999")") << none;
        QTest::newRow("bool") << QByteArray("true") << none;
        QTest::newRow("null") << QByteArray("null") << none;
        QTest::newRow("list") << QByteArray("[1]") << none;
    }

    void intReader()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        const auto n = readInt(*parseJson(value));
        // Turns the sentinel back into "no value"; the other rows must match both presence and
        // number.
        if (expected == std::numeric_limits<qint64>::min())
            QVERIFY(!n);
        else
            QCOMPARE(n, std::optional<qint64>(expected));
    }

    // JSON text has no spelling for infinity or NaN, so these values are built directly instead of
    // through parse().
    void nonFiniteNumbersReadAsNone()
    {
        QVERIFY(!readInt(Json(std::numeric_limits<double>::infinity())));
        QVERIFY(!readInt(Json(std::numeric_limits<double>::quiet_NaN())));
        // The two readers differ here: readInt gives none for an infinite number, while
        // readTimestamp throws.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, readTimestamp(Json(std::numeric_limits<double>::infinity())));
    }

    // Seconds since the epoch, with fractions dropped (1.9 gives 1). Text and null read as none,
    // but a number too large for a date is an error.
    void timestampReader()
    {
        QCOMPARE(readTimestamp(Json(1.9))->toSecsSinceEpoch(), 1);
        // The result is in local time, so the tests compare seconds since the epoch, which do not
        // depend on the machine's time zone.
        QCOMPARE(readTimestamp(Json(1700000000))->timeSpec(), Qt::LocalTime);
        QVERIFY(!readTimestamp(Json("2025-01-01")));
        QVERIFY(!readTimestamp(Json()));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, readTimestamp(Json(1e300)));
    }

    // Missing members take defaults, an empty account id counts as none, and the role is trimmed
    // and lowercased: " Manager " becomes "manager".
    void workspaceDefaults()
    {
        const Workspace w = Workspace::fromJson(parse(R"({"id":"w1","cf_account_id":"","role":" Manager "})"));
        QCOMPARE(w.id, "w1");
        QCOMPARE(w.status, "draft");
        QVERIFY(!w.deployed());
        QVERIFY(!w.upgradeAvailable());
        QVERIFY(!w.upgradeRequired());
        QVERIFY(!w.cfAccountId);
        QCOMPARE(w.role, std::optional<QString>("manager"));
        QVERIFY(!w.lastRun);
        QVERIFY(!w.switching);

        // A role or account id of the wrong type is dropped silently, unlike the members listed in
        // workspaceWrongTypes_data, which throw.
        QVERIFY(!Workspace::fromJson(parse(R"({"role":3,"cf_account_id":7})")).role);
        QVERIFY(!Workspace::fromJson(parse(R"({"cf_account_id":7})")).cfAccountId);
    }

    // An upgrade is available when a deployed workspace has both versions and they differ, and
    // required when the major.minor parts differ too. 0.9.1 against 0.9.2 shares 0.9, so it is
    // only available; 0.8.5 against 0.9.0 is both.
    void workspaceUpgrades_data()
    {
        QTest::addColumn<QByteArray>("workspace");
        QTest::addColumn<bool>("available");
        QTest::addColumn<bool>("required");
        QTest::newRow("patch behind") << QByteArray(R"({"status":"deployed","worker_version":"0.9.1","latest_worker_version":"0.9.2"})")
                                      << true << false;
        QTest::newRow("minor behind") << QByteArray(R"({"status":"deployed","worker_version":"0.8.5","latest_worker_version":"0.9.0"})")
                                      << true << true;
        QTest::newRow("no latest") << QByteArray(R"({"status":"deployed","worker_version":"0.9.0","latest_worker_version":""})")
                                   << false << false;
        QTest::newRow("no worker version") << QByteArray(R"({"status":"deployed","latest_worker_version":"0.9.0"})") << false
                                           << false;
        // Versions are compared for difference, not order, so a worker newer than the latest
        // version is flagged as well.
        QTest::newRow("ahead counts as different") << QByteArray(R"({"status":"deployed","worker_version":"0.10.0","latest_worker_version":"0.9.0"})")
                                                   << true << true;
        // "09" and "9" are the same number but different text, so this counts as a changed minor
        // version.
        QTest::newRow("minor compared as text") << QByteArray(R"({"status":"deployed","worker_version":"0.09.1","latest_worker_version":"0.9.1"})")
                                                << true << true;
        QTest::newRow("not deployed") << QByteArray(R"({"status":"draft","worker_version":"0.8.5","latest_worker_version":"0.9.0"})")
                                      << false << false;
    }

    void workspaceUpgrades()
    {
        QFETCH(QByteArray, workspace);
        QFETCH(bool, available);
        QFETCH(bool, required);
        const Workspace w = Workspace::fromJson(*parseJson(workspace));
        QCOMPARE(w.upgradeAvailable(), available);
        QCOMPARE(w.upgradeRequired(), required);
    }

    void workspaceNested()
    {
        // In the raw string the backslashes of https:\/\/ reach the parser, which must turn the
        // escaped slashes into plain ones.
        const Workspace w = Workspace::fromJson(parse(R"({"status":"deployed","deployed_at":1700000000,
            "last_run":{"id":"r1","status":"succeeded"},
            "switching":{"from_worker_url":"https:\/\/old.example","from_account_name":"舊帳號","started_at":1700000100,
                         "from_worker_version":"0.8.0"},
            "timezone":"Asia/Taipei","resource_ids":[1,2]})"));
        QVERIFY(w.deployed());
        QCOMPARE(w.deployedAt->toSecsSinceEpoch(), 1700000000);
        QCOMPARE(w.lastRun->id, "r1");
        QCOMPARE(w.switching->fromWorkerUrl, "https://old.example");
        QCOMPARE(w.switching->fromAccountName, "舊帳號");
        QCOMPARE(w.switching->startedAt->toSecsSinceEpoch(), 1700000100);
        // A last_run that is not an object reads as no run. An object with a bad member inside
        // throws instead, as the "bad run" row shows.
        QVERIFY(!Workspace::fromJson(parse(R"({"last_run":"r1"})")).lastRun);
    }

    // Without a non-empty from_worker_url there is no switching record at all. Once the address is
    // there, a wrong type in another member is an error.
    void switchingNeedsAnAddress()
    {
        QVERIFY(!SwitchingInfo::fromJson(parse(R"({"from_worker_url":""})")));
        QVERIFY(!SwitchingInfo::fromJson(parse(R"({"from_account_name":"x"})")));
        QVERIFY(!SwitchingInfo::fromJson(parse(R"("x")")));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 SwitchingInfo::fromJson(parse(R"({"from_worker_url":"u","from_worker_version":1})")));
    }

    void workspaceWrongTypes_data()
    {
        QTest::addColumn<QByteArray>("workspace");
        // Builds one object per key, such as {"id":1}, and names the row after the key, so a
        // failure tells which member was accepted by mistake.
        for (const char *key : {"id", "shop_name", "status", "cf_account_name", "worker_url", "webhook_url",
                                "worker_version", "latest_worker_version", "timezone"})
            QTest::newRow(key) << (QByteArray("{\"") + key + "\":1}");
        QTest::newRow("bad run") << QByteArray(R"({"last_run":{"steps":5}})");
        QTest::newRow("bad switching") << QByteArray(R"({"switching":{"from_worker_url":"u","from_account_name":2}})");
        QTest::newRow("bad deployed_at") << QByteArray(R"({"deployed_at":1e300})");
    }

    void workspaceWrongTypes()
    {
        QFETCH(QByteArray, workspace);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, Workspace::fromJson(*parseJson(workspace)));
    }

    void statusCounts()
    {
        // The unread count inside inbox wins over the one beside it, so 3 is expected and not 9.
        // Counts follow the readInt rules: "12" gives 12 and 4.7 gives 4, while "x" leaves the
        // optional count empty.
        CloudStatus s = CloudStatus::fromJson(parse(R"({"inbox":{"unread":3,"manual_open":"2"},"unread":9,
            "conversations":"12","inbox_pending":4.7,"customers_total":120,"ai_misses_open":"x"})"));
        QVERIFY(s.ok);
        QVERIFY(!s.message);
        QCOMPARE(s.unread, 3);
        QCOMPARE(s.conversations, 12);
        QCOMPARE(s.inboxPending, 4);
        QCOMPARE(s.manualOpen, std::optional<qint64>(2));
        QCOMPARE(s.customersTotal, std::optional<qint64>(120));
        QVERIFY(!s.aiMissesOpen);
        QVERIFY(s.version.isEmpty());
        QVERIFY(!s.lineConfigured);

        // With no unread inside inbox, the outer 9 is used. An unreadable plain count such as
        // "12a" becomes 0, as it has no way to say none.
        s = CloudStatus::fromJson(parse(R"({"inbox":{"manual_open":1},"unread":9,"conversations":"12a"})"));
        QCOMPARE(s.unread, 9);
        QCOMPARE(s.conversations, 0);
        // An inbox that is not an object is skipped, and the outer count still applies.
        s = CloudStatus::fromJson(parse(R"({"inbox":"many","unread":9})"));
        QCOMPARE(s.unread, 9);
        QVERIFY(!s.manualOpen);
    }

    void statusMembers()
    {
        const CloudStatus s = CloudStatus::fromJson(parse(R"({"version":"0.12.1","line_configured":true,
            "heartbeats":{"cron":1700000000},"role":"Frontdesk","line_bot":{"display_name":"  小島咖啡 "},
            "today":{"bookings":"6","pending":2,"no_show":1},"setup":{"line":true}})"));
        QCOMPARE(s.version, "0.12.1");
        QVERIFY(s.lineConfigured);
        QCOMPARE(s.cronAt->toSecsSinceEpoch(), 1700000000);
        QCOMPARE(s.role, std::optional<QString>("frontdesk"));
        QCOMPARE(s.botName, std::optional<QString>("小島咖啡"));
        QCOMPARE(s.today->bookings, 6);
        QCOMPARE(s.today->pending, 2);
        QCOMPARE(s.today->noShow, 1);
        QCOMPARE(s.today->completed, 0);
        // The reply is kept in raw, so nested values such as setup.line stay reachable from there.
        QCOMPARE(s.raw["setup"]["line"], Json(true));

        // A name made only of blanks is empty after trimming and counts as none.
        QVERIFY(!CloudStatus::fromJson(parse(R"({"line_bot":{"display_name":"   "}})")).botName);
        // Only a real JSON true sets the flag; the text "true" does not.
        QVERIFY(!CloudStatus::fromJson(parse(R"({"line_configured":"true","today":[1]})")).lineConfigured);
        QVERIFY(!CloudStatus::fromJson(parse(R"({"today":[1]})")).today);
    }

    // These members are strict: a list for heartbeats throws although a list for today reads as
    // none, and ai.used refuses the text form that the counts accept.
    void statusWrongTypes()
    {
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, CloudStatus::fromJson(parse(R"({"version":12})")));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, CloudStatus::fromJson(parse(R"({"heartbeats":[1]})")));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, CloudStatus::fromJson(parse(R"({"ai":{"used":"5"}})")));
    }

    // Covers the difference between a null quota and a missing one, then the arithmetic of limit,
    // remaining and percent.
    void lineQuota()
    {
        CloudStatus s = CloudStatus::fromJson(parse(R"({"line_quota":null})"));
        QVERIFY(!s.lineQuota);
        // Both cases leave lineQuota empty; hasLineQuota alone tells that the member was present,
        // though null.
        QVERIFY(s.hasLineQuota);
        s = CloudStatus::fromJson(parse("{}"));
        QVERIFY(!s.lineQuota);
        QVERIFY(!s.hasLineQuota);

        // The type "none" overrides the limit of 500. A missing limit, as in the last check of
        // this group, means unlimited as well.
        auto q = LineQuota::fromJson(parse(R"({"type":"none","limit":500,"used":20})"));
        QVERIFY(q->unlimited);
        QVERIFY(!q->limit);
        QVERIFY(!q->remaining);
        QCOMPARE(q->percent(), 0.0);
        QVERIFY(LineQuota::fromJson(parse(R"({"used":20})"))->unlimited);

        // Using 620 of 500 must not show -120 left or 124 percent: remaining stops at 0 and
        // percent at 100.
        q = LineQuota::fromJson(parse(R"({"limit":500,"used":620})"));
        QCOMPARE(q->remaining, std::optional<qint64>(0));
        QCOMPARE(q->percent(), 100.0);
        // A remaining value in the reply wins over the computed one: 400 is kept, although 500 -
        // 125 is 375. The percentage still comes from used and limit, 125 / 500.
        q = LineQuota::fromJson(parse(R"({"limit":"500","used":125,"remaining":"400"})"));
        QCOMPARE(q->limit, std::optional<qint64>(500));
        QCOMPARE(q->remaining, std::optional<qint64>(400));
        QCOMPARE(q->percent(), 25.0);
        // A limit of zero must not be divided by, so the percentage is 0.
        q = LineQuota::fromJson(parse(R"({"limit":0,"used":3})"));
        QCOMPARE(q->percent(), 0.0);
        QVERIFY(!LineQuota::fromJson(Json("x")));
    }

    void aiQuota()
    {
        // A missing enabled reads as true and a missing provider as workers_ai, which does not
        // count as external.
        auto q = AiQuota::fromJson(parse(R"({"limit":0,"used":5})"));
        QCOMPARE(q->percent, 0.0);
        QCOMPARE(q->remaining, 0.0);
        QVERIFY(q->enabled);
        QCOMPARE(q->provider, "workers_ai");
        QVERIFY(!q->external());

        // A percent given in the reply is used, but capped at 100, and an empty provider falls
        // back like a missing one.
        q = AiQuota::fromJson(parse(R"({"percent":140,"provider":"","enabled":false,"degraded":true})"));
        QCOMPARE(q->percent, 100.0);
        QCOMPARE(q->provider, "workers_ai");
        QVERIFY(!q->enabled);
        QVERIFY(q->degraded);

        // Without a given percent it is computed: 50.5 / 200 is 25.25 percent, leaving 149.5.
        q = AiQuota::fromJson(parse(R"({"limit":200,"used":50.5,"provider":"gemini","model":"m",
            "ext_tokens_today":"1200","ext_limit":5000,"ext_degraded":true})"));
        QCOMPARE(q->percent, 25.25);
        QCOMPARE(q->remaining, 149.5);
        QVERIFY(q->external());
        QCOMPARE(q->model, "m");
        QCOMPARE(q->extTokensToday, std::optional<qint64>(1200));
        QCOMPARE(q->extLimit, std::optional<qint64>(5000));
        QVERIFY(q->extDegraded);

        // Infinity divided by infinity is NaN, which would slip through a plain cap at 100, so the
        // expected percentage is 0.
        Json huge = Json::object();
        huge["used"] = std::numeric_limits<double>::infinity();
        huge["limit"] = std::numeric_limits<double>::infinity();
        q = AiQuota::fromJson(huge);
        QCOMPARE(q->percent, 0.0);
        QVERIFY(!AiQuota::fromJson(Json::array()));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, AiQuota::fromJson(parse(R"({"model":1})")));
    }

    void substitute()
    {
        const CloudStatus s = CloudStatus::substitute(QStringLiteral("HTTP 503"));
        QVERIFY(!s.ok);
        QCOMPARE(s.message, std::optional<QString>("HTTP 503"));
        QVERIFY(s.version.isEmpty());
        QCOMPARE(s.unread, 0);
        QVERIFY(!s.hasLineQuota);
        QVERIFY(!s.ai && !s.today && !s.role && !s.botName && !s.customersTotal);
        QCOMPARE(s.raw, Json::object());
    }
};

// The records need no window system, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TestWorkspaceModels)
#include "tst_workspace_models.moc"
