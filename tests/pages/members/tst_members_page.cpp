// The members page as an owner, a manager and a front-desk member meet it, over a window, against
// the fake account server's member actions and the shop's resources on 127.0.0.1.
#include "fake_booking_service.h"
#include "layout_check.h"
#include "pages/members/members_page.h"
#include "pages/settings_page.h"
#include "screenshot_gallery.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/stat_tile.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toast_host.h"
#include "widgets/members/member_dialog.h"
#include "widgets/members/member_rows.h"
#include "workspace_fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Gives the text of the toast now showing in the window of `w`, or a null string when there is no
// host or nothing shows. Tests can therefore poll it with QTRY_COMPARE until the expected text
// comes up.
QString snackOf(QWidget *w)
{
    ToastHost *host = ToastHost::find(w->window());
    return host && host->isShowing() ? host->message() : QString();
}

// Looks through the top-level windows for a visible `T`, up to 500 times with 10 ms between looks,
// so it gives up with null after about five seconds. An empty `name` accepts a dialog of that type
// whatever its object name; AppDialog callers pass the name to tell the link dialog from the
// confirmation.
template <typename T>
T *shownDialog(const QString &name = {})
{
    for (int i = 0; i < 500; ++i) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible() && (name.isEmpty() || d->objectName() == name))
                return d;
        // qWait runs the event loop; without it a dialog that opens on a server answer could not
        // appear between two looks.
        QTest::qWait(10);
    }
    return nullptr;
}

// Finds a button by its exact text, skipping hidden ones, and returns null when none matches.
QPushButton *buttonNamed(QWidget *in, const QString &text)
{
    for (QPushButton *b : in->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

// Sends a real press and release to the widget's centre, so its own mouse handling runs instead of
// a direct click(). `w` must not be null.
void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// Builds one member record in the shape the fake server answers with. `joined` is true for every
// status but "invited", so a disabled member still counts as joined. The std::string makes the
// comparison look at the characters and not at the pointers.
Json person(qint64 id, const char *email, const char *name, const char *role, const char *status)
{
    return {{"id", id}, {"email", email}, {"name", name}, {"role", role}, {"status", status},
            {"joined", std::string(status) != "invited"}};
}

} // namespace

// Each test first fills shop() and scripts replies, then calls openPage(), because the first load
// starts with the page and reads what is there at that moment. After that it acts by mouse and
// checks three things: the widgets, the toast text and the number of requests the fake server has
// counted. init() starts a new cloud for each test, so counts and scripted replies do not carry
// over; cleanup() takes the window down again.
class TestMembersPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Owns the page through its layout. It is declared after `theme`, so it is also destroyed
    // before it.
    std::unique_ptr<QWidget> window;
    // Turns null by itself when the window deletes the page.
    QPointer<MembersPage> page;
    FakeBookingService *booking = nullptr;

    // The stored members of "ws-1", by reference: assigning `owner` or `members` changes what the
    // fake server answers from then on.
    FakeWorkspaceMembers &shop() { return server->members[u"ws-1"_s]; }

    // A member of `role` signed in to "ws-1" (deployed unless not), the page over a window `width`
    // wide, once its first load has ended.
    void openPage(const QString &role = u"owner"_s, int width = 1100, bool deployed = true)
    {
        Json record = shopWorkspace(u"小樹美髮"_s, role);
        // A shop that is not deployed has the status "draft" and no worker_url field at all, not
        // an empty one.
        if (!deployed) {
            record["status"] = "draft";
            record.erase("worker_url");
        }
        signInScoped(record);
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new MembersPage(ws.get());
        layout->addWidget(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // A forbidden page loads nothing, so waiting for a list would run into the timeout.
        // Otherwise the members and the resources are separate loads, and each may end in a result
        // or in an error; the wait accepts either for both, so tests with failing replies can use
        // this helper too.
        if (!page->forbidden())
            QTRY_VERIFY(!page->isLoading() && (page->list() || page->loadError())
                        && (page->resources() || page->resourceError()));
    }
    // Looks the row up afresh on each call, so no test has to keep a pointer across a reload. Null
    // while there is no table or no row with that id.
    MemberRow *row(qint64 id)
    {
        MemberRow *r = page->table() ? page->table()->rowOf(id) : nullptr;
        return r;
    }
    // Opens row `id`'s menu and chooses `label`.
    void choose(qint64 id, const QString &label)
    {
        // After an action the list may still be reloading, so this waits for the row and its
        // button before clicking.
        QTRY_VERIFY(row(id) && row(id)->moreButton() && row(id)->moreButton()->isVisible());
        click(row(id)->moreButton());
        QTRY_VERIFY(row(id)->menu() && row(id)->menu()->isVisible());
        QAction *entry = nullptr;
        for (QAction *a : row(id)->menu()->actions())
            if (a->text() == label)
                entry = a;
        QVERIFY2(entry, qPrintable(label));
        // Triggering the action directly does not close the popup, as a click on the entry would,
        // so the menu is closed by hand. A dialog the action leads to is still open when this
        // returns; the test finds it with shownDialog().
        entry->trigger();
        row(id)->menu()->close();
    }
    // Reads the labels in menu order and closes the menu without choosing. The row must have a
    // menu button, which a member with `can_manage` false does not.
    QStringList menuOf(qint64 id)
    {
        click(row(id)->moreButton());
        QStringList labels;
        for (QAction *a : row(id)->menu()->actions())
            labels << a->text();
        row(id)->menu()->close();
        return labels;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // One theme manager serves all tests. Those that turn dark on switch it back to light at
        // their end, so the next test starts from light.
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        theme = std::make_unique<ThemeManager>(options);
    }
    void init()
    {
        QVERIFY(startCloud());
        booking = new FakeBookingService(*cloud);
        // One active and one inactive resource, ids 3 and 4. Tests use id 9 as a resource the
        // service does not know, and editSendsTheDialogsChoice counts two chips from this pair.
        booking->addResource({{"id", 3}, {"name", "設計師 A"}, {"type", "staff"}, {"active", true}});
        booking->addResource({{"id", 4}, {"name", "舊座位"}, {"type", "room"}, {"active", false}});
    }
    void cleanup()
    {
        // The page holds a plain pointer to the workspace, so it has to be gone before the
        // workspace ends.
        window.reset();
        endWorkspace();
    }

    // ---- Permission and the first load

    void frontDeskSeesOnlyTheNotice()
    {
        openPage(u"frontdesk"_s);
        QVERIFY(page->forbiddenState() && page->forbiddenState()->isVisible());
        QVERIFY(!page->table());
        QVERIFY(!page->rolesSection());
        // The role alone decides here: the list is never asked for, so no refusal from the server
        // is needed to show the notice.
        QCOMPARE(server->count(u"members"_s), 0);
        bool found = false;
        for (KitText *t : page->findChildren<KitText *>())
            found = found || t->text() == u"這個頁面需要店主或店長的權限。如果你需要使用，請向店主確認你的角色。"_s;
        QVERIFY(found);
    }

    void ownerSeesTheListCountedAndNamed()
    {
        shop().owner = {{"name", "老闆"}, {"email", "owner@shop.tw"}};
        Json staff = person(7, "s@shop.tw", "阿明", "staff", "active");
        // Resource 3 has a name, 9 is unknown to the booking service. The row's resource line
        // below therefore mixes a name and a bare number: "設計師 A、#9".
        staff["resource_ids"] = Json::array({3, 9});
        Json invited = person(8, "i@shop.tw", "", "frontdesk", "invited");
        invited["invite_expired"] = true;
        Json off = person(9, "o@shop.tw", "小芸", "manager", "disabled");
        Json auditor = person(10, "a@shop.tw", "稽核", "auditor", "active");
        // The server's flag takes the menu button away from this row, although the viewer is the
        // owner.
        auditor["can_manage"] = false;
        shop().members = Json::array({staff, invited, off, auditor});
        openPage();
        // Members 7 and 10 are active, 8 is invited and 9 is disabled, which gives 2, 1 and 1. The
        // owner is not counted, or the first tile would read 3.
        QCOMPARE(page->statTiles()[0]->value(), u"2"_s);
        QCOMPARE(page->statTiles()[1]->value(), u"1"_s);
        QCOMPARE(page->statTiles()[2]->value(), u"1"_s);
        QVERIFY(page->table()->ownerRow());
        QCOMPARE(page->table()->ownerRow()->statusPill()->label(), u"擁有者"_s);
        QVERIFY(!page->table()->ownerRow()->moreButton());
        QCOMPARE(row(7)->resourceLine(), u"負責：設計師 A、#9"_s);
        QCOMPARE(row(8)->statusPill()->label(), u"邀請已過期"_s);
        QCOMPARE(row(8)->subLine(), u"請重新寄送邀請"_s); // the e-mail is its name
        // The entries follow the member's status: the open invitation can be sent again and has
        // its own wording for removal, while the disabled member gets enabling in place of
        // disabling.
        QCOMPARE(menuOf(8), QStringList({u"更改角色與負責項目"_s, u"重新寄送邀請"_s, u"停用"_s, u"取消邀請並移除"_s}));
        QCOMPARE(menuOf(9), QStringList({u"更改角色與負責項目"_s, u"重新啟用"_s, u"移除"_s}));
        // An unknown role: its own text in a neutral pill, never the owner's look.
        QCOMPARE(row(10)->rolePill()->label(), u"auditor"_s);
        QCOMPARE(row(10)->rolePill()->tone(), StatusTone::neutral);
        QCOMPARE(row(10)->statusPill()->label(), u"使用中"_s);
        QVERIFY(!row(10)->moreButton());
        // Member 9 is the disabled one; its row is set apart by a graphics effect.
        QVERIFY(row(9)->graphicsEffect());
        QVERIFY(page->table()->isWide());
        QVERIFY(page->table()->head());
    }

    void emptyListShowsTheOwnerAndTheEmptyState()
    {
        // A null owner name must not cost the owner its row; the e-mail is still there. The owner
        // is not a member either, so the empty state shows next to that row and the first tile
        // reads 0.
        shop().owner = {{"name", nullptr}, {"email", "owner@shop.tw"}};
        openPage();
        QVERIFY(page->table()->ownerRow());
        QVERIFY(page->table()->emptyState());
        QCOMPARE(page->statTiles()[0]->value(), u"0"_s);
        QVERIFY(page->table()->emptyInviteButton()->isEnabled());
    }

    void badReplyShowsTheErrorThenRetry()
    {
        // The e-mail is a number where text is expected. One bad member spoils the whole reply:
        // the page shows the format error and hides the card instead of listing the rest.
        server->script(u"members"_s, FakeReply::ok({{"members", {{{"id", 1}, {"email", 5}}}}}));
        openPage();
        QVERIFY(page->errorCallout() && page->errorCallout()->isVisible());
        QVERIFY(page->errorCallout()->accessibleName().contains(u"伺服器回應的資料格式不正確"_s));
        QVERIFY(!page->membersCard()->isVisible());
        // The roles section does not depend on the list, so it stays.
        QVERIFY(page->rolesSection()->isVisible());
        // The scripted reply was used up by the first load, so the retry gets the fake server's
        // usual answer.
        click(buttonNamed(page, u"重試"_s));
        QTRY_VERIFY(page->list() && !page->errorCallout());
        QVERIFY(page->membersCard()->isVisible());
    }

    void failedReloadKeepsTheList()
    {
        shop().members = Json::array({person(7, "s@shop.tw", "阿明", "manager", "active")});
        openPage();
        // Scripted after openPage(), so the first load succeeds and only the reload fails. With a
        // list already on screen, the page keeps it and shows no callout, unlike a first load that
        // fails.
        server->script(u"members"_s, FakeReply::error(500, u"boom"_s));
        click(page->refreshButton());
        // isLoading() is also false before the reload begins, so loadError() is what proves that
        // it has ended.
        QTRY_VERIFY(!page->isLoading() && page->loadError());
        QVERIFY(!page->errorCallout());
        QVERIFY(row(7));
    }

    void undeployedShopNamesResourcesByNumber()
    {
        Json staff = person(7, "s@shop.tw", "阿明", "staff", "active");
        staff["resource_ids"] = Json::array({3});
        shop().members = Json::array({staff});
        openPage(u"owner"_s, 1100, false);
        QCOMPARE(page->resourceError(), std::optional<QString>(u"雲端客服尚未部署，暫時無法綁定人員／資源"_s));
        // The reason is known without asking: no request reaches the cloud. That is why the row
        // below shows "#3", although the fake service has a name for resource 3.
        QCOMPARE(cloud->requests().size(), 0);
        QCOMPARE(row(7)->resourceLine(), u"負責：#3"_s);
        choose(7, u"更改角色與負責項目"_s);
        auto *dialog = shownDialog<MemberDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->resourceNote(), u"雲端客服尚未部署，暫時無法綁定人員／資源"_s);
        dialog->reject();
    }

    // ---- Actions

    void invitationWithoutMailShowsTheLinkThenReloads()
    {
        // For addresses starting with "nomail" the invitation is made but its mail is not sent,
        // which leads the page to show the link for passing on by hand.
        server->inviteMailFails = [](const QString &e) { return e.startsWith(u"nomail"_s); };
        openPage();
        // Counted after the first load, so later checks compare against this number and not
        // against a fixed one.
        const int loads = server->count(u"members"_s);
        click(page->inviteButton());
        auto *dialog = shownDialog<MemberDialog>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->emailField(), u"nomail@friend.tw"_s);
        click(dialog->submitButton());
        auto *link = shownDialog<AppDialog>(u"inviteLinkDialog"_s);
        QVERIFY(link);
        QCOMPARE(server->count(u"members"_s), loads); // no reload before it closes
        // The invitation is still under way while its link is on show, so a second one cannot be
        // started.
        QVERIFY(!page->inviteButton()->isEnabled());
        auto *text = link->findChild<QPlainTextEdit *>(u"inviteLink"_s);
        QVERIFY(text->isReadOnly());
        QVERIFY(text->toPlainText().startsWith(server->inviteUrlBase));
        QVERIFY(checkLayout(link, u"members-invite-link"_s));
        click(link->findChild<QPushButton *>(u"inviteLinkCopy"_s));
        // Copying also ends the dialog, as the reload expected next shows, so the two texts are
        // compared before anything waits on the event loop.
        QCOMPARE(QGuiApplication::clipboard()->text(), text->toPlainText());
        QTRY_COMPARE(server->count(u"members"_s), loads + 1);
        QTRY_VERIFY(page->inviteButton()->isEnabled());
        QCOMPARE(snackOf(page), u"已複製邀請連結"_s);
        QTRY_VERIFY(page->table()->rows().size() == 1);
    }

    void invitationWithMailShowsTheSnack()
    {
        openPage();
        click(page->inviteButton());
        auto *dialog = shownDialog<MemberDialog>();
        // Typed in mixed case on purpose: the toast below shows the address in lower case.
        QTest::keyClicks(dialog->emailField(), u"Friend@Shop.TW"_s);
        click(dialog->submitButton());
        QTRY_COMPARE(snackOf(page), u"已寄出邀請給 friend@shop.tw"_s);
        QTRY_VERIFY(page->table()->rows().size() == 1 && page->inviteButton()->isEnabled());
    }

    void inviteButtonsWaitForTheInvitation()
    {
        openPage();
        // The answer is held until "go" is released, which leaves time to look at the page while
        // the invitation is pending. The error carries its own message, and that text is what the
        // toast shows.
        server->script(u"member_invite"_s, FakeReply::error(409, u"already_member"_s, u"已經是成員"_s).heldUntil(u"go"_s));
        click(page->table()->emptyInviteButton());
        auto *dialog = shownDialog<MemberDialog>();
        QTest::keyClicks(dialog->emailField(), u"a@b.tw"_s);
        click(dialog->submitButton());
        QTRY_VERIFY(page->busy().contains(MembersPage::kInviteKey));
        // Both ways to invite, the page's button and the one in the empty state, are blocked by
        // the same pending key.
        QVERIFY(!page->inviteButton()->isEnabled());
        QVERIFY(!page->table()->emptyInviteButton()->isEnabled());
        const int loads = server->count(u"members"_s);
        server->release(u"go"_s);
        QTRY_COMPARE(snackOf(page), u"已經是成員"_s);
        QTRY_VERIFY(page->inviteButton()->isEnabled());
        QVERIFY(page->table()->emptyInviteButton()->isEnabled());
        // A refused invitation changed nothing on the server, so the list is not fetched again.
        QCOMPARE(server->count(u"members"_s), loads);
    }

    void inviteBeforeTheListOffersTwoRoles()
    {
        // The list never arrives here. openPage() would wait for it in vain, so the window and
        // page are built by hand.
        server->script(u"members"_s, FakeReply::hang());
        Json record = shopWorkspace(u"小樹美髮"_s);
        signInScoped(record);
        window = std::make_unique<QWidget>();
        window->resize(1100, 900);
        auto *layout = new QVBoxLayout(window.get());
        page = new MembersPage(ws.get());
        layout->addWidget(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // A dash, not 0: the count is unknown until a list has come.
        QCOMPARE(page->statTiles()[0]->value(), u"—"_s);
        QVERIFY(page->skeleton()->isVisible());
        click(page->inviteButton());
        auto *dialog = shownDialog<MemberDialog>();
        QVERIFY(!dialog->roleOption(u"manager"_s)->isChoosable());
        QVERIFY(dialog->roleOption(u"staff"_s)->isChoosable());
        dialog->reject();
    }

    void disableAsksEnableDoesNot()
    {
        shop().members = Json::array({person(7, "s@shop.tw", "阿明", "manager", "active")});
        openPage();
        choose(7, u"停用"_s);
        auto *confirm = shownDialog<AppDialog>(u"memberConfirm"_s);
        QVERIFY(confirm);
        QVERIFY(checkLayout(confirm, u"members-confirm"_s));
        // The button is searched inside the dialog, since the menu entry chosen before has the
        // same text.
        click(buttonNamed(confirm, u"停用"_s));
        QTRY_COMPARE(snackOf(page), u"已停用 阿明"_s);
        // The toast can show before the reload is done, so the new state is waited for separately.
        QTRY_VERIFY(row(7) && row(7)->member().disabled());
        // Enabling goes straight through: no dialog is answered before the toast is expected.
        choose(7, u"重新啟用"_s);
        QTRY_COMPARE(snackOf(page), u"已重新啟用 阿明"_s);
        QTRY_VERIFY(row(7) && !row(7)->member().disabled());
        QCOMPARE(jsonString(server->requestsFor(u"member_update"_s).last().json->at("status")), u"active"_s);
    }

    void editSendsTheDialogsChoice()
    {
        Json staff = person(7, "s@shop.tw", "阿明", "manager", "active");
        shop().members = Json::array({staff});
        openPage();
        choose(7, u"更改角色與負責項目"_s);
        auto *dialog = shownDialog<MemberDialog>();
        click(dialog->roleOption(u"staff"_s));
        // Picking the staff role brings up the resource chips. The first one stands for resource
        // 3, as the body sent below confirms.
        QCOMPARE(dialog->resourceChips().size(), 2);
        click(dialog->resourceChips()[0]);
        click(dialog->submitButton());
        QTRY_COMPARE(snackOf(page), u"已更新 阿明"_s);
        const Json body = *server->requestsFor(u"member_update"_s).last().json;
        // Compared as text, so an extra, missing or reordered field fails as well. The workspace
        // id comes after the dialog's own fields.
        QCOMPARE(dumpJson(body), R"({"id":7,"name":"阿明","role":"staff","resource_ids":[3],"workspace_id":"ws-1"})"_ba);
        QTRY_COMPARE(row(7)->resourceLine(), u"負責：設計師 A"_s);
    }

    void failedActionShowsItsTextAndReloadsNothing()
    {
        shop().members = Json::array({person(7, "s@shop.tw", "阿明", "manager", "invited")});
        openPage();
        // This error has a code but no message, so the toast shows the app's own text for
        // "forbidden". Holding the answer makes the busy row visible in between.
        server->script(u"member_resend"_s, FakeReply::error(403, u"forbidden"_s).heldUntil(u"go"_s));
        const int loads = server->count(u"members"_s);
        choose(7, u"重新寄送邀請"_s);
        QTRY_VERIFY(row(7) && row(7)->isBusy() && row(7)->spinner());
        server->release(u"go"_s);
        QTRY_COMPARE(snackOf(page), u"你的帳號沒有這個權限"_s);
        QTRY_VERIFY(row(7) && !row(7)->isBusy());
        QCOMPARE(server->count(u"members"_s), loads);
    }

    void removeAsksWithTheInvitationText()
    {
        shop().members = Json::array({person(7, "s@shop.tw", "阿明", "staff", "invited")});
        openPage();
        choose(7, u"取消邀請並移除"_s);
        auto *confirm = shownDialog<AppDialog>(u"memberConfirm"_s);
        bool found = false;
        for (KitText *t : confirm->findChildren<KitText *>())
            found = found || t->text() == u"邀請會失效，對方無法再用這封邀請加入。"_s;
        QVERIFY(found);
        // The confirming button has the short label even for an invitation; only the menu entry
        // and the explanation differ.
        click(buttonNamed(confirm, u"移除"_s));
        QTRY_COMPARE(snackOf(page), u"已移除 阿明"_s);
        QTRY_VERIFY(page->table()->emptyState());
    }

    void pageGoneWhileLoadingDeliversNothing()
    {
        server->script(u"members"_s, FakeReply::ok().heldUntil(u"go"_s));
        Json record = shopWorkspace(u"小樹美髮"_s);
        signInScoped(record);
        auto *p = new MembersPage(ws.get());
        p->show();
        // Waits until the request has reached the server. Deleting the page earlier could leave
        // nothing in flight, and the test would prove nothing.
        QTRY_COMPARE(server->count(u"members"_s), 1);
        // No check follows on the page itself: the test passes when the late answer finds its
        // receiver gone without a crash.
        delete p;
        server->release(u"go"_s);
        // A later request's answer comes after the held one's.
        await(ws->siteRequest(u"members"_s));
    }

    // ---- Layout

    void narrowAndWide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("dark");
        // The table changes its layout at 720, so the rows take the last narrow width and the
        // first wide one, each in light and dark.
        QTest::newRow("719 light") << 719 << false << false;
        QTest::newRow("720 light") << 720 << true << false;
        QTest::newRow("719 dark") << 719 << false << true;
        QTest::newRow("720 dark") << 720 << true << true;
    }
    void narrowAndWide()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(bool, dark);
        theme->setDark(dark, false);
        shop().owner = {{"name", "老闆"}, {"email", "owner@shop.tw"}};
        Json staff = person(7, "s@shop.tw", "阿明", "staff", "invited");
        staff["resource_ids"] = Json::array({3, 9});
        staff["invite_expires_at"] = 1900000000;
        shop().members = Json::array({staff, person(8, "m@shop.tw", "林店長", "manager", "active"),
                                      person(9, "d@shop.tw", "小芸", "frontdesk", "disabled")});
        openPage();
        // The section takes the table width asked for.
        page->table()->setFixedWidth(width);
        // The table rearranges itself after the resize, so its state is polled. The column head
        // exists only in the wide form.
        QTRY_COMPARE(page->table()->isWide(), wide);
        QCOMPARE(page->table()->head() != nullptr, wide);
        QVERIFY(checkLayout(window.get(), u"members-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
        theme->setDark(false, false);
    }

    void gallery_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int w : {480, 1100}) {
            QTest::addRow("%d light", w) << w << false;
            QTest::addRow("%d dark", w) << w << true;
        }
    }
    void gallery()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        theme->setDark(dark, false);
        shop().owner = {{"name", "老闆"}, {"email", "owner@shop.tw"}};
        Json staff = person(7, "s@shop.tw", "阿明", "staff", "active");
        staff["resource_ids"] = Json::array({3});
        Json expired = person(8, "i@shop.tw", "", "frontdesk", "invited");
        expired["invite_expired"] = true;
        shop().members = Json::array({staff, expired, person(9, "o@shop.tw", "小芸", "manager", "disabled")});
        openPage(u"owner"_s, width);
        QVERIFY(checkLayout(window.get(), u"members-page-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
        const QString dir = screenshotDir(u"members"_s);
        // The picture is taken before the dialog opens, so it shows the page alone.
        const QImage image = window->grab().toImage();
        const QString file = u"%1/page-%2-%3.png"_s.arg(dir).arg(width).arg(dark ? u"dark"_s : u"light"_s);
        QVERIFY2(saveScreenshot(image, file), qPrintable(file));
        QVERIFY(!looksBlank(image));
        click(page->inviteButton());
        auto *dialog = shownDialog<MemberDialog>();
        click(dialog->roleOption(u"staff"_s));
        QVERIFY(checkLayout(dialog, u"members-dialog-%1"_s.arg(dark ? u"dark"_s : u"light"_s)));
        dialog->reject();
        theme->setDark(false, false);
    }

    void settingsPageShowsTheMembersSection()
    {
        signInScoped(shopWorkspace(u"小樹美髮"_s));
        SettingsPage settings(auth.get(), ws.get(), SettingsSection::members);
        // The members page exists only while its section is chosen; switching to another section
        // drops it, and the accessor then returns null.
        QVERIFY(settings.membersPage());
        settings.setSection(SettingsSection::shop);
        QVERIFY(!settings.membersPage());
    }
};

// Supplies main() with an application object and runs the private slots as tests. The .moc include
// after it is needed because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestMembersPage)
#include "tst_members_page.moc"
