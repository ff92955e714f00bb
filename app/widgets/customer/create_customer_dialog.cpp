/*
 * Collects a new customer's details and turns them into one answer. save() copies the fields,
 * checks them, sends them through CustomerApi and on success puts the customer in m_once and calls
 * accept(), which ends in done() and the answered signal. A failure keeps the dialog open with its
 * message. m_saving and m_errorText hold the visible state, and refresh() must follow a change to
 * either. The dialog can go away during the request, so save() must check for that before it
 * touches a member again.
 */
#include "widgets/customer/create_customer_dialog.h"

#include "core/task_util.h"
#include "models/customer/customer_create.h"
#include "models/customer/customer_detail_controller.h"
#include "models/customer/customer_tag_store.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/text_limit.h"
#include "widgets/customer/customer_detail_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// A labelled one-line field, its label the field's accessible name.
QWidget *fieldCell(const QString &label, QWidget *field, QWidget *below = nullptr)
{
    auto *cell = new QWidget;
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new FieldLabel(label, cell);
    caption->setBuddy(field);
    field->setAccessibleName(label);
    column->addWidget(caption);
    // The layout moves the field from the dialog's content into this cell, which then owns it.
    column->addWidget(field);
    if (below)
        column->addWidget(below);
    return cell;
}

KitText *smallMuted(const QString &text)
{
    auto *t = new KitText(text, textStyle(TextRole::bodySmall));
    t->setWordWrap(true);
    t->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
    return t;
}

} // namespace

// Makes the content widget before the base class is built, as AppDialog takes it in its
// constructor and the private constructor fills it afterwards.
CreateCustomerDialog::CreateCustomerDialog(CustomerApi api, CustomerTagStore *store, QWidget *parent)
    : CreateCustomerDialog(api, store, new QWidget, parent)
{
}

CreateCustomerDialog::CreateCustomerDialog(CustomerApi api, CustomerTagStore *store, QWidget *content,
                                           QWidget *parent)
    : AppDialog(tr("新增顧客"), lineIcon(Icon::personAdd), content, parent), m_api(api)
{
    setSubtitle(tr("登錄電話預約或現場來的客人"));
    setGroupKey(u"customers"_s);
    setMaxWidth(480);
    setScrollable(true);
    setShowClose(true);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    column->addWidget(smallMuted(tr("顧客在 LINE 加好友、傳訊息或預約時會自動建立；這裡用來登錄電話或現場來的客人。")));

    m_name = new QLineEdit(content);
    m_name->setValidator(new TextLimitValidator(TextLimit(CustomerDetailController::kNameLimit), m_name));
    column->addWidget(fieldCell(tr("姓名"), m_name));

    m_phone = new QLineEdit(content);
    m_phone->setValidator(new TextLimitValidator(TextLimit(0), m_phone, keepPhoneCharsOf));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(fieldCell(tr("電話"), m_phone, smallMuted(tr("之後這支電話從 LINE 預約時，會自動配對到這位顧客"))));

    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    m_email = new QLineEdit(content);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_birthday = new QLineEdit(content);
    m_birthday->setPlaceholderText(tr("YYYY-MM-DD 或 MM-DD"));
    pair->addWidget(fieldCell(tr("Email"), m_email), 1);
    pair->addWidget(fieldCell(tr("生日"), m_birthday), 1);
    column->addLayout(pair);

    m_note = new LimitedTextEdit(TextLimit(CustomerDetailController::kNoteLimit), content);
    m_note->setLineRange(2, 4);
    column->addWidget(fieldCell(tr("備註"), m_note));

    auto *tagsCell = new QWidget(content);
    auto *tagsColumn = new QVBoxLayout(tagsCell);
    tagsColumn->setContentsMargins(0, 0, 0, 0);
    tagsColumn->setSpacing(6);
    tagsColumn->addWidget(new FieldLabel(tr("標籤"), tagsCell));
    m_tagsEditor = new CustomerTagsEditor(
        {},
        [this](const QStringList &tags) {
            // Stored at once, so a save before the delayed redraw already sends the new list.
            m_tags = tags;
            // After the chip's own click has ended: the chips are rebuilt.
            QTimer::singleShot(0, m_tagsEditor, [this] { m_tagsEditor->setTags(m_tags); });
        },
        true, store, tagsCell);
    tagsColumn->addWidget(m_tagsEditor);
    column->addWidget(tagsCell);

    const FormDialogEnd end = addFormDialogEnd(this, column, tr("建立"));
    m_error = end.error;
    m_cancel = end.cancel;
    m_create = end.main;
    connect(m_create, &QPushButton::clicked, this, [this] { startDetached(save(), "customer create"); });

    // Not waited for: the form is usable meanwhile. The tag dialog takes the names when it opens,
    // so later ones show at the next opening.
    if (store)
        startDetached(store->load(api), "customer tags for the create dialog");
    // Runs on the next turn of the event loop, after the caller's open().
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(Qt::OtherFocusReason); });
    refresh();
}

CreateCustomerDialog::~CreateCustomerDialog()
{
    // Covers a dialog destroyed without done(), for example together with its parent window, so
    // that a waiting caller still gets an answer.
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void CreateCustomerDialog::done(int result)
{
    // Settled before the base closes the dialog, so a nested done() cannot answer twice; the
    // signal follows once the dialog has closed.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

QCoro::Task<void> CreateCustomerDialog::save()
{
    QPointer<CreateCustomerDialog> self(this);
    if (m_saving)
        co_return;
    NewCustomerInput input{m_name->text(), m_phone->text(), m_email->text(), m_birthday->text(),
                           m_note->toPlainText(), m_tags};
    if (const std::optional<QString> error = newCustomerError(input)) {
        m_errorText = error;
        refresh();
        co_return;
    }
    m_saving = true;
    m_errorText.reset();
    refresh();
    // The request works on local copies, because the members go away with the dialog while it is
    // awaited.
    CustomerApi api = m_api;
    const Json body = newCustomerBody(input);
    std::optional<Customer> created;
    QString failure;
    try {
        auto task = api.create(body);
        created = co_await task;
    } catch (const std::exception &e) {
        failure = customerErrorText(e);
    } catch (...) {
        failure = customerErrorText(std::current_exception());
    }
    // The order matters: m_once may be read only while the dialog exists. A dialog closed during
    // the request has already answered, so the late result is dropped.
    if (!self || m_once.isAnswered())
        co_return;
    if (created) {
        // Set before accept(), since done() settles and emits the answer from it.
        m_once.chosen = *created;
        accept();
        co_return;
    }
    m_saving = false;
    m_errorText = tr("建立失敗：") + failure;
    refresh();
}

void CreateCustomerDialog::refresh()
{
    m_error->setVisible(m_errorText.has_value());
    if (m_errorText)
        m_error->setMessage(*m_errorText);
    m_cancel->setEnabled(!m_saving);
    m_create->setEnabled(!m_saving);
    // Touched on a real change alone, as refresh() also runs when just the error text changed.
    if (isButtonBusy(m_create) != m_saving)
        setButtonBusy(m_create, m_saving);
    // Last, when the callout is visible and has its new text.
    if (m_errorText)
        scrollIntoView(m_error);
}

CreateCustomerDialog *openCreateCustomerDialog(QWidget *context, CustomerApi api, CustomerTagStore *store)
{
    auto *dialog = new CreateCustomerDialog(api, store, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<Customer>> answerOf(CreateCustomerDialog *dialog)
{
    co_return co_await AnswerAwaiter<CreateCustomerDialog, std::optional<Customer>>(dialog);
}

QCoro::Task<std::optional<Customer>> showCreateCustomerDialog(QWidget *context, CustomerApi api,
                                                              CustomerTagStore *store)
{
    CreateCustomerDialog *dialog = openCreateCustomerDialog(context, api, store);
    // No event loop turn lies between opening and waiting, so the answer cannot slip by.
    co_return co_await answerOf(dialog);
}

} // namespace tovalia

#include "moc_create_customer_dialog.cpp"
