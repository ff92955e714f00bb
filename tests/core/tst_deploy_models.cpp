/*
 * Feeds small JSON texts through the fromJson readers of DeployRun, DeployStep, CfAccount and
 * Workspace, then checks the fields and the answers derived from them. The cases draw the line
 * between input that falls back to a default, such as an absent or null member, and input that
 * makes the reading throw RecordFormatError. Where a slot has a twin ending in _data, Qt Test runs
 * the twin first and then calls the slot once per row, with QFETCH picking up the columns by name.
 * The slots share no state, so each can run alone.
 */
#include "core/workspace_models.h"
#include "core/deploy_models.h"

#include <QtTest>

using namespace tovalia;

namespace {

// The optional is dereferenced unchecked, so the text must be well-formed JSON. A typo in a
// literal is undefined behaviour here, not a failed check.
Json parse(const char *text) { return *parseJson(QByteArray(text)); }

} // namespace

class TestDeployModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void minimalRun()
    {
        // Only id and status are given; the other members must come out empty or unset without the
        // reading failing.
        const DeployRun run = DeployRun::fromJson(parse(R"({"id":"r1","status":"running"})"));
        QCOMPARE(run.id, "r1");
        QVERIFY(run.running());
        QVERIFY(run.error.isEmpty());
        QVERIFY(run.traceId.isEmpty());
        QVERIFY(run.steps.isEmpty());
        QCOMPARE(run.doneCount(), 0);
        QVERIFY(!run.helpUrl());
        QVERIFY(!run.createdAt);
        QVERIFY(!run.failed());
        QVERIFY(!run.succeeded());
    }

    void stepsKeepOrderAndDefaults()
    {
        // The five steps cover the combinations that matter: b failed without a help address, c
        // failed with one, d has one but is done, and e has nothing but its key.
        const DeployRun run = DeployRun::fromJson(parse(R"({"id":"r","status":"failed","steps":[
            {"key":"a","status":"done"},
            {"key":"b","status":"failed","detail":"x"},
            {"key":"c","status":"failed","help_url":"help-c"},
            {"key":"d","status":"done","help_url":"help-d"},
            {"key":"e"}]})"));
        QCOMPARE(run.steps.size(), 5);
        QCOMPARE(run.steps[4].key, "e");
        // A step without a status counts as not started yet, so it reads as "pending" rather than
        // as an empty text.
        QCOMPARE(run.steps[4].status, "pending");
        QVERIFY(!run.steps[4].helpUrl);
        // Steps a and d are done; the failed and pending ones add nothing.
        QCOMPARE(run.doneCount(), 2);
        // The first failed step with a help address, never a step that did not fail.
        QCOMPARE(run.helpUrl(), std::optional<QString>("help-c"));
        QVERIFY(run.failed());
    }

    void verificationWait_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<bool>("waits");
        // This row is the one that waits. Each row below changes one thing, the detail, the status
        // or the key, and that alone must turn the answer to false.
        QTest::newRow("pending with detail") << QByteArray(R"({"key":"verify","status":"pending","detail":"DNS"})") << true;
        QTest::newRow("pending without detail") << QByteArray(R"({"key":"verify","status":"pending","detail":""})") << false;
        QTest::newRow("running") << QByteArray(R"({"key":"verify","status":"running","detail":"DNS"})") << false;
        QTest::newRow("other key") << QByteArray(R"({"key":"worker","status":"pending","detail":"DNS"})") << false;
    }

    void verificationWait()
    {
        QFETCH(QByteArray, step);
        QFETCH(bool, waits);
        // A finished step stands first and the row's step is appended behind it, so the answer has
        // to come from looking through the list, not from its first entry.
        Json run = parse(R"({"id":"r","status":"running","steps":[{"key":"a","status":"done"}]})");
        run["steps"].push_back(*parseJson(step));
        QCOMPARE(DeployRun::fromJson(run).waitsOnVerification(), waits);
    }

    void createdAtIsANumberOnly()
    {
        // Digits in quotes are not converted. The time stays unset, and the reading does not
        // throw.
        QVERIFY(!DeployRun::fromJson(parse(R"({"created_at":"1700000000"})")).createdAt);
        // The fraction is cut off, not rounded: 1700000000.9 gives 1700000000, where rounding
        // would give 1700000001.
        const DeployRun run = DeployRun::fromJson(parse(R"({"created_at":1700000000.9})"));
        QCOMPARE(run.createdAt->toSecsSinceEpoch(), 1700000000);
        QCOMPARE(run.createdAt->timeSpec(), Qt::LocalTime);
    }

    void wrongTypesFailTheReading_data()
    {
        QTest::addColumn<QByteArray>("run");
        // Every row holds a single member, so the exception can come from nothing else: minimalRun
        // shows that missing members are accepted.
        QTest::newRow("id number") << QByteArray(R"({"id":5})");
        QTest::newRow("status bool") << QByteArray(R"({"status":true})");
        QTest::newRow("steps object") << QByteArray(R"({"steps":{}})");
        QTest::newRow("step not object") << QByteArray(R"({"steps":[1]})");
        QTest::newRow("step detail number") << QByteArray(R"({"steps":[{"detail":3}]})");
        QTest::newRow("step help_url list") << QByteArray(R"({"steps":[{"help_url":[]}]})");
        // This one has the right type but no date can hold it. It throws, unlike the quoted number
        // in createdAtIsANumberOnly, which reads as unset.
        QTest::newRow("created_at out of range") << QByteArray(R"({"created_at":1e300})");
    }

    void wrongTypesFailTheReading()
    {
        QFETCH(QByteArray, run);
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, DeployRun::fromJson(*parseJson(run)));
    }

    void nullMembersReadAsAbsent()
    {
        // An explicit null gives the same result as leaving the member out, including the
        // "pending" default of a step.
        const DeployRun run = DeployRun::fromJson(parse(R"({"id":null,"steps":null,"trace_id":null})"));
        QVERIFY(run.id.isEmpty());
        QVERIFY(run.steps.isEmpty());
        const DeployStep step = DeployStep::fromJson(parse(R"({"status":null,"help_url":null})"));
        QCOMPARE(step.status, "pending");
        QVERIFY(!step.helpUrl);
    }

    void cfAccountNumbers_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("oaMax");
        QTest::addColumn<qint64>("oaCount"); // -1: none

        // An account id may be a number and becomes text, whereas a numeric id in a DeployRun
        // throws. Without oa_max the limit is 5.
        QTest::newRow("numeric id, no max") << QByteArray(R"({"id":123456})") << "123456" << qint64(5) << qint64(-1);
        QTest::newRow("no id") << QByteArray(R"({"name":"x"})") << "" << qint64(5) << qint64(-1);
        QTest::newRow("max as text") << QByteArray(R"({"id":"a","oa_max":"7","oa_count":"2"})") << "a" << qint64(7) << qint64(2);
        // Numbers outside 1 to 99 are pulled to the nearer end: 0 becomes 1, and 150 in the next
        // row becomes 99.
        QTest::newRow("max 0") << QByteArray(R"({"id":"a","oa_max":0})") << "a" << qint64(1) << qint64(-1);
        QTest::newRow("max 150") << QByteArray(R"({"id":"a","oa_max":150})") << "a" << qint64(99) << qint64(-1);
        // Fractions are cut off: 6.8 gives 6 and 3.9 gives 3, where rounding would give 7 and 4.
        QTest::newRow("max 6.8") << QByteArray(R"({"id":"a","oa_max":6.8,"oa_count":3.9})") << "a" << qint64(6) << qint64(3);
        QTest::newRow("max text not integer") << QByteArray(R"({"id":"a","oa_max":"many","oa_count":"x"})") << "a"
                                             << qint64(5) << qint64(-1);
        // A value too large for an integer counts as unreadable and takes the default 5; it is not
        // pulled down to 99 as 150 is.
        QTest::newRow("max huge") << QByteArray(R"({"id":"a","oa_max":1e300})") << "a" << qint64(5) << qint64(-1);
    }

    void cfAccountNumbers()
    {
        QFETCH(QByteArray, account);
        QFETCH(QString, id);
        QFETCH(qint64, oaMax);
        QFETCH(qint64, oaCount);
        const CfAccount a = CfAccount::fromJson(*parseJson(account));
        QCOMPARE(a.id, id);
        QCOMPARE(a.oaMax, oaMax);
        // The -1 in the table stands for an unset count, since the column is a plain qint64 and
        // cannot be empty.
        QCOMPARE(a.oaCount, oaCount < 0 ? std::nullopt : std::optional<qint64>(oaCount));
    }

    void cfAccountNameMustBeText()
    {
        // The name is stricter than the numbers: a wrong type throws instead of falling back,
        // though null still reads as empty.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, CfAccount::fromJson(parse(R"({"id":"a","name":1})")));
        QCOMPARE(CfAccount::fromJson(parse(R"({"id":"a","name":null})")).name, "");
    }

    void cfAccountLabels()
    {
        const CfAccount some = CfAccount::fromJson(parse(R"({"id":"a","oa_count":3,"oa_max":5})"));
        QCOMPARE(some.countLabel(), std::optional<QString>("已有 3 個官方帳號（上限 5）"));
        const CfAccount full = CfAccount::fromJson(parse(R"({"id":"a","oa_count":5,"oa_max":5})"));
        QCOMPARE(full.fullLabel(), "已滿 5 個，請改用其他 Cloudflare 帳號");
        // With no count there is nothing to show, so the label is unset rather than claiming 0
        // accounts.
        QVERIFY(!CfAccount::fromJson(parse(R"({"id":"a"})")).countLabel());
    }

    void blockedAccounts()
    {
        // All three accounts share id and name, so the outcomes below differ through the count and
        // the other two arguments alone.
        const CfAccount full = CfAccount::fromJson(parse(R"({"id":"cf-1","name":"店","oa_count":5,"oa_max":5})"));
        const CfAccount room = CfAccount::fromJson(parse(R"({"id":"cf-1","name":"店","oa_count":3,"oa_max":5})"));
        const CfAccount uncounted = CfAccount::fromJson(parse(R"({"id":"cf-1","name":"店"})"));
        const Workspace deployed = Workspace::fromJson(parse(R"({"status":"deployed","cf_account_name":"店"})"));
        const Workspace draft = Workspace::fromJson(parse(R"({"status":"draft","cf_account_name":"店"})"));

        QVERIFY(!cfAccountBlocked(room, std::nullopt, nullptr));
        // An unknown count does not block, because nothing shows that the account is full.
        QVERIFY(!cfAccountBlocked(uncounted, std::nullopt, nullptr));
        QVERIFY(cfAccountBlocked(full, std::nullopt, nullptr));
        // The account that already holds this workspace's service.
        QVERIFY(!cfAccountBlocked(full, QStringLiteral("cf-1"), nullptr));
        // The known id cf-2 differs from cf-1, so the full account stays blocked even though the
        // deployed workspace carries the same account name.
        QVERIFY(cfAccountBlocked(full, QStringLiteral("cf-2"), &deployed));
        // The name decides only when no account id is known, and not for a draft.
        QVERIFY(!cfAccountBlocked(full, std::nullopt, &deployed));
        QVERIFY(cfAccountBlocked(full, std::nullopt, &draft));
    }
};

// Builds a main with a QCoreApplication, so the tests need no display. The .moc include after it
// is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDeployModels)
#include "tst_deploy_models.moc"
