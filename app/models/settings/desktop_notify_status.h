// Whether the system lets the console show desktop notifications, as the settings' desktop
// notification block shows it: the permission state the host last told (read at creation and
// again whenever the application becomes active), the request for the permission and the way to
// the system's own settings. It talks only to the notification channel's library end.
#pragma once

#include "models/status_tone.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace tovalia {

class NativeNotifications;

// What the block shows for a permission state.
struct DesktopNotifyView {
    enum class Action { none, allow, openSettings };
    QString pill;
    StatusTone tone = StatusTone::neutral;
    QString explanation; // empty: none
    Action action = Action::none;
};

// The state's view: none yet "檢查中"; "authorized" and "provisional" "已允許"; "denied" "已關閉"
// with the way to the settings; "notDetermined" "尚未允許" with the request; anything else
// "不支援". The texts that name the system say "macOS" on macOS, "系統" elsewhere.
DesktopNotifyView desktopNotifyView(const std::optional<QString> &state, bool macOS);
// The same on the system the console runs on.
DesktopNotifyView desktopNotifyView(const std::optional<QString> &state);

class DesktopNotifyStatus : public QObject {
    Q_OBJECT
public:
    // `channel` none: the process-wide instance (none there either: "unsupported"). Reads the
    // state at once.
    explicit DesktopNotifyStatus(NativeNotifications *channel = nullptr, QObject *parent = nullptr);
    ~DesktopNotifyStatus() override;

    // The last state the host told; none until the first answer.
    const std::optional<QString> &state() const { return m_state; }
    DesktopNotifyView view() const { return desktopNotifyView(m_state); }

    // Asks the state; every answer that arrives is stored, the last one decides.
    QCoro::Task<void> refresh();
    // Asks for the permission, then reads the state again.
    QCoro::Task<void> requestPermission();
    // Opens the system's notification settings; the state is read again when the console
    // becomes active.
    QCoro::Task<void> openSystemSettings();

Q_SIGNALS:
    void changed();

private:
    QPointer<NativeNotifications> m_channel;
    std::optional<QString> m_state;
};

} // namespace tovalia
