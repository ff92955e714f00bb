// What a signed-in console stands on in tests: a network access manager, the fake account server,
// an in-memory secure store, a manual clock and the auth controller over them. Test classes derive
// from it next to QObject and call startAccountServer() from init().
#pragma once

#include "core/auth_controller.h"
#include "fake_account_server.h"
#include "manual_clock.h"
#include "memory_secure_store.h"

#include <QNetworkAccessManager>
#include <memory>

namespace tovalia::test {

// The shop owner's account over `workspaces`: e-mail kShopOwnerEmail, password "pw", account shop
// "示範店" and the owner's `name`.
inline const QString kShopOwnerEmail = QStringLiteral("owner@shop.tw");
FakeAccount shopOwner(const QString &name, const QList<Json> &workspaces);

struct SignedInFixture {
    QNetworkAccessManager nam;
    std::unique_ptr<FakeAccountServer> server;
    std::unique_ptr<MemorySecureStore> store;
    ManualClock clock;
    std::unique_ptr<AuthController> auth;

    // A fresh listening account server, an empty store and the clock back at its start; false when
    // the server cannot listen.
    [[nodiscard]] bool startAccountServer();
    // Adds `account` to the server and stores a session for it, as an earlier sign-in leaves them;
    // a non-empty `workspaceId` is stored as the chosen workspace.
    void rememberSignIn(const FakeAccount &account, const QString &workspaceId = {});
    // A new controller against the server, not started.
    void makeAuthController(const QString &appVersion = QStringLiteral("1.0.0"));
    // A new controller against the server, started.
    void startAuthController(const QString &appVersion = QStringLiteral("1.0.0"));
    // Ends the controller, lets the store's pending operations answer, then ends the server.
    void stopAccountServer();
};

} // namespace tovalia::test
