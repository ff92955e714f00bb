/*
 * Answers a shop's backup requests from what its other demo services hold at that moment; nothing
 * is kept here between requests. The services are looked up by type on the cloud service, and one
 * that is absent is left out of the document's sections, counts and data alike. A restore goes
 * through the requested section names and writes back rich menus and settings; for other names it
 * just repeats the backup's counts. Both requests are refused with 401 before any work when the
 * token is not accepted.
 */
#include "demo_backup.h"

#include "fake_ai_service.h"
#include "fake_booking_service.h"
#include "fake_canned_replies.h"
#include "fake_customer_store.h"
#include "fake_rich_menus.h"
#include "fake_settings_service.h"

namespace tovalia::demo {

namespace {

using test::FakeReply;
using test::RecordedRequest;

// Null when the cloud service has no direct child of this type, so callers test the result. The
// search runs at each call, so a service added after the routes were set up is still found.
template <typename T>
T *serviceOf(test::FakeCloudService &cloud)
{
    return cloud.findChild<T *>(QString(), Qt::FindDirectChildrenOnly);
}

// Checks the type first because size() of a JSON object would count its members; anything but an
// array counts as 0.
qint64 sizeOf(const Json &list) { return list.is_array() ? static_cast<qint64>(list.size()) : 0; }

Json document(test::FakeCloudService &cloud, const QString &shopName)
{
    Json doc = {{"format", "brisel-backup"},
                {"version", 1},
                {"created_at", cloud.nowSecs()},
                {"shop_name", shopName.toStdString()},
                {"worker_version", member(cloud.status, "version")},
                {"workspace", "ws-demo-1"}};
    // Each block below adds its name, its counts and its data together, so the three parts of the
    // document agree on which sections exist.
    Json sections = Json::array();
    Json counts = Json::object();
    if (auto *settings = serviceOf<test::FakeSettingsService>(cloud)) {
        sections.push_back("settings");
        counts["settings"] = {{"config", 1}};
        doc["settings"] = {{"config", settings->document}};
    }
    if (auto *ai = serviceOf<test::FakeAiService>(cloud)) {
        sections.push_back("knowledge");
        counts["knowledge"] = {{"kb_docs", sizeOf(ai->docs())}, {"ai_misses", sizeOf(ai->misses())}};
        doc["knowledge"] = {{"kb_docs", ai->docs()}, {"ai_misses", ai->misses()}};
    }
    if (auto *canned = serviceOf<test::FakeCannedReplies>(cloud)) {
        sections.push_back("replies");
        counts["replies"] = {{"canned_replies", sizeOf(canned->items())}};
        doc["replies"] = {{"canned_replies", canned->items()}};
    }
    if (auto *menus = serviceOf<test::FakeRichMenus>(cloud)) {
        Json groups = Json::array();
        // Pages are summed over the groups: two groups of 2 and 3 pages give rich_menu_groups 2
        // and rich_menus 5.
        qint64 pages = 0;
        for (qint64 id : menus->groupIds()) {
            const Json group = menus->group(id);
            pages += sizeOf(member(group, "pages"));
            groups.push_back(group);
        }
        sections.push_back("richmenu");
        counts["richmenu"] = {{"rich_menu_groups", sizeOf(groups)}, {"rich_menus", pages}};
        doc["richmenu"] = {{"rich_menu_groups", groups}};
    }
    if (auto *booking = serviceOf<test::FakeBookingService>(cloud)) {
        sections.push_back("booking");
        counts["booking"] = {{"services", sizeOf(booking->services())}};
        doc["booking"] = {{"services", booking->services()}};
    }
    if (auto *customers = serviceOf<test::FakeCustomerStore>(cloud)) {
        sections.push_back("customers");
        counts["customers"] = {{"customers", sizeOf(customers->customers())}};
        doc["customers"] = {{"customers", customers->customers()}};
    }
    doc["sections"] = sections;
    doc["counts"] = counts;
    return doc;
}

// The backup's rich menus replace the shop's, every one a draft; the pages keep their ids and so
// their pictures.
void restoreRichMenus(test::FakeCloudService &cloud, const Json &backup)
{
    auto *menus = serviceOf<test::FakeRichMenus>(cloud);
    if (!menus)
        return;
    // The present groups go before the backup's list is looked at, so a backup without rich menus
    // leaves the shop with none.
    for (qint64 id : menus->groupIds())
        menus->removeGroup(id);
    menus->setDefaultGroup(std::nullopt);
    const Json &groups = member(member(backup, "richmenu"), "rich_menu_groups");
    if (!groups.is_array())
        return;
    // Each group is copied, since its status changes while the backup is const.
    for (Json group : groups) {
        if (!group.is_object())
            continue;
        group["status"] = "draft";
        menus->addGroup(std::move(group));
    }
}

void restoreSettings(test::FakeCloudService &cloud, const Json &backup)
{
    // A backup whose config is missing or not an object leaves the present settings as they are.
    const Json &config = member(member(backup, "settings"), "config");
    if (auto *settings = serviceOf<test::FakeSettingsService>(cloud); settings && config.is_object())
        settings->document = config;
}

} // namespace

void serveDemoBackup(test::FakeCloudService &cloud, const QString &shopName)
{
    // The handler runs after this function has returned, so it keeps its own copy of the shop name
    // but refers to the cloud service itself.
    cloud.on(QStringLiteral("GET /v1/backup"), [&cloud, shopName](const RecordedRequest &r) {
        if (!cloud.tokenAccepted(r))
            return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效"));
        return FakeReply::ok({{"backup", document(cloud, shopName)}});
    });
    cloud.on(QStringLiteral("POST /v1/backup/restore"), [&cloud](const RecordedRequest &r) {
        if (!cloud.tokenAccepted(r))
            return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效"));
        const Json body = r.json ? *r.json : Json::object();
        const Json &backup = member(body, "backup");
        // Checked before the first section is touched, so a refused document changes nothing.
        if (jsonString(member(backup, "format")) != QStringLiteral("brisel-backup"))
            return FakeReply::error(400, QStringLiteral("bad_backup"), QStringLiteral("這不是備份檔"));
        Json restored = Json::object();
        const Json &sections = member(body, "sections");
        // Anything but an array is taken as an empty list: the request succeeds and restores
        // nothing. A name that is not a string becomes an empty key, which is left out of the
        // answer.
        for (const Json &s : sections.is_array() ? sections : Json::array()) {
            const std::string key = s.is_string() ? s.get<std::string>() : std::string();
            if (key == "richmenu")
                restoreRichMenus(cloud, backup);
            else if (key == "settings")
                restoreSettings(cloud, backup);
            // The counts are those written in the backup, not a tally of what was restored: asking
            // for "customers" returns the backup's customer counts and changes no customer.
            const Json &counts = member(member(backup, "counts"), key.c_str());
            if (!key.empty())
                restored[key] = counts.is_object() ? counts : Json::object();
        }
        return FakeReply::ok({{"restored", restored}});
    });
}

} // namespace tovalia::demo
