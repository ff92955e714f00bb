#include "screens/root_view.h"

#include "screens/blocked_screen.h"
#include "screens/home_shell.h"
#include "screens/login_screen.h"
#include "screens/splash_screen.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

namespace tovalia {
namespace {

QPropertyAnimation *fade(QWidget *w, qreal from, qreal to, QObject *parent)
{
    auto *effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(from);
    w->setGraphicsEffect(effect);
    auto *anim = new QPropertyAnimation(effect, "opacity", parent);
    anim->setDuration(RootView::kFadeMs);
    anim->setStartValue(from);
    anim->setEndValue(to);
    return anim;
}

} // namespace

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

bool RootView::isAnimating() const { return m_animation && m_animation->state() == QAbstractAnimation::Running; }

void RootView::onAuthChanged()
{
    const AuthPhase phase = m_auth->phase();
    // Within one phase the screen stays, with all its state; it follows the controller itself.
    if (phase == m_phase)
        return;
    m_phase = phase;

    if (m_animation) {
        m_animation->stop();
        finishTransition();
    }
    QWidget *incoming = m_factory(phase, m_auth, this);
    incoming->setGeometry(rect());
    auto *group = new QParallelAnimationGroup(this);
    if (phase == AuthPhase::LoggedOut) {
        // The outgoing screen vanishes at once; only the login screen fades in. It is deleted
        // later: this may run inside one of its own handlers (a sign-out from the shell).
        retire(m_current);
    } else if (m_current) {
        m_outgoing = m_current;
        group->addAnimation(fade(m_outgoing, 1.0, 0.0, group));
    }
    group->addAnimation(fade(incoming, 0.0, 1.0, group));
    m_current = incoming;
    incoming->show();
    incoming->raise();
    if (m_outgoing)
        m_outgoing->stackUnder(incoming);
    connect(group, &QAbstractAnimation::finished, this, &RootView::finishTransition);
    m_animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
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
    if (m_current)
        m_current->setGraphicsEffect(nullptr);
}

void RootView::resizeEvent(QResizeEvent *event)
{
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
