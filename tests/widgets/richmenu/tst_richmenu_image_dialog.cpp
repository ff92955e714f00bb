// The background-picture dialog as the page opens it over its window: typed paths, the read and
// its failures, the file that is taken as it is, the one that is compressed, the picture that
// needs a crop (with the crop dialog driven by the user), and closing while work runs. Decoding and
// compressing run on the worker for real; the waits end as soon as the work does.
#include "layout_check.h"
#include "models/richmenu/image_prep.h"
#include "test_images.h"
#include "widget_probe.h"
#include "widgets/common/file_panels.h"
#include "widgets/common/segmented_control.h"
#include "widgets/richmenu/richmenu_crop_dialog.h"
#include "widgets/richmenu/richmenu_image_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWait = 60000; // slow machines; every wait ends as soon as the work is done

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

// Sets the length without building the content in memory, which keeps files at and just above the
// 80 MiB cap cheap to make.
QString sizedFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
        qFatal("cannot write %s", qPrintable(path));
    return path;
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

// Types the path as the user would and presses Enter.
void typePath(RichMenuImageDialog *d, const QString &path)
{
    d->pathField()->selectAll();
    QTest::keyClicks(d->pathField(), path);
    QTest::keyClick(d->pathField(), Qt::Key_Return);
}

// QSignalSpy::wait() only counts signals that come after the call, so a dialog that has settled
// already would hold the test for the whole minute. A test with several rounds has to clear the
// spy in between, or the old signal ends the wait at once.
bool waitSettled(QSignalSpy &spy)
{
    return !spy.isEmpty() || spy.wait(kWait);
}

} // namespace

// Window and folder are shared by all cases, the dialog is new in each. The tests follow it
// through its signals: busyChanged for the stages, cropOpened for the crop dialog, settled when
// work has come to rest, and answered for the final choice.
class TestRichMenuImageDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    QTemporaryDir m_dir;
    // Becomes null by itself when the dialog is deleted, which cleanup() and
    // closingWhileWorkingLeavesNothingBehind() rely on to tell whether it is still there.
    QPointer<RichMenuImageDialog> m_dialog;

    RichMenuImageDialog *open(const QList<RichMenuArea> &areas = {}, const QString &size = u"large"_s)
    {
        m_dialog = showRichMenuImageDialog(m_window.get(), areas, size);
        return m_dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(1280, 960);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        if (m_dialog)
            delete m_dialog.data();
        // The replacement panel captures locals of its test by reference, so it must not outlive
        // that test.
        setFilePanel({});
        // Work that outlived its dialog ends before the next case.
        QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, kWait);
        QCoreApplication::processEvents();
    }

    void typedPathsAreCleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        const QString home = RichMenuImageDialog::realHome().value_or(u"~"_s);
        // Several steps in one: the blanks around the text go, then the quotes, and the ~ that is
        // now in front is expanded.
        QTest::newRow("quoted, from home") << u"  \"~/Pictures/a b.png\" "_s << home + u"/Pictures/a b.png"_s;
        QTest::newRow("single quotes") << u"'/pics/a.png'"_s << u"/pics/a.png"_s;
        QTest::newRow("file URL") << u"file:///pics/a%20b.png"_s << u"/pics/a b.png"_s;
        QTest::newRow("escaped blank") << u"/pics/a\\ b.png"_s << u"/pics/a b.png"_s;
        QTest::newRow("home alone") << u"~"_s << home;
        QTest::newRow("not a URL") << u"file://[bad/a.png"_s << u"file://[bad/a.png"_s;
        // ~ stands for home only when alone or before a slash; ~pics is an ordinary name.
        QTest::newRow("tilde inside a name") << u"~pics/a.png"_s << u"~pics/a.png"_s;
    }
    void typedPathsAreCleaned()
    {
        QFETCH(QString, typed);
        QFETCH(QString, path);
        QCOMPARE(RichMenuImageDialog::normalizePath(typed), path);
    }

    void theFallbackReaderTakesOfferedFormatsWithinThePixelLimit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Rows with an invalid QSize expect a refusal. 10000 × 6001 is 60,010,000, one line of
        // pixels over the limit of 60,000,000.
        QTest::addColumn<QSize>("size");
        QTest::newRow("WebP") << encodedImage(photoLikeImage(120, 80), "WEBP") << QSize(120, 80);
        QTest::newRow("a format the panel does not offer") << encodedImage(photoLikeImage(120, 80), "BMP") << QSize();
        // Refused from the header alone: the padding behind it is no picture.
        QTest::newRow("above 60,000,000 pixels") << pngHeaderOnly(10000, 6001, 4096) << QSize();
        QTest::newRow("a header over broken data") << pngHeaderOnly(100, 100, 4096) << QSize();
        QTest::newRow("nothing") << QByteArray() << QSize();
    }
    void theFallbackReaderTakesOfferedFormatsWithinThePixelLimit()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const std::optional<RmSource> source = RichMenuImageDialog::decodeWithEngine(bytes);
        QCOMPARE(source.has_value(), size.isValid());
        if (source) {
            QCOMPARE(QSize(source->width(), source->height()), size);
            QCOMPARE(source->format(), u"other"_s);
            QVERIFY(!source->hasAlpha());
        }
    }

    void readFailuresShowUnderThePath_data()
    {
        // The file column is only a key; the test itself makes the matching file, so that each row
        // writes no more than it needs. An empty key leaves the path empty.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing typed") << u""_s << u"請輸入圖片的完整路徑"_s;
        QTest::newRow("missing") << u"missing"_s << u"找不到這個檔案，請確認路徑是否正確"_s;
        QTest::newRow("empty") << u"empty"_s << u"檔案是空的"_s;
        // The one byte too many disappears in the rounding, which is why the message names 80.00
        // MB for a file that is over the cap.
        QTest::newRow("one byte over 80 MiB") << u"huge"_s << u"檔案太大（80.00 MB），請使用 80 MB 以下的圖片"_s;
        QTest::newRow("a folder") << u"folder"_s << u"無法讀取檔案：這是資料夾，不是檔案"_s;
        // Pairs with the row one byte over: at the cap the size is accepted and the file is read,
        // so the failure moves on to the picture format.
        QTest::newRow("exactly 80 MiB is read") << u"cap"_s
                                               << u"無法讀取這個圖片格式。請使用 PNG 或 JPEG（也支援 WebP）；iPhone 的 HEIC 照片請先用「預覽程式」→「檔案」→「輸出…」存成 JPEG。"_s;
        QTest::newRow("not a picture") << u"text"_s
                                       << u"無法讀取這個圖片格式。請使用 PNG 或 JPEG（也支援 WebP）；iPhone 的 HEIC 照片請先用「預覽程式」→「檔案」→「輸出…」存成 JPEG。"_s;
    }
    void readFailuresShowUnderThePath()
    {
        QFETCH(QString, file);
        QFETCH(QString, error);
        QString path;
        if (file == u"missing"_s)
            path = m_dir.filePath(u"missing.png"_s);
        else if (file == u"empty"_s)
            path = writeFile(m_dir, u"empty.png"_s, {});
        else if (file == u"huge"_s)
            path = sizedFile(m_dir, u"huge.png"_s, kRmImageFileCap + 1);
        else if (file == u"cap"_s)
            path = sizedFile(m_dir, u"cap.png"_s, kRmImageFileCap);
        else if (file == u"folder"_s)
            path = m_dir.path();
        else if (file == u"text"_s)
            path = writeFile(m_dir, u"notes.png"_s, "not a picture at all");

        RichMenuImageDialog *d = open();
        QSignalSpy settled(d, &RichMenuImageDialog::settled);
        typePath(d, path);
        QVERIFY(waitSettled(settled));
        QTRY_COMPARE_WITH_TIMEOUT(d->errorText(), error, kWait);
        // After a failure the dialog goes back to its starting state: nothing picked, no busy
        // text, and the main button ready to check another path.
        QVERIFY(!d->picked());
        QTRY_COMPARE_WITH_TIMEOUT(d->busyText(), QString(), kWait);
        QCOMPARE(d->mainButton()->text(), u"檢查圖片"_s);
        QVERIFY(d->mainButton()->isEnabled());
        // The next keystroke clears the failure.
        QTest::keyClick(d->pathField(), Qt::Key_End);
        QTest::keyClicks(d->pathField(), u"x"_s);
        QCOMPARE(d->errorText(), QString());
    }

    // A file with the page's 2500 × 1686 and a small enough size is handed on byte for byte. The
    // 900 × 1024 passed to the sample is what the result text shows as 900 KB.
    void aFileThatFitsIsTakenAsItIsWithoutDecoding()
    {
        // A right header over pixels no decoder could read: only the header is looked at.
        const QByteArray bytes = pngHeaderOnly(2500, 1686, 900 * 1024);
        const QString path = writeFile(m_dir, u"fits.png"_s, bytes);
        RichMenuImageDialog *d = open();
        QSignalSpy settled(d, &RichMenuImageDialog::settled);
        QSignalSpy busy(d, &RichMenuImageDialog::busyChanged);
        // Picked through the open panel.
        FilePanelRequest asked;
        // Takes the place of the system's open panel: it notes the request and answers with the
        // path inside the call itself, so no real panel blocks the test.
        setFilePanel([&](QWidget *, const FilePanelRequest &request, FilePanelCallback done) {
            asked = request;
            done({path});
        });
        QTest::mouseClick(d->browseButton(), Qt::LeftButton);
        QCOMPARE(asked.nameFilters, QStringList{u"圖片 (*.png *.jpg *.jpeg *.webp *.heic *.heif)"_s});
        QVERIFY(waitSettled(settled));
        QCOMPARE(d->pathField()->text(), path);
        QVERIFY(d->picked());
        QCOMPARE(d->picked()->bytes, bytes);
        QCOMPARE(d->picked()->note, QString());
        QCOMPARE(d->resultText(), u"PNG・2500 × 1686・900 KB\n尺寸與大小都符合，直接使用原檔"_s);
        // isVisibleTo() asks about the button within the dialog, whether or not the dialog is on
        // the screen.
        QVERIFY(!d->recropButton()->isVisibleTo(d));
        for (const QList<QVariant> &change : busy)
            QVERIFY(change.at(0).toString() != u"壓縮圖片…"_s);

        QCOMPARE(d->mainButton()->text(), u"使用這張圖"_s);
        QSignalSpy answered(d, &RichMenuImageDialog::answered);
        QTest::mouseClick(d->mainButton(), Qt::LeftButton);
        QCOMPARE(answered.size(), 1);
        const auto picked = answered.at(0).at(0).value<std::optional<PickedRichMenuImage>>();
        QVERIFY(picked);
        QCOMPARE(picked->bytes, bytes);
        QCOMPARE(picked->header.width, 2500);
    }

    void aLargeJpegOfThePagesSizeIsCompressed()
    {
        const QByteArray jpeg = encodedImage(photoLikeImage(2500, 1686, 24), "JPEG", 95);
        // Checks the sample, not the dialog: with a lighter file the case would no longer show
        // that compressing takes place.
        QVERIFY2(jpeg.size() > 2 * 1024 * 1024, qPrintable(QString::number(jpeg.size())));
        const QString path = writeFile(m_dir, u"big.jpg"_s, jpeg);
        RichMenuImageDialog *d = open();
        QSignalSpy settled(d, &RichMenuImageDialog::settled);
        QSignalSpy busy(d, &RichMenuImageDialog::busyChanged);
        typePath(d, path);
        // Read right after Enter with no wait, so the busy text and the locked field must be set
        // by the key press itself, when the reading has only just begun.
        QCOMPARE(d->busyText(), u"讀取圖片…"_s);
        QVERIFY(!d->mainButton()->isEnabled());
        QVERIFY(!d->pathField()->isEnabled());
        QVERIFY(waitSettled(settled));
        QStringList texts;
        for (const QList<QVariant> &change : busy)
            texts << change.at(0).toString();
        QCOMPARE(texts, (QStringList{u"讀取圖片…"_s, u"壓縮圖片…"_s, QString()}));
        QVERIFY2(d->picked(), qPrintable(d->errorText()));
        QCOMPARE(d->picked()->header.mime, u"image/jpeg"_s);
        QVERIFY(d->picked()->bytes.size() <= kRmByteLimit);
        QVERIFY(d->picked()->note.startsWith(u"已自動壓縮："_s));
        QVERIFY(d->resultText().contains(u"已自動壓縮："_s));
        QVERIFY(!d->recropButton()->isVisibleTo(d));
        QVERIFY(!d->cropDialog());
    }

    void aPictureOfAnotherSizeIsCroppedFirst()
    {
        const QString path = writeFile(m_dir, u"photo.png"_s, encodedImage(photoLikeImage(3000, 2000), "PNG"));
        RichMenuImageDialog *d = open({areaAt(0, 0, 1250, 1686), areaAt(1250, 0, 1250, 1686)});
        QSignalSpy settled(d, &RichMenuImageDialog::settled);
        QSignalSpy opened(d, &RichMenuImageDialog::cropOpened);
        typePath(d, path);
        QVERIFY(opened.wait(kWait));
        RichMenuCropDialog *crop = d->cropDialog();
        QVERIFY(crop && crop->isVisible());
        // The largest rectangle of the page's shape inside 3000 × 2000: 2000 × 2500 / 1686 =
        // 2965.6 wide, centred with (3000 - 2965.6) / 2 = 17.2 at the left.
        QCOMPARE(crop->crop().rect().toString(), u"RmRect(17.2, 0.0, 2965.6×2000.0)"_s);
        QCOMPARE(crop->zoomText(), u"100%"_s);

        // Left without a result: the picture waits for its crop.
        QTest::mouseClick(crop->showAllButton(), Qt::LeftButton);
        // To take in the full width the rectangle grows past the picture: 3000 × 1686 / 2500 =
        // 2023.2 high, 11.6 over at the top and at the bottom. Those strips lie outside the
        // picture, where a background has to show.
        QCOMPARE(crop->crop().rect().toString(), u"RmRect(0.0, -11.6, 3000.0×2023.2)"_s);
        QTest::mouseClick(crop->cancelButton(), Qt::LeftButton);
        QVERIFY(waitSettled(settled));
        QCOMPARE(d->cropNotice(), u"圖片尺寸是 3000×2000，需要裁切成 2500 × 1686 才能使用。"_s);
        QCOMPARE(d->mainButton()->text(), u"裁切圖片…"_s);
        QVERIFY(!d->picked());
        QVERIFY(checkLayout(d, u"image-waits-for-crop"_s));

        // Cropped with a black background: picked, with "重新裁切".
        settled.clear();
        QTest::mouseClick(d->mainButton(), Qt::LeftButton);
        // opened is never cleared, so its size counts the crop dialogs so far. The size is checked
        // first because reopening may emit the signal within the click, where wait() would miss
        // it.
        QVERIFY(opened.size() == 2 || opened.wait(kWait));
        crop = d->cropDialog();
        QTest::mouseClick(crop->zoomInButton(), Qt::LeftButton);
        // Copied before applying, because the result has to be compared with what was chosen even
        // when the crop dialog is gone. Zooming in first makes it differ from the starting
        // rectangle.
        const RmRect chosen = crop->crop().rect();
        QTest::mouseClick(crop->backgroundChoice()->segment(1), Qt::LeftButton);
        QCOMPARE(crop->background(), RmBg::Black);
        QTest::mouseClick(crop->applyButton(), Qt::LeftButton);
        QVERIFY(crop->isBusy());
        QVERIFY(waitSettled(settled));
        QVERIFY2(d->picked(), qPrintable(d->errorText()));
        QVERIFY(d->cropRect() == chosen);
        QCOMPARE(d->background(), RmBg::Black);
        QVERIFY(d->recropButton()->isVisibleTo(d));
        QCOMPARE(d->mainButton()->text(), u"使用這張圖"_s);
        QVERIFY(d->picked()->note.startsWith(u"已裁切成 2500×1686"_s));
        QVERIFY(checkLayout(d, u"image-cropped"_s));
        const QByteArray first = d->picked()->bytes;

        // "重新裁切" starts where the last crop ended; leaving it keeps the result.
        settled.clear();
        QTest::mouseClick(d->recropButton(), Qt::LeftButton);
        QVERIFY(opened.size() == 3 || opened.wait(kWait));
        crop = d->cropDialog();
        QCOMPARE(crop->crop().rect().toString(), chosen.toString());
        QCOMPARE(crop->viewport()->height(), RichMenuCropDialog::viewportHeightFor(m_window->height()));
        QCOMPARE(crop->background(), RmBg::Black);
        QTest::mouseClick(crop->cancelButton(), Qt::LeftButton);
        // settled comes on cancel too. In the first round there was nothing to fall back on and
        // the picture went on waiting for its crop; now the earlier result stands.
        QVERIFY(waitSettled(settled));
        QVERIFY(d->picked());
        QCOMPARE(d->picked()->bytes, first);
        QVERIFY(!d->isCropPending());

        // A keystroke in the path forgets the picture and its crop, not the background.
        QTest::keyClicks(d->pathField(), u"x"_s);
        // The picture belongs to the path that was checked, so an edited path drops everything
        // derived from it, down to the decoded source and the preview. The background is the
        // user's choice and does not depend on the file.
        QVERIFY(!d->picked());
        QVERIFY(!d->cropRect());
        QVERIFY(!d->holdsSource());
        QVERIFY(!d->holdsPreview());
        QCOMPARE(d->background(), RmBg::Black);
        QCOMPARE(d->mainButton()->text(), u"檢查圖片"_s);
    }

    void closingWhileWorkingLeavesNothingBehind_data()
    {
        QTest::addColumn<bool>("compressing");
        QTest::newRow("while decoding") << false;
        QTest::newRow("while compressing") << true;
    }
    void closingWhileWorkingLeavesNothingBehind()
    {
        QFETCH(bool, compressing);
        // Of the page's size but heavy, so the work goes through both stages, decoding and
        // compressing, without stopping for a crop.
        const QString path = writeFile(m_dir, u"work.jpg"_s, encodedImage(photoLikeImage(2500, 1686, 24), "JPEG", 95));
        RichMenuImageDialog *d = open();
        QSignalSpy busy(d, &RichMenuImageDialog::busyChanged);
        QSignalSpy answered(d, &RichMenuImageDialog::answered);
        QSignalSpy settled(d, &RichMenuImageDialog::settled);
        typePath(d, path);
        // The second condition ends the wait if the work finished before the stage was seen; the
        // next check then fails at once instead of after a minute.
        if (compressing)
            QTRY_VERIFY_WITH_TIMEOUT(d->busyText() == u"壓縮圖片…"_s || !settled.isEmpty(), kWait);
        QVERIFY(settled.isEmpty());
        // The frame's close button stays usable while the dialog works.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent() delivers Escape to the dialog directly and returns when it is handled, so
        // the empty answer must be there at once, without waiting for the worker.
        QApplication::sendEvent(d, &escape);
        QCOMPARE(answered.size(), 1);
        QVERIFY(!answered.at(0).at(0).value<std::optional<PickedRichMenuImage>>());
        QTRY_VERIFY_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount() == 0, kWait);
        // The dialog is deleted after it has answered. From here on d points to nothing, so only
        // m_dialog and the spies may be used.
        QTRY_VERIFY(!m_dialog);
        // The worker's late result must not be reported by a dialog that has closed.
        QVERIFY(settled.isEmpty());
    }
};

QTEST_MAIN(TestRichMenuImageDialog)
#include "tst_richmenu_image_dialog.moc"
