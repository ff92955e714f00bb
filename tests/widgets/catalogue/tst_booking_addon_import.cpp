// The add-on import opened from the add-ons tab in a window, against the in-memory booking back
// end over HTTP: the candidates and their problems, select all, the staff-limit switch, a run
// whose second creation fails and the run after it, and closing without a run.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "test_util.h"
#include "widgets/catalogue/booking_addon_import.h"
#include "widgets/catalogue/booking_addons_tab.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toggle_switch.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Null when no import dialog is open, so the tests poll it both for the dialog to appear and for
// it to go away.
AddonImportDialog *openImport() { return openDialog<AddonImportDialog>(); }

} // namespace

class TestBookingAddonImport : public QObject, BookingViewFixture {
    Q_OBJECT

    qint64 mei = 0;

    // Set by openFromTab() and owned by the window. It outlives the dialog, so a test can still
    // look at the rows once a run has closed it.
    BookingAddonsTab *tab = nullptr;

    // Signs in, shows the tab and clicks its import button. Each test adds its services before
    // calling this. Returns null, with the test already marked as failed, if the dialog doesn't
    // appear in time.
    AddonImportDialog *openFromTab()
    {
        signInLoaded();
        QWidget *w = openWindow(1100, 800);
        auto *column = new QVBoxLayout(w);
        tab = new BookingAddonsTab(data.get(), w);
        column->addWidget(tab);
        // QTRY_VERIFY leaves with a bare return when it fails, which a function returning a
        // pointer can't contain, so it runs in a lambda. The wait comes first because the button
        // is clicked only on a loaded tab.
        [&] { QTRY_VERIFY(tab->shows() == BookingAddonsTab::Shows::list || tab->shows() == BookingAddonsTab::Shows::empty); }();
        // From here on the request log holds only what the dialog and its run cause, so the POST
        // counts below start at zero.
        cloud->clearRequests();
        QTest::mouseClick(tab->importButton(), Qt::LeftButton);
        AddonImportDialog *d = nullptr;
        [&] { QTRY_VERIFY((d = openImport())); }();
        return d;
    }

    // The name must match exactly, blanks included: " 刮痧 " and "刮痧" are different names here. A
    // service with variants is found by the service name with the variant in full-width brackets.
    // No match gives an empty key.
    QString keyOf(AddonImportDialog *d, const QString &name)
    {
        for (const AddonCandidate &c : d->candidates())
            if (c.name == name)
                return c.key;
        return {};
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        mei = fake->addResource({{"name", "小美"}, {"type", "staff"}});
        // This add-on does two jobs: its name collides with services called 刮痧, and its sort of 20
        // is what the imported ones continue from.
        fake->addAddon({{"name", "刮痧"}, {"sort", 20}});
    }
    void cleanup() { endViewFixture(); }

    void problems()
    {
        // Two variants make two candidates, the only ones here without a problem. With the five
        // blocked services below that gives seven.
        fake->addService({{"name", "手沖咖啡體驗"},
                          {"variants", {{{"id", 11}, {"name", "60 分鐘"}, {"duration_min", 60}, {"price", 800}},
                                        {{"id", 12}, {"name", "90 分鐘"}, {"duration_min", 90}, {"price", 1100}}}}});
        fake->addService({{"name", QString(41, u'長').toStdString()}, {"duration_min", 30}});
        fake->addService({{"name", "包場"}, {"duration_min", 30}, {"price", 10'000'001}});
        // Neither the blanks nor being inactive keeps this service out of the list. Its name still
        // collides with 刮痧 from init(), so names are compared trimmed.
        fake->addService({{"name", " 刮痧 "}, {"duration_min", 30}, {"active", false}});
        // 700 is a multiple of 5 and above 600, so only the ten-hour limit applies; the 62 below
        // is the reverse case.
        fake->addService({{"name", "一整天"}, {"duration_min", 700}});
        fake->addService({{"name", "怪時長"}, {"duration_min", 62}});
        AddonImportDialog *d = openFromTab();
        QCOMPARE(d->maxWidth(), 620);
        QCOMPARE(d->list()->maximumHeight(), 380);
        QCOMPARE(d->candidates().size(), 7);
        QCOMPARE(d->lineFor(keyOf(d, u"手沖咖啡體驗（60 分鐘）"_s)), u"+1 小時・+NT$800"_s);
        QCOMPARE(d->lineFor(keyOf(d, u"手沖咖啡體驗（90 分鐘）"_s)), u"+1 小時 30 分・+NT$1,100"_s);
        const QList<std::pair<QString, QString>> blocked{
            {QString(41, u'長'), u"名稱需為 1–40 字"_s}, {u"包場"_s, u"價格超過上限"_s}, {u" 刮痧 "_s, u"已有同名的加選項目"_s},
            {u"一整天"_s, u"超過加選上限 10 小時"_s},   {u"怪時長"_s, u"時長需為 5 的倍數"_s}};
        for (const auto &[name, problem] : blocked) {
            const QString key = keyOf(d, name);
            QCOMPARE(d->lineFor(key), problem);
            QVERIFY(!d->checkFor(key)->isEnabled());
            // The click goes to a disabled box on purpose: the state must not change.
            QTest::mouseClick(d->checkFor(key), Qt::LeftButton);
            QVERIFY(!d->checkFor(key)->isChecked());
        }
        QCOMPARE(d->countLabel()->text(), u"已選 0 項"_s);
        QVERIFY(!d->importButton()->isEnabled());
        QVERIFY(checkLayout(d, u"addon-import-problems"_s));

        // Closed without a run: an empty answer and no snack.
        d->reject();
        QTRY_VERIFY(!openImport());
        // A snack shown by mistake would come through the event loop, so the loop runs a moment
        // before its absence is checked.
        QTest::qWait(20);
        ToastHost *toasts = ToastHost::find(window.get());
        QVERIFY(!toasts || !toasts->isShowing());
        QCOMPARE(cloud->count(u"POST /v1/addons"_s), 0);
    }

    void selectAllAndStaffLimits()
    {
        // Each service is limited to one chosen person, which gives the line its last part, 限 小美.
        for (const char *name : {"洗髮", "頭皮按摩", "護髮", "染髮"})
            fake->addService({{"name", name}, {"duration_min", 30}, {"price", 300}, {"resource_mode", "choose"}, {"resource_ids", {mei}}});
        fake->addService({{"name", "刮痧"}, {"duration_min", 30}});
        AddonImportDialog *d = openFromTab();
        const QString wash = keyOf(d, u"洗髮"_s);
        QCOMPARE(d->lineFor(wash), u"+30 分鐘・+NT$300・限 小美"_s);
        QCOMPARE(d->selectAll()->checkState(), Qt::Unchecked);

        QTest::mouseClick(d->checkFor(wash), Qt::LeftButton);
        QCOMPARE(d->selectAll()->checkState(), Qt::PartiallyChecked);
        QCOMPARE(d->importButton()->text(), u"加入 1 項"_s);
        // From the partial state a click selects the rest instead of clearing: one selected
        // becomes four. The blocked 刮痧 is left out and doesn't keep the box from being fully
        // checked.
        QTest::mouseClick(d->selectAll(), Qt::LeftButton);
        QCOMPARE(d->selectAll()->checkState(), Qt::Checked);
        QCOMPARE(d->countLabel()->text(), u"已選 4 項"_s);
        QCOMPARE(d->importButton()->text(), u"加入 4 項"_s);
        QVERIFY(!d->checkFor(keyOf(d, u"刮痧"_s))->isChecked());
        QTest::mouseClick(d->selectAll(), Qt::LeftButton);
        QCOMPARE(d->selectAll()->checkState(), Qt::Unchecked);
        QCOMPARE(d->importButton()->text(), u"加入 0 項"_s);
        QTest::mouseClick(d->selectAll(), Qt::LeftButton);

        // The staff limits off: the facts lose their staff part at once, the add-ons carry none.
        QTest::mouseClick(d->keepStaffSwitch(), Qt::LeftButton);
        QCOMPARE(d->lineFor(wash), u"+30 分鐘・+NT$300"_s);
        QVERIFY(checkLayout(d, u"addon-import-selected"_s));
        QTest::mouseClick(d->importButton(), Qt::LeftButton);
        QTRY_VERIFY(!openImport());
        const QList<RecordedRequest> posts = cloud->requestsFor(u"POST /v1/addons"_s);
        QCOMPARE(posts.size(), 4);
        QList<qint64> sorts;
        for (const RecordedRequest &r : posts) {
            QCOMPARE((*r.json)["resource_ids"], Json::array());
            // The -1 stands for a missing sort, so an add-on sent without one shows up in the
            // comparison below.
            sorts << r.json->value("sort", qint64(-1));
        }
        // The highest existing sort is 20, so the four get 20 + 10, + 20, + 30 and + 40, in
        // sending order.
        QCOMPARE(sorts, (QList<qint64>{30, 40, 50, 60}));
        QCOMPARE((*posts.first().json).value("name", ""), "洗髮");
        ToastHost *toasts = nullptr;
        QTRY_VERIFY((toasts = ToastHost::find(window.get())) && toasts->isShowing());
        QCOMPARE(toasts->message(), u"已加入 4 個加選項目，記得到服務項目勾選要開放的服務"_s);
        QTRY_COMPARE(tab->rows().size(), 5);
    }

    void failureOnTheSecond()
    {
        for (const char *name : {"洗髮", "頭皮按摩", "護髮", "染髮"})
            fake->addService({{"name", name}, {"duration_min", 30}, {"price", 300}});
        AddonImportDialog *d = openFromTab();
        QTest::mouseClick(d->selectAll(), Qt::LeftButton);
        cloud->script(u"POST /v1/addons"_s,
                      FakeReply::ok({{"addon", {{"id", 900}, {"name", "洗髮"}}}}).heldUntil(u"first"_s).afterWorkDone());
        // Scripted replies for a route are used up in order: this one answers the second creation,
        // and the next run gets the back end's own answers.
        cloud->script(u"POST /v1/addons"_s, FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        QTest::mouseClick(d->importButton(), Qt::LeftButton);

        // While it runs: the progress label, everything but the header's close disabled.
        QTRY_VERIFY(d->isImporting());
        QCOMPARE(d->importButton()->text(), u"建立中（0／4）"_s);
        QVERIFY(!d->importButton()->isEnabled());
        QVERIFY(!d->cancelButton()->isEnabled());
        QVERIFY(!d->selectAll()->isEnabled());
        QVERIFY(!d->keepStaffSwitch()->isEnabled());
        cloud->release(u"first"_s);
        QTRY_VERIFY(!d->isImporting());
        QCOMPARE(d->errorText(), u"已建立 1 項，其餘失敗：資料庫忙碌"_s);
        // The run stops at the first failure: the third and fourth creations are never sent.
        QCOMPARE(cloud->count(u"POST /v1/addons"_s), 2);
        QVERIFY(checkLayout(d, u"addon-import-failed"_s));

        // The created one now has an add-on of its name; the next run offers the other three.
        QTRY_COMPARE(d->lineFor(keyOf(d, u"洗髮"_s)), u"已有同名的加選項目"_s);
        QCOMPARE(d->importButton()->text(), u"加入 3 項"_s);
        QTest::mouseClick(d->importButton(), Qt::LeftButton);
        QTRY_VERIFY(!openImport());
        // Two requests from the failed run and three from this one. The snack counts only this
        // run's three.
        QCOMPARE(cloud->count(u"POST /v1/addons"_s), 5);
        ToastHost *toasts = nullptr;
        QTRY_VERIFY((toasts = ToastHost::find(window.get())) && toasts->isShowing());
        QCOMPARE(toasts->message(), u"已加入 3 個加選項目，記得到服務項目勾選要開放的服務"_s);
    }
};

QTEST_MAIN(TestBookingAddonImport)
#include "tst_booking_addon_import.moc"
