#include "pages/settings_page.h"

#include "core/auth_controller.h"
#include "core/workspace_controller.h"

namespace tovalia {

const QStringList &settingsSectionNames()
{
    static const QStringList names{
        QStringLiteral("shop"),     QStringLiteral("replyRules"), QStringLiteral("autoReply"), QStringLiteral("notify"),
        QStringLiteral("members"),  QStringLiteral("webhooks"),   QStringLiteral("backup"),    QStringLiteral("line"),
        QStringLiteral("cloud"),    QStringLiteral("account"),
    };
    return names;
}

SettingsPage::SettingsPage(AuthController *auth, WorkspaceController *ws, SettingsSection section, QWidget *parent)
    : PlaceholderPage(navTitleFor(NavPage::Settings, settingsSectionName(section)), parent), m_auth(auth), m_ws(ws),
      m_section(section)
{
}

void SettingsPage::setSection(SettingsSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    setTitle(navTitleFor(NavPage::Settings, settingsSectionName(section)));
}

AuthController *SettingsPage::auth() const { return m_auth.data(); }
WorkspaceController *SettingsPage::workspace() const { return m_ws.data(); }

} // namespace tovalia
