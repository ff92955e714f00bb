/*
 * Follows the desktop's light or dark preference over D-Bus. The constructor subscribes to changes
 * and then sends one asynchronous read; both answers are decoded by schemeFromValue() and meet in
 * setScheme(), which stores the value and announces it.
 */
#include "theme/appearance_portal.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tovalia {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
} // namespace

AppearancePortal::AppearancePortal(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    // The scheme stays unknown and hasAnswered() stays false, as no request is sent.
    if (!m_bus.isConnected())
        return;
    // The signal's "v" argument is taken from the message itself: a slot typed with QDBusVariant is
    // refused by some Qt versions, and the subscription then fails without a word.
    if (!m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QDBusMessage))))
        qWarning("The desktop's light and dark setting cannot be followed: %s",
                 qPrintable(m_bus.lastError().message()));
    // Sent after subscribing, so that a change made while the read is under way is not missed.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // The call gives up after 3000 ms, which then arrives as an error. The watcher is a child of
    // this object and goes with it.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            // No portal, or no such setting: the palette decides.
            m_answered = true;
            return;
        }
        setScheme(schemeFromValue(reply.value().variant()), true);
    });
}

int AppearancePortal::schemeFromValue(const QVariant &value)
{
    QVariant v = value;
    // Unwraps at most four layers, which bounds the work on a deeply nested value.
    for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        v = qvariant_cast<QDBusVariant>(v).variant();
    bool ok = false;
    const uint scheme = v.toUInt(&ok);
    // Text that is no number, or a number such as 3, counts as no preference.
    if (!ok || scheme > 2)
        return kNoPreference;
    return int(scheme);
}

void AppearancePortal::onSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> args = message.arguments();
    // The signal reports other settings as well. The size is checked first because three arguments
    // are read.
    if (args.size() < 3 || args[0].toString() != kNamespace || args[1].toString() != kKey)
        return;
    setScheme(schemeFromValue(args[2]), false);
}

void AppearancePortal::setScheme(int scheme, bool initial)
{
    const bool firstAnswer = !m_answered;
    // Both fields are set before the signal goes out, so a listener that asks this object sees the
    // new state. A repeated value is dropped.
    m_answered = true;
    if (scheme == m_scheme && !firstAnswer)
        return;
    m_scheme = scheme;
    Q_EMIT colorSchemeChanged(scheme, initial);
}

} // namespace tovalia

#include "moc_appearance_portal.cpp"
