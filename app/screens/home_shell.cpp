#include "screens/home_shell.h"

#include "core/auth_controller.h"
#include "screens/setup_wizard.h"
#include "screens/shell_state.h"
#include "screens/shell_view.h"
#include "screens/workspace_picker_screen.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/common/shell_page_stack.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace tovalia {

HomeShell::HomeShell(AuthController *auth, QWidget *parent) : QWidget(parent)
{
    init(auth, ShellServices::forAuth(auth));
}

HomeShell::HomeShell(AuthController *auth, const ShellServices &services, QWidget *parent) : QWidget(parent)
{
    init(auth, services);
}

HomeShell::~HomeShell()
{
    // The views go before the shells they show.
    delete m_stack;
    m_stack = nullptr;
    delete m_state;
}

void HomeShell::init(AuthController *auth, const ShellServices &services)
{
    // Guards anywhere in the console open the wizard on this window's page stack.
    CloudGuard::setWizardOpener([](QWidget *context, WorkspaceController *ws, const QString &shop, bool upgrade) {
        openSetupWizard(context, ws, shop, upgrade);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new ShellPageStack(this);
    layout->addWidget(m_stack);
    m_body = new QWidget;
    m_bodyLayout = new QStackedLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->setBase(m_body);

    m_state = new OuterShellState(auth, services);
    connect(m_state, &OuterShellState::innerReplaced, this, &HomeShell::onInnerReplaced);
    connect(m_state, &OuterShellState::changed, this, [this] { showPicker(m_state->showsPicker()); });
    onInnerReplaced();
    showPicker(m_state->showsPicker());
}

void HomeShell::onInnerReplaced()
{
    // The old view goes now, while its shell is still alive; the new one shows the new shell.
    if (m_inner) {
        m_bodyLayout->removeWidget(m_inner);
        m_inner->hide();
        m_inner->deleteLater();
        m_inner = nullptr;
    }
    if (InnerShellState *inner = m_state->inner()) {
        m_inner = new InnerShellView(inner, m_body);
        m_bodyLayout->addWidget(m_inner);
        m_bodyLayout->setCurrentWidget(m_inner);
    }
}

void HomeShell::showPicker(bool shown)
{
    if (!shown) {
        if (m_picker) {
            m_picker->hide();
            m_picker->deleteLater();
            m_picker = nullptr;
        }
        if (m_inner)
            m_bodyLayout->setCurrentWidget(m_inner);
        return;
    }
    // The picker follows the sign-in by itself; it is built once while it is shown.
    if (!m_picker) {
        m_picker = new WorkspacePickerScreen(m_state->auth(), m_body);
        m_bodyLayout->addWidget(m_picker);
    }
    m_bodyLayout->setCurrentWidget(m_picker);
}

InnerShellView *HomeShell::innerView() const { return m_inner.data(); }

} // namespace tovalia

#include "moc_home_shell.cpp"
