/*
 * Turns loosely typed JSON into questions and answers and back, in free functions that keep no
 * mutable state between calls. Settings become a question list in listFromSettings, and
 * customerFieldQuestions adds the stored answers that list does not cover. An edited text becomes
 * a JSON value in customerFieldInput, and setCustomerField then stores it or erases the key.
 * Comparing answers and filling a select both go through customerFieldText, so the text form
 * decides what counts as equal.
 */
#include "models/customer/customer_fields.h"

#include "models/inbox/inbox_models.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// A double holds every integer up to 2^53 exactly, but 2^53 + 1 already rounds to its neighbour,
// so the limit itself is excluded where it is tested.
constexpr qint64 kIntLimit = 1LL << 53;

// An object, or the object a text holds as JSON; else an empty object.
Json objectOf(const Json &v)
{
    if (v.is_object())
        return v;
    if (v.is_string()) {
        const QString text = jsonString(v).trimmed();
        // Only text that opens like a JSON container reaches the parser. "[1]" parses but is no
        // object, so it still ends as the empty object.
        if (text.startsWith(u'{') || text.startsWith(u'[')) {
            const auto parsed = parseJson(text.toUtf8());
            if (parsed && parsed->is_object())
                return *parsed;
        }
    }
    return Json::object();
}

// False, 0 and an empty object count as answers. So does a text of blanks, because nothing is
// trimmed here.
bool isEmptyAnswer(const Json &v)
{
    return v.is_null() || (v.is_string() && jsonString(v).isEmpty()) || (v.is_array() && v.empty());
}

} // namespace

CustomerFormField CustomerFormField::fromJson(const Json &obj)
{
    CustomerFormField f;
    f.key = lenientText(member(obj, "key"));
    const QString label = lenientText(member(obj, "label"));
    f.label = label.isEmpty() ? f.key : label;
    const QString type = lenientText(member(obj, "type"));
    f.type = type.isEmpty() ? u"text"_s : type;
    f.options = lenientTextList(member(obj, "options"));
    f.placeholder = lenientText(member(obj, "placeholder"));
    f.help = lenientText(member(obj, "help"));
    const QString save = lenientText(member(obj, "save_to_customer"));
    // An empty text leaves the optional unset, so "not saved" has a single form when questions are
    // compared.
    if (!save.isEmpty())
        f.saveToCustomer = save;
    return f;
}

CustomerFormField CustomerFormField::standAlone(const QString &key)
{
    CustomerFormField f;
    f.key = key;
    f.label = key;
    f.type = u"text"_s;
    return f;
}

QList<CustomerFormField> listFromSettings(const Json &settings)
{
    // `form` is a named copy so that the reference taken from it below stays valid through the
    // loop.
    const Json form = objectOf(member(settings, "booking_form"));
    const Json &fields = member(form, "fields");
    QList<CustomerFormField> out;
    if (!fields.is_array())
        return out;
    for (const Json &item : fields) {
        // Each item is unwrapped like the form itself, so a question may also arrive as JSON text.
        // An item that is neither ends up without a key and is dropped.
        CustomerFormField f = CustomerFormField::fromJson(objectOf(item));
        if (!f.key.isEmpty())
            out.append(std::move(f));
    }
    return out;
}

QString customerFieldText(const Json &value)
{
    if (value.is_array()) {
        QStringList parts;
        // Elements go through lenientText, not back through this function, so a flag inside a list
        // does not take the "是"/"否" branch.
        for (const Json &item : value)
            if (QString s = lenientText(item); !s.isEmpty())
                parts.append(std::move(s));
        return parts.join(u"、"_s);
    }
    if (value.is_boolean())
        return value.get<bool>() ? QCoreApplication::translate("CustomerFields", "是")
                                 : QCoreApplication::translate("CustomerFields", "否");
    // Decimals keep a fractional digit in their JSON form (2.0), integers have none.
    return lenientText(value);
}

QList<CustomerFormField> customerFieldQuestions(const QList<CustomerFormField> &formFields, const Json &answers)
{
    QList<CustomerFormField> out;
    QSet<QString> keys;
    // A question saved elsewhere, say as "note", does not enter `keys`, so an answer stored under
    // its key still appears below as a stand-alone question.
    for (const CustomerFormField &f : formFields)
        if (f.saveToCustomer == u"field"_s) {
            out.append(f);
            keys.insert(f.key);
        }
    if (answers.is_object())
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            if (!keys.contains(key)) {
                out.append(CustomerFormField::standAlone(key));
                keys.insert(key);
            }
        }
    return out;
}

void setCustomerField(Json &answers, const QString &key, const Json &value)
{
    // A value that is no object starts over as an empty one, since erasing by key throws on other
    // JSON types. Erasing a key that is absent does nothing.
    if (!answers.is_object())
        answers = Json::object();
    const std::string k = key.toStdString();
    if (isEmptyAnswer(value))
        answers.erase(k);
    else
        answers[k] = value;
}

bool customerFieldsDiffer(const Json &a, const Json &b)
{
    const auto differsFrom = [](const Json &from, const Json &other) {
        if (!from.is_object())
            return false;
        for (auto it = from.begin(); it != from.end(); ++it)
            if (customerFieldText(it.value()) != customerFieldText(member(other, it.key().c_str())))
                return true;
        return false;
    };
    // Each walk sees only its own map's keys, so both are needed: from {} against {"a":"x"} the
    // first finds nothing, while the second compares "x" with "" and reports a difference.
    return differsFrom(a, b) || differsFrom(b, a);
}

Json customerFieldInput(const CustomerFormField &question, const QString &trimmedText)
{
    if (question.type != u"number"_s)
        return toJson(trimmedText);
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(u"[+-]?[0-9]+"_s));
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(u"[+-]?([0-9]+\\.[0-9]*|\\.[0-9]+)"_s));
    if (whole.match(trimmedText).hasMatch()) {
        bool ok = false;
        const qint64 n = trimmedText.toLongLong(&ok);
        // An integer outside the limit or too long for qint64 stays text, so no typed digit is
        // lost: "9007199254740993" is stored as those characters.
        if (ok && n > -kIntLimit && n < kIntLimit)
            return n;
        return toJson(trimmedText);
    }
    // "2." and ".5" match and become 2.0 and 0.5. A decimal too large for a double fails the check
    // below and stays text.
    if (decimal.match(trimmedText).hasMatch()) {
        bool ok = false;
        const double d = trimmedText.toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return toJson(trimmedText);
}

QStringList customerSelectEntries(const CustomerFormField &question, const Json &value)
{
    QStringList entries = question.options;
    const QString current = customerFieldText(value);
    if (!current.isEmpty() && !entries.contains(current))
        entries.append(current);
    return entries;
}

QStringList customerMultiselectCurrent(const Json &value)
{
    if (value.is_array()) {
        QStringList out;
        // Unlike customerFieldText, this keeps elements whose text is empty.
        for (const Json &item : value)
            out.append(lenientText(item));
        return out;
    }
    if (value.is_null())
        return {};
    // A lone value becomes a list of one, so it gets a chip, and toggling a chip turns the answer
    // into an array.
    return {customerFieldText(value)};
}

QStringList customerMultiselectChips(const CustomerFormField &question, const QStringList &current)
{
    // `seen` starts with the options and grows with each added entry, so no current entry makes a
    // second chip: options a, b with current c, a, c give a, b, c.
    QStringList chips = question.options;
    QSet<QString> seen(chips.cbegin(), chips.cend());
    for (const QString &entry : current)
        if (!seen.contains(entry)) {
            seen.insert(entry);
            chips.append(entry);
        }
    return chips;
}

Json customerMultiselectToggled(const QStringList &current, const QString &chip, bool selected)
{
    QStringList next = current;
    if (selected)
        next.append(chip);
    else
        next.removeAll(chip);
    // Starts as an array so that deselecting the last chip yields [] and not null.
    Json out = Json::array();
    for (const QString &s : next)
        out.push_back(toJson(s));
    return out;
}

std::optional<QString> customerFieldReseed(const QString &initial, const QString &previousInitial, const QString &shown)
{
    // With previous initial "A" and shown text "Ab", an initial of "A" leaves the typing alone,
    // "Ab" is already shown, and "C" replaces what was typed.
    if (initial != shown && initial != previousInitial)
        return initial;
    return std::nullopt;
}

} // namespace tovalia
