// The waitlist rules without a window: what each filter requests and shows, the chips' counts
// over what was loaded, the blocks per date, the date label with today, the detail line and the
// texts after a manual notice and before a cancellation.
#include "models/schedule/waitlist_logic.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Only id, date and status vary between tests. The resource, the variant and both timestamps stay
// unset, so a text test starts from the barest entry and adds what it needs.
WaitlistEntry entry(qint64 id, const QString &date, const QString &status)
{
    WaitlistEntry e;
    e.id = id;
    e.date = date;
    e.status = status;
    e.serviceName = u"剪髮"_s;
    e.customerName = u"王小明"_s;
    e.displayName = u"小明"_s;
    return e;
}

QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

} // namespace

class TestWaitlistLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filters()
    {
        QCOMPARE(waitlistFilters(), (QStringList{u"open"_s, u"waiting"_s, u"notified"_s, u"booked"_s, u"expired"_s,
                                                 u"cancelled"_s, u"all"_s}));
        // "open" spans several statuses and "all" spans every one, so neither can be sent as a
        // single status. The request then carries an empty one and the narrowing is done over the
        // loaded list.
        QCOMPARE(waitlistRequestStatus(u"open"_s), QString());
        QCOMPARE(waitlistRequestStatus(u"all"_s), QString());
        QCOMPARE(waitlistRequestStatus(u"notified"_s), u"notified"_s);

        // Dates are out of order on purpose, and entry 4 has a status that no filter names.
        const QList<WaitlistEntry> loaded{entry(1, u"2026-06-22"_s, u"waiting"_s), entry(2, u"2026-06-19"_s, u"booked"_s),
                                          entry(3, u"2026-06-19"_s, u"notified"_s), entry(4, u"2026-06-22"_s, u"odd"_s),
                                          entry(5, u"2026-06-19"_s, u"waiting"_s)};
        QStringList chips;
        for (const QString &f : waitlistFilters())
            chips << waitlistChipLabel(f, loaded);
        // "open" adds up waiting and notified: entries 1, 3 and 5 give 3. Entry 4 is in none of
        // the counts, and the "all" chip carries no number.
        QCOMPARE(chips, (QStringList{u"進行中 3"_s, u"等待中 2"_s, u"已通知 1"_s, u"已預約 1"_s, u"已過期 0"_s,
                                     u"已取消 0"_s, u"全部"_s}));

        // "open" leaves the booked entry out; dates ascend, entries keep the listed order.
        const QList<WaitlistDay> open = waitlistDays(loaded, u"open"_s);
        QCOMPARE(open.size(), 2);
        QCOMPARE(open.at(0).date, u"2026-06-19"_s);
        QCOMPARE(open.at(0).entries.size(), 2);
        QCOMPARE(open.at(0).entries.at(0).id, 3);
        QCOMPARE(open.at(0).entries.at(1).id, 5);
        QCOMPARE(open.at(1).entries.size(), 1);
        QCOMPARE(waitlistDays(loaded, u"all"_s).at(1).entries.size(), 2); // the unknown status too
        QCOMPARE(waitlistDays(loaded, u"booked"_s).size(), 1);
        // A filter without matches gives no blocks at all, not dates with empty lists.
        QVERIFY(waitlistDays(loaded, u"expired"_s).isEmpty());

        QCOMPARE(waitlistStatusTone(u"waiting"_s), u"warning"_s);
        QCOMPARE(waitlistStatusTone(u"notified"_s), u"info"_s);
        QCOMPARE(waitlistStatusTone(u"booked"_s), u"success"_s);
        QCOMPARE(waitlistStatusTone(u"odd"_s), u"neutral"_s);
        QCOMPARE(waitlistEmptyTitle(u"open"_s), u"目前沒有人在候補"_s);
        QCOMPARE(waitlistEmptyTitle(u"all"_s), u"沒有符合的候補"_s);
    }

    void texts()
    {
        const QDateTime today = day(2026, 6, 19);
        QCOMPARE(waitlistDateLabel(u"2026-06-19"_s, today), u"6/19（五） 今天"_s);
        // The label leaves the year out, even for a date in another year than today.
        QCOMPARE(waitlistDateLabel(u"2025-03-05"_s, today), u"3/5（三）"_s);
        // Text that is not a date comes back unchanged.
        QCOMPARE(waitlistDateLabel(u"下週"_s, today), u"下週"_s);

        WaitlistEntry e = entry(1, u"2026-06-19"_s, u"waiting"_s);
        QCOMPARE(waitlistDetailLine(e), u"不指定人員"_s);
        e.resourceName = u"小美"_s;
        e.createdAt = QDateTime(QDate(2026, 6, 18), QTime(2, 5), Qt::UTC);
        // Stored in UTC and shown eight hours ahead: 02:05 becomes 10:05, and 16:30 on the 18th
        // becomes 00:30 on the 19th. The shift must come before the date is formatted.
        e.notifiedAt = QDateTime(QDate(2026, 6, 18), QTime(16, 30), Qt::UTC);
        QCOMPARE(waitlistDetailLine(e), u"指定 小美・登記 2026/06/18 10:05・通知 2026/06/19 00:30"_s);

        QCOMPARE(waitlistNotifyText(e, true, {u"10:00"_s, u"11:00"_s}), u"已通知 王小明（小明）：10:00、11:00 有空位"_s);
        QCOMPARE(waitlistNotifyText(e, true, {}), u"已通知 王小明（小明）"_s);
        QStringList eight;
        // Eight slots from 09:00 to 16:00. The text names the first six and stops at 14:00 without
        // saying that two were left out.
        for (int h = 9; h < 17; ++h)
            eight << u"%1:00"_s.arg(h, 2, 10, QLatin1Char('0'));
        QCOMPARE(waitlistNotifyText(e, true, eight), u"已通知 王小明（小明）：09:00、10:00、11:00、12:00、13:00、14:00 有空位"_s);
        // When nothing was sent the slots are ignored, even if some are passed.
        QCOMPARE(waitlistNotifyText(e, false, eight), u"目前沒有空位，沒有送出通知"_s);

        e.variantName = u"長髮"_s;
        QCOMPARE(waitlistCancelMessage(e, today),
                 u"王小明（小明）・6/19（五） 今天・剪髮・長髮\n取消後有空位時不會再通知這位顧客（不會另外通知顧客已取消）。"_s);
    }
};

QTEST_GUILESS_MAIN(TestWaitlistLogic)
#include "tst_waitlist_logic.moc"
