/*
 * Lets permitted staff edit the list of addresses to which incoming LINE messages are forwarded.
 * WebhookForwardsController owns the rows, the saved list, the checks and the access state; the
 * widgets pass edits to it and redraw when it emits `changed`. The page's sync() first decides
 * between the forbidden notice, the update callout, the load error and the list, then syncRows()
 * matches row views to the controller's rows by key and has each view sync itself. Text fields are
 * filled once, when a view is made, and from then on text flows only from field to controller.
 * Workspace changes enter through followAccess(), which hands the controller the access right and
 * the service version.
 */
#include "pages/settings/webhook_forwards_page.h"

#include "core/clock.h"
#include "core/workspace_controller.h"
#include "theme/theme_manager.h"
#include "models/settings/webhook_forwards_controller.h"
#include "models/staff/staff_api.h"
#include "models/workspace_scope.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "models/nav_models.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toggle_switch.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace tovalia {
namespace {

// Null when the workspace has no scope, so the controller can be created without an API.
WorkerApi *apiOf(WorkspaceController *ws)
{
    WorkspaceScope *scope = WorkspaceScope::of(ws);
    return scope ? scope->api() : nullptr;
}

// The field has no parent yet; the layout it joins gives it one. The length limit also cuts pasted
// text.
QLineEdit *field(const QString &label, const QString &hint, int maxLength)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    edit->setMaxLength(maxLength);
    edit->setAccessibleName(label);
    return edit;
}

} // namespace

// Shortcuts to the row's child widgets for sync() and arrange(). They own nothing: the widgets
// belong to the Qt parent tree.
class WebhookForwardRowView::Parts {
public:
    ToggleSwitch *enabled = nullptr;
    QLineEdit *name = nullptr;
    QLineEdit *url = nullptr;
    KitText *nameError = nullptr;
    KitText *urlError = nullptr;
    QBoxLayout *fields = nullptr;
    QWidget *fieldBox = nullptr;
    KitText *status = nullptr;
    KitText *test = nullptr;
    QPushButton *testButton = nullptr;
    QToolButton *remove = nullptr;
};

// The view remembers a key rather than a position or a pointer, and looks its row up in the
// controller each time. It therefore still finds the right row after others have been added or
// removed.
WebhookForwardRowView::WebhookForwardRowView(WebhookForwardsController *controller, int key, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_key(key), m_parts(new Parts)
{
    Parts &p = *m_parts;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    p.enabled = new ToggleSwitch(tr("啟用"), this);
    first->addWidget(p.enabled, 0, Qt::AlignTop);
    p.fieldBox = new QWidget(this);
    p.fields = new QBoxLayout(QBoxLayout::LeftToRight, p.fieldBox);
    p.fields->setContentsMargins(0, 0, 0, 0);
    p.fields->setSpacing(12);
    auto *nameBox = new QVBoxLayout;
    nameBox->setSpacing(4);
    p.name = field(tr("名稱"), tr("例如 舊聊天機器人"), kMaxWebhookForwardName);
    auto *nameLabel = new KitText(tr("名稱"), textStyle(TextRole::labelMedium), p.fieldBox);
    nameLabel->setBuddy(p.name);
    nameBox->addWidget(nameLabel);
    p.nameError = new KitText(QString(), textStyle(TextRole::bodySmall), p.fieldBox);
    p.nameError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    nameBox->addWidget(p.name);
    nameBox->addWidget(p.nameError);
    auto *urlBox = new QVBoxLayout;
    urlBox->setSpacing(4);
    p.url = field(tr("網址"), u"https://"_s, kMaxWebhookForwardUrl);
    auto *urlLabel = new KitText(tr("網址"), textStyle(TextRole::labelMedium), p.fieldBox);
    urlLabel->setBuddy(p.url);
    urlBox->addWidget(urlLabel);
    p.url->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    p.urlError = wrappedKitText(QString(), textStyle(TextRole::bodySmall), p.fieldBox);
    p.urlError->setMaxLines(2);
    p.urlError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    urlBox->addWidget(p.url);
    urlBox->addWidget(p.urlError);
    // Side by side, one column may show an error line and the other not; the stretch keeps both
    // labels and fields aligned at the top.
    nameBox->addStretch(1);
    urlBox->addStretch(1);
    p.fields->addLayout(nameBox);
    p.fields->addLayout(urlBox, 1);
    first->addWidget(p.fieldBox, 1);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setContentsMargins(56, 0, 0, 0);
    second->setSpacing(8);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    p.status = wrappedKitText(QString(), textStyle(TextRole::bodySmall), this);
    p.test = wrappedKitText(QString(), textStyle(TextRole::bodySmall), this);
    lines->addWidget(p.status);
    lines->addWidget(p.test);
    second->addLayout(lines, 1);
    p.testButton = outlinedButton(tr("測試"), this);
    p.testButton->setIcon(lineIcon(Icon::send));
    p.remove = iconButton(lineIcon(Icon::trash), tr("刪除"), 20, this);
    second->addWidget(p.testButton, 0, Qt::AlignTop);
    second->addWidget(p.remove, 0, Qt::AlignTop);
    column->addLayout(second);

    // Text fields keep what is typed: the controller hears every edit, the fields are set only here.
    const WebhookForwardsController::Row *row = controller->row(key);
    if (row) {
        p.name->setText(row->name);
        p.url->setText(row->url);
    }
    // textEdited reports only the user's typing, not setText(), so filling the fields above is not
    // sent back as an edit.
    connect(p.name, &QLineEdit::textEdited, this, [this](const QString &t) { m_controller->setName(m_key, t); });
    connect(p.url, &QLineEdit::textEdited, this, [this](const QString &t) { m_controller->setUrl(m_key, t); });
    // Unlike textEdited, toggled also fires for changes made in code, which is why sync() blocks
    // the switch's signals while setting it.
    connect(p.enabled, &QAbstractButton::toggled, this, [this](bool on) { m_controller->setEnabled(m_key, on); });
    connect(p.testButton, &QPushButton::clicked, this, [this] { m_controller->test(m_key); });
    connect(p.remove, &QToolButton::clicked, this, [this] { m_controller->remove(m_key); });
    sync();
}

WebhookForwardRowView::~WebhookForwardRowView() = default;

QWidget *WebhookForwardRowView::nameField() const { return m_parts->name; }
QWidget *WebhookForwardRowView::urlField() const { return m_parts->url; }
QString WebhookForwardRowView::statusText() const { return m_parts->status->text(); }
QString WebhookForwardRowView::testText() const { return m_parts->test->isVisible() || !m_parts->test->text().isEmpty() ? m_parts->test->text() : QString(); }
QString WebhookForwardRowView::urlErrorText() const { return m_parts->urlError->text(); }

void WebhookForwardRowView::paintEvent(QPaintEvent *)
{
    // A thin divider above every row; the card draws the outer edge.
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 1), currentTokens().border);
}

void WebhookForwardRowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout follows the row's own width, not the window's, so it also reacts when the page
    // around it narrows.
    arrange(event->size().width() >= WebhookForwardsPage::kSideBySideFrom);
}

void WebhookForwardRowView::arrange(bool sideBySide)
{
    if (m_sideBySide == sideBySide)
        return;
    m_sideBySide = sideBySide;
    m_parts->fields->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (sideBySide) {
        // The name keeps 180 px and the address takes the rest, as its column alone has a stretch
        // factor.
        m_parts->name->setFixedWidth(180);
    } else {
        // setFixedWidth() pins both the minimum and the maximum, so both must be released before
        // the name can fill the line when stacked.
        m_parts->name->setMinimumWidth(0);
        m_parts->name->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Copies everything except the two texts from the controller into the widgets. Writing the texts
// here would move the cursor while the user types.
void WebhookForwardRowView::sync()
{
    const WebhookForwardsController::Row *row = m_controller->row(m_key);
    // A view whose row has been removed lives on until its deferred deletion and may find nothing
    // here.
    if (!row)
        return;
    Parts &p = *m_parts;
    const bool saving = m_controller->saving();
    // Without this, setChecked() would reach the controller as if the user had flipped the switch.
    const QSignalBlocker block(p.enabled);
    p.enabled->setChecked(row->enabled);
    p.enabled->setEnabled(!saving);
    p.enabled->setToolTip(row->enabled ? tr("啟用中：LINE 訊息會轉送到這個網址") : tr("已停用：不會轉送"));
    p.name->setEnabled(!saving);
    p.url->setEnabled(!saving);
    // The effect itself records whether the fields are already faded, so it is created or removed
    // only when the row's state flips. Passing nullptr also deletes it.
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(p.fieldBox->graphicsEffect());
    if (!row->enabled && !fade) {
        fade = new QGraphicsOpacityEffect(p.fieldBox);
        fade->setOpacity(0.6);
        p.fieldBox->setGraphicsEffect(fade);
    } else if (row->enabled && fade) {
        p.fieldBox->setGraphicsEffect(nullptr);
    }

    // The controller reports issues by position in the list, while the view knows only its key.
    // With keys 4, 7 and 9, the view for key 9 counts past two rows and reads the issues at
    // position 2.
    int position = 0;
    for (const auto &r : m_controller->rows()) {
        if (r.key == m_key)
            break;
        ++position;
    }
    const WebhookForwardIssues issues = m_controller->issues();
    // Spaces around the address are ignored for the checks and lookups below, while the field
    // keeps exactly what was typed.
    const QString url = row->url.trimmed();
    p.nameError->setText(issues.nameErrors.value(position));
    p.nameError->setVisible(!p.nameError->text().isEmpty());
    // A new, empty row shows no address error until the controller asks for issues to be shown; as
    // soon as something is typed, its error appears. Name errors have no such delay.
    const bool showUrl = m_controller->showIssues() || !url.isEmpty();
    p.urlError->setText(showUrl ? issues.urlErrors.value(position) : QString());
    p.urlError->setVisible(!p.urlError->text().isEmpty());
    // Escaped because a tooltip treats text that looks like markup as rich text, and this text is
    // typed by the user.
    p.url->setToolTip(url.toHtmlEscaped());

    // The status line: the first rule that applies.
    QString status;
    QColor (*tone)(const AppTheme &) = [](const AppTheme &t) { return t.scheme.onSurfaceVariant; };
    QString tip;
    const auto record = m_controller->statusMap().constFind(url);
    // The order decides. A switched-off row says only that it is off, even if its last delivery
    // failed, and an edited address says it must be saved first, even if a result is on record for
    // it.
    if (!row->enabled) {
        status = tr("已停用，不會轉送");
    } else if (url.isEmpty()) {
        status = tr("填入網址後儲存");
    } else if (!m_controller->isSavedAddress(url)) {
        // Results are looked up by address, so this test keeps a result from being shown for an
        // address that is not in the saved list.
        status = tr("儲存後開始轉送");
    } else if (record != m_controller->statusMap().constEnd() && record->at && *record->at > 0 && record->status) {
        status = tr("最近一次 %1：%2").arg(fmtAgo(record->at, *SystemClock::instance()), record->label());
        // The duration is added for a successful delivery only; a failure shows just its label.
        if (record->success() && record->ms)
            status += tr("・%1 ms").arg(*record->ms);
        // The plus sign turns each lambda into a plain function pointer, so both branches have the
        // type of `tone`.
        tone = record->success() ? +[](const AppTheme &t) { return t.tokens.success; }
                                 : +[](const AppTheme &t) { return t.scheme.error; };
        tip = tr("最近一次轉送：%1").arg(fmtUnix(record->at));
    } else {
        status = tr("尚未轉送過：收到 LINE 訊息後會顯示結果");
    }
    p.status->setText(status);
    p.status->setColorFn(tone);
    p.status->setToolTip(tip.toHtmlEscaped());

    QString test;
    bool testOk = false;
    // An error from the test itself takes precedence over a recorded answer. An answer can also
    // mean failure, so its success() picks the wording and colour. With neither, the text stays
    // empty and the line is hidden.
    if (row->testError) {
        test = tr("測試失敗：%1").arg(*row->testError);
    } else if (row->testStatus) {
        testOk = row->testStatus->success();
        test = (testOk ? tr("測試成功：%1") : tr("測試失敗：%1")).arg(row->testStatus->label());
        if (row->testStatus->ms)
            test += tr("（%1 ms）").arg(*row->testStatus->ms);
    }
    p.test->setText(test);
    p.test->setVisible(!test.isEmpty());
    p.test->setColorFn(testOk ? +[](const AppTheme &t) { return t.tokens.success; }
                              : +[](const AppTheme &t) { return t.scheme.error; });
    // Disabled while its own test runs, so a second click cannot start another, and during a save,
    // like the row's other controls.
    p.testButton->setEnabled(!row->testing && !saving);
    p.testButton->setText(row->testing ? tr("測試中…") : tr("測試"));
    p.remove->setEnabled(!saving);
}

// Builds every state's widgets once; from then on sync() only shows, hides and fills them. The
// signals are connected after the widgets exist, because sync() touches nearly all of them.
WebhookForwardsPage::WebhookForwardsPage(WorkspaceController *ws, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_controller(new WebhookForwardsController(apiOf(ws), nullptr, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *header = new PageHeader(tr("Webhook 轉送"));
    header->setSubtitle(tr("把 LINE 傳來的訊息同時轉送給原本的系統，例如舊的聊天機器人或 CRM。"));
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20);
    header->setActions({m_refresh});
    connect(m_refresh, &QToolButton::clicked, m_controller, &WebhookForwardsController::refresh);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // The bar of unsaved changes covers the bottom of the page, so this margin lets the end of the
    // list scroll clear of it.
    column->setContentsMargins(0, 0, 0, 72);
    column->setSpacing(16);
    m_forbidden = new ForbiddenState(tr("Webhook 轉送只有店主與店長可以設定。"));
    m_update = new Callout(QString(), StatusTone::warning);
    m_update->setIcon(lineIcon(Icon::update));
    m_update->setTitle(tr("需要先把雲端客服更新到 0.11.0"));
    m_loadError = new Callout(QString(), StatusTone::danger);
    m_loadError->setIcon(lineIcon(Icon::error));
    m_loadError->setTitle(tr("無法載入 Webhook 轉送設定"));
    QPushButton *retry = outlinedButton(tr("重試"));
    retry->setIcon(lineIcon(Icon::refresh));
    // Retry is the way on from a failed first load, as the header's refresh button stays hidden
    // until a list is there.
    connect(retry, &QPushButton::clicked, m_controller, &WebhookForwardsController::load);
    m_loadError->setTrailing(retry);

    // The block "轉送網址".
    m_block = new QWidget;
    auto *block = new QVBoxLayout(m_block);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(8);
    auto *titleLine = new QHBoxLayout;
    titleLine->addWidget(new KitText(tr("轉送網址"), textStyle(TextRole::titleMedium)));
    m_pill = new KitText(QString(), textStyle(TextRole::labelMedium));
    titleLine->addWidget(m_pill);
    titleLine->addStretch(1);
    block->addLayout(titleLine);
    block->addWidget(wrappedMutedKitText(
        tr("如果原本有使用其他 Webhook（例如舊的聊天機器人、CRM），把網址填在這裡，LINE 傳來的訊息會同時原封不動轉送過去；舊系統用同一組 Channel secret 驗證即可。最多 5 組。"),
        TextRole::bodyMedium));
    for (const auto &[icon, text] : {std::pair{Icon::bolt, tr("在背景同時轉送，不影響 AI 回覆速度；每個網址 10 秒逾時。")},
                                     std::pair{Icon::warning, tr("舊系統如果也會回覆顧客，可能和 AI 重複回覆，建議只讓其中一邊回覆。")},
                                     std::pair{Icon::science, tr("「測試」會送出一個沒有事件的請求（附簽章），和 LINE 後台的「Verify」相同。")}}) {
        auto *tip = new QHBoxLayout;
        // A tool button used purely as an icon: disabled and without focus, it neither reacts to
        // clicks nor stops the Tab key.
        auto *mark = new QToolButton;
        mark->setIcon(lineIcon(icon));
        mark->setAutoRaise(true);
        mark->setEnabled(false);
        mark->setFocusPolicy(Qt::NoFocus);
        tip->addWidget(mark);
        tip->addWidget(wrappedMutedKitText(text), 1);
        block->addLayout(tip);
    }
    m_placeholder = new AppCard(wrappedMutedKitText(tr("載入中…")));
    m_placeholder->setFixedHeight(180);
    block->addWidget(m_placeholder);
    m_list = new QWidget;
    auto *listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    auto *note = new QWidget;
    auto *noteColumn = new QVBoxLayout(note);
    noteColumn->addWidget(new KitText(tr("還沒有轉送網址"), textStyle(TextRole::titleSmall)));
    noteColumn->addWidget(wrappedMutedKitText(tr("沒有其他系統需要收到 LINE 訊息時，維持空白即可。")));
    m_emptyNote = note;
    listColumn->addWidget(m_emptyNote);
    // The rows have a column of their own, so a view's index in m_rowViews is also its layout
    // index, with no offset for the note above.
    auto *rows = new QWidget;
    m_rowsColumn = new QVBoxLayout(rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(0);
    listColumn->addWidget(rows);
    auto *addLine = new QHBoxLayout;
    addLine->setContentsMargins(8, 8, 16, 8);
    m_add = textButton(tr("新增 Webhook"));
    m_add->setIcon(lineIcon(Icon::add));
    connect(m_add, &QPushButton::clicked, m_controller, &WebhookForwardsController::add);
    // The 5 is written out here, in the explanation above and in the add button's tooltip, while
    // the pill and the limit check use kMaxWebhookForwards. If the constant changes, these texts
    // must change with it.
    m_limit = mutedKitText(tr("已達上限 5 組"));
    addLine->addWidget(m_add);
    addLine->addStretch(1);
    addLine->addWidget(m_limit);
    listColumn->addLayout(addLine);
    block->addWidget(new AppCard(m_list, QMargins(0, 0, 0, 0)));

    column->addWidget(m_forbidden);
    column->addWidget(m_update);
    column->addWidget(m_loadError);
    column->addWidget(m_block);
    column->addStretch(1);
    outer->addWidget(new PageBody(header, {content}, kMaxContentWidth));

    m_bar = new BookingUnsavedBar(tr("Webhook 轉送有尚未儲存的變更"), tr("儲存變更"), this);
    m_bar->setOnRevert([this] { m_controller->revert(); });
    m_bar->setOnSave([this] { m_controller->save(); });
    bindBookingSaveShortcut(this, [this] { m_controller->save(); });
    // Retracted, the bar leaves the page alone.
    m_bar->hide();
    // Hiding waits for the end of the slide so the retraction can be seen. The check matters
    // because an edit made meanwhile leaves the bar dirty, and it must then stay.
    connect(m_bar->slide(), &QVariantAnimation::finished, this, [this] {
        if (!m_bar->isDirty())
            m_bar->hide();
    });

    connect(m_controller, &WebhookForwardsController::changed, this, &WebhookForwardsPage::sync);
    connect(m_controller, &WebhookForwardsController::notice, this,
            [this](const QString &text, int) { ToastHost::showFor(this, text); });
    if (m_ws)
        connect(m_ws, &WorkspaceController::changed, this, &WebhookForwardsPage::followAccess);
    followAccess();
    // followAccess() returns early without a workspace, so this call makes sure that the first
    // state is drawn in that case too.
    sync();
}

WebhookForwardsPage::~WebhookForwardsPage() = default;

// Runs at start and on each workspace change, so a right taken away or a service updated while the
// page is open takes effect at once. The sync() redraws even if the controller finds nothing new
// to report.
void WebhookForwardsPage::followAccess()
{
    if (!m_ws)
        return;
    m_controller->setAccess(m_ws->can(u"settings"_s), staffWorkerVersion(*m_ws));
    sync();
}

// Without the right to edit, only the notice shows; with it but on an unsupported version, only
// the update callout. Otherwise the page shows the list, its placeholder or the load error.
void WebhookForwardsPage::sync()
{
    const bool canEdit = m_controller->canEdit();
    const bool supported = m_controller->supported();
    const bool hasList = m_controller->saved().has_value();
    m_forbidden->setVisible(!canEdit);
    m_update->setVisible(canEdit && !supported);
    // sync() runs on every change, down to single keystrokes, so the text and button are made only
    // when the version differs from the one last described. Otherwise each run would create
    // another button.
    if (canEdit && !supported && m_updateShownFor != m_controller->workerVersion()) {
        m_updateShownFor = m_controller->workerVersion();
        // Whoever may open the cloud settings gets a button leading there; others are told to ask
        // the owner, with no button.
        const bool owner = m_ws && m_ws->can(u"cloud"_s);
        m_update->setMessage(owner ? tr("目前 %1。在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。").arg(m_updateShownFor)
                                   : tr("目前 %1。請通知店主在「設定 › 雲端客服」更新。").arg(m_updateShownFor));
        if (owner) {
            QPushButton *go = filledButton(tr("前往更新"));
            connect(go, &QPushButton::clicked, this, [] { AppNav::go(u"settings.cloud"_s); });
            m_update->setTrailing(go);
        }
    }
    const bool showBody = canEdit && supported;
    m_refresh->setVisible(showBody && hasList);
    m_refresh->setEnabled(!m_controller->loading());
    // A load error replaces the block only while there is no list. If a later refresh fails, the
    // list already loaded stays on screen.
    const bool failed = showBody && !hasList && m_controller->loadError().has_value();
    m_loadError->setVisible(failed);
    if (failed)
        m_loadError->setMessage(*m_controller->loadError());
    m_block->setVisible(showBody && !failed);
    m_placeholder->setVisible(!hasList);
    m_list->setVisible(hasList);
    syncRows();

    const int count = int(m_controller->rows().size());
    bool anyEnabled = false;
    for (const auto &r : m_controller->rows())
        anyEnabled = anyEnabled || r.enabled;
    // The pill counts all rows, switched off or not, but takes the primary colour only if at least
    // one is on. Two rows that are both off give a count of 2 in the muted colour.
    m_pill->setText(tr("%1／%2 組").arg(count).arg(kMaxWebhookForwards));
    m_pill->setColorFn(anyEnabled ? +[](const AppTheme &t) { return t.scheme.primary; }
                                  : +[](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_emptyNote->setVisible(count == 0);
    const bool full = count >= kMaxWebhookForwards;
    // The button follows the controller's canAdd(), while the tooltip and the limit note depend on
    // the count alone; a button disabled below the limit therefore shows neither.
    m_add->setEnabled(m_controller->canAdd());
    m_add->setToolTip(full ? tr("最多 5 組") : QString());
    m_limit->setVisible(full);

    const std::optional<QString> &error = m_controller->saveError();
    m_bar->setMessage(error.value_or(tr("Webhook 轉送有尚未儲存的變更")), error.has_value());
    // Without access or on an unsupported version the bar stays away even if edits are pending,
    // since the list it refers to is hidden.
    const bool dirty = showBody && m_controller->dirty();
    if (dirty)
        m_bar->show();
    m_bar->setState(dirty, m_controller->saving());
    placeBar();
}

// Brings the row views in line with the controller's keys, in number and in order. Removing key 7
// from 4, 7, 9 keeps the views of 4 and 9 with their text and focus and drops only the one in
// between. While someone types, the keys are equal and the rows are merely synced.
void WebhookForwardsPage::syncRows()
{
    // A row is made again only when the list's shape changes; otherwise it keeps its fields.
    QList<int> keys;
    for (const auto &r : m_controller->rows())
        keys.append(r.key);
    QList<int> shown;
    for (WebhookForwardRowView *v : std::as_const(m_rowViews))
        shown.append(v->key());
    if (keys != shown) {
        QList<WebhookForwardRowView *> kept;
        for (WebhookForwardRowView *v : std::as_const(m_rowViews)) {
            if (keys.contains(v->key())) {
                kept.append(v);
            } else {
                // Removal usually starts from a click on this view's own button, so deleting it
                // now would destroy the sender in the middle of its signal. It is hidden at once
                // because the deletion waits for the event loop.
                v->hide();
                v->deleteLater();
            }
        }
        m_rowViews.clear();
        for (int key : keys) {
            WebhookForwardRowView *view = nullptr;
            for (WebhookForwardRowView *v : std::as_const(kept))
                if (v->key() == key)
                    view = v;
            if (!view)
                view = new WebhookForwardRowView(m_controller, key);
            m_rowViews.append(view);
        }
        // Inserting a widget that is already in the column moves it. After 7 is dropped from 4, 7,
        // 9, view 4 goes to 0 and 9 to 1, which pushes the hidden view 7 to the end until it is
        // deleted.
        for (int i = 0; i < m_rowViews.size(); ++i)
            m_rowsColumn->insertWidget(i, m_rowViews[i]);
    }
    for (WebhookForwardRowView *v : std::as_const(m_rowViews))
        v->sync();
}

void WebhookForwardsPage::placeBar()
{
    // The bar draws its own side and bottom room; it lies over the bottom of the page.
    const int h = m_bar->sizeHint().height();
    // With a page 600 px high and a bar of 80, the bar starts at 520 and ends flush with the
    // page's edge. It is raised because it overlaps the page body, a sibling widget.
    m_bar->setGeometry(0, height() - h, width(), h);
    m_bar->raise();
}

void WebhookForwardsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBar();
}

} // namespace tovalia

#include "moc_webhook_forwards_page.cpp"
