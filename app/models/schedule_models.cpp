/*
 * Reads schedule items from JSON, groups them into a draft and answers which hours apply on a
 * date. Data runs from ScheduleItem::listFrom through ScheduleDraft::fromItems to resolve, while
 * toJson writes single items back. Reading an item is lenient: a field that cannot be read becomes
 * none, and fromItems later decides whether the item still counts. The draft keeps weekly rule
 * sets, one per validity period, apart from dated overrides, and resolve lets an override replace
 * the weekly hours of its date.
 */
#include "models/schedule_models.h"

#include "models/booking_models.h"

#include <QHashFunctions>

#include <algorithm>

namespace tovalia {

QString TimeRange::label() const { return hm(start) + QChar(0x2013) + hm(end); }

// Hashes the same two fields that the equality compares, so equal ranges get equal hashes.
size_t qHash(const TimeRange &range, size_t seed) { return qHashMulti(seed, range.start, range.end); }

namespace {

// Numbers and booleans are kept as their JSON text, so 900 becomes "900". Null, arrays, objects
// and blank strings give none.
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

// Strings must match exactly: "true" and "1" close the day, while "TRUE" or "yes" do not. Any
// number other than 0 does.
bool readClosed(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    if (v.is_string()) {
        const QString t = jsonString(v);
        return t == QLatin1String("true") || t == QLatin1String("1");
    }
    return false;
}

// The range is not checked here: "9" reads as 9, and fromItems is what drops days outside 0 to 6.
std::optional<qint64> readDow(const Json &v)
{
    if (v.is_number())
        return jsonIntegerPart(v);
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
    const Json &kind = member(obj, "kind");
    // A kind of another type is kept as its JSON text, for example 5 as "5". fromItems matches
    // neither "weekly" nor "date" then and passes over the item.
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
    item.closed = readClosed(member(obj, "closed"));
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
        // A missing weekday is written as null and missing times as empty strings, so these keys
        // are present in each weekly item. The validity bounds are left out instead when absent.
        o["dow"] = dow ? Json(*dow) : Json();
        o["start"] = text(start.value_or(QString()));
        o["end"] = text(end.value_or(QString()));
        if (validFrom)
            o["valid_from"] = text(*validFrom);
        if (validTo)
            o["valid_to"] = text(*validTo);
        return o;
    }
    // Every kind other than "weekly" is written as a date item. When it is closed, its start and
    // end are not written.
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
    // Both bounds are inclusive and compared as calendar dates, so the time of day plays no part.
    // A missing bound leaves that side open.
    return (!validFrom || d >= validFrom->date()) && (!validTo || d <= validTo->date());
}

ScheduleDraft ScheduleDraft::fromItems(const QList<ScheduleItem> &items)
{
    QList<QString> setKeys;
    QList<ScheduleRuleSet> sets;
    QList<QString> dayKeys;
    QList<ScheduleOverride> days;
    for (const ScheduleItem &item : items) {
        if (item.kind == QLatin1String("weekly")) {
            // Sets are told apart by the text of their bounds. The separator keeps a lone start,
            // "2026-06-01|", distinct from a lone end, "|2026-06-01".
            const QString key = item.validFrom.value_or(QString()) + QLatin1Char('|') + item.validTo.value_or(QString());
            qsizetype at = setKeys.indexOf(key);
            if (at < 0) {
                ScheduleRuleSet set;
                if (item.validFrom)
                    set.validFrom = parseYmd(*item.validFrom);
                if (item.validTo)
                    set.validTo = parseYmd(*item.validTo);
                setKeys.append(key);
                sets.append(set);
                at = sets.size() - 1;
            }
            const auto start = parseHm(item.start.value_or(QString()));
            const auto end = parseHm(item.end.value_or(QString()));
            // The set was already added above, so a weekly item with unreadable hours or weekday
            // still leaves its validity period in the draft, possibly without ranges.
            if (!start || !end || !item.dow || *item.dow < 0 || *item.dow > 6)
                continue;
            sets[at].days[static_cast<size_t>(*item.dow)].append(TimeRange{*start, *end});
        } else if (item.kind == QLatin1String("date")) {
            const auto day = parseYmd(item.date.value_or(QString()));
            if (!day)
                continue;
            // The key is rebuilt from the parsed date rather than taken from the item's text, so
            // items that parse to one date share one override.
            const QString key = ymd(*day);
            qsizetype at = dayKeys.indexOf(key);
            if (at < 0) {
                dayKeys.append(key);
                // Added before the hours are read: a date item without readable hours leaves an
                // override with no ranges, which resolve reports as closed.
                days.append(ScheduleOverride{*day, false, {}});
                at = days.size() - 1;
            }
            // One closed item closes the whole date wherever it stands in the list, because ranges
            // gathered before or after it are cleared below.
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
        if (day.closed)
            day.ranges.clear();
        std::stable_sort(day.ranges.begin(), day.ranges.end(), startsBefore);
    }
    const QDate floor(1900, 1, 1);
    // Sets without bounds come first, then the others by start date, a missing start counting as
    // 1900. So a set ending 2026-06-30 with no start precedes one starting 2026-07-01. Two
    // unbounded sets compare as equal, as a strict ordering needs, and the stable sort keeps their
    // input order.
    std::stable_sort(sets.begin(), sets.end(), [&floor](const ScheduleRuleSet &a, const ScheduleRuleSet &b) {
        const bool aUnbounded = !a.validFrom && !a.validTo;
        const bool bUnbounded = !b.validFrom && !b.validTo;
        if (aUnbounded != bUnbounded)
            return aUnbounded;
        if (aUnbounded)
            return false;
        return (a.validFrom ? a.validFrom->date() : floor) < (b.validFrom ? b.validFrom->date() : floor);
    });
    std::stable_sort(days.begin(), days.end(),
                     [](const ScheduleOverride &a, const ScheduleOverride &b) { return a.date.date() < b.date.date(); });
    return ScheduleDraft{sets, days};
}

// The pointer refers into `overrides` and holds only while that list is unchanged.
const ScheduleOverride *ScheduleDraft::overrideOn(const QDateTime &date) const
{
    for (const ScheduleOverride &day : overrides)
        if (day.date.date() == date.date())
            return &day;
    return nullptr;
}

std::pair<DayScheduleKind, QList<TimeRange>> ScheduleDraft::resolve(const QDateTime &date) const
{
    // An override is final: weekly hours are not consulted, even when it has no ranges.
    if (const ScheduleOverride *day = overrideOn(date)) {
        if (!day->closed && !day->ranges.isEmpty())
            return {DayScheduleKind::special, mergeRanges(day->ranges)};
        return {DayScheduleKind::closed, {}};
    }
    const auto dow = static_cast<size_t>(dowOf(date));
    QList<TimeRange> collected;
    // Validity periods may overlap, and every set covering the date contributes. With 09:00–12:00
    // in one and 13:00–18:00 in another, both go to mergeRanges.
    for (const ScheduleRuleSet &set : ruleSets)
        if (set.covers(date))
            collected.append(set.days[dow]);
    if (collected.isEmpty())
        return {DayScheduleKind::none, {}};
    return {DayScheduleKind::weekly, mergeRanges(collected)};
}

} // namespace tovalia
