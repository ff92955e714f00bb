/*
 * Holds the edited rows beside the list last received and decides when loading, saving and testing
 * may start. Public methods check their guards, set a flag, emit changed() and start a detached
 * coroutine, which clears the flag when the request ends. A finished load or save goes through
 * apply(), which replaces the rows, and is followed by a reading of the delivery records. Rows are
 * addressed by key, not position, since they may be removed or replaced while a request is under
 * way.
 */
#include "models/settings/webhook_forwards_controller.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/versions.h"
#include "core/worker_api.h"

namespace tovalia {
namespace {

constexpr UiText uiText{"WebhookForwards"};

} // namespace

// The clock is kept as a plain pointer and not owned, so it has to outlive the controller. m_api
// is a QPointer and turns null if the client goes first.
WebhookForwardsController::WebhookForwardsController(WorkerApi *api, Clock *clock, QObject *parent)
    : QObject(parent), m_api(api), m_clock(clock ? clock : SystemClock::instance())
{
}

WebhookForwardsController::~WebhookForwardsController() = default;

bool WebhookForwardsController::supportedVersion(const QString &workerVersion)
{
    // The minimum version itself passes.
    return workerVersion.isEmpty() || compareVersions(workerVersion, QString::fromLatin1(kMinVersion)) >= 0;
}

void WebhookForwardsController::setAccess(bool canEdit, const QString &workerVersion)
{
    const bool same = canEdit == m_canEdit && workerVersion == m_version;
    m_canEdit = canEdit;
    m_version = workerVersion;
    // A held load error stops this from trying again at each access update; a new attempt then
    // takes load() or refresh().
    if (m_canEdit && supported() && !m_saved && !m_loading && !m_loadError) {
        load();
        return;
    }
    // Repeating the same access emits nothing, so a page may call this freely.
    if (!same)
        Q_EMIT changed();
}

const WebhookForwardsController::Row *WebhookForwardsController::row(int key) const
{
    for (const Row &r : m_rows)
        if (r.key == key)
            return &r;
    return nullptr;
}

// The pointer goes into m_rows and is good until the list next changes, so it must not be kept
// across a suspension.
WebhookForwardsController::Row *WebhookForwardsController::findRow(int key)
{
    for (Row &r : m_rows)
        if (r.key == key)
            return &r;
    return nullptr;
}

qint64 WebhookForwardsController::nowSecs() const { return m_clock->now().toSecsSinceEpoch(); }

QList<WebhookForward> WebhookForwardsController::current() const
{
    QList<WebhookForward> out;
    out.reserve(m_rows.size());
    for (const Row &r : m_rows)
        out.append(r.value());
    return out;
}

// False before the first load, when there is nothing to compare with. Both the values and their
// order count, and since current() trims, an added trailing space is no edit.
bool WebhookForwardsController::dirty() const { return m_saved && current() != *m_saved; }

WebhookForwardIssues WebhookForwardsController::issues() const { return validateWebhookForwards(current()); }

bool WebhookForwardsController::isSavedAddress(const QString &trimmedUrl) const
{
    if (!m_saved)
        return false;
    for (const WebhookForward &f : *m_saved)
        if (f.url == trimmedUrl)
            return true;
    return false;
}

// Emits nothing, so callers can settle their own flags first and then emit changed() once.
void WebhookForwardsController::apply(const QList<WebhookForward> &list)
{
    // Tests still running carry the old number, and runTest() drops their outcome when the two
    // differ.
    ++m_generation;
    m_rows.clear();
    for (const WebhookForward &f : list) {
        Row r;
        // Keys go on counting and are not reused: rows 1 and 2 become 3 and 4 after a reload, so
        // an old key finds no row.
        r.key = m_nextKey++;
        r.name = f.name;
        r.url = f.url;
        r.enabled = f.enabled;
        m_rows.append(std::move(r));
    }
    // revert() passes *m_saved itself as `list`, so m_saved must not be cleared before the loop
    // above has read it.
    m_saved = list;
    m_showIssues = false;
    m_saveError.reset();
}

void WebhookForwardsController::load()
{
    if (m_loading || !m_api)
        return;
    m_loading = true;
    m_loadError.reset();
    Q_EMIT changed();
    startDetached(runLoad(), "webhook forwards load");
}

QCoro::Task<void> WebhookForwardsController::runLoad()
{
    // The controller may be destroyed while the request runs. Until `self` has been checked after
    // the wait, the code may touch locals alone.
    QPointer<WebhookForwardsController> self(this);
    std::optional<QList<WebhookForward>> list;
    QString failure;
    try {
        list = co_await loadWebhookForwards(m_api);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    m_loading = false;
    // An unset list means the request failed; an empty list is a good answer and is applied.
    if (!list) {
        m_loadError = failure;
        Q_EMIT changed();
        co_return;
    }
    apply(*list);
    Q_EMIT changed();
    startDetached(runLoadStatus(), "webhook forward records");
}

QCoro::Task<void> WebhookForwardsController::runLoadStatus()
{
    // This starts after other requests have finished, by which time the client may be gone.
    if (!m_api)
        co_return;
    QPointer<WebhookForwardsController> self(this);
    std::optional<QHash<QString, WebhookForwardStatus>> records;
    try {
        records = co_await loadWebhookForwardStatus(m_api);
    } catch (const std::exception &) {
        // The records stay as they were.
    }
    if (!self || !records)
        co_return;
    m_status = std::move(*records);
    Q_EMIT changed();
}

void WebhookForwardsController::refresh()
{
    // Unsaved edits stay: only the delivery records are read again.
    if (dirty()) {
        startDetached(runLoadStatus(), "webhook forward records");
        return;
    }
    load();
}

void WebhookForwardsController::add()
{
    // New rows stop at the limit, and also during a save, whose reply replaces the rows. apply()
    // sets no limit, so a longer list from the service is shown whole.
    if (m_rows.size() >= kMaxWebhookForwards || m_saving)
        return;
    Row r;
    r.key = m_nextKey++;
    m_rows.append(std::move(r));
    m_saveError.reset();
    Q_EMIT changed();
}

void WebhookForwardsController::remove(int key)
{
    if (m_saving)
        return;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].key == key) {
            m_rows.removeAt(i);
            m_saveError.reset();
            Q_EMIT changed();
            return;
        }
    }
}

void WebhookForwardsController::revert()
{
    if (!m_saved || m_saving)
        return;
    // The rows get new keys, so test outcomes shown on the old ones go as well.
    apply(*m_saved);
    Q_EMIT changed();
}

void WebhookForwardsController::save()
{
    if (m_saving || !dirty() || !m_canEdit || !m_api)
        return;
    const WebhookForwardIssues found = issues();
    if (!found.ok()) {
        // Stays set until the next apply(), so the marks follow the user's corrections instead of
        // vanishing at the first keystroke.
        m_showIssues = true;
        m_saveError = found.general.value_or(uiText("請先修正標示為紅色的欄位"));
        Q_EMIT changed();
        return;
    }
    m_saving = true;
    m_saveError.reset();
    Q_EMIT changed();
    // The list is captured now, by value, so the request sends what was just checked.
    startDetached(runSave(current()), "webhook forwards save");
}

QCoro::Task<void> WebhookForwardsController::runSave(QList<WebhookForward> list)
{
    QPointer<WebhookForwardsController> self(this);
    std::optional<QList<WebhookForward>> held;
    QString failure;
    try {
        held = co_await saveWebhookForwards(m_api, list);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    // Cleared on failure as well as success; otherwise adding, removing and saving would stay
    // blocked.
    m_saving = false;
    if (!held) {
        // The edits stay; the user may save again.
        m_saveError = uiText("儲存失敗：") + failure;
        Q_EMIT changed();
        Q_EMIT notice(*m_saveError, 6000);
        co_return;
    }
    // The rows come from what the service holds, which then is the new base for dirty().
    apply(*held);
    Q_EMIT changed();
    Q_EMIT notice(uiText("已儲存 Webhook 轉送"), 3000);
    startDetached(runLoadStatus(), "webhook forward records");
}

void WebhookForwardsController::test(int key)
{
    Row *r = findRow(key);
    if (!r || r->testing || !m_api)
        return;
    // The address is tested as typed, so a row need not be saved first.
    const QString url = r->url.trimmed();
    if (const std::optional<QString> problem = WebhookForward::urlError(url)) {
        r->testStatus.reset();
        r->testError = *problem;
        Q_EMIT changed();
        return;
    }
    r->testing = true;
    r->testStatus.reset();
    r->testError.reset();
    // Slots may change the rows, so `r` is not used after this; the coroutine gets the key, the
    // generation and its own copy of the address.
    Q_EMIT changed();
    startDetached(runTest(key, m_generation, url), "webhook forward test");
}

QCoro::Task<void> WebhookForwardsController::runTest(int key, quint64 generation, QString url)
{
    QPointer<WebhookForwardsController> self(this);
    std::optional<WebhookForwardStatus> outcome;
    QString failure;
    try {
        // The time is taken before the request goes out, so the record carries the start of the
        // test.
        outcome = co_await testWebhookForward(m_api, url, nowSecs());
    } catch (const std::exception &e) {
        failure = webhookTestErrorText(e);
    }
    if (!self || generation != m_generation)
        co_return;
    // Looked up again because the row may have been removed, or moved in memory, during the wait.
    Row *r = findRow(key);
    if (!r)
        co_return;
    r->testing = false;
    if (outcome)
        r->testStatus = *outcome;
    else
        r->testError = failure;
    Q_EMIT changed();
}

void WebhookForwardsController::setName(int key, const QString &name)
{
    Row *r = findRow(key);
    if (!r || r->name == name)
        return;
    r->name = name;
    // The save error goes with the edit, but a test outcome stays, since the name has no part in a
    // test.
    m_saveError.reset();
    Q_EMIT changed();
}

void WebhookForwardsController::setUrl(int key, const QString &url)
{
    Row *r = findRow(key);
    if (!r || r->url == url)
        return;
    r->url = url;
    // The outcome shown so far was for the previous address.
    r->testStatus.reset();
    r->testError.reset();
    m_saveError.reset();
    Q_EMIT changed();
}

void WebhookForwardsController::setEnabled(int key, bool enabled)
{
    Row *r = findRow(key);
    if (!r || r->enabled == enabled)
        return;
    r->enabled = enabled;
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_webhook_forwards_controller.cpp"
