// The crop dialog as the image dialog opens it over a window: the zoom row, the wheel, the scale
// line, the background choice, the areas chip, and "套用" on the worker with its busy state and
// its failure.
#include "layout_check.h"
#include "models/richmenu/image_prep.h"
#include "test_images.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/status_pill.h"
#include "widgets/richmenu/richmenu_crop_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QThreadPool>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Milliseconds, as an upper limit: the waits return as soon as their condition holds, so a
// generous value costs time only when a test fails.
constexpr int kWait = 60000;

RmSource sourceOf(const QImage &image)
{
    return rmSourceFromImage(image, u"png"_s);
}

// Builds the preview picture from the raw RGBA bytes of rmPreview(), with rows of exactly width ×
// 4 bytes. A QImage made this way only borrows the buffer, which dies with p at the return, so the
// copy is needed.
QImage previewOf(const RmSource &source)
{
    const RmPreview p = rmPreview(source);
    return QImage(reinterpret_cast<const uchar *>(p.rgba.constData()), p.width, p.height, p.width * 4,
                  QImage::Format_RGBA8888)
        .copy();
}

// Every channel of every pixel drawn at random: no JPEG quality makes it small.
QImage noiseImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same noise on every run. The unsigned arithmetic wraps at 32 bits, as
    // this kind of generator needs.
    quint32 state = 7;
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits become the colour, because the low bits of such a generator repeat
            // in short cycles. The alpha byte is set to opaque.
            row[x] = 0xFF000000u | (state >> 8);
        }
    }
    return image;
}

RichMenuArea areaAt(int x, int y, int w, int h)
{
    RichMenuArea a;
    a.x = x;
    a.y = y;
    a.w = w;
    a.h = h;
    return a;
}

// One wheel turn over the middle of the viewport.
void wheel(QWidget *viewport, QPoint pixelDelta, QPoint angleDelta)
{
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(at, viewport->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

class TestRichMenuCropDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    // Turns null by itself when the dialog is deleted, so cleanup() can tell whether there is
    // still one to delete.
    QPointer<RichMenuCropDialog> m_dialog;

    // Opens the dialog over the shared window with the defaults of most tests: large output, no
    // areas, no earlier crop and a white background. The dialog is remembered for cleanup().
    RichMenuCropDialog *open(const QImage &picture, const QList<RichMenuArea> &areas = {},
                             const QString &size = u"large"_s, std::optional<RmRect> rect = std::nullopt,
                             RmBg bg = RmBg::White)
    {
        const RmSource source = sourceOf(picture);
        m_dialog = showRichMenuCropDialog(m_window.get(), source, previewOf(source), size, QByteArray(), areas, rect, bg);
        return m_dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One window serves all tests as the parent. Its height of 900 is the one the viewport
        // height is checked against below.
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 900);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Runs after each test, also a failed one. The dialog goes first, then the thread pool must
    // fall idle, so no encoding job runs on into the next test.
    void cleanup()
    {
        if (m_dialog)
            delete m_dialog.data();
        QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, kWait);
    }

    void opensAtTheCoverFrameAndZoomsInSteps()
    {
        RichMenuCropDialog *d = open(photoLikeImage(3000, 2000));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QCOMPARE(d->viewport()->height(), RichMenuCropDialog::viewportHeightFor(900));
        // The output's shape is 2500 : 1686, so the full height of 2000 allows a width of 2965.6.
        // The remaining 34.4 are split evenly, which puts x at 17.2.
        QCOMPARE(d->crop().rect().toString(), u"RmRect(17.2, 0.0, 2965.6×2000.0)"_s);
        QCOMPARE(d->sizesText(), u"原圖 3000×2000　→　輸出 2500×1686"_s);
        // 2965.6 / 2500 is about 1.19, shown with one decimal.
        QCOMPARE(d->scaleText(), u"縮小 1.2 倍"_s);
        QVERIFY(d->lowResolutionPill()->isHidden());
        QVERIFY(d->zoomOutButton()->isEnabled());
        QVERIFY(checkLayout(d, u"crop-large"_s));

        QStringList seen;
        // Ends because the button is disabled at the upper limit. Each click multiplies by 1.25,
        // starting from 100% at the cover frame, and the last step is cut from 477% to 400%.
        while (d->zoomInButton()->isEnabled()) {
            QTest::mouseClick(d->zoomInButton(), Qt::LeftButton);
            seen << d->zoomText();
        }
        QCOMPARE(seen, (QStringList{u"125%"_s, u"156%"_s, u"195%"_s, u"244%"_s, u"305%"_s, u"381%"_s, u"400%"_s}));
        QCOMPARE(d->zoomSlider()->value(), d->zoomSlider()->maximum());

        // 「完整顯示」: bars above and below, and the note under the frame.
        QTest::mouseClick(d->showAllButton(), Qt::LeftButton);
        // The full width of 3000 needs a height of 2023.2, which is 23.2 more than the picture
        // has. Half of that lies above it, hence y = −11.6.
        QCOMPARE(d->crop().rect().toString(), u"RmRect(0.0, -11.6, 3000.0×2023.2)"_s);
        QVERIFY(d->crop().letterboxed());
        QVERIFY(!d->zoomOutButton()->isEnabled());
        QTest::mouseClick(d->fillButton(), Qt::LeftButton);
        QCOMPARE(d->crop().rect(), d->crop().cover());
    }

    void theWheelZoomsAboutThePointerWithinTheLimits()
    {
        RichMenuCropDialog *d = open(photoLikeImage(3000, 2000));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QVERIFY(d->frame().width() > 0);
        // Turned towards the user (down): out, but not past the whole picture.
        wheel(d->viewport(), QPoint(0, -400), QPoint(0, -480));
        QCOMPARE(d->crop().zoom(), d->crop().zMin());
        wheel(d->viewport(), QPoint(0, 400), QPoint(0, 480));
        // 400 pixels of wheel travel multiply the zoom by e, starting from the lower limit reached
        // just before.
        QVERIFY(std::abs(d->crop().zoom() - d->crop().zMin() * std::exp(1.0)) < 1e-9);
        wheel(d->viewport(), QPoint(0, 400), QPoint(0, 480));
        // Another factor of e would lead to about 730%, so the upper limit cuts it off.
        QCOMPARE(d->zoomText(), u"400%"_s);
        // A mouse without pixel deltas: one notch towards the user zooms out a little.
        wheel(d->viewport(), QPoint(), QPoint(0, -120));
        QVERIFY(d->crop().zoom() < 4);
    }

    void aSmallPictureWarnsOfBlur()
    {
        RichMenuCropDialog *d = open(photoLikeImage(1600, 1200));
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // 1600 × 1200 is taller than the output's shape, so the cover frame takes the full width
        // and cuts the height.
        QCOMPARE(d->crop().rect().w, 1600.0);
        StatusPill *pill = d->lowResolutionPill();
        QVERIFY(pill->isVisibleTo(d));
        // 2500 / 1600 is 1.5625, shown as 1.6. The width of 1667 in the tooltip is where the
        // enlargement comes down to 1.5.
        QCOMPARE(pill->label(), u"圖片解析度偏低，放大後可能模糊（放大 1.6 倍）"_s);
        QVERIFY(pill->toolTip().contains(u"建議使用寬度至少 1667 像素的圖片，輸出會比較清楚"_s));
    }

    // Qt Test finds this table by its name, the test's own name with _data added, and runs the
    // test once per row.
    void theScaleLineReadsTheOutputAgainstTheCrop_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("warns");
        // 2500 / 1667 is just under 1.5: the text rounds it to 1.5, and the warning stays away.
        QTest::newRow("exactly 1.5") << 1667 << u"放大 1.5 倍"_s << false;
        // At equal widths the ratio is 1.0, and the wording falls on the shrinking side.
        QTest::newRow("the output's own width") << 2500 << u"縮小 1.0 倍"_s << false;
        QTest::newRow("larger") << 5000 << u"縮小 2.0 倍"_s << false;
    }
    void theScaleLineReadsTheOutputAgainstTheCrop()
    {
        QFETCH(int, width);
        QFETCH(QString, text);
        QFETCH(bool, warns);
        // A square picture is used at its full width, so the crop width equals the column's value.
        // Only the size matters, so the pixels are left unset.
        RichMenuCropDialog *d = open(QImage(width, width, QImage::Format_RGB32));
        QCOMPARE(d->scaleText(), text);
        QCOMPARE(d->lowResolutionPill()->isVisibleTo(d), warns);
    }

    void theBackgroundAndTheAreasChip()
    {
        QImage picture(1000, 1000, QImage::Format_RGB32);
        picture.fill(QColor(0x10, 0x20, 0x30));
        RichMenuCropDialog *d = open(picture, {areaAt(0, 0, 1250, 843)}, u"large"_s, std::nullopt, RmBg::Auto);
        QCOMPARE(d->backgroundChoice()->currentIndex(), 2);
        // The picture has a single colour, so the automatic background has to be exactly that one.
        QCOMPARE(d->rgbOf(RmBg::Auto), 0x102030u);
        QTest::mouseClick(d->backgroundChoice()->segment(1), Qt::LeftButton);
        QCOMPARE(d->background(), RmBg::Black);

        QVERIFY(d->areasChip());
        QVERIFY(d->showsAreas());
        QVERIFY(checkLayout(d, u"crop-with-areas"_s));
        QTest::mouseClick(d->areasChip(), Qt::LeftButton);
        QVERIFY(!d->showsAreas());
        // Deleted early to make way for a second dialog without areas, which then has no chip at
        // all.
        delete d;

        RichMenuCropDialog *bare = open(picture);
        QVERIFY(!bare->areasChip());
        QVERIFY(!bare->showsAreas());
    }

    void applyAnswersTheCropAndItsFile()
    {
        RichMenuCropDialog *d = open(photoLikeImage(3000, 2000), {}, u"small"_s);
        // Connected before the click, so the answer cannot be missed however quickly the worker is
        // done.
        QSignalSpy answered(d, &RichMenuCropDialog::answered);
        QTest::mouseClick(d->centerButton(), Qt::LeftButton);
        // Taken after centring and before applying; it is the value that both the busy dialog and
        // the answer have to keep.
        const RmRect rect = d->crop().rect();
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        // Busy: nothing but the chip works, and nothing closes the dialog.
        QVERIFY(d->isBusy());
        QCOMPARE(d->applyButton()->text(), u"處理中…"_s);
        for (QWidget *w : QList<QWidget *>{d->applyButton(), d->cancelButton(), d->zoomInButton(), d->zoomSlider(),
                                           d->centerButton(), d->fillButton(), d->showAllButton(), d->backgroundChoice()})
            QVERIFY(!w->isEnabled());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Sent directly to the dialog, as is the wheel turn below. Both would normally have an
        // effect, closing it or zooming, and must be swallowed while the worker runs.
        QApplication::sendEvent(d, &escape);
        QVERIFY(d->isVisible());
        wheel(d->viewport(), QPoint(0, 400), QPoint(0, 480));
        QCOMPARE(d->crop().rect(), rect);

        QVERIFY(answered.wait(kWait));
        const auto outcome = answered.at(0).at(0).value<std::optional<RmCropOutcome>>();
        // The answer is an optional, so it has to be checked for a value before its members are
        // read.
        QVERIFY(outcome);
        QCOMPARE(outcome->rect, rect);
        QCOMPARE(outcome->bg, RmBg::White);
        // 843 is the height of the small output; the large one would be 1686.
        QCOMPARE(outcome->result.info.height, 843);
        QVERIFY(outcome->result.bytes.size() <= kRmByteLimit);
    }

    void aPictureTooDetailedToFitKeepsTheDialogOpen()
    {
        // The noise already has the output's size, so no scaling smooths it before it is encoded.
        RichMenuCropDialog *d = open(noiseImage(2500, 1686));
        const RmRect rect = d->crop().rect();
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isBusy(), kWait);
        QVERIFY(d->isVisible());
        // Only the start of the message is compared, as it goes on after these words.
        QVERIFY2(d->errorText().startsWith(u"這張圖細節太多，壓縮到最低畫質（JPEG 品質 35）仍有 "_s), qPrintable(d->errorText()));
        // After the failure the crop is unchanged and the button is usable again, so the user can
        // adjust the frame and retry.
        QCOMPARE(d->crop().rect(), rect);
        QCOMPARE(d->applyButton()->text(), u"套用"_s);
        QVERIFY(d->applyButton()->isEnabled());
    }
};

QTEST_MAIN(TestRichMenuCropDialog)
#include "tst_richmenu_crop_dialog.moc"
