// The performance panel over the fake cloud: its states (skeleton, report, error, not linked),
// the report's cards and tables, numbered loads, the custom range's cut, and its layout in both
// themes at the widths where it changes.
#include "booking_fixture.h"
#include "layout_check.h"
#include "theme/theme_manager.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/toast_host.h"
#include "widgets/staff/staff_performance.h"

#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Reads the fields as if they were UTC and then takes off eight hours, so the result is the true
// instant of that Taipei hour. For example, 10:00 on 3 March becomes 02:00 UTC the same day, while
// an hour below 8 lands on the previous UTC day.
qint64 taipeiAt(int y, int m, int d, int hour)
{
    return QDateTime(QDate(y, m, d), QTime(hour, 0), Qt::UTC).toSecsSinceEpoch() - 8 * 3600;
}

// Used both to script a failure and to count requests. The period is not part of it, so month and
// week loads add up under one count, and it matches staff member 41 only.
const QString kReport = u"GET /v1/staff-members/41/performance"_s;

} // namespace

class TestStaffPerformancePanel : public QObject, BookingFixture {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent link, so it dangles once the window is reset and has
    // to be cleared with it.
    StaffPerformancePanel *panel = nullptr;
    bool closed = false;

    // Member 41 is tied to resource 11 and member 44 to none, which is what separates a report
    // from the "notLinked" state. The four bookings all sit on resource 11 within March 2025 and
    // differ in status, and the counts in the tests below depend on them.
    void seedShop()
    {
        fake->addService({{"id", 1}, {"name", "手沖"}, {"price", 600}});
        fake->addService({{"id", 2}, {"name", "拉花"}, {"price", 1200}});
        fake->addResource({{"id", 11}, {"name", "阿哲"}, {"type", "staff"}, {"staff_member_id", 41}});
        fake->addStaff({{"id", 41}, {"line_user_id", "Ujer"}, {"name", "阿哲"}, {"resource_id", 11}, {"resource_name", "阿哲"}});
        fake->addStaff({{"id", 44}, {"line_user_id", "Uyun"}, {"name", "小芸"}});
        // The end is one hour after the start, and the amount is 600 whichever service is booked,
        // even for the one priced at 1200.
        const auto booking = [this](qint64 id, qint64 service, qint64 start, const char *status) {
            fake->addBooking({{"id", id}, {"service_id", service}, {"service_name", service == 1 ? "手沖" : "拉花"},
                              {"resource_id", 11}, {"customer_name", "王先生"}, {"start_at", start},
                              {"end_at", start + 3600}, {"status", status}, {"quantity", 1}, {"amount", 600}});
        };
        booking(1, 1, taipeiAt(2025, 3, 3, 10), "completed");
        booking(2, 2, taipeiAt(2025, 3, 4, 14), "checked_in");
        booking(3, 1, taipeiAt(2025, 3, 5, 10), "cancelled");
        booking(4, 1, taipeiAt(2025, 3, 20, 10), "confirmed");
    }

    // Fetches the list through the API, so the panel receives a member as the client parses it and
    // not one built by hand. It needs the signed-in fixture from init().
    StaffMember member(qint64 id)
    {
        for (const StaffMember &m : await(StaffApi(api.get()).list()))
            if (m.id == id)
                return m;
        // An unknown id gives a default StaffMember and no failure here, so a wrong id only shows
        // up later in the panel's state.
        return {};
    }

    // Returns while the first load is still running, which lets a test look at the skeleton before
    // it calls loaded(). Anything that should shape that load, such as scripted errors, row limits
    // or held answers, must be set before this call.
    void open(const StaffMember &m, int width = 1000)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 1400);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        panel = new StaffPerformancePanel(ws.get(), api.get(), m, StaffPeriod::Month, [this] { closed = true; },
                                          window.get());
        column->addWidget(panel);
        column->addStretch(1);
        // The host sits on the window, and the custom range test finds it from the panel with
        // ToastHost::of().
        ToastHost::install(window.get());
        window->show();
    }

    // The condition already holds when no load is in flight, so call this after the step that
    // starts one.
    bool loaded() { return waitUntil([this] { return !panel->state()->loading(); }); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        // Noon on Sunday 9 March fixes the periods: the month runs from 1 to 31 March, and the
        // week starts on Monday 3 March.
        clock.set(QDateTime::fromSecsSinceEpoch(taipeiAt(2025, 3, 9, 12)));
        // The fake cloud reads the same manual clock, so both sides agree on the date whatever day
        // the test runs.
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        seedShop();
        signInToShop();
        closed = false;
    }

    // The window goes first because its panel was given raw pointers to the workspace and API
    // objects that the fixture ends afterwards.
    void cleanup()
    {
        window.reset();
        panel = nullptr;
        endBookingFixture();
    }

    void reportOfTheMonth()
    {
        open(member(41));
        // Checked before any waiting, while the answer is still outstanding.
        QCOMPARE(panel->bodyKind(), u"skeleton");
        QVERIFY(loaded());
        QCOMPARE(panel->bodyKind(), u"report");
        QVERIFY(panel->rangeLine()->text().startsWith(u"2025/3/1（六） – 3/31（一）・人員：阿哲"));
        QCOMPARE(panel->kpiValues().size(), 5);
        QCOMPARE(panel->kpiColumns(), 5);
        // The cancelled booking and the one on 20 March, after the clock's today, are listed too,
        // so all four seeded bookings appear.
        QCOMPARE(panel->bookingModel()->rowCount(), 4);
        QVERIFY(panel->bookingModel()->wide());
        // The cell may hold several lines, and only the first one, the date, is compared.
        QCOMPARE(panel->bookingModel()->data(panel->bookingModel()->index(0, 0), Qt::DisplayRole).toString().section(u'\n', 0, 0),
                 u"3/3（一）");
        // Two services served: a total row follows.
        const QList<QStringList> rows = panel->serviceRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.last().first(), u"合計");
        QVERIFY(panel->truncationNote().isEmpty());
        panel->closeButton()->click();
        QVERIFY(closed);
    }

    void truncatedAndAsText()
    {
        // Both switches are set before open() starts the load. With a limit of 2 the four bookings
        // shrink to two rows, and the note has to name that same number.
        fake->performanceRowLimit = 2;
        fake->performanceListsAsText = true;
        open(member(41));
        QVERIFY(loaded());
        QCOMPARE(panel->bookingModel()->rowCount(), 2);
        QCOMPARE(panel->truncationNote(), u"明細只顯示前 2 筆；數字卡與服務統計仍是整段期間的合計。");
    }

    // The callout is there at once, without a skeleton first, and must still be there when loading
    // has ended.
    void unlinkedShowsTheCallout()
    {
        open(member(44));
        QCOMPARE(panel->bodyKind(), u"notLinked");
        QVERIFY(loaded());
        QCOMPARE(panel->bodyKind(), u"notLinked");
    }

    // A scripted reply serves one request: the 403 hits the first load, and the refresh after it
    // gets a real report. A failure with nothing loaded shows the error body, while a failure
    // after a report leaves that report in place.
    void firstFailureThenAFailedReload()
    {
        cloud->script(kReport, FakeReply::error(403, u"forbidden"_s));
        open(member(41));
        QVERIFY(loaded());
        QCOMPARE(panel->bodyKind(), u"error");
        auto *callout = panel->body()->findChild<Callout *>();
        QVERIFY(callout);

        panel->refreshButton()->click();
        QVERIFY(loaded());
        QCOMPARE(panel->bodyKind(), u"report");
        cloud->script(kReport, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        panel->refreshButton()->click();
        // During a reload the report stays up, so the disabled button and the progress strip are
        // what show that work is going on.
        QVERIFY(!panel->refreshButton()->isEnabled());
        QVERIFY(panel->progressStrip()->isVisibleTo(panel));
        QVERIFY(loaded());
        QCOMPARE(panel->bodyKind(), u"report");
        QVERIFY(!panel->progressStrip()->isVisibleTo(panel));
    }

    // The week's answer comes after the month's: only the month's figures stand.
    void anOlderAnswerIsDropped()
    {
        // The hold is keyed by the first day of the range. The week starts on 2025-03-03 and is
        // held, while the month starts on 2025-03-01 and passes.
        fake->performanceHeldUntil.insert(u"2025-03-03"_s, u"week"_s);
        open(member(41));
        QVERIFY(loaded());
        panel->pick(StaffPeriod::Week);
        // Waits until the week's request has reached the cloud, so that it is really outstanding
        // when the month is picked again.
        QVERIFY(waitUntil([&] { return cloud->count(kReport) == 2; }));
        panel->pick(StaffPeriod::Month);
        QVERIFY(loaded());
        cloud->release(u"week"_s);
        // Lets the event loop run so the released answer can reach the panel before the state is
        // checked. The three requests are the first month, the week and the second month.
        QTest::qWait(0);
        QVERIFY(waitUntil([&] { return cloud->count(kReport) == 3; }));
        QCOMPARE(panel->state()->period(), StaffPeriod::Month);
        QCOMPARE(panel->state()->report()->from, u"2025-03-01");
        QCOMPARE(panel->periodSelector()->currentIndex(), int(StaffPeriod::Month));
    }

    // The limit counts both end days. 2024 is a leap year, so 366 days from 1 January end on 31
    // December 2024.
    void aLongCustomRangeIsCut()
    {
        open(member(41));
        QVERIFY(loaded());
        panel->applyCustomRange(QDate(2024, 1, 1), QDate(2025, 6, 30));
        QCOMPARE(ToastHost::of(panel)->message(), u"最多查詢 366 天，已自動縮短結束日");
        QVERIFY(loaded());
        QCOMPARE(panel->state()->report()->to, u"2024-12-31");
        QCOMPARE(panel->state()->period(), StaffPeriod::Custom);
    }

    // Picking the custom period only opens the dialog. Rejecting it must send no request and must
    // leave the month selected.
    void customPickerHasItsHelp()
    {
        open(member(41));
        QVERIFY(loaded());
        const qsizetype asked = cloud->count(kReport);
        panel->pick(StaffPeriod::Custom);
        auto *dialog = window->window()->findChild<DateRangeDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->helpText(), u"選擇業績區間（最多 366 天）");
        dialog->reject();
        QCOMPARE(cloud->count(kReport), asked);
        QCOMPARE(panel->state()->period(), StaffPeriod::Month);
    }

    // The widths lie around the breakpoints, which apply to the width less 40: 1000 gives 960 and
    // five columns, 719 gives 679 and three, 560 gives exactly 520 and still three, 420 gives 380
    // and two. The wide table needs 640, so only the first two widths have it.
    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int w : {1000, 719, 560, 420})
            for (bool dark : {false, true})
                QTest::addRow("%d %s", w, dark ? "dark" : "light") << w << dark;
    }
    void layout()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        // Set before open(), so the panel is built under the theme being tested.
        theme.setDark(dark, false);
        open(member(41), width);
        QVERIFY(loaded());
        QCOMPARE(panel->kpiColumns(), width - 40 >= 860 ? 5 : width - 40 >= 520 ? 3 : 2);
        QCOMPARE(panel->bookingModel()->wide(), width - 40 >= 640);
        QVERIFY(checkLayout(window.get(), u"staff-performance-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
    }
};

QTEST_MAIN(TestStaffPerformancePanel)
#include "tst_staff_performance_panel.moc"
