// The six status tones of pills, callouts and tags, and their colours in a theme.
#pragma once

#include "theme/app_theme.h"

#include <QColor>

namespace tovalia {

enum class StatusTone { neutral, brand, success, warning, danger, info };

struct ToneColors {
    QColor foreground;
    QColor background;
};

ToneColors toneColors(const AppTheme &theme, StatusTone tone);
QColor toneSolid(const AppTheme &theme, StatusTone tone);
// The same in the theme now in force.
ToneColors toneColors(StatusTone tone);
QColor toneSolid(StatusTone tone);

} // namespace tovalia
