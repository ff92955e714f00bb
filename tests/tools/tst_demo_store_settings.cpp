// The demo shops' settings documents as the store settings read them: every deployed shop's is
// complete, the oldest keeps the document of a service without the newer keys, and a shop with
// several back ends answers one document.
#include "demo_data.h"
#include "fake_settings_service.h"
#include "models/settings/settings_models.h"
#include "models/settings_document.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

const Json &documentOf(const demo::DemoService &service, const QString &workspaceId)
{
    static const Json none;
    demo::DemoShop *shop = service.shop(workspaceId);
    auto *settings = shop ? shop->cloud.findChild<FakeSettingsService *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return settings ? settings->document : none;
}

} // namespace

class TestDemoStoreSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void deployedShopsHoldEverySection_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("name");
        QTest::newRow("小島咖啡") << u"ws-demo-1"_s << u"小島咖啡"_s;
        QTest::newRow("小島咖啡 二店") << u"ws-demo-3"_s << u"小島咖啡 二店"_s;
        QTest::newRow("晴天瑜珈") << u"ws-demo-9"_s << u"晴天瑜珈"_s;
    }
    void deployedShopsHoldEverySection()
    {
        QFETCH(QString, workspace);
        QFETCH(QString, name);
        const demo::DemoService service;
        const Json &doc = documentOf(service, workspace);
        QVERIFY(doc.is_object());
        const StoreSettings s = StoreSettings::fromJson(doc);
        QCOMPARE(s.shop.name, name);
        QVERIFY(!s.shop.phone.isEmpty());
        QVERIFY(!s.shop.address.isEmpty());
        QVERIFY(s.supportsNotify());
        QVERIFY(s.supportsAiAlert());
        QVERIFY(s.supportsShopHours());
        QVERIFY(s.supportsShopVisibility());
        QVERIFY(s.supportsAutoClose());
        QVERIFY(s.supportsSkipKeywords());
        QVERIFY(member(doc, "webhook_forwards").is_array());
        QVERIFY(member(doc, "ai").is_object());
        // The old opening hours stay in the document, and out of the model's copy.
        QVERIFY(doc.contains("business_hours"));
        QVERIFY(!s.raw.contains("business_hours"));
        // What the editor would send for an unchanged model is nothing.
        QCOMPARE(StoreSettings::fromJson(s.toJson()).diff(s), Json::object());
    }

    void theMainShopShowsRealRecipientsAndForwards()
    {
        const demo::DemoService service;
        const Json &doc = documentOf(service, u"ws-demo-1"_s);
        const StoreSettings s = StoreSettings::fromJson(doc);
        // Two typed ids beside the staff recipients, five keywords, an auto-close of 6 hours.
        QCOMPARE(s.notify.handoffUserIds, u"U0000000000000000000000000000a042"_s);
        QCOMPARE(s.notify.bookingUserIds, u"U00000000000000000000000000000b01"_s);
        QCOMPARE(s.autoReply.skipKeywords.value_or(QStringList()).size(), 5);
        QCOMPARE(member(member(doc, "inbox"), "auto_close_hours"), 6);
        QCOMPARE(SettingsDocument::listSection(doc, "webhook_forwards").size(), 2u);
        QVERIFY(!s.shop.mapUrl.isEmpty());
        // The booking back end's sections are in the same document.
        QVERIFY(member(doc, "booking").is_object());
        QVERIFY(member(doc, "booking_form").is_object());
        QVERIFY(member(member(doc, "ai"), "system_prompt").is_string());
        // The AI's 14 days of opening hours, today first, the Monday closed.
        auto *settings = service.shop(u"ws-demo-1"_s)->cloud.findChild<FakeSettingsService *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(settings && settings->hoursPreview);
        const HoursPreview preview = HoursPreview::fromJson(*settings->hoursPreview);
        QVERIFY(preview.configured);
        QCOMPARE(preview.lines().size(), 14);
        QVERIFY(preview.lines().first().contains(u"今天"_s));
        QVERIFY(preview.text.contains(u"公休"_s));
    }

    void theOldestShopKeepsItsOldDocument()
    {
        const demo::DemoService service;
        const Json &doc = documentOf(service, u"ws-demo-14"_s);
        const StoreSettings s = StoreSettings::fromJson(doc);
        QCOMPARE(s.shop.name, u"小島咖啡 老店"_s);
        QVERIFY(!s.supportsNotify());
        QVERIFY(!s.supportsShopHours());
        QVERIFY(!s.supportsShopVisibility());
        QVERIFY(!s.supportsAutoClose());
        QVERIFY(!s.supportsSkipKeywords());
        QVERIFY(!s.shop.phone.isEmpty());
        QVERIFY(member(doc, "booking").is_object());
    }
};

QTEST_MAIN(TestDemoStoreSettings)
#include "tst_demo_store_settings.moc"
