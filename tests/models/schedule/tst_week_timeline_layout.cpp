/*
 * Checks how a draft of opening hours and a list of closures become a week of timeline rows, and
 * how that timeline fits a given width. The layout yields the minute axis and seven days from
 * today; the column widths yield the track, and the axis span with the track yields the distance
 * between hour labels. Each of these steps is first tested alone with data rows, then
 * axisOnTracks() chains them. Today is passed in as a fixed Monday, so the results do not depend
 * on the clock.
 */
#include "models/booking/booking_models.h"
#include "models/booking/schedule_models.h"
#include "models/schedule/week_timeline_layout.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// A Monday.
const QDateTime kToday(QDate(2025, 3, 10), QTime(0, 0), Qt::UTC);

// The parse result is dereferenced unchecked, so the literal has to be valid JSON. Times in it
// become minutes after midnight in the layout.
ScheduleDraft draftOf(const char *json)
{
    return ScheduleDraft::fromItems(ScheduleItem::listFrom(*parseJson(QByteArray(json))));
}

// No start and no end means the whole day. Without a resourceId the closure is the shop's own;
// with one it concerns that resource alone.
Closure closure(const QString &date, std::optional<QString> start, std::optional<QString> end, const QString &note,
                std::optional<qint64> resourceId = std::nullopt)
{
    Closure c;
    c.date = date;
    c.start = std::move(start);
    c.end = std::move(end);
    c.note = note;
    c.resourceId = resourceId;
    return c;
}

} // namespace

class TestWeekTimelineLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The axis goes out to the whole hour around the earliest start and the latest end, then one
    // hour further. 07:15 gives 07:00 and then 06:00, which is 360; 21:45 gives 22:00 and then
    // 23:00, which is 1380.
    void axis_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("initialStep");
        QTest::newRow("07:15 to 21:45 over two days")
            << R"([{"kind":"weekly","dow":1,"start":"07:15","end":"12:00"},
                   {"kind":"weekly","dow":2,"start":"13:00","end":"21:45"}])"_ba
            << 360 << 1380 << 180;
        QTest::newRow("10:00 to 19:00") << R"([{"kind":"weekly","dow":3,"start":"10:00","end":"19:00"}])"_ba
                                        << 540 << 1200 << 120;
        // 23:30 would round to 24:00 and then reach 25:00, so the end is capped at 1440.
        QTest::newRow("reaching 23:30 ends at 24:00")
            << R"([{"kind":"weekly","dow":3,"start":"10:00","end":"23:30"}])"_ba << 540 << 1440 << 180;
        QTest::newRow("a special day within the week widens it")
            << R"([{"kind":"weekly","dow":3,"start":"10:00","end":"19:00"},
                   {"kind":"date","date":"2025-03-15","start":"06:30","end":"08:00"}])"_ba
            << 300 << 1200 << 180;
        // The rows cover March 10 to 16. The 17th is the first day outside, so its early start
        // must not stretch the axis.
        QTest::newRow("a special day after the week does not")
            << R"([{"kind":"weekly","dow":3,"start":"10:00","end":"19:00"},
                   {"kind":"date","date":"2025-03-17","start":"06:30","end":"08:00"}])"_ba
            << 540 << 1200 << 120;
        QTest::newRow("empty draft") << "[]"_ba << 480 << 1320 << 120;
        // A closed day brings no hours to measure, so the axis falls back to the same 08:00–22:00
        // as for an empty draft.
        QTest::newRow("only closed days") << R"([{"kind":"date","date":"2025-03-11","closed":true}])"_ba
                                          << 480 << 1320 << 120;
    }
    void axis()
    {
        QFETCH(QByteArray, items);
        const WeekTimelineLayout layout = weekTimelineLayout(draftOf(items.constData()), {}, kToday);
        QTEST(layout.axis.start, "start");
        QTEST(layout.axis.end, "end");
        QTEST(layout.initialStep(), "initialStep");
    }

    // The span sets a first step, which grows until neighbouring labels stand at least 44 pixels
    // apart. With a span of 660 and a step of 120, a track of 242 gives exactly 44 and keeps it;
    // 241 gives 43.8 and moves on to 180.
    void tickStep_data()
    {
        QTest::addColumn<int>("span");
        QTest::addColumn<qreal>("track");
        QTest::addColumn<int>("step");
        QTest::newRow("span 1020 on 500 keeps 180") << 1020 << 500.0 << 180;
        QTest::newRow("span 1020 on 200 widens to 240") << 1020 << 200.0 << 240;
        // On 80 pixels a step of 240 is about 19 pixels and 720 is about 56, so the labels end up
        // twelve hours apart.
        QTest::newRow("span 1020 on the least track ends at 720") << 1020 << 80.0 << 720;
        QTest::newRow("span 660 on 242 keeps 120") << 660 << 242.0 << 120;
        QTest::newRow("span 660 on 241 widens to 180") << 660 << 241.0 << 180;
        QTest::newRow("span 420 on a wide track stays 60") << 420 << 1200.0 << 60;
        // Even 720 gives only 20 pixels here. The largest step is still returned, so the caller
        // gets a usable number and not zero.
        QTest::newRow("span 1440 on 40 finds nothing") << 1440 << 40.0 << 720;
    }
    void tickStep()
    {
        QFETCH(int, span);
        QFETCH(qreal, track);
        QTEST(weekTimelineTickStep(span, track), "step");
    }

    // The track is what remains after the label and status columns: 900 - 152 - 156 = 592. It is
    // held between 80 and 4000, so the three widths need not add up to the available one at the
    // extremes.
    void columns_data()
    {
        QTest::addColumn<qreal>("available");
        QTest::addColumn<qreal>("needed"); // what the status lines take whole
        QTest::addColumn<qreal>("label");
        QTest::addColumn<qreal>("status");
        QTest::addColumn<qreal>("track");
        QTest::addColumn<bool>("pill");
        QTest::newRow("wide") << 900.0 << 0.0 << 152.0 << 156.0 << 592.0 << true;
        QTest::newRow("520 keeps the wide columns") << 520.0 << 0.0 << 152.0 << 156.0 << 212.0 << true;
        // One pixel less switches both side columns to their narrow widths and drops the today
        // pill, so the track jumps up from 212 to 355.
        QTest::newRow("519 narrows them") << 519.0 << 0.0 << 92.0 << 72.0 << 355.0 << false;
        QTest::newRow("tiny clamps the track to 80") << 200.0 << 0.0 << 92.0 << 72.0 << 80.0 << false;
        QTest::newRow("huge clamps the track to 4000") << 5000.0 << 0.0 << 152.0 << 156.0 << 4000.0 << true;
        QTest::newRow("short lines keep the column") << 900.0 << 120.0 << 152.0 << 156.0 << 592.0 << true;
        QTest::newRow("long lines widen it") << 900.0 << 230.0 << 152.0 << 230.0 << 518.0 << true;
        QTest::newRow("up to 300") << 900.0 << 420.0 << 152.0 << 300.0 << 448.0 << true;
        // The status column may grow only into what the label and the least track leave: 400 - 92
        // - 80 = 228, although 260 was asked for.
        QTest::newRow("never below the least track") << 400.0 << 260.0 << 92.0 << 228.0 << 80.0 << false;
    }
    void columns()
    {
        QFETCH(qreal, available);
        QFETCH(qreal, needed);
        const WeekTimelineColumns c = weekTimelineColumns(available, needed);
        QTEST(c.label, "label");
        QTEST(c.status, "status");
        QTEST(c.track, "track");
        QTEST(c.showsTodayPill(), "pill");
    }

    // From 07:15 to 21:45 the axis runs 06:00–23:00; the labels follow the step the track allows.
    void axisOnTracks()
    {
        const WeekTimelineLayout layout = weekTimelineLayout(
            draftOf(R"([{"kind":"weekly","dow":1,"start":"07:15","end":"12:00"},
                        {"kind":"weekly","dow":2,"start":"13:00","end":"21:45"}])"),
            {}, kToday);
        QCOMPARE(layout.axis, (WeekTimelineAxis{360, 1380}));
        QCOMPARE(layout.axis.span(), 1020);
        QCOMPARE(layout.initialStep(), 180);
        // 808 leaves a track of 500, where 180 minutes take about 88 pixels. 364 falls in the
        // narrow layout and leaves 200, where 180 minutes take only 35 and the step has to widen.
        QCOMPARE(weekTimelineTickStep(layout.axis.span(), weekTimelineColumns(808).track), 180);
        QCOMPARE(weekTimelineTickStep(layout.axis.span(), weekTimelineColumns(364).track), 240);
        QCOMPARE(weekTimelineColumns(364).track, 200.0);
        QCOMPARE(weekTimelineColumns(200).track, 80.0);
        QCOMPARE(weekTimelineTickStep(layout.axis.span(), weekTimelineColumns(200).track), 720);
        // Ticks count from the axis start, not from midnight, and stop before passing its end:
        // after 1320 the next would be 1560, beyond 1380.
        QCOMPARE(layout.axis.ticks(240), (QList<int>{360, 600, 840, 1080, 1320}));
        QCOMPARE(layout.axis.ticks(180), (QList<int>{360, 540, 720, 900, 1080, 1260}));
        QCOMPARE(layout.axis.x(360, 500), 0.0);
        // Halfway along the axis: (870 - 360) / 1020 × 500 = 250. Minutes before the start or
        // after the end are clamped to the edges of the track.
        QCOMPARE(layout.axis.x(870, 500), 250.0);
        QCOMPARE(layout.axis.x(1440, 500), 500.0);
        QCOMPARE(layout.axis.x(0, 500), 0.0);
    }

    // Hours with a partial closure, a whole-day closure, a resource's closure, a lunch break, a
    // closed special day and a weekday without hours, from today on.
    void rows()
    {
        // The 14th is a Friday, so its closed special day competes with the weekly hours of dow 5.
        // Saturday and Sunday have no entry.
        const ScheduleDraft draft = draftOf(R"([
            {"kind":"weekly","dow":1,"start":"10:00","end":"18:00"},
            {"kind":"weekly","dow":2,"start":"10:00","end":"18:00"},
            {"kind":"weekly","dow":3,"start":"10:00","end":"12:00"},
            {"kind":"weekly","dow":3,"start":"13:00","end":"18:00"},
            {"kind":"weekly","dow":4,"start":"10:00","end":"18:00"},
            {"kind":"weekly","dow":5,"start":"10:00","end":"18:00"},
            {"kind":"date","date":"2025-03-14","closed":true}])");
        // The timed closure on the 11th comes before the whole-day ones, to show that list order
        // does not let it win. The end "15:xx" on the 13th cannot be read.
        const QList<Closure> closures{
            closure(u"2025-03-10"_s, u"14:00"_s, u"15:00"_s, u"盤點"_s),
            closure(u"2025-03-11"_s, u"11:00"_s, u"12:00"_s, u"不該畫"_s),
            closure(u"2025-03-11"_s, std::nullopt, std::nullopt, u"颱風"_s),
            closure(u"2025-03-11"_s, u"09:00"_s, std::nullopt, u"第二個整天"_s),
            closure(u"2025-03-12"_s, u"14:00"_s, u"15:00"_s, u"員工外訓"_s, 3),
            closure(u"2025-03-12"_s, std::nullopt, std::nullopt, u"員工休假"_s, 3),
            closure(u"2025-03-13"_s, u"14:00"_s, u"15:xx"_s, u"讀不出"_s),
            closure(u"2025-03-16"_s, u"12:00"_s, u"13:00"_s, QString()),
        };
        const WeekTimelineLayout layout = weekTimelineLayout(draft, closures, kToday);
        QVERIFY(!layout.unlimited);
        QCOMPARE(layout.days.size(), 7);
        QStringList dates;
        for (const WeekTimelineDay &d : layout.days)
            dates.append(ymd(d.date));
        QCOMPARE(dates, (QStringList{u"2025-03-10"_s, u"2025-03-11"_s, u"2025-03-12"_s, u"2025-03-13"_s,
                                     u"2025-03-14"_s, u"2025-03-15"_s, u"2025-03-16"_s}));
        QVERIFY(layout.days[0].today);
        QVERIFY(!layout.days[1].today);

        const WeekTimelineDay &mon = layout.days[0];
        QCOMPARE(mon.status, u"10:00–18:00"_s);
        QCOMPARE(mon.statusTone, WeekTimelineTone::normal);
        // The total counts the opening hours as planned. The closed hour is not taken off the 8;
        // it is only mentioned behind them, and turns the line's tone to error.
        QCOMPARE(mon.totalLine.value_or(QString()), u"共 8 小時・部分店休"_s);
        QCOMPARE(mon.totalTone, WeekTimelineTone::error);
        QCOMPARE(mon.partials.size(), 1);
        QCOMPARE(mon.partials[0].range, (TimeRange{840, 900}));
        QCOMPARE(mon.partials[0].tooltip(), u"店休 14:00–15:00・盤點"_s);
        QVERIFY(mon.drawsRanges());

        const WeekTimelineDay &tue = layout.days[1];
        QVERIFY(tue.dayClosure);
        // The first whole-day closure in the list gives the note. It also replaces the hours in
        // the status and suppresses the total and the drawn ranges.
        QCOMPARE(tue.dayClosure->note, u"颱風"_s);
        QCOMPARE(tue.status, u"店休・颱風"_s);
        QCOMPARE(tue.statusTone, WeekTimelineTone::error);
        QVERIFY(!tue.totalLine);
        QVERIFY(!tue.drawsRanges());

        const WeekTimelineDay &wed = layout.days[2];
        // Both closures of the 12th belong to resource 3. The shop itself stays open, so neither
        // may show in its row.
        QVERIFY(!wed.dayClosure);
        QVERIFY(wed.partials.isEmpty());
        QCOMPARE(wed.status, u"10:00–12:00、13:00–18:00"_s);
        // The two ranges are summed without the break: 2 + 5 hours.
        QCOMPARE(wed.totalLine.value_or(QString()), u"共 7 小時"_s);
        QCOMPARE(wed.totalTone, WeekTimelineTone::muted);

        // A closure with an unreadable time is dropped. It becomes neither a partial one nor a
        // whole-day one, and the day keeps its plain total.
        QVERIFY(layout.days[3].partials.isEmpty());
        QCOMPARE(layout.days[3].totalLine.value_or(QString()), u"共 8 小時"_s);

        QCOMPARE(layout.days[4].kind, DayScheduleKind::closed);
        QCOMPARE(layout.days[4].status, u"特別日公休"_s);
        QCOMPARE(layout.days[4].statusTone, WeekTimelineTone::muted);
        QVERIFY(!layout.days[4].totalLine);
        // The draft has hours elsewhere, so a weekday without any counts as not open. In an empty
        // draft the same day would read as unlimited.
        QCOMPARE(layout.days[5].status, u"不開放"_s);

        const WeekTimelineDay &sun = layout.days[6];
        QCOMPARE(sun.status, u"不開放"_s);
        // A partial closure is kept even on a day without hours, but without hours there is no
        // total to attach a remark to. Its empty note leaves no trailing separator in the tooltip.
        QCOMPARE(sun.partials.size(), 1);
        QCOMPARE(sun.partials[0].tooltip(), u"店休 12:00–13:00"_s);
        QVERIFY(!sun.totalLine);
    }

    // An empty draft is unlimited: no boxes, no totals, but the shop's closures still show.
    void unlimited()
    {
        const QList<Closure> closures{
            closure(u"2025-03-12"_s, u"14:00"_s, u"15:00"_s, u"盤點"_s),
            closure(u"2025-03-13"_s, std::nullopt, std::nullopt, QString()),
        };
        const WeekTimelineLayout layout = weekTimelineLayout(ScheduleDraft{}, closures, kToday);
        QVERIFY(layout.unlimited);
        QCOMPARE(layout.axis, (WeekTimelineAxis{480, 1320}));
        // Index 3 is left out because the 13th is closed all day and is checked below. Index 2
        // stays in: a partial closure does not change the unlimited status.
        for (int i : {0, 1, 2, 4, 5, 6}) {
            QVERIFY(layout.days[i].ranges.isEmpty());
            QCOMPARE(layout.days[i].status, u"不限制"_s);
            QCOMPARE(layout.days[i].statusTone, WeekTimelineTone::muted);
            QVERIFY(!layout.days[i].totalLine);
        }
        QCOMPARE(layout.days[2].partials.size(), 1);
        QCOMPARE(layout.days[3].status, u"店休"_s);
        QCOMPARE(layout.days[3].statusTone, WeekTimelineTone::error);
    }
};

// The layout is plain calculation, so the tests run without an application object or event loop.
QTEST_APPLESS_MAIN(TestWeekTimelineLayout)
#include "tst_week_timeline_layout.moc"
