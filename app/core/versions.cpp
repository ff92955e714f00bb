/*
 * Compares versions as numbers, part by part.
 */
#include "core/versions.h"

#include <QStringList>

namespace tovalia {
namespace {

int versionPart(const QStringList &parts, int index)
{
    // A missing part counts as 0, so "1.2" equals "1.2.0".
    if (index >= parts.size())
        return 0;
    QString digits;
    // The digits of a part are joined: "3-rc1" reads as 31.
    for (QChar c : parts.at(index))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // No digits, or a number too large for int, gives 0.
    return ok ? n : 0;
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        const int x = versionPart(pa, i);
        const int y = versionPart(pb, i);
        if (x != y)
            return x - y;
    }
    return 0;
}

} // namespace tovalia
