// How a dialog sits over its window on desktops that composite windows and on those that do not:
// see-through rounded corners, or an opaque card whose corners the window's shape cuts away; the
// dimmed window under it; a dialog over a dialog dims only that dialog's card.
#include "layout_check.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/desktop_compositing.h"
#include "widgets/common/dialog_host.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A window with a button that opens a dialog over it, as a feature does.
struct Window {
    QWidget root;
    QPushButton *button = new QPushButton(u"開啟"_s, &root);
    QPointer<AppDialog> opened;

    Window()
    {
        root.setAutoFillBackground(true);
        root.resize(900, 600);
        button->move(20, 20);
        QObject::connect(button, &QPushButton::clicked, &root, [this] { opened = openOver(button); });
        root.show();
    }

    static AppDialog *openOver(QWidget *context)
    {
        auto *dialog = new AppDialog(u"新增分類"_s, lineIcon(Icon::add), new KitText(u"分類的名稱會顯示在預約頁。"_s),
                                     dialogParentOf(context));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setShowClose(true);
        dialog->setActions({textButton(u"取消"_s), filledButton(u"建立"_s)});
        dialog->open();
        return dialog;
    }
};

DialogHost *hostOf(QWidget *dialog) { return dialog->findChild<DialogHost *>(QString(), Qt::FindDirectChildrenOnly); }

} // namespace

class TestDialogHost : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }
    void cleanup() { setDesktopCompositesProbe({}); }
    void cleanupTestCase() { theme.reset(); }

    void cornersFollowTheDesktop_data()
    {
        QTest::addColumn<bool>("composites");
        QTest::addColumn<bool>("dark");
        QTest::newRow("compositing, light") << true << false;
        QTest::newRow("compositing, dark") << true << true;
        QTest::newRow("bare X server, light") << false << false;
        QTest::newRow("bare X server, dark") << false << true;
    }
    void cornersFollowTheDesktop()
    {
        QFETCH(bool, composites);
        QFETCH(bool, dark);
        theme->setDark(dark, false);
        setDesktopCompositesProbe([composites] { return composites; });
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        QTest::mouseClick(window.button, Qt::LeftButton);
        QVERIFY(window.opened);
        AppDialog *dialog = window.opened;
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        DialogHost *host = hostOf(dialog);
        QVERIFY(host);
        QCOMPARE(host->isSeeThrough(), composites);
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(dialog->testAttribute(Qt::WA_TranslucentBackground), composites);

        const QRect r = dialog->rect();
        const QList<QPoint> corners{r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
        const QImage shot = dialog->grab().toImage();
        if (composites) {
            // The corners let the window show through; nothing cuts the dialog's shape.
            QVERIFY(dialog->mask().isEmpty());
            for (const QPoint &corner : corners)
                QCOMPARE(qAlpha(shot.pixel(corner)), 0);
        } else {
            // Nothing see-through where nothing blends it: the corners are cut away and every
            // pixel that shows is opaque in the dialog's colours.
            const QRegion shape = dialog->mask();
            for (const QPoint &corner : corners)
                QVERIFY2(!shape.contains(corner), qPrintable(u"corner %1,%2 shows"_s.arg(corner.x()).arg(corner.y())));
            QVERIFY(shape.contains(r.center()));
            QVERIFY(shape.contains(QPoint(r.center().x(), r.top())));
            QVERIFY(shape.contains(QPoint(r.left(), r.center().y())));
            for (int y = 0; y < shot.height(); y += 3)
                for (int x = 0; x < shot.width(); x += 3)
                    if (shape.contains(QPoint(x, y)))
                        QCOMPARE(qAlpha(shot.pixel(x, y)), 255);
            QCOMPARE(shot.pixelColor(r.center().x(), 6).rgb() & 0xFFFFFF,
                     currentTokens().popover.rgb() & 0xFFFFFF);
        }

        // The window is dimmed while the dialog shows, and no longer once it has closed.
        QPointer<QWidget> barrier = host->barrier();
        QVERIFY(barrier && barrier->isVisible());
        QCOMPARE(barrier->parentWidget(), &window.root);
        QCOMPARE(barrier->geometry(), window.root.rect());
        QVERIFY(checkLayout(dialog, u"dialog-host-%1-%2"_s.arg(composites ? u"composited"_s : u"bare"_s,
                                                                  dark ? u"dark"_s : u"light"_s)));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!window.opened);
        QTRY_VERIFY(!barrier);
    }

    // A question asked over a dialog dims that dialog's card, not the square around it.
    // The keys follow the dialog: it takes them when it opens and its window has them back when
    // it closes, so that the keyboard goes on working where no window manager moves the focus.
    void keysFollowTheDialog()
    {
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        window.root.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window.root);
        QTest::mouseClick(window.button, Qt::LeftButton);
        QTRY_VERIFY(window.opened && window.opened->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), window.opened.data());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.opened.data(), Qt::Key_Escape);
        QTRY_VERIFY(!window.opened);
        QTRY_COMPARE(QApplication::activeWindow(), &window.root);
    }

    // Content that grows while the dialog is open widens it up to its own largest width, and never
    // past the window it belongs to: it wraps or scrolls there instead.
    void growingContentStaysInsideTheWindow()
    {
        struct Growing : QWidget {
            int wanted = 300;
            QSize sizeHint() const override { return {wanted, 120}; }
            QSize minimumSizeHint() const override { return {200, 120}; }
        };
        QWidget root;
        root.resize(700, 600);
        auto *button = new QPushButton(u"開啟"_s, &root);
        auto *content = new Growing;
        QPointer<AppDialog> dialog;
        QObject::connect(button, &QPushButton::clicked, &root, [&] {
            dialog = new AppDialog(u"推播空檔"_s, lineIcon(Icon::add), content, dialogParentOf(button));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setMaxWidth(1040);
            dialog->setShowClose(true);
            dialog->setActions({textButton(u"取消"_s), filledButton(u"立即推播"_s)});
            dialog->open();
        });
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(dialog && dialog->isVisible());
        const int before = dialog->width();
        QVERIFY(before < 700 - 2 * 24);

        content->wanted = 1000; // the slots of a busy day arrive
        content->updateGeometry();
        QTRY_VERIFY(dialog->width() > before);
        QTRY_COMPARE(dialog->width(), 700 - 2 * 24);
        const QRect window(root.mapToGlobal(QPoint()), root.size());
        QVERIFY2(window.contains(QRect(dialog->mapToGlobal(QPoint()), dialog->size())), "the dialog reaches past its window");
        QVERIFY(checkLayout(dialog, u"dialog-grown"_s));
        dialog->close();
    }

    // A tall dialog opened from a small one takes its room from the window under both: it is not
    // squeezed into the small dialog's height.
    void dialogOverADialogTakesTheWindowsRoom()
    {
        Window window;
        window.root.resize(900, 800);
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        QTest::mouseClick(window.button, Qt::LeftButton);
        QPointer<AppDialog> first = window.opened;
        QVERIFY(QTest::qWaitForWindowExposed(first));
        QVERIFY(first->height() < 400);
        auto *tall = new QWidget;
        tall->setMinimumSize(400, 560);
        auto *second = new AppDialog(u"裁切"_s, lineIcon(Icon::image), tall, dialogParentOf(first));
        second->setAttribute(Qt::WA_DeleteOnClose);
        second->setScrollable(false);
        second->open();
        QVERIFY(QTest::qWaitForWindowExposed(second));
        QVERIFY2(second->height() > 560, qPrintable(QString::number(second->height())));
        QVERIFY(second->height() <= 800 - 2 * 24);
        second->close();
        first->close();
    }

    void dialogOverADialogDimsOnlyTheCard()
    {
        theme->setDark(false, false);
        setDesktopCompositesProbe([] { return true; });
        Window window;
        QVERIFY(QTest::qWaitForWindowExposed(&window.root));
        QTest::mouseClick(window.button, Qt::LeftButton);
        QPointer<AppDialog> first = window.opened;
        QVERIFY(QTest::qWaitForWindowExposed(first));
        const QImage before = first->grab().toImage();
        auto *ask = new QPushButton(u"再問一次"_s, first);
        ask->move(30, 30);
        ask->show();
        QPointer<AppDialog> second;
        connect(ask, &QPushButton::clicked, first, [ask, &second] { second = Window::openOver(ask); });
        QTest::mouseClick(ask, Qt::LeftButton);
        QVERIFY(second && QTest::qWaitForWindowExposed(second));
        QWidget *barrier = hostOf(second)->barrier();
        QVERIFY(barrier && barrier->parentWidget() == first);

        const QImage dimmed = first->grab().toImage();
        const QPoint inside(first->width() / 2, first->height() - 30);
        QVERIFY(qGray(dimmed.pixel(inside)) < qGray(before.pixel(inside)) - 20);
        QCOMPARE(qAlpha(dimmed.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(dimmed.pixel(first->width() - 1, first->height() - 1)), 0);
        QTest::keyClick(second, Qt::Key_Escape);
        QTRY_VERIFY(!second);
        QTest::keyClick(first, Qt::Key_Escape);
        QTRY_VERIFY(!first);
    }
};

QTEST_MAIN(TestDialogHost)
#include "tst_dialog_host.moc"
