#include "models/customer/customer_export.h"

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr QChar kMark(0xFEFF);

} // namespace

QString customerCsvName(const QDateTime &localNow)
{
    return u"customers-"_s + localNow.toLocalTime().date().toString(u"yyyyMMdd"_s) + u".csv"_s;
}

QString customerCsvWithoutMark(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == kMark)
        ++start;
    return text.mid(start);
}

QByteArray customerCsvBytes(const QString &text)
{
    return (QString(kMark) + customerCsvWithoutMark(text)).toUtf8();
}

NewFileResult writeCustomerCsv(const QString &dir, const QString &text, const QDateTime &localNow)
{
    return writeNewFile(dir, customerCsvName(localNow), customerCsvBytes(text));
}

} // namespace tovalia
