// The application frame: one area that shows one screen per sign-in phase and cross-fades when
// the phase changes. The cross-fade is painted from pictures of the two screens (PictureFade);
// the incoming screen takes input from the start, and a resize ends the fade at once.
#pragma once

#include "core/auth_controller.h"
#include "widgets/common/picture_fade.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tovalia {

class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 250;

    // Builds the screen for a phase; the default builds the console's screens.
    using ScreenFactory = std::function<QWidget *(AuthPhase, AuthController *, QWidget *parent)>;

    explicit RootView(AuthController *auth, QWidget *parent = nullptr, ScreenFactory factory = {});
    ~RootView() override;

    QWidget *currentScreen() const { return m_current; }
    // The screen fading out, while a cross-fade runs.
    QWidget *outgoingScreen() const { return m_outgoing; }
    bool isAnimating() const;
    // The cross-fade that runs now, if any.
    PictureFade *fade() const { return m_fade; }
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
    QPointer<PictureFade> m_fade;
};

} // namespace tovalia
