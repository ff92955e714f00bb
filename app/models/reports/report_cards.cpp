/*
 * Turns one report into finished display texts: each function reads what it needs from the report,
 * guards the divisor, formats through the shared helpers and returns plain values. The functions
 * keep no running state, so they can be called in any order. The two rankings share one builder
 * and return every item; their subtitle and highest count cover that full list, while the "more"
 * text counts what lies past `kRankShown`. Names missing from the JSON are replaced here, so
 * callers never have to handle an empty one.
 */
#include "models/reports/report_cards.h"

#include "core/formatters.h"
#include "core/ui_text.h"

#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"tovalia::ReportCards"};

// A member that is a text with something in it.
std::optional<QString> nonEmptyText(const Json &obj, const char *key)
{
    const Json &v = member(obj, key);
    // A missing, null or numeric member gives none, exactly like an empty string, so callers need
    // just one `value_or` for their fallback name. Text made of spaces counts as a name.
    if (!v.is_string())
        return std::nullopt;
    const QString text = jsonString(v);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Keeps the order of the list and neither sorts nor cuts it; limiting the display to `kRankShown`
// is left to the caller.
QList<RankItem> ranking(const Json &list, const QString &nameless, bool amounts)
{
    QList<RankItem> out;
    for (const Json &e : Report::l(list)) {
        RankItem item;
        item.name = nonEmptyText(e, "name").value_or(nameless);
        item.count = Report::i(member(e, "count"));
        // Without `amounts` the field stays unset, which tells "no amount for this ranking" apart
        // from an amount of zero.
        if (amounts)
            item.amount = fmtMoney(Report::n(member(e, "amount")));
        out.append(item);
    }
    return out;
}

} // namespace

QList<ReportTile> reportTiles(const Report &report)
{
    const qint64 completed = report.status("completed");
    const qint64 cancelled = report.status("cancelled");
    const qint64 fresh = report.newCustomers();
    const qint64 returning = report.returningCustomers();
    const double revenue = report.revenueTotal();
    QList<ReportTile> tiles;
    // The average divides by completed bookings, not by all of them: revenue 1200 with 3 completed
    // gives 400. With none completed it shows zero money instead of dividing by 0.
    tiles.append({ReportTile::Look::revenue, uiText("營收"), fmtMoney(revenue), {},
                  uiText("平均每筆 ") + fmtMoney(completed > 0 ? revenue / double(completed) : 0)});
    tiles.append({ReportTile::Look::bookings, uiText("預約數"), fmtInt(double(report.total())), uiText("筆"),
                  uiText("完成 ") + fmtInt(double(completed)) + uiText(" · 取消 ") + fmtInt(double(cancelled))});
    // The value is the sum of the two caption counts, so they agree: 3 new and 5 returning show 8.
    tiles.append({ReportTile::Look::customers, uiText("到店顧客"), fmtInt(double(fresh + returning)), uiText("位"),
                  uiText("新客 ") + fmtInt(double(fresh)) + uiText(" · 回客 ") + fmtInt(double(returning))});
    tiles.append({ReportTile::Look::noShow, uiText("未到率"), fmtPct(report.bookingRate("no_show_rate")), {},
                  uiText("取消率 ") + fmtPct(report.bookingRate("cancel_rate"))});
    tiles.append({ReportTile::Look::confirm, uiText("顧客確認會到"), fmtPct(report.bookingRate("confirm_rate")), {},
                  uiText("收到提醒後按「確認會到」")});
    tiles.append({ReportTile::Look::ai, uiText("AI 回答率"), fmtPct(report.aiAnswerRate()), {},
                  uiText("共 ") + fmtInt(double(report.aiCount("questions"))) + uiText(" 則提問")});
    return tiles;
}

QString dailyCardSubtitle(const Report &report, const QList<ReportDay> &days)
{
    // At least 1, so an empty period divides safely. It is a double to keep the fraction: 4
    // bookings over 3 days average 1.33, not 1.
    const double n = std::max<qsizetype>(1, days.size());
    QStringList parts;
    parts << uiText("日均 ") + fmtOneDecimal(double(report.total()) / n) + uiText(" 筆");
    parts << uiText("日均營收 ") + fmtMoney(report.revenueTotal() / n);
    const ReportDay *busiest = nullptr;
    // The strict comparison keeps the earliest day on a tie. `busiest` points into `days` and is
    // used only within this call.
    for (const ReportDay &d : days)
        if (!busiest || d.count > busiest->count)
            busiest = &d;
    // `busiest` is set even when all days are zero, so the count is tested too; otherwise a quiet
    // period would name its first day as the peak.
    if (busiest && busiest->count > 0) {
        parts << uiText("最多 ") + busiest->date.toString(u"M/d"_s) + u"（"_s + QString::number(busiest->count)
                     + uiText(" 筆）");
    }
    return parts.join(u" · "_s);
}

// The result is not capped at 100: a part of 3 in a whole of 2 gives 150.
double sharePercent(double part, double whole) { return whole > 0 ? part / whole * 100 : 0; }

// The dash means there is nothing to divide by; 0 of 5 is still formatted as a real percentage.
QString shareText(double part, double whole) { return whole > 0 ? fmtPct(part / whole * 100) : u"—"_s; }

const QStringList &reportStatusKeys()
{
    // Built once on first use, so the returned reference stays valid for later callers.
    static const QStringList keys = {u"pending"_s,   u"confirmed"_s, u"checked_in"_s, u"completed"_s,
                                     u"no_show"_s,   u"cancelled"_s, u"rejected"_s,   u"expired"_s};
    return keys;
}

QString reportStatusLabel(const QString &key)
{
    if (key == u"pending")
        return uiText("待確認");
    if (key == u"confirmed")
        return uiText("已確認");
    if (key == u"checked_in")
        return uiText("已報到");
    if (key == u"completed")
        return uiText("已完成");
    if (key == u"no_show")
        return uiText("未到");
    if (key == u"cancelled")
        return uiText("已取消");
    if (key == u"rejected")
        return uiText("已婉拒");
    if (key == u"expired")
        return uiText("逾期未確認");
    // An unknown key is returned as its own label rather than as an empty text.
    return key;
}

QList<StatusLine> statusLines(const Report &report)
{
    const qint64 total = report.total();
    const QMap<QString, qint64> counts = report.byStatus();
    QList<StatusLine> out;
    // Walks the fixed key list because the map iterates alphabetically, which is not the display
    // order. A status outside that list gets no line.
    for (const QString &key : reportStatusKeys()) {
        const qint64 c = counts.value(key, 0);
        if (c <= 0)
            continue;
        // The total is read separately from the per-status counts, so it is checked even though
        // `c` is positive here. 6 of 10 gives 60.
        const QString share = total > 0 ? fmtPct(double(c) / double(total) * 100) : u"0%"_s;
        out.append({key, reportStatusLabel(key), c, fmtInt(double(c)) + uiText(" 筆 · ") + share});
    }
    return out;
}

QString statusCardSubtitle(const Report &report)
{
    return uiText("共 ") + fmtInt(double(report.total())) + uiText(" 筆");
}

QString sourceShareText(qint64 line, qint64 admin)
{
    // Tests the sum, the divisor below: 3 and 1 give 75, while 0 and 0 give the dash.
    if (line + admin <= 0)
        return u"—"_s;
    return u"LINE "_s + fmtPct(double(line) / double(line + admin) * 100);
}

QList<RankItem> serviceRanking(const Report &report)
{
    return ranking(member(report.bookings(), "by_service"), uiText("（已刪除的服務）"), true);
}

QList<RankItem> resourceRanking(const Report &report)
{
    return ranking(member(report.bookings(), "by_resource"), uiText("（已刪除）"), false);
}

std::optional<QString> rankSubtitle(const QList<RankItem> &items, const QString &unit)
{
    // None lets the caller leave the subtitle out instead of showing a count of zero items.
    if (items.isEmpty())
        return std::nullopt;
    double sum = 0;
    for (const RankItem &item : items)
        sum += double(item.count);
    return uiText("共 ") + QString::number(items.size()) + uiText(" 項 · ") + fmtInt(sum) + u' ' + unit;
}

// Starts from 0, so an empty list gives 0 and a caller that scales by the result must handle that.
// It scans all items because the order sent is not assumed to be sorted.
qint64 rankHighest(const QList<RankItem> &items)
{
    qint64 top = 0;
    for (const RankItem &item : items)
        top = std::max(top, item.count);
    return top;
}

std::optional<QString> rankMoreText(const QList<RankItem> &items)
{
    // Exactly `kRankShown` items need no extra text; 11 items leave 11 - 8 = 3.
    if (items.size() <= kRankShown)
        return std::nullopt;
    return uiText("另有 ") + QString::number(items.size() - kRankShown) + uiText(" 項");
}

QList<TopCustomerLine> topCustomerLines(const Report &report)
{
    QList<TopCustomerLine> out;
    for (const Json &e : Report::l(member(report.customers(), "top"))) {
        // Stops after the first `kRankShown` entries in the order sent; unlike the rankings, the
        // rest is dropped here.
        if (out.size() == kRankShown)
            break;
        TopCustomerLine line;
        // The fallback is built for each entry, named or not, because `value_or` evaluates its
        // argument first.
        line.name = nonEmptyText(e, "name").value_or(uiText("顧客 #") + lenientText(member(e, "id")));
        line.visits = uiText("到店 ") + QString::number(Report::i(member(e, "visits"))) + uiText(" 次");
        line.spent = fmtMoney(Report::n(member(e, "spent")));
        out.append(line);
    }
    return out;
}

QList<AiLine> aiLines(const Report &report)
{
    const double q = double(report.aiCount("questions"));
    // Each row is a share of all questions: 3 of 5 gives 60. The text and `percent` come from the
    // same `p`, so they cannot disagree; with no questions `p` is 0.
    const auto line = [&](AiLine::Kind kind, const QString &label, const char *key) {
        const qint64 k = report.aiCount(key);
        const double p = sharePercent(double(k), q);
        return AiLine{kind, label, fmtInt(double(k)) + u"（"_s + fmtPct(p) + u"）"_s, p};
    };
    return {line(AiLine::Kind::answered, uiText("AI 直接回答"), "answered"),
            line(AiLine::Kind::booking, uiText("帶顧客完成預約"), "booking"),
            line(AiLine::Kind::handoff, uiText("轉真人"), "handoff"),
            line(AiLine::Kind::fallback, uiText("答不出來"), "fallback")};
}

QList<InboxFact> inboxFacts(const Report &report)
{
    QList<InboxFact> facts;
    facts.append({uiText("有訊息的對話"), fmtInt(double(report.inboxCount("conversations"))) + uiText(" 個")});
    facts.append({uiText("顧客傳來"), fmtInt(double(report.inboxCount("messages_in"))) + uiText(" 則")});
    facts.append({uiText("結案"), fmtInt(double(report.inboxCount("closed"))) + uiText(" 個")});
    const std::optional<double> avg = report.avgFirstResponse();
    // The dash marks a period without an average, which differs from an average of zero.
    facts.append({uiText("真人平均首次回覆"), avg ? fmtDuration(*avg) : u"—"_s});
    if (report.broadcastCount("count") > 0) {
        facts.append({uiText("群發"), fmtInt(double(report.broadcastCount("count"))) + uiText(" 次 · ")
                                          + fmtInt(double(report.broadcastCount("recipients"))) + uiText(" 人")});
    }
    return facts;
}

} // namespace tovalia
