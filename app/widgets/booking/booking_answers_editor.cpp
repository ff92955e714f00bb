/*
 * Builds one input per booking question, keeps the answers in a single JSON map, and offers that
 * editor in a dialog that sends the map to the store. A user's change goes through set(), which
 * writes the map, redraws the choice inputs from it and emits the whole map; setAnswers() runs the
 * other way, from map to inputs, and emits nothing. The dialog mirrors the map; its save()
 * validates the text inputs, sends a compacted copy and passes the reply to the caller's callback.
 * However the dialog ends, it emits one answered signal, which the coroutines at the end wait for.
 */
#include "widgets/booking/booking_answers_editor.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_reorder_list.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/enter_keys.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/date_time_pickers.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <coroutine>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Serves the free functions here. Inside the two QObject classes an unqualified tr finds the
// class's own static member first, so their strings are looked up under the class's context
// instead.
QString tr(const char *text) { return QCoreApplication::translate("BookingFormFields", text); }

// Text of the select input's entry 0, which stands for no answer.
QString unanswered() { return tr("（未填）"); }

// These types hold typed text, which setAnswers() must write into the input; the other types are
// drawn by refreshChoices().
bool isTextLike(FormFieldType type)
{
    return type == FormFieldType::text || type == FormFieldType::textarea || type == FormFieldType::number ||
           type == FormFieldType::email;
}

// The number input takes nothing but digits, "." and "-".
bool numberCharacters(QString &input, int &)
{
    // isDigit() also accepts the digits of other scripts, so the limit of 128 keeps the input to
    // ASCII: "3" passes and a full-width "３" does not. Only characters are looked at, not their
    // order, so "1-2" passes here too.
    for (const QChar c : std::as_const(input))
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-')
            return false;
    return true;
}

KitText *smallNote(const QString &text)
{
    auto *note = new KitText(text, textStyle(TextRole::bodySmall));
    // Help texts come from the question's settings, so they are shown literally rather than read
    // as rich text.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return note;
}

// The dialog's body, filled once the dialog exists.
QWidget *dialogBody()
{
    auto *body = new QWidget;
    // The dialog's constructor finds this widget again by this name, so the two strings must stay
    // equal.
    body->setObjectName(u"bf-dialog-body"_s);
    return body;
}

// Waits for the dialog's one `answered` signal; the coroutine resumes from the event loop, never
// inside the dialog's own code.
class FieldsAnswerAwaiter {
public:
    explicit FieldsAnswerAwaiter(BookingFieldsDialog *dialog) : m_dialog(dialog) {}

    // The signal comes only once, so a dialog that has already answered must not be waited for:
    // the coroutine would never resume. A null dialog counts as ready as well.
    bool await_ready() const { return !m_dialog || m_dialog->isAnswered(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The guard is the context of both the connection and the timer. It is destroyed with the
        // awaiter, which drops a pending resume, so the handle is not resumed after its coroutine
        // frame is gone.
        QObject *guard = m_guard.get();
        QObject::connect(m_dialog, &BookingFieldsDialog::answered, guard, [this, guard, handle](bool answer) {
            // Kept here because the dialog may already be deleted when the timer resumes the
            // coroutine.
            m_answer = answer;
            QTimer::singleShot(0, guard, [handle] { handle.resume(); });
        });
    }
    // Reads the dialog while it exists, which covers the path that never suspended; otherwise uses
    // the answer stored by the signal. A null dialog yields false.
    bool await_resume() const { return m_dialog && m_dialog->isAnswered() ? m_dialog->answer() : m_answer; }

private:
    QPointer<BookingFieldsDialog> m_dialog;
    bool m_answer = false;
    std::unique_ptr<QObject> m_guard = std::make_unique<QObject>();
};

} // namespace

QIcon formFieldTypeIcon(FormFieldType type)
{
    switch (type) {
    case FormFieldType::text:
        return lineIcon(Icon::chat);
    case FormFieldType::textarea:
        return lineIcon(Icon::menu);
    case FormFieldType::number:
        return lineIcon(Icon::barChart);
    case FormFieldType::select:
        return lineIcon(Icon::checkCircle);
    case FormFieldType::multiselect:
        return lineIcon(Icon::check);
    case FormFieldType::date:
        return lineIcon(Icon::calendar);
    case FormFieldType::email:
        // Leaves the switch for the icon below, which also serves a value outside the enum. With
        // no default label, a compiler that checks switches can report a type added later.
        break;
    }
    return lineIcon(Icon::person);
}

// ---- Editor -----------------------------------------------------------------------------------

struct BookingFieldsEditor::Block {
    BookingFormField field;
    // Only the pointers of the question's own kind of input are set and the others stay null;
    // textOf(), refreshChoices() and validate() choose their work by that. The widgets belong to
    // their Qt parents, not to the block.
    QWidget *widget = nullptr;
    QLineEdit *line = nullptr;
    LimitedTextEdit *area = nullptr;
    QComboBox *combo = nullptr;
    QList<QPushButton *> chips;
    KitText *date = nullptr;
    QToolButton *clear = nullptr;
    // Built for every type, but only validate() fills and shows it, and it does so for text inputs
    // alone.
    KitText *error = nullptr;
    bool syncing = false; // the program is setting the text
};

BookingFieldsEditor::BookingFieldsEditor(QList<BookingFormField> fields, Json answers, QWidget *parent)
    : QWidget(parent), m_fields(std::move(fields)), m_values(answers.is_object() ? std::move(answers) : Json::object()),
      m_clock(SystemClock::instance())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The note explaining the star appears only when at least one question carries it.
    if (std::any_of(m_fields.begin(), m_fields.end(), [](const BookingFormField &f) { return f.required; })) {
        column->addWidget(smallNote(tr("標 * 的欄位顧客在 LINE 預約時必填；後台建立或修改時可以留空。")));
        column->addSpacing(12);
    }
    bool first = true;
    for (const BookingFormField &field : std::as_const(m_fields)) {
        auto block = std::make_unique<Block>();
        block->field = field;
        if (!first)
            column->addSpacing(14);
        first = false;
        column->addWidget(buildBlock(field, *block));
        // With a repeated key the first block wins, so refreshChoices(), errorOf() and blockOf()
        // reach that one. Later blocks are still shown and validated through m_owned.
        if (!m_blocks.contains(field.key))
            m_blocks.insert(field.key, block.get());
        // Moving the unique_ptr leaves the block at its address, so the raw pointers in m_blocks
        // stay valid while the vector grows.
        m_owned.push_back(std::move(block));
    }
    // Choice inputs are built without their answers. They are filled here because refreshChoices()
    // finds a block through m_blocks, which is complete only now.
    for (const auto &block : m_owned)
        refreshChoices(block->field.key);
}

// Defined here because destroying the unique_ptrs needs the full Block type, which the header only
// declares.
BookingFieldsEditor::~BookingFieldsEditor() = default;

// Null returns to the system clock, so m_clock is never null. The clock is not owned and must
// outlive the editor.
void BookingFieldsEditor::setClock(const Clock *clock) { m_clock = clock ? clock : SystemClock::instance(); }

QWidget *BookingFieldsEditor::buildBlock(const BookingFormField &field, Block &block)
{
    auto *box = new QWidget;
    box->setObjectName(u"bf-"_s + field.key);
    block.widget = box;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setPixmap(formFieldTypeIcon(field.type).pixmap(18, 18));
    icon->setFixedSize(20, 20);
    // A textarea is several lines high, so its icon sits beside the label instead of halfway down.
    const bool top = field.type == FormFieldType::textarea;
    row->addWidget(icon, 0, top ? Qt::AlignTop : Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new KitText(field.label + (field.required ? u" *"_s : QString()), textStyle(TextRole::labelLarge));
    label->setTextFormat(Qt::PlainText);
    column->addWidget(label);
    QWidget *input = nullptr;
    switch (field.type) {
    case FormFieldType::select:
        input = selectInput(field, block);
        break;
    case FormFieldType::multiselect:
        input = chipsInput(field, block);
        break;
    case FormFieldType::date:
        input = dateInput(field, block);
        break;
    // Covers text, textarea, number and email; textInput() tells them apart.
    default:
        input = textInput(field, block);
        break;
    }
    column->addWidget(input);
    if (!field.help.isEmpty()) {
        KitText *help = smallNote(field.help);
        help->setMaxLines(2);
        column->addWidget(help);
    }
    block.error = smallNote(QString());
    block.error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    block.error->hide();
    column->addWidget(block.error);
    row->addLayout(column, 1);
    return box;
}

QWidget *BookingFieldsEditor::textInput(const BookingFormField &field, Block &block)
{
    const QString key = field.key;
    const QString initial = answerText(member(m_values, key.toUtf8().constData()));
    if (field.type == FormFieldType::textarea) {
        auto *area = new LimitedTextEdit(TextLimit(kMaxTextarea));
        area->setLineRange(2, 5);
        area->setInputMethodHints(Qt::ImhMultiLine);
        area->setPlaceholderText(field.placeholder);
        // textChanged also fires when the program sets the text, so this flag marks such writes
        // and the handler below ignores them.
        block.syncing = true;
        area->setPlainText(initial);
        block.syncing = false;
        block.area = area;
        connect(area, &QPlainTextEdit::textChanged, this, [this, key, area] {
            // The block is looked up on each change instead of captured, and it must still own
            // this very area before the text is stored.
            Block *b = m_blocks.value(key);
            if (b && b->area == area && !b->syncing)
                set(key, toJson(area->toPlainText()));
        });
        return area;
    }
    auto *line = new QLineEdit;
    const bool numeric = field.type == FormFieldType::number;
    // The length limit applies to all single-line types; the character filter is added for numbers
    // only.
    line->setValidator(new TextLimitValidator(TextLimit(kMaxText), line,
                                              numeric ? TextLimitValidator::Filter(numberCharacters) : nullptr));
    line->setInputMethodHints(numeric ? Qt::ImhFormattedNumbersOnly
                              : field.type == FormFieldType::email ? Qt::ImhEmailCharactersOnly
                                                                   : Qt::ImhNone);
    line->setPlaceholderText(field.placeholder);
    line->setText(initial);
    block.line = line;
    const FormFieldType type = field.type;
    // textEdited reports the user's typing but not setText(), so setAnswers() cannot loop back
    // into set() through this input. A number is stored through numberAnswer(), the other types as
    // plain text.
    connect(line, &QLineEdit::textEdited, this, [this, key, type](const QString &text) {
        set(key, type == FormFieldType::number ? numberAnswer(text) : toJson(text));
    });
    return line;
}

QWidget *BookingFieldsEditor::selectInput(const BookingFormField &field, Block &block)
{
    auto *combo = new QComboBox;
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->view()->setTextElideMode(Qt::ElideRight);
    combo->addItem(unanswered());
    combo->setItemData(0, currentTokens().textFaint, Qt::ForegroundRole);
    for (const QString &option : field.options)
        combo->addItem(option);
    block.combo = combo;
    const QString key = field.key;
    const QStringList options = field.options;
    // activated fires for the user's choice only, not for setCurrentIndex(). Entry 0 is the
    // unanswered one, so the options are shifted by one: index 2 stores options[1], and index 0
    // stores null.
    connect(combo, &QComboBox::activated, this, [this, key, options](int index) {
        set(key, index <= 0 || index > options.size() ? Json() : toJson(options[index - 1]));
    });
    return combo;
}

QWidget *BookingFieldsEditor::chipsInput(const BookingFormField &field, Block &block)
{
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString key = field.key;
    // The handlers keep the full option list because toggledOptions() works out the new answer
    // from it, the stored answer and the clicked option.
    const QStringList options = field.options;
    for (const QString &option : field.options) {
        // The button shows an escaped form of the option, so its text must not be used as the
        // answer; the handler captures the option itself.
        auto *chip = new QPushButton(plainActionText(option), box);
        chip->setCheckable(true);
        chip->setProperty("chip", true);
        chip->setCursor(Qt::PointingHandCursor);
        flow->addWidget(chip);
        block.chips.append(chip);
        // clicked comes after the chip has flipped, so selected is its new state. setChecked() in
        // refreshChoices() does not emit it.
        connect(chip, &QPushButton::clicked, this, [this, key, options, option](bool selected) {
            set(key, toggledOptions(options, member(m_values, key.toUtf8().constData()), option, selected));
        });
    }
    return box;
}

QWidget *BookingFieldsEditor::dateInput(const BookingFormField &field, Block &block)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    block.date = new KitText(QString(), textStyle(TextRole::bodyMedium));
    block.date->setTextFormat(Qt::PlainText);
    row->addWidget(block.date);
    block.clear = iconButton(lineIcon(Icon::close), tr("清除"), 16, box);
    row->addWidget(block.clear);
    row->addStretch(1);
    QPushButton *pick = textButton(tr("選擇日期"), box);
    row->addWidget(pick);
    const QString key = field.key;
    const QString heading = field.label;
    // Clearing stores null under the key rather than removing the key.
    connect(block.clear, &QToolButton::clicked, this, [this, key] { set(key, Json()); });
    connect(pick, &QPushButton::clicked, this, [this, key, heading] {
        const Json &answer = member(m_values, key.toUtf8().constData());
        const auto current = answer.is_string() ? parseYmd(jsonString(answer)) : std::nullopt;
        // The picker opens on the stored day. An answer that is missing, not a string or not
        // readable as a date opens it on today's date in Taipei.
        const QDate start = current.value_or(taipeiToday(*m_clock)).date();
        auto *calendar = new QCalendarWidget;
        applyCalendarRules(calendar);
        calendar->setDateRange(QDate(1900, 1, 1), QDate(2100, 1, 1));
        calendar->setSelectedDate(start);
        auto *picker = new AppDialog(heading, lineIcon(Icon::calendar), calendar, dialogParentOf(this));
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->setObjectName(u"bf-date-picker"_s);
        QPushButton *cancel = textButton(tr("取消"), picker);
        QPushButton *done = filledButton(tr("確定"), picker);
        connect(cancel, &QPushButton::clicked, picker, &QDialog::reject);
        connect(done, &QPushButton::clicked, picker, &QDialog::accept);
        // Activating a day, by double click or the Enter key, confirms it just as the confirm
        // button does.
        connect(calendar, &QCalendarWidget::activated, picker, &QDialog::accept);
        // open() does not block, so the result arrives here. The editor is the receiver, so
        // nothing is stored if it is destroyed first. Delete on close is deferred, so the calendar
        // can still be read.
        connect(picker, &QDialog::accepted, this, [this, key, calendar] {
            set(key, toJson(ymd(QDateTime(calendar->selectedDate(), QTime(0, 0), Qt::UTC))));
        });
        picker->setActions({cancel, done});
        picker->open();
    });
    return box;
}

// Empty for choice inputs, which have neither a line nor an area.
QString BookingFieldsEditor::textOf(const Block &block)
{
    if (block.line)
        return block.line->text();
    if (block.area)
        return block.area->toPlainText();
    return QString();
}

// Every change made by the user ends here. A question's value is replaced whole, and the rest of
// the map is left as it was.
void BookingFieldsEditor::set(const QString &key, Json value)
{
    m_values[key.toStdString()] = std::move(value);
    // Brings the date text, the clear button and the chips in line with the stored value; for a
    // text input this changes nothing, so typing is not disturbed.
    refreshChoices(key);
    // Listeners get a reference to this copy, because one that calls setAnswers() would replace
    // m_values while the others are still reading it.
    const Json copy = m_values;
    Q_EMIT answersChanged(copy);
}

// Redraws a choice input from the map. The setters used here do not trigger the signals that lead
// to set(), so there is no loop.
void BookingFieldsEditor::refreshChoices(const QString &key)
{
    Block *block = m_blocks.value(key);
    if (!block)
        return;
    const Json &answer = member(m_values, key.toUtf8().constData());
    const QStringList &options = block->field.options;
    if (block->combo) {
        const auto chosen = selectedOption(options, answer);
        // Shifted by one for the unanswered entry: the third option has indexOf 2 and becomes
        // index 3. An option missing from the list would give -1 + 1 = 0, the unanswered entry.
        block->combo->setCurrentIndex(chosen ? int(options.indexOf(*chosen)) + 1 : 0);
    }
    if (!block->chips.isEmpty()) {
        // One chip per option, in the options' order (a chip's text is escaped, not the option).
        const QStringList chosen = chosenOptions(answer);
        for (qsizetype i = 0; i < block->chips.size() && i < options.size(); ++i)
            block->chips[i]->setChecked(chosen.contains(options[i]));
    }
    if (block->date) {
        // A stored value that is not a readable date is shown as not chosen, without a clear
        // button, but it stays in the map until the user picks a day.
        const auto day = answer.is_string() ? parseYmd(jsonString(answer)) : std::nullopt;
        block->date->setText(day ? fmtYmdW(*day) : tr("未選擇"));
        if (day)
            block->date->setColorFn([](const AppTheme &t) { return t.scheme.onSurface; });
        else
            block->date->setColorFn([](const AppTheme &t) { return t.tokens.textFaint; });
        block->clear->setVisible(day.has_value());
    }
}

void BookingFieldsEditor::setAnswers(const Json &answers)
{
    // Anything but an object empties the map, so every input then shows no answer.
    m_values = answers.is_object() ? answers : Json::object();
    for (const auto &owned : m_owned) {
        Block &block = *owned;
        if (!isTextLike(block.field.type))
            continue;
        const QString text = answerText(member(m_values, block.field.key.toUtf8().constData()));
        if (textOf(block) == text)
            continue;
        // Needed for the area, whose textChanged would otherwise write the text back through set()
        // and report it as a user's change.
        block.syncing = true;
        if (block.line)
            block.line->setText(text);
        else if (block.area)
            block.area->setPlainText(text);
        block.syncing = false;
    }
    for (const auto &owned : m_owned)
        refreshChoices(owned->field.key);
}

// Checks the form of typed text only: choice inputs are skipped, and a required question left
// empty is not reported for being required. Messages stay as they are until the next call, even
// when the text changes meanwhile.
bool BookingFieldsEditor::validate()
{
    bool ok = true;
    for (const auto &owned : m_owned) {
        Block &block = *owned;
        if (!block.line && !block.area)
            continue;
        const auto issue = answerCheck(block.field.type, textOf(block));
        block.error->setText(issue.value_or(QString()));
        block.error->setVisible(issue.has_value());
        // The check has already run at this point, so one failure does not stop the loop and all
        // messages appear together.
        ok = ok && !issue;
    }
    return ok;
}

std::optional<QString> BookingFieldsEditor::errorOf(const QString &key) const
{
    const Block *block = m_blocks.value(key);
    // isHidden() tells whether the label itself was hidden, so a message counts even while the
    // window is not on screen; isVisible() would say no then.
    if (!block || !block->error || block->error->isHidden() || block->error->text().isEmpty())
        return std::nullopt;
    return block->error->text();
}

QWidget *BookingFieldsEditor::blockOf(const QString &key) const
{
    const Block *block = m_blocks.value(key);
    return block ? block->widget : nullptr;
}

// ---- Answers dialog ---------------------------------------------------------------------------

BookingFieldsDialog::BookingFieldsDialog(BookingStore *store, Booking booking, BookingFieldsSaved saved, QWidget *parent)
    : BookingDialogFrame(tr("修改預約資料"), booking.customerName + u"・"_s + booking.serviceName, {dialogBody()}, {}, 560,
                         lineIcon(Icon::menu), parent),
      m_store(store), m_booking(std::move(booking)), m_saved(std::move(saved)), m_values(m_booking.fields)
{
    // Without a store the list stays empty, which leads to the hint below and a disabled save
    // button. m_values starts as the booking's whole answer map, so answers to questions not shown
    // here remain in it through every edit.
    if (m_store)
        m_fields = bookingFieldsShown(m_store->fields(), m_store->serviceById(m_booking.serviceId), m_booking.fields);

    // The body was handed to the base class before this constructor's code ran, so it is fetched
    // back by name.
    auto *column = new QVBoxLayout(findChild<QWidget *>(u"bf-dialog-body"_s));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_fields.isEmpty()) {
        m_editor = new BookingFieldsEditor(m_fields, m_values);
        m_editor->setObjectName(u"bf-editor"_s);
        connect(m_editor, &BookingFieldsEditor::answersChanged, this, [this](const Json &answers) { m_values = answers; });
        column->addWidget(m_editor);
    } else {
        column->addWidget(new BookingHint(
            tr("這項服務沒有設定要詢問的欄位。可到「預約表單欄位」新增欄位，並在服務中選擇要詢問哪些。"), lineIcon(Icon::info)));
    }
    column->addSpacing(12);
    m_errorBox = new QWidget;
    auto *errors = new QVBoxLayout(m_errorBox);
    errors->setContentsMargins(0, 0, 0, 0);
    m_errorBox->hide();
    column->addWidget(m_errorBox);

    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *save = filledButton(tr("儲存"), this);
    save->setObjectName(u"bf-save"_s);
    m_cancel = cancel;
    m_save = save;
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Nothing awaits a button press, so the coroutine is started detached; save() turns its own
    // failures into the inline error.
    connect(save, &QPushButton::clicked, this, [this] { startDetached(this->save(), "booking answers save"); });
    setActions({cancel, save});
    // Must follow the creation of both buttons, which setSaving() uses without a null check. It
    // also sets the save button's first state.
    setSaving(false);
}

BookingFieldsDialog::~BookingFieldsDialog()
{
    // Reached when the dialog is deleted without passing through done(), for instance along with
    // its parent. Without this signal a coroutine waiting for the answer would stay suspended.
    if (!m_answered) {
        m_answered = true;
        Q_EMIT answered(false);
    }
}

void BookingFieldsDialog::done(int result)
{
    // Accept and reject both pass through here. Only the first call settles the answer, so a
    // repeated close emits nothing more.
    const bool first = !m_answered;
    if (first) {
        m_answered = true;
        // Settled before the base class closes the dialog, so code that runs during the close
        // already sees isAnswered() and the final answer.
        m_answer = m_succeeded;
    }
    BookingDialogFrame::done(result);
    if (first)
        Q_EMIT answered(m_answer);
}

void BookingFieldsDialog::setSaving(bool saving)
{
    m_saving = saving;
    setBusy(saving);
    m_cancel->setEnabled(!saving);
    // With no questions there is nothing to send, so the button stays disabled even when no save
    // is running.
    m_save->setEnabled(!saving && !m_fields.isEmpty());
    if (m_editor)
        m_editor->setEnabled(!saving);
}

void BookingFieldsDialog::setError(std::optional<QString> message)
{
    m_error = std::move(message);
    // Collected before the new message is added, so only earlier ones are removed. They go through
    // deleteLater(), which waits for the event loop.
    const QList<QWidget *> old = m_errorBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : old)
        w->deleteLater();
    if (m_error)
        m_errorBox->layout()->addWidget(new BookingInlineError(*m_error));
    m_errorBox->setVisible(m_error.has_value());
}

QCoro::Task<void> BookingFieldsDialog::save()
{
    // The dialog can be deleted while the store's reply is awaited. After the await no member may
    // be touched until this pointer has been checked.
    QPointer self(this);
    // Refuses a second save while one is running, since save() is public and can be called without
    // the button.
    if (m_saving || m_fields.isEmpty())
        co_return;
    if (m_editor && !m_editor->validate())
        co_return;
    // The store is held by a QPointer and may have been destroyed while the dialog was open.
    if (!m_store) {
        setError(bookingErrorText(std::runtime_error("store gone")));
        co_return;
    }
    setSaving(true);
    setError(std::nullopt);
    // This and the callback below are locals of the coroutine, so both outlive the dialog, and the
    // callback receives exactly the map that was sent.
    const Json sent = compactFieldValues(m_values);
    const BookingFieldsSaved saved = m_saved;
    auto task = m_store->updateBookingFields(m_booking, sent);
    std::optional<Booking> result;
    std::exception_ptr failure;
    try {
        auto reply = co_await task;
        result = reply;
    } catch (...) {
        // Kept so that the failure is handled after the try block, where the dialog's existence is
        // checked first.
        failure = std::current_exception();
    }
    if (failure) {
        if (!self)
            co_return;
        setSaving(false);
        // Rethrown only to sort it: a standard exception gives its own message, anything else the
        // text for an unknown error. The dialog stays open with the answers as typed, ready for
        // another try.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            setError(bookingErrorText(e));
        } catch (...) {
            setError(bookingErrorText(std::runtime_error("unknown")));
        }
        co_return;
    }
    // Runs even when the dialog is gone, because the update has succeeded and the caller still
    // needs to know.
    if (saved)
        saved(result, sent);
    // Checked after the callback, which could itself have led to the dialog's deletion.
    if (!self)
        co_return;
    // Must come before accept(), because done() takes the answer from it; otherwise a successful
    // save would be answered as false.
    m_succeeded = true;
    setSaving(false);
    accept();
}

BookingFieldsDialog *openBookingFieldsDialog(QWidget *context, BookingStore *store, const Booking &booking,
                                             BookingFieldsSaved saved)
{
    auto *dialog = new BookingFieldsDialog(store, booking, std::move(saved), dialogParentOf(context));
    // The dialog deletes itself once closed, so a caller that keeps the returned pointer beyond
    // that needs a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// The awaiter lives in this coroutine's frame, so dropping the frame also drops the connection to
// the dialog.
QCoro::Task<bool> answerOf(BookingFieldsDialog *dialog) { co_return co_await FieldsAnswerAwaiter(dialog); }

QCoro::Task<bool> showBookingFieldsDialog(QWidget *context, BookingStore *store, Booking booking, BookingFieldsSaved saved)
{
    BookingFieldsDialog *dialog = openBookingFieldsDialog(context, store, booking, std::move(saved));
    // QCoro tasks start at once, so the signal is connected here, before control returns to the
    // event loop and the user can close the dialog.
    auto answer = answerOf(dialog);
    const bool result = co_await answer;
    co_return result;
}

} // namespace tovalia

#include "moc_booking_answers_editor.cpp"
