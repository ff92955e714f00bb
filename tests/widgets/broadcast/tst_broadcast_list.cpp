// The broadcast section as the shop meets it, over the shop's broadcasts on 127.0.0.1: loading
// with the re-reads of sending broadcasts and the poll, the quota in the header and the key
// figures, the four body states, the rows and their actions, and the editor opened in place.
#include "fake_broadcasts.h"
#include "fake_cloud_service.h"
#include "models/broadcast/broadcast_api.h"
#include "models/customer/customer_api.h"
#include "shown_text.h"
#include "test_util.h"
#include "widgets/broadcast/broadcast_editor.h"
#include "widgets/broadcast/broadcast_list.h"
#include "widgets/broadcast/broadcast_rows.h"
#include "widgets/common/app_card.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_header.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/stat_tile.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toast_host.h"
#include "layout_check.h"
#include "widget_probe.h"
#include "workspace_fixture.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include "theme/status_tone.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The message as the server's JSON carries it, in contrast to the parsed type the widgets use.
Json textMessage(const char *text) { return {{"type", "text"}, {"text", text}}; }

// Routes are written "METHOD path", the one key under which the fake server scripts answers and
// counts requests.
const QString kList = u"GET /v1/broadcasts"_s;
const QString kQuota = u"GET /v1/line/quota"_s;

QString getOf(qint64 id) { return u"GET /v1/broadcasts/"_s + QString::number(id); }

// Every text shown under `root` by the kit's text labels.
bool showsText(QWidget *root, const QString &text)
{
    // The whole text must match, so an expected string is not found inside a longer label.
    // Visibility is relative to root, which lets a test read a tile that is itself hidden at the
    // moment.
    for (KitText *t : root->findChildren<KitText *>())
        if (t->isVisibleTo(root) && t->text() == text)
            return true;
    return false;
}

} // namespace

class TestBroadcastList : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBroadcasts *broadcasts = nullptr;
    // The section gets raw pointers to both APIs, so they have to outlive the window; cleanup
    // keeps that order.
    std::unique_ptr<BroadcastApi> bapi;
    std::unique_ptr<CustomerApi> capi;
    std::unique_ptr<QWidget> window;
    // The window owns the section as its child. The QPointer turns null when the section is
    // deleted, which sectionGoneWhileLoading relies on.
    QPointer<BroadcastSectionView> section;

    // The section in a window `width` × `height`, after its first list load and quota read.
    void open(int width = 1200, int height = 800, bool settle = true)
    {
        // A new window for each call, with margins of 0, so the section gets the full width and
        // the layout test can reckon its paddings from the window's size.
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        section = new BroadcastSectionView(ws.get(), bapi.get(), capi.get(), window.get());
        column->addWidget(section);
        // toast() looks the host up on this window, so it has to be installed before an action
        // reports anything.
        ToastHost::install(window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        if (settle) {
            // An answered list is either items or an error, so tests that script a failure settle
            // here too. A test that holds back an answer passes settle = false, or this wait would
            // time out.
            QTRY_VERIFY(!section->loading() && (section->items() || section->error()));
            // Exactly one read: later checks of the quota count start from 1.
            QTRY_COMPARE(cloud->count(kQuota), 1);
            // The count rises when the request arrives; this waits for the answer to be taken in
            // as well.
            QTRY_VERIFY(section->quota() || section->quotaError());
        }
    }

    QString toast() const
    {
        // Empty both without a host and when no toast is up, so a message that has already gone is
        // not mistaken for a current one.
        ToastHost *host = ToastHost::find(window.get());
        return host && host->isShowing() ? host->message() : QString();
    }

    void click(QAbstractButton *button)
    {
        QVERIFY(button);
        // Buttons may be disabled while a load runs, and a mouse click on a disabled button does
        // nothing, so the click waits until it can count.
        QTRY_VERIFY(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A click on `part` of the row of broadcast `id`.
    void clickRow(qint64 id, BroadcastRowDelegate::Part part)
    {
        BroadcastRowsView *rows = section->rows();
        QTRY_VERIFY(rows->isVisible());
        // The row is looked up by id because positions shift as broadcasts come and go. An empty
        // rectangle means the row does not offer this part.
        const QRect at = rows->partRect(section->model()->rowOf(id), part);
        QVERIFY(!at.isEmpty());
        // The buttons are painted by a delegate and are no widgets, so the click goes to the
        // viewport at the middle of the part.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, at.center());
    }

    StatTile *quotaTile() const { return section->kpis()->tile(0); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        broadcasts = FakeBroadcasts::serve(*cloud);
        signInTo(shopWorkspace());
        bapi = std::make_unique<BroadcastApi>(api.get());
        capi = std::make_unique<CustomerApi>(api.get());
    }
    void cleanup()
    {
        // The window goes first, and the section with it, since the section still points at the
        // APIs. The APIs in turn use the fixture's client, so they go before endWorkspace.
        window.reset();
        bapi.reset();
        capi.reset();
        endWorkspace();
    }

    void sendingBroadcastsAreReadAgainAndPolled()
    {
        // Each read of a broadcast moves its delivery on by one. With 1000 recipients each, none
        // of the seven can finish during this test.
        broadcasts->deliveredPerRead = 1;
        broadcasts->add({{"title", "草稿"}, {"status", "draft"}});
        QList<qint64> sending;
        for (int i = 0; i < 7; ++i)
            sending << broadcasts->add({{"title", "傳送"}, {"status", "sending"}, {"recipients", 1000},
                                        {"messages", {textMessage("嗨")}}});
        // The newest is held: the next re-read waits for it.
        cloud->script(getOf(sending.last()), FakeReply::ok().heldUntil(u"first"_s));
        open(1200, 800, false);
        QTRY_COMPARE(cloud->count(getOf(sending.last())), 1);
        // A full round trip to the server: had a second re-read been sent alongside the held one,
        // it would have arrived by now. That makes the count of 0 below meaningful.
        await(bapi->quota());
        QCOMPARE(cloud->count(getOf(sending.at(5))), 0);
        cloud->release(u"first"_s);
        QTRY_VERIFY(section->items() && !section->loading());

        QStringList routes;
        // Quota requests are filtered out, as their order against the list is of no interest here.
        for (const RecordedRequest &r : cloud->requests())
            if (r.path.startsWith(u"/v1/broadcasts"_s))
                routes << QString::fromLatin1(r.method) + u' ' + r.path;
        QStringList expected{kList};
        // One list read, then the five newest sending broadcasts one by one, newest first: indexes
        // 6, 5, 4, 3, 2. The two oldest and the draft are not read again.
        for (int i = 6; i >= 2; --i)
            expected << getOf(sending.at(i));
        QCOMPARE(routes, expected);
        // The key figures count the whole list: all seven sending broadcasts, though five were
        // re-read, and the one draft.
        QCOMPARE(section->kpis()->tile(1)->value(), u"7"_s);
        QCOMPARE(section->kpis()->tile(3)->value(), u"1"_s);
        QVERIFY(section->pollTimer()->isActive());
        QCOMPARE(section->pollTimer()->interval(), 5000);
        // Single-shot, so the next poll is armed by a finished load and slow loads cannot pile up.
        QVERIFY(section->pollTimer()->isSingleShot());

        // The tick loads again and arms the next poll; the quota is not read again.
        const int quotaReads = cloud->count(kQuota);
        // The tick is called directly instead of waiting five seconds; the timer is stopped so
        // that it does not add a load of its own.
        section->pollTimer()->stop();
        section->pollTick();
        QTRY_COMPARE(cloud->count(kList), 2);
        QTRY_VERIFY(section->pollTimer()->isActive());
        QCOMPARE(cloud->count(kQuota), quotaReads);
    }

    void pollingStopsWhenNothingIsSending()
    {
        const qint64 id = broadcasts->add({{"status", "sending"}, {"recipients", 4}, {"messages", {textMessage("嗨")}}});
        broadcasts->deliveredPerRead = 1;
        open();
        // Four recipients at one per read finish within a few loads. The limit of ten makes a
        // broadcast that stays in sending fail at the check below instead of looping without end.
        for (int i = 0; i < 10 && section->pollTimer()->isActive(); ++i) {
            section->pollTimer()->stop();
            await(section->load());
        }
        QCOMPARE(section->items()->at(0).status, u"sent"_s);
        QVERIFY(!section->pollTimer()->isActive());
        // The rows must follow too: the loaded items and the model are checked separately.
        QCOMPARE(section->model()->at(section->model()->rowOf(id)).status, u"sent"_s);
    }

    void editorHoldsPollingAndReloadsOnlyAfterAChange()
    {
        broadcasts->deliveredPerRead = 1;
        // This one keeps the poll running, so there is something for the editor to hold back; the
        // scheduled one is what gets opened.
        broadcasts->add({{"title", "夏季"}, {"status", "sending"}, {"recipients", 400}, {"messages", {textMessage("夏天")}}});
        // A day ahead, so it is still waiting to be sent when the row is clicked.
        const qint64 id = broadcasts->add({{"title", "春季"}, {"status", "scheduled"}, {"recipients", 40},
                                           {"scheduled_at", QDateTime::currentSecsSinceEpoch() + 86400},
                                           {"messages", {textMessage("春天")}}});
        open();
        QVERIFY(section->pollTimer()->isActive());
        clickRow(id, BroadcastRowDelegate::Part::body);
        QVERIFY(section->editor());
        // The editor is named after its broadcast, and after "new" when there is none yet.
        QCOMPARE(section->editor()->objectName(), u"bc-"_s + QString::number(id));
        QCOMPARE(section->editing()->id, id);
        QVERIFY(!section->header()->isVisible());

        // A tick while the editor is open sends nothing and arms nothing.
        const int lists = cloud->count(kList);
        section->pollTimer()->stop();
        section->pollTick();
        QVERIFY(!section->pollTimer()->isActive());
        click(section->editor()->backButton());
        // Polled, because the editor may be deleted after the click has returned.
        QTRY_VERIFY(!section->editor());
        QVERIFY(!section->editing());
        // Going back without a change costs no request. Nor does it resume polling: the tick under
        // the editor armed nothing, and it takes another load to start the timer.
        QCOMPARE(cloud->count(kList), lists);
        QVERIFY(!section->pollTimer()->isActive());

        // The refresh button reloads the list and the quota, and polling resumes.
        click(section->refreshButton());
        QTRY_COMPARE(cloud->count(kList), lists + 1);
        QTRY_COMPARE(cloud->count(kQuota), 2);
        QTRY_VERIFY(section->pollTimer()->isActive());

        // A new broadcast: keyed "bc-new"; a change reloads both.
        click(section->newButton());
        QVERIFY(section->creating());
        QCOMPARE(section->editor()->objectName(), u"bc-new"_s);
        QCOMPARE(section->editor()->header()->title(), u"新增群發"_s);
        // The signal is sent by hand to stand for a saved change without filling in the form; true
        // is what asks for the reload.
        Q_EMIT section->editor()->closeRequested(true);
        QTRY_VERIFY(!section->editor());
        QVERIFY(!section->creating());
        QTRY_COMPARE(cloud->count(kList), lists + 2);
        QTRY_COMPARE(cloud->count(kQuota), 3);
    }

    void failedLoads()
    {
        // A scripted answer is used up by one request, so the retry below gets the normal list.
        cloud->script(kList, FakeReply::error(403, u"forbidden"_s, u"沒有權限"_s));
        open();
        QCOMPARE(section->body(), BroadcastSectionView::Body::error);
        QVERIFY(showsText(section->bodyWidget(), u"無法載入群發紀錄"_s));
        // The panel words the 403 itself rather than repeating the server's 沒有權限.
        QVERIFY(showsText(section->bodyWidget(), u"你的帳號沒有這個權限"_s));
        // Without a list there are no key figures on view, so the quota has to be read from the
        // header.
        QVERIFY(section->quotaPill()->isVisible());

        // "重試" reloads the list only.
        broadcasts->add({{"title", "秋季"}, {"status", "draft"}});
        click(section->retryButton());
        QTRY_COMPARE(section->body(), BroadcastSectionView::Body::list);
        QCOMPARE(cloud->count(kList), 2);
        // Still the single read made by open().
        QCOMPARE(cloud->count(kQuota), 1);
        QVERIFY(!section->quotaPill()->isVisible());

        // Once a list was shown a failure leaves it and shows no panel.
        cloud->script(kList, FakeReply::error(500, u"server_error"_s));
        click(section->refreshButton());
        // Both conditions are needed: error() alone could be seen before the load has wound up.
        QTRY_VERIFY(section->error() && !section->loading());
        QCOMPARE(section->body(), BroadcastSectionView::Body::list);
        QCOMPARE(section->model()->rowCount(), 1);
        QVERIFY(section->rows()->isVisible());
    }

    // Overlapping loads: an older answer that arrives last does not bring back an older list.
    void olderLoadArrivingLastChangesNothing()
    {
        const qint64 first = broadcasts->add({{"title", "甲"}, {"status", "draft"}});
        open();
        broadcasts->add({{"title", "乙"}, {"status", "draft"}});
        // The answer as it was before 乙 was added. It holds one broadcast, so applying it late
        // would visibly shrink the list to one row.
        const Json before = Json::array({Json{{"id", first}, {"title", "甲"}, {"status", "draft"}}});
        cloud->script(kList, FakeReply::ok({{"items", before}}).heldUntil(u"old"_s));
        // The task runs up to its request when it is created and is awaited further down, which
        // leaves two loads under way at once.
        QCoro::Task<void> older = section->load();
        QTRY_COMPARE(cloud->count(kList), 2);
        // The second load overtakes the held one and brings both broadcasts.
        await(section->load());
        QCOMPARE(section->items()->size(), 2);
        // One load is done but the older one is still out, so the section counts as loading until
        // both have ended.
        QVERIFY(section->loading());
        cloud->release(u"old"_s);
        // Awaiting uses the task up, hence the move. The old answer is dropped, yet it must still
        // clear the loading state.
        await(std::move(older));
        QCOMPARE(section->items()->size(), 2);
        QCOMPARE(section->model()->rowCount(), 2);
        QVERIFY(!section->loading());
        QVERIFY(section->refreshButton()->isEnabled());
    }

    void failedRereadKeepsTheListedBroadcast()
    {
        const qint64 id = broadcasts->add({{"title", "甲"}, {"status", "sending"}, {"recipients", 10}});
        // The list itself succeeds; it is the single re-read after it that fails.
        cloud->script(getOf(id), FakeReply::error(500, u"server_error"_s));
        open();
        QCOMPARE(cloud->count(getOf(id)), 1);
        // A failed re-read is not reported as an error: the broadcast stays as the list gave it,
        // still sending, and the poll will try again.
        QVERIFY(!section->error());
        QCOMPARE(section->items()->size(), 1);
        QCOMPARE(section->items()->at(0).id, id);
        QVERIFY(section->pollTimer()->isActive());
    }

    void quotaShows_data()
    {
        QTest::addColumn<QByteArray>("quota"); // JSON, or "" for no LINE account
        QTest::addColumn<QString>("pill");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("tileLabel");
        QTest::addColumn<QString>("tileValue");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("highlight");
        const auto warning = int(StatusTone::warning);
        const auto info = int(StatusTone::info);
        // Low means less than a tenth left: 99 of 1,000 warns, while exactly 100 in the next row
        // does not.
        QTest::newRow("low") << QByteArray(R"({"type":"limited","limit":1000,"used":901,"remaining":99})")
                             << u"本月剩餘 99 則"_s << warning << u"本月剩餘額度"_s << u"99"_s
                             << u"已用 901 / 1,000 則"_s << true;
        QTest::newRow("a tenth") << QByteArray(R"({"type":"limited","limit":1000,"used":900,"remaining":100})")
                                 << u"本月剩餘 100 則"_s << info << u"本月剩餘額度"_s << u"100"_s
                                 << u"已用 900 / 1,000 則"_s << false;
        // With a limit of 0 there is nothing to run low on: 0 is not below a tenth of 0, so no
        // warning.
        QTest::newRow("no limit") << QByteArray(R"({"type":"limited","limit":0,"used":0,"remaining":0})")
                                  << u"本月剩餘 0 則"_s << info << u"本月剩餘額度"_s << u"0"_s << u"已用 0 / 0 則"_s
                                  << false;
        // Used is raised from -3 to 0, and the 1003 remaining is cut to the limit of 1000. The
        // pill prints plain digits, the tile groups them as 1,000.
        QTest::newRow("used below 0") << QByteArray(R"({"type":"limited","limit":1000,"used":-3,"remaining":1003})")
                                      << u"本月剩餘 1000 則"_s << info << u"本月剩餘額度"_s << u"1,000"_s
                                      << u"已用 0 / 1,000 則"_s << false;
        // The same floor of 0 holds without a limit, where the used count is the figure shown.
        QTest::newRow("unlimited, used below 0") << QByteArray(R"({"type":"none","used":-3})") << u"本月已用 0 則（無上限）"_s
                                                 << info << u"本月已用額度"_s << u"0"_s << u"無上限方案"_s << false;
        QTest::newRow("unlimited") << QByteArray(R"({"type":"none","used":12345})") << u"本月已用 12345 則（無上限）"_s
                                   << info << u"本月已用額度"_s << u"12,345"_s << u"無上限方案"_s << false;
        QTest::newRow("no LINE") << QByteArray() << u"尚未連接 LINE"_s << warning << u"LINE 訊息額度"_s << u"—"_s
                                 << u"尚未連接 LINE"_s << false;
    }

    void quotaShows()
    {
        QFETCH(QByteArray, quota);
        QFETCH(QString, pill);
        QFETCH(int, tone);
        QFETCH(QString, tileLabel);
        QFETCH(QString, tileValue);
        QFETCH(QString, caption);
        QFETCH(bool, highlight);
        // An empty column stands for a shop without a LINE account, which the fake server models
        // by a flag instead of a quota.
        if (quota.isEmpty())
            broadcasts->lineConfigured = false;
        else
            broadcasts->quota = Json::parse(quota.toStdString());

        // No broadcast: the pill in the header.
        open();
        // The pill and the quota tile take turns: the pill while there is no list, the tile once
        // there is one, so the figure is not shown twice.
        QVERIFY(section->quotaPill()->isVisible());
        QCOMPARE(section->quotaPill()->label(), pill);
        QCOMPARE(int(section->quotaPill()->tone()), tone);
        QCOMPARE(section->body(), BroadcastSectionView::Body::empty);

        // A broadcast: the quota tile instead.
        broadcasts->add({{"title", "甲"}, {"status", "draft"}});
        click(section->refreshButton());
        QTRY_COMPARE(section->body(), BroadcastSectionView::Body::list);
        // The refresh reads the quota again, and the tile has to be checked after that second
        // answer.
        QTRY_COMPARE(cloud->count(kQuota), 2);
        QTRY_VERIFY(!section->loading());
        QVERIFY(!section->quotaPill()->isVisible());
        QCOMPARE(quotaTile()->value(), tileValue);
        QVERIFY(showsText(quotaTile(), tileLabel));
        QVERIFY(showsText(quotaTile(), caption));
        QCOMPARE(section->kpis()->quotaHighlighted(), highlight);
        // Running low reads as a warning, not in the channel's green.
        if (highlight)
            QCOMPARE(quotaTile()->highlightColor(), toneSolid(StatusTone::warning));
    }

    void quotaFailureKeepsTheEarlierQuota()
    {
        // 490 of 500 left is far from low, so the label is the plain one.
        broadcasts->quota = Json{{"type", "limited"}, {"limit", 500}, {"used", 10}, {"remaining", 490}};
        open();
        QCOMPARE(section->quotaPill()->label(), u"本月剩餘 490 則"_s);
        cloud->script(kQuota, FakeReply::error(502, u"upstream"_s, u"LINE 沒有回應"_s));
        click(section->refreshButton());
        QTRY_VERIFY(section->quotaError());
        // A gateway error is kept apart from having no LINE account, which would change the pill
        // to 尚未連接 LINE.
        QVERIFY(!section->lineMissing());
        // The failure is recorded, but the last good figures go on being shown.
        QCOMPARE(section->quota()->remaining, 490);
        QCOMPARE(section->quotaPill()->label(), u"本月剩餘 490 則"_s);
    }

    void emptyStateOpensTheEditor()
    {
        // The very first read fails, so no earlier quota can stand in and the pill says it is
        // still being read.
        cloud->script(kQuota, FakeReply::error(502, u"upstream"_s, u"LINE 沒有回應"_s));
        open();
        QCOMPARE(section->body(), BroadcastSectionView::Body::empty);
        QWidget *body = section->bodyWidget();
        QVERIFY(showsText(body, u"還沒有群發訊息"_s));
        QVERIFY(showsText(body, u"先傳給自己測試，再立即送出或排程"_s));
        QCOMPARE(section->quotaPill()->label(), u"訊息額度讀取中"_s);
        QCOMPARE(shownToolTip(section->quotaPill()->toolTip()), u"雲端客服正在向 LINE 查詢額度，稍後重新整理即可看到"_s);
        // The tile is out of view while the list is empty, but its text is already set; showsText
        // can read it because it asks for visibility within the tile.
        QVERIFY(showsText(quotaTile(), u"讀取中，稍後重新整理"_s));
        QVERIFY(checkLayout(window.get(), u"broadcast-empty"_s));
        click(section->emptyNewButton());
        QVERIFY(section->creating());
        QCOMPARE(section->editor()->objectName(), u"bc-new"_s);
    }

    void rowActionsFollowTheStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("remove");
        // Cancelling is offered before and during delivery, removing while nothing has gone out. A
        // sent or failed broadcast offers neither.
        QTest::newRow("scheduled") << u"scheduled"_s << true << true;
        QTest::newRow("sending") << u"sending"_s << true << false;
        QTest::newRow("sent") << u"sent"_s << false << false;
        QTest::newRow("failed") << u"failed"_s << false << false;
        QTest::newRow("draft") << u"draft"_s << false << true;
    }

    void rowActionsFollowTheStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, cancel);
        QFETCH(bool, remove);
        broadcasts->add({{"title", "甲"}, {"status", status.toStdString()}, {"recipients", 3}});
        open();
        QCOMPARE(section->model()->rowCount(), 1);
        // The part's rectangle is empty exactly when the row does not draw that button, which is
        // what hides it from clicks too.
        QCOMPARE(!section->rows()->partRect(0, BroadcastRowDelegate::Part::cancel).isEmpty(), cancel);
        QCOMPARE(!section->rows()->partRect(0, BroadcastRowDelegate::Part::remove).isEmpty(), remove);
        QVERIFY(checkLayout(window.get(), u"broadcast-row-"_s + status));
    }

    void rowTexts_data()
    {
        QTest::addColumn<QByteArray>("broadcast");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QString>("progress");
        // Built from local time, like the text it is compared with, so 14:00 comes out the same in
        // whatever time zone the test runs. 5 March 2026 is a Thursday, hence 週四.
        const qint64 at = QDateTime(QDate(2026, 3, 5), QTime(14, 0)).toSecsSinceEpoch();
        const QByteArray when = QByteArray::number(at);
        // The line break in the message becomes a space, so the preview keeps to one line.
        QTest::newRow("scheduled") << (R"({"status":"scheduled","recipients":1234,"scheduled_at":)" + when
                                       + R"(,"messages":[{"type":"text","text":"春天\n來了"}]})")
                                   << u"春天 來了"_s << u"預定 3/5（週四）14:00 傳送 · 對象 1,234 人"_s << QString();
        // The push mode adds the pace of one-by-one delivery to the progress; the sending rows
        // without a mode leave it out.
        QTest::newRow("personal sending")
            << QByteArray(R"({"status":"sending","mode":"push","recipients":100,"sent":40,"sent_at":)" + when
                          + R"(,"messages":[{"type":"card","title":"新品"}]})")
            << u"［卡片］新品"_s << u"3/5（週四）14:00 送出 · 對象 100 人"_s
            << u"已處理 40 / 100 · 逐一傳送，約每小時 480 人"_s;
        // A draft has no sending time and shows when it was last changed. The blank title falls
        // back to the same 還有空位 as the chat preview.
        QTest::newRow("draft") << QByteArray(R"({"status":"draft","updated_at":)" + when
                                             + R"(,"messages":[{"type":"open_slots","title":""}]})")
                               << u"［空檔推播］還有空位"_s << u"更新於 3/5（週四）14:00"_s << QString();
        // Progress is capped at the recipients: 12 sent of 10 reads 10 / 10.
        QTest::newRow("more sent than recipients")
            << QByteArray(R"({"status":"sending","recipients":10,"sent":12,"messages":[{"type":"text","text":"嗨"}]})")
            << u"嗨"_s << u"對象 10 人"_s << u"已處理 10 / 10"_s;
        // No recipients are given, so the total comes from the delivery counts: sent is raised
        // from -5 to 0, and 0 + 5 pending makes 5. The audience stays out of the meta line.
        QTest::newRow("a delivery count below 0")
            << QByteArray(R"({"status":"sending","progress":{"sent":-5,"pending":5},"messages":[{"type":"text","text":"嗨"}]})")
            << u"嗨"_s << QString() << u"已處理 0 / 5"_s;
        // With no totals at all the progress line stays empty instead of showing 0 / 0.
        QTest::newRow("bare") << QByteArray(R"({"status":"sending"})") << QString() << QString() << QString();
    }

    void rowTexts()
    {
        QFETCH(QByteArray, broadcast);
        QFETCH(QString, preview);
        QFETCH(QString, meta);
        QFETCH(QString, progress);
        // Parsed from the server's JSON, so the handling of absent and odd fields is covered
        // together with the wording.
        const Broadcast b = Broadcast::fromJson(Json::parse(broadcast.toStdString()));
        QCOMPARE(broadcastPreviewLine(b), preview);
        QCOMPARE(broadcastMetaLine(b), meta);
        QCOMPARE(broadcastProgressLine(b), progress);
    }

    void deleteAndCancel()
    {
        const qint64 blank = broadcasts->add({{"title", "  "}, {"status", "draft"}});
        const qint64 scheduled = broadcasts->add({{"title", "週末"}, {"status", "scheduled"}});
        open();
        QCOMPARE(section->model()->at(section->model()->rowOf(blank)).displayTitle(), u"未命名群發"_s);

        // "取消" answers no.
        clickRow(blank, BroadcastRowDelegate::Part::remove);
        // The QPointer turns null when the dialog is deleted, which is how the test sees that it
        // has closed.
        QPointer<BroadcastQuestionDialog> dialog = openedDialog<BroadcastQuestionDialog>();
        QVERIFY(dialog);
        QVERIFY(showsText(dialog, u"刪除「未命名群發」？"_s));
        QVERIFY(showsText(dialog, u"刪除後無法復原。"_s));
        QCOMPARE(dialog->maxWidth(), 480);
        click(dialog->refuseButton());
        QTRY_VERIFY(!dialog);
        // Refusing must not reach the server at all.
        QCOMPARE(cloud->count(u"DELETE /v1/broadcasts/"_s + QString::number(blank)), 0);

        // Deleted: "已刪除" and the list again, not the quota.
        clickRow(blank, BroadcastRowDelegate::Part::remove);
        dialog = openedDialog<BroadcastQuestionDialog>();
        QVERIFY(dialog);
        click(dialog->confirmButton());
        QTRY_COMPARE(toast(), u"已刪除"_s);
        QTRY_COMPARE(section->model()->rowCount(), 1);
        // One read from open() and one after the deletion; the refused question added none.
        QCOMPARE(cloud->count(kList), 2);
        QCOMPARE(cloud->count(kQuota), 1);

        // A failed cancel: the error and no reload.
        cloud->script(u"POST /v1/broadcasts/"_s + QString::number(scheduled) + u"/cancel"_s,
                      FakeReply::error(409, u"not_cancellable"_s, u"已經開始傳送"_s));
        clickRow(scheduled, BroadcastRowDelegate::Part::cancel);
        dialog = openedDialog<BroadcastQuestionDialog>();
        QVERIFY(dialog);
        QVERIFY(showsText(dialog, u"取消排程「週末」？"_s));
        QCOMPARE(dialog->refuseButton()->text(), u"不要"_s);
        QCOMPARE(dialog->confirmButton()->text(), u"取消排程"_s);
        click(dialog->confirmButton());
        QTRY_VERIFY(toast().startsWith(u"取消失敗："_s));
        // Something has to follow the prefix; the exact wording of the reason is left open.
        QVERIFY(toast().size() > u"取消失敗："_s.size());
        // The broadcast did not change, so reading the list again would be wasted.
        QCOMPARE(cloud->count(kList), 2);

        // Cancelled: "已取消" and the list again.
        clickRow(scheduled, BroadcastRowDelegate::Part::cancel);
        dialog = openedDialog<BroadcastQuestionDialog>();
        QVERIFY(dialog);
        click(dialog->confirmButton());
        QTRY_COMPARE(toast(), u"已取消"_s);
        QTRY_COMPARE(cloud->count(kList), 3);
        // The blank one was deleted, so the cancelled broadcast is the one left at index 0. Unlike
        // a deleted one it stays listed.
        QTRY_COMPARE(section->items()->at(0).status, u"cancelled"_s);
        QCOMPARE(cloud->count(kQuota), 1);
    }

    void layoutFollowsTheWindow()
    {
        for (int i = 0; i < 3; ++i)
            broadcasts->add({{"title", "甲"}, {"status", "draft"}});
        open(1200, 800);
        // The subtitle depends on the width: shown at 1200, dropped at 808, and back at 560.
        QVERIFY(!section->header()->subtitle().isEmpty());
        QCOMPARE(section->sidePadding(), 32);
        QCOMPARE(section->kpis()->columns(), 4);
        QVERIFY(checkLayout(window.get(), u"broadcast-1200"_s));
        // The quota tile's caption makes it the tallest; the tiles' top rows stay level.
        QTRY_VERIFY(!quotaTile()->caption().isEmpty());
        // Measured in the coordinates of the whole strip, since positions within each tile would
        // be equal even if the tiles themselves stood at different heights.
        const auto chipTop = [this](int i) {
            auto *chip = section->kpis()->tile(i)->findChild<IconChip *>();
            return chip->mapTo(section->kpis(), QPoint(0, 0)).y();
        };
        for (int i = 1; i < 4; ++i)
            QCOMPARE(chipTop(i), chipTop(0));

        // Content 760 wide: four; 759: two.
        window->resize(808, 700);
        QTRY_VERIFY(section->header()->subtitle().isEmpty());
        QTRY_COMPARE(section->sidePadding(), 24);
        for (const int target : {760, 759}) {
            QTRY_VERIFY(section->kpis()->width() > 0);
            // The window changes by just the difference, so the strip gets the exact width
            // whatever the paddings take: from 760 to 759 the window shrinks by one pixel.
            window->resize(window->width() + target - section->kpis()->width(), 700);
            QTRY_COMPARE(section->kpis()->width(), target);
            QCOMPARE(section->kpis()->columns(), target >= 760 ? 4 : 2);
            // Gaps of 16 are taken off before dividing: (760 - 3 × 16) / 4 = 178, and (759 - 16) /
            // 2 = 371, the odd pixel being dropped by the integer division.
            const int tileW = (target - (section->kpis()->columns() - 1) * 16) / section->kpis()->columns();
            QCOMPARE(section->kpis()->tile(0)->width(), tileW);
        }
        QVERIFY(checkLayout(window.get(), u"broadcast-800"_s));
        window->resize(560, 800);
        QTRY_COMPARE(section->sidePadding(), 16);
        QVERIFY(!section->header()->subtitle().isEmpty());
    }

    void pullReloadsTheList()
    {
        broadcasts->add({{"title", "甲"}, {"status", "draft"}});
        open();
        QWidget *viewport = section->rows()->viewport();
        // Events go straight to the viewport, so position and held buttons are exact. A move
        // carries NoButton as its cause, with the held button in buttons, as Qt sends it.
        const auto mouse = [&](QEvent::Type type, int y, Qt::MouseButtons buttons) {
            const QPointF at(120, y);
            QMouseEvent e(type, at, viewport->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &e);
        };
        // Pressed on the first row and dragged down 80 pixels in two steps while the list is at
        // its top, then released.
        mouse(QEvent::MouseButtonPress, 20, Qt::LeftButton);
        mouse(QEvent::MouseMove, 60, Qt::LeftButton);
        mouse(QEvent::MouseMove, 100, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, 100, Qt::NoButton);
        QTRY_COMPARE(cloud->count(kList), 2);
        // A pull is no tap on the row.
        QVERIFY(!section->editor());
        QCOMPARE(cloud->count(kQuota), 1);
    }

    void sectionGoneWhileLoading()
    {
        broadcasts->add({{"title", "甲"}, {"status", "sending"}, {"recipients", 10}});
        cloud->script(kList, FakeReply::ok().heldUntil(u"list"_s));
        // Must not settle: the list answer is held back, so loading would not end.
        open(1200, 800, false);
        QTRY_COMPARE(cloud->count(kList), 1);
        // Deletes the section in the middle of its load; whatever resumes after the answer must
        // not touch it.
        delete section.data();
        cloud->release(u"list"_s);
        // This later round trip gives the released list answer time to arrive while the test is
        // still running to notice a crash.
        await(bapi->quota());
        QVERIFY(!section);
    }

    // A busy shop's list shows whole, highest id first, with one row per broadcast.
    void longListShowsWholeAndInOrder()
    {
        constexpr int kCount = 600;
        for (int i = 0; i < kCount; ++i) {
            // 389 and 600 share no factor, so the products run through every remainder once: i =
            // 0, 1, 2 gives ids 1, 390, 179. The order served is thus no help to a list that fails
            // to sort.
            const qint64 id = (qint64(i) * 389) % kCount + 1; // every id once, scrambled
            broadcasts->add({{"id", id}, {"title", u"群發 %1"_s.arg(id).toStdString()}, {"status", "draft"}});
        }
        open();
        QCOMPARE(section->body(), BroadcastSectionView::Body::list);
        QCOMPARE(section->model()->rowCount(), kCount);
        // Row 0 holds id 600 and the last row id 1. Checking each title catches a lost or doubled
        // row that the count alone could hide.
        for (int row = 0; row < kCount; ++row)
            QCOMPARE(section->model()->at(row).title, u"群發 %1"_s.arg(kCount - row));
        QTRY_VERIFY(section->rows()->isVisible());
        // The view is as tall as all its rows together, so none is cut off inside it.
        QCOMPARE(section->rows()->height(), section->model()->totalHeight());
    }

    void modelFollowsLoads()
    {
        BroadcastListModel model;
        // Checks the model's signals and indexes against Qt's rules at each change and reports a
        // breach as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto b = [](qint64 id, const char *status) {
            Broadcast x;
            x.id = id;
            x.status = QString::fromLatin1(status);
            return x;
        };
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setBroadcasts({b(3, "draft"), b(2, "sending"), b(1, "sent")});
        // One row is new on top and id 2 has changed its status; the others must stay where they
        // are.
        model.setBroadcasts({b(4, "draft"), b(3, "draft"), b(2, "sent"), b(1, "sent")});
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.at(2).status, u"sent"_s);
        // Rows that come together are inserted together: the first list at once, then the new one.
        QCOMPARE(inserted.size(), 2);
        // The arguments of rowsInserted are parent, first and last: 2 - 0 + 1 = 3 rows in a single
        // signal.
        QCOMPARE(inserted.at(0).at(2).toInt() - inserted.at(0).at(1).toInt() + 1, 3);
        QCOMPARE(inserted.at(1).at(1).toInt(), 0);
        // Rows that keep their order are updated without a reset, which would make the view drop
        // its state.
        QCOMPARE(reset.size(), 0);
        model.setBroadcasts({b(4, "draft"), b(1, "sent")});
        QCOMPARE(model.rowOf(1), 1);
        // 3 and 2 were left out of the new list, so their rows are gone, and -1 tells that an id
        // is not listed.
        QCOMPARE(model.rowOf(3), -1);
        model.setBroadcasts({b(1, "sent"), b(4, "draft")});
        // When the remaining broadcasts change their order the model falls back to a reset, so the
        // new order is taken over whole.
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.at(0).id, 1);
        model.setBroadcasts({});
        QCOMPARE(model.rowCount(), 0);
    }

    void listStandsAsTallAsItsRows()
    {
        BroadcastListModel model;
        BroadcastRowsView rows(&model);
        const auto b = [](qint64 id, const char *status) {
            Broadcast x;
            x.id = id;
            x.status = QString::fromLatin1(status);
            x.title = u"群發 "_s + QString::number(id);
            return x;
        };
        // Adds up the delegate's own row heights afresh on each call, as an independent measure
        // for the view's height.
        const auto sum = [&] {
            int h = 0;
            for (const Broadcast &x : model.broadcasts())
                h += BroadcastRowDelegate::rowHeight(x);
            return h;
        };
        model.setBroadcasts({b(3, "draft"), b(2, "scheduled"), b(1, "sent")});
        QCOMPARE(rows.height(), sum());
        // A row that starts sending gains its progress line, and the list grows with it.
        const int before = rows.height();
        // Same ids in the same order, so this is an update in place: the view has to react to a
        // changed row height and not just to added or removed rows.
        model.setBroadcasts({b(3, "draft"), b(2, "sending"), b(1, "sent")});
        QVERIFY(rows.height() > before);
        QCOMPARE(rows.height(), sum());
        // The model's height for a row must agree with the delegate's, or rows would be laid out
        // and painted at different places.
        QCOMPARE(model.heightAt(1), BroadcastRowDelegate::rowHeight(model.at(1)));
        // Shrinking counts as well: with two rows gone no empty space may be left below.
        model.setBroadcasts({b(1, "sent")});
        QCOMPARE(rows.height(), sum());
    }
};

QTEST_MAIN(TestBroadcastList)
#include "tst_broadcast_list.moc"
