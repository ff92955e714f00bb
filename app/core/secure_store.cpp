/*
 * Keeps the token, last email, device id and last status reply as text entries in a
 * SecureKeyStore. Calls that need a single backend operation pass its task on; those with several
 * steps run in coroutines that are handed the backend pointer, which must stay valid until they
 * finish. A status is stored as two entries, the reply and its time, and is returned only when
 * both can be read.
 */
#include "core/secure_store.h"

#include "core/platform_services.h"

#include <QUuid>

namespace tovalia {

using namespace Qt::StringLiterals;
namespace {
// The range of a time value: ±100,000,000 days around the epoch.
constexpr qint64 kMaxTimeMs = 8'640'000'000'000'000LL;
} // namespace

// The store is a member of its owner, which may end while an operation waits for the keychain:
// everything after the first await runs on the backend alone, never on `this`.
QCoro::Task<std::optional<QString>> SecureStore::read(QString key) { return m_backend->read(std::move(key)); }
QCoro::Task<void> SecureStore::write(QString key, QString value) { return m_backend->write(std::move(key), std::move(value)); }
QCoro::Task<void> SecureStore::remove(QString key) { return m_backend->remove(std::move(key)); }

QCoro::Task<std::optional<QString>> SecureStore::token() { return read(QString::fromLatin1(keys::kToken)); }
QCoro::Task<void> SecureStore::setToken(QString token) { return write(QString::fromLatin1(keys::kToken), std::move(token)); }
QCoro::Task<std::optional<QString>> SecureStore::lastEmail() { return read(QString::fromLatin1(keys::kLastEmail)); }
QCoro::Task<void> SecureStore::setLastEmail(QString email) { return write(QString::fromLatin1(keys::kLastEmail), std::move(email)); }

QCoro::Task<QString> SecureStore::deviceId() { return readDeviceId(m_backend); }

QCoro::Task<QString> SecureStore::readDeviceId(SecureKeyStore *backend)
{
    const QString key = QString::fromLatin1(keys::kDeviceId);
    std::optional<QString> id = co_await backend->read(key);
    // An id of fewer than 8 characters counts as none and is replaced. A fresh one has 32
    // hexadecimal digits without braces or dashes, so it passes this test on the next read.
    if (id && id->size() >= 8)
        co_return *id;
    const QString fresh = QUuid::createUuid().toString(QUuid::Id128).toLower();
    // The id is returned only once it is stored; a write that throws ends the call, so no caller
    // uses an id that a later read would not find.
    co_await backend->write(key, fresh);
    co_return fresh;
}

QCoro::Task<std::optional<StoredStatus>> SecureStore::lastStatus() { return readLastStatus(m_backend); }

QCoro::Task<std::optional<StoredStatus>> SecureStore::readLastStatus(SecureKeyStore *backend)
{
    const std::optional<QString> text = co_await backend->read(QString::fromLatin1(keys::kLastStatus));
    const std::optional<QString> at = co_await backend->read(QString::fromLatin1(keys::kCheckedAt));
    if (!text || !at)
        co_return std::nullopt;
    bool ok = false;
    const qint64 ms = at->toLongLong(&ok);
    // The limit is 100,000,000 days of 86,400,000 milliseconds. A time beyond it, or text that is
    // no number, discards the whole record.
    if (!ok || ms < -kMaxTimeMs || ms > kMaxTimeMs)
        co_return std::nullopt;
    std::optional<Json> json = parseJsonObject(text->toUtf8());
    if (!json)
        co_return std::nullopt;
    co_return StoredStatus{QDateTime::fromMSecsSinceEpoch(ms), std::move(*json)};
}

QCoro::Task<void> SecureStore::setLastStatus(Json reply, QDateTime receivedAt)
{
    // Both values are moved into by-value parameters, so the coroutine owns them across its
    // awaits.
    return writeLastStatus(m_backend, std::move(reply), std::move(receivedAt));
}

QCoro::Task<void> SecureStore::writeLastStatus(SecureKeyStore *backend, Json reply, QDateTime receivedAt)
{
    co_await backend->write(QString::fromLatin1(keys::kLastStatus), QString::fromUtf8(dumpJson(reply)));
    co_await backend->write(QString::fromLatin1(keys::kCheckedAt), QString::number(receivedAt.toMSecsSinceEpoch()));
}

QCoro::Task<void> SecureStore::clearSession() { return clearSessionOf(m_backend); }

QCoro::Task<void> SecureStore::clearSessionOf(SecureKeyStore *backend)
{
    // The token goes first, so if a later removal throws, it is already gone. The device id and
    // last email are kept.
    co_await backend->remove(QString::fromLatin1(keys::kToken));
    co_await backend->remove(QString::fromLatin1(keys::kLastStatus));
    co_await backend->remove(QString::fromLatin1(keys::kCheckedAt));
}

} // namespace tovalia
