/*
 * Builds query strings by encoding each name and value separately, then joining them.
 */
#include "core/form_encoding.h"

namespace tovalia {

QByteArray formEncodeComponent(const QString &text)
{
    // Unreserved characters stay; everything else is percent-encoded; blanks become "+".
    QByteArray out = text.toUtf8().toPercentEncoding(QByteArray(" "));
    // A literal "+" is already "%2B" here, so only blanks change: "a b+c" gives "a+b%2Bc".
    out.replace(' ', '+');
    return out;
}

QByteArray formEncode(const QueryPairs &pairs)
{
    QByteArray out;
    for (const auto &[name, value] : pairs) {
        if (!out.isEmpty())
            out += '&';
        out += formEncodeComponent(name);
        out += '=';
        out += formEncodeComponent(value);
    }
    return out;
}

} // namespace tovalia
