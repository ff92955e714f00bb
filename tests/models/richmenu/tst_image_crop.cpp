// The crop frame over a picture: its two default positions, zooming about a point within the
// limits, panning, the letterbox test, the frame's place in a view and the wheel's zoom.
#include "models/richmenu/image_crop.h"

#include <QtTest>
#include <cmath>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// Rounded to one decimal, as the rectangles are shown.
QString shown(const RmRect &r) { return r.toString(); }

} // namespace

// Two scales meet here: rect() is in pixels of the picture, while frames, focal points and pans
// are in pixels of the view. rect().w / frame.width() leads from the second to the first.
class TestImageCrop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultFramesOfAWidePicture()
    {
        const RmCropState crop(3000, 2000, u"large"_s);
        // The large page is 2500 × 1686, so the full height of 2000 allows a width of 2000 × 2500
        // / 1686 = 2965.6, centred at (3000 - 2965.6) / 2 = 17.2.
        QCOMPARE(shown(crop.rect()), u"RmRect(17.2, 0.0, 2965.6×2000.0)"_s);
        QCOMPARE(std::lround(crop.zoom() * 100), 100L);
        // The full width needs a height of 3000 × 1686 / 2500 = 2023.2, which is 11.6 more than
        // the picture has above and below.
        QCOMPARE(shown(crop.contain()), u"RmRect(0.0, -11.6, 3000.0×2023.2)"_s);
        // Zoom is the covering width over the frame's width, so its lower limit is reached when
        // the whole picture is in the frame.
        QVERIFY(std::abs(crop.zMin() - 2965.6 / 3000) < 0.0005);
        QVERIFY(!crop.letterboxed());

        RmCropState whole = crop;
        whole.setRect(crop.contain());
        QCOMPARE(shown(whole.rect()), u"RmRect(0.0, -11.6, 3000.0×2023.2)"_s);
        QVERIFY(whole.letterboxed());
    }

    void aPictureOfThePagesShapeHasOneFrame()
    {
        RmCropState crop(2500, 843, u"small"_s);
        QCOMPARE(crop.zMin(), 1.0);
        QCOMPARE(crop.cover(), crop.contain());
        // Both limits of zooming out coincide for this shape, so 0.5 is raised to 1.
        crop.zoomTo(0.5, QRectF(0, 0, 500, 168.6));
        QCOMPARE(crop.zoom(), 1.0);
    }

    void halfAPixelBeyondThePictureIsNoLetterbox_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("letterboxed");
        // The whole picture in the frame: a picture 1 pixel short reaches beyond it by 0.5 above
        // and below, one 2 pixels short by 1.
        QTest::newRow("0.5 each side") << 1685 << false;
        QTest::newRow("1 each side") << 1684 << true;
    }
    void halfAPixelBeyondThePictureIsNoLetterbox()
    {
        QFETCH(int, height);
        QFETCH(bool, letterboxed);
        RmCropState crop(2500, height, u"large"_s);
        crop.setRect(crop.contain());
        QCOMPARE(crop.letterboxed(), letterboxed);
    }

    void zoomInStepsStopAtFourTimes()
    {
        RmCropState crop(3000, 2000, u"large"_s);
        const QRectF frame(28, 28, 796, 536.8);
        QList<long> seen;
        // The bound lies a hair under 4 so that a rounding error in the last step cannot keep the
        // loop going.
        while (crop.zoom() < 3.999999) {
            crop.zoomTo(crop.zoom() * 1.25, frame);
            seen << std::lround(crop.zoom() * 100);
        }
        // Six steps give 1.25^6 = 3.81; the seventh would give 4.77 and is held at 4.
        QCOMPARE(seen, (QList<long>{125, 156, 195, 244, 305, 381, 400}));
    }

    void zoomKeepsThePointUnderTheFocusAndStaysWithinItsLimits()
    {
        RmCropState crop(3000, 2000, u"large"_s);
        const QRectF frame(28, 28, 796, 536.8);
        const QPointF focal(300, 200);
        // Finds the picture point under the focus. At zoom 1 it is x = 17.2 + 272 × 2965.6 / 796 =
        // 1030.6, and the zoom must move the frame so that this stays.
        const auto sourceAt = [&](const RmCropState &c) {
            const double k = c.rect().w / frame.width();
            return QPointF(c.rect().x + (focal.x() - frame.left()) * k, c.rect().y + (focal.y() - frame.top()) * k);
        };
        const QPointF before = sourceAt(crop);
        crop.zoomTo(2, frame, focal);
        QCOMPARE(crop.zoom(), 2.0);
        const QPointF after = sourceAt(crop);
        QVERIFY(std::abs(after.x() - before.x()) < 1e-6 && std::abs(after.y() - before.y()) < 1e-6);

        crop.zoomTo(100, frame, focal);
        QCOMPARE(crop.zoom(), 4.0);
        crop.zoomTo(0.01, frame, focal);
        QCOMPARE(crop.zoom(), crop.zMin());
        // A frame not laid out yet counts as one pixel wide; the zoom still holds.
        crop.zoomTo(1.5, QRectF());
        QCOMPARE(crop.zoom(), 1.5);
    }

    void panningMovesThePictureWithThePointerWithinThePicture()
    {
        RmCropState crop(3000, 2000, u"large"_s);
        const QRectF frame(0, 0, 500, 337.2);
        // At zoom 1 the frame is as high as the picture and has no room to move up or down.
        crop.zoomTo(2, frame);
        const RmRect start = crop.rect();
        const double k = start.w / frame.width();
        crop.pan(QPointF(10, -5), frame);
        // Dragging the picture right moves the frame left over it: 10 view pixels are 29.7 picture
        // pixels here.
        QVERIFY(std::abs(crop.rect().x - (start.x - 10 * k)) < 1e-9);
        QVERIFY(std::abs(crop.rect().y - (start.y + 5 * k)) < 1e-9);

        crop.pan(QPointF(100000, 100000), frame);
        QCOMPARE(crop.rect().x, 0.0);
        QCOMPARE(crop.rect().y, 0.0);
        // Without a frame nothing moves.
        crop.pan(QPointF(-50, -50), QRectF());
        QCOMPARE(crop.rect().x, 0.0);

        crop.center();
        QVERIFY(std::abs(crop.rect().x - (3000 - crop.rect().w) / 2) < 1e-9);
        QVERIFY(std::abs(crop.rect().y - (2000 - crop.rect().h) / 2) < 1e-9);
    }

    void theFrameLeavesMarginsAndKeepsThePagesShape()
    {
        const QRectF wide = RmCropState::frameIn(QSizeF(852, 400), 1686);
        // The height decides: 400 less a margin of 28 on both sides leaves 344, and the width
        // follows from the page's shape.
        QVERIFY(std::abs(wide.height() - 344) < 1e-9);
        QVERIFY(std::abs(wide.width() / wide.height() - 2500.0 / 1686) < 1e-9);
        QVERIFY(std::abs(wide.center().x() - 426) < 1e-9 && std::abs(wide.center().y() - 200) < 1e-9);
        const QRectF narrow = RmCropState::frameIn(QSizeF(400, 560), 843);
        // Here the width decides: 400 - 2 × 28 = 344.
        QCOMPARE(narrow.width(), 344.0);
        QCOMPARE(narrow.left(), 28.0);
    }

    void theWheelZoomsOutWhenScrolledDown_data()
    {
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<double>("dy");
        // Pixel deltas win over the angle when both are given, and the sign is turned round.
        QTest::newRow("pixels down") << QPoint(0, -400) << QPoint(0, -480) << 400.0;
        QTest::newRow("pixels up") << QPoint(0, 400) << QPoint() << -400.0;
        // Without pixels, one notch of 120 counts as 50.
        QTest::newRow("one notch down, no pixels") << QPoint() << QPoint(0, -120) << 50.0;
        QTest::newRow("sideways only") << QPoint() << QPoint(120, 0) << 0.0;
    }
    void theWheelZoomsOutWhenScrolledDown()
    {
        QFETCH(QPoint, pixel);
        QFETCH(QPoint, angle);
        QFETCH(double, dy);
        // Adding 0.0 turns a negative zero, which negating a zero delta can give, into a plain
        // one.
        QCOMPARE(rmWheelDy(pixel, angle) + 0.0, dy);
    }

    void aWheelOf400ZoomsByEWithinTheLimits()
    {
        QVERIFY(std::abs(rmWheelZoomFactor(400) - std::exp(-1.0)) < 1e-12);
        QVERIFY(std::abs(rmWheelZoomFactor(-400) - std::exp(1.0)) < 1e-12);
        RmCropState crop(3000, 2000, u"large"_s);
        const QRectF frame(28, 28, 796, 536.8);
        crop.zoomTo(crop.zoom() * rmWheelZoomFactor(-400), frame);
        QVERIFY(std::abs(crop.zoom() - std::exp(1.0)) < 1e-9);
        crop.zoomTo(crop.zoom() * rmWheelZoomFactor(-400), frame);
        // e × e = 7.39 is cut to 4, so the way back starts from 4 and two steps out do not undo
        // two steps in.
        QCOMPARE(crop.zoom(), 4.0);
        crop.zoomTo(crop.zoom() * rmWheelZoomFactor(400), frame);
        QVERIFY(std::abs(crop.zoom() - 4 / std::exp(1.0)) < 1e-9);
        crop.zoomTo(crop.zoom() * rmWheelZoomFactor(400), frame);
        // 4 / e² = 0.54 lies below the lower limit of about 0.99.
        QCOMPARE(crop.zoom(), crop.zMin());
    }
};

QTEST_GUILESS_MAIN(TestImageCrop)
#include "tst_image_crop.moc"
