// The application frame: one area that shows one screen per sign-in phase and cross-fades when
// the phase changes.
#pragma once

#include "core/auth_controller.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QParallelAnimationGroup;

namespace tovalia {

class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 250;

    // Builds the screen for a phase; the default builds the console's screens.
    using ScreenFactory = std::function<QWidget *(AuthPhase, AuthController *, QWidget *parent)>;

    explicit RootView(AuthController *auth, QWidget *parent = nullptr, ScreenFactory factory = {});

    QWidget *currentScreen() const { return m_current; }
    // The screen fading out, while a cross-fade runs.
    QWidget *outgoingScreen() const { return m_outgoing; }
    bool isAnimating() const;
    AuthPhase shownPhase() const { return m_phase; }

    static QWidget *defaultScreenFor(AuthPhase phase, AuthController *auth, QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void onAuthChanged();
    void finishTransition();
    // Hides a screen that leaves and deletes it once control is back in the event loop.
    static void retire(QWidget *screen);

    AuthController *m_auth;
    ScreenFactory m_factory;
    AuthPhase m_phase;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_outgoing;
    QPointer<QParallelAnimationGroup> m_animation;
};

} // namespace tovalia
