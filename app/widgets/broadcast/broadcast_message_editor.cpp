/*
 * Edits the messages of a broadcast: a card keeps one editor per draft, and each editor turns its
 * fields into a message. Typing goes through emitChange, which rebuilds m_message from the fields,
 * updates what depends on it and emits it; the card forwards it with the draft's id. Adding,
 * removing and moving are only requested by signal, and the widgets follow when setDrafts receives
 * the new list. Editors are matched to drafts by id, so one that moves keeps its text, focus and
 * cursor. After construction, text flows only outwards: setInputs does not write a message back
 * into the fields.
 */
#include "widgets/broadcast/broadcast_message_editor.h"

#include "models/broadcast/broadcast_editor_rules.h"
#include "theme/app_theme.h"
#include "theme/app_tokens.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/menu_popup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTransform>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace tovalia {

namespace {

constexpr qreal kRadius = 14;
const QString kName = u"{顧客名}"_s;

KitText *fieldLabel(const QString &text)
{
    auto *label = new KitText(text, textStyle(TextRole::labelMedium));
    label->setTextFormat(Qt::PlainText);
    return label;
}

KitText *counterText()
{
    auto *counter = new KitText(QString(), textStyle(TextRole::bodySmall));
    counter->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    counter->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    return counter;
}

// A one-line field whose typing, pasting and committed input stop at `max` code points.
QLineEdit *limitedLine(int max, const QString &name)
{
    auto *field = new QLineEdit;
    field->setAccessibleName(name);
    // A `max` of 0 means no limit, as for the image address and the button link. Counting code
    // points makes an emoji stored as a surrogate pair one character, not two.
    if (max > 0)
        field->setValidator(new TextLimitValidator(TextLimit(max, TextLimit::Unit::codePoints), field, {},
                                                   TextLimitValidator::Overflow::cut));
    return field;
}

// Stacks the parts in list order. The box's layout becomes their owner on screen, so hiding the
// box hides a label, its field and its counter together.
QWidget *column(const QList<QWidget *> &parts, int spacing = 4)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    for (QWidget *w : parts)
        v->addWidget(w);
    return box;
}

// The round badge with a message's position, in the customers colour.
class PositionBadge final : public KitText {
public:
    PositionBadge() : KitText(QString(), textStyle(TextRole::labelMedium).withWeight(700))
    {
        // A fixed square, so the ellipse drawn over the full rect is a circle.
        setFixedSize(24, 24);
        setTextAlignment(Qt::AlignCenter);
        setColorFn([](const AppTheme &t) { return t.tokens.groupColor(u"customers"_s).solid; });
    }

protected:
    // Draws the circle first so that the base class puts the number on top. The inner block ends
    // this painter before KitText paints, because a widget can have only one active painter at a
    // time.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(currentTokens().groupColor(u"customers"_s).tint);
            p.drawEllipse(QRectF(rect()));
        }
        KitText::paintEvent(event);
    }
};

// The down arrow turned up.
QIcon upArrow()
{
    const QPixmap down = lineIcon(Icon::arrowDown).pixmap(QSize(36, 36));
    return QIcon(down.transformed(QTransform().rotate(180)));
}

} // namespace

// ---- One message ----------------------------------------------------------------------------

BroadcastMessageEditor::BroadcastMessageEditor(int index, const BroadcastMessage &message, bool canRemove,
                                               bool canMoveUp, bool readOnly, QWidget *parent)
    : QWidget(parent), m_index(index), m_message(message)
{
    // Builds the blocks for all types at once; applyType then only shows and hides them. This lets
    // the user change between text and card without losing what stands in the fields.
    setObjectName(u"bc-message"_s);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(8);

    // Header: position, type, move and remove.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_badge = new PositionBadge;
    header->addWidget(m_badge);
    // An open-slots message cannot change its type, so it gets a pill and m_typeSwitch stays null.
    // Later uses of the switch have to test for that.
    if (message.isOpenSlots()) {
        m_openSlotsPill = new StatusPill(tr("空檔推播"), StatusTone::brand);
        m_openSlotsPill->setIcon(lineIcon(Icon::calendarCheck));
        header->addWidget(m_openSlotsPill);
    } else {
        m_typeSwitch = new SegmentedControl({{tr("文字"), lineIcon(Icon::chatLines)}, {tr("卡片"), lineIcon(Icon::image)}});
        m_typeSwitch->setSize(SegmentedControl::Size::compact);
        // Index 0 is text and 1 is card, here and in the handler below, in setInputs and in
        // emitChange.
        m_typeSwitch->setCurrentIndex(message.isCard() ? 1 : 0);
        connect(m_typeSwitch, &SegmentedControl::chosen, this,
                [this](int i) { emitChange(i == 1 ? u"card"_s : u"text"_s); });
        header->addWidget(m_typeSwitch);
    }
    header->addStretch(1);
    m_moveUp = iconButton(upArrow(), tr("往上移"), 18);
    m_moveUp->setToolTip(tr("往上移"));
    connect(m_moveUp, &QToolButton::clicked, this, [this] {
        // The mouse attribute set by applyReadOnly does not stop a click made from code, so the
        // flag is tested here as well.
        if (!m_readOnly)
            Q_EMIT moveUpRequested();
    });
    header->addWidget(m_moveUp);
    m_remove = iconButton(lineIcon(Icon::trash, [] { return currentTheme().scheme.error; }), tr("刪除這則"), 18);
    m_remove->setToolTip(tr("刪除這則"));
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (!m_readOnly)
            Q_EMIT removeRequested();
    });
    header->addWidget(m_remove);
    v->addLayout(header);

    // The open-slots line: the day and its times.
    m_slotsLine = new KitText(message.date + u"・"_s + message.times.join(u"、"_s) + tr("（顧客按時間就能直接預約）"),
                              textStyle(TextRole::bodySmall));
    // Date and times come from the message, so they are shown literally and not read as markup.
    m_slotsLine->setTextFormat(Qt::PlainText);
    m_slotsLine->setWordWrap(true);
    m_slotsLine->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    v->addWidget(m_slotsLine);

    // Title (cards and open slots).
    const int titleMax = message.isOpenSlots() ? BroadcastMessage::kMaxOpenSlotTitle : kCardTitleLimit;
    m_titleLabel = fieldLabel(tr("標題"));
    // The limit can be fixed for the editor's lifetime, since the type switch only moves between
    // text and card, and both use the card's title limit.
    m_title = limitedLine(titleMax, tr("標題"));
    m_title->setObjectName(u"bc-msg-title"_s);
    m_titleLabel->setBuddy(m_title);
    m_titleCounter = counterText();
    m_titleBlock = column({m_titleLabel, m_title, m_titleCounter});
    v->addWidget(m_titleBlock);

    // The message, card body or open-slots note.
    m_textLabel = fieldLabel(tr("訊息"));
    m_text = new LimitedTextEdit(TextLimit(kTextLimit, TextLimit::Unit::codePoints));
    m_text->setObjectName(u"bc-msg-text"_s);
    m_textLabel->setBuddy(m_text);
    // The filter notes the first time the field gets focus, which insertName uses to choose where
    // the name goes.
    m_text->installEventFilter(this);
    auto *textCounter = new TextLimitCounter(m_text);
    m_nameChip = new QPushButton(lineIcon(Icon::person), tr("插入 {顧客名}"));
    m_nameChip->setObjectName(u"bc-insert-name"_s);
    m_nameChip->setProperty("chip", true);
    m_nameChip->setCursor(Qt::PointingHandCursor);
    m_nameChip->setAccessibleName(tr("插入 {顧客名}"));
    connect(m_nameChip, &QPushButton::clicked, this, [this] { insertName(m_text); });
    auto *chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->addWidget(m_nameChip);
    chipRow->addStretch(1);
    auto *chipBox = new QWidget;
    // Setting the layout makes this box the chip's parent. applyType relies on that when it hides
    // the whole row through parentWidget().
    chipBox->setLayout(chipRow);
    v->addWidget(column({m_textLabel, m_text, textCounter, chipBox}));

    // Card image and button.
    m_image = limitedLine(0, tr("圖片網址（選填）"));
    m_image->setObjectName(u"bc-msg-image"_s);
    m_image->setPlaceholderText(tr("https://…（建議 1040×676 的 JPG／PNG）"));
    auto *imageLabel = fieldLabel(tr("圖片網址（選填）"));
    imageLabel->setBuddy(m_image);
    m_imageBlock = column({imageLabel, m_image});
    v->addWidget(m_imageBlock);

    m_btnLabel = limitedLine(kButtonLabelLimit, tr("按鈕文字"));
    m_btnLabel->setObjectName(u"bc-msg-button-label"_s);
    m_btnLabel->setPlaceholderText(tr("查看詳情"));
    auto *btnLabelLabel = fieldLabel(tr("按鈕文字"));
    btnLabelLabel->setBuddy(m_btnLabel);
    auto *labelBox = column({btnLabelLabel, m_btnLabel});
    // The button text keeps this width and the link takes what remains of the row.
    labelBox->setFixedWidth(160);
    m_btnUrl = limitedLine(0, tr("按鈕連結（選填）"));
    m_btnUrl->setObjectName(u"bc-msg-button-url"_s);
    m_btnUrl->setPlaceholderText(tr("https://… 或 tel:0212345678"));
    auto *btnUrlLabel = fieldLabel(tr("按鈕連結（選填）"));
    btnUrlLabel->setBuddy(m_btnUrl);
    m_buttonRow = new QWidget;
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(labelBox, 0, Qt::AlignTop);
    buttons->addWidget(column({btnUrlLabel, m_btnUrl}), 1, Qt::AlignTop);
    v->addWidget(m_buttonRow);

    m_problemLine = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_problemLine->setObjectName(u"bc-msg-problem"_s);
    m_problemLine->setTextFormat(Qt::PlainText);
    m_problemLine->setWordWrap(true);
    m_problemLine->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    v->addWidget(m_problemLine);

    // Filled once from the message; the fields are the editor's own from now on.
    m_filling = true;
    m_text->setPlainText(message.text);
    m_title->setText(message.title);
    m_image->setText(message.imageUrl);
    m_btnLabel->setText(message.buttonLabel);
    m_btnUrl->setText(message.buttonUrl);
    m_filling = false;

    // Counts code points, like the validator, so counter and limit agree: a letter and an emoji
    // stored as a surrogate pair have a QString size of 3 but count as 2.
    auto refreshTitleCount = [this, titleMax] {
        m_titleCounter->setText(QString::number(m_title->text().toUcs4().size()) + u'/' + QString::number(titleMax));
    };
    refreshTitleCount();
    connect(m_title, &QLineEdit::textChanged, this, refreshTitleCount);
    // Connected after the fields are filled, so the first setText and setPlainText calls do not
    // reach these handlers. Each later edit, in whichever field, reports the complete message.
    for (QLineEdit *field : {m_title, m_image, m_btnLabel, m_btnUrl})
        connect(field, &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                emitChange();
        });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            emitChange();
    });

    // The last step of construction is the same call that later updates use, so buttons, visible
    // blocks, read-only state and problem line are set in one place.
    setInputs(index, message, canRemove, canMoveUp, readOnly);
}

// Takes over position, permissions and message but leaves the field texts alone. An owner can
// therefore hand back each change it receives without moving the cursor; a different text calls
// for a new editor, that is, a new draft id.
void BroadcastMessageEditor::setInputs(int index, const BroadcastMessage &message, bool canRemove, bool canMoveUp,
                                       bool readOnly)
{
    m_index = index;
    m_message = message;
    // Positions count from 0, the badge from 1.
    m_badge->setText(QString::number(index + 1));
    m_moveUp->setVisible(canMoveUp);
    m_remove->setVisible(canRemove);
    if (m_typeSwitch)
        m_typeSwitch->setCurrentIndex(message.isCard() ? 1 : 0);
    if (m_shownType != message.type)
        applyType();
    // The dynamic property marks the first call. Without it, an editor whose initial flag already
    // equals `readOnly` would never run applyReadOnly.
    if (readOnly != m_readOnly || !property("readOnlyApplied").isValid()) {
        m_readOnly = readOnly;
        setProperty("readOnlyApplied", true);
        applyReadOnly();
    }
    refreshProblem();
}

// Shows the blocks a type needs: text has only the message field, a card adds title, image and
// button, open slots add the day line and the title. It also sets limit, height in lines and
// placeholder of the shared text field, so each branch must set all of them.
void BroadcastMessageEditor::applyType()
{
    // Recorded before the limit changes. Should a shorter limit alter the text, the emitChange
    // that follows finds the type already shown and does not enter here again.
    m_shownType = m_message.type;
    const bool card = m_message.isCard();
    const bool openSlots = m_message.isOpenSlots();
    m_slotsLine->setVisible(openSlots);
    m_titleBlock->setVisible(card || openSlots);
    m_imageBlock->setVisible(card);
    m_buttonRow->setVisible(card);
    m_nameChip->parentWidget()->setVisible(!openSlots);
    if (openSlots) {
        m_textLabel->setText(tr("補充說明（選填）"));
        m_text->setLimit(TextLimit(BroadcastMessage::kMaxOpenSlotText, TextLimit::Unit::codePoints));
        m_text->setLineRange(1, 4);
        m_text->setPlaceholderText(QString());
    } else if (card) {
        m_textLabel->setText(tr("內文"));
        m_text->setLimit(TextLimit(kCardTextLimit, TextLimit::Unit::codePoints));
        m_text->setLineRange(2, 8);
        m_text->setPlaceholderText(QString());
    } else {
        m_textLabel->setText(tr("訊息"));
        m_text->setLimit(TextLimit(kTextLimit, TextLimit::Unit::codePoints));
        m_text->setLineRange(3, 8);
        m_text->setPlaceholderText(tr("例如：{顧客名} 您好！本月會員日全品項 9 折…"));
    }
    // Comes after the branches, because the accessible name repeats the label they have just
    // chosen.
    m_text->setAccessibleName(m_textLabel->text());
}

void BroadcastMessageEditor::applyReadOnly()
{
    // Read-only: shown as they are, but nothing takes focus, a click or a key.
    setAttribute(Qt::WA_TransparentForMouseEvents, m_readOnly);
    // Goes through all descendants, including the inner widgets of the composite controls, so that
    // the Tab key finds nothing to stop at.
    for (QWidget *w : findChildren<QWidget *>()) {
        if (m_readOnly) {
            // The original policy is saved only once. A second read-only pass would otherwise
            // store NoFocus, and the widget could not take focus again after unlocking.
            if (!w->property("focusBefore").isValid())
                w->setProperty("focusBefore", int(w->focusPolicy()));
            w->setFocusPolicy(Qt::NoFocus);
        } else if (w->property("focusBefore").isValid()) {
            w->setFocusPolicy(Qt::FocusPolicy(w->property("focusBefore").toInt()));
        }
    }
    for (QLineEdit *field : {m_title, m_image, m_btnLabel, m_btnUrl})
        field->setReadOnly(m_readOnly);
    m_text->setReadOnly(m_readOnly);
    if (m_readOnly && hasFocus())
        clearFocus();
}

void BroadcastMessageEditor::refreshProblem()
{
    // Judges m_message, so callers must have stored the new message before calling this.
    m_problem = broadcastShownProblem(m_message);
    m_problemLine->setText(m_problem.value_or(QString()));
    m_problemLine->setVisible(m_problem.has_value());
    // The frame's colour depends on m_problem, so the editor itself needs repainting, not just the
    // line of text.
    update();
}

// Rebuilds the message from all fields, hidden ones too: title, image and button texts stay in
// their fields while the type is text and are there again when it returns to card. The edit
// handlers pass no type; the switch passes the one chosen.
void BroadcastMessageEditor::emitChange(std::optional<QString> type)
{
    BroadcastMessage next = m_message.copyWith(type, m_text->toPlainText(), m_title->text(), m_image->text(),
                                               m_btnLabel->text(), m_btnUrl->text());
    // Stored first, since applyType and refreshProblem both read m_message.
    m_message = next;
    if (m_typeSwitch)
        m_typeSwitch->setCurrentIndex(next.isCard() ? 1 : 0);
    if (m_shownType != next.type)
        applyType();
    refreshProblem();
    // Emitted last, so a receiver that answers at once with setInputs meets an editor whose type,
    // blocks and problem line are already up to date.
    Q_EMIT changed(next);
}

void BroadcastMessageEditor::insertName(LimitedTextEdit *field)
{
    if (!field || m_readOnly)
        return;
    // textCursor() returns a copy; moving it has no effect on the field until setTextCursor below.
    QTextCursor cursor = field->textCursor();
    // A field that never had a cursor takes the variable at its end.
    if (!field->property("hadCursor").toBool())
        cursor.movePosition(QTextCursor::End);
    // Taken before the insertion, which replaces a selection if there is one. The variable is 5
    // characters long, so with a start of 3 the cursor ends up at 8, right behind it.
    const int start = cursor.selectionStart();
    cursor.insertText(kName);
    cursor.setPosition(start + int(kName.size()));
    field->setTextCursor(cursor);
    // From now on the cursor position counts, so a second click inserts at the cursor even if the
    // field has never had focus.
    field->setProperty("hadCursor", true);
    // insertText reported the change through textChanged; the message is current.
}

bool BroadcastMessageEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::FocusIn)
        m_text->setProperty("hadCursor", true);
    // The focus event is only observed and still reaches the text field.
    return QWidget::eventFilter(watched, event);
}

void BroadcastMessageEditor::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = theme.isDark() ? theme.tokens.subtleFill : theme.footerFill();
    QColor line = theme.tokens.border;
    // A message with a problem gets its frame in the error colour at half opacity, in addition to
    // the line of text.
    if (m_problem) {
        line = theme.scheme.error;
        line.setAlphaF(0.5);
    }
    p.setPen(QPen(line, 1));
    p.setBrush(fill);
    // The pen is 1 wide and centred on the path. Moving the path in by half a pixel makes it run
    // from 0.5 to 99.5 at width 100, so the stroke fills whole pixels and is not clipped at the
    // edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

// ---- The card -------------------------------------------------------------------------------

BroadcastMessagesCard::BroadcastMessagesCard(QWidget *parent) : SectionCard(tr("訊息內容"), lineIcon(Icon::chat), nullptr,
                                                                            QMargins(20, 16, 20, 20), true, parent)
{
    setObjectName(u"bc-messages-card"_s);
    setSubtitle(tr("最多 3 則，會依序送出（每位顧客只算 1 則額度）。可以用 {顧客名} 代入每位顧客的名字。"));
    m_add = outlinedButton(tr("新增一則"));
    m_add->setObjectName(u"bc-add-message"_s);
    m_add->setIcon(lineIcon(Icon::add));
    m_menu = new QMenu(m_add);
    QAction *text = m_menu->addAction(tr("文字訊息"));
    QAction *card = m_menu->addAction(tr("卡片（圖片＋按鈕）"));
    // Both entries only ask for a message of that type; the editor appears once setDrafts is
    // called with the longer list.
    connect(text, &QAction::triggered, this, [this] { Q_EMIT addRequested(u"text"_s); });
    connect(card, &QAction::triggered, this, [this] { Q_EMIT addRequested(u"card"_s); });
    // Opens and closes the menu; it never runs a loop of its own.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_menu->isVisible())
            m_menu->close();
        else
            popupBelow(m_menu, m_add);
    });
    setTrailing(m_add);

    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    // Holds nothing but editors, so an index in this layout equals a draft's position. The note
    // therefore sits outside it.
    auto *listBox = new QWidget;
    m_list = new QVBoxLayout(listBox);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    v->addWidget(listBox);
    m_note = new Callout(QString());
    m_note->setObjectName(u"bc-personal-note"_s);
    v->addWidget(m_note);
    setContent(body);
}

// Follows m_order, because m_editors is looked up by id and says nothing about the order on
// screen. setDrafts fills both together, so each id listed here has its editor.
QList<BroadcastMessageEditor *> BroadcastMessagesCard::editors() const
{
    QList<BroadcastMessageEditor *> out;
    for (int id : m_order)
        out << m_editors.value(id);
    return out;
}

// Brings the editors into line with `drafts`: removes those whose id is gone, then walks the list,
// creating or updating each one and putting it in its place. Ids must be unique, since two drafts
// with the same id would share an editor.
void BroadcastMessagesCard::setDrafts(const QList<BroadcastDraft> &drafts, bool readOnly, bool personal)
{
    m_add->setVisible(!readOnly && drafts.size() < kMaxDrafts);

    QSet<int> alive;
    for (const BroadcastDraft &d : drafts)
        alive.insert(d.id);
    for (auto it = m_editors.begin(); it != m_editors.end();) {
        if (!alive.contains(it.key())) {
            // The removal may have been requested by this editor's own button, whose click is then
            // still being handled, so deletion waits for the event loop. Hiding takes it off the
            // screen right away.
            it.value()->deleteLater();
            it.value()->hide();
            m_list->removeWidget(it.value());
            // erase returns the following entry, so the iterator advances by itself only in the
            // other branch.
            it = m_editors.erase(it);
        } else {
            ++it;
        }
    }
    m_order.clear();
    for (int i = 0; i < drafts.size(); ++i) {
        const BroadcastDraft &d = drafts[i];
        // A single remaining message cannot be removed, and the first one cannot move up.
        const bool canRemove = drafts.size() >= 2;
        const bool canMoveUp = i > 0;
        BroadcastMessageEditor *editor = m_editors.value(d.id);
        if (!editor) {
            editor = new BroadcastMessageEditor(i, d.message, canRemove, canMoveUp, readOnly);
            editor->setObjectName(u"msg-"_s + QString::number(d.id));
            // The handlers keep the id by value: `d` refers into the caller's list, and a position
            // would be out of date after the next move.
            const int id = d.id;
            connect(editor, &BroadcastMessageEditor::changed, this,
                    [this, id](const BroadcastMessage &m) { Q_EMIT draftChanged(id, m); });
            connect(editor, &BroadcastMessageEditor::removeRequested, this, [this, id] { Q_EMIT removeRequested(id); });
            connect(editor, &BroadcastMessageEditor::moveUpRequested, this, [this, id] { Q_EMIT moveUpRequested(id); });
            m_editors.insert(d.id, editor);
        } else {
            editor->setInputs(i, d.message, canRemove, canMoveUp, readOnly);
        }
        // Keeps the widget (and its focus and cursor) while it changes place.
        if (m_list->indexOf(editor) != i) {
            // A new editor has index -1 and is simply inserted. After step i, positions 0 to i are
            // right: going from A, B, C to B, A, C moves only B, from 1 to 0, which already leaves
            // A at 1 and C at 2.
            m_list->removeWidget(editor);
            m_list->insertWidget(i, editor);
        }
        m_order << d.id;
    }

    // The caller decides whether the messages are personal; here that only selects tone, icon and
    // wording of the note.
    if (personal) {
        m_note->setTone(StatusTone::warning);
        m_note->setIcon(lineIcon(Icon::person));
        m_note->setMessage(tr("用了顧客變數（{顧客名}、{下次預約}…）：會逐一傳送給每位顧客，約每小時 480 人。"));
    } else {
        m_note->setTone(StatusTone::info);
        m_note->setIcon(lineIcon(Icon::bolt));
        m_note->setMessage(tr("沒有顧客變數：會一次群發給所有對象，速度很快。"));
    }
}

} // namespace tovalia

#include "moc_broadcast_message_editor.cpp"
