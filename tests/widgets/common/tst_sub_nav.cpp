// A sub-navigation row wider than its view says that more pills lie beyond each end, and its end
// hints scroll the row.
#include "theme/theme_manager.h"
#include "widgets/common/sub_nav.h"

#include <QScrollArea>
#include <QScrollBar>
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
