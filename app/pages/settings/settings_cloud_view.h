// The settings page's cloud-service view: the service's status card with its facts, the update
// and set-up callouts, and the blocks of the LINE channel, the deployment and the move to another
// Cloudflare account. It redraws whenever the workspace controller notifies.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace tovalia {

class PageBody;
class PageHeader;
class StatusHero;
class WorkspaceController;

class SettingsCloudView : public QWidget {
    Q_OBJECT
public:
    // `openWizard` opens the setup wizard (updating when true); `shopName` names the shop.
    SettingsCloudView(WorkspaceController *ws, std::function<void(bool upgrade)> openWizard,
                      std::function<QString()> shopName, QWidget *parent = nullptr);

    StatusHero *hero() const;
    PageBody *body() const { return m_body; }
    void rebuild();

private:
    QPointer<WorkspaceController> m_ws;
    std::function<void(bool)> m_openWizard;
    std::function<QString()> m_shopName;
    PageHeader *m_header = nullptr;
    PageBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<StatusHero> m_hero;
};

} // namespace tovalia
