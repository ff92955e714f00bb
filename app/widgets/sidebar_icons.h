// The line icons of the shell's navigation: the groups' and entries' icons of the navigation
// vocabulary, and the icons of the sidebar, the command palette, the Official Account switcher
// and the tab strip. Drawn on a 24-unit grid in one colour, like the kit's icons.
#pragma once

#include "models/nav_models.h"

#include <QColor>
#include <QIcon>
#include <functional>
#include <optional>

namespace tovalia {

enum class ShellIcon {
    search,
    searchOff,
    doubleChevronLeft,
    doubleChevronRight,
    unfold,
    chevronLeft,
    chevronRight,
    person,
    refresh,
    logout,
    storefront,
    group,
    add,
    check,
    addBusiness,
    route,
    layers,
    cloud,
    tab,
    info,
    keyboardReturn,
    swap,
    systemUpdate,
    arrowForward,
};

// Without a colour the icon paints in the theme's onSurfaceVariant of the moment.
QIcon shellIcon(ShellIcon icon, std::optional<QColor> color = std::nullopt);
// Paints in the colour `color` gives whenever it is drawn (so it follows the theme).
QIcon shellIcon(ShellIcon icon, std::function<QColor()> color);
QIcon navIcon(NavIcon icon, std::optional<QColor> color = std::nullopt);

} // namespace tovalia
