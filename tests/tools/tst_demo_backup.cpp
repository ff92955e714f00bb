// The main demo shop's backup over HTTP: made from what the shop's demo services hold, and its
// rich menus put back as drafts by a restore.
#include "demo_data.h"
#include "fake_rich_menus.h"
#include "models/setup/backup_file.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Sends a GET when there is no body and a POST otherwise, then waits up to 10 seconds. An answer
// that is no JSON object comes back as a null value, so a failure shows in the caller's checks on
// the content.
Json send(QNetworkAccessManager &nam, const QUrl &url, const QByteArray &body = {})
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer demo");
    QNetworkReply *reply = body.isEmpty() ? nam.get(request) : nam.post(request, body);
    waitUntil([reply] { return reply->isFinished(); }, 10000);
    const std::optional<Json> json = parseJsonObject(reply->readAll());
    reply->deleteLater();
    return json.value_or(Json());
}

} // namespace

// One round trip: take a backup, remove a menu, restore just the rich menus from that backup and
// compare with the state before.
class TestDemoBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void backupAndRestoreOfTheRichMenus()
    {
        demo::DemoService service;
        QVERIFY(service.start(0));
        demo::DemoShop *shop = service.shop(QStringLiteral("ws-demo-1"));
        QVERIFY(shop);
        auto *menus = shop->cloud.findChild<FakeRichMenus *>();
        QVERIFY(menus);
        const QList<qint64> ids = menus->groupIds();
        // The live menu, the drafts and the archived menu, as many as the demo seeds.
        const int groups = int(ids.size());
        // The test removes the second menu below, so there must be one at index 1.
        QVERIFY(groups >= 4);
        QNetworkAccessManager nam;
        const QString base = shop->cloud.baseUrl().toString();

        const Json reply = send(nam, QUrl(base + QStringLiteral("/v1/backup")));
        const Json &doc = member(reply, "backup");
        QCOMPARE(jsonString(member(doc, "format")), QStringLiteral("brisel-backup"));
        QCOMPARE(jsonString(member(doc, "shop_name")), QStringLiteral("小島咖啡"));
        const BackupFile file = BackupFile::parse(QString::fromUtf8(dumpJson(doc)), std::nullopt, QStringLiteral("b.json"));
        QCOMPARE(file.sections,
                 QStringList({"settings", "knowledge", "replies", "richmenu", "booking", "customers"}));
        QCOMPARE(findSection(file.counts, QStringLiteral("richmenu"))->value(QStringLiteral("rich_menu_groups")), groups);

        // Without a missing menu, a restore that did nothing would leave the same ids behind.
        menus->removeGroup(ids.at(1));
        // The backup holds six sections; naming one leaves the others out of the restore.
        const Json body = {{"backup", doc}, {"sections", {"richmenu"}}};
        const Json restored = send(nam, QUrl(base + QStringLiteral("/v1/backup/restore")), dumpJson(body));
        QVERIFY(member(restored, "ok").is_boolean());
        // Counts the whole set written back, not just the menu that was missing.
        QCOMPARE(member(member(member(restored, "restored"), "richmenu"), "rich_menu_groups"), Json(groups));
        // Restored menus keep their ids and their order, including the removed one.
        QCOMPARE(menus->groupIds(), ids);
        // As the restored menus are drafts, none may remain the default one.
        QVERIFY(!menus->defaultGroup());
        for (qint64 id : ids)
            QCOMPARE(jsonString(member(menus->group(id), "status")), QStringLiteral("draft"));
        QVERIFY(member(member(menus->group(ids.first()), "pages")[0], "has_image").get<bool>());
    }
};

// Runs on a QCoreApplication: enough for networking, but no widget may be created here.
QTEST_GUILESS_MAIN(TestDemoBackup)
#include "tst_demo_backup.moc"
