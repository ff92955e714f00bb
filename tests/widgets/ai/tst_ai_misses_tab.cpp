/*
 * Drives the tab of questions the AI could not answer against a fake cloud service, from clicks on
 * rows to the requests that reach the server. init() builds a chain in which later objects use
 * earlier ones (account server, cloud, workspace, API, stores, window), and cleanup() takes it
 * down from the other end. Each test seeds its questions first and then calls makeTab(), whose
 * width decides between the split layout and the list alone, where an answer is typed in a dialog.
 * Replies arrive through the event loop, so the tests wait with QTRY_ macros or await() before
 * they look at a result.
 */
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_ai_service.h"
#include "fake_cloud_service.h"
#include "layout_check.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "models/ai/ai_list_models.h"
#include "widgets/ai/ai_list_rows.h"
#include "widgets/ai/ai_misses_tab.h"
#include "models/ai/ai_stores.h"
#include "widgets/common/sub_nav.h"
#include "theme/app_theme.h"
#include "theme/theme_manager.h"
#include "widgets/common/toast_host.h"
#include "workspace_json.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// QObject has to be the first base for moc. The second base brings the account server, the
// sign-in, and the auth, nam and clock members used below.
class TestAiMissesTab : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // Built around the current cloud by init(), so it is only of use until cleanup() resets that
    // cloud.
    FakeAiService *ai = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<AiMissesStore> store;
    std::unique_ptr<KbStore> kb;
    // Parent of the tab and so its owner: resetting the window deletes the tab too.
    std::unique_ptr<QWidget> window;
    // Counts the calls of the callback given to the tab, which the toast's action "查看知識庫" runs.
    int kbOpened = 0;

    // The tab filling a window of `width`, as the AI page holds it.
    AiMissesTab *makeTab(int width)
    {
        // The size is set before the tab exists, so the tab is laid out for this width from the
        // start.
        window->resize(width, 800);
        auto *tab = new AiMissesTab(store.get(), kb.get(), {}, [this] { ++kbOpened; }, {}, &clock, window.get());
        // Without margins the tab is exactly as wide as the window, which the tests of 899 against
        // 900 depend on. A widget takes only one layout, so call makeTab() once per window.
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tab);
        tab->show();
        return tab;
    }

    // Open questions asked `counts` times, most asked first in the list.
    QList<qint64> addOpen(const QList<int> &counts)
    {
        // The texts are numbered by position: addOpen({3, 2, 1}) makes "問題 1" asked 3 times, "問題
        // 2" asked twice and "問題 3" asked once. The returned ids are in the same order, so ids[2]
        // belongs to "問題 3". Pass the counts in falling order if the ids are to be compared with
        // the rows.
        QList<qint64> ids;
        int n = 0;
        for (int c : counts)
            ids << ai->addMiss({{"question", QString("問題 %1").arg(++n).toStdString()}, {"count", c},
                                {"reply", "不好意思，我不確定"}});
        return ids;
    }

    // Empty when there is no host or its toast is gone, so comparing with a message also checks
    // that the toast is still showing.
    QString snack() const
    {
        ToastHost *host = ToastHost::find(window.get());
        return host && host->isShowing() ? host->message() : QString();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        ai = new FakeAiService(*cloud);
        // The cloud must be running by now, because the remembered workspace carries its base URL.
        // The sign-in in turn has to be stored before the auth controller starts.
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        // The stores reach the server through this workspace, so it is loaded before they are
        // made.
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        store = std::make_unique<AiMissesStore>(api.get());
        kb = std::make_unique<KbStore>(api.get());
        window = std::make_unique<QWidget>();
        // Shown before a tab is added, because isVisible() on the tab's buttons and labels is
        // false while their window is hidden.
        window->show();
        kbOpened = 0;
        // Drops the requests made by the set-up, so that a test counts its own alone.
        cloud->clearRequests();
    }

    void cleanup()
    {
        // The tab holds plain pointers to both stores, so it has to go before them. The rest
        // follows in the reverse order of init(), each user before what it uses.
        window.reset();
        kb.reset();
        store.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void layouts_data()
    {
        QTest::addColumn<int>("width");
        // Expected width of the list beside the detail, with 0 standing for the list alone. The
        // rows sit on both sides of the two limits: 1180 gives 400 and 1179 gives 340, 900 still
        // gives 340 and 899 has no split.
        QTest::addColumn<int>("list");
        QTest::newRow("1180") << 1180 << 400;
        QTest::newRow("1179") << 1179 << 340;
        QTest::newRow("900") << 900 << 340;
        QTest::newRow("899") << 899 << 0;
    }
    void layouts()
    {
        QFETCH(int, width);
        QFETCH(int, list);
        addOpen({1});
        AiMissesTab *tab = makeTab(width);
        QTRY_VERIFY(store->list("open"));
        QCOMPARE(tab->isWide(), list > 0);
        QCOMPARE(tab->listWidth(), list);
        QTRY_COMPARE(tab->missModel()->ids(), QList<qint64>{1});
        // A row has its own buttons only where no detail stands beside the list. In the split
        // layout partRect() is empty for both parts, as the detail offers the same actions.
        const bool actions = !tab->missList()->partRect(0, MissRowDelegate::ignorePart).isEmpty()
            && !tab->missList()->partRect(0, MissRowDelegate::answerPart).isEmpty();
        QCOMPARE(actions, list == 0);
    }

    // In either theme the rules of the split layout are drawn in the theme's divider colour, and
    // the question's two actions stand apart.
    void splitLayoutLooks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void splitLayoutLooks()
    {
        QFETCH(bool, dark);
        ThemeManager::Options options;
        // With a manual source the test chooses light or dark itself, so the desktop's setting has
        // no say in the colours compared below.
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        theme.setDark(dark, false);
        addOpen({3, 1});
        AiMissesTab *tab = makeTab(1200);
        QTRY_COMPARE(tab->missModel()->rowCount(), 2);
        QVERIFY(checkLayout(window.get(), dark ? "ai-misses-1200-dark" : "ai-misses-1200-light"));

        const QImage shot = window->grab().toImage();
        // The grabbed image is in device pixels while widget positions are logical: at a ratio of
        // 2 the point (100, 50) is read at (200, 100).
        const qreal ratio = shot.devicePixelRatio();
        for (const char *name : {"missesDivider", "missesHeaderRule"}) {
            auto *rule = tab->findChild<QWidget *>(name);
            QVERIFY(rule && rule->isVisible());
            const QPoint middle = rule->mapTo(window.get(), rule->rect().center());
            // rgb() leaves the alpha out, so only the red, green and blue of the drawn line are
            // compared with the token.
            QCOMPARE(shot.pixelColor(middle * ratio).rgb(), currentTokens().border.rgb());
        }

        QPushButton *ignore = nullptr;
        QPushButton *add = nullptr;
        for (QPushButton *b : tab->findChildren<QPushButton *>()) {
            // A hidden button may carry the same name, and its position would make the distance
            // below meaningless.
            if (!b->isVisible())
                continue;
            if (b->objectName() == "missIgnore")
                ignore = b;
            else if (b->objectName() == "missSubmit")
                add = b;
        }
        QVERIFY(ignore && add);
        // Measures from the right edge of "ignore" to the left edge of "add" in window
        // coordinates. With ignore ending at x = 900, add has to start at 908.
        QCOMPARE(add->mapTo(window.get(), QPoint()).x() - ignore->mapTo(window.get(), QPoint(ignore->width(), 0)).x(), 8);
    }

    void filterBadgesAndDetail()
    {
        const QList<qint64> ids = addOpen({9, 5, 2, 1, 1, 1, 1});
        // The first load gets an empty page with a total of 7, and only after 200 ms, which leaves
        // time to see the filters before any reply. The script serves one request, so the load()
        // further down gets the seven real questions.
        cloud->script("GET /v1/ai/misses", FakeReply::ok({{"items", Json::array()}, {"total", 7}}).after(200));
        AiMissesTab *tab = makeTab(1200);
        auto labels = [tab] {
            // Joins label and badge, so "待處理#7" means the label "待處理" with a badge of 7, and #0
            // means no badge.
            QStringList out;
            for (const SubNavItem &i : tab->filterNav()->items())
                out << i.label + "#" + QString::number(i.badge);
            return out;
        };
        QCOMPARE(labels(), (QStringList{"待處理#0", "已補充#0", "已忽略#0"}));
        QTRY_VERIFY(store->list("open"));
        await(store->load("open"));
        QCOMPARE(labels(), (QStringList{"待處理#7", "已補充#0", "已忽略#0"}));
        tab->select("resolved");
        QTRY_VERIFY(store->list("resolved"));
        // Once loaded, the resolved filter carries its count in the label and keeps a badge of 0,
        // while the open filter shows its count as the badge. The ignored filter has not been
        // loaded, so it has no number yet.
        QCOMPARE(labels(), (QStringList{"待處理#7", "已補充 0#0", "已忽略#0"}));
        tab->select("open");

        tab->pick(store->list("open")->at(1));
        QCOMPARE(tab->current()->id, ids[1]);
        QCOMPARE(tab->countText(), "被問 5 次");
        // Being asked 5 times is enough for the warning look, while the next question, asked
        // twice, stays plain.
        QVERIFY(tab->countWarns());
        QCOMPARE(tab->positionText(), "2 / 7");
        tab->pick(store->list("open")->at(2));
        QCOMPARE(tab->countText(), "被問 2 次");
        QVERIFY(!tab->countWarns());
    }

    void inlineAnswer()
    {
        const QList<qint64> ids = addOpen({3, 2, 1});
        AiMissesTab *tab = makeTab(1200);
        QTRY_VERIFY(store->list("open"));
        tab->pick(store->list("open")->at(2));
        // Blanks alone count as no answer: the tab shows its own error and sends nothing.
        tab->answerField()->setPlainText("   ");
        tab->submitInline();
        QCOMPARE(tab->answerError().value_or(QString()), "請輸入答案");
        QCOMPARE(cloud->count(QString("POST /v1/ai/misses/%1/resolve").arg(ids[2])), 0);

        const QString route = QString("POST /v1/ai/misses/%1/resolve").arg(ids[2]);
        // Fails the first attempt only. The server's message has to appear as the field's error,
        // and the typed answer has to survive for another try.
        cloud->script(route, FakeReply::error(500, "server_error", "壞了"));
        tab->answerField()->setPlainText("週一公休");
        QVERIFY(!tab->answerError());
        tab->submitInline();
        QTRY_VERIFY(!tab->isBusy(ids[2]));
        QCOMPARE(tab->answerError().value_or(QString()), "壞了");
        QCOMPARE(tab->answerField()->toPlainText(), "週一公休");
        tab->answerField()->setPlainText("週一公休 ");
        QVERIFY(!tab->answerError()); // editing clears the error
        tab->answerField()->setPlainText("週一公休");

        // Forgets the failed attempt, so that value(0) below is the body of the successful one.
        cloud->clearRequests();
        QTest::keyClick(tab->answerField(), Qt::Key_Return, Qt::ControlModifier);
        // A saved answer makes the tab read the knowledge base again. Waiting for that read lets
        // the checks below run without waits of their own.
        QTRY_COMPARE(cloud->count("GET /v1/kb"), 1);
        QCOMPARE(dumpJson(cloud->requestsFor(route).value(0).json.value_or(Json())), dumpJson(Json{{"answer", "週一公休"}}));
        // The answered question was the last of three, so the one before it becomes current, with
        // an empty field.
        QCOMPARE(tab->current()->id, ids[1]);
        QVERIFY(tab->answerField()->toPlainText().isEmpty());
        QCOMPARE(snack(), "已加入知識庫「常見問題補充」，AI 之後就能回答類似問題");
        QCOMPARE(ToastHost::find(window.get())->actionLabel(), "查看知識庫");
        ToastHost::find(window.get())->triggerAction();
        QCOMPARE(kbOpened, 1);
    }

    void ignoreAndReopen()
    {
        const QList<qint64> ids = addOpen({1});
        ai->addMiss({{"question", "已答"}, {"status", "resolved"}, {"answer", "有"}});
        AiMissesTab *tab = makeTab(1200);
        QTRY_VERIFY(store->list("open"));
        // Looks the button up anew on each call and takes only a visible one, since the buttons on
        // show change with the question's status.
        const auto shownButton = [tab](const char *name) -> QPushButton * {
            for (QPushButton *b : tab->findChildren<QPushButton *>(name))
                if (b->isVisible())
                    return b;
            return nullptr;
        };
        QTRY_VERIFY(shownButton("missIgnore"));
        QTest::mouseClick(shownButton("missIgnore"), Qt::LeftButton);
        QTRY_COMPARE(cloud->count(QString("PUT /v1/ai/misses/%1").arg(ids[0])), 1);
        // The count rises as soon as the request reaches the fake server. The toast comes after
        // the tab has handled the reply, hence the second wait.
        QTRY_VERIFY(!tab->isBusy(ids[0]));
        QCOMPARE(dumpJson(cloud->requestsFor(QString("PUT /v1/ai/misses/%1").arg(ids[0])).value(0).json.value_or(Json())),
                 dumpJson(Json{{"status", "ignored"}}));
        QCOMPARE(snack(), "已忽略這個問題");

        tab->select("resolved");
        QTRY_VERIFY(store->list("resolved"));
        // A copy, because reopening takes the question out of this list and current() then no
        // longer gives it.
        const AiMiss resolved = *tab->current();
        QTRY_VERIFY(shownButton("missReopen"));
        QTest::mouseClick(shownButton("missReopen"), Qt::LeftButton);
        QTRY_COMPARE(cloud->count(QString("PUT /v1/ai/misses/%1").arg(resolved.id)), 1);
        QTRY_VERIFY(!tab->isBusy(resolved.id));
        QCOMPARE(dumpJson(cloud->requestsFor(QString("PUT /v1/ai/misses/%1").arg(resolved.id)).value(0).json.value_or(Json())),
                 dumpJson(Json{{"status", "open"}}));
        QCOMPARE(snack(), "已重新開啟，移回「待處理」");
    }

    // Beside the detail, a click on a row shows its question, and so do Down and Enter; the rows
    // change their selection alone, and the detail changes its texts, not its widgets.
    void pickByMouseAndKeys()
    {
        const QList<qint64> ids = addOpen({3, 2, 1});
        AiMissesTab *tab = makeTab(1200);
        QTRY_COMPARE(tab->missModel()->ids(), ids);
        const auto shownQuestion = [tab] {
            // The rows are painted by a delegate, so a visible label starting with "問題 " belongs
            // to the detail.
            for (QLabel *label : tab->findChildren<QLabel *>())
                if (label->isVisible() && label->text().startsWith("問題 "))
                    return label->text();
            return QString();
        };
        QCOMPARE(shownQuestion(), "問題 1");
        // Becomes null if the button is deleted. The comparison after the click thus shows that
        // the detail kept its widget and did not build a new one.
        QPointer<QPushButton> submit = tab->findChild<QPushButton *>("missSubmit");
        QVERIFY(submit && submit->isVisible());
        // Checks the model's signals and indexes during the picks below and reports a breach as a
        // test failure.
        QAbstractItemModelTester tester(tab->missModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(tab->missModel(), &QAbstractItemModel::modelReset);
        AiRowList *list = tab->missList();
        QVERIFY(tab->missModel()->index(0).data(AiRowsModel::SelectedRole).toBool());
        // Item views take mouse events on their viewport, and rowRect() is in its coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(2).center());
        QCOMPARE(tab->current()->id, ids[2]);
        QCOMPARE(tab->missModel()->selectedId(), ids[2]);
        QVERIFY(tab->findChild<QWidget *>(QString("miss-%1").arg(ids[2])));
        QCOMPARE(tab->positionText(), "3 / 3");
        QCOMPARE(shownQuestion(), "問題 3");
        QCOMPARE(tab->findChild<QPushButton *>("missSubmit"), submit.data());

        list->setFocus(Qt::TabFocusReason);
        // The click left row 2 current, so Up moves to row 1 and Return shows that question in the
        // detail.
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(tab->current()->id, ids[1]);
        QCOMPARE(resets.size(), 0);
        QVERIFY(checkLayout(window.get(), "ai-misses-pick-1200"));
    }

    // In the list alone each row has its buttons: a click on "忽略" ignores the question, Right
    // and Enter reach "填寫答案".
    void narrowRowButtons()
    {
        const QList<qint64> ids = addOpen({2, 1});
        // 800 is below the limit of 900, so there is no detail and the rows have their buttons.
        AiMissesTab *tab = makeTab(800);
        QTRY_COMPARE(tab->missModel()->ids(), ids);
        AiRowList *list = tab->missList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->partRect(1, MissRowDelegate::ignorePart).center());
        QTRY_COMPARE(cloud->count(QString("PUT /v1/ai/misses/%1").arg(ids[1])), 1);
        QTRY_VERIFY(!tab->isBusy(ids[1]));
        QCOMPARE(snack(), "已忽略這個問題");
        QTRY_COMPARE(tab->missModel()->ids(), QList<qint64>{ids[0]});

        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(tab->missModel()->index(0));
        // The first Right enters the row's buttons and the second ends on "填寫答案", the part that
        // Return then presses.
        QTest::keyClick(list, Qt::Key_Right);
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(list->focusedPart(list->currentIndex()), int(MissRowDelegate::answerPart));
        QTest::keyClick(list, Qt::Key_Return);
        ResolveDialog *dialog = nullptr;
        // The search is repeated on each try, so dialog holds the latest result. The visibility is
        // only asked once a dialog is found.
        QTRY_VERIFY((dialog = window->findChild<ResolveDialog *>()) && dialog->isVisible());
        dialog->findChild<QPushButton *>("resolveCancel")->click();
        QTRY_VERIFY(!window->findChild<ResolveDialog *>());
    }

    void narrowRowOpensTheDialog()
    {
        addOpen({1});
        AiMissesTab *tab = makeTab(800);
        QTRY_VERIFY(store->list("open"));
        QTRY_COMPARE(tab->missModel()->rowCount(), 1);
        AiRowList *list = tab->missList();
        // 40 pixels from the left at half the row's height is on the row's text, away from the
        // buttons, so this tests the click on the row itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).topLeft() + QPoint(40, list->rowRect(0).height() / 2));
        ResolveDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = window->findChild<ResolveDialog *>()) && dialog->isVisible());
        QVERIFY(checkLayout(dialog, "ai-miss-resolve-800"));
        // From here on nothing may be sent: cancelling the dialog has to leave the server alone.
        cloud->clearRequests();
        dialog->findChild<QPushButton *>("resolveCancel")->click();
        QTRY_VERIFY(!window->findChild<ResolveDialog *>());
        QCOMPARE(cloud->requests().size(), 0);
    }
};

// Runs the private slots, with init() and cleanup() around each data row, so every row gets fresh
// servers and a fresh window.
QTEST_MAIN(TestAiMissesTab)
#include "tst_ai_misses_tab.moc"
