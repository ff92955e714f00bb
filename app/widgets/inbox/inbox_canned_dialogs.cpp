/*
 * Two dialogs work with canned replies kept by a shared controller: an editor that creates or
 * changes one reply, and a picker that searches them and hands back the chosen one. Both redraw on
 * the controller's `changed` signal. The editor checks its fields, then saves in a coroutine that
 * must survive the dialog closing during the request. The picker rebuilds its body for each search
 * or controller change, while key presses in its search field move the selection. The two `show…`
 * functions open the dialogs without blocking and report through a callback when they finish.
 */
#include "widgets/inbox/inbox_canned_dialogs.h"
#include "widgets/common/spinner.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/enter_keys.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/text_limit.h"
#include "widgets/inbox/inbox_canned_views.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The label text also becomes the buddy field's accessible name, so a screen reader announces the
// field by the same words as are shown above it.
QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(appFont(textStyle(TextRole::labelLarge).withWeight(600)));
    label->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return label;
}

// Holds a one-line field to `max` user-perceived characters of committed text; a longer paste or
// input-method commit is cut back to it.
void limitLine(QLineEdit *field, int max)
{
    field->setValidator(new TextLimitValidator(TextLimit(max), field, {}, TextLimitValidator::Overflow::cut));
}

} // namespace

// ---- CannedReplyEditor ----

CannedReplyEditor::CannedReplyEditor(CannedRepliesController *controller, std::optional<CannedReply> reply,
                                     QWidget *parent)
    : CannedReplyEditor(controller, std::move(reply), new QWidget, parent)
{
}

// The body is created by the delegating constructor so that it can be given to AppDialog and still
// be filled here. The base class is initialised before the members, so `reply` is tested for the
// heading and icon before it is moved into `m_reply`.
CannedReplyEditor::CannedReplyEditor(CannedRepliesController *controller, std::optional<CannedReply> reply,
                                     QWidget *body, QWidget *parent)
    : AppDialog(reply ? tr("編輯罐頭回覆") : tr("新增罐頭回覆"),
                lineIcon(reply ? Icon::editNote : Icon::addComment), body, parent),
      m_controller(controller), m_reply(std::move(reply))
{
    // Only a new reply needs a request key. The key is made once per editor rather than once per
    // click, so that a retry after an unclear failure sends the same one (see runSave).
    if (!m_reply && m_controller)
        m_requestKey = m_controller->newRequestKey();
    setSubtitle(tr("插入時會自動代入顧客資料"));
    setGroupKey(u"service"_s);
    setMaxWidth(640);
    setScrollable(true);
    setShowClose(true);

    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Title.
    m_title = new QLineEdit(body);
    m_title->setPlaceholderText(tr("例如：停車資訊"));
    limitLine(m_title, kMaxTitle);
    column->addWidget(fieldLabel(tr("標題"), m_title, body));
    column->addWidget(m_title);
    column->addSpacing(8);

    // Slash command and category side by side.
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *scColumn = new QVBoxLayout;
    scColumn->setSpacing(6);
    m_shortcut = new QLineEdit(body);
    m_shortcut->setPlaceholderText(u"parking"_s);
    scColumn->addWidget(fieldLabel(tr("快捷指令（選填）"), m_shortcut, body));
    auto *scRow = new QHBoxLayout;
    scRow->setSpacing(4);
    auto *slash = new KitText(u"/"_s, textStyle(TextRole::bodyLarge).withWeight(600), body);
    slash->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    scRow->addWidget(slash, 0, Qt::AlignVCenter);
    scRow->addWidget(m_shortcut, 1);
    scColumn->addLayout(scRow);
    m_shortcutNote = new KitText(QString(), textStyle(TextRole::bodySmall), body);
    scColumn->addWidget(m_shortcutNote);
    row->addLayout(scColumn, 1);

    auto *catColumn = new QVBoxLayout;
    catColumn->setSpacing(6);
    m_category = new QLineEdit(body);
    m_category->setPlaceholderText(tr("例如：交通、付款"));
    limitLine(m_category, kMaxCategory);
    catColumn->addWidget(fieldLabel(tr("分類（選填）"), m_category, body));
    catColumn->addWidget(m_category);
    catColumn->addStretch(1);
    row->addLayout(catColumn, 1);
    column->addLayout(row);
    // The completer shows its whole model unfiltered, because refreshSuggestions() does the
    // filtering. That allows a match anywhere in the category name: typing "款" still offers "付款"
    // when such a category exists.
    m_suggestions = new QStringListModel(this);
    auto *completer = new QCompleter(m_suggestions, this);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_category->setCompleter(completer);
    column->addSpacing(8);

    // Body.
    m_text = new LimitedTextEdit(TextLimit(kMaxText), body);
    m_text->setLineRange(4, 10);
    column->addWidget(fieldLabel(tr("回覆內容"), m_text, body));
    column->addWidget(m_text);
    column->addSpacing(4);
    auto *caption = new KitText(tr("插入變數（送出前會換成這位顧客的資料）"), textStyle(TextRole::bodySmall), body);
    caption->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(caption);
    m_chips = new TemplateVariableChips(m_text, cannedReplyVariables(), {}, body);
    column->addWidget(m_chips);

    m_errorBox = new Callout(QString(), StatusTone::danger, body);
    m_errorBox->setIcon(lineIcon(Icon::error));
    m_errorBox->hide();
    column->addSpacing(4);
    column->addWidget(m_errorBox);

    m_cancel = textButton(tr("取消"));
    m_save = filledButton(tr("儲存"));
    // The spinner is a child of the save button and sits in no layout; setSaving() centres it by
    // hand each time it appears.
    m_saveSpinner = new SpinnerWidget(16, 2, [](const AppTheme &) { return currentScheme().onPrimary; }, m_save);
    m_saveSpinner->hide();
    setActions({m_cancel, m_save});
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &CannedReplyEditor::save);
    // Enter in the title moves on to the command field.
    connect(m_title, &QLineEdit::returnPressed, m_shortcut, qOverload<>(&QWidget::setFocus));
    // `textEdited` fires for user input but not for setText(), so the character filter leaves a
    // command loaded from a stored reply alone. `textChanged` fires for both, which keeps the note
    // below the field current in either case.
    connect(m_shortcut, &QLineEdit::textEdited, this, &CannedReplyEditor::onShortcutEdited);
    connect(m_shortcut, &QLineEdit::textChanged, this, &CannedReplyEditor::onShortcutChanged);
    connect(m_category, &QLineEdit::textChanged, this, &CannedReplyEditor::refreshSuggestions);
    // Another reply may have taken or released this command, and the set of categories may have
    // changed, so both are worked out again while the editor stays open.
    if (m_controller)
        connect(m_controller, &CannedRepliesController::changed, this, [this] {
            onShortcutChanged();
            refreshSuggestions();
        });

    if (m_reply) {
        m_title->setText(m_reply->title);
        // The row already draws a "/" in front of the field, so one leading slash is dropped:
        // "/parking" is shown as "parking".
        QString sc = m_reply->shortcut;
        if (sc.startsWith(u'/'))
            sc.remove(0, 1);
        // A stored command is shown as it is, so that one that breaks the rule says so at once.
        m_shortcut->setText(sc);
        m_text->setPlainText(m_reply->text);
        m_category->setText(m_reply->category);
    }
    // These calls are needed even after the fields were filled: setText() emits no `textChanged`
    // when the text stays the same, so a new reply, or one without a command, would otherwise
    // start with an empty note and no suggestions.
    onShortcutChanged();
    refreshSuggestions();
    m_title->setFocus();
}

QString CannedReplyEditor::shortcutNote() const { return m_shortcutNote->text(); }

// Computed afresh from the field and the controller's current items, so the note and save() apply
// the same check. The id of the reply being edited goes along, or 0 for a new one.
std::optional<QString> CannedReplyEditor::shortcutError() const
{
    return shortcutProblem(m_shortcut->text(), m_controller ? m_controller->items() : QList<CannedReply>(),
                           m_reply ? m_reply->id : 0);
}

void CannedReplyEditor::onShortcutEdited(const QString &text)
{
    // Typing and pasting keep only the allowed characters; a stored command is shown as it is.
    const QString kept = filterShortcutInput(text);
    if (kept == text)
        return;
    // setText() moves the cursor to the end, so its place is worked out first: it goes back by the
    // number of characters dropped to its left. If the filter drops "!", then "ab!c" with the
    // cursor at 3 becomes "abc" with the cursor at 2.
    const int cursor = m_shortcut->cursorPosition();
    const int dropped = int(text.left(cursor).size() - filterShortcutInput(text.left(cursor)).size());
    m_shortcut->setText(kept);
    m_shortcut->setCursorPosition(std::clamp(cursor - dropped, 0, int(kept.size())));
}

void CannedReplyEditor::onShortcutChanged()
{
    const std::optional<QString> problem = shortcutError();
    if (problem) {
        m_shortcutNote->setText(*problem);
        m_shortcutNote->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    } else {
        m_shortcutNote->setText(tr("在輸入框打 /parking 就能插入"));
        m_shortcutNote->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    }
    // A style sheet does not look again at a dynamic property when its value changes. Unpolishing
    // and polishing the field makes the error look appear or go away at once.
    m_shortcut->setProperty(kInputErrorProperty, problem.has_value());
    m_shortcut->style()->unpolish(m_shortcut);
    m_shortcut->style()->polish(m_shortcut);
}

QStringList CannedReplyEditor::categorySuggestions() const { return m_suggestions->stringList(); }

// Offers the controller's categories that contain the typed text, case-sensitively, or all of them
// while the field is blank. Without a controller the list is empty.
void CannedReplyEditor::refreshSuggestions()
{
    const QString typed = m_category->text().trimmed();
    QStringList out;
    if (m_controller)
        for (const QString &c : m_controller->categories())
            if (typed.isEmpty() || c.contains(typed))
                out.append(c);
    // Setting the list resets the model the completer popup is showing, so it is left alone when
    // nothing changed.
    if (out != m_suggestions->stringList())
        m_suggestions->setStringList(out);
}

// An empty optional clears and hides the box. The form can be scrolled, so a new error is brought
// into view; otherwise it could appear below the visible part.
void CannedReplyEditor::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorBox->setMessage(m_error.value_or(QString()));
    m_errorBox->setVisible(m_error.has_value());
    if (m_error)
        scrollIntoView(m_errorBox);
}

void CannedReplyEditor::setSaving(bool saving)
{
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    if (saving) {
        // The current width is fixed before the label is cleared. Without this the button would
        // shrink around its empty text, and the spinner would be centred for the wrong size.
        m_save->setMinimumWidth(m_save->width());
        m_save->setText(QString());
        m_saveSpinner->move((m_save->width() - m_saveSpinner->width()) / 2,
                            (m_save->height() - m_saveSpinner->height()) / 2);
        m_saveSpinner->show();
    } else {
        m_saveSpinner->hide();
        m_save->setText(tr("儲存"));
    }
}

// Validates, locks the buttons and starts the request without waiting for it. Title and text are
// trimmed first, so one made of spaces alone counts as missing. A failed check returns before
// setSaving(), which leaves the form usable.
void CannedReplyEditor::save()
{
    if (m_saving)
        return;
    const QString title = m_title->text().trimmed();
    const QString text = m_text->toPlainText().trimmed();
    if (title.isEmpty() || text.isEmpty()) {
        setError(tr("標題與內容都需要填寫"));
        return;
    }
    if (const auto problem = shortcutError()) {
        setError(tr("快捷指令：") + *problem);
        return;
    }
    setSaving(true);
    setError(std::nullopt);
    CannedReply reply;
    // An id of 0 marks a reply that does not exist yet; runSave() chooses between create and
    // update by it.
    reply.id = m_reply ? m_reply->id : 0;
    reply.title = title;
    reply.text = text;
    reply.shortcut = storedShortcut(m_shortcut->text());
    reply.category = m_category->text().trimmed();
    startDetached(runSave(reply), "canned reply editor");
}

// Takes the reply by value so that the coroutine owns its copy across the wait. Failures are
// collected in `failure` instead of being shown inside the catch blocks, so that one check of
// `self` comes before any member is touched again.
QCoro::Task<void> CannedReplyEditor::runSave(CannedReply reply)
{
    // The dialog or the controller may be destroyed while the request is pending. Both are held as
    // guarded pointers, and the key is copied, so nothing after the wait depends on `this` still
    // existing until `self` has been checked.
    QPointer self(this);
    QPointer<CannedRepliesController> ctl = m_controller;
    const QString key = m_requestKey;
    std::optional<QString> failure;
    bool refused = false;
    try {
        // A missing controller is thrown as an error so that it ends in the same message and
        // unlocking as a failed request.
        if (!ctl)
            throw NetworkException(tr("雲端客服已不可用"));
        if (reply.id != 0)
            co_await ctl->update(reply.id, reply);
        else
            co_await ctl->create(reply, key);
    } catch (const ApiException &e) {
        // An ApiException counts as a refusal; other exceptions leave `refused` false, and with it
        // the request key unchanged. Status 409 is reported as a command already in use, for
        // example when someone else took it after the local check passed.
        refused = true;
        failure = e.status == 409 ? tr("快捷指令已被其他罐頭回覆使用") : tr("儲存失敗：") + e.toString();
    } catch (const std::exception &e) {
        failure = tr("儲存失敗：") + errorText(e);
    }
    if (!self)
        co_return;
    // The service answered that it stored nothing: the next try is a new create. After any other
    // failure it may have stored the reply, and the same key lets it store it only once.
    if (refused && !m_reply && ctl)
        m_requestKey = ctl->newRequestKey();
    // `saved` has to be emitted before accept(), because accept() leads to `finished`, where
    // showCannedReplyEditor() reads the flag that `saved` sets. The dialog may already have been
    // closed during the request, hence the visibility test.
    if (!failure) {
        Q_EMIT saved();
        if (isVisible())
            accept();
        co_return;
    }
    // The fields still hold what was typed, so unlocking the buttons is enough to let the user
    // correct it and try again.
    setSaving(false);
    setError(failure);
}

CannedReplyEditor *showCannedReplyEditor(QWidget *parent, CannedRepliesController *controller,
                                         std::optional<CannedReply> reply, QObject *context,
                                         std::function<void(bool)> done)
{
    auto *dialog = new CannedReplyEditor(controller, std::move(reply), parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The flag is shared by two handlers: `saved` sets it and `finished` passes it to `done`, so
    // the callback reports whether a save took place and not the dialog's result code.
    auto saved = std::make_shared<bool>(false);
    QObject::connect(dialog, &CannedReplyEditor::saved, dialog, [saved] { *saved = true; });
    // The connection lives as long as `context`, so a caller that is destroyed first is not called
    // back. The dialog deletes itself on closing, so the returned pointer must not be kept beyond
    // that.
    QObject::connect(dialog, &QDialog::finished, context ? context : dialog, [saved, done = std::move(done)](int) {
        if (done)
            done(*saved);
    });
    dialog->open();
    return dialog;
}

// ---- CannedReplyPicker ----

namespace {

// A search field that asks to be wide enough for its whole hint (a line edit asks for 17
// characters whatever its hint), so that the picker opens wide enough to show it.
class HintWideLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // Subtracting the 17 characters from the normal hint leaves the frame and margins, to which
    // the placeholder's width and 4 pixels are added. With 7-pixel characters and a normal width
    // of 130, the frame is 130 - 119 = 11, so a 400-pixel placeholder asks for 415.
    QSize sizeHint() const override
    {
        const QSize plain = QLineEdit::sizeHint();
        const QFontMetrics fm = fontMetrics();
        const int frame = plain.width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
        return {std::max(plain.width(), frame + fm.horizontalAdvance(placeholderText()) + 4), plain.height()};
    }
};

} // namespace

CannedReplyPicker::CannedReplyPicker(CannedRepliesController *controller, QWidget *parent)
    : CannedReplyPicker(controller, new QWidget, parent)
{
}

CannedReplyPicker::CannedReplyPicker(CannedRepliesController *controller, QWidget *content, QWidget *parent)
    : AppDialog(tr("插入罐頭回覆"), lineIcon(Icon::quickReply), content, parent), m_controller(controller)
{
    setSubtitle(tr("小技巧：在輸入框打 / 也能叫出"));
    setGroupKey(u"service"_s);
    setMaxWidth(560);
    // The dialog itself does not scroll: the list has its own scroll area, so the search field
    // stays in place above it.
    setScrollable(false);
    setShowClose(true);

    content->setMaximumHeight(420);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_search = new HintWideLineEdit(content);
    m_search->setPlaceholderText(tr("搜尋快捷指令、標題或內容（↑↓ 選擇，Enter 插入）"));
    m_search->setAccessibleName(tr("搜尋罐頭回覆"));
    m_search->addAction(lineIcon(Icon::search), QLineEdit::LeadingPosition);
    nameFieldIcons(m_search, m_search->accessibleName());
    // The filter sees arrow keys, Enter and input-method events before the line edit does;
    // eventFilter() depends on it.
    m_search->installEventFilter(this);
    setOwnsEnter(m_search); // Enter inserts the selected reply (see onKey), never the footer's
    column->addWidget(m_search);
    m_body = new QWidget(content);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body, 1);

    m_manage = textButton(tr("管理罐頭回覆"));
    m_manage->setIcon(lineIcon(Icon::editNote, [] { return currentScheme().primary; }));
    setActions({m_manage});
    connect(m_manage, &QPushButton::clicked, this, [this] {
        Q_EMIT manageRequested();
        reject();
    });
    // A new search selects the first match. A controller change goes straight to rebuild()
    // instead, which keeps the selected position as far as the new list allows.
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        m_index = 0;
        rebuild();
    });
    if (m_controller)
        connect(m_controller, &CannedRepliesController::changed, this, &CannedReplyPicker::rebuild);
    rebuild();
    m_search->setFocus();
}

QList<CannedReply> CannedReplyPicker::filtered() const
{
    return m_controller ? m_controller->match(m_search->text()) : QList<CannedReply>();
}

// The choice is stored before accept(), since the `finished` handler reads it.
void CannedReplyPicker::choose(const CannedReply &reply)
{
    m_chosen = reply;
    accept();
}

// Picks one of five states, then replaces the whole body with a view for it. Loading and errors
// take over the body only until a first load has succeeded, so a later reload leaves the existing
// list usable. Having no replies at all is tested before having no match, because the match list
// is empty in both cases.
void CannedReplyPicker::rebuild()
{
    if (!m_controller)
        return;
    const CannedRepliesController &c = *m_controller;
    const QList<CannedReply> list = filtered();
    State state = State::list;
    if (c.loading() && !c.loaded())
        state = State::skeleton;
    else if (c.error() && !c.loaded())
        state = State::error;
    else if (c.items().isEmpty())
        state = State::empty;
    else if (list.isEmpty())
        state = State::noMatch;

    // The old view is hidden now and deleted later, so a rebuild set off by a button inside it
    // does not destroy that button during its own click.
    if (m_stateView) {
        m_bodyLayout->removeWidget(m_stateView);
        m_stateView->hide();
        m_stateView->deleteLater();
        m_stateView = nullptr;
    }
    // The tiles and the scroll area belong to the view being dropped. Clearing these pointers
    // keeps onKey() from reaching widgets that are about to be deleted.
    m_tiles.clear();
    m_scroll = nullptr;
    m_state = state;
    QPointer<CannedRepliesController> ctl = m_controller;
    switch (state) {
    case State::skeleton:
        m_stateView = new SkeletonList(4, false, 56, QMargins(0, 0, 0, 0), m_body);
        break;
    case State::error:
        m_stateView = cannedErrorBox(*c.error(), [ctl] {
            if (ctl)
                startDetached(ctl->load(true), "canned replies");
        }, m_body);
        break;
    case State::empty: {
        QPushButton *add = filledButton(tr("新增罐頭回覆"));
        add->setIcon(lineIcon(Icon::add, currentScheme().onPrimary));
        // No callback is passed; the picker relies on the controller's `changed` signal to redraw.
        connect(add, &QPushButton::clicked, this, [this] {
            showCannedReplyEditor(this, m_controller, std::nullopt, this, {});
        });
        m_stateView = cannedEmpty(lineIcon(Icon::quickReply), tr("還沒有罐頭回覆"),
                                  tr("把常用的回答（地址、停車、付款方式…）存起來，回覆時一鍵插入。"), add, m_body);
        break;
    }
    case State::noMatch:
        m_stateView = cannedEmpty(lineIcon(Icon::searchOff), tr("找不到符合的罐頭回覆"), tr("換個關鍵字試試。"),
                                  nullptr, m_body);
        break;
    case State::list: {
        m_scroll = new QScrollArea(m_body);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *rows = new QWidget;
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->setSpacing(2);
        // The list may have become shorter since the last build: position 5 in a list of 3 becomes
        // 2. The upper bound is never negative, because an empty list has already become `noMatch`
        // or another state.
        m_index = std::clamp(m_index, 0, int(list.size()) - 1);
        for (int i = 0; i < list.size(); ++i) {
            auto *tile = new CannedReplyTile(list[i], i == m_index, false, rows);
            // Each tile's handler keeps its own copy of the reply, as `list` is gone once this
            // method returns.
            const CannedReply reply = list[i];
            connect(tile, &CannedReplyTile::clicked, this, [this, reply] { choose(reply); });
            rowsLayout->addWidget(tile);
            m_tiles.append(tile);
        }
        rowsLayout->addStretch(1);
        m_scroll->setWidget(rows);
        m_stateView = m_scroll;
        break;
    }
    }
    m_bodyLayout->addWidget(m_stateView);
}

// Follows the text an input method is still composing, so that onKey() can tell an Enter that
// confirms a composition from one that inserts a reply. Losing focus clears it. Only keys that
// onKey() handled are kept from the field; the rest pass on as usual.
bool CannedReplyPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search) {
        if (event->type() == QEvent::InputMethod)
            m_preedit = static_cast<QInputMethodEvent *>(event)->preeditString();
        else if (event->type() == QEvent::FocusOut)
            m_preedit.clear();
        else if (event->type() == QEvent::KeyPress && onKey(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return AppDialog::eventFilter(watched, event);
}

// Returns true when the key is used up. Matches are fetched again here, while the tiles date from
// the last rebuild, so `select` checks the index against the tiles before scrolling to one.
bool CannedReplyPicker::onKey(QKeyEvent *event)
{
    const QList<CannedReply> list = filtered();
    const int count = int(list.size());
    auto select = [this, count](int index) {
        m_index = count == 0 ? 0 : index;
        for (int i = 0; i < m_tiles.size(); ++i)
            m_tiles[i]->setSelected(i == m_index);
        if (m_scroll && m_index < m_tiles.size())
            m_scroll->ensureWidgetVisible(m_tiles[m_index], 0, 0);
    };
    switch (event->key()) {
    case Qt::Key_Down:
        // Both directions wrap around. With 3 matches, Down from 2 gives (2 + 1) % 3 = 0 and Up
        // from 0 gives (0 + 3 - 1) % 3 = 2; adding `count` keeps the value from going negative. An
        // empty list is handled apart to avoid a division by zero.
        select(count == 0 ? 0 : (m_index + 1) % count);
        return true;
    case Qt::Key_Up:
        select(count == 0 ? 0 : (m_index + count - 1) % count);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // During composition Enter belongs to the input method, so it is passed on.
        if (!m_preedit.isEmpty())
            return false;
        // Enter is swallowed even when there is nothing to insert, for example while the skeleton
        // or an error is showing.
        if (count == 0 || m_state != State::list)
            return true;
        choose(list[std::clamp(m_index, 0, count - 1)]);
        return true;
    default:
        return false;
    }
}

CannedReplyPicker *showCannedReplyPicker(QWidget *parent, CannedRepliesController *controller, QObject *context,
                                         std::function<void(std::optional<CannedReply>)> done)
{
    // Loading starts before the picker is built, so that its first rebuild() can already reflect
    // the state of the load.
    if (controller)
        startDetached(controller->load(false), "canned replies");
    QWidget *window = parent ? parent->window() : nullptr;
    auto *dialog = new CannedReplyPicker(controller, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<CannedRepliesController> ctl = controller;
    QPointer<QWidget> opener = window;
    // The picker emits this signal just before it rejects itself, so opening the manager directly
    // would put it up while the picker is still open. Guarded pointers are used because the
    // controller or the window may be gone by the time the timer fires.
    QObject::connect(dialog, &CannedReplyPicker::manageRequested, dialog, [ctl, opener] {
        // After the picker has gone.
        QTimer::singleShot(0, ctl.data(), [ctl, opener] {
            if (ctl)
                openCannedRepliesManager(opener.data(), ctl.data());
        });
    });
    // `done` is called however the dialog ends, with an empty value unless a reply was chosen. The
    // dialog still exists while `finished` is being emitted, so its choice can be read here.
    QObject::connect(dialog, &QDialog::finished, context ? context : dialog,
                     [dialog, done = std::move(done)](int) {
                         if (done)
                             done(dialog->chosen());
                     });
    dialog->open();
    return dialog;
}

} // namespace tovalia

#include "moc_inbox_canned_dialogs.cpp"
