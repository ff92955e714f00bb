/*
 * Free functions that read typed times, edit a schedule draft and word its preview; they keep no
 * state and work on what the caller passes in. Times are minutes after midnight and weekdays run
 * from 0 (Sunday) to 6. Typed text becomes minutes in readHmEntry, on which timeRangeProblem
 * builds its checks. The editing functions either return a new value or change the given set or
 * draft in place. The preview functions go through previewDay, which picks the schedule that
 * counts and resolves the date with it.
 */
#include "models/schedule/schedule_edits.h"

#include "models/booking/booking_format.h"
#include "models/booking/taipei_time.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ScheduleEdits", text); }

// 600 to 1080. An empty day, a switched-on day with nothing to copy, the first rule set and a new
// special day share it, so they all start from the same hours.
constexpr TimeRange kDefaultRange{10 * 60, 18 * 60};

bool allDigits(const QString &text)
{
    // all_of is true for an empty text, hence the first test. Comparing with '0' and '9' keeps out
    // other Unicode digits, which QChar::isDigit would accept.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

// ---- Typing a time of day ---------------------------------------------------------------------

QString filterHmEntry(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u':')
            out += c;
        // Only kept characters count towards the limit: "a09:305" gives "09:30".
        if (out.size() == kHmEntryLength)
            break;
    }
    return out;
}

QString hmTyping(const QString &text)
{
    // Three digits are left alone here, because "093" may be on its way to "0930"; readHmEntry
    // accepts them once typing is done.
    if (!text.contains(u':') && text.size() == 4 && allDigits(text))
        return text.left(2) + u':' + text.right(2);
    return text;
}

std::optional<int> readHmEntry(const QString &text)
{
    QString t = text.trimmed();
    if ((t.size() == 3 || t.size() == 4) && allDigits(t))
        t = t.left(t.size() - 2) + u':' + t.right(2);
    // The split below reads two parts without counting them, so only text that parseHm accepted
    // may get there.
    if (!parseHm(t))
        return std::nullopt;
    // parseHm adds the minutes to the hours unchecked (12:60 would read as 13:00): check each.
    const QStringList parts = t.split(u':');
    const int hours = parts.at(0).toInt();
    const int minutes = parts.at(1).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

// `others` must not hold the range being edited, which would overlap itself.
std::optional<QString> timeRangeProblem(const QString &startText, const QString &endText,
                                        const QList<TimeRange> &others)
{
    const std::optional<int> start = readHmEntry(startText);
    if (!start)
        return tr("開始時間格式請用 HH:MM（例如 09:30）");
    const std::optional<int> end = readHmEntry(endText);
    if (!end)
        return tr("結束時間格式請用 HH:MM（例如 18:00）");
    // A range cannot run past midnight: 22:00 to 02:00 is 1320 against 120 and is refused, as are
    // equal times.
    if (*start >= *end)
        return tr("結束時間必須晚於開始時間");
    // Both comparisons are strict, so ranges may touch: for 12:00–14:00 beside 10:00–12:00, 600 <
    // 840 holds but 720 < 720 does not.
    for (const TimeRange &other : others)
        if (other.start < *end && *start < other.end)
            return tr("與同一天的 ") + other.label() + tr(" 重疊");
    return std::nullopt;
}

bool timeRangeProblemShown(bool attempted, const QString &startText, const QString &endText)
{
    return attempted || (startText.size() >= 4 && endText.size() >= 4);
}

// A range ending at 1440 shows 23:59, as readHmEntry would refuse 24:00.
QString hmEntryText(int minutes) { return hm(std::clamp(minutes, 0, 1439)); }

// ---- Copying a day ---------------------------------------------------------------------------

QList<int> copyDaysQuick(CopyDaysQuick which, int source)
{
    QList<int> days;
    switch (which) {
    case CopyDaysQuick::weekdays:
        days = {1, 2, 3, 4, 5};
        break;
    case CopyDaysQuick::weekend:
        days = {0, 6};
        break;
    case CopyDaysQuick::all:
        days = {0, 1, 2, 3, 4, 5, 6};
        break;
    case CopyDaysQuick::none:
        break;
    }
    // Copying a day onto itself would be pointless: weekdays with source 3 gives 1, 2, 4, 5.
    days.removeAll(source);
    return days;
}

QString copyDaysConfirmLabel(qsizetype chosen)
{
    return chosen == 0 ? tr("套用") : tr("套用到 ") + QString::number(chosen) + tr(" 天");
}

QString copiedToText(const QList<int> &targets)
{
    QStringList labels;
    for (int dow : targets)
        labels << dowLabel(dow);
    return tr("已套用到 ") + labels.join(u"、"_s);
}

// ---- Editing the weekly sets -------------------------------------------------------------------

TimeRange suggestRange(const QList<TimeRange> &ranges)
{
    if (ranges.isEmpty())
        return kDefaultRange;
    int latest = ranges.first().end;
    for (const TimeRange &r : ranges)
        latest = std::max(latest, r.end);
    // A latest end of 1080 gives 1140 to 1260, or 19:00–21:00. A latest end of 1410 is held to
    // 1380 and 1435, or 23:00–23:55. The cap on the start also keeps start + 5 below 1435, since
    // std::clamp needs its lower bound not above the upper one.
    const int start = std::clamp(latest + 60, 0, 1380);
    const int end = std::clamp(start + 120, start + 5, 1435);
    return {start, end};
}

QList<TimeRange> rangesForSwitchOn(const ScheduleRuleSet &set, int dow)
{
    for (int back = 1; back <= 6; ++back) {
        // dow - back can go below zero, where % would give a negative index: Monday two days back
        // is -1, which floorMod turns into 6, Saturday. Stopping at 6 leaves out the day itself.
        const QList<TimeRange> &other = set.days[floorMod(dow - back, 7)];
        if (!other.isEmpty())
            return other;
    }
    return {kDefaultRange};
}

ScheduleRuleSet newRuleSet(const ScheduleDraft &draft, const QDateTime &today)
{
    ScheduleRuleSet set;
    if (draft.ruleSets.isEmpty()) {
        for (int dow = 1; dow <= 5; ++dow)
            set.days[dow] = {kDefaultRange};
        return set;
    }
    // Only the days are copied, not the first set's period. With both ends counted the new period
    // spans 31 days.
    set.days = draft.ruleSets.first().days;
    set.validFrom = dateOnly(today);
    set.validTo = addDays(today, 30);
    return set;
}

void applyTemplate(ScheduleRuleSet &set, ScheduleTemplate which)
{
    // Must come first: the weekday and split templates do not assign every day, and `clear`
    // consists of this step alone.
    for (QList<TimeRange> &day : set.days)
        day.clear();
    switch (which) {
    case ScheduleTemplate::weekday:
        for (int dow = 1; dow <= 5; ++dow)
            set.days[dow] = {{600, 1200}};
        break;
    case ScheduleTemplate::everyday:
        for (int dow = 0; dow <= 6; ++dow)
            set.days[dow] = {{600, 1200}};
        break;
    case ScheduleTemplate::split:
        for (int dow = 1; dow <= 6; ++dow)
            set.days[dow] = {{600, 720}, {780, 1080}};
        break;
    case ScheduleTemplate::clear:
        break;
    }
}

QList<int> overlappingSets(const ScheduleDraft &draft, qsizetype index)
{
    QList<int> numbers;
    const ScheduleRuleSet &set = draft.ruleSets.at(index);
    // A set without either bound runs for ever and would meet every other period, so such sets are
    // left out on both sides of the comparison.
    const auto bounded = [](const ScheduleRuleSet &s) { return s.validFrom || s.validTo; };
    if (!bounded(set))
        return numbers;
    for (qsizetype i = 0; i < draft.ruleSets.size(); ++i)
        if (i != index && bounded(draft.ruleSets[i]) && set.periodOverlaps(draft.ruleSets[i]))
            numbers << int(i + 1);
    return numbers;
}

std::optional<QString> ruleSetWarning(const ScheduleDraft &draft, qsizetype index)
{
    const ScheduleRuleSet &set = draft.ruleSets.at(index);
    // Equal dates pass, as a period of one day. A reversed period is reported before any overlap
    // is looked for.
    if (set.validFrom && set.validTo && set.validTo->date() < set.validFrom->date())
        return tr("有效區間的結束日早於開始日，請重新設定。");
    const QList<int> others = overlappingSets(draft, index);
    if (others.isEmpty())
        return std::nullopt;
    QStringList numbers;
    for (int n : others)
        numbers << QString::number(n);
    return tr("與週期規則 ") + numbers.join(u"、"_s) + tr(" 的期間重疊：重疊的日子兩組時段都會生效（合併）。");
}

QString periodText(const ScheduleRuleSet &set)
{
    if (!set.validFrom && !set.validTo)
        return tr("不限期間（長期有效）");
    return (set.validFrom ? fmtYmdW(*set.validFrom) : tr("即日起")) + u" – "_s +
           (set.validTo ? fmtYmdW(*set.validTo) : tr("不限"));
}

bool ruleSetExpired(const ScheduleRuleSet &set, const QDateTime &today)
{
    // The end day still belongs to the period, so a set ending today has not expired, and one
    // without an end never does.
    return set.validTo && set.validTo->date() < today.date();
}

QList<qsizetype> rangesWithIssue(const QList<TimeRange> &ranges)
{
    QList<qsizetype> marked;
    if (!ScheduleDraft::rangeIssues(ranges))
        return marked;
    // Sorts indices instead of the ranges, because the caller needs positions in its own, possibly
    // unsorted, list.
    QList<qsizetype> order(ranges.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&ranges](qsizetype a, qsizetype b) { return ranges[a].start < ranges[b].start; });
    const auto mark = [&marked](qsizetype i) {
        if (!marked.contains(i))
            marked << i;
    };
    for (qsizetype k = 0; k < order.size(); ++k) {
        const TimeRange &r = ranges[order[k]];
        if (!r.isValid())
            mark(order[k]);
        if (k > 0) {
            const TimeRange &before = ranges[order[k - 1]];
            // For {780–1080, 600–800} the start order is 1, 0; at the second step 600 < 1080 and
            // 780 < 800, so both indices are marked.
            if (before.start < r.end && r.start < before.end) {
                mark(order[k - 1]);
                mark(order[k]);
            }
        }
    }
    // Marks were made in start order; the result is in list order.
    std::sort(marked.begin(), marked.end());
    return marked;
}

// ---- Special days and the preview ----------------------------------------------------------

ScheduleOverride newSpecialDay(const ScheduleDraft &draft, const QDateTime &date)
{
    ScheduleOverride day;
    day.date = dateOnly(date);
    // Proposes the opposite of what the draft now gives for the date, since a special day is there
    // to differ from it.
    if (!draft.resolve(date).second.isEmpty())
        day.closed = true;
    else
        day.ranges = {kDefaultRange};
    return day;
}

void sortSpecialDays(ScheduleDraft &draft)
{
    std::stable_sort(draft.overrides.begin(), draft.overrides.end(),
                     [](const ScheduleOverride &a, const ScheduleOverride &b) { return a.date.date() < b.date.date(); });
}

void removeSpecialDays(ScheduleDraft &draft, const QDateTime &date)
{
    draft.overrides.removeIf([&date](const ScheduleOverride &o) { return sameDay(o.date, date); });
}

void replaceSpecialDay(ScheduleDraft &draft, const ScheduleOverride &day)
{
    // Removing before appending leaves one entry for the date. `day` must not refer to an element
    // of draft.overrides, which this call could destroy before it is copied.
    removeSpecialDays(draft, day.date);
    draft.overrides << day;
    sortSpecialDays(draft);
}

QString dayKindText(DayScheduleKind kind, const QList<TimeRange> &ranges, bool followed)
{
    QStringList labels;
    for (const TimeRange &r : ranges)
        labels << r.label();
    // Tested before `kind`, so a followed day reads the same whether a weekly rule or a special
    // day of the followed schedule produced it.
    if (followed) {
        if (labels.isEmpty())
            return tr("跟隨全店營業時間：這天沒有營業");
        return tr("跟隨全店營業時間：") + labels.join(u"、"_s);
    }
    switch (kind) {
    case DayScheduleKind::none:
        return tr("沒有可預約時段（沒有規則涵蓋這天）");
    case DayScheduleKind::weekly:
        return tr("每週規則：") + labels.join(u"、"_s);
    case DayScheduleKind::special:
        return tr("特別日：") + labels.join(u"、"_s);
    case DayScheduleKind::closed:
        return tr("特別日：公休");
    }
    return {};
}

bool previewFollows(const ScheduleDraft &draft, const ScheduleDraft *followed)
{
    return followed && draft.isEmpty();
}

PreviewDay previewDay(const ScheduleDraft &draft, const ScheduleDraft *followed, const QDateTime &date)
{
    const bool follows = previewFollows(draft, followed);
    // `follows` is true only when `followed` is not null, which makes the dereference valid.
    const auto [kind, ranges] = (follows ? *followed : draft).resolve(date);
    return {kind, ranges, follows};
}

int openDaysInMonth(const ScheduleDraft &draft, const QDateTime &month, const ScheduleDraft *followed)
{
    int open = 0;
    // `month` may be any day of the month; counting starts from its first.
    const QDateTime first = monthStartOf(month);
    const int days = first.date().daysInMonth();
    for (int d = 0; d < days; ++d)
        if (!previewDay(draft, followed, addDays(first, d)).ranges.isEmpty())
            ++open;
    return open;
}

QString previewSummary(const ScheduleDraft &draft, const QDateTime &month, bool emptyMeansUnrestricted,
                       const ScheduleDraft *followed)
{
    // Comes before the followed case: where an empty schedule means no restriction, a count of
    // open days would mislead.
    if (emptyMeansUnrestricted && draft.isEmpty())
        return tr("目前沒有設定＝不限制。點日期可設為特別日（不含店休）。");
    const QString count = tr("這個月有 ") + QString::number(openDaysInMonth(draft, month, followed))
                          + tr(" 天開放。點日期可設為特別日（不含店休）。");
    if (!previewFollows(draft, followed))
        return count;
    if (followed->isEmpty())
        return tr("沒有自己的時段，全店也還沒設定營業時間：") + count;
    return tr("沒有自己的時段＝跟隨全店營業時間：") + count;
}

} // namespace tovalia
