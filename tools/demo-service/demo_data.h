// The demo service's servers and seeded data: the account server with the demo accounts and the
// cloud services of the demo shops, all on loopback.
#pragma once

#include "fake_account_server.h"
#include "fake_ai_service.h"
#include "fake_cloud_service.h"

#include <QPointer>
#include <QSet>
#include <array>
#include <functional>
#include <memory>

namespace tovalia::demo {

struct DemoAccountInfo {
    QString email;
    QString password;
    QString note;
};

// Something that happens at a demo shop a while after the console starts watching it.
struct DemoEvent {
    qint64 afterSecs = 0;
    QString type; // "booking_new" or "handoff"
};

// A demo shop's cloud service: its status figures and its notification feed. Every new worker
// token that reaches the service (a sign-in, a switch to the shop, the watcher of the account's
// other shops) starts the shop's script again; each event enters the feed at the first request
// after its time and raises the status figures (a booking the pending bookings, a hand-over the
// unread and waiting conversations).
class DemoShop {
public:
    // `status` holds the "/v1/status" members; `script` may be empty.
    DemoShop(Json status, QList<DemoEvent> script);

    test::FakeCloudService cloud;
    Json status; // the figures before any event
    // The shop's AI service, whose open questions the status counts (none: the figure in `status`).
    QPointer<test::FakeAiService> ai;

    // The status reply members as of now.
    Json currentStatus() const;
    int bookingsAdded() const { return m_bookings; }
    int handoffsAdded() const { return m_handoffs; }
    // No scripted event, and no message of the simulated customer, comes any more.
    void silence();

private:
    struct Run {
        qint64 start = 0;
        int next = 0; // the first script event not yet released
    };
    // Starts the script for a token not seen before and releases every event whose time has come.
    void advance(const test::RecordedRequest &request);
    void release(const DemoEvent &event);

    QList<DemoEvent> m_script;
    QSet<QByteArray> m_tokens;
    QList<Run> m_runs;
    int m_bookings = 0;
    int m_handoffs = 0;
};

class DemoAiVersionShops;
class DemoMigrationShops;

// A shop whose cloud service is unreachable: every request is answered 503.
void serveOffline(test::FakeCloudService &cloud);

class DemoService {
public:
    DemoService();
    ~DemoService();

    // Starts every server on 127.0.0.1 (the account server on `accountPort`, 0 for any free
    // port) and seeds the accounts. False when a server cannot listen.
    bool start(quint16 accountPort = 0);
    // Moves every server's clock (epoch seconds).
    void setClock(const std::function<qint64()> &nowSecs);

    test::FakeAccountServer accounts;
    const QList<DemoAccountInfo> &demoAccounts() const { return m_demoAccounts; }
    // The shop of a workspace id; null for workspaces without a service of their own.
    DemoShop *shop(const QString &workspaceId) const;
    // Nothing happens in the shops by itself any more (for a console measured idle).
    void silence();
    test::FakeCloudService &offlineCloud() { return m_offline; }
    // The app version the update-required account asks for at least.
    static QString requiredAppVersion();

private:
    void seedAccounts();
    // Every shop's cloud service, the unreachable one included.
    std::array<test::FakeCloudService *, 5> clouds();

    std::unique_ptr<DemoShop> m_main;   // 小島咖啡 (owned)
    std::unique_ptr<DemoShop> m_branch; // 小島咖啡 二店 (owned)
    std::unique_ptr<DemoShop> m_yoga;   // 晴天瑜珈 (the account is its manager)
    std::unique_ptr<DemoShop> m_legacy; // 小島咖啡 老店 (cloud service 0.8.5)
    test::FakeCloudService m_offline;   // 小島咖啡 市集攤
    std::unique_ptr<DemoAiVersionShops> m_aiVersions; // shops at older cloud services for the AI page
    std::unique_ptr<DemoMigrationShops> m_migration; // shops moving to another Cloudflare account
    QList<DemoAccountInfo> m_demoAccounts;
};

} // namespace tovalia::demo
