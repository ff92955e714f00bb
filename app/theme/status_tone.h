// The colours of the status tones in a theme.
#pragma once

#include "models/status_tone.h"
#include "theme/app_theme.h"

#include <QColor>

namespace tovalia {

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
