// Shown while the stored session is read and the account is checked. A start that could not
// decide (no reachable server and nothing stored, or a failing secure store) shows its message
// with "重試" and, while a session token exists, "登出".
#pragma once

#include <QWidget>

class QPushButton;

namespace tovalia {

class AuthController;
class KitText;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(AuthController *auth, QWidget *parent = nullptr);

    // The status line: the checking text, or the start's failure.
    QString statusText() const;
    bool showsRetry() const;
    bool showsProgress() const;
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *logoutButton() const { return m_logout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void retry();

    AuthController *m_auth;
    QWidget *m_progress;
    KitText *m_status;
    QWidget *m_actions;
    QPushButton *m_retry;
    QPushButton *m_logout;
    bool m_retrying = false;
};

} // namespace tovalia
