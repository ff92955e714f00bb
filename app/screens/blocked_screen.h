// Shown when this version of the console is no longer supported.
#pragma once

#include <QWidget>

namespace tovalia {

class AuthController;

class BlockedScreen : public QWidget {
    Q_OBJECT
public:
    explicit BlockedScreen(AuthController *auth, QWidget *parent = nullptr);
};

} // namespace tovalia
