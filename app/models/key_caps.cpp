/*
 * Builds shortcut texts for display; the platform is fixed at compile time but only enters as a
 * default argument, so callers can request either form.
 */
#include "models/key_caps.h"

namespace tovalia {

bool usesMacKeyCaps()
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

QString shortcutModifierKey(bool mac) { return mac ? QStringLiteral("⌘") : QStringLiteral("Ctrl"); }

QString shortcutComboText(const QString &key, bool mac)
{
    return mac ? QStringLiteral("⌘") + key : QStringLiteral("Ctrl+") + key;
}

QString altComboText(const QString &key, bool mac)
{
    return mac ? QStringLiteral("⌥") + key : QStringLiteral("Alt+") + key;
}

} // namespace tovalia
