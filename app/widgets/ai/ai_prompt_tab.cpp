/*
 * Edits one long instruction text against m_server, the last saved text the tab knows of; the text
 * is dirty when the two differ. The store's text enters through onStore and takeServer, typing
 * leads to refresh, and saveText sends the text off and takes the answer as the new m_server.
 * refresh derives the whole view from this state, so code that changes a flag or m_server calls it
 * afterwards. Unsaved text outlives the tab in a map of drafts, from which the next tab with the
 * same key restores it. Text set by code goes through setEditorText, so that it is not mistaken
 * for the user's own caret moves.
 */
#include "widgets/ai/ai_prompt_tab.h"
#include "models/key_caps.h"

#include "widgets/ai/ai_settings_cards.h"

#include "core/task_util.h"
#include "models/ai/ai_models.h"
#include "theme/app_style.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/app_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/meters.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/menu_popup.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

const QString kShopToken = u"{店名}"_s;
const QString kHandoffToken = u"[[HANDOFF]]"_s;


const QString &defaultPrompt() { return AiSettings::builtInPrompt(); }

} // namespace

// One map for the whole process, kept in memory only: drafts survive the closing of a tab but not
// of the program. It is returned by reference because the tabs add and remove entries in it.
QHash<QString, QString> &aiPromptDrafts()
{
    static QHash<QString, QString> drafts;
    return drafts;
}

// ---- the tab

AiPromptTab::AiPromptTab(AiSettingsStore *store, QString draftKey, AiHeaderBuilder header,
                         std::function<void()> onOpenTester, std::function<void()> onOpenKb, QWidget *parent)
    : QWidget(parent), m_store(store), m_draftKey(std::move(draftKey)), m_header(std::move(header)),
      m_onOpenTester(std::move(onOpenTester)), m_onOpenKb(std::move(onOpenKb))
{
    // Header actions.
    m_helpToggle = iconButton(lineIcon(Icon::help), tr("說明與片段"), 20, this);
    m_helpToggle->setCheckable(true);
    // The flag decides, not the button's own checked state; refresh sets the button from the flag
    // again.
    connect(m_helpToggle, &QToolButton::clicked, this, [this] {
        m_showHelp = !m_showHelp;
        refresh();
    });
    m_menuButton = iconButton(lineIcon(Icon::menu), tr("更多"), 20, this);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_menuButton);
    menu->addAction(tr("用建議範本取代"), this, &AiPromptTab::insertExample);
    menu->addAction(tr("還原為預設並儲存"), this, &AiPromptTab::restoreDefault);
    m_menuButton->setMenu(menu);
    keepMenuInWindow(menu, m_menuButton);
    m_discardButton = outlinedButton(tr("捨棄修改"), this);
    m_discardButton->setObjectName(u"promptDiscard"_s);
    connect(m_discardButton, &QPushButton::clicked, this, &AiPromptTab::discard);
    m_saveButton = filledButton(tr("儲存"), this);
    m_saveButton->setObjectName(u"promptSave"_s);
    m_saveButton->setToolTip(plainToolTip(tr("儲存（") + shortcutComboText(QStringLiteral("S")) + tr("）")));
    connect(m_saveButton, &QPushButton::clicked, this, &AiPromptTab::save);
    // The card's border colour is the theme's: it follows a change of appearance.
    if (ThemeManager *theme = ThemeManager::instance())
        connect(theme, &ThemeManager::changed, this, &AiPromptTab::refresh);

    // The pages are addressed by their order of adding: 0 loading, 1 error, 2 the editor. refresh,
    // rebuildBody and showsErrorView rely on these numbers.
    m_stack = new QStackedWidget;
    auto *loading = new QWidget;
    auto *ll = new QVBoxLayout(loading);
    ll->setContentsMargins(aiGutter(1000, 24));
    ll->addWidget(new SkeletonCard(8, 420));
    ll->addStretch(1);
    m_stack->addWidget(loading);
    m_errorBox = new QWidget;
    new QVBoxLayout(m_errorBox);
    m_stack->addWidget(m_errorBox);

    // The loaded body: the help column and the editor card.
    auto *bodyPage = new QWidget;
    // A QBoxLayout, not a QHBoxLayout, because rebuildBody turns its direction when the tab gets
    // narrow.
    auto *bl = new QBoxLayout(QBoxLayout::LeftToRight, bodyPage);
    bl->setObjectName(u"promptBodyLayout"_s);
    auto *card = new QWidget;
    auto *cl = new QVBoxLayout(card);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(20, 12, 20, 12);
    m_titleIcon = new IconChip(lineIcon(Icon::editNote), 26);
    m_titleIcon->setGroupKey(u"ai"_s);
    titleRow->addWidget(m_titleIcon);
    titleRow->addWidget(new KitText(tr("指令內容"), textStyle(TextRole::titleSmall)));
    m_pill = new StatusPill(QString(), StatusTone::success);
    m_pill->setDot(true);
    titleRow->addWidget(m_pill);
    titleRow->addStretch(1);
    m_counter = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_counter->setObjectName(u"promptCounter"_s);
    titleRow->addWidget(m_counter);
    m_meter = new MeterBar(0, 5, 90);
    m_meter->setFixedWidth(72);
    m_meter->setObjectName(u"promptMeter"_s);
    titleRow->addWidget(m_meter);
    cl->addLayout(titleRow);
    m_restoredCallout = new Callout(tr("已還原你上次離開時尚未儲存的內容。"), StatusTone::info);
    QPushButton *useSavedButton = textButton(tr("改用已儲存的版本"));
    useSavedButton->setObjectName(u"promptUseSaved"_s);
    connect(useSavedButton, &QPushButton::clicked, this, &AiPromptTab::useSaved);
    m_restoredCallout->setTrailing(useSavedButton);
    m_restoredCallout->setContentsMargins(20, 0, 20, 8);
    cl->addWidget(m_restoredCallout);
    m_editor = new QPlainTextEdit;
    m_editor->setObjectName(u"promptEditor"_s);
    m_editor->setAccessibleName(tr("指令內容"));
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setPlaceholderText(tr("例如：你是「{店名}」的 LINE 客服助理，使用台灣繁體中文，語氣親切簡潔……"));
    QFont mono(u"Menlo"_s);
    mono.setFamilies({u"Menlo"_s, u"PingFang TC"_s, u"Heiti TC"_s, u"monospace"_s});
    mono.setPixelSize(14);
    m_editor->setFont(mono);
    m_editor->document()->setDocumentMargin(18);
    cl->addWidget(m_editor, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(20, 8, 20, 10);
    bottom->addWidget(new KitText(tr("插入"), textStyle(TextRole::labelMedium)));
    // The token is captured by value, since the loop variable is gone when the button is clicked.
    for (const QString &token : {kShopToken, kHandoffToken}) {
        auto *b = new TokenButton(token, [this, token] { insertAtCursor(token); });
        m_tokens << b;
        bottom->addWidget(b);
    }
    bottom->addStretch(1);
    m_status = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_status->setObjectName(u"promptStatus"_s);
    m_status->setMaxLines(1);
    bottom->addWidget(m_status);
    cl->addLayout(bottom);
    auto *editorCard = new AppCard(card, QMargins(0, 0, 0, 0));
    editorCard->setObjectName(u"promptEditorCard"_s);
    m_editorCard = editorCard;
    // The editor's focus changes reach eventFilter this way, which the card's border depends on.
    m_editor->installEventFilter(this);

    auto *helpScroll = new QScrollArea;
    helpScroll->setWidgetResizable(true);
    helpScroll->setFrameShape(QFrame::NoFrame);
    m_help = helpScroll;
    bl->addWidget(editorCard, 1);
    bl->addWidget(m_help);
    m_stack->addWidget(bodyPage);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(aiWithHeader(m_header, m_stack, {m_helpToggle, m_menuButton, m_discardButton, m_saveButton}));

    // On macOS Qt swaps the two: CTRL is the Command key and META the Control key, so both
    // combinations save there.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::META | Qt::Key_S)}) {
        auto *sc = new QShortcut(keys, bodyPage);
        // The shortcut works while the focus is inside the editor page, so it does not answer for
        // other parts of the window.
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, &AiPromptTab::save);
    }
    connect(m_editor, &QPlainTextEdit::textChanged, this, &AiPromptTab::refresh);
    // Notes that the user has put the caret somewhere, which insertAtCursor respects; moves caused
    // by setEditorText are left out through m_settingText.
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!m_settingText)
            m_caretPlaced = true;
    });
    if (m_store)
        connect(m_store, &AiStore::changed, this, &AiPromptTab::onStore);

    // Settings the store already holds are shown at once. Otherwise a load is started, unless one
    // is running, and onStore picks up its outcome.
    if (m_store && m_store->settings())
        takeServer();
    else if (m_store && !m_store->loading())
        startDetached(m_store->load(), "AI settings load");
    refresh();
}

// Text still unsaved when the tab goes away is kept under its key; a clean tab leaves no entry
// behind.
AiPromptTab::~AiPromptTab()
{
    if (isDirty())
        aiPromptDrafts().insert(m_draftKey, m_editor->toPlainText());
    else
        aiPromptDrafts().remove(m_draftKey);
}

// False until the saved text is known, since before that there is nothing to compare with.
bool AiPromptTab::isDirty() const { return m_server && m_editor->toPlainText() != *m_server; }

bool AiPromptTab::showsErrorView() const { return m_stack->currentIndex() == 1; }

// Replaces the text on behalf of the program. m_settingText is raised during the call because
// setPlainText moves the caret and signals it at once. Afterwards the caret counts as not placed
// by the user. setPlainText also clears the undo history, so the earlier text cannot be brought
// back with undo.
void AiPromptTab::setEditorText(const QString &text)
{
    m_settingText = true;
    m_editor->setPlainText(text);
    m_settingText = false;
    m_caretPlaced = false;
}

void AiPromptTab::takeServer()
{
    m_server = m_store->settings()->systemPrompt;
    // take() removes the draft from the map: from here on the editor holds it, and the destructor
    // stores it again if it is still unsaved.
    const std::optional<QString> draft = aiPromptDrafts().contains(m_draftKey)
        ? std::optional<QString>(aiPromptDrafts().take(m_draftKey))
        : std::nullopt;
    // A draft equal to the saved text restores nothing, so the notice about a restored draft is
    // not shown for it.
    if (draft && *draft != *m_server) {
        setEditorText(*draft);
        m_restoredDraft = true;
    } else {
        setEditorText(*m_server);
    }
}

void AiPromptTab::onStore()
{
    if (m_store && m_store->settings()) {
        const QString server = m_store->settings()->systemPrompt;
        if (!m_server)
            takeServer();
        else if (server != *m_server && !isDirty() && !m_saving) {
            m_server = server;
            setEditorText(server);
        }
    }
    refresh();
}

QString AiPromptTab::counterText() const
{
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two. save and refresh measure the limit the same way.
    return fmtInt(double(m_editor->toPlainText().size())) + u" / "_s + fmtInt(double(kMaxChars)) + tr(" 字");
}

QString AiPromptTab::counterTone() const
{
    const qsizetype count = m_editor->toPlainText().size();
    if (count > kMaxChars)
        return u"error"_s;
    // Exactly 90 percent is still muted and a text exactly at the limit is a warning; one more
    // makes it an error.
    if (double(count) / kMaxChars * 100.0 > 90.0)
        return u"warning"_s;
    return u"muted"_s;
}

// The order of the checks is the order of urgency: too long, then blank, then the hints. A text of
// spaces alone counts as blank, yet it is over the limit if long enough.
QString AiPromptTab::statusText() const
{
    const QString text = m_editor->toPlainText();
    if (text.size() > kMaxChars)
        return tr("超過上限 ") + fmtInt(double(text.size() - kMaxChars)) + tr(" 字，請刪減後再儲存");
    if (text.trimmed().isEmpty())
        return tr("目前是空白：AI 只會依系統內建的安全規則回答，建議至少寫下角色與語氣");
    if (text.contains(kShopToken))
        return tr("已使用 {店名}・") + shortcutComboText(QStringLiteral("S")) + tr(" 儲存");
    return tr("提示：可以用 {店名} 代入店家名稱・") + shortcutComboText(QStringLiteral("S")) + tr(" 儲存");
}

bool AiPromptTab::eventFilter(QObject *watched, QEvent *event)
{
    // Focus affects the look of the editor page alone, so nothing is done before that page is
    // filled. The event is passed on, not swallowed.
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && m_server)
        refresh();
    return QWidget::eventFilter(watched, event);
}

void AiPromptTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_server) {
        rebuildBody();
        refresh(); // the title's icon and the meter follow the window's width
    }
}

// Fits the editor page to the tab's width and makes the help column anew when its contents are out
// of date. It runs at the end of every refresh of a loaded tab, so it must stay cheap for plain
// typing.
void AiPromptTab::rebuildBody()
{
    // The help column: beside the editor from 1000, else above it when asked for.
    const int w = width();
    const bool wide = w >= 1000;
    auto *bl = static_cast<QBoxLayout *>(m_stack->widget(2)->layout());
    bl->setContentsMargins(aiGutter(w, 24));
    // The editor was added first and the help second, so running from bottom to top puts the help
    // above the editor.
    bl->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop);
    bl->setSpacing(wide ? 24 : 16);
    auto *scroll = static_cast<QScrollArea *>(m_help);
    // The exact text is compared: one added space and it no longer counts as the template.
    const bool template_ = m_editor->toPlainText() == defaultPrompt();
    const QString shop = m_store ? m_store->shopName() : QString();
    // The column is made again only when what it shows changes, not on every keystroke.
    const QString look = QString::number(template_) + QString::number(m_saving) + shop;
    if (!scroll->widget() || scroll->property("look").toString() != look) {
        scroll->setProperty("look", look);
        // takeWidget gives up the scroll area's ownership, so the old column has to be deleted
        // here; on the first run it returns null and the delete does nothing.
        delete scroll->takeWidget();
        QPointer self(this);
        // The column may be made again by what its own buttons do: they act after the click.
        std::function<void()> onTemplate;
        // During a save the function stays empty, so the column is built without a template
        // action.
        if (!m_saving)
            onTemplate = [self] {
                // Inserting the template changes the first digit of the look, which deletes the
                // column together with the button just clicked. Queued, the call runs after the
                // button's own click handling has ended.
                QMetaObject::invokeMethod(self.data(), [self] {
                    if (self)
                        self->insertExample();
                }, Qt::QueuedConnection);
            };
        scroll->setWidget(new PromptSideHelp(shop, [self](const QString &t) {
            QMetaObject::invokeMethod(self.data(), [self, t] {
                if (self)
                    self->insertAtCursor(t);
            }, Qt::QueuedConnection);
        }, onTemplate, template_, m_onOpenKb));
    }
    if (wide) {
        m_help->setFixedWidth(w >= 1200 ? 340 : 300);
        m_help->setMaximumHeight(QWIDGETSIZE_MAX);
        m_help->setVisible(true);
    } else {
        // Takes back the fixed width of the wide layout, which had set both the minimum and the
        // maximum.
        m_help->setMinimumWidth(0);
        m_help->setMaximumWidth(QWIDGETSIZE_MAX);
        // At most about a third of the window's height, so the editor keeps the larger share: 272
        // in a window 800 high.
        m_help->setMaximumHeight(int((window() ? window()->height() : height()) * 0.34));
        m_help->setVisible(m_showHelp);
    }
    // The wide layout shows the help at all times, so there the toggle would have nothing to do.
    m_helpToggle->setVisible(!wide && m_server.has_value());
    // setChecked does not emit clicked, so this does not flip m_showHelp again.
    m_helpToggle->setChecked(m_showHelp);
    m_helpToggle->setToolTip(plainToolTip(m_showHelp ? tr("隱藏說明與片段") : tr("說明與片段")));
}

// Sets every part of the view from the current state and may be called at any time. Until the
// saved text has arrived it shows the loading or error page and stops there; after that it fills
// the editor page and ends with rebuildBody.
void AiPromptTab::refresh()
{
    if (!m_server) {
        const bool failed = m_store && m_store->error();
        if (failed) {
            auto *layout = m_errorBox->layout();
            // The error view is made again each time, so that it carries the store's present
            // message; the old one has to go first.
            clearLayout(layout);
            QPointer<AiSettingsStore> store = m_store;
            layout->addWidget(new AiErrorView(tr("無法載入系統風格指令"), *m_store->error(), [store] {
                if (store)
                    startDetached(store->load(), "AI settings load");
            }));
        }
        m_stack->setCurrentIndex(failed ? 1 : 0);
        for (QWidget *w : QList<QWidget *>{m_helpToggle, m_menuButton, m_discardButton, m_saveButton})
            w->setVisible(false);
        return;
    }
    m_stack->setCurrentIndex(2);
    const bool dirty = isDirty();
    const qsizetype count = m_editor->toPlainText().size();
    const bool over = count > kMaxChars;
    m_pill->setLabel(dirty ? tr("尚未儲存") : tr("已儲存"));
    m_pill->setTone(dirty ? StatusTone::warning : StatusTone::success);
    m_pill->setTip(dirty ? tr("按 ") + shortcutComboText(QStringLiteral("S")) + tr(" 或「儲存」套用到自動回覆") : QString());
    m_counter->setText(counterText());
    const QString tone = counterTone();
    // The tone is captured by value and turned into a colour only when given a theme, so the
    // function does not depend on this call's locals.
    m_counter->setColorFn([tone](const AppTheme &th) {
        return tone == QLatin1String("error") ? th.scheme.error
            : tone == QLatin1String("warning") ? th.tokens.warning
                                               : th.scheme.onSurfaceVariant;
    });
    // A text over the limit would give more than 100, so the meter stops at full and the counter's
    // colour shows the excess.
    m_meter->setPercent(std::clamp(double(count) / kMaxChars * 100.0, 0.0, 100.0));
    // The icon and the meter only in a window of 600 or more.
    const bool roomy = window()->width() >= 600;
    m_titleIcon->setVisible(roomy);
    m_meter->setVisible(roomy);
    m_restoredCallout->setVisible(m_restoredDraft);
    m_status->setText(statusText());
    m_status->setToolTip(plainToolTip(statusText())); // the whole line where one line cuts it short
    // Matches the first two cases of statusText, so the red colour goes with the messages about
    // length and blank text.
    const bool statusError = over || m_editor->toPlainText().trimmed().isEmpty();
    m_status->setColorFn([statusError](const AppTheme &th) {
        return statusError ? th.scheme.error : th.scheme.onSurfaceVariant;
    });
    // The card's border: the error colour when over, the primary colour while the editor has focus.
    if (over)
        m_editorBorder = currentScheme().error;
    else if (m_editor->hasFocus())
        m_editorBorder = withAlpha(currentScheme().primary, 0.6);
    else
        m_editorBorder = std::nullopt;
    m_editorCard->setBorderColor(m_editorBorder);
    // Typing is blocked during a save, so that the answer is not compared with a text changed in
    // the meantime.
    m_editor->setReadOnly(m_saving);
    for (QPushButton *b : m_tokens)
        b->setEnabled(!m_saving);
    m_menuButton->setVisible(true);
    m_menuButton->setEnabled(!m_saving);
    m_discardButton->setVisible(dirty);
    m_discardButton->setEnabled(!m_saving);
    m_saveButton->setVisible(true);
    // An unchanged text has nothing to save and an overlong one may not be saved; save checks both
    // again.
    m_saveButton->setEnabled(!m_saving && dirty && !over);
    m_saveButton->setText(m_saving ? tr("儲存中…") : tr("儲存"));
    rebuildBody();
}

// The shortcut leads here whether or not the button is enabled, so the conditions are tested here
// too. An overlong text is answered with a message, since the shortcut gives no other sign.
void AiPromptTab::save()
{
    if (m_saving || !isDirty())
        return;
    if (m_editor->toPlainText().size() > kMaxChars) {
        showAiSnack(this, tr("系統風格指令最多 ") + fmtInt(double(kMaxChars)) + tr(" 字，請刪減後再儲存"), std::nullopt,
                    true);
        return;
    }
    startDetached(saveText(m_editor->toPlainText(), tr("系統風格指令已儲存，新的對話會立即套用")), "system prompt save");
}

// Saves `text`, which need not be what the editor shows, and reports with `message`. The
// parameters are values because the coroutine goes on after its caller has returned, when
// references could dangle.
QCoro::Task<void> AiPromptTab::saveText(QString text, QString message)
{
    QPointer self(this);
    if (!m_store)
        co_return;
    m_saving = true;
    refresh();
    std::optional<AiSettings> saved;
    // The exception is kept rather than handled in the catch, so that the check for a destroyed
    // tab comes before either outcome touches a member.
    std::exception_ptr failure;
    try {
        Json patch = Json::object();
        patch["system_prompt"] = text.toStdString();
        auto task = m_store->save(patch);
        saved = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // The tab may have been closed during the wait; from here on members may be used only because
    // this check passed.
    if (!self)
        co_return;
    m_saving = false;
    // On failure m_server and the editor stay as they were, so unsaved edits remain dirty and can
    // be saved again.
    if (failure) {
        showAiSnack(this, tr("儲存失敗：") + aiErrText(failure), std::nullopt, true);
    } else {
        // The text in the answer, not the one sent, becomes the measure for what is dirty.
        m_server = saved->systemPrompt;
        // The text saved is the text shown: the caret stays where the user left it. Only a text
        // the service changed is put in again, the caret kept at its place as far as it goes.
        if (m_editor->toPlainText() != *m_server) {
            const int caret = m_editor->textCursor().position();
            setEditorText(*m_server);
            QTextCursor cursor = m_editor->textCursor();
            // Setting new text puts the caret at 0, so it is moved back, but not past the end:
            // position 120 in a text of 100 becomes 100.
            cursor.setPosition(std::min(caret, int(m_server->size())));
            m_editor->setTextCursor(cursor);
        }
        m_restoredDraft = false;
        // Having an action, the message stays until it is used or dismissed and can outlast the
        // tab, hence the check of `self` inside.
        showAiSnack(this, message, ToastHost::Action{tr("去測試"), [self] {
                                                         if (self && self->m_onOpenTester)
                                                             self->m_onOpenTester();
                                                     }});
    }
    refresh();
}

void AiPromptTab::discard()
{
    // The answer comes after this method has returned, possibly when the tab is gone, so the
    // callback holds a guarded pointer.
    QPointer self(this);
    showAiConfirm(this, tr("編輯器會回到上次儲存的內容。"), tr("捨棄"), lineIcon(Icon::warning), tr("捨棄未儲存的修改？"),
                  [self](bool confirmed) {
                      if (!confirmed || !self)
                          return;
                      // m_server is read when the user confirms, not when the dialog opens, so a
                      // newer saved text is the one put in.
                      self->setEditorText(self->m_server.value_or(QString()));
                      self->m_restoredDraft = false;
                      // Changing the text already ran a refresh through textChanged, but before
                      // m_restoredDraft was cleared; this one hides the notice.
                      self->refresh();
                  }, true);
}

// Puts the built-in text into the editor without saving it, so it counts as an edit unless it
// equals the saved text. Text that would be lost is asked about first.
void AiPromptTab::insertExample()
{
    if (m_editor->toPlainText() == defaultPrompt()) {
        showAiSnack(this, tr("目前的內容已經是範例了"));
        return;
    }
    QPointer self(this);
    // Used both directly and after the confirmation; the guard matters for the second, where the
    // tab may be gone.
    const auto apply = [self] {
        if (!self)
            return;
        self->setEditorText(defaultPrompt());
        QTextCursor c = self->m_editor->textCursor();
        c.setPosition(0);
        self->m_editor->setTextCursor(c);
        // Set by hand because moving the caret to 0, where it already is, emits no signal. The
        // start now counts as the user's place, so a token goes in there.
        self->m_caretPlaced = true;
        self->m_editor->setFocus();
        self->m_editor->verticalScrollBar()->setValue(0);
    };
    // A blank editor has nothing to lose, so no question is asked.
    if (m_editor->toPlainText().trimmed().isEmpty()) {
        apply();
        return;
    }
    showAiConfirm(this, tr("編輯器裡的文字會被範例指令取代（尚未儲存，你可以修改後再按「儲存」）。目前的內容不會保留。"),
                  tr("取代"), lineIcon(Icon::sparkle), tr("用範例取代目前內容？"), [apply](bool confirmed) {
                      if (confirmed)
                          apply();
                  });
}

void AiPromptTab::restoreDefault()
{
    const bool dirty = isDirty();
    // Both parts are needed: with the default saved but other text in the editor, restoring still
    // has something to do.
    if (m_server == defaultPrompt() && !dirty) {
        showAiSnack(this, tr("目前已經是預設的系統風格指令"));
        return;
    }
    const QString text = tr("系統風格指令會改回 App 內建的預設內容並立即儲存")
        + (dirty ? tr("，編輯器中尚未儲存的修改也會一併捨棄") : QString()) + u"。"_s;
    QPointer self(this);
    showAiConfirm(this, text, tr("還原並儲存"), lineIcon(Icon::refresh), tr("還原為預設指令？"), [self](bool confirmed) {
        // Saves the default directly, past the editor; saveText shows it once the save has
        // succeeded, so a failed restore leaves the user's text in place.
        if (confirmed && self)
            startDetached(self->saveText(defaultPrompt(), tr("已還原為預設的系統風格指令")), "system prompt restore");
    }, true);
}

void AiPromptTab::insertAtCursor(const QString &text)
{
    QTextCursor c = m_editor->textCursor();
    // After setEditorText the caret stands at 0, where a token would land before the whole text.
    // Until the user has placed the caret, the text is added at the end.
    if (!m_caretPlaced)
        c.movePosition(QTextCursor::End);
    // With the caret placed by the user, a selected passage is replaced by the inserted text.
    c.insertText(text);
    // textCursor() returned a copy, so the new position has to be given back to the editor.
    m_editor->setTextCursor(c);
    m_caretPlaced = true;
    m_editor->setFocus();
}

// Drops the restored draft without asking. takeServer has already taken it out of the map, so it
// is not offered again.
void AiPromptTab::useSaved()
{
    setEditorText(m_server.value_or(QString()));
    m_restoredDraft = false;
    refresh();
}

} // namespace tovalia

#include "moc_ai_prompt_tab.cpp"
