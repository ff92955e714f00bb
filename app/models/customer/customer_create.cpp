/*
 * Filters phone input while it is typed, checks a new customer's data and builds the request body.
 * newCustomerBody() trims but refuses nothing, so newCustomerError() has to be asked first.
 */
#include "models/customer/customer_create.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tovalia {

bool isPhoneChar(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'(' || c == u')' || c == u' ' || c == u'#';
}

bool keepPhoneCharsOf(QString &input, int &pos)
{
    QString kept;
    // The cursor steps back once for each dropped character in front of it: "a1b2" with the cursor
    // at 3 becomes "12" with the cursor at 1.
    int cursor = pos;
    for (int i = 0; i < input.size(); ++i) {
        if (isPhoneChar(input[i]))
            kept.append(input[i]);
        else if (i < pos)
            --cursor;
    }
    input = kept;
    pos = std::clamp(cursor, 0, int(kept.size()));
    return true;
}

std::optional<QString> newCustomerError(const NewCustomerInput &input)
{
    if (input.name.trimmed().isEmpty() && input.phone.trimmed().isEmpty())
        return QCoreApplication::translate("CreateCustomerDialog", "請至少填寫姓名或電話");
    // The pattern is anchored to the whole text and wants two-digit months and days: "1990-05-20"
    // and "05-20" pass, "5-20" does not.
    static const QRegularExpression birthday(
        QRegularExpression::anchoredPattern(u"(?:[0-9]{4}-)?[0-9]{2}-[0-9]{2}"_s));
    const QString b = input.birthday.trimmed();
    if (!b.isEmpty() && !birthday.match(b).hasMatch())
        return QCoreApplication::translate("CreateCustomerDialog", "生日格式：YYYY-MM-DD 或 MM-DD");
    return std::nullopt;
}

Json newCustomerBody(const NewCustomerInput &input)
{
    Json tags = Json::array();
    for (const QString &t : input.tags)
        tags.push_back(toJson(t));
    Json body = Json::object();
    body["name"] = toJson(input.name.trimmed());
    body["phone"] = toJson(input.phone.trimmed());
    body["email"] = toJson(input.email.trimmed());
    body["birthday"] = toJson(input.birthday.trimmed());
    body["note"] = toJson(input.note.trimmed());
    body["tags"] = std::move(tags);
    return body;
}

} // namespace tovalia
