// Renders the booking rules tab and the reminders and review invitations tab (wide and narrow,
// clean and with a refused save) and the review-link help in the light and the dark theme to PNG
// files under the build tree ("screenshots/booking_settings" beside this test) for review by eye,
// and checks that each picture shows something. The tabs draw a booking store on the fake cloud
// service.
#include "booking_fixture.h"
#include "core/task_util.h"
#include "screenshot_gallery.h"
#include "test_util.h"
#include "widgets/booking/booking_number_field.h"
#include "widgets/schedule/booking_reminders_tab.h"
#include "widgets/schedule/booking_rules_tab.h"
#include "widgets/common/toggle_switch.h"

#include <QLineEdit>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// The store is filled, signed in to and loaded once in initTestCase, and the shots share it. The
// map holds builders, not finished widgets, and they capture this, so the fixture's data has to
// stay alive until the last row has been rendered.
class TestBookingSettingsScreenshots : public QObject, BookingFixture {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;
    ShotGallery shots;

    // Returns a builder and creates no widget itself. Tab cannot be deduced and is named by the
    // caller, while Prepare comes from the lambda. Prepare is captured by value because this call
    // has returned by the time the builder runs.
    template <typename Tab, typename Prepare>
    GalleryShot tabShot(int width, int height, Prepare prepare)
    {
        return GalleryShot([this, width, height, prepare]() -> QWidget * {
            auto *s = new ShotStage(width, height);
            s->column->setContentsMargins(0, 0, 0, 0);
            auto *tab = new Tab(data.get());
            s->add(tab, 1);
            // Runs after the tab has been built from the loaded store, so a click here toggles the
            // stored value.
            prepare(tab);
            return s;
        });
    }

    void buildGallery()
    {
        shots.emplace(u"rules"_s, tabShot<BookingRulesTab>(1100, 2000, [](BookingRulesTab *) {}));
        shots.emplace(u"rules_refused"_s, tabShot<BookingRulesTab>(560, 2300, [](BookingRulesTab *tab) {
                          tab->autoConfirmSwitch()->click();
                          tab->rescheduleSwitch()->click();
                          // 61 is one above the 1–60 that this field accepts, so the save below is
                          // refused and the picture shows the field's message.
                          tab->field(RuleNumber::hold)->setText(u"61"_s);
                          // The builder has to return its widget synchronously, so the save is
                          // started here without being awaited.
                          startDetached(tab->save(), "screenshot save");
                      }));
        shots.emplace(u"reminders"_s, tabShot<BookingRemindersTab>(1200, 1700, [](BookingRemindersTab *) {}));
        shots.emplace(u"reminders_narrow_off"_s, tabShot<BookingRemindersTab>(720, 2600, [](BookingRemindersTab *tab) {
                          // The stored review settings have enabled true, so one click switches
                          // the invitations off.
                          tab->reviewSwitch()->click();
                          tab->linkField()->setText(u"ftp://x.example"_s);
                          startDetached(tab->save(), "screenshot save");
                      }));
        shots.emplace(u"google_help"_s, GalleryShot(
                                             [this]() -> QWidget * {
                                                 return overWindow([this](QWidget *window) {
                                                     // The tab is made just to open its help; the window
                                                     // is its parent and the returned help widget is what
                                                     // gets drawn.
                                                     auto *tab = new BookingRemindersTab(data.get(), window);
                                                     return tab->showGoogleHelp();
                                                 });
                                             },
                                             true));
    }

private Q_SLOTS:
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/booking_settings"_s);
        QVERIFY(!run->dir().isEmpty());
        QVERIFY(startBookingCloud());
        // The settings must be in place before loadMeta below, since the tabs draw what the store
        // loaded. A no_show_limit of 3 shows the no-show rule switched on; 0 would show it off.
        fake->settings["booking"] = {{"enabled", true},
                                     {"auto_confirm", false},
                                     {"cancel_deadline_hours", 12},
                                     {"reminder_hours", {24, 2}},
                                     {"reminder_message", "{顧客名}您好，提醒您{時間}在{店名}的預約，期待見到您！"},
                                     {"auto_complete_hours", 6},
                                     {"no_show_limit", 3},
                                     {"blocked_mode", "deny"}};
        fake->settings["review"] = {{"enabled", true},
                                    {"url", "https://g.page/r/kojima-cafe/review"},
                                    {"delay_hours", 2},
                                    {"message", "{顧客名}您好，謝謝您今天來到{店名}！歡迎留下評價 🙏"},
                                    {"only_first_visit", true}};
        fake->settings["shop"] = {{"name", "小島咖啡"}};
        signInToShop();
        await(data->loadMeta());
        QVERIFY(data->loaded());
        buildGallery();
    }

    void cleanupTestCase()
    {
        run.reset();
        endBookingFixture();
    }

    // Qt Test calls this after initTestCase, so the gallery is already filled when the rows are
    // made from it.
    void render_data() { ScreenshotRun::addRows(shots); }
    void render() { run->render(shots); }
};

QTEST_MAIN(TestBookingSettingsScreenshots)
#include "tst_booking_settings_screenshots.moc"
