// The line icons of canned replies and the composer, painted on the kit's 24-unit grid in one
// colour.
#pragma once

#include <QColor>
#include <QIcon>
#include <functional>
#include <optional>

namespace tovalia {

enum class CannedIcon {
    quickReply,
    editNote,
    addComment,
    pencil,
    trash,
    searchOff,
    lightBulb,
    brokenLink,
    block,
    noteAdd,
    reply,
};

// An icon in `color`, or in the theme's onSurfaceVariant of the moment.
QIcon cannedIcon(CannedIcon icon, std::optional<QColor> color = std::nullopt);
// The same in a colour read from the theme whenever it paints.
QIcon cannedIcon(CannedIcon icon, std::function<QColor()> color);

} // namespace tovalia
