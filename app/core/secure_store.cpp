#include "core/secure_store.h"

#include "core/platform_services.h"

#include <QUuid>

namespace tovalia {

using namespace Qt::StringLiterals;
namespace {
// The range of a time value: ±100,000,000 days around the epoch.
constexpr qint64 kMaxTimeMs = 8'640'000'000'000'000LL;
} // namespace

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) { co_return co_await m_backend->read(key); }
QCoro::Task<void> SecureStore::write(QString key, QString value) { co_await m_backend->write(key, value); }
QCoro::Task<void> SecureStore::remove(QString key) { co_await m_backend->remove(key); }

QCoro::Task<std::optional<QString>> SecureStore::token() { co_return co_await read(QString::fromLatin1(keys::kToken)); }
QCoro::Task<void> SecureStore::setToken(QString token) { co_await write(QString::fromLatin1(keys::kToken), token); }
QCoro::Task<std::optional<QString>> SecureStore::lastEmail() { co_return co_await read(QString::fromLatin1(keys::kLastEmail)); }
QCoro::Task<void> SecureStore::setLastEmail(QString email) { co_await write(QString::fromLatin1(keys::kLastEmail), email); }

QCoro::Task<QString> SecureStore::deviceId()
{
    const QString key = QString::fromLatin1(keys::kDeviceId);
    std::optional<QString> id = co_await read(key);
    if (id && id->size() >= 8)
        co_return *id;
    const QString fresh = QUuid::createUuid().toString(QUuid::Id128).toLower();
    co_await write(key, fresh);
    co_return fresh;
}

QCoro::Task<std::optional<StoredStatus>> SecureStore::lastStatus()
{
    const std::optional<QString> text = co_await read(QString::fromLatin1(keys::kLastStatus));
    const std::optional<QString> at = co_await read(QString::fromLatin1(keys::kCheckedAt));
    if (!text || !at)
        co_return std::nullopt;
    bool ok = false;
    const qint64 ms = at->toLongLong(&ok);
    if (!ok || ms < -kMaxTimeMs || ms > kMaxTimeMs)
        co_return std::nullopt;
    std::optional<Json> json = parseJsonObject(text->toUtf8());
    if (!json)
        co_return std::nullopt;
    co_return StoredStatus{QDateTime::fromMSecsSinceEpoch(ms), std::move(*json)};
}

QCoro::Task<void> SecureStore::setLastStatus(Json reply, QDateTime receivedAt)
{
    co_await write(QString::fromLatin1(keys::kLastStatus), QString::fromUtf8(dumpJson(reply)));
    co_await write(QString::fromLatin1(keys::kCheckedAt), QString::number(receivedAt.toMSecsSinceEpoch()));
}

QCoro::Task<void> SecureStore::clearSession()
{
    co_await remove(QString::fromLatin1(keys::kToken));
    co_await remove(QString::fromLatin1(keys::kLastStatus));
    co_await remove(QString::fromLatin1(keys::kCheckedAt));
}

} // namespace tovalia
