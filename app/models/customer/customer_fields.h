// The shop's booking-form questions as the customer side reads them, the text form of a custom
// answer, and the rules of the "自訂欄位" editors: which questions are shown, how an answer is put
// into the edited answers map, when two answer maps count as different, and how the text inputs
// take outside changes. The editors themselves only show what these decide.
#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

struct CustomerFormField {
    QString key;
    // The label when not empty, else the key.
    QString label;
    // The type when not empty, else "text".
    QString type;
    QStringList options;
    QString placeholder;
    QString help;
    // "field", "email", "birthday", "note" or another word; none when not saved to the customer.
    std::optional<QString> saveToCustomer;

    // One question from an object (anything else reads as an empty object).
    static CustomerFormField fromJson(const Json &obj);
    // A one-line text question for a stored answer that no question asks: its key is its label.
    static CustomerFormField standAlone(const QString &key);

    bool operator==(const CustomerFormField &) const = default;
};

// The questions of a settings object (its "booking_form" given as an object or as the JSON text
// of one): the "fields" list in order, questions without a key dropped.
QList<CustomerFormField> listFromSettings(const Json &settings);

// The one text form of an answer: "" for none, a list's non-empty elements joined with "、",
// "是"/"否" for a flag, a decimal with at least one fractional digit (2.0 stays "2.0").
QString customerFieldText(const Json &value);

// The questions the section shows: those saved to the customer as "field", in the settings' order,
// then a stand-alone text question for each key of `answers` (in its order) that none of them has.
QList<CustomerFormField> customerFieldQuestions(const QList<CustomerFormField> &formFields, const Json &answers);

// Puts an answer under `key`: none, an empty text and an empty list remove the key; anything else
// replaces what was there.
void setCustomerField(Json &answers, const QString &key, const Json &value);

// Whether some key of either map has another text form in the other (a missing key reads as the
// empty text, so the number 12 and the text "12" are the same answer).
bool customerFieldsDiffer(const Json &a, const Json &b);

// What a text input stores for its trimmed text: for a "number" question a text that spells an
// integer or a decimal is stored as that number; every other text as text.
Json customerFieldInput(const CustomerFormField &question, const QString &trimmedText);

// The entries of a "select" editor after "（未填）": the options, then the answer's text when it is
// not empty and not an option.
QStringList customerSelectEntries(const CustomerFormField &question, const Json &value);

// The list a "multiselect" answer holds: a list's elements in text form, nothing for none, else
// the one text form of the value.
QStringList customerMultiselectCurrent(const Json &value);
// Its chips: one per option, then one per entry of the current list that is no option.
QStringList customerMultiselectChips(const CustomerFormField &question, const QStringList &current);
// The list after a chip was selected (appended at the end) or deselected (every equal entry
// removed); an empty list removes the answer when set.
Json customerMultiselectToggled(const QStringList &current, const QString &chip, bool selected);

// The text a text input is given when it is shown again with `initial`: `initial` when it differs
// both from what the input holds and from the initial text it was last given; none otherwise (the
// user's typing stays).
std::optional<QString> customerFieldReseed(const QString &initial, const QString &previousInitial,
                                           const QString &shown);

} // namespace tovalia
