// Renders the booking form kit and the settings frame in the light and the dark theme to PNG
// files under the build tree ("screenshots/booking_frame" beside this test) for review by eye,
// and checks that each picture shows something.
#include "screenshot_gallery.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_settings_frame.h"
#include "models/booking/booking_store.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/booking/resource_avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <map>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

using Stage = ShotStage;

// Wraps several widgets in one, so that they can go to a single add() call as the avatars do.
QWidget *row(const QList<QWidget *> &widgets) { return ShotStage::shotRow(widgets); }

// Built on the first call and kept, so render_data() and render() read the same entries. An entry
// holds only a function: its widgets come into being when that function is called, and each call
// makes a new set.
const ShotGallery &gallery()
{
    static const ShotGallery shots = {
        {u"steppers"_s,
         [] {
             auto *s = new Stage(560);
             s->add(new BookingFieldLabel(u"每個時段的名額"_s, u"同一時段最多可以接幾位顧客。"_s));
             s->add(new BookingPair(new BookingIntStepper(u"名額"_s, 8, 1, 500, [](int) {}, u"位"_s, u"一次最多 500 位"_s),
                                    new BookingMinuteStepper(u"服務時間"_s, 90, 5, 720, [](int) {}, u"無"_s), 460));
             // Both steppers stand at their lower bound, 0 of 0–480 and 1 of 1–100, unlike the 8
             // and 90 above, and get {} where those get a function that does nothing.
             s->add(new BookingPair(new BookingMinuteStepper(u"開店後"_s, 0, 0, 480, {}, u"0（一開店就可以預約）"_s),
                                    new BookingIntStepper(u"組數"_s, 1, 1, 100, {}), 560));
             return s;
         }},
        {u"form_section"_s,
         [] {
             auto *s = new Stage(560);
             // The null icon only fills the place before the status pill.
             s->add(new BookingFormSection(u"時間與名額"_s,
                                           {new BookingMinuteStepper(u"前置準備"_s, 15, 0, 240, [](int) {}, u"不加時間"_s)},
                                           u"顧客看到的時段會依這些設定計算。"_s, QIcon(),
                                           new StatusPill(u"已啟用"_s, StatusTone::success)));
             return s;
         }},
        {u"avatars"_s,
         [] {
             auto *s = new Stage(360);
             const QList<QColor> colors = {QColor(0x06, 0xA9, 0x4D), QColor(0x2F, 0x6F, 0xDE), QColor(0xE8, 0x59, 0x0C)};
             // The third name starts with a space, then an e and a combining accent: its first
             // visible letter is two code points, and a plain first character would be the blank.
             // Only the second avatar passes a fourth argument, its own colour again.
             s->add(row({new ResourceAvatar(u"amy"_s, colors[0], 40), new ResourceAvatar(u"小美"_s, colors[1], 40, colors[1]),
                         new ResourceAvatar(u" e\u0301mile"_s, colors[2], 40), new ResourceDot(colors[0], 10),
                         new ResourceDot(colors[1], 10)}));
             return s;
         }},
        {u"header_and_card"_s,
         [] {
             auto *s = new Stage(720);
             auto *header = new BookingPageHeader(u"提醒與評價"_s, u"預約前提醒顧客，完成後邀請評價。"_s,
                                                  {outlinedButton(u"預覽"_s)}, BookingStoreScope());
             header->setShowShellNav(false);
             s->add(header);
             auto *body = new KitText(u"預約前 24 小時傳送 LINE 提醒。"_s);
             s->add(new BookingSectionCard(u"預約提醒"_s, body, QMargins(20, 4, 20, 20), u"提醒會用 LINE 傳給顧客。"_s));
             return s;
         }},
        {u"unsaved_bar"_s,
         [] {
             auto *s = new Stage(720);
             auto *bar = new BookingUnsavedBar(u"營業時間有尚未儲存的變更"_s, u"儲存營業時間"_s);
             bar->setOnSave([] {});
             bar->setState(true, false);
             // Puts both animations at their full duration, so the picture does not depend on how
             // much time passes before it is taken. This follows setState(), since an animation
             // started after the jump would begin again at 0.
             bar->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs);
             bar->fade()->setCurrentTime(BookingUnsavedBar::kFadeMs);
             s->add(bar);
             auto *saving = new BookingUnsavedBar(u"有尚未儲存的變更"_s, u"儲存變更"_s);
             // Same first flag as the bar above, but with the second one set too, and no save
             // callback.
             saving->setState(true, true);
             saving->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs);
             saving->fade()->setCurrentTime(BookingUnsavedBar::kFadeMs);
             s->add(saving);
             return s;
         }},
    };
    return shots;
}

} // namespace

// QtTest finds the slots by name and runs initTestCase() first, then render() for the rows that
// render_data() adds, then cleanupTestCase(). The run is a member because it has to outlive the
// single rows.
class TestBookingFrameScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;

private Q_SLOTS:
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/booking_frame"_s);
        // A failure here keeps QtTest from starting render(), so no picture is attempted without a
        // folder.
        QVERIFY(!run->dir().isEmpty());
    }

    void cleanupTestCase() { run.reset(); }
    void render_data() { ScreenshotRun::addRows(gallery()); }
    void render() { run->render(gallery()); }
};

// Creates the application object before the test object, which the widgets built in the slots
// need.
QTEST_MAIN(TestBookingFrameScreenshots)
#include "tst_booking_frame_screenshots.moc"
