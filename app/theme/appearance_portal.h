// The desktop's light or dark preference from the freedesktop settings portal
// ("org.freedesktop.appearance" "color-scheme": 0 no preference, 1 dark, 2 light).
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

namespace tovalia {

class AppearancePortal : public QObject {
    Q_OBJECT
public:
    static constexpr int kUnknown = -1;
    static constexpr int kNoPreference = 0;
    static constexpr int kPreferDark = 1;
    static constexpr int kPreferLight = 2;

    // Reads the setting once (asynchronously) and follows its changes on `bus`. Without a
    // connected bus, or without the portal, the scheme stays unknown.
    explicit AppearancePortal(const QDBusConnection &bus, QObject *parent = nullptr);

    int colorScheme() const { return m_scheme; }
    bool hasAnswered() const { return m_answered; }

    // A D-Bus value (possibly nested in variants, as older portals send it) as a scheme.
    static int schemeFromValue(const QVariant &value);

Q_SIGNALS:
    // `initial` marks the answer to the first read.
    void colorSchemeChanged(int scheme, bool initial);

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void setScheme(int scheme, bool initial);

    QDBusConnection m_bus;
    int m_scheme = kUnknown;
    bool m_answered = false;
};

} // namespace tovalia
