// The console's keys in secure storage and their semantics.
#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace tovalia {

class SecureKeyStore;

namespace keys {
inline constexpr char kToken[] = "brisel.token";
inline constexpr char kLastEmail[] = "brisel.last_email";
inline constexpr char kDeviceId[] = "brisel.device_id";
inline constexpr char kLastStatus[] = "brisel.last_status";
inline constexpr char kCheckedAt[] = "brisel.checked_at";
inline constexpr char kWorkspaceId[] = "brisel.workspace_id";
inline constexpr char kUiPrefs[] = "brisel.ui_prefs";
} // namespace keys

struct StoredStatus {
    QDateTime checkedAt;
    Json json;
};

class SecureStore {
public:
    explicit SecureStore(SecureKeyStore *backend) : m_backend(backend) {}

    SecureKeyStore *backend() const { return m_backend; }

    QCoro::Task<std::optional<QString>> token();
    QCoro::Task<void> setToken(QString token);
    QCoro::Task<std::optional<QString>> lastEmail();
    QCoro::Task<void> setLastEmail(QString email);
    // 32 lower-case hex digits; made and stored on first use, and again when the stored one is
    // shorter than 8 characters.
    QCoro::Task<QString> deviceId();
    // The last fresh account reply; none when absent or damaged. Read failures pass on.
    QCoro::Task<std::optional<StoredStatus>> lastStatus();
    QCoro::Task<void> setLastStatus(Json reply, QDateTime receivedAt);
    // Deletes token, last status and checked-at, in this order.
    QCoro::Task<void> clearSession();

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<void> write(QString key, QString value);
    QCoro::Task<void> remove(QString key);

private:
    // The multi-step operations, on the backend alone.
    static QCoro::Task<QString> readDeviceId(SecureKeyStore *backend);
    static QCoro::Task<std::optional<StoredStatus>> readLastStatus(SecureKeyStore *backend);
    static QCoro::Task<void> writeLastStatus(SecureKeyStore *backend, Json reply, QDateTime receivedAt);
    static QCoro::Task<void> clearSessionOf(SecureKeyStore *backend);

    SecureKeyStore *m_backend;
};

} // namespace tovalia
