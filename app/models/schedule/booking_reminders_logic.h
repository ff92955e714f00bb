// The reminders and review invitations tab's pure half: the reminder moments offered and how a
// chip changes them, when the tab's drafts differ from the store, the checks run on saving, and
// the texts that follow the draft.
#pragma once

#include "models/booking/booking_models.h"

#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

namespace reminders {
inline constexpr int kMaxMessage = 300;     // both messages; also the limit of a variable insertion
inline constexpr qint64 kMaxAutoComplete = 720;
inline constexpr qint64 kMaxDelay = 168;
inline constexpr qint64 kAutoCompleteOffer = 24; // what turning automatic completion on offers
} // namespace reminders

// The fixed moments 1, 2, 3, 6, 12, 24, 48 and 72 hours, with any other held in `hours`, once
// each, ascending.
QList<qint64> reminderHourChoices(const QList<qint64> &hours);
// "30 小時", "2 天": days for a positive multiple of 24, else hours.
QString reminderHoursLabel(qint64 hours);
// "前 2 天".
QString reminderChipLabel(qint64 hours);
// The list after a chip is selected (the first held element goes when two or more are held) or
// deselected, sorted largest first.
QList<qint64> toggleReminderHour(const QList<qint64> &hours, qint64 value, bool select);
// "在預約開始前 2 天、12 小時以 LINE 提醒顧客（最多兩個）", or the text for no reminder.
QString reminderHoursHelp(const QList<qint64> &hours);

// The booking keys the tab owns as one text: the hours joined with ",", the message and the
// automatic completion, joined with "|". The order of the hours counts.
QString reminderSignature(const BookingSettings &settings);
bool remindersDiffer(const BookingSettings &draftB, const BookingSettings &baseB, const ReviewSettings &draftR,
                     const ReviewSettings &baseR);

// What turning automatic completion gives: the hours, and the field's new text when it changes.
struct AutoCompleteSwitch {
    qint64 hours = 0;
    std::optional<QString> fieldText;
};
// On: a field of 1 or more gives that number; anything else gives 24 and the text "24". Off: 0,
// the text kept.
AutoCompleteSwitch autoCompleteSwitched(bool on, const QString &fieldText);
// The field's text for the stored hours: 24 for 0, so that turning the switch on offers 24.
QString autoCompleteText(qint64 hours);

// An http or https address with a host, read strictly.
bool isWebAddressWithHost(const QString &text);

// The checks run on saving; none when the field is fine.
std::optional<QString> reminderMessageProblem(const QString &text);
std::optional<QString> autoCompleteProblem(bool on, const QString &text);
std::optional<QString> reviewLinkProblem(const QString &text, bool enabled);
std::optional<QString> reviewDelayProblem(const QString &text);
std::optional<QString> inviteMessageProblem(const QString &text, bool enabled);

// The texts that follow the draft.
QString autoCompleteSubtitle(qint64 hours);
QString reminderConfirmNote(bool allowReschedule);
QString reviewFootnote(bool enabled, qint64 delayHours);

} // namespace tovalia
