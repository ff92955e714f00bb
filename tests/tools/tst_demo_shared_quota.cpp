// The demo accounts' shared AI quota: the owned shops on one Cloudflare account count each
// other's usage, a shop the account only manages does not, and an unreachable sibling leaves its
// figure unknown.
#include "core/auth_controller.h"
#include "core/worker_token_cache.h"
#include "demo_data.h"
#include "manual_clock.h"
#include "memory_secure_store.h"
#include "models/shared_quota.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// The controller under test works with raw pointers to the objects held here, so they have to
// outlive it. init builds a fresh set for each test and each data row.
class TestDemoSharedQuota : public QObject {
    Q_OBJECT

    QNetworkAccessManager nam;
    std::unique_ptr<demo::DemoService> service;
    std::unique_ptr<MemorySecureStore> store;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<AuthController> auth;

    // Signs in on the running service and selects the workspace. login yields a failure text or
    // nothing, hence the negation. The service must be started first, as its base URL is passed on
    // here.
    void signIn(const QString &email, const QString &workspace)
    {
        auth = std::make_unique<AuthController>(&nam, service->accounts.baseUrl(), store.get(), u"1.0.0"_s, clock.get());
        await(auth->start());
        QVERIFY(!await(auth->login(email, u"demo1234"_s)));
        await(auth->selectWorkspace(workspace));
        QCOMPARE(auth->currentWorkspace()->id, workspace);
    }

    // The figures the shell's controller of the current workspace fetches.
    QStringList fetchedParts()
    {
        WorkerTokenCache tokens(auth.get(), &nam);
        const std::optional<QString> account = auth->currentWorkspace()->cfAccountId;
        SharedQuotaController quota(auth.get(), [account] { return account; }, &tokens, clock.get(), &nam);
        // The spy has to exist before combine is called, or a change reported early would be
        // missed.
        QSignalSpy changed(&quota, &SharedQuotaController::changed);
        quota.combine(0, 10000);
        // A timeout returns a marker in place of the figures, so the caller's comparison fails and
        // prints the reason.
        if (!waitUntil([&changed] { return !changed.isEmpty(); }, 30000))
            return {u"no fetch"_s};
        QStringList out;
        // Turns a part into the shop's name and its figure, such as "小島咖啡 7,725". A part without a
        // figure gets a question mark, which keeps unknown apart from zero.
        for (const SharedQuotaPart &p : *quota.parts())
            out << p.shopName + u' ' + (p.used ? SharedQuota::fmt(*p.used) : u"?"_s);
        return out;
    }

private Q_SLOTS:
    void init()
    {
        service = std::make_unique<demo::DemoService>();
        clock = std::make_unique<ManualClock>(QDateTime::currentDateTimeUtc());
        QVERIFY(service->start());
        store = std::make_unique<MemorySecureStore>();
    }
    // The controller goes first, while the service it talks to and the store and clock it points
    // to still exist. init replaces those two afterwards.
    void cleanup()
    {
        auth.reset();
        service.reset();
    }

    // The selected shop is absent from its own row, since the list holds its siblings. A shop
    // keeps the same figure wherever it appears, and the order within a row counts in the
    // comparison.
    void siblingsOfTheShopsAccount_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("小島咖啡") << u"ws-demo-1"_s << QStringList{u"小島咖啡 二店 421"_s, u"小島咖啡 老店 876"_s};
        QTest::newRow("小島咖啡 二店") << u"ws-demo-3"_s << QStringList{u"小島咖啡 7,725"_s, u"小島咖啡 老店 876"_s};
        QTest::newRow("小島咖啡 老店") << u"ws-demo-14"_s << QStringList{u"小島咖啡 二店 421"_s, u"小島咖啡 7,725"_s};
    }
    void siblingsOfTheShopsAccount()
    {
        QFETCH(QString, workspace);
        QFETCH(QStringList, parts);
        signIn(u"shops@tovalia.test"_s, workspace);
        QCOMPARE(fetchedParts(), parts);
    }

    // The sibling stays in the list with its figure unknown. Dropping it would give an empty list
    // and fail here.
    void anUnreachableSiblingIsUnknown()
    {
        signIn(u"states@tovalia.test"_s, u"ws-demo-1"_s);
        QCOMPARE(fetchedParts(), QStringList{u"小島咖啡 市集攤 ?"_s});
    }
};

QTEST_MAIN(TestDemoSharedQuota)
#include "tst_demo_shared_quota.moc"
