// The week timeline in a window: its columns at both widths, the today pill, the closure blocks
// and their tooltips, and the legend.
#include "layout_check.h"
#include "manual_clock.h"
#include "models/booking/booking_models.h"
#include "models/booking/schedule_models.h"
#include "theme/theme_manager.h"
#include "widgets/schedule/schedule_week_timeline.h"
#include "widgets/common/status_pill.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Monday 2025-03-10, 10:00 in Taipei.
const QDateTime kNow(QDate(2025, 3, 10), QTime(2, 0), Qt::UTC);

// Day 3 has two items, which leaves a gap from 12:00 to 13:00; days 4 to 7 have none. The draft is
// built from service-style JSON, so the tests start from items as they are parsed and not from a
// hand-filled draft.
ScheduleDraft weekdays()
{
    return ScheduleDraft::fromItems(ScheduleItem::listFrom(*parseJson(QByteArray(R"([
        {"kind":"weekly","dow":1,"start":"10:00","end":"18:00"},
        {"kind":"weekly","dow":2,"start":"10:00","end":"18:00"},
        {"kind":"weekly","dow":3,"start":"10:00","end":"12:00"},
        {"kind":"weekly","dow":3,"start":"13:00","end":"18:00"}])"))));
}

// Without start and end the closure lasts the whole day; without a resource id it is the shop's
// and not one resource's.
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

// One closure of each sort, on the first three days of the week that kNow falls in, so they belong
// to rows 0, 1 and 2. The first note carries markup on purpose: closureBlocksAndTooltips() checks
// that it is shown as text.
QList<Closure> closures()
{
    return {
        closure(u"2025-03-10"_s, u"14:00"_s, u"15:00"_s, u"<b>盤點</b>"_s),
        closure(u"2025-03-11"_s, std::nullopt, std::nullopt, u"颱風"_s),
        closure(u"2025-03-12"_s, u"10:00"_s, u"11:00"_s, u"外訓"_s, 4),
    };
}

} // namespace

class TestScheduleWeekTimeline : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Declared before the window, so it is destroyed after the timeline that was built with it.
    ManualClock clock{kNow};
    std::unique_ptr<QWidget> window;

    // Replaces the window with a new one and returns its timeline, which the window owns. Gives
    // nullptr when the window never appears, because QVERIFY cannot be used in a function that
    // returns a value; each caller checks the pointer instead.
    ScheduleWeekTimeline *shown(int width, int open, int close)
    {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        auto *timeline = new ScheduleWeekTimeline(weekdays(), open, close, closures(), clock, window.get());
        column->addWidget(timeline);
        // The stretch takes the spare height of the window, so the rows are not pulled apart to
        // fill it.
        column->addStretch(1);
        window->resize(width, 520);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        // Lets pending layout and resize events run, since the callers read geometry at once.
        QCoreApplication::processEvents();
        return timeline;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        options.installStyle = false;
        theme = std::make_unique<ThemeManager>(options);
    }

    void cleanup()
    {
        // Tooltips belong to the application and not to the window, so one left showing could be
        // taken for the next test's.
        QToolTip::hideText();
        window.reset();
    }

    void wideAndNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qreal>("label");
        QTest::addColumn<qreal>("status"); // the least: it widens to the hours it shows
        QTest::addColumn<bool>("pill");
        QTest::newRow("wide light") << 900 << false << 152.0 << 156.0 << true;
        QTest::newRow("wide dark") << 900 << true << 152.0 << 156.0 << true;
        QTest::newRow("narrow light") << 480 << false << 92.0 << 72.0 << false;
        QTest::newRow("narrow dark") << 480 << true << 92.0 << 72.0 << false;
    }
    void wideAndNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        theme->setDark(dark, false);
        ScheduleWeekTimeline *timeline = shown(width, 15, 30);
        QVERIFY(timeline);
        const WeekTimelineColumns c = timeline->columns();
        // The status column is checked against a lower bound, so its value is fetched here; label
        // and pill must match exactly, which QTEST does straight from the row.
        QFETCH(qreal, status);
        QTEST(c.label, "label");
        QVERIFY2(c.status >= status, qPrintable(QString::number(c.status)));
        QVERIFY(c.status <= weektimeline::kMaxStatusColumn);
        // The track gets all that the two columns leave: on a canvas 800 wide with columns of 152
        // and 156 it would be 492.
        QCOMPARE(c.track, timeline->canvas()->width() - c.label - c.status);
        QTEST(timeline->showsTodayPill(), "pill");
        if (timeline->showsTodayPill()) {
            auto *pill = timeline->canvas()->findChild<StatusPill *>();
            QCOMPARE(pill->label(), u"今天"_s);
            // The pill must stay inside the label column and be level with the track of row 0,
            // because the clock stands on a Monday.
            QVERIFY(pill->geometry().right() < c.label);
            QVERIFY(timeline->trackRect(0).top() < pill->geometry().center().y());
            QVERIFY(pill->geometry().center().y() < timeline->trackRect(0).bottom());
        }
        // The step must come from the track's real width, so the same hours may get fewer ticks in
        // the narrow window.
        QCOMPARE(timeline->tickStep(), weekTimelineTickStep(timeline->timeline().axis.span(), c.track));
        QVERIFY(checkLayout(window.get(), u"week-timeline-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
    }

    // The partial closure's block sits at its times on the track, a little taller than the track,
    // and its tooltip is plain text; the whole-day closure and the resource's closure draw no block.
    void closureBlocksAndTooltips()
    {
        theme->setDark(false, false);
        ScheduleWeekTimeline *timeline = shown(900, 15, 30);
        QVERIFY(timeline);
        const WeekTimelineAxis axis = timeline->timeline().axis;
        // Minutes after midnight: 09:00 to 19:00, an hour more on each side than the weekly
        // 10:00–18:00.
        QCOMPARE(axis, (WeekTimelineAxis{540, 1140}));
        const QRectF track = timeline->trackRect(0);
        const QRectF block = timeline->partialRect(0, 0);
        // 14:00 is minute 840, so the block starts (840 − 540) / 600 = 0.5 of the way along the
        // track; 15:00 is minute 900, so it ends at 0.6.
        QCOMPARE(block.left(), track.left() + (840 - 540) / 600.0 * track.width());
        QCOMPARE(block.right(), track.left() + (900 - 540) / 600.0 * track.width());
        // Two pixels above the track and four more in height, so it also stands out by two below.
        QCOMPARE(block.top(), track.top() - 2);
        QCOMPARE(block.height(), track.height() + 4);
        // Row 1 is closed all day and has no partial closure, so asking for its first one gives an
        // empty rectangle.
        QVERIFY(timeline->partialRect(1, 0).isEmpty());
        QVERIFY(timeline->timeline().days[2].partials.isEmpty());

        QCOMPARE(timeline->toolTipAt(block.center()), u"店休 14:00–15:00・<b>盤點</b>"_s);
        // Two pixels in from the left edge is just after 09:00, well clear of the block, so there
        // is nothing to tell.
        QCOMPARE(timeline->toolTipAt(QPointF(track.left() + 2, track.center().y())), QString());

        QWidget *canvas = timeline->canvas();
        const QPoint at = block.center().toPoint();
        // Sent by hand, so the test needs neither a real pointer nor the hover delay. The event
        // wants the point both in the canvas and on the screen.
        QHelpEvent help(QEvent::ToolTip, at, canvas->mapToGlobal(at));
        QCoreApplication::sendEvent(canvas, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        // toolTipAt() gives the note as typed; the escaping is seen only in what reaches QToolTip,
        // which would otherwise take the tags for rich text.
        QVERIFY(QToolTip::text().contains(u"&lt;b&gt;盤點&lt;/b&gt;"_s));
        QVERIFY(!QToolTip::text().contains(u"<b>"_s));
    }

    void legendFollowsTheOffsets_data()
    {
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("close");
        QTest::addColumn<QStringList>("labels");
        const QStringList all{u"開放預約"_s, u"開店後／打烊前緩衝"_s, u"店休"_s};
        // One offset above zero is enough for the buffer entry; with both at zero it is left out,
        // while the other two entries stay.
        QTest::newRow("no offsets") << 0 << 0 << QStringList{u"開放預約"_s, u"店休"_s};
        QTest::newRow("an open offset") << 15 << 0 << all;
        QTest::newRow("a close offset") << 0 << 30 << all;
    }
    void legendFollowsTheOffsets()
    {
        QFETCH(int, open);
        QFETCH(int, close);
        ScheduleWeekTimeline *timeline = shown(900, open, close);
        QVERIFY(timeline);
        QTEST(timeline->legendLabels(), "labels");
        // New inputs: the legend and the rows follow.
        timeline->setInputs(ScheduleDraft{}, 10, 0, {});
        // An open offset of 10 alone keeps the buffer entry, and "店休" stays although the list of
        // closures is now empty.
        QCOMPARE(timeline->legendLabels(), (QStringList{u"開放預約"_s, u"開店後／打烊前緩衝"_s, u"店休"_s}));
        // A draft without any rule means no limit, not closed, and the row's status says so.
        QVERIFY(timeline->timeline().unlimited);
        QCOMPARE(timeline->timeline().days[0].status, u"不限制"_s);
    }
};

QTEST_MAIN(TestScheduleWeekTimeline)
#include "tst_schedule_week_timeline.moc"
