// The reports of a shop over a period of local calendar days: the period presets and the custom
// period's limits, the report as the cloud service sends it (read tolerantly, figure by figure,
// whenever a view asks), its daily series and weekday-by-hour grid, the two number formats that
// every report view shares, and what a failed request means for the page.
#pragma once

#include "core/json.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <exception>
#include <memory>
#include <optional>

namespace tovalia {

// The presets of the period bar, in its order.
enum class ReportRange { week, month, lastMonth, custom };

inline constexpr std::array<ReportRange, 4> kReportRanges = {ReportRange::week, ReportRange::month,
                                                             ReportRange::lastMonth, ReportRange::custom};

// "本週", "本月", "上月", "自訂".
QString reportRangeLabel(ReportRange range);

// A span of calendar days, both ends included.
struct DateSpan {
    QDate start;
    QDate end;

    // Whole days from start to end, plus one.
    qint64 dayCount() const { return start.daysTo(end) + 1; }
    friend bool operator==(const DateSpan &, const DateSpan &) = default;
};

// The days of a preset seen on `today`: the week from its Monday, the month from its 1st (both to
// today), the whole previous month. `custom` has no days of its own and gives the month's.
DateSpan rangeFor(ReportRange range, QDate today);

// A custom period reaches at most this many days past its start (366 days in all).
inline constexpr int kReportMaxExtraDays = 365;

// What the custom picker offers: 1 January three years back to today.
DateSpan reportPickerBounds(QDate today);

// A confirmed pick, its end cut to start + 365 days when it reached further.
struct CappedSpan {
    DateSpan span;
    bool shortened = false;
};
CappedSpan capReportSpan(QDate start, QDate end);

// "2026/3/1 – 2026/3/15".
QString reportSpanText(const DateSpan &span);
// "15 天".
QString reportSpanLength(const DateSpan &span);

// One day of the daily series.
struct ReportDay {
    QDate date;
    qint64 count = 0;   // bookings that day
    double revenue = 0; // NT$ that day
};

// 7 rows (0 = Sunday … 6 = Saturday) of 24 hours.
using ReportHeatmap = std::array<std::array<qint64, 24>, 7>;

// The reply of GET "/v1/reports", kept as it came. Every figure is read on demand; what is
// missing or of the wrong kind reads as the reader's default.
class Report {
public:
    Report() : Report(Json::object()) {}
    explicit Report(Json raw);

    const Json &raw() const { return *m_raw; }

    // The readers of every value of the reply.
    // A finite number unchanged; a text holding a decimal number that number; anything else 0.
    static double n(const Json &v);
    // `n` truncated toward zero; 0 when beyond ±2^53.
    static qint64 i(const Json &v);
    // An object itself; anything else an empty object.
    static const Json &m(const Json &v);
    // The objects of a list, in order; anything else no objects.
    static QList<Json> l(const Json &v);
    // A rate sent as a ratio (up to 1) or as a percentage (above 1), in percent.
    static double pct(const Json &v);

    const Json &bookings() const;
    const Json &revenue() const;
    const Json &customers() const;
    const Json &ai() const;
    const Json &inbox() const;
    const Json &broadcasts() const;

    qint64 total() const;
    // Every status the reply counts, also those the console does not name.
    QMap<QString, qint64> byStatus() const;
    QMap<QString, qint64> bySource() const;
    qint64 status(const char *key) const;
    qint64 source(const char *key) const;
    ReportHeatmap heatmap() const;
    // One entry per calendar day from `from` to `to`, days without an entry at zero.
    QList<ReportDay> days(QDate from, QDate to) const;

    double revenueTotal() const;
    qint64 newCustomers() const;
    qint64 returningCustomers() const;
    qint64 aiCount(const char *key) const;
    qint64 inboxCount(const char *key) const;
    qint64 broadcastCount(const char *key) const;
    double bookingRate(const char *key) const;
    double aiAnswerRate() const;
    // The average first human reply in seconds, only when it is sent as a number.
    std::optional<double> avgFirstResponse() const;

private:
    std::shared_ptr<const Json> m_raw;
};

// A percentage: "0%"; below 10 one decimal ("7.5%"); else a whole number ("33%").
QString fmtPct(double p);
// Seconds as "45 秒", "12 分鐘", "1 小時 5 分" or "2 小時".
QString fmtDuration(double seconds);
// `v` with one decimal, rounding the exact value half away from zero ("2.0", "-0.3").
QString fmtOneDecimal(double v);

// What a failed report request means for the page.
struct ReportFailure {
    enum class Kind {
        forbidden, // the member may not see reports
        outdated,  // the cloud service has no reports yet
        other,     // anything else: the text, with "重試"
    };
    Kind kind = Kind::other;
    QString text; // the failure's own text (for `other`)

    static ReportFailure of(const std::exception_ptr &failure);
};

// The forbidden panel's text.
QString reportsForbiddenText();
// The update notice: its title, and its text for the owner or another member.
QString reportsOutdatedTitle();
QString reportsOutdatedText(bool owner);

} // namespace tovalia
