// Popup menus open inside their window: moved left at its right edge, above their anchor at its
// bottom, whether popped by the console or by a button's own menu.
#include "widgets/common/menu_popup.h"

#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

QMenu *menuOf(QWidget *parent, int entries)
{
    auto *menu = new QMenu(parent);
    for (int i = 0; i < entries; ++i)
        menu->addAction(u"第 %1 項選項的名稱"_s.arg(i + 1));
    return menu;
}

QRect windowRect(const QWidget *window) { return QRect(window->mapToGlobal(QPoint(0, 0)), window->size()); }

} // namespace

class TestMenuPopup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void positions_data()
    {
        QTest::addColumn<QPoint>("wanted");
        QTest::addColumn<int>("flipAboveY");
        QTest::addColumn<QPoint>("placed");
        // Bounds 100,100 – 500,400 (400 × 300); the menu is 150 × 100.
        QTest::newRow("fits") << QPoint(120, 150) << 130 << QPoint(120, 150);
        QTest::newRow("past the right edge") << QPoint(420, 150) << 130 << QPoint(350, 150);
        QTest::newRow("before the left edge") << QPoint(40, 150) << 130 << QPoint(100, 150);
        QTest::newRow("past the bottom: above the anchor") << QPoint(120, 350) << 320 << QPoint(120, 220);
        QTest::newRow("no room above either: as low as it fits") << QPoint(120, 350) << 150 << QPoint(120, 300);
        QTest::newRow("right and bottom") << QPoint(480, 390) << 360 << QPoint(350, 260);
    }
    void positions()
    {
        QFETCH(QPoint, wanted);
        QFETCH(int, flipAboveY);
        QFETCH(QPoint, placed);
        QCOMPARE(menuPositionWithin(QSize(150, 100), wanted, QRect(100, 100, 400, 300), flipAboveY), placed);
        // A menu taller than the bounds starts at their top.
        QCOMPARE(menuPositionWithin(QSize(150, 400), wanted, QRect(100, 100, 400, 300), flipAboveY).y(), 100);
    }

    // A button in the window's bottom-right corner: its menu, popped by the console or opened by
    // the button itself, stands inside the window, above the button.
    void staysInsideTheWindow_data()
    {
        QTest::addColumn<bool>("ownMenu");
        QTest::newRow("popped") << false;
        QTest::newRow("the button's own menu") << true;
    }
    void staysInsideTheWindow()
    {
        QFETCH(bool, ownMenu);
        QWidget window;
        window.setGeometry(40, 40, 600, 400);
        auto *button = new QPushButton(u"更多"_s, &window);
        button->setGeometry(540, 360, 56, 32);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu *menu = menuOf(&window, 5);
        QRect shown;
        if (ownMenu) {
            button->setMenu(menu);
            keepMenuInWindow(menu, button);
            // The button runs its menu itself: it is read, and closed, from inside.
            QTimer::singleShot(0, menu, [menu, &shown] {
                shown = menu->geometry();
                menu->close();
            });
            button->showMenu();
        } else {
            popupBelow(menu, button, QPoint(0, 4));
            QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }));
            shown = menu->geometry();
            menu->close();
        }
        QVERIFY(!shown.isEmpty());
        QVERIFY2(windowRect(&window).contains(shown), qPrintable(u"%1,%2 %3×%4"_s.arg(shown.x()).arg(shown.y())
                                                                   .arg(shown.width()).arg(shown.height())));
        QVERIFY(shown.bottom() < button->mapToGlobal(QPoint(0, 0)).y());
    }
};

QTEST_MAIN(TestMenuPopup)
#include "tst_menu_popup.moc"
