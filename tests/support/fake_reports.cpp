/*
 * Answers the reports route with figures for the requested period, computed by a replaceable
 * function. The default derives a booking count from each calendar day and builds the totals,
 * daily series and heatmap from those counts, so a period gives the same figures on every run.
 * Waiting is added to the finished reply afterwards.
 */
#include "fake_reports.h"

namespace tovalia::test {

using namespace Qt::StringLiterals;

FakeReports *FakeReports::serve(FakeCloudService &cloud)
{
    auto *reports = new FakeReports(cloud);
    cloud.on(QString::fromLatin1(kRoute), [reports](const RecordedRequest &r) { return reports->answer(r); });
    return reports;
}

FakeReports::FakeReports(FakeCloudService &cloud) : QObject(&cloud) {}

// Qt counts weekdays from Monday 1 to Sunday 7, so a Wednesday the 1st gives (1 + 2 × 3) mod 5 =
// 2. Results run from 0 to 4.
qint64 FakeReports::derivedCount(QDate day) { return (day.day() + 2 * day.dayOfWeek()) % 5; }

Json FakeReports::derivedFigures(QDate from, QDate to)
{
    Json daily = Json::array();
    Json revenueDaily = Json::array();
    Json heatmap = Json::array();
    for (int r = 0; r < 7; ++r)
        heatmap.push_back(Json(std::vector<qint64>(24, 0)));
    qint64 total = 0;
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        const qint64 count = derivedCount(d);
        const std::string key = d.toString(u"yyyy-MM-dd"_s).toStdString();
        daily.push_back({{"date", key}, {"count", count}});
        revenueDaily.push_back({{"date", key}, {"amount", count * 600}});
        // The modulo moves Sunday (7) to row 0, with Monday in row 1. The hour stays between 10
        // and 18, inside the 24 columns.
        heatmap[d.dayOfWeek() % 7][10 + d.day() % 9] = heatmap[d.dayOfWeek() % 7][10 + d.day() % 9].get<qint64>() + count;
        total += count;
    }
    // Integer division rounds down and the cancelled ones take the rest, so both add up to the
    // total: 10 bookings give 6 and 4.
    const qint64 completed = total * 2 / 3;
    const qint64 cancelled = total - completed;
    return {
        {"bookings",
         {{"total", total},
          {"by_status", {{"completed", completed}, {"cancelled", cancelled}}},
          {"by_source", {{"line", completed}, {"admin", cancelled}}},
          {"daily", daily},
          {"heatmap", heatmap},
          {"no_show_rate", 0},
          {"cancel_rate", total ? double(cancelled) / double(total) : 0.0},
          {"confirm_rate", 0.5},
          {"by_service", Json::array({{{"name", "手沖"}, {"count", total}, {"amount", total * 600}}})},
          {"by_resource", Json::array({{{"name", "阿哲"}, {"count", total}}})}}},
        {"revenue", {{"total", completed * 600}, {"daily", revenueDaily}}},
        {"customers", {{"new", completed / 2}, {"returning", completed - completed / 2}, {"top", Json::array()}}},
        {"ai", {{"questions", total}, {"answer_rate", 0.8}, {"answered", total}}},
        {"inbox", {{"conversations", total}, {"messages_in", 2 * total}, {"closed", total}}},
        {"broadcasts", {{"count", 0}, {"recipients", 0}}},
    };
}

FakeReply FakeReports::answer(const RecordedRequest &request) const
{
    const QString fromText = request.queryValue(u"from"_s);
    const QDate from = QDate::fromString(fromText, u"yyyy-MM-dd"_s);
    const QDate to = QDate::fromString(request.queryValue(u"to"_s), u"yyyy-MM-dd"_s);
    // A period of one day, with both ends equal, is accepted.
    if (!from.isValid() || !to.isValid() || to < from)
        return FakeReply::error(400, u"bad_request"_s, u"區間不正確"_s);
    // The figures are computed when the request arrives; a hold or a delay only postpones their
    // delivery.
    FakeReply reply = FakeReply::ok(figures(from, to));
    if (holdFrom.contains(fromText))
        reply = reply.heldUntil(holdFrom.value(fromText));
    if (delayFrom.contains(fromText))
        reply = reply.after(delayFrom.value(fromText));
    return reply;
}

} // namespace tovalia::test
