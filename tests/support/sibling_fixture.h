// The shop owner signed in to workspace "ws-1" on Cloudflare account "cf-1" with sibling workspaces
// "ws-2", "ws-3", … on the same account, each deployed to a fake cloud service of its own whose
// AI usage it reports; the cross-account token cache and the shell's shared-quota controller over
// them. Header-only, like the fixtures built on it.
#pragma once

#include "core/worker_token_cache.h"
#include "fake_ai_service.h"
#include "fake_cloud_service.h"
#include "models/shared_quota.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "workspace_json.h"

#include <QSignalSpy>
#include <memory>
#include <vector>

namespace tovalia::test {

struct SiblingFixture : SignedInFixture {
    struct Sibling {
        QString id;
        std::unique_ptr<FakeCloudService> cloud;
        FakeAiService *ai = nullptr; // owned by the cloud
    };

    static constexpr char kAccountId[] = "cf-1";

    std::unique_ptr<FakeCloudService> home; // the current workspace's service
    std::vector<Sibling> siblings;
    std::unique_ptr<WorkerTokenCache> tokens;
    std::unique_ptr<SharedQuotaController> quota;

    // Workspace `id` owned and deployed to `workerUrl` on Cloudflare account "cf-1".
    static Json siblingWorkspace(const QString &id, const QString &shopName, const QString &workerUrl)
    {
        Json w = deployedWorkspace(id, shopName, QStringLiteral("owner"), workerUrl);
        w["cf_account_id"] = kAccountId;
        w["deployed"] = true;
        return w;
    }

    // The account server, the current workspace's service and one service per figure of `used`
    // (the sibling's Neurons today); false when one cannot listen. The siblings are called
    // "二店", "三店", …
    [[nodiscard]] bool startSiblings(const QList<double> &used)
    {
        if (!startAccountServer())
            return false;
        home = std::make_unique<FakeCloudService>();
        if (!home->start())
            return false;
        for (qsizetype i = 0; i < used.size(); ++i) {
            Sibling s;
            s.id = QStringLiteral("ws-%1").arg(i + 2);
            s.cloud = std::make_unique<FakeCloudService>();
            if (!s.cloud->start())
                return false;
            s.ai = new FakeAiService(*s.cloud);
            s.ai->usedNeurons = used.at(i);
            siblings.push_back(std::move(s));
        }
        return true;
    }

    // The workspace list: "ws-1" (小島咖啡) first, then every sibling, then `extra`.
    QList<Json> workspaceList(const QList<Json> &extra = {}) const
    {
        static const char *const names[] = {"二店", "三店", "四店", "五店", "六店"};
        Json current = siblingWorkspace(QStringLiteral("ws-1"), QStringLiteral("小島咖啡"), home->baseUrl().toString());
        QList<Json> list{current};
        for (size_t i = 0; i < siblings.size(); ++i)
            list << siblingWorkspace(siblings[i].id, QString::fromUtf8(names[i % 5]),
                                     siblings[i].cloud->baseUrl().toString());
        list << extra;
        return list;
    }

    // Signs the owner in to "ws-1" over `workspaceList(extra)` and makes the token cache and the
    // controller, whose per-sibling deadline is `timeout`.
    void signInWithSiblings(const QList<Json> &extra = {},
                            std::chrono::milliseconds timeout = SharedQuotaController::kSiblingTimeout)
    {
        rememberSignIn(shopOwner(QStringLiteral("老闆"), workspaceList(extra)), QStringLiteral("ws-1"));
        startAuthController();
        tokens = std::make_unique<WorkerTokenCache>(auth.get(), &nam);
        quota = std::make_unique<SharedQuotaController>(
            auth.get(), [] { return std::optional<QString>(QString::fromLatin1(kAccountId)); }, tokens.get(), &clock,
            &nam);
        quota->setSiblingTimeout(timeout);
    }

    // The sibling fetch's requests to the account server for worker tokens.
    int tokenRequests() const { return server->count(QStringLiteral("worker_token")); }
    int usageRequests(size_t sibling) const { return siblings.at(sibling).cloud->count(QStringLiteral("GET /v1/usage")); }

    // Lets the deferred fetch run and waits until the controller has told of its end.
    [[nodiscard]] bool awaitFetch()
    {
        QSignalSpy done(quota.get(), &SharedQuotaController::changed);
        return waitUntil([&done] { return !done.isEmpty(); }, 30000);
    }

    void stopSiblings()
    {
        quota.reset();
        tokens.reset();
        siblings.clear();
        home.reset();
        stopAccountServer();
    }
};

} // namespace tovalia::test
