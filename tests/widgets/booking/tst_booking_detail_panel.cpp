// The booking detail panel, its dialogs and its changes against the in-memory booking back end over
// HTTP.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "widget_probe.h"
#include "core/open_request.h"
#include "fake_availability.h"
#include "models/nav_models.h"
#include "models/workspace_scope.h"
#include "widgets/common/app_dialog.h"
#include "test_json.h"
#include "widgets/booking/booking_detail_actions.h"
#include "widgets/booking/booking_detail_dialogs.h"
#include "widgets/booking/booking_detail_panel.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/shell_page_stack.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Epoch seconds of a Taipei wall-clock time.
qint64 taipei(int y, int m, int d, int h, int min)
{
    // The wall-clock time is first read as if it were UTC and then moved back by Taipei's fixed
    // eight hours, so 10:00 becomes 02:00 UTC. The time zone of the machine running the tests
    // plays no part.
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC).toSecsSinceEpoch() - 8 * 3600;
}

// A missing label and a label without text both give an empty string, so only a comparison with
// non-empty text proves that the label is there. The whole subtree is searched, and root must not
// be null.
QString textOf(const QWidget *root, const QString &name)
{
    const auto *label = root->findChild<QLabel *>(name);
    return label ? label->text() : QString();
}

} // namespace

// Shows the booking's panel and sets `done` once it has closed (a coroutine of its own: its
// values live in its frame while it waits).
QCoro::Task<void> showUntilClosed(QWidget *context, BookingStore *data, Booking booking, bool *done)
{
    // The flag behind done is written after the wait, so the caller must keep that bool alive
    // until the task has finished.
    co_await showBookingDetail(context, data, std::move(booking));
    *done = true;
}

// Tests put a booking into the back end with booking(), open its panel with sheetFor() and then
// check both sides: what the panel shows and which requests arrived. Replies that the back end
// wouldn't give by itself are scripted per route beforehand.
class TestBookingDetailPanel : public QObject, BookingViewFixture {
    Q_OBJECT

    FakeAvailability *free = nullptr;
    // Set by init(). It is the service of each booking that doesn't name another one, costs 800
    // and asks no form questions.
    qint64 haircut = 0;

    // A booking of 王小明 (haircut, Friday 2025-12-12 10:00–11:00 Taipei, the week after the clock's
    // day) with `extra` members.
    Booking booking(Json extra = Json::object())
    {
        // These are defaults. The loop below lets extra replace a value or add a key, so passing
        // just service_id 99 changes the service but keeps the name 剪髮 and the time 10:00–11:00.
        Json b = {{"service_id", haircut},
                  {"service_name", "剪髮"},
                  {"customer_name", "王小明"},
                  {"start_at", taipei(2025, 12, 12, 10, 0)},
                  {"end_at", taipei(2025, 12, 12, 11, 0)}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            b[it.key()] = it.value();
        const qint64 id = fake->addBooking(b);
        // Comes after the test's own set-up, so services and form settings a test wants the panel
        // to know must be added before it calls booking().
        await(data->loadMeta());
        // Read back by id and not built from b, so the test starts from what the back end has
        // stored.
        return Booking::fromJson(fake->booking(id));
    }

    // The panel as the calendar and the list open it: the side sheet over the window, slid in
    // and checked for fit.
    BookingDetailSheet *sheetFor(const Booking &b)
    {
        BookingDetailSheet *sheet = openBookingDetail(window.get(), data.get(), b);
        auto *side = qobject_cast<BookingSideSheet *>(sheet->parentWidget());
        // On failure QVERIFY and QCOMPARE return without a value, which a function returning a
        // pointer can't do, hence the lambda. A failed check ends the lambda and marks the test as
        // failed, but the sheet is still returned.
        [&] {
            QVERIFY(side);
            // While the slide runs the sheet is still moving, so its geometry can be compared only
            // once the animation has stopped.
            QTRY_COMPARE(side->slide()->state(), QAbstractAnimation::Stopped);
            // In the 1000 wide window of init() the sheet takes 460 at the right edge, so its left
            // edge is at 540.
            QCOMPARE(sheet->geometry(), QRect(window->width() - 460, 0, 460, window->height()));
            // The name combines test and data row. A test without rows has a null tag, which
            // QLatin1String takes as empty, so shows() gives "detail-shows-".
            QVERIFY(checkLayout(window.get(), u"detail-%1-%2"_s.arg(QLatin1String(QTest::currentTestFunction()),
                                                                      QLatin1String(QTest::currentDataTag()))));
        }();
        return sheet;
    }

    // A click on the footer's button of `action`, which the footer must offer.
    static void clickAction(BookingDetailSheet *sheet, BookingAction action)
    {
        QPushButton *button = sheet->actionButton(action);
        // A failed check leaves this helper before the click. The test is then marked as failed,
        // although its own function goes on.
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A click on the button named `name` of the panel.
    template <typename T = QAbstractButton>
    static void clickNamed(QWidget *root, const QString &name)
    {
        // The name alone decides by default, since both push buttons and tool buttons are abstract
        // buttons. A caller can give T to ask for a particular class as well.
        T *button = root->findChild<T *>(name);
        QVERIFY(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString route(const char *verb, const Booking &b, const QString &tail = {}) const
    {
        // Scripts, counts and recorded requests are all looked up by this text, so it must match
        // the route exactly. For booking 5, "POST" with the tail "/reschedule" gives "POST
        // /v1/bookings/5/reschedule".
        return QString::fromLatin1(verb) + u" /v1/bookings/"_s + QString::number(b.id) + tail;
    }

    // Needs a request on r that has arrived with a JSON body, so tests wait for the request or its
    // effect first. The result is compared as text, which makes missing and additional keys show
    // up too.
    QString lastBody(const QString &r) const { return dumped(*cloud->requestsFor(r).last().json); }

private Q_SLOTS:
    void init()
    {
        // Must come first: the availability fake and the haircut service are both added to the
        // back end that this call starts.
        QVERIFY(startBookingCloud());
        free = new FakeAvailability(*cloud);
        haircut = fake->addService({{"name", "剪髮"}, {"price", 800}, {"form_field_keys", Json::array()}});
        signInToShop(shopWorkspace(u"小島髮廊"_s));
        openWindow(1000, 800);
    }

    void cleanup()
    {
        endViewFixture();
        // Done here and not in the phone test, so the layout is also reset when that test fails
        // and returns early. Otherwise the tests after it could run with the phone layout.
        setPhoneLayout(false);
    }

    // ---- Decisions without a window -------------------------------------------------------------

    void footer_data()
    {
        QTest::addColumn<QString>("status");
        // False in the rows named "own". There the footer drops 確認預約, 拒絕, 取消 and 改期 and keeps 報到,
        // 未到 and 完成服務.
        QTest::addColumn<bool>("canAll");
        QTest::addColumn<QString>("buttons");
        QTest::addColumn<QString>("text");
        QTest::newRow("pending, all") << "pending" << true << "拒絕 改期 確認預約" << "";
        // With no action left, the text says who has to act instead.
        QTest::newRow("pending, own") << "pending" << false << "" << "待確認的預約需由櫃台或店長確認。";
        QTest::newRow("confirmed, all") << "confirmed" << true << "取消 改期 未到 報到" << "";
        QTest::newRow("confirmed, own") << "confirmed" << false << "未到 報到" << "";
        QTest::newRow("checked in, own") << "checked_in" << false << "完成服務" << "";
        QTest::newRow("held, all") << "held" << true << "" << "顧客正在 LINE 內確認，暫保逾時會自動釋出。";
        QTest::newRow("completed") << "completed" << true << "" << "這筆預約已結束，沒有可執行的動作。";
        QTest::newRow("no show") << "no_show" << true << "" << "這筆預約已結束，沒有可執行的動作。";
        // A status the client doesn't know is treated like a finished booking: no action is
        // offered that might not fit it.
        QTest::newRow("unknown") << "lost" << true << "" << "這筆預約已結束，沒有可執行的動作。";
    }

    void footer()
    {
        QFETCH(QString, status);
        QFETCH(bool, canAll);
        const BookingFooter plan = bookingFooterFor(status, canAll);
        QStringList labels;
        for (BookingAction a : plan.actions)
            labels << bookingActionLabel(a);
        // Joining the labels checks their order as well as the choice. QTEST compares with the
        // column of that name in the current row.
        QTEST(labels.join(u' '), "buttons");
        QTEST(plan.text, "text");
    }

    void durationLine_data()
    {
        QTest::addColumn<int>("reported"); // -1: absent
        QTest::addColumn<int>("span");
        QTest::addColumn<QString>("line");
        // Start to end is 75 minutes, of which 60 are service, so the line gives both. If the two
        // are equal, or no duration was reported, the span stands alone.
        QTest::newRow("gaps") << 60 << 75 << "服務 1 小時・含間隔共 1 小時 15 分";
        QTest::newRow("equal") << 75 << 75 << "1 小時 15 分";
        QTest::newRow("absent") << -1 << 45 << "45 分鐘";
    }

    void durationLine()
    {
        QFETCH(int, reported);
        QFETCH(int, span);
        Booking b;
        b.startAt = QDateTime::fromSecsSinceEpoch(taipei(2025, 3, 14, 15, 30), Qt::UTC);
        b.endAt = b.startAt.addSecs(span * 60);
        // For -1 the field stays unset, which is different from a reported duration of 0.
        if (reported >= 0)
            b.reportedDurationMin = reported;
        QTEST(bookingDurationLine(b), "line");
    }

    void itemLines()
    {
        const auto item = [](const char *kind, qint64 minutes, qint64 price) {
            BookingItem i;
            i.kind = QString::fromLatin1(kind);
            i.minutes = minutes;
            i.price = price;
            return i;
        };
        // The expected sign is U+2212, the typographic minus, and not the ASCII hyphen. In a price
        // it comes before NT$.
        QCOMPARE(itemMinutesText(item("addon", -15, -100)), u"\u221215 分"_s);
        QCOMPARE(itemPriceText(item("addon", -15, -100)), u"\u2212NT$100"_s);
        QCOMPARE(itemMinutesText(item("addon", 20, 1500)), "+20 分");
        QCOMPARE(itemPriceText(item("staff", 0, 1500)), "+NT$1,500");
        // The staff and addon lines here are changes to a base, with a sign, and a change of zero
        // is shown as a dash. The variant and service lines below are values of their own and show
        // a plain zero.
        QCOMPARE(itemMinutesText(item("staff", 0, 0)), "—");
        QCOMPARE(itemPriceText(item("addon", 0, 0)), "—");
        QCOMPARE(itemMinutesText(item("variant", 0, 0)), "0 分");
        QCOMPARE(itemPriceText(item("service", 0, 0)), "NT$0");
        QCOMPARE(itemKindLabel(u"staff"_s), "人員分價");
        // An unknown kind is labelled like a service, so an item never appears without a label.
        QCOMPARE(itemKindLabel(u"whatever"_s), "服務");

        Booking b;
        b.quantity = 3;
        b.items = {item("service", 60, 600), item("addon", 15, 200)};
        // The label gives the sum for one person, 600 + 200 = 800, and the price multiplies it by
        // the quantity, 800 × 3 = 2,400. The minutes, 60 + 15 = 75, are not multiplied.
        QCOMPARE(itemsTotalLabel(b), "合計（NT$800 × 3 位）");
        QCOMPARE(itemsTotalPrice(b), "NT$2,400");
        QCOMPARE(itemsTotalMinutes(b), "75 分");
        b.quantity = 1;
        // For one person the breakdown would only repeat the total, so it is left out.
        QCOMPARE(itemsTotalLabel(b), "合計");
    }

    void suggestion_data()
    {
        QTest::addColumn<QList<qint64>>("prices"); // the items' prices
        QTest::addColumn<qint64>("servicePrice"); // -1: the service is gone
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<qint64>("suggested"); // -1: none
        // Items take precedence over the service's price: (1000 + 200) × 2 = 2400, although the
        // service costs 0.
        QTest::newRow("items") << QList<qint64>{1000, 200} << qint64(0) << qint64(2) << qint64(2400);
        // Items that cancel out, 100 − 100 = 0, give no suggestion. The service's 900 isn't used
        // in their place, because there are items.
        QTest::newRow("items sum to 0") << QList<qint64>{100, -100} << qint64(900) << qint64(1) << qint64(-1);
        QTest::newRow("free service") << QList<qint64>{} << qint64(0) << qint64(1) << qint64(-1);
        // Without items the service's price is multiplied by the quantity: 500 × 3 = 1500.
        QTest::newRow("service price") << QList<qint64>{} << qint64(500) << qint64(3) << qint64(1500);
        QTest::newRow("service gone") << QList<qint64>{} << qint64(-1) << qint64(1) << qint64(-1);
        // 2^62 × 4 is 2^64, which doesn't fit into a qint64. The result has to be no suggestion
        // and not a wrapped number.
        QTest::newRow("overflow") << QList<qint64>{qint64(1) << 62} << qint64(0) << qint64(4) << qint64(-1);
    }

    void suggestion()
    {
        QFETCH(QList<qint64>, prices);
        QFETCH(qint64, servicePrice);
        QFETCH(qint64, quantity);
        QFETCH(qint64, suggested);
        Booking b;
        b.quantity = quantity;
        for (qint64 p : prices) {
            BookingItem i;
            i.price = p;
            b.items.append(i);
        }
        // Empty stands for a service that is gone, as distinct from a service with the price 0.
        // Neither leads to a suggestion.
        std::optional<Service> service;
        if (servicePrice >= 0) {
            service = Service();
            service->price = servicePrice;
        }
        QCOMPARE(suggestedAmount(b, service).value_or(-1), suggested);
        b.amount = 7;
        // An amount already stored wins in each row, whether or not there is a suggestion.
        QCOMPARE(initialAmount(b, service), std::optional<qint64>(7));
    }

    void substituteServiceSpan_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("duration");
        // The booking's span, held between 5 and 1440 minutes: 2 becomes 5, 45 stays, and 30
        // hours, 1800 minutes, become 1440.
        QTest::newRow("2 minutes") << 2 << 5;
        QTest::newRow("45 minutes") << 45 << 45;
        QTest::newRow("30 hours") << 30 * 60 << 1440;
    }

    void substituteServiceSpan()
    {
        QFETCH(int, minutes);
        Booking b;
        b.serviceId = 42;
        b.serviceName = u"舊服務"_s;
        b.startAt = QDateTime::fromSecsSinceEpoch(taipei(2025, 3, 14, 9, 0), Qt::UTC);
        b.endAt = b.startAt.addSecs(minutes * 60);
        // Needed when the booking's service has been deleted but its time can still be changed.
        // The id and name come from the booking, the duration from its start and end.
        const Service s = substituteService(b);
        QTEST(int(s.durationMin), "duration");
        QCOMPARE(s.id, std::optional<qint64>(42));
        QCOMPARE(s.name, "舊服務");
        QCOMPARE(s.resourceMode, ResourceMode::none);
        // This doesn't keep a booking for several people from being moved: reschedule() below
        // hands the picker a fixed quantity of 3 together with such a service.
        QCOMPARE(s.maxQuantity, 1);
    }

    void rescheduleTexts()
    {
        // Only the date of this value is shown. The time of day is passed separately as text.
        const QDateTime day = QDateTime(QDate(2025, 3, 14), QTime(0, 0), Qt::UTC);
        Service autoAssign;
        autoAssign.resourceMode = ResourceMode::autoAssign;
        // Both calls pass the same selection, so the words about resources depend on the service's
        // mode alone.
        QCOMPARE(rescheduleSummary(SlotSelection{day, u"15:30"_s, std::nullopt, 1}, autoAssign, data.get()),
                 "改到 3/14（五） 15:30・自動安排資源");
        QCOMPARE(rescheduleSummary(SlotSelection{day, u"15:30"_s, std::nullopt, 1}, Service(), data.get()),
                 "改到 3/14（五） 15:30");
        QCOMPARE(rescheduledMessage(day, u"15:30"_s), "已改期到 3/14（五） 15:30");
        Booking b;
        b.customerName = u"王小明"_s;
        b.quantity = 3;
        Service s;
        s.name = u"剪髮"_s;
        QCOMPARE(rescheduleSubtitle(b, s), "王小明・剪髮・3 位");
        // For one person the count is left out, together with its separator.
        b.quantity = 1;
        QCOMPARE(rescheduleSubtitle(b, s), "王小明・剪髮");
    }

    void amountField()
    {
        // Leading zeros are dropped. Blank text is no amount at all, which differs from an amount
        // of 0.
        QCOMPARE(readAmountText(u"00120"_s), std::optional<qint64>(120));
        QCOMPARE(readAmountText(u"   "_s), std::nullopt);
        // The limit of the field doesn't apply to reading: an amount of 13 digits is read whole.
        QCOMPARE(readAmountText(u"1234567890123"_s), std::optional<qint64>(1234567890123));

        DigitsField field(8);
        field.show();
        // Letters and the hyphen are dropped one by one, and the digits around them close up.
        QTest::keyClicks(&field, u"12a3-4"_s);
        QCOMPARE(field.text(), "1234");
        QTest::keyClicks(&field, u"56789"_s);
        // The field held 4 of its 8 digits, so of the five keys 5 to 8 still fit and 9 is dropped.
        QCOMPARE(field.text(), "12345678");
        // A longer amount set by the program is shown whole; typing cannot lengthen it.
        field.setDigits(u"1234567890123"_s);
        // Puts the cursor behind the last digit, so the next key would be added at the end if it
        // were accepted.
        QTest::keyClick(&field, Qt::Key_End);
        QTest::keyClicks(&field, u"4"_s);
        QCOMPARE(field.text(), "1234567890123");
        // Deleting has to work above the limit too: 13 digits become 12, still more than the 8
        // that typing allows.
        QTest::keyClick(&field, Qt::Key_Backspace);
        QCOMPARE(field.text(), "123456789012");
        // A paste keeps its digits, up to the limit.
        field.clear();
        // The text holds ten digits. The symbols are removed before the cut to 8; cutting first
        // would keep the letters and commas and leave far fewer digits.
        QApplication::clipboard()->setText(u"NT$ 1,234,567,890"_s);
        field.paste();
        QCOMPARE(field.text(), "12345678");
    }

    // ---- The dialogs ----------------------------------------------------------------------------

    void amountDialog_data()
    {
        QTest::addColumn<qint64>("initial"); // -1: none
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed"); // replaces the field's text; "-" keeps it
        QTest::addColumn<QString>("result"); // "cancel", "none" or the amount
        QTest::newRow("initial kept") << qint64(2400) << "2400" << "-" << "2400";
        QTest::newRow("leading zeros") << qint64(-1) << "" << "00120" << "120";
        QTest::newRow("emptied") << qint64(2400) << "2400" << "" << "none";
        QTest::newRow("long initial whole") << qint64(1234567890123) << "1234567890123" << "-" << "1234567890123";
        QTest::newRow("cancelled") << qint64(5) << "5" << "cancel" << "cancel";
    }

    void amountDialog()
    {
        QFETCH(qint64, initial);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        BookingAmountDialog *dialog = openAmountDialog(window.get(), u"完成服務"_s, u"王小明・剪髮"_s, u"標記完成"_s,
                                                       initial >= 0 ? std::optional<qint64>(initial) : std::nullopt);
        QTEST(dialog->field()->text(), "shown");
        auto answer = answerOf(dialog);
        if (typed == u"cancel") {
            dialog->reject();
        } else {
            if (typed != u"-")
                dialog->field()->setText(typed);
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        }
        // There are two levels of empty. No result means the dialog was cancelled; a result
        // without an amount means it was confirmed with an empty field, which a caller may take as
        // a wish to clear the amount.
        const std::optional<AmountResult> got = await(std::move(answer));
        if (result == u"cancel")
            QVERIFY(!got);
        else if (result == u"none")
            QVERIFY(got && !got->amount);
        else
            QCOMPARE(got->amount, std::optional<qint64>(result.toLongLong()));
    }

    void noteDialog()
    {
        const QString longNote(600, u'備');
        BookingNoteDialog *dialog = openNoteDialog(window.get(), longNote);
        QCOMPARE(dialog->field()->toPlainText(), longNote); // shown whole beyond the limit
        QCOMPARE(dialog->field()->limit().max(), 500);
        auto answer = answerOf(dialog);
        // Blanks alone count as an empty note, so the answer is an empty string, which clears the
        // note. The cancelled dialog below answers with nullopt, which leaves the note as it is.
        dialog->field()->setPlainText(u"   "_s);
        dialog->submit();
        QCOMPARE(await(std::move(answer)), std::optional<QString>(QString()));

        BookingNoteDialog *cancelled = openNoteDialog(window.get(), u"x"_s);
        auto none = answerOf(cancelled);
        cancelled->reject();
        QCOMPARE(await(std::move(none)), std::nullopt);
    }

    // ---- What the panel shows -------------------------------------------------------------------

    void shows()
    {
        // Unlike the haircut, this service has a form question and a resource to choose. The
        // second booking uses it to bring out the rows that the first one must not have.
        const qint64 chooser = fake->addService({{"name", "燙髮"}, {"resource_mode", "choose"}, {"form_field_keys", {"allergy"}}});
        fake->settings["booking_form"] = {{"fields", {{{"key", "allergy"}, {"label", "過敏"}, {"type", "text"}}}}};
        const Booking plain = booking({{"code", ""}, {"status", "cancelled"}, {"reason", "顧客臨時有事"}});
        BookingDetailSheet *sheet = sheetFor(plain);
        // Without a code the heading falls back to # and the booking's id, and there is no button
        // to copy it.
        QCOMPARE(textOf(sheet, u"booking-code"_s), u"#"_s + QString::number(plain.id));
        QVERIFY(!sheet->findChild<QToolButton *>(u"copy-code"_s));
        QVERIFY(!sheet->findChild<QWidget *>(u"row-resource"_s)); // no resource, service without resources
        QVERIFY(!sheet->findChild<QWidget *>(u"group-answers"_s)); // no answers, no questions
        QVERIFY(!sheet->findChild<QWidget *>(u"open-customer"_s)); // no customer id
        QVERIFY(sheet->findChild<QWidget *>(u"group-reason"_s)->findChild<QLabel *>()->text() == u"原因");
        QCOMPARE(sheet->footerText(), "這筆預約已結束，沒有可執行的動作。");
        // Removes the first panel before the second is opened, so lookups by name and the layout
        // check of the window can't meet both.
        delete sheet;

        const Booking rich = booking({{"code", "BK-7"},
                                      {"status", "rejected"},
                                      {"reason", "客滿"},
                                      {"service_id", chooser},
                                      {"service_name", ""},
                                      {"customer_id", 31},
                                      {"duration_min", 60},
                                      {"end_at", taipei(2025, 12, 12, 11, 15)}});
        sheet = sheetFor(rich);
        QVERIFY(sheet->findChild<QToolButton *>(u"copy-code"_s));
        // The booking's own service_name is empty, so the name shown comes from the service with
        // its id.
        QCOMPARE(textOf(sheet->findChild<QWidget *>(u"row-service"_s), u"value"_s), "燙髮");
        // The service lets a resource be chosen and the booking has none, so the row is there and
        // says 不指定, without an avatar.
        QCOMPARE(textOf(sheet->findChild<QWidget *>(u"row-resource"_s), u"value"_s), "不指定");
        QVERIFY(!sheet->findChild<QWidget *>(u"resource-avatar"_s));
        // The heading follows the status: 拒絕原因 for a rejected booking, plain 原因 for the cancelled
        // one above.
        QCOMPARE(sheet->findChild<QWidget *>(u"group-reason"_s)->findChild<QLabel *>()->text(), "拒絕原因");
        // The end was moved to 11:15, so 10:00 to 11:15 makes 75 minutes against a reported 60.
        QCOMPARE(textOf(sheet, u"duration-line"_s), "服務 1 小時・含間隔共 1 小時 15 分");
        auto *fill = sheet->findChild<QPushButton *>(u"edit-answers"_s);
        QVERIFY(fill);
        // The service asks a question that hasn't been answered yet, so the group appears even
        // without answers and its button offers to fill them in.
        QCOMPARE(fill->text(), "填寫");
        QVERIFY(sheet->findChild<QWidget *>(u"group-answers"_s)->findChild<KitText *>());

        // 查看顧客: closes, asks the customers page for the customer id and goes to the roster.
        QString went;
        // Declared after went and so destroyed before it: the hook's owner is gone before the
        // string its lambda writes to.
        QObject hookOwner;
        AppNav::setHook(&hookOwner, [&went](const QString &id) { went = id; });
        QList<std::optional<qint64>> requested;
        connect(&OpenRequests::customer(), &OpenRequest::changed, this,
                [&requested] { requested << OpenRequests::customer().pending(); });
        QPointer<BookingDetailSheet> alive(sheet);
        clickNamed(sheet, u"open-customer"_s);
        // The pending id is first cleared and then set to 31. Listeners see both changes, in this
        // order.
        QCOMPARE(requested, (QList<std::optional<qint64>>{std::nullopt, 31}));
        QCOMPARE(went, "customers.list");
        QVERIFY(sheet->isClosed());
        // isClosed() is already true at this point, but the object itself may live until the event
        // loop has run, so its end is waited for.
        QTRY_VERIFY(!alive);
    }

    void copiesWithMessage()
    {
        BookingDetailSheet *sheet = sheetFor(booking({{"code", "BK-9"}, {"phone", "0912345678"}}));
        clickNamed(sheet, u"copy-phone"_s);
        QCOMPARE(QApplication::clipboard()->text(), "0912345678");
        QCOMPARE(sheet->toastHost()->message(), "已複製電話");
        clickNamed(sheet, u"copy-code"_s);
        QCOMPARE(QApplication::clipboard()->text(), "BK-9");
        // The second message takes the place of the first and isn't held back until that one has
        // run out.
        QCOMPARE(sheet->toastHost()->message(), "已複製預約代碼");
    }

    // ---- Status actions -------------------------------------------------------------------------

    void rejectWithEmptyReason()
    {
        const Booking b = booking({{"status", "pending"},
                                   {"line_user_id", "U1"},
                                   {"start_at", taipei(2025, 3, 14, 15, 30)},
                                   {"end_at", taipei(2025, 3, 14, 16, 30)}});
        BookingDetailSheet *sheet = sheetFor(b);
        QVERIFY(sheet->actionButton(BookingAction::reject));
        QVERIFY(sheet->actionButton(BookingAction::reschedule));
        QVERIFY(sheet->actionButton(BookingAction::confirm));
        // Read before the change, because the test checks that rejecting raises it by exactly one.
        const int pulse = data->pulse()->value();
        clickAction(sheet, BookingAction::reject);
        BookingReasonDialog *dialog = openedDialog<BookingReasonDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QLabel *>() != nullptr);
        // The question may be in any of the dialog's labels, so all of them are searched. The
        // start, stored as epoch seconds, must be given in Taipei time.
        bool found = false;
        for (QLabel *l : dialog->findChildren<QLabel *>())
            found = found || l->text() == u"王小明・3/14（五） 15:30\n拒絕後時段會釋出，並以 LINE 通知顧客。"_s;
        QVERIFY(found);
        QVERIFY(checkLayout(dialog, u"reject-reason"_s));
        QTest::mouseClick(shownButton(dialog, u"拒絕預約"_s), Qt::LeftButton);
        // Waits for the panel and not just for the request, so the reply has been applied when the
        // following checks run.
        QTRY_COMPARE(sheet->booking().status, "rejected");
        // An empty reason is left out of the body, not sent as an empty string.
        QCOMPARE(lastBody(route("PATCH", b)), R"({"status":"rejected"})");
        QCOMPARE(sheet->booking().status, "rejected");
        QCOMPARE(sheet->toastHost()->message(), "已拒絕預約");
        QCOMPARE(data->pulse()->value(), pulse + 1);
        QVERIFY(!sheet->isBusy());
        QCOMPARE(sheet->footerText(), "這筆預約已結束，沒有可執行的動作。");
    }

    void dismissedQuestionChangesNothing()
    {
        const Booking b = booking();
        BookingDetailSheet *sheet = sheetFor(b);
        clickAction(sheet, BookingAction::noShow);
        BookingChoiceDialog *dialog = openedDialog<BookingChoiceDialog>();
        QVERIFY(dialog);
        QVERIFY(checkLayout(dialog, u"no-show-question"_s));
        QPointer<BookingChoiceDialog> questionOpen(dialog);
        QTest::keyClick(dialog, Qt::Key_Escape);
        // A closed dialog may be hidden or already deleted. The null check comes first because
        // isVisible() may be called only while the dialog exists.
        QTRY_VERIFY(!questionOpen || !questionOpen->isVisible());
        QVERIFY(!sheet->isBusy());
        // The question comes before the request: until it is answered with yes, nothing is sent.
        QCOMPARE(cloud->count(route("PATCH", b)), 0);
        QCOMPARE(sheet->booking().status, "confirmed");
    }

    void complete_data()
    {
        QTest::addColumn<QString>("items");
        QTest::addColumn<qint64>("stored"); // -1: none
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed"); // "-" keeps the field
        QTest::addColumn<QString>("sent");
        QTest::addColumn<qint64>("amountAfter"); // -1: none
        // The suggestion is (1000 + 200) × 2 people = 2400. It can come only from the items,
        // because service 77 is free.
        QTest::newRow("suggested")
            << R"([{"kind":"service","price":1000},{"kind":"addon","price":200}])" << qint64(-1) << "2400" << "-"
            << R"({"status":"completed","amount":2400})" << qint64(2400);
        // The item's price of 0 gives no suggestion, so the field starts empty.
        QTest::newRow("typed with zeros") << R"([{"kind":"service","price":0}])" << qint64(-1) << "" << "00120"
                                          << R"({"status":"completed","amount":120})" << qint64(120);
        // An emptied field leaves the amount key out, so the stored 500 stays. Sending null would
        // clear it.
        QTest::newRow("emptied keeps stored") << "[]" << qint64(500) << "500" << ""
                                              << R"({"status":"completed"})" << qint64(500);
    }

    void complete()
    {
        QFETCH(QString, items);
        QFETCH(qint64, stored);
        QFETCH(QString, typed);
        QFETCH(qint64, amountAfter);
        fake->addService({{"id", 77}, {"name", "免費諮詢"}, {"price", 0}});
        Json extra = {{"status", "checked_in"}, {"quantity", 2}, {"service_id", 77}, {"items", *parseJson(items.toUtf8())}};
        if (stored >= 0)
            extra["amount"] = stored;
        const Booking b = booking(extra);
        BookingDetailSheet *sheet = sheetFor(b);
        clickAction(sheet, BookingAction::complete);
        BookingAmountDialog *dialog = openedDialog<BookingAmountDialog>();
        QVERIFY(dialog);
        QVERIFY(checkLayout(dialog, u"complete-amount"_s));
        QTEST(dialog->field()->text(), "shown");
        if (typed != u"-") {
            // The field may already hold a suggestion, and typing alone would add to it. For the
            // row that types nothing, this deletion is the whole input.
            dialog->field()->selectAll();
            QTest::keyClick(dialog->field(), Qt::Key_Backspace);
            QTest::keyClicks(dialog->field(), typed);
        }
        QTest::keyClick(dialog->field(), Qt::Key_Return); // Enter in the field submits
        QTRY_COMPARE(cloud->count(route("PATCH", b)), 1);
        // The request reaches the back end before its reply reaches the panel, so a second wait is
        // needed before the panel's booking is read.
        QTRY_VERIFY(!sheet->isBusy());
        QTEST(lastBody(route("PATCH", b)), "sent");
        QCOMPARE(sheet->booking().status, "completed");
        QCOMPARE(sheet->booking().amount.value_or(-1), amountAfter);
        QCOMPARE(sheet->toastHost()->message(), "已完成服務");
    }

    void editsThatChangeNothingSendNothing()
    {
        const Booking b = booking({{"status", "completed"}, {"amount", 900}, {"note", "靠窗"}});
        BookingDetailSheet *sheet = sheetFor(b);
        clickNamed(sheet, u"edit-amount"_s);
        BookingAmountDialog *dialog = openedDialog<BookingAmountDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), "900");
        QPointer<BookingAmountDialog> amountOpen(dialog);
        // The dialog is confirmed, not cancelled, with the 900 it opened with. The panel has to
        // notice that the amount equals the stored one.
        QTest::mouseClick(dialog->findChild<QPushButton *>(u"amount-confirm"_s), Qt::LeftButton);
        QTRY_VERIFY(!amountOpen || !amountOpen->isVisible());
        clickNamed(sheet, u"edit-note"_s);
        BookingNoteDialog *noteDialog = openedDialog<BookingNoteDialog>();
        QVERIFY(noteDialog);
        QVERIFY(checkLayout(noteDialog, u"note-unchanged"_s));
        noteDialog->field()->selectAll();
        QTest::keyClicks(noteDialog->field(), u"  "_s);
        // The field now holds two blanks, 靠窗 and another blank. Trimmed, that is the stored note,
        // so saving it counts as no change.
        noteDialog->field()->insertPlainText(u"靠窗 "_s); // typed through the input method
        QPointer<BookingNoteDialog> noteOpen(noteDialog);
        QTest::mouseClick(shownButton(noteDialog, u"儲存"_s), Qt::LeftButton);
        QTRY_VERIFY(!noteOpen || !noteOpen->isVisible());
        QVERIFY(!sheet->isBusy());
        QCOMPARE(cloud->count(route("PATCH", b)), 0);
        // No message either, since a confirmation would claim a change that didn't take place.
        QVERIFY(!sheet->toastHost()->isShowing());
    }

    void edits_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("note cleared") << "note" << "" << R"({"note":""})" << "已更新備註";
        QTest::newRow("amount changed") << "amount" << "1000" << R"({"amount":1000})" << "已更新實收金額";
        // Here an emptied field is sent as null and clears the amount, unlike on completing, where
        // the key is left out. A cleared note is sent as an empty string.
        QTest::newRow("amount cleared") << "amount" << "" << R"({"amount":null})" << "已清除實收金額";
    }

    void edits()
    {
        QFETCH(QString, what);
        QFETCH(QString, typed);
        const Booking b = booking({{"status", "completed"}, {"amount", 900}, {"note", "靠窗"}});
        BookingDetailSheet *sheet = sheetFor(b);
        if (what == u"note") {
            clickNamed(sheet, u"edit-note"_s);
            BookingNoteDialog *dialog = openedDialog<BookingNoteDialog>();
            QVERIFY(dialog);
            dialog->field()->selectAll();
            QTest::keyClick(dialog->field(), Qt::Key_Backspace);
            QTest::keyClicks(dialog->field(), typed);
            QTest::mouseClick(shownButton(dialog, u"儲存"_s), Qt::LeftButton);
            QTRY_COMPARE(sheet->booking().note, typed);
        } else {
            clickNamed(sheet, u"edit-amount"_s);
            BookingAmountDialog *dialog = openedDialog<BookingAmountDialog>();
            QVERIFY(dialog);
            QVERIFY(checkLayout(dialog, u"edit-amount"_s));
            dialog->field()->selectAll();
            QTest::keyClick(dialog->field(), Qt::Key_Backspace);
            QTest::keyClicks(dialog->field(), typed);
            QTest::mouseClick(dialog->findChild<QPushButton *>(u"amount-confirm"_s), Qt::LeftButton);
            QTRY_COMPARE(cloud->count(route("PATCH", b)), 1);
            QTRY_VERIFY(!sheet->isBusy());
            // The expected amount is read from the typed text in the same way: "1000" gives 1000,
            // and an empty text gives no amount.
            QCOMPARE(sheet->booking().amount, readAmountText(typed));
        }
        QTEST(lastBody(route("PATCH", b)), "sent");
        QTEST(sheet->toastHost()->message(), "message");
    }

    // ---- The run wrapper ------------------------------------------------------------------------

    void replyWithoutBookingIsReadAgain()
    {
        const Booking b = booking({{"status", "confirmed"}});
        // A successful reply without a booking in it, so the panel has nothing to show from the
        // reply and must send a GET.
        cloud->script(route("PATCH", b), FakeReply::ok());
        BookingDetailSheet *sheet = sheetFor(b);
        // Called directly and not through the footer, so the test can await its end, which
        // includes reading the booking again.
        await(sheet->runAction(BookingAction::checkIn));
        QCOMPARE(cloud->count(route("GET", b)), 1);
        // The scripted reply changed nothing on the back end: the panel shows what it read back.
        QCOMPARE(sheet->booking().status, "confirmed");
        // The message confirms the action because the PATCH succeeded, whatever status the reading
        // afterwards brings.
        QCOMPARE(sheet->toastHost()->message(), "已報到");
    }

    void failedReadAgainFallsBackToLocalCopy()
    {
        const Booking b = booking({{"status", "confirmed"}});
        cloud->script(route("PATCH", b), FakeReply::ok());
        // After a PATCH reply without a booking, both ways of reading fail: the single booking and
        // the list. The panel then sets the status in its own copy, and shows no error because the
        // change itself went through.
        cloud->script(route("GET", b), FakeReply::error(500, u"boom"_s, u"壞了"_s));
        cloud->script(u"GET /v1/bookings"_s, FakeReply::error(500, u"boom"_s, u"壞了"_s));
        BookingDetailSheet *sheet = sheetFor(b);
        await(sheet->runAction(BookingAction::checkIn));
        QCOMPARE(sheet->booking().status, "checked_in");
        QVERIFY(!sheet->errorText());
    }

    void conflicts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        // Both codes come with the HTTP status 409 and are told apart by the code alone. Each has
        // its own text, but both make the panel read the booking again.
        QTest::newRow("slot taken") << "slot_taken" << "這個時段剛剛被訂走了，請改選其他時段。";
        QTest::newRow("conflict") << "conflict" << "資料已被其他人更新，已重新整理，請再試一次。";
    }

    void conflicts()
    {
        QFETCH(QString, code);
        const Booking b = booking({{"status", "pending"}});
        // Someone else confirmed it meanwhile.
        cloud->script(route("PATCH", b), FakeReply::error(409, code, u"衝突"_s));
        // A copy, so the back end's own record stays pending. The changed status reaches the panel
        // only through the scripted GET.
        Json changed = fake->booking(b.id);
        changed["status"] = "confirmed";
        cloud->script(route("GET", b), FakeReply::ok({{"booking", changed}}));
        BookingDetailSheet *sheet = sheetFor(b);
        const int pulse = data->pulse()->value();
        await(sheet->runAction(BookingAction::confirm));
        QTEST(sheet->errorText().value_or(QString()), "error");
        QVERIFY(sheet->findChild<BookingInlineError *>(u"booking-detail-error"_s));
        // The change failed, but the booking had changed on the back end, so the views that follow
        // the pulse have to reload all the same.
        QCOMPARE(data->pulse()->value(), pulse + 1);
        QCOMPARE(cloud->count(route("GET", b)), 1);
        QCOMPARE(sheet->booking().status, "confirmed");
        QVERIFY(sheet->actionButton(BookingAction::checkIn)); // the footer follows the re-read status
        QVERIFY(!sheet->isClosed());
        QVERIFY(!sheet->isBusy());
        QVERIFY(!sheet->toastHost()->isShowing());

        // The next change clears the error text.
        await(sheet->runAction(BookingAction::checkIn));
        QVERIFY(!sheet->errorText());
    }

    void busyDisablesChanges()
    {
        const Booking b = booking({{"status", "confirmed"}});
        // The reply comes after 100 ms, which leaves the change running while the buttons are
        // checked.
        cloud->script(route("PATCH", b), FakeReply::ok({{"booking", fake->booking(b.id)}}).after(100));
        BookingDetailSheet *sheet = sheetFor(b);
        // The task is kept and not awaited yet: it has started the change and now waits for the
        // reply.
        auto task = sheet->runAction(BookingAction::checkIn);
        QVERIFY(sheet->isBusy());
        QVERIFY(!sheet->actionButton(BookingAction::checkIn)->isEnabled());
        QVERIFY(!sheet->findChild<QPushButton *>(u"edit-note"_s)->isEnabled());
        // Closing stays possible during a change. What happens to the change then is tested in
        // closedWhileChanging().
        QVERIFY(sheet->findChild<QToolButton *>(u"booking-detail-close"_s)->isEnabled());
        await(std::move(task));
        QVERIFY(sheet->findChild<QPushButton *>(u"edit-note"_s)->isEnabled());
    }

    void closedWhileChanging()
    {
        const Booking b = booking({{"status", "confirmed"}});
        cloud->script(route("PATCH", b), FakeReply::ok({{"booking", fake->booking(b.id)}}).after(50));
        BookingDetailSheet *sheet = sheetFor(b);
        const int pulse = data->pulse()->value();
        auto task = sheet->runAction(BookingAction::checkIn);
        // The sheet is gone while its action still waits for the reply. The action has to run to
        // its end without using the sheet.
        delete sheet;
        await(std::move(task));
        QCOMPARE(data->pulse()->value(), pulse + 1); // the opener still learns of the change
    }

    // ---- Reschedule -----------------------------------------------------------------------------

    void reschedule()
    {
        // The booking's service was deleted: the dialog works from a substitute.
        const Booking b = booking({{"service_id", 99}, {"service_name", "舊的剪髮"}, {"quantity", 3}});
        // The day's count and its slots are separate replies and have to agree: one free slot, at
        // 15:30, on the booking's own day. Both are set before the dialog opens and starts
        // loading.
        free->dayCounts = {{u"2025-12-12"_s, 1}};
        free->slotsByDate[u"2025-12-12"_s] = Json::array({FakeAvailability::slot(u"15:30"_s)});
        BookingDetailSheet *sheet = sheetFor(b);
        clickAction(sheet, BookingAction::reschedule);
        BookingRescheduleDialog *dialog = openedDialog<BookingRescheduleDialog>();
        QVERIFY(dialog);
        // Service 99 doesn't exist, so the 60 minutes come from the booking's own span, 10:00 to
        // 11:00.
        QCOMPARE(dialog->service().durationMin, 60);
        QCOMPARE(dialog->picker()->inputs().fixedQuantity, std::optional<qint64>(3));
        QCOMPARE(textOf(dialog, u"reschedule-current"_s), "目前：12/12（五） 10:00–11:00");
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // The test picks no day: the picker loads the slots of the booking's day by itself.
        // Clicking before they are there would find no button for 15:30.
        QTRY_VERIFY(dialog->picker()->daySlots() && !dialog->picker()->slotsLoading());
        QVERIFY(checkLayout(dialog, u"reschedule-opened"_s));
        QTest::mouseClick(shownButton(dialog->picker(), u"15:30"_s), Qt::LeftButton);
        QTRY_VERIFY(dialog->choice());
        QVERIFY(dialog->confirmButton()->isEnabled());
        QVERIFY(checkLayout(dialog, u"reschedule-chosen"_s));

        // A plain conflict keeps the choice and leaves the picker alone.
        const QString post = route("POST", b, u"/reschedule"_s);
        cloud->script(post, FakeReply::error(409, u"conflict"_s, u"衝突"_s));
        // Counted before the first submit and compared again at the end. An equal count shows that
        // neither the plain conflict nor the success made the picker load again.
        const int slotLoads = cloud->count(u"GET /v1/availability"_s);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The error alone isn't enough to wait for: the same button is clicked again below, so the
        // first submit must be over.
        QTRY_VERIFY(dialog->errorText() && !dialog->isSubmitting());
        QCOMPARE(dialog->errorText().value_or(QString()), "資料已被其他人更新，已重新整理，請再試一次。");
        QVERIFY(checkLayout(dialog, u"reschedule-conflict"_s));
        QVERIFY(dialog->choice());
        QVERIFY(!dialog->isAnswered());

        // Success with a reply without the booking: the panel reads it again.
        cloud->script(post, FakeReply::ok());
        Json moved = fake->booking(b.id);
        // Only the answer to the GET carries the new time. If the panel shows 15:30–16:30 at the
        // end, it must have taken it from this reading.
        moved["start_at"] = taipei(2025, 12, 12, 15, 30);
        moved["end_at"] = taipei(2025, 12, 12, 16, 30);
        cloud->script(route("GET", b), FakeReply::ok({{"booking", moved}}));
        QPointer<BookingRescheduleDialog> open(dialog);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!open || !open->isVisible());
        // The dialog closes before the panel has read the booking again, so the request and the
        // end of the busy state are waited for separately.
        QTRY_COMPARE(cloud->count(route("GET", b)), 1);
        QTRY_VERIFY(!sheet->isBusy());
        QCOMPARE(cloud->count(u"GET /v1/availability"_s), slotLoads);
        // The new time goes out as date and wall-clock text, not as epoch seconds. Quantity and
        // resource aren't part of the request.
        QCOMPARE(lastBody(post), R"({"date":"2025-12-12","time":"15:30"})");
        QCOMPARE(cloud->count(route("GET", b)), 1);
        QCOMPARE(sheet->toastHost()->message(), "已改期到 12/12（五） 15:30");
        QCOMPARE(fmtRangeOf(sheet), "15:30–16:30");
    }

    void rescheduleSlotTaken()
    {
        const Booking b = booking();
        free->dayCounts = {{u"2025-12-12"_s, 1}};
        free->slotsByDate[u"2025-12-12"_s] = Json::array({FakeAvailability::slot(u"15:30"_s)});
        // Opened without the panel, so the test can take the dialog's own answer at the end.
        BookingRescheduleDialog *dialog = openRescheduleDialog(window.get(), data.get(), b);
        QTRY_VERIFY(dialog->picker()->daySlots() && !dialog->picker()->slotsLoading());
        dialog->picker()->pickTime(dialog->picker()->daySlots()->first());
        cloud->script(route("POST", b, u"/reschedule"_s), FakeReply::error(409, u"slot_taken"_s, u"被訂走"_s));
        const int slotLoads = cloud->count(u"GET /v1/availability"_s);
        const int pulse = data->pulse()->value();
        await(dialog->submit());
        QCOMPARE(dialog->errorText().value_or(QString()),
                 "這個時段剛剛被訂走了，已重新整理可預約時段，請改選其他時段。原預約維持不變。");
        // The slot was taken by someone else, so other views are out of date as well and are told,
        // although this booking wasn't moved.
        QCOMPARE(data->pulse()->value(), pulse + 1);
        // Unlike after a plain conflict, the choice is dropped and the slots are loaded once more,
        // so the taken time can't be sent again unchanged.
        QTRY_VERIFY(!dialog->choice());
        QTRY_COMPARE(cloud->count(u"GET /v1/availability"_s), slotLoads + 1);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // The failed submit gave no answer, so the dialog can still be cancelled and then answers
        // with no result.
        auto answer = answerOf(dialog);
        dialog->reject();
        QCOMPARE(await(std::move(answer)).has_value(), false);
    }

    // ---- Opening --------------------------------------------------------------------------------

    void sheetWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1000 << 460;
        // The rows fit 88 percent of the window, held between 320 and 460: 400 gives 352, 360
        // would give 316.8 and is raised to 320, and 1000 would give 880 and is cut to 460.
        QTest::newRow("middle") << 400 << 352;
        QTest::newRow("narrow") << 360 << 320;
    }

    void sheetWidth()
    {
        QFETCH(int, window);
        QTEST(bookingSheetWidth(window), "width");
    }

    void sideSheetClosesOnScrim()
    {
        const Booking b = booking();
        bool done = false;
        // The coroutine runs at once up to its wait for the panel to close, so the side sheet can
        // be looked up on the next line.
        auto task = showUntilClosed(window.get(), data.get(), b, &done);
        auto *side = window->findChild<BookingSideSheet *>();
        QVERIFY(side);
        // The side sheet covers the whole window with its scrim. The panel proper is the 460 wide
        // part at the right.
        QCOMPARE(side->geometry(), window->rect());
        QCOMPARE(side->scrim()->accessibleName(), "關閉預約詳情");
        QCOMPARE(side->slide()->duration(), 240);
        QTRY_COMPARE(side->sheet()->geometry(), QRect(1000 - 460, 0, 460, 800));
        QVERIFY(checkLayout(window.get(), u"side-sheet-1000"_s));
        window->resize(360, 700);
        // An open panel follows the window: at 360 it shrinks to the minimum width of 320.
        QTRY_COMPARE(side->sheet()->width(), 320);
        QVERIFY(!done);
        QPointer<BookingSideSheet> alive(side);
        // The panel's left edge is now at 360 − 320 = 40, so the point (5, 5) lies on the
        // uncovered part of the scrim.
        QTest::mouseClick(side->scrim(), Qt::LeftButton, {}, QPoint(5, 5));
        await(std::move(task));
        QVERIFY(done);
        QTRY_VERIFY(!alive);
    }

    void sideSheetAndDialogsCloseWhenTheShopIsLeft()
    {
        // The shop's scope ends (the sign-in was dropped, another shop was chosen): the side sheet
        // with its customer and a dialog opened over it close at once, and the caller waiting for
        // the sheet goes on.
        auto *scope = new WorkspaceScope(ws.get(), &nam);
        const Booking b = booking();
        bool done = false;
        auto task = showUntilClosed(window.get(), data.get(), b, &done);
        QPointer<BookingSideSheet> side = window->findChild<BookingSideSheet *>();
        QVERIFY(side);
        auto *dialog = new AppDialog(u"取消預約"_s, QIcon(), new QWidget, window.get());
        // Without this attribute closing would only hide the dialog, and dialogAlive would stay
        // set until the window is destroyed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<AppDialog> dialogAlive(dialog);
        dialog->open();
        QVERIFY(dialog->isVisible());

        scope->end();
        // Checked directly after end(), with no event loop in between: the customer's data must be
        // off the screen at once. Deleting the widgets and resuming the waiting caller may come
        // later.
        QVERIFY(!side->isVisible());
        QVERIFY(!dialog->isVisible());
        await(std::move(task));
        QVERIFY(done);
        QTRY_VERIFY(!side);
        QTRY_VERIFY(!dialogAlive);

        // Dialogs opened while no shop is open (the sign-in screens) are nobody's to close.
        QVERIFY(waitUntil([] { return WorkspaceScope::current() == nullptr; }));
        // Lives on the stack, so unlike the dialog above it must not get WA_DeleteOnClose, which
        // would delete an object that wasn't made with new.
        AppDialog signIn(u"登入"_s, QIcon(), new QWidget, window.get());
        signIn.open();
        // This scope starts after the dialog was opened and ends at once. The dialog doesn't
        // belong to it and has to stay.
        WorkspaceScope(ws.get(), &nam).end();
        QVERIFY(signIn.isVisible());
    }

    void phonePageIsPushed()
    {
        // Set before opening, because the layout decides whether the panel is pushed as a page or
        // slid in as a side sheet.
        setPhoneLayout(true);
        ShellPageStack stack(window.get());
        auto *base = new QWidget;
        stack.setBase(base);
        BookingDetailSheet *page = openBookingDetail(base, data.get(), booking());
        QVERIFY(page->isFullPage());
        QCOMPARE(stack.top(), page);
        // Taken before the click, so the closing is already being waited for when it happens.
        auto closing = closingOf(page);
        QPointer<BookingDetailSheet> alive(page);
        page->findChild<QToolButton *>(u"booking-detail-close"_s)->click();
        await(std::move(closing));
        QTRY_VERIFY(!alive);
        // The base doesn't count towards the depth, so 0 means that only the base is left.
        QCOMPARE(stack.depth(), 0);
    }

private:
    // Picks the first label in the time card that contains an en dash, the sign between start and
    // end. The card must exist; if no label matches, the empty result makes the comparison fail.
    static QString fmtRangeOf(QWidget *sheet)
    {
        for (QLabel *l : sheet->findChild<QWidget *>(u"time-card"_s)->findChildren<QLabel *>())
            if (l->text().contains(u'–'))
                return l->text();
        return {};
    }
};

// Runs each test slot once per data row, with init() and cleanup() around each run, so no booking
// or script carries over from one row to the next.
QTEST_MAIN(TestBookingDetailPanel)
#include "tst_booking_detail_panel.moc"
