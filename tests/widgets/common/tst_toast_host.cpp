// The window's snack bars: one look for every message, never over a bar a page keeps at its
// bottom, and gone with the page that raised them.
#include "theme/theme_manager.h"
#include "widgets/common/toast_host.h"

#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// The bar's own rectangle (the host's less its shadow), in the window's coordinates.
QRect barRect(const ToastHost *host)
{
    const QRect g = host->geometry();
    const int shadow = (g.width() - host->barWidth()) / 2;
    return g.adjusted(shadow, shadow, -shadow, -shadow);
}

} // namespace

class TestToastHost : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }
    void cleanupTestCase() { theme.reset(); }

    // Whatever raises it, a snack bar has the one look: the icon of its tone, 480 wide where the
    // area allows (else its width less 24 on either side), the close button beside an action.
    void oneLook_data()
    {
        QTest::addColumn<int>("areaWidth");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<int>("barWidth");
        QTest::newRow("info, wide area") << 900 << int(ToastHost::Tone::info) << false << 480;
        QTest::newRow("success with action") << 900 << int(ToastHost::Tone::success) << true << 480;
        QTest::newRow("error, narrow area") << 400 << int(ToastHost::Tone::error) << false << 400 - 48;
        QTest::newRow("just room") << 528 << int(ToastHost::Tone::success) << false << 480;
    }
    void oneLook()
    {
        QFETCH(int, areaWidth);
        QFETCH(int, tone);
        QFETCH(bool, withAction);
        QFETCH(int, barWidth);
        QWidget window;
        window.resize(areaWidth, 600);
        auto *inside = new QWidget(&window);
        window.show();
        ToastHost::Toast toast;
        toast.message = u"已儲存"_s;
        toast.tone = ToastHost::Tone(tone);
        if (withAction)
            toast.action = ToastHost::Action{u"復原"_s, [] {}};
        ToastHost::showFor(inside, toast);
        ToastHost *host = ToastHost::find(inside);
        QVERIFY(host);
        QCOMPARE(host->message(), u"已儲存"_s);
        QVERIFY(host->showsIcon());
        QCOMPARE(host->barWidth(), barWidth);
        QCOMPARE(host->isError(), ToastHost::Tone(tone) == ToastHost::Tone::error);
        QCOMPARE(host->hasCloseButton(), withAction);
        QCOMPARE(barRect(host).bottom() + 1, 600 - 24);

        // The window's own messages look the same.
        host->showToast(u"一般訊息"_s);
        QVERIFY(host->showsIcon());
        QCOMPARE(host->barWidth(), barWidth);
        QVERIFY(!host->hasCloseButton());
    }

    // A bar marked to be kept clear (a save bar at the page's bottom) is never covered: the snack
    // bar rises above it while it shows, also when it comes, moves or goes while the snack shows.
    void keepsClearOfBottomBars()
    {
        QWidget window;
        window.resize(900, 600);
        auto *page = new QWidget(&window);
        page->setGeometry(0, 0, 900, 600);
        auto *bar = new QWidget(page);
        bar->setGeometry(0, 536, 900, 64);
        ToastHost::keepClear(bar);
        auto *aside = new QWidget(page); // kept clear too, but never where a snack bar stands
        aside->setGeometry(0, 0, 100, 40);
        ToastHost::keepClear(aside);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ToastHost::showFor(page, u"已儲存"_s, ToastHost::Tone::success);
        ToastHost *host = ToastHost::find(page);
        QVERIFY(host);
        QCOMPARE(barRect(host).bottom() + 1, 536 - ToastHost::kClearGap);

        // The bar goes: the snack bar stands at the bottom again; it comes back: above it again.
        bar->hide();
        QCOMPARE(barRect(host).bottom() + 1, 600 - 24);
        bar->show();
        QCOMPARE(barRect(host).bottom() + 1, 536 - ToastHost::kClearGap);
        // It rises (as a save bar slides in): the snack bar keeps above it.
        bar->move(0, 500);
        QCOMPARE(barRect(host).bottom() + 1, 500 - ToastHost::kClearGap);

        // A bar marked after the snack bar came is kept clear at once.
        bar->hide();
        auto *button = new QWidget(page);
        button->setGeometry(400, 560, 120, 36);
        button->show();
        QVERIFY(barRect(host).intersects(button->geometry()));
        ToastHost::keepClear(button);
        QCOMPARE(barRect(host).bottom() + 1, 560 - ToastHost::kClearGap);
        QVERIFY(!barRect(host).intersects(button->geometry()));
    }

    // A snack bar belongs to the page that raised it: it goes when that page is left, be the page
    // one of a stack or one the shell swaps in and out itself; the window's own stays.
    void goesWithItsPage()
    {
        QWidget window;
        window.resize(900, 600);
        auto *layout = new QVBoxLayout(&window);
        auto *area = new QWidget; // the shell's page area: one page at a time, no stack
        auto *areaLayout = new QVBoxLayout(area);
        layout->addWidget(area);
        auto *page = new QWidget;
        ToastHost::markPage(page);
        areaLayout->addWidget(page);
        auto *tabs = new QStackedWidget;
        auto *first = new QWidget;
        auto *second = new QWidget;
        tabs->addWidget(first);
        tabs->addWidget(second);
        auto *pageLayout = new QVBoxLayout(page);
        auto *deep = new QWidget;
        pageLayout->addWidget(deep);
        pageLayout->addWidget(tabs);
        auto *inTab = new QWidget(first);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QCOMPARE(ToastHost::pageOf(deep), page);
        QCOMPARE(ToastHost::pageOf(inTab), first);

        // Raised from the page: it goes when the shell puts another page in its place.
        ToastHost::Toast undo;
        undo.message = u"已刪除區塊"_s;
        undo.durationMs = ToastHost::kUntilDismissed;
        undo.action = ToastHost::Action{u"復原"_s, [] {}};
        ToastHost::showFor(deep, undo);
        ToastHost *host = ToastHost::find(deep);
        QVERIFY(host && host->isShowing());
        QCOMPARE(host->owner(), page);
        page->hide();
        QVERIFY(!host->isShowing());
        page->show();

        // Raised from a tab: it goes with the tab, and with the page around the tab.
        ToastHost::showFor(inTab, u"已儲存"_s);
        QVERIFY(host->isShowing());
        tabs->setCurrentIndex(1);
        QVERIFY(!host->isShowing());
        tabs->setCurrentIndex(0);
        ToastHost::showFor(inTab, u"已儲存"_s);
        page->hide();
        QVERIFY(!host->isShowing());
        page->show();

        // The window's own snack bar stays whatever page shows.
        host->showToast(u"帳號已刪除"_s);
        page->hide();
        QVERIFY(host->isShowing());
    }

private:
    std::unique_ptr<ThemeManager> theme;
};

QTEST_MAIN(TestToastHost)
#include "tst_toast_host.moc"
