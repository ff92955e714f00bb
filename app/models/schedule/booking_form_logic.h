// The booking form's pure half: the limits of the question list and of a question's options, when
// an edited list differs from the saved one, the move of a dragged row, the adding of options from
// one input, the key field's characters, the services offered to the preview, and how the LINE
// conversation phrases and answers each question.
#pragma once

#include "models/booking/booking_models.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tovalia {

namespace bookingform {
inline constexpr int kMaxFields = 15;
inline constexpr int kMaxOptions = 20;
inline constexpr int kMaxLabel = 40;
inline constexpr int kMaxKey = 31;
inline constexpr int kMaxPlaceholder = 60;
inline constexpr int kMaxHelp = 100;
inline constexpr int kMaxOption = 40;
inline constexpr int kShownProblems = 4;
inline constexpr int kQuickReplyOptions = 6;
} // namespace bookingform

// The ordered-JSON text of the list of each question's wire form: the order of the questions
// counts, the options of a question that takes none do not.
QString bookingFormSignature(const QList<BookingFormField> &fields);
bool bookingFormDiffers(const QList<BookingFormField> &draft, const QList<BookingFormField> &base);

// A list item moved: taken out at `from` and put in at `to`, an index into the list before the
// move (0 to size), reduced by one when the item moves down. Out-of-range indices change nothing.
template <typename T>
QList<T> movedItem(QList<T> list, qsizetype from, qsizetype to)
{
    if (from < 0 || from >= list.size() || to < 0 || to > list.size())
        return list;
    if (to > from)
        --to;
    T item = list.takeAt(from);
    list.insert(to, std::move(item));
    return list;
}

// Whether the question's type takes options (select, multiselect).
bool takesOptions(FormFieldType type);
// Whether the placeholder field is open for the type (not for select, multiselect and date).
bool takesPlaceholder(FormFieldType type);

// The options after the input of the options editor is added: split at line breaks, ",", "，"
// and "、", trimmed, empty pieces dropped; a piece already held is skipped, and adding stops at
// `bookingform::kMaxOptions` options.
struct OptionsAdded {
    QStringList options;
    bool consumed = false; // something usable was in the input: the input is cleared
    bool full = false;     // a piece was left out because the list was full
};
OptionsAdded addOptions(const QStringList &options, const QString &input);

// The text with every character outside a–z, 0–9 and "_" dropped.
QString keyCharactersOnly(const QString &text);

// The keys of the list that occur twice or more.
QStringList repeatedKeys(const QList<BookingFormField> &fields);

// The dropdown text of a destination: "不存（只記在這筆預約）", the label, or
// "顧客自訂欄位「…」" with the trimmed question label (or "問題名稱" when blank).
QString saveToCustomerChoiceText(SaveToCustomer target, const QString &label);
// The pill of a question row for a destination other than none ("存到顧客 Email" …), else empty.
QString saveToCustomerPill(SaveToCustomer target);
// The details line of a question row: the type's label, the option count for the select types,
// and the key, joined by "・".
QString formFieldDetails(const BookingFormField &field);

// The name of a service in the preview's dropdown: "（自選 N 項）" or "（不詢問）" after the name
// when it lists its questions, the name alone when it asks them all.
QString previewServiceLabel(const Service &service);

// ---- The LINE conversation ------------------------------------------------------------------

// The bot's message for one question, lines joined by "\n".
QString lineQuestionText(const BookingFormField &field);
// The quick-reply buttons under the question, in order; empty when the row is not shown.
QStringList lineQuickReplies(const BookingFormField &field);
// The customer's sample answer.
QString sampleAnswer(const BookingFormField &field);
// The sample customer of the preview.
QString sampleCustomerName();
QString sampleCustomerPhone();

} // namespace tovalia
