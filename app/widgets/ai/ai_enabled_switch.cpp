/*
 * Reads, shows and changes whether the AI answers customers in a workspace. A controller loads and
 * saves the flag through the settings endpoint and publishes what it learns to AiEnabledSync, from
 * which the other controllers take it. Tickets from the scope's settings order keep an overtaken
 * reply from replacing a newer value. A scope object attached to a widget lets the widgets below
 * it find the controller, and the switch shows its state. Loads and saves can outlast the objects
 * that started them, so they check guarded pointers after the wait.
 */
#include "widgets/ai/ai_enabled_switch.h"

#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "theme/app_theme.h"
#include "theme/app_tokens.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/icons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVariant>
#include <memory>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("AiEnabledSwitch", text); }

constexpr char kScopeProperty[] = "tovaliaAiEnabledScope";

// The answer of one confirmation, given once by the dialog's buttons. The dialog owns it, so a
// dialog that goes without an answer (its window closed first) ends the wait with none.
class ConfirmWait : public QObject {
    Q_OBJECT
public:
    void answer(bool ok)
    {
        // Only the first answer counts; a later one is dropped, so the waiter never sees two.
        if (m_answered)
            return;
        m_answered = true;
        // The waiter resumes from the event loop, after the dialog's own closing has run to its end.
        Q_EMIT answered(ok);
    }

Q_SIGNALS:
    void answered(bool ok);

private:
    bool m_answered = false;
};

// Asks before the AI is switched off: true when the confirm button closed the question.
QCoro::Task<bool> confirmAiOff(QWidget *context)
{
    auto *wait = new ConfirmWait;
    QPointer<ConfirmWait> waiter(wait);
    AppDialog *dialog = showAiConfirm(
        context,
        tr("關閉後 AI 不會自動回答顧客，顧客的訊息會留在收件匣等你回覆；歡迎詞、轉真人訊息與預約流程照常運作。"),
        tr("關閉 AI 客服"), lineIcon(Icon::warning), tr("關閉 AI 客服？"),
        [waiter](bool ok) {
            // The wait is destroyed with its dialog, so the callback goes through a guarded
            // pointer.
            if (waiter)
                waiter->answer(ok);
        },
        true);
    // The dialog owns the wait: a dialog that goes without an answer ends it with none.
    wait->setParent(dialog);
    // Resumes with the button's answer, or with no value when the wait is destroyed first. No
    // value counts as a refusal, so closing the window leaves the AI on.
    const std::optional<bool> confirmed = co_await signalOrDestroyed(wait, &ConfirmWait::answered);
    co_return confirmed.value_or(false);
}

// A plain coroutine (no captures to outlive): the controller's save while it lives.
QCoro::Task<void> saveThrough(QPointer<AiEnabledController> controller, bool value)
{
    if (!controller)
        co_return;
    auto saving = controller->save(value);
    co_await saving;
}

} // namespace

// ---- AiEnabledController

AiEnabledController::AiEnabledController(WorkerApi *api, QObject *parent) : QObject(parent), m_api(api)
{
    connect(&AiEnabledSync::instance(), &AiEnabledSync::changed, this, &AiEnabledController::onSync);
}

AiEnabledController::~AiEnabledController() { release(); }

bool AiEnabledController::canEdit() const { return canToggleAi(m_api ? m_api->workspaceController() : nullptr); }

// May run more than once; the destructor calls it too. It cuts the link to the shared sync and
// drops every listener of changed. A request still running may finish afterwards and publish its
// value, but notify then stays silent.
void AiEnabledController::release()
{
    if (m_released)
        return;
    m_released = true;
    disconnect(&AiEnabledSync::instance(), nullptr, this, nullptr);
    disconnect(this, &AiEnabledController::changed, nullptr, nullptr);
}

void AiEnabledController::notify()
{
    if (!m_released)
        Q_EMIT changed();
}

// Only one read runs at a time; a call made during another returns at once. The ticket is taken
// before the request goes out, so that the order can tell whether a write has overtaken the reply.
QCoro::Task<void> AiEnabledController::load()
{
    if (m_loading || !m_api)
        co_return;
    QPointer self(this);
    QPointer<WorkspaceController> ws = m_api->workspaceController();
    // The scope is fixed before the wait, so the result is published for the workspace that was
    // asked about.
    const QString scope = aiScopeOf(ws.data());
    QPointer<SettlingReplyOrder> order = &AiEnabledSync::settingsOrder(scope);
    const ReplyOrder::Ticket ticket = order->read();
    m_loading = true;
    std::optional<Json> reply;
    std::optional<QString> failure;
    try {
        Json r = co_await m_api->get(u"/v1/settings"_s);
        reply = std::move(r);
    } catch (...) {
        // The failure is only kept in a local here, because the controller may be gone by now and
        // its members must not be touched before the check of self.
        failure = aiErrText(std::current_exception());
    }
    // A read sent before a change of the flag (by any holder of the workspace) says nothing now.
    const bool current = reply && order && order->accept(ticket);
    // An accepted reply without a readable flag gives no value: m_enabled then stays as it was,
    // though the error is still cleared.
    const std::optional<bool> value = current ? aiEnabledFromSettings(*reply) : std::nullopt;
    if (!self) {
        // The owner has gone; what the read learnt still reaches the other holders.
        if (value)
            AiEnabledSync::publish(scope, *value);
        co_return;
    }
    if (current) {
        if (value) {
            // Set before publishing, so that this controller's own onSync finds no difference and
            // does not notify a second time.
            m_enabled = value;
            AiEnabledSync::publish(scope, *value);
        }
        m_error.reset();
    } else if (!reply) {
        m_error = failure;
    }
    // Cleared before notify, as a listener that calls load again would otherwise be turned away.
    m_loading = false;
    notify();
    // An overtaken reply has changed neither the flag nor the error, so the read is repeated once
    // the order has settled.
    if (reply && !current && order && !m_released)
        order->whenSettled(this, [this] {
            if (!m_released)
                startDetached(load(), "AI on/off read again");
        });
}

// Sends only the AI flag, as {"ai": {"enabled": value}}. A failed request throws to the awaiting
// caller and leaves m_enabled unchanged.
QCoro::Task<void> AiEnabledController::save(bool value)
{
    QPointer self(this);
    QPointer<WorkspaceController> ws = m_api ? m_api->workspaceController() : nullptr;
    if (!m_api)
        co_return;
    const QString scope = aiScopeOf(ws.data());
    Json ai = Json::object();
    ai["enabled"] = value;
    Json body = Json::object();
    body["ai"] = std::move(ai);
    // Opened before the request is sent, so that reads already under way can be recognised as
    // older than this change.
    SettlingReplyOrder::Write write(&AiEnabledSync::settingsOrder(scope));
    const Json reply = co_await m_api->put(u"/v1/settings"_s, std::move(body));
    if (!write.accept())
        co_return; // a later reply already said more
    // The server's answer wins over the requested value; a reply without the flag is taken as
    // confirming the request.
    const bool saved = aiEnabledFromSettings(reply).value_or(value);
    if (self)
        m_enabled = saved;
    AiEnabledSync::publish(scope, saved);
    if (self)
        notify();
}

// Looks up the value for this controller's own scope, so news about another workspace changes
// nothing here. An m_enabled still unset differs from any known value and is filled in.
void AiEnabledController::onSync()
{
    const auto value = AiEnabledSync::valueFor(aiScopeOf(m_api.data()));
    if (!value || value == m_enabled)
        return;
    m_enabled = value;
    notify();
}

// ---- AiEnabledScope

AiEnabledScope::AiEnabledScope(AiEnabledController *controller, QWidget *area)
    : QObject(area), m_controller(controller)
{
    // The scope is a child of the area that carries the property, so the two go together. The
    // pointer is stored as a QObject and cast back in maybeOf.
    area->setProperty(kScopeProperty, QVariant::fromValue<QObject *>(this));
}

// Walks from the context up to and including its window, and the nearest scope wins. A hit also
// subscribes the context to the controller's changes; without a scope the result is null and the
// refresh callback is dropped.
AiEnabledController *AiEnabledScope::maybeOf(QWidget *context, std::function<void()> refresh)
{
    for (QWidget *w = context; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant v = w->property(kScopeProperty);
        if (!v.isValid())
            continue;
        if (auto *scope = qobject_cast<AiEnabledScope *>(v.value<QObject *>())) {
            scope->depend(context, std::move(refresh));
            return scope->controller();
        }
    }
    return nullptr;
}

// Keeps one subscription per widget, so it can be called repeatedly: a new call replaces the
// earlier connection. The destroyed hook is added only for a widget not yet listed, which keeps
// the hooks from piling up.
void AiEnabledScope::depend(QWidget *context, std::function<void()> refresh)
{
    if (!context || !m_controller)
        return;
    if (auto old = m_dependents.take(context))
        disconnect(old);
    else
        connect(context, &QObject::destroyed, this, [this, context] { m_dependents.remove(context); });
    QPointer<QWidget> target(context);
    // The context is the receiver, so the connection ends with it. Without a refresh callback the
    // widget is simply repainted.
    m_dependents.insert(context, connect(m_controller, &AiEnabledController::changed, context,
                                         [target, refresh = std::move(refresh)] {
                                             if (refresh)
                                                 refresh();
                                             else if (target)
                                                 target->update();
                                         }));
}

QList<QWidget *> aiEnabledHeaderActions(QWidget *context)
{
    AiEnabledController *controller = AiEnabledScope::maybeOf(context);
    if (!controller)
        return {};
    // Created without a parent, so whoever takes the list must give the switch an owner.
    return {new AiEnabledSwitch(controller)};
}

// ---- setAiEnabled

QCoro::Task<bool> setAiEnabled(QWidget *context, bool enabled, std::function<QCoro::Task<void>(bool)> save)
{
    PillSwitchChange change;
    change.confirmOff = confirmAiOff;
    change.save = std::move(save);
    change.failureText = [](std::exception_ptr failure) { return aiErrText(failure); };
    change.snack = [](QWidget *ctx, const QString &message, bool error) {
        showAiSnack(ctx, message, std::nullopt, error);
    };
    change.failedPrefix = tr("無法變更：");
    change.savedOn = tr("已開啟 AI 客服，AI 會自動回答顧客");
    change.savedOff = tr("已關閉 AI 客服，顧客的訊息會留在收件匣");
    return changePillSwitch(context, enabled, std::move(change));
}

// ---- AiEnabledSwitch

AiEnabledSwitch::AiEnabledSwitch(AiEnabledController *controller, QWidget *parent)
    : PillSwitch(tr("AI 客服"), "AI on/off switch", parent), m_controller(controller)
{
    if (controller)
        connect(controller, &AiEnabledController::changed, this, &AiEnabledSwitch::refresh);
    // The signal reports later changes only, so the state already known is applied here.
    refresh();
}

// No value means either that there is no controller or that the flag is not known yet; refresh
// hides the switch in both cases.
std::optional<bool> AiEnabledSwitch::state() const
{
    return m_controller ? m_controller->enabled() : std::nullopt;
}

bool AiEnabledSwitch::mayChange() const { return m_controller && m_controller->canEdit(); }

void AiEnabledSwitch::refresh()
{
    const std::optional<bool> on = state();
    setHidden(!on);
    if (!on)
        return;
    const bool may = mayChange();
    setChecked(*on);
    // Locked without the right to edit and also while a change is running; the tooltip explains
    // only the missing right.
    setEnabled(may && !isBusy());
    if (!may)
        setToolTip(tr("只有可以修改 AI 設定的人（店主、店長）能開關 AI 客服"));
    else if (*on)
        setToolTip(tr("AI 會自動回答顧客；關閉後顧客的訊息會留在收件匣等你回覆"));
    else
        setToolTip(tr("目前 AI 不會自動回答，顧客的訊息會留在收件匣"));
    update();
}

QCoro::Task<bool> AiEnabledSwitch::change(bool value)
{
    QPointer<AiEnabledController> controller = m_controller;
    // Captures the guarded controller and not the switch. saveThrough takes its arguments by
    // value, so the save does not depend on the switch or this lambda staying alive.
    std::function<QCoro::Task<void>(bool)> save = [controller](bool v) { return saveThrough(controller, v); };
    return setAiEnabled(this, value, std::move(save));
}

void AiEnabledSwitch::paintLeadingIcon(QPainter &p, const QRectF &rect, const QColor &ink)
{
    if (isChecked())
        paintIcon(p, navIcon(NavIcon::Stars), rect, ink);
    else
        paintLineIcon(p, Icon::pauseCircle, rect, ink);
}

} // namespace tovalia

#include "ai_enabled_switch.moc"

#include "moc_ai_enabled_switch.cpp"
