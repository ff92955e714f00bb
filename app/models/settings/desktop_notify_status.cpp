/*
 * Holds the system's last answer about notification permission and turns it into the pill, tone,
 * text and action of the settings block. Every change of state goes through refresh, which runs at
 * construction, on each activation of the application and after a permission request, and then
 * emits changed(). The coroutines may outlive the object while they wait, so they use guarded
 * pointers and test them after resuming.
 */
#include "models/settings/desktop_notify_status.h"

#include "core/native_notifications.h"
#include "core/task_util.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("DesktopNotifyStatus", text); }

} // namespace

DesktopNotifyView desktopNotifyView(const std::optional<QString> &state, bool macOS)
{
    using Action = DesktopNotifyView::Action;
    // Latin words stand between spaces in the Chinese texts; the Chinese word needs none.
    const QString system = macOS ? u" macOS "_s : tr("系統");
    if (!state)
        return {tr("檢查中"), StatusTone::neutral, {}, Action::none};
    if (*state == u"authorized"_s || *state == u"provisional"_s)
        return {tr("已允許"), StatusTone::success,
                tr("新預約、取消改期與轉真人會以%1通知提醒，點通知直接打開該筆預約或對話。").arg(system), Action::none};
    if (*state == u"denied"_s)
        return {tr("已關閉"), StatusTone::danger,
                tr("你先前在%1關閉了本 App 的通知。請到「系統設定 › 通知」開啟，才不會錯過新預約與轉真人。").arg(system),
                Action::openSettings};
    if (*state == u"notDetermined"_s)
        return {tr("尚未允許"), StatusTone::warning, tr("允許後，新預約與轉真人會以%1通知提醒你。").arg(system), Action::allow};
    // Reached by "unsupported", the answer refresh stores without a channel, and by any state text
    // not matched above.
    return {tr("不支援"), StatusTone::neutral, tr("這個版本還沒有桌面通知；新預約與轉真人仍會在 App 內即時提示。"),
            Action::none};
}

DesktopNotifyView desktopNotifyView(const std::optional<QString> &state)
{
#ifdef Q_OS_MACOS
    return desktopNotifyView(state, true);
#else
    return desktopNotifyView(state, false);
#endif
}

DesktopNotifyStatus::DesktopNotifyStatus(NativeNotifications *channel, QObject *parent)
    : QObject(parent), m_channel(channel ? channel : NativeNotifications::instance())
{
    // The user may change the permission in the system's settings: it is read again whenever the
    // console comes back to the front.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            // Only the change to active asks again; leaving the foreground does not.
            if (s == Qt::ApplicationActive)
                startDetached(refresh(), "notification permission read");
        });
    startDetached(refresh(), "notification permission read");
}

DesktopNotifyStatus::~DesktopNotifyStatus() = default;

QCoro::Task<void> DesktopNotifyStatus::refresh()
{
    QPointer<DesktopNotifyStatus> self(this);
    QPointer<NativeNotifications> channel = m_channel;
    // Stands as the answer when there is no channel to ask.
    QString answer = u"unsupported"_s;
    if (channel)
        answer = co_await channel->authorizationStatus();
    // The object may have been destroyed during the wait, and touching m_state would then be
    // invalid.
    if (!self)
        co_return;
    // Stored before the signal, so a slot that calls view() sees the new state. The signal is sent
    // even when the answer is the same.
    m_state = answer;
    Q_EMIT changed();
}

QCoro::Task<void> DesktopNotifyStatus::requestPermission()
{
    QPointer<DesktopNotifyStatus> self(this);
    // Without a channel the request is skipped, but the state is still read below.
    if (QPointer<NativeNotifications> channel = m_channel)
        co_await channel->requestAuthorization();
    if (!self)
        co_return;
    co_await refresh();
}

QCoro::Task<void> DesktopNotifyStatus::openSystemSettings()
{
    if (QPointer<NativeNotifications> channel = m_channel)
        co_await channel->openSystemSettings();
}

} // namespace tovalia

#include "moc_desktop_notify_status.cpp"
