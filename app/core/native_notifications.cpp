/*
 * Converts notification records between feed JSON, click payloads and the arguments of the host's
 * "show" call, and carries calls and clicks over the method channel. A record read from JSON goes
 * out through showArguments; a click comes back as onTap, is re-emitted as a signal, and
 * fromPayload can rebuild the record from it. Calls on a missing channel do nothing or give a
 * negative answer, so callers need not check for one.
 */
#include "core/native_notifications.h"

#include "core/platform_services.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "core/workspace_models.h"

#include <QCoreApplication>
#include <QHashFunctions>

namespace tovalia {
namespace {

using namespace Qt::StringLiterals;

NativeNotifications *g_instance = nullptr;

constexpr UiText uiText{"AppNotification"};

} // namespace

// ---- AppNotification ----

QString notificationText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Dispatches on the exact stored type instead of letting QVariant convert, so a bool, a list or an
// invalid value gives 0. Text is parsed as JSON first, which puts it under the same readInt rule
// as the feed's own fields.
qint64 notificationInt(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return readInt(toJson(value.toString())).value_or(0);
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // The upper half of the unsigned range does not fit qint64, so the value goes through
        // readInt instead of a plain cast; what readInt turns down becomes 0.
        return readInt(Json(value.toULongLong())).value_or(0);
    case QMetaType::Double:
    case QMetaType::Float:
        return readInt(Json(value.toDouble())).value_or(0);
    default:
        return 0;
    }
}

// A title of nothing but spaces counts as missing. The types are compared whole, so an unlisted
// one such as "booking_x" gets the general title although isBooking() is true for it.
QString AppNotification::displayTitle() const
{
    const QString trimmed = title.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (type == u"booking_new"_s)
        return uiText("📅 新預約");
    if (type == u"booking_cancel"_s)
        return uiText("❌ 預約取消");
    if (type == u"booking_reschedule"_s)
        return uiText("🔁 預約改期");
    if (type == u"handoff"_s)
        return uiText("🔔 顧客要找真人客服");
    if (type == u"ai_alert"_s)
        return uiText("⚠️ AI 客服異常");
    return u"Tovalia"_s;
}

QString AppNotification::toString() const
{
    return u"AppNotification(%1, %2, ref=%3)"_s.arg(id).arg(type).arg(refId);
}

AppNotification AppNotification::fromJson(const Json &obj)
{
    AppNotification n;
    n.id = readInt(member(obj, "id")).value_or(0);
    n.type = jsonString(member(obj, "type"));
    n.refId = readInt(member(obj, "ref_id")).value_or(0);
    n.title = jsonString(member(obj, "title"));
    n.body = jsonString(member(obj, "body"));
    // A bad time must not cost the whole notification: the exception is caught here and the other
    // fields, already read, are kept.
    try {
        n.createdAt = readTimestamp(member(obj, "created_at"), "created_at");
    } catch (const RecordFormatError &) {
        n.createdAt.reset(); // a number beyond any date reads as no time
    }
    return n;
}

Json AppNotification::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["type"] = type.toStdString();
    j["ref_id"] = refId;
    j["title"] = title.toStdString();
    j["body"] = body.toStdString();
    // Whole seconds since the epoch, so milliseconds are lost; a missing time is written as null.
    j["created_at"] = createdAt ? Json(createdAt->toSecsSinceEpoch()) : Json(nullptr);
    return j;
}

// createdAt stays unset, since showArguments puts no time into the payload.
AppNotification AppNotification::fromPayload(const QVariantMap &payload)
{
    AppNotification n;
    n.id = notificationInt(payload.value(u"id"_s));
    n.type = notificationText(payload.value(u"type"_s));
    n.refId = notificationInt(payload.value(u"ref_id"_s));
    n.title = notificationText(payload.value(u"title"_s));
    n.body = notificationText(payload.value(u"body"_s));
    return n;
}

// Hashes the id alone because equality compares the id alone; equal records must hash alike in
// QSet and QHash.
size_t qHash(const AppNotification &n, size_t seed) { return ::qHash(n.id, seed); }

// ---- NativeNotifications ----

NativeNotifications::NativeNotifications(MethodChannel *channel, QObject *parent)
    : QObject(parent), m_channel(channel)
{
    if (!g_instance)
        g_instance = this;
    if (channel)
        connect(channel, &MethodChannel::hostCall, this, &NativeNotifications::onHostCall);
}

NativeNotifications::~NativeNotifications()
{
    // Only the registered instance clears the pointer, so destroying a later one leaves the first
    // reachable.
    if (g_instance == this)
        g_instance = nullptr;
}

NativeNotifications *NativeNotifications::instance() { return g_instance; }

void NativeNotifications::onHostCall(const QString &method, const QVariantMap &args)
{
    if (method == u"onTap"_s)
        Q_EMIT tapped(args);
}

void NativeNotifications::sendReady()
{
    if (m_readySent || !m_channel)
        return;
    // Set before the call goes out, so a second caller does nothing even while the host has yet to
    // answer. Without a channel the flag stays false.
    m_readySent = true;
    startDetached(
        [](QPointer<MethodChannel> channel) -> QCoro::Task<void> {
            if (channel)
                co_await channel->invoke(u"ready"_s);
        }(m_channel),
        "NativeNotifications.ready");
}

QCoro::Task<bool> NativeNotifications::requestAuthorization()
{
    if (!m_channel)
        co_return false;
    const QVariant answer = co_await m_channel->invoke(u"requestAuthorization"_s);
    // Only a real bool counts as consent; an empty answer or the text "true" gives false.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<QString> NativeNotifications::authorizationStatus()
{
    if (!m_channel)
        co_return u"unsupported"_s;
    const QVariant answer = co_await m_channel->invoke(u"authorizationStatus"_s);
    if (answer.typeId() != QMetaType::QString)
        co_return u"unsupported"_s;
    co_return answer.toString();
}

QVariantMap NativeNotifications::showArguments(const AppNotification &n)
{
    // Whatever is neither a handoff nor an AI alert falls under "booking". The match is exact, so
    // a type "oa:handoff" lands there too.
    const QString thread = n.isHandoff() ? u"handoff"_s : n.isAiAlert() ? u"ai_alert"_s : u"booking"_s;
    return QVariantMap{{u"id"_s, n.id},
                       {u"type"_s, n.type},
                       {u"ref_id"_s, n.refId},
                       {u"title"_s, n.displayTitle()},
                       {u"body"_s, n.body},
                       {u"thread"_s, thread}};
}

// Takes the record by value so that the coroutine owns its copy; showDetached passes a reference
// that may be gone before the host answers.
QCoro::Task<void> NativeNotifications::show(AppNotification notification)
{
    if (!m_channel)
        co_return;
    const QVariantMap args = showArguments(notification);
    co_await m_channel->invoke(u"show"_s, args);
}

QCoro::Task<void> NativeNotifications::openSystemSettings()
{
    if (!m_channel)
        co_return;
    co_await m_channel->invoke(u"openSettings"_s);
}

void NativeNotifications::showDetached(const AppNotification &notification)
{
    startDetached(show(notification), "NativeNotifications.show");
}

} // namespace tovalia

#include "moc_native_notifications.cpp"
