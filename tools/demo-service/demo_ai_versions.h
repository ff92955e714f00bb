// Demo shops whose cloud services stand at older versions, so that the AI page's version gates
// show: 0.5.x (outside AI models need an update) and 0.11.x (no fallback order yet). Each
// workspace keeps its worker version and the latest one in one minor version, so that the cloud
// guard lets the shop through instead of asking for an update.
#pragma once

#include "demo_data.h"

#include <QList>
#include <array>
#include <memory>

namespace tovalia::demo {

inline constexpr char kDemoNoOutsideVersion[] = "0.5.3";
inline constexpr char kDemoNoChainVersion[] = "0.11.2";

class DemoAiVersionShops {
public:
    DemoAiVersionShops();
    ~DemoAiVersionShops();

    std::array<test::FakeCloudService *, 2> clouds();
    // The shop of a workspace id; null for the others.
    DemoShop *shop(const QString &workspaceId) const;
    // Adds "ai@tovalia.test": the shops here next to `others` (deployed workspace objects at newer
    // versions), with `base`'s password and name, and prints it in `printed`.
    void addAccount(test::FakeAccountServer &accounts, const test::FakeAccount &base, const Json &others,
                    QList<DemoAccountInfo> &printed) const;

private:
    std::unique_ptr<DemoShop> m_noOutside; // 小島咖啡 港口店, 0.5.x
    std::unique_ptr<DemoShop> m_noChain;   // 小島咖啡 山上店, 0.11.x
};

} // namespace tovalia::demo
