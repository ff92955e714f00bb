// The text of keyboard shortcuts. Key caps name the command key ⌘ on macOS and Ctrl elsewhere;
// the shortcuts themselves bind both.
#pragma once

#include <QString>

namespace tovalia {

// Whether key caps show the macOS symbols (⌘) on this platform.
bool usesMacKeyCaps();
// The command key's cap: "⌘" on macOS, "Ctrl" elsewhere.
QString shortcutModifierKey(bool mac = usesMacKeyCaps());
// A shortcut as one text: "⌘K" on macOS, "Ctrl+K" elsewhere.
QString shortcutComboText(const QString &key, bool mac = usesMacKeyCaps());
// A shortcut with the option key: "⌥↑" on macOS, "Alt+↑" elsewhere.
QString altComboText(const QString &key, bool mac = usesMacKeyCaps());

} // namespace tovalia
