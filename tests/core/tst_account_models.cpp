/*
 * Feeds short JSON texts and version strings to the account parsers and compares the typed
 * results, with no server involved. Where a slot has a twin ending in _data, Qt runs the twin
 * first to fill a table, then runs the test once for each row, and QFETCH reads the columns by
 * name and type. Many cases give a value of the wrong type, out of range or absent, and pin the
 * fallback the parser must return instead of failing. The tests share no state, so one can be
 * changed or run alone.
 */
#include "core/account_models.h"
#include "core/api_exception.h"
#include "core/vendor_pages.h"
#include "core/versions.h"

#include <QtTest>

using namespace tovalia;

class TestAccountModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("numeric not text order") << "0.9.0" << "0.10.0" << -1;
        QTest::newRow("missing part is 0") << "1.2" << "1.2.0" << 0;
        QTest::newRow("fourth part ignored") << "1.2.3" << "1.2.3.9" << 0;
        QTest::newRow("leading letter") << "v1.2.3" << "1.2.3" << 0;
        QTest::newRow("beta suffix") << "1.2.3-beta" << "1.2.3" << 0;
        // The digits of a part are joined across other characters: "3-rc2" reads as 32, so the row
        // compares equal to 1.2.32.
        QTest::newRow("rc digits join") << "1.2.3-rc2" << "1.2.32" << 0;
        QTest::newRow("empty is 0.0.0") << "" << "0.0.0" << 0;
        // The result is the difference of the first parts that differ, here 5 - 2 = 3, so callers
        // may rely on its sign but not on it being 1 or -1.
        QTest::newRow("difference not sign") << "1.5.0" << "1.2.0" << 3;
    }
    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const int r = compareVersions(a, b);
        // An expected -1 stands for "less than" and only the sign is checked; the other rows must
        // match exactly.
        if (expected == -1)
            QVERIFY(r < 0);
        else
            QCOMPARE(r, expected);
    }

    void roles_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("role");
        QTest::newRow("missing") << QByteArray("null") << "owner";
        // The raw string holds the JSON quotes as well, so the parser sees a text with blanks
        // around it.
        QTest::newRow("blanks and case") << QByteArray(R"(" Manager ")") << "manager";
        QTest::newRow("frontdesk") << QByteArray(R"("frontdesk")") << "frontdesk";
        QTest::newRow("unknown text stays unknown") << QByteArray(R"("admin")") << "admin";
        QTest::newRow("not a text") << QByteArray("3") << "unknown";
    }
    void roles()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, role);
        QCOMPARE(normalizeRole(*parseJson(json)), role);
    }

    void intLists()
    {
        using L = QList<qint64>;
        // Blank and unreadable items are skipped instead of becoming 0, which would look like a
        // real id.
        QCOMPARE(parseIntList(Json("1, ,2,x, 3")), (L{1, 2, 3}));
        QCOMPARE(parseIntList(Json::array({4, "5", 6.9})), (L{4, 5, 6}));
        QCOMPARE(parseIntList(Json("   ")), L{});
        QCOMPARE(parseIntList(Json(7)), L{});
        // 1e300 does not fit a qint64 and a boolean is no number, so both are skipped and only the
        // text "8" is kept.
        QCOMPARE(parseIntList(*parseJson("[1e300, true, \"8\"]")), (L{8}));
    }

    void workspaceRef()
    {
        // The argument is pasted in as raw JSON, so "3" gives a number and R"("3")" a text. A slot
        // counts from 1: 0 and unreadable values give no slot.
        const auto slotOf = [](const char *json) {
            return WorkspaceRef::fromJson(*parseJson(QByteArray(R"({"id":"w","slot":)") + json + "}")).slot;
        };
        QCOMPARE(slotOf("3"), std::optional<int>(3));
        QCOMPARE(slotOf(R"("3")"), std::optional<int>(3));
        QCOMPARE(slotOf(R"("0")"), std::nullopt);
        QCOMPARE(slotOf("0"), std::nullopt);
        QCOMPARE(slotOf(R"("x")"), std::nullopt);
        QCOMPARE(slotOf("2.7"), std::optional<int>(2));
        QCOMPARE(slotOf("1e300"), std::nullopt);

        // One reply with many loose forms: a numeric id becomes text, is_owner outranks the role
        // "staff", a blank text counts as absent, 0.9 becomes "0.9" and 0 becomes false.
        const WorkspaceRef w = WorkspaceRef::fromJson(*parseJson(
            R"({"workspace_id":12,"is_owner":true,"role":"staff","cf_account_id":" ","worker_version":0.9,"deployed":0,"owner_name":"A"})"));
        QCOMPARE(w.id, QStringLiteral("12"));
        QCOMPARE(w.role, QStringLiteral("owner"));
        QVERIFY(w.isOwner());
        QCOMPARE(w.cfAccountId, std::nullopt);
        QCOMPARE(w.workerVersion, std::optional<QString>("0.9"));
        QCOMPARE(w.deployed, std::optional<bool>(false));

        // Equality leaves out ownerName, so the hash must leave it out too, or equal values would
        // land in different hash buckets. The slot does take part.
        WorkspaceRef other = w;
        other.ownerName = "B";
        QVERIFY(other == w);
        QCOMPARE(qHash(other), qHash(w));
        other.slot = 4;
        QVERIFY(!(other == w));
    }

    void lineAccounts()
    {
        // The fields are used, max and known. Here -2 is raised to 0 and 150 is cut to 99.
        LineAccounts l = LineAccounts::fromJson(*parseJson(R"({"max":150,"used":-2})"));
        QCOMPARE(l, (LineAccounts{0, 99, true}));
        l = LineAccounts::fromJson(*parseJson(R"({"max":" 5 ","used":"x"})"));
        QCOMPARE(l, (LineAccounts{1, 5, true}));
        QCOMPARE(LineAccounts::fromJson(Json()), (LineAccounts{1, 20, false}));
        // A max of 0 is raised to 1, and a used count too large to convert falls back to 1, as an
        // unreadable one does.
        QCOMPARE(LineAccounts::fromJson(*parseJson(R"({"max":0,"used":1e300})")), (LineAccounts{1, 1, true}));
    }

    void accountStatus()
    {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1000);
        // "device" is a text here instead of an object, so the device name stays empty and the
        // rest of the reply is still read.
        const AccountStatus s = AccountStatus::fromJson(
            *parseJson(R"({"user":{"email":"a@b","name":"N"},"device":"x","app":{"min_version":"1.0.0","download_mac":"https:\/\/d"}})"),
            at);
        QCOMPARE(s.email, QStringLiteral("a@b"));
        QCOMPARE(s.deviceName, QString());
        QCOMPARE(s.minVersion, QStringLiteral("1.0.0"));
        QCOMPARE(s.downloadMac, QStringLiteral("https://d"));
        QCOMPARE(s.checkedAt, at);
        QCOMPARE(s.accountUrl, QString());
    }

    // The member's page: the address the account server sent, else the website's page under the
    // account server's base; what is sent is passed on as it is (the opener refuses what is not
    // http or https).
    void accountPage_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("address");
        QTest::newRow("sent") << R"({"account_url":"https://vendor.example/me"})" << "https://acct.example/api"
                              << "https://vendor.example/me";
        // The query of the server address is dropped and the page name follows the path with a
        // single slash.
        QTest::newRow("none") << R"({})" << "https://acct.example/api/?x=1" << "https://acct.example/api/account.php";
        QTest::newRow("blank") << R"({"account_url":"  "})" << "https://acct.example" << "https://acct.example/account.php";
        QTest::newRow("not a text") << R"({"account_url":5})" << "https://acct.example" << "https://acct.example/account.php";
        // The raw string needs the delimiter j because its text contains a bracket followed by a
        // quote, which would end a plain R"( early.
        QTest::newRow("script") << R"j({"account_url":"javascript:alert(1)"})j" << "https://acct.example"
                                << "javascript:alert(1)";
    }

    void accountPage()
    {
        QFETCH(QString, reply);
        QFETCH(QString, server);
        QFETCH(QString, address);
        const AccountStatus s = AccountStatus::fromJson(*parseJson(reply.toUtf8()), QDateTime());
        QCOMPARE(accountPageAddress(s, QUrl(server)), address);
        QCOMPARE(vendorPageUrl(QUrl("https://vendor.example/app/"), "forgot.php"),
                 QUrl("https://vendor.example/app/forgot.php"));
    }

    void exceptionTexts()
    {
        // For known codes the text is chosen by the code and replaces the server's message "m",
        // even with status 200.
        QCOMPARE(ApiException("forbidden", "m", 200).toString(), QStringLiteral("你的帳號沒有這個權限"));
        QCOMPARE(ApiException("worker_outdated", "m", 426).toString(),
                 QStringLiteral("店家的雲端客服需要更新到 0.5.0，請通知老闆更新"));
        // "Retired" needs both the code and status 410; with 409 the server's own message is
        // shown.
        QVERIFY(ApiException("retired", "m", 410).isRetired());
        QVERIFY(!ApiException("retired", "m", 409).isRetired());
        QCOMPARE(ApiException("retired", "m", 409).toString(), QStringLiteral("m"));
        // A 401 ends the session for a code such as "x" but not for "auth", which the sign-in
        // controller's tests depend on too.
        QVERIFY(ApiException("x", "m", 401).isSessionInvalid());
        QVERIFY(!ApiException("auth", "m", 401).isSessionInvalid());
    }
};

QTEST_GUILESS_MAIN(TestAccountModels)
#include "tst_account_models.moc"
