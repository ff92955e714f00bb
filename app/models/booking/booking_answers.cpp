/*
 * Converts between typed text, JSON answers and display text, checks them, and strips an answer
 * map down to what is worth sending. The functions keep no state and leave their arguments alone,
 * so a caller must store the returned value. They build on one another: answerCheck() accepts as a
 * number what numberAnswer() turns into one, and toggledOptions() reads the old answer through
 * chosenOptions(), which uses answerText() for list items.
 */
#include "models/booking/booking_answers.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingFormFields", text); }

} // namespace

// ---- Answer values -----------------------------------------------------------------------------

Json numberAnswer(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return Json();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return toJson(text);
    // A point or exponent keeps the answer a double, so "3.0" does not become 3. The integer
    // 9223372036854775808 is one too large for toLongLong() and falls through to the double below.
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E')) {
        bool whole = false;
        const qint64 n = text.toLongLong(&whole);
        if (whole)
            return Json(n);
    }
    return Json(value);
}

QString answerText(const Json &value)
{
    if (value.is_null())
        return QString();
    if (value.is_string())
        return jsonString(value);
    // is_number_integer() is also true for unsigned values, so this test must come first; get<long
    // long>() would show values above 2^63-1 as negative.
    if (value.is_number_unsigned())
        return QString::number(value.get<unsigned long long>());
    if (value.is_number_integer())
        return QString::number(value.get<long long>());
    if (value.is_number_float())
        return QString::number(value.get<double>(), 'g', QLocale::FloatingPointShortest);
    return formValueText(value);
}

std::optional<QString> answerCheck(FormFieldType type, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (type == FormFieldType::email) {
        const bool blank = std::any_of(t.begin(), t.end(), [](QChar c) { return c.isSpace(); });
        const qsizetype at = t.indexOf(u'@');
        const QString domain = t.mid(at + 1);
        bool dotInside = false;
        // The first and last characters are skipped: "b.c" has its dot at index 1 and passes,
        // while ".com" and "com." fail.
        for (qsizetype i = 1; i + 1 < domain.size(); ++i)
            dotInside = dotInside || domain[i] == u'.';
        if (blank || t.count(u'@') != 1 || at < 1 || !dotInside)
            return tr("Email 格式不正確");
    }
    if (type == FormFieldType::number && !numberAnswer(t).is_number())
        return tr("請輸入數字");
    return std::nullopt;
}

std::optional<QString> selectedOption(const QStringList &options, const Json &answer)
{
    if (!answer.is_string())
        return std::nullopt;
    const QString text = jsonString(answer);
    if (!options.contains(text))
        return std::nullopt;
    return text;
}

QStringList chosenOptions(const Json &answer)
{
    QStringList out;
    if (answer.is_array()) {
        for (const Json &item : answer)
            out.append(answerText(item));
    } else if (answer.is_string() && !jsonString(answer).isEmpty()) {
        out.append(jsonString(answer));
    }
    return out;
}

Json toggledOptions(const QStringList &options, const Json &answer, const QString &option, bool selected)
{
    QStringList chosen = chosenOptions(answer);
    if (selected)
        chosen.append(option);
    else
        chosen.removeAll(option);
    Json out = Json::array();
    // Walking the options rather than the chosen texts gives option order, and ticking an option
    // twice adds nothing.
    for (const QString &o : options)
        if (chosen.contains(o))
            out.push_back(toJson(o));
    return out;
}

Json compactFieldValues(const Json &answers)
{
    Json out = Json::object();
    if (!answers.is_object())
        return out;
    // 0 and false are real answers and stay. Non-empty lists are copied as they are, without
    // trimming their items.
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        const Json &value = it.value();
        if (value.is_null() || (value.is_array() && value.empty()))
            continue;
        if (value.is_string()) {
            const QString text = jsonString(value).trimmed();
            if (!text.isEmpty())
                out[it.key()] = toJson(text);
            continue;
        }
        out[it.key()] = value;
    }
    return out;
}

QList<BookingFormField> bookingFieldsShown(const QList<BookingFormField> &questions, const std::optional<Service> &service,
                                           const Json &answers)
{
    QList<BookingFormField> shown = service ? service->formFieldsOf(questions) : questions;
    QSet<QString> keys;
    for (const BookingFormField &f : shown)
        keys.insert(f.key);
    // keys grows with each appended question, so two questions sharing a key add one entry. A key
    // held with a null value still counts as answered.
    for (const BookingFormField &f : questions)
        if (!keys.contains(f.key) && answers.is_object() && answers.contains(f.key.toStdString())) {
            shown.append(f);
            keys.insert(f.key);
        }
    return shown;
}

} // namespace tovalia
