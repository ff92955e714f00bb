/*
 * Answers a shop's backup and move requests from public fields that a test sets before a call and
 * reads after it. The constructor binds each route to a private handler: backup and exportBundle
 * change nothing here, the others record what was asked. In a move, begin on the new service
 * issues a key, exportBundle on the old one copies that key's "kid" into the bundle, and import on
 * the new one compares it with the last key issued. That order is needed, as an import without a
 * prior begin is refused.
 */
#include "fake_backup_service.h"

namespace tovalia::test {

namespace {

// A value that is not a list gives an empty result, so a restore without "sections" restores
// nothing instead of failing.
QStringList textsOf(const Json &list)
{
    QStringList out;
    if (list.is_array())
        for (const Json &v : list)
            out.append(jsonString(v));
    return out;
}

} // namespace

FakeBackupService *FakeBackupService::serve(FakeCloudService &cloud) { return new FakeBackupService(cloud); }

// The handlers capture this object, and being a child of `cloud` ties its life to the service that
// calls them.
FakeBackupService::FakeBackupService(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    document = sampleDocument(QStringLiteral("小島咖啡"));
    cloud.on(QStringLiteral("GET /v1/backup"), [this](const RecordedRequest &r) { return backup(r); });
    cloud.on(QStringLiteral("POST /v1/backup/restore"), [this](const RecordedRequest &r) { return restore(r); });
    cloud.on(QStringLiteral("POST /v1/migrate/begin"), [this](const RecordedRequest &) { return begin(); });
    cloud.on(QStringLiteral("POST /v1/migrate/export"), [this](const RecordedRequest &r) { return exportBundle(r); });
    cloud.on(QStringLiteral("POST /v1/migrate/import"), [this](const RecordedRequest &r) { return import(r); });
    cloud.on(QStringLiteral("POST /v1/migrate/retire"), [this](const RecordedRequest &r) { return retire(r); });
    cloud.on(QStringLiteral("DELETE /v1/migrate/retire"), [this](const RecordedRequest &) { return takeBack(); });
}

// The counts are fixed figures, not derived from the rows: "customers" counts 58 while the
// document carries one customer.
Json FakeBackupService::sampleDocument(const QString &shopName)
{
    return Json{{"format", "brisel-backup"},
                {"version", 1},
                {"created_at", 1'765'000'000},
                {"shop_name", shopName.toStdString()},
                {"worker_version", "0.12.0"},
                {"workspace", "ws-1"},
                {"sections", {"settings", "knowledge", "replies", "booking", "customers", "history"}},
                {"counts",
                 {{"settings", {{"config", 1}}},
                  {"knowledge", {{"kb_docs", 3}, {"faqs", 12}}},
                  {"replies", {{"canned_replies", 6}}},
                  {"booking", {{"services", 4}, {"bookings", 27}}},
                  {"customers", {{"customers", 58}, {"contacts", 61}}},
                  {"history", {{"conversations", 40}, {"messages", 812}}}}},
                {"settings", {{"config", {{"shop_name", shopName.toStdString()}}}}},
                {"customers", {{"customers", Json::array({{{"id", 1}, {"name", "王小明"}}})}}},
                {"history", {{"conversations", Json::array()}}}};
}

FakeReply FakeBackupService::backup(const RecordedRequest &r) const
{
    if (!m_cloud.tokenAccepted(r))
        return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效"));
    // Works on a copy, so leaving out the history does not alter the document for later requests.
    Json doc = document;
    if (r.queryValue(QStringLiteral("full")) != QStringLiteral("1") && doc.is_object()) {
        doc.erase("history");
        // The section list must match what is sent, so "history" goes from it too; "counts" keeps
        // its history figures.
        if (doc.contains("sections") && doc["sections"].is_array()) {
            Json kept = Json::array();
            for (const Json &s : doc["sections"])
                if (jsonString(s) != QStringLiteral("history"))
                    kept.push_back(s);
            doc["sections"] = kept;
        }
    }
    if (paddingBytes <= 0 || !doc.is_object())
        return FakeReply::ok({{"backup", doc}});
    // Splices the padding into the finished text: {"a":1} with 3 bytes becomes
    // {"a":1,"padding":"xxx"} inside the reply.
    QByteArray text = dumpJson(doc);
    text.chop(1); // the closing brace
    QByteArray body;
    // The fixed pieces take 20, 12 and 3 bytes, so 64 spare bytes avoid growing the buffer midway.
    body.reserve(text.size() + paddingBytes + 64);
    body += "{\"ok\":true,\"backup\":";
    body += text;
    // An empty document leaves just an opening brace, after which a comma would be invalid JSON.
    body += doc.empty() ? "\"padding\":\"" : ",\"padding\":\"";
    body += QByteArray(paddingBytes, 'x');
    body += "\"}}";
    return FakeReply::raw(body, 200, "application/json");
}

FakeReply FakeBackupService::restore(const RecordedRequest &r)
{
    const Json body = r.json ? *r.json : Json::object();
    restoredBody = r.body;
    restoredBackup = member(body, "backup");
    restoredSections = textsOf(member(body, "sections"));
    Json restored = Json::object();
    const Json &counts = member(restoredBackup, "counts");
    // The reply repeats the counts of the backup that was sent, not of `document`. For the sample,
    // asking for "customers" gives 58 customers and 61 contacts; a section without counts gives an
    // empty object.
    for (const QString &section : std::as_const(restoredSections)) {
        const Json &c = member(counts, section.toUtf8().constData());
        restored[section.toStdString()] = c.is_object() ? c : Json::object();
    }
    return FakeReply::ok({{"restored", restored}});
}

FakeReply FakeBackupService::begin()
{
    // The port tells two services apart and the count tells one service's keys apart: on port 8123
    // they are key-8123-1, then key-8123-2.
    const QString key = QStringLiteral("key-%1-%2").arg(m_cloud.port()).arg(issuedKeys.size() + 1);
    issuedKeys.append(key);
    return FakeReply::ok({{"public_key", {{"kty", "OKP"}, {"crv", "X25519"}, {"kid", key.toStdString()}}}});
}

FakeReply FakeBackupService::exportBundle(const RecordedRequest &r) const
{
    const Json key = r.json ? member(*r.json, "public_key") : Json();
    if (!key.is_object())
        return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("缺少公鑰"));
    return FakeReply::ok({{"bundle", {{"kid", member(key, "kid")}, {"sealed", "c2VhbGVk"}}}});
}

FakeReply FakeBackupService::import(const RecordedRequest &r)
{
    // Scripted failures come before the bundle is looked at, and a refused import does not raise
    // `importsTaken`.
    if (!importFailures.isEmpty()) {
        const QString code = importFailures.takeFirst();
        return FakeReply::error(409, code, code == QStringLiteral("migrate_expired")
                                               ? QStringLiteral("加密通道已過期，請重試")
                                               : QStringLiteral("無法解開搬移資料"));
    }
    const Json bundle = r.json ? member(*r.json, "bundle") : Json();
    // A second begin makes bundles for the first key useless. A successful import does not use the
    // key up, so the same bundle can be taken again.
    if (issuedKeys.isEmpty() || jsonString(member(bundle, "kid")) != issuedKeys.last())
        return FakeReply::error(409, QStringLiteral("migrate_decrypt"), QStringLiteral("無法解開搬移資料"));
    ++importsTaken;
    Json keys = Json::array();
    for (const QString &k : std::as_const(imported))
        keys.push_back(k.toStdString());
    return FakeReply::ok({{"imported", keys}, {"line", line}});
}

FakeReply FakeBackupService::retire(const RecordedRequest &r)
{
    retired = true;
    retiredTo = r.json ? jsonString(member(*r.json, "to")) : QString();
    return FakeReply::ok();
}

// `retiredTo` keeps the last address, so a test can still read it after the service was taken
// back.
FakeReply FakeBackupService::takeBack()
{
    retired = false;
    ++retireTakenBack;
    return FakeReply::ok();
}

} // namespace tovalia::test
