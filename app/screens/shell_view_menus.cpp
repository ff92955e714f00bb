// The inner shell's menus and actions: the shop and account menus, the command palette, adding an
// account, switching shop and signing out.
#include "screens/shell_view.h"

#include "core/auth_controller.h"
#include "core/cross_oa_watcher.h"
#include "core/notification_watcher.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/workspace_controller.h"
#include "screens/shell_state.h"
#include "widgets/shell/command_palette.h"
#include "widgets/shell/confirm_logout.h"
#include "widgets/shell/create_oa_dialog.h"
#include "widgets/shell/oa_switcher.h"
#include "widgets/shell/oa_switcher_picker.h"
#include "widgets/shell/sidebar.h"

#include <QMenu>
#include <QPointer>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"HomeShell"};

} // namespace

void InnerShellView::selectWorkspace(const QString &id)
{
    // The sign-in makes it current; the outer shell then replaces this inner shell.
    if (m_state && m_state->auth())
        startDetached(m_state->auth()->selectWorkspace(id), "InnerShellView.selectWorkspace");
}

// The switcher model is taken at the moment of the call, so it reflects the current workspaces and
// not those from when a menu was filled.
void InnerShellView::addAccount()
{
    if (m_state && m_state->auth())
        startAddLineAccount(this, m_state->auth(), switcherModel());
}

void InnerShellView::confirmLogout()
{
    // The namespace is spelled out because this member has the same name as the free function and
    // would hide it.
    if (m_state && m_state->auth())
        startDetached(tovalia::confirmLogout(this, m_state->auth()), "InnerShellView.logout");
}

// Builds the entries from the current switcher model and two count lookups, then hands them to the
// menu with the callbacks for picking a shop and adding an account. Without a state or sign-in the
// menu is left as it came.
void InnerShellView::fillShopMenu(QMenu *menu)
{
    if (!m_state || !m_state->auth())
        return;
    CrossOaWatcher *cross = m_state->cross();
    QPointer<CrossOaWatcher> crossRef(cross);
    // Both lookups give 0 when there is no cross-account watcher or it has been destroyed.
    const WorkspaceCount badgeOf = [crossRef](const QString &id) { return crossRef ? crossRef->badgeOf(id) : 0; };
    const WorkspaceCount pulseOf = [crossRef](const QString &id) { return crossRef ? crossRef->pulseOf(id) : 0; };
    OaMenuOptions options;
    options.hasAdd = true;
    const QList<OaMenuEntry> entries = oaSwitcherMenu(switcherModel(), badgeOf, pulseOf, options);
    // The callbacks run later, when an entry is picked, and by then this view may have been
    // replaced; the guarded pointer turns them into no-ops in that case.
    QPointer<InnerShellView> self(this);
    populateOaSwitcherMenu(
        menu, entries,
        [self](const QString &id) {
            if (self)
                self->selectWorkspace(id);
        },
        [self] {
            if (self)
                self->addAccount();
        });
}

// Collects the callbacks of the account menu and lets populateAccountMenu() build it. Each
// callback guards the one object it uses, the view, the state or the controller, since these can
// go away at different times.
void InnerShellView::fillAccountMenu(QMenu *menu)
{
    if (!m_state || !m_state->auth())
        return;
    AuthController *auth = m_state->auth();
    QPointer<InnerShellView> self(this);
    QPointer<AuthController> authRef(auth);
    QPointer<InnerShellState> st(m_state.data());
    AccountMenuActions menuActions;
    // With a single workspace there is nothing to switch to, so the switcher entries stay empty;
    // from two on they are filled in, without the add entry and under their own title.
    if (auth->workspaces().size() >= 2) {
        QPointer<CrossOaWatcher> crossRef(m_state->cross());
        OaMenuOptions options;
        options.includeAdd = false;
        options.title = uiText("切換店家");
        menuActions.switcher = oaSwitcherMenu(
            switcherModel(), [crossRef](const QString &id) { return crossRef ? crossRef->badgeOf(id) : 0; },
            [crossRef](const QString &id) { return crossRef ? crossRef->pulseOf(id) : 0; }, options);
    }
    menuActions.selectWorkspace = [self](const QString &id) {
        if (self)
            self->selectWorkspace(id);
    };
    menuActions.openAccountPage = [st] {
        if (st)
            st->go(u"settings.account"_s);
    };
    menuActions.recheck = [authRef] {
        if (authRef)
            authRef->checkInBackground(true);
    };
    menuActions.logout = [self] {
        if (self)
            self->confirmLogout();
    };
    populateAccountMenu(menu, menuActions);
}

void InnerShellView::openPalette()
{
    // A palette that is still closing does not block a new one, so pressing the shortcut again
    // during its closing works. m_palette is a QPointer and turns null once the old palette is
    // deleted.
    if (!m_state || !m_state->mounted() || (m_palette && !m_palette->isClosing()))
        return;
    InnerShellState *state = m_state;
    QPointer<InnerShellState> st(state);
    QPointer<InnerShellView> self(this);
    QPointer<AuthController> authRef(state->auth());
    const OaSwitcherModel model = switcherModel();

    ShellPaletteCallbacks callbacks;
    callbacks.reload = [st] {
        // The entry can be run after the shell has been unmounted, so the state is checked again
        // here before its workspace controller and notifier are used.
        if (!st || !st->mounted())
            return;
        startDetached(st->ws()->load(), "InnerShellView.reload");
        startDetached(st->notifier()->pollNow(), "InnerShellView.pollNow");
    };
    callbacks.recheck = [authRef] {
        if (authRef)
            authRef->checkInBackground(true);
    };
    callbacks.logout = [self] {
        if (self)
            self->confirmLogout();
    };
    callbacks.addAccount = [self] {
        if (self)
            self->addAccount();
    };
    // Only drops the stored choice; with two or more workspaces and none chosen, the picker screen
    // is what offers the next one.
    callbacks.switchShop = [authRef] {
        if (authRef)
            authRef->clearWorkspaceChoice();
    };
    const QList<PaletteAction> actions =
        shellPaletteActions(callbacks, model.addState(), int(state->auth()->workspaces().size()));
    // Badges and navigation entries are passed as they stand at this call. A picked destination
    // goes through the state's go(), the same route the account menu takes to its settings page.
    m_palette = showCommandPalette(this, actions, state->badges(), state->nav(), [st](const QString &id) {
        if (st)
            st->go(id);
    });
    // Sent only once a new palette has been shown; the early return above emits nothing.
    Q_EMIT paletteRequested();
}

} // namespace tovalia
