// The create-booking dialog and its state, against the in-memory booking back end over HTTP.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "fake_availability.h"
#include "fake_booking_quote.h"
#include "widgets/booking/booking_create_dialog.h"
#include "models/booking/booking_create_logic.h"
#include "widgets/booking/booking_customer_picker.h"
#include "widgets/booking/booking_answers_editor.h"
#include "widgets/booking/booking_appearance.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Drives a real dialog in a real window with mouse and key events, then checks its texts, its form
// state and the requests that reached the fake cloud. Before each test or data row, init starts
// the cloud, signs in and opens the window, and cleanup takes it down again. A test first fills
// the back end, adding its service through addService so that the metadata is reloaded, and then
// opens the dialog. Replies can be scripted to fail or come late, and answersByPath tells when a
// reply has been delivered even if the dialog no longer wants it.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

// Matches the whole label text, so a label that merely contains the text does not count.
bool showsText(QWidget *root, const QString &text)
{
    // isVisibleTo asks whether the label would show if root were shown, so a label hidden inside
    // root is passed over while root itself may still be hidden.
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && label->text() == text)
            return true;
    return false;
}

} // namespace

// The fixture is a private base, so its members such as cloud, fake, data and window are used here
// by their bare names. QObject comes first, as moc requires.
class TestBookingCreateDialog : public QObject, BookingViewFixture {
    Q_OBJECT

    FakeAvailability *free = nullptr;
    // Set by init to two days after today in Taipei. It is the day that init gives free slots, and
    // the date a submitted booking must carry.
    QString freeDay;
    // Needed because a dropped reply leaves no trace in the dialog: the count is the sign that the
    // reply really came before a test checks that nothing changed.
    QHash<QString, int> answersByPath; // replies delivered, by path

    int requests(const QString &route) const { return cloud->count(route); }
    // Read from the server side, so it shows what was really sent, including the query values, and
    // not what the form meant to send.
    QList<RecordedRequest> quotes() const { return cloud->requestsFor(u"GET /v1/bookings/quote"_s); }
    QList<RecordedRequest> creates() const { return cloud->requestsFor(u"POST /v1/bookings"_s); }

    // Waits for the metadata to load again before it returns, so a dialog opened next works from
    // the new service. Things put straight into the fake before this call are picked up by the
    // same reload.
    qint64 addService(Json fields)
    {
        const qint64 id = fake->addService(std::move(fields));
        await(data->loadMeta());
        return id;
    }

    // Without a customer id the dialog starts with no customer; with one it begins to load that
    // customer at once.
    CreateBookingDialog *open(std::optional<qint64> customerId = std::nullopt)
    {
        CreateBookingDialog *dialog = openCreateBookingDialog(window.get(), data.get(), customerId);
        return dialog;
    }

    // Waits for the picker's first free day, then picks its first time.
    SlotSelection pickFirstTime(CreateBookingDialog *dialog)
    {
        BookingSlotPicker *picker = dialog->picker();
        // The QTRY macros leave the enclosing function with a bare return, which does not compile
        // in a function that returns a value. The lambda gives them a void function to leave, so a
        // failed check ends the lambda and not this method.
        [&] { QTRY_VERIFY(picker->daySlots() && !picker->daySlots()->isEmpty() && !picker->slotsLoading()); }();
        const QString time = picker->daySlots()->first().time;
        // The chips are laid out from the reply a moment after it came.
        QAbstractButton *chip = nullptr;
        // Runs again on each try of the wait below. It starts from null each time, so chip does
        // not keep pointing at a button from an earlier layout, and it matches the chip by its
        // time text.
        const auto findChip = [&] {
            chip = nullptr;
            for (QAbstractButton *b : picker->findChildren<QAbstractButton *>())
                if (b->isVisibleTo(picker) && b->text() == time)
                    chip = b;
            return chip && chip->isEnabled();
        };
        // The message is the time looked for, so a failure names the chip that did not appear or
        // stayed disabled.
        [&] { QTRY_VERIFY2(findChip(), qPrintable(time)); }();
        // A failed wait above ends only its lambda, so chip can still be null here.
        if (chip)
            QTest::mouseClick(chip, Qt::LeftButton);
        [&] { QTRY_VERIFY(dialog->form()->selection()); }();
        // Falls back to an empty selection when the form took none; the failure has been recorded
        // by the check above.
        return dialog->form()->selection().value_or(SlotSelection{});
    }

    // Chooses the service named `name` in the dialog's drop-down with the keys, as a user who
    // tabs to it does.
    static void chooseService(CreateBookingDialog *dialog, const QString &name)
    {
        QComboBox *box = dialog->serviceBox();
        box->setFocus(Qt::TabFocusReason);
        // The bound stops the loop when no entry fits the name: a box with 2 entries gets at most
        // 3 key presses. The start of the text is compared because an entry goes on with duration
        // and price after the name.
        for (int i = 0; i <= box->count() && !box->currentText().startsWith(name); ++i)
            QTest::keyClick(box, Qt::Key_Down);
        // A failure here returns from this helper only, and the calling test runs on.
        QVERIFY(box->currentText().startsWith(name));
    }

    // Leaves the first-frame requote and fires the debounce now.
    void quoteNow(CreateBookingDialog *dialog)
    {
        // Lets the requote that waits for the first frame happen now, so that it cannot start the
        // timer again after the quote below.
        QCoreApplication::processEvents();
        // Sends the quote without waiting out the 250 ms of the timer.
        dialog->form()->fireQuote();
        QTRY_VERIFY(!dialog->form()->isQuoting());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Connected once for the whole run, since the network manager outlives the single tests;
        // init clears the counts instead.
        connect(&nam, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            ++answersByPath[reply->url().path()];
        });
    }

    // The order matters: the fakes are built on the running cloud, and the free day is in place
    // before the window opens and a dialog can ask for it.
    void init()
    {
        answersByPath.clear();
        QVERIFY(startBookingCloud());
        free = new FakeAvailability(*cloud);
        new FakeBookingQuote(*cloud, *fake);
        signInToShop();
        // Counted from the fixture's clock and in Taipei time, so the day does not depend on the
        // time zone of the machine.
        freeDay = ymd(addDays(taipeiToday(clock), 2));
        // The count agrees with the two slots given for the day below. Both slots name resource 3,
        // which is why tests that pick a time add a resource with that id.
        free->dayCounts.insert(freeDay, 2);
        free->slotsByDate.insert(freeDay, Json::array({FakeAvailability::slot(u"15:30"_s, {3}), FakeAvailability::slot(u"16:00"_s, {3})}));
        openWindow(1000, 800);
    }

    void cleanup()
    {
        endViewFixture();
    }

    // Opened over the window at its own size, the dialog shows its whole form, and nothing of it
    // is cut or out of reach, at every width the window may have.
    void opensAtItsOwnSizeWithItsForm_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("900") << 900;
        QTest::newRow("1100") << 1100;
        QTest::newRow("1600") << 1600;
    }
    void opensAtItsOwnSizeWithItsForm()
    {
        QFETCH(int, width);
        // As the only service it is chosen on opening, so the layout is checked with a service in
        // place.
        addService({{"name", "手沖咖啡體驗"}, {"duration_min", 60}, {"price", 600}});
        window->resize(width, 800);
        CreateBookingDialog *dialog = open();
        QTRY_VERIFY(dialog->isVisible());
        // A dialog squeezed to a fraction of its form would still count as visible; the height
        // tells the two apart, and the message prints it.
        QVERIFY2(dialog->height() > 400, qPrintable(QString::number(dialog->height())));
        QVERIFY(dialog->serviceBox()->isVisible());
        QVERIFY(dialog->serviceBox()->height() > 0);
        // The width is part of the name, so each data row has a name of its own.
        QVERIFY(checkLayout(dialog, u"create-booking-%1"_s.arg(width)));
        dialog->reject();
    }

    void theOnlyServiceIsChosenAndQuotedAfterTheFirstFrame()
    {
        // Goes straight into the fake; the addService call below reloads the metadata for both.
        // The count of 1 further down then proves that the inactive service is not offered.
        fake->addService({{"name", "停用的課"}, {"active", false}});
        // The single variant differs from its service on purpose: 75 minutes and 700 against 60
        // and 600. The texts below must show 1 hour 15 minutes and NT$700, so they prove that the
        // variant wins.
        const qint64 id = addService({{"name", "手沖咖啡體驗"},
                                      {"duration_min", 60},
                                      {"price", 600},
                                      {"variants", {{{"id", 31}, {"name", "1 位"}, {"duration_min", 75}, {"price", 700}}}}});
        CreateBookingDialog *dialog = open();
        BookingCreateForm *form = dialog->form();
        QCOMPARE(form->serviceId(), std::optional<qint64>(id));
        QCOMPARE(form->variantId(), std::optional<qint64>(31));
        QCOMPARE(dialog->serviceBox()->count(), 1);
        QCOMPARE(dialog->serviceBox()->currentText(), u"手沖咖啡體驗・1 小時 15 分・NT$700・直接預約服務"_s);
        QVERIFY(form->requestKey().startsWith(u"rk_"_s));
        QVERIFY(!form->quoteTimer()->isActive()); // not before the first frame
        // Stands for the first frame: the quote timer starts from the event loop and not while the
        // dialog is being built.
        QCoreApplication::processEvents();
        QVERIFY(form->quoteTimer()->isActive());
        QCOMPARE(form->quoteTimer()->interval(), 250);
        // The timer is running but has not fired, so nothing may have been sent yet.
        QCOMPARE(quotes().size(), 0);
        form->fireQuote();
        QVERIFY(form->isQuoting());
        QTRY_VERIFY(!form->isQuoting());
        QCOMPARE(quotes().size(), 1);
        QCOMPARE(quotes().first().queryValue(u"variant_id"_s), u"31"_s);
        QCOMPARE(quotes().first().queryValue(u"quantity"_s), u"1"_s);
        QCOMPARE(dialog->estimateText(), u"總時長 1 小時 15 分・金額 NT$700"_s);
        dialog->reject();
    }

    void aNeededVariantHoldsBackQuoteAndSubmit()
    {
        // A second service keeps the dialog from choosing one by itself, so the test begins with
        // no service.
        addService({{"name", "其他"}});
        const qint64 id = addService({{"name", "剪髮"},
                                      {"variants",
                                       {{{"id", 31}, {"name", "短髮"}, {"duration_min", 30}, {"price", 500}},
                                        {{"id", 32}, {"name", "長髮 60 分"}, {"duration_min", 60}, {"price", 900}}}}});
        CreateBookingDialog *dialog = open();
        BookingCreateForm *form = dialog->form();
        QVERIFY(!form->serviceId());
        // Having nothing chosen must not be shown as having no services at all.
        QVERIFY(!showsText(dialog, u"尚未建立可預約的服務。請先到「服務項目」新增服務並啟用。"_s));
        chooseService(dialog, u"剪髮"_s);
        QCOMPARE(form->serviceId(), std::optional<qint64>(id));
        QVERIFY(checkLayout(dialog, u"create-needs-variant"_s));
        QVERIFY(form->needsVariant());
        QCOMPARE(dialog->estimateText(), u"選擇方案後顯示時長與金額"_s);
        QCOMPARE(dialog->picker()->blockingHint(), u"請先選擇方案，再挑選日期與時段。"_s);
        QVERIFY(!form->quoteTimer()->isActive());
        QVERIFY(!dialog->submitButton()->isEnabled());
        QStringList chips;
        for (QAbstractButton *chip : dialog->variantChips())
            chips << chip->text();
        // The second variant already has its 60 minutes in its name, so its chip leaves the
        // duration out; the first gets 30 minutes added from its data.
        QCOMPARE(chips, (QStringList{u"短髮・30 分鐘・NT$500"_s, u"長髮 60 分・NT$900"_s}));
        QTest::mouseClick(dialog->variantChips().at(1), Qt::LeftButton);
        QCOMPARE(form->variantId(), std::optional<qint64>(32));
        QVERIFY(checkLayout(dialog, u"create-variant"_s));
        QVERIFY(form->quoteTimer()->isActive());
        QVERIFY(dialog->picker()->blockingHint() != u"請先選擇方案，再挑選日期與時段。"_s);

        // A reply for a combination that no longer stands is dropped.
        cloud->script(u"GET /v1/bookings/quote"_s, FakeReply::ok({{"duration_min", 60}, {"amount", 900}}).after(100));
        form->fireQuote();
        // Choosing the same service again clears the variant, which makes the running quote out of
        // date and ends the quoting state at once.
        form->chooseService(id);
        QVERIFY(form->needsVariant());
        QVERIFY(!form->isQuoting());
        // Taken while the scripted reply is still held back, so the wait below ends with the
        // arrival of exactly that reply.
        const int before = answersByPath.value(u"/v1/bookings/quote"_s);
        QTRY_COMPARE(answersByPath.value(u"/v1/bookings/quote"_s), before + 1);
        // Gives a late handler its chance to run before the checks that no quote was taken.
        QCoreApplication::processEvents();
        QVERIFY(!form->quote());
        QCOMPARE(dialog->estimateText(), u"選擇方案後顯示時長與金額"_s);
        dialog->reject();
    }

    void addOnsNarrowTheResources()
    {
        for (qint64 r : {1, 3, 5})
            fake->addResource({{"id", r}, {"name", u"人員 %1"_s.arg(r).toStdString()}, {"type", "staff"}});
        // The two add-ons share no resource: one allows 3 and 5, the other 1. Together they leave
        // nobody who can do both.
        fake->addAddon({{"id", 21}, {"name", "護髮"}, {"duration_min", 15}, {"price", 200}, {"resource_ids", {3, 5}}});
        fake->addAddon({{"id", 22}, {"name", "頭皮"}, {"price", 300}, {"resource_ids", {1}}});
        addService({{"name", "剪髮"}, {"resource_mode", "choose"}, {"resource_ids", {1, 3, 5}}, {"addon_ids", {21, 22}}});
        CreateBookingDialog *dialog = open();
        QTRY_COMPARE(dialog->addonChips().size(), 2);
        QCOMPARE(dialog->addonChips().at(0)->text(), u"護髮 +15 分 +NT$200"_s);
        QCOMPARE(dialog->addonChips().at(0)->toolTip().contains(u"限 人員 3、人員 5"_s), true);
        // Reads the picker afresh on each call, so the same lambda serves before and after each
        // click.
        const auto offered = [dialog] {
            QList<qint64> ids;
            for (const Resource &r : dialog->picker()->offeredResources())
                ids << *r.id;
            return ids;
        };
        QCOMPARE(offered(), (QList<qint64>{1, 3, 5}));
        QTest::mouseClick(dialog->addonChips().at(0), Qt::LeftButton);
        // The service offers 1, 3 and 5 and the add-on allows 3 and 5, so 1 drops out.
        QCOMPARE(offered(), (QList<qint64>{3, 5}));
        QCOMPARE(dialog->form()->addonList(), QList<qint64>{21});
        QTest::mouseClick(dialog->addonChips().at(1), Qt::LeftButton);
        // Adding the limit {1} to {3, 5} leaves nothing. The picker must then offer nobody and say
        // why, and not fall back to the full list.
        QVERIFY(offered().isEmpty());
        QTRY_VERIFY(showsText(dialog->picker(), u"沒有人員可以同時做這些項目，請調整加選項目。"_s));
        QVERIFY(checkLayout(dialog, u"create-no-resource"_s));
        dialog->reject();
    }

    // The rows keep two results apart: no limit at all, written as {-1}, and a limit that leaves
    // nobody, written as an empty list.
    void allowedResources_data()
    {
        QTest::addColumn<bool>("v9");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<qint64>>("chosen");
        QTest::addColumn<QList<qint64>>("expected"); // {-1}: none
        // Add-on 23 has an empty resource list, which means that it sets no limit, not that it
        // allows nobody.
        QTest::newRow("no add-on limits") << true << u"choose"_s << QList<qint64>{23} << QList<qint64>{-1};
        // Add-on 21 allows 3, 5 and 7, but the service does not have 7, so 3 and 5 remain.
        QTest::newRow("one limit") << true << u"auto"_s << QList<qint64>{21} << QList<qint64>{3, 5};
        // {3, 5, 7} and {1} have nothing in common, so the result is a set that is present but
        // empty.
        QTest::newRow("two limits") << true << u"choose"_s << QList<qint64>{21, 22} << QList<qint64>{};
        QTest::newRow("no resources") << true << u"none"_s << QList<qint64>{21} << QList<qint64>{-1};
        // With the flag off, the limit of add-on 21 is ignored and no value comes back.
        QTest::newRow("older service") << false << u"choose"_s << QList<qint64>{21} << QList<qint64>{-1};
    }
    void allowedResources()
    {
        QFETCH(bool, v9);
        QFETCH(QString, mode);
        QFETCH(QList<qint64>, chosen);
        QFETCH(QList<qint64>, expected);
        Service service;
        service.resourceMode = parseResourceMode(Json(mode.toStdString()));
        service.resourceIds = {1, 3, 5};
        QList<Addon> addons;
        for (const auto &[id, limits] : {std::pair<qint64, QList<qint64>>{21, {3, 5, 7}}, {22, {1}}, {23, {}}}) {
            Addon a;
            a.id = id;
            a.resourceIds = limits;
            addons << a;
        }
        const auto allowed = allowedResourcesFor(v9, service, addons, QSet<qint64>(chosen.cbegin(), chosen.cend()));
        // Tests for the absent value by itself, since comparing sets could not tell it from an
        // empty one.
        if (expected == QList<qint64>{-1})
            QVERIFY(!allowed);
        else
            QCOMPARE(allowed, std::optional<QSet<qint64>>(QSet<qint64>(expected.cbegin(), expected.cend())));
    }

    void estimateBox_data()
    {
        QTest::addColumn<int>("scripted"); // 0 the back end's quote, 1 a scripted quote, 2 a failure
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("expected");
        // The figures come from the scripted reply, 90 minutes and 1000 each for two people, and
        // not from the service's own 60 minutes and 800.
        QTest::newRow("quote for two") << 1 << qint64(2) << u"總時長 1 小時 30 分・金額 NT$2,000（NT$1,000 × 2 位）"_s;
        // Service, person 3 and add-on add up: 60 + 15 + 20 = 95 minutes and 800 + 200 + 300 =
        // 1300.
        QTest::newRow("staff and add-on priced") << 0 << qint64(1) << u"總時長 1 小時 35 分・金額 NT$1,300"_s;
        // With no quote the dialog works out 1300 × 2 = 2600 itself and marks the amount as an
        // estimate. The time stays at 95 minutes, as it does not grow with the number of people.
        QTest::newRow("failed quote estimates") << 2 << qint64(2)
                                                << u"總時長 1 小時 35 分・金額 NT$2,600（NT$1,300 × 2 位）・估算"_s;
    }
    void estimateBox()
    {
        QFETCH(int, scripted);
        QFETCH(qint64, quantity);
        QFETCH(QString, expected);
        fake->addResource({{"id", 3}, {"name", "小雯"}, {"type", "staff"}});
        fake->addResource({{"id", 4}, {"name", "阿哲"}, {"type", "staff"}});
        fake->addAddon({{"id", 21}, {"name", "護髮"}, {"duration_min", 20}, {"price", 300}});
        addService({{"name", "剪髮"},
                    {"duration_min", 60},
                    {"price", 800},
                    {"max_quantity", 4},
                    {"resource_mode", "choose"},
                    {"resource_ids", {3, 4}},
                    {"addon_ids", {21}},
                    {"staff_adjust", {{"3", {{"price", 200}, {"minutes", 15}}}}}});
        CreateBookingDialog *dialog = open();
        BookingCreateForm *form = dialog->form();
        QTRY_COMPARE(dialog->addonChips().size(), 1);
        // The general note stands while no person is chosen; it must be gone once the selection
        // below names one.
        QCOMPARE(form->staffPricingNote(), u"不同人員的價格與時間不同（見下方人員），選好人員與時段後會更新金額。"_s);
        QTest::mouseClick(dialog->addonChips().first(), Qt::LeftButton);
        QCoreApplication::processEvents(); // the picker reports its cleared time after the frame
        QVERIFY(!form->selection());
        if (scripted == 1)
            cloud->script(u"GET /v1/bookings/quote"_s,
                          FakeReply::ok({{"duration_min", 90}, {"unit_price", 1000}, {"amount", 2000}, {"resources", Json::array()}}));
        if (scripted == 2)
            cloud->script(u"GET /v1/bookings/quote"_s, FakeReply::error(500, u"internal"_s, u"壞了"_s));
        // Hands the selection straight to the form, so the fixed date needs no slots in the
        // picker. It has to come after the picker has reported its cleared time, or that report
        // would wipe it out.
        form->takeSelection(SlotSelection{day(2025, 3, 14), u"15:30"_s, 3, quantity});
        QVERIFY(form->quoteTimer()->isActive());
        QVERIFY(form->staffPricingNote().isEmpty());
        quoteNow(dialog);
        QCOMPARE(quotes().last().queryValue(u"resource_id"_s), u"3"_s);
        QCOMPARE(quotes().last().queryValue(u"addon_ids"_s), u"21"_s);
        QCOMPARE(dialog->estimateText(), expected);
        QCOMPARE(form->quoteFailed(), scripted == 2);
        if (scripted == 0) {
            QCOMPARE(form->resourceNotes().value(3), u"1 小時 35 分・NT$1,300"_s);
            // Person 4 has no adjustment, so only the add-on is added: 60 + 20 = 80 minutes and
            // 800 + 300 = 1100.
            QCOMPARE(form->resourceNotes().value(4), u"1 小時 20 分・NT$1,100"_s);
            QCOMPARE(form->summaryText(), u"2025/03/14（五） 15:30・小雯・1 小時 35 分・NT$1,300"_s);
        }
        // A day or time change alone asks no new quote.
        form->takeSelection(SlotSelection{day(2025, 3, 15), u"10:00"_s, 3, quantity});
        // Person and quantity are the same as before, so the quote already held still fits.
        QVERIFY(!form->quoteTimer()->isActive());
        dialog->reject();
    }

    // Without a quote the estimate multiplies the unit price by the people; a price near the top
    // of the range holds at the largest amount instead of wrapping round to a negative one.
    void estimateHoldsAtTheLargestAmount()
    {
        // Two people would cost 10^19, while a qint64 ends at 9,223,372,036,854,775,807, so the
        // product cannot be held.
        addService({{"name", "包場"}, {"duration_min", 60}, {"price", 5'000'000'000'000'000'000LL}, {"max_quantity", 4}});
        CreateBookingDialog *dialog = open();
        BookingCreateForm *form = dialog->form();
        QTRY_VERIFY(form->service());
        form->takeSelection(SlotSelection{day(2025, 3, 14), u"15:30"_s, std::nullopt, 2});
        QVERIFY(form->selection());
        QVERIFY(!form->quote()); // no quote yet: the estimate is the local one
        QCOMPARE(form->estimate().total, fmtPrice(std::numeric_limits<qint64>::max()));
        // Only the total is held at the limit; the unit price in brackets fits the type and is
        // shown as it is.
        QCOMPARE(form->estimate().tail, u"（NT$5,000,000,000,000,000,000 × 2 位）"_s);
        dialog->reject();
    }

    void phoneAndNameInputs_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("error");
        QTest::newRow("four digits") << u"0912"_s << u"電話號碼看起來不完整"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("eight digits") << u"09123456"_s << QString();
        // With no digit in it the text counts as no number given, as the empty row does, and
        // brings no error.
        QTest::newRow("signs only") << u"+()#"_s << QString();
    }
    void phoneAndNameInputs()
    {
        QFETCH(QString, phone);
        QFETCH(QString, error);
        // Turns the absent error into an empty string, so one text column can describe both
        // outcomes.
        QCOMPARE(phoneCheck(phone).value_or(QString()), error);
        addService({{"name", "剪髮"}});
        CreateBookingDialog *dialog = open();
        dialog->phoneField()->setFocus();
        QTest::keyClicks(dialog->phoneField(), phone);
        QCOMPARE(dialog->form()->phone(), phone);
        // Fails in every row, even with an acceptable phone, because the name is still empty.
        QVERIFY(!dialog->validate());
        QCOMPARE(dialog->nameError(), std::optional<QString>(u"請輸入顧客姓名"_s));
        QCOMPARE(dialog->phoneError().value_or(QString()), error);
        dialog->reject();
    }

    void typingIsFilteredAndLimited()
    {
        addService({{"name", "剪髮"}});
        CreateBookingDialog *dialog = open();
        QTest::keyClicks(dialog->phoneField(), u"09a12"_s);
        QCOMPARE(dialog->phoneField()->text(), u"0912"_s);
        dialog->phoneField()->clear();
        // Inserted in one piece, as a paste would be: the characters that do not belong are taken
        // out and the rest is kept, down to the space before the last word.
        dialog->phoneField()->insert(u"電話：(02) 2345-6789 #12 分機"_s);
        QCOMPARE(dialog->phoneField()->text(), u"(02) 2345-6789 #12 "_s);
        // One character at a time, so the first 50 are accepted and the last 10 are refused.
        for (int i = 0; i < 60; ++i)
            dialog->nameField()->insert(u"林"_s); // typed one by one
        QCOMPARE(dialog->nameField()->text().size(), 50);
        CustomerLite longName;
        longName.id = 9;
        longName.name = QString(60, u'王');
        dialog->form()->applyCustomer(longName);
        // The limit of 50 holds for typing only; a stored name of 60 characters arrives uncut.
        QCOMPARE(dialog->nameField()->text(), longName.name);
        dialog->reject();
    }

    void applyingCustomers()
    {
        Json fields = Json::array();
        // The key save_to_customer ties this answer to the customer's birthday. The allergy field
        // has no such tie, so it must stay out of the values after the customer has loaded.
        fields.push_back({{"key", "birthday"}, {"label", "生日"}, {"type", "date"}, {"save_to_customer", "birthday"}});
        fields.push_back({{"key", "allergy"}, {"label", "過敏或注意事項"}, {"type", "text"}});
        fake->settings["booking_form"] = {{"fields", fields}};
        addService({{"name", "剪髮"}});
        const qint64 known = fake->addCustomer({{"name", "陳小姐"}, {"phone", "0922-111-222"}, {"birthday", "1992-07-19"}});
        CreateBookingDialog *dialog = open(known);
        BookingCreateForm *form = dialog->form();
        // The customer comes by request, so the fields may be read only after the wait below.
        QVERIFY(form->isLoadingCustomer());
        QTRY_VERIFY(!form->isLoadingCustomer());
        QCOMPARE(dialog->nameField()->text(), u"陳小姐"_s);
        QCOMPARE(dialog->phoneField()->text(), u"0922-111-222"_s);
        QCOMPARE(dumpJson(form->values()), dumpJson(Json{{"birthday", "1992-07-19"}}));
        QVERIFY(dialog->fieldsEditor());
        QCOMPARE(dumpJson(dialog->fieldsEditor()->answers()), dumpJson(Json{{"birthday", "1992-07-19"}}));
        QCOMPARE(form->footerText(), u"預約會記在「陳小姐」名下。"_s);
        QVERIFY(dialog->customerStep()->tile());

        // Without name and phone the typed ones stay; nothing clears only the customer.
        dialog->nameField()->selectAll();
        // insert replaces the selected text and counts as an edit by the user, which setText would
        // not.
        dialog->nameField()->insert(u"林先生"_s); // typed
        QCOMPARE(form->name(), u"林先生"_s);
        // Has an id but neither name nor phone, so there is nothing to put over what was typed.
        CustomerLite nameless;
        nameless.id = 77;
        form->applyCustomer(nameless);
        QCOMPARE(dialog->nameField()->text(), u"林先生"_s);
        QCOMPARE(dialog->phoneField()->text(), u"0922-111-222"_s);
        form->applyCustomer(std::nullopt);
        QVERIFY(!form->customer());
        QCOMPARE(dialog->nameField()->text(), u"林先生"_s);
        QVERIFY(form->footerText().startsWith(u"沒有選擇顧客時，系統會依電話自動對應或建立顧客"_s));
        dialog->reject();

        // Scripted before the second dialog opens, since opening sends the request. The server's
        // message must come back behind the dialog's own introduction, with loading ended and no
        // customer set.
        cloud->script(u"GET /v1/customers/%1"_s.arg(known), FakeReply::error(500, u"internal"_s, u"壞了"_s));
        dialog = open(known);
        QTRY_VERIFY(dialog->form()->errorText());
        QCOMPARE(*dialog->form()->errorText(), u"無法載入顧客資料：壞了"_s);
        QVERIFY(!dialog->form()->isLoadingCustomer());
        QVERIFY(!dialog->form()->customer());
        dialog->reject();
    }

    void submitSendsTheServicesAnswers()
    {
        Json fields = Json::array();
        // Four fields exist in the shop's form, but the service below asks for three; "old" is the
        // one it leaves out.
        for (const char *key : {"allergy", "note2", "old", "count"})
            fields.push_back({{"key", key}, {"label", key}, {"type", std::string(key) == "count" ? "number" : "text"}});
        fake->settings["booking_form"] = {{"fields", fields}};
        fake->addResource({{"id", 3}, {"name", "小雯"}, {"type", "staff"}});
        addService({{"name", "剪髮"}, {"resource_mode", "auto"}, {"resource_ids", {3}}, {"form_field_keys", {"allergy", "note2", "count"}}});
        CreateBookingDialog *dialog = open();
        BookingCreateForm *form = dialog->form();
        const SlotSelection picked = pickFirstTime(dialog);
        QCOMPARE(picked.time, u"15:30"_s);
        // The service assigns its people by itself, so the person comes from the slot, which lists
        // 3.
        QCOMPARE(picked.resourceId, std::optional<qint64>(3));
        QVERIFY(dialog->submitButton()->isEnabled());
        dialog->nameField()->insert(u"  王小美 "_s);
        // The form keeps the spaces as typed; they are cut off only in the request, as the body
        // below shows.
        QCOMPARE(form->name(), u"  王小美 "_s);
        QTest::keyClicks(dialog->phoneField(), u"0912345678"_s);

        // A number answer that is no number blocks the submit.
        auto *count = dialog->fieldsEditor()->blockOf(u"count"_s)->findChild<QLineEdit *>();
        // The field lets these characters in, so the mistake is found on submit and not while
        // typing.
        QTest::keyClicks(count, u"1-2"_s);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QCOMPARE(dialog->fieldsEditor()->errorOf(u"count"_s), std::optional<QString>(u"請輸入數字"_s));
        count->clear();
        QTest::keyClicks(count, u" 12.5 "_s.trimmed());
        // Each answer tests one rule of the body: spaces around a text, a key the service does not
        // ask for, an empty text, and a number.
        form->setValues({{"allergy", "  花生 "}, {"old", "x"}, {"note2", ""}, {"count", 12.5}});
        // Proves that the click with the bad number sent nothing.
        QCOMPARE(creates().size(), 0);

        const QString key = form->requestKey();
        // Taken before the click, so that the answer cannot come before anyone waits for it.
        auto answer = answerOf(dialog);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(form->isSubmitting());
        QVERIFY(dialog->isBusy());
        QVERIFY(await(std::move(answer)));
        QCOMPARE(creates().size(), 1);
        const Json body = *creates().first().json;
        // Of the four answers two are left: the allergy text is trimmed and 12.5 stays a number,
        // while "old" and the empty "note2" are not sent.
        QCOMPARE(dumpJson(member(body, "fields")), dumpJson(Json{{"allergy", "花生"}, {"count", 12.5}}));
        QCOMPARE(jsonString(member(body, "customer_name")), u"王小美"_s);
        QCOMPARE(jsonString(member(body, "date")), freeDay);
        QCOMPARE(jsonString(member(body, "time")), u"15:30"_s);
        QCOMPARE(member(body, "resource_id"), Json(3));
        // Customer and variant were not chosen, so their keys are missing altogether and not sent
        // as null.
        QVERIFY(!body.contains("customer_id"));
        QVERIFY(!body.contains("variant_id"));
        QCOMPARE(jsonString(member(body, "request_key")), key);
    }

    void aTakenSlotReloadsAndRenewsTheKey()
    {
        fake->addResource({{"id", 3}, {"name", "小雯"}, {"type", "staff"}});
        addService({{"name", "剪髮"}, {"resource_mode", "auto"}, {"resource_ids", {3}}});
        const qint64 customer = fake->addCustomer({{"name", "陳小姐"}, {"phone", "0922111222"}});
        CreateBookingDialog *dialog = open(customer);
        BookingCreateForm *form = dialog->form();
        QTRY_VERIFY(!form->isLoadingCustomer());
        SlotSelection picked = pickFirstTime(dialog);
        // Read before the submit, because the refusal must raise the counter by exactly one.
        const int pulse = data->pulse()->value();
        const QString firstKey = form->requestKey();
        cloud->script(u"POST /v1/bookings"_s, FakeReply::error(409, u"slot_taken"_s, u"這個時段已經被預約了"_s));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!form->isSubmitting());
        QCOMPARE(form->errorText(), std::optional<QString>(slotTakenText(picked)));
        QCOMPARE(slotTakenText(SlotSelection{day(2025, 3, 14), u"15:30"_s, 3, 1}),
                 u"3/14（五） 15:30 剛剛被其他人訂走了，已重新整理可預約時段，請改選其他時段。"_s);
        QCOMPARE(data->pulse()->value(), pulse + 1);
        // The reload clears the time in the picker and in the form, so the lost slot cannot be
        // sent again.
        QTRY_VERIFY(!dialog->picker()->selectedTime() && !form->selection());
        QVERIFY(!dialog->submitButton()->isEnabled());
        QVERIFY(form->requestKey() != firstKey);
        // The refused request went out under the old key; the new one is for the next choice.
        QCOMPARE(jsonString(creates().last().json->at("request_key")), firstKey);
        QCOMPARE(creates().last().json->at("customer_id"), Json(customer));

        // A failure outside the service keeps the key for the retry.
        picked = pickFirstTime(dialog);
        const QString secondKey = form->requestKey();
        // An answer that is not the service's own JSON does not tell whether the booking was made.
        // The same key on the retry marks it as the same request.
        cloud->script(u"POST /v1/bookings"_s, FakeReply::raw("<html>down</html>", 503));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!form->isSubmitting());
        QCOMPARE(form->errorText(), std::optional<QString>(u"雲端客服暫時無法使用（503）"_s));
        QCOMPARE(form->requestKey(), secondKey);
        QVERIFY(form->selection());
        auto answer = answerOf(dialog);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(await(std::move(answer)));
        // The refused slot, the 503 and the retry that succeeded; the last two carry the same key.
        QCOMPARE(creates().size(), 3);
        QCOMPARE(jsonString(creates().at(1).json->at("request_key")), secondKey);
        QCOMPARE(jsonString(creates().at(2).json->at("request_key")), secondKey);
    }

    void closingWhileRequestsRunChangesNothing()
    {
        addService({{"name", "剪髮"}});
        const qint64 customer = fake->addCustomer({{"name", "陳小姐"}});
        cloud->script(u"GET /v1/customers/%1"_s.arg(customer), FakeReply::ok({{"customer", {{"id", customer}, {"name", "陳小姐"}}}}).after(150));
        cloud->script(u"GET /v1/bookings/quote"_s, FakeReply::ok({{"amount", 5}}).after(150));
        // The dialog is deleted after it closes, and the QPointer turns null then, which the test
        // waits for below.
        QPointer<CreateBookingDialog> dialog = open(customer);
        auto answer = answerOf(dialog);
        QCoreApplication::processEvents();
        dialog->form()->fireQuote();
        QVERIFY(dialog->form()->isQuoting());
        dialog->reject();
        // Rejecting answers with false, even with two requests still running.
        QVERIFY(!await(std::move(answer)));
        QTRY_VERIFY(!dialog);
        // Both replies arrive after the dialog is gone.
        QTRY_COMPARE(answersByPath.value(u"/v1/bookings/quote"_s), 1);
        QTRY_COMPARE(answersByPath.value(u"/v1/customers/%1"_s.arg(customer)), 1);
        // Runs whatever the two replies may still have queued, so a handler that touched the
        // deleted dialog would show up here.
        QCoreApplication::processEvents();
    }

    void escapeDuringTheCreateRequestKeepsTheDialog()
    {
        addService({{"name", "剪髮"}});
        // Replaces the slots from init with one that names no resource, as the service here has
        // none.
        free->slotsByDate.insert(freeDay, Json::array({FakeAvailability::slot(u"15:30"_s)}));
        CreateBookingDialog *dialog = open();
        pickFirstTime(dialog);
        dialog->nameField()->insert(u"王小美"_s); // typed
        // The 200 ms keep the request running while Escape and close are tried.
        cloud->script(u"POST /v1/bookings"_s, FakeReply::error(500, u"internal"_s, u"壞了"_s).after(200));
        auto answer = answerOf(dialog);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(dialog->isBusy());
        QTest::keyClick(dialog, Qt::Key_Escape);
        // Closing the window goes another way than Escape, and both must be ignored while the
        // request runs.
        dialog->close();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QTRY_VERIFY(!dialog->form()->isSubmitting());
        QCOMPARE(dialog->form()->errorText(), std::optional<QString>(u"壞了"_s));
        QVERIFY(dialog->isVisible());
        // The failure leaves the question open: the dialog stays and the caller has no answer yet.
        QVERIFY(!dialog->isAnswered());
        // Cancel works again once the request has ended, and then gives the answer false.
        dialog->cancelButton()->click();
        QVERIFY(!await(std::move(answer)));
    }
};

// Supplies the main function with a QApplication, which the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestBookingCreateDialog)
#include "tst_booking_create_dialog.moc"
