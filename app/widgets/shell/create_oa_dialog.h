// Adding a LINE Official Account: the dialog that names the new shop and creates its workspace on
// the account server, and the flow that opens it and switches to the new workspace.
#pragma once

#include "widgets/common/text_limit.h"

#include "core/account_models.h"
#include "widgets/common/app_dialog.h"
#include "models/shell/oa_switcher_model.h"

#include <QPointer>
#include <QCoro/QCoroTask>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tovalia {

class AuthController;
class CreateOaForm;

class CreateOaDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxName = 40;

    // `slot` is the number the new Official Account will have ("第 n 個官方帳號").
    CreateOaDialog(AuthController *auth, int slot, QWidget *parent = nullptr);

    // The problem with a shop name, or none: blank → "請輸入店名"; more than 40 characters after
    // trimming → "店名最多 40 個字".
    static std::optional<QString> validateName(const QString &name);

    QLineEdit *nameField() const;
    QLabel *errorLabel() const;
    QLabel *counterLabel() const;
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *submitButton() const { return m_submit; }
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }

    // What the filled button and Enter in the field do.
    void submit();

Q_SIGNALS:
    // The workspace was created; the dialog closes right after.
    void created(const WorkspaceCreateResult &result);

public Q_SLOTS:
    void done(int result) override;

private:
    CreateOaDialog(AuthController *auth, int slot, CreateOaForm *form, QWidget *parent);
    QCoro::Task<void> runSubmit(QString name);
    void setBusy(bool busy);
    void showError(const QString &text);

    QPointer<AuthController> m_auth;
    CreateOaForm *m_form;
    QPushButton *m_cancel;
    QPushButton *m_submit;
    bool m_busy = false;
    bool m_finished = false;
    QString m_error;
};

// The add flow: opens the create dialog with the model's next slot over `context`'s window; once a
// workspace has been created it becomes the current one. The dialog deletes itself when closed.
CreateOaDialog *startAddLineAccount(QWidget *context, AuthController *auth, const OaSwitcherModel &model);

} // namespace tovalia
