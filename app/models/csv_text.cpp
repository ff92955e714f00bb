/*
 * Strips the leading byte-order marks and puts back exactly one, so text arriving with none, one
 * or several gives the same bytes.
 */
#include "models/csv_text.h"

namespace tovalia {

namespace {
constexpr QChar kByteOrderMark(0xFEFF);
} // namespace

QString withoutByteOrderMark(const QString &text)
{
    qsizetype marks = 0;
    while (marks < text.size() && text[marks] == kByteOrderMark)
        ++marks;
    return text.mid(marks);
}

QByteArray csvFileBytes(const QString &text) { return (kByteOrderMark + withoutByteOrderMark(text)).toUtf8(); }

} // namespace tovalia
