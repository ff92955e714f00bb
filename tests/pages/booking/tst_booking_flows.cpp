// The bookings page's three everyday flows as the user runs them, by mouse and keys only, in a
// console window of 1100 and 1600 pixels in both themes: a new booking for a roster customer, a
// push of the day's open slots, and a booking moved to another time from its detail panel. Every
// dialog is checked for fit when it opens and after each step that changes it.
#include "booking_view_fixture.h"
#include "fake_availability.h"
#include "fake_booking_quote.h"
#include "fake_broadcasts.h"
#include "fake_customer_store.h"
#include "layout_check.h"
#include "widget_probe.h"
#include "models/booking/booking_create_logic.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/booking/taipei_time.h"
#include "widgets/booking/booking_detail_actions.h"
#include "pages/booking/bookings_page.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_calendar_grid.h"
#include "widgets/booking/booking_calendar_tab.h"
#include "widgets/booking/booking_create_dialog.h"
#include "widgets/booking/booking_customer_picker.h"
#include "widgets/booking/booking_detail_dialogs.h"
#include "widgets/booking/booking_detail_panel.h"
#include "widgets/booking/booking_slot_picker.h"
#include "widgets/booking/open_slots_push_dialog.h"
#include "widgets/common/kit_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QPointer>
#include <QtTest>
#include <functional>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Monday 2025-12-08, 10:00 in Taipei: the shown week runs from 12/8 to 12/14.
const QDateTime kNow(QDate(2025, 12, 8), QTime(2, 0), Qt::UTC);

QDateTime day(int d) { return QDateTime(QDate(2025, 12, d), QTime(0, 0), Qt::UTC); }

qint64 taipeiSecs(int d, int h, int m) { return QDateTime(QDate(2025, 12, d), QTime(h, m), Qt::UTC).toSecsSinceEpoch() - 8 * 3600; }

// Scrolls every scroll area around `w` to it, as the user does with the wheel, and tells whether
// the user can then see the middle of it and press it.
bool reachable(QWidget *w)
{
    if (!w)
        return false;
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p))
            area->ensureWidgetVisible(w, 8, 8);
    QCoreApplication::processEvents();
    return w->isVisible() && w->isEnabled() && w->visibleRegion().contains(w->rect().center());
}

// A click in the middle of `w`, once the user can reach it; false (with the reason) otherwise.
[[nodiscard]] bool clickAsUser(QWidget *w)
{
    if (!reachable(w)) {
        qWarning().noquote() << "cannot reach" << (w ? objectPath(w) : u"(none)"_s)
                             << (w ? u"shown %1 enabled %2 region %3"_s.arg(w->isVisible()).arg(w->isEnabled()).arg(w->visibleRegion().boundingRect().width())
                                   : QString());
        return false;
    }
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
    return true;
}

// The widget `find` names, clicked once the user can reach it: widgets built from a reply may be
// laid out a moment after the reply came, later still on a busy machine.
[[nodiscard]] bool clickWhenReady(const std::function<QWidget *()> &find)
{
    // The click goes in the same turn as the check that found the widget reachable: a reply that
    // lands in between may replace it with a new one that is not laid out yet. A failed wait is
    // reported by clickAsUser.
    const bool clicked = QTest::qWaitFor([&] {
        QWidget *w = find();
        if (!reachable(w))
            return false;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        return true;
    }, 30000);
    if (clicked)
        QCoreApplication::processEvents();
    return clicked || clickAsUser(find());
}

// The layout check of `window` once what it just received has been laid out (a dialog fits its
// content again an event later, a reply's rows a moment after the reply).
[[nodiscard]] bool checkSettled(QWidget *window, const QString &name)
{
    // A clean check is taken as it stands: checking again could meet a reply's new widgets that
    // are not laid out yet. A failed wait is reported by checkLayout, with what is wrong.
    if (QTest::qWaitFor([&] { return layoutIssues(window).isEmpty(); }, 30000))
        return true;
    return checkLayout(window, name);
}

// The slot picker's cell of `d`: the day whose tooltip counts its free times.
QAbstractButton *dayCell(BookingSlotPicker *picker, const QDateTime &d)
{
    const QString tip = fmtMdW(d) + u"・"_s;
    for (QAbstractButton *b : picker->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(picker) && b->toolTip().startsWith(tip))
            return b;
    return nullptr;
}

// Opens the pop-up list of `box` with a click and picks the item that starts with `prefix` with
// the arrow keys and Enter (a click on an item right after the opening one is taken for its end).
[[nodiscard]] bool chooseInCombo(QComboBox *box, const QString &prefix)
{
    if (!clickAsUser(box))
        return false;
    QAbstractItemView *list = box->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); })) {
        qWarning() << "the list of" << objectPath(box) << "did not open";
        return false;
    }
    int row = -1;
    for (int i = 0; i < box->count() && row < 0; ++i)
        if (box->itemText(i).startsWith(prefix))
            row = i;
    if (row < 0)
        return false;
    for (int i = 0; i < box->count() && list->currentIndex().row() != row; ++i)
        QTest::keyClick(list, list->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    return QTest::qWaitFor([box, row] { return box->currentIndex() == row && !box->view()->isVisible(); });
}

QStringList kitTexts(QWidget *root)
{
    QStringList out;
    for (KitText *t : root->findChildren<KitText *>())
        if (t->isVisibleTo(root))
            out << t->text();
    return out;
}

} // namespace

class TestBookingFlows : public QObject, BookingViewFixture {
    Q_OBJECT

    FakeAvailability *free = nullptr;
    FakeBroadcasts *broadcasts = nullptr;
    std::unique_ptr<ThemeManager> theme;
    BookingsPage *page = nullptr;
    qint64 haircut = 0;

    // The bookings page on its calendar, filling a console window `width` wide.
    BookingCalendarTab *openPage(int width, bool dark)
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
        theme->setDark(dark, false);
        QWidget *w = openWindow(width, 800);
        auto *layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new BookingsPage(ws.get(), BookingSection::calendar, w);
        layout->addWidget(page);
        page->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(w)); }();
        auto *tab = page->body() ? qobject_cast<BookingCalendarTab *>(page->body()->sectionView(BookingSection::calendar)) : nullptr;
        [&] { QVERIFY(tab); }();
        if (tab)
            [&] { QTRY_VERIFY(tab->bookings().has_value() && !tab->isLoading()); }();
        return tab;
    }

    QString shot(const char *what) const
    {
        return u"%1-%2-%3"_s.arg(QLatin1String(what)).arg(window->width()).arg(theme->isDark() ? u"dark"_s : u"light"_s);
    }

    static void flowsData()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {1100, 1600})
            for (bool dark : {false, true})
                QTest::addRow("%d %s", width, dark ? "dark" : "light") << width << dark;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        free = new FakeAvailability(*cloud);
        new FakeBookingQuote(*cloud, *fake);
        broadcasts = FakeBroadcasts::serve(*cloud);
        broadcasts->defaultCount = 42;
        FakeCustomerStore::serve(*cloud)->setTags(Json::array({Json{{"tag", "VIP"}, {"count", 3}}}));
        fake->addResource({{"id", 3}, {"name", "小雯"}, {"type", "staff"}});
        fake->addResource({{"id", 4}, {"name", "阿哲"}, {"type", "staff"}});
        haircut = fake->addService({{"name", "剪髮"}, {"duration_min", 60}, {"price", 800}, {"resource_mode", "choose"}, {"resource_ids", {3, 4}}});
        fake->addService({{"name", "洗髮"}, {"duration_min", 30}, {"price", 300}});
        for (int d : {10, 11}) {
            free->dayCounts.insert(ymd(day(d)), 2);
            free->slotsByDate.insert(ymd(day(d)), Json::array({FakeAvailability::slot(u"15:30"_s, {3}), FakeAvailability::slot(u"16:00"_s, {3})}));
        }
        clock.set(kNow);
        signInScoped(shopWorkspace());
    }

    void cleanup()
    {
        page = nullptr;
        endViewFixture();
        theme.reset();
    }

    // 「新增預約」 from the header: a roster customer found by typing, a service and a resource, a
    // day on the month grid and a time chip, then 「建立預約」; the booking reaches the service and
    // stands on the calendar.
    void createBooking_data() { flowsData(); }
    void createBooking()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const qint64 chen = fake->addCustomer({{"name", "陳小姐"}, {"phone", "0922111222"}});
        fake->addCustomer({{"name", "林先生"}, {"phone", "0933000222"}});
        BookingCalendarTab *tab = openPage(width, dark);
        QVERIFY(tab);
        QVERIFY(checkSettled(window.get(), shot("calendar")));

        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(tab->createButton()); }));
        auto *dialog = openedDialog<CreateBookingDialog>();
        QVERIFY(dialog);
        QVERIFY(checkSettled(dialog, shot("create-opened")));

        // The customer, from the roster.
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(dialog->customerStep()->pickButton()); }));
        auto *picker = openedDialog<CustomerPickerDialog>();
        QVERIFY(picker);
        QTRY_VERIFY(!picker->isLoading());
        QVERIFY(checkSettled(picker, shot("customer-picker")));
        QTest::keyClicks(picker->searchField(), u"0922"_s); // by phone
        QTRY_COMPARE(picker->model()->rowCount(), 1);
        QTRY_VERIFY(!picker->isLoading());
        QVERIFY(checkSettled(picker, shot("customer-picker-found")));
        QListView *list = picker->list();
        QVERIFY(reachable(list->viewport()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(picker->model()->index(0, 0)).center());
        QTRY_VERIFY(dialog->form()->customer());
        QCOMPARE(dialog->nameField()->text(), u"陳小姐"_s);
        QCOMPARE(dialog->phoneField()->text(), u"0922111222"_s);
        QVERIFY(checkSettled(dialog, shot("create-customer")));

        // Service and resource.
        QVERIFY(chooseInCombo(dialog->serviceBox(), u"剪髮"_s));
        QCOMPARE(dialog->form()->serviceId(), std::optional<qint64>(haircut));
        QVERIFY(checkSettled(dialog, shot("create-service")));
        BookingSlotPicker *slotPicker = dialog->picker();
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(shownButton(slotPicker, u"小雯"_s)); }));
        QCOMPARE(slotPicker->chosenResource(), std::optional<qint64>(3));
        QTRY_VERIFY(slotPicker->dayCounts() && !slotPicker->daysLoading());
        // The first free day is picked for the user and its times come next.
        QTRY_VERIFY(slotPicker->selectedDate() && slotPicker->daySlots() && !slotPicker->slotsLoading());
        QVERIFY(checkSettled(dialog, shot("create-resource")));

        // A day on the month grid (the first free one is picked for the user; the next is chosen),
        // then a time.
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(dayCell(slotPicker, day(11))); }));
        QCOMPARE(slotPicker->selectedDate(), std::optional<QDateTime>(day(11)));
        QTRY_VERIFY(slotPicker->daySlots() && !slotPicker->slotsLoading());
        QVERIFY(checkSettled(dialog, shot("create-day")));
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(shownButton(slotPicker, u"16:00"_s)); }));
        QTRY_VERIFY(dialog->form()->selection());
        QVERIFY(checkSettled(dialog, shot("create-time")));

        auto answer = answerOf(dialog);
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(dialog->submitButton()); }));
        QVERIFY(await(std::move(answer)));
        const QList<RecordedRequest> creates = cloud->requestsFor(u"POST /v1/bookings"_s);
        QCOMPARE(creates.size(), 1);
        const Json body = *creates.first().json;
        QCOMPARE(member(body, "service_id"), Json(haircut));
        QCOMPARE(member(body, "resource_id"), Json(3));
        QCOMPARE(member(body, "customer_id"), Json(chen));
        QCOMPARE(jsonString(member(body, "date")), u"2025-12-11"_s);
        QCOMPARE(jsonString(member(body, "time")), u"16:00"_s);
        QCOMPARE(jsonString(member(body, "customer_name")), u"陳小姐"_s);

        // The calendar reloads and draws it.
        const auto drawn = [tab] {
            for (const BookingCalendarGrid::DrawnBlock &b : tab->grid()->drawnBlocks())
                if (tab->grid()->bookingOf(b).customerName == u"陳小姐"_s)
                    return true;
            return false;
        };
        QTRY_VERIFY(drawn());
        QVERIFY(checkSettled(window.get(), shot("calendar-created")));
    }

    // 「推播空檔」: two free times and an audience chosen, then sent; the broadcast is created and sent.
    void pushOpenSlots_data() { flowsData(); }
    void pushOpenSlots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        fake->openSlots = Json::array({Json{{"service_id", haircut}, {"name", "剪髮"}, {"duration_min", 60}, {"price", 800},
                                            {"times", {"15:30", "16:00", "16:30"}}}});
        BookingCalendarTab *tab = openPage(width, dark);
        QVERIFY(tab);
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(tab->pushButton()); }));
        auto *dialog = openedDialog<OpenSlotsPushDialog>();
        QVERIFY(dialog);
        const QPointer<QWidget> watched(dialog);
        QTRY_VERIFY(dialog->loaded().has_value() && dialog->recipientCount().has_value());
        QVERIFY(checkSettled(dialog, shot("push-opened")));

        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(dialog->timeChip(haircut, u"15:30"_s)); }));
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(dialog->timeChip(haircut, u"16:30"_s)); }));
        QVERIFY(dialog->picks().count(haircut));
        QCOMPARE(dialog->picks().at(haircut), (QStringList{u"15:30"_s, u"16:30"_s}));
        QVERIFY(checkSettled(dialog, shot("push-picked")));
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(dialog->audienceButton(OpenSlotsAudience::recent)); }));
        QCOMPARE(dialog->audience().audience, OpenSlotsAudience::recent);
        QVERIFY(checkSettled(dialog, shot("push-audience")));

        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(dialog->mainButton()); }));
        QTRY_COMPARE(broadcasts->sends().size(), 1);
        QCOMPARE(broadcasts->stored().size(), size_t(1));
        const Json created = broadcasts->stored().begin()->second.body;
        QCOMPARE(member(member(created, "segment"), "last_visit_within_days"), Json(90));
        QTRY_VERIFY(!watched || !watched->isVisible()); // it lets itself go once closed
    }

    // 「改期」 from the detail panel opened on the booking's block: a new day and time, then
    // 「確認改期」; the service moves the booking and the panel shows the new time.
    void reschedule_data() { flowsData(); }
    void reschedule()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const qint64 id = fake->addBooking({{"service_id", haircut}, {"service_name", "剪髮"}, {"resource_id", 3},
                                            {"customer_name", "王小明"}, {"phone", "0912345678"},
                                            {"start_at", taipeiSecs(9, 10, 0)}, {"end_at", taipeiSecs(9, 11, 0)}});
        BookingCalendarTab *tab = openPage(width, dark);
        QVERIFY(tab);
        BookingCalendarGrid *grid = tab->grid();
        QTRY_COMPARE(grid->drawnBlocks().size(), 1);
        const QPoint at = grid->drawnBlocks().first().rect.center().toPoint();
        QVERIFY2(grid->body()->visibleRegion().contains(at), "the booking's block is out of sight");
        QTest::mouseClick(grid->body(), Qt::LeftButton, {}, at);

        BookingDetailSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = window->findChild<BookingDetailSheet *>()) != nullptr);
        auto *side = window->findChild<BookingSideSheet *>();
        QVERIFY(side);
        QTRY_COMPARE(sheet->mapTo(window.get(), QPoint()).x() + sheet->width(), window->width());
        QVERIFY(checkSettled(window.get(), shot("detail-opened")));

        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(sheet->actionButton(BookingAction::reschedule)); }));
        auto *dialog = openedDialog<BookingRescheduleDialog>();
        QVERIFY(dialog);
        BookingSlotPicker *slotPicker = dialog->picker();
        QTRY_VERIFY(slotPicker->dayCounts() && !slotPicker->daysLoading() && !slotPicker->slotsLoading());
        QVERIFY(checkSettled(dialog, shot("reschedule-opened")));
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(dayCell(slotPicker, day(11))); }));
        QTRY_VERIFY(slotPicker->daySlots() && !slotPicker->slotsLoading());
        QVERIFY(checkSettled(dialog, shot("reschedule-day")));
        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(shownButton(slotPicker, u"15:30"_s)); }));
        QTRY_VERIFY(dialog->choice());
        QVERIFY(checkSettled(dialog, shot("reschedule-time")));

        QVERIFY(clickWhenReady([&] { return static_cast<QWidget *>(dialog->confirmButton()); }));
        QTRY_COMPARE(cloud->count(u"POST /v1/bookings/%1/reschedule"_s.arg(id)), 1);
        const Json sent = *cloud->requestsFor(u"POST /v1/bookings/%1/reschedule"_s.arg(id)).first().json;
        QCOMPARE(jsonString(member(sent, "date")), u"2025-12-11"_s);
        QCOMPARE(jsonString(member(sent, "time")), u"15:30"_s);
        const Booking moved = Booking::fromJson(fake->booking(id));
        QCOMPARE(member(fake->booking(id), "start_at"), Json(taipeiSecs(11, 15, 30)));
        QTRY_COMPARE(sheet->booking().start(), moved.start());
        QTRY_VERIFY(!sheet->isBusy());
        const QStringList shown = kitTexts(sheet->findChild<QWidget *>(u"time-card"_s));
        QVERIFY2(shown.contains(fmtRange(moved.start(), moved.end())), qPrintable(shown.join(u" | "_s)));
        QVERIFY2(shown.contains(fmtYmdW(moved.start())), qPrintable(shown.join(u" | "_s)));
        QVERIFY(checkSettled(window.get(), shot("detail-moved")));

        // Closed with Esc, the panel lets go of the calendar's wait for it.
        const QPointer<QWidget> panel(sheet);
        sheet->setFocus();
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!panel);
    }
};

QTEST_MAIN(TestBookingFlows)
#include "tst_booking_flows.moc"
