/*
 * Builds and runs the dialog for one booking question. The label, key, type, options and save
 * target live in members, while the placeholder, help text and two switches are read straight from
 * their widgets by result(). Handlers change the members and then call refresh(), which brings the
 * dependent controls and the preview back in line; a changed option list also goes through
 * rebuildOptions() first. submit() checks the input, stores the finished question in m_once and
 * accepts. done() and the destructor then share m_once so that answered() goes out a single time.
 */
#include "widgets/schedule/form_question_editor.h"

#include "widgets/booking/booking_answers_editor.h"
#include "core/clock.h"
#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "models/schedule/booking_form_logic.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_reorder_list.h"
#include "widgets/schedule/line_question_preview.h"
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

// A muted note under a field.
KitText *smallNote(const QString &text)
{
    // Plain text keeps characters such as < literal instead of letting them be read as markup.
    KitText *note = wrappedMutedKitText(text);
    note->setTextFormat(Qt::PlainText);
    return note;
}

// The dialog's body, filled once the dialog exists.
QWidget *dialogBody()
{
    auto *body = new QWidget;
    // The constructor finds the body again by this name, because the widget is created inside the
    // base class's initialiser, before there is a member to hold it.
    body->setObjectName(u"bf-dialog-body"_s);
    return body;
}

// Looks text up in the "FieldEditorDialog" context, so the free helpers here and the constructor's
// initialiser list share one set of translations. Without a translation the source text comes back
// unchanged.
QString fet(const char *text) { return QCoreApplication::translate("FieldEditorDialog", text); }

// The order is that of the chips on screen. m_typeChips is filled by walking this array, so
// typeChip() and refresh() rely on both having the same indexes.
constexpr FormFieldType kTypes[] = {FormFieldType::text,        FormFieldType::textarea, FormFieldType::number,
                                    FormFieldType::select,      FormFieldType::multiselect, FormFieldType::date,
                                    FormFieldType::email};
// The order of the entries in the combo box. Each entry carries its enum value as item data and is
// looked up by that value, so reordering here does not disturb the selection.
constexpr SaveToCustomer kTargets[] = {SaveToCustomer::none, SaveToCustomer::email, SaveToCustomer::birthday,
                                       SaveToCustomer::note, SaveToCustomer::field};

KitText *fieldCaption(const QString &text, QWidget *parent)
{
    auto *caption = new KitText(text, textStyle(TextRole::labelLarge).withWeight(600), parent);
    caption->setWordWrap(true);
    return caption;
}

// Starts hidden and empty; showError() fills and reveals it. The colour is given as a function of
// the theme rather than as a fixed value.
KitText *errorLine(QWidget *parent)
{
    auto *line = new KitText(QString(), textStyle(TextRole::bodySmall), parent);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    line->hide();
    return line;
}

// An empty optional both clears the text and hides the line, so a field without a problem takes no
// room for its error.
void showError(KitText *line, const std::optional<QString> &message)
{
    line->setText(message.value_or(QString()));
    line->setVisible(message.has_value());
}

// The length limit sits in a validator owned by the field, with overflow set to cut. The optional
// filter is moved into that validator and can rewrite the input along with the cursor position.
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
    // Adding the field and the error line to this layout makes them children of the box, whatever
    // parent they were created with. Hiding the box therefore hides caption, field, error and note
    // together, which the key editor relies on.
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

// Hands back the switch and its row through the two out-parameters, because the caller needs both
// later: the switch for its state and the row for its changing subtitle.
QWidget *switchRow(const QString &title, ToggleSwitch **toggle, SettingsRow **row, QWidget *parent)
{
    *row = new SettingsRow(title, QIcon(), parent);
    // In the dialog's column, flush with the captions of the fields above and below it.
    (*row)->layout()->setContentsMargins(0, 8, 0, 8);
    *toggle = new ToggleSwitch(title);
    (*row)->setTrailing(*toggle);
    return *row;
}

// The system's fixed-width font comes with its own size, so the size of the replaced font is
// carried over to keep the key level with the text around it.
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
    // A new question starts from a default-constructed field, so the code below needs no separate
    // path for adding and editing.
    const BookingFormField start = field.value_or(BookingFormField());
    m_label = start.label;
    m_key = start.key;
    m_originalKey = start.key;
    m_type = start.type;
    m_options = start.options;
    m_saveTo = start.saveToCustomer;
    // An existing question counts as touched from the start, so renaming it leaves its key alone.
    // Answers are stored under the key, and a silent change would part them from the question.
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
    // Connected after the text is set. onLabel() ends in refresh(), which uses widgets created
    // further down, so a signal at this point would reach null pointers. The same order of setting
    // first and connecting second is kept for the controls below.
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
        // The text before and after the cursor is filtered separately so that the cursor keeps its
        // place. If two characters stand before it and one of them is dropped, the position goes
        // from 2 to 1 instead of slipping past the next character.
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
    // The open box and the closed row are two views of the same key. openKeyField() swaps them,
    // and nothing swaps them back while the dialog lives.
    m_keyOpenBox->hide();
    v->addWidget(m_keyOpenBox);
    // textEdited fires for the user's typing but not for setText(). That lets onLabel() write a
    // generated key into this field without marking the key as touched.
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
        // The chip toggles itself on a click, so clicking the selected one would uncheck it.
        // setType() ends in refresh(), which sets the checked state of every chip from m_type
        // again.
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
    // Push buttons in a QDialog are auto-default, which would make this one a candidate for Enter
    // pressed in other fields.
    m_addOption->setAutoDefault(false);
    inputRow->addWidget(m_addOption);
    ov->addLayout(inputRow);
    v->addWidget(m_optionsBox);
    // Enter in this field adds an option through returnPressed, so the field is marked as handling
    // the key itself rather than leaving it to the dialog.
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
    // The header knows the rows as plain QWidget pointers. refresh() casts them back to
    // SettingsRow, which holds because switchRow() created them as that type.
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
    // activated is emitted for a choice by the user and not for setCurrentIndex(), so the index
    // set in refresh() does not come back through onSaveTo().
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
    // Created last because result() reads the fields and switches above. refresh() needs the
    // preview in turn, so it is first called after this point.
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
    // Focus is asked for once control is back in the event loop, when the caller has had the
    // chance to open the dialog. The field is the timer's context object, so the call is dropped
    // if the dialog goes away first.
    if (!field)
        QTimer::singleShot(0, m_labelField, [field = m_labelField] { field->setFocus(); });
}

FieldEditorDialog::~FieldEditorDialog()
{
    // Covers a dialog destroyed without passing through done(), for instance together with its
    // parent, so that whoever waits for the answer is not left hanging.
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void FieldEditorDialog::done(int result)
{
    // accept() and reject() both end up here. The answer is settled before the base class finishes
    // the dialog and announced afterwards; the flag keeps a second call from announcing it again.
    const bool first = m_once.settle();
    BookingDialogFrame::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// Key, label, placeholder and help are trimmed here, while the members keep the text as typed.
// Options are left out for a type that takes none but stay in m_options, so switching from select
// to text and back brings them up again.
BookingFormField FieldEditorDialog::result() const
{
    BookingFormField f;
    f.key = m_key.trimmed();
    f.label = m_label.trimmed();
    f.type = m_type;
    // Each widget is tested for null before it is read. A missing switch gives the neutral value:
    // not required, but asked in LINE.
    f.required = m_required && m_required->isChecked();
    f.options = takesOptions(m_type) ? m_options : QStringList();
    f.placeholder = m_placeholder ? m_placeholder->text().trimmed() : QString();
    f.help = m_help ? m_help->text().trimmed() : QString();
    f.saveToCustomer = m_saveTo;
    f.askInLine = !m_askInLine || m_askInLine->isChecked();
    return f;
}

// Compares with the key the question came in with, so typing the old key back makes the warning
// disappear.
bool FieldEditorDialog::showsSavedKeyWarning() const { return m_wasSaved && m_key.trimmed() != m_originalKey; }

QPushButton *FieldEditorDialog::typeChip(FormFieldType type) const
{
    // Relies on the chips standing in the order of kTypes. value() gives a null pointer for an
    // index with no chip.
    for (qsizetype i = 0; i < qsizetype(std::size(kTypes)); ++i)
        if (kTypes[i] == type)
            return m_typeChips.value(i);
    return nullptr;
}

void FieldEditorDialog::onLabel(const QString &text)
{
    m_label = text;
    // The error is taken away as soon as the label has content, but a new one is not raised while
    // typing; that waits for submit().
    if (m_labelError->isVisible() && !text.trimmed().isEmpty())
        showError(m_labelError, std::nullopt);
    // The key follows the label until the user edits it, also when the key field is already open.
    // The other questions' keys are passed along for the generated key to take into account.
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
    // From here on the label no longer changes the key, even if the user empties the key field.
    m_keyTouched = true;
    // Once an error is showing, it is checked again at each edit, so the message changes or
    // disappears while the user corrects the key.
    if (m_keyError->isVisible())
        showError(m_keyError, keyProblem());
    refresh();
}

void FieldEditorDialog::openKeyField()
{
    if (m_keyOpen)
        return;
    m_keyOpen = true;
    // The field is filled on opening, since for an existing question nothing has written the key
    // into it before.
    m_keyField->setText(m_key);
    m_keyClosedRow->hide();
    m_keyOpenBox->show();
    m_keyField->setFocus();
    refresh();
}

void FieldEditorDialog::setType(FormFieldType type)
{
    m_type = type;
    // A message such as the one asking for an option may not apply to the new type, so it is
    // cleared until the next submit.
    setError(std::nullopt);
    refresh();
}

void FieldEditorDialog::onSaveTo(SaveToCustomer target)
{
    m_saveTo = target;
    // An email target brings the email type with it and a birthday target the date type. The other
    // targets leave the type as it is.
    if (target == SaveToCustomer::email)
        m_type = FormFieldType::email;
    else if (target == SaveToCustomer::birthday)
        m_type = FormFieldType::date;
    refresh();
}

void FieldEditorDialog::addOption()
{
    const OptionsAdded added = addOptions(m_options, m_optionInput->text());
    // When nothing was consumed the method leaves the input, the options and any message as they
    // were.
    if (!added.consumed)
        return;
    // Cleared first so that an earlier message goes away when the addition succeeds; the limit
    // message is set again below if it applies.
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
    // With options A, B and C, removing index 0 moves B from 1 to 0. A remove button left over
    // from before would then delete C in place of B, which is why the rows are rebuilt at once.
    m_options.removeAt(index);
    rebuildOptions();
    refresh();
}

void FieldEditorDialog::moveOption(int from, int to)
{
    // m_options is the record of the order and the row widgets just follow it, so a drag is
    // applied here and the rows are made anew with their new indexes.
    m_options = movedItem(m_options, from, to);
    rebuildOptions();
    refresh();
}

std::optional<QString> FieldEditorDialog::keyProblem() const
{
    const QString key = m_key.trimmed();
    // The pattern is tested before the duplicates, so an empty or malformed key gets the message
    // about its form. The question's own key is not among m_otherKeys, so keeping it is no
    // conflict.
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
    // The key's error line sits inside the box that is hidden while the key is closed, so a
    // message there would not be seen. In that state submit() relies on the field's own problems()
    // instead.
    if (m_keyOpen) {
        const std::optional<QString> problem = keyProblem();
        showError(m_keyError, problem);
        ok = ok && !problem;
    }
    return ok;
}

void FieldEditorDialog::submit()
{
    // Run before the options test and remembered, so that a missing label and missing options are
    // both pointed out in one attempt.
    const bool fieldsOk = checkFields();
    if (takesOptions(m_type) && m_options.isEmpty()) {
        setError(fet("請至少新增一個選項"));
        return;
    }
    if (!fieldsOk)
        return;
    const BookingFormField field = result();
    // The model's own rules come last and see the trimmed result. Of several problems the first is
    // shown, and the user meets the next one on a later attempt.
    const QStringList problems = field.problems();
    if (!problems.isEmpty()) {
        setError(problems.first());
        return;
    }
    // Must be set before accept(), because accept() leads to done(), which emits the answer held
    // in m_once. On cancel it is not set here, and the answer is empty.
    m_once.chosen = field;
    accept();
}

void FieldEditorDialog::setError(std::optional<QString> message)
{
    // The same message again leaves the box untouched, which spares rebuilding it and a flicker in
    // the layout.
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
        // The position is captured by value. It stays right because adding, removing and moving
        // each rebuild the rows.
        const int index = int(i);
        connect(remove, &QToolButton::clicked, this, [this, index] { removeOption(index); });
        h->addWidget(remove);
        rows.append(row);
        handles.append(handle);
    }
    // Rows and handles are parallel lists: the handle at an index belongs to the row at the same
    // index. An empty list is hidden so that it leaves no gap above the input.
    m_optionList->setRows(rows, handles);
    m_optionList->setVisible(!rows.isEmpty());
}

// Derives what is shown from the current state and can be called at any time after construction.
// It writes to controls just through calls that do not lead back into the handlers, so it does not
// call itself.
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
    // The text is kept while the field is disabled and result() still returns it, so changing the
    // type does not lose it.
    m_placeholder->setEnabled(takesPlaceholder(m_type));
    static_cast<SettingsRow *>(m_requiredRow)
        ->setSubtitle(m_required->isChecked() ? fet("顧客一定要回答才能完成預約") : fet("顧客可以按「略過」"));
    static_cast<SettingsRow *>(m_askRow)
        ->setSubtitle(m_askInLine->isChecked() ? fet("顧客在 LINE 預約時會被問到")
                                               : fet("只在後台建立／修改預約時填寫（顧客看不到）"));
    // The text of this entry contains the question's label, so it has to be renewed when the label
    // changes.
    const int fieldIndex = m_saveToBox->findData(int(SaveToCustomer::field));
    m_saveToBox->setItemText(fieldIndex, saveToCustomerChoiceText(SaveToCustomer::field, m_label));
    m_saveToBox->setCurrentIndex(m_saveToBox->findData(int(m_saveTo)));
    // Called on each keystroke; setInputs() compares first and rebuilds the chat when something
    // differs. The service is a sample, and the empty account name selects the preview's default
    // header.
    m_preview->setInputs({result()}, fet("剪髮"), QString());
}

FieldEditorDialog *openFieldEditorDialog(QWidget *context, const std::optional<BookingFormField> &field,
                                         const QStringList &otherKeys, bool wasSaved)
{
    auto *dialog = new FieldEditorDialog(field, otherKeys, wasSaved, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the caller gets the dialog while it is still showing. The pointer
    // must not be kept past the answer, since closing deletes the dialog.
    dialog->open();
    return dialog;
}

// Lets a coroutine wait for the dialog in place of connecting to answered(). An empty optional
// stands for cancelling or closing.
QCoro::Task<std::optional<BookingFormField>> answerOf(FieldEditorDialog *dialog)
{
    co_return co_await AnswerAwaiter<FieldEditorDialog, std::optional<BookingFormField>>(dialog);
}

} // namespace tovalia

#include "moc_form_question_editor.cpp"
