// The phone's "今天" page over a window: what it shows of a load and of a failure, the AI card,
// the counters' taps, the cards that open a booking or a conversation, the shop line, its layout
// in both themes, and the phone shell's first tab, against the fake cloud on 127.0.0.1.
#include "booking_fixture.h"
#include "core/open_request.h"
#include "fake_inbox_store.h"
#include "layout_check.h"
#include "mobile/mobile_today_page.h"
#include "models/today/today_controller.h"
#include "pages/booking/bookings_page.h"
#include "screenshot_gallery.h"
#include "widgets/ai/ai_enabled_switch.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_pressable.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/mobile_blocks.h"
#include "widgets/common/spinner.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toggle_switch.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

QList<qint64> detailsOf;
// Stays -1 until a detail opens, which keeps "not opened" apart from "opened before the catalogue
// was requested", a 0.
int servicesWhenOpened = -1;
FakeCloudService *servedBy = nullptr;

// Takes the booking by value, so the coroutine owns its copy. It finishes without suspending, as
// if the dialog had been closed at once, which lets the page go on to its reload.
QCoro::Task<void> recordedDetail(Booking booking)
{
    detailsOf << booking.id;
    servicesWhenOpened = servedBy ? servedBy->count(u"GET /v1/services"_s) : -1;
    co_return;
}

// Turns a Taipei wall time in March 2026 into a UTC instant by taking off 8 hours: taipei(9, 10,
// 0) is 02:00 UTC on the 9th. An hour below 8 falls on the previous UTC day.
QDateTime taipei(int d, int h, int min) { return QDateTime(QDate(2026, 3, d), QTime(h, min), Qt::UTC).addSecs(-8 * 3600); }
qint64 at(int d, int h, int min = 0) { return taipei(d, h, min).toSecsSinceEpoch(); }

// Each booking lasts 3600 seconds, one hour. The id is not part of it; addBooking returns that.
Json booking(qint64 start, const char *status, const char *customer = "王小明")
{
    return {{"start_at", start}, {"end_at", start + 3600}, {"status", status}, {"customer_name", customer},
            {"service_name", "手沖咖啡體驗"}, {"resource_name", "吧台 A"}};
}

} // namespace

// Tests queue their data and scripted replies first and then call open, which returns when the
// first load has succeeded or failed. Anything scripted after open therefore affects later loads
// only.
class TestMobileTodayPage : public QObject, BookingFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Never deleted here. It is fetched anew whenever a cloud is started and cleared before the
    // fixture ends.
    FakeInboxStore *inbox = nullptr;
    std::unique_ptr<QWidget> window;
    // The window owns the page as its parent. The QPointer turns null when either is destroyed, so
    // body() can be asked at any time.
    QPointer<MobileTodayPage> page;
    QStringList went;
    int switches = 0;

    // Monday 2026-03-09 10:00 in Taipei, the page of `role` over a phone-wide window once its first
    // load has ended.
    void open(const QString &role = u"owner"_s, bool withSwitch = false)
    {
        // The clock is set before the page exists, because the greeting and the words for today
        // and tomorrow depend on it.
        clock.set(taipei(9, 10, 0));
        signInTo(shopWorkspace(u"小島咖啡"_s, role));
        openScope();
        window = std::make_unique<QWidget>();
        window->resize(390, 1400);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // Left empty unless a switch is wanted; an empty one is what makes the page leave out the
        // chevron.
        TodayShopSwitch shopSwitch;
        if (withSwitch)
            shopSwitch = [this](QWidget *) { ++switches; };
        page = new MobileTodayPage(ws.get(), [this](const QString &id) { went << id; }, u"小島咖啡"_s, shopSwitch,
                                   window.get());
        column->addWidget(page);
        ToastHost::install(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // An error ends the wait too, so the failure tests can use the same helper. body() is
        // tested first because controller() goes through it without a null check.
        QVERIFY(waitUntil([this] { return body() && (controller()->loaded() || controller()->error()); }));
    }
    MobileTodayBody *body() const { return page ? page->body() : nullptr; }
    TodayController *controller() const { return body()->controller(); }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

private Q_SLOTS:
    void initTestCase()
    {
        // The process runs in UTC while the expected texts use Taipei time, so a page that
        // formatted times in the local zone would be 8 hours off and fail.
        qputenv("TZ", "UTC");
        // With a manual source the theme follows setDark and not the desktop the test runs on.
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }
    void init()
    {
        QVERIFY(startBookingCloud());
        // Needs the running cloud, so it comes after startBookingCloud, as does the pointer that
        // recordedDetail counts requests with.
        inbox = FakeInboxStore::serve(*cloud);
        servedBy = cloud.get();
        detailsOf.clear();
        servicesWhenOpened = -1;
        went.clear();
        switches = 0;
        // Replaces the booking detail with the recorder for the whole test, so a tap leaves an id
        // in detailsOf instead of a dialog that waits for input.
        BookingPageDialogs::replace({{}, [](QWidget *, BookingStore *, Booking b) { return recordedDetail(std::move(b)); }});
    }
    void cleanup()
    {
        // The window goes first, while the workspace and the cloud its page works with still
        // exist.
        window.reset();
        BookingPageDialogs::replace({});
        // The request object is shared by the whole process, so a conversation left pending would
        // carry over into the next test.
        OpenRequests::conversation().set(std::nullopt);
        servedBy = nullptr;
        inbox = nullptr;
        endBookingFixture();
    }

    // ---- What a load shows

    void aLoadedDay()
    {
        // Cancelled, so it counts nowhere: of the three bookings on the 9th the title, the third
        // tile and the coming rows show two.
        fake->addBooking(booking(at(9, 9), "cancelled"));
        fake->addBooking(booking(at(9, 13), "confirmed", "陳小姐"));
        fake->addBooking(booking(at(9, 15), "confirmed", ""));
        fake->addBooking(booking(at(10, 10, 30), "pending", "林先生"));
        inbox->addConversation({{"status", "pending"}, {"display_name", "阿美"}, {"last_message", "可以改時間嗎"}});
        open();
        QCOMPARE(body()->pageTitle()->title(), u"早安，今天有 2 筆預約"_s);
        QCOMPARE(body()->shopText()->text(), u"小島咖啡"_s);
        QVERIFY(!body()->errorCallout()->isVisible());
        QVERIFY(!body()->spinner()->isVisible());
        QCOMPARE(body()->tileNumber(1), u"1"_s);
        QCOMPARE(body()->tileNumber(2), u"2"_s);
        // One waiting conversation and one pending booking. The conversation comes first, which is
        // why the booking's text is looked for in card 1 below.
        QCOMPARE(body()->needCards().size(), 2);
        QVERIFY(!body()->nothingNeededCard());
        QVERIFY(!body()->moreLine()->isVisible());
        QCOMPARE(body()->comingRows().size(), 2);
        // An empty customer name reads "顧客".
        QVERIFY(!body()->comingRows()[1]->findChildren<KitText *>().isEmpty());
        bool unnamed = false;
        for (KitText *t : body()->comingRows()[1]->findChildren<KitText *>())
            unnamed = unnamed || t->text() == u"顧客"_s;
        QVERIFY(unnamed);
        bool pendingLine = false;
        // The booking on the 10th at 10:30 is one day after the clock's 9th, hence 明天. In UTC it
        // starts at 02:30, so the text also checks the conversion.
        for (KitText *t : body()->needCards()[1]->findChildren<KitText *>())
            pendingLine = pendingLine || t->text() == u"明天 10:30 · 手沖咖啡體驗 · 吧台 A"_s;
        QVERIFY(pendingLine);
    }

    void fourConversationsAndFiveBookingsLeaveThreeOut()
    {
        for (int i = 0; i < 4; ++i)
            inbox->addConversation({{"status", "pending"}, {"display_name", "客人"}});
        for (int i = 0; i < 5; ++i)
            fake->addBooking(booking(at(11 + i, 10), "pending"));
        open();
        // 4 conversations and 5 bookings make 9 items. The page shows 6 cards and names the other
        // 3 in the line below them.
        QCOMPARE(body()->needCards().size(), 6);
        QVERIFY(body()->moreLine()->isVisible());
        QCOMPARE(body()->moreLine()->text(), u"還有 3 項，請到對話或預約查看"_s);
    }

    void nothingToDo()
    {
        open();
        QCOMPARE(body()->pageTitle()->title(), u"早安，今天沒有預約"_s);
        QVERIFY(body()->nothingNeededCard() && body()->nothingComingCard());
    }

    // The first tile takes its number from the cloud status, not from the failed load, so it shows
    // 4 while the others stay at 0. The "nothing" cards must stay away, since a failed load does
    // not prove that the day is empty.
    void aFailureBeforeAnySuccess()
    {
        cloud->status["inbox_pending"] = 4;
        cloud->script(u"GET /v1/conversations"_s, FakeReply::error(400, u"bad"_s, u"讀不到"_s));
        open();
        // The status arrives independently of the load that open waits for, so it needs a wait of
        // its own.
        QVERIFY(waitUntil([this] { return ws->cloud().has_value() && body()->tileNumber(0) == u"4"_s; }));
        QCOMPARE(body()->errorCallout()->isVisible(), true);
        QVERIFY(!body()->spinner()->isVisible());
        QCOMPARE(body()->tileNumber(1), u"0"_s);
        QCOMPARE(body()->tileNumber(2), u"0"_s);
        QVERIFY(!body()->nothingNeededCard());
        QVERIFY(!body()->nothingComingCard());
        QCOMPARE(body()->pageTitle()->title(), u"早安！"_s);
    }

    void aFailedLoadAfterAGoodOneKeepsTheLists()
    {
        fake->addBooking(booking(at(9, 13), "confirmed"));
        open();
        // Scripted after open, so the first load succeeds and the explicit load below is the one
        // that fails. The list and the title then still come from the good load.
        cloud->script(u"GET /v1/bookings"_s, FakeReply::error(400, u"bad"_s, u"讀不到"_s));
        await(controller()->load());
        QVERIFY(body()->errorCallout()->isVisible());
        QCOMPARE(body()->comingRows().size(), 1);
        QCOMPARE(body()->pageTitle()->title(), u"早安，今天有 1 筆預約"_s);
    }

    // ---- The AI card

    void aiCardStates_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("switchShown");
        QTest::newRow("owner, on") << u"owner"_s << true << u"自動回覆中"_s << true;
        QTest::newRow("owner, off") << u"owner"_s << false << u"已暫停，顧客訊息等你回覆"_s << true;
        // The front desk reads the same state as the owner but gets no switch to change it.
        QTest::newRow("front desk") << u"frontdesk"_s << true << u"自動回覆中"_s << false;
    }
    void aiCardStates()
    {
        QFETCH(QString, role);
        QFETCH(bool, enabled);
        QFETCH(QString, subtitle);
        QFETCH(bool, switchShown);
        fake->settings["ai"] = {{"enabled", enabled}};
        // The settings reply is held until released, which keeps the card in its reading state
        // long enough to check. That open still returns shows that the day's load does not wait
        // for the settings.
        cloud->script(u"GET /v1/settings"_s, FakeReply::ok({{"settings", fake->settings}}).heldUntil(u"settings"_s));
        open(role);
        QCOMPARE(body()->aiSubtitle()->text(), u"讀取中…"_s);
        QVERIFY(!body()->aiSwitch()->isVisible());
        cloud->release(u"settings"_s);
        QVERIFY(waitUntil([this] { return body()->ai()->enabled().has_value(); }));
        QCOMPARE(body()->aiSubtitle()->text(), subtitle);
        QCOMPARE(body()->aiSwitch()->isVisible(), switchShown);
        if (switchShown)
            QCOMPARE(body()->aiSwitch()->isChecked(), enabled);
    }

    // ---- Taps

    void pendingTileOpensTheSoleBookingThenReloads()
    {
        const qint64 id = fake->addBooking(booking(at(10, 10), "pending"));
        open();
        // Taken as a baseline after the first load: a conversations request beyond it means that
        // the page has reloaded after the detail closed.
        const int loads = cloud->count(u"GET /v1/conversations"_s);
        QCOMPARE(cloud->count(u"GET /v1/services"_s), 0);
        click(body()->tile(1));
        QVERIFY(waitUntil([] { return !detailsOf.isEmpty(); }));
        QCOMPARE(detailsOf, QList<qint64>{id});
        // The catalogue was loaded before the detail opened.
        QCOMPARE(servicesWhenOpened, 1);
        QVERIFY(waitUntil([&] { return cloud->count(u"GET /v1/conversations"_s) == loads + 1; }));
        QVERIFY(went.isEmpty());
    }

    // Only a single pending booking opens directly; with none or with several there is no one
    // booking to choose, so the tap leads to the calendar.
    void pendingTileGoesToTheCalendar_data()
    {
        QTest::addColumn<int>("pending");
        QTest::newRow("none") << 0;
        QTest::newRow("two") << 2;
    }
    void pendingTileGoesToTheCalendar()
    {
        QFETCH(int, pending);
        for (int i = 0; i < pending; ++i)
            fake->addBooking(booking(at(10, 10 + i), "pending"));
        open();
        click(body()->tile(1));
        QCOMPARE(went, QStringList{u"bookings.calendar"_s});
        QVERIFY(detailsOf.isEmpty());
        click(body()->tile(0));
        click(body()->tile(2));
        // The ids are collected in tap order: tile 1, then tile 0 to the inbox, then tile 2 to the
        // calendar. The title's action button adds the fourth.
        QCOMPARE(went, (QStringList{u"bookings.calendar"_s, u"inbox.all"_s, u"bookings.calendar"_s}));
        click(body()->comingTitle()->actionButton());
        QCOMPARE(went.size(), 4);
    }

    void conversationCardOpensTheInbox()
    {
        const qint64 id = inbox->addConversation({{"status", "pending"}, {"display_name", "阿美"}});
        open();
        QCOMPARE(body()->needCards().size(), 1);
        qint64 requested = 0;
        // Declared after `requested`, so it is destroyed first and its connection ends before the
        // variable that the lambda writes to.
        QObject watcher;
        connect(&OpenRequests::conversation(), &OpenRequest::changed, &watcher, [&requested] {
            // The signal is also given when a request is cleared. Skipping an empty one keeps the
            // id that was seen.
            if (const auto pending = OpenRequests::conversation().pending())
                requested = *pending;
        });
        click(body()->needCards()[0]);
        QCOMPARE(requested, id);
        QCOMPARE(went, QStringList{u"inbox.all"_s});
    }

    void comingRowOpensItsBooking()
    {
        const qint64 id = fake->addBooking(booking(at(9, 13), "confirmed"));
        open();
        click(body()->comingRows()[0]);
        QVERIFY(waitUntil([] { return !detailsOf.isEmpty(); }));
        QCOMPARE(detailsOf, QList<qint64>{id});
    }

    void shopLineWithAndWithoutTheSwitch()
    {
        open(u"owner"_s, false);
        QVERIFY(!body()->shopChevron());
        click(body()->shopLine());
        QCOMPARE(switches, 0);
        // Repeats the teardown and start of a test in the middle of this one, window first,
        // because the switch is fixed when the page is created. The inbox must be served again on
        // the new cloud.
        window.reset();
        endBookingFixture();
        QVERIFY(startBookingCloud());
        inbox = FakeInboxStore::serve(*cloud);
        open(u"owner"_s, true);
        QVERIFY(body()->shopChevron() && body()->shopChevron()->isVisible());
        click(body()->shopLine());
        QCOMPARE(switches, 1);
    }

    void destroyingThePageStopsItsReload()
    {
        open();
        QPointer<QTimer> timer = controller()->reloadTimer();
        QVERIFY(timer && timer->isActive());
        // Deletes the page alone and leaves the window standing. The timer must go with it, or it
        // would keep firing for a page that no longer exists.
        delete page.data();
        QVERIFY(!timer);
    }

    // ---- Layout

    void layoutInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void layoutInBothThemes()
    {
        QFETCH(bool, dark);
        // Set before open builds the widgets, so they are created in the theme under test. The
        // manager is shared by all the tests, hence the return to light at the end.
        theme->setDark(dark, false);
        fake->addBooking(booking(at(9, 9, 30), "confirmed", "陳小姐"));
        fake->addBooking(booking(at(9, 14), "checked_in"));
        fake->addBooking(booking(at(10, 10, 30), "pending", "林先生"));
        inbox->addConversation({{"status", "pending"}, {"display_name", "阿美"}, {"last_message", "請問今天有位子嗎？"},
                                {"last_message_at", at(9, 9, 50)}});
        open();
        const QString name = u"today-%1"_s.arg(dark ? u"dark"_s : u"light"_s);
        QVERIFY(checkLayout(window.get(), name));
        const QString dir = screenshotDir(u"mobile"_s);
        const QImage image = window->grab().toImage();
        const QString file = u"%1/%2.png"_s.arg(dir, name);
        // The picture is saved before the blank check, so a failing image is on disk to look at.
        // The path is printed if saving fails.
        QVERIFY2(saveScreenshot(image, file), qPrintable(file));
        QVERIFY(!looksBlank(image));
        theme->setDark(false, false);
    }
};

QTEST_MAIN(TestMobileTodayPage)
#include "tst_mobile_today_page.moc"
