// The decisions of the notification card: which form shows, whether the typed ids can be
// edited, the advanced section of typed ids and the count pill.
#include "models/settings/notify_recipients.h"
#include "models/settings/store_settings_edit.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

const QString kId = u"U0123456789abcdef0123456789abcdef"_s;

StoreSettingsEdit editOf(const QByteArray &document)
{
    StoreSettingsEdit edit;
    edit.apply(StoreSettings::fromJson(parse(document)));
    return edit;
}

} // namespace

class TestNotifyRecipients : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formByVersionAndDocument_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("staffVersion");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("staff");
        QTest::newRow("0.9.8") << R"({"notify": {}})"_ba << false << true << false;
        QTest::newRow("0.10.0") << R"({"notify": {}})"_ba << true << true << true;
        QTest::newRow("0.10.0 without notify") << R"({"shop": {}})"_ba << true << false << false;
    }
    void formByVersionAndDocument()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, staffVersion);
        QFETCH(bool, stored);
        QFETCH(bool, staff);
        const StoreSettingsEdit edit = editOf(document);
        QCOMPARE(notifyStored(edit), stored);
        QCOMPARE(notifyUsesStaff(edit, staffVersion), staff);
    }

    // Before the document arrives the staff form is what a new service shows.
    void noDocumentYet()
    {
        const StoreSettingsEdit edit;
        QVERIFY(notifyStored(edit));
        QVERIFY(notifyUsesStaff(edit, true));
        QVERIFY(!hasLegacyIds(edit));
    }

    // Saved ids or typed ones keep the section; both inputs emptied keep it until saved.
    void legacyIdsStayUntilSavedEmpty()
    {
        StoreSettingsEdit edit = editOf(R"({"notify": {"handoff_user_ids": "", "booking_user_ids": " "}})");
        QVERIFY(!hasLegacyIds(edit));
        edit.values().bookingUserIds = kId;
        QVERIFY(hasLegacyIds(edit));

        edit = editOf("{\"notify\": {\"handoff_user_ids\": \"" + kId.toUtf8() + "\", \"booking_user_ids\": \"\"}}");
        QVERIFY(hasLegacyIds(edit));
        edit.values().handoffUserIds.clear();
        QVERIFY(hasLegacyIds(edit));
        edit.applySaved(Json(), edit.diff(), edit.values());
        QVERIFY(!hasLegacyIds(edit));
    }

    // Expanded at first only after a refused save with a list that fails its check.
    void startsExpandedAfterARefusedSave()
    {
        StoreSettingsEdit edit = editOf(R"({"notify": {"handoff_user_ids": "", "booking_user_ids": ""}})");
        edit.values().handoffUserIds = u"U123"_s;
        QVERIFY(!legacyIdsStartExpanded(edit, false));
        QVERIFY(legacyIdsStartExpanded(edit, true));
        edit.values().handoffUserIds = kId;
        QVERIFY(!legacyIdsStartExpanded(edit, true));
    }

    void countPill()
    {
        QCOMPARE(staffCountPill(1).text, u"1 位員工"_s);
        QCOMPARE(staffCountPill(1).tone, StatusTone::success);
        QCOMPARE(staffCountPill(0).text, u"沒有人"_s);
        QCOMPARE(staffCountPill(0).tone, StatusTone::neutral);
    }
};

QTEST_GUILESS_MAIN(TestNotifyRecipients)
#include "tst_notify_recipients.moc"
