/*
 * Lets staff write a reply to the customer or an internal note, insert canned replies and send the
 * text. The state lies in a few members (note mode, LINE connection, running insertion, missing
 * variables, slash position), and rebuild() brings the widgets in line with them. Each edit or
 * caret move passes through onInputChanged(), which looks for a slash command before the caret and
 * drives the menu, while eventFilter() shows onKey() the keys before the field gets them. Picked
 * replies are filled in by the insertCanned() coroutine, and send() hands the finished text to the
 * conversation controller.
 */
#include "pages/inbox/inbox_composer.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/spinner.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "models/inbox/inbox_conv_controller.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/text_limit.h"
#include "widgets/inbox/inbox_canned_dialogs.h"
#include "widgets/inbox/inbox_canned_manager.h"
#include "widgets/inbox/inbox_canned_views.h"
#include "widgets/inbox/inbox_reply_window.h"
#include "widgets/inbox/inbox_message_bubbles.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// A "/" at the start or after white space, then up to 24 characters that are neither white space
// nor "/", ending at the caret (the very end of the text before it).
const QRegularExpression &slashPattern()
{
    // Compiled once, on first use. "hi /ab" captures "ab", while "a/b" does not match, since its
    // slash follows a letter. \z is stricter than $, which would also accept a final line break
    // after the caret word. With the Unicode option \s covers the full-width space as well.
    static const QRegularExpression re(u"(?:^|\\s)/([^\\s/]{0,24})\\z"_s,
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Key_Enter is the one on the keypad; both count alike.
bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

// ---- ComposerSendButton ----

ComposerSendButton::ComposerSendButton(QWidget *parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    // Makes Qt repaint on enter and leave, which the underMouse() tint in paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    // A click leaves the focus, and with it the caret, in the text field.
    setFocusPolicy(Qt::NoFocus);
    setFont(appFont(textStyle(TextRole::labelLarge).withWeight(600)));
}

void ComposerSendButton::setNote(bool note)
{
    if (m_note == note)
        return;
    m_note = note;
    update();
}

QSize ComposerSendButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Icon 16, gap 6 and 28 of padding around the label: a label 28 wide gives a button of 78 by
    // 36.
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 16 + 6 + 28, 36);
}

void ComposerSendButton::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    const ColorScheme s = m_note ? noteScheme(t) : t.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? s.primary : withAlpha(t.scheme.onSurface, 0.08));
    p.drawRoundedRect(r, 10, 10);
    // Pressing gives a stronger tint than hovering, and a disabled button shows neither.
    if (isEnabled() && (isDown() || underMouse())) {
        p.setBrush(withAlpha(s.onPrimary, isDown() ? 0.12 : 0.07));
        p.drawRoundedRect(r, 10, 10);
    }
    const QColor fg = isEnabled() ? s.onPrimary : withAlpha(t.scheme.onSurface, 0.38);
    const QFontMetricsF fm(font());
    const qreal textW = fm.horizontalAdvance(text());
    const qreal total = 16 + 6 + textW;
    // Centres icon, gap and label as one block. At width 78 with a label of 28 the block is 50
    // wide, the icon starts at 14 and the text at 36.
    const qreal x = (width() - total) / 2;
    const QIcon glyph = m_note ? lineIcon(Icon::noteAdd, fg) : lineIcon(Icon::send, fg);
    paintIcon(p, glyph, QRectF(x, (height() - 16) / 2.0, 16, 16), fg);
    p.setPen(fg);
    p.setFont(font());
    // 22 is icon plus gap; the extra pixel keeps rounding from cutting the last glyph.
    p.drawText(QRectF(x + 22, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- ComposerModeTab ----

ComposerModeTab::ComposerModeTab(const QString &label, const QIcon &icon, std::function<QColor()> color,
                                 QWidget *parent)
    : QWidget(parent), m_label(label), m_icon(icon), m_color(std::move(color))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(label);
    setFixedHeight(30);
}

void ComposerModeTab::setSelected(bool selected)
{
    m_selected = selected;
    setAccessibleDescription(selected ? tr("已選取") : QString());
    update();
}

QSize ComposerModeTab::sizeHint() const
{
    // Measured at weight 600, the selected look, although an unselected tab is painted at 500. The
    // width therefore stays the same when the selection moves. The text begins at 31 (10 + 16 +
    // 5), as in paintEvent().
    QFont f = appFont(textStyle(TextRole::labelLarge).withSize(13.5).withLineHeight(1.2).withWeight(600));
    return QSize(int(std::ceil(QFontMetricsF(f).horizontalAdvance(m_label))) + 10 + 16 + 5 + 10, 30);
}

void ComposerModeTab::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Asked for on every paint, so the accent follows a theme change without the tab being
    // rebuilt.
    const QColor accent = m_color ? m_color() : t.scheme.primary;
    QColor fill = Qt::transparent;
    // Selection wins over hovering, so the active tab does not change under the mouse.
    if (m_selected)
        fill = withAlpha(accent, t.isDark() ? 0.18 : 0.10);
    else if (m_hovered)
        fill = withAlpha(t.scheme.onSurface, 0.05);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    const QColor fg = m_selected ? accent : t.scheme.onSurfaceVariant;
    paintIcon(p, m_icon, QRectF(10, (height() - 16) / 2.0, 16, 16), fg);
    p.setPen(fg);
    p.setFont(appFont(textStyle(TextRole::labelLarge).withSize(13.5).withLineHeight(1.2).withWeight(m_selected ? 600 : 500)));
    p.drawText(QRectF(31, 0, width() - 31, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

void ComposerModeTab::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ComposerModeTab::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void ComposerModeTab::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Releasing outside the tab cancels the click, as with an ordinary button.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// ---- InboxComposer ----

InboxComposer::InboxComposer(ConvController *controller, ServerClock *clock, bool lineOk,
                             QHash<qint64, QString> *drafts, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_ctl(controller), m_clock(clock), m_lineOk(lineOk), m_drafts(drafts),
      m_conversationId(controller ? controller->conversation().id : 0), m_hooks(std::move(hooks))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(8);

    // Above the box: the notices and the slash menu.
    m_above = new QVBoxLayout;
    m_above->setSpacing(8);
    // The three notices are created once and stay in the layout; rebuildNotices() only shows or
    // hides them.
    m_lineNotice = new Callout(tr("尚未連接 LINE 官方帳號，無法回覆顧客（仍可新增內部備註）。"), StatusTone::danger, this);
    m_lineNotice->setIcon(lineIcon(Icon::brokenLink));
    QPushButton *connectLine = textButton(tr("連接 LINE"));
    connect(connectLine, &QPushButton::clicked, this, [this] {
        if (m_hooks.onOpenLineConnect)
            m_hooks.onOpenLineConnect();
    });
    m_lineNotice->setTrailing(connectLine);
    m_above->addWidget(m_lineNotice);
    m_blockedNotice = new Callout(tr("這位顧客已封鎖或尚未加入官方帳號好友，訊息可能無法送達。"), StatusTone::warning, this);
    m_blockedNotice->setIcon(lineIcon(Icon::block));
    m_above->addWidget(m_blockedNotice);
    m_missingNotice = new Callout(QString(), StatusTone::warning, this);
    m_missingNotice->setIcon(lineIcon(Icon::warning));
    QToolButton *closeMissing = iconButton(lineIcon(Icon::close), tr("關閉提示"), 16);
    connect(closeMissing, &QToolButton::clicked, this, [this] {
        // The notice is visible exactly while this list has entries, so emptying it is what closes
        // the notice.
        m_missingVars.clear();
        rebuild();
    });
    m_missingNotice->setTrailing(closeMissing);
    m_above->addWidget(m_missingNotice);

    // The slash menu: a raised card right above the box.
    m_slashMenu = new QWidget(this);
    auto *menuColumn = new QVBoxLayout(m_slashMenu);
    menuColumn->setContentsMargins(8, 8, 8, 8);
    menuColumn->setSpacing(4);
    auto *menuHeader = new QHBoxLayout;
    menuHeader->setContentsMargins(6, 0, 6, 0);
    menuHeader->setSpacing(6);
    menuHeader->addWidget(new KitIconView(lineIcon(Icon::quickReply), 16,
                                          [] { return currentTokens().groupColor(u"service"_s).solid; }, m_slashMenu));
    menuHeader->addWidget(new KitText(tr("罐頭回覆"), textStyle(TextRole::labelLarge).withWeight(600), m_slashMenu));
    menuHeader->addStretch(1);
    auto *menuHint = new KitText(tr("↑↓ 選擇 · Enter 插入 · Esc 關閉"), textStyle(TextRole::bodySmall), m_slashMenu);
    menuHint->setMaxLines(1);
    menuHint->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    menuHeader->addWidget(menuHint);
    menuColumn->addLayout(menuHeader);
    // Only this inner layout is emptied and refilled by rebuildSlashMenu(); the header above it
    // stays.
    m_menuBody = new QVBoxLayout;
    menuColumn->addLayout(m_menuBody);
    m_slashMenu->setMaximumHeight(kSlashMenuHeight);
    m_slashMenu->hide();
    m_above->addWidget(m_slashMenu);
    column->addLayout(m_above);

    // The box.
    m_box = new QWidget(this);
    auto *box = new QVBoxLayout(m_box);
    box->setContentsMargins(10, 8, 10, 8);
    box->setSpacing(6);
    auto *modes = new QHBoxLayout;
    modes->setSpacing(4);
    m_replyTab = new ComposerModeTab(tr("回覆顧客"), lineIcon(Icon::reply), [] { return currentScheme().primary; },
                                     m_box);
    m_noteTab = new ComposerModeTab(tr("內部備註"), lineIcon(Icon::lock),
                                    [] { return noteScheme(currentTheme()).primary; }, m_box);
    connect(m_replyTab, &ComposerModeTab::clicked, this, [this] { setNoteMode(false); });
    connect(m_noteTab, &ComposerModeTab::clicked, this, [this] { setNoteMode(true); });
    modes->addWidget(m_replyTab);
    modes->addWidget(m_noteTab);
    auto *hint = new KitText(tr("只有同仁看得到，不會傳給顧客"), textStyle(TextRole::bodySmall), m_box);
    hint->setMaxLines(1);
    hint->setColorFn([](const AppTheme &t) { return noteScheme(t).primary; });
    m_noteHint = hint;
    modes->addWidget(m_noteHint, 1);
    // Shares its place with the note hint. rebuild() shows the hint in note mode and this bar in
    // reply mode with LINE connected, never both.
    m_windowBar = new ReplyWindowComposerBar(clock, controller ? controller->conversation().replyExpiresAt : std::nullopt,
                                             m_box);
    modes->addWidget(m_windowBar, 1);
    box->addLayout(modes);

    // No limit while typing: an over-long text is refused when sent, and stays.
    auto *field = new LimitedTextEdit(TextLimit(), m_box);
    field->setLineRange(2, 6);
    m_field = field;
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setTabChangesFocus(true); // a tab is not a chat character: Tab moves on
    // The draft goes in before the signals are connected. Their handlers reach m_send and would
    // otherwise run before that button exists.
    if (m_drafts)
        m_field->setPlainText(m_drafts->value(m_conversationId));
    m_field->moveCursor(QTextCursor::End);
    // Has this composer see the field's keys, input method and focus events first; see
    // eventFilter().
    m_field->installEventFilter(this);
    box->addWidget(m_field);
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        updateSend();
        onInputChanged();
    });
    // Moving the caret or selecting can enter or leave a slash command without any change of text,
    // so these signals count as well.
    connect(m_field, &QPlainTextEdit::cursorPositionChanged, this, &InboxComposer::onInputChanged);
    connect(m_field, &QPlainTextEdit::selectionChanged, this, &InboxComposer::onInputChanged);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_cannedButton = textButton(tr("罐頭回覆"));
    m_cannedButton->setIcon(lineIcon(Icon::quickReply, [] { return currentScheme().primary; }));
    m_cannedButton->setFocusPolicy(Qt::NoFocus);
    connect(m_cannedButton, &QPushButton::clicked, this, &InboxComposer::pickCanned);
    actions->addWidget(m_cannedButton);
    m_cannedSpinner = new SpinnerWidget(16, 2, {}, m_box);
    m_cannedSpinner->hide();
    actions->addWidget(m_cannedSpinner);
    auto *keys = new KitText(tr("打 / 快速插入 · Enter 送出 · Shift+Enter 換行"), textStyle(TextRole::bodySmall), m_box);
    keys->setMaxLines(1);
    keys->setToolTip(plainToolTip(keys->text())); // narrow windows cut it short: the whole on hover
    keys->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    actions->addWidget(keys, 1);
    m_send = new ComposerSendButton(m_box);
    connect(m_send, &QPushButton::clicked, this, &InboxComposer::send);
    actions->addWidget(m_send);
    box->addLayout(actions);
    column->addWidget(m_box);

    // The box and the menu card are painted here with theme colours, so a new theme needs a
    // repaint. qOverload picks the update() without arguments.
    if (ThemeManager *theme = ThemeManager::instance())
        connect(theme, &ThemeManager::changed, this, qOverload<>(&QWidget::update));
    // Sets the first visibility, texts and enabled states, and therefore comes after all widgets
    // exist.
    rebuild();
}

qint64 InboxComposer::conversationId() const { return m_conversationId; }

void InboxComposer::setLineOk(bool ok)
{
    if (m_lineOk == ok)
        return;
    m_lineOk = ok;
    rebuild();
}

void InboxComposer::setCanned(CannedRepliesController *canned)
{
    if (m_canned == canned)
        return;
    // Cuts the old controller off, or its changes would go on rebuilding a menu that now shows
    // another list.
    if (m_canned)
        disconnect(m_canned, nullptr, this, nullptr);
    m_canned = canned;
    if (canned)
        connect(canned, &CannedRepliesController::changed, this, &InboxComposer::rebuildSlashMenu);
    rebuildSlashMenu();
}

// Picks up what the conversation may have changed, the reply deadline and the notices, and leaves
// the typed text and the mode alone.
void InboxComposer::refresh()
{
    if (m_ctl)
        m_windowBar->setExpiresAt(m_ctl->conversation().replyExpiresAt);
    rebuildNotices();
}

// Only replies depend on LINE; a note can be written without the connection.
bool InboxComposer::locked() const { return !m_noteMode && !m_lineOk; }

// Text made of nothing but white space does not count, matching the trim in send().
bool InboxComposer::canSend() const
{
    return !m_field->toPlainText().trimmed().isEmpty() && (m_noteMode || m_lineOk);
}

// The typed text is kept across the switch. Focus comes after rebuild(), because a field still
// disabled from a locked reply mode could not take it. Choosing the current tab again is not
// skipped, so it too returns the focus.
void InboxComposer::setNoteMode(bool note)
{
    m_noteMode = note;
    rebuild();
    m_field->setFocus();
}

void InboxComposer::rebuild()
{
    m_replyTab->setSelected(!m_noteMode);
    m_noteTab->setSelected(m_noteMode);
    m_noteHint->setVisible(m_noteMode);
    m_windowBar->setVisible(!m_noteMode && m_lineOk);
    const bool isLocked = locked();
    m_field->setEnabled(!isLocked);
    const QString hint = isLocked ? tr("連接 LINE 後即可回覆")
                         : m_noteMode ? tr("寫給同仁的內部備註…")
                                      : tr("輸入要回覆給顧客的訊息");
    m_field->setPlaceholderText(hint);
    m_field->setAccessibleName(hint);
    // While a reply is being filled in, the spinner stands in for the button.
    m_cannedButton->setVisible(!m_inserting);
    m_cannedSpinner->setVisible(m_inserting);
    m_cannedButton->setEnabled(!isLocked && !m_inserting);
    rebuildNotices();
    rebuildSlashMenu();
    updateSend();
    update();
}

void InboxComposer::rebuildNotices()
{
    m_lineNotice->setVisible(locked());
    bool blocked = false;
    // Needs the loaded detail: until it is there nothing is claimed about the customer. The LINE
    // notice takes precedence, so the two do not show together.
    if (!locked() && !m_noteMode && m_ctl && m_ctl->detail())
        blocked = !m_ctl->detail()->contact.followed;
    m_blockedNotice->setVisible(blocked);
    if (!m_missingVars.isEmpty())
        m_missingNotice->setMessage(tr("這些變數沒有資料，已換成空白：") + m_missingVars.join(u"、"_s) +
                                    tr("。送出前請確認內容。"));
    m_missingNotice->setVisible(!m_missingVars.isEmpty());
}

void InboxComposer::updateSend()
{
    m_send->setNote(m_noteMode);
    m_send->setText(m_noteMode ? tr("新增備註") : tr("送出"));
    m_send->setToolTip(plainToolTip(m_noteMode ? tr("新增備註（Enter）") : tr("送出（Enter）")));
    m_send->setAccessibleName(m_send->text());
    m_send->setEnabled(canSend());
    // The two labels differ in width, so the layout has to ask sizeHint() again.
    m_send->updateGeometry();
}

void InboxComposer::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    const ColorScheme note = noteScheme(t);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts a one pixel line onto whole pixels and keeps it inside the widget.
    const QRectF r = QRectF(m_box->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool focused = m_field->hasFocus();
    QColor border = m_noteMode ? withAlpha(note.primary, focused ? 1.0 : 0.5)
                               : (focused ? t.scheme.primary : t.tokens.border);
    p.setPen(QPen(border, focused ? 2 : 1));
    p.setBrush(m_noteMode ? withAlpha(note.primaryContainer, 0.6) : t.scheme.surface);
    p.drawRoundedRect(r, 14, 14);
    if (m_slashMenu->isVisible()) {
        const QRectF m = QRectF(m_slashMenu->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(t.tokens.border, 1));
        p.setBrush(t.tokens.popover);
        p.drawRoundedRect(m, 12, 12);
    }
}

void InboxComposer::snack(const QString &text)
{
    if (m_hooks.onSnack)
        m_hooks.onSnack(text);
}

// ---- Sending ----

void InboxComposer::send()
{
    const QString text = m_field->toPlainText().trimmed();
    if (text.isEmpty() || !m_ctl)
        return;
    // Enter reaches send() directly, without regard to the button's enabled state, so the
    // connection is checked here too.
    if (!m_noteMode && !m_lineOk) {
        snack(tr("尚未連接 LINE 官方帳號，無法回覆顧客"));
        return;
    }
    // Counted after trimming, so surrounding blank lines do not use up the limit.
    if (graphemeCount(text) > kComposerMaxChars) {
        snack(tr("LINE 單則訊息最多 5000 字，請分段傳送"));
        return;
    }
    // `text` already holds a copy. Clearing fires textChanged, which disables the button and ends
    // an open slash command.
    m_field->clear();
    if (m_drafts)
        m_drafts->remove(m_conversationId);
    // The warning was about the text that has just left the field.
    if (!m_missingVars.isEmpty()) {
        m_missingVars.clear();
        rebuildNotices();
    }
    // Not awaited: the focus and the onSent hook follow without knowing how the sending ends.
    startDetached(m_ctl->send(text, m_noteMode), "composer");
    m_field->setFocus();
    if (m_hooks.onSent)
        m_hooks.onSent();
}

// ---- The slash menu ----

void InboxComposer::onInputChanged()
{
    // Runs for every edit, caret move and selection change, and finds out whether the caret stands
    // in a slash command.
    const QTextCursor cursor = m_field->textCursor();
    const QString text = m_field->toPlainText();
    std::optional<int> slash;
    QString query;
    // A selection or an unfinished input method composition counts as no command.
    if (!cursor.hasSelection() && m_preedit.isEmpty()) {
        const int caret = std::clamp(cursor.position(), 0, int(text.size()));
        const QString before = text.left(caret);
        const QRegularExpressionMatch m = slashPattern().match(before);
        if (m.hasMatch()) {
            query = m.captured(1);
            // For "hi /ab" with the caret at 6 the query is "ab", so the slash lies at 6 - 2 - 1 =
            // 3.
            slash = int(before.size() - query.size() - 1);
        }
    }
    // Typing on after Esc keeps the menu closed, since the slash is still at the dismissed
    // position. A slash at another position opens it again.
    if (slash && slash == m_dismissedSlash) {
        slash.reset();
        query.clear();
    }
    // With no slash left in the text the dismissal is forgotten; otherwise a new slash at the same
    // position would stay ignored.
    if (!slash && m_dismissedSlash && !text.contains(u'/'))
        m_dismissedSlash.reset();
    // One keystroke can raise several of the connected signals. Stopping here keeps the repeats
    // from rebuilding the menu and throwing the highlight back to the first row.
    if (slash == m_slashStart && query == m_slashQuery)
        return;
    // The list is asked for only once a command is being typed. Its arrival redraws the menu
    // through the controller's changed signal.
    if (slash && m_canned)
        startDetached(m_canned->load(false), "composer");
    m_slashStart = slash;
    m_slashQuery = slash ? query : QString();
    m_slashIndex = 0;
    rebuildSlashMenu();
}

// Drawing, the arrow keys and picking all use this one list, so a row index means the same reply
// to each of them.
QList<CannedReply> InboxComposer::slashMatches() const
{
    if (!m_canned)
        return {};
    return m_canned->match(m_slashQuery).mid(0, kSlashMenuMax);
}

void InboxComposer::closeSlash()
{
    // Remembered before it is reset, so onInputChanged() can recognise the same slash and leave
    // the menu shut.
    m_dismissedSlash = m_slashStart;
    m_slashStart.reset();
    rebuildSlashMenu();
}

InboxComposer::MenuState InboxComposer::menuState() const
{
    if (!m_slashStart)
        return MenuState::hidden;
    // The spinner stands for a missing controller or a first load. A reload over a list already
    // there goes on showing that list.
    if (!m_canned || (m_canned->loading() && !m_canned->loaded()))
        return MenuState::loading;
    if (m_canned->items().isEmpty())
        return MenuState::noReplies;
    return slashMatches().isEmpty() ? MenuState::noMatch : MenuState::matches;
}

void InboxComposer::rebuildSlashMenu()
{
    const MenuState state = menuState();
    m_slashMenu->setVisible(state != MenuState::hidden);
    clearLayout(m_menuBody);
    // The tiles, text and scroll area belonged to the rows just cleared, so the pointers go before
    // anything can use them.
    m_slashTiles.clear();
    m_menuText = nullptr;
    m_menuScroll = nullptr;
    switch (state) {
    case MenuState::hidden:
        break;
    case MenuState::loading: {
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 8, 0, 8);
        row->addStretch(1);
        row->addWidget(new SpinnerWidget(20, 2, {}, holder));
        row->addStretch(1);
        m_menuBody->addWidget(holder);
        break;
    }
    case MenuState::noReplies: {
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(6, 4, 6, 4);
        m_menuText = new KitText(tr("還沒有罐頭回覆"), textStyle(TextRole::bodySmall), holder);
        m_menuText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        row->addWidget(m_menuText, 1);
        QPushButton *add = textButton(tr("新增"));
        add->setFocusPolicy(Qt::NoFocus);
        connect(add, &QPushButton::clicked, this, [this] {
            if (m_canned)
                openCannedRepliesManager(this, m_canned);
        });
        row->addWidget(add);
        m_menuBody->addWidget(holder);
        break;
    }
    case MenuState::noMatch: {
        m_menuText = new KitText(tr("沒有符合「/") + m_slashQuery + tr("」的罐頭回覆"), textStyle(TextRole::bodySmall));
        m_menuText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        m_menuText->setContentsMargins(6, 4, 6, 4);
        m_menuBody->addWidget(m_menuText);
        break;
    }
    case MenuState::matches: {
        m_menuScroll = new QScrollArea;
        m_menuScroll->setWidgetResizable(true);
        m_menuScroll->setFrameShape(QFrame::NoFrame);
        m_menuScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_menuScroll->setFocusPolicy(Qt::NoFocus);
        auto *rows = new QWidget;
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(0);
        const QList<CannedReply> matches = slashMatches();
        // The list may have shrunk since the highlight was set. This state has at least one match,
        // so the upper bound is not below zero, as std::clamp requires.
        m_slashIndex = std::clamp(m_slashIndex, 0, int(matches.size()) - 1);
        for (int i = 0; i < matches.size(); ++i) {
            auto *tile = new CannedReplyTile(matches[i], i == m_slashIndex, true, rows);
            tile->setFocusPolicy(Qt::NoFocus);
            // The row index is captured by value; pickSlash() looks the list up anew and clamps
            // it.
            connect(tile, &CannedReplyTile::clicked, this, [this, i] { pickSlash(i); });
            rowsLayout->addWidget(tile);
            m_slashTiles.append(tile);
        }
        m_menuScroll->setWidget(rows);
        // The list takes only the room it needs, up to the menu's height.
        m_menuScroll->setMaximumHeight(std::min(rows->sizeHint().height(), kSlashMenuHeight - 40));
        m_menuBody->addWidget(m_menuScroll);
        break;
    }
    }
    update();
}

void InboxComposer::pickCanned()
{
    if (!m_canned || locked() || m_inserting)
        return;
    // The picker's answer may come after the composer is gone, so the callback checks the guard
    // first.
    QPointer self(this);
    showCannedReplyPicker(this, m_canned, this, [self](std::optional<CannedReply> reply) {
        // Without a range the reply replaces the current selection, or goes in at the caret.
        if (self && reply)
            startDetached(self->insertCanned(*reply), "composer");
    });
}

void InboxComposer::pickSlash(int index)
{
    const QList<CannedReply> matches = slashMatches();
    if (matches.isEmpty() || !m_slashStart)
        return;
    const CannedReply reply = matches[std::clamp(index, 0, int(matches.size()) - 1)];
    const QString text = m_field->toPlainText();
    // A slash start is only set while nothing is selected, so the anchor equals the caret. In "hi
    // /ab" the range is 3 to 6 and takes the slash along.
    const int caret = std::clamp(m_field->textCursor().anchor(), 0, int(text.size()));
    startDetached(insertCanned(reply, std::pair<int, int>{*m_slashStart, caret}), "composer");
}

// Fills in the reply's variables, then puts the result into the field. The parameters are taken by
// value because the coroutine can outlive its caller's variables once it suspends.
QCoro::Task<void> InboxComposer::insertCanned(CannedReply reply, std::optional<std::pair<int, int>> range)
{
    QPointer self(this);
    // One insertion at a time; a second request during the wait is dropped.
    if (m_inserting)
        co_return;
    m_inserting = true;
    // Closes the menu without marking the slash as dismissed; rebuild() then shows the spinner.
    m_slashStart.reset();
    rebuild();
    QPointer<CannedRepliesController> canned = m_canned;
    // The unfilled text is the starting value, so there is something to insert whatever happens
    // next.
    RenderedText filled{reply.text, {}};
    std::optional<QString> failure;
    try {
        if (!canned)
            throw NetworkException(tr("雲端客服已不可用"));
        RenderedText out = co_await canned->render(reply.text, m_conversationId);
        filled = out;
    } catch (const std::exception &e) {
        // Only noted here. Showing it touches the composer, which must first be known to have
        // survived the wait.
        failure = errorText(e);
    }
    // The composer may have been destroyed during the wait, so no member may be used before this
    // check.
    if (!self)
        co_return;
    if (failure) {
        snack(tr("無法代入變數，已插入原始內容：") + *failure);
        filled = RenderedText{reply.text, {}};
    }
    // The user may have edited during the wait, so the length is read now and the old range
    // clamped to it. A range of 3 to 6 becomes 3 to 4 in a text of length 4, and 2 to 2 in one of
    // length 2.
    const int length = int(m_field->toPlainText().size());
    const QTextCursor selection = m_field->textCursor();
    const int start = std::clamp(range ? range->first : selection.selectionStart(), 0, length);
    const int end = std::clamp(range ? range->second : selection.selectionEnd(), start, length);
    QTextCursor cursor(m_field->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    // Replaces the selected part: "hi /ab" with the reply "Hello" becomes "hi Hello". Unlike
    // setPlainText(), an insertion through a cursor keeps the undo history.
    cursor.insertText(filled.text);
    m_field->setTextCursor(cursor);
    // Reset before rebuild(), which would otherwise leave the spinner up and the button disabled.
    m_inserting = false;
    // Overwritten each time, so the notice speaks of the latest insertion; after a failure the
    // list is empty.
    m_missingVars = filled.missing;
    rebuild();
    m_field->setFocus();
}

// ---- Keys ----

bool InboxComposer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::InputMethod:
            // Composition text is not yet part of the document, so it is kept here for
            // onInputChanged() to hold the menu back.
            m_preedit = static_cast<QInputMethodEvent *>(event)->preeditString();
            // The field changes after this; the slash is looked at again then.
            QTimer::singleShot(0, this, &InboxComposer::onInputChanged);
            break;
        case QEvent::KeyPress:
            // Returning true keeps the key from the field.
            if (onKey(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            // The border's colour and width depend on the field's focus, but the composer paints
            // it and has to be told.
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key has been used up. The open menu comes first, then Control+Tab, then
// Enter; during a composition the keys are left to the input method.
bool InboxComposer::onKey(QKeyEvent *event)
{
    const bool composition = composing();
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (m_slashStart && !composition) {
        if (key == Qt::Key_Escape) {
            closeSlash();
            return true;
        }
        const QList<CannedReply> matches = slashMatches();
        const int n = int(matches.size());
        // Without a match the menu claims only Esc, so Enter falls through and sends the text as
        // typed, slash included.
        if (n > 0) {
            if (key == Qt::Key_Down || key == Qt::Key_Up) {
                // Wraps at both ends. With 5 rows, Down from 4 gives 0, and Up from 0 gives (0 +
                // 4) % 5 = 4.
                m_slashIndex = key == Qt::Key_Down ? (m_slashIndex + 1) % n : (m_slashIndex + n - 1) % n;
                // Switches the marks on the existing tiles instead of rebuilding, so the list
                // keeps its scroll position.
                for (int i = 0; i < m_slashTiles.size(); ++i)
                    m_slashTiles[i]->setSelected(i == m_slashIndex);
                if (m_menuScroll && m_slashIndex < m_slashTiles.size())
                    m_menuScroll->ensureWidgetVisible(m_slashTiles[m_slashIndex], 0, 0);
                return true;
            }
            // Command (Control on macOS arrives as Meta) or Control with Enter sends instead.
            const bool commandHeld = mods & (Qt::ControlModifier | Qt::MetaModifier);
            // Shift+Enter picks as well while there are matches; it breaks the line only when none
            // are offered.
            if (key == Qt::Key_Tab || (isEnterKey(key) && !commandHeld)) {
                pickSlash(m_slashIndex);
                return true;
            }
        }
    }
    if (key == Qt::Key_Tab && (mods & Qt::ControlModifier) && !composition) {
        // Control+Tab moves on as Tab does (Qt leaves a Tab with Control to the field).
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, mods & Qt::ShiftModifier);
        // The new event passes this filter again but carries no Control, so it goes on to the
        // field, where Tab moves the focus.
        QCoreApplication::sendEvent(m_field, &tab);
        return true;
    }
    if (!isEnterKey(key))
        return false;
    if (composition || (mods & (Qt::ShiftModifier | Qt::AltModifier)))
        return false; // the field breaks the line, or the input method confirms
    // A held Enter sends once; its repeats neither send nor break lines.
    if (!event->isAutoRepeat())
        send();
    return true;
}

} // namespace tovalia

#include "moc_inbox_composer.cpp"
