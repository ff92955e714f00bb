// The signed-in console: the outer shell lives as long as the sign-in.
#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tovalia {

class AuthController;

class HomeShell : public QWidget {
    Q_OBJECT
public:
    explicit HomeShell(AuthController *auth, QWidget *parent = nullptr);

private:
    void refresh();

    AuthController *m_auth;
    QLabel *m_summary;
    QWidget *m_picker;
    QVBoxLayout *m_pickerLayout;
};

} // namespace tovalia
