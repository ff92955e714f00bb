#pragma once

#include <QString>

namespace tovalia {

// Compares dotted version texts by their first three numeric parts. The result is the difference
// at the first position that differs (a − b), 0 when equal; every non-digit in a part is ignored.
int compareVersions(const QString &a, const QString &b);

} // namespace tovalia
