#include "widgets/booking/booking_form_fields.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "models/booking/booking_form_logic.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_reorder_list.h"
#include "widgets/booking/line_question_preview.h"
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

QString tr(const char *text) { return QCoreApplication::translate("BookingFormFields", text); }

QString unanswered() { return tr("（未填）"); }

bool isTextLike(FormFieldType type)
{
    return type == FormFieldType::text || type == FormFieldType::textarea || type == FormFieldType::number ||
           type == FormFieldType::email;
}

// The number input takes nothing but digits, "." and "-".
bool numberCharacters(QString &input, int &)
{
    for (const QChar c : std::as_const(input))
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-')
            return false;
    return true;
}

KitText *smallNote(const QString &text)
{
    auto *note = new KitText(text, textStyle(TextRole::bodySmall));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return note;
}

// The dialog's body, filled once the dialog exists.
QWidget *dialogBody()
{
    auto *body = new QWidget;
    body->setObjectName(u"bf-dialog-body"_s);
    return body;
}

// Waits for the dialog's one `answered` signal; the coroutine resumes from the event loop, never
// inside the dialog's own code.
class FieldsAnswerAwaiter {
public:
    explicit FieldsAnswerAwaiter(BookingFieldsDialog *dialog) : m_dialog(dialog) {}

    bool await_ready() const { return !m_dialog || m_dialog->isAnswered(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QObject *guard = m_guard.get();
        QObject::connect(m_dialog, &BookingFieldsDialog::answered, guard, [this, guard, handle](bool answer) {
            m_answer = answer;
            QTimer::singleShot(0, guard, [handle] { handle.resume(); });
        });
    }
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
        break;
    }
    return lineIcon(Icon::person);
}

// ---- Editor -----------------------------------------------------------------------------------

struct BookingFieldsEditor::Block {
    BookingFormField field;
    QWidget *widget = nullptr;
    QLineEdit *line = nullptr;
    LimitedTextEdit *area = nullptr;
    QComboBox *combo = nullptr;
    QList<QPushButton *> chips;
    KitText *date = nullptr;
    QToolButton *clear = nullptr;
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
        if (!m_blocks.contains(field.key))
            m_blocks.insert(field.key, block.get());
        m_owned.push_back(std::move(block));
    }
    for (const auto &block : m_owned)
        refreshChoices(block->field.key);
}

BookingFieldsEditor::~BookingFieldsEditor() = default;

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
        block.syncing = true;
        area->setPlainText(initial);
        block.syncing = false;
        block.area = area;
        connect(area, &QPlainTextEdit::textChanged, this, [this, key, area] {
            Block *b = m_blocks.value(key);
            if (b && b->area == area && !b->syncing)
                set(key, toJson(area->toPlainText()));
        });
        return area;
    }
    auto *line = new QLineEdit;
    const bool numeric = field.type == FormFieldType::number;
    line->setValidator(new TextLimitValidator(TextLimit(kMaxText), line,
                                              numeric ? TextLimitValidator::Filter(numberCharacters) : nullptr));
    line->setInputMethodHints(numeric ? Qt::ImhFormattedNumbersOnly
                              : field.type == FormFieldType::email ? Qt::ImhEmailCharactersOnly
                                                                   : Qt::ImhNone);
    line->setPlaceholderText(field.placeholder);
    line->setText(initial);
    block.line = line;
    const FormFieldType type = field.type;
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
    const QStringList options = field.options;
    for (const QString &option : field.options) {
        auto *chip = new QPushButton(plainActionText(option), box);
        chip->setCheckable(true);
        chip->setProperty("chip", true);
        chip->setCursor(Qt::PointingHandCursor);
        flow->addWidget(chip);
        block.chips.append(chip);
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
    connect(block.clear, &QToolButton::clicked, this, [this, key] { set(key, Json()); });
    connect(pick, &QPushButton::clicked, this, [this, key, heading] {
        const Json &answer = member(m_values, key.toUtf8().constData());
        const auto current = answer.is_string() ? parseYmd(jsonString(answer)) : std::nullopt;
        const QDate start = current.value_or(taipeiToday(*m_clock)).date();
        auto *calendar = new QCalendarWidget;
        calendar->setDateRange(QDate(1900, 1, 1), QDate(2100, 1, 1));
        calendar->setSelectedDate(start);
        auto *picker = new AppDialog(heading, lineIcon(Icon::calendar), calendar, dialogParentOf(this));
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->setObjectName(u"bf-date-picker"_s);
        QPushButton *cancel = textButton(tr("取消"), picker);
        QPushButton *done = filledButton(tr("確定"), picker);
        connect(cancel, &QPushButton::clicked, picker, &QDialog::reject);
        connect(done, &QPushButton::clicked, picker, &QDialog::accept);
        connect(calendar, &QCalendarWidget::activated, picker, &QDialog::accept);
        connect(picker, &QDialog::accepted, this, [this, key, calendar] {
            set(key, toJson(ymd(QDateTime(calendar->selectedDate(), QTime(0, 0), Qt::UTC))));
        });
        picker->setActions({cancel, done});
        picker->open();
    });
    return box;
}

QString BookingFieldsEditor::textOf(const Block &block)
{
    if (block.line)
        return block.line->text();
    if (block.area)
        return block.area->toPlainText();
    return QString();
}

void BookingFieldsEditor::set(const QString &key, Json value)
{
    m_values[key.toStdString()] = std::move(value);
    refreshChoices(key);
    const Json copy = m_values;
    Q_EMIT answersChanged(copy);
}

void BookingFieldsEditor::refreshChoices(const QString &key)
{
    Block *block = m_blocks.value(key);
    if (!block)
        return;
    const Json &answer = member(m_values, key.toUtf8().constData());
    const QStringList &options = block->field.options;
    if (block->combo) {
        const auto chosen = selectedOption(options, answer);
        block->combo->setCurrentIndex(chosen ? int(options.indexOf(*chosen)) + 1 : 0);
    }
    if (!block->chips.isEmpty()) {
        // One chip per option, in the options' order (a chip's text is escaped, not the option).
        const QStringList chosen = chosenOptions(answer);
        for (qsizetype i = 0; i < block->chips.size() && i < options.size(); ++i)
            block->chips[i]->setChecked(chosen.contains(options[i]));
    }
    if (block->date) {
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
    m_values = answers.is_object() ? answers : Json::object();
    for (const auto &owned : m_owned) {
        Block &block = *owned;
        if (!isTextLike(block.field.type))
            continue;
        const QString text = answerText(member(m_values, block.field.key.toUtf8().constData()));
        if (textOf(block) == text)
            continue;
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
        ok = ok && !issue;
    }
    return ok;
}

std::optional<QString> BookingFieldsEditor::errorOf(const QString &key) const
{
    const Block *block = m_blocks.value(key);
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
    if (m_store)
        m_fields = bookingFieldsShown(m_store->fields(), m_store->serviceById(m_booking.serviceId), m_booking.fields);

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
    connect(save, &QPushButton::clicked, this, [this] { startDetached(this->save(), "booking answers save"); });
    setActions({cancel, save});
    setSaving(false);
}

BookingFieldsDialog::~BookingFieldsDialog()
{
    if (!m_answered) {
        m_answered = true;
        Q_EMIT answered(false);
    }
}

void BookingFieldsDialog::done(int result)
{
    const bool first = !m_answered;
    if (first) {
        m_answered = true;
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
    m_save->setEnabled(!saving && !m_fields.isEmpty());
    if (m_editor)
        m_editor->setEnabled(!saving);
}

void BookingFieldsDialog::setError(std::optional<QString> message)
{
    m_error = std::move(message);
    const QList<QWidget *> old = m_errorBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : old)
        w->deleteLater();
    if (m_error)
        m_errorBox->layout()->addWidget(new BookingInlineError(*m_error));
    m_errorBox->setVisible(m_error.has_value());
}

QCoro::Task<void> BookingFieldsDialog::save()
{
    QPointer self(this);
    if (m_saving || m_fields.isEmpty())
        co_return;
    if (m_editor && !m_editor->validate())
        co_return;
    if (!m_store) {
        setError(bookingErrorText(std::runtime_error("store gone")));
        co_return;
    }
    setSaving(true);
    setError(std::nullopt);
    const Json sent = compactFieldValues(m_values);
    const BookingFieldsSaved saved = m_saved;
    auto task = m_store->updateBookingFields(m_booking, sent);
    std::optional<Booking> result;
    std::exception_ptr failure;
    try {
        auto reply = co_await task;
        result = reply;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self)
            co_return;
        setSaving(false);
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            setError(bookingErrorText(e));
        } catch (...) {
            setError(bookingErrorText(std::runtime_error("unknown")));
        }
        co_return;
    }
    if (saved)
        saved(result, sent);
    if (!self)
        co_return;
    m_succeeded = true;
    setSaving(false);
    accept();
}

BookingFieldsDialog *openBookingFieldsDialog(QWidget *context, BookingStore *store, const Booking &booking,
                                             BookingFieldsSaved saved)
{
    auto *dialog = new BookingFieldsDialog(store, booking, std::move(saved), dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<bool> answerOf(BookingFieldsDialog *dialog) { co_return co_await FieldsAnswerAwaiter(dialog); }

QCoro::Task<bool> showBookingFieldsDialog(QWidget *context, BookingStore *store, Booking booking, BookingFieldsSaved saved)
{
    BookingFieldsDialog *dialog = openBookingFieldsDialog(context, store, booking, std::move(saved));
    auto answer = answerOf(dialog);
    const bool result = co_await answer;
    co_return result;
}

} // namespace tovalia

// ---- Question editor -------------------------------------------------------------------------

namespace tovalia {

namespace {

QString fet(const char *text) { return QCoreApplication::translate("FieldEditorDialog", text); }

constexpr FormFieldType kTypes[] = {FormFieldType::text,        FormFieldType::textarea, FormFieldType::number,
                                    FormFieldType::select,      FormFieldType::multiselect, FormFieldType::date,
                                    FormFieldType::email};
constexpr SaveToCustomer kTargets[] = {SaveToCustomer::none, SaveToCustomer::email, SaveToCustomer::birthday,
                                       SaveToCustomer::note, SaveToCustomer::field};

KitText *fieldCaption(const QString &text, QWidget *parent)
{
    auto *caption = new KitText(text, textStyle(TextRole::labelLarge).withWeight(600), parent);
    caption->setWordWrap(true);
    return caption;
}

KitText *errorLine(QWidget *parent)
{
    auto *line = new KitText(QString(), textStyle(TextRole::bodySmall), parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    line->hide();
    return line;
}

void showError(KitText *line, const std::optional<QString> &message)
{
    line->setText(message.value_or(QString()));
    line->setVisible(message.has_value());
}

QLineEdit *limitedLine(const QString &name, const QString &hint, int max, QWidget *parent,
                       TextLimitValidator::Filter filter = {})
{
    auto *field = new QLineEdit(parent);
    field->setAccessibleName(name);
    field->setPlaceholderText(hint);
    field->setValidator(new TextLimitValidator(TextLimit(max), field, std::move(filter), TextLimitValidator::Overflow::cut));
    return field;
}

// A caption over a field with an optional note under it.
QWidget *fieldBlock(const QString &caption, QWidget *field, const QString &note, QWidget *parent, KitText *error = nullptr)
{
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(fieldCaption(caption, box));
    v->addWidget(field);
    if (error)
        v->addWidget(error);
    if (!note.isEmpty())
        v->addWidget(smallNote(note));
    return box;
}

QWidget *switchRow(const QString &title, ToggleSwitch **toggle, SettingsRow **row, QWidget *parent)
{
    *row = new SettingsRow(title, QIcon(), parent);
    *toggle = new ToggleSwitch(title);
    (*row)->setTrailing(*toggle);
    return *row;
}

QFont monoFont(const QFont &base)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(base.pointSizeF());
    return f;
}

} // namespace

FieldEditorDialog::FieldEditorDialog(std::optional<BookingFormField> field, QStringList otherKeys, bool wasSaved,
                                     QWidget *parent)
    : BookingDialogFrame(field ? fet("編輯欄位") : fet("新增欄位"),
                         field ? field->label : fet("顧客在 LINE 預約時要回答的問題"), {dialogBody()}, {}, kWidth,
                         lineIcon(Icon::assignment), parent)
    , m_otherKeys(std::move(otherKeys))
    , m_wasSaved(field && wasSaved)
{
    setObjectName(u"fieldEditorDialog"_s);
    const BookingFormField start = field.value_or(BookingFormField());
    m_label = start.label;
    m_key = start.key;
    m_originalKey = start.key;
    m_type = start.type;
    m_options = start.options;
    m_saveTo = start.saveToCustomer;
    m_keyTouched = field.has_value();

    auto *body = findChild<QWidget *>(u"bf-dialog-body"_s);
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // 1. The label.
    m_labelField = limitedLine(fet("問題名稱 *"), fet("例如：生日、過敏或注意事項、從哪裡得知本店"), bookingform::kMaxLabel, body);
    m_labelField->setObjectName(u"fe-label"_s);
    m_labelField->setText(m_label);
    m_labelError = errorLine(body);
    v->addWidget(fieldBlock(fet("問題名稱 *"), m_labelField, QString(), body, m_labelError));
    connect(m_labelField, &QLineEdit::textChanged, this, &FieldEditorDialog::onLabel);
    v->addSpacing(10);

    // 2. The key, closed.
    m_keyClosedRow = new QWidget(body);
    auto *closed = new QHBoxLayout(m_keyClosedRow);
    closed->setContentsMargins(0, 0, 0, 0);
    closed->setSpacing(6);
    auto *tag = new QLabel(m_keyClosedRow);
    tag->setPixmap(lineIcon(Icon::tag).pixmap(16, 16));
    closed->addWidget(tag);
    closed->addWidget(smallNote(fet("代號")));
    m_closedKey = new KitText(QString(), textStyle(TextRole::bodySmall).withWeight(600), m_keyClosedRow);
    m_closedKey->setObjectName(u"fe-key-text"_s);
    m_closedKey->setTextFormat(Qt::PlainText);
    m_closedKey->setFont(monoFont(m_closedKey->font()));
    closed->addWidget(m_closedKey, 1);
    m_keyEdit = textButton(fet("修改"), m_keyClosedRow);
    m_keyEdit->setObjectName(u"fe-key-edit"_s);
    closed->addWidget(m_keyEdit);
    auto *help = new QLabel(m_keyClosedRow);
    help->setPixmap(lineIcon(Icon::help).pixmap(16, 16));
    help->setToolTip(plainToolTip(fet("系統內部用來存答案的英文代號（匯出 CSV 的欄位名稱）。中文名稱會自動轉成代號，也可以自己改。")));
    closed->addWidget(help);
    v->addWidget(m_keyClosedRow);
    connect(m_keyEdit, &QPushButton::clicked, this, &FieldEditorDialog::openKeyField);

    // 2. The key, open.
    m_keyField = limitedLine(fet("代號"), QString(), bookingform::kMaxKey, body, [](QString &input, int &pos) {
        const QString kept = keyCharactersOnly(input.left(pos));
        input = kept + keyCharactersOnly(input.mid(pos));
        pos = int(kept.size());
        return true;
    });
    m_keyField->setObjectName(u"fe-key"_s);
    m_keyField->addAction(lineIcon(Icon::tag), QLineEdit::LeadingPosition);
    m_keyField->setFont(monoFont(m_keyField->font()));
    m_keyError = errorLine(body);
    m_keyOpenBox = fieldBlock(fet("代號"), m_keyField, fet("小寫英文字母開頭，只能用小寫英文、數字與底線"), body, m_keyError);
    m_keyOpenBox->hide();
    v->addWidget(m_keyOpenBox);
    connect(m_keyField, &QLineEdit::textEdited, this, &FieldEditorDialog::onKeyEdited);

    // 3. The saved-key warning.
    m_savedKeyWarning = new BookingHint(fet("這個欄位已經儲存過。改代號後，過去預約用舊代號存的答案不會再顯示在這個問題下。"),
                                        lineIcon(Icon::warning), u"warning"_s, body);
    m_savedKeyWarning->setObjectName(u"fe-saved-key"_s);
    v->addSpacing(6);
    v->addWidget(m_savedKeyWarning);
    v->addSpacing(12);

    // 4. The type chips.
    v->addWidget(fieldCaption(fet("類型"), body));
    v->addSpacing(6);
    auto *chips = new QWidget(body);
    auto *flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (FormFieldType type : kTypes) {
        QPushButton *chip = outlinedButton(labelOf(type), chips);
        chip->setObjectName(u"fe-type-"_s + wireText(type));
        chip->setIcon(formFieldTypeIcon(type));
        chip->setCheckable(true);
        chip->setAccessibleName(labelOf(type));
        connect(chip, &QPushButton::clicked, this, [this, type] {
            setType(type);
        });
        flow->addWidget(chip);
        m_typeChips.append(chip);
    }
    v->addWidget(chips);
    v->addSpacing(12);

    // 5. The options.
    m_optionsBox = new QWidget(body);
    m_optionsBox->setObjectName(u"fe-options"_s);
    auto *ov = new QVBoxLayout(m_optionsBox);
    ov->setContentsMargins(0, 0, 0, 12);
    ov->setSpacing(6);
    ov->addWidget(fieldCaption(fet("選項 *"), m_optionsBox));
    m_optionsHelp = smallNote(QString());
    ov->addWidget(m_optionsHelp);
    m_optionList = new BookingReorderList(4, m_optionsBox);
    m_optionList->setObjectName(u"fe-option-list"_s);
    ov->addWidget(m_optionList);
    connect(m_optionList, &BookingReorderList::moved, this, &FieldEditorDialog::moveOption);
    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    m_optionInput = limitedLine(fet("新增選項"), fet("輸入選項後按 Enter"), bookingform::kMaxOption, m_optionsBox);
    m_optionInput->setObjectName(u"fe-option-input"_s);
    inputRow->addWidget(m_optionInput, 1);
    m_addOption = outlinedButton(fet("新增選項"), m_optionsBox);
    m_addOption->setObjectName(u"fe-option-add"_s);
    m_addOption->setIcon(lineIcon(Icon::add));
    m_addOption->setAutoDefault(false);
    inputRow->addWidget(m_addOption);
    ov->addLayout(inputRow);
    v->addWidget(m_optionsBox);
    setOwnsEnter(m_optionInput);
    connect(m_optionInput, &QLineEdit::returnPressed, this, &FieldEditorDialog::addOption);
    connect(m_addOption, &QPushButton::clicked, this, &FieldEditorDialog::addOption);

    // 6. Placeholder and help.
    m_placeholder = limitedLine(fet("範例文字（選填）"), fet("例如：對花生過敏"), bookingform::kMaxPlaceholder, body);
    m_placeholder->setObjectName(u"fe-placeholder"_s);
    m_placeholder->setText(start.placeholder);
    m_help = limitedLine(fet("補充說明（選填）"), fet("例如：方便我們準備適合的產品"), bookingform::kMaxHelp, body);
    m_help->setObjectName(u"fe-help"_s);
    m_help->setText(start.help);
    v->addWidget(new BookingPair(fieldBlock(fet("範例文字（選填）"), m_placeholder, fet("LINE 會顯示「例如：…」"), body),
                                 fieldBlock(fet("補充說明（選填）"), m_help, fet("顯示在問題下方"), body), kPairBreakpoint,
                                 body));
    connect(m_placeholder, &QLineEdit::textChanged, this, &FieldEditorDialog::refresh);
    connect(m_help, &QLineEdit::textChanged, this, &FieldEditorDialog::refresh);
    v->addSpacing(10);

    // 7–8. The switches.
    SettingsRow *requiredRow = nullptr;
    SettingsRow *askRow = nullptr;
    v->addWidget(switchRow(fet("必填"), &m_required, &requiredRow, body));
    v->addWidget(switchRow(fet("在 LINE 預約時詢問"), &m_askInLine, &askRow, body));
    m_requiredRow = requiredRow;
    m_askRow = askRow;
    m_required->setObjectName(u"fe-required"_s);
    m_askInLine->setObjectName(u"fe-ask"_s);
    m_required->setChecked(start.required);
    m_askInLine->setChecked(start.askInLine);
    connect(m_required, &ToggleSwitch::toggled, this, &FieldEditorDialog::refresh);
    connect(m_askInLine, &ToggleSwitch::toggled, this, &FieldEditorDialog::refresh);
    v->addSpacing(10);

    // 9. The destination.
    m_saveToBox = new QComboBox(body);
    m_saveToBox->setObjectName(u"fe-save-to"_s);
    m_saveToBox->setAccessibleName(fet("同時存到顧客資料"));
    for (SaveToCustomer target : kTargets)
        m_saveToBox->addItem(saveToCustomerChoiceText(target, m_label), int(target));
    m_saveToBox->setCurrentIndex(m_saveToBox->findData(int(m_saveTo)));
    v->addWidget(fieldBlock(fet("同時存到顧客資料"), m_saveToBox, fet("顧客下次預約時，LINE 會先問「沿用：…／修改」"), body));
    connect(m_saveToBox, &QComboBox::activated, this, [this](int index) {
        onSaveTo(SaveToCustomer(m_saveToBox->itemData(index).toInt()));
    });

    // 10. The inline error.
    m_errorBox = new QWidget(body);
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(0, 12, 0, 0);
    m_errorBox->hide();
    v->addWidget(m_errorBox);

    // 11. The preview.
    v->addSpacing(16);
    v->addWidget(fieldCaption(fet("預覽"), body));
    v->addSpacing(6);
    m_preview = new LineQuestionPreview({result()}, fet("剪髮"), QString(), body);
    v->addWidget(m_preview);

    m_cancel = textButton(fet("取消"), this);
    m_cancel->setObjectName(u"fe-cancel"_s);
    m_submit = filledButton(field ? fet("完成") : fet("新增"), this);
    m_submit->setObjectName(u"fe-submit"_s);
    setActions({m_cancel, m_submit});
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &FieldEditorDialog::submit);

    rebuildOptions();
    refresh();
    if (!field)
        QTimer::singleShot(0, m_labelField, [field = m_labelField] { field->setFocus(); });
}

FieldEditorDialog::~FieldEditorDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void FieldEditorDialog::done(int result)
{
    const bool first = m_once.settle();
    BookingDialogFrame::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

BookingFormField FieldEditorDialog::result() const
{
    BookingFormField f;
    f.key = m_key.trimmed();
    f.label = m_label.trimmed();
    f.type = m_type;
    f.required = m_required && m_required->isChecked();
    f.options = takesOptions(m_type) ? m_options : QStringList();
    f.placeholder = m_placeholder ? m_placeholder->text().trimmed() : QString();
    f.help = m_help ? m_help->text().trimmed() : QString();
    f.saveToCustomer = m_saveTo;
    f.askInLine = !m_askInLine || m_askInLine->isChecked();
    return f;
}

bool FieldEditorDialog::showsSavedKeyWarning() const { return m_wasSaved && m_key.trimmed() != m_originalKey; }

QPushButton *FieldEditorDialog::typeChip(FormFieldType type) const
{
    for (qsizetype i = 0; i < qsizetype(std::size(kTypes)); ++i)
        if (kTypes[i] == type)
            return m_typeChips.value(i);
    return nullptr;
}

void FieldEditorDialog::onLabel(const QString &text)
{
    m_label = text;
    if (m_labelError->isVisible() && !text.trimmed().isEmpty())
        showError(m_labelError, std::nullopt);
    if (!m_keyTouched) {
        m_key = fieldKeyFromLabel(text, m_otherKeys);
        if (m_keyField)
            m_keyField->setText(m_key);
    }
    refresh();
}

void FieldEditorDialog::onKeyEdited(const QString &text)
{
    m_key = text;
    m_keyTouched = true;
    if (m_keyError->isVisible())
        showError(m_keyError, keyProblem());
    refresh();
}

void FieldEditorDialog::openKeyField()
{
    if (m_keyOpen)
        return;
    m_keyOpen = true;
    m_keyField->setText(m_key);
    m_keyClosedRow->hide();
    m_keyOpenBox->show();
    m_keyField->setFocus();
    refresh();
}

void FieldEditorDialog::setType(FormFieldType type)
{
    m_type = type;
    setError(std::nullopt);
    refresh();
}

void FieldEditorDialog::onSaveTo(SaveToCustomer target)
{
    m_saveTo = target;
    if (target == SaveToCustomer::email)
        m_type = FormFieldType::email;
    else if (target == SaveToCustomer::birthday)
        m_type = FormFieldType::date;
    refresh();
}

void FieldEditorDialog::addOption()
{
    const OptionsAdded added = addOptions(m_options, m_optionInput->text());
    if (!added.consumed)
        return;
    setError(std::nullopt);
    m_options = added.options;
    if (added.full)
        setError(fet("選項最多 20 個"));
    m_optionInput->clear();
    rebuildOptions();
    refresh();
}

void FieldEditorDialog::removeOption(int index)
{
    if (index < 0 || index >= m_options.size())
        return;
    m_options.removeAt(index);
    rebuildOptions();
    refresh();
}

void FieldEditorDialog::moveOption(int from, int to)
{
    m_options = movedItem(m_options, from, to);
    rebuildOptions();
    refresh();
}

std::optional<QString> FieldEditorDialog::keyProblem() const
{
    const QString key = m_key.trimmed();
    if (!BookingFormField::keyPattern().match(key).hasMatch())
        return fet("代號需以小寫英文字母開頭，只能用小寫英文、數字與底線");
    if (m_otherKeys.contains(key))
        return fet("這個代號已被其他欄位使用");
    return std::nullopt;
}

bool FieldEditorDialog::checkFields()
{
    bool ok = true;
    if (m_label.trimmed().isEmpty()) {
        showError(m_labelError, fet("請輸入問題名稱"));
        ok = false;
    } else {
        showError(m_labelError, std::nullopt);
    }
    if (m_keyOpen) {
        const std::optional<QString> problem = keyProblem();
        showError(m_keyError, problem);
        ok = ok && !problem;
    }
    return ok;
}

void FieldEditorDialog::submit()
{
    const bool fieldsOk = checkFields();
    if (takesOptions(m_type) && m_options.isEmpty()) {
        setError(fet("請至少新增一個選項"));
        return;
    }
    if (!fieldsOk)
        return;
    const BookingFormField field = result();
    const QStringList problems = field.problems();
    if (!problems.isEmpty()) {
        setError(problems.first());
        return;
    }
    m_once.chosen = field;
    accept();
}

void FieldEditorDialog::setError(std::optional<QString> message)
{
    if (message == m_error)
        return;
    m_error = std::move(message);
    clearLayout(m_errorBox->layout());
    if (m_error)
        m_errorBox->layout()->addWidget(new BookingInlineError(*m_error, m_errorBox));
    m_errorBox->setVisible(m_error.has_value());
}

void FieldEditorDialog::rebuildOptions()
{
    QList<QWidget *> rows;
    QList<QWidget *> handles;
    // Rows are identified by position: loaded data may repeat an option.
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        auto *row = new QWidget;
        row->setObjectName(u"opt-"_s + QString::number(i));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        QWidget *handle = makeDragHandle(row);
        h->addWidget(handle);
        auto *text = new KitText(m_options[i], textStyle(TextRole::bodyMedium), row);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        h->addWidget(text, 1, Qt::AlignVCenter);
        QToolButton *remove = iconButton(lineIcon(Icon::close), fet("移除"), 16, row);
        remove->setObjectName(u"opt-remove"_s);
        remove->setToolTip(fet("移除"));
        const int index = int(i);
        connect(remove, &QToolButton::clicked, this, [this, index] { removeOption(index); });
        h->addWidget(remove);
        rows.append(row);
        handles.append(handle);
    }
    m_optionList->setRows(rows, handles);
    m_optionList->setVisible(!rows.isEmpty());
}

void FieldEditorDialog::refresh()
{
    m_closedKey->setText(m_key.isEmpty() ? fet("（輸入名稱後自動產生）") : m_key);
    m_savedKeyWarning->setVisible(showsSavedKeyWarning());
    for (qsizetype i = 0; i < m_typeChips.size(); ++i)
        m_typeChips[i]->setChecked(kTypes[i] == m_type);
    const bool options = takesOptions(m_type);
    m_optionsBox->setVisible(options);
    m_optionsHelp->setText((m_type == FormFieldType::multiselect ? fet("顧客可以選多個") : fet("顧客從中選一個"))
                           + fet("，最多 %1 個。可用逗號分隔一次新增多個。").arg(bookingform::kMaxOptions));
    m_placeholder->setEnabled(takesPlaceholder(m_type));
    static_cast<SettingsRow *>(m_requiredRow)
        ->setSubtitle(m_required->isChecked() ? fet("顧客一定要回答才能完成預約") : fet("顧客可以按「略過」"));
    static_cast<SettingsRow *>(m_askRow)
        ->setSubtitle(m_askInLine->isChecked() ? fet("顧客在 LINE 預約時會被問到")
                                               : fet("只在後台建立／修改預約時填寫（顧客看不到）"));
    const int fieldIndex = m_saveToBox->findData(int(SaveToCustomer::field));
    m_saveToBox->setItemText(fieldIndex, saveToCustomerChoiceText(SaveToCustomer::field, m_label));
    m_saveToBox->setCurrentIndex(m_saveToBox->findData(int(m_saveTo)));
    m_preview->setInputs({result()}, fet("剪髮"), QString());
}

FieldEditorDialog *openFieldEditorDialog(QWidget *context, const std::optional<BookingFormField> &field,
                                         const QStringList &otherKeys, bool wasSaved)
{
    auto *dialog = new FieldEditorDialog(field, otherKeys, wasSaved, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<BookingFormField>> answerOf(FieldEditorDialog *dialog)
{
    co_return co_await AnswerAwaiter<FieldEditorDialog, std::optional<BookingFormField>>(dialog);
}

} // namespace tovalia
