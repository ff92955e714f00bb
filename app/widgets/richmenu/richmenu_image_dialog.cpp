#include "widgets/richmenu/richmenu_image_dialog.h"

#include "core/task_util.h"
#include "models/richmenu/image_prep.h"
#include "theme/theme_manager.h"
#include "widgets/common/file_panels.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

KitText *errorLine(const QString &name)
{
    auto *text = new KitText(QString(), textStyle(TextRole::bodySmall));
    text->setObjectName(name);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMaxLines(4);
    text->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    text->hide();
    return text;
}

QWidget *imageBody()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *intro = new KitText(RichMenuImageDialog::tr("支援 PNG、JPEG、WebP。尺寸不符會先裁切成選單的比例，超過 1 MB 自動壓縮。"),
                              textStyle(TextRole::bodyMedium));
    intro->setWordWrap(true);
    column->addWidget(intro);
    QPushButton *browse = tonalButton(RichMenuImageDialog::tr("選擇檔案…"));
    browse->setObjectName(u"rmImageBrowse"_s);
    browse->setIcon(lineIcon(Icon::documentFile));
    column->addWidget(browse, 0, Qt::AlignLeft);
    auto *caption = new KitText(RichMenuImageDialog::tr("或貼上檔案路徑："), textStyle(TextRole::labelMedium));
    column->addWidget(caption);
    auto *path = new QLineEdit;
    path->setObjectName(u"rmImagePath"_s);
    path->setPlaceholderText(RichMenuImageDialog::tr("/Users/你的名字/Downloads/menu.png"));
    path->setAccessibleName(RichMenuImageDialog::tr("圖片檔案路徑"));
    caption->setBuddy(path);
    column->addWidget(path);
    column->addWidget(errorLine(u"rmImageError"_s));
    auto *tip = new KitText(RichMenuImageDialog::tr("建議用「選擇檔案…」。也可以拷貝圖片的完整路徑貼到這裡。"),
                            textStyle(TextRole::bodySmall));
    tip->setObjectName(u"rmImageTip"_s);
    tip->setWordWrap(true);
    tip->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(tip);
    auto *progress = new QProgressBar;
    progress->setObjectName(u"rmImageProgress"_s);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    progress->hide();
    column->addWidget(progress);
    auto *busy = new KitText(QString(), textStyle(TextRole::bodySmall));
    busy->setObjectName(u"rmImageBusy"_s);
    busy->hide();
    column->addWidget(busy);
    auto *result = new KitText(QString(), textStyle(TextRole::bodyMedium));
    result->setObjectName(u"rmImageResult"_s);
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->hide();
    column->addWidget(result);
    return content;
}

// A typed path as the file system knows it: blanks around it gone, "~" for the home folder.
QString cleanPath(QString text)
{
    text = text.trimmed();
    if (text.size() >= 2 && ((text.startsWith(u'"') && text.endsWith(u'"')) || (text.startsWith(u'\'') && text.endsWith(u'\''))))
        text = text.mid(1, text.size() - 2);
    text.replace(u"\\ "_s, u" "_s);
    if (text == u"~"_s || text.startsWith(u"~/"_s))
        text = QDir::homePath() + text.mid(1);
    return text;
}

} // namespace

RichMenuImageDialog::RichMenuImageDialog(const QList<RichMenuArea> &areas, const QString &size, QWidget *parent)
    : AppDialog(tr("上傳背景圖"), lineIcon(Icon::image), imageBody(), parent), m_areas(areas),
      m_height(richMenuHeight(size))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(600);
    setScrollable(true);
    setShowClose(true);
    setSubtitle(richMenuSizeLabel(size) + u"・"_s + tr("%1 × %2 像素").arg(kRichMenuWidth).arg(m_height));
    m_path = findChild<QLineEdit *>(u"rmImagePath"_s);
    m_browse = findChild<QPushButton *>(u"rmImageBrowse"_s);
    m_progress = findChild<QProgressBar *>(u"rmImageProgress"_s);
    m_busy = findChild<KitText *>(u"rmImageBusy"_s);
    m_error = findChild<KitText *>(u"rmImageError"_s);
    m_result = findChild<KitText *>(u"rmImageResult"_s);
    m_tip = findChild<KitText *>(u"rmImageTip"_s);

    m_cancel = textButton(tr("取消"), this);
    m_main = filledButton(tr("檢查圖片"), this);
    m_main->setObjectName(u"rmImageMain"_s);
    m_main->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (m_picked) {
            m_once.chosen = m_picked;
            accept();
        } else {
            read();
        }
    });
    connect(m_browse, &QPushButton::clicked, this, &RichMenuImageDialog::browse);
    connect(m_path, &QLineEdit::returnPressed, this, &RichMenuImageDialog::read);
    connect(m_path, &QLineEdit::textEdited, this, [this] {
        if (m_picked || !m_error->isHidden())
            resetPicked();
    });
    setActions({m_cancel, m_main});
    refresh();
}

RichMenuImageDialog::~RichMenuImageDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

QString RichMenuImageDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }
QString RichMenuImageDialog::busyText() const { return m_busyText; }
QString RichMenuImageDialog::resultText() const { return m_result->isHidden() ? QString() : m_result->text(); }

void RichMenuImageDialog::browse()
{
    FilePanelRequest request;
    request.mode = FilePanelRequest::Mode::openOne;
    request.acceptLabel = tr("選擇");
    request.nameFilters = {tr("圖片") + u" (*.png *.jpg *.jpeg *.webp *.heic *.heif)"_s};
    QPointer<RichMenuImageDialog> self(this);
    showFilePanel(this, request, [self](QStringList paths) {
        if (!self || paths.isEmpty() || !self->m_busyText.isEmpty())
            return;
        self->m_path->setText(paths.first());
        self->read();
    });
}

void RichMenuImageDialog::resetPicked()
{
    m_picked.reset();
    m_error->clear();
    m_error->hide();
    refresh();
}

void RichMenuImageDialog::setBusy(const QString &text)
{
    m_busyText = text;
    refresh();
}

void RichMenuImageDialog::fail(const QString &text)
{
    m_busyText.clear();
    m_error->setText(text);
    m_error->show();
    refresh();
    Q_EMIT settled();
}

void RichMenuImageDialog::refresh()
{
    const bool busy = !m_busyText.isEmpty();
    m_progress->setVisible(busy);
    m_busy->setText(m_busyText);
    m_busy->setVisible(busy);
    for (QWidget *w : {static_cast<QWidget *>(m_browse), static_cast<QWidget *>(m_path),
                       static_cast<QWidget *>(m_main), static_cast<QWidget *>(m_cancel)})
        w->setEnabled(!busy);
    m_tip->setVisible(!m_picked);
    if (m_picked) {
        const ImageHeader &h = m_picked->header;
        QString text = (h.mime == u"image/png"_s ? u"PNG"_s : u"JPEG"_s) + u"・"_s
            + u"%1 × %2"_s.arg(h.width).arg(h.height) + u"・"_s + fmtBytes(m_picked->bytes.size());
        text += u"\n"_s + (m_picked->note.isEmpty() ? tr("尺寸與大小都符合，直接使用原檔") : m_picked->note);
        m_result->setText(text);
    }
    m_result->setVisible(m_picked.has_value());
    m_main->setText(m_picked ? tr("使用這張圖") : tr("檢查圖片"));
    m_main->setIcon(lineIcon(m_picked ? Icon::arrowOutward : Icon::search, [] { return currentScheme().onPrimary; }));
}

void RichMenuImageDialog::read()
{
    if (!m_busyText.isEmpty())
        return;
    const QString path = cleanPath(m_path->text());
    resetPicked();
    if (path.isEmpty()) {
        fail(tr("請輸入圖片的完整路徑"));
        return;
    }
    if (!QFileInfo::exists(path)) {
        fail(tr("找不到這個檔案，請確認路徑是否正確"));
        return;
    }
    setBusy(tr("讀取圖片…"));
    // Read once, within the cap: the upload sends these bytes, never the file again.
    CappedFile file = readCappedFile(path, kRmImageFileCap);
    if (file.error) {
        switch (*file.error) {
        case CappedFile::Error::tooLarge:
            fail(tr("檔案太大（%1），請使用 80 MB 以下的圖片").arg(fmtBytes(file.size)));
            return;
        case CappedFile::Error::empty:
            fail(tr("檔案是空的"));
            return;
        case CappedFile::Error::unreadable:
            fail(tr("無法讀取檔案"));
            return;
        }
    }
    startDetached(process(std::move(file.bytes)), "rich-menu picture");
}

QCoro::Task<void> RichMenuImageDialog::process(QByteArray bytes)
{
    QPointer<RichMenuImageDialog> self(this);
    const int seq = ++m_readSeq;
    if (rmPassesThrough(bytes, m_height)) {
        const std::optional<ImageHeader> header = parseImageHeader(bytes);
        m_picked = PickedRichMenuImage{bytes, header.value_or(ImageHeader{}), QString()};
        setBusy(QString());
        Q_EMIT settled();
        co_return;
    }
    setBusy(tr("壓縮圖片…"));
    std::optional<RmPrepResult> result;
    QString failure;
    try {
        result = co_await prepareRichMenuFileAsync(bytes, m_height);
    } catch (const RmImageException &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = tr("處理圖片時發生錯誤：") + QString::fromUtf8(e.what());
    }
    if (!self || seq != m_readSeq)
        co_return;
    if (!result) {
        fail(failure);
        co_return;
    }
    m_picked = PickedRichMenuImage{result->bytes, result->header(), result->info.note()};
    setBusy(QString());
    Q_EMIT settled();
}

void RichMenuImageDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

RichMenuImageDialog *showRichMenuImageDialog(QWidget *context, const QList<RichMenuArea> &areas, const QString &size)
{
    auto *dialog = new RichMenuImageDialog(areas, size, dialogParentOf(context));
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<PickedRichMenuImage>> answerOf(RichMenuImageDialog *dialog)
{
    co_return co_await AnswerAwaiter<RichMenuImageDialog, std::optional<PickedRichMenuImage>>(dialog);
}

} // namespace tovalia
