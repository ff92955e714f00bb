// The signed-in console. The outer shell lives as long as the sign-in: the workspace picker while
// the user has to choose a workspace, else the inner shell of the current workspace, with the
// stack of full-window pages (the setup wizard) above it.
#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace tovalia {

class AuthController;
class InnerShellView;
class OuterShellState;
class ShellPageStack;
struct ShellServices;

class HomeShell : public QWidget {
    Q_OBJECT
public:
    explicit HomeShell(AuthController *auth, QWidget *parent = nullptr);
    HomeShell(AuthController *auth, const ShellServices &services, QWidget *parent = nullptr);
    ~HomeShell() override;

    OuterShellState *state() const { return m_state; }
    // The inner shell's view, or none while the picker shows.
    InnerShellView *innerView() const;
    QWidget *picker() const { return m_picker.data(); }
    ShellPageStack *pageStack() const { return m_stack; }

private:
    void init(AuthController *auth, const ShellServices &services);
    void showPicker(bool shown);
    void onInnerReplaced();

    OuterShellState *m_state = nullptr;
    ShellPageStack *m_stack = nullptr;
    QWidget *m_body = nullptr;
    QStackedLayout *m_bodyLayout = nullptr;
    QPointer<InnerShellView> m_inner;
    QPointer<QWidget> m_picker;
};

} // namespace tovalia
