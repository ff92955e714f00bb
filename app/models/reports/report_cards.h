// What the report page's tiles and cards say: the six key figures, the daily card's subtitle, the
// booking statuses and sources, the two rankings, the top customers, the AI rows and the inbox
// facts. The cards draw these lines; every text is final.
#pragma once

#include "models/reports/reports_data.h"

#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

// ---- Key figures ----

struct ReportTile {
    enum class Look { revenue, bookings, customers, noShow, confirm, ai };
    Look look;
    QString label;
    QString value;
    QString unit;
    QString caption;
};
QList<ReportTile> reportTiles(const Report &report);

// "日均 1.3 筆 · 日均營收 NT$ 81 · 最多 3/5（4 筆）" over the days of the period.
QString dailyCardSubtitle(const Report &report, const QList<ReportDay> &days);

// ---- Shares ----

// `fmtPct` of part ÷ whole, "—" when the whole is 0.
QString shareText(double part, double whole);
// part ÷ whole × 100, 0 when the whole is 0.
double sharePercent(double part, double whole);

// ---- Status card ----

struct StatusLine {
    QString key;   // "pending", "confirmed" …
    QString label; // "待確認" …
    qint64 count = 0;
    QString value; // "6 筆 · 60%"
};
// The named statuses in display order.
const QStringList &reportStatusKeys();
QString reportStatusLabel(const QString &key);
// The statuses with a count above 0, in display order.
QList<StatusLine> statusLines(const Report &report);
// "共 10 筆".
QString statusCardSubtitle(const Report &report);
// "LINE 75%", or "—" without a source.
QString sourceShareText(qint64 line, qint64 admin);

// ---- Rankings ----

struct RankItem {
    QString name;
    qint64 count = 0;
    std::optional<QString> amount; // "NT$ 1,200"
};
inline constexpr int kRankShown = 8;
// bookings.by_service in the order sent; a nameless service is "（已刪除的服務）".
QList<RankItem> serviceRanking(const Report &report);
// bookings.by_resource in the order sent; a nameless one is "（已刪除）".
QList<RankItem> resourceRanking(const Report &report);
// "共 11 項 · 52 筆", none without items.
std::optional<QString> rankSubtitle(const QList<RankItem> &items, const QString &unit);
// The highest count of all items.
qint64 rankHighest(const QList<RankItem> &items);
// "另有 3 項" beyond the shown lines, none otherwise.
std::optional<QString> rankMoreText(const QList<RankItem> &items);

// ---- Top customers ----

struct TopCustomerLine {
    QString name;   // the name, else "顧客 #42"
    QString visits; // "到店 3 次"
    QString spent;  // "NT$ 4,800"
};
QList<TopCustomerLine> topCustomerLines(const Report &report);

// ---- AI card ----

struct AiLine {
    enum class Kind { answered, booking, handoff, fallback };
    Kind kind;
    QString label;
    QString value; // "3（60%）"
    double percent = 0;
};
QList<AiLine> aiLines(const Report &report);

// ---- Inbox card ----

struct InboxFact {
    QString label;
    QString value;
};
// Four facts, and "群發" when the period had broadcasts.
QList<InboxFact> inboxFacts(const Report &report);

} // namespace tovalia
