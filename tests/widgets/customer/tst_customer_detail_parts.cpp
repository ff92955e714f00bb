#include "models/customer/customer_tag_store.h"
#include "widgets/customer/customer_detail_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;

class TestCustomerCommon : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editorReportsWholeLists()
    {
        QList<QStringList> reported;
        CustomerTagStore store;
        CustomerTagsEditor editor({"VIP", "新客", "VIP"}, [&](const QStringList &t) { reported.append(t); }, true, &store);
        editor.removeButton(QStringLiteral("VIP"))->click();
        QCOMPARE(reported, QList<QStringList>{QStringList{"新客"}});
        QCOMPARE(editor.tags(), (QStringList{"VIP", "新客", "VIP"})); // the owner keeps the list

        editor.openAddDialog();
        QVERIFY(editor.addDialog());
        editor.addDialog()->submit(QStringLiteral("VIP"));
        QCOMPARE(reported.size(), 1);
        editor.openAddDialog();
        editor.addDialog()->submit(QStringLiteral("  vip "));
        QCOMPARE(reported.last(), (QStringList{"VIP", "新客", "VIP", "vip"}));
        QVERIFY(store.names().contains(QStringLiteral("vip")));
    }

    void readOnlyEditor()
    {
        int reported = 0;
        CustomerTagsEditor editor({"VIP"}, [&](const QStringList &) { ++reported; }, false, nullptr);
        QVERIFY(!editor.removeButton(QStringLiteral("VIP")));
        QVERIFY(!editor.addButton()->isEnabled());
        editor.openAddDialog();
        QVERIFY(!editor.addDialog());
        editor.setEditable(true);
        QVERIFY(editor.removeButton(QStringLiteral("VIP")));
        QCOMPARE(reported, 0);
    }

    void addDialogSuggestions()
    {
        QStringList known{"VIP", "ViPer", "新客", "回購"};
        for (int i = 0; i < 60; ++i)
            known.append(QStringLiteral("t%1").arg(i));
        AddTagDialog dialog({"回購"}, known);
        QCOMPARE(dialog.suggestions().size(), 63);
        QTest::keyClicks(dialog.field(), "ip");
        QCOMPARE(dialog.suggestions(), (QStringList{"VIP", "ViPer"}));
        QSignalSpy chosen(&dialog, &AddTagDialog::chosen);
        dialog.field()->setText(QStringLiteral("   "));
        QTest::keyClick(dialog.field(), Qt::Key_Return);
        QCOMPARE(chosen.size(), 0);
        dialog.field()->setText(QString(25, u'a'));
        QCOMPARE(dialog.field()->text().size(), 20);
    }

    void statsGrid_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("compact") << true << QStringList{"到店", "消費", "未到", "最近到店"};
        QTest::newRow("full") << false << QStringList{"到店", "消費", "未到", "最近到店", "顧客取消", "首次到店"};
    }

    void statsGrid()
    {
        QFETCH(bool, compact);
        QFETCH(QStringList, labels);
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        const auto tiles = CustomerStatsGrid::tilesFor(
            Customer::fromJson({{"visit_count", 3}, {"total_spent", 12345}, {"no_show_count", 1}}), compact, now);
        QStringList shown;
        for (const auto &t : tiles)
            shown.append(t.label);
        QCOMPARE(shown, labels);
        QCOMPARE(tiles[0].value, QStringLiteral("3 次"));
        QCOMPARE(tiles[1].value, QStringLiteral("NT$ 12,345"));
        QCOMPARE(tiles[2].tone, std::optional(StatusTone::danger));
        QCOMPARE(tiles[3].value, QStringLiteral("—"));
        QCOMPARE(CustomerStatsGrid::tilesFor(Customer{}, true, now)[2].tone, std::nullopt);
    }

    void bookingTileIsOneTapTarget()
    {
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        int taps = 0;
        const auto soon = UpcomingBooking::fromJson({{"id", 1}, {"start_at", now.toSecsSinceEpoch() + 60}});
        CustomerBookingTile tile(soon, [&] { ++taps; }, true, now);
        QVERIFY(tile.isFuture());
        tile.click();
        QCOMPARE(taps, 1);
        const auto past = UpcomingBooking::fromJson({{"id", 2}, {"start_at", now.toSecsSinceEpoch() - 60}});
        QVERIFY(!CustomerBookingTile(past, {}, true, now).isFuture());
        QVERIFY(!CustomerBookingTile(UpcomingBooking{}, {}, true, now).isFuture());
        QCOMPARE(bookingTone(QStringLiteral("no_show")), StatusTone::danger);
        QCOMPARE(bookingTone(QStringLiteral("held")), StatusTone::warning);
        QCOMPARE(bookingTone(QStringLiteral("whatever")), StatusTone::neutral);
    }

    void lineUserIdBoxCopiesFirst()
    {
        QString seen;
        LineUserIdBox box(QStringLiteral("U1/ab"), [&] { seen = QGuiApplication::clipboard()->text(); });
        box.copyButton()->click();
        QCOMPARE(seen, QStringLiteral("U1/ab"));
    }
};

QTEST_MAIN(TestCustomerCommon)
#include "tst_customer_detail_parts.moc"
