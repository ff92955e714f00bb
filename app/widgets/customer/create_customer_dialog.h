// The dialog that registers a customer by hand (a telephone booking, a walk-in): name or phone,
// optional e-mail, birthday, note and tags. It answers with the created customer, or nothing when
// it was cancelled or dismissed; a save that is still running when it closes is not stopped.
#pragma once

#include "models/customer/customer_api.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>

class QLineEdit;
class QPushButton;

namespace tovalia {

class Callout;
class CustomerTagStore;
class CustomerTagsEditor;
class LimitedTextEdit;

class CreateCustomerDialog : public AppDialog {
    Q_OBJECT
public:
    // `store` (none: no suggestions) is asked to load at once, so that its tags are fresh.
    CreateCustomerDialog(CustomerApi api, CustomerTagStore *store, QWidget *parent = nullptr);
    ~CreateCustomerDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<Customer> answer() const { return m_once.answer(); }

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *birthdayField() const { return m_birthday; }
    LimitedTextEdit *noteField() const { return m_note; }
    CustomerTagsEditor *tagsEditor() const { return m_tagsEditor; }
    const QStringList &tags() const { return m_tags; }
    Callout *errorCallout() const { return m_error; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool saving() const { return m_saving; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void answered(std::optional<Customer> customer);

protected:
    void done(int result) override;

private:
    CreateCustomerDialog(CustomerApi api, CustomerTagStore *store, QWidget *content, QWidget *parent);
    QCoro::Task<void> save();
    void refresh();

    CustomerApi m_api;
    AnswerOnce<std::optional<Customer>> m_once;
    QStringList m_tags;
    bool m_saving = false;
    std::optional<QString> m_errorText;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_birthday = nullptr;
    LimitedTextEdit *m_note = nullptr;
    CustomerTagsEditor *m_tagsEditor = nullptr;
    Callout *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_create = nullptr;
};

// Opens the dialog over `context`'s window.
CreateCustomerDialog *openCreateCustomerDialog(QWidget *context, CustomerApi api, CustomerTagStore *store);
// Opens the dialog and completes with its answer.
QCoro::Task<std::optional<Customer>> showCreateCustomerDialog(QWidget *context, CustomerApi api,
                                                              CustomerTagStore *store);
QCoro::Task<std::optional<Customer>> answerOf(CreateCustomerDialog *dialog);

} // namespace tovalia
