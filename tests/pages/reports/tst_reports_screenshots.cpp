// Renders the reports page with a month of figures, wide and narrow, in the light and the dark
// theme to PNG files under the build tree ("screenshots/reports" beside this test) for review by
// eye, checks that each picture shows something and that the page passes the layout check.
#include "fake_reports.h"
#include "layout_check.h"
#include "pages/reports/reports_page.h"
#include "screenshot_gallery.h"
#include "widgets/common/toast_host.h"
#include "workspace_fixture.h"

#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The derived figures of a period with a shop's worth of names around them.
Json monthFigures(QDate from, QDate to)
{
    Json figures = FakeReports::derivedFigures(from, to);
    Json services = Json::array();
    const char *names[] = {"手沖單品", "拿鐵", "司康套餐", "", "咖啡課程（初階）", "包場兩小時", "豆子研磨",
                           "冷萃", "季節甜點", "外帶禮盒", "拉花體驗"};
    for (int k = 0; k < 11; ++k)
        services.push_back({{"name", names[k]}, {"count", 30 - 2 * k}, {"amount", (30 - 2 * k) * 180}});
    figures["bookings"]["by_service"] = services;
    figures["bookings"]["by_resource"] =
        Json::array({{{"name", "阿哲"}, {"count", 18}}, {{"name", "小雯"}, {"count", 12}}, {{"name", "吧台 1"}, {"count", 6}}});
    figures["bookings"]["by_status"]["confirmed"] = 4;
    figures["bookings"]["by_status"]["no_show"] = 1;
    figures["customers"]["top"] = Json::array({{{"id", 7}, {"name", "林小姐"}, {"visits", 5}, {"spent", 4200}},
                                               {{"id", 42}, {"visits", 3}, {"spent", 2600}},
                                               {{"id", 9}, {"name", "陳先生"}, {"visits", 2}, {"spent", 1500}}});
    figures["ai"].update(Json{{"booking", 6}, {"handoff", 3}, {"fallback", 2}});
    figures["inbox"].update(Json{{"messages_out_ai", 80}, {"messages_out_staff", 35}, {"avg_first_response_sec", 420}});
    figures["broadcasts"] = {{"count", 2}, {"recipients", 340}};
    return figures;
}

struct Shop : WorkspaceFixture {
    bool open()
    {
        if (!startCloud())
            return false;
        FakeReports::serve(*cloud)->figures = monthFigures;
        clock.set(QDateTime(QDate(2026, 3, 31), QTime(10, 0)));
        signInScoped(shopWorkspace());
        return true;
    }
};

Shop *shop = nullptr;

// The page in a window of `width` tall enough for every section, once the month has loaded.
QWidget *pageShot(int width, int height)
{
    auto *window = new QWidget;
    window->setFixedSize(width, height);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *page = new ReportsPage(shop->ws.get(), window);
    column->addWidget(page);
    ToastHost::install(window);
    window->show();
    waitUntil([page] { return page->controller()->report() && !page->controller()->loading(); });
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    return window;
}

const ShotGallery &gallery()
{
    static const ShotGallery shots = {
        {u"page_wide"_s, {[] { return pageShot(1280, 2300); }}},
        {u"page_narrow"_s, {[] { return pageShot(620, 3900); }}},
    };
    return shots;
}

} // namespace

class TestReportsScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;
    Shop fixture;

private Q_SLOTS:
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/reports"_s);
        QVERIFY(!run->dir().isEmpty());
        QVERIFY(fixture.open());
        shop = &fixture;
    }

    void cleanupTestCase()
    {
        shop = nullptr;
        fixture.endWorkspace();
        run.reset();
    }

    void render_data() { ScreenshotRun::addRows(gallery()); }
    void render() { run->render(gallery()); }

    void passesTheLayoutCheck_data() { ScreenshotRun::addRows(gallery()); }
    void passesTheLayoutCheck()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        run->theme().setDark(dark, false);
        std::unique_ptr<QWidget> window(gallery().at(view).make());
        QVERIFY(checkLayout(window.get(), u"reports-"_s + view + (dark ? u"-dark"_s : u"-light"_s)));
    }
};

QTEST_MAIN(TestReportsScreenshots)
#include "tst_reports_screenshots.moc"
