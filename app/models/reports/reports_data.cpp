/*
 * Turns a preset or a picked period into calendar days, reads figures out of the service's JSON
 * reply and writes rates and durations as text. The section readers pass through m(), and the
 * figures are taken from those sections with i(), n() or pct(), so a missing or odd value gives a
 * default. No figure is cached; it is looked up again on each call. ReportFailure::of() sorts a
 * caught exception into the cases the page tells apart.
 */
#include "models/reports/reports_data.h"

#include "core/api_exception.h"
#include "core/record_readers.h"
#include "core/ui_text.h"

#include <QHash>
#include <cmath>
#include <cstdio>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"tovalia::Reports"};

constexpr double kIntLimit = 9007199254740992.0; // 2^53

// One static object, so that m() can return a reference that stays valid after the call.
const Json &emptyObject()
{
    static const Json empty = Json::object();
    return empty;
}

// A value that is no number still keeps its key, with the count i() gives it, 0.
QMap<QString, qint64> countsOf(const Json &obj)
{
    QMap<QString, qint64> out;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out.insert(QString::fromStdString(it.key()), Report::i(it.value()));
    return out;
}

// A whole number of `v` rounded half away from zero, as text.
QString roundedText(double v) { return QString::number(static_cast<qint64>(std::round(v))); }

} // namespace

QString reportRangeLabel(ReportRange range)
{
    switch (range) {
    case ReportRange::week:
        return uiText("本週");
    case ReportRange::month:
        return uiText("本月");
    case ReportRange::lastMonth:
        return uiText("上月");
    case ReportRange::custom:
        break;
    }
    return uiText("自訂");
}

DateSpan rangeFor(ReportRange range, QDate today)
{
    switch (range) {
    case ReportRange::week:
        // dayOfWeek() is 1 on Monday, so Wednesday 2026-03-18 goes back 3 - 1 = 2 days to Monday
        // the 16th.
        return {today.addDays(-(today.dayOfWeek() - 1)), today};
    case ReportRange::lastMonth: {
        const QDate first(today.year(), today.month(), 1);
        // The day before the 1st is the last day of the previous month whatever its length, and it
        // carries the year: any day in January gives 31 December of the year before.
        const QDate last = first.addDays(-1);
        return {QDate(last.year(), last.month(), 1), last};
    }
    case ReportRange::month:
    case ReportRange::custom:
        break;
    }
    return {QDate(today.year(), today.month(), 1), today};
}

DateSpan reportPickerBounds(QDate today) { return {QDate(today.year() - 3, 1, 1), today}; }

// Takes the two days in either order; both must be valid. For 2025-01-01 to 2026-01-31 the
// distance is 395 days, so the end becomes 2026-01-01, which is 366 days with both ends counted,
// and `shortened` is true.
CappedSpan capReportSpan(QDate start, QDate end)
{
    if (end < start)
        std::swap(start, end);
    if (start.daysTo(end) > kReportMaxExtraDays)
        return {{start, start.addDays(kReportMaxExtraDays)}, true};
    return {{start, end}, false};
}

QString reportSpanText(const DateSpan &span)
{
    return span.start.toString(u"yyyy/M/d"_s) + u" – "_s + span.end.toString(u"yyyy/M/d"_s);
}

QString reportSpanLength(const DateSpan &span) { return QString::number(span.dayCount()) + uiText(" 天"); }

// ---- Report ----

Report::Report(Json raw) : m_raw(std::make_shared<const Json>(raw.is_object() ? std::move(raw) : Json::object())) {}

double Report::n(const Json &v) { return lenientReal(v); }

qint64 Report::i(const Json &v)
{
    if (v.is_number_integer()) {
        // Unsigned values are compared as unsigned first, since one above the signed 64-bit range
        // would turn negative in the cast.
        if (v.is_number_unsigned())
            return v.get<quint64>() <= quint64(kIntLimit) ? qint64(v.get<quint64>()) : 0;
        const qint64 x = v.get<qint64>();
        return x >= -qint64(kIntLimit) && x <= qint64(kIntLimit) ? x : 0;
    }
    // Fractions and texts come here: -3.7 gives -3. The limit is tested before the cast, because
    // casting a double outside the target's range is undefined.
    const double d = std::trunc(n(v));
    return std::fabs(d) <= kIntLimit ? static_cast<qint64>(d) : 0;
}

const Json &Report::m(const Json &v) { return v.is_object() ? v : emptyObject(); }

QList<Json> Report::l(const Json &v)
{
    QList<Json> out;
    if (!v.is_array())
        return out;
    for (const Json &e : v)
        if (e.is_object())
            out.append(e);
    return out;
}

double Report::pct(const Json &v)
{
    // 0.25 gives 25 and 33 stays 33; exactly 1 counts as a ratio and gives 100.
    const double x = n(v);
    return x > 1 ? x : x * 100;
}

// m() replaces a section that is missing or no object with the empty object, so the figure readers
// below can look up keys without checking. Keep a Report that shares the reply alive while using
// the returned reference.
const Json &Report::bookings() const { return m(member(raw(), "bookings")); }
const Json &Report::revenue() const { return m(member(raw(), "revenue")); }
const Json &Report::customers() const { return m(member(raw(), "customers")); }
const Json &Report::ai() const { return m(member(raw(), "ai")); }
const Json &Report::inbox() const { return m(member(raw(), "inbox")); }
const Json &Report::broadcasts() const { return m(member(raw(), "broadcasts")); }

qint64 Report::total() const { return i(member(bookings(), "total")); }
QMap<QString, qint64> Report::byStatus() const { return countsOf(m(member(bookings(), "by_status"))); }
QMap<QString, qint64> Report::bySource() const { return countsOf(m(member(bookings(), "by_source"))); }
qint64 Report::status(const char *key) const { return i(member(m(member(bookings(), "by_status")), key)); }
qint64 Report::source(const char *key) const { return i(member(m(member(bookings(), "by_source")), key)); }

ReportHeatmap Report::heatmap() const
{
    // The braces set all cells to zero, so missing or short rows stay at zero; rows past the 7th
    // and hours past the 24th are ignored.
    ReportHeatmap grid{};
    const Json &h = member(bookings(), "heatmap");
    if (!h.is_array())
        return grid;
    for (size_t r = 0; r < grid.size() && r < h.size(); ++r) {
        const Json &row = h[r];
        if (!row.is_array())
            continue;
        for (size_t hour = 0; hour < 24 && hour < row.size(); ++hour)
            grid[r][hour] = i(row[hour]);
    }
    return grid;
}

QList<ReportDay> Report::days(QDate from, QDate to) const
{
    // Both series are indexed by their date text and joined on it, so the key built in the loop
    // must have the same yyyy-MM-dd form. A repeated date keeps its last entry. With one entry of
    // 4 bookings on 2026-03-02, asking for 1 to 3 March gives 0, 4, 0.
    QHash<QString, qint64> counts;
    for (const Json &e : l(member(bookings(), "daily")))
        counts.insert(lenientText(member(e, "date")), i(member(e, "count")));
    QHash<QString, double> amounts;
    for (const Json &e : l(member(revenue(), "daily")))
        amounts.insert(lenientText(member(e, "date")), n(member(e, "amount")));
    QList<ReportDay> out;
    if (!from.isValid() || !to.isValid() || to < from)
        return out;
    out.reserve(from.daysTo(to) + 1);
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const QString key = d.toString(u"yyyy-MM-dd"_s);
        out.append({d, counts.value(key, 0), amounts.value(key, 0)});
    }
    return out;
}

double Report::revenueTotal() const { return n(member(revenue(), "total")); }
qint64 Report::newCustomers() const { return i(member(customers(), "new")); }
qint64 Report::returningCustomers() const { return i(member(customers(), "returning")); }
qint64 Report::aiCount(const char *key) const { return i(member(ai(), key)); }
qint64 Report::inboxCount(const char *key) const { return i(member(inbox(), key)); }
qint64 Report::broadcastCount(const char *key) const { return i(member(broadcasts(), key)); }
double Report::bookingRate(const char *key) const { return pct(member(bookings(), key)); }
double Report::aiAnswerRate() const { return pct(member(ai(), "answer_rate")); }

std::optional<double> Report::avgFirstResponse() const
{
    // Not read through n(), which would give 0 for a missing average and make it look like an
    // instant reply.
    const Json &v = member(inbox(), "avg_first_response_sec");
    if (!v.is_number())
        return std::nullopt;
    const double d = v.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// ---- Formats ----

QString fmtOneDecimal(double v)
{
    if (!std::isfinite(v))
        return u"—"_s;
    // printf rounds the exact binary value, but an exact tie to even; a tie is exactly x.x5.
    const double tenths = v * 10;
    // fma rounds only once, so its result is zero only for a true tie. 0.25 is one: the floor is
    // 2, and 3 tenths give "0.3"; for -0.25 the floor is already -3, away from zero, giving
    // "-0.3". 0.35 is stored slightly below its written value, so although v * 10 rounds to 3.5 it
    // is no tie, and printf gives "0.3".
    const double floorTenths = std::floor(tenths);
    if (std::fma(v, 10.0, -(floorTenths + 0.5)) == 0.0) {
        const double away = v > 0 ? floorTenths + 1 : floorTenths;
        return QString::number(away / 10, 'f', 1);
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    QString text = QString::fromLatin1(buf);
    // A small negative such as -0.04 would otherwise keep its sign.
    if (text == u"-0.0")
        text = u"0.0"_s;
    return text;
}

QString fmtPct(double p)
{
    // Handled here so that the dash fmtOneDecimal() gives for a value that is not finite never
    // gets a percent sign.
    if (!std::isfinite(p) || p == 0)
        return u"0%"_s;
    if (p < 10)
        return fmtOneDecimal(p) + u'%';
    return roundedText(p) + u'%';
}

QString fmtDuration(double s)
{
    if (!std::isfinite(s))
        s = 0;
    if (s < 60)
        return roundedText(s) + uiText(" 秒");
    if (s < 3600)
        return roundedText(s / 60) + uiText(" 分鐘");
    // Rounding to whole minutes comes before the split, so the remainder cannot show as 60: 7190
    // seconds round to 120 minutes and read as 2 hours. The cap at 1e15 keeps the cast within
    // qint64.
    const qint64 minutes = static_cast<qint64>(std::round(std::min(s, 1e15) / 60));
    const qint64 h = minutes / 60;
    const qint64 m = minutes % 60;
    if (m != 0)
        return QString::number(h) + uiText(" 小時 ") + QString::number(m) + uiText(" 分");
    return QString::number(h) + uiText(" 小時");
}

// ---- Failures ----

ReportFailure ReportFailure::of(const std::exception_ptr &failure)
{
    ReportFailure out;
    // Rethrowing lets the handlers sort the failure by type. A null pointer throws nothing and
    // gives `other` with an empty text.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        // The code is tested before the status, so a forbidden answer stays forbidden even if it
        // came with a 404.
        if (e.code == u"forbidden")
            out.kind = Kind::forbidden;
        else if (e.status == 404 || e.code == u"not_found")
            out.kind = Kind::outdated;
        out.text = e.toString();
    } catch (const std::exception &e) {
        out.text = errorText(e);
    } catch (...) {
        out.text = uiText("發生錯誤");
    }
    return out;
}

QString reportsForbiddenText() { return uiText("營運報表只有店主與店長可以查看。"); }

QString reportsOutdatedTitle() { return uiText("需要更新雲端客服"); }

QString reportsOutdatedText(bool owner)
{
    return owner ? uiText("營運報表需要雲端客服 0.5 以上，請到「設定 › 雲端客服」更新。")
                 : uiText("營運報表需要雲端客服 0.5 以上，請通知店主更新。");
}

} // namespace tovalia
