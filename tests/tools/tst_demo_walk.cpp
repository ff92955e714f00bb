// The demo service holds through a long series of sign-ins and page visits, made with the console's
// own clients: every page's first reads sent together, some visits cut short by the page closing
// while its replies arrive, and a sign-out at the end of each. The service is built from the fakes
// that serve every test, so this is also their soak test (the sanitizer run includes it).
#include "demo_data.h"

#include "core/api_exception.h"
#include "core/auth_controller.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "manual_clock.h"
#include "memory_secure_store.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;
using demo::DemoService;

class TestDemoWalk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInsAndPageVisits()
    {
        QNetworkAccessManager nam;
        DemoService service;
        QVERIFY(service.start());
        MemorySecureStore store;
        ManualClock clock(QDateTime::currentDateTimeUtc());

        // What the pages read first: the inbox, the AI pages, bookings and customers.
        const QStringList reads{
            u"/v1/status"_s,    u"/v1/settings"_s,        u"/v1/conversations"_s, u"/v1/notifications"_s,
            u"/v1/kb"_s,        u"/v1/ai/misses"_s,       u"/v1/ai/providers"_s,  u"/v1/usage"_s,
            u"/v1/templates"_s, u"/v1/customer-tags"_s,   u"/v1/bookings"_s,      u"/v1/services"_s,
            u"/v1/resources"_s, u"/v1/addons"_s,          u"/v1/open-slots"_s,    u"/v1/customers"_s,
        };
        constexpr int kRounds = 60;
        int answered = 0;
        int cut = 0;
        for (int round = 0; round < kRounds; ++round) {
            const bool shops = round % 2 == 1;
            AuthController auth(&nam, service.accounts.baseUrl(), &store, u"9.9.9"_s, &clock);
            await(auth.start());
            const auto failure = await(auth.login(shops ? u"shops@tovalia.test"_s : u"demo@tovalia.test"_s, u"demo1234"_s));
            QVERIFY2(!failure, qPrintable(QString::number(round) + u": "_s + failure.value_or(QString())));
            if (shops)
                await(auth.selectWorkspace(round % 4 == 1 ? u"ws-demo-1"_s : u"ws-demo-3"_s));
            WorkspaceController ws(&auth, &nam, &clock);
            await(ws.load());
            QVERIFY2(ws.workspace(), qPrintable(QString::number(round)));

            demo::DemoShop *shop = service.shop(ws.workspace()->id);
            QVERIFY(shop);
            const qsizetype before = shop->cloud.requests().size();
            auto api = std::make_unique<WorkerApi>(&ws, &nam);
            std::vector<QCoro::Task<Json>> visits;
            for (const QString &path : reads)
                visits.push_back(api->get(path));
            const bool closedEarly = round % 4 == 3;
            if (closedEarly) {
                // The page goes while its reads are under way: they are aborted, the service
                // sees its connections close mid-request.
                QVERIFY(waitUntil([&] { return shop->cloud.requests().size() >= before + 4; }));
                api.reset();
            }
            for (auto &visit : visits) {
                try {
                    await(std::move(visit));
                    ++answered;
                } catch (const ApiException &) {
                    ++answered; // a reply all the same (a route a shop does not serve)
                } catch (const NetworkException &e) {
                    QVERIFY2(closedEarly, qPrintable(QString::number(round) + u": "_s + e.message));
                    ++cut;
                }
            }
            await(auth.logout());
            QCOMPARE(auth.phase(), AuthPhase::LoggedOut);
        }
        QVERIFY(answered >= (kRounds * 3 / 4) * int(reads.size()));
        qInfo("%d reads answered, %d cut short", answered, cut);
    }
};

QTEST_GUILESS_MAIN(TestDemoWalk)
#include "tst_demo_walk.moc"
