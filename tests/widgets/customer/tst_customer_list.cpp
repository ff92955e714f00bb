// The roster's rows: the columns and the tags that fit, the texts of the cells and of the compact
// row, the block mark's place, and the table as the user meets it (hover and selection tints, the
// bar, a tap anywhere on a row, the rows as buttons for assistive technology).
#include "widgets/common/kit_buttons.h"
#include "fake_cloud_service.h"
#include "manual_clock.h"
#include "test_images.h"
#include "widgets/common/picture_cache.h"
#include "models/customer/customer_list_model.h"
#include "theme/theme_manager.h"
#include "widgets/customer/customer_list.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;


namespace {

// Built on first use and then shared by the tests. It is const so that no test can move the time
// under another; a test that needs time to pass makes its own ManualClock from this one's now().
const ManualClock &rowClock()
{
    static const ManualClock clock(QDateTime::fromSecsSinceEpoch(1'765'000'000));
    return clock;
}

// The id is written into the by-value copy last, so an "id" already in `extra` gives way to the
// argument. The record goes through Customer::fromJson, which is why the tests use JSON keys such
// as "visit_count" instead of setting fields.
Customer customer(qint64 id, Json extra = Json::object())
{
    extra["id"] = id;
    return Customer::fromJson(extra);
}

// Enough tags that some stay hidden in both forms: the tests below expect 3 pills and 1 hidden in
// a 1600 wide table, and 2 and 2 in a 400 wide compact row.
const QStringList kFourTags{"VIP", "回購", "新客", "生日"};

Json tagsJson(const QStringList &tags)
{
    // Starting from an array keeps an empty tag list as [] in the record; a default-constructed
    // Json would stay null when the loop adds nothing.
    Json list = Json::array();
    for (const QString &t : tags)
        list.push_back(t.toStdString());
    return list;
}

// A row as `delegate` paints it at `width`.
QImage paintedRow(const CustomerRowDelegate &delegate, const CustomerListModel &model, int row, int width)
{
    // The one height sizes both the image and the option's rectangle, so the delegate is asked to
    // paint the whole image and nothing in the image is left over.
    const int height = delegate.form() == CustomerRowDelegate::Form::table ? CustomerRowDelegate::kTableRowHeight
                                                                            : CustomerRowDelegate::kCompactRowHeight;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without the fill, two paints of the same row could
    // differ wherever the delegate leaves the ground untouched, and the image comparisons would
    // mean nothing.
    image.fill(Qt::white);
    QPainter p(&image);
    // Apart from the rectangle the option keeps its defaults, so no hover or selection flag is
    // set. A selected look in these images comes from the model's selected id.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, height);
    delegate.paint(&p, option, model.index(row, 0));
    return image;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in `_data` first fills the rows for
// the slot it is named after. The class has no members: a test builds the model, delegate and
// theme it needs, and the shared rowClock() keeps relative times the same on any day the tests
// run.
class TestCustomerList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row keeps its look between repaints and works it out again when what it shows changes:
    // after each change the kept delegate paints what a new one paints.
    void keptLooksFollowChanges_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("change");
        // Two forms times six changes give twelve rows, named like "table, narrower" or "compact,
        // dark". The change travels as text and is matched again in the test's chain of branches.
        for (const bool compact : {false, true}) {
            const char *form = compact ? "compact, " : "table, ";
            for (const char *change : {"name", "narrower", "tags", "a day later", "selected", "dark"})
                QTest::newRow((QByteArray(form) + change).constData()) << compact << QString::fromLatin1(change);
        }
    }
    void keptLooksFollowChanges()
    {
        QFETCH(bool, compact);
        QFETCH(QString, change);
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        // Begins in light whatever the system prefers, so that the "dark" row really changes
        // something.
        theme.setDark(false, false);
        // A clock of its own, starting at the shared instant, because the "a day later" row
        // advances it.
        ManualClock clock(rowClock().now());
        const auto form = compact ? CustomerRowDelegate::Form::compact : CustomerRowDelegate::Form::table;
        CustomerRowDelegate kept(form, &clock);
        CustomerListModel model;
        // Half a day ago, 43,200 seconds. After the "a day later" row adds 86,400 the visit lies
        // 129,600 seconds back, and the text made from it must differ for `after != before` to
        // hold.
        const qint64 lastVisit = clock.now().toSecsSinceEpoch() - 86400 / 2;
        const Json record{{"name", "陳怡君的名字長得要在窄的欄裡剪短才放得下"},
                          {"phone", "0912-345-678"},
                          {"tags", tagsJson(kFourTags)},
                          {"visit_count", 4},
                          {"last_visit_at", lastVisit},
                          {"total_spent", 3200}};
        model.setCustomers({customer(1, record), customer(2)});
        int width = compact ? 420 : 1400;
        const QImage before = paintedRow(kept, model, 0, width);
        // Read after the first paint, which had to work the look out. The second paint must give
        // the same pixels and leave this number alone, or the look was not kept.
        const quint64 worked = kept.looksWorkedOut();
        QCOMPARE(paintedRow(kept, model, 0, width), before);
        QCOMPARE(kept.looksWorkedOut(), worked); // the repaint drew the kept look

        // A copy of the record, so a branch alters one thing and the other fields stay as first
        // painted. Some branches touch the copy, the rest touch the width, the clock, the
        // selection or the theme.
        Json changed = record;
        if (change == u"name")
            changed["name"] = "林小姐";
        else if (change == u"tags")
            changed["tags"] = tagsJson({u"常客"_s});
        else if (change == u"narrower")
            width = compact ? 300 : 1000;
        else if (change == u"a day later")
            clock.advanceSecs(86400);
        else if (change == u"selected")
            model.setSelectedId(1);
        else if (change == u"dark")
            theme.setDark(true, false);
        // Done for every change, so the selection made above has to survive new rows. For
        // "narrower", "a day later", "selected" and "dark" the records equal the old ones, and the
        // delegate must notice the change by something other than the customer.
        model.setCustomers({customer(1, changed), customer(2)});
        const QImage after = paintedRow(kept, model, 0, width);
        // A new delegate has no kept look and must work everything out from the present state,
        // which makes it the reference for what the kept one should show now.
        const CustomerRowDelegate fresh(form, &clock);
        QCOMPARE(after, paintedRow(fresh, model, 0, width));
        // The narrower image has another size, 1000 against 1400 or 300 against 420, so it differs
        // from the first one anyway and comparing them would prove nothing.
        if (change != u"narrower")
            QVERIFY(after != before);
        // The neighbour's look stays as it was.
        const quint64 now = kept.looksWorkedOut();
        // Row 1 has not been painted until now. Its first paint works out one look and the second
        // reuses it, hence exactly one more.
        paintedRow(kept, model, 1, width);
        paintedRow(kept, model, 1, width);
        QCOMPARE(kept.looksWorkedOut(), now + 1);
    }

    // A row painted before its customer's picture arrived shows the picture on the next paint.
    void keptAvatarTakesItsPicture()
    {
        FakeCloudService server;
        QVERIFY(server.start());
        server.on(u"GET /face.png"_s,
                  [](const RecordedRequest &) { return FakeReply::raw(pngBytes(64, 64), 200, "image/png"); });
        QNetworkAccessManager network;
        PictureCache pictures(&network);
        // In place before the first paint, so the picture's arrival cannot be missed.
        QSignalSpy settled(&pictures, &PictureCache::settled);
        CustomerRowDelegate kept(CustomerRowDelegate::Form::table, &rowClock());
        kept.setPictures(&pictures);
        CustomerListModel model;
        const std::string face = (server.baseUrl().toString() + u"/face.png"_s).toStdString();
        model.setCustomers({customer(1, {{"name", "李小姐"}, {"picture_url", face}})});
        // No event loop runs between setting the rows and this paint, so the reply cannot have
        // been handled yet and the row falls back to the lettered avatar.
        const QImage lettered = paintedRow(kept, model, 0, 1200);
        QVERIFY(settled.wait(5000));
        QVERIFY(settled.first().at(1).toBool());
        // Nothing about the customer or the width has changed since the first paint. A delegate
        // that checked only those would draw the lettered avatar again from its kept look.
        const QImage pictured = paintedRow(kept, model, 0, 1200);
        QVERIFY(pictured != lettered);
        CustomerRowDelegate fresh(CustomerRowDelegate::Form::table, &rowClock());
        // Sharing the cache gives the new delegate the picture from its first paint on, so it
        // needs no second fetch and no wait.
        fresh.setPictures(&pictures);
        QCOMPARE(pictured, paintedRow(fresh, model, 0, 1200));
    }

    // Rows whose customers share a name share the lettered avatar: the second paints what a
    // new delegate paints, in either theme.
    void rowsSharingALetterShareTheAvatar()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        CustomerListModel model;
        // The first two customers share a name but differ in phone, so their rows have the avatar
        // in common and not the whole look. The third has another name and must not take over
        // their avatar.
        model.setCustomers({customer(1, {{"name", "陳怡君"}}), customer(2, {{"name", "陳怡君"}, {"phone", "0912-345-678"}}),
                            customer(3, {{"name", "林"}})});
        CustomerRowDelegate kept(CustomerRowDelegate::Form::table, &rowClock());
        // One delegate lives through both themes, so an avatar kept while painting in light would
        // show up as a mismatch in dark.
        for (const bool dark : {false, true}) {
            theme.setDark(dark, false);
            for (int row = 0; row < 3; ++row) {
                const QImage painted = paintedRow(kept, model, row, 1200);
                const CustomerRowDelegate fresh(CustomerRowDelegate::Form::table, &rowClock());
                QCOMPARE(painted, paintedRow(fresh, model, row, 1200));
            }
        }
    }

    // When the rows change, the view keeps what it shows until the looks of the rows on screen
    // are worked out, a few at each turn; the paint that follows draws them all from their looks,
    // exactly as a new view paints them. A change whose rows keep their looks repaints at once.
    void rowsOnScreenArePreparedAheadOfThePaint()
    {
        // Twenty customers with consecutive ids, visit counts running from 0 to 6. Pages starting
        // at 1, 101 and 201 share no id, so a new page brings rows whose looks are not yet known.
        const auto page = [](qint64 first) {
            QList<Customer> rows;
            for (qint64 id = first; id < first + 20; ++id)
                rows << customer(id, {{"name", "顧客 " + std::to_string(id)}, {"tags", tagsJson(kFourTags)},
                                      {"visit_count", int(id % 7)}});
            return rows;
        };
        CustomerListModel model;
        model.setCustomers(page(1));
        // No row is hovered in either view: the pointer stays out of the comparison.
        CustomerRowsView view(&model, CustomerRowDelegate::Form::table, &rowClock());
        view.viewport()->setAttribute(Qt::WA_Hover, false);
        view.resize(1200, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Showing the view starts a preparation of its own. It has to finish first, or its looks
        // would be counted among those of the next page.
        QTRY_VERIFY(!view.preparing());
        QVERIFY(view.viewport()->updatesEnabled());

        model.setCustomers(page(101));
        // Checked with no event loop in between: the switch to preparing happens inside
        // setCustomers itself. With updates off the viewport goes on showing the old page instead
        // of half-ready rows.
        QVERIFY(view.preparing());
        QVERIFY(!view.viewport()->updatesEnabled());
        const quint64 before = view.rowDelegate()->looksWorkedOut();
        QList<int> turns;
        // The turns are called directly, so the view's own turns from the event loop cannot take
        // some of the looks and upset the count. A turn that finds nothing left returns 0 and ends
        // the loop.
        while (const int done = view.prepareLooks(CustomerRowsView::kLooksPerTurn))
            turns << done;
        // Six full rows reach down to 360, and the seventh is cut off at 400 but is on screen and
        // so gets prepared too. The thirteen rows below wait until they are needed.
        QCOMPARE(turns, (QList<int>{2, 2, 2, 1})); // the 7 rows on screen, 400 / 60
        QCOMPARE(view.rowDelegate()->looksWorkedOut(), before + 7);
        // Waits with the event loop running, since the updates need not be back on by the time the
        // last turn returns.
        QTRY_VERIFY(view.viewport()->updatesEnabled());
        const QImage shown = view.viewport()->grab().toImage();
        // The grab painted the viewport, yet the counter stands still: the seven rows were drawn
        // from their prepared looks alone.
        QCOMPARE(view.rowDelegate()->looksWorkedOut(), before + 7);
        CustomerRowsView fresh(&model, CustomerRowDelegate::Form::table, &rowClock());
        fresh.viewport()->setAttribute(Qt::WA_Hover, false);
        fresh.resize(1200, 400);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        // Same model, size and clock, but this view painted its rows for the first time. Equal
        // images show that preparing ahead does not change the result.
        QCOMPARE(shown, fresh.viewport()->grab().toImage());

        // The table's row does not change with the selection: nothing waits.
        model.setSelectedId(101);
        QVERIFY(!view.preparing());
        QVERIFY(view.viewport()->updatesEnabled());
        // A hidden view prepares nothing.
        view.hide();
        // The view still has a size and new rows, so being hidden is what keeps it from preparing.
        // Looks worked out here could be out of date by the time it is shown.
        model.setCustomers(page(201));
        QVERIFY(!view.preparing());
        QCOMPARE(view.prepareLooks(CustomerRowsView::kLooksPerTurn), 0);
    }

    void columns()
    {
        // The width is picked so that one share comes out whole: the fixed columns take 64 + 96 +
        // 124 + 64 = 348, the margins 24, and 852 / 12 = 71. The four flexible columns are then 4,
        // 2, 3 and 3 times 71.
        const QList<RosterSpan> spans = rosterSpans(1224);
        QCOMPARE(spans.size(), 8);
        QCOMPARE(spans[0].left, 12.0);
        QCOMPARE(spans[3].width, 64.0);
        QCOMPARE(spans[4].width, 96.0);
        QCOMPARE(spans[5].width, 124.0);
        QCOMPARE(spans[6].width, 64.0);
        // 1224 − 24 − 348 = 852 shared 4 : 2 : 3 : 3
        QCOMPARE(spans[0].width, 284.0);
        QCOMPARE(spans[1].width, 142.0);
        QCOMPARE(spans[2].width, 213.0);
        QCOMPARE(spans[7].width, 213.0);
        // The eight widths add up to 1200. Starting at 12 and ending at 1212 therefore means that
        // the columns touch without gaps and leave 12 on the right as well.
        QCOMPARE(spans[7].right(), 1212.0);
    }

    void fittedTags_data()
    {
        // The rows fix the arithmetic. Two tags of 30 need 104, so two pills take 44 beyond their
        // texts. Two tags of 20 with more to follow need 112, that is 40 + 44 and another 28 for
        // the count of hidden tags. `total` may be larger than the number of widths given.
        QTest::addColumn<QList<qreal>>("widths");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("max");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("shown");
        QTest::newRow("three of four, room for the count") << QList<qreal>{20, 20, 20, 20} << 4 << 3 << 200.0 << 3;
        // 111 would hold both pills, which need 84, but not the 28 for the count as well, so the
        // second tag gives way.
        QTest::newRow("the count's room is kept") << QList<qreal>{20, 20} << 4 << 2 << 111.0 << 1;
        QTest::newRow("exactly enough with the count") << QList<qreal>{20, 20} << 4 << 2 << 112.0 << 2;
        // Both tags fit and none stays hidden, so the 28 for the count is not asked for: 60 + 44 =
        // 104 is enough.
        QTest::newRow("the last tag needs no room for a count") << QList<qreal>{30, 30} << 2 << 2 << 104.0 << 2;
        QTest::newRow("one short of the last tag") << QList<qreal>{30, 30} << 2 << 2 << 103.0 << 1;
        // The second tag would fit alone, yet the answer is 0: tags are taken in their order and a
        // wide one is not skipped.
        QTest::newRow("a first tag too wide") << QList<qreal>{200, 10} << 4 << 3 << 150.0 << 0;
        QTest::newRow("no tags") << QList<qreal>{} << 0 << 3 << 150.0 << 0;
    }

    void fittedTags()
    {
        QFETCH(QList<qreal>, widths);
        QFETCH(int, total);
        QFETCH(int, max);
        QFETCH(qreal, width);
        QFETCH(int, shown);
        QCOMPARE(fittedTagCount(widths, total, max, width), shown);
    }

    // Here the widths come from the delegate and its fonts instead of being given. In each row
    // pills and hidden add up to the number of tags.
    void tagsInTheConsoleFonts_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("rowWidth");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("pills");
        QTest::addColumn<int>("hidden");
        QTest::newRow("wide table") << false << 1600.0 << kFourTags << 3 << 1;
        QTest::newRow("compact") << true << 400.0 << kFourTags << 2 << 2;
        // With nothing hidden no count is needed, so both tags show where longer ones would have
        // to share the space with it.
        QTest::newRow("compact, two short tags") << true << 400.0 << QStringList{"A", "B"} << 2 << 0;
        // Thirty wide characters do not fit the tags column of a 940 wide row, so the three short
        // tags behind it are hidden too and all four go into the count.
        QTest::newRow("a first tag too wide") << false << 940.0 << QStringList{QString(30, u'長'), "VIP", "回購", "新客"} << 0
                                              << 4;
    }

    void tagsInTheConsoleFonts()
    {
        QFETCH(bool, compact);
        QFETCH(qreal, rowWidth);
        QFETCH(QStringList, tags);
        QFETCH(int, pills);
        QFETCH(int, hidden);
        CustomerRowDelegate delegate(compact ? CustomerRowDelegate::Form::compact : CustomerRowDelegate::Form::table,
                                     &rowClock());
        const auto shown = delegate.tagsShown(customer(1, {{"tags", tagsJson(tags)}}), rowWidth);
        QCOMPARE(shown.pills, pills);
        QCOMPARE(shown.hidden, hidden);
    }

    void cellTexts_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        // Exactly 259,200 seconds before the clock's instant, which has to read as three days.
        const qint64 threeDaysAgo = rowClock().now().toSecsSinceEpoch() - 3 * 86400;
        // Zero money and zero no-shows read as a dash, like a missing value, so that the amounts
        // that matter stand out in the column.
        QTest::newRow("nothing spent") << Json{{"total_spent", 0}} << int(CustomerListModel::SpentColumn) << u"—"_s;
        QTest::newRow("spent") << Json{{"total_spent", 12345}} << int(CustomerListModel::SpentColumn) << u"NT$ 12,345"_s;
        QTest::newRow("no no-shows") << Json{{"no_show_count", 0}} << int(CustomerListModel::NoShowsColumn) << u"—"_s;
        QTest::newRow("no-shows") << Json{{"no_show_count", 2}} << int(CustomerListModel::NoShowsColumn) << u"2"_s;
        // The visits column is the exception: a record without a visit count reads "0" and not a
        // dash.
        QTest::newRow("no visits") << Json::object() << int(CustomerListModel::VisitsColumn) << u"0"_s;
        QTest::newRow("no last visit") << Json::object() << int(CustomerListModel::LastVisitColumn) << u"—"_s;
        QTest::newRow("last visit") << Json{{"last_visit_at", threeDaysAgo}} << int(CustomerListModel::LastVisitColumn)
                                    << u"3 天前"_s;
        QTest::newRow("no phone") << Json::object() << int(CustomerListModel::PhoneColumn) << u"—"_s;
        QTest::newRow("no tags") << Json::object() << int(CustomerListModel::TagsColumn) << u"—"_s;
        QTest::newRow("no next booking") << Json::object() << int(CustomerListModel::NextBookingColumn) << u"—"_s;
    }

    void cellTexts()
    {
        QFETCH(Json, record);
        QFETCH(int, column);
        QFETCH(QString, text);
        // The time is passed in, so the relative dates depend on the fixed clock and not on the
        // machine's.
        QCOMPARE(rosterCellText(customer(1, record), column, rowClock().now()), text);
    }

    void compactSubtitle_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("subtitle");
        const qint64 threeDaysAgo = rowClock().now().toSecsSinceEpoch() - 3 * 86400;
        // Zero amounts and missing fields drop out together with their separators. The visits part
        // stays even at 0, so the line is not empty here.
        QTest::newRow("visits only") << Json{{"total_spent", 0}, {"no_show_count", 0}} << u"到店 0 次"_s;
        // Gives all five parts, which fixes their order and the dot between them: phone, visits,
        // last visit, amount spent, no-shows.
        QTest::newRow("everything")
            << Json{{"phone", "0912-345-678"}, {"visit_count", 3}, {"last_visit_at", threeDaysAgo}, {"total_spent", 1200},
                    {"no_show_count", 1}}
            << u"0912-345-678 · 到店 3 次 · 最近 3 天前 · NT$ 1,200 · 未到 1"_s;
    }

    void compactSubtitle()
    {
        QFETCH(Json, record);
        QFETCH(QString, subtitle);
        QCOMPARE(rosterSubtitle(customer(1, record), rowClock().now()), subtitle);
    }

    void lineLine_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("line");
        // The display name is shown because it says something the name does not, even though this
        // record has no LINE user id.
        QTest::newRow("another display name") << Json{{"name", "陳"}, {"display_name", "Chen"}} << u"LINE：Chen"_s;
        // Name and display name are equal, so repeating it would add nothing and the user id alone
        // decides the text.
        QTest::newRow("friend") << Json{{"name", "Chen"}, {"display_name", "Chen"}, {"line_user_id", "U1"}}
                                << u"LINE 好友"_s;
        // Without a name the display name already serves as the row's label, so the line must not
        // give it a second time.
        QTest::newRow("display name as the label") << Json{{"display_name", "Chen"}, {"line_user_id", "U1"}}
                                                   << u"LINE 好友"_s;
        QTest::newRow("no LINE") << Json{{"name", "陳"}} << u"未綁定 LINE"_s;
    }

    void lineLine()
    {
        QFETCH(Json, record);
        QFETCH(QString, line);
        QCOMPARE(rosterLineText(customer(1, record)), line);
    }

    // After the name in the table; before the tags in the compact row.
    void blockMark()
    {
        const Customer blocked = customer(1, {{"name", "王小明"}, {"blocked", true}, {"tags", tagsJson(kFourTags)}});
        // Finds a tip by its text. A null rectangle stands for "no such tip", and the checks below
        // read it that way.
        const auto tipRect = [](const QList<CustomerRowDelegate::Tip> &tips, const QString &text) {
            for (const auto &tip : tips)
                if (tip.text == text)
                    return tip.rect;
            return QRectF();
        };
        CustomerRowDelegate table(CustomerRowDelegate::Form::table, &rowClock());
        const QRectF row(0, 0, 1200, 60);
        const QRectF mark = tipRect(table.tipsOf(blocked, row), u"已封鎖"_s);
        const RosterSpan name = rosterSpans(1200)[CustomerListModel::NameColumn];
        QVERIFY(!mark.isNull());
        // The mark must start more than 52 past the column's left edge and end inside the column,
        // so it neither covers what stands before the name nor runs into the next column.
        QVERIFY(mark.left() > name.left + 8 + 34 + 10);
        QVERIFY(mark.right() < name.right());
        // The row is 60 high, so the mark has to begin in its upper half.
        QVERIFY(mark.top() < 30);
        QVERIFY(tipRect(table.tipsOf(customer(2, {{"name", "王小明"}}), row), u"已封鎖"_s).isNull());

        CustomerRowDelegate compact(CustomerRowDelegate::Form::compact, &rowClock());
        const QRectF compactRow(0, 0, 420, 66);
        const QList<CustomerRowDelegate::Tip> tips = compact.tipsOf(blocked, compactRow);
        const QRectF compactMark = tipRect(tips, u"已封鎖"_s);
        // The tip over the tags joins all four names, also those a compact row has no room to show
        // as pills.
        const QRectF tags = tipRect(tips, kFourTags.join(u"、"_s));
        QVERIFY(!compactMark.isNull() && !tags.isNull());
        // The group is laid out from the right: the tags end 16 before the edge, at 404, and the
        // mark ends 6 before wherever the tags begin.
        QCOMPARE(compactMark.right() + 6, tags.left());
        QCOMPARE(tags.right(), 420.0 - 16);
    }

    // A column's name cut in a narrow table shows whole in a tip; in a wide one, where every name
    // fits, none offers a tip.
    void cutColumnNamesShowWholeInATip()
    {
        CustomerListModel model;
        // Declared after the model and so destroyed before it. The layout makes the table a child
        // of this window, and the view is gone before the model it reads.
        QWidget window;
        auto *table = new CustomerRosterTable(&model, &rowClock());
        (new QHBoxLayout(&window))->addWidget(table);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(1600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CustomerRosterHead *head = table->head();
        // The tips over the columns' middles, "" where none shows.
        const auto tips = [&] {
            QStringList out;
            const QList<RosterSpan> spans = rosterSpans(head->width());
            for (int column = 0; column < CustomerListModel::ColumnCount; ++column) {
                // The spans are worked out from the head's present width, so the same helper finds
                // the columns' middles in the wide and in the narrow window.
                const QPoint at(int(spans[column].left + spans[column].width / 2), head->height() / 2);
                // Sending the help event straight to the head asks for the tip at once, without a
                // real pointer or the usual hover delay.
                QHelpEvent help(QEvent::ToolTip, at, head->mapToGlobal(at));
                QCoreApplication::sendEvent(head, &help);
                out << (QToolTip::isVisible() ? QToolTip::text() : QString());
                QToolTip::hideText();
                // hideText() does not take the tip down immediately. Without this wait a tip still
                // fading from one column would be read as the tip of the next.
                if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                    qWarning("a tip stayed up");
            }
            return out;
        };
        QCOMPARE(tips(), QStringList(CustomerListModel::ColumnCount, QString()));
        window.resize(480, 300);
        QTRY_COMPARE(head->width(), 480);
        const QStringList narrow = tips();
        int shown = 0;
        for (int column = 0; column < CustomerListModel::ColumnCount; ++column) {
            // Which names are cut depends on the fonts, so columns without a tip are passed over.
            // The count checked after the loop keeps the test from passing when no tip came at
            // all.
            if (narrow[column].isEmpty())
                continue;
            ++shown;
            QCOMPARE(narrow[column], plainToolTip(CustomerListModel::headerText(column)));
        }
        QVERIFY(shown > 0);
    }

    // Hovering tints a row; the selected row keeps its tint and bar, hovered or not; a tap on any
    // part of a row reports its customer.
    void tableRowsAsTheUserMeetsThem()
    {
        CustomerListModel model;
        model.setCustomers({customer(11, {{"name", "王小明"}, {"tags", tagsJson(kFourTags)}}),
                            customer(12, {{"name", "陳"}, {"display_name", "Chen"}}), customer(13, {{"name", "林"}})});
        QWidget window;
        window.setFixedSize(1200, 400);
        auto *table = new CustomerRosterTable(&model, &rowClock());
        (new QHBoxLayout(&window))->addWidget(table);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QWidget *viewport = table->view()->viewport();
        const auto rowRect = [&](int row) { return table->view()->visualRect(model.index(row, 0)); };
        QCOMPARE(rowRect(0).height(), 60);
        QCOMPARE(table->head()->height(), 42);
        // Samples a point 4 in from the row's right and top edges, where the row's ground shows
        // and no text gets in the way. Grabbing paints the viewport afresh, so the colour is the
        // current one.
        const auto fillOf = [&](int row) {
            const QImage shot = viewport->grab().toImage();
            const QRect r = rowRect(row);
            return QColor(shot.pixel(r.right() - 4, r.top() + 4));
        };
        // The bar runs along the left edge, so the second pixel from the left at half height is
        // enough to tell its colour.
        const auto barOf = [&](int row) {
            const QImage shot = viewport->grab().toImage();
            return QColor(shot.pixel(1, rowRect(row).center().y()));
        };
        const AppTokens &k = currentTokens();

        QTest::mouseMove(viewport, rowRect(1).center());
        // Hover reaches the view through events, so the colour is awaited; the row beside it is
        // then checked without waiting.
        QTRY_COMPARE(fillOf(1), k.rowHover);
        QVERIFY(fillOf(0) != k.rowHover);

        model.setSelectedId(11);
        // The pointer is still on row 1, so this is the selected row without hover. The hovered
        // and selected case follows below.
        QCOMPARE(fillOf(0), k.selectedFill);
        QCOMPARE(barOf(0), currentTheme().scheme.primary);
        QTest::mouseMove(viewport, rowRect(0).center());
        // Row 0 looks the same before and after the pointer arrives, so there is nothing on it to
        // wait for. Row 1 losing its tint shows that the move has been handled.
        QTRY_COMPARE(fillOf(1) == k.rowHover, false);
        QCOMPARE(fillOf(0), k.selectedFill);
        QCOMPARE(barOf(0), currentTheme().scheme.primary);
        QVERIFY(barOf(1) != currentTheme().scheme.primary);

        QSignalSpy tapped(table, &CustomerRosterTable::customerTapped);
        // Clicks 6 from the right edge, at the far end from the name. The signal carries the
        // customer's id, 13, and not the row number 2.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(rowRect(2).right() - 6, rowRect(2).center().y()));
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped[0][0].toLongLong(), 13);

        // For assistive technology each row is a button, the selected one selected; pressing taps it.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(table->view());
        QVERIFY(list);
        // Three children for three customers: the rows are offered as wholes, not as a grid of
        // eight columns.
        QCOMPARE(list->childCount(), 3);
        QAccessibleInterface *first = list->child(0);
        QCOMPARE(first->role(), QAccessible::Button);
        QVERIFY(first->state().selected);
        QVERIFY(!list->child(1)->state().selected);
        QVERIFY(list->child(1)->text(QAccessible::Name).startsWith(u"陳"_s));
        QCOMPARE(list->indexOfChild(list->child(1)), 1);
        // A press through the accessibility interface has to end in the same signal as a click,
        // with the id of that row's customer.
        list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(tapped.size(), 2);
        QCOMPARE(tapped[1][0].toLongLong(), 12);
    }

    void compactRowsTap()
    {
        CustomerListModel model;
        model.setCustomers({customer(21, {{"name", "王小明"}}), customer(22, {{"name", "林"}, {"blocked", true}})});
        QWidget window;
        window.setFixedSize(420, 300);
        auto *list = new CustomerRowsView(&model, CustomerRowDelegate::Form::compact, &rowClock());
        (new QHBoxLayout(&window))->addWidget(list);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect second = list->visualRect(model.index(1, 0));
        QCOMPARE(second.height(), 66);
        QSignalSpy tapped(list, &CustomerRowsView::customerTapped);
        // Two pixels in from the row's top left corner, away from its texts. The customer is
        // blocked, which must not stop the tap.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.topLeft() + QPoint(2, 2));
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped[0][0].toLongLong(), 22);
        // Moving the current row must not report a tap by itself: the count goes from 1 to 2 only
        // if Return alone sends the signal.
        list->setCurrentIndex(model.index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(tapped.size(), 2);
        QCOMPARE(tapped[1][0].toLongLong(), 21);
    }
};

QTEST_MAIN(TestCustomerList)
#include "tst_customer_list.moc"
