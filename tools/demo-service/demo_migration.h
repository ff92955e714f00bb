// Demo shops for the move of a cloud service to another Cloudflare account: 小島咖啡 湖畔店 runs on
// the first demo Cloudflare account and can be moved to the second, where another service takes
// over and receives its data; 小島咖啡 海邊店 stands in the middle of such a move (its switching
// record is left unfinished), so that the owner is reminded at once. 小島咖啡 新店 is not deployed
// yet: the setup wizard takes it through the Cloudflare authorisation and a deployment onto a
// service of its own.
#pragma once

#include "demo_data.h"

#include <QList>
#include <array>
#include <memory>

namespace tovalia::demo {

class DemoMigrationShops {
public:
    DemoMigrationShops();
    ~DemoMigrationShops();

    // The four services: each shop's old one and the one in the second account.
    std::array<test::FakeCloudService *, 6> clouds();
    // The shop of a workspace id (the service it is on at the start); null for the others.
    DemoShop *shop(const QString &workspaceId) const;
    // Adds "cloud@tovalia.test" with `base`'s password and name, lets moves into the second
    // Cloudflare account land on the lake shop's new service and the new shop's deployment on its
    // own, has an authorisation wait until its page was opened, and prints the account in `printed`.
    void addAccount(test::FakeAccountServer &accounts, const test::FakeAccount &base,
                    QList<DemoAccountInfo> &printed) const;

private:
    std::unique_ptr<DemoShop> m_lakeOld;
    std::unique_ptr<DemoShop> m_lakeNew;
    std::unique_ptr<DemoShop> m_seaOld;
    std::unique_ptr<DemoShop> m_seaNew;
    std::unique_ptr<DemoShop> m_newShop;
    std::unique_ptr<DemoShop> m_hill;
};

} // namespace tovalia::demo
