// Renders the service extras sections, the combination estimate, the older-cloud notice, the live
// preview and the gap bar in the light and the dark theme to PNG files under the build tree
// ("screenshots/booking_service" beside this test) for review by eye, and checks that each
// picture shows something. The views draw a booking store on the fake cloud service.
#include "booking_fixture.h"
#include "fake_availability.h"
#include "screenshot_gallery.h"
#include "test_util.h"
#include "widgets/catalogue/booking_service_preview.h"
#include "widgets/catalogue/service_extras_sections.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Sets up one shop with staff, add-ons, a service and open slots on the fake cloud, then draws the
// separate sections that show them. buildGallery registers one builder per picture, and
// render_data and render pass that map to the screenshot run. Sections that need editing state get
// a new controller from extrasFor, so what one picture sets does not leak into the next. The ids
// filled in by initTestCase feed those builders, which read them when they run.
class TestBookingServiceScreenshots : public QObject, BookingFixture {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;
    ShotGallery shots;
    qint64 mei = 0;
    qint64 de = 0;
    // The service with three places and both staff, used by the add-ons and preview pictures.
    qint64 serviceId = 0;
    qint64 wash = 0;
    qint64 selfAddon = 0;

    // Two variants (the second one with problems the editor has found), two add-ons chosen and
    // both staff adjusted.
    ServiceExtrasController *extrasFor(QObject *owner, bool variants = true)
    {
        // The controller is given the stage as its owner, so the sections on that stage can rely
        // on it while they are drawn. It starts from no saved service; the calls below supply its
        // content.
        auto *extras = new ServiceExtrasController(std::nullopt, owner);
        if (variants) {
            extras->addRow(60, 900);
            extras->rows().last()->setName(u"60 分鐘"_s);
            extras->addRow(90, 1300);
            extras->rows().last()->setName(u"90 分鐘（含熱敷與肩頸放鬆）"_s);
            // Unlike the two rows above, this one gets no name and is just 7 minutes long.
            extras->addRow(7, 100);
        }
        // The third add-on from initTestCase is left out, so the picture has both chosen and
        // unchosen ones.
        extras->setAddon(wash, true);
        extras->setAddon(selfAddon, true);
        // Price and minutes are set as text, the way they would be typed. For the 60 minutes at
        // 900 in the staff pricing picture, these two values give 50 minutes at 800.
        extras->staffRow(mei)->setPrice(u"-100"_s);
        extras->staffRow(mei)->setMinutes(u"-10"_s);
        // Takes away the full 60 minutes of the base duration, leaving 0, which is the edge case
        // for a staff adjustment.
        extras->staffRow(de)->setMinutes(u"-60"_s);
        return extras;
    }

    void buildGallery()
    {
        shots.emplace(u"variants"_s, GalleryShot([this]() -> QWidget * {
                          auto *s = new ShotStage(760);
                          auto *section = new ServiceVariantsSection(extrasFor(s), true, 60, 800);
                          // Validated before it is drawn, so the messages about the rows are part
                          // of the picture.
                          section->validate();
                          s->add(section);
                          return s;
                      }));
        shots.emplace(u"variants_empty"_s, GalleryShot([this]() -> QWidget * {
                          auto *s = new ShotStage(760);
                          // Passing false leaves out the variant rows, but the add-ons and staff
                          // adjustments are still set.
                          s->add(new ServiceVariantsSection(extrasFor(s, false), true, 60, 800));
                          return s;
                      }));
        shots.emplace(u"addons"_s, GalleryShot([this]() -> QWidget * {
                          auto *s = new ShotStage(760);
                          s->add(new ServiceAddonsSection(data.get(), extrasFor(s), true, serviceId, u"剪髮"_s, [] {}));
                          return s;
                      }));
        shots.emplace(u"staff_pricing"_s, GalleryShot([this]() -> QWidget * {
                          auto *s = new ShotStage(760);
                          s->add(new ServiceStaffPricingSection(data.get(), extrasFor(s), {mei, de}, 60, 900, true));
                          return s;
                      }));
        shots.emplace(u"combo"_s, GalleryShot([this]() -> QWidget * {
                          auto *s = new ShotStage(380);
                          s->add(new ServiceComboPreview(data.get(), extrasFor(s), 60, 800, {mei, de}, 10, 5));
                          // A second estimate on the same narrow stage, without variants or staff
                          // and with zeros at the end, to compare with the fuller one above.
                          s->add(new ServiceComboPreview(data.get(), extrasFor(s, false), 45, 650, {}, 0, 0));
                          return s;
                      }));
        shots.emplace(u"upgrade"_s, GalleryShot([]() -> QWidget * {
                          auto *s = new ShotStage(760);
                          s->add(new ServiceV9UpgradeSection(u"0.8.5"_s));
                          return s;
                      }));
        shots.emplace(u"preview"_s, GalleryShot([this]() -> QWidget * {
                          auto *s = new ShotStage(760);
                          auto *preview = new ServicePreview(data.get(), *data->serviceById(serviceId), &clock);
                          s->add(preview);
                          // Counted from the preview's own today, which is 19 June in Taipei by
                          // the test clock. One day on is the 20th, the day that has slots.
                          preview->setDate(addDays(preview->today(), 1));
                          // Changing the day starts a load, so the builder waits for it, at most
                          // 500 rounds of 10 ms, before the stage is drawn.
                          for (int i = 0; i < 500 && preview->loading(); ++i)
                              QTest::qWait(10);
                          return s;
                      }));
        shots.emplace(u"gap_bar"_s, GalleryShot([]() -> QWidget * {
                          auto *s = new ShotStage(560);
                          s->add(new ServiceGapBar(10, 60, 5));
                          s->add(new ServiceGapBar(0, 45, 0));
                          // One minute beside ten hours shows how the smallest buffer is drawn.
                          s->add(new ServiceGapBar(1, 600, 0));
                          return s;
                      }));
    }

private Q_SLOTS:
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/booking_service"_s);
        QVERIFY(!run->dir().isEmpty());
        QVERIFY(startBookingCloud());
        auto *free = new FakeAvailability(*cloud);
        // 17:00 UTC is already 01:00 on the 19th in Taipei. The slots below are dated to match
        // this, so the two must be changed together.
        clock.set(QDateTime(QDate(2026, 6, 18), QTime(17, 0), Qt::UTC));
        signInToShop();
        // The colour is set for 小美 alone, and 阿德 below is inactive, so the staff rows show two
        // different cases.
        mei = fake->addResource({{"name", "小美"}, {"type", "staff"}, {"color", "#E91E63"}});
        de = fake->addResource({{"name", "阿德"}, {"type", "staff"}, {"active", false}});
        wash = fake->addAddon({{"name", "洗髮"}, {"duration_min", 10}, {"price", 200}, {"active", true}, {"sort", 0}});
        // Inactive, yet chosen by extrasFor, which puts a selected add-on that is switched off
        // into the picture.
        selfAddon = fake->addAddon({{"name", "剪髮(加長)"}, {"duration_min", 20}, {"price", 300}, {"active", false}, {"sort", 10}});
        fake->addAddon({{"name", "頭皮護理"}, {"duration_min", 30}, {"price", 600}, {"active", true}, {"sort", 20}});
        serviceId = fake->addService({{"name", "剪髮"}, {"max_quantity", 3}, {"resource_mode", "choose"}, {"resource_ids", {mei, de}}});
        fake->addService({{"name", "染髮"}});
        // Three slots with 1, 2 and 3 places left and with one, two and no named resources, so the
        // chips differ from one another.
        free->slotsByDate[u"2026-06-20"_s] = Json::array({FakeAvailability::slot(u"10:00"_s, {mei}, 1),
                                                          FakeAvailability::slot(u"10:30"_s, {mei, de}, 2),
                                                          FakeAvailability::slot(u"14:00"_s, {}, 3)});
        // The add-ons have a load of their own. Both loads come after the fake is filled and
        // before a builder reads the store.
        await(data->loadMeta());
        await(data->loadAddons());
        buildGallery();
    }

    void cleanupTestCase()
    {
        // The run is let go while the fixture's cloud and store still exist; ending the fixture
        // comes last.
        run.reset();
        endBookingFixture();
    }

    void render_data() { ScreenshotRun::addRows(shots); }
    void render() { run->render(shots); }
};

QTEST_MAIN(TestBookingServiceScreenshots)
#include "tst_booking_service_screenshots.moc"
