// Sign-in with a vendor account: the password form and, when the account server asks for it, the
// six-digit e-mail code form. Wide windows show the brand panel beside the form.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <optional>

class QAction;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class AuthController;
class Callout;
class KitText;

// From this width the brand panel stands beside the form.
bool loginShowsBrandPanel(int width);
// The brand panel's share of the width: half of it, within 400..640.
int loginBrandPanelWidth(int width);
// The form's field checks: the message under the field, or an empty text when it passes.
QString loginEmailError(const QString &email);
QString loginPasswordError(const QString &password);
// Whole seconds from `now` to `resendAt`, cut toward zero (negative once it has passed).
qint64 resendSecondsLeft(const QDateTime &now, const QDateTime &resendAt);
// "重寄驗證碼", or "重寄驗證碼（N 秒）" while N ≥ 1 seconds remain.
QString resendButtonText(qint64 secondsLeft);

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 820;
    static constexpr int kMaxFormWidth = 380;
    static constexpr int kCodeLength = 6;
    static constexpr int kTallPanelFrom = 641;

    explicit LoginScreen(AuthController *auth, QWidget *parent = nullptr);
    ~LoginScreen() override;

    bool showsBrandPanel() const { return m_wide; }
    // Whether the brand panel shows its chat preview (only when it is taller than 640 px).
    bool showsChatPreview() const;
    bool showsCodeForm() const;
    bool isBusy() const { return m_busy; }
    // The red notice of the password form, the messages under its fields.
    std::optional<QString> passwordFormError() const { return m_error; }
    QString emailFieldError() const;
    QString passwordFieldError() const;
    // The notices of the code form (none without a code form).
    std::optional<QString> codeFormError() const;
    std::optional<QString> codeFormInfo() const;
    bool isCodeFormBusy() const;

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    QAction *passwordVisibilityAction() const { return m_toggleObscure; }
    QPushButton *loginButton() const { return m_login; }
    QPushButton *forgotPasswordButton() const { return m_forgot; }
    QPushButton *registerButton() const { return m_register; }
    // The code form's controls, or none without a code form.
    QLineEdit *codeField() const;
    QPushButton *verifyButton() const;
    QPushButton *resendButton() const;
    QPushButton *otherAccountButton() const;

    // The code form's one-second timer: brings the resend cool-down up to date.
    void onResendTick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class CodeForm;

    QWidget *buildPasswordForm();
    void applyWidth(int width);
    void refresh();
    void submit();
    void setBusy(bool busy);
    void setError(const std::optional<QString> &error);
    void setObscure(bool obscure);
    // The code step ended from the code form with `text` (an expired code).
    void codeStepDropped(const QString &text);

    AuthController *m_auth;
    bool m_wide = false;
    bool m_busy = false;
    bool m_obscure = true;
    std::optional<QString> m_error;

    QWidget *m_brandSlot = nullptr;
    QWidget *m_brandPanel = nullptr;
    QWidget *m_compactMark = nullptr;
    QVBoxLayout *m_formColumn = nullptr;

    QWidget *m_passwordForm = nullptr;
    Callout *m_errorCallout = nullptr;
    QWidget *m_errorGap = nullptr;
    QLineEdit *m_email = nullptr;
    KitText *m_emailError = nullptr;
    QLineEdit *m_password = nullptr;
    KitText *m_passwordError = nullptr;
    QAction *m_toggleObscure = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_forgot = nullptr;
    QPushButton *m_register = nullptr;

    QPointer<CodeForm> m_codeForm;
};

} // namespace tovalia
