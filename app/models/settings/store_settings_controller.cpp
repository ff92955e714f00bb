/*
 * Runs the reads, edits and save of the store settings around one edit state, m_edit. A workspace
 * change goes through maybeLoad() to load(), which fills m_edit and then starts the hours and
 * staff reads, while loadLine() runs beside it. Each coroutine sets its busy flag and emits
 * `changed` before it waits, and checks a QPointer to itself afterwards, because the controller
 * may be destroyed in the meantime. Where values are replaced, `valuesReplaced` goes out before
 * `changed`, so the inputs are told before the redraw.
 */
#include "models/settings/store_settings_controller.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/settings/reply_rules.h"
#include "models/settings_document.h"
#include "models/staff/staff_api.h"
#include "models/workspace_scope.h"

namespace tovalia {

using namespace Qt::StringLiterals;

// Nothing is read here: the first read waits for the workspace's next change or a direct call of
// maybeLoad().
StoreSettingsController::StoreSettingsController(WorkspaceController *ws, StoreCards cards, QObject *parent)
    : QObject(parent), m_ws(ws), m_cards(std::move(cards))
{
    // A workspace that becomes deployed (or signs in) starts the first read.
    if (ws)
        connect(ws, &WorkspaceController::changed, this, [this] {
            // Fit to run on every workspace change, as it returns at once when the document is
            // there, on its way or failed.
            maybeLoad();
            Q_EMIT changed();
        });
}

StoreSettingsController::~StoreSettingsController() = default;

WorkspaceController *StoreSettingsController::workspace() const { return m_ws.data(); }

// Throws instead of returning null. The coroutines call it inside their try blocks, so a missing
// client ends up as an ordinary error text.
WorkerApi *StoreSettingsController::api() const
{
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    WorkerApi *client = scope ? scope->api() : nullptr;
    if (!client)
        throw ApiException(u"not_deployed"_s, tr("尚未完成雲端部署"), 409);
    return client;
}

bool StoreSettingsController::deployed() const { return m_ws && m_ws->workspace() && m_ws->workspace()->deployed(); }

// Two things can rule the preview out: a document without the hours key, or an earlier "not_found"
// to the preview request.
bool StoreSettingsController::hoursSupported() const
{
    return m_edit.settings() && m_edit.settings()->supportsShopHours() && !m_hoursUnsupported;
}

bool StoreSettingsController::staffVersion() const { return m_ws && staffSupported(*m_ws); }

StoreHoursState StoreSettingsController::hours() const
{
    StoreHoursState state = m_hours;
    // Worked out for the copy on each call, because m_hours itself does not keep this flag
    // current.
    state.supported = hoursSupported();
    return state;
}

void StoreSettingsController::setCards(StoreCards cards)
{
    if (cards == m_cards)
        return;
    // Arrivals are measured against the old set, so both tests must come before m_cards is
    // replaced.
    const bool shopArrives = cards.contains(StoreCard::shop) && !m_cards.contains(StoreCard::shop);
    const bool notifyArrives = cards.contains(StoreCard::notify) && !m_cards.contains(StoreCard::notify);
    // Replaced before the reads start, since loadStaff() looks for the notification card in
    // m_cards.
    m_cards = std::move(cards);
    if (shopArrives && m_edit.settings())
        startDetached(loadHours(), "hours preview load");
    if (notifyArrives && m_edit.settings())
        startDetached(loadStaff(), "staff load");
}

void StoreSettingsController::maybeLoad()
{
    // Including m_loadError keeps a failing read from being repeated at every workspace change.
    if (!deployed() || m_edit.settings() || m_loading || m_loadError)
        return;
    startDetached(load(), "store settings load");
    startDetached(loadLine(), "LINE status load");
}

QCoro::Task<void> StoreSettingsController::load()
{
    QPointer<StoreSettingsController> self(this);
    if (m_loading)
        co_return;
    // Set before the first wait, so a second call returns early instead of reading twice.
    m_loading = true;
    m_loadError.reset();
    Q_EMIT changed();
    try {
        Json document = co_await SettingsDocument::load(api());
        if (!self)
            co_return;
        m_edit.apply(StoreSettings::fromJson(document));
        m_showErrors = false;
        m_barMessage.reset();
        // Cleared before the signals, so their receivers see a finished load.
        m_loading = false;
        Q_EMIT valuesReplaced();
        // A slot may destroy the controller, so the check is repeated after the signal.
        if (!self)
            co_return;
        Q_EMIT changed();
        if (!self)
            co_return;
        // Started only now because loadHours() needs the document to know whether the service has
        // the hours key.
        startDetached(loadHours(), "hours preview load");
        startDetached(loadStaff(), "staff load");
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_loading = false;
        m_loadError = errorText(e);
        Q_EMIT changed();
    }
}

QCoro::Task<void> StoreSettingsController::loadLine()
{
    QPointer<StoreSettingsController> self(this);
    // The last status stays while a new one is read and after a failure; only the error is reset.
    m_line.loading = true;
    m_line.error.reset();
    Q_EMIT changed();
    try {
        LineStatus status = co_await fetchLineStatus(api());
        if (!self)
            co_return;
        m_line.status = std::move(status);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_line.error = lineLoadErrorText(e);
    }
    m_line.loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> StoreSettingsController::loadStaff()
{
    QPointer<StoreSettingsController> self(this);
    // An earlier failure does not block a new attempt; a read already under way does.
    if (!m_cards.contains(StoreCard::notify) || !staffVersion() || m_staff.loading)
        co_return;
    m_staff.loading = true;
    m_staff.error.reset();
    Q_EMIT changed();
    try {
        QList<StaffMember> members = co_await StaffApi(api()).list();
        if (!self)
            co_return;
        m_staff.members = std::move(members);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_staff.error = staffErrorText(e);
    }
    m_staff.loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> StoreSettingsController::loadHours()
{
    QPointer<StoreSettingsController> self(this);
    // Cards are not consulted here, so load() requests the preview whichever cards are shown.
    if (!m_edit.settings() || !m_edit.settings()->supportsShopHours() || m_hoursUnsupported || m_hours.loading)
        co_return;
    m_hours.loading = true;
    m_hours.error.reset();
    Q_EMIT changed();
    try {
        std::optional<HoursPreview> preview = co_await HoursPreview::load(api());
        if (!self)
            co_return;
        // An empty result means "not_found" and ends the requests for this controller's life. A
        // thrown failure only records an error, so a later call may try again.
        if (preview)
            m_hours.preview = std::move(preview);
        else
            m_hoursUnsupported = true;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_hours.error = errorText(e);
    }
    m_hours.loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> StoreSettingsController::save()
{
    QPointer<StoreSettingsController> self(this);
    if (m_saving || !m_edit.dirty())
        co_return;
    // The check comes before m_saving is set, so a refused save leaves the editor free for
    // corrections.
    if (!m_edit.valid()) {
        m_showErrors = true;
        m_barMessage = tr("請先修正標示為紅色的欄位");
        Q_EMIT changed();
        co_return;
    }
    // Body and values are copied before the wait, since typing may go on during the request.
    // applySaved() needs them to tell what was sent from what was typed later.
    const Json body = m_edit.diff();
    const StoreEditValues sent = m_edit.values();
    m_saving = true;
    m_barMessage.reset();
    Q_EMIT changed();
    try {
        const Json reply = co_await api()->put(u"/v1/settings"_s, body);
        if (!self)
            co_return;
        m_edit.applySaved(member(reply, "settings"), body, sent);
        m_showErrors = false;
        m_saving = false;
        Q_EMIT valuesReplaced();
        if (!self)
            co_return;
        Q_EMIT changed();
        if (!self)
            co_return;
        Q_EMIT notice(tr("已儲存店家設定"));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        m_saving = false;
        // The edited values are left alone here, so the member can save again without retyping.
        m_barMessage = tr("儲存失敗：") + errorText(e);
        Q_EMIT changed();
    }
}

void StoreSettingsController::discard()
{
    // Refused during a save, whose reply will itself update the edit state.
    if (!m_edit.settings() || m_saving)
        return;
    m_edit.apply(*m_edit.settings());
    m_showErrors = false;
    m_barMessage.reset();
    Q_EMIT valuesReplaced();
    Q_EMIT changed();
}

void StoreSettingsController::edited()
{
    // m_showErrors stays set, so after a refused save the fields go on showing their errors while
    // they are corrected.
    m_barMessage.reset();
    Q_EMIT changed();
}

bool StoreSettingsController::addKeywords(const QString &input)
{
    // Qualified because the plain name would find this member function instead of the free one.
    KeywordAddition addition = tovalia::addKeywords(m_edit.values().keywords, input);
    // When the addition did not run, keywords, error and bar message all stay as they were.
    if (!addition.ran)
        return false;
    m_edit.values().keywords = std::move(addition.keywords);
    m_edit.setKeywordError(std::move(addition.error));
    m_barMessage.reset();
    Q_EMIT changed();
    return addition.clearInput;
}

void StoreSettingsController::removeKeyword(const QString &keyword)
{
    m_edit.values().keywords = tovalia::removeKeyword(m_edit.values().keywords, keyword);
    m_edit.setKeywordError(std::nullopt);
    m_barMessage.reset();
    Q_EMIT changed();
}

void StoreSettingsController::clearKeywordError()
{
    // Returns early so that typing without an error shown causes no redraw.
    if (!m_edit.keywordError())
        return;
    m_edit.setKeywordError(std::nullopt);
    Q_EMIT changed();
}

void StoreSettingsController::lineClosed()
{
    // Calls loadLine() directly, because maybeLoad() does nothing once the document is there.
    startDetached(loadLine(), "LINE status load");
    if (QPointer<WorkspaceController> ws = m_ws)
        startDetached(ws->refreshCloud(), "cloud status refresh");
}

} // namespace tovalia

#include "moc_store_settings_controller.cpp"
