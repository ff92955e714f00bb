/*
 * Prepares what an earlier sign-in would have left behind, then runs a controller over it.
 * startAccountServer() comes first because the other steps use the server and store it makes;
 * rememberSignIn() goes before startAuthController() so that the session is there to be found.
 * stopAccountServer() takes things down in the reverse direction.
 */
#include "signed_in_fixture.h"

#include "test_util.h"

namespace tovalia::test {

FakeAccount shopOwner(const QString &name, const QList<Json> &workspaces)
{
    FakeAccount a;
    a.email = kShopOwnerEmail;
    a.password = QStringLiteral("pw");
    a.name = name;
    a.shopName = QStringLiteral("示範店");
    for (const Json &w : workspaces)
        a.workspaces.push_back(w);
    return a;
}

bool SignedInFixture::startAccountServer()
{
    server = std::make_unique<FakeAccountServer>();
    store = std::make_unique<MemorySecureStore>();
    // Sets the time back without replacing the clock object, whose address the controllers are
    // given.
    clock.set(ManualClock().now());
    return server->start();
}

void SignedInFixture::rememberSignIn(const FakeAccount &account, const QString &workspaceId)
{
    server->addAccount(account);
    store->values.insert(keys::kToken, server->openSession(account.email));
    if (!workspaceId.isEmpty())
        store->values.insert(keys::kWorkspaceId, workspaceId);
}

void SignedInFixture::makeAuthController(const QString &appVersion)
{
    auth = std::make_unique<AuthController>(&nam, server->baseUrl(), store.get(), appVersion, &clock);
}

void SignedInFixture::startAuthController(const QString &appVersion)
{
    makeAuthController(appVersion);
    await(auth->start());
}

void SignedInFixture::stopAccountServer()
{
    // The controller goes first, as it was given a raw pointer to the store.
    auth.reset();
    // Keychain operations still under way end before the next test.
    if (store)
        store->settle();
    server.reset();
}

} // namespace tovalia::test
