// The booking rules tab's pure half: which keys it owns and when its draft differs from what the
// store holds, the shape of its number fields (reading, checking), the no-show rule's switch and
// the header's summary of the saved rules.
#pragma once

#include "models/booking/booking_models.h"

#include <QString>
#include <optional>

namespace tovalia {

// The settings with every key the rules tab does not own set to a fixed value ("enabled" off, no
// offsets, no reminders, no reminder message, no automatic completion), so that comparing two of
// them compares only the rules of the tab.
BookingSettings normalisedRules(const BookingSettings &settings);
// The draft holds a rule of the tab that the base does not.
bool rulesDiffer(const BookingSettings &draft, const BookingSettings &base);

// A number rule of the tab: its key's accessor, limits and the texts of its field.
enum class RuleNumber { minNotice, maxDaysAhead, hold, pendingExpire, cancelDeadline, noShowLimit };
struct RuleNumberRange {
    qint64 min;
    qint64 max;
};
RuleNumberRange ruleNumberRange(RuleNumber rule);
qint64 ruleNumberValue(const BookingSettings &settings, RuleNumber rule);
BookingSettings withRuleNumber(const BookingSettings &settings, RuleNumber rule, qint64 value);
// The field's text for a settings value: the decimal number; a no-show limit of 0 shows 3, so that
// turning the rule on offers 3.
QString ruleNumberText(const BookingSettings &settings, RuleNumber rule);

// The whole text as a whole number of ASCII digits (no sign, no blanks), or none; never overflows.
std::optional<qint64> parseDigits(const QString &text);
// What a number field says on saving: "請輸入數字" for a text that is no number, "請輸入 min–max"
// for a number out of range, else nothing.
std::optional<QString> numberProblem(const QString &text, qint64 min, qint64 max);

// What turning the no-show switch gives: the limit, and the field's new text when it changes.
struct NoShowSwitch {
    qint64 limit = 0;
    std::optional<QString> fieldText;
};
// On: a field of 1 or more gives that limit; a number below 1 gives 3 and the text "3"; a field
// that is no number gives 3 and keeps its text (so that saving asks for a number). Off: 0, the
// text kept.
NoShowSwitch noShowSwitched(bool on, const QString &fieldText);

// The header pill's text for the saved settings: "線上預約已關閉", "預約自動確認" or "預約需店家確認".
QString rulesStatusText(const BookingSettings &saved);

} // namespace tovalia
