/*
 * Builds the two modal dialogs through which documents enter or change in the knowledge base: an
 * editor for one document and a queue that uploads files, with the rules both rest on for names,
 * sizes, headers and error texts. Each dialog keeps its state in member flags or a per-item state,
 * and a refresh method redraws the widgets from them, so handlers change the state first and
 * refresh afterwards. Network work runs in coroutines that hold a QPointer to the dialog and check
 * it after a wait, because the dialog may be gone by then. Closing passes through requestClose,
 * which reports the outcome once by finishedWith; only leaving the shop goes round it.
 */
#include "widgets/ai/ai_kb_dialogs.h"
#include "models/key_caps.h"

#include "widgets/common/shop_overlay.h"

#include "core/api_exception.h"
#include "core/paths.h"
#include "core/task_util.h"
#include "models/byte_size_text.h"
#include "theme/app_style.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/ai/ai_kb_cards.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/dialog_host.h"
#include "widgets/common/file_panels.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Gives the free functions of this namespace a translation context. Inside the dialogs' methods
// the name lookup finds QObject's own tr first, so the strings there fall under a class context,
// and a text moved between a method and a free function changes its context.
QString tr(const char *text) { return QCoreApplication::translate("AiKbDialogs", text); }

// Width and height from the window less 40, within the given bounds.
QSize dialogSizeFor(const QWidget *window, int minW, int maxW, int minH, int maxH)
{
    // Without a window the area is taken as the maximum plus 40, so the result is exactly maxW by
    // maxH. With the editor's bounds, a window of 1200 by 800 gives 1040 by 760: the width 1160 is
    // cut to the maximum and the height 760 lies within 360 to 860. A window narrower than the
    // minimum gets a dialog wider than itself.
    const QSize area = window ? window->size() : QSize(maxW + 40, maxH + 40);
    return {std::clamp(area.width() - 40, minW, maxW), std::clamp(area.height() - 40, minH, maxH)};
}

void bindSave(QWidget *owner, std::function<void()> run)
{
    // Ctrl+S, and the other modifier, so that both ⌘S and Ctrl+S save on every platform.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::META | Qt::Key_S)}) {
        // The owner is both parent and connection context, so the shortcut and its connection end
        // with the dialog.
        auto *sc = new QShortcut(keys, owner);
        // The shortcut works wherever the focus is within the dialog's window, also while the user
        // types in the content field.
        sc->setContext(Qt::WindowShortcut);
        QObject::connect(sc, &QShortcut::activated, owner, run);
    }
}

KitText *mutedLine(const QString &text = {})
{
    auto *t = new KitText(text, textStyle(TextRole::bodySmall));
    t->setColorFn([](const AppTheme &th) { return th.scheme.onSurfaceVariant; });
    return t;
}

} // namespace

// ---- Upload rules

KbFileError::KbFileError(QString text) : message(std::move(text)), m_what(message.toUtf8()) {}

// Cuts the last extension, which gives the title proposed for an uploaded file. A dot in first
// place does not count as the start of an extension: "menu.v2.pdf" becomes "menu.v2", while
// ".notes" and a name without a dot stay whole.
QString kbStem(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

namespace {
// Shared by the check before the upload and the one while reading, so a file that is too large
// gets the same words from both.
QString tooLargeText(qint64 size)
{
    return tr("檔案太大（") + byteSizeText(size) + tr("），上限 10 MB；可以拆成幾個檔案再上傳");
}
} // namespace

// Tells why a file can't be uploaded, or nothing when it may go ahead. The first reason found is
// the one shown, so the order matters: an empty file of an unsupported kind is refused for its
// kind, not for being empty.
std::optional<QString> kbLocalRefusal(const QString &name, qint64 size)
{
    if (auto reason = KbFileType::unsupportedReason(name))
        return reason;
    // A file of exactly the maximum size still passes.
    if (size > kKbMaxUploadBytes)
        return tooLargeText(size);
    if (size == 0)
        return tr("檔案是空的");
    return std::nullopt;
}

// Percent-encodes the UTF-8 bytes so that any text becomes plain ASCII and fits into an HTTP
// header. Letters, digits and "-._~" stay as they are by Qt's rule, and the second argument adds
// the other marks that stay: "價 1.pdf" becomes "%E5%83%B9%201.pdf".
QByteArray kbHeaderText(const QString &text) { return QUrl::toPercentEncoding(text, "!~*'()"); }

// Derives the type from the name's extension, without looking at the bytes; an extension without a
// known type is sent as plain binary data.
QByteArray kbContentType(const QString &name)
{
    return KbFileType::mimeTypes(KbFileType::extOf(name)).value_or(u"application/octet-stream"_s).toLatin1();
}

// The file name is sent with every upload, unchanged but for the encoding. The title is optional:
// it is trimmed, and when nothing is left its header is left out instead of being sent empty.
HeaderList kbUploadHeaders(const QString &name, const QString &title)
{
    HeaderList headers{{"X-File-Name", kbHeaderText(name)}};
    const QString t = title.trimmed();
    if (!t.isEmpty())
        headers.append({"X-Title", kbHeaderText(t)});
    return headers;
}

QString kbPreviewText(const QString &text)
{
    // The size counts UTF-16 units, not visible characters. A text of exactly the limit is
    // returned unchanged, without the ellipsis and the note.
    if (text.size() <= kKbPreviewChars)
        return text;
    return text.left(kKbPreviewChars) + u"…\n\n"_s + tr("（只顯示前 1,500 字，完整內容可在知識庫開啟編輯）");
}

// Turns whatever stopped an upload into a text for the row. The pointer must hold an exception,
// since rethrowing a null one is undefined.
QString kbUploadErrText(std::exception_ptr error)
{
    try {
        // Rethrowing is the way to get from an exception_ptr back to the type, so that the
        // handlers below can tell a server answer, a local file problem and everything else apart.
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // For a failed conversion the server's own message says what is wrong with the file, so it
        // is shown after a lead-in instead of going through the general error text.
        if (e.code == QLatin1String("convert_failed"))
            return tr("無法轉換這個檔案：") + e.message;
        return aiErrText(e);
    } catch (const KbFileError &e) {
        return e.message;
    } catch (...) {
        return aiErrText(std::current_exception());
    }
}

// Reads the whole file or throws a KbFileError whose message can be shown as it is. The size is
// judged again here although kbLocalRefusal did so when the file was listed, since the file can
// grow, shrink or vanish between listing and sending.
QByteArray readKbUploadFile(const QString &path, qint64 cap)
{
    CappedFile file = readCappedFile(path, cap);
    // A member of a local object is not moved by a plain return; the explicit move spares a copy
    // of the bytes.
    if (!file.error)
        return std::move(file.bytes);
    switch (*file.error) {
    case CappedFile::Error::tooLarge:
        throw KbFileError(tooLargeText(file.size));
    case CappedFile::Error::empty:
        throw KbFileError(tr("檔案是空的"));
    case CappedFile::Error::unreadable:
        // Leaves the switch for the general message at the end, which so also covers an error
        // value without a case of its own.
        break;
    }
    throw KbFileError(tr("無法讀取檔案"));
}

// ---- File picking

void pickKbFiles(QWidget *context, KbFilesCallback done)
{
    // The filter is made from the same KbFileType class that kbLocalRefusal asks, so a kind added
    // to its table shows up here by itself. With rows for pdf and txt the filter reads "文件 (*.pdf
    // *.txt)".
    FilePanelRequest request;
    request.mode = FilePanelRequest::Mode::openMany;
    request.acceptLabel = tr("上傳");
    QStringList patterns;
    for (const KbFileType::Row &row : KbFileType::table())
        patterns << u"*."_s + row.ext;
    request.nameFilters = {tr("文件") + u" ("_s + patterns.join(QLatin1Char(' ')) + u")"_s};
    showFilePanel(context, request, std::move(done));
}

// ---- Document editor

KbDocEditorDialog::KbDocEditorDialog(KbStore *kb, std::optional<KbDoc> doc, QWidget *parent)
    : QDialog(parent), m_kb(kb), m_doc(std::move(doc)), m_isNew(!m_doc)
{
    // Framed and dimming its window as every dialog of the console.
    auto *host = new DialogHost(this);
    // Leaving the shop calls QDialog::reject by its qualified name, which passes by this class's
    // own reject and its question. On that path finishedWith is not emitted, so the callback given
    // to showKbDocEditor does not run.
    setModal(true);
    // A dialog of a shop closes when the console leaves the shop, without asking about edits.
    closeWithShop(this, [this] {
        if (isVisible())
            QDialog::reject();
    });
    // From here on m_isNew decides the wording and the rules of the dialog. It was set from m_doc,
    // not from the constructor's argument, which had been moved from by then; m_doc must therefore
    // stay declared before m_isNew.
    setWindowTitle(m_isNew ? tr("新增文字") : tr("編輯文件"));
    const QSize size = dialogSizeFor(parent ? parent->window() : nullptr, 320, 1040, 360, 860);
    resize(size);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->setSpacing(12);

    // Header; a drag on it moves the dialog.
    auto *headerBox = new QWidget;
    headerBox->setObjectName(u"editorHeader"_s);
    host->setDragArea(headerBox);
    auto *header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    m_iconBox = new QWidget;
    auto *iconLayout = new QHBoxLayout(m_iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_iconBox, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_heading = new KitText(m_isNew ? tr("新增文字") : tr("編輯文件"), textStyle(TextRole::titleMedium));
    m_subtitle = mutedLine();
    m_subtitle->setObjectName(u"editorSubtitle"_s);
    titles->addWidget(m_heading);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_switch = new QCheckBox;
    m_switch->setObjectName(u"docActiveSwitch"_s);
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) {
        // m_enabled holds the truth and the checkbox only shows it; refresh writes it back into
        // the checkbox.
        m_enabled = on;
        refresh();
    });
    header->addWidget(m_switch, 0, Qt::AlignVCenter);
    m_close = iconButton(lineIcon(Icon::close), tr("關閉（Esc）"), 20);
    m_close->setObjectName(u"editorClose"_s);
    connect(m_close, &QToolButton::clicked, this, &KbDocEditorDialog::requestClose);
    header->addWidget(m_close, 0, Qt::AlignTop);
    root->addWidget(headerBox);

    // Body: loading, failed fetch, or the form.
    m_body = new QStackedWidget;
    auto *loadingView = new QWidget;
    auto *ll = new QVBoxLayout(loadingView);
    auto *spinner = new QProgressBar;
    // An empty range makes the bar a busy indicator, as the duration of the fetch is unknown.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(160);
    ll->addStretch(1);
    ll->addWidget(spinner, 0, Qt::AlignCenter);
    ll->addStretch(1);
    // The order in which the pages are added is their index: 0 loading, 1 error, 2 form. refresh
    // picks the page by these numbers.
    m_body->addWidget(loadingView);
    m_errorBox = new QWidget;
    m_errorBox->setLayout(new QVBoxLayout);
    m_errorBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_errorBox);

    auto *form = new QWidget;
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(8);
    auto *titleLabel = new KitText(tr("標題"), textStyle(TextRole::labelLarge));
    m_title = new QLineEdit;
    m_title->setObjectName(u"docTitleField"_s);
    m_title->setAccessibleName(tr("標題"));
    titleLabel->setBuddy(m_title);
    m_title->setPlaceholderText(tr("例如：營業時間與交通、價目表、預約規定"));
    m_title->setMaxLength(kMaxTitle);
    fl->addWidget(titleLabel);
    fl->addWidget(m_title);
    m_fileNote = mutedLine();
    m_fileNote->setObjectName(u"fileNote"_s);
    m_fileNote->setWordWrap(true);
    m_fileNote->setMaxLines(2);
    // Hidden until refresh finds that the document came from a file.
    m_fileNote->hide();
    fl->addWidget(m_fileNote);
    m_content = new QPlainTextEdit;
    m_content->setObjectName(u"docContentField"_s);
    m_content->setAccessibleName(tr("內容"));
    m_content->setPlaceholderText(tr("把顧客常問的資料寫下來，例如：") + u"\n\n"_s + tr("【營業時間】") + u"\n"_s
                                  + tr("週二至週日 10:00–19:00，週一公休。") + u"\n\n"_s + tr("【停車】") + u"\n"_s
                                  + tr("附近有收費停車場，步行 3 分鐘。") + u"\n\n"_s
                                  + tr("用「【小標題】」分段，AI 比較容易找到相關內容。"));
    fl->addWidget(m_content, 1);
    auto *under = new QHBoxLayout;
    m_footnote = mutedLine();
    m_footnote->setObjectName(u"editorFootnote"_s);
    m_footnote->setWordWrap(true);
    m_counter = mutedLine();
    m_counter->setObjectName(u"editorCounter"_s);
    under->addWidget(m_footnote, 1);
    under->addWidget(m_counter, 0, Qt::AlignTop);
    fl->addLayout(under);
    m_body->addWidget(form);
    root->addWidget(m_body, 1);

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_cancel = textButton(tr("取消"));
    m_cancel->setObjectName(u"editorCancel"_s);
    connect(m_cancel, &QPushButton::clicked, this, &KbDocEditorDialog::requestClose);
    m_saveButton = filledButton(m_isNew ? tr("加入知識庫") : tr("儲存"));
    m_saveButton->setObjectName(u"editorSave"_s);
    m_saveButton->setToolTip(plainToolTip(tr("儲存（") + shortcutComboText(QStringLiteral("S")) + tr("）")));
    m_saveButton->setIcon(lineIcon(m_isNew ? Icon::add : Icon::check));
    connect(m_saveButton, &QPushButton::clicked, this, &KbDocEditorDialog::save);
    footer->addWidget(m_cancel);
    footer->addWidget(m_saveButton);
    root->addLayout(footer);

    // Goes through save, as the button does, so the shortcut obeys the same checks even while the
    // button is disabled.
    bindSave(this, [this] { save(); });
    connect(m_title, &QLineEdit::textChanged, this, &KbDocEditorDialog::refresh);
    connect(m_title, &QLineEdit::returnPressed, this, [this] { m_content->setFocus(); });
    connect(m_content, &QPlainTextEdit::textChanged, this, &KbDocEditorDialog::refresh);

    // The content's line height: 1.75 times the font size.
    QTextBlockFormat block;
    block.setLineHeight(175, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(m_content->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(block);

    if (m_doc) {
        // The current and the original value start equal; isDirty compares the two, so setting
        // only one of them would make an untouched document count as changed.
        m_enabled = m_origEnabled = m_doc->active();
        m_origTitle = m_doc->title;
        m_title->setText(m_doc->title);
        if (m_doc->content) {
            m_origContent = *m_doc->content;
            m_content->setPlainText(*m_doc->content);
        } else {
            // A document handed over without its content has it fetched first. The coroutine runs
            // at once up to its request, so m_loading is already set when the refresh at the end
            // of the constructor chooses the page.
            startDetached(load(), "knowledge document fetch");
        }
    } else {
        m_title->setFocus();
    }
    refresh();
}

// Compares the fields with the values last loaded. The title is compared trimmed, so "菜單 " against
// "菜單" is no change, while the content counts every space and line break.
bool KbDocEditorDialog::isDirty() const
{
    // Until the content has arrived there is nothing of the user's to lose, so closing during a
    // fetch or after a failed one asks no question.
    if (m_loading || m_loadError)
        return false;
    return m_title->text().trimmed() != m_origTitle.trimmed() || m_content->toPlainText() != m_origContent
        || m_enabled != m_origEnabled;
}

// Returns the first problem in the order title, then content, or nothing when the document may be
// saved. Blank text counts as empty, but the length of the content is measured untrimmed, as it
// will be sent.
std::optional<QString> KbDocEditorDialog::validationError() const
{
    const QString title = m_title->text().trimmed();
    if (title.isEmpty())
        return tr("請輸入標題");
    if (title.size() > kMaxTitle)
        return tr("標題最多 200 字");
    const QString content = m_content->toPlainText();
    if (content.trimmed().isEmpty())
        return tr("請輸入內容");
    if (content.size() > kMaxContent)
        return tr("內容最多 ") + fmtInt(double(kMaxContent)) + tr(" 字");
    return std::nullopt;
}

QString KbDocEditorDialog::subtitleText() const
{
    if (m_isNew)
        return tr("寫好後按「加入知識庫」，AI 回答時就會參考");
    // A document exists here: without m_isNew, m_doc was given at the start. The saved version
    // wins over it, so that the time shown is the newer one.
    const KbDoc &doc = m_saved ? *m_saved : *m_doc;
    return tr("更新於 ") + fmtUnix(doc.updatedAt) + (isDirty() ? tr("・尚未儲存") : QString());
}

// The line under the content changes its purpose at the limit: up to and including kMaxContent
// characters it gives a writing hint, beyond that it says by how many the text is too long, so 30
// too many reads "超過上限 30 字".
QString KbDocEditorDialog::footnoteText() const
{
    const int count = int(m_content->toPlainText().size());
    if (count > kMaxContent)
        return tr("超過上限 ") + fmtInt(double(count - kMaxContent)) + tr(" 字，請拆成多份文件");
    return tr("提示：用【小標題】分段，一個主題一段，AI 比較容易找到正確答案・") + shortcutComboText(QStringLiteral("S")) + tr(" 儲存");
}

QString KbDocEditorDialog::counterText() const
{
    return fmtInt(double(m_content->toPlainText().size())) + tr(" 字");
}

void KbDocEditorDialog::rebuildHeaderIcon()
{
    // The icon is made anew each time because applyDoc can replace m_doc, and with it the kind of
    // file the icon stands for.
    auto *layout = m_iconBox->layout();
    clearLayout(layout);
    const bool isFile = m_doc && m_doc->isFile();
    layout->addWidget(new KbDocIcon(isFile, isFile ? m_doc->fileExt() : QString(), 40));
}

// Brings every widget in line with the flags and the fields. It runs on each keystroke and on each
// change of state, so it must not write to the title or content field: that would emit textChanged
// and call it again.
void KbDocEditorDialog::refresh()
{
    const bool dirty = isDirty();
    rebuildHeaderIcon();
    m_subtitle->setText(subtitleText());
    m_subtitle->setColorFn([dirty](const AppTheme &th) {
        return dirty ? th.tokens.warning : th.scheme.onSurfaceVariant;
    });
    {
        // When m_enabled was changed by code, as in applyDoc, setChecked would emit toggled and
        // enter refresh a second time; the blocker stops that.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(m_enabled);
    }
    m_switch->setText(m_enabled ? tr("啟用") : tr("停用"));
    m_switch->setToolTip(plainToolTip(m_enabled ? tr("啟用中：AI 會參考這份文件") : tr("已停用：AI 不會參考這份文件")));
    m_switch->setEnabled(!m_saving && !m_loading && !m_loadError);
    m_close->setEnabled(!m_saving);

    m_body->setCurrentIndex(m_loading ? 0 : m_loadError ? 1 : 2);
    // The error view is built only while its box is empty, so repeated refreshes don't pile up
    // views. load empties the box, which lets a second failure show its own text.
    if (m_loadError && m_errorBox->layout()->count() == 0) {
        auto *view = new AiErrorView(tr("無法開啟文件"), *m_loadError, [this] { retryLoad(); });
        m_errorBox->layout()->addWidget(view);
    }
    const bool isFile = m_doc && m_doc->isFile();
    m_fileNote->setVisible(isFile);
    if (isFile)
        m_fileNote->setText(tr("由檔案「") + m_doc->fileName
                            + tr("」轉換。可以直接修改轉換後的文字（例如刪掉頁首頁尾或錯字），不會影響原始檔案。"));
    m_title->setEnabled(!m_saving);
    m_content->setReadOnly(m_saving);
    m_content->setEnabled(!m_saving);

    const bool over = m_content->toPlainText().size() > kMaxContent;
    m_footnote->setText(footnoteText());
    m_footnote->setColorFn([over](const AppTheme &th) { return over ? th.scheme.error : th.scheme.onSurfaceVariant; });
    m_counter->setText(counterText());
    m_counter->setColorFn([over](const AppTheme &th) { return over ? th.scheme.error : th.scheme.onSurfaceVariant; });
    m_content->setProperty("overLimit", over);

    m_cancel->setEnabled(!m_saving);
    m_saveButton->setText(m_saving ? tr("儲存中…") : m_isNew ? tr("加入知識庫") : tr("儲存"));
    // A new document can be submitted even when untouched, and save then names what is missing; an
    // existing one needs a change first.
    m_saveButton->setEnabled(!m_saving && !m_loading && !m_loadError && (m_isNew || dirty));
}

// Takes over a fetched document as both the shown and the original state, so that the dialog is
// clean afterwards. The fields' signals are blocked because the title and content are set one
// after the other, and a refresh between them would see a half-filled form; the caller refreshes
// when all is in place.
void KbDocEditorDialog::applyDoc(const KbDoc &doc)
{
    m_doc = doc;
    m_origTitle = doc.title;
    m_origContent = doc.content.value_or(QString());
    m_enabled = m_origEnabled = doc.active();
    const QSignalBlocker b1(m_title);
    const QSignalBlocker b2(m_content);
    m_title->setText(doc.title);
    m_content->setPlainText(m_origContent);
}

void KbDocEditorDialog::retryLoad() { startDetached(load(), "knowledge document fetch"); }

// Fetches the full document and shows either it or the error page. It serves the first opening as
// well as the retry, so it clears the previous error before it begins.
QCoro::Task<void> KbDocEditorDialog::load()
{
    // The dialog can be closed and deleted while the request runs. This pointer then turns null,
    // and after each wait it is tested before any member is touched.
    QPointer self(this);
    if (!m_kb || !m_doc)
        co_return;
    m_loading = true;
    m_loadError.reset();
    clearLayout(m_errorBox->layout());
    refresh();
    std::optional<KbDoc> fetched;
    std::exception_ptr failure;
    try {
        const QString path = u"/v1/kb/"_s + QString::number(m_doc->id);
        auto task = m_kb->api()->get(path);
        const Json reply = co_await task;
        if (!self)
            co_return;
        fetched = KbDoc::fromResponse(reply);
        // An answer that holds no document is thrown as an error of its own, so it takes the same
        // way to the error page as a failed request.
        if (!fetched)
            throw ApiException(u"bad_response"_s, tr("雲端客服回應格式錯誤"), 200);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Exactly one of the two branches applies: without a failure, fetched holds a document, since
    // an empty one was thrown above.
    if (failure)
        m_loadError = aiErrText(failure);
    else
        applyDoc(*fetched);
    // Cleared only after the outcome is stored, so that the refresh goes from the loading page
    // straight to the form or the error.
    m_loading = false;
    refresh();
}

// The entry for both the button and the shortcut. It ignores calls while a save or fetch is under
// way or after a failed fetch, when the form doesn't hold the document's text.
void KbDocEditorDialog::save()
{
    if (m_saving || m_loading || m_loadError)
        return;
    // With the button disabled in this state, the shortcut is what leads here; for an existing
    // document without changes it simply closes the dialog.
    if (!m_isNew && !isDirty()) {
        requestClose();
        return;
    }
    if (auto error = validationError()) {
        showAiSnack(this, *error, std::nullopt, true);
        return;
    }
    startDetached(runSave(), "knowledge document save");
}

// Sends the document and closes the dialog on success. On failure the fields keep their text and
// the dialog stays open, so that the user can try again.
QCoro::Task<void> KbDocEditorDialog::runSave()
{
    QPointer self(this);
    if (!m_kb)
        co_return;
    m_saving = true;
    refresh();
    // The values are taken once before the wait and used again afterwards as the new originals, so
    // these match what was sent.
    const QString title = m_title->text().trimmed();
    const QString content = m_content->toPlainText();
    const bool enabled = m_enabled;
    const QString status = enabled ? u"active"_s : u"disabled"_s;
    const bool creating = m_isNew && !m_saved;
    std::optional<KbDoc> result;
    std::exception_ptr failure;
    try {
        if (creating) {
            auto task = m_kb->create(content, title, status);
            result = co_await task;
        } else {
            const KbDoc &base = m_saved ? *m_saved : *m_doc;
            // Only what differs from the original goes into the update. With the title changed
            // from "A" to "B" and the rest untouched, the changes are just {"title": "B"}. The
            // title is compared trimmed, as isDirty does; different rules in the two places could
            // produce an update without changes.
            Json changes = Json::object();
            if (title != m_origTitle.trimmed())
                changes["title"] = title.toStdString();
            if (content != m_origContent)
                changes["content"] = content.toStdString();
            if (enabled != m_origEnabled)
                changes["status"] = status.toStdString();
            auto task = m_kb->update(base.id, changes);
            result = co_await task;
            // When the update gives back no document, the result is put together from the previous
            // one and the values just sent, so the receiver of finishedWith still gets the new
            // state.
            if (!result)
                result = base.copyWith(status, title, content);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_saving = false;
    if (failure) {
        showAiSnack(this, tr("儲存失敗：") + aiErrText(failure), std::nullopt, true);
        refresh();
        co_return;
    }
    m_saved = result;
    m_origTitle = title;
    m_origContent = content;
    m_origEnabled = enabled;
    // The message is given to the parent, as this dialog closes right after it.
    showAiSnack(parentWidget() ? parentWidget() : this, creating ? tr("已加入知識庫") : tr("已儲存"));
    finish();
}

// The common way out for the cancel button, the close button, Esc and the window's own close. It
// does nothing while a save runs or while the question is already open.
void KbDocEditorDialog::requestClose()
{
    if (m_saving || m_asking)
        return;
    if (!isDirty()) {
        finish();
        return;
    }
    // Stops a second question from opening over the first. The answer clears it whether confirmed
    // or not, otherwise a declined question would leave the dialog unable to close.
    m_asking = true;
    QPointer self(this);
    showAiConfirm(this, tr("這份文件有尚未儲存的修改，關閉後這些修改會消失。"), tr("放棄變更"),
                  lineIcon(Icon::warning), tr("放棄未儲存的變更？"), [self](bool confirmed) {
                      if (!self)
                          return;
                      self->m_asking = false;
                      if (confirmed)
                          self->finish();
                  }, true);
}

// Reports the outcome and closes. The flag is set before the signal, so a receiver that closes the
// dialog again doesn't cause a second report, and closeEvent lets the closing through from then
// on.
void KbDocEditorDialog::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finishedWith(m_saved);
    QDialog::done(m_saved ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog calls this on Esc. It is sent through requestClose so that unsaved edits are asked about
// there too.
void KbDocEditorDialog::reject()
{
    if (!m_finished)
        requestClose();
}

void KbDocEditorDialog::closeEvent(QCloseEvent *event)
{
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    // The event is refused and the decision left to requestClose, which closes the dialog by
    // finish either at once or after the user's answer.
    event->ignore();
    requestClose();
}

// Opens the editor and returns without waiting for it. The dialog deletes itself once closed, so
// the returned pointer must not be used after that. The callback gets the saved document, or
// nothing when the user closed without saving, and is skipped when the context widget no longer
// exists.
KbDocEditorDialog *showKbDocEditor(QWidget *context, KbStore *kb, std::optional<KbDoc> doc,
                                   std::function<void(std::optional<KbDoc>)> done)
{
    auto *dialog = new KbDocEditorDialog(kb, std::move(doc), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> guard(context);
    QObject::connect(dialog, &KbDocEditorDialog::finishedWith, dialog,
                     [guard, done = std::move(done)](const std::optional<KbDoc> &saved) {
                         if (guard && done)
                             done(saved);
                     });
    dialog->open();
    return dialog;
}

// ---- Upload dialog

KbUploadDialog::KbUploadDialog(KbStore *kb, const QStringList &files, QWidget *parent) : QDialog(parent), m_kb(kb)
{
    // Framed and dimming its window as every dialog of the console.
    auto *host = new DialogHost(this);
    // Leaving the shop closes the dialog without finishedWith, as in the editor. Documents
    // uploaded by then are not lost to the store, because run puts each one there as soon as it is
    // accepted.
    setModal(true);
    // A dialog of a shop closes when the console leaves the shop, without asking about edits.
    closeWithShop(this, [this] {
        if (isVisible())
            QDialog::reject();
    });
    setWindowTitle(tr("上傳檔案到知識庫"));
    resize(dialogSizeFor(parent ? parent->window() : nullptr, 320, 760, 340, 720));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->setSpacing(12);

    // Header; a drag on it moves the dialog.
    auto *headerBox = new QWidget;
    headerBox->setObjectName(u"uploadHeader"_s);
    host->setDragArea(headerBox);
    auto *header = new QHBoxLayout(headerBox);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    // At 32 the icon stays below the size of 36 from which a type label is drawn, which suits a
    // header that stands for no single kind of file.
    auto *chip = new KbDocIcon(true, QString(), 32);
    header->addWidget(chip, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(new KitText(tr("上傳檔案到知識庫"), textStyle(TextRole::titleMedium)));
    auto *line = mutedLine(tr("支援 PDF、Word（.docx）、ODT、TXT、Markdown、CSV、HTML，每個檔案 10 MB 以內。檔案會轉成文字存入知識庫。"));
    line->setWordWrap(true);
    titles->addWidget(line);
    header->addLayout(titles, 1);
    m_close = iconButton(lineIcon(Icon::close), tr("關閉"), 20);
    m_close->setObjectName(u"uploadClose"_s);
    connect(m_close, &QToolButton::clicked, this, &KbUploadDialog::requestClose);
    header->addWidget(m_close, 0, Qt::AlignTop);
    root->addWidget(headerBox);

    m_barBox = new QWidget;
    auto *bl = new QHBoxLayout(m_barBox);
    bl->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar;
    m_bar->setTextVisible(false);
    m_barText = mutedLine();
    m_barText->setObjectName(u"uploadProgressText"_s);
    bl->addWidget(m_bar, 1);
    bl->addWidget(m_barText);
    root->addWidget(m_barBox);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The card shows through the queue.
    scroll->viewport()->setAutoFillBackground(false);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    scroll->setWidget(m_rows);
    m_rows->setAutoFillBackground(false); // setWidget turned it on
    root->addWidget(scroll, 1);

    auto *footer = new QHBoxLayout;
    m_more = outlinedButton(tr("加入更多檔案"));
    m_more->setObjectName(u"uploadMore"_s);
    connect(m_more, &QPushButton::clicked, this, &KbUploadDialog::pickMore);
    footer->addWidget(m_more);
    footer->addStretch(1);
    m_doneText = mutedLine();
    m_doneText->setObjectName(u"uploadDoneText"_s);
    footer->addWidget(m_doneText);
    m_main = filledButton(QString());
    m_main->setObjectName(u"uploadMain"_s);
    m_main->setDefault(true); // Enter starts, retries or, when all is done, presses "完成"
    // One button carries the whole flow: as long as something is waiting or has failed it starts
    // the upload, otherwise it closes. refresh words it by the same pendingCount, so the text and
    // the action agree.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (pendingCount() > 0)
            start();
        else
            requestClose();
    });
    footer->addWidget(m_main);
    root->addLayout(footer);

    addFiles(files);
}

KbUploadDialog::~KbUploadDialog() = default;

// Collects the documents in the order of the list; files that were refused, failed or not sent are
// left out.
QList<KbDoc> KbUploadDialog::result() const
{
    QList<KbDoc> docs;
    for (const Item &item : m_items)
        if (item.doc)
            docs << *item.doc;
    return docs;
}

// Failed files count as pending beside the waiting ones, so a retry needs no separate path.
int KbUploadDialog::pendingCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const Item &i) {
        return i.state == UpState::ready || i.state == UpState::failed;
    }));
}

// Empty until the first start, which also keeps the bar hidden. Refused files are left out and
// failed ones count as finished: with one refused, two done, one failed and one uploading it reads
// "3 / 4". On a retry the number drops again, since the file goes back to uploading.
QString KbUploadDialog::progressText() const
{
    int finished = 0;
    int counted = 0;
    for (const Item &item : m_items) {
        if (item.state != UpState::invalid)
            ++counted;
        if (item.state == UpState::done || item.state == UpState::failed)
            ++finished;
    }
    if (!m_started || counted == 0)
        return {};
    return QString::number(finished) + u" / "_s + QString::number(counted);
}

QString KbUploadDialog::previewOf(int index) const
{
    const Item &item = m_items.at(index);
    if (!item.doc)
        return {};
    // Prefers the full converted text and falls back to the excerpt when the answer came without
    // content.
    const QString text = item.doc->content.value_or(QString());
    return !text.isEmpty() ? text : item.doc->excerpt;
}

QString KbUploadDialog::pillTextOf(int index) const
{
    const Item &item = m_items.at(index);
    switch (item.state) {
    case UpState::ready:
        return tr("等待上傳");
    case UpState::invalid:
        return tr("無法上傳");
    case UpState::uploading:
        return tr("上傳並轉換中…");
    case UpState::done:
        return tr("已加入・") + fmtInt(double(item.doc ? item.doc->chars : 0)) + tr(" 字");
    case UpState::failed:
        return tr("失敗");
    }
    return {};
}

// Adds files to the end of the list and judges each at once, so that a refused file is seen before
// the upload starts. It is ignored during an upload, because run works with positions in the list.
void KbUploadDialog::addFiles(const QStringList &paths)
{
    if (m_uploading)
        return;
    QSet<QString> seen;
    for (const Item &item : m_items)
        seen.insert(item.path);
    const qsizetype first = m_items.size();
    for (const QString &path : paths) {
        // A path already in the list, or given twice in one call, is skipped. An empty path is
        // exempt, as it can't tell two files apart.
        if (!path.isEmpty() && seen.contains(path))
            continue;
        seen.insert(path);
        Item item;
        item.path = path;
        item.name = fileNameOf(path);
        // The field belongs to the dialog, not to a row, so the typed title survives when the rows
        // are rebuilt. It stays hidden until row places it.
        item.title = new QLineEdit(this);
        item.title->setText(kbStem(item.name));
        item.title->setMaxLength(200);
        item.title->setPlaceholderText(tr("預設使用檔名"));
        item.title->setAccessibleName(tr("標題（選填）"));
        item.title->hide();
        m_items.append(item);
    }
    for (qsizetype i = first; i < m_items.size(); ++i) {
        Item &item = m_items[i];
        const QFileInfo info(item.path);
        // Whatever is not an existing regular file counts as 0 bytes and is therefore refused as
        // empty, unless its kind is refused first.
        item.size = info.isFile() ? info.size() : 0;
        if (auto reason = kbLocalRefusal(item.name, item.size)) {
            item.state = UpState::invalid;
            item.error = reason;
        }
    }
    rebuildRows();
}

// Removes a file from the queue; it is ignored during an upload, when a shift of the list would
// make run's positions point at other files.
void KbUploadDialog::removeItem(int index)
{
    if (m_uploading || index < 0 || index >= m_items.size())
        return;
    Item item = m_items.takeAt(index);
    // The item holds a plain pointer, so dropping the item doesn't delete the field. It has to go
    // before rebuildRows, which only knows the fields still in the list.
    delete item.title;
    rebuildRows();
}

// Unlike adding and removing, this is allowed during an upload, since it doesn't move any item.
void KbUploadDialog::toggleExpanded(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_items[index].expanded = !m_items[index].expanded;
    rebuildRows();
}

void KbUploadDialog::pickMore()
{
    if (m_uploading)
        return;
    QPointer self(this);
    // The panel answers later, when the dialog may be gone, hence the guarded pointer; an empty
    // choice leaves the list as it is.
    pickKbFiles(this, [self](const QStringList &files) {
        if (self && !files.isEmpty())
            self->addFiles(files);
    });
}

void KbUploadDialog::start()
{
    if (m_uploading || pendingCount() == 0)
        return;
    startDetached(run(), "knowledge upload");
}

// Uploads the pending files one after the other, reading each just before it is sent, so no more
// than one file is loaded at a time. An error ends only its own file and the loop goes on with the
// next.
QCoro::Task<void> KbUploadDialog::run()
{
    QPointer self(this);
    // The positions are fixed before the first upload, so a file that fails now is not tried again
    // in the same run. They stay valid because addFiles and removeItem refuse to work while
    // m_uploading is set.
    QList<int> taken;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].state == UpState::ready || m_items[i].state == UpState::failed)
            taken << i;
    m_uploading = true;
    m_started = true;
    rebuildRows();
    for (int index : taken) {
        // Checked before each file: once the dialog is hidden, as when the shop is left, the
        // remaining files are not sent and keep their state.
        if (!self || !isVisible() || !m_kb)
            break;
        m_items[index].state = UpState::uploading;
        m_items[index].error.reset();
        rebuildRows();
        const QString path = m_items[index].path;
        const QString name = m_items[index].name;
        // Read at the time of sending. The field is no longer in its row by now, but rebuildRows
        // has kept it alive.
        const QString title = m_items[index].title->text();
        std::optional<KbDoc> doc;
        std::exception_ptr failure;
        try {
            QByteArray bytes = readKbUploadFile(path);
            auto task = m_kb->api()->postBytes(std::move(bytes), kbContentType(name), kbUploadHeaders(name, title));
            const Json reply = co_await task;
            if (!self)
                co_return;
            doc = KbDoc::fromResponse(reply);
            // Put into the store at once, not at closing, so that a document already accepted
            // stays known there whatever happens to the later files.
            if (doc && m_kb)
                m_kb->upsert(*doc);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Looked up again by position after the wait, instead of holding a reference across it.
        Item &item = m_items[index];
        if (failure) {
            item.state = UpState::failed;
            item.error = kbUploadErrText(failure);
        } else {
            item.state = UpState::done;
            item.doc = doc;
        }
        rebuildRows();
    }
    if (!self)
        co_return;
    // Reached after a full run and after a broken-off one alike; without it the close button and
    // the main button would stay disabled.
    m_uploading = false;
    rebuildRows();
    // The button lost the focus while it was disabled; it has it back for the next Enter.
    if (isActiveWindow())
        m_main->setFocus(Qt::OtherFocusReason);
}

// Ignored while files are being sent, so the dialog can't be closed by the user in the middle of
// an upload. Otherwise it reports the documents added so far, possibly none, and needs no
// question, since accepted files are stored already.
void KbUploadDialog::requestClose()
{
    if (m_uploading || m_finished)
        return;
    m_finished = true;
    Q_EMIT finishedWith(result());
    QDialog::done(QDialog::Accepted);
}

// Esc takes the same way as the close button; it is ignored during an upload and otherwise also
// reports the result.
void KbUploadDialog::reject() { requestClose(); }

void KbUploadDialog::closeEvent(QCloseEvent *event)
{
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    requestClose();
}

// Builds the card of one file from its present state. Cards are not updated in place: each change
// rebuilds them all, so the position captured by the buttons below still matches the list when
// they are clicked.
QWidget *KbUploadDialog::row(int index)
{
    const Item &item = m_items.at(index);
    const ColorScheme &s = currentScheme();
    auto *box = new AppCard(nullptr, QMargins(12, 10, 12, 10));
    const bool bad = item.state == UpState::invalid || item.state == UpState::failed;
    if (bad) {
        box->setColor(withAlpha(s.error, 0.06));
        box->setBorderColor(withAlpha(s.error, 0.4));
    } else if (item.state == UpState::uploading) {
        box->setBorderColor(s.primary);
    }
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    // At 36 the icon is just large enough to show its type label; it is dimmed for a refused file
    // but not for a failed one, which can be retried.
    top->addWidget(new KbDocIcon(true, KbFileType::extOf(item.name), 36, item.state == UpState::invalid));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new KitText(item.name, textStyle(TextRole::bodyMedium).withWeight(600));
    name->setMaxLines(1);
    texts->addWidget(name);
    auto *meta = new QHBoxLayout;
    meta->setSpacing(6);
    meta->addWidget(mutedLine(KbFileType::label(KbFileType::extOf(item.name)) + u"・"_s
                              + (item.size > 0 ? byteSizeText(item.size) : u"—"_s)));
    const QString pill = pillTextOf(index);
    QWidget *marker = nullptr;
    switch (item.state) {
    case UpState::ready:
        marker = mutedLine(pill);
        break;
    case UpState::invalid:
    case UpState::failed: {
        // A theme without an error container colour falls back to the plain error pair. The text
        // colour is chosen by the same test, so the two belong together.
        const QColor bg = s.errorContainer.isValid() ? s.errorContainer : s.error;
        const QColor fg = s.errorContainer.isValid() ? s.onErrorContainer : s.onError;
        marker = new AiPill(pill, bg, fg, lineIcon(Icon::error));
        break;
    }
    case UpState::uploading: {
        auto *t = new KitText(pill, textStyle(TextRole::bodySmall));
        t->setColorFn([](const AppTheme &th) { return th.scheme.primary; });
        marker = t;
        break;
    }
    case UpState::done: {
        auto *p = new StatusPill(pill, StatusTone::success);
        p->setIcon(lineIcon(Icon::check));
        marker = p;
        break;
    }
    }
    // Every state handled above sets a marker. A state added later needs its case in the switch,
    // or this would follow a null pointer.
    marker->setObjectName(u"uploadMarker"_s);
    meta->addWidget(marker);
    meta->addStretch(1);
    texts->addLayout(meta);
    top->addLayout(texts, 1);
    const QString preview = previewOf(index);
    if (item.state == UpState::done && !preview.isEmpty()) {
        QPushButton *toggle = textButton(item.expanded ? tr("收合預覽") : tr("預覽"));
        toggle->setObjectName(u"uploadPreviewToggle"_s);
        connect(toggle, &QPushButton::clicked, this, [this, index] { toggleExpanded(index); });
        top->addWidget(toggle);
    }
    const bool removable = item.state == UpState::ready || item.state == UpState::failed
        || item.state == UpState::invalid;
    // During an upload the waiting and failed rows lose the button altogether, while refused rows
    // keep it disabled.
    if (removable && (!m_uploading || item.state == UpState::invalid)) {
        QToolButton *remove = iconButton(lineIcon(Icon::close), tr("移除"), 18);
        remove->setObjectName(u"uploadRemove"_s);
        remove->setEnabled(!m_uploading);
        connect(remove, &QToolButton::clicked, this, [this, index] { removeItem(index); });
        top->addWidget(remove);
    }
    col->addLayout(top);
    if (item.error) {
        auto *error = new KitText(*item.error, textStyle(TextRole::bodySmall));
        error->setObjectName(u"uploadError"_s);
        error->setWordWrap(true);
        error->setColorFn([](const AppTheme &th) { return th.scheme.error; });
        col->addWidget(error);
    }
    if ((item.state == UpState::ready || item.state == UpState::failed) && !m_uploading) {
        auto *label = new KitText(tr("標題（選填）"), textStyle(TextRole::labelMedium));
        label->setBuddy(item.title);
        col->addWidget(label);
        // The dialog's long-lived title field is lent to this card. Changing the parent hides a
        // widget, so it must be shown afterwards; rebuildRows takes it back before the card is
        // deleted.
        item.title->setParent(content);
        item.title->show();
        col->addWidget(item.title);
    }
    if (item.state == UpState::done && item.expanded && !preview.isEmpty()) {
        auto *box2 = new QPlainTextEdit;
        box2->setObjectName(u"uploadPreview"_s);
        box2->setReadOnly(true);
        // The field holds a shortened text, so a long document doesn't fill the dialog with its
        // whole content.
        box2->setPlainText(kbPreviewText(preview));
        box2->setMaximumHeight(220);
        col->addWidget(box2);
    }
    box->setChild(content);
    return box;
}

void KbUploadDialog::rebuildRows()
{
    // The title fields outlive the rows: take them out before the rows go.
    for (Item &item : m_items) {
        // A field left inside a card would be deleted with it, and the item would keep a dangling
        // pointer. The order is therefore fixed: take back the fields, clear the layout, build the
        // new cards.
        item.title->hide();
        item.title->setParent(this);
    }
    clearLayout(m_rowsLayout);
    if (m_items.isEmpty()) {
        auto *empty = new QWidget;
        auto *el = new QVBoxLayout(empty);
        el->addStretch(1);
        auto *text = mutedLine(tr("還沒有選擇檔案"));
        el->addWidget(text, 0, Qt::AlignHCenter);
        QPushButton *pick = outlinedButton(tr("選擇檔案…"));
        connect(pick, &QPushButton::clicked, this, &KbUploadDialog::pickMore);
        el->addWidget(pick, 0, Qt::AlignHCenter);
        el->addStretch(1);
        m_rowsLayout->addWidget(empty, 1);
    } else {
        for (int i = 0; i < m_items.size(); ++i)
            m_rowsLayout->addWidget(row(i));
        m_rowsLayout->addStretch(1);
    }
    refresh();
}

// Sets the bar, the footer and the buttons from the items' states; rebuildRows calls it last, so
// each change of the list or of a state ends here.
void KbUploadDialog::refresh()
{
    const QString progress = progressText();
    m_barBox->setVisible(!progress.isEmpty());
    if (!progress.isEmpty()) {
        int finished = 0;
        int counted = 0;
        for (const Item &item : m_items) {
            counted += item.state != UpState::invalid;
            finished += item.state == UpState::done || item.state == UpState::failed;
        }
        // The range has to come before the value, as QProgressBar ignores a value outside its
        // range: after more files are added, a value above the old maximum would be dropped.
        m_bar->setRange(0, counted);
        m_bar->setValue(finished);
        m_barText->setText(progress);
    }
    m_close->setEnabled(!m_uploading);
    m_more->setEnabled(!m_uploading);
    const int done = int(std::count_if(m_items.begin(), m_items.end(),
                                       [](const Item &i) { return i.state == UpState::done; }));
    m_doneText->setVisible(done > 0 && !m_uploading);
    m_doneText->setText(tr("已加入 ") + QString::number(done) + tr(" 份"));
    const int pending = pendingCount();
    // A single failure turns the wording into a retry, but the number still covers all pending
    // files: one failed and two waiting give "重試 3 個".
    const bool anyFailed = std::any_of(m_items.begin(), m_items.end(),
                                       [](const Item &i) { return i.state == UpState::failed; });
    if (m_uploading)
        m_main->setText(tr("上傳中…"));
    else if (pending > 0)
        m_main->setText((anyFailed ? tr("重試 ") : tr("開始上傳 ")) + QString::number(pending) + tr(" 個"));
    else
        m_main->setText(tr("完成"));
    m_main->setEnabled(!m_uploading);
}

// Opens the upload dialog and returns at once; the dialog deletes itself after closing. The
// callback gets the added documents, which may be an empty list, and is skipped when the context
// widget is gone.
KbUploadDialog *showKbUploadDialog(QWidget *context, const QStringList &files, KbStore *kb,
                                   std::function<void(QList<KbDoc>)> done)
{
    auto *dialog = new KbUploadDialog(kb, files, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> guard(context);
    QObject::connect(dialog, &KbUploadDialog::finishedWith, dialog,
                     [guard, done = std::move(done)](const QList<KbDoc> &docs) {
                         if (guard && done)
                             done(docs);
                     });
    dialog->open();
    return dialog;
}

} // namespace tovalia

#include "moc_ai_kb_dialogs.cpp"
