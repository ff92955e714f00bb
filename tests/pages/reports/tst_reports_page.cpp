// The reports page over the fake cloud: the first period and its box, the permission and the cloud
// service's answers, the dimmed reload, the error notice with its retry, the custom picker and the
// layout at two widths, checked as a user would see it.
#include "fake_reports.h"
#include "layout_check.h"
#include "pages/reports/reports_page.h"
#include "screenshot_check.h"
#include "theme/theme_manager.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/card_grid.h"
#include "widgets/common/kit_pressable.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/stat_tile.h"
#include "widgets/common/toast_host.h"
#include "widgets/reports/report_range_bar.h"
#include "widget_probe.h"
#include "workspace_fixture.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The key under which tests script replies, count requests and read back what was asked.
const QString kRoute = QString::fromLatin1(FakeReports::kRoute);

// Collects the texts that nothing between them and the window hides. isVisibleTo() asks about the
// ancestors only, so the answer does not depend on the window itself being on screen.
QStringList shownTexts(const QWidget *root)
{
    QStringList out;
    for (const KitText *t : root->findChildren<KitText *>())
        if (t->isVisibleTo(root->window()))
            out << t->text();
    return out;
}

} // namespace

// init() starts the cloud, hooks the fake reports into it and sets the clock; all of this, and any
// scripted first reply, must come before open(), since opening the page sends the first request.
// open() does not wait for the answer, so a test can look at the period at once and then call
// loaded(), or wait for the controller's error when no report will come.
class TestReportsPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    std::unique_ptr<QWidget> window;
    QPointer<ReportsPage> page;
    FakeReports *reports = nullptr;

    void open(const QString &role = u"owner"_s, int width = 1280)
    {
        signInScoped(shopWorkspace(u"小島咖啡"_s, role));
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new ReportsPage(ws.get(), window.get());
        column->addWidget(page);
        // Gives the window a toast host, where the picker test later reads the message about the
        // shortened period.
        ToastHost::install(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Both conditions are needed: the previous report stays in place during a reload, so report()
    // alone would be true before the new answer arrives. False when the wait runs out.
    bool loaded()
    {
        return waitUntil([this] { return page->controller()->report() && !page->controller()->loading(); });
    }

    Callout *shownCallout() const
    {
        for (Callout *c : page->findChildren<Callout *>())
            if (c->isVisibleTo(window.get()) && c->parentWidget() == page->content()->parentWidget())
                return c;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }

    void init()
    {
        QVERIFY(startCloud());
        reports = FakeReports::serve(*cloud);
        // The page takes today from this clock, so the current month runs from 2026-03-01 to
        // 2026-03-15 in each test.
        clock.set(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    }

    void cleanup()
    {
        window.reset();
        endWorkspace();
    }

    void opensOnThisMonth()
    {
        open();
        QCOMPARE(page->rangeBar()->periodText(), u"2026/3/1 – 2026/3/15");
        // Both ends count: 1 to 15 March is 15 days.
        QCOMPARE(page->rangeBar()->lengthText(), u"15 天");
        QVERIFY(loaded());
        const RecordedRequest req = cloud->requestsFor(kRoute).first();
        QCOMPARE(req.queryValue(u"from"_s), u"2026-03-01");
        QCOMPARE(req.queryValue(u"to"_s), u"2026-03-15");
        QTRY_COMPARE(page->findChildren<StatTile *>().size(), 6);
        QVERIFY(page->footnote()->isVisibleTo(window.get()));
        QVERIFY(!page->rangeBar()->showsSpinner());
        // Opening the page asks once, not once for the period and again for showing it.
        QCOMPARE(cloud->count(kRoute), 1);
    }

    void onlyOwnersAndManagersSeeReports()
    {
        open(u"frontdesk"_s);
        QVERIFY(page->showsForbidden());
        QVERIFY(!page->rangeBar()->isVisibleTo(window.get()));
        QVERIFY(shownTexts(page).contains(u"營運報表只有店主與店長可以查看。"_s));
    }

    void aForbiddenAnswerShowsTheNotice()
    {
        // The role is allowed here and the service refuses. The page must end on the same notice
        // that a front-desk member sees at once.
        cloud->script(kRoute, FakeReply::error(403, u"forbidden"_s));
        open();
        QVERIFY(waitUntil([this] { return page->controller()->error().has_value(); }));
        QVERIFY(page->showsForbidden());
    }

    void anOlderServiceAsksForAnUpdate_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("text");
        // The same answer gives two texts: the owner is told where to update, the manager to ask
        // the owner.
        QTest::newRow("owner") << u"owner"_s << u"營運報表需要雲端客服 0.5 以上，請到「設定 › 雲端客服」更新。"_s;
        QTest::newRow("manager") << u"manager"_s << u"營運報表需要雲端客服 0.5 以上，請通知店主更新。"_s;
    }
    void anOlderServiceAsksForAnUpdate()
    {
        QFETCH(QString, role);
        QFETCH(QString, text);
        // A 404 on the route is read as a service too old to have reports. No retry is offered
        // below, since repeating the request would not help before an update.
        cloud->script(kRoute, FakeReply::error(404, u"not_found"_s, u"找不到"_s));
        open(role);
        QVERIFY(waitUntil([this] { return page->controller()->error().has_value(); }));
        // The content widget itself is replaced by the callout, so its type tells which of the two
        // is on show.
        QTRY_VERIFY(qobject_cast<Callout *>(page->content()));
        QTRY_VERIFY(shownTexts(page->content()).contains(u"需要更新雲端客服"_s));
        QVERIFY(shownTexts(page->content()).contains(text));
        QVERIFY(!shownButton(page->content(), u"重試"_s));
    }

    void aReloadDimsTheFiguresAndAFailureKeepsTheFootnote()
    {
        open();
        QVERIFY(loaded());
        // Holds the answer to requests whose period starts on that date until "again" is released,
        // which keeps the reload open for the checks below.
        reports->holdFrom.insert(u"2026-03-01"_s, u"again"_s);
        page->refreshButton()->click();
        // Checked straight after the click with no wait, so loading must begin within the click
        // itself.
        QVERIFY(page->controller()->loading());
        // The target value is read, not the current one, so a running fade does not matter.
        QCOMPARE(page->contentOpacityTarget(), 0.55);
        QVERIFY(!page->refreshButton()->isEnabled());
        QVERIFY(page->rangeBar()->showsSpinner());
        QVERIFY(page->findChildren<StatTile *>().size() == 6); // the previous figures stay
        cloud->release(u"again"_s);
        QVERIFY(loaded());
        QCOMPARE(page->contentOpacityTarget(), 1.0);
        QVERIFY(page->refreshButton()->isEnabled());

        // Unlike the reload before, a failed one replaces the figures with the notice, while the
        // footnote stays.
        cloud->script(kRoute, FakeReply::error(500, u"error"_s, u"服務暫時無法使用"_s));
        page->refreshButton()->click();
        QVERIFY(waitUntil([this] { return !page->controller()->loading(); }));
        QTRY_VERIFY(qobject_cast<Callout *>(page->content()));
        QTRY_VERIFY(shownTexts(page->content()).contains(u"無法載入報表"_s));
        QVERIFY(shownTexts(page->content()).contains(u"服務暫時無法使用"_s));
        QVERIFY(page->footnote()->isVisibleTo(window.get()));
        QAbstractButton *retry = shownButton(page->content(), u"重試"_s);
        QVERIFY(retry);
        // Counted after the failure, so the check below shows that one retry sends exactly one
        // request.
        const int before = cloud->count(kRoute);
        retry->click();
        QVERIFY(loaded());
        QCOMPARE(cloud->count(kRoute), before + 1);
        QTRY_VERIFY(!qobject_cast<Callout *>(page->content()));
    }

    void theCustomPickerIsCutTo366DaysAndCancelsCleanly()
    {
        open();
        QVERIFY(loaded());
        const int before = cloud->count(kRoute);
        page->rangeBar()->dateBox()->activate();
        // A guarded pointer, because the dialog is deleted after it closes; the wait after
        // reject() relies on that.
        QPointer<DateRangeDialog> dialog = page->picker();
        QVERIFY(dialog);
        QCOMPARE(dialog->helpText(), u"選擇報表區間（最多 366 天）");
        QCOMPARE(dialog->firstSelectable(), QDate(2023, 1, 1));
        QCOMPARE(dialog->lastSelectable(), QDate(2026, 3, 15));
        QCOMPARE(dialog->start(), QDate(2026, 3, 1));
        dialog->reject();
        QTRY_VERIFY(!dialog);
        // Cancelling must leave no trace: same range, same preset and no new request.
        QCOMPARE(page->controller()->range(), ReportRange::month);
        QCOMPARE(page->rangeBar()->presets()->currentIndex(), int(ReportRange::month));
        QCOMPARE(cloud->count(kRoute), before);

        page->rangeBar()->dateBox()->activate();
        dialog = page->picker();
        QVERIFY(dialog);
        // From 2025-01-01 to 2026-03-15 is 439 days with both ends. The start is kept and the end
        // moves to start plus 365 days, 2026-01-01, which makes 366 days.
        dialog->pick(QDate(2025, 1, 1));
        dialog->pick(QDate(2026, 3, 15));
        dialog->confirm();
        QCOMPARE(page->controller()->range(), ReportRange::custom);
        QCOMPARE(page->rangeBar()->periodText(), u"2025/1/1 – 2026/1/1");
        QCOMPARE(page->rangeBar()->lengthText(), u"366 天");
        QCOMPARE(ToastHost::find(page)->message(), u"最多查詢 366 天，已自動縮短結束日");
        QVERIFY(loaded());
        // The shortened end is also what gets sent, not only what the bar shows.
        QCOMPARE(cloud->requestsFor(kRoute).last().queryValue(u"to"_s), u"2026-01-01");
    }

    void tilesAndPairsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("wide") << 1280 << 3 << false;
        QTest::newRow("narrow") << 560 << 2 << true;
    }
    void tilesAndPairsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(bool, stacked);
        open(u"owner"_s, width);
        QVERIFY(loaded());
        QTRY_COMPARE(page->findChildren<StatTile *>().size(), 6);
        // Lets posted layout events run; one pass can post further ones, hence several.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        const auto *tiles = qobject_cast<CardGrid *>(page->findChildren<StatTile *>().first()->parentWidget());
        QVERIFY(tiles);
        QCOMPARE(tiles->columns(), columns);
        const QList<SectionCard *> cards = page->content()->findChildren<SectionCard *>();
        QVERIFY(cards.size() >= 3);
        // The cards come in child order; the second and third form the pair under test. Equal tops
        // mean they stand side by side, different tops that they are stacked.
        const SectionCard *heat = cards[1];
        const SectionCard *status = cards[2];
        QCOMPARE(heat->geometry().top() == status->geometry().top(), !stacked);
        QVERIFY(checkLayout(window.get(), u"reports-%1"_s.arg(width)));
    }
};

// Builds the application object the widgets need, then runs init(), one test or data row, and
// cleanup() in turn.
QTEST_MAIN(TestReportsPage)
#include "tst_reports_page.moc"
