/*
 * Answers the AI routes from in-memory lists and public fields that are read again on each
 * request, so a test can change them between two calls. The constructor registers the fixed
 * routes, while each added document or question registers routes for its own id. Resolving a
 * question links the two lists: its answer is appended to the FAQ document, which the knowledge
 * routes then serve like the others. Times that are filled in come from the cloud service's clock.
 */
#include "fake_ai_service.h"

#include <QDateTime>

namespace tovalia::test {

namespace {

// An entry without a readable id counts as -1. The result points into the list itself, so callers
// can edit the entry in place, but must not keep the pointer once that list gains or loses
// entries.
Json *findById(Json &list, qint64 id)
{
    for (Json &e : list)
        if (jsonIntegerPart(member(e, "id")).value_or(-1) == id)
            return &e;
    return nullptr;
}

QString textOf(const Json &v) { return jsonString(v); }

// QString::size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
// counts as two.
qint64 countOf(const QString &text) { return text.size(); }

FakeReply notFound() { return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到")); }

FakeReply badRequest(const QString &message)
{
    return FakeReply::error(400, QStringLiteral("invalid"), message);
}

// A missing or non-object body becomes an empty object, so the handlers treat it like a body with
// no members and answer with their usual errors.
Json bodyOf(const RecordedRequest &r) { return r.json && r.json->is_object() ? *r.json : Json::object(); }

bool isExternal(const QString &p) { return p == QLatin1String("openai") || p == QLatin1String("gemini"); }

} // namespace

FakeAiService::FakeAiService(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    providers.insert(QStringLiteral("openai"), {});
    providers.insert(QStringLiteral("gemini"), {});
    serveKnowledge();
    serveMisses();
    serveProviders();
    serveUsage();
}

Json FakeAiService::doc(qint64 id) const
{
    // findById() needs a list it may modify, hence the copy in this const method. The caller gets
    // a value that later changes to the list don't touch.
    Json copy = m_docs;
    const Json *d = findById(copy, id);
    return d ? *d : Json();
}

Json FakeAiService::miss(qint64 id) const
{
    Json copy = m_misses;
    const Json *m = findById(copy, id);
    return m ? *m : Json();
}

// ---- Knowledge base

qint64 FakeAiService::addDoc(Json doc)
{
    if (!doc.is_object())
        doc = Json::object();
    // A given id also raises the counter, so automatic ids continue after it: adding id 7 makes
    // the next one 8, and adding id 3 after that still leaves 8 as the next.
    const qint64 id = jsonIntegerPart(member(doc, "id")).value_or(m_lastDocId + 1);
    m_lastDocId = std::max(m_lastDocId, id);
    doc["id"] = id;
    if (!doc.contains("source"))
        doc["source"] = "text";
    if (!doc.contains("status"))
        doc["status"] = "active";
    // The length and the excerpt are derived from the content even when the caller passed its own,
    // so they agree with the text.
    const QString content = textOf(member(doc, "content"));
    doc["chars"] = countOf(content);
    doc["excerpt"] = content.left(80).toStdString();
    if (!doc.contains("created_at"))
        doc["created_at"] = now();
    if (!doc.contains("updated_at"))
        doc["updated_at"] = member(doc, "created_at");
    // New documents go to the front, so the list is served newest first. The insertion moves the
    // other entries, which invalidates pointers and references into the list.
    m_docs.insert(m_docs.begin(), doc);
    routeDoc(id);
    return id;
}

Json FakeAiService::listedDoc(const Json &doc) const
{
    Json listed = doc;
    // The list reply leaves out the full text; a client gets that from the document's own route
    // and has only the excerpt and length here.
    listed.erase("content");
    return listed;
}

void FakeAiService::serveKnowledge()
{
    m_cloud.on(QStringLiteral("GET /v1/kb"), [this](const RecordedRequest &) {
        Json items = Json::array();
        qint64 total = 0;
        for (const Json &d : m_docs) {
            // Disabled documents are still listed, but their length isn't added to the total: 100
            // active and 50 disabled characters give 100.
            items.push_back(listedDoc(d));
            if (textOf(member(d, "status")) != QLatin1String("disabled"))
                total += jsonIntegerPart(member(d, "chars")).value_or(0);
        }
        return FakeReply::ok({{"items", items}, {"total_chars", total}});
    });
    m_cloud.on(QStringLiteral("POST /v1/kb"), [this](const RecordedRequest &r) {
        const Json body = bodyOf(r);
        const QString content = textOf(member(body, "content")).trimmed();
        if (content.isEmpty())
            return badRequest(QStringLiteral("內容不可空白"));
        QString title = textOf(member(body, "title")).trimmed();
        if (title.isEmpty())
            title = content.left(20);
        // Any status other than "disabled", including none, is stored as "active".
        const QString status = textOf(member(body, "status")) == QLatin1String("disabled")
            ? QStringLiteral("disabled")
            : QStringLiteral("active");
        const qint64 id = addDoc({{"title", title.toStdString()},
                                  {"content", content.toStdString()},
                                  {"status", status.toStdString()}});
        return FakeReply::ok({{"doc", doc(id)}});
    });
}

void FakeAiService::routeDoc(qint64 id)
{
    const QString path = QStringLiteral("/v1/kb/") + QString::number(id);
    // The handlers capture the id and search on each request, because entries move as the list
    // changes. The routes remain registered after a deletion and then answer 404.
    m_cloud.on(QStringLiteral("GET ") + path, [this, id](const RecordedRequest &) {
        const Json d = doc(id);
        return d.is_null() ? notFound() : FakeReply::ok({{"doc", d}});
    });
    m_cloud.on(QStringLiteral("PUT ") + path, [this, id](const RecordedRequest &r) {
        Json *d = findById(m_docs, id);
        if (!d)
            return notFound();
        const Json body = bodyOf(r);
        // Members that are absent or not strings leave the stored value alone, so a body may carry
        // just the ones to change.
        if (member(body, "title").is_string())
            (*d)["title"] = body["title"];
        if (member(body, "status").is_string())
            (*d)["status"] = textOf(body["status"]) == QLatin1String("disabled") ? "disabled" : "active";
        if (member(body, "content").is_string()) {
            // Trimming serves only the blank check; the text is stored with its outer whitespace,
            // whereas the creating route stores it trimmed.
            const QString content = textOf(body["content"]);
            if (content.trimmed().isEmpty())
                return badRequest(QStringLiteral("內容不可空白"));
            (*d)["content"] = body["content"];
            (*d)["chars"] = countOf(content);
            (*d)["excerpt"] = content.left(80).toStdString();
        }
        (*d)["updated_at"] = now();
        return FakeReply::ok({{"doc", *d}});
    });
    m_cloud.on(QStringLiteral("DELETE ") + path, [this, id](const RecordedRequest &) {
        for (auto it = m_docs.begin(); it != m_docs.end(); ++it)
            if (jsonIntegerPart(member(*it, "id")).value_or(-1) == id) {
                // Erasing invalidates the iterator, so the handler returns at once instead of
                // continuing the loop.
                m_docs.erase(it);
                return FakeReply::ok();
            }
        return notFound();
    });
}

// Finds the document by its title and creates an empty one at first need, or again after it was
// renamed or deleted. Creating it inserts into m_docs, so no reference into that list may be held
// across this call.
Json &FakeAiService::faqDoc()
{
    for (Json &d : m_docs)
        if (textOf(member(d, "title")) == kFaqTitle)
            return d;
    // addDoc() stores its own copy and returns just the id, so the stored entry has to be looked
    // up again.
    const qint64 id = addDoc({{"title", kFaqTitle.toStdString()}, {"content", ""}});
    return *findById(m_docs, id);
}

// ---- Unanswered questions

qint64 FakeAiService::addMiss(Json miss)
{
    if (!miss.is_object())
        miss = Json::object();
    const qint64 id = jsonIntegerPart(member(miss, "id")).value_or(m_lastMissId + 1);
    m_lastMissId = std::max(m_lastMissId, id);
    miss["id"] = id;
    if (!miss.contains("status"))
        miss["status"] = "open";
    if (!miss.contains("count"))
        miss["count"] = 1;
    if (!miss.contains("created_at"))
        miss["created_at"] = now();
    // Each default builds on the one before, so the order matters: a question given only
    // "created_at" 100 gets 100 for "last_at" and "updated_at" too.
    if (!miss.contains("last_at"))
        miss["last_at"] = member(miss, "created_at");
    if (!miss.contains("updated_at"))
        miss["updated_at"] = member(miss, "last_at");
    // Questions are appended, so they are served in the order they were added, unlike documents.
    m_misses.push_back(miss);
    routeMiss(id);
    return id;
}

void FakeAiService::serveMisses()
{
    m_cloud.on(QStringLiteral("GET /v1/ai/misses"), [this](const RecordedRequest &r) {
        // Without a status in the query, the open questions are served. Other values are compared
        // literally, so an unknown status gives an empty list, not an error.
        const QString status = r.hasQuery(QStringLiteral("status")) ? r.queryValue(QStringLiteral("status"))
                                                                    : QStringLiteral("open");
        Json items = Json::array();
        for (const Json &m : m_misses)
            if (textOf(member(m, "status")) == status)
                items.push_back(m);
        const auto total = qint64(items.size());
        return FakeReply::ok({{"items", items}, {"total", total}});
    });
}

void FakeAiService::routeMiss(qint64 id)
{
    const QString path = QStringLiteral("/v1/ai/misses/") + QString::number(id);
    m_cloud.on(QStringLiteral("PUT ") + path, [this, id](const RecordedRequest &r) {
        Json *m = findById(m_misses, id);
        if (!m)
            return notFound();
        // Setting "resolved" through this route changes just the question; the FAQ document grows
        // only through the resolve route.
        const QString status = textOf(member(bodyOf(r), "status"));
        if (status != QLatin1String("open") && status != QLatin1String("resolved") && status != QLatin1String("ignored"))
            return badRequest(QStringLiteral("狀態不正確"));
        (*m)["status"] = status.toStdString();
        (*m)["updated_at"] = now();
        return FakeReply::ok({{"miss", *m}});
    });
    m_cloud.on(QStringLiteral("POST ") + path + QStringLiteral("/resolve"), [this, id](const RecordedRequest &r) {
        Json *m = findById(m_misses, id);
        if (!m)
            return notFound();
        const QString answer = textOf(member(bodyOf(r), "answer")).trimmed();
        if (answer.isEmpty())
            return badRequest(QStringLiteral("請輸入回答"));
        const QString question = textOf(member(*m, "question"));
        // This may insert into m_docs, but m points into m_misses and so stays valid.
        Json &faq = faqDoc();
        QString content = textOf(member(faq, "content"));
        // A blank line separates the entries, with none before the first. Two resolved questions
        // give "問：A\n答：B\n\n問：C\n答：D".
        if (!content.isEmpty())
            content += QStringLiteral("\n\n");
        content += QStringLiteral("問：") + question + QStringLiteral("\n答：") + answer;
        faq["content"] = content.toStdString();
        faq["chars"] = countOf(content);
        faq["excerpt"] = content.left(80).toStdString();
        faq["updated_at"] = now();
        const Json faqCopy = faq;
        (*m)["status"] = "resolved";
        (*m)["answer"] = answer.toStdString();
        (*m)["updated_at"] = now();
        return FakeReply::ok({{"miss", *m}, {"doc", faqCopy}});
    });
}

// ---- Outside providers

void FakeAiService::serveProviders()
{
    // Captures nothing and is copied into the handlers, which run after this method has returned.
    // The update time is sent only while a key is configured.
    const auto keyJson = [](const Provider &p) {
        Json k = {{"configured", p.configured}, {"last4", p.last4.toStdString()}};
        if (p.configured)
            k["updated_at"] = p.updatedAt;
        return k;
    };
    m_cloud.on(QStringLiteral("GET /v1/ai/providers"), [this, keyJson](const RecordedRequest &) {
        if (providersMissing)
            return notFound();
        Json map = Json::object();
        // value() yields an unconfigured default when a test has removed an entry, so both
        // providers appear in the reply without the table being changed.
        for (const char *id : {"openai", "gemini"})
            map[id] = keyJson(providers.value(QString::fromLatin1(id)));
        return FakeReply::ok({{"providers", map}});
    });
    // "workers_ai" is given the same routes, but needs no key: its key and model list routes
    // answer 400, and only its model test can succeed.
    for (const QString &id : {QStringLiteral("openai"), QStringLiteral("gemini"), QStringLiteral("workers_ai")}) {
        const QString path = QStringLiteral("/v1/ai/providers/") + id;
        m_cloud.on(QStringLiteral("PUT ") + path, [this, id, keyJson](const RecordedRequest &r) {
            if (providersMissing)
                return notFound();
            if (!isExternal(id))
                return badRequest(QStringLiteral("這個供應商不需要 API key"));
            const QString key = textOf(member(bodyOf(r), "api_key")).trimmed();
            // The length is checked after trimming. A refused key returns before the table is
            // touched, so an earlier key stays in force.
            if (key.size() < 8 || key.startsWith(QLatin1String("bad")))
                return FakeReply::error(400, QStringLiteral("invalid_key"), QStringLiteral("API key 驗證失敗"));
            Provider &p = providers[id];
            p.configured = true;
            p.last4 = key.right(4);
            p.updatedAt = now();
            p.expired = false;
            // The models are whatever the test put in the entry; storing a key doesn't fill them,
            // so the list is empty by default.
            return FakeReply::ok({{"provider", keyJson(p)}, {"models", p.models}});
        });
        m_cloud.on(QStringLiteral("DELETE ") + path, [this, id](const RecordedRequest &) {
            if (providersMissing)
                return notFound();
            if (!isExternal(id))
                return badRequest(QStringLiteral("這個供應商不需要 API key"));
            // The model list is kept, so storing a key again serves the same models. The old
            // update time stays too, but isn't sent while no key is configured.
            Provider &p = providers[id];
            p.configured = false;
            p.last4.clear();
            p.expired = false;
            return FakeReply::ok();
        });
        m_cloud.on(QStringLiteral("GET ") + path + QStringLiteral("/models"), [this, id](const RecordedRequest &) {
            if (providersMissing)
                return notFound();
            if (!isExternal(id))
                return badRequest(QStringLiteral("這個供應商沒有模型清單"));
            const Provider p = providers.value(id);
            // A missing key is reported before an expired one, so an entry with `expired` set but
            // no key answers "not_configured".
            if (!p.configured)
                return FakeReply::error(400, QStringLiteral("not_configured"), QStringLiteral("尚未設定 API key"));
            if (p.expired)
                return FakeReply::error(400, QStringLiteral("invalid_key"), QStringLiteral("expired"));
            return FakeReply::ok({{"models", p.models}});
        });
        m_cloud.on(QStringLiteral("POST ") + path + QStringLiteral("/test"), [this, id](const RecordedRequest &r) {
            if (providersMissing || modelTestMissing)
                return notFound();
            const QString model = textOf(member(bodyOf(r), "model")).trimmed();
            if (model.isEmpty())
                return badRequest(QStringLiteral("請指定模型"));
            // Outside providers need a usable key, but the model isn't looked up in their list.
            // For "workers_ai" the "@cf/" prefix alone decides whether the model exists.
            if (isExternal(id)) {
                const Provider p = providers.value(id);
                if (!p.configured)
                    return FakeReply::error(400, QStringLiteral("not_configured"), QStringLiteral("尚未設定 API key"));
                if (p.expired)
                    return FakeReply::error(400, QStringLiteral("invalid_key"), QStringLiteral("expired"));
            } else if (!model.startsWith(QLatin1String("@cf/"))) {
                return FakeReply::error(400, QStringLiteral("model_not_found"), QStringLiteral("找不到這個模型"));
            }
            const qint64 ms = isExternal(id) ? 1240 : 830;
            // The text has spaces in front and a newline at the end, so a client has to trim it to
            // show it neatly.
            return FakeReply::ok({{"ms", ms}, {"reply", "  您好！這裡是小島咖啡，很高興為您服務。\n"}});
        });
    }
}

// ---- Usage

void FakeAiService::serveUsage()
{
    m_cloud.on(QStringLiteral("GET /v1/usage"), [this](const RecordedRequest &) {
        // The day is taken in UTC from the cloud service's clock, so the machine's time zone has
        // no influence on the dates.
        const QDateTime nowUtc = QDateTime::fromSecsSinceEpoch(now(), Qt::UTC);
        const QDate today = nowUtc.date();
        Json history = Json::array();
        for (int back = 13; back >= 1; --back) {
            // Aligns the end of pastDays with yesterday. With 3 entries, 13 to 4 days back give a
            // negative index and are left out, 3 days back gives index 0 and yesterday index 2.
            // With 15 entries, the first two are never reached.
            const int index = int(pastDays.size()) - back;
            if (index < 0)
                continue;
            const auto [neurons, calls] = pastDays.at(index);
            history.push_back({{"date", today.addDays(-back).toString(Qt::ISODate).toStdString()},
                               {"neurons", neurons},
                               {"calls", calls}});
        }
        // Today comes last and uses the live counters, so the history has at least this one entry.
        history.push_back({{"date", today.toString(Qt::ISODate).toStdString()},
                           {"neurons", usedNeurons},
                           {"calls", callsToday}});
        // The next UTC midnight, when the date above changes.
        const qint64 resetAt = QDateTime(today.addDays(1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        // A limit of 0 or less gives 0 percent and not degraded, which also avoids a division by
        // zero. The percentage isn't capped: 2500 of 10000 gives 25 and 12000 gives 120. Reaching
        // the limit exactly already counts as degraded.
        Json reply = {{"date_utc", today.toString(Qt::ISODate).toStdString()},
                      {"used_neurons_est", usedNeurons},
                      {"limit", neuronLimit},
                      {"percent", neuronLimit > 0 ? usedNeurons / neuronLimit * 100 : 0.0},
                      {"degraded", neuronLimit > 0 && usedNeurons >= neuronLimit},
                      {"reset_at", resetAt},
                      {"history", history}};
        if (!external.is_null())
            reply["external"] = external;
        return FakeReply::ok(reply);
    });
}

} // namespace tovalia::test
