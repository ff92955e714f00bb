/*
 * Turns the flat list of schedule items into an editable draft of weekly rule sets and special
 * days, and back again. JSON is read leniently into ScheduleItem; ScheduleDraft::fromItems then
 * parses the texts and groups the items, toItems flattens the draft again, and signature is the
 * JSON of that flattening. validate reports problems without changing the draft, while resolve
 * tells what a single date looks like. ScheduleController owns one draft plus the signature taken
 * at construction or at the last reset, and compares the two to tell whether there is unsaved
 * work.
 */
#include "models/booking/schedule_models.h"

#include "models/booking/booking_readers.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QHash>
#include <QHashFunctions>
#include <QSet>

#include <algorithm>
#include <limits>

namespace tovalia {

using namespace Qt::StringLiterals;

QList<TimeRange> mergeRanges(const QList<TimeRange> &ranges)
{
    QList<TimeRange> valid;
    for (const TimeRange &r : ranges)
        if (r.isValid())
            valid.append(r);
    // The merge below looks only at the last range kept, which works because the ranges come in
    // order of start.
    std::stable_sort(valid.begin(), valid.end(), [](const TimeRange &a, const TimeRange &b) { return a.start < b.start; });
    QList<TimeRange> out;
    for (const TimeRange &r : valid) {
        // The <= also joins ranges that merely touch: 540–720 and 720–780 become 540–780. Taking
        // the larger end keeps an enclosing range whole: 600–660 after 540–1080 leaves 540–1080.
        if (!out.isEmpty() && r.start <= out.last().end)
            out.last().end = std::max(out.last().end, r.end);
        else
            out.append(r);
    }
    return out;
}


QString TimeRange::label() const { return hm(start) + QChar(0x2013) + hm(end); }

size_t qHash(const TimeRange &range, size_t seed) { return qHashMulti(seed, range.start, range.end); }

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ScheduleModels", text); }

// Numbers and booleans are taken as their JSON text; null, arrays and objects leave the text empty
// and so read as absent, as does a string of blanks.
std::optional<QString> trimmedText(const Json &v)
{
    QString text;
    if (v.is_string())
        text = jsonString(v);
    else if (v.is_number() || v.is_boolean())
        text = QString::fromStdString(v.dump());
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// The result is not limited to 0..6 here: 9 passes through, and fromItems later skips such an
// item.
std::optional<qint64> readDow(const Json &v)
{
    // NaN, infinities and numbers outside the int range are no weekday.
    if (v.is_number())
        return jsonIntegerPart(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (v.is_string()) {
        bool ok = false;
        const qint64 n = jsonString(v).toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

Json text(const QString &s) { return Json(s.toStdString()); }

bool startsBefore(const TimeRange &a, const TimeRange &b) { return a.start < b.start; }

QList<TimeRange> sortedByStart(QList<TimeRange> ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(), startsBefore);
    return ranges;
}

QDate periodStart(const ScheduleRuleSet &set) { return set.validFrom ? set.validFrom->date() : QDate(1900, 1, 1); }
QDate periodEnd(const ScheduleRuleSet &set) { return set.validTo ? set.validTo->date() : QDate(9999, 1, 1); }

} // namespace

QString wireText(ScheduleOwner owner)
{
    switch (owner) {
    case ScheduleOwner::service:
        return QStringLiteral("service");
    case ScheduleOwner::resource:
        return QStringLiteral("resource");
    case ScheduleOwner::shop:
        break;
    }
    return QStringLiteral("shop");
}

ScheduleItem ScheduleItem::fromJson(const Json &obj)
{
    ScheduleItem item;
    // A kind that is not a string is kept as its JSON text, which equals neither "weekly" nor
    // "date", so fromItems passes the item over.
    const Json &kind = member(obj, "kind");
    if (kind.is_string())
        item.kind = jsonString(kind);
    else if (!kind.is_null())
        item.kind = QString::fromStdString(kind.dump());
    item.dow = readDow(member(obj, "dow"));
    item.date = trimmedText(member(obj, "date"));
    item.start = trimmedText(member(obj, "start"));
    item.end = trimmedText(member(obj, "end"));
    item.validFrom = trimmedText(member(obj, "valid_from"));
    item.validTo = trimmedText(member(obj, "valid_to"));
    item.closed = bookingjson::readBool(member(obj, "closed"));
    return item;
}

QList<ScheduleItem> ScheduleItem::listFrom(const Json &items)
{
    QList<ScheduleItem> out;
    if (!items.is_array())
        return out;
    for (const Json &v : items)
        if (v.is_object())
            out.append(fromJson(v));
    return out;
}

Json ScheduleItem::toJson() const
{
    Json o = Json::object();
    if (kind == QLatin1String("weekly")) {
        o["kind"] = "weekly";
        // A missing weekday goes out as null and missing times as empty texts, so a weekly item
        // has these keys in any case.
        o["dow"] = dow ? Json(*dow) : Json();
        o["start"] = text(start.value_or(QString()));
        o["end"] = text(end.value_or(QString()));
        if (validFrom)
            o["valid_from"] = text(*validFrom);
        if (validTo)
            o["valid_to"] = text(*validTo);
        return o;
    }
    o["kind"] = "date";
    o["date"] = text(date.value_or(QString()));
    if (closed) {
        o["closed"] = true;
    } else {
        o["start"] = text(start.value_or(QString()));
        o["end"] = text(end.value_or(QString()));
    }
    return o;
}

bool ScheduleRuleSet::covers(const QDateTime &date) const
{
    const QDate d = date.date();
    return (!validFrom || d >= validFrom->date()) && (!validTo || d <= validTo->date());
}

quint64 ScheduleRuleSet::nextSerial()
{
    // The UI thread alone makes sets; the counter never wraps in practice.
    static quint64 next = 0;
    return ++next;
}

bool ScheduleRuleSet::isEmpty() const
{
    return std::all_of(days.begin(), days.end(), [](const QList<TimeRange> &day) { return day.isEmpty(); });
}

bool ScheduleRuleSet::periodOverlaps(const ScheduleRuleSet &other) const
{
    // Two periods are apart only if one starts after the other ends. A period ending on 2025-03-31
    // therefore overlaps one starting that day, but not one starting on 2025-04-01.
    return !(periodStart(*this) > periodEnd(other) || periodStart(other) > periodEnd(*this));
}

ScheduleDraft ScheduleDraft::fromItems(const QList<ScheduleItem> &items)
{
    QHash<QString, qsizetype> setAt; // rule set by its period's texts
    QList<ScheduleRuleSet> sets;
    QHash<QString, qsizetype> dayAt; // special day by its date
    QList<ScheduleOverride> days;
    for (const ScheduleItem &item : items) {
        if (item.kind == QLatin1String("weekly")) {
            // The separator keeps a start-only period apart from an end-only one: "2025-03-01|"
            // against "|2025-03-01". The key is the raw text, so two spellings of one date make
            // two sets.
            const QString key = item.validFrom.value_or(QString()) + QLatin1Char('|') + item.validTo.value_or(QString());
            qsizetype at = setAt.value(key, -1);
            if (at < 0) {
                ScheduleRuleSet set;
                if (item.validFrom)
                    set.validFrom = parseYmd(*item.validFrom);
                if (item.validTo)
                    set.validTo = parseYmd(*item.validTo);
                at = sets.size();
                setAt.insert(key, at);
                sets.append(set);
            }
            const auto start = parseHm(item.start.value_or(QString()));
            const auto end = parseHm(item.end.value_or(QString()));
            // The set was added before this check, so a skipped item can still leave an empty set
            // behind. The order of the two times is not checked: 12:00–09:00 stays in the draft
            // for validate to report.
            if (!start || !end || !item.dow || *item.dow < 0 || *item.dow > 6)
                continue;
            sets[at].days[static_cast<size_t>(*item.dow)].append(TimeRange{*start, *end});
        } else if (item.kind == QLatin1String("date")) {
            const auto day = parseYmd(item.date.value_or(QString()));
            if (!day)
                continue;
            // Keying by the rewritten date brings "2025-3-7" and "2025-03-07" to the same special
            // day.
            const QString key = ymd(*day);
            qsizetype at = dayAt.value(key, -1);
            if (at < 0) {
                at = days.size();
                dayAt.insert(key, at);
                days.append(ScheduleOverride{*day, false, {}});
            }
            if (item.closed) {
                days[at].closed = true;
                continue;
            }
            const auto start = parseHm(item.start.value_or(QString()));
            const auto end = parseHm(item.end.value_or(QString()));
            if (start && end)
                days[at].ranges.append(TimeRange{*start, *end});
        }
    }
    for (ScheduleRuleSet &set : sets)
        for (QList<TimeRange> &day : set.days)
            std::stable_sort(day.begin(), day.end(), startsBefore);
    for (ScheduleOverride &day : days) {
        // One closed item closes the whole day, whether it came before or after items with ranges.
        if (day.closed)
            day.ranges.clear();
        std::stable_sort(day.ranges.begin(), day.ranges.end(), startsBefore);
    }
    const QDate floor(1900, 1, 1);
    std::stable_sort(sets.begin(), sets.end(), [&floor](const ScheduleRuleSet &a, const ScheduleRuleSet &b) {
        const bool aUnbounded = !a.validFrom && !a.validTo;
        const bool bUnbounded = !b.validFrom && !b.validTo;
        if (aUnbounded != bUnbounded)
            return aUnbounded;
        if (aUnbounded)
            return false;
        // A set with only an end sorts as if it started in 1900, so it comes ahead of sets with
        // later starts.
        return (a.validFrom ? a.validFrom->date() : floor) < (b.validFrom ? b.validFrom->date() : floor);
    });
    std::stable_sort(days.begin(), days.end(),
                     [](const ScheduleOverride &a, const ScheduleOverride &b) { return a.date.date() < b.date.date(); });
    return ScheduleDraft{sets, days};
}

QList<ScheduleItem> ScheduleDraft::toItems() const
{
    QList<ScheduleItem> items;
    // A rule set without ranges yields no items: it is gone after a round trip through fromItems,
    // and adding one does not change the signature.
    for (const ScheduleRuleSet &set : ruleSets) {
        const auto from = set.validFrom ? std::optional<QString>(ymd(*set.validFrom)) : std::nullopt;
        const auto to = set.validTo ? std::optional<QString>(ymd(*set.validTo)) : std::nullopt;
        for (int dow = 0; dow < 7; ++dow)
            for (const TimeRange &r : sortedByStart(set.days[static_cast<size_t>(dow)])) {
                ScheduleItem item;
                item.kind = QStringLiteral("weekly");
                item.dow = dow;
                item.start = hm(r.start);
                item.end = hm(r.end);
                item.validFrom = from;
                item.validTo = to;
                items.append(item);
            }
    }
    for (const ScheduleOverride &day : overrides) {
        ScheduleItem item;
        item.kind = QStringLiteral("date");
        item.date = ymd(day.date);
        if (day.closed) {
            item.closed = true;
            items.append(item);
            continue;
        }
        for (const TimeRange &r : sortedByStart(day.ranges)) {
            item.start = hm(r.start);
            item.end = hm(r.end);
            items.append(item);
        }
    }
    return items;
}

// toItems sorts the ranges of a day by start, so entering them in another order does not alter the
// signature; moving rule sets or special days that yield items does.
QString ScheduleDraft::signature() const
{
    Json list = Json::array();
    for (const ScheduleItem &item : toItems())
        list.push_back(item.toJson());
    return QString::fromUtf8(dumpJson(list));
}

std::optional<QString> ScheduleDraft::rangeIssues(const QList<TimeRange> &ranges)
{
    for (const TimeRange &r : ranges)
        if (r.start >= r.end || r.start < 0 || r.end > 1440)
            return hm(r.start) + QChar(0x2013) + hm(r.end) + tr(" 的結束時間必須晚於開始時間");
    // Comparing neighbours is enough once every range is known to end after it starts: if 540–720
    // overlaps 700–760 with 600–660 sorted between them, 540–720 already overlaps 600–660.
    const QList<TimeRange> sorted = sortedByStart(ranges);
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        const TimeRange &a = sorted[i - 1];
        const TimeRange &b = sorted[i];
        // Both comparisons are strict, so 540–720 followed by 720–780 gives no issue, although
        // mergeRanges would join them.
        if (a.start < b.end && b.start < a.end)
            return a.label() + tr(" 與 ") + b.label() + tr(" 重疊");
    }
    return std::nullopt;
}

QStringList ScheduleDraft::validate() const
{
    QStringList messages;
    for (qsizetype i = 0; i < ruleSets.size(); ++i) {
        const ScheduleRuleSet &set = ruleSets[i];
        const QString name = tr("週期規則 ") + QString::number(i + 1);
        if (set.validFrom && set.validTo && set.validTo->date() < set.validFrom->date())
            messages.append(name + tr("：有效區間的結束日早於開始日"));
        for (int dow = 0; dow < 7; ++dow)
            if (const auto issue = rangeIssues(set.days[static_cast<size_t>(dow)]))
                messages.append(name + QStringLiteral("・") + dowLabel(dow) + QStringLiteral("：") + *issue);
    }
    QSet<QDate> seen;
    for (const ScheduleOverride &day : overrides) {
        const QString name = tr("特別日 ") + ymd(day.date);
        if (seen.contains(day.date.date()))
            messages.append(name + tr(" 重複設定"));
        seen.insert(day.date.date());
        if (day.closed)
            continue;
        if (day.ranges.isEmpty())
            messages.append(name + tr("：請新增時段，或改為「公休」"));
        else if (const auto issue = rangeIssues(day.ranges))
            messages.append(name + QStringLiteral("：") + *issue);
    }
    return messages;
}

bool ScheduleDraft::isEmpty() const
{
    // A closed special day counts as content, so a draft with nothing but a closed day is not
    // empty.
    return overrides.isEmpty() &&
           std::all_of(ruleSets.begin(), ruleSets.end(), [](const ScheduleRuleSet &set) { return set.isEmpty(); });
}

const ScheduleOverride *ScheduleDraft::overrideOn(const QDateTime &date) const
{
    for (const ScheduleOverride &day : overrides)
        if (day.date.date() == date.date())
            return &day;
    return nullptr;
}

ScheduleOverride *ScheduleDraft::overrideOn(const QDateTime &date)
{
    return const_cast<ScheduleOverride *>(std::as_const(*this).overrideOn(date));
}

std::pair<DayScheduleKind, QList<TimeRange>> ScheduleDraft::resolve(const QDateTime &date) const
{
    // A special day replaces the weekly rules entirely, and one that is open but has no ranges
    // resolves as closed.
    if (const ScheduleOverride *day = overrideOn(date)) {
        if (!day->closed && !day->ranges.isEmpty())
            return {DayScheduleKind::special, mergeRanges(day->ranges)};
        return {DayScheduleKind::closed, {}};
    }
    const auto dow = static_cast<size_t>(dowOf(date));
    QList<TimeRange> collected;
    // Every covering set contributes, not just the first match: 540–720 from an unbounded set and
    // 660–840 from a dated one give 540–840.
    for (const ScheduleRuleSet &set : ruleSets)
        if (set.covers(date))
            collected.append(set.days[dow]);
    if (collected.isEmpty())
        return {DayScheduleKind::none, {}};
    return {DayScheduleKind::weekly, mergeRanges(collected)};
}

// m_base is computed from m_draft, so m_draft must stay declared before it: members are
// initialised in declaration order.
ScheduleController::ScheduleController(QObject *parent) : QObject(parent), m_base(m_draft.signature()) {}

void ScheduleController::reset(const QList<ScheduleItem> &items)
{
    m_draft = ScheduleDraft::fromItems(items);
    // The baseline comes from the rebuilt draft, not from the items given, so entries that
    // fromItems skips or reorders do not make it dirty. It is set before changed() goes out, so a
    // directly connected slot sees dirty() as false.
    m_base = m_draft.signature();
    Q_EMIT changed();
}

void ScheduleController::update(const std::function<void(ScheduleDraft &)> &edit)
{
    // The edit works on the live draft, and changed() follows even if nothing was altered. The
    // baseline stays as it was, so reverting an edit by hand makes the draft clean again. An empty
    // function must not be passed, as calling it throws.
    edit(m_draft);
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_schedule_models.cpp"
