// Renders the schedule editor (wide and narrow) and its dialogs in the light and the dark theme to
// PNG files under the build tree ("screenshots/schedule" beside this test) for review by eye, and
// checks that each picture shows something.
#include "manual_clock.h"
#include "models/booking/booking_models.h"
#include "screenshot_gallery.h"
#include "widgets/schedule/schedule_dialogs.h"
#include "widgets/schedule/schedule_editor.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Schedule dates are midnight in UTC, so the calendar day stays the same whatever time zone the
// test runs in.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// A fixed "now" keeps the pictures the same from run to run. The clock is static because the
// editor is given its address and must not outlive it.
const Clock &shotClock()
{
    static const ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(4, 0), Qt::UTC));
    return clock;
}

// A shop schedule like the demo's: an unlimited set, a December set and a closed special day, with
// an overlap problem on one day and an open special day without ranges.
QWidget *editorShot(int width, bool empty)
{
    auto *stage = new ShotStage(width);
    // The stage is the controller's parent, so deleting the returned widget also deletes the
    // controller.
    auto *controller = new ScheduleController(stage);
    if (!empty) {
        controller->update([](ScheduleDraft &d) {
            // Ranges are minutes after midnight, keyed by day of the week: {600, 1080} is
            // 10:00–18:00.
            ScheduleRuleSet always;
            for (int dow = 1; dow <= 5; ++dow)
                always.days[dow] = {{600, 1080}};
            always.days[6] = {{600, 720}, {780, 1020}};
            ScheduleRuleSet december;
            december.validFrom = day(2026, 12, 1);
            december.validTo = day(2026, 12, 31);
            december.days[5] = {{1080, 1260}};
            // The overlap problem: the second range starts at 690 (11:30), before the first ends
            // at 720 (12:00).
            december.days[3] = {{600, 720}, {690, 800}};
            ScheduleRuleSet winter;
            winter.validFrom = day(2026, 12, 20);
            // Shares the 20th to the 31st with the December set, so two dated sets meet in one
            // month.
            winter.validTo = day(2027, 1, 10);
            d.ruleSets << always << december << winter;
            // The flag after the date means closed; {660, 900} is 11:00–15:00, and the last entry
            // is the open day without ranges.
            d.overrides << ScheduleOverride{day(2026, 12, 5), true, {}} << ScheduleOverride{day(2026, 12, 25), false, {{660, 900}}}
                        << ScheduleOverride{day(2026, 12, 31), false, {}};
        });
    }
    auto *editor = new ScheduleEditor(controller, &shotClock());
    editor->setPreviewTitle(empty ? u"營業日預覽"_s : u"月曆預覽"_s);
    editor->setEmptyMeansUnrestricted(empty);
    if (empty)
        editor->setEmptyHint(u"目前沒有設定全店營業時間＝不限制，顧客可預約的時間只看各資源與服務自己的時段。按下方「新增週期規則」開始設定。"_s);
    stage->add(editor);
    return stage;
}

const ShotGallery &gallery()
{
    // Static, so render_data() and render() see one table. The entries are lambdas, so filling it
    // builds no widget.
    static const ShotGallery shots = {
        {u"editor_wide"_s, {[] { return editorShot(1140, false); }}},
        {u"editor_narrow"_s, {[] { return editorShot(720, false); }}},
        {u"editor_empty_shop"_s, {[] { return editorShot(1140, true); }}},
        {u"time_range_dialog"_s,
         {[] {
              return overWindow([](QWidget *w) {
                  // 540–720 is 09:00–12:00 and 480–600 is 08:00–10:00, so the two share
                  // 09:00–10:00.
                  TimeRangeDialog *d = showTimeRangeDialog(w, {540, 720}, u"修改時段"_s, {{480, 600}}, true);
                  return static_cast<QWidget *>(d);
              });
          },
          true}},
        {u"copy_days_dialog"_s,
         {[] {
              return overWindow([](QWidget *w) {
                  CopyDaysDialog *d = showCopyDaysDialog(w, 1, {{600, 720}, {780, 1080}});
                  return static_cast<QWidget *>(d);
              });
          },
          true}},
        {u"day_sheet"_s,
         {[] {
              return overWindow([](QWidget *w) {
                  // The text repeats the hours editorShot() gives this special day.
                  ScheduleDaySheet *d = showScheduleDaySheet(w, day(2026, 12, 25), u"特別日：11:00–15:00"_s, true);
                  return static_cast<QWidget *>(d);
              });
          },
          true}},
    };
    return shots;
}

} // namespace

class TestScheduleScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase() makes QtTest skip the pictures, so none is rendered without
        // a directory.
        run = std::make_unique<ScreenshotRun>(u"screenshots/schedule"_s);
        QVERIFY(!run->dir().isEmpty());
    }

    void cleanupTestCase() { run.reset(); }
    void render_data() { ScreenshotRun::addRows(gallery()); }
    void render() { run->render(gallery()); }
};

QTEST_MAIN(TestScheduleScreenshots)
#include "tst_schedule_screenshots.moc"
