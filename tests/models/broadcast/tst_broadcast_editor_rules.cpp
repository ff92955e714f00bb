// The broadcast editor's decisions: the audience filled from a stored segment and the segment it
// saves, the check of the drafts, when an editor shows a message's problem, the schedule checks
// and picker bounds, and the texts of a send.
#include "models/broadcast/broadcast_editor_rules.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

BroadcastMessage message(const QString &type, const QString &text = {})
{
    BroadcastMessage m;
    m.type = type;
    m.text = text;
    return m;
}

// Compares as text, so the order of keys and ids is part of what is checked.
QString segmentText(const CustomerSegment &s) { return QString::fromStdString(s.toJson().dump()); }

} // namespace

// The functions under test get the current time or month as an argument, so the expected values do
// not depend on the day the tests run.
class TestBroadcastEditorRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void storedSegmentRoundTrip_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("saved");
        // "never" wins over the day rules; blocked-only is not kept; service ids sort.
        QTest::newRow("never and blocked-only")
            << uR"({"never_visited":true,"last_visit_within_days":30,"birthday_month":"current","service_ids":[5,3],"blocked_only":true,"include_blocked":true})"_s
            << uR"({"never_visited":true,"birthday_month":"current","service_ids":[3,5],"include_blocked":true})"_s;
        // The customer ids keep their stored order 9, 2, unlike the service ids in the row above,
        // which are sorted.
        QTest::newRow("within days")
            << uR"({"tags_any":["VIP"],"last_visit_within_days":14,"min_visits":3,"customer_ids":[9,2]})"_s
            << uR"({"tags_any":["VIP"],"last_visit_within_days":14,"min_visits":3,"customer_ids":[9,2]})"_s;
        QTest::newRow("before days and a month")
            << uR"({"last_visit_before_days":90,"birthday_month":7,"booked_within_days":30})"_s
            << uR"({"last_visit_before_days":90,"birthday_month":7,"booked_within_days":30})"_s;
        QTest::newRow("empty") << u"{}"_s << u"{}"_s;
    }
    void storedSegmentRoundTrip()
    {
        QFETCH(QString, stored);
        QFETCH(QString, saved);
        const CustomerSegment segment = CustomerSegment::fromJson(Json::parse(stored.toStdString()));
        // The month passed in does not replace a stored one: a stored 7 stays 7, and "current"
        // stays a word.
        QCOMPARE(segmentText(BroadcastAudience::fromSegment(segment, 3).segment()), saved);
    }

    void freshAudience()
    {
        BroadcastAudience a = BroadcastAudience::fresh(11);
        // Day count and month are filled in from the start, but neither reaches the segment until
        // its rule is chosen, so a fresh audience saves as {}.
        QCOMPARE(a.visitDays, qint64(60));
        QCOMPARE(a.month, qint64(11));
        QCOMPARE(segmentText(a.segment()), u"{}"_s);
        // The day count stays while the rule changes.
        a.visit = AudienceVisit::within;
        // Set under one rule and saved under the other: both share a single day count, and the
        // chosen rule decides the key it is written to.
        a.visitDays = 21;
        a.visit = AudienceVisit::before;
        QCOMPARE(segmentText(a.segment()), uR"({"last_visit_before_days":21})"_s);
        a.birthday = AudienceBirthday::month;
        QCOMPARE(segmentText(a.segment()), uR"({"last_visit_before_days":21,"birthday_month":11})"_s);
    }

    void draftsProblem()
    {
        QCOMPARE(broadcastDraftsProblem({}), std::optional<QString>(u"至少需要一則訊息"_s));
        // Messages are numbered from 1 in the text.
        QCOMPARE(broadcastDraftsProblem({message(u"text"_s)}), std::optional<QString>(u"第 1 則：訊息內容不可空白"_s));
        // The valid first message is passed over, and blanks alone count as empty.
        QCOMPARE(broadcastDraftsProblem({message(u"text"_s, u"嗨"_s), message(u"text"_s, u"  "_s)}),
                 std::optional<QString>(u"第 2 則：訊息內容不可空白"_s));
        // A text is enough for a card; a title is not required as well.
        QCOMPARE(broadcastDraftsProblem({message(u"text"_s, u"嗨"_s), message(u"card"_s, u"內文"_s)}), std::nullopt);
    }

    void shownProblem()
    {
        // Untouched empty messages show nothing; the first keystroke shows the model's problem.
        QCOMPARE(broadcastShownProblem(message(u"text"_s)), std::nullopt);
        QCOMPARE(broadcastShownProblem(message(u"card"_s)), std::nullopt);
        QCOMPARE(broadcastShownProblem(message(u"text"_s, u" "_s)), std::optional<QString>(u"訊息內容不可空白"_s));
        BroadcastMessage card = message(u"card"_s);
        // A button label alone makes the card count as started, so its missing title and text are
        // now reported.
        card.buttonLabel = u"看看"_s;
        QCOMPARE(broadcastShownProblem(card), std::optional<QString>(u"卡片需要標題或內文"_s));
        BroadcastMessage openSlots = message(u"open_slots"_s);
        // Nothing was entered in this message, yet its problem shows at once, unlike the empty
        // text and card above.
        QCOMPARE(broadcastShownProblem(openSlots), std::optional<QString>(u"空檔推播缺少日期或服務"_s));
    }

    void scheduleProblem()
    {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'765'000'000);
        QCOMPARE(broadcastScheduleProblem(false, std::nullopt, now), std::nullopt);
        QCOMPARE(broadcastScheduleProblem(true, std::nullopt, now), std::optional<QString>(u"請選擇排程時間"_s));
        // The time must lie at least a full minute ahead: 59 seconds are refused and 60 are
        // accepted.
        QCOMPARE(broadcastScheduleProblem(true, now.addSecs(59), now), std::optional<QString>(u"排程時間需要晚於現在"_s));
        QCOMPARE(broadcastScheduleProblem(true, now.addSecs(60), now), std::nullopt);
        // Sending at once ignores a time still chosen.
        QCOMPARE(broadcastScheduleProblem(false, now.addSecs(-600), now), std::nullopt);
    }

    void pickerBounds()
    {
        // Half an hour before midnight, so the suggested time an hour later falls on the next day
        // while the first selectable date is still today.
        const QDateTime now(QDate(2026, 3, 5), QTime(23, 30), Qt::LocalTime);
        ScheduleDates d = scheduleDates(now, std::nullopt, kBroadcastScheduleReachSecs);
        QCOMPARE(d.first, QDate(2026, 3, 5));
        QCOMPARE(d.initial, QDate(2026, 3, 6)); // an hour on
        QCOMPARE(d.initialTime, QTime(0, 30));
        // Computed from now in the same way as the limit itself, so a clock change within the 90
        // days affects both sides alike.
        QCOMPARE(d.last, now.addSecs(90LL * 24 * 3600).date());
        // A chosen time in the past starts on today, at its own hour.
        d = scheduleDates(now, now.addDays(-2).addSecs(-3600), 30LL * 24 * 3600);
        // The chosen time was March 3 at 22:30. Only its date is moved up to today; the hour
        // stays, although 22:30 is already past at 23:30.
        QCOMPARE(d.initial, QDate(2026, 3, 5));
        QCOMPARE(d.initialTime, QTime(22, 30));
        QCOMPARE(d.last, QDate(2026, 4, 4));
    }

    void texts()
    {
        const QDateTime at(QDate(2026, 3, 5), QTime(14, 0), Qt::LocalTime);
        // Month and day have no leading zeros, and the short form differs only in leaving out the
        // year.
        QCOMPARE(broadcastScheduleText(at), u"2026/3/5（週四）14:00"_s);
        QCOMPARE(broadcastShortScheduleText(at), u"3/5（週四）14:00"_s);
        BroadcastEstimate e;
        e.recipients = 120;
        e.messagesNeeded = 120;
        e.quotaRemaining = 380;
        QCOMPARE(broadcastSentText(false, e), u"開始傳送給 120 人（約 120 則，剩餘額度 380 則）"_s);
        // Without a known remaining quota the text leaves that part out and does not show a zero.
        e.quotaRemaining.reset();
        QCOMPARE(broadcastSentText(true, e), u"已排程，預計傳給 120 人（約 120 則）"_s);
    }
};

// The rules need no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestBroadcastEditorRules)
#include "tst_broadcast_editor_rules.moc"
