// What the service editor decides without a window: the state it takes from a service, the
// record it sends and compares, its problems and error line, and the texts of its gap box,
// interval chips, number checks and question choice.
#include "models/catalogue/service_editor_state.h"
#include "models/catalogue/service_extras.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// An empty id stands for a resource that cannot be referred to in a request. The ordering tests
// mix one in to show that it is skipped.
Resource resource(std::optional<qint64> id)
{
    Resource r;
    r.id = id;
    r.name = u"R"_s;
    return r;
}

// The key doubles as the label, so a test can name a question with one letter.
BookingFormField question(const QString &key)
{
    BookingFormField f;
    f.key = key;
    f.label = key;
    return f;
}

} // namespace

// Most tests follow the page's path: `ServiceEditorState::from` reads a record or the shop's
// settings, a test changes the state, and `serviceDraftBase` or `serviceDraft` turns it back into
// a record. That record is compared either as JSON, for what is sent, or through `serviceSig`,
// which decides whether there is a change to save.
class TestServiceEditorState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newServiceStartsFromTheShop()
    {
        // Values the other tests do not use, so a match below shows that the texts came from these
        // settings.
        BookingSettings shop;
        shop.minNoticeMinutes = 90;
        shop.maxDaysAhead = 21;
        const ServiceEditorState s = ServiceEditorState::from(std::nullopt, shop);
        QVERIFY(!s.saved);
        QCOMPARE(s.duration, 60);
        QCOMPARE(s.interval, 30);
        QVERIFY(s.useShopLimits);
        // The fields carry the shop's numbers even while the shop's limits apply. They are a
        // starting point for typing, and the draft must not send them until `useShopLimits` is
        // off.
        QCOMPARE(s.notice, u"90"_s);
        QCOMPARE(s.maxDays, u"21"_s);
        QVERIFY(!s.formKeys);
        QVERIFY(s.active);
        // Nothing typed: an empty price goes as 0, the limits stay the shop's.
        const Json sent = serviceDraftBase(s, {}).toJson();
        QCOMPARE(dumped(sent["price"]), u"0"_s);
        QVERIFY(sent["min_notice_minutes"].is_null() && sent["max_days_ahead"].is_null());
        QVERIFY(sent["form_field_keys"].is_null());
    }

    void oneStoredLimitTurnsTheShopLimitsOff()
    {
        // The stored record has a maximum of days but no minimum notice, and an end date that
        // cannot be read. The missing notice is filled from the settings as 60, and the bad date
        // becomes an empty one while the good start date stays.
        const Service stored = Service::fromJson(parse(R"({"id":4,"name":"洗剪","max_days_ahead":14,
            "window_from":"2026-07-10","window_to":"bad"})"));
        const ServiceEditorState s = ServiceEditorState::from(stored, BookingSettings{});
        QVERIFY(!s.useShopLimits);
        QCOMPARE(s.notice, u"60"_s);
        QCOMPARE(s.maxDays, u"14"_s);
        QVERIFY(s.windowFrom && !s.windowTo);
        const Service draft = serviceDraftBase(s, {});
        QCOMPARE(draft.minNoticeMinutes, 60);
        QCOMPARE(draft.maxDaysAhead, 14);
        QCOMPARE(draft.windowFrom, u"2026-07-10"_s);
        // The shop's notice is now the service's own: the page opens with a change to save.
        QVERIFY(serviceSig(draft) != serviceSig(stored));
    }

    void untouchedServiceReadsUnchanged()
    {
        // Sets many fields to values of their own, so that one lost or altered on the way through
        // the state and the extras shows up in the signature.
        const Service stored = Service::fromJson(parse(R"({"id":3,"name":"拉花","resource_mode":"choose",
            "resource_ids":[2,1],"min_notice_minutes":120,"max_days_ahead":10,"approval":"manual","ask_phone":false,
            "form_field_keys":["a"],"sort":20,"variants":[{"id":5,"name":"A","duration_min":60,"price":500}],
            "addon_ids":[9],"staff_adjust":{"2":{"price":100,"minutes":0},"1":{"price":0,"minutes":15}}})"));
        const QList<Resource> resources{resource(1), resource(2), resource(std::nullopt)};
        const ServiceEditorState s = ServiceEditorState::from(stored, BookingSettings{});
        // Built from the same record as the state. The variants, add-ons and staff adjustments
        // reach the draft from here, not from `ServiceEditorState`.
        ServiceExtrasController extras(stored);
        const Service draft = serviceDraft(s, resources, extras, {}, true);
        // The store's order of resources, not the stored one, is what the page sends.
        QCOMPARE(draft.resourceIds, (QList<qint64>{1, 2}));
        // The order of the ids is the single difference allowed for. Anything else the round trip
        // changed would make the signatures differ.
        Service reordered = stored;
        reordered.resourceIds = {1, 2};
        QCOMPARE(serviceSig(draft), serviceSig(reordered));
    }

    void resourcesByModeAndDeletedIds()
    {
        ServiceEditorState s = ServiceEditorState::from(std::nullopt, BookingSettings{});
        // 99 belongs to no resource in the list below, as happens when one is deleted after it was
        // chosen. The ids are picked by walking the list, so 7, 1, 99 comes out as 1, 7.
        s.resources = {7, 1, 99};
        s.mode = ResourceMode::autoAssign;
        const QList<Resource> resources{resource(1), resource(std::nullopt), resource(7)};
        QCOMPARE(resourceIdsOrdered(s.resources, resources), (QList<qint64>{1, 7}));
        QCOMPARE(dumped(serviceDraftBase(s, resources).toJson()["resource_ids"]), u"[1,7]"_s);
        // Without resources the ids stay chosen in the state but go as an empty list.
        s.mode = ResourceMode::none;
        ServiceExtrasController extras;
        const Json sent = serviceDraft(s, resources, extras, {}, true).toJson();
        QCOMPARE(dumped(sent["resource_ids"]), u"[]"_s);
        QCOMPARE(dumped(sent["staff_adjust"]), u"{}"_s);
        // Still three, 99 included: building a draft does not prune the choice, so switching the
        // mode back brings the resources back.
        QCOMPARE(s.resources.size(), 3);
    }

    void extrasOnlyWithTheNewerCloud()
    {
        const ServiceEditorState fresh = ServiceEditorState::from(std::nullopt, BookingSettings{});
        ServiceExtrasController extras;
        // The last argument says whether the cloud knows the extras. When it is false the key is
        // absent altogether, which differs from sending an empty list.
        QVERIFY(!serviceDraft(fresh, {}, extras, {}, false).toJson().contains("variants"));
        // A new service on a newer cloud sends its (empty) extras.
        QCOMPARE(dumped(serviceDraft(fresh, {}, extras, {}, true).toJson()["variants"]), u"[]"_s);
        // A stored service that never carried extras leaves them out while none are added.
        const Service plain = Service::fromJson(parse(R"({"id":1,"name":"A"})"));
        ServiceExtrasController none(plain);
        QVERIFY(!serviceDraft(ServiceEditorState::from(plain, {}), {}, none, {}, true).toJson().contains("addon_ids"));
    }

    void questionKeysOnTheWire_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("sent");
        // Null and an empty list mean opposite things on the wire: null asks every question, the
        // empty list asks none. Code that treats an empty list as unset would turn "none" into
        // "all".
        QTest::newRow("all") << int(QuestionChoice::all) << u"null"_s;
        QTest::newRow("none") << int(QuestionChoice::none) << u"[]"_s;
        QTest::newRow("custom") << int(QuestionChoice::custom) << u"[\"a\",\"b\"]"_s;
    }
    void questionKeysOnTheWire()
    {
        QFETCH(int, choice);
        QFETCH(QString, sent);
        ServiceEditorState s = ServiceEditorState::from(std::nullopt, BookingSettings{});
        const QList<BookingFormField> fields{question(u"a"_s), question(u"b"_s)};
        // The row holds the choice as an int because that type needs no registration with the
        // test's data table; it is cast back here.
        s.formKeys = applyQuestionChoice(s.formKeys, QuestionChoice(choice), fields);
        QCOMPARE(dumped(serviceDraftBase(s, {}).toJson()["form_field_keys"]), sent);
    }

    void questionChoice()
    {
        const QList<BookingFormField> fields{question(u"a"_s), question(u"b"_s), question(u"c"_s)};
        // Custom from all ticks every question; a list in place is kept.
        QCOMPARE(applyQuestionChoice(std::nullopt, QuestionChoice::custom, fields), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(applyQuestionChoice(QStringList{u"c"_s}, QuestionChoice::custom, fields), QStringList{u"c"_s});
        // Ticking writes the questions' order and drops keys of questions gone.
        QStringList keys = toggleQuestion(QStringList{u"c"_s, u"gone"_s}, fields, u"a"_s, true);
        QCOMPARE(keys, (QStringList{u"a"_s, u"c"_s}));
        QCOMPARE(questionSummary(keys, fields), u"只詢問勾選的 2 個問題；之後新增的問題需要回來勾選。"_s);
        keys = toggleQuestion(keys, fields, u"a"_s, false);
        // Unticking the last question leaves an empty list, not a missing one. The choice
        // therefore reads as none and does not jump back to all.
        keys = toggleQuestion(keys, fields, u"c"_s, false);
        QVERIFY(keys.isEmpty());
        QCOMPARE(questionChoiceOf(keys), QuestionChoice::none);
        QCOMPARE(questionSummary(keys, fields), u"不詢問任何自訂問題。"_s);
        QCOMPARE(questionSummary(std::nullopt, fields), u"詢問全部 3 個問題；之後新增的問題也會自動詢問。"_s);
    }

    void problemsAndTheErrorLine()
    {
        ServiceProblemInput in;
        // Three independent problems at once: no resource chosen, an end date nine days before the
        // start, and one from the extras. The expected list fixes their order.
        in.mode = ResourceMode::autoAssign;
        in.noResources = true;
        in.windowFrom = QDateTime(QDate(2026, 7, 10), QTime(0, 0), Qt::UTC);
        in.windowTo = QDateTime(QDate(2026, 7, 1), QTime(0, 0), Qt::UTC);
        // `schedulesActive` is not set in this first case, so the message is left out of the
        // expected list. The second case sets it and expects the message.
        in.scheduleMessages = {u"週期規則 1：重疊"_s};
        in.extrasProblems = {u"方案 1：請輸入名稱"_s};
        QStringList problems = serviceEditorProblems(in);
        QCOMPARE(problems, (QStringList{u"「自動安排資源」需要至少選一個資源"_s, u"可預約期間的結束日早於開始日"_s,
                                        u"方案 1：請輸入名稱"_s}));
        // The first argument tells whether the fields are valid. True leaves just the list of
        // problems; false adds the sentence about the fields marked in red, which stands alone
        // when there are no problems.
        QCOMPARE(serviceSaveRefusal(true, problems.mid(0, 1)), u"請修正：\n・「自動安排資源」需要至少選一個資源"_s);
        QCOMPARE(serviceSaveRefusal(false, {}), u"請檢查標示紅字的欄位。"_s);
        // The badge depends on words found in the problems: 「方案」 occurs in the third one, 「加價」 in
        // none.
        QCOMPARE(problemBadge(problems, {u"方案"_s}), u"有錯誤"_s);
        QCOMPARE(problemBadge(problems, {u"加價"_s}), QString());

        // Mode none with an empty schedule, and the own schedule's checks while it is in use.
        in = {};
        in.schedulesActive = true;
        in.scheduleMessages = {u"週期規則 1：重疊"_s};
        QCOMPARE(serviceEditorProblems(in), (QStringList{u"「直接預約服務」需要設定可預約時段"_s, u"週期規則 1：重疊"_s}));
        // A schedule that failed to load is not looked at.
        in.scheduleReady = false;
        // Not ready silences both messages at once, the missing hours and the overlap, because an
        // unread schedule cannot be told from an empty one.
        QVERIFY(serviceEditorProblems(in).isEmpty());
    }

    void gapTexts_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("t1");
        QTest::addColumn<QString>("t2");
        // 10:00 plus 60 minutes and a buffer of 15 is occupied until 11:15. Slots fall every 30
        // minutes from 10:00, so the next start is 11:30.
        QTest::newRow("buffer after") << 30 << 60 << 0 << 15 << u"11:15"_s << u"11:30"_s;
        // 45 minutes and 5 after end at 10:50. The next booking needs its own 10 minutes before,
        // so it cannot start until 11:00, which is a slot on the 20 minute grid.
        QTest::newRow("both buffers") << 20 << 45 << 10 << 5 << u"10:50"_s << u"11:00"_s;
        // 12 hours and a buffer of 4 end at 26:00. Hours run on past 24 instead of wrapping to
        // 02:00, and a slot that falls exactly on the end counts as free.
        QTest::newRow("past midnight") << 240 << 720 << 0 << 240 << u"26:00"_s << u"26:00"_s;
    }
    void gapTexts()
    {
        QFETCH(int, interval);
        QFETCH(int, duration);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, t1);
        QFETCH(QString, t2);
        // The number goes in first and takes %1. The two times are then filled in one call, so
        // text from the first cannot be taken for a place marker.
        QCOMPARE(gapExample(interval, duration, before, after),
                 u"例：10:00 開店、每 %1 分一個時段，10:00 有人預約 → 佔用到 %2，下一個可預約時間是 %3。"_s.arg(interval).arg(t1, t2));
    }

    void gapBox()
    {
        // The total adds both buffers to the duration: 45 + 10 + 5 = 60 minutes, shown as one
        // hour.
        QCOMPARE(gapBoxText(20, 45, 10, 5),
                 u"預約和預約之間保留的準備／清潔時間，顧客看不到，但會佔用人員與名額。整段佔用 1 小時。\n"
                 u"例：10:00 開店、每 20 分一個時段，10:00 有人預約 → 佔用到 10:50，下一個可預約時間是 11:00。"_s);
    }

    void intervalTexts()
    {
        QCOMPARE(intervalLabel(20), u"20 分"_s);
        QCOMPARE(intervalLabel(60), u"1 小時"_s);
        QCOMPARE(intervalLabel(90), u"1 小時 30 分"_s);
        // 30 leaves the chip its plain label, while 45 is written into it.
        QCOMPARE(customIntervalLabel(30), u"自訂…"_s);
        QCOMPARE(customIntervalLabel(45), u"自訂：45 分"_s);
        QCOMPARE(customIntervalValue(u"45"_s), 45);
        QCOMPARE(customIntervalValue(u" 5 "_s), 5);
        // 4 lies just below the lowest value accepted above, and 241 is over the top. Trailing
        // letters refuse the whole text; the leading digits are not taken on their own.
        for (const QString &bad : {u"4"_s, u"241"_s, QString(), u"4a"_s})
            QVERIFY2(!customIntervalValue(bad), qPrintable(bad));
    }

    void numberChecks()
    {
        QCOMPARE(numProblem(u"43201"_s, false, 0, 43200), u"請輸入 0–43200"_s);
        QCOMPARE(numProblem(u"0"_s, false, 1, 365), u"請輸入 1–365"_s);
        // An empty field asks for a number instead of naming the range, so the user is not told
        // that a value is out of range when there is none.
        QCOMPARE(numProblem(QString(), false, 1, 365), u"請輸入數字"_s);
        QVERIFY(!numProblem(u"43200"_s, false, 0, 43200));
        // With the shop's limits neither field is looked at.
        QVERIFY(!numProblem(u"43201"_s, true, 0, 43200));
        QVERIFY(!numProblem(u"x"_s, true, 1, 365));
        QCOMPARE(serviceNameProblem(u"  "_s), u"請輸入服務名稱"_s);
        // A number beyond 64 bits is no number at all.
        QCOMPARE(priceOf(u"99999999999999999999"_s), 0);
        QCOMPARE(priceOf(u" 1200 "_s), 1200);
    }
};

QTEST_GUILESS_MAIN(TestServiceEditorState)
#include "tst_service_editor_state.moc"
