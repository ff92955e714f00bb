/*
 * Keeps the client's copy of the AI data on the server: knowledge documents, questions by status,
 * provider keys with their models, and the settings record. Methods call the worker API as
 * coroutines, check through a QPointer that the store still exists before touching it after a
 * wait, and then announce the new state with notify(). Replies can arrive out of order, so
 * knowledge and settings reads take a ticket that a crossing change makes stale, and question
 * loads carry a number per status. After release() a store may still finish its requests but tells
 * nobody.
 */
#include "models/ai/ai_stores.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "models/ai/ai_enabled_sync.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("AiStores", text); }

// The one spelling of a provider id that may go into a path; none for anything else.
std::optional<QString> fixedProvider(const QString &provider)
{
    // The match is exact, letter case included, and the listed constant is returned, so the
    // caller's own text does not reach the path.
    for (const QString &id : {AiProvider::workersAi, AiProvider::openai, AiProvider::gemini})
        if (provider == id)
            return id;
    return std::nullopt;
}

QString providerPath(const QString &fixedId) { return u"/v1/ai/providers/"_s + fixedId; }

ApiException unknownProvider()
{
    return ApiException(u"invalid_provider"_s, tr("不支援這個 AI 供應商"), 0);
}

// Open questions go by count and then by latest time; other statuses go by update time alone,
// newest first. A missing time counts as 0 and sorts last among equals. The sort is stable, so
// full ties keep the server's order.
void sortMisses(QList<AiMiss> &list, const QString &status)
{
    if (status == "open"_L1) {
        std::stable_sort(list.begin(), list.end(), [](const AiMiss &a, const AiMiss &b) {
            if (a.count != b.count)
                return a.count > b.count;
            return a.lastAt.value_or(0) > b.lastAt.value_or(0);
        });
    } else {
        std::stable_sort(list.begin(), list.end(), [](const AiMiss &a, const AiMiss &b) {
            return a.updatedAt.value_or(0) > b.updatedAt.value_or(0);
        });
    }
}

} // namespace

QString aiErrText(const std::exception &error)
{
    if (auto *api = dynamic_cast<const ApiException *>(&error))
        return api->toString();
    if (auto *net = dynamic_cast<const NetworkException *>(&error))
        return net->message;
    return tr("發生錯誤：") + QString::fromUtf8(error.what());
}

// Lets a catch-all handler get the same text as a typed one. The pointer must not be null, because
// rethrowing a null exception_ptr is undefined; the callers here pass std::current_exception()
// from inside a handler.
QString aiErrText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &x) {
        return aiErrText(x);
    } catch (...) {
        return tr("發生錯誤：") + tr("未知的錯誤");
    }
}

// ---- AiStore

AiStore::AiStore(WorkerApi *api, QObject *parent) : QObject(parent), m_api(api) {}

// The object lives on, so a coroutine still waiting for its reply can finish. The flag matters
// besides the disconnect: it keeps notify() silent for later connections too and stops the stores
// from starting repeat reads.
void AiStore::release()
{
    m_released = true;
    disconnect(this, &AiStore::changed, nullptr, nullptr);
}

void AiStore::notify()
{
    if (!m_released)
        Q_EMIT changed();
}

// ---- KbStore

KbStore::KbStore(WorkerApi *api, QObject *parent) : AiStore(api, parent) {}

int KbStore::activeCount() const
{
    return int(std::count_if(m_docs.cbegin(), m_docs.cend(), [](const KbDoc &d) { return d.active(); }));
}

QCoro::Task<void> KbStore::load()
{
    QPointer self(this);
    // The ticket is taken before the request leaves, so that a change sent while the read is under
    // way can be told to have crossed it. m_lastRead tells whether a newer load() has started
    // since.
    const ReplyOrder::Ticket ticket = m_order.read();
    m_lastRead = ticket.seq;
    m_loading = true;
    m_error.reset();
    notify();
    std::optional<KbList> list;
    std::optional<QString> failure;
    try {
        const Json reply = co_await m_api->get(u"/v1/kb"_s);
        if (!self)
            co_return;
        list = KbList::fromJson(reply);
    } catch (...) {
        failure = aiErrText(std::current_exception());
    }
    // Needed besides the check inside the try block, since a failed request jumps past that one.
    if (!self)
        co_return;
    const bool latest = ticket.seq == m_lastRead;
    // A list counts if the order accepts its ticket. A failure is shown only if this is the newest
    // read and its ticket is still current, so an old error does not cover a newer result. On this
    // return m_loading stays set, because the read that follows is the one to clear it.
    if (list ? !m_order.accept(ticket) : !(latest && m_order.isCurrent(ticket))) {
        // A later reply said more, or a change was sent after this read left (the list may hold
        // the documents as they were before it). Unless a later read is on its way, the list is
        // read again once the changes have ended.
        if (latest && !released())
            m_order.whenSettled(this, [this] {
                if (!released())
                    startDetached(load(), "knowledge list read again");
            });
        co_return;
    }
    if (list) {
        m_docs = list->items;
        m_totalChars = list->totalChars;
        m_loaded = true;
    } else {
        // The documents of the last good read stay in place beside the error.
        m_error = failure;
    }
    m_loading = false;
    notify();
}

// Write numbers are given out at sending, so they tell the order in which changes were made. If
// writes 4 and 5 both concern one document and 5 lands first, 5 is noted and the reply to 4 is
// refused, which keeps older content out of the list. Documents without an entry count as 0, below
// the first number, 1.
bool KbStore::docWriteLanded(qint64 id, quint64 write)
{
    if (write <= m_docWritesApplied.value(id, 0))
        return false; // a later change of this document has already landed
    m_docWritesApplied.insert(id, write);
    return true;
}

// A failed request throws to the caller and leaves the list alone. The returned document is what
// the server answered, even if the store is gone or a later change kept it out of the list; none
// means the reply held no document.
QCoro::Task<std::optional<KbDoc>> KbStore::create(QString content, QString title, QString status)
{
    QPointer self(this);
    Json body = Json::object();
    body["title"] = title.toStdString();
    body["content"] = content.toStdString();
    body["status"] = status.toStdString();
    SettlingReplyOrder::Write write(&m_order);
    const quint64 mine = ++m_docWrites;
    const Json reply = co_await m_api->post(u"/v1/kb"_s, std::move(body));
    write.accept();
    std::optional<KbDoc> doc = KbDoc::fromResponse(reply);
    if (self && doc && docWriteLanded(doc->id, mine))
        upsert(*doc);
    co_return doc;
}

QCoro::Task<std::optional<KbDoc>> KbStore::update(qint64 id, Json changes)
{
    QPointer self(this);
    // Opened before the request goes out, so that load() can recognise a list that was read across
    // this change.
    SettlingReplyOrder::Write write(&m_order);
    const quint64 mine = ++m_docWrites;
    const Json reply = co_await m_api->put(u"/v1/kb/"_s + QString::number(id), std::move(changes));
    write.accept();
    std::optional<KbDoc> doc = KbDoc::fromResponse(reply);
    if (self && doc && docWriteLanded(doc->id, mine))
        upsert(*doc);
    co_return doc;
}

QCoro::Task<void> KbStore::deleteDoc(qint64 id)
{
    QPointer self(this);
    SettlingReplyOrder::Write write(&m_order);
    const quint64 mine = ++m_docWrites;
    co_await m_api->deleteResource(u"/v1/kb/"_s + QString::number(id));
    write.accept();
    // Deletions take write numbers as well, so a late reply to an earlier update cannot bring the
    // deleted document back through upsert().
    if (self && docWriteLanded(id, mine))
        remove(id);
}

// A known document keeps its place and a new one goes to the front. The character total is counted
// afresh from the resulting list, replacing the one the server gave with the last full read.
void KbStore::upsert(const KbDoc &doc)
{
    QList<KbDoc> next = m_docs;
    auto it = std::find_if(next.begin(), next.end(), [&](const KbDoc &d) { return d.id == doc.id; });
    if (it != next.end())
        *it = doc;
    else
        next.prepend(doc);
    m_docs = std::move(next);
    m_totalChars = kbActiveChars(m_docs);
    notify();
}

void KbStore::remove(qint64 id)
{
    QList<KbDoc> next;
    for (const KbDoc &d : m_docs)
        if (d.id != id)
            next.append(d);
    m_docs = std::move(next);
    m_totalChars = kbActiveChars(m_docs);
    notify();
}

// ---- AiMissesStore

void AiOpenCount::setValue(std::optional<qint64> value)
{
    // An unchanged count sends no signal, so repeated loads with the same result do not stir the
    // listeners.
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed();
}

AiMissesStore::AiMissesStore(WorkerApi *api, QObject *parent)
    : AiStore(api, parent), m_openCount(new AiOpenCount(this))
{
    // Every status gets an entry from the start; none means not loaded, which differs from a
    // loaded but empty list.
    for (const QString &s : AiMiss::statuses())
        m_lists.insert(s, std::nullopt);
}

std::optional<qint64> AiMissesStore::total(const QString &status) const
{
    // A plain value() would give 0 for a status never loaded, which would pass for a real total.
    if (!m_totals.contains(status))
        return std::nullopt;
    return m_totals.value(status);
}

std::optional<QString> AiMissesStore::error(const QString &status) const
{
    if (!m_errors.contains(status))
        return std::nullopt;
    return m_errors.value(status);
}

void AiMissesStore::release()
{
    AiStore::release();
    // The open count is an object of its own with its own listeners, which the base class's
    // disconnect does not reach.
    disconnect(m_openCount, nullptr, nullptr, nullptr);
}

QCoro::Task<void> AiMissesStore::load(QString status, bool silent)
{
    QPointer self(this);
    const quint64 gen = ++m_loadGen[status];
    m_loadingStatuses.insert(status);
    // A silent load leaves an earlier error showing until its own reply decides.
    if (!silent)
        m_errors.remove(status);
    notify();
    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        QueryPairs query;
        query.append({u"status"_s, status});
        Json r = co_await m_api->get(u"/v1/ai/misses"_s, std::move(query));
        reply = std::move(r);
    } catch (...) {
        failure = aiErrText(std::current_exception());
    }
    // The loading mark is left set on purpose: it is shared by all loads of this status, and the
    // latest one removes it.
    if (!self || gen != m_loadGen.value(status))
        co_return; // overtaken by a later load of this status
    if (reply) {
        QList<AiMiss> items;
        if (const Json &list = member(*reply, "items"); list.is_array())
            for (const Json &e : list)
                if (e.is_object())
                    items.append(AiMiss::fromJson(e));
        sortMisses(items, status);
        const auto total = jsonIntegerPart(member(*reply, "total"));
        // The server's total may exceed the number of listed items, so it is preferred, kept
        // within 0 and kMaxTotal. Without one the item count serves, and it must be taken before
        // the items are moved away on the next line.
        m_totals[status] = total ? std::clamp<qint64>(*total, 0, kMaxTotal) : items.size();
        m_lists[status] = std::move(items);
        m_errors.remove(status);
        if (status == "open"_L1 && !released())
            m_openCount->setValue(m_totals.value(status));
    } else {
        m_errors[status] = *failure;
    }
    m_loadingStatuses.remove(status);
    notify();
}

QCoro::Task<void> AiMissesStore::setStatus(AiMiss miss, QString status)
{
    QPointer self(this);
    Json body = Json::object();
    body["status"] = status.toStdString();
    const Json reply = co_await m_api->put(u"/v1/ai/misses/"_s + QString::number(miss.id), std::move(body));
    if (!self)
        co_return;
    // If the reply holds no question, the sent one with its new status stands in, so the lists
    // still get updated.
    const AiMiss updated = AiMiss::fromResponse(reply).value_or(miss.copyWith(status));
    moved(updated, miss.status);
}

QCoro::Task<std::optional<KbDoc>> AiMissesStore::resolve(AiMiss miss, QString answer)
{
    QPointer self(this);
    Json body = Json::object();
    body["answer"] = answer.toStdString();
    const Json reply =
        co_await m_api->post(u"/v1/ai/misses/"_s + QString::number(miss.id) + u"/resolve"_s, std::move(body));
    std::optional<KbDoc> doc = KbDoc::fromResponse(reply);
    // The lists are updated only while the store exists, but the document from the answer goes
    // back to the caller either way.
    if (self) {
        const AiMiss updated = AiMiss::fromResponse(reply).value_or(miss.copyWith(u"resolved"_s, answer));
        moved(updated, miss.status);
    }
    co_return doc;
}

// Takes the question out of its old list without a request: a total of 120 becomes 119. The other
// lists are dropped rather than patched, so they count as not loaded and must be read again. An
// old list that was never loaded is left as it is, total included.
void AiMissesStore::moved(const AiMiss &updated, const QString &oldStatus)
{
    if (const auto old = m_lists.value(oldStatus)) {
        QList<AiMiss> next;
        for (const AiMiss &m : *old)
            if (m.id != updated.id)
                next.append(m);
        const qint64 before = m_totals.contains(oldStatus) ? m_totals.value(oldStatus) : old->size();
        m_totals[oldStatus] = std::clamp<qint64>(before - 1, 0, kMaxTotal);
        m_lists[oldStatus] = std::move(next);
    }
    for (const QString &s : AiMiss::statuses())
        if (s != oldStatus)
            m_lists[s] = std::nullopt;
    if (oldStatus == "open"_L1 && !released())
        m_openCount->setValue(total(u"open"_s));
    // A question that went back to open belongs in a list that was just dropped, and the open
    // count must include it, so that list is read again at once.
    if (updated.status == "open"_L1)
        startDetached(load(u"open"_s, true), "reload of the open questions");
    notify();
}

// ---- AiProvidersStore

AiProvidersStore::AiProvidersStore(WorkerApi *api, QObject *parent)
    : AiStore(api, parent), m_providers(AiProviderKeys::mapFromJson(Json()))
{
}

std::optional<QList<AiExtModel>> AiProvidersStore::models(const QString &provider) const
{
    if (!m_models.contains(provider))
        return std::nullopt;
    return m_models.value(provider);
}

std::optional<QString> AiProvidersStore::modelError(const QString &provider) const
{
    if (!m_modelErrors.contains(provider))
        return std::nullopt;
    return m_modelErrors.value(provider);
}

AiProviderKey AiProvidersStore::keyOf(const QString &provider) const
{
    return m_providers.value(provider).value_or(AiProviderKey::notConfigured());
}

QCoro::Task<void> AiProvidersStore::load()
{
    // One read at a time: a call during a running load ends at once and does not wait for that
    // load's result.
    if (m_loading)
        co_return;
    QPointer self(this);
    m_loading = true;
    m_error.reset();
    notify();
    std::optional<Json> reply;
    bool missing = false;
    std::optional<QString> failure;
    try {
        Json r = co_await m_api->get(u"/v1/ai/providers"_s);
        reply = std::move(r);
    } catch (const ApiException &e) {
        // A worker that does not know this path is recorded as a loaded state with m_missing set,
        // not as an error. Either sign is enough, the HTTP status or the error code.
        if (e.status == 404 || e.code == "not_found"_L1)
            missing = true;
        else
            failure = aiErrText(e);
    } catch (...) {
        failure = aiErrText(std::current_exception());
    }
    if (!self)
        co_return;
    if (reply) {
        m_providers = AiProviderKeys::mapFromJson(member(*reply, "providers"));
        m_missing = false;
        m_loaded = true;
    } else if (missing) {
        m_missing = true;
        m_loaded = true;
    } else {
        m_error = failure;
    }
    m_loading = false;
    notify();
}

QCoro::Task<void> AiProvidersStore::loadModels(QString provider)
{
    if (m_loadingModels.contains(provider))
        co_return;
    QPointer self(this);
    const auto fixed = fixedProvider(provider);
    if (!fixed) {
        // The error is stored under the text the caller passed, where modelError() will find it,
        // and no request is sent.
        m_modelErrors[provider] = unknownProvider().toString();
        notify();
        co_return;
    }
    m_loadingModels.insert(*fixed);
    m_modelErrors.remove(*fixed);
    notify();
    std::optional<Json> reply;
    std::optional<QString> failure;
    bool notConfigured = false;
    try {
        Json r = co_await m_api->get(providerPath(*fixed) + u"/models"_s);
        reply = std::move(r);
    } catch (const ApiException &e) {
        if (e.code == "not_configured"_L1) {
            notConfigured = true;
            failure = tr("尚未設定 ") + AiProvider::label(*fixed) + tr(" API key");
        } else if (e.code == "invalid_key"_L1) {
            failure = tr("API key 無效或已失效：") + e.message;
        } else {
            failure = aiErrText(e);
        }
    } catch (...) {
        failure = aiErrText(std::current_exception());
    }
    if (!self)
        co_return;
    // Every handler above sets `failure`, so it holds a text whenever there is no reply. A failed
    // read keeps the earlier model list.
    if (reply)
        m_models[*fixed] = AiExtModel::listFromJson(member(*reply, "models"));
    else
        m_modelErrors[*fixed] = *failure;
    // The server's answer overrides what the store believed about the key, for instance after it
    // was removed elsewhere.
    if (notConfigured)
        m_providers = m_providers.with(*fixed, AiProviderKey::notConfigured());
    m_loadingModels.remove(*fixed);
    notify();
}

QCoro::Task<void> AiProvidersStore::setKey(QString provider, QString key)
{
    QPointer self(this);
    const auto fixed = fixedProvider(provider);
    if (!fixed)
        throw unknownProvider();
    Json body = Json::object();
    body["api_key"] = key.toStdString();
    // The body now carries the key, so this copy is dropped before the wait instead of staying in
    // the coroutine for its whole length.
    key.clear();
    const Json reply = co_await m_api->put(providerPath(*fixed), std::move(body));
    if (!self)
        co_return;
    const Json &p = member(reply, "provider");
    // The request succeeded, so a reply without a provider object still marks the key as
    // configured, only without details.
    m_providers = m_providers.with(*fixed, p.is_object() ? AiProviderKey::fromJson(p)
                                                         : AiProviderKey::configuredWithoutDetails());
    // The reply may bring the model list along, which replaces the old one and clears its error.
    // Without it both stay as they were.
    if (const Json &models = member(reply, "models"); models.is_array()) {
        m_models[*fixed] = AiExtModel::listFromJson(models);
        m_modelErrors.remove(*fixed);
    }
    notify();
}

QCoro::Task<void> AiProvidersStore::removeKey(QString provider)
{
    QPointer self(this);
    const auto fixed = fixedProvider(provider);
    if (!fixed)
        throw unknownProvider();
    co_await m_api->deleteResource(providerPath(*fixed));
    if (!self)
        co_return;
    m_providers = m_providers.with(*fixed, AiProviderKey::notConfigured());
    m_models.remove(*fixed);
    m_modelErrors.remove(*fixed);
    notify();
}

// Failures come back inside the result with `ok` unset instead of being thrown. None means that
// the worker has no test path, which takes both status 404 and the code "not_found"; a 404 with
// another code is reported as an ordinary failed test.
QCoro::Task<std::optional<AiModelTestResult>> AiProvidersStore::testModel(QString modelId)
{
    QPointer self(this);
    const QString provider = AiProvider::of(modelId); // always one of the fixed ids
    AiModelTestResult result;
    result.model = modelId;
    Json body = Json::object();
    body["model"] = AiProvider::idOf(modelId).toStdString();
    try {
        const Json reply = co_await m_api->post(providerPath(provider) + u"/test"_s, std::move(body), testTimeout);
        result.ok = true;
        result.ms = jsonIntegerPart(member(reply, "ms")).value_or(0);
        result.reply = aiText(member(reply, "reply")).trimmed();
        co_return result;
    } catch (const ApiException &e) {
        if (e.status == 404 && e.code == "not_found"_L1)
            co_return std::nullopt;
        if (e.code == "not_configured"_L1 && self)
            m_providers = m_providers.with(provider, AiProviderKey::notConfigured()); // the caller rebuilds
        result.error = e.isForbidden() ? tr("只有店主或店長可以測試模型") : e.message;
    } catch (...) {
        result.error = aiErrText(std::current_exception());
    }
    co_return result;
}

// ---- AiSettingsStore

AiSettingsStore::AiSettingsStore(WorkerApi *api, QObject *parent) : AiStore(api, parent)
{
    connect(&AiEnabledSync::instance(), &AiEnabledSync::changed, this, &AiSettingsStore::onEnabledSync);
}

void AiSettingsStore::release()
{
    // Unhooks from the shared sync object as well, so a released store no longer takes in values
    // published by others.
    disconnect(&AiEnabledSync::instance(), nullptr, this, nullptr);
    AiStore::release();
}

QCoro::Task<void> AiSettingsStore::load()
{
    if (m_loading)
        co_return;
    QPointer self(this);
    // Fixed before the wait, so the ticket and the published value belong to the same workspace.
    const QString scope = aiScopeOf(m_api);
    // The order is shared by all stores of the workspace, so a save through another store also
    // makes this read stale. It is not owned here, hence the QPointer and the checks after the
    // wait.
    QPointer<SettlingReplyOrder> order = &AiEnabledSync::settingsOrder(scope);
    const ReplyOrder::Ticket ticket = order->read();
    m_loading = true;
    m_error.reset();
    notify();
    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        Json r = co_await m_api->get(u"/v1/settings"_s);
        reply = std::move(r);
    } catch (...) {
        failure = aiErrText(std::current_exception());
    }
    if (!self)
        co_return;
    // A read sent before a change of the section (by any holder of the workspace) may hold the
    // old values: it is dropped, and the store reads again once the changes have ended.
    const bool stale = reply && !(order && order->accept(ticket));
    if (reply && !stale)
        applySettings(*reply, scope);
    else if (!reply)
        m_error = failure;
    // Cleared for a stale read too: load() returns at once while it is set, and the repeat below
    // would then do nothing.
    m_loading = false;
    notify();
    if (stale && order && !released())
        order->whenSettled(this, [this] {
            if (!released())
                startDetached(load(), "AI settings read again");
        });
}

// Returns false and changes nothing when the reply has no settings object; save() then falls back
// to merging its own patch.
bool AiSettingsStore::applySettings(const Json &reply, const QString &scope)
{
    const Json &settings = member(reply, "settings");
    if (!settings.is_object())
        return false;
    m_settings = AiSettings::fromJson(member(settings, "ai"));
    const Json &name = member(member(settings, "shop"), "name");
    m_shopName = name.is_string() ? jsonString(name).trimmed() : QString();
    // Published after m_settings is set, so if the signal comes back to this store,
    // onEnabledSync() finds the same value and stops.
    AiEnabledSync::publish(scope, m_settings->enabled);
    return true;
}

QCoro::Task<AiSettings> AiSettingsStore::save(Json patch)
{
    QPointer self(this);
    const QString scope = aiScopeOf(m_api);
    if (!patch.is_object())
        patch = Json::object();
    Json body = Json::object();
    // Copied, not moved, because the patch may be needed again for the merge below.
    body["ai"] = patch;
    SettlingReplyOrder::Write write(&AiEnabledSync::settingsOrder(scope));
    const Json reply = co_await m_api->put(u"/v1/settings"_s, std::move(body));
    const bool current = write.accept();
    if (!self || (!current && !m_settings)) {
        // Nobody holds the record any more (or holds none yet); the answer is read for the caller alone.
        const Json &settings = member(reply, "settings");
        co_return AiSettings::fromJson(settings.is_object() ? member(settings, "ai") : Json());
    }
    if (!current) {
        // A later reply already said more: the caller gets the record as it stands.
        const AiSettings newer = *m_settings;
        co_return newer;
    }
    if (!applySettings(reply, scope)) {
        // The change went through but the reply does not show the record, so the patch is laid
        // over the held one key by key. With {"enabled": false} only that key changes; without a
        // held record the defaults are the base.
        Json merged = m_settings.value_or(AiSettings()).toJson();
        for (auto it = patch.begin(); it != patch.end(); ++it)
            merged[it.key()] = it.value();
        m_settings = AiSettings::fromJson(merged);
        AiEnabledSync::publish(scope, m_settings->enabled);
    }
    m_error.reset();
    notify();
    const AiSettings result = *m_settings;
    co_return result;
}

QCoro::Task<AiSettings> AiSettingsStore::setEnabled(bool value)
{
    Json patch = Json::object();
    // Only this key is sent, so other settings edited elsewhere are not overwritten with this
    // store's copy.
    patch["enabled"] = value;
    return save(std::move(patch));
}

// The signal carries no value, so the one for this store's own workspace is looked up. Nothing
// happens if none is known, no record is loaded yet or the value already matches, which also
// spares listeners a needless update.
void AiSettingsStore::onEnabledSync()
{
    const auto value = AiEnabledSync::valueFor(aiScopeOf(m_api));
    if (!value || !m_settings || m_settings->enabled == *value)
        return;
    m_settings = m_settings->copyWith({.enabled = *value});
    notify();
}

} // namespace tovalia

#include "moc_ai_stores.cpp"
