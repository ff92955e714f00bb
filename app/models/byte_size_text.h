// The size of a file for people: "N B", kilobytes or megabytes (1,024 bytes to the kilobyte).
#pragma once

#include <QString>

namespace tovalia {

// Under 1,024 bytes "N B"; up to 1,048,575 the kilobytes with one decimal below 10,240 bytes and
// none from there on, then " KB"; larger, the megabytes with one decimal, then " MB".
QString byteSizeText(qint64 bytes);

} // namespace tovalia
