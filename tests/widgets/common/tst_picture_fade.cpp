// The fades painted from pictures: what they paint, what they leave and what ends them. Runs at
// a device pixel ratio of 2, so that the pictures are seen to be taken at the screen's density.
#include "widgets/common/picture_fade.h"
#include "widgets/shell/shell_fade.h"

#include <QApplication>
#include <QGraphicsEffect>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;

namespace {

// A view in one colour that counts how often it is painted.
class Swatch final : public QWidget {
public:
    Swatch(QColor color, QWidget *parent) : QWidget(parent), color(color) {}
    QColor color;
    int paints = 0;
    QRegion painted;
    QList<QRect> paintedRects;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        painted += event->region();
        paintedRects << event->rect();
        QPainter(this).fillRect(rect(), color);
    }
};

struct Stage {
    QWidget area;
    Swatch *outgoing = new Swatch(Qt::red, &area);
    Swatch *incoming = new Swatch(Qt::blue, &area);

    Stage()
    {
        area.resize(200, 100);
        outgoing->setGeometry(area.rect());
        incoming->setGeometry(area.rect());
        area.show();
    }
};

} // namespace

class TestPictureFade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crossFadePaintsPicturesAndEndsClean()
    {
        Stage s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.area));
        auto *fade = new PictureFade(s.incoming, 250, QEasingCurve::Linear, [] { return QColor(Qt::white); });
        QPointer<PictureFade> alive(fade);
        QSignalSpy finished(fade, &PictureFade::finished);
        fade->setOutgoing(s.outgoing);
        fade->start();
        QVERIFY(fade->isRunning());
        QCOMPARE(fade->geometry(), s.incoming->geometry());
        // Pictures at the screen's density.
        QCOMPARE(s.area.devicePixelRatioF(), 2.0);
        QCOMPARE(fade->outgoingPicture().devicePixelRatio(), 2.0);
        QCOMPARE(fade->outgoingPicture().size(), QSize(400, 200));
        QTRY_VERIFY(fade->progress() > 0);
        QCOMPARE(fade->incomingPicture().devicePixelRatio(), 2.0);
        QCOMPARE(fade->incomingPicture().size(), QSize(400, 200));

        // Mid-way both show through; the live views are not painted again.
        const qreal p = fade->progress();
        const int paints = s.incoming->paints;
        const QColor mid = s.area.grab().toImage().pixelColor(200, 100);
        if (p < 0.9) {
            QVERIFY(mid.red() > 0);
            QVERIFY(mid.blue() > 0);
        }
        s.incoming->update();
        s.area.repaint();
        QCOMPARE(s.incoming->paints, paints);
        // The pointer reaches the incoming view through the fade.
        QCOMPARE(s.area.childAt(100, 50), s.incoming);

        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(alive.isNull());
        QVERIFY(s.incoming->isVisible());
        QVERIFY(!s.incoming->graphicsEffect());
        QCOMPARE(s.area.grab().toImage().pixelColor(200, 100), QColor(Qt::blue));
    }

    void incomingPictureTakenInBandsIsTheWholeView()
    {
        // A tall view of stripes in many colours, each a widget of its own, so that every band
        // of the picture cuts through some of them.
        QWidget area;
        area.resize(180, 900);
        auto *incoming = new QWidget(&area);
        incoming->setGeometry(area.rect());
        for (int i = 0; i < 30; ++i) {
            auto *stripe = new Swatch(QColor::fromHsv(i * 12, 200, 220), incoming);
            stripe->setGeometry(i % 3 * 7, i * 30 - 5, 160, 37);
        }
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        const QImage whole = incoming->grab().toImage();

        auto *fade = new PictureFade(incoming, 250, QEasingCurve::Linear, [] { return QColor(Qt::white); });
        QSignalSpy finished(fade, &PictureFade::finished);
        fade->start();
        // Until the picture is whole the fade holds at its start.
        QVERIFY(fade->isRunning());
        QVERIFY(!fade->hasIncomingPicture());
        QCOMPARE(fade->progress(), 0.0);
        QTRY_VERIFY(fade->hasIncomingPicture());
        const QImage banded = fade->incomingPicture().toImage();
        QCOMPARE(banded.size(), QSize(360, 1800));
        QCOMPARE(banded.convertToFormat(whole.format()), whole);
        QTRY_COMPARE(finished.size(), 1);
    }

    void liveViewIsPaintedEverywhereWhenTheFadeEnds()
    {
        QWidget area;
        area.resize(300, 1200);
        auto *incoming = new Swatch(Qt::blue, &area);
        incoming->setGeometry(area.rect());
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        auto *fade = new PictureFade(incoming, 1000, QEasingCurve::Linear, {});
        QPointer<PictureFade> alive(fade);
        fade->start();
        QTRY_VERIFY(fade->hasIncomingPicture());
        incoming->painted = {};
        incoming->paintedRects.clear();
        QTRY_VERIFY(alive.isNull());
        QCoreApplication::processEvents();
        QCOMPARE(QRegion(incoming->rect()).subtracted(incoming->painted), QRegion());
        // The picture of a view that paints in no time was taken in large bands; what the view
        // paints by the end may cost far more (a list that arrived meanwhile), so the live view
        // is uncovered from a first band of a few rows at its foot, not at the picture's pace.
        QVERIFY(incoming->paintedRects.size() >= 2);
        const QRect first = incoming->paintedRects.first();
        QCOMPARE(first.bottom(), incoming->height() - 1);
        QVERIFY2(first.height() <= 48, qPrintable(QString::number(first.height())));
        QVERIFY(incoming->isVisible());
        QCOMPARE(area.childAt(150, 600), incoming);
    }

    void fadeInAWindowNotOnScreenEndsAtOnce()
    {
        QWidget area;
        area.resize(200, 100);
        auto *incoming = new Swatch(Qt::blue, &area);
        incoming->setGeometry(area.rect());
        auto *fade = new PictureFade(incoming, 250, QEasingCurve::Linear, {});
        QPointer<PictureFade> alive(fade);
        QSignalSpy finished(fade, &PictureFade::finished);
        fade->start();
        QVERIFY(!fade->hasIncomingPicture());
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(alive.isNull());
    }

    void changeOfPlaceAfterThePictureEndsTheFade()
    {
        Stage s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.area));
        auto *fade = new PictureFade(s.incoming, 250, QEasingCurve::Linear, {});
        QSignalSpy finished(fade, &PictureFade::finished);
        fade->start();
        // Before its picture is taken the fade follows the view.
        s.incoming->setGeometry(10, 0, 190, 100);
        QCOMPARE(fade->geometry(), s.incoming->geometry());
        QVERIFY(fade->isRunning());
        QTRY_VERIFY(!fade->incomingPicture().isNull());
        s.incoming->resize(150, 100);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(fade->progress(), 1.0);
        QVERIFY(!fade->isRunning());
    }

    void shellFadeInComesInOverTheCanvas()
    {
        Stage s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.area));
        ShellFadeIn fade(s.incoming);
        fade.play();
        QVERIFY(fade.isRunning());
        QVERIFY(fade.opacity() < 1.0);
        QCOMPARE(fade.played(), 1);
        // Played again while running: one fade, from the start.
        QPointer<PictureFade> first = fade.current();
        fade.play();
        QCOMPARE(fade.played(), 2);
        QVERIFY(fade.current() != first.data());
        QVERIFY(!first || !first->isRunning());
        QTRY_VERIFY(!fade.isRunning());
        QCOMPARE(fade.opacity(), 1.0);
        QTRY_VERIFY(s.area.findChildren<PictureFade *>().isEmpty());
        QVERIFY(!s.incoming->graphicsEffect());

        // A view with no size yet shows at once.
        QWidget empty(&s.area);
        empty.resize(0, 0);
        ShellFadeIn none(&empty);
        none.play();
        QVERIFY(!none.isRunning());
        QCOMPARE(none.opacity(), 1.0);
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestPictureFade test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picture_fade.moc"
