// Sign-in: the password form and, when the server asks for it, the e-mail code form.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tovalia {

class AuthController;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(AuthController *auth, QWidget *parent = nullptr);

private:
    void refresh();
    void submitPassword();
    void submitCode();
    void setBusy(bool busy);

    AuthController *m_auth;
    QStackedWidget *m_forms;
    QLineEdit *m_email;
    QLineEdit *m_password;
    QLineEdit *m_code;
    QPushButton *m_login;
    QPushButton *m_verify;
    QLabel *m_error;
    QLabel *m_codeHint;
    bool m_busy = false;
};

} // namespace tovalia
