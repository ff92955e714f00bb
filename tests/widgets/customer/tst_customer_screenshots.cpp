// Renders the customer panels and roster rows in the light and the dark theme to PNG files under
// the build tree ("screenshots/customer" beside this test) for review by eye, and checks that each
// picture shows something: the statistics grid in three and six columns, a full and a compact
// booking row, the next-booking line, a detail section, the no-permission notice, the add-tag
// dialog, and the roster's table and compact list with customers like the demo shop's.
#include "manual_clock.h"
#include "models/customer/customer_list_model.h"
#include "screenshot_gallery.h"
#include "widgets/common/icons.h"
#include "widgets/customer/customer_detail_parts.h"
#include "widgets/customer/customer_list.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Fixes "now" at 2026-12-10 04:00 UTC, so dates and relative times come out the same on every run.
// The clock is a function-local static, so the pointer that rosterShot() gives to the views stays
// valid after that call returns.
const ManualClock &shotClock()
{
    static const ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(4, 0), Qt::UTC));
    return clock;
}

// Turns an offset in days, which may be a fraction or negative, into the epoch seconds the records
// use. For example 2.4 adds 207360 seconds, which is 12 December at 13:36 UTC, and -3 takes off
// 259200.
qint64 daysFromNow(double days) { return shotClock().now().toSecsSinceEpoch() + qint64(days * 86400); }

// Builds the customers by parsing JSON records, so the pictures also depend on
// Customer::fromJson(). The order and the ids matter to other shots: gridShot() takes the record
// at index 2, and rosterShot() selects id 202.
QList<Customer> shopCustomers()
{
    const auto next = [](double days, const char *service) { return Json{{"start_at", daysFromNow(days)}, {"service_name", service}}; };
    // The records leave out different keys on purpose of variety: 204 has no tags, last visit or
    // LINE id, 205 has only a display name, and 203 is blocked with two no-shows. Giving them all
    // the same keys would lose the rows with gaps.
    const QList<Json> records{
        {{"id", 201}, {"name", "李小姐"}, {"display_name", "Amy 李"}, {"line_user_id", "Udemo201"}, {"phone", "0912-345-678"},
         {"tags", Json::array({"VIP", "回頭客", "生日", "手沖課"})}, {"visit_count", 18}, {"total_spent", 26400},
         {"last_visit_at", daysFromNow(-3)}, {"next_booking", next(2.4, "手沖咖啡體驗")}},
        {{"id", 202}, {"name", "陳"}, {"display_name", "Chen"}, {"line_user_id", "Udemo202"}, {"phone", "0933-111-222"},
         {"tags", Json::array({"新客"})}, {"visit_count", 1}, {"total_spent", 380}, {"last_visit_at", daysFromNow(-12)}},
        {{"id", 203}, {"name", "王大明"}, {"line_user_id", "Udemo203"}, {"tags", Json::array({"回頭客", "外帶"})},
         {"visit_count", 7}, {"total_spent", 5120}, {"no_show_count", 2}, {"last_visit_at", daysFromNow(-40)},
         {"blocked", true}},
        {{"id", 204}, {"name", "林小姐"}, {"phone", "02-2345-6789"}, {"visit_count", 0}},
        {{"id", 205}, {"display_name", "阿哲"}, {"line_user_id", "Udemo205"}, {"tags", Json::array({"咖啡豆訂閱"})},
         {"visit_count", 4}, {"total_spent", 2980}, {"last_visit_at", daysFromNow(-420)}, {"next_booking", next(9, "包場")}},
        {{"id", 206}, {"name", "張先生"}, {"phone", "0988-765-432"}, {"tags", Json::array({"企業訂購", "發票", "月結"})},
         {"visit_count", 25}, {"total_spent", 158000}, {"no_show_count", 1}, {"last_visit_at", daysFromNow(0)}},
    };
    QList<Customer> out;
    for (const Json &r : records)
        out << Customer::fromJson(r);
    return out;
}

// Draws the statistics of the blocked customer at index 2, who has 7 visits, 2 no-shows and no
// next booking. The stage width is what gallery() varies to get the different column counts.
QWidget *gridShot(int width, bool compact)
{
    auto *stage = new ShotStage(width);
    stage->add(new CustomerStatsGrid(shopCustomers()[2], compact, shotClock().now()));
    return stage;
}

// Makes one booking in which only the start and the status vary. It carries an amount, a
// confirmation time and five labelled fields, so the full and the compact tile are compared on the
// same content.
UpcomingBooking shotBooking(double days, const char *status)
{
    return UpcomingBooking::fromJson(
        {{"id", 901}, {"code", "BK7Q2"}, {"service_name", "手沖咖啡體驗"}, {"resource_name", "阿哲"},
         {"start_at", daysFromNow(days)}, {"status", status}, {"amount", 1200}, {"customer_confirmed_at", daysFromNow(-1)},
         {"field_list", Json::array({Json{{"label", "人數"}, {"value_text", "2 位"}}, Json{{"label", "過敏"}, {"value_text", "堅果"}},
                                     Json{{"label", "座位"}, {"value_text", "靠窗"}}, Json{{"label", "備註"}, {"value_text", "慶生"}},
                                     Json{{"label", "來源"}, {"value_text", "IG"}}})}});
}

// Stacks one coming booking (2.2 days ahead) and two past ones (20 and 40 days back), each with
// its own status. All three tiles get the same instant that the start times were computed from,
// which keeps past and future consistent.
QWidget *tileShot(bool compact)
{
    auto *stage = new ShotStage(compact ? 360 : 640);
    stage->add(new CustomerBookingTile(shotBooking(2.2, "confirmed"), {}, compact, shotClock().now()));
    stage->add(new CustomerBookingTile(shotBooking(-20, "completed"), {}, compact, shotClock().now()));
    stage->add(new CustomerBookingTile(shotBooking(-40, "on_hold"), {}, compact, shotClock().now()));
    return stage;
}

QWidget *panelsShot()
{
    auto *stage = new ShotStage(560);
    stage->add(new NextBookingLine(QDateTime::fromSecsSinceEpoch(daysFromNow(2.4)), u"手沖咖啡體驗"_s));
    stage->add(new FieldLabel(u"顧客姓名"_s));
    stage->add(new CustomerSection(u"標籤"_s, lineIcon(Icon::tag),
                                   new CustomerTagsEditor({"VIP", "回頭客"}, {}, true, nullptr),
                                   nullptr, u"標籤會出現在名冊與群發的篩選中"_s));
    stage->add(new LineUserIdBox(u"Udemo201a8f3c2e1b7d"_s, {}));
    stage->add(new CustomerNoPermission(u"群發訊息"_s));
    return stage;
}

QWidget *rosterShot(bool compact)
{
    auto *stage = new ShotStage(compact ? 420 : 1240);
    // The model is a child of the stage: the view goes on reading it after this function returns,
    // and it is deleted with the stage.
    auto *model = new CustomerListModel(stage);
    model->setCustomers(shopCustomers());
    model->setSelectedId(202);
    // Read after setCustomers(), because both fixed heights below are worked out from the row
    // count. They grow with shopCustomers(), so an added customer needs no change here.
    const int rows = int(model->rowCount());
    if (compact) {
        auto *list = new CustomerRowsView(model, CustomerRowDelegate::Form::compact, &shotClock());
        list->setFixedHeight(rows * CustomerRowDelegate::kCompactRowHeight + 8);
        stage->add(list);
    } else {
        auto *table = new CustomerRosterTable(model, &shotClock());
        table->setFixedHeight(CustomerRosterHead::kHeight + rows * CustomerRowDelegate::kTableRowHeight);
        stage->add(table);
    }
    return stage;
}

// Both render_data() and render() read this one table, so the row names and the shots cannot drift
// apart. It stores functions rather than widgets: each widget is built only when its function is
// called.
const ShotGallery &gallery()
{
    static const ShotGallery shots = {
        {u"stats_grid_3"_s, {[] { return gridShot(700, false); }}},
        {u"stats_grid_6"_s, {[] { return gridShot(1000, false); }}},
        {u"stats_grid_compact"_s, {[] { return gridShot(360, true); }}},
        {u"booking_tile_full"_s, {[] { return tileShot(false); }}},
        {u"booking_tile_compact"_s, {[] { return tileShot(true); }}},
        {u"detail_panels"_s, {[] { return panelsShot(); }}},
        {u"roster_table"_s, {[] { return rosterShot(false); }}},
        {u"roster_compact"_s, {[] { return rosterShot(true); }}},
        {u"add_tag_dialog"_s,
         {[] {
              // The dialog is opened with open(), which returns at once; exec() would block inside
              // this function and the widget would never be handed back. The cast gives the lambda
              // the plain QWidget pointer as its return type.
              return overWindow([](QWidget *w) {
                  auto *d = new AddTagDialog({"VIP"}, {"VIP", "回頭客", "新客", "生日", "手沖課", "外帶", "企業訂購", "咖啡豆訂閱"}, w);
                  d->setAttribute(Qt::WA_DeleteOnClose);
                  d->open();
                  return static_cast<QWidget *>(d);
              });
          },
          true}},
    };
    return shots;
}

} // namespace

class TestCustomerScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;

private Q_SLOTS:
    // Creates the run that each render() row uses. An empty directory name fails here, and Qt Test
    // then skips the rows instead of failing them one by one.
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/customer"_s);
        QVERIFY(!run->dir().isEmpty());
    }

    void cleanupTestCase() { run.reset(); }
    void render_data() { ScreenshotRun::addRows(gallery()); }
    void render() { run->render(gallery()); }
};

// The class with Q_OBJECT is declared in this .cpp file, so the moc output has to be included
// after it.
QTEST_MAIN(TestCustomerScreenshots)
#include "tst_customer_screenshots.moc"
