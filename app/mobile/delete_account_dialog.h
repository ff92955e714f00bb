// The deletion of the signed-in account, from the phone "我的" page: a modal dialog that asks for
// the password, sends the account action "account_delete" and signs out once the account server
// has deleted the account.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QCoro/QCoroTask>

class QLineEdit;
class QPushButton;

namespace tovalia {

class AuthController;
class KitText;

class DeleteAccountDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;

    // `isOwner`: the member owns the current workspace (the text then names what goes with the
    // account). The dialog deletes itself once it has closed.
    DeleteAccountDialog(AuthController *auth, bool isOwner, QWidget *parent = nullptr);
    ~DeleteAccountDialog() override;

    // The text above the field: the warning, the owner's sentence for an owner, then the
    // sentence about the member's places in other shops.
    static QString bodyText(bool isOwner);
    // The owner's smaller note below it.
    static QString ownerNote();

    bool isOwner() const { return m_isOwner; }
    bool isRunning() const { return m_running; }
    // The error shown below the field; empty when there is none.
    QString error() const;
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *deleteButton() const { return m_delete; }
    KitText *noteText() const { return m_note; }

public Q_SLOTS:
    // The "永久刪除" button and Enter in the field: an empty field shows "請輸入密碼" and sends
    // nothing; without a session token nothing happens; otherwise the deletion runs.
    void submit();
    // Closes without deleting; ignored while the deletion runs.
    void reject() override;

Q_SIGNALS:
    // The account server deleted the account; the sign-out has been started.
    void accountDeleted();

private:
    friend struct DeleteAccountRun;
    // A top-level window does not follow its texts' height for width: fit it by hand.
    void fitHeight();
    void setRunning(bool running);
    void setError(const QString &error);
    void finishFailed(const QString &error);
    void finishDeleted();

    QPointer<AuthController> m_auth;
    bool m_isOwner;
    bool m_running = false;
    QLineEdit *m_password;
    KitText *m_error;
    KitText *m_note = nullptr;
    QPushButton *m_cancel;
    QPushButton *m_delete;
};

// Opens the dialog over `context`'s window without blocking and returns it. A deletion that
// succeeds always signs out, even when `context` or the dialog has gone meanwhile; the snack bar
// "帳號已刪除" then shows for 4 seconds on the window, when it is still there.
DeleteAccountDialog *openDeleteAccountDialog(QWidget *context, AuthController *auth, bool isOwner);

} // namespace tovalia
