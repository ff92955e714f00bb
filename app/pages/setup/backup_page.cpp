/*
 * Lets the shop owner download a backup and restore chosen parts of one. The state lives in
 * BackupController: buttons call it, its changed signal runs refresh, and refresh updates the
 * backup block in place but builds the restore card anew. Download progress and workspace changes
 * take narrower paths, so they do not rebuild that card. For file paths and the restore
 * confirmation, the coroutines at the end open a panel or dialog and hand back an empty optional
 * when there is no answer.
 */
#include "pages/setup/backup_page.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/paths.h"
#include "core/task_util.h"
#include "core/versions.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/setup/backup_rules.h"
#include "models/byte_size_text.h"
#include "models/nav_models.h"
#include "models/workspace_scope.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/hairline.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/file_panels.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toast_host.h"
#include "widgets/setup/backup_widgets.h"
#include "widgets/shell/settings_block.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <coroutine>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {


// The lists stand side by side from this card width.
constexpr int kListsSideBySideFrom = 560;

// Waits for the open or save panel; no paths when it was cancelled or its context went.
class PanelAwaiter {
public:
    PanelAwaiter(QWidget *context, FilePanelRequest request) : m_context(context), m_request(std::move(request)) {}

    // With the context already gone there is nothing to attach a panel to, so the coroutine goes
    // on without suspending and gets an empty list.
    bool await_ready() const { return m_context.isNull(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The guard belongs to this awaiter and is the context of both the connection and the
        // timer. If the awaiter is destroyed first, neither can resume a coroutine that no longer
        // exists.
        QObject *guard = m_guard.get();
        // The panel's answer and the context's destruction can both arrive, and resuming a
        // coroutine twice is undefined behaviour. Both closures share this flag, so the first one
        // wins.
        auto resumed = std::make_shared<bool>(false);
        auto resume = [guard, handle, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            // Resuming from the event loop lets the panel's callback, or the context's destructor,
            // finish before the coroutine runs on.
            QTimer::singleShot(0, guard, [handle] { handle.resume(); });
        };
        QObject::connect(m_context, &QObject::destroyed, guard, resume);
        showFilePanel(m_context, m_request, [this, resume](QStringList paths) {
            m_paths = std::move(paths);
            resume();
        });
    }
    // Still empty if the context was destroyed before an answer. The awaiting code may then be
    // running after its widget is gone, so after the await it should use the returned paths and
    // not the widget's members.
    QStringList await_resume() { return m_paths; }

private:
    QPointer<QWidget> m_context;
    FilePanelRequest m_request;
    QStringList m_paths;
    std::unique_ptr<QObject> m_guard = std::make_unique<QObject>();
};

KitText *plainText(const QString &text, const TextStyle &style)
{
    auto *label = new KitText(text, style);
    // Shop and file names come from outside the program. As plain text, a name such as <b>A</b>
    // appears with its brackets instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QWidget *markList(const QString &title, const QStringList &items, bool included)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(plainText(title, textStyle(TextRole::titleSmall)));
    for (const QString &item : items) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *mark = new QLabel;
        const QIcon icon = included ? lineIcon(Icon::check, [] { return currentTheme().tokens.success; })
                                    : lineIcon(Icon::remove);
        mark->setPixmap(icon.pixmap(16, 16));
        mark->setFixedSize(16, 16);
        // Aligned to the top so the mark stays beside the first line when the text wraps.
        line->addWidget(mark, 0, Qt::AlignTop);
        auto *text = plainText(item, textStyle(TextRole::bodyMedium));
        if (!included)
            text->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        line->addWidget(text, 1);
        column->addLayout(line);
    }
    return box;
}

QWidget *holderOf(QWidget *child)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return holder;
}

QWidget *asideOf(const QList<AsideTip *> &tips)
{
    auto *aside = new QWidget;
    auto *column = new QVBoxLayout(aside);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (AsideTip *tip : tips)
        column->addWidget(tip);
    return aside;
}

QWidget *divider() { return new Hairline; }

} // namespace

BackupPage::BackupPage(WorkspaceController *ws, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_controller(new BackupController(ws, this, this))
{
    // The body gets three alternatives, the lock, the update notice and the blocks. All are built
    // once here, and refreshFrame decides which one shows.
    auto *header = new PageHeader(tr("備份與還原"));
    header->setSubtitle(tr("把設定、知識庫、罐頭回覆、圖文選單、預約與顧客存成一個檔案；改錯設定、換 Cloudflare "
                           "帳號或重新部署時可以還原。"));
    m_body = new PageBody(header, {}, 1100);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_body);

    m_lock = new EmptyState(lineIcon(Icon::lock), tr("只有店主可以備份與還原"),
                            tr("備份檔包含顧客名冊與所有設定，還原會覆蓋目前的資料，所以只開放店主操作。需要備份時請通知店主。"));
    m_body->addChild(m_lock);

    m_update = new Callout(QString(), StatusTone::warning);
    m_update->setTitle(tr("需要先把雲端客服更新到 0.7.0"));
    m_updateButton = filledButton(tr("前往更新"));
    connect(m_updateButton, &QPushButton::clicked, this, [] { AppNav::go(u"settings.cloud"_s); });
    m_update->setTrailing(m_updateButton);
    m_body->addChild(m_update);

    m_blocks = new QWidget;
    auto *blocks = new QVBoxLayout(m_blocks);
    blocks->setContentsMargins(0, 0, 0, 0);
    blocks->setSpacing(0);
    blocks->addWidget(buildBackupBlock());
    blocks->addWidget(buildRestoreBlock());
    m_body->addChild(m_blocks);

    // A workspace change can alter ownership or the service version, so it re-checks the frame
    // only. The restore card is left standing, with the widgets the user is working in.
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &BackupPage::refreshFrame);
    connect(m_controller, &BackupController::changed, this, &BackupPage::refresh);
    // Progress can arrive many times in one download, so it updates the note alone instead of
    // going through refresh.
    connect(m_controller, &BackupController::progressChanged, this, &BackupPage::refreshDownloadNote);
    // Sets the first visibility and fills the restore card, which has an empty layout until now.
    refresh();
}

BackupPage::~BackupPage() = default;

// ---- Building

QWidget *BackupPage::buildBackupBlock()
{
    auto *card = new QWidget;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *inner = new QWidget;
    auto *innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(20, 20, 20, 16);
    innerColumn->setSpacing(14);
    QStringList included;
    // Read from the same list that supplies the restore rows, so a section added there appears in
    // both places. The list of what is left out is fixed text and has to be kept true by hand.
    for (const QString &key : BackupSections::restorable())
        included << BackupSections::label(key) + tr("（") + BackupSections::detail(key) + tr("）");
    m_included = markList(tr("包含"), included, true);
    m_excluded = markList(tr("不包含"),
                          {tr("LINE 憑證（Channel secret／token）"), tr("AI API key（OpenAI、Gemini）"), tr("對話紀錄與訊息"),
                           tr("群發紀錄"), tr("統計與用量")},
                          false);
    m_lists = new QWidget;
    m_lists->setObjectName(u"backupLists"_s);
    // A plain QBoxLayout, because placeLists switches its direction and casts to this type.
    auto *lists = new QBoxLayout(QBoxLayout::LeftToRight, m_lists);
    lists->setContentsMargins(0, 0, 0, 0);
    lists->setSpacing(24);
    // The stretch factors share the width 3 to 2. In a row 584 wide, 560 remains after the gap of
    // 24, giving about 336 and 224 if the minimum widths allow it.
    lists->addWidget(m_included, 3, Qt::AlignTop);
    lists->addWidget(m_excluded, 2, Qt::AlignTop);
    innerColumn->addWidget(m_lists);
    m_downloadErrorCallout = new Callout(QString(), StatusTone::danger);
    innerColumn->addWidget(m_downloadErrorCallout);
    column->addWidget(inner);

    m_download = filledButton(tr("下載備份檔"));
    m_download->setIcon(lineIcon(Icon::arrowDown, [] { return currentScheme().onPrimary; }));
    connect(m_download, &QPushButton::clicked, m_controller, [this] {
        QPointer<BackupController> controller(m_controller);
        // The controller is passed as a parameter, not captured. Parameters are copied into the
        // coroutine's frame, while captures would stay in this temporary closure, which is gone
        // once the statement ends and the download is still waiting.
        startDetached([](QPointer<BackupController> c) -> QCoro::Task<void> {
            if (c)
                co_await c->download();
        }(controller), "backup download");
    });
    auto *footer = new QWidget;
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 12, 20, 16);
    footerRow->setSpacing(12);
    m_downloadNote = plainText(QString(), textStyle(TextRole::bodySmall));
    m_downloadNote->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    footerRow->addWidget(m_downloadNote, 1);
    footerRow->addWidget(m_download);
    column->addWidget(footer);

    auto *block = new SettingsBlock(tr("備份"), holderOf(new AppCard(card, QMargins(0, 0, 0, 0))), true);
    block->setSubtitle(tr("把目前雲端客服裡的資料下載成一個 .json 檔，存在電腦或雲端硬碟。大幅修改設定前建議先備份。"));
    block->setAside(asideOf({new AsideTip(lineIcon(Icon::lock), tr("備份檔含顧客姓名、電話等個人資料，請妥善保管，不要傳給不相關的人。")),
                             new AsideTip(lineIcon(Icon::eyeOff), tr("還原到新的雲端客服後，LINE 連接與 AI API key 需要重新設定。"))}));
    return block;
}

QWidget *BackupPage::buildRestoreBlock()
{
    auto *card = new QWidget;
    // Only the empty layout is made here; rebuildRestoreCard fills it and refills it on each
    // refresh.
    m_restoreLayout = new QVBoxLayout(card);
    m_restoreLayout->setContentsMargins(20, 20, 20, 16);
    m_restoreLayout->setSpacing(12);
    auto *block = new SettingsBlock(tr("還原"), holderOf(new AppCard(card, QMargins(0, 0, 0, 0))));
    block->setSubtitle(tr("從備份檔把資料寫回雲端客服。可以只選部分項目，例如只還原知識庫。"));
    block->setAside(asideOf({new AsideTip(lineIcon(Icon::trash), tr("所選項目目前的資料會先清空，再換成備份檔的內容。")),
                             new AsideTip(lineIcon(Icon::gridView), tr("圖文選單還原後是草稿，需要到圖文選單重新發布。")),
                             new AsideTip(lineIcon(Icon::people), tr("顧客名冊裡的 LINE 好友資料只會新增或覆蓋，不會清空。"))}));
    return block;
}

// ---- Showing the state

void BackupPage::refresh()
{
    refreshFrame();
    refreshBackupBlock();
    rebuildRestoreCard();
}

void BackupPage::refreshFrame()
{
    // Exactly one of the three parts is visible: the lock for anyone but the owner, or without a
    // workspace controller; the update notice for an owner whose service is not supported; the
    // blocks otherwise.
    const bool owner = m_ws && m_ws->isOwner();
    const bool ok = owner && supported();
    m_lock->setVisible(!owner);
    m_update->setVisible(owner && !ok);
    m_blocks->setVisible(ok);
    if (owner && !ok) {
        const QString version = workerVersion();
        // An unknown version is worded as an old one, so the sentence still reads whole.
        m_update->setMessage(tr("目前 ") + (version.isEmpty() ? tr("舊版") : version) +
                             tr("。在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。"));
    }
}

void BackupPage::refreshDownloadNote()
{
    const BackupController &c = *m_controller;
    // While the backup arrives: how much of it has, out of what the service announced.
    if (c.isDownloading() && c.bytesReceived() > 0) {
        QString text = tr("已下載 ") + byteSizeText(c.bytesReceived());
        // The total is added only when one was announced. With 0 expected, the note gives just the
        // amount received so far.
        if (c.bytesExpected() > 0)
            text += tr(" / ") + byteSizeText(c.bytesExpected());
        m_downloadNote->setText(text);
        return;
    }
    m_downloadNote->setText(c.savedPath() ? tr("已儲存：") + fileNameOf(*c.savedPath())
                                        : tr("檔名會包含店名與時間，方便之後找到。"));
}

void BackupPage::refreshBackupBlock()
{
    const BackupController &c = *m_controller;
    refreshDownloadNote();
    m_downloadErrorCallout->setVisible(c.downloadError().has_value());
    // The message is set only when there is an error to read; otherwise the callout is hidden with
    // its earlier text.
    if (c.downloadError())
        m_downloadErrorCallout->setMessage(*c.downloadError());
    // Busy first: leaving the busy look puts back the text the button had when it went busy.
    setButtonBusy(m_download, c.isDownloading(), {}, true);
    m_download->setText(c.isDownloading() ? tr("正在下載…") : tr("下載備份檔"));
    // Set after setButtonBusy so that isBusy has the last word on whether the button can be
    // pressed.
    m_download->setEnabled(!isBusy());
    placeLists();
}

void BackupPage::placeLists()
{
    auto *layout = static_cast<QBoxLayout *>(m_lists->layout());
    // Before the first layout pass the width can be 0, which counts as narrow. At 559 the lists
    // are stacked, at 560 they stand side by side.
    const int width = m_lists->width() > 0 ? m_lists->width() : 0;
    const bool side = width >= kListsSideBySideFrom;
    layout->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void BackupPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The page's own resize comes before its nested layouts have settled, so m_lists could still
    // report the old width here. The timer measures it afterwards and is dropped if the page is
    // deleted first.
    QTimer::singleShot(0, this, [this] { placeLists(); });
}

// Finds the row among those of the latest rebuild, so a returned pointer should not be kept across
// a refresh. Null when no file is open, since m_rows is then empty.
BackupSectionRow *BackupPage::sectionRow(const QString &key) const
{
    for (const auto &row : m_rows)
        if (row && row->key() == key)
            return row;
    return nullptr;
}

void BackupPage::rebuildRestoreCard()
{
    // The old widgets leave the card here, so the members that point to them are reset in the same
    // step. Each one stays null unless this pass creates its widget: m_pick exists only without a
    // file, m_restore only with one. A new member for this card needs the same reset.
    clearLayout(m_restoreLayout);
    m_rows.clear();
    m_pick = nullptr;
    m_fileErrorCallout = nullptr;
    m_newer = nullptr;
    m_restoreErrorCallout = nullptr;
    m_toggleAll = nullptr;
    m_clearFile = nullptr;
    m_restore = nullptr;
    m_cancelFile = nullptr;
    m_selectionNote = nullptr;
    m_resultPanel = nullptr;
    const BackupController &c = *m_controller;
    const bool busy = isBusy();

    // Without a file the card offers the choice of one, under the last result and any file error,
    // and returns early. Once a file is open, the result panel is therefore no longer shown.
    if (!c.file()) {
        if (c.result()) {
            m_resultPanel = new RestoreResultPanel(c.resultSections(), *c.result());
            m_restoreLayout->addWidget(m_resultPanel);
        }
        if (c.fileError()) {
            m_fileErrorCallout = new Callout(*c.fileError(), StatusTone::danger);
            m_fileErrorCallout->setTitle(tr("無法使用這個檔案"));
            m_restoreLayout->addWidget(m_fileErrorCallout);
        }
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainText(tr("選擇備份檔"), textStyle(TextRole::titleSmall)));
        auto *subtitle = plainText(tr("選擇先前存下的備份 .json 檔，確認內容後才會還原。"), textStyle(TextRole::bodySmall));
        subtitle->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        m_pick = outlinedButton(c.isReadingFile() ? tr("正在讀取備份檔…") : tr("選擇備份檔"));
        m_pick->setIcon(lineIcon(Icon::documentFile));
        if (c.isReadingFile())
            setButtonBusy(m_pick, true, {}, true);
        // Comes after the busy look for the same reason as on the download button: this line
        // settles whether a click is possible.
        m_pick->setEnabled(!busy && !c.isReadingFile());
        connect(m_pick, &QPushButton::clicked, m_controller,
                [this] { startDetached(m_controller->pickFile(), "backup file pick"); });
        row->addWidget(m_pick, 0, Qt::AlignVCenter);
        m_restoreLayout->addLayout(row);
        return;
    }

    // The file.
    const BackupFile &file = *c.file();
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *title = plainText(file.shopName.isEmpty() ? tr("備份檔") : file.shopName, textStyle(TextRole::titleSmall));
    // plainText turns wrapping on. It is turned off for both names here, so a long one keeps to a
    // single line and the header's height stays steady.
    title->setWordWrap(false);
    title->setMaxLines(1);
    names->addWidget(title);
    auto *fileName = plainText(file.fileName, textStyle(TextRole::bodySmall));
    fileName->setWordWrap(false);
    fileName->setMaxLines(1);
    fileName->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    names->addWidget(fileName);
    auto *pills = new QHBoxLayout;
    pills->setSpacing(6);
    pills->addWidget(new StatusPill(tr("建立於 ") + fmtDateTime(file.createdAt)));
    if (!file.workerVersion.isEmpty())
        pills->addWidget(new StatusPill(tr("雲端客服 ") + file.workerVersion));
    pills->addWidget(new StatusPill(byteSizeText(file.size)));
    pills->addStretch(1);
    names->addLayout(pills);
    head->addLayout(names, 1);
    m_clearFile = iconButton(lineIcon(Icon::close), tr("換一個檔案"));
    m_clearFile->setEnabled(!busy);
    connect(m_clearFile, &QToolButton::clicked, m_controller, &BackupController::clearFile);
    head->addWidget(m_clearFile, 0, Qt::AlignTop);
    m_restoreLayout->addLayout(head);

    const QString current = workerVersion();
    // Both versions must be known, otherwise there is nothing to compare. Equal versions give no
    // notice. It only warns: the restore button below does not depend on it.
    if (!file.workerVersion.isEmpty() && !current.isEmpty() && compareVersions(file.workerVersion, current) > 0) {
        m_newer = new Callout(tr("這個備份來自較新的雲端客服（") + file.workerVersion + tr("），目前是 ") + current +
                                  tr("，可能無法還原。請先更新雲端客服。"),
                              StatusTone::warning);
        m_restoreLayout->addWidget(m_newer);
    }

    m_restoreLayout->addWidget(divider());
    auto *heading = new QHBoxLayout;
    heading->addWidget(plainText(tr("要還原的項目"), textStyle(TextRole::titleSmall)), 1);
    const QSet<QString> &selected = c.selected();
    // Compared as sets, so the order of sections in the file does not matter. With two sections in
    // the file and both selected the button offers to clear them; with one selected it offers to
    // select all.
    const bool all = QSet<QString>(file.sections.cbegin(), file.sections.cend()) == selected;
    m_toggleAll = textButton(all ? tr("全部取消") : tr("全選"));
    m_toggleAll->setEnabled(!busy);
    connect(m_toggleAll, &QPushButton::clicked, m_controller, &BackupController::toggleAll);
    heading->addWidget(m_toggleAll);
    m_restoreLayout->addLayout(heading);

    // Goes through every restorable section, not just those in the file, so the rows keep their
    // order and number from one backup to the next.
    for (const QString &key : BackupSections::restorable()) {
        const bool present = file.sections.contains(key);
        static const TableCounts none;
        // The pointer tells three cases apart: null means the file lacks the section, the empty
        // counts mean it is there without any recorded, and otherwise it points at the file's own
        // counts. Merging the first two would present an included section as missing.
        const TableCounts *counts = present ? findSection(file.counts, key) : nullptr;
        if (present && !counts)
            counts = &none;
        auto *row = new BackupSectionRow(key, counts, selected.contains(key), !busy);
        connect(row, &BackupSectionRow::toggled, m_controller, &BackupController::toggle);
        m_rows.append(row);
        m_restoreLayout->addWidget(row);
    }

    if (c.restoreError()) {
        m_restoreErrorCallout = new Callout(*c.restoreError(), StatusTone::danger);
        m_restoreErrorCallout->setTitle(tr("還原失敗，資料沒有變更"));
        m_restoreLayout->addWidget(m_restoreErrorCallout);
    }
    if (c.isRestoring()) {
        auto *bar = new QProgressBar;
        // A range from 0 to 0 makes Qt show a moving bar without a percentage; no restore progress
        // is read here.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        m_restoreLayout->addWidget(bar);
        m_restoreLayout->addWidget(plainText(tr("正在還原，資料多時可能需要一分鐘，請不要關閉 App…"), textStyle(TextRole::bodySmall)));
    }

    auto *footer = new QHBoxLayout;
    footer->setSpacing(8);
    // With nothing selected the note asks for a choice, matching the disabled restore button; with
    // three sections selected it reads "已選擇 3 個項目".
    m_selectionNote = plainText(selected.isEmpty() ? tr("請至少選擇一個項目")
                                                   : tr("已選擇 %1 個項目").arg(selected.size()),
                                textStyle(TextRole::bodySmall));
    m_selectionNote->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    footer->addWidget(m_selectionNote, 1);
    m_cancelFile = textButton(tr("取消"));
    m_cancelFile->setEnabled(!busy);
    connect(m_cancelFile, &QPushButton::clicked, m_controller, &BackupController::clearFile);
    footer->addWidget(m_cancelFile);
    m_restore = new DangerButton(c.isRestoring() ? tr("正在還原…") : tr("還原所選項目"));
    ToastHost::keepClear(m_restore);
    m_restore->setIcon(lineIcon(Icon::backup, [] { return currentScheme().onError; }));
    if (c.isRestoring())
        setButtonBusy(m_restore, true, {}, true);
    // Needs an idle page and at least one selected section, so an empty restore cannot be started
    // from here.
    m_restore->setEnabled(!busy && !selected.isEmpty());
    connect(m_restore, &QPushButton::clicked, m_controller,
            [this] { startDetached(m_controller->restore(), "backup restore"); });
    footer->addWidget(m_restore);
    m_restoreLayout->addLayout(footer);
}

void BackupPage::snack(const QString &text, bool error)
{
    ToastHost::Toast toast;
    toast.message = text;
    // Errors stay for 6 seconds and successes for 4, which leaves more time to read what went
    // wrong.
    toast.durationMs = error ? 6000 : 4000;
    toast.tone = error ? ToastHost::Tone::error : ToastHost::Tone::success;
    ToastHost::showFor(this, toast);
}

// ---- Answering the controller

QCoro::Task<std::optional<QString>> BackupPage::chooseBackupPath(QString suggestedName)
{
    FilePanelRequest request;
    request.mode = FilePanelRequest::Mode::save;
    request.acceptLabel = tr("儲存");
    request.nameFilters = {u"JSON (*.json)"_s};
    request.directory = downloadsDir();
    request.suggestedName = suggestedName;
    const QStringList paths = co_await PanelAwaiter(this, request);
    // A cancelled panel and a page destroyed meanwhile both end as an empty optional, so the
    // caller cannot tell them apart. Nothing after the await touches the page, which may no longer
    // exist.
    co_return paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.first());
}

QCoro::Task<std::optional<QString>> BackupPage::chooseRestoreFile()
{
    FilePanelRequest request;
    request.mode = FilePanelRequest::Mode::openOne;
    request.acceptLabel = tr("選擇");
    request.nameFilters = {tr("備份檔") + u" (*.json)"_s};
    // Backups are written to the downloads folder: the choice starts there.
    request.directory = downloadsDir();
    const QStringList paths = co_await PanelAwaiter(this, request);
    co_return paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.first());
}

QCoro::Task<std::optional<bool>> BackupPage::confirmRestore(QStringList sections)
{
    const std::optional<RestoreConfirmAnswer> answer = co_await showRestoreConfirmDialog(this, sections);
    // Three outcomes share this type: empty when the dialog gave no answer, true to back up first,
    // false to restore without that. A caller must test for a value before reading it, because a
    // held false is still a go-ahead.
    co_return answer ? std::optional<bool>(answer->backupFirst) : std::nullopt;
}

} // namespace tovalia

#include "moc_backup_page.cpp"
