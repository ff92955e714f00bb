/*
 * Tests the phone shell, its tab bar and the account page, including account deletion, with
 * simulated clicks and keys. The shell tests that need an account first call signIn, which
 * prepares a remembered session and starts the controller, then phoneShell, which builds the shell
 * around that controller. A tab tap leaves the shell as a signal and comes back as setCurrentTab,
 * and the page for that tab is created on its first visit. The server and the controller come from
 * the fixture and outlive a test's shell, so a test can destroy the shell and still look at the
 * session.
 */
#include "core/auth_controller.h"
#include "core/workspace_models.h"
#include "mobile/delete_account_dialog.h"
#include "widgets/common/mobile_blocks.h"
#include "mobile/mobile_more_page.h"
#include "mobile/mobile_shell.h"
#include "core/phone_platform.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/common/toast_host.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// The same two constants fill the fake account and the later expectations, so the email row and
// the accepted deletion password follow any change made here.
const char *kEmail = "owner@example.com";
const char *kPassword = "s3cret pw";

Json workspace(const std::string &id, const std::string &shop, const std::string &role)
{
    return Json{{"id", id}, {"shop_name", shop}, {"role", role}};
}

// Reads the buttons in the bar's own order, so comparing the result checks the sequence of the
// tabs as well as their presence.
QStringList labelsOf(const MobileTabBar *bar)
{
    QStringList out;
    for (const auto *b : bar->buttons())
        out << b->label();
    return out;
}

// A page whose state (a typed text) must survive tab switches.
QWidget *simplePage(MobileTab tab, QWidget *parent)
{
    // Being a QLineEdit matters: the tab test casts the page back to one to type into it. The
    // parent passed in by the shell owns it.
    auto *page = new QLineEdit(parent);
    page->setObjectName(mobileTabInfo(tab).label);
    return page;
}

} // namespace


// Each data row runs between its own init and cleanup, so no row sees the account or the session
// of the one before it.
class TestMobileShell : public QObject, SignedInFixture {
    Q_OBJECT


    // Signs `kEmail` in with `workspaces`, the first one chosen, and starts the controller.
    void signIn(const Json &workspaces, const QString &accountShop = {})
    {
        FakeAccount a;
        a.email = kEmail;
        a.password = kPassword;
        a.shopName = accountShop;
        a.workspaces = workspaces;
        // The chosen workspace is the first in the list, so the order of the rows' workspaces
        // decides which name and role the page shows. An empty list is remembered with an empty
        // id, because front() needs at least one element.
        rememberSignIn(a, workspaces.empty() ? QString() : QString::fromStdString(workspaces.front()["id"].get<std::string>()));
        startAuthController();
        // There is no wait here: the controller has to be Ready by the time startAuthController
        // returns, and the callers rely on that when they read the token.
        QCOMPARE(auth->phase(), AuthPhase::Ready);
    }

    // The phone shell as the home shell sets it up: the member's tabs, "我的" built as the page.
    std::unique_ptr<MobileShell> phoneShell(const QString &role, QList<MobileTab> *built = nullptr)
    {
        AuthController *a = auth.get();
        // The lambda keeps the raw controller pointer and the caller's list, so both must outlive
        // the shell. Callers declare the list before the shell, which makes it die after it.
        auto shell = std::make_unique<MobileShell>([a, built](MobileTab tab, QWidget *parent) -> QWidget * {
            if (built)
                *built << tab;
            // The two null arguments leave the page without its optional collaborators. A test
            // that needs the page's hooks installs them later through setHooks.
            if (tab == MobileTab::Me)
                return new MobileMorePage(a, nullptr, nullptr, parent);
            return simplePage(tab, parent);
        });
        // Setting the tabs already builds the first page, so the factory and the list behind
        // `built` must be ready before this call.
        shell->setTabs(mobileTabsFor(NavView::forRole(role)));
        MobileShell *raw = shell.get();
        // This connection makes a tap change the page. The shell is also the context object, so
        // the connection ends with it, and the raw pointer stays valid after the return because
        // moving a unique_ptr does not move its object.
        connect(raw, &MobileShell::tabChosen, raw, [raw](MobileTab tab) { raw->setCurrentTab(tab); });
        shell->resize(390, 800);
        shell->show();
        return shell;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
    }
    void cleanup()
    {
        stopAccountServer();
        // The override is process-wide and one test switches it on. Without this reset the next
        // test would still run as a phone.
        setPhoneDeviceOverride(std::nullopt);
    }

    // The variable is changed between calls, so this also proves that isPhoneDevice reads it
    // afresh and caches nothing. "0" counts as off, which means that being set is not enough, and
    // the override works with the variable removed.
    void phoneTestIsFalseOnTheDesktopUnlessSwitched()
    {
        qunsetenv(kPhoneLayoutEnvVar);
        QVERIFY(!isPhoneDevice());
        qputenv(kPhoneLayoutEnvVar, "1");
        QVERIFY(isPhoneDevice());
        qputenv(kPhoneLayoutEnvVar, "0");
        QVERIFY(!isPhoneDevice());
        qunsetenv(kPhoneLayoutEnvVar);
        setPhoneDeviceOverride(true);
        QVERIFY(isPhoneDevice());
    }

    void tabsFollowTheRoleAndPagesAreBuiltOnFirstVisit_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("owner") << "owner" << QStringList{"今天", "對話", "預約", "我的"};
        QTest::newRow("frontdesk") << "frontdesk" << QStringList{"今天", "對話", "預約", "我的"};
        QTest::newRow("staff") << "staff" << QStringList{"今天", "預約", "我的"};
        // A role the app does not know is left with the two tabs that the other rows also share,
        // instead of an empty bar.
        QTest::newRow("unknown role") << "guest" << QStringList{"今天", "我的"};
    }
    void tabsFollowTheRoleAndPagesAreBuiltOnFirstVisit()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, labels);
        // The account is an owner in each row. The role under test goes to phoneShell alone,
        // because it is what picks the tabs.
        signIn(Json::array({workspace("w1", "小巷咖啡", "owner")}));
        QList<MobileTab> built;
        auto shell = phoneShell(role, &built);

        QCOMPARE(labelsOf(shell->tabBar()), labels);
        QCOMPARE(built, QList<MobileTab>{MobileTab::Today});
        QVERIFY(shell->tabBar()->button(MobileTab::Today)->isSelected());

        // Typed state on today's page survives a visit to "我的".
        auto *today = qobject_cast<QLineEdit *>(shell->pageOf(MobileTab::Today));
        today->setText("kept");
        // The spy is attached after the shell is set up, so it counts the tap below and nothing
        // from the setup.
        QSignalSpy chosen(shell.get(), &MobileShell::tabChosen);
        QTest::mouseClick(shell->tabBar()->button(MobileTab::Me), Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.at(0).at(0).value<MobileTab>(), MobileTab::Me);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(built, (QList<MobileTab>{MobileTab::Today, MobileTab::Me}));
        auto *more = qobject_cast<MobileMorePage *>(shell->pageOf(MobileTab::Me));
        QVERIFY(more);
        QVERIFY(more->isVisible());
        QVERIFY(!today->isVisible());
        QVERIFY(shell->tabBar()->button(MobileTab::Me)->isSelected());

        QTest::mouseClick(shell->tabBar()->button(MobileTab::Today), Qt::LeftButton);
        // The same pointer, the kept text and a list still two long together show that going back
        // reuses the page instead of building another.
        QCOMPARE(shell->pageOf(MobileTab::Today), today);
        QCOMPARE(today->text(), QString("kept"));
        QCOMPARE(built.size(), 2);

        // A tab the member may not see is shown as today.
        shell->setCurrentTab(MobileTab::Bookings);
        // For "staff" the labels contain 預約, so Bookings is shown; for "guest" they do not, and
        // the same call ends on Today.
        QCOMPARE(shell->currentTab(), labels.contains("預約") ? MobileTab::Bookings : MobileTab::Today);
    }

    // The open conversation is remembered apart from the current tab: leaving the inbox brings the
    // bar back, returning hides it again, and only setThreadOpen(false) ends that state.
    void barHidesWhileTheInboxShowsAConversation()
    {
        MobileShell shell(simplePage);
        shell.setTabs({MobileTab::Today, MobileTab::Inbox, MobileTab::Me});
        shell.show();
        shell.setCurrentTab(MobileTab::Inbox);
        QVERIFY(shell.tabBar()->isVisible());
        shell.setThreadOpen(true);
        QVERIFY(!shell.tabBar()->isVisible());
        shell.setCurrentTab(MobileTab::Today);
        QVERIFY(shell.tabBar()->isVisible());
        shell.setCurrentTab(MobileTab::Inbox);
        QVERIFY(!shell.tabBar()->isVisible());
        shell.setThreadOpen(false);
        QVERIFY(shell.tabBar()->isVisible());
    }

    void badgesAndBanners_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("some") << 7 << "7";
        QTest::newRow("99") << 99 << "99";
        // The cap starts above 99: 99 is still written out, while 100 becomes "99+". Zero gives an
        // empty text, not "0".
        QTest::newRow("100") << 100 << "99+";
    }
    void badgesAndBanners()
    {
        QFETCH(int, count);
        QFETCH(QString, shown);
        MobileShell shell(simplePage);
        shell.setTabs({MobileTab::Today, MobileTab::Inbox, MobileTab::Me});
        // The function is set after the tabs and the badges are checked at once, so setting it
        // must refresh the existing buttons.
        shell.setBadgeFunction([count](MobileTab tab) { return tab == MobileTab::Inbox ? count : 0; });
        QCOMPARE(shell.tabBar()->button(MobileTab::Inbox)->badgeText(), shown);
        QCOMPARE(shell.tabBar()->button(MobileTab::Today)->badgeText(), QString());

        // Banners: the shell owns them and drops those a later call leaves out.
        QPointer<QWidget> first = new QWidget;
        QPointer<QWidget> second = new QWidget;
        shell.setHeaderViews({first, second});
        QCOMPARE(shell.headerViews(), (QList<QWidget *>{first, second}));
        // `second` is passed in both calls and has to survive, while `first` is missing here and
        // is deleted before the call returns, which its QPointer shows by turning null.
        shell.setHeaderViews({second});
        QVERIFY(first.isNull());
        QCOMPARE(shell.headerViews(), QList<QWidget *>{second});
    }

    void morePageShowsShopAndAccount_data()
    {
        QTest::addColumn<Json>("workspaces");
        QTest::addColumn<QString>("accountShop");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("owner");
        QTest::newRow("one, owner") << Json::array({workspace("w1", "小巷咖啡", "owner")}) << "" << "小巷咖啡"
                                    << "店主" << true;
        // The role comes from the chosen workspace: w1 makes this member a manager, so being owner
        // of w2 does not bring the owner's deletion note. The 3 counts all the workspaces, the
        // chosen one included.
        QTest::newRow("three, manager")
            << Json::array({workspace("w1", "小巷咖啡", "manager"), workspace("w2", "B", "owner"),
                            workspace("w3", "C", "staff")})
            << "" << "小巷咖啡"
            << "店長 · 共 3 個官方帳號" << false;
        // The name falls back in steps: the workspace's shop name, then the account's, then 我的店家
        // when both are empty, as in the next row.
        QTest::newRow("account name") << Json::array({workspace("w1", "", "frontdesk")}) << "帳號店名" << "帳號店名"
                                      << "櫃台" << false;
        QTest::newRow("no name") << Json::array({workspace("w1", "", "staff")}) << "" << "我的店家" << "服務人員"
                                 << false;
    }
    void morePageShowsShopAndAccount()
    {
        QFETCH(Json, workspaces);
        QFETCH(QString, accountShop);
        QFETCH(QString, name);
        QFETCH(QString, line);
        QFETCH(bool, owner);
        // Must be set before signIn, which starts the controller, so that the version row can
        // offer the update.
        server->app["latest_version"] = "1.2.0";
        signIn(workspaces, accountShop);
        auto shell = phoneShell(QStringLiteral("owner"));
        shell->setCurrentTab(MobileTab::Me);
        auto *more = qobject_cast<MobileMorePage *>(shell->pageOf(MobileTab::Me));
        QVERIFY(more);

        auto *title = more->findChild<MobilePageTitle *>();
        QVERIFY(title);
        QCOMPARE(title->title(), QString("我的"));
        QCOMPARE(more->shopName(), name);
        QCOMPARE(more->shopLine(), line);
        const bool several = workspaces.size() >= 2;
        QCOMPARE(more->showsSwitch(), several);
        QCOMPARE(more->shopCard()->hasTapAction(), several);
        QCOMPARE(more->emailRow()->value(), QString(kEmail));
        QCOMPARE(more->versionRow()->value(), QString("1.0.0（可更新到 1.2.0）"));
        QVERIFY(more->versionRow()->hasAction());
        QVERIFY(more->logoutRow()->hasAction());

        int picker = 0;
        int updates = 0;
        MobileMoreHooks hooks;
        hooks.openShopPicker = [&](QWidget *) { ++picker; };
        hooks.startAppUpdate = [&](QWidget *) { ++updates; };
        more->setHooks(hooks);
        // The card is activated in each row. With one workspace it has no tap action, so the
        // picker count stays 0 even though the hook is installed.
        more->shopCard()->activate();
        more->versionRow()->activate();
        QCOMPARE(picker, several ? 1 : 0);
        QCOMPARE(updates, 1);

        // The deletion dialog names what goes with the account only for an owner.
        QPointer<DeleteAccountDialog> dialog = more->openDeleteAccount();
        QVERIFY(dialog);
        QCOMPARE(dialog->isOwner(), owner);
        QCOMPARE(dialog->noteText() != nullptr, owner);
        dialog->reject();
        QTRY_VERIFY(dialog.isNull());
    }

    void botPictureComesFromTheStatusReply_data()
    {
        QTest::addColumn<Json>("reply");
        QTest::addColumn<QString>("picture");
        QTest::newRow("picture") << Json{{"line_bot", {{"picture_url", "https://x/p.png"}}}} << "https://x/p.png";
        QTest::newRow("empty") << Json{{"line_bot", {{"picture_url", ""}}}} << "";
        // A number in place of the address must read as no picture, not as "5" and not as an
        // error.
        QTest::newRow("not text") << Json{{"line_bot", {{"picture_url", 5}}}} << "";
        QTest::newRow("no bot") << Json::object() << "";
    }
    void botPictureComesFromTheStatusReply()
    {
        QFETCH(Json, reply);
        QFETCH(QString, picture);
        QCOMPARE(botPictureOf(CloudStatus::fromJson(reply)), picture);
        QCOMPARE(botPictureOf(std::nullopt), QString());
    }

    void accountDeletion_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<QString>("error"); // empty: the deletion succeeds
        QTest::addColumn<bool>("sent");
        QTest::newRow("right password") << QString(kPassword) << false << "" << true;
        QTest::newRow("wrong password") << "nope" << false << "密碼不正確" << true;
        // An empty password is refused in the dialog itself, so this is the one row in which no
        // request may reach the server.
        QTest::newRow("empty") << "" << false << "請輸入密碼" << false;
        // Just the beginning of the message, since the check uses startsWith and the rest depends
        // on the failure.
        QTest::newRow("server fails") << QString(kPassword) << true << "無法刪除帳號：" << true;
    }
    void accountDeletion()
    {
        QFETCH(QString, password);
        QFETCH(bool, serverDown);
        QFETCH(QString, error);
        QFETCH(bool, sent);
        signIn(Json::array({workspace("w1", "小巷咖啡", "owner")}));
        if (serverDown)
            server->script("account_delete", FakeReply::raw("<html>down</html>", 502));
        // Copied now because a successful deletion clears the token, and the request's header is
        // compared with it afterwards.
        const QString token = *auth->token();
        auto shell = phoneShell(QStringLiteral("owner"));
        shell->setCurrentTab(MobileTab::Me);
        auto *more = qobject_cast<MobileMorePage *>(shell->pageOf(MobileTab::Me));

        QTest::mouseClick(more->deleteButton(), Qt::LeftButton);
        auto *dialog = shell->window()->findChild<DeleteAccountDialog *>();
        QVERIFY(dialog);
        // On success the dialog is destroyed while the test waits, so after the wait it is reached
        // through this guard and no longer through the raw pointer.
        QPointer<DeleteAccountDialog> guard(dialog);
        QCOMPARE(dialog->passwordField()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog->passwordField(), password);
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);

        if (sent) {
            QVERIFY(dialog->isRunning());
            QVERIFY(!dialog->cancelButton()->isEnabled());
            QCOMPARE(dialog->deleteButton()->text(), QString("刪除中…"));
        }
        // Covers both endings: success may already have destroyed the dialog, while an error
        // leaves it open and no longer running.
        QTRY_VERIFY(guard.isNull() || !guard->isRunning());

        const auto requests = server->requestsFor("account_delete");
        QCOMPARE(requests.size(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(jsonString(member(*requests.first().json, "password")), password);
            QCOMPARE(requests.first().header("Authorization"), "Bearer " + token.toUtf8());
        }
        if (error.isEmpty()) {
            QTRY_VERIFY(guard.isNull()); // closed
            QCOMPARE(auth->phase(), AuthPhase::LoggedOut);
            QVERIFY(!auth->token());
            // The toast is looked up on the shell, because the dialog that started the deletion is
            // gone by now.
            auto *toast = ToastHost::find(shell.get());
            QVERIFY(toast && toast->isShowing());
            QCOMPARE(toast->message(), QString("帳號已刪除"));
        } else {
            QVERIFY(guard);
            QVERIFY(guard->isVisible());
            QVERIFY(guard->error().startsWith(error));
            // After an error the field is emptied and enabled for another try, and the session
            // stays as it was, with the same token.
            QVERIFY(guard->passwordField()->text().isEmpty());
            QVERIFY(guard->passwordField()->isEnabled());
            QCOMPARE(auth->phase(), AuthPhase::Ready);
            QCOMPARE(auth->token(), std::optional<QString>(token));
        }
    }

    void deletionSignsOutEvenWhenThePageIsGone()
    {
        signIn(Json::array({workspace("w1", "小巷咖啡", "owner")}));
        // The delayed reply leaves time to destroy the shell while the request is still under way.
        server->script("account_delete", FakeReply::ok().after(200));
        auto shell = phoneShell(QStringLiteral("owner"));
        shell->setCurrentTab(MobileTab::Me);
        auto *more = qobject_cast<MobileMorePage *>(shell->pageOf(MobileTab::Me));
        QPointer<DeleteAccountDialog> dialog = more->openDeleteAccount();
        dialog->passwordField()->setText(kPassword);
        dialog->submit();
        QVERIFY(dialog->isRunning());
        // Cancelling is refused while the deletion runs.
        dialog->reject();
        QVERIFY(dialog->isVisible());

        // Takes the page and its dialog down in mid-request. The sign-out must therefore be
        // carried by something that does not live in the shell, or the wait below would time out.
        shell.reset();
        QVERIFY(dialog.isNull());
        QTRY_COMPARE(auth->phase(), AuthPhase::LoggedOut);
        QVERIFY(!auth->token());
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMobileShell)
#include "tst_mobile_shell.moc"
