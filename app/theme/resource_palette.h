// The ten colours that tell booking resources apart when a resource has no colour of its own.
// They carry no meaning beyond that and read well on both themes.
#pragma once

#include <QColor>
#include <QList>

namespace tovalia {

// Entries 0 to 9, fully opaque.
const QList<QColor> &resourcePalette();

} // namespace tovalia
