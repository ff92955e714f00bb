#include "screens/splash_screen.h"

#include "core/auth_controller.h"
#include "core/task_util.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QVBoxLayout>

namespace tovalia {

SplashScreen::SplashScreen(AuthController *auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *title = new QLabel(QStringLiteral("Tovalia"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(28);
    title->setFont(f);
    title->setStyleSheet(QStringLiteral("color: #FFFFFF"));
    layout->addWidget(title);

    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(QStringLiteral("color: #9DB3A7"));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_retry = new QPushButton(tr("重試"), this);
    m_logout = new QPushButton(tr("登出"), this);
    buttons->addWidget(m_retry);
    buttons->addWidget(m_logout);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(m_retry, &QPushButton::clicked, this, [this] { startDetached(m_auth->retryStart(), "start retry"); });
    connect(m_logout, &QPushButton::clicked, this, [this] { startDetached(m_auth->logout(), "logout"); });
    connect(m_auth, &AuthController::changed, this, &SplashScreen::refresh);
    refresh();
}

void SplashScreen::refresh()
{
    const auto &error = m_auth->startError();
    m_status->setText(error ? *error : tr("正在檢查帳號…"));
    m_retry->setVisible(error.has_value());
    m_retry->setEnabled(!m_auth->checking());
    m_logout->setVisible(error.has_value() && m_auth->token().has_value());
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    // Brand colours: fixed, whatever the theme.
    QPainter p(this);
    p.fillRect(rect(), QColor(0x10, 0x22, 0x1A));
    const qreal radius = 0.9 * std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0 - 0.35 * height() / 2.0);
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, QColor(0x3D, 0xD6, 0x8C, 36));
    glow.setColorAt(1, QColor(0x3D, 0xD6, 0x8C, 0));
    p.fillRect(rect(), glow);
}

} // namespace tovalia
