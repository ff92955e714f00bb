/*
 * Turns a flat list of closures into the rows of a list and words each row. ClosureGroup::build
 * gives every closure a signature, sorts so that equal signatures lie together in date order, and
 * walks the result once, extending the current run while the next closure falls on the following
 * day. The text functions then read resource and time from the first item only, which holds for
 * the whole run because its items share one signature. Nothing is kept between calls; the current
 * day comes from the Clock passed in.
 */
#include "models/schedule/closure_groups.h"

#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/booking/taipei_time.h"

#include <QCoreApplication>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingClosures", text); }

QString orNullText(const std::optional<QString> &value) { return value ? *value : u"null"_s; }

} // namespace

QString closureSignature(const Closure &closure)
{
    // The note is free text, so it goes last: a "|" inside it cannot shift the fields before it.
    const QString resource = closure.resourceId ? QString::number(*closure.resourceId) : u"null"_s;
    return resource + u'|' + orNullText(closure.start) + u'|' + orNullText(closure.end) + u'|' + closure.note;
}

// first() and last() need a non-empty list; build() meets this by creating each group with one
// item.
std::optional<QDateTime> ClosureGroup::from() const { return parseYmd(items.first().date); }

std::optional<QDateTime> ClosureGroup::to() const { return parseYmd(items.last().date); }

QString ClosureGroup::key() const
{
    QStringList parts;
    for (const Closure &c : items)
        parts.append(c.id ? QString::number(*c.id) : c.date);
    return parts.join(u',');
}

QString ClosureGroup::dateLabel() const
{
    const auto first = from();
    if (!first)
        return items.first().date;
    const auto last = to();
    // build() joins only dates that parse, so a run from it has both ends; the test on `last`
    // guards the dereference below for groups made otherwise.
    if (items.size() == 1 || !last)
        return fmtYmdW(*first);
    return fmtMdW(*first) + u" – "_s + fmtMdW(*last) + u"・"_s + QString::number(items.size()) + tr(" 天");
}

QList<qint64> ClosureGroup::ids() const
{
    QList<qint64> ids;
    for (const Closure &c : items)
        if (c.id)
            ids.append(*c.id);
    return ids;
}

QList<ClosureGroup> ClosureGroup::build(const QList<Closure> &closures)
{
    // Holds the signature beside its closure, so that it is built once and not in each comparison
    // of the sort.
    struct Keyed {
        QString sig;
        Closure closure;
    };
    QList<Keyed> sorted;
    sorted.reserve(closures.size());
    for (const Closure &c : closures)
        sorted.append({closureSignature(c), c});
    // Dates compare as text, which is calendar order for zero-padded year-month-day strings.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Keyed &a, const Keyed &b) {
        if (a.sig != b.sig)
            return a.sig < b.sig;
        return a.closure.date < b.closure.date;
    });

    QList<ClosureGroup> groups;
    QString lastSig;
    for (const Keyed &k : sorted) {
        // For one signature on May 1, 2 and 4, the 2nd joins the 1st and the 4th starts a new run.
        // A repeated date is not the next day either, so 1, 1, 2 gives the runs {1} and {1, 2}. A
        // date that does not parse stands alone.
        if (!groups.isEmpty() && lastSig == k.sig) {
            const auto lastDay = parseYmd(groups.last().items.last().date);
            const auto day = parseYmd(k.closure.date);
            if (lastDay && day && addDays(*lastDay, 1).date() == day->date()) {
                groups.last().items.append(k.closure);
                continue;
            }
        }
        groups.append(ClosureGroup{{k.closure}});
        lastSig = k.sig;
    }
    // The runs arrive in signature order, which means nothing to a reader. The stable sort keeps
    // that order for runs equal in both date and start.
    std::stable_sort(groups.begin(), groups.end(), [](const ClosureGroup &a, const ClosureGroup &b) {
        if (a.first().date != b.first().date)
            return a.first().date < b.first().date;
        return a.first().start.value_or(QString()) < b.first().start.value_or(QString());
    });
    return groups;
}

bool isWholeDay(const Closure &closure) { return !closure.start || !closure.end; }

bool closureBadgeIsError(const ClosureGroup &group)
{
    return !group.first().resourceId && isWholeDay(group.first());
}

QString closureTimeText(const Closure &closure)
{
    if (isWholeDay(closure))
        return tr("整天");
    return closure.timeLabel() + tr(" 不開放");
}

std::optional<QString> closureDayPill(const ClosureGroup &group, const Clock &clock)
{
    const auto day = group.from();
    if (group.size() != 1 || !day)
        return std::nullopt;
    // A past day gives a negative count and passes this test, so the comparison with the plain
    // date below must catch it.
    if (taipeiToday(clock).date().daysTo(day->date()) > 2)
        return std::nullopt;
    const QString relative = fmtRelativeDay(*day, clock);
    // The same text as the plain date means there is no relative word for this day, hence no pill.
    if (relative == fmtMdW(*day))
        return std::nullopt;
    return relative;
}

QString closureScopeLabel(const Closure &closure, const QList<Resource> &resources)
{
    if (!closure.resourceId)
        return tr("全店");
    for (const Resource &r : resources)
        if (r.id == closure.resourceId)
            return r.name;
    return tr("資源 #") + QString::number(*closure.resourceId);
}

QString closureScopeLabel(const Closure &closure, const BookingStore &store)
{
    return closureScopeLabel(closure, store.resources());
}

QString closureDeleteTooltip(const ClosureGroup &group)
{
    if (group.size() == 1)
        return tr("刪除");
    return tr("刪除這 ") + QString::number(group.size()) + tr(" 天");
}

QString closureDeleteTitle(const ClosureGroup &group)
{
    if (group.size() == 1)
        return tr("刪除這筆店休？");
    return tr("刪除這 ") + QString::number(group.size()) + tr(" 天的店休？");
}

QString closureDeleteMessage(const ClosureGroup &group, const QString &scopeLabel)
{
    return group.dateLabel() + u"・"_s + scopeLabel + u"・"_s + group.first().timeLabel() + u'\n' +
           tr("刪除後這段時間會恢復開放預約。");
}

} // namespace tovalia
