// The webhook forwards page as the owner and a manager meet it, over a window, against the
// settings document and the forwarding routes on 127.0.0.1.
#include "fake_settings_service.h"
#include "fake_webhook_forwards.h"
#include "layout_check.h"
#include "models/key_caps.h"
#include "models/settings/webhook_forwards_controller.h"
#include "pages/settings/webhook_forwards_page.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widget_probe.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/common/callout.h"
#include "workspace_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Replaces the field's text by key events, so the edit signals fire as they do for a user; setText
// wouldn't emit textEdited. `widget` must be a QLineEdit, since the cast result is used directly.
void type(QWidget *widget, const QString &text)
{
    auto *field = qobject_cast<QLineEdit *>(widget);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// One entry of the `webhook_forwards` list. The save test compares the sent text with the keys in
// this same order.
Json target(const QString &name, const QString &url, bool enabled = true)
{
    return Json{{"name", name.toStdString()}, {"url", url.toStdString()}, {"enabled", enabled}};
}

} // namespace

class TestWebhookForwardsPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Both fakes are served anew by init, so these pointers hold for one test.
    FakeSettingsService *settings = nullptr;
    FakeWebhookForwards *forwards = nullptr;
    std::unique_ptr<QWidget> window;
    QPointer<WebhookForwardsPage> page;

    // signInScoped comes before the page because the page is built on `ws`. A failed QVERIFY in
    // here leaves this helper and not the calling test, which goes on.
    void openPage(const Json &workspace, int width = 1000)
    {
        signInScoped(workspace);
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new WebhookForwardsPage(ws.get());
        layout->addWidget(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void openLoaded(const Json &list, int width = 1000)
    {
        // Set before the page opens, so that its first load brings this list.
        settings->document["webhook_forwards"] = list;
        openPage(shopWorkspace(), width);
        QTRY_VERIFY(page->controller()->saved().has_value());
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
        settings = FakeSettingsService::serve(*cloud);
        forwards = FakeWebhookForwards::serve(*cloud);
    }
    void cleanup()
    {
        // The page works on `ws`, so the window goes before the workspace. Deleting it also resets
        // the QPointer `page` to null.
        window.reset();
        endWorkspace();
    }

    void olderServiceShowsTheUpdateCallout_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("goButton");
        QTest::newRow("owner") << "owner" << true;
        QTest::newRow("manager") << "manager" << false;
    }
    void olderServiceShowsTheUpdateCallout()
    {
        QFETCH(QString, role);
        QFETCH(bool, goButton);
        openPage(shopWorkspaceAt(u"0.10.9"_s, role));
        auto callouts = page->findChildren<Callout *>();
        Callout *update = nullptr;
        // Hidden callouts are found too, so the visible one is picked; were there several, the
        // last would win.
        for (Callout *c : callouts)
            if (c->isVisibleTo(page))
                update = c;
        QVERIFY(update);
        QVERIFY(update->findChildren<QWidget *>().size() > 0);
        QCOMPARE(shownButton(update, u"前往更新"_s) != nullptr, goButton);
        // Lets queued events run, so that a request the page had put off would be counted; the
        // zero counts below would otherwise prove less.
        QTest::qWait(0);
        QCOMPARE(cloud->count("GET /v1/settings"), 0);
        QCOMPARE(cloud->count("GET /v1/webhook-forwards/status"), 0);
    }

    void editsTestsAndSavesWithTheKeyboard()
    {
        forwards->items = Json::array({FakeWebhookForwards::record("https://a.test/x", 1700000000, 502, 30, "bad gateway")});
        openLoaded(Json::array({target("舊機器人", "https://a.test/x")}));
        // openLoaded waits for the settings only; the forwarding status has its own route and
        // needs its own wait.
        QTRY_VERIFY(!page->controller()->statusMap().isEmpty());
        QCOMPARE(page->rowViews().size(), 1);
        WebhookForwardRowView *row = page->rowViews().first();
        QTRY_VERIFY(row->statusText().endsWith(u"：HTTP 502・bad gateway"_s));
        QVERIFY(!page->bar()->isDirty());

        // The save button carries its key cap.
        QCOMPARE(page->bar()->saveButton()->text(), u"儲存變更  "_s + shortcutComboText(u"S"_s));

        type(row->urlField(), u"http://a.test"_s);
        QAbstractButton *test = shownButton(row, u"測試"_s);
        QVERIFY(test);
        QTest::mouseClick(test, Qt::LeftButton);
        // No wait here: the refusal stands when the click returns, and the address is rejected
        // without a request.
        QCOMPARE(row->testText(), u"測試失敗：網址必須以 https:// 開頭"_s);
        QCOMPARE(cloud->count("POST /v1/webhook-forwards/test"), 0);

        type(row->urlField(), u"https://b.test/hook"_s);
        QTest::mouseClick(test, Qt::LeftButton);
        QTRY_COMPARE(row->testText(), u"測試成功：HTTP 200（85 ms）"_s);

        // Ctrl+S with the focus in the address saves.
        QVERIFY(page->bar()->isDirty());
        row->urlField()->setFocus();
        QTest::keyClick(row->urlField(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(cloud->count("PUT /v1/settings"), 1);
        QTRY_VERIFY(!page->controller()->saving());
        // The PUT carries the one changed key of the settings document, with the list whole: the
        // name and `enabled` go along though only the address was edited.
        QCOMPARE(dumpJson(*cloud->requestsFor("PUT /v1/settings").first().json),
                 "{\"webhook_forwards\":[{\"name\":\"舊機器人\",\"url\":\"https://b.test/hook\",\"enabled\":true}]}"_ba);
    }

    void refusedSaveShowsTheProblems()
    {
        openLoaded(Json::array());
        QAbstractButton *add = shownButton(page, u"新增 Webhook"_s);
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(page->rowViews().size(), 1);
        // An untouched new row shows no error; the message for the empty address comes with the
        // refused save.
        QVERIFY(page->rowViews().first()->urlErrorText().isEmpty());
        QTRY_VERIFY(page->bar()->saveButton()->isVisible());
        QTest::mouseClick(page->bar()->saveButton(), Qt::LeftButton);
        QCOMPARE(page->bar()->message(), u"請先修正標示為紅色的欄位"_s);
        QCOMPARE(page->rowViews().first()->urlErrorText(), u"請輸入網址"_s);
        QCOMPARE(cloud->count("PUT /v1/settings"), 0);
        // One row plus four more makes five, at which the button is disabled but stays in view.
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(page->rowViews().size(), 5);
        QVERIFY(!add->isEnabled());
        QVERIFY(shownButton(page, u"新增 Webhook"_s));
    }

    void rowsAtBothWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("599") << 599;
        QTest::newRow("600") << 600;
    }
    void rowsAtBothWidths()
    {
        QFETCH(int, width);
        openLoaded(Json::array({target("CRM", "https://crm.test/hook"), target("", "https://bot.test/cb", false)}));
        // The window that gives the rows `width`.
        WebhookForwardRowView *row = page->rowViews().first();
        QTRY_VERIFY(row->width() > 0);
        // The row's width follows the window's only once the layouts, and whether the page shows a
        // scroll bar, have settled: the window is corrected until the row has the width.
        const auto settle = [] {
            // Handling one round of layout requests can post more, as when a scroll bar appears
            // and narrows the content, so the round is repeated.
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
        };
        settle();
        for (int attempt = 0; attempt < 5 && row->width() != width; ++attempt) {
            // Keeps the difference between window and row: a 1000-pixel window with a 900-pixel
            // row becomes 700 for a row of 600. If a scroll bar then comes or goes, the difference
            // changes and the next attempt corrects it.
            window->resize(window->width() - row->width() + width, 900);
            settle();
        }
        // A sanitized build on a busy machine may take a while to settle the layout.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(row->width() - width) <= 8, 20000);
        QVERIFY(checkLayout(window.get(), u"webhook-forwards-%1"_s.arg(width)));
        // The arrangement follows the row's width as it settled.
        const QRect name = row->nameField()->geometry();
        const QRect url = row->urlField()->geometry();
        // The row may settle up to 8 pixels off, so the 599 case can end at 604; the expected
        // arrangement is therefore chosen by the real width and not by the data row.
        if (row->width() >= WebhookForwardsPage::kSideBySideFrom) {
            QCOMPARE(name.width(), 180);
            QVERIFY(url.left() > name.right());
        } else {
            QVERIFY(url.top() > name.bottom());
        }
    }

    void endingWhileASaveRunsAppliesNothing()
    {
        openLoaded(Json::array({target("a", "https://a.test/1")}));
        // The reply is held until `release("put")`, which lets the page be deleted while the save
        // is under way.
        cloud->script("PUT /v1/settings", FakeReply::ok().heldUntil("put"));
        type(page->rowViews().first()->nameField(), u"b"_s);
        page->controller()->save();
        QTRY_COMPARE(cloud->count("PUT /v1/settings"), 1);
        window.reset();
        cloud->release("put");
        // Gives the late reply time to arrive. No check follows: a continuation that touched the
        // deleted page would show as a crash or a sanitizer report.
        QTest::qWait(20);
    }
};

QTEST_MAIN(TestWebhookForwardsPage)
#include "tst_webhook_forwards_page.moc"
