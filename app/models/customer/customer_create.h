// The rules of the create-customer dialog, without a window: what it refuses and the body it sends.
#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

struct NewCustomerInput {
    QString name;
    QString phone;
    QString email;
    QString birthday;
    QString note;
    QStringList tags;
};

// The characters a phone number may hold: digits, "+", "-", "(", ")", blank and "#".
bool isPhoneChar(QChar c);
// Keeps the phone characters of `input` (typed or pasted); the cursor moves with the kept text.
bool keepPhoneCharsOf(QString &input, int &pos);

// Why the input cannot be sent: "請至少填寫姓名或電話" without a name and a phone (blanks count as
// empty), "生日格式：YYYY-MM-DD 或 MM-DD" for a birthday of another form; none when it can.
std::optional<QString> newCustomerError(const NewCustomerInput &input);
// The POST body: "name", "phone", "email", "birthday", "note" trimmed and "tags", in that order,
// each always present.
Json newCustomerBody(const NewCustomerInput &input);

} // namespace tovalia
