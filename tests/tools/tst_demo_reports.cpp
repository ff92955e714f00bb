// The demo shops' reports over HTTP: 小島咖啡 answers any period with figures that follow the
// calendar, 晴天瑜珈 is served too, and 小島咖啡 老店's older cloud service has no reports.
#include "demo_data.h"
#include "demo_reports.h"
#include "models/reports/report_cards.h"
#include "test_util.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The status stays 0 and the body an empty Json value when there is nothing better to put in, so a
// comparison with an expected status fails instead of passing by chance.
struct Answer {
    int status = 0;
    Json body;
};

// Blocks until the shop's server has answered one GET for the period, with both dates sent as
// yyyy-MM-dd. The shop must not be null, because its base URL is read at once.
Answer reportsOf(QNetworkAccessManager &nam, demo::DemoShop *shop, QDate from, QDate to)
{
    QUrl url(shop->cloud.baseUrl().toString() + u"/v1/reports?from="_s + from.toString(u"yyyy-MM-dd"_s) + u"&to="_s
             + to.toString(u"yyyy-MM-dd"_s));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer demo");
    QNetworkReply *reply = nam.get(request);
    waitUntil([reply] { return reply->isFinished(); }, 10000);
    // Without a response header the attribute is an invalid QVariant and toInt gives 0. A body
    // that is no JSON object becomes Json().
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             parseJsonObject(reply->readAll()).value_or(Json())};
    // The caller of get owns the reply, and its body has been read by now.
    reply->deleteLater();
    return a;
}

} // namespace

class TestDemoReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCoffeeShopHasAMonthOfFigures()
    {
        demo::DemoService service;
        QVERIFY(service.start(0));
        QNetworkAccessManager nam;
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        // The period ends today, not at the month's end, because the loop below wants a count
        // above zero on each day it gets. On 17 May it runs from 1 to 17 May, on the first of a
        // month it is a single day.
        const Answer month = reportsOf(nam, service.shop(u"ws-demo-1"_s), first, today);
        QCOMPARE(month.status, 200);
        const Report r(month.body);
        const QList<ReportDay> days = r.days(first, today);
        qint64 sum = 0;
        for (const ReportDay &d : days) {
            QVERIFY(d.count > 0);
            sum += d.count;
        }
        // The report's own total has to agree with its daily figures.
        QCOMPARE(r.total(), sum);
        QCOMPARE(rankMoreText(serviceRanking(r)), std::optional<QString>(u"另有 4 項"_s));
        const QList<TopCustomerLine> top = topCustomerLines(r);
        // Both kinds of line must occur: customers shown under a numbered placeholder and
        // customers with a name of their own.
        QVERIFY(std::any_of(top.cbegin(), top.cend(), [](const TopCustomerLine &l) { return l.name.startsWith(u"顧客 #"_s); }));
        QVERIFY(std::any_of(top.cbegin(), top.cend(), [](const TopCustomerLine &l) { return !l.name.startsWith(u"顧客 #"_s); }));
        QVERIFY(r.broadcastCount("count") > 0);
        QVERIFY(r.aiCount("questions") > 0);
        QVERIFY(r.avgFirstResponse());

        // Last month's period differs and had no broadcasts.
        const QDate lastEnd = first.addDays(-1);
        // Stepping back one day from the first gives the right month end whatever its length, and
        // the year is taken from that day too: from 1 January 2026 the period is 1 to 31 December
        // 2025.
        const Report last(reportsOf(nam, service.shop(u"ws-demo-1"_s), QDate(lastEnd.year(), lastEnd.month(), 1), lastEnd).body);
        QCOMPARE(last.broadcastCount("count"), 0);
        QVERIFY(last.total() != r.total());
        // Days after today have no bookings.
        const Report ahead(demo::demoReportFigures(today, today.addDays(5), today));
        // These figures come straight from the generator, without HTTP, and the day looked at is
        // tomorrow.
        QCOMPARE(ahead.days(today.addDays(1), today.addDays(5)).first().count, 0);
    }

    void theOtherShops()
    {
        demo::DemoService service;
        QVERIFY(service.start(0));
        QNetworkAccessManager nam;
        const QDate today = QDate::currentDate();
        // Six days back up to today makes a period of seven days.
        const Answer yoga = reportsOf(nam, service.shop(u"ws-demo-9"_s), today.addDays(-6), today);
        QCOMPARE(yoga.status, 200);
        QVERIFY(Report(yoga.body).total() > 0);
        const Answer legacy = reportsOf(nam, service.shop(u"ws-demo-14"_s), today.addDays(-6), today);
        QCOMPARE(legacy.status, 404);
        QCOMPARE(legacy.body.value("error", ""), "not_found");
    }
};

QTEST_GUILESS_MAIN(TestDemoReports)
#include "tst_demo_reports.moc"
