/*
 * Lets the user pick a picture for a menu page and turns it into bytes of the required dimensions.
 * A path from the file panel or the text field goes through read() to readFile(), which loads it
 * on a worker, and on to process(), which takes a fitting file as it is, opens the crop dialog for
 * wrong dimensions, or compresses. Success ends in finish(), which sets m_picked, the value the
 * main button accepts with. The coroutines remember m_seq and stop after a wait once gone() says
 * the dialog was closed, answered or moved on to another file. Widget states are derived from the
 * members by refresh(), and m_once keeps the answer to a single one.
 */
#include "widgets/richmenu/richmenu_image_dialog.h"

#include "core/paths.h"
#include "core/task_util.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/enter_keys.h"
#include "widgets/common/file_panels.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_crop_dialog.h"

#include <QBuffer>
#include <cstring>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// In logical pixels. The height follows from the menu's proportions in the constructor.
constexpr int kThumbWidth = 200;

// The free functions here have no tr() of their own; going through the dialog's keeps their texts
// in its translation context.
QString tr(const char *text) { return RichMenuImageDialog::tr(text); }

// The texts that name the desktop: macOS's own words there, the Linux ones elsewhere.
QString deniedText()
{
#ifdef Q_OS_MACOS
    return tr("macOS 沒有允許 App 讀取這個位置。請先把圖片移到「下載項目」資料夾，再貼上新的路徑。");
#else
    return tr("系統沒有允許 App 讀取這個位置。請先把圖片移到「下載項目」資料夾，再貼上新的路徑。");
#endif
}

QString tipText()
{
#ifdef Q_OS_MACOS
    return tr("建議用「選擇檔案…」。也可以在 Finder 選取檔案後按 ⌥⌘C（Option＋Command＋C）拷貝路徑貼到這裡；貼路徑時若無法讀取，請先把圖片放到「下載項目」資料夾。");
#else
    return tr("建議用「選擇檔案…」。也可以在檔案管理員選取檔案後按 Ctrl＋C 拷貝，再貼到這裡；貼路徑時若無法讀取，請先把圖片放到「下載項目」資料夾。");
#endif
}

QString hintText()
{
#ifdef Q_OS_MACOS
    return tr("/Users/你的名字/Downloads/menu.png");
#else
    return tr("/home/你的名字/Downloads/menu.png");
#endif
}

// The file as read, or the text of why it was not.
struct ReadOutcome {
    RmInput input;
    QString error;
};

// On the worker: a regular file within the cap. One that could go out as it is (1 MiB at most) is
// read whole; a larger one is decoded where it lies, a piece at a time, and never held whole beside
// its decoded rows.
ReadOutcome readPicture(const QString &path)
{
    // Asked first so that a mistyped path gets its own message and not the general one for
    // unreadable files.
    if (!QFileInfo::exists(path))
        return {{}, tr("找不到這個檔案，請確認路徑是否正確")};
    // The small limit is the one for files that could be used unchanged; only those come back as
    // bytes in memory.
    CappedFile file = readCappedFile(path, kRmByteLimit);
    if (!file.error)
        return {RmInput(std::move(file.bytes)), {}};
    // tooLarge means only that the file is over the small limit. A 5 MB picture lands here, is
    // under kRmImageFileCap and is opened by its path; one over that cap is refused with its size
    // in the message.
    switch (*file.error) {
    case CappedFile::Error::tooLarge:
        if (file.size > kRmImageFileCap)
            return {{}, tr("檔案太大（%1），請使用 80 MB 以下的圖片").arg(fmtBytes(file.size))};
        // Checked before opening, so that a missing permission gets the text that tells the user
        // where to move the file.
        if (!QFileInfo(path).isReadable())
            return {{}, deniedText()};
        try {
            return {RmInput::openFile(path), {}};
        } catch (const RmImageException &e) {
            // The exception ends here as a text, so readFile() has a single kind of failure to
            // handle.
            return {{}, e.message};
        }
    case CappedFile::Error::empty:
        return {{}, tr("檔案是空的")};
    case CappedFile::Error::unreadable:
        break;
    }
    // A refusal by the system gets the advice on moving the file; other failures show the reason,
    // if the read gave one.
    if (file.denied)
        return {{}, deniedText()};
    return {{}, file.reason.isEmpty() ? tr("無法讀取檔案") : tr("無法讀取檔案：") + file.reason};
}

// On the worker: the picked file at the thumbnail's size.
QImage thumbnailOf(const QByteArray &bytes, QSize size)
{
    // The reader gets the target size before it reads, so the image comes back already scaled. If
    // the bytes cannot be decoded the result is a null image, which makeThumbnail() checks for.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(size);
    return reader.read();
}

// A displayable image over the preview's pixels, sharing them.
QImage toUiImage(int width, int height, const QByteArray &rgba)
{
    // QImage trusts the size it is given, so a shorter buffer would be read past its end: 100 × 50
    // needs 20000 bytes. The cast comes before the multiplications so that they are not done in
    // int.
    if (width < 1 || height < 1 || rgba.size() < qsizetype(width) * height * 4)
        return {};
    // QImage does not own memory passed to it. The heap copy shares the pixels of rgba and keeps
    // them alive until the cleanup function deletes it, which happens when the last QImage using
    // this data goes.
    auto *held = new QByteArray(rgba);
    return QImage(reinterpret_cast<const uchar *>(held->constData()), width, height, width * 4,
                  QImage::Format_RGBA8888, [](void *p) { delete static_cast<QByteArray *>(p); }, held);
}

KitText *bodyText(const QString &text, TextRole role, const QString &name = {})
{
    auto *label = new KitText(text, textStyle(role));
    label->setObjectName(name);
    // Error texts and file reasons go through here, so they are shown literally and never read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The card of the prepared picture: sunken surface, divider border, rounded corners.
class ResultCard final : public QWidget {
public:
    ResultCard() { setObjectName(u"rmImageResultCard"_s); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colours are looked up on each paint, so a repaint after a theme change uses the new
        // ones.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme &t = currentTheme();
        p.setPen(QPen(t.tokens.border, 1));
        p.setBrush(t.tokens.subtleFill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// Runs as an argument to the base class constructor, before the dialog's members exist, so it
// cannot store its widgets in them. The object names are the link: the constructor looks each part
// up by name, and a name changed only here would leave a null pointer there.
QWidget *imageBody()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(bodyText(tr("支援 PNG、JPEG、WebP。尺寸不符會先開啟裁切工具，超過 1 MB 自動壓縮。"), TextRole::bodyMedium));
    QPushButton *browse = tonalButton(tr("選擇檔案…"));
    browse->setObjectName(u"rmImageBrowse"_s);
    browse->setIcon(lineIcon(Icon::documentFile));
    column->addWidget(browse, 0, Qt::AlignLeft);
    auto *caption = new KitText(tr("或貼上檔案路徑："), textStyle(TextRole::labelMedium));
    column->addWidget(caption);

    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(6);
    auto *path = new QLineEdit;
    path->setObjectName(u"rmImagePath"_s);
    path->setPlaceholderText(hintText());
    path->setAccessibleName(tr("圖片檔案路徑"));
    path->addAction(lineIcon(Icon::documentFile), QLineEdit::LeadingPosition);
    caption->setBuddy(path);
    pathRow->addWidget(path, 1);
    QToolButton *check = iconButton(lineIcon(Icon::arrowForward), tr("檢查圖片"));
    check->setObjectName(u"rmImageCheck"_s);
    pathRow->addWidget(check);
    column->addLayout(pathRow);
    KitText *error = bodyText(QString(), TextRole::bodySmall, u"rmImageError"_s);
    error->setMaxLines(4);
    error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    error->hide();
    column->addWidget(error);

    auto *tip = new AsideTip(lineIcon(Icon::lightbulb), tipText());
    tip->setObjectName(u"rmImageTip"_s);
    column->addWidget(tip);

    auto *progress = new QProgressBar;
    progress->setObjectName(u"rmImageProgress"_s);
    // A range from 0 to 0 makes the bar a moving busy indicator, as the steps report no
    // percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    progress->hide();
    column->addWidget(progress);
    KitText *busy = bodyText(QString(), TextRole::bodySmall, u"rmImageBusy"_s);
    busy->hide();
    column->addWidget(busy);

    auto *callout = new Callout(QString(), StatusTone::info);
    callout->setObjectName(u"rmImageCropCallout"_s);
    callout->setIcon(lineIcon(Icon::image, [] { return toneSolid(StatusTone::info); }));
    QPushButton *cropNow = textButton(tr("裁切圖片…"));
    cropNow->setObjectName(u"rmImageCropNow"_s);
    callout->setTrailing(cropNow);
    callout->hide();
    column->addWidget(callout);

    auto *card = new ResultCard;
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 12, 12, 12);
    cardRow->setSpacing(12);
    auto *thumb = new QLabel;
    thumb->setObjectName(u"rmImageThumb"_s);
    cardRow->addWidget(thumb, 0, Qt::AlignTop);
    auto *side = new QVBoxLayout;
    side->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto *ok = new QLabel;
    ok->setPixmap(lineIcon(Icon::checkCircle, [] { return currentTheme().tokens.success; }).pixmap(18, 18));
    titleRow->addWidget(ok);
    KitText *title = bodyText(QString(), TextRole::titleSmall, u"rmImageResultTitle"_s);
    title->setTextStyle(textStyle(TextRole::titleSmall).withWeight(700));
    titleRow->addWidget(title, 1);
    side->addLayout(titleRow);
    KitText *notes = bodyText(QString(), TextRole::bodySmall, u"rmImageResultNotes"_s);
    notes->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    side->addWidget(notes);
    QPushButton *recrop = textButton(tr("重新裁切"));
    recrop->setObjectName(u"rmImageRecrop"_s);
    recrop->setIcon(lineIcon(Icon::image));
    side->addWidget(recrop, 0, Qt::AlignLeft);
    side->addStretch(1);
    cardRow->addLayout(side, 1);
    // The error, progress, busy text, callout and card all start hidden; refresh() shows them when
    // the members call for it.
    card->hide();
    column->addWidget(card);
    return content;
}

QPixmap roundedThumb(const QImage &image, QSize size, qreal dpr)
{
    // The pixmap is made in device pixels but painted in logical ones: at a ratio of 2, a size of
    // 200 × 100 gets 400 × 200 pixels and stays sharp.
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, and the clip below leaves the corners unpainted, so
    // they have to be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 6, 6);
    p.setClipPath(clip);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image);
    return pixmap;
}

} // namespace

// The size string fixes the height. A picture fits when it is exactly kRichMenuWidth × m_height,
// which process() and refresh() both test.
RichMenuImageDialog::RichMenuImageDialog(const QList<RichMenuArea> &areas, const QString &size, QWidget *parent)
    : AppDialog(tr("上傳背景圖"), lineIcon(Icon::image), imageBody(), parent), m_areas(areas), m_size(size),
      m_height(richMenuHeight(size))
{
    // The dialog deletes itself after closing, so code that keeps a pointer to it across a wait
    // needs a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(600);
    setScrollable(true);
    setShowClose(true);
    setSubtitle(richMenuSizeLabel(size) + u"・"_s + tr("%1 × %2 像素").arg(kRichMenuWidth).arg(m_height));
    m_path = findChild<QLineEdit *>(u"rmImagePath"_s);
    m_check = findChild<QToolButton *>(u"rmImageCheck"_s);
    m_browse = findChild<QPushButton *>(u"rmImageBrowse"_s);
    m_progress = findChild<QProgressBar *>(u"rmImageProgress"_s);
    m_busy = findChild<KitText *>(u"rmImageBusy"_s);
    m_error = findChild<KitText *>(u"rmImageError"_s);
    m_tip = findChild<QWidget *>(u"rmImageTip"_s);
    m_cropCallout = findChild<Callout *>(u"rmImageCropCallout"_s);
    m_card = findChild<QWidget *>(u"rmImageResultCard"_s);
    m_thumb = findChild<QLabel *>(u"rmImageThumb"_s);
    m_resultTitle = findChild<KitText *>(u"rmImageResultTitle"_s);
    m_resultNotes = findChild<KitText *>(u"rmImageResultNotes"_s);
    m_recrop = findChild<QPushButton *>(u"rmImageRecrop"_s);
    // Scales the menu's proportions to the thumbnail's width: a menu half as high as it is wide
    // gives 200 × 100. The size is fixed now, so the card does not jump when the picture arrives.
    m_thumb->setFixedSize(kThumbWidth, int(std::lround(double(kThumbWidth) * m_height / kRichMenuWidth)));

    m_cancel = textButton(tr("取消"), this);
    m_main = filledButton(tr("檢查圖片"), this);
    m_main->setObjectName(u"rmImageMain"_s);
    m_main->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // One button with three jobs, tested in the same order in which refresh() chooses its label:
    // use the finished picture, open the waiting crop, or read the path. The two places must
    // change together, or the button would do something other than it says.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (!m_busyText.isEmpty())
            return;
        if (m_picked) {
            // Has to be set before accept(), because accept() runs done(), which settles the
            // answer and emits it.
            m_once.chosen = m_picked;
            accept();
        } else if (m_cropPending && m_source) {
            startCrop();
        } else {
            read();
        }
    });
    connect(m_browse, &QPushButton::clicked, this, &RichMenuImageDialog::browse);
    connect(m_check, &QToolButton::clicked, this, &RichMenuImageDialog::read);
    // Enter in the path checks it; the dialog's default button does not run a second read.
    setOwnsEnter(m_path);
    connect(m_path, &QLineEdit::returnPressed, this, &RichMenuImageDialog::read);
    // A result belongs to the path it was read from, so editing the path drops it together with
    // any error. The condition skips the reset when there is nothing to drop, as in ordinary
    // typing into a fresh dialog.
    connect(m_path, &QLineEdit::textChanged, this, [this] {
        if (m_busyText.isEmpty() && (m_picked || !m_errorText.isEmpty() || m_source))
            resetPicked();
    });
    connect(m_recrop, &QPushButton::clicked, this, &RichMenuImageDialog::startCrop);
    connect(findChild<QPushButton *>(u"rmImageCropNow"_s), &QPushButton::clicked, this, &RichMenuImageDialog::startCrop);
    setActions({m_cancel, m_main});
    refresh();
}

// Covers a dialog destroyed without done(), for example together with its parent: whoever waits
// for the answer still gets one. After a normal close the answer is already settled and nothing is
// emitted.
RichMenuImageDialog::~RichMenuImageDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

QString RichMenuImageDialog::normalizePath(const QString &typed)
{
    QString text = typed.trimmed();
    // Strips one pair of matching quotes, as copied from a terminal. The length check matters for
    // a lone quote, which both starts and ends the text.
    if (text.size() >= 2 && ((text.startsWith(u'"') && text.endsWith(u'"')) || (text.startsWith(u'\'') && text.endsWith(u'\''))))
        text = text.mid(1, text.size() - 2);
    if (text.startsWith(u"file://"_s)) {
        // Only what is a local file by its URL becomes a path; anything else stays as typed.
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            text = url.toLocalFile();
    }
    text.replace(u"\\ "_s, u" "_s);
    // Only the user's own home is expanded. With the home /home/u, "~/a.png" drops the tilde and
    // becomes "/home/u/a.png"; "~other/a.png" stays as typed, and so does everything when no home
    // is known.
    if (text == u"~"_s || text.startsWith(u"~/"_s)) {
        if (const std::optional<QString> home = realHome())
            text = *home + text.mid(1);
    }
    return text;
}

std::optional<QString> RichMenuImageDialog::realHome()
{
    const QString home = userHome();
    // An empty home has to count as none: put in place of the tilde, it would turn "~/a.png" into
    // "/a.png".
    if (home.isEmpty())
        return std::nullopt;
    return home;
}

// The second way to decode, used by process() when the first one gave no picture. It runs on a
// worker and uses only its argument, no member of the dialog. Every failure is an empty result
// without a reason, because the caller keeps the message of the first attempt.
std::optional<RmSource> RichMenuImageDialog::decodeWithEngine(const RmInput &input)
{
    if (input.isEmpty())
        return std::nullopt;
    RmInputDevice device(input);
    if (!device.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&device);
    // The formats the open panel offers, and only where a reader for them is installed.
    static const QList<QByteArray> offered = {"png", "jpeg", "jpg", "webp", "heic", "heif"};
    // The reader has a device and no file name, so the format comes from the content: a PNG named
    // .jpg is still recognised as PNG.
    if (!offered.contains(reader.format().toLower()))
        return std::nullopt;
    // The dimensions are asked for before decoding, so an oversized picture is refused before its
    // pixels take up memory. The product is 64 bits wide: 60000 × 60000 is 3.6 billion, more than
    // an int holds.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kRmMaxPixels)
        return std::nullopt;
    // Enough for the largest picture allowed at 4 bytes a pixel, and no more.
    reader.setAllocationLimit(int(kRmMaxPixels * 4 / (1024 * 1024)) + 1);
    // Applies the orientation stored in the file, which can swap width and height. That is why the
    // code below takes the dimensions from the decoded image and not from size.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // Half a file (one that shrank while read) is not the file's picture.
    if (input.readFailed() || image.isNull() || qint64(image.width()) * image.height() > kRmMaxPixels)
        return std::nullopt;
    // This format has the bytes in the order R, G, B, A on every platform, as the buffer below
    // needs them.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return std::nullopt;
    // The target rows are packed at exactly 4 bytes a pixel. Copying through constScanLine() row
    // by row makes no assumption about the image's own stride, and since every row is written the
    // buffer can start uninitialized.
    QByteArray rgba(qsizetype(image.width()) * image.height() * 4, Qt::Uninitialized);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(rgba.data() + qsizetype(y) * image.width() * 4, image.constScanLine(y), size_t(image.width()) * 4);
    try {
        return rmSourceFromRgba(image.width(), image.height(), std::move(rgba));
    } catch (...) {
        return std::nullopt;
    }
}

QString RichMenuImageDialog::errorText() const { return m_errorText; }

QString RichMenuImageDialog::cropNotice() const
{
    // isHidden() looks at the widget's own flag and not at whether it is on screen, so this also
    // works before the dialog is shown. refresh() has to show the callout before it asks for this
    // text, or it would get an empty one.
    if (m_cropCallout->isHidden() || !m_source)
        return {};
    return tr("圖片尺寸是 %1×%2，需要裁切成 %3 × %4 才能使用。")
        .arg(m_source->width())
        .arg(m_source->height())
        .arg(kRichMenuWidth)
        .arg(m_height);
}

QString RichMenuImageDialog::resultText() const
{
    // Like cropNotice(), the text exists only while its part of the dialog is switched on.
    if (m_card->isHidden())
        return {};
    return m_resultTitle->text() + u"\n"_s + m_resultNotes->text();
}

void RichMenuImageDialog::browse()
{
    FilePanelRequest request;
    request.mode = FilePanelRequest::Mode::openOne;
    request.acceptLabel = tr("選擇");
    request.nameFilters = {tr("圖片") + u" (*.png *.jpg *.jpeg *.webp *.heic *.heif)"_s};
    QPointer<RichMenuImageDialog> self(this);
    showFilePanel(this, request, [self](QStringList paths) {
        // The panel answers later, when the dialog may be deleted, answered or busy with another
        // file. An empty list means that nothing was chosen.
        if (!self || self->m_once.isAnswered() || paths.isEmpty() || !self->m_busyText.isEmpty())
            return;
        // Setting a different text runs the textChanged handler, which drops the previous result
        // before read() starts on the new path.
        self->m_path->setText(paths.first());
        self->read();
    });
}

bool RichMenuImageDialog::gone(const QPointer<RichMenuImageDialog> &self, int seq)
{
    // The pointer is tested first because the other two conditions go through it. A coroutine that
    // started at number 3 is stale as soon as resetPicked() makes it 4, even though the dialog is
    // still open.
    return !self || self->m_once.isAnswered() || seq != self->m_seq;
}

void RichMenuImageDialog::resetPicked()
{
    // The new number makes work still running for the old file stop at its next check. It must
    // change before new work starts, since each coroutine takes the number it finds. m_bg is not
    // cleared, so the crop of the next file starts with the last value.
    ++m_seq;
    m_picked.reset();
    m_result.reset();
    m_errorText.clear();
    m_bytes.clear();
    m_source.reset();
    m_cropRect.reset();
    m_preview = QImage();
    m_cropPending = false;
    m_thumb->clear();
    refresh();
}

void RichMenuImageDialog::setBusy(const QString &text)
{
    // An empty text means not busy; the other methods use m_busyText as their busy flag. Listeners
    // hear of real changes only, while the widgets are refreshed in any case.
    const bool changed = text != m_busyText;
    m_busyText = text;
    refresh();
    if (changed)
        Q_EMIT busyChanged(text);
}

void RichMenuImageDialog::fail(const QString &text)
{
    // Busy ends first so that the controls work again. That already refreshes the dialog, but
    // without the error, hence the second refresh() below. settled comes last, when the dialog
    // shows its final state.
    setBusy(QString());
    m_errorText = text;
    refresh();
    Q_EMIT settled();
}

void RichMenuImageDialog::finish(const RmPrepResult &result)
{
    setBusy(QString());
    m_errorText.clear();
    m_cropPending = false;
    m_result = result;
    // From here on the main button accepts. m_source stays as it is, so a picture that needed
    // cropping can be cropped again.
    m_picked = PickedRichMenuImage{result.bytes, result.header(), result.info.note()};
    // Removes the earlier picture at once, so it does not stand beside the new result's text while
    // the new thumbnail is made.
    m_thumb->clear();
    refresh();
    // The thumbnail arrives on its own: settled does not wait for it, and the result can be used
    // before it shows.
    startDetached(makeThumbnail(result.bytes), "rich-menu picture thumbnail");
    Q_EMIT settled();
}

// Derives the whole look of the dialog from its members and changes none of the picture's data, so
// it can be called after any change, and more than once.
void RichMenuImageDialog::refresh()
{
    const bool busy = !m_busyText.isEmpty();
    m_progress->setVisible(busy);
    m_busy->setText(m_busyText);
    m_busy->setVisible(busy);
    m_error->setText(m_errorText);
    m_error->setVisible(!m_errorText.isEmpty());
    // Cancel is disabled as well while work runs. The casts give the list a single element type.
    for (QWidget *w : {static_cast<QWidget *>(m_browse), static_cast<QWidget *>(m_path), static_cast<QWidget *>(m_check),
                       static_cast<QWidget *>(m_recrop), static_cast<QWidget *>(m_main), static_cast<QWidget *>(m_cancel)})
        w->setEnabled(!busy);
    m_tip->setVisible(!m_picked && !m_source);

    // A finished picture outranks a waiting crop, so the callout and the card are never shown
    // together.
    const bool waitsForCrop = m_cropPending && m_source && !m_picked;
    m_cropCallout->setVisible(waitsForCrop);
    if (waitsForCrop)
        m_cropCallout->setMessage(cropNotice());

    if (m_picked) {
        const ImageHeader &h = m_picked->header;
        m_resultTitle->setText((h.mime == u"image/png"_s ? u"PNG"_s : u"JPEG"_s) + u"・"_s
                               + u"%1 × %2"_s.arg(h.width).arg(h.height) + u"・"_s + fmtBytes(m_picked->bytes.size()));
        const QStringList notes = m_result ? m_result->info.notes() : QStringList();
        // No notes means nothing was done to the file, and the text says so.
        m_resultNotes->setText(notes.isEmpty() ? tr("尺寸與大小都符合，直接使用原檔") : notes.join(u'\n'));
    }
    m_card->setVisible(m_picked.has_value());
    // Cropping again makes sense only when the source had other dimensions. A file taken as it is
    // was never decoded and has no m_source, so it gets no such button.
    const bool needsCrop = m_source && (m_source->width() != kRichMenuWidth || m_source->height() != m_height);
    m_recrop->setVisible(m_picked && needsCrop);

    if (m_picked) {
        m_main->setText(tr("使用這張圖"));
        m_main->setIcon(lineIcon(Icon::arrowOutward, [] { return currentScheme().onPrimary; }));
    } else if (waitsForCrop) {
        m_main->setText(tr("裁切圖片…"));
        m_main->setIcon(lineIcon(Icon::image, [] { return currentScheme().onPrimary; }));
    } else {
        m_main->setText(tr("檢查圖片"));
        m_main->setIcon(lineIcon(Icon::search, [] { return currentScheme().onPrimary; }));
    }
}

void RichMenuImageDialog::read()
{
    // The button, Enter in the path and the file panel all lead here; the check lets only one read
    // run at a time.
    if (!m_busyText.isEmpty() || m_once.isAnswered())
        return;
    const QString path = normalizePath(m_path->text());
    // Nothing to read: the message is set directly, without a worker and without a busy phase.
    if (path.isEmpty()) {
        m_errorText = tr("請輸入圖片的完整路徑");
        refresh();
        Q_EMIT settled();
        return;
    }
    // Must come before readFile(), which takes m_seq as its own number; a reset after that would
    // make the new read stale at once.
    resetPicked();
    setBusy(tr("讀取圖片…"));
    startDetached(readFile(path), "rich-menu picture");
}

// The path is taken by value because the coroutine outlives the call: a reference to the caller's
// local string would dangle after the first wait.
QCoro::Task<void> RichMenuImageDialog::readFile(QString path)
{
    QPointer<RichMenuImageDialog> self(this);
    const int seq = m_seq;
    ReadOutcome read = co_await QtConcurrent::run(readPicture, path);
    // Comes before any use of a member, since the dialog may have been deleted during the wait.
    if (gone(self, seq))
        co_return;
    if (!read.error.isEmpty() || read.input.isEmpty()) {
        fail(read.error.isEmpty() ? tr("無法讀取檔案") : read.error);
        co_return;
    }
    co_await process(std::move(read.input));
}

QCoro::Task<void> RichMenuImageDialog::process(RmInput input)
{
    QPointer<RichMenuImageDialog> self(this);
    const int seq = m_seq;
    if (input.isEmpty()) {
        fail(tr("檔案是空的"));
        co_return;
    }
    // Only a file read whole can go out as it is (a larger one never could).
    const QByteArray bytes = input.inMemory() ? input.bytes() : QByteArray();
    // A file that already fits: taken as it is, nothing decoded.
    if (!bytes.isEmpty() && rmPassesThrough(bytes, m_height)) {
        try {
            finish(prepareRichMenuImage(bytes, m_height));
        } catch (const RmImageException &e) {
            fail(e.message);
        }
        co_return;
    }

    std::optional<RmDecoded> decoded;
    QString failure;
    // Failures are only noted here. fail() touches the dialog, so it has to wait until gone() has
    // been asked.
    try {
        decoded = co_await decodeRichMenuSourceAsync(input);
    } catch (const RmImageException &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = tr("無法讀取圖片：") + QString::fromUtf8(e.what());
    }
    if (gone(self, seq))
        co_return;
    if (!decoded) {
        // Only reached when the first decoder gave nothing. If this one and its preview both work,
        // the noted failure is cleared and the picture counts as decoded.
        std::optional<RmSource> engine = co_await QtConcurrent::run(&RichMenuImageDialog::decodeWithEngine, input);
        if (gone(self, seq))
            co_return;
        if (engine) {
            try {
                decoded = co_await rmPreviewAsync(std::move(*engine));
                failure.clear();
            } catch (...) {
                // The first failure stays the one shown.
            }
            if (gone(self, seq))
                co_return;
        }
    }
    if (!decoded) {
        fail(failure.isEmpty() ? tr("無法讀取這個圖片格式") : failure);
        co_return;
    }
    // The members are filled only now, after a successful decode that is still current, so a
    // failed file leaves none of them half set.
    m_bytes = bytes;
    m_preview = toUiImage(decoded->previewWidth, decoded->previewHeight, decoded->previewRgba);
    m_source = std::move(decoded->source);
    // Drops what is left of the decoded result. The preview's pixels stay alive through the
    // reference that m_preview holds.
    decoded.reset();

    // One pixel off in either direction leads to the crop. Busy ends first, so the controls are
    // usable again if the user cancels the crop dialog.
    if (m_source->width() != kRichMenuWidth || m_source->height() != m_height) {
        setBusy(QString());
        co_await openCrop();
        co_return;
    }
    setBusy(tr("壓縮圖片…"));
    std::optional<RmPrepResult> result;
    try {
        // A copy for the length of the wait: closing the dialog clears m_source while the work may
        // still be running.
        const RmSource source = *m_source;
        // Stays empty for a large file that was read in pieces, as its bytes were never held
        // whole.
        std::optional<QByteArray> original;
        if (!bytes.isEmpty())
            original = bytes;
        result = co_await prepareRichMenuSourceAsync(source, m_height, original);
    } catch (const RmImageException &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = tr("處理圖片時發生錯誤：") + QString::fromUtf8(e.what());
    }
    if (gone(self, seq))
        co_return;
    if (result)
        finish(*result);
    else
        fail(failure);
}

void RichMenuImageDialog::startCrop()
{
    // Keeps a second click from opening another crop dialog over the first.
    if (!m_busyText.isEmpty() || m_cropDialog)
        return;
    startDetached(openCrop(), "rich-menu crop");
}

QCoro::Task<void> RichMenuImageDialog::openCrop()
{
    if (!m_source || m_preview.isNull() || m_cropDialog)
        co_return;
    QPointer<RichMenuImageDialog> self(this);
    const int seq = m_seq;
    // The rectangle and m_bg of the last accepted crop go in again, so cropping the same picture
    // once more continues from there.
    m_cropDialog = showRichMenuCropDialog(this, *m_source, m_preview, m_size, m_bytes, m_areas, m_cropRect, m_bg);
    Q_EMIT cropOpened(m_cropDialog);
    std::optional<RmCropOutcome> outcome = co_await answerOf(m_cropDialog.data());
    if (gone(self, seq))
        co_return;
    if (!outcome) {
        // A new picture waits for its crop; an earlier result stays as it was.
        m_cropPending = !m_picked;
        refresh();
        Q_EMIT settled();
        co_return;
    }
    // Remembered only for an accepted crop; a cancelled one has returned above.
    m_cropRect = outcome->rect;
    m_bg = outcome->bg;
    finish(outcome->result);
}

QCoro::Task<void> RichMenuImageDialog::makeThumbnail(QByteArray bytes)
{
    QPointer<RichMenuImageDialog> self(this);
    const int seq = m_seq;
    // Everything that needs the widget is read before the wait, and the worker gets plain values
    // only.
    const qreal dpr = devicePixelRatioF();
    const QSize size = m_thumb->size();
    const QSize scaled = size * dpr;
    QImage image = co_await QtConcurrent::run(thumbnailOf, bytes, scaled);
    // If a second crop was accepted meanwhile, its own finish() starts another thumbnail. A null
    // image just leaves the place empty; the result itself stays usable.
    if (gone(self, seq) || image.isNull())
        co_return;
    m_thumb->setPixmap(roundedThumb(image, size, dpr));
}

void RichMenuImageDialog::done(int result)
{
    // Settling first makes gone() true, so work still running stops at its next check. The value
    // is true only for the first call, which keeps a repeated done() from answering twice.
    const bool first = m_once.settle();
    // Nothing is kept once the dialog closes.
    m_preview = QImage();
    m_source.reset();
    m_bytes.clear();
    AppDialog::done(result);
    // Sent after the base class has closed the dialog, so a listener finds it closed. The members
    // are still valid here, because delete-on-close takes effect later, from the event loop.
    if (first)
        Q_EMIT answered(m_once.answer());
}

// open() returns at once, so the caller gets a dialog that is still waiting for the user. The
// dialog deletes itself when it closes, and the caller must not delete it.
RichMenuImageDialog *showRichMenuImageDialog(QWidget *context, const QList<RichMenuArea> &areas, const QString &size)
{
    auto *dialog = new RichMenuImageDialog(areas, size, dialogParentOf(context));
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<PickedRichMenuImage>> answerOf(RichMenuImageDialog *dialog)
{
    // The wait depends on answered being emitted both when the dialog closes and when it is
    // destroyed unanswered; done() and the destructor cover these two cases.
    co_return co_await AnswerAwaiter<RichMenuImageDialog, std::optional<PickedRichMenuImage>>(dialog);
}

} // namespace tovalia

#include "moc_richmenu_image_dialog.cpp"
