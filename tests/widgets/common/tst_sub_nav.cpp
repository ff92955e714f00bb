// A sub-navigation row wider than its view says that more pills lie beyond each end, and its end
// hints scroll the row.
#include "theme/theme_manager.h"
#include "widgets/common/sub_nav.h"

#include "widgets/common/count_badge.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;

class TestSubNav : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }

    // New items are shown by the pills there are where they can; a pill that needs a badge it
    // lacks is made anew, and a tap on a kept pill tells its new item.
    void newItemsReuseThePills()
    {
        const QIcon icon = QIcon(QPixmap(16, 16));
        SubNav nav({{"a", "預約日曆", 0, {}}, {"b", "預約清單", 0, {}}, {"c", "候補", 0, {}}}, "a");
        nav.resize(600, nav.height());
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        const QList<SubNavPill *> before = nav.pills();
        QPointer<SubNavPill> third(before[2]);

        nav.setItems({{"x", "服務項目", 0, {}}, {"y", "加選項目", 3, {}}});
        nav.setCurrentId("x");
        const QList<SubNavPill *> after = nav.pills();
        QCOMPARE(after.size(), 2);
        QCOMPARE(after[0], before[0]);
        QVERIFY(after[1] != before[1]); // it had no badge
        QCOMPARE(after[1]->item().id, "y");
        QVERIFY(after[1]->badge());
        QCOMPARE(SubNavPill::accessibleLabel(after[1]->item()), "加選項目，3");
        QVERIFY(after[0]->isSelected() && !after[1]->isSelected());
        QTRY_VERIFY(!third); // the pill left over goes

        QSignalSpy taps(&nav, &SubNav::selected);
        QTest::mouseClick(after[0], Qt::LeftButton);
        QCOMPARE(taps.count(), 1);
        QCOMPARE(taps.first().first().toString(), "x");

        // An item with an icon where the pill had none gets a pill of its own.
        nav.setItems({{"x", "服務項目", 0, icon}, {"y", "人員", 4, {}}});
        QVERIFY(nav.pills()[0] != after[0]);
        QCOMPARE(nav.pills()[1], after[1]);
        QCOMPARE(nav.pills()[1]->badge()->count(), 4);
    }

    void hintsAtTheEndsOfAWideRow()
    {
        QList<SubNavItem> items;
        for (const char *label : {"預約日曆", "預約清單", "候補", "服務項目", "加選項目", "人員與資源", "營業時間與店休", "預約規則", "預約表單", "提醒"})
            items.append({QString::fromUtf8(label), QString::fromUtf8(label), 0, QIcon()});
        SubNav nav(items, items.first().id);
        nav.resize(420, nav.height());
        nav.show();
        QVERIFY(QTest::qWaitForWindowExposed(&nav));
        QTRY_VERIFY(nav.trailingHint()->isVisible());
        QVERIFY(!nav.leadingHint()->isVisible());
        QCOMPARE(nav.trailingHint()->geometry().right(), nav.scrollArea()->geometry().right());

        // Pressing the hint scrolls on; at the far end only the leading hint is left.
        QScrollBar *bar = nav.scrollArea()->horizontalScrollBar();
        QTest::mouseClick(nav.trailingHint(), Qt::LeftButton);
        QVERIFY(bar->value() > 0);
        QVERIFY(nav.leadingHint()->isVisible());
        bar->setValue(bar->maximum());
        QVERIFY(!nav.trailingHint()->isVisible());
        QTest::mouseClick(nav.leadingHint(), Qt::LeftButton);
        QVERIFY(bar->value() < bar->maximum());

        // Wide enough for every pill: no hint.
        nav.resize(2000, nav.height());
        QTRY_VERIFY(!nav.trailingHint()->isVisible() && !nav.leadingHint()->isVisible());
    }
};

QTEST_MAIN(TestSubNav)
#include "tst_sub_nav.moc"
