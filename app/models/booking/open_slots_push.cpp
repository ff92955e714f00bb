/*
 * Turns an operator's picked free times and chosen audience into broadcast messages, and words
 * what the operator reads on the way. The picks live in a map the caller owns; toggling, the box
 * button and pruning after a load change it in place and leave no service with an empty list. From
 * there the picks are joined with the loaded services, built into messages and checked before
 * sending. Failures arrive as exception pointers and are sorted by whether the service itself
 * answered.
 */
#include "models/booking/open_slots_push.h"
#include "models/broadcast/broadcast_editor_rules.h"

#include "core/api_exception.h"
#include "models/customer/customer_api.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

// The free functions here belong to no QObject class, so the translation context is named by hand;
// changing it would detach these texts from their translations.
QString tr(const char *text) { return QCoreApplication::translate("OpenSlotsPush", text); }

// "1,234"
QString grouped(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

// The refusal's code, status and message when the failure is a refusal.
struct Refusal {
    QString code;
    int status = 0;
    QString message;
};

// An exception_ptr can't be inspected directly, so it is rethrown and caught by type. A null
// pointer or any other exception type gives nullopt, and nothing escapes.
std::optional<Refusal> refusalOf(std::exception_ptr failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return Refusal{e.code, e.status, e.message};
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

QString openSlotsAudienceLabel(OpenSlotsAudience audience)
{
    switch (audience) {
    case OpenSlotsAudience::all:
        return tr("所有好友");
    case OpenSlotsAudience::tags:
        return tr("有標籤");
    case OpenSlotsAudience::recent:
        return tr("最近來過");
    case OpenSlotsAudience::services:
        return tr("做過服務");
    }
    return {};
}

QString openSlotsAudienceText(OpenSlotsAudience audience)
{
    // Indexed by the enum's value, so the order must match the declaration of OpenSlotsAudience.
    static const char *const names[] = {"all", "tags", "recent", "services"};
    return u"OpenSlotsAudience."_s + QString::fromLatin1(names[int(audience)]);
}

bool openSlotsAudienceSegmented(int width) { return width >= 440; }

QList<OpenSlotsAudience> openSlotsAudiences()
{
    return {OpenSlotsAudience::all, OpenSlotsAudience::tags, OpenSlotsAudience::recent, OpenSlotsAudience::services};
}

CustomerSegment openSlotsSegment(const OpenSlotsAudienceChoice &choice)
{
    CustomerSegment s;
    // Exclusions apply whatever the audience is; for `all` they are the only filter set here.
    s.excludeTags = choice.excludeTags;
    switch (choice.audience) {
    case OpenSlotsAudience::all:
        break;
    case OpenSlotsAudience::tags:
        s.tagsAny = choice.tags;
        break;
    case OpenSlotsAudience::recent:
        s.lastVisitWithinDays = choice.recentDays;
        break;
    case OpenSlotsAudience::services: {
        // A QSet has no stable order. Sorting gives the same choice the same list each time, which
        // matters because the sender compares request bodies to decide whether an existing
        // broadcast needs an update.
        QList<qint64> ids(choice.serviceIds.begin(), choice.serviceIds.end());
        std::sort(ids.begin(), ids.end());
        s.serviceIds = ids;
        break;
    }
    }
    return s;
}

QDateTime openSlotsStartDay(const QDateTime &requested, const QDateTime &taipeiToday)
{
    // QDateTime compares instants, so the requested day is reduced to midnight UTC; taipeiToday
    // must be expressed the same way for this to compare whole days.
    const QDateTime day(requested.date(), QTime(0, 0), Qt::UTC);
    return day < taipeiToday ? taipeiToday : day;
}

OpenSlotsToggle toggleOpenSlot(OpenSlotsPicks &picks, qint64 serviceId, const QString &time)
{
    auto it = picks.find(serviceId);
    // Unpicking is tested before the limits, so a time can still be removed when its service holds
    // 10 or when 3 services are picked.
    if (it != picks.end() && it->second.contains(time)) {
        it->second.removeAll(time);
        // Other functions read a service's mere presence in the map as "has picks", so the entry
        // goes with its last time.
        if (it->second.isEmpty())
            picks.erase(it);
        return OpenSlotsToggle::unpicked;
    }
    if (it != picks.end() && it->second.size() >= openslots::kMaxTimes)
        return OpenSlotsToggle::tooManyTimes;
    // Only a service new to the map counts against this limit: with 3 services picked, a further
    // time for one of them is accepted and a fourth service is refused.
    if (it == picks.end() && int(picks.size()) >= openslots::kMaxServices)
        return OpenSlotsToggle::tooManyServices;
    picks[serviceId].append(time);
    return OpenSlotsToggle::picked;
}

QString openSlotsToggleMessage(OpenSlotsToggle result)
{
    switch (result) {
    case OpenSlotsToggle::tooManyTimes:
        return tr("每項服務最多選 10 個時段");
    case OpenSlotsToggle::tooManyServices:
        return tr("一次最多推播 3 項服務");
    default:
        return {};
    }
}

void pickFirstOpenSlots(OpenSlotsPicks &picks, const OpenSlotService &service)
{
    // Any existing pick, even a single time, makes the button clear; it does not top the selection
    // up.
    if (picks.erase(service.serviceId) > 0)
        return;
    // Without the check for no free times, the assignment below would store an empty list.
    if (int(picks.size()) >= openslots::kMaxServices || service.times.isEmpty())
        return;
    picks[service.serviceId] = service.times.mid(0, openslots::kMaxTimes);
}

QString openSlotsBoxLabel(const OpenSlotService &service, const OpenSlotsPicks &picks)
{
    if (picks.count(service.serviceId))
        return tr("清除");
    // Agrees with what pickFirstOpenSlots does: 10 free times are all taken, 11 or more are cut to
    // the first 10.
    return service.times.size() <= openslots::kMaxTimes ? tr("全選") : tr("選前 10 個");
}

void pruneOpenSlotPicks(OpenSlotsPicks &picks, const QList<OpenSlotService> &loaded)
{
    for (auto it = picks.begin(); it != picks.end();) {
        const auto found = std::find_if(loaded.begin(), loaded.end(),
                                         [&](const OpenSlotService &s) { return s.serviceId == it->first; });
        if (found != loaded.end())
            it->second.removeIf([&](const QString &t) { return !found->times.contains(t); });
        // erase returns the next entry, so the loop advances itself only when the entry is kept.
        // `found` is dereferenced above only after the end check.
        if (found == loaded.end() || it->second.isEmpty())
            it = picks.erase(it);
        else
            ++it;
    }
}

int pickedTimeCount(const OpenSlotsPicks &picks)
{
    int n = 0;
    for (const auto &[id, times] : picks)
        n += int(times.size());
    return n;
}

QList<OpenSlotsPick> openSlotsPicksOf(const QList<OpenSlotService> &loaded, const OpenSlotsPicks &picks,
                                      const std::function<QString(const OpenSlotService &)> &meta)
{
    QList<OpenSlotsPick> out;
    for (const OpenSlotService &s : loaded) {
        const auto it = picks.find(s.serviceId);
        if (it == picks.end() || it->second.isEmpty())
            continue;
        // `meta` may be an empty function; the pick then has an empty display line.
        out.append({s.serviceId, it->second, s.name, meta ? meta(s) : QString()});
    }
    return out;
}

std::optional<QString> validateOpenSlotsPush(const QList<BroadcastMessage> &messages,
                                             const OpenSlotsAudienceChoice &audience, bool scheduleMode,
                                             const std::optional<QDateTime> &scheduledAt, const QDateTime &localNow)
{
    if (messages.isEmpty())
        return tr("請至少選一個時段");
    for (const BroadcastMessage &m : messages)
        if (auto problem = m.validate())
            return problem;
    if (audience.audience == OpenSlotsAudience::tags && audience.tags.isEmpty())
        return tr("請選擇要推播的標籤");
    if (audience.audience == OpenSlotsAudience::services && audience.serviceIds.isEmpty())
        return tr("請選擇做過哪些服務的顧客");
    if (scheduleMode) {
        if (!scheduledAt)
            return tr("請選擇排程時間");
        // Exactly 60 seconds ahead passes: at 10:00:00, a time of 10:00:59 is refused and 10:01:00
        // is accepted.
        if (*scheduledAt < localNow.addSecs(openslots::kScheduleLeadSecs))
            return tr("排程時間需要晚於現在");
    }
    return std::nullopt;
}

QString openSlotsSummary(int messages, int times, const std::optional<qint64> &count)
{
    return tr("已選 %1 項服務、%2 個時段・約 %3 位顧客")
        .arg(messages)
        .arg(times)
        .arg(count ? QString::number(*count) : u"?"_s);
}

OpenSlotsCountLine openSlotsCountLine(const std::optional<qint64> &count, const std::optional<QString> &error)
{
    // An error takes precedence over a count, so a number from before the failure is not shown as
    // current.
    if (error)
        return {tr("無法計算人數：") + *error, true};
    if (!count)
        return {tr("計算人數中…"), false};
    // A count of zero is drawn in the error colour too, although counting succeeded.
    return {tr("預計推播給 %1 位顧客（每位計 1 則 LINE 額度）").arg(grouped(*count)), *count == 0};
}

OpenSlotsScheduleDates openSlotsScheduleDates(const QDateTime &localNow, const std::optional<QDateTime> &scheduledAt)
{
    // The reach of 2,592,000 seconds is 30 days.
    const ScheduleDates d = scheduleDates(localNow, scheduledAt, openslots::kScheduleReachSecs);
    return {d.first, d.initial, d.last, d.initialTime};
}

std::pair<QDate, QDate> openSlotsDayRange(const QDateTime &taipeiToday)
{
    const QDate today = taipeiToday.date();
    // From 29 February, addYears gives 28 February of the next year.
    return {today, today.addYears(1)};
}

QString openSlotsScheduleLabel(const QDateTime &localTime)
{
    // "ddd" is Qt's name for the abbreviated weekday ("週四" in zh_TW).
    return QLocale(u"zh_TW"_s).toString(localTime, u"M/d（ddd）HH:mm"_s);
}

QString openSlotsSentMessage(const std::optional<QDateTime> &scheduledAt, qint64 recipients)
{
    if (scheduledAt)
        return tr("已排程 %1 推播空檔給 %2 位顧客").arg(scheduledAt->toString(u"M/d HH:mm"_s)).arg(recipients);
    return tr("開始推播空檔給 %1 位顧客").arg(recipients);
}

QString openSlotsQuotaTitle() { return tr("LINE 訊息額度可能不足"); }

QString openSlotsQuotaBody(const QString &message)
{
    return message + tr("\n\n額度用完後，剩下的顧客會收不到訊息。草稿已保留在「群發訊息」，也可以縮小對象後再送。");
}

QString openSlotsCreateFailure(std::exception_ptr failure)
{
    return tr("建立群發失敗：") + customerErrorText(failure);
}

QString openSlotsSendFailure(std::exception_ptr failure)
{
    const auto api = refusalOf(failure);
    // A 403 gets a fixed permission text in place of the service's message; failures that are not
    // an ApiException go through the general customer wording.
    const QString reason = api ? (api->status == 403 ? tr("你的帳號沒有這個權限") : api->message)
                               : customerErrorText(failure);
    return tr("傳送失敗：") + reason + tr("（草稿已保留在「群發訊息」）");
}

bool isServiceRefusal(std::exception_ptr failure)
{
    const auto api = refusalOf(failure);
    // The sender relies on this after a repeated send: true makes it read the broadcast back,
    // false reports the failure. A "bad_response" code is excluded because it does not count as
    // the service's own refusal.
    return api && api->status < 500 && api->code != u"bad_response"_s;
}

QList<BroadcastMessage> buildOpenSlotsMessages(const QDateTime &date, const QList<OpenSlotsPick> &picks,
                                               const QString &note, const QString &title, const QDateTime &today)
{
    const QDate d = date.date();
    // Zero-padded by hand to four, two and two digits, so month 3 becomes "03" whatever the
    // locale.
    const QString dateText = u"%1-%2-%3"_s.arg(d.year(), 4, 10, QChar(u'0')).arg(d.month(), 2, 10, QChar(u'0')).arg(d.day(), 2, 10, QChar(u'0'));
    const QString shownTitle = title.trimmed().isEmpty() ? openSlotsDefaultTitle(date, today) : title.trimmed();
    QList<BroadcastMessage> out;
    for (const OpenSlotsPick &pick : picks) {
        QStringList times;
        for (const QString &t : pick.times)
            if (!times.contains(t))
                times.append(t);
        // Skipped before anything is appended, so a pick without times does not use up one of the
        // 3 messages.
        if (times.isEmpty())
            continue;
        // Text order equals time order only because "HH:MM" is zero-padded. Sorting comes before
        // the cut below, so the earliest times are kept, not the first ones clicked.
        std::sort(times.begin(), times.end());
        BroadcastMessage m;
        m.type = u"open_slots"_s;
        m.text = note.trimmed();
        m.title = shownTitle;
        m.date = dateText;
        m.serviceId = pick.serviceId;
        m.times = times.mid(0, BroadcastMessage::kMaxOpenSlotTimes);
        m.serviceName = pick.serviceName;
        m.meta = pick.meta;
        out.append(m);
        if (out.size() == 3)
            break;
    }
    return out;
}

} // namespace tovalia
