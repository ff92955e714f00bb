// Renders the service editor in the light and the dark theme to PNG files under the build tree
// ("screenshots/booking_service_editor" beside this test) for review by eye, and checks that each
// picture shows something: a new service refused with its field messages, a service with
// resources, questions, a booking window and its own schedule, the narrow layout, and the custom
// interval dialog. The editor draws a booking store on the fake cloud.
#include "booking_fixture.h"
#include "screenshot_gallery.h"
#include "test_images.h"
#include "widgets/catalogue/booking_editor_page.h"
#include "widgets/catalogue/booking_service_editor.h"

#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Fills the fake cloud once with a richly configured service, then draws a set of named pictures
// from it. buildGallery stores a builder under a name for each picture, and render_data turns
// those names into rows for render. The builders capture the test object, so they read the store
// and serviceId when they run, not when they are registered. The page pictures go through
// stageWith, which waits for the page's own loading before handing the stage over, while the
// dialog is opened over a window instead.
class TestBookingServiceEditorScreenshots : public QObject, BookingFixture {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;
    // Shared by render_data and render. Qt Test runs initTestCase before the first data function,
    // which is why the map can be filled there.
    ShotGallery shots;
    // Zero until initTestCase adds the service. The builders look the service up by this id in the
    // loaded store.
    qint64 serviceId = 0;

    // The page on a stage tall enough for all of its sections, its schedule loaded.
    static QWidget *stageWith(BookingStore *store, std::optional<Service> service, int width, int height,
                              const std::function<void(ServiceEditorPage *)> &then = {})
    {
        auto *s = new ShotStage(width, height);
        s->column->setContentsMargins(0, 0, 0, 0);
        auto *page = new ServiceEditorPage(store, std::move(service));
        s->add(page, 1);
        // The schedule arrives over HTTP, and qWait runs the event loop that delivers it. The wait
        // is bounded at 500 rounds of 10 ms, about five seconds, so a load that hangs cannot hang
        // the test.
        for (int i = 0; i < 500 && page->scheduleLoading(); ++i)
            QTest::qWait(10);
        // Runs after the schedule wait, so a click made here meets a settled page. The default
        // argument is an empty std::function, which tests false and is skipped.
        if (then)
            then(page);
        // Handles events that the steps above have posted, such as layout requests, before the
        // stage is drawn.
        QCoreApplication::processEvents();
        return s;
    }

    void buildGallery()
    {
        shots.emplace(u"new_refused"_s, GalleryShot([this]() -> QWidget * {
                          return stageWith(data.get(), std::nullopt, 1100, 4000, [](ServiceEditorPage *page) {
                              // No service was given, so the form is still unfilled when it is
                              // saved. That brings up the field messages the picture is meant to
                              // show.
                              page->frame()->saveButton()->click();
                          });
                      }));
        shots.emplace(u"existing"_s, GalleryShot([this]() -> QWidget * {
                          return stageWith(data.get(), data->serviceById(serviceId), 1100, 4600,
                                           [](ServiceEditorPage *page) {
                                               // The picture is a download separate from the
                                               // schedule, so it gets its own wait of at most 300
                                               // rounds of 10 ms, about three seconds. Leaving the
                                               // loading state in whatever direction ends the wait.
                                               for (int i = 0; i < 300 && page->thumbnail()->state()
                                                                               == ServicePictureThumb::State::loading;
                                                    ++i)
                                                   QTest::qWait(10);
                                           });
                      }));
        // The same service as in "existing", at 760 instead of 1100 wide. The stage is taller,
        // 5000 against 4600, as narrower sections need more height.
        shots.emplace(u"narrow"_s, GalleryShot([this]() -> QWidget * {
                          return stageWith(data.get(), data->serviceById(serviceId), 760, 5000);
                      }));
        shots.emplace(u"interval_dialog"_s, GalleryShot(
                                                [] {
                                                    return overWindow([](QWidget *w) {
                                                        auto *dialog = new ServiceIntervalDialog(45, w);
                                                        dialog->setAttribute(Qt::WA_DeleteOnClose);
                                                        // open() returns at once, so the builder can hand
                                                        // the dialog back; exec() would block here until it
                                                        // was closed. With WA_DeleteOnClose the returned
                                                        // pointer is good only until the dialog closes.
                                                        dialog->open();
                                                        return dialog;
                                                    });
                                                },
                                                true));
    }

private Q_SLOTS:
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/booking_service_editor"_s);
        QVERIFY(!run->dir().isEmpty());
        QVERIFY(startBookingCloud());
        // A fixed time keeps the pictures the same from run to run. It also puts the booking
        // window below, July and August 2026, in the future.
        clock.set(QDateTime(QDate(2026, 6, 18), QTime(17, 0), Qt::UTC));
        // The service's image_url points at this route on the fake cloud, so the thumbnail loads
        // over HTTP without leaving the machine.
        cloud->on(u"GET /cup.png"_s, [](const RecordedRequest &) {
            return FakeReply::raw(pngBytes(480, 320), 200, "image/png");
        });
        signInToShop();
        // The resources come before the service because their ids go into its resource_ids and
        // staff_adjust.
        const qint64 mei = fake->addResource({{"name", "小美"}, {"type", "staff"}, {"color", "#E91E63"}});
        const qint64 de = fake->addResource({{"name", "阿德"}, {"type", "staff"}, {"active", false}});
        // This id is not kept: the room exists in the shop but is not one of the service's
        // resources.
        fake->addResource({{"name", "A 包廂"}, {"type", "room"}, {"capacity", 3}, {"color", "#6DBE8C"}});
        // Of these three questions the service below picks "birthday" and "allergy" in
        // form_field_keys, so "ref" is left as one not chosen.
        fake->settings["booking_form"] = {
            {"fields", Json::array({{{"key", "birthday"}, {"label", "生日"}, {"type", "date"}},
                                    {{"key", "allergy"}, {"label", "過敏或注意事項"}, {"type", "textarea"}, {"required", true}},
                                    {{"key", "ref"}, {"label", "從哪裡得知本店"}, {"type", "select"}, {"ask_in_line", false}}})}};
        serviceId = fake->addService({{"name", "手沖咖啡體驗"},
                                      {"description", "從磨豆到注水，一次學會在家沖出好咖啡。"},
                                      {"image_url", (cloud->baseUrl().toString() + u"/cup.png"_s).toStdString()},
                                      {"duration_min", 60},
                                      {"buffer_after", 15},
                                      {"price", 600},
                                      {"price_note", "每人"},
                                      {"slot_interval_min", 45},
                                      {"resource_mode", "choose"},
                                      {"resource_ids", {mei, de}},
                                      {"max_quantity", 2},
                                      {"window_from", "2026-07-01"},
                                      {"window_to", "2026-08-31"},
                                      {"min_notice_minutes", 120},
                                      {"max_days_ahead", 14},
                                      {"approval", "manual"},
                                      {"ask_phone", true},
                                      {"form_field_keys", {"birthday", "allergy"}},
                                      {"variants", {{{"id", 1}, {"name", "1 位"}, {"duration_min", 60}, {"price", 600}}}},
                                      {"staff_adjust", {{std::to_string(mei), {{"price", 100}, {"minutes", 0}}}}}});
        fake->setSchedule(u"service"_s, serviceId,
                          Json::array({{{"kind", "weekly"}, {"dow", 6}, {"start", "10:00"}, {"end", "12:00"}},
                                       {{"kind", "weekly"}, {"dow", 0}, {"start", "10:00"}, {"end", "12:00"}}}));
        // The loads follow the filling of the fake, so that the store has the resources, the
        // service and its settings by the time a builder calls serviceById.
        await(data->loadMeta());
        await(data->loadAddons());
        buildGallery();
    }

    void cleanupTestCase()
    {
        run.reset();
        endBookingFixture();
    }

    void render_data() { ScreenshotRun::addRows(shots); }
    void render() { run->render(shots); }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below
// for its meta-object code to be compiled.
QTEST_MAIN(TestBookingServiceEditorScreenshots)
#include "tst_booking_service_editor_screenshots.moc"
