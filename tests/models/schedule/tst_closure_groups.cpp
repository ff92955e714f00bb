// The closures card's groups and texts without a window: how closures join into runs, the keys,
// date labels and delete texts of a run, the badge tone, the relative-day pill and the scope.
#include "models/schedule/closure_groups.h"

#include "manual_clock.h"

#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Resource, times and note can be left out: no resource means the whole shop, and no times mean
// the whole day. Rows that set only the note pass {} for the three optionals before it.
Closure closure(std::optional<qint64> id, const QString &date, std::optional<qint64> resource = std::nullopt,
                std::optional<QString> start = std::nullopt, std::optional<QString> end = std::nullopt,
                const QString &note = {})
{
    Closure c;
    c.id = id;
    c.date = date;
    c.resourceId = resource;
    c.start = start;
    c.end = end;
    c.note = note;
    return c;
}

// One text per group: its date label and key.
QStringList describe(const QList<ClosureGroup> &groups)
{
    // The output keeps the order of the groups, so comparing it with a string list checks their
    // sorting as well as their labels and keys.
    QStringList out;
    for (const ClosureGroup &g : groups)
        out << g.dateLabel() + u" ["_s + g.key() + u']';
    return out;
}

// 12:00 Taipei on the date.
QDateTime taipeiNoon(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(4, 0), Qt::UTC); }

} // namespace

// A slot ending in _data fills the rows for the slot of the same name, which Qt Test then runs
// once per row. QCOMPARE leaves the slot at the first mismatch, so the lines after it can rely on
// what it checked.
class TestClosureGroups : public QObject {
    Q_OBJECT
private slots:
    // A label of several days drops the year and adds the day count, while a single day shows the
    // full date. The bracketed key lists the closures of the group in date order.
    void grouping_data()
    {
        QTest::addColumn<QList<Closure>>("closures");
        QTest::addColumn<QStringList>("expected");

        const QString spring = u"春節"_s;
        // The closures arrive as 3, 1, 2 and the key still reads 1,2,3, so the run is ordered by
        // date and not by input. It also crosses a month end: 1/30, 1/31, 2/1.
        QTest::newRow("three days of the shop make one run")
            << QList<Closure>{closure(3, u"2026-02-01"_s, {}, {}, {}, spring), closure(1, u"2026-01-30"_s, {}, {}, {}, spring),
                              closure(2, u"2026-01-31"_s, {}, {}, {}, spring)}
            << QStringList{u"1/30（五） – 2/1（日）・3 天 [1,2,3]"_s};
        // Both closures have the same note, scope and times; only the missing 1/31 keeps them
        // apart.
        QTest::newRow("a gap of one day splits the run")
            << QList<Closure>{closure(1, u"2026-01-30"_s, {}, {}, {}, spring), closure(3, u"2026-02-01"_s, {}, {}, {}, spring)}
            << QStringList{u"2026/01/30（五） [1]"_s, u"2026/02/01（日） [3]"_s};
        // By date alone the resources alternate 5, 3, 5, 3, so joining only neighbours in that
        // order would give four groups. Both runs start on 1/30, and resource 3 comes first
        // although its closures have the higher ids.
        QTest::newRow("two resources make two runs")
            << QList<Closure>{closure(1, u"2026-01-30"_s, 5), closure(2, u"2026-01-30"_s, 3), closure(3, u"2026-01-31"_s, 5),
                              closure(4, u"2026-01-31"_s, 3)}
            << QStringList{u"1/30（五） – 1/31（六）・2 天 [2,4]"_s, u"1/30（五） – 1/31（六）・2 天 [1,3]"_s};
        // The dates are adjacent and both closures cover the whole shop all day, so the note by
        // itself is enough to split them.
        QTest::newRow("different notes make separate runs")
            << QList<Closure>{closure(1, u"2026-05-01"_s, {}, {}, {}, u"勞動節"_s), closure(2, u"2026-05-02"_s)}
            << QStringList{u"2026/05/01（五） [1]"_s, u"2026/05/02（六） [2]"_s};
        // The date counts first, so the timed closure on 3/1 leads. Within 3/2, closure 2 of
        // resource 7 precedes the shop's closure 1 because it lasts all day.
        QTest::newRow("on one date the whole day comes before a timed closure")
            << QList<Closure>{closure(1, u"2026-03-02"_s, {}, u"14:00"_s, u"17:00"_s), closure(2, u"2026-03-02"_s, 7),
                              closure(3, u"2026-03-01"_s, {}, u"09:00"_s, u"10:00"_s)}
            << QStringList{u"2026/03/01（日） [3]"_s, u"2026/03/02（一） [2]"_s, u"2026/03/02（一） [1]"_s};
        // The third day starts at 14:00 like the others but ends at 18:00, so both ends of the
        // time span must match for a run to go on.
        QTest::newRow("same times on consecutive days join, other times do not")
            << QList<Closure>{closure(1, u"2026-03-02"_s, {}, u"14:00"_s, u"17:00"_s),
                              closure(2, u"2026-03-03"_s, {}, u"14:00"_s, u"17:00"_s),
                              closure(3, u"2026-03-04"_s, {}, u"14:00"_s, u"18:00"_s)}
            << QStringList{u"3/2（一） – 3/3（二）・2 天 [1,2]"_s, u"2026/03/04（三） [3]"_s};
        // A closure that has no id puts its date into the key in place of the id, so one key can
        // mix both forms.
        QTest::newRow("without ids the key holds the dates")
            << QList<Closure>{closure({}, u"2026-04-04"_s), closure(9, u"2026-04-05"_s)}
            << QStringList{u"4/4（六） – 4/5（日）・2 天 [2026-04-04,9]"_s};
        // The unreadable date sorts after the real one although it was given first, and its text
        // stands in for the label.
        QTest::newRow("a date that does not parse stays alone with its raw text")
            << QList<Closure>{closure(1, u"someday"_s), closure(2, u"2026-04-04"_s)}
            << QStringList{u"2026/04/04（六） [2]"_s, u"someday [1]"_s};
        // Adjacency follows the calendar, not the day or month number: 12/31 and 1/1 are one day
        // apart. The label shows no year even here.
        QTest::newRow("a run across a month and a year end")
            << QList<Closure>{closure(1, u"2026-12-31"_s), closure(2, u"2027-01-01"_s)}
            << QStringList{u"12/31（四） – 1/1（五）・2 天 [1,2]"_s};
        QTest::newRow("nothing") << QList<Closure>{} << QStringList{};
    }

    void grouping()
    {
        QFETCH(QList<Closure>, closures);
        QFETCH(QStringList, expected);
        QCOMPARE(describe(ClosureGroup::build(closures)), expected);
    }

    void deleteTexts()
    {
        const QString spring = u"春節"_s;
        const auto groups = ClosureGroup::build({closure(1, u"2026-01-30"_s, {}, {}, {}, spring),
                                                 closure(2, u"2026-01-31"_s, {}, {}, {}, spring),
                                                 closure(3, u"2026-02-01"_s, {}, {}, {}, spring)});
        // Checked before first() is called, which needs a list that is not empty.
        QCOMPARE(groups.size(), 1);
        const ClosureGroup &run = groups.first();
        QCOMPARE(run.ids(), (QList<qint64>{1, 2, 3}));
        QCOMPARE(closureDeleteTooltip(run), u"刪除這 3 天"_s);
        QCOMPARE(closureDeleteTitle(run), u"刪除這 3 天的店休？"_s);
        // The first line joins date label, scope and time. A closure with no resource needs no
        // lookup, so an empty resource list still gives the shop's label.
        QCOMPARE(closureDeleteMessage(run, closureScopeLabel(run.first(), QList<Resource>{})),
                 u"1/30（五） – 2/1（日）・3 天・全店・整天\n刪除後這段時間會恢復開放預約。"_s);

        // Held by value, because the list returned by build() is gone after this statement and a
        // reference into it would dangle.
        const ClosureGroup one = ClosureGroup::build({closure(4, u"2026-05-14"_s, 3, u"14:00"_s, u"17:00"_s)}).first();
        Resource mei;
        mei.id = 3;
        mei.name = u"小美"_s;
        QCOMPARE(closureDeleteTooltip(one), u"刪除"_s);
        QCOMPARE(closureDeleteTitle(one), u"刪除這筆店休？"_s);
        // The scope is found by matching resource id 3 in the list. The times stand alone here,
        // without the suffix that closureTimeText adds for a row.
        QCOMPARE(closureDeleteMessage(one, closureScopeLabel(one.first(), QList<Resource>{mei})),
                 u"2026/05/14（四）・小美・14:00–17:00\n刪除後這段時間會恢復開放預約。"_s);
    }

    void rowLooks_data()
    {
        QTest::addColumn<QList<Closure>>("closures");
        // True only where the closure covers the whole shop for the whole day; a resource or a
        // time span makes it false.
        QTest::addColumn<bool>("errorBadge");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("pill"); // empty: none

        // Today is 2026-03-10 in Taipei.
        QTest::newRow("the shop all day tomorrow") << QList<Closure>{closure(1, u"2026-03-11"_s)} << true << u"整天"_s
                                                   << u"全店"_s << u"明天"_s;
        QTest::newRow("today") << QList<Closure>{closure(1, u"2026-03-10"_s, {}, u"13:00"_s, u"18:00"_s)} << false
                               << u"13:00–18:00 不開放"_s << u"全店"_s << u"今天"_s;
        QTest::newRow("the day after tomorrow, a resource") << QList<Closure>{closure(1, u"2026-03-12"_s, 3)} << false
                                                            << u"整天"_s << u"小美"_s << u"後天"_s;
        // 3/13 is three days after 3/10. Pills exist for zero, one and two days ahead.
        QTest::newRow("three days ahead has no pill") << QList<Closure>{closure(1, u"2026-03-13"_s)} << true << u"整天"_s
                                                      << u"全店"_s << QString();
        // The run starts today, yet the pill is left out because it spans more than one day.
        QTest::newRow("a two-day run from today has no pill")
            << QList<Closure>{closure(1, u"2026-03-10"_s), closure(2, u"2026-03-11"_s)} << true << u"整天"_s << u"全店"_s
            << QString();
        // A time span needs both ends. With only a start the closure counts as all day, which also
        // turns the badge to the error tone.
        QTest::newRow("a start without an end is the whole day")
            << QList<Closure>{closure(1, u"2026-04-01"_s, {}, u"13:00"_s)} << true << u"整天"_s << u"全店"_s << QString();
        // The list holds only id 3, so the label falls back to the number of the resource.
        QTest::newRow("a resource the store does not hold")
            << QList<Closure>{closure(1, u"2026-04-01"_s, 42)} << false << u"整天"_s << u"資源 #42"_s << QString();
    }

    void rowLooks()
    {
        QFETCH(QList<Closure>, closures);
        QFETCH(bool, errorBadge);
        QFETCH(QString, time);
        QFETCH(QString, scope);
        QFETCH(QString, pill);

        test::ManualClock clock(taipeiNoon(2026, 3, 10));
        Resource mei;
        mei.id = 3;
        mei.name = u"小美"_s;
        const auto groups = ClosureGroup::build(closures);
        // This also proves that the two-day row was joined; otherwise only its first day would be
        // looked at below.
        QCOMPARE(groups.size(), 1);
        const ClosureGroup &g = groups.first();
        QCOMPARE(closureBadgeIsError(g), errorBadge);
        QCOMPARE(closureTimeText(g.first()), time);
        QCOMPARE(closureScopeLabel(g.first(), QList<Resource>{mei}), scope);
        // No pill comes back as an empty optional, which value_or turns into the empty text of the
        // column.
        QCOMPARE(closureDayPill(g, clock).value_or(QString()), pill);
    }

    void pillAtTheTaipeiDayTurn()
    {
        // 23:30 Taipei on 3/10 is still 3/10 there (15:30 UTC); half an hour later it is 3/11.
        test::ManualClock clock(QDateTime(QDate(2026, 3, 10), QTime(15, 30), Qt::UTC));
        // Built once and used on both sides of midnight, so the change of text can come only from
        // the clock.
        const ClosureGroup g = ClosureGroup::build({closure(1, u"2026-03-11"_s)}).first();
        QCOMPARE(closureDayPill(g, clock).value_or(QString()), u"明天"_s);
        // An hour on it is 16:30 UTC, 00:30 in Taipei. The UTC date is still 3/10, so a pill that
        // used it would go on saying tomorrow.
        clock.advanceSecs(3600);
        QCOMPARE(closureDayPill(g, clock).value_or(QString()), u"今天"_s);
    }
};

QTEST_MAIN(TestClosureGroups)
#include "tst_closure_groups.moc"
