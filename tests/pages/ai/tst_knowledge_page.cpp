/*
 * Runs KnowledgePage against fake cloud services and checks which sections it builds, which
 * requests it sends, and what outlives a change of section or the page itself. init() serves the
 * fakes and seeds the questions before every test; signIn() then loads a workspace and opens the
 * shop's scope on it, and openPage() builds the page on that workspace. Sections the page asks for
 * are recorded in asked, and the test itself moves the page with setSection(). cleanup() closes
 * the scope before it frees the workspace and the cloud.
 */
#include "core/workspace_controller.h"
#include "fake_ai_service.h"
#include "fake_ai_tester.h"
#include "fake_cloud_service.h"
#include "fake_settings_service.h"
#include "pages/ai/knowledge_page.h"
#include "shop_scope.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/ai/ai_prompt_tab.h"
#include "models/ai/ai_stores.h"
#include "widgets/ai/ai_tester_tab.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/common/page_header.h"
#include "workspace_json.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

// QObject has to stay the first base, as moc requires.
class TestKnowledgePage : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    FakeAiService *ai = nullptr; // owned by the cloud
    std::unique_ptr<WorkspaceController> ws;
    QList<AiSection> asked;
    ShopScope scope;

    // Signs in as the owner of the single workspace ws-1, turned into a draft when `deployed` is
    // false. The order matters: the workspace is loaded through the auth controller, and the scope
    // is opened on the loaded workspace.
    void signIn(bool deployed)
    {
        Json record = deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString());
        if (!deployed)
            record["status"] = "draft";
        rememberSignIn(shopOwner("老闆", {record}), "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        QVERIFY(ws->workspace());
        scope.open(ws.get(), &nam);
        // Drops what signing in requested, so that the counts in the tests hold only what came
        // after it.
        cloud->clearRequests();
    }

    // The callback only records the wish, so a test that wants the page to move calls setSection()
    // itself. The page holds a plain pointer to the workspace; as a local of the test it is gone
    // before cleanup() frees that.
    std::unique_ptr<KnowledgePage> openPage(AiSection section)
    {
        auto page = std::make_unique<KnowledgePage>(ws.get(), section, [this](AiSection s) { asked << s; });
        page->resize(1100, 800);
        page->show();
        return page;
    }

    // Looked up afresh on every call, because the button comes and goes with the count. Null when
    // the header or the button is missing, which lets callers poll for either state.
    static QPushButton *missesButton(KnowledgePage &page)
    {
        PageHeader *header = page.headerOf(AiSection::kb);
        return header ? header->findChild<QPushButton *>("aiMissesButton") : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        ai = new FakeAiService(*cloud);
        FakeSettingsService::serve(*cloud);
        serveAiTest(*cloud, ai);
        // Four questions without a status and one resolved: the button is later expected to read
        // 4, so a count that took in the resolved one would show as 5.
        for (int i = 0; i < 4; ++i)
            ai->addMiss({{"question", "可以帶狗狗嗎？"}});
        ai->addMiss({{"question", "週一有開嗎？"}, {"status", "resolved"}});
        asked.clear();
    }

    // Also runs after tests that never opened the scope, such as sectionTexts(), or that closed it
    // themselves, so close() has to bear both.
    void cleanup()
    {
        scope.close();
        ws.reset();
        cloud.reset();
        stopAccountServer();
    }

    void sectionTexts_data()
    {
        QTest::addColumn<AiSection>("section");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("kb") << AiSection::kb << "kb" << "知識庫";
        QTest::newRow("misses") << AiSection::misses << "misses" << "待補充問題";
        QTest::newRow("prompt") << AiSection::prompt << "prompt" << "系統風格指令";
        QTest::newRow("tester") << AiSection::tester << "tester" << "測試 AI";
        QTest::newRow("settings") << AiSection::settings << "settings" << "模型與用量";
    }

    // Checks the name in both directions, so each must map back to its own section. The rows are
    // written by hand: a new section is covered only once it has one.
    void sectionTexts()
    {
        QFETCH(AiSection, section);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QCOMPARE(aiSectionName(section), name);
        QCOMPARE(aiSectionFromName(name), section);
        QCOMPARE(aiSectionTitle(section), title);
        QVERIFY(!aiSectionSubtitle(section).isEmpty());
    }

    void buildsOnlyWhatIsVisited()
    {
        signIn(true);
        auto page = openPage(AiSection::prompt);
        QTRY_COMPARE(page->guard()->view(), GuardView::page);
        QVERIFY(page->sectionView(AiSection::prompt));
        QVERIFY(page->sectionView(AiSection::prompt)->isVisible());
        for (AiSection other : {AiSection::kb, AiSection::misses, AiSection::tester, AiSection::settings}) {
            QVERIFY(!page->isVisited(other));
            QVERIFY(!page->sectionView(other));
        }
        QCOMPARE(page->headerOf(AiSection::prompt)->findChildren<QPushButton *>("aiMissesButton").size(), 0);
        // The open questions are fetched although their section was not visited, while the
        // knowledge base list waits for its visit.
        QTRY_COMPARE(cloud->count("GET /v1/ai/misses"), 1);
        QCOMPARE(cloud->requestsFor("GET /v1/ai/misses").first().queryValue("status"), "open");
        QCOMPARE(cloud->count("GET /v1/kb"), 0);

        // Going elsewhere is the shell's business; the page follows what it is given.
        page->requestSection(AiSection::tester);
        QCOMPARE(asked, QList<AiSection>{AiSection::tester});
        QCOMPARE(page->section(), AiSection::prompt);
        page->setSection(AiSection::tester);
        QCOMPARE(page->section(), AiSection::tester);
        QPointer<QWidget> tester = page->sectionView(AiSection::tester);
        QVERIFY(tester && tester->isVisible());
        // A child of the tester view, so it lives and keeps its text only as long as that very
        // view does. A rebuilt view would take it along.
        auto *typed = new QLineEdit(tester);
        typed->setText("還在嗎");
        // Given the section it shows, nothing changes; visited sections stay built.
        page->setSection(AiSection::tester);
        page->setSection(AiSection::prompt);
        page->setSection(AiSection::tester);
        QCOMPARE(page->sectionView(AiSection::tester), tester.data());
        QCOMPARE(typed->text(), "還在嗎");
        QVERIFY(!page->isVisited(AiSection::kb));
    }

    void openQuestionsButton()
    {
        signIn(true);
        auto page = openPage(AiSection::kb);
        QTRY_VERIFY(missesButton(*page));
        QCOMPARE(missesButton(*page)->text(), "待補充問題 4");
        missesButton(*page)->click();
        QCOMPARE(asked, QList<AiSection>{AiSection::misses});

        // The button follows the store's count, and goes at 0.
        page->missesStore()->openCount()->setValue(1);
        // A new number has to show at once, whereas the removal at 0 is given time to happen.
        QCOMPARE(missesButton(*page)->text(), "待補充問題 1");
        page->missesStore()->openCount()->setValue(0);
        QTRY_VERIFY(!missesButton(*page));
    }

    void notDeployedLoadsNoQuestions()
    {
        signIn(false);
        auto page = openPage(AiSection::kb);
        QCOMPARE(page->guard()->view(), GuardView::ownerSetup);
        // An empty list shows that no load was even begun; the request count alone could still be
        // 0 while a request is on its way. The open count has no value at all here, which is
        // different from 0.
        QVERIFY(page->missesStore()->loadingStatuses().isEmpty());
        QVERIFY(!page->missesStore()->openCount()->value());
        QCOMPARE(cloud->count("GET /v1/ai/misses"), 0);
    }

    void testerConversationOutlivesVisits()
    {
        signIn(true);
        auto page = openPage(AiSection::kb);
        page->setSection(AiSection::tester);
        auto *tester = qobject_cast<AiTesterTab *>(page->sectionView(AiSection::tester));
        QVERIFY(tester);
        tester->send(QStringLiteral("你們幾點開門？"));
        QTRY_VERIFY(!tester->isSending());
        // The question and one more entry, added by the time the sending ended.
        QCOMPARE(tester->entries().size(), 2);
        page->setSection(AiSection::kb);
        page->setSection(AiSection::tester);
        QCOMPARE(page->sectionView(AiSection::tester), tester);
        QCOMPARE(tester->entries().size(), 2);
        QCOMPARE(tester->entries().first().text, "你們幾點開門？");
    }

    // Each block destroys its page at the closing brace, which is when an unsaved text is expected
    // among the drafts. The key is copied out first, since the page is gone when it is looked up.
    void promptDraftOutlivesThePage()
    {
        signIn(true);
        QString key;
        {
            auto page = openPage(AiSection::prompt);
            key = page->draftKey();
            QVERIFY(!key.isEmpty());
            auto *tab = qobject_cast<AiPromptTab *>(page->sectionView(AiSection::prompt));
            QTRY_VERIFY(tab->isLoaded());
            tab->editor()->setPlainText("還沒存的指令");
        }
        QCOMPARE(aiPromptDrafts().value(key), "還沒存的指令");
        {
            auto page = openPage(AiSection::prompt);
            auto *tab = qobject_cast<AiPromptTab *>(page->sectionView(AiSection::prompt));
            QTRY_VERIFY(tab->isLoaded());
            QCOMPARE(tab->editor()->toPlainText(), "還沒存的指令");
            tab->useSaved(); // back to the saved text: leaving keeps nothing
        }
        QVERIFY(!aiPromptDrafts().contains(key));
    }

    void lateRepliesReachNoView()
    {
        signIn(true);
        // Scripted before the page opens, since the page starts loading at once. Waiting for the
        // request to arrive makes sure that one is unanswered when the page goes.
        cloud->script("GET /v1/ai/misses", FakeReply::hang());
        auto page = openPage(AiSection::kb);
        QVERIFY(page->missesStore()->loadingStatuses().contains("open"));
        QTRY_COMPARE(cloud->count("GET /v1/ai/misses"), 1);
        QPointer<AiOpenCount> count = page->missesStore()->openCount();
        QPointer<QWidget> header = page->headerOf(AiSection::kb);
        page.reset();
        // The views go with the page, the stores with the shop's scope; what is still on its way
        // has no one to tell.
        QVERIFY(!header);
        QVERIFY(count);
        scope.close();
        QVERIFY(!count);
        QCoreApplication::processEvents();
    }

    // Without the shop's scope the page makes no client or store of its own: it builds no section
    // and asks the service nothing.
    void nothingWithoutTheShopsScope()
    {
        signIn(true);
        // The workspace stays loaded, so the scope is the only thing the page lacks.
        scope.close();
        auto page = openPage(AiSection::kb);
        QCoreApplication::processEvents();
        QVERIFY(!page->api());
        QVERIFY(!page->missesStore());
        QVERIFY(!page->sectionView(AiSection::kb));
        QCOMPARE(cloud->requests().size(), 0);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestKnowledgePage)
#include "tst_knowledge_page.moc"
