/*
 * Runs the LINE channel's requests as coroutines over one set of state fields. A step raises its
 * busy flag, emits changed, awaits the request, then writes the outcome and emits changed again.
 * Failures end as stored text (load, save) or as a notice (retest, disconnect). After an await the
 * QPointer self is tested before a member is touched, since the controller may have been destroyed
 * meanwhile. load and save share m_statusSeq, which decides whether a read's answer may still
 * replace m_status.
 */
#include "models/settings/line_connect_controller.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/workspace_scope.h"

namespace tovalia {

using namespace Qt::StringLiterals;

LineConnectController::LineConnectController(WorkspaceController *ws, LineConnectPrompts *prompts, QObject *parent)
    : QObject(parent), m_ws(ws), m_prompts(prompts)
{
}

LineConnectController::~LineConnectController() = default;

WorkspaceController *LineConnectController::workspace() const { return m_ws.data(); }

// Throws instead of returning null, so the requests can use the pointer unchecked. The callers
// evaluate it inside their try blocks, which turns a workspace without a client into an ordinary
// failure text.
WorkerApi *LineConnectController::api() const
{
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    WorkerApi *client = scope ? scope->api() : nullptr;
    if (!client)
        throw ApiException(u"not_deployed"_s, tr("尚未完成雲端部署"), 409);
    return client;
}

void LineConnectController::refreshCloud(const char *what)
{
    if (QPointer<WorkspaceController> ws = m_ws)
        startDetached(ws->refreshCloud(), what);
}

bool LineConnectController::canManage() const { return m_ws && m_ws->can(u"line"_s); }

QString LineConnectController::webhookAddress() const
{
    if (m_status && !m_status->webhookUrl.isEmpty())
        return m_status->webhookUrl;
    if (m_ws && m_ws->workspace() && m_ws->workspace()->webhookUrl)
        return *m_ws->workspace()->webhookUrl;
    return {};
}

bool LineConnectController::showsCheckCard() const
{
    return m_justSaved || (configured() && m_status->webhook && !m_status->webhook->active);
}

void LineConnectController::setEditing(bool editing)
{
    if (editing == m_editing)
        return;
    m_editing = editing;
    Q_EMIT changed();
}

void LineConnectController::cancelEditing()
{
    // No early return as in setEditing: a failure may have to be cleared even when editing is
    // already off.
    m_editing = false;
    m_saveError.reset();
    m_lineRejected = false;
    Q_EMIT changed();
}

void LineConnectController::startLoad() { startDetached(load(), "LINE status load"); }

QCoro::Task<void> LineConnectController::load()
{
    QPointer<LineConnectController> self(this);
    // Numbers this read. If it takes 4 and a save then succeeds, the counter stands at 5 and the
    // answer to read 4 is dropped, so an old status can't cover the new one.
    const int seq = ++m_statusSeq;
    ++m_loadsRunning;
    m_loading = true;
    m_loadError.reset();
    Q_EMIT changed();
    try {
        LineStatus status = co_await fetchLineStatus(api());
        if (!self)
            co_return;
        if (seq == m_statusSeq)
            m_status = std::move(status);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        if (seq == m_statusSeq)
            m_loadError = lineLoadErrorText(e);
    }
    // Overlapping reads are counted: with two running, the first to end leaves 1 and the page
    // still loads, the second leaves 0. An outdated read counts down too, though its answer was
    // dropped.
    m_loading = --m_loadsRunning > 0;
    Q_EMIT changed();
}

QCoro::Task<void> LineConnectController::save(QString secret, QString token)
{
    QPointer<LineConnectController> self(this);
    if (m_saving)
        co_return;
    secret = secret.trimmed();
    token = token.trimmed();
    if (secret.isEmpty() || token.isEmpty()) {
        m_saveError = lineCredentialsMissingText();
        m_lineRejected = false;
        Q_EMIT changed();
        co_return;
    }
    m_saving = true;
    m_saveError.reset();
    m_lineRejected = false;
    Q_EMIT changed();
    try {
        LineStatus status = co_await connectLine(api(), secret, token);
        if (!self)
            co_return;
        // Copied first, because the next line moves status away. A reply without a test also
        // clears the previous result.
        m_testResult = status.test;
        m_status = std::move(status);
        ++m_statusSeq;
        m_justSaved = true;
        m_editing = false;
        // Lowered before the signals below, so their slots find the save finished.
        m_saving = false;
        Q_EMIT credentialsTaken();
        refreshCloud("cloud status after the LINE connect");
        const QString name = m_status->bot ? m_status->bot->displayName : QString();
        Q_EMIT notice(name.isEmpty() ? tr("已連接 LINE 官方帳號") : tr("已連接 LINE 官方帳號「%1」").arg(name));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const LineConnectError error = lineConnectError(e);
        m_saveError = error.text;
        m_lineRejected = error.rejected;
    }
    if (!self)
        co_return;
    m_saving = false;
    Q_EMIT changed();
}

QCoro::Task<void> LineConnectController::retest()
{
    QPointer<LineConnectController> self(this);
    if (m_testing)
        co_return;
    m_testing = true;
    Q_EMIT changed();
    try {
        std::optional<WebhookTestResult> result = co_await testLineWebhook(api());
        if (!self)
            co_return;
        m_testResult = std::move(result);
        Q_EMIT notice(m_testResult && m_testResult->success ? tr("Webhook 測試成功")
                                                            : tr("Webhook 測試未通過，請查看下方說明"));
        if (!self)
            co_return;
        startLoad();
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Q_EMIT notice(lineTestErrorText(e));
    }
    if (!self)
        co_return;
    m_testing = false;
    Q_EMIT changed();
}

QCoro::Task<void> LineConnectController::disconnectChannel()
{
    QPointer<LineConnectController> self(this);
    if (m_disconnecting || !m_prompts)
        co_return;
    const bool yes = co_await m_prompts->confirmDisconnect();
    // The flag isn't raised while the question is open, so two calls can both be asking. Testing
    // it again stops a second yes from sending another request while the first removal runs.
    if (!self || !yes || m_disconnecting)
        co_return;
    m_disconnecting = true;
    Q_EMIT changed();
    try {
        co_await disconnectLine(api());
        if (!self)
            co_return;
        m_testResult.reset();
        m_justSaved = false;
        refreshCloud("cloud status after the LINE disconnect");
        Q_EMIT notice(tr("已中斷 LINE 連接"));
        if (!self)
            co_return;
        // Awaited so that the busy flag stays up until the status has been read again. load()
        // keeps its own failure in m_loadError, so a failed read is not reported as a failed
        // disconnect.
        co_await load();
        if (!self)
            co_return;
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        Q_EMIT notice(lineDisconnectErrorText(e));
    }
    if (!self)
        co_return;
    m_disconnecting = false;
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_line_connect_controller.cpp"
