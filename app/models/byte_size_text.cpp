/*
 * Formats a byte count by testing it against each unit's limit in turn.
 */
#include "models/byte_size_text.h"

namespace tovalia {

QString byteSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024) {
        const double kb = double(bytes) / 1024.0;
        // So 1,536 gives "1.5 KB" and 20,480 gives "20 KB".
        return QString::number(kb, 'f', bytes < 10240 ? 1 : 0) + QStringLiteral(" KB");
    }
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

} // namespace tovalia
