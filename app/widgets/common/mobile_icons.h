// The icons of the phone layout that the kit's set lacks: the four tab icons, outlined and
// filled, and the desktop computer of the "use the desktop" notes. Painted on the kit's 24-unit
// grid in one colour.
#pragma once

#include "models/nav_models.h"

#include <QColor>
#include <optional>

class QPainter;
class QRectF;

namespace tovalia {

enum class MobileIcon {
    today,
    todayFilled,
    forum,
    forumFilled,
    eventNote,
    eventNoteFilled,
    person,
    personFilled,
    desktop,
};

// The phone icon that draws a navigation icon, for the icons of the phone tabs.
std::optional<MobileIcon> mobileIconOf(NavIcon icon);
// The icon of a tab: its selected icon when `selected`.
MobileIcon mobileTabIcon(MobileTab tab, bool selected);

void paintMobileIcon(QPainter &painter, MobileIcon icon, const QRectF &rect, const QColor &color);

} // namespace tovalia
