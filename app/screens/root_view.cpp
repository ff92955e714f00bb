#include "screens/root_view.h"

#include "screens/blocked_screen.h"
#include "screens/home_shell.h"
#include "screens/login_screen.h"
#include "screens/splash_screen.h"
#include "widgets/common/picture_fade.h"

#include <QPainter>
#include <QResizeEvent>

namespace tovalia {

QWidget *RootView::defaultScreenFor(AuthPhase phase, AuthController *auth, QWidget *parent)
{
    switch (phase) {
    case AuthPhase::Starting:
        return new SplashScreen(auth, parent);
    case AuthPhase::LoggedOut:
        return new LoginScreen(auth, parent);
    case AuthPhase::UpdateRequired:
        return new BlockedScreen(auth, parent);
    case AuthPhase::Ready:
        return new HomeShell(auth, parent);
    }
    return nullptr;
}

RootView::RootView(AuthController *auth, QWidget *parent, ScreenFactory factory)
    : QWidget(parent), m_auth(auth), m_factory(factory ? std::move(factory) : ScreenFactory(&RootView::defaultScreenFor)),
      m_phase(auth->phase())
{
    setAutoFillBackground(false);
    m_current = m_factory(m_phase, m_auth, this);
    m_current->setGeometry(rect());
    m_current->show();
    connect(m_auth, &AuthController::changed, this, &RootView::onAuthChanged);
}

RootView::~RootView()
{
    // A fade still running would tell its end to a view half gone when its screen goes.
    delete m_fade;
}

bool RootView::isAnimating() const { return m_fade && m_fade->isRunning(); }

void RootView::onAuthChanged()
{
    const AuthPhase phase = m_auth->phase();
    // Within one phase the screen stays, with all its state; it follows the controller itself.
    if (phase == m_phase)
        return;
    m_phase = phase;

    if (m_fade)
        m_fade->finish(); // ends the transition under way
    finishTransition();
    QWidget *incoming = m_factory(phase, m_auth, this);
    incoming->setGeometry(rect());
    auto *fade = new PictureFade(incoming, kFadeMs, QEasingCurve::Linear, [this] { return palette().color(QPalette::Window); });
    if (phase == AuthPhase::LoggedOut) {
        // The outgoing screen vanishes at once; only the login screen fades in. It is deleted
        // later: this may run inside one of its own handlers (a sign-out from the shell).
        retire(m_current);
    } else if (m_current) {
        m_outgoing = m_current;
        fade->setOutgoing(m_outgoing);
    }
    m_current = incoming;
    incoming->show();
    incoming->raise();
    if (m_outgoing)
        m_outgoing->stackUnder(incoming);
    connect(fade, &PictureFade::finished, this, &RootView::finishTransition);
    m_fade = fade;
    fade->start();
}

void RootView::retire(QWidget *screen)
{
    if (!screen)
        return;
    screen->hide();
    screen->deleteLater();
}

void RootView::finishTransition()
{
    retire(m_outgoing);
    m_outgoing = nullptr;
    m_fade = nullptr;
}

void RootView::resizeEvent(QResizeEvent *event)
{
    // The pictures no longer fit: the fade ends and the screens show as they are.
    if (m_fade && event->size() != event->oldSize())
        m_fade->finish();
    QWidget::resizeEvent(event);
    if (m_current)
        m_current->setGeometry(rect());
    if (m_outgoing)
        m_outgoing->setGeometry(rect());
}

void RootView::paintEvent(QPaintEvent *)
{
    // The page background under every frame of a cross-fade, so the window is never empty.
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace tovalia

#include "moc_root_view.cpp"
