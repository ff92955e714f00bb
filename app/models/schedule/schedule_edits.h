// The decisions of the schedule editor and its two dialogs that need no widget: reading and
// checking a typed time range, the copy-days quick choices, the suggestions for a new range, a
// day switched on, a new rule set or special day, the templates, the period and overlap texts, and
// what the month preview says about a day.
#pragma once

#include "models/booking/schedule_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

// ---- Typing a time of day ---------------------------------------------------------------------

// At most this many characters in a time field.
inline constexpr int kHmEntryLength = 5;
// The digits and ":" of `text`, at most five of them.
QString filterHmEntry(const QString &text);
// The typing aid: four digits without ":" become "HH:MM" (0930 → 09:30); anything else stays.
QString hmTyping(const QString &text);
// A field's time: trimmed; three or four digits alone take ":" before the last two (930 → 9:30);
// then "H:MM" or "HH:MM" with hours ≤ 23 and minutes ≤ 59. None for anything else (24:00 too).
std::optional<int> readHmEntry(const QString &text);
// The entry's first problem: a start or end that does not read, an end not after the start, or
// an overlap (touching allowed) with one of `others`. None when it can be taken.
std::optional<QString> timeRangeProblem(const QString &startText, const QString &endText,
                                        const QList<TimeRange> &others);
// A problem is shown after the first attempt to confirm, or while both fields hold at least four
// characters.
bool timeRangeProblemShown(bool attempted, const QString &startText, const QString &endText);
// What a time field shows first for `minutes`: kept within 00:00 … 23:59.
QString hmEntryText(int minutes);
// The range "刪除這段" answers with.
inline constexpr TimeRange kDeleteRangeMarker{-1, -1};

// ---- Copying a day ---------------------------------------------------------------------------

enum class CopyDaysQuick { weekdays, weekend, all, none };
// The selection a quick button makes for the source day `source`: never the source itself.
QList<int> copyDaysQuick(CopyDaysQuick which, int source);
// "套用" with nothing chosen, else "套用到 N 天".
QString copyDaysConfirmLabel(qsizetype chosen);
// "已套用到 週四、週二": the targets in the order given.
QString copiedToText(const QList<int> &targets);

// ---- Editing the weekly sets -------------------------------------------------------------------

// The range "再加一段" offers: an hour after the latest end (at most 23:00), two hours long
// (at least five minutes, ending by 23:55); 10:00–18:00 for an empty day.
TimeRange suggestRange(const QList<TimeRange> &ranges);
// The ranges a day switched on without remembered ones takes: those of the nearest earlier
// weekday that has any (Tuesday looks at Monday, Sunday, Saturday …), else 10:00–18:00.
QList<TimeRange> rangesForSwitchOn(const ScheduleRuleSet &set, int dow);
// The set "新增週期規則" appends: with none yet, Monday to Friday 10:00–18:00 for ever; else the
// first set's days, valid from today to today + 30.
ScheduleRuleSet newRuleSet(const ScheduleDraft &draft, const QDateTime &today);

enum class ScheduleTemplate { weekday, everyday, split, clear };
// Empties the seven days, then fills the template's; the period stays.
void applyTemplate(ScheduleRuleSet &set, ScheduleTemplate which);

// The numbers (from 1) of the other bounded sets whose periods overlap the bounded set `index`.
QList<int> overlappingSets(const ScheduleDraft &draft, qsizetype index);
// The one warning of the set `index`: its end before its start, else the overlap with other
// bounded sets. None without either.
std::optional<QString> ruleSetWarning(const ScheduleDraft &draft, qsizetype index);
// "不限期間（長期有效）", or "2026/07/01（三） – 不限" and the like.
QString periodText(const ScheduleRuleSet &set);
// The set ended before `today`.
bool ruleSetExpired(const ScheduleRuleSet &set, const QDateTime &today);
// Indices of the ranges to outline when the day has a problem: every invalid range and every
// range overlapping its predecessor in start order, with that predecessor.
QList<qsizetype> rangesWithIssue(const QList<TimeRange> &ranges);

// ---- Special days and the preview ----------------------------------------------------------

// The special day "新增特別日" adds on `date`: closed when the day has opening ranges, else open
// 10:00–18:00.
ScheduleOverride newSpecialDay(const ScheduleDraft &draft, const QDateTime &date);
// Removes every special day on `date`, adds `day`, and keeps the list in date order.
void replaceSpecialDay(ScheduleDraft &draft, const ScheduleOverride &day);
void removeSpecialDays(ScheduleDraft &draft, const QDateTime &date);
void sortSpecialDays(ScheduleDraft &draft);
// The preview's text for a day of `kind` with `ranges`; `followed` marks a day taken from the
// schedule an empty one follows (the shop's hours).
QString dayKindText(DayScheduleKind kind, const QList<TimeRange> &ranges, bool followed = false);

// How the preview shows a day. An owner without a schedule of its own (a resource) is open when
// the shop is: while `draft` is empty and `followed` (the shop's hours) is given, the day is
// resolved by `followed` and marked as followed.
struct PreviewDay {
    DayScheduleKind kind = DayScheduleKind::none;
    QList<TimeRange> ranges;
    bool followed = false;
};
// Whether the preview follows `followed` rather than `draft`.
bool previewFollows(const ScheduleDraft &draft, const ScheduleDraft *followed);
PreviewDay previewDay(const ScheduleDraft &draft, const ScheduleDraft *followed, const QDateTime &date);
// Days of the month of `month` whose previewed ranges are not empty.
int openDaysInMonth(const ScheduleDraft &draft, const QDateTime &month, const ScheduleDraft *followed = nullptr);
// The preview's summary line.
QString previewSummary(const ScheduleDraft &draft, const QDateTime &month, bool emptyMeansUnrestricted,
                       const ScheduleDraft *followed = nullptr);

} // namespace tovalia
