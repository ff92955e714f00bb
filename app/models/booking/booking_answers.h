// A booking's answers to the shop's own booking questions: the value rules and checks of each
// question type and the cleaning of an answer map before it is sent.
//
// An answer map is a JSON object, question key → value, that keeps its members' order end to end.
#pragma once

#include "core/json.h"
#include "models/booking/booking_models.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

// ---- Answer values -----------------------------------------------------------------------------

// The answer a number input holds for the typed text: none (null) when it is empty after
// trimming; a JSON integer for a text without a point or exponent that fits in 64 bits; a double
// for any other finite number; else the trimmed text (a number too large to be finite included).
Json numberAnswer(const QString &typed);
// The text an input shows for an answer: "" for none, the text itself, a number in its shortest
// round-trip form ("3.25", "7").
QString answerText(const Json &value);
// The check of a text-like input (email, number) on its trimmed text; none when it passes, and
// always for an empty text.
std::optional<QString> answerCheck(FormFieldType type, const QString &text);
// The option a drop-down shows for the answer: the answer when it is a text among the options.
std::optional<QString> selectedOption(const QStringList &options, const Json &answer);
// The items of a multiselect answer as texts: a list's items, or a non-empty text as one item.
QStringList chosenOptions(const Json &answer);
// The multiselect answer after `option` was selected or not: the selected options in option
// order; items that are no options drop out.
Json toggledOptions(const QStringList &options, const Json &answer, const QString &option, bool selected);
// A new map without empty answers (none, a text that is blank, an empty list), texts trimmed, in
// the given order.
Json compactFieldValues(const Json &answers);
// The questions the answers dialog shows: those the booking's service asks (all when the service
// is gone), then every other question whose key the answers hold, in question order.
QList<BookingFormField> bookingFieldsShown(const QList<BookingFormField> &questions, const std::optional<Service> &service,
                                           const Json &answers);
} // namespace tovalia
