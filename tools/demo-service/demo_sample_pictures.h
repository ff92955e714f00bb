// Pictures to try the rich-menu background dialog with, written into a folder the demo names on
// start: a photo larger than a page, a PNG that already fits, a large JPEG of the page's size, a
// square PNG with transparent edges and a WebP.
#pragma once

#include <QString>
#include <QStringList>

namespace tovalia::demo {

// Writes the pictures into `folder` (made when missing; pictures already there are kept) and gives
// the names written or found; none when the folder cannot be made.
QStringList writeSamplePictures(const QString &folder);

} // namespace tovalia::demo
