/*
 * Builds the dated file name and hands it, with the encoded bytes, to writeNewFile, whose result
 * goes back to the caller unchanged.
 */
#include "models/customer/customer_export.h"

using namespace Qt::StringLiterals;

namespace tovalia {

QString customerCsvName(const QDateTime &localNow)
{
    return u"customers-"_s + localNow.toLocalTime().date().toString(u"yyyyMMdd"_s) + u".csv"_s;
}

NewFileResult writeCustomerCsv(const QString &dir, const QString &text, const QDateTime &localNow)
{
    return writeNewFile(dir, customerCsvName(localNow), csvFileBytes(text));
}

} // namespace tovalia
