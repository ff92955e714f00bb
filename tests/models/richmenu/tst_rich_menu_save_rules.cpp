#include "core/record_readers.h"
#include "models/richmenu/image_crop.h"
#include "models/richmenu/rich_menu_save.h"
#include "models/richmenu/rich_menu_test_users.h"
#include "test_json.h"

#include <QtTest>

using namespace tovalia;

namespace {

RichMenu stored(qint64 id, const QString &name)
{
    return RichMenu(name, QStringLiteral("large"), id);
}

RichMenuGroup groupOf(const QList<RichMenu> &pages)
{
    RichMenuGroup g;
    g.id = 7;
    g.name = QStringLiteral("主選單");
    g.pages = pages;
    return g;
}

void compareRect(const RmRect &actual, const RmRect &expected)
{
    QVERIFY2(std::abs(actual.x - expected.x) < 0.05 && std::abs(actual.y - expected.y) < 0.05
                 && std::abs(actual.w - expected.w) < 0.05 && std::abs(actual.h - expected.h) < 0.05,
             qPrintable(actual.toString() + QStringLiteral(" ≠ ") + expected.toString()));
}

} // namespace

// What a save sends, the page id of a creation reply, the crop frame and the recent customers.
class TestRichMenuSaveRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void planOfASave()
    {
        const RichMenuGroup base = groupOf({stored(1, "A"), stored(2, "B"), stored(3, "C")});

        // Nothing changed, and a page renamed and renamed back.
        QVERIFY(rmSavePlan(base, base).sendsNothing());

        // Moved only: one reorder.
        RichMenuGroup moved = groupOf({stored(2, "B"), stored(1, "A"), stored(3, "C")});
        RmSavePlan plan = rmSavePlan(moved, base);
        QVERIFY(plan.reorder && plan.create.isEmpty() && plan.update.isEmpty() && plan.remove.isEmpty() && !plan.rename);

        // A new page in the middle: created (appended by the service), then put in its place.
        RichMenu fresh(QStringLiteral("新"), QStringLiteral("large"));
        RichMenuGroup inserted = groupOf({stored(1, "A"), fresh, stored(2, "B"), stored(3, "C")});
        plan = rmSavePlan(inserted, base);
        QCOMPARE(plan.create, QList<int>({1}));
        QVERIFY(plan.reorder);

        // The last page replaced by a new one: no reorder, since the new page ends last.
        RichMenuGroup replaced = groupOf({stored(1, "A"), stored(2, "B"), fresh});
        plan = rmSavePlan(replaced, base);
        QCOMPARE(plan.create, QList<int>({2}));
        QCOMPARE(plan.remove, QList<qint64>({3}));
        QVERIFY(!plan.reorder);

        // A renamed group, a changed page, a page the stored version does not know.
        RichMenuGroup changed = groupOf({stored(1, "A2"), stored(2, "B"), stored(9, "X")});
        changed.name = QStringLiteral("新名字");
        plan = rmSavePlan(changed, base);
        QVERIFY(plan.rename);
        QCOMPARE(plan.update, QList<int>({0, 2}));
        QCOMPARE(plan.remove, QList<qint64>({3}));
        QVERIFY(plan.reorder);
    }

    void pageIdOfACreationReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("expected"); // 0: none
        QTest::newRow("page") << QByteArray(R"({"ok":true,"page":{"id":41}})") << qint64(41);
        QTest::newRow("rich_menu") << QByteArray(R"({"rich_menu":{"id":42}})") << qint64(42);
        QTest::newRow("item") << QByteArray(R"({"item":{"id":43},"id":1})") << qint64(43);
        QTest::newRow("page before item") << QByteArray(R"({"item":{"id":43},"page":{"id":44}})") << qint64(44);
        QTest::newRow("page id as text") << QByteArray(R"({"page":{"id":"45"},"id":46})") << qint64(46);
        QTest::newRow("group: the largest unknown")
            << QByteArray(R"({"group":{"id":7,"pages":[{"id":1},{"id":50},{"id":48},{"id":2}]}})") << qint64(50);
        QTest::newRow("group with nothing new, bare id")
            << QByteArray(R"({"group":{"id":7,"pages":[{"id":1},{"id":2}]},"id":9})") << qint64(9);
        QTest::newRow("own id before the group")
            << QByteArray(R"({"group":{"id":7,"pages":[{"id":1},{"id":50}]},"id":12})") << qint64(12);
        QTest::newRow("unreadable group, own id")
            << QByteArray(R"({"group":{"id":1,"pages":[{"id":5,"areas":7}]},"id":12})") << qint64(12);
        QTest::newRow("unreadable group, no id")
            << QByteArray(R"({"group":{"id":1,"pages":[{"id":5,"areas":7}]}})") << qint64(0);
        QTest::newRow("the reply is the group") << QByteArray(R"({"id":7,"pages":[{"id":1},{"id":50}]})") << qint64(50);
        QTest::newRow("the group itself, nothing new") << QByteArray(R"({"id":7,"pages":[{"id":1}]})") << qint64(0);
        QTest::newRow("bare id") << QByteArray(R"({"ok":true,"id":47})") << qint64(47);
        QTest::newRow("whole double id") << QByteArray(R"({"id":47.0})") << qint64(47);
        QTest::newRow("id out of range") << QByteArray(R"({"id":1e300})") << qint64(0);
        QTest::newRow("nothing") << QByteArray(R"({"ok":true})") << qint64(0);
    }
    void pageIdOfACreationReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, expected);
        const std::optional<qint64> id = rmNewPageIdFrom(*parseJson(reply), QSet<qint64>{1, 2});
        QCOMPARE(id.value_or(0), expected);
    }

    void cropFrame()
    {
        // A square source on a large page.
        RmCropState square(1000, 1000, QStringLiteral("large"));
        compareRect(square.cover(), RmRect{0, 162.8, 1000, 674.4});
        compareRect(square.contain(), RmRect{-241.4, 0, 1482.8, 1000});
        QCOMPARE(square.rect(), square.cover());
        QCOMPARE(square.clamp(square.contain()), square.contain());
        compareRect(square.clamp(RmRect{900, 900, 100, 100}), RmRect{750, 831.4, 250, 168.6});
        // Not a number anywhere: back to the cover frame.
        QCOMPARE(square.clamp(RmRect{qQNaN(), 0, 10, 10}), square.cover());

        // Exactly a small page's size: both frames are the whole picture.
        RmCropState exact(2500, 843, QStringLiteral("small"));
        QCOMPARE(exact.th(), 843);
        QCOMPARE(exact.cover(), (RmRect{0, 0, 2500, 843}));
        QCOMPARE(exact.contain(), (RmRect{0, 0, 2500, 843}));

        // A starting frame is clamped; the aspect follows the page.
        RmCropState started(5000, 1686, QStringLiteral("large"), RmRect{-4000, 0, 100000, 50});
        // The centre stays: the frame keeps its height centre 25 and holds the picture inside.
        compareRect(started.rect(), RmRect{0, -1661, 5000, 3372});
        started.setRect(RmRect{1250, 0, 2500, 1686});
        compareRect(started.rect(), RmRect{1250, 0, 2500, 1686});
    }

    void recentCustomers()
    {
        Json items = Json::array();
        items.push_back({{"line_user_id", "U1"}, {"display_name", " 李小姐 "}});
        items.push_back("not an object");
        items.push_back({{"line_user_id", nullptr}, {"display_name", "無 id"}});
        items.push_back({{"line_user_id", "U1"}, {"display_name", "重複"}});
        items.push_back({{"line_user_id", "U2"}, {"display_name", "   "}});
        items.push_back({{"line_user_id", "U3"}});
        for (int i = 0; i < 45; ++i)
            items.push_back({{"line_user_id", "V" + std::to_string(i)}, {"display_name", "客"}});
        const QList<RmRecentUser> users = recentLineUsersFrom({{"items", items}});
        QCOMPARE(users.size(), 30);
        QCOMPARE(users[0], (RmRecentUser{QStringLiteral("U1"), QStringLiteral("李小姐")}));
        QCOMPARE(users[1], (RmRecentUser{QStringLiteral("U2"), QStringLiteral("（未命名顧客）")}));
        QCOMPARE(users[2].name, QStringLiteral("（未命名顧客）"));
        QCOMPARE(users.last().lineUserId, QStringLiteral("V26"));

        // A mistyped id or name fails the whole list.
        for (const Json &bad : {Json{{"line_user_id", 5}}, Json{{"line_user_id", "U9"}, {"display_name", true}}}) {
            Json list = Json::array();
            list.push_back(bad);
            QVERIFY_THROWS_EXCEPTION(RecordFormatError, recentLineUsersFrom({{"items", list}}));
        }
    }
};

QTEST_GUILESS_MAIN(TestRichMenuSaveRules)
#include "tst_rich_menu_save_rules.moc"
