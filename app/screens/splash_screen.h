// Shown while the stored session is read and the account is checked.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tovalia {

class AuthController;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(AuthController *auth, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    AuthController *m_auth;
    QLabel *m_status;
    QPushButton *m_retry;
    QPushButton *m_logout;
};

} // namespace tovalia
