// The scrolled body of the booking settings tabs: the column between the gutters at the widget's
// width, the room under the last card, and the unsaved bar over the bottom edge as the window
// is resized, shown while dirty and hidden once it has retracted.
#include "layout_check.h"
#include "widgets/booking/booking_settings_frame.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

class TestBookingSettingsScroll : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    BookingSettingsScroll *body = nullptr;

    // The body filling a shown window of `size`, with one card `cardHeight` tall.
    bool open(QSize size, int maxColumn, int cardHeight)
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        body = new BookingSettingsScroll(16, kBottomRoom, maxColumn);
        column->addWidget(body);
        auto *card = new QWidget;
        card->setFixedHeight(cardHeight);
        body->cards()->addWidget(card);
        body->addUnsavedBar(u"有尚未儲存的變更"_s, u"儲存變更"_s);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    void finishSlide() { body->unsavedBar()->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs); }

    static constexpr int kBottomRoom = 96;

private Q_SLOTS:
    void cleanup()
    {
        body = nullptr;
        window.reset();
    }

    void columnAndBarFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxColumn");
        QTest::addColumn<int>("gutter");
        QTest::addColumn<int>("columnWidth");
        QTest::newRow("narrow, unbounded") << 520 << QWIDGETSIZE_MAX << 16 << 488;
        QTest::newRow("medium, bounded") << 800 << 600 << 24 << 600;
        QTest::newRow("wide, unbounded") << 1240 << QWIDGETSIZE_MAX << 32 << 1176;
        QTest::newRow("wide, bounded") << 1240 << 860 << 32 << 860;
    }

    void columnAndBarFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, maxColumn);
        QFETCH(int, gutter);
        QFETCH(int, columnWidth);
        QVERIFY(open(QSize(width, 400), maxColumn, 120));
        body->setUnsavedState(true, false);
        finishSlide();
        BookingUnsavedBar *bar = body->unsavedBar();
        const int barHeight = bar->sizeHint().height();

        for (const int height : {400, 640, 300}) {
            window->resize(width, height);
            QTRY_COMPARE(body->size(), QSize(width, height));
            QWidget *column = body->column();
            QTRY_COMPARE(column->mapTo(body, QPoint(0, 0)), QPoint(gutter, 0));
            QTRY_COMPARE(column->width(), columnWidth);
            QCOMPARE(bar->geometry(), QRect(0, height - barHeight, width, barHeight));
            // The bar lies over the scroll area, not below it.
            QVERIFY(bar->isAncestorOf(body->childAt(bar->geometry().center())));
        }
        QVERIFY(checkLayout(window.get(), u"settings-scroll-%1"_s.arg(width)));
    }

    void roomUnderTheLastCard()
    {
        QVERIFY(open(QSize(800, 400), QWIDGETSIZE_MAX, 900));
        QWidget *page = body->column()->parentWidget();
        QTRY_COMPARE(page->height(), 900 + kBottomRoom);
    }

    // Shown while dirty, the save button off while saving; clean, the bar stays while it
    // retracts and is hidden once it has.
    void barShowsWhileDirtyAndHidesOnceRetracted()
    {
        QVERIFY(open(QSize(800, 400), QWIDGETSIZE_MAX, 120));
        BookingUnsavedBar *bar = body->unsavedBar();
        bar->setOnSave([] {});
        QVERIFY(!bar->isVisible());
        body->setUnsavedState(true, false);
        QVERIFY(bar->isVisible());
        QVERIFY(bar->saveButton()->isEnabled());
        finishSlide();
        body->setUnsavedState(true, true);
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->saveButton()->isEnabled());

        body->setUnsavedState(false, false);
        QVERIFY(bar->isVisible());
        finishSlide();
        QVERIFY(!bar->isVisible());
        // Clean again while retracted: nothing shows.
        body->setUnsavedState(false, false);
        QVERIFY(!bar->isVisible());
    }
};

QTEST_MAIN(TestBookingSettingsScroll)
#include "tst_booking_settings_scroll.moc"
