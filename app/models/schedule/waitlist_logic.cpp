/*
 * Turns the loaded waitlist entries and a filter key into what the tab shows: the status to
 * request, the chips, the blocks by date and the texts. waitlistShows is the one test of whether
 * an entry belongs to a filter, and both the chip counts and waitlistDays go through it, so a
 * chip's number matches the entries listed under it when both get the same list. Nothing is kept
 * between calls except two constant lists built on first use, and today's date comes in as an
 * argument.
 */
#include "models/schedule/waitlist_logic.h"

#include "models/booking/booking_format.h"
#include "models/booking/taipei_time.h"

#include <QCoreApplication>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("WaitlistLogic", text); }

} // namespace

const QStringList &waitlistStatuses()
{
    static const QStringList statuses{u"waiting"_s, u"notified"_s, u"booked"_s, u"expired"_s, u"cancelled"_s};
    return statuses;
}

const QStringList &waitlistFilters()
{
    // Built from waitlistStatuses, so a status added there gets its filter between "open" and
    // "all" without a change here.
    static const QStringList filters = [] {
        QStringList f{u"open"_s};
        f += waitlistStatuses();
        f.append(u"all"_s);
        return f;
    }();
    return filters;
}

QString waitlistRequestStatus(const QString &filter)
{
    // "open" covers more than one status, so it requests without one and waitlistShows narrows the
    // result afterwards.
    return filter == u"open"_s || filter == u"all"_s ? QString() : filter;
}

bool waitlistShows(const QString &filter, const WaitlistEntry &entry)
{
    if (filter == u"all"_s)
        return true;
    if (filter == u"open"_s)
        return WaitlistStatus::open(entry.status);
    return entry.status == filter;
}

QString waitlistChipLabel(const QString &filter, const QList<WaitlistEntry> &loaded)
{
    // "all" shows no number, so it returns before the counting.
    if (filter == u"all"_s)
        return tr("全部");
    const auto n = std::count_if(loaded.begin(), loaded.end(),
                                 [&filter](const WaitlistEntry &e) { return waitlistShows(filter, e); });
    const QString label = filter == u"open"_s ? tr("進行中") : WaitlistStatus::label(filter);
    return label + u" "_s + QString::number(n);
}

QString waitlistStatusTone(const QString &status)
{
    if (status == u"waiting"_s)
        return u"warning"_s;
    if (status == u"notified"_s)
        return u"info"_s;
    if (status == u"booked"_s)
        return u"success"_s;
    return u"neutral"_s;
}

QList<WaitlistDay> waitlistDays(const QList<WaitlistEntry> &loaded, const QString &filter)
{
    QList<WaitlistDay> days;
    for (const WaitlistEntry &e : loaded) {
        if (!waitlistShows(filter, e))
            continue;
        // A block is made at the first entry of its date and later ones are appended, which keeps
        // the loaded order within a day.
        auto it = std::find_if(days.begin(), days.end(), [&e](const WaitlistDay &d) { return d.date == e.date; });
        if (it == days.end())
            days.append(WaitlistDay{e.date, {e}});
        else
            it->entries.append(e);
    }
    // Comparing text gives calendar order only while the dates are zero-padded with the year
    // first: "2026-06-09" sorts before "2026-06-19".
    std::stable_sort(days.begin(), days.end(), [](const WaitlistDay &a, const WaitlistDay &b) { return a.date < b.date; });
    return days;
}

QString waitlistDateLabel(const QString &date, const QDateTime &today)
{
    const std::optional<QDateTime> day = parseYmd(date);
    if (!day)
        return date;
    QString label = fmtMdW(*day);
    if (sameDay(*day, today))
        label += tr(" 今天");
    return label;
}

QString waitlistDetailLine(const WaitlistEntry &entry)
{
    QStringList parts{entry.resourceName.isEmpty() ? tr("不指定人員") : tr("指定 ") + entry.resourceName};
    if (entry.createdAt)
        parts.append(tr("登記 ") + fmtInstant(entry.createdAt));
    if (entry.notifiedAt)
        parts.append(tr("通知 ") + fmtInstant(entry.notifiedAt));
    return parts.join(u"・"_s);
}

QString waitlistNotifyText(const WaitlistEntry &entry, bool sent, const QStringList &times)
{
    if (!sent)
        return tr("目前沒有空位，沒有送出通知");
    QString text = tr("已通知 ") + entry.who();
    // With eight free times the first six are named; with none the sentence ends after the name.
    if (!times.isEmpty())
        text += tr("：") + times.mid(0, 6).join(u"、"_s) + tr(" 有空位");
    return text;
}

QString waitlistCancelMessage(const WaitlistEntry &entry, const QDateTime &today)
{
    return entry.who() + u"・"_s + waitlistDateLabel(entry.date, today) + u"・"_s + entry.combo() + u"\n"_s
           + tr("取消後有空位時不會再通知這位顧客（不會另外通知顧客已取消）。");
}

QString waitlistEmptyTitle(const QString &filter)
{
    return filter == u"open"_s ? tr("目前沒有人在候補") : tr("沒有符合的候補");
}

} // namespace tovalia
