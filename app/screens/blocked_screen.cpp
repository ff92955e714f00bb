#include "screens/blocked_screen.h"

#include "core/auth_controller.h"
#include "core/task_util.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

BlockedScreen::BlockedScreen(AuthController *auth, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *text = new QLabel(tr("這個版本已停止支援，請更新 Tovalia 後再使用。"), this);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *logout = new QPushButton(tr("登出"), this);
    layout->addWidget(logout, 0, Qt::AlignCenter);
    layout->addStretch(1);
    connect(logout, &QPushButton::clicked, this, [auth] { startDetached(auth->logout(), "logout"); });
}

} // namespace tovalia
