// The settings page over a window: the routing of its sections with the one store editor they
// share, the cloud section by permission, and the account view's links, update footer and switch
// list, against the fake account server and cloud service on 127.0.0.1.
#include "core/platform_services.h"
#include "core/software_updater.h"
#include "core/vendor_pages.h"
#include "fake_method_channel.h"
#include "layout_check.h"
#include "pages/settings/settings_account_view.h"
#include "pages/settings/settings_cloud_view.h"
#include "pages/settings/store_settings_page.h"
#include "pages/settings_page.h"
#include "recording_url_opener.h"
#include "screenshot_check.h"
#include "test_json.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/url_opening.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/shell/settings_block.h"
#include "widgets/shell/status_hero.h"
#include "widgets/shell/workspace_tile.h"
#include "workspace_fixture.h"

#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    for (KitText *t : root->findChildren<KitText *>())
        if (t->isVisibleTo(root))
            texts << t->text();
    for (StatusPill *p : root->findChildren<StatusPill *>())
        if (p->isVisibleTo(root))
            texts << p->label();
    return texts;
}

QStringList blockTitles(QWidget *view)
{
    QStringList titles;
    for (SettingsBlock *b : view->findChildren<SettingsBlock *>())
        if (b->isVisibleTo(view))
            titles << b->titleLabel()->text();
    return titles;
}

Json invited(const char *id, const char *shop, const char *role, const QString &workerUrl)
{
    Json w = deployedWorkspace(QString::fromUtf8(id), QString::fromUtf8(shop), QString::fromUtf8(role), workerUrl);
    w["owner_name"] = "林店主";
    return w;
}

} // namespace

class TestSettingsPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    std::unique_ptr<SettingsPage> page;
    RecordingOpener opener;

    // Signs `account` in with its first workspace chosen and opens the page on `section`.
    void open(FakeAccount account, SettingsSection section, int width = 1100)
    {
        rememberSignIn(account, QString::fromStdString(account.workspaces.at(0).value("id", "")));
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        openScope();
        page = std::make_unique<SettingsPage>(auth.get(), ws.get(), section);
        page->resize(width, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }
    void openOwner(SettingsSection section, const QString &role = u"owner"_s, int width = 1100)
    {
        open(shopOwner(u"老闆"_s, {shopWorkspace(u"小島咖啡"_s, role)}), section, width);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
        setUrlOpener(&opener);
    }
    void init()
    {
        QVERIFY(startCloud());
        opener.opened.clear();
    }
    void cleanup()
    {
        page.reset();
        endWorkspace();
    }

    // The cloud section: the owner sees the view, a manager the forbidden state with its text.
    void cloudSectionByPermission()
    {
        openOwner(SettingsSection::cloud, u"manager"_s);
        auto *forbidden = qobject_cast<ForbiddenState *>(page->content());
        QVERIFY(forbidden);
        QVERIFY(shownTexts(forbidden).contains(u"雲端客服的部署與更新只有店主可以操作。如果畫面提示需要更新，請通知店主。"_s));
        page.reset();
        endWorkspace();
        QVERIFY(startCloud());
        openOwner(SettingsSection::cloud);
        SettingsCloudView *view = page->cloudView();
        QVERIFY(view);
        QTRY_COMPARE(view->hero()->titleLabel()->text(), u"雲端客服運作中"_s);
        // A rebuilt view shows its new blocks once the event loop gets to them.
        QTRY_COMPARE(blockTitles(view), (QStringList{u"LINE 官方帳號"_s, u"部署資訊"_s, u"換 Cloudflare 帳號"_s}));
    }

    // The four store sections share one editor, so its draft lives while the user moves among
    // them; any other section ends it.
    void storeSectionsShareTheEditor()
    {
        openOwner(SettingsSection::shop);
        QPointer<StoreSettingsSection> editor = page->storeEditor();
        QVERIFY(editor);
        QTRY_VERIFY(page->storeGuard()->view() == GuardView::page);
        page->setSection(SettingsSection::notify);
        QCOMPARE(page->storeEditor(), editor.data());
        QCOMPARE(editor->cards(), StoreCards{StoreCard::notify});
        page->setSection(SettingsSection::shop);
        QCOMPARE(page->storeEditor(), editor.data());
        QCOMPARE(editor->cards(), StoreCards{StoreCard::shop});
        page->setSection(SettingsSection::cloud);
        QTRY_VERIFY(!editor);
        QVERIFY(!page->storeEditor());
        page->setSection(SettingsSection::replyRules);
        QVERIFY(page->storeEditor());
    }

    // "官網會員中心": the address the account server sent, else the website's page under the
    // account server; an address that is not http or https opens nothing.
    void accountPageLink_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("opens");
        QTest::newRow("sent") << u"https://vendor.example.test/me"_s << true;
        QTest::newRow("none") << QString() << true;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
    }
    void accountPageLink()
    {
        QFETCH(QString, sent);
        QFETCH(bool, opens);
        FakeAccount account = shopOwner(u"老闆"_s, {shopWorkspace()});
        if (!sent.isEmpty())
            account.accountUrl = sent;
        open(account, SettingsSection::account);
        SettingsAccountView *view = page->accountView();
        QVERIFY(view);
        QTRY_VERIFY(view->accountPageButton()->isVisible());
        view->accountPageButton()->click();
        if (!opens) {
            QVERIFY(opener.opened.isEmpty());
            return;
        }
        QCOMPARE(opener.opened.size(), 1);
        const QUrl expected = sent.isEmpty() ? vendorPageUrl(auth->api().baseUrl(), u"account.php"_s) : QUrl(sent);
        QCOMPARE(opener.opened.first(), expected);
    }

    // Two invited workspaces and none owned: the switch-mode block and "切換店家" with both; a row
    // chooses its workspace.
    void invitedAccountSwitches()
    {
        const QString url = cloud->baseUrl().toString();
        FakeAccount account = shopOwner(u"小芸"_s, {invited("ws-1", "晴天瑜珈", "manager", url),
                                                  invited("ws-2", "山丘美髮", "front_desk", url)});
        open(account, SettingsSection::account);
        SettingsAccountView *view = page->accountView();
        QTRY_VERIFY(view->findChild<SettingsBlock *>(u"workspaceSwitchList"_s));
        QTRY_VERIFY(blockTitles(view).contains(u"切換店家"_s));
        const QList<WorkspaceTile *> tiles = view->findChildren<WorkspaceTile *>();
        QCOMPARE(tiles.size(), 2);
        QVERIFY(tiles.at(0)->isCurrent() && !tiles.at(1)->isCurrent());
        QTest::mouseClick(tiles.at(1), Qt::LeftButton);
        QTRY_COMPARE(auth->selectedWorkspaceId(), std::optional<QString>(u"ws-2"_s));
    }

    // Updates set up: the footer shows "檢查更新" (with the Linux note here), and its press hands
    // the check to the host's updater.
    void updateFooterWithTheHostsUpdater()
    {
        FakeMethodChannel channel(u"tovalia/updater"_s);
        channel.answers[u"isAvailable"_s] = true;
        channel.answers[u"checkForUpdates"_s] = true;
        SoftwareUpdater updater(&channel);
        setSoftwareUpdater(&updater);
        openOwner(SettingsSection::account);
        SettingsAccountView *view = page->accountView();
        QTRY_VERIFY(view->updateButton());
        QCOMPARE(view->updateButton()->text(), u"檢查更新"_s);
        QVERIFY(shownTexts(view).contains(u"更新時會自動下載並驗證，存到「下載」資料夾後由你自行安裝，資料與登入狀態都會保留。"_s));
        view->updateButton()->click();
        QTRY_COMPARE(channel.count(u"checkForUpdates"_s), 1);
        page.reset();
        setSoftwareUpdater(nullptr);
    }

    // Without an updater and without a download address there is no footer, even with a newer
    // version.
    void noFooterWithoutAWayToUpdate()
    {
        FakeAccount account = shopOwner(u"老闆"_s, {shopWorkspace()});
        account.app = Json{{"latest_version", "9.0.0"}};
        open(account, SettingsSection::account);
        SettingsAccountView *view = page->accountView();
        QTRY_VERIFY(shownTexts(view).contains(u"1.0.0 · 可更新"_s));
        QVERIFY(!view->updateButton());
    }

    // The cloud view deployed and not deployed, and the account view, in both themes, as pictures
    // under the build tree.
    void screenshots_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"cloud-deployed", "cloud-not-deployed", "account"}) {
            QTest::addRow("%s light", view) << QString::fromLatin1(view) << false;
            QTest::addRow("%s dark", view) << QString::fromLatin1(view) << true;
        }
    }
    void screenshots()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        theme->setDark(dark, false);
        if (view == u"cloud-not-deployed"_s) {
            Json draft = shopWorkspace();
            draft["status"] = "draft";
            open(shopOwner(u"老闆"_s, {draft}), SettingsSection::cloud, 1100);
        } else {
            openOwner(view == u"account"_s ? SettingsSection::account : SettingsSection::cloud, u"owner"_s, 1100);
        }
        QTRY_VERIFY(page->content()->findChild<StatusHero *>());
        QCoreApplication::processEvents();
        const QImage image = page->grab().toImage();
        const QString dir = screenshotDir(u"settings"_s);
        QVERIFY(!dir.isEmpty());
        QVERIFY(saveScreenshot(image, dir + u"/"_s + view + (dark ? u"-dark"_s : u"-light"_s) + u".png"_s));
        theme->setDark(false, false);
    }

    void layoutInBothThemes_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {900, 1600})
            for (bool dark : {false, true}) {
                const QString suffix = u" %1 %2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
                QTest::addRow("cloud%s", qPrintable(suffix)) << int(SettingsSection::cloud) << width << dark;
                QTest::addRow("account%s", qPrintable(suffix)) << int(SettingsSection::account) << width << dark;
            }
    }
    void layoutInBothThemes()
    {
        QFETCH(int, section);
        QFETCH(int, width);
        QFETCH(bool, dark);
        theme->setDark(dark, false);
        openOwner(SettingsSection(section), u"owner"_s, width);
        QTRY_VERIFY(page->content()->findChild<StatusHero *>());
        QVERIFY(checkLayout(page.get(), u"settings-%1-%2-%3"_s.arg(section).arg(width).arg(dark ? u"dark"_s : u"light"_s)));
        theme->setDark(false, false);
    }
};

QTEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
