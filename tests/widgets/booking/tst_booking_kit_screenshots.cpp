// Renders every view of the booking kit in the light and the dark theme to PNG files under the
// build tree ("screenshots/booking_kit" beside this test) for review by eye, and checks that each
// picture shows something.
#include "models/booking/booking_models.h"
#include "screenshot_gallery.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_dialog_frame.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/booking/resource_avatar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <map>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

using Stage = ShotStage;

// An entry is a function that builds the widget, then optionally a flag and a function that is
// handed a widget. The flag is true for exactly the entries that go through overWindow(), the
// dialogs; only dialog_frame gives the last function. Nothing is built until an entry's function
// is called, so a new entry must create its widgets inside the lambda.
const ShotGallery &gallery()
{
    // The first two entries build the same loading view with the same text and differ only in the
    // stage, 110 by 100 against 420 by 360. Their names, spinner and rows, therefore rest on the
    // view choosing its look by the room it gets, so keep the sizes apart.
    static const ShotGallery shots = {
        {u"loading_spinner"_s, {[] { return (new Stage(110, 100))->add(new BookingLoadingView(u"載入中"_s), 1); }}},
        {u"loading_rows"_s, {[] { return (new Stage(420, 360))->add(new BookingLoadingView(u"載入中"_s), 1); }}},
        {u"error_view"_s,
         {[] { return (new Stage(460, 320))->add(new BookingErrorView(u"連線逾時，請檢查網路。"_s, [] {}), 1); }}},
        {u"empty_view"_s,
         {[] {
             return (new Stage(460, 360))
                 ->add(new BookingEmptyView(lineIcon(Icon::calendar), u"今天沒有預約"_s, u"選擇其他日期看看。"_s,
                                            filledButton(u"新增預約"_s), outlinedButton(u"重新整理"_s)),
                       1);
         }}},
        {u"v9_upgrade"_s,
         {[] {
             return (new Stage(460, 360))
                 ->add(new BookingV9UpgradeView(QString(), u"候補"_s, lineIcon(Icon::people)), 1);
         }}},
        {u"callouts"_s,
         {[] {
             auto *s = new Stage(480);
             s->add(new BookingStaleBanner(u"連線逾時"_s, [] {}));
             s->add(new BookingHint(u"這個服務需要指定服務人員。"_s, lineIcon(Icon::info)));
             s->add(new BookingHint(u"今天已經額滿。"_s, lineIcon(Icon::warning), u"warn"_s));
             s->add(new BookingInlineError(u"這個時段剛剛被訂走了，請改選其他時段。"_s));
             s->add(new BookingSelectionSummary(u"3/9（日） 09:00–10:30 · 小美"_s));
             return s;
         }}},
        {u"status_chips"_s,
         {[] {
             auto *s = new Stage(620);
             // One list feeds the regular chips, the compact chips and the legend, so a status
             // added here appears in all three.
             const QStringList statuses = {u"held"_s,      u"pending"_s,  u"confirmed"_s, u"checked_in"_s,
                                           u"completed"_s, u"cancelled"_s, u"no_show"_s};
             QList<QWidget *> regular;
             QList<QWidget *> compact;
             // Each status needs two chips, because a widget can sit in only one row at a time.
             for (const QString &status : statuses) {
                 regular << new BookingStatusChip(status);
                 compact << new BookingStatusChip(status, true);
             }
             s->row(regular);
             s->row(compact);
             s->add(new BookingLegend(statuses));
             // A fixed instant keeps the picture the same from run to run: 01:30 UTC is 09:30 in
             // Taipei. The second pill has no time at all and sets its flag instead.
             s->row({new CustomerConfirmedPill(QDateTime(QDate(2025, 3, 9), QTime(1, 30), Qt::UTC)),
                     new CustomerConfirmedPill(std::nullopt, true), new BookingSyncIndicator(true)});
             return s;
         }}},
        {u"resource_marks"_s,
         {[] {
             auto *s = new Stage(520);
             QList<QWidget *> avatars;
             QList<QWidget *> dots;
             // Awkward names on purpose of the picture: the third is only spaces, and the fourth
             // starts with a flag, which is two code points and four UTF-16 units, so cutting it
             // after one unit would break it.
             const QStringList names = {u"amy"_s, u"小美"_s, u"   "_s, u"🇹🇼 台灣"_s, u"Room 2"_s};
             for (int i = 0; i < names.size(); ++i) {
                 Resource r;
                 // Only the id, 0 to 4, and the name are set; resourceColor() sees the defaults
                 // for the rest.
                 r.id = i;
                 r.name = names.at(i);
                 const QColor c = resourceColor(r);
                 // Only the second avatar, i == 1, passes its colour a second time, so reordering
                 // the names moves that variant to another one. The explicit optional is needed
                 // because a QColor and std::nullopt have no common type for the ?: operator.
                 avatars << new ResourceAvatar(r.name, c, 40, i == 1 ? std::optional<QColor>(c) : std::nullopt);
                 dots << new ResourceDot(c, 10);
             }
             s->row(avatars);
             s->row(dots);
             QList<QWidget *> icons;
             // Listed by hand: a new ResourceType is not drawn until it is added here.
             for (ResourceType type : {ResourceType::staff, ResourceType::room, ResourceType::seat,
                                       ResourceType::equipment, ResourceType::other}) {
                 // The button only serves to show an icon beside its label; nothing is connected
                 // to it.
                 auto *b = new QPushButton(resourceTypeIcon(type), labelOf(type));
                 b->setFlat(true);
                 icons << b;
             }
             s->row(icons);
             return s;
         }}},
        {u"stepper"_s,
         {[] {
             auto *s = new Stage(360);
             s->add(new BookingIntStepper(u"人數"_s, 3, 1, 50, [](int) {}, u"位"_s, u"一次最多 50 位"_s));
             s->add(new BookingIntStepper(u"組數"_s, 1, 1, 100, {}, QString()));
             return s;
         }}},
        {u"calendar_placeholder"_s, {[] { return (new Stage(760, 460))->add(new BookingCalendarPlaceholder, 1); }}},
        {u"snack"_s,
         {[] {
             auto *s = new Stage(640, 200);
             // Waits for the next turn of the event loop, when this function has already returned
             // the stage to its caller. With s as the context object, the call is dropped if the
             // stage is destroyed first, so the captured pointer is not used after that.
             QTimer::singleShot(0, s, [s] { showBookingSnack(s, u"已建立預約"_s); });
             return s;
         }}},
        {u"snack_error"_s,
         {[] {
             auto *s = new Stage(640, 200);
             // Delayed for the same reason as the plain snack; this one adds an action button and
             // sets the last flag.
             QTimer::singleShot(0, s, [s] {
                 showBookingSnack(s, u"這個時段剛剛被訂走了，請改選其他時段。"_s,
                                  ToastHost::Action{u"重新整理"_s, [] {}}, true);
             });
             return s;
         }}},
        {u"confirm_dialog"_s,
         {[] {
              // The window w is made by overWindow() and becomes the dialog's parent here; the
              // result is returned so that the entry has the dialog to work with.
              return overWindow([](QWidget *w) {
                  return confirmBookingAction(w, u"刪除服務"_s, u"刪除後無法復原，確定要刪除「剪髮」嗎？"_s, u"刪除"_s,
                                              true);
              });
          },
          true}},
        {u"in_use_dialog"_s,
         {[] {
              return overWindow([](QWidget *w) {
                  return showInUseDialog(w, u"無法刪除「小美」"_s, u"還有 3 筆預約使用這個資源。"_s);
              });
          },
          true}},
        {u"reason_dialog"_s,
         {[] {
              return overWindow([](QWidget *w) {
                  return askBookingReason(w, u"取消預約"_s, u"取消後會通知顧客。"_s, u"取消預約"_s,
                                          {u"顧客臨時有事"_s, u"店內公休"_s, u"設備維修"_s});
              });
          },
          true}},
        {u"dialog_frame"_s,
         {[] {
              return overWindow([](QWidget *w) {
                  auto *body = new KitText(u"選擇日期與時段後，填寫顧客資料。"_s);
                  body->setContentsMargins(0, 8, 0, 8);
                  // Built directly instead of through a helper such as confirmBookingAction(), so
                  // this lambda has to set the attributes and open the frame itself.
                  auto *frame = new BookingDialogFrame(u"新增預約"_s, u"剪髮 · 60 分鐘"_s,
                                                       {body, new BookingSelectionSummary(u"3/9（日） 09:00–10:00"_s)},
                                                       {textButton(u"取消"_s), filledButton(u"建立預約"_s)}, 560,
                                                       lineIcon(Icon::calendar), w);
                  // The frame deletes itself once a close is accepted. While it is busy a close is
                  // refused, so it would stay alive; the entry's last function clears the busy
                  // state first.
                  frame->setAttribute(Qt::WA_DeleteOnClose);
                  frame->setBusy(true);
                  // open() returns at once, which lets the lambda hand the frame back. exec()
                  // would wait here for a close that the busy frame refuses.
                  frame->open();
                  return frame;
              });
          },
          true,
          [](QWidget *w) {
              // A busy frame refuses to close.
              if (auto *frame = qobject_cast<BookingDialogFrame *>(w))
                  frame->setBusy(false);
          }}},
    };
    return shots;
}

} // namespace

class TestBookingKitScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;

private Q_SLOTS:
    void initTestCase()
    {
        // A folder of its own keeps these pictures apart from those of the frame test.
        run = std::make_unique<ScreenshotRun>(u"screenshots/booking_kit"_s);
        QVERIFY(!run->dir().isEmpty());
    }

    // Ends the run while QtTest is still active, not later in the destructor of the test object.
    void cleanupTestCase() { run.reset(); }
    // QtTest pairs this with render() by its name, so the two must be renamed together.
    void render_data() { ScreenshotRun::addRows(gallery()); }
    // Needs the run made in initTestCase(), and the same gallery that the rows were made from.
    void render() { run->render(gallery()); }
};

// The gallery is a static inside a function, first reached from a slot, so its icons and widgets
// are made after the application object exists.
QTEST_MAIN(TestBookingKitScreenshots)
#include "tst_booking_kit_screenshots.moc"
