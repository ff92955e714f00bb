/*
 * Supplies one shared, fixed list of colours, built on the first call.
 */
#include "theme/resource_palette.h"

namespace tovalia {

const QList<QColor> &resourcePalette()
{
    // The order matters to callers that pick by index, so reordering would recolour their
    // resources.
    static const QList<QColor> palette = {
        QColor::fromRgba(0xFF06A94D), QColor::fromRgba(0xFF2F6FDE), QColor::fromRgba(0xFFE8590C),
        QColor::fromRgba(0xFFC2255C), QColor::fromRgba(0xFF7048E8), QColor::fromRgba(0xFF0B7285),
        QColor::fromRgba(0xFFF2A900), QColor::fromRgba(0xFF5C940D), QColor::fromRgba(0xFF868E96),
        QColor::fromRgba(0xFFA61E4D),
    };
    return palette;
}

} // namespace tovalia
