/*
 * Drives the knowledge base tab through a real window against a fake cloud service, and checks
 * both what the user sees and which requests go out. Before each test, init() builds a chain from
 * the signed-in workspace through the API client to the stores, and cleanup() takes it down from
 * the window backwards. A widget test usually seeds documents with addFive(), then calls
 * makeTab(), waits for the tab's body to settle, acts, and reads back rows, snack text or recorded
 * requests. The layouts and filtering tests need no tab: they call the layout and filter functions
 * directly with table rows.
 */
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_ai_service.h"
#include "fake_cloud_service.h"
#include "fake_kb_upload.h"
#include "layout_check.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/ai/ai_kb_dialogs.h"
#include "widgets/common/file_panels.h"
#include "widgets/ai/ai_kb_sample.h"
#include "widgets/ai/ai_kb_tab.h"
#include "widgets/ai/ai_list_rows.h"
#include "models/ai/ai_list_models.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/sub_nav.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toolbar_search.h"
#include "workspace_json.h"

#include <QAbstractItemModelTester>
#include <QMenu>
#include <QSignalSpy>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

KbDoc doc(qint64 id, const char *title, qint64 updated, const char *fileName = "", const char *excerpt = "",
          const char *content = "")
{
    KbDoc d;
    d.id = id;
    d.title = QString::fromUtf8(title);
    d.fileName = QString::fromUtf8(fileName);
    // The source follows from the file name: an empty name gives "text", anything else "file".
    // Status is left at its default, so a test that wants a disabled document sets it afterwards.
    d.source = d.fileName.isEmpty() ? "text" : "file";
    d.excerpt = QString::fromUtf8(excerpt);
    d.content = QString::fromUtf8(content);
    d.updatedAt = updated;
    return d;
}

QList<qint64> ids(const QList<KbDoc> &docs)
{
    QList<qint64> out;
    for (const KbDoc &d : docs)
        out << d.id;
    return out;
}

// Picks the first visible dialog, so one that was closed but is still a child of the window is
// passed over. Returns null when none is open.
AppDialog *openConfirm(QWidget *window)
{
    for (AppDialog *d : window->findChildren<AppDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

QString confirmText(AppDialog *d)
{
    // Takes the first text longer than 20 characters, which skips short ones such as a heading.
    // The message under test must therefore be at least 21 characters long; otherwise the result
    // is an empty string.
    for (KitText *t : d->findChildren<KitText *>())
        if (t->text().size() > 20)
            return t->text();
    return {};
}

QString snackOf(QWidget *w)
{
    ToastHost *host = ToastHost::find(w->window());
    // An empty result covers both cases: no toast host in the window, or a host that is showing
    // nothing at the moment.
    return host && host->isShowing() ? host->message() : QString();
}

// A header builder that lays the actions out in a row.
QWidget *header(const QList<QWidget *> &actions, QWidget *)
{
    // Returned without a parent, so the receiver has to place it. Adding the actions to the layout
    // makes them children of this row.
    auto *row = new QWidget;
    auto *l = new QHBoxLayout(row);
    for (QWidget *a : actions)
        l->addWidget(a);
    return row;
}

} // namespace

// QObject has to stay the first base class, because moc requires it.
class TestAiKbTab : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Set anew by init() and built on *cloud, so use it only between init() and cleanup().
    FakeAiService *ai = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<KbStore> kb;
    std::unique_ptr<AiSettingsStore> settings;
    std::unique_ptr<QWidget> window;
    int testerOpened = 0;

    // Call this once per test, after init(): the window takes a single layout, and the tab keeps
    // plain pointers to the stores and the workspace. Building the tab also starts the first load,
    // so documents and scripted replies must be in place before the call.
    AiKbTab *makeTab(int width)
    {
        auto *tab = new AiKbTab(kb.get(), settings.get(), header, ws.get(), {}, [this] { ++testerOpened; },
                                window.get());
        // The tab fills a window of the user's size, as the AI page holds it.
        window->resize(width, 800);
        auto *layout = new QVBoxLayout(window.get());
        // Without margins the tab is exactly as wide as the window, so a test for width 1000 or
        // 999 really lands on that side of the limit.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tab);
        // The window has been visible since init(), so the tab is shown explicitly to be visible
        // at once.
        tab->show();
        return tab;
    }

    // Seeds five documents that get ids 1 to 5 in the order added. By age the newest is 2 (10
    // seconds old), then 5, 4, 3 and 1, so the list reads 2, 5, 4, 3, 1. Ids 3 and 5 are disabled,
    // the other three active. Many expected values below rest on these ids, ages and texts.
    void addFive()
    {
        const qint64 now = cloud->nowSecs();
        ai->addDoc({{"title", "營業時間"}, {"content", "週一公休"}, {"updated_at", now - 50}});
        ai->addDoc({{"title", "菜單"}, {"source", "file"}, {"file_name", "Menu2025.pdf"}, {"content", "咖啡"},
                    {"updated_at", now - 10}});
        ai->addDoc({{"title", "舊菜單"}, {"status", "disabled"}, {"content", "已停售"}, {"updated_at", now - 40}});
        // The 100 spaces push "Parking lot" far from the start of the content.
        // listFiltersAndSearch() relies on a search for that word finding nothing.
        ai->addDoc({{"title", "交通"}, {"content", "捷運站步行三分鐘" + std::string(100, ' ') + "Parking lot"},
                    {"updated_at", now - 30}});
        ai->addDoc({{"title", "停用的說明"}, {"status", "disabled"}, {"content", "說明"}, {"updated_at", now - 20}});
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so no state carries over. The order
    // matters: each object takes a pointer to one made before it, and the remembered sign-in is in
    // place before the auth controller starts.
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        ai = new FakeAiService(*cloud);
        new FakeKbUpload(*cloud, *ai);
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        kb = std::make_unique<KbStore>(api.get());
        settings = std::make_unique<AiSettingsStore>(api.get());
        window = std::make_unique<QWidget>();
        window->show();
        testerOpened = 0;
        // Drops the requests made while loading the workspace, so tests count only their own.
        cloud->clearRequests();
    }

    void cleanup()
    {
        // The window goes first because the tab inside it points at the stores and the workspace.
        // After that each object goes before the one it was built on: stores, API client,
        // workspace, cloud.
        window.reset();
        settings.reset();
        kb.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
        // Clears the file panel replacement that uploadFromTheTab() installs, so it does not reach
        // later tests.
        setFilePanel({});
    }

    void layouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("two");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("perRow");
        // The rows sit on both sides of each limit: 1200 gives a 320 side column and 1199 gives
        // 290; 1000 still has two columns and 999 has one; 760 is roomy and 759 compact.
        QTest::newRow("1200") << 1200 << true << 320 << false << 1;
        QTest::newRow("1199") << 1199 << true << 290 << false << 1;
        QTest::newRow("1000") << 1000 << true << 290 << false << 1;
        QTest::newRow("999") << 999 << false << 0 << false << 2;
        QTest::newRow("760") << 760 << false << 0 << false << 2;
        QTest::newRow("759") << 759 << false << 0 << true << 2;
        QTest::newRow("699") << 699 << false << 0 << true << 1;
    }
    void layouts()
    {
        QFETCH(int, width);
        QFETCH(bool, two);
        QFETCH(int, side);
        QFETCH(bool, compact);
        QFETCH(int, perRow);
        const KbListLayout l = KbListLayout::at(width);
        QCOMPARE(l.twoColumns, two);
        QCOMPARE(l.sideWidth, side);
        QCOMPARE(l.compact, compact);
        // The number per row is compared for the single-column layout only, so the 1 in the
        // two-column rows is just a filler.
        if (!two)
            QCOMPARE(l.sidePerRow, perRow);
    }

    void filtering_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qint64>>("expected");
        // Sorted by update time: id 2 has 300, id 4 has 200, id 1 has 100, and id 3, with no time,
        // counts as 0 and comes last.
        QTest::newRow("all, newest first") << "all" << "" << QList<qint64>{2, 4, 1, 3};
        // A search of nothing but spaces counts as no search. Id 4 drops out because it is the
        // disabled one.
        QTest::newRow("active") << "active" << "  " << QList<qint64>{2, 1, 3};
        QTest::newRow("disabled") << "disabled" << "" << QList<qint64>{4};
        QTest::newRow("title, any case") << "all" << " 營業 " << QList<qint64>{1};
        QTest::newRow("file name") << "all" << "menu" << QList<qint64>{2};
        QTest::newRow("excerpt") << "all" << "PARKING" << QList<qint64>{3};
        // The word is in the content of document 3 but not in its title, file name or excerpt, so
        // nothing may match.
        QTest::newRow("not the content") << "all" << "深處" << QList<qint64>{};
    }
    void filtering()
    {
        QFETCH(QString, filter);
        QFETCH(QString, search);
        QFETCH(QList<qint64>, expected);
        QList<KbDoc> docs{doc(1, "營業時間", 100), doc(2, "菜單", 300, "Menu.pdf"),
                          doc(3, "交通", 50, "", "parking lot", "深處的文字"), doc(4, "舊", 200)};
        // The index is the id minus one here, so this disables id 4 and the next line strips the
        // time from id 3.
        docs[3].status = "disabled";
        docs[2].updatedAt.reset(); // counts as 0
        QCOMPARE(ids(kbFiltered(docs, filter, search)), expected);
    }

    void listFiltersAndSearch()
    {
        addFive();
        AiKbTab *tab = makeTab(1100);
        // The first load is asynchronous, so wait for the list before reading any rows.
        QTRY_COMPARE(tab->body(), AiKbTab::Body::list);
        QCOMPARE(tab->shownIds(), (QList<qint64>{2, 5, 4, 3, 1}));
        const auto labels = [tab] {
            QStringList out;
            for (const SubNavItem &i : tab->filterNav()->items())
                out << i.label;
            return out;
        };
        QCOMPARE(labels(), (QStringList{"全部 5", "啟用中 3", "已停用 2"}));
        tab->setFilter("disabled");
        QCOMPARE(tab->shownIds(), (QList<qint64>{5, 3}));
        tab->setFilter("all");
        // The typed spaces are trimmed: the empty-state title below quotes the bare word.
        QTest::keyClicks(tab->search()->lineEdit(), " Parking ");
        QCOMPARE(tab->shownIds(), (QList<qint64>{}));
        QCOMPARE(tab->emptyTitle(), "找不到符合「Parking」的文件");
        // The counts describe the whole knowledge base, so they stay at 5, 3 and 2 although the
        // search hides every row.
        QCOMPARE(labels(), (QStringList{"全部 5", "啟用中 3", "已停用 2"}));
        tab->search()->clear();
        QCOMPARE(tab->shownIds().size(), 5);
        // Lower-case "menu" finds document 2 through its file name, Menu2025.pdf.
        QTest::keyClicks(tab->search()->lineEdit(), "menu");
        QCOMPARE(tab->shownIds(), QList<qint64>{2});
    }

    void toggleFlipsBackOnFailure()
    {
        addFive();
        AiKbTab *tab = makeTab(1100);
        QTRY_COMPARE(tab->body(), AiKbTab::Body::list);
        // The delay leaves time to see the switch already flipped while the request is still under
        // way. The body is not JSON, so the message expected below has only the status code, 500,
        // to report.
        cloud->script("PUT /v1/kb/1", FakeReply::raw("<html>oops</html>", 500).after(100));
        // The store holds the newest document first, so the last one is id 1, the oldest. The
        // check on the next line guards that assumption.
        const KbDoc first = kb->docs().last();
        QCOMPARE(first.id, 1);
        tab->toggle(first, false);
        QVERIFY(tab->isToggling(1));
        QVERIFY(!kb->docs().last().active()); // shown before the reply
        QTRY_VERIFY(!tab->isToggling(1));
        QVERIFY(kb->docs().last().active());
        QCOMPARE(snackOf(tab), "切換失敗：雲端客服暫時無法使用（500）");

        // The scripted failure was used up by the first request, so this second try gets the fake
        // service's normal answer.
        tab->toggle(kb->docs().last(), false);
        QTRY_VERIFY(!tab->isToggling(1));
        QCOMPARE(snackOf(tab), "已停用「營業時間」，AI 不會再參考");
        // Only the changed field is sent; title and content stay out of the request.
        QCOMPARE(cloud->requestsFor("PUT /v1/kb/1").last().json.value_or(Json()), *parseJson(R"({"status":"disabled"})"));
    }

    // The rows act as the user meets them: a click on a switch sends the change and shows it at
    // once; the row's "更多動作" opens its menu by mouse and by the menu key; Right moves the keyboard
    // onto the switch and Space flips it. The list changes row by row, never all at once.
    void rowsByMouseAndKeys()
    {
        addFive();
        AiKbTab *tab = makeTab(1100);
        QTRY_COMPARE(tab->body(), AiKbTab::Body::list);
        // Watches the model from here on and turns any breach of the item model rules into a test
        // failure, including during the row updates below.
        QAbstractItemModelTester tester(tab->docModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(tab->docModel(), &QAbstractItemModel::modelReset);
        AiRowList *list = tab->docList();
        // Row 4, as id 1 is last in the order 2, 5, 4, 3, 1. The number is used again for the menu
        // key further down, which works because the failed change leaves the order as it was.
        const int row = int(tab->shownIds().indexOf(1)); // 營業時間, active
        QVERIFY(checkLayout(window.get(), "ai-kb-rows-1100"));
        cloud->script("PUT /v1/kb/1", FakeReply::raw("<html>oops</html>", 500).after(100));
        // Part rectangles are in viewport coordinates, so the click goes to the viewport and not
        // to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(row, KbDocRowDelegate::switchPart).center());
        QVERIFY(tab->isToggling(1));
        QVERIFY(!tab->docModel()->docAt(row).active()); // shown before the reply
        QVERIFY(tab->docModel()->index(row).data(AiRowsModel::BusyRole).toBool());
        QTRY_VERIFY(!tab->isToggling(1));
        QVERIFY(tab->docModel()->docAt(int(tab->shownIds().indexOf(1))).active()); // the failure put it back
        QCOMPARE(cloud->requestsFor("PUT /v1/kb/1").last().json.value_or(Json()), *parseJson(R"({"status":"disabled"})"));

        const auto openMenu = [this]() -> QMenu * {
            // A closed menu may still be a child of the window, so only a visible one counts.
            for (QMenu *m : window->findChildren<QMenu *>("kbRowMenu"))
                if (m->isVisible())
                    return m;
            return nullptr;
        };
        const auto labels = [](QMenu *m) {
            QStringList out;
            for (QAction *a : m->actions())
                if (!a->isSeparator())
                    out << a->text();
            return out;
        };
        const int disabledRow = int(tab->shownIds().indexOf(3)); // 舊菜單
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->partRect(disabledRow, KbDocRowDelegate::menuPart_).center());
        QTRY_VERIFY(openMenu());
        QCOMPARE(labels(openMenu()), (QStringList{"開啟編輯", "啟用", "刪除"}));
        openMenu()->close();
        QTRY_VERIFY(!openMenu());

        list->setFocus(Qt::TabFocusReason);
        // The menu key acts on the current row, so the row is made current first. It is active
        // again after the failure, hence the "停用" entry expected below.
        list->setCurrentIndex(tab->docModel()->index(row));
        QTest::keyClick(list, Qt::Key_Menu);
        QTRY_VERIFY(openMenu());
        QCOMPARE(labels(openMenu()), (QStringList{"開啟編輯", "停用（AI 不參考）", "刪除"}));
        QTest::keyClick(openMenu(), Qt::Key_Escape);
        QTRY_VERIFY(!openMenu());

        // Forgets the request from the mouse click, so the count of 1 below can only come from the
        // Space key.
        cloud->clearRequests();
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(list->focusedPart(list->currentIndex()), int(KbDocRowDelegate::switchPart));
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(cloud->count("PUT /v1/kb/1"), 1);
        QTRY_VERIFY(!tab->isToggling(1));
        QCOMPARE(snackOf(tab), "已停用「營業時間」，AI 不會再參考");
        // Covers the failed click, its rollback and the successful key press: none of them may
        // reset the model, only change single rows.
        QCOMPARE(resets.size(), 0);
    }

    void deleteAsksThenReloads()
    {
        addFive();
        AiKbTab *tab = makeTab(1100);
        QTRY_COMPARE(tab->body(), AiKbTab::Body::list);
        KbDoc disabled;
        for (const KbDoc &d : kb->docs())
            if (d.id == 3)
                disabled = d;
        tab->deleteDoc(disabled);
        AppDialog *ask = openConfirm(window.get());
        QVERIFY(ask);
        // The 3 in the message is the length of the content "已停售".
        QCOMPARE(confirmText(ask), "「舊菜單」（3 字）刪除後無法復原，AI 也不會再參考其中的內容。");
        // Cleared after the dialog opens, so the first recorded request must be the DELETE and the
        // single GET must be the reload that follows it.
        cloud->clearRequests();
        ask->findChild<QPushButton *>("aiConfirmButton")->click();
        QTRY_COMPARE(cloud->count("GET /v1/kb"), 1);
        QCOMPARE(cloud->requests().first().method, "DELETE");
        QCOMPARE(cloud->requests().first().path, "/v1/kb/3");
        QTRY_COMPARE(snackOf(tab), "已刪除「舊菜單」");

        // With id 3 gone the oldest document is still id 1. It is active, so the question also
        // suggests disabling it instead.
        tab->deleteDoc(kb->docs().last()); // 營業時間, active
        ask = openConfirm(window.get());
        QVERIFY(confirmText(ask).endsWith("如果只是暫時不用，可以改成「停用」。"));
        ask->findChild<QPushButton *>("aiCancelButton")->click();
    }

    void layoutFollowsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("meterAbove");
        QTest::addColumn<bool>("compact");
        // A side width of 0 stands for the single-column layout, where the meter moves above the
        // documents.
        QTest::newRow("1000") << 1000 << 290 << false << false;
        QTest::newRow("1200") << 1200 << 320 << false << false;
        QTest::newRow("999") << 999 << 0 << true << false;
        QTest::newRow("759") << 759 << 0 << true << true;
    }
    void layoutFollowsWidth()
    {
        QFETCH(int, width);
        QFETCH(int, side);
        QFETCH(bool, meterAbove);
        QFETCH(bool, compact);
        addFive();
        AiKbTab *tab = makeTab(width);
        QTRY_COMPARE(tab->body(), AiKbTab::Body::list);
        QCOMPARE(tab->sideColumnWidth(), side);
        QCOMPARE(tab->meterAboveDocs(), meterAbove);
        QCOMPARE(tab->layoutNow().compact, compact);
        // Besides the width the tab reports, the real widget is measured, but only when there is a
        // side column.
        if (side)
            QCOMPARE(tab->findChild<QWidget *>("kbSideColumn")->width(), side);
        QVERIFY(checkLayout(window.get(), QString("ai-kb-%1").arg(width)));
    }

    void sampleKnowledgeBase()
    {
        AiKbTab *tab = makeTab(1100);
        // Nothing was seeded, so the tab offers the start page instead of a list.
        QTRY_COMPARE(tab->body(), AiKbTab::Body::start);
        tab->loadExample();
        AppDialog *ask = openConfirm(window.get());
        QVERIFY(!confirmText(ask).contains("已經有一份範例"));
        ask->findChild<QPushButton *>("aiConfirmButton")->click();
        QTRY_COMPARE(tab->body(), AiKbTab::Body::list);
        QTRY_COMPARE(snackOf(tab), "已載入範例知識庫");
        QCOMPARE(ToastHost::find(window.get())->actionLabel(), "開啟");

        // Now a sample exists, so the question must end with the warning that another copy will be
        // added.
        tab->loadExample();
        ask = openConfirm(window.get());
        QVERIFY(confirmText(ask).endsWith("\n\n知識庫裡已經有一份範例，這次會再新增一份。"));
        ask->findChild<QPushButton *>("aiConfirmButton")->click();
        QTRY_COMPARE(cloud->count("POST /v1/kb"), 2);
        const Json body = cloud->requestsFor("POST /v1/kb").last().json.value_or(Json());
        QCOMPARE(jsonString(member(body, "title")), "（範例）巷口咖啡 店家知識庫");
        QCOMPARE(jsonString(member(body, "status")), "active");
        const QString content = jsonString(member(body, "content"));
        QVERIFY(content.startsWith("※ 這是範例知識庫，內容都是虛構的。請改成你自己店家的資料，或刪除這份文件後重新建立。\n\n【店家介紹】\n"));
        // Checks that every heading is present and in this order. Each search starts just past the
        // start of the previous match, so a heading that comes too early is not found; indexOf()
        // then gives -1, which is below at and fails with the heading's name.
        qsizetype at = 0;
        for (const char *heading : {"【店家介紹】", "【地址與交通】", "【營業時間】", "【菜單與價格】", "【低消與服務費】",
                                    "【訂位】", "【手沖咖啡入門課程】", "【預約變更與取消】", "【付款方式】", "【停車】",
                                    "【外帶與咖啡豆】", "【常見問題】"}) {
            const qsizetype next = content.indexOf("\n\n" + QString::fromUtf8(heading) + "\n", at);
            QVERIFY2(next >= at, heading);
            at = next + 1;
        }
        QTRY_COMPARE(kb->docs().size(), 2);
    }

    void uploadFromTheTab()
    {
        addFive();
        AiKbTab *tab = makeTab(1100);
        QTRY_COMPARE(tab->body(), AiKbTab::Body::list);
        // Removed with its files when the function returns, so it has to outlive the upload.
        QTemporaryDir dir;
        QStringList files;
        for (const char *name : {"a.txt", "b.md"}) {
            // The file object closes at the end of each pass, so the text is on disk before the
            // dialog reads it.
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write("內容");
            files << f.fileName();
        }
        // Answers at once with the two files, so no file dialog opens. The list is captured by
        // copy, since the callback stays installed until cleanup().
        setFilePanel([files](QWidget *, const FilePanelRequest &, FilePanelCallback done) { done(files); });
        tab->upload();
        auto *dialog = window->findChild<KbUploadDialog *>();
        QVERIFY(dialog);
        dialog->start();
        QTRY_VERIFY(!dialog->isUploading());
        // Only the reload that closing the dialog sets off should be counted, not the upload's own
        // requests.
        cloud->clearRequests();
        dialog->requestClose();
        QTRY_COMPARE(cloud->count("GET /v1/kb"), 1);
        QCOMPARE(snackOf(tab), "已加入 2 份文件到知識庫");
        // Five seeded documents plus the two uploaded ones.
        QTRY_COMPARE(tab->shownIds().size(), 7);
    }

    void firstLoadFailure()
    {
        // Scripted before the tab is made, because the tab starts its first load by itself. The
        // reply serves one request, so the next load succeeds and finds an empty knowledge base.
        cloud->script("GET /v1/kb", FakeReply::error(503, "unavailable", "雲端客服暫時無法使用"));
        AiKbTab *tab = makeTab(1100);
        QTRY_COMPARE(tab->body(), AiKbTab::Body::error);
        await(kb->load());
        QCOMPARE(tab->body(), AiKbTab::Body::start);
        addFive();
        await(kb->load());
        // The same failure again, but with five documents on show: the list must stay, and the
        // error appears as a line next to it instead of replacing it.
        cloud->script("GET /v1/kb", FakeReply::error(503, "unavailable", "雲端客服暫時無法使用"));
        await(kb->load());
        QCOMPARE(tab->body(), AiKbTab::Body::list); // a failed reload keeps the list
        QCOMPARE(tab->errorLine(), "更新失敗：雲端客服暫時無法使用");
    }
};

// Provides main() with the application object that the widgets need. The moc file is included
// afterwards because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestAiKbTab)
#include "tst_ai_kb_tab.moc"
