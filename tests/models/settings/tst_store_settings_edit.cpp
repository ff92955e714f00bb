// The store settings editor's edit state: what counts as a change, the body a save sends, the
// field checks, and how a save's outcome becomes the new server state.
#include "models/settings/store_settings_edit.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kCurrent = R"({
  "shop": {"name": "小島咖啡", "phone": "02-1234-5678", "address": "台北市", "map_url": "",
           "visible": {"name": true, "phone": true, "address": true, "map_url": true, "hours": true}},
  "auto_reply": {"enabled": true, "greeting": "歡迎", "handoff_message": "稍等", "fallback_message": "抱歉",
                 "skip_keywords": ["抽獎"]},
  "notify": {"handoff_user_ids": "", "booking_user_ids": "", "notify_resource": true, "ai_alert": true},
  "inbox": {"auto_close_hours": 6, "mode": "keep"},
  "ai": {"model": "x"}
})";

StoreSettingsEdit loaded(const QByteArray &document = kCurrent)
{
    StoreSettingsEdit edit;
    edit.apply(StoreSettings::fromJson(parse(document)));
    return edit;
}

} // namespace

class TestStoreSettingsEdit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Normalised values never count as changes; an edit and its undoing leave the editor clean.
    void dirtyFollowsTheSavedValues()
    {
        StoreSettingsEdit edit = loaded();
        QVERIFY(!edit.dirty());
        edit.values().name = u"小島咖啡 "_s;
        QVERIFY(!edit.dirty());
        edit.values().name = u"小島咖啡x"_s;
        QVERIFY(edit.dirty());
        edit.values().name = u"小島咖啡"_s;
        QVERIFY(!edit.dirty());
        edit.values().keywords.append(u"折扣"_s);
        QVERIFY(edit.dirty());
        QVERIFY(edit.diff().contains("auto_reply"));
    }

    // The phone and one switch changed: the whole "shop" section alone, with all five flags.
    void saveSendsTheChangedSectionWhole()
    {
        StoreSettingsEdit edit = loaded();
        edit.values().phone = u"02-9999"_s;
        edit.values().visibility.mapUrl = false;
        QCOMPARE(edit.diff(), parse(R"({"shop": {"name": "小島咖啡", "phone": "02-9999", "address": "台北市",
            "map_url": "", "visible": {"name": true, "phone": true, "address": true, "map_url": false,
            "hours": true}}})"));
    }

    // Only the auto-close changed: "inbox" with its other keys as stored.
    void autoCloseSendsTheStoredInbox()
    {
        StoreSettingsEdit edit = loaded();
        QCOMPARE(edit.values().autoCloseHours, 6);
        QCOMPARE(edit.savedAutoCloseHours(), 6);
        edit.values().autoCloseHours = 0;
        QCOMPARE(edit.diff(), parse(R"({"inbox": {"auto_close_hours": 0, "mode": "keep"}})"));

        // A service without "inbox" never gets one; the default stands.
        StoreSettingsEdit old = loaded(R"({"shop": {"name": "a"}})");
        QCOMPARE(old.values().autoCloseHours, 12);
        old.values().autoCloseHours = 3;
        QVERIFY(!old.dirty());
    }

    void autoCloseOutOfRangeReadsAsDefault_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("hours");
        QTest::newRow("whole part") << QByteArray("24.9") << 24;
        QTest::newRow("too large") << QByteArray("1e300") << 12;
        QTest::newRow("huge integer") << QByteArray("99999999999") << 12;
        QTest::newRow("text") << QByteArray("\"6\"") << 12;
    }
    void autoCloseOutOfRangeReadsAsDefault()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, hours);
        StoreSettingsEdit edit = loaded("{\"inbox\": {\"auto_close_hours\": " + value + "}}");
        QCOMPARE(edit.values().autoCloseHours, hours);
    }

    void mapLinkCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("shownWhileTyping");
        QTest::newRow("empty") << QString() << false << false;
        QTest::newRow("seven without scheme") << u"maps.ab"_s << true << false;
        QTest::newRow("nine without scheme") << u"maps.abcd"_s << true << true;
        QTest::newRow("http") << u"http://x.y"_s << false << false;
        QTest::newRow("https, trimmed") << u"  https://maps.app/x "_s << false << false;
    }
    void mapLinkCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, error);
        QFETCH(bool, shownWhileTyping);
        QCOMPARE(StoreSettingsEdit::mapUrlError(text).has_value(), error);
        QCOMPARE(StoreSettingsEdit::mapUrlErrorShown(text, false), shownWhileTyping);
        QCOMPARE(StoreSettingsEdit::mapUrlErrorShown(text, true), error);
        StoreSettingsEdit edit = loaded();
        edit.values().mapUrl = text;
        QCOMPARE(edit.valid(), !error);
    }

    void invalidRecipientListFailsTheCheck()
    {
        StoreSettingsEdit edit = loaded();
        edit.values().bookingUserIds = u"not-an-id"_s;
        QVERIFY(!edit.valid());
    }

    void phoneKeepsItsCharacters()
    {
        QCOMPARE(shopPhoneCharacters(u"02-abc(1)#2"_s), u"02-(1)#2"_s);
        QCOMPARE(shopPhoneCharacters(u"+886 2 1234"_s), u"+886 2 1234"_s);
    }

    // A reply without a document: the last document with the body merged in, clean, and the
    // older service's tests now see what the console wrote.
    void savedWithoutDocumentMergesTheBody()
    {
        StoreSettingsEdit edit = loaded(R"({"shop": {"name": "老店"}, "ai": {"model": "x"}})");
        QVERIFY(!edit.settings()->supportsShopHours());
        edit.values().phone = u"02"_s;
        const Json body = edit.diff();
        edit.applySaved(Json(), body, edit.values());
        QVERIFY(!edit.dirty());
        QCOMPARE(edit.values().phone, u"02"_s);
        QVERIFY(edit.settings()->supportsShopHours());
        QCOMPARE(edit.settings()->raw["ai"], parse(R"({"model": "x"})"));
    }

    // What was typed after the save began stays and keeps the editor dirty; nothing unsent is
    // taken as saved.
    void editsDuringTheSaveStay()
    {
        StoreSettingsEdit edit = loaded();
        edit.values().phone = u"02-1"_s;
        const Json body = edit.diff();
        const StoreEditValues sent = edit.values();
        edit.values().name = u"小島咖啡 本店"_s;
        edit.values().visibility.hours = false;
        edit.applySaved(Json(), body, sent);
        QCOMPARE(edit.values().name, u"小島咖啡 本店"_s);
        QCOMPARE(edit.values().phone, u"02-1"_s);
        QCOMPARE(edit.settings()->shop.name, u"小島咖啡"_s);
        QCOMPARE(edit.settings()->shop.phone, u"02-1"_s);
        QVERIFY(edit.dirty());
        QCOMPARE(edit.diff()["shop"]["name"], Json("小島咖啡 本店"));
        QCOMPARE(edit.diff()["shop"]["visible"]["hours"], Json(false));

        // With the reply's document, the same.
        StoreSettingsEdit other = loaded();
        other.values().phone = u"03"_s;
        const StoreEditValues sent2 = other.values();
        other.values().address = u"新竹"_s;
        Json reply = parse(kCurrent);
        reply["shop"]["phone"] = "03";
        other.applySaved(reply, Json::object(), sent2);
        QCOMPARE(other.values().address, u"新竹"_s);
        QCOMPARE(other.settings()->shop.address, u"台北市"_s);
        QCOMPARE(other.diff().size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestStoreSettingsEdit)
#include "tst_store_settings_edit.moc"
