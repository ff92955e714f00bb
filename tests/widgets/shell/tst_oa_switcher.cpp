/*
 * Tests how a user's LINE accounts are listed, switched between and added. The model tests feed
 * hand-made WorkspaceRef lists to OaSwitcherModel and compare its order, next slot, subtitles,
 * status pills and menu entries, with no sign-in needed. The dialog and picker tests first call
 * signIn() with the workspaces they need, then follow a request through the fake server and back
 * into auth. The settings tests cover the block's layout at given widths and the saving of the
 * chosen switch mode.
 */
#include "core/auth_controller.h"
#include "layout_check.h"
#include "core/ui_prefs.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/shell/settings_block.h"
#include "widgets/shell/create_oa_dialog.h"
#include "widgets/shell/oa_switcher.h"
#include "widgets/shell/oa_switcher_blocks.h"
#include "models/shell/oa_switcher_model.h"
#include "widgets/shell/oa_switcher_picker.h"
#include "widgets/shell/oa_tabs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QApplication>
#include <QInputMethodEvent>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Text typed through an input method, as Chinese is: committed into the focused field.
void commitText(QWidget *field, const QString &text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

// Makes a workspace whose shop name follows from its id, so ref("1") is called "店1" in the
// expected texts. Without a slot argument the workspace has none, which differs from any number.
WorkspaceRef ref(const QString &id, const QString &role, std::optional<int> slot = std::nullopt,
                 const QString &ownerName = {}, const QString &status = {})
{
    WorkspaceRef w;
    w.id = id;
    w.shopName = u"店"_s + id;
    w.role = role;
    w.slot = slot;
    w.ownerName = ownerName;
    w.status = status;
    return w;
}

QStringList ids(const QList<WorkspaceRef> &list)
{
    QStringList out;
    for (const auto &w : list)
        out << w.id;
    return out;
}

// Flattens a menu into one line that a test can compare whole, such as "H:LINE 官方帳號 | W:店1 | - |
// +". A disabled add entry reads "+(off)"; badges and the current mark are not included.
QString kinds(const QList<OaMenuEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries) {
        switch (e.kind) {
        case OaMenuEntry::Kind::Header: out << u"H:"_s + e.text; break;
        case OaMenuEntry::Kind::Workspace: out << u"W:"_s + e.text; break;
        case OaMenuEntry::Kind::Divider: out << u"-"_s; break;
        case OaMenuEntry::Kind::Add: out << u"+"_s + (e.enabled ? u""_s : u"(off)"_s); break;
        case OaMenuEntry::Kind::Action: out << u"A:"_s + e.text; break;
        }
    }
    return out.join(u" | "_s);
}

} // namespace

// Its init() starts the server alone. Signing in is left to the tests, since they need different
// workspaces and many need no account.
class TestOaSwitcher : public QObject, SignedInFixture {
    Q_OBJECT

    void signIn(const Json &workspaces, const QString &chosen = {})
    {
        FakeAccount a;
        a.email = u"owner@shop.tw"_s;
        a.password = u"pw"_s;
        a.name = u"王小明"_s;
        a.workspaces = workspaces;
        // The account is stored as already signed in, so the controller restores the session when
        // it starts and no login form is involved. An empty chosen leaves open which workspace was
        // last used.
        rememberSignIn(a, chosen);
        startAuthController();
        QCOMPARE(auth->phase(), AuthPhase::Ready);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
    }
    void cleanup() { stopAccountServer(); }

    // Owned workspaces come first, by slot, and those without a slot follow; the member ones close
    // the list. C has slot 1, A and E share slot 3 and keep the order they were given in, then
    // come B and D without one.
    void ordersOwnedBySlotThenMembers()
    {
        const QList<WorkspaceRef> list{ref(u"M1"_s, u"manager"_s), ref(u"A"_s, u"owner"_s, 3),
                                       ref(u"B"_s, u"owner"_s), ref(u"C"_s, u"owner"_s, 1),
                                       ref(u"D"_s, u"owner"_s), ref(u"M2"_s, u"staff"_s),
                                       ref(u"E"_s, u"owner"_s, 3)};
        const auto m = OaSwitcherModel::build(list, std::nullopt, LineAccounts{}, std::nullopt, true);
        QCOMPARE(ids(m.owned()), (QStringList{u"C"_s, u"A"_s, u"E"_s, u"B"_s, u"D"_s}));
        QCOMPARE(ids(m.members()), (QStringList{u"M1"_s, u"M2"_s}));
        QCOMPARE(ids(m.entries()).join(u','), u"C,A,E,B,D,M1,M2"_s);
        QVERIFY(m.hasList());
        QVERIFY(!OaSwitcherModel::build({}, std::nullopt, LineAccounts{}, std::nullopt, true).hasList());
    }

    // The lowest free number wins, so 1 and 3 give 2. An owned workspace without a slot still
    // takes up a place, which makes the next one 2. The used count matters when none is owned: 0
    // gives 1, and for the members-only row 2 gives 3, where the member's own slot 4 is ignored.
    void nextSlot_data()
    {
        QTest::addColumn<QList<WorkspaceRef>>("list");
        QTest::addColumn<int>("used");
        QTest::addColumn<int>("slot");
        QTest::newRow("1 and 3") << QList<WorkspaceRef>{ref(u"a"_s, u"owner"_s, 1), ref(u"b"_s, u"owner"_s, 3)} << 5 << 2;
        QTest::newRow("1 and 2") << QList<WorkspaceRef>{ref(u"a"_s, u"owner"_s, 1), ref(u"b"_s, u"owner"_s, 2)} << 5 << 3;
        QTest::newRow("one without slot") << QList<WorkspaceRef>{ref(u"a"_s, u"owner"_s)} << 5 << 2;
        QTest::newRow("none owned, none used") << QList<WorkspaceRef>{} << 0 << 1;
        QTest::newRow("members only") << QList<WorkspaceRef>{ref(u"m"_s, u"manager"_s, 4)} << 2 << 3;
    }
    void nextSlot()
    {
        QFETCH(QList<WorkspaceRef>, list);
        QFETCH(int, used);
        QFETCH(int, slot);
        LineAccounts accounts;
        accounts.used = used;
        QCOMPARE(OaSwitcherModel::build(list, std::nullopt, accounts, std::nullopt, true).nextSlot(), slot);
    }

    // An owner sees the slot number, or a general text when there is none. A member sees the role
    // and the owner's name, with "受邀加入" in place of a missing name.
    void subtitles_data()
    {
        QTest::addColumn<WorkspaceRef>("ref");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("owner with slot") << ref(u"a"_s, u"owner"_s, 2) << u"第 2 個官方帳號"_s;
        QTest::newRow("owner") << ref(u"a"_s, u"owner"_s) << u"你的店家"_s;
        QTest::newRow("manager") << ref(u"a"_s, u"manager"_s, std::nullopt, u"陳老闆"_s) << u"店長 · 陳老闆"_s;
        QTest::newRow("frontdesk") << ref(u"a"_s, u"frontdesk"_s, std::nullopt, u"陳老闆"_s) << u"櫃台 · 陳老闆"_s;
        QTest::newRow("staff invited") << ref(u"a"_s, u"staff"_s) << u"服務人員 · 受邀加入"_s;
    }
    void subtitles()
    {
        QFETCH(WorkspaceRef, ref);
        QFETCH(QString, subtitle);
        QCOMPARE(OaSwitcherModel::subtitleOf(ref), subtitle);
    }

    // The cloud status changes the pill only for a workspace that is exactly "deployed"; a draft
    // stays "尚未部署" even with a working cloud. Matching is case-sensitive, so "Deployed" counts as
    // unknown and is shown as it came, in a neutral tone. An empty status gives no pill at all.
    void statusPill_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("cloud"); // -1 none, 0 failed, 1 ok
        QTest::addColumn<QString>("label"); // empty: no pill
        QTest::addColumn<StatusTone>("tone");
        QTest::newRow("deployed") << u"deployed"_s << -1 << u"已部署"_s << StatusTone::success;
        QTest::newRow("cloud ok") << u"deployed"_s << 1 << u"雲端運作中"_s << StatusTone::success;
        QTest::newRow("cloud failed") << u"deployed"_s << 0 << u"無法連線"_s << StatusTone::danger;
        QTest::newRow("Deployed") << u"Deployed"_s << -1 << u"Deployed"_s << StatusTone::neutral;
        QTest::newRow("draft with cloud") << u"draft"_s << 1 << u"尚未部署"_s << StatusTone::neutral;
        QTest::newRow("created") << u"created"_s << -1 << u"尚未部署"_s << StatusTone::neutral;
        QTest::newRow("empty") << QString() << 1 << QString() << StatusTone::neutral;
        QTest::newRow("deploying") << u"deploying"_s << -1 << u"部署中"_s << StatusTone::info;
        QTest::newRow("failed") << u"failed"_s << -1 << u"部署失敗"_s << StatusTone::danger;
        QTest::newRow("suspended") << u"suspended"_s << -1 << u"已停用"_s << StatusTone::danger;
        QTest::newRow("readonly") << u"readonly"_s << -1 << u"唯讀"_s << StatusTone::warning;
    }
    void statusPill()
    {
        QFETCH(QString, status);
        QFETCH(int, cloud);
        QFETCH(QString, label);
        QFETCH(StatusTone, tone);
        // Stays empty for -1, meaning that nothing is known about the cloud. A default CloudStatus
        // counts as working, one made by substitute() as failed.
        std::optional<CloudStatus> c;
        if (cloud >= 0)
            c = cloud ? CloudStatus{} : CloudStatus::substitute(u"down"_s);
        const auto pill = oaStatusOf(status, c);
        // Without a pill there is nothing to read, so the row ends here before the pointer-like
        // access below.
        if (label.isEmpty()) {
            QVERIFY(!pill);
            return;
        }
        QVERIFY(pill);
        QCOMPARE(pill->label, label);
        QCOMPARE(pill->tone, tone);
    }

    // includeAdd decides whether the divider and the add entry appear, hasAdd whether that entry
    // is enabled. The second header, for invited shops, appears only when there are owned ones
    // above it; members alone stand under the main header.
    void menuEntries_data()
    {
        QTest::addColumn<QList<WorkspaceRef>>("list");
        QTest::addColumn<bool>("includeAdd");
        QTest::addColumn<bool>("hasAdd");
        QTest::addColumn<QString>("expected");
        const auto own = ref(u"1"_s, u"owner"_s, 1);
        const auto mem = ref(u"2"_s, u"manager"_s, std::nullopt, u"林"_s);
        QTest::newRow("owned only") << QList<WorkspaceRef>{own} << true << true
                                    << u"H:LINE 官方帳號 | W:店1 | - | +"_s;
        QTest::newRow("members only") << QList<WorkspaceRef>{mem} << true << false
                                      << u"H:LINE 官方帳號 | W:店2 | - | +(off)"_s;
        // The member is given first, yet the menu lists the owned shop before it.
        QTest::newRow("both") << QList<WorkspaceRef>{mem, own} << false << false
                              << u"H:LINE 官方帳號 | W:店1 | H:受邀加入的店家 | W:店2"_s;
        QTest::newRow("no list") << QList<WorkspaceRef>{} << true << true << u"H:LINE 官方帳號 | W:小樹 | - | +"_s;
    }
    void menuEntries()
    {
        QFETCH(QList<WorkspaceRef>, list);
        QFETCH(bool, includeAdd);
        QFETCH(bool, hasAdd);
        QFETCH(QString, expected);
        const auto m = OaSwitcherModel::build(list, std::nullopt, LineAccounts{}, u"小樹"_s, true);
        OaMenuOptions options;
        options.includeAdd = includeAdd;
        options.hasAdd = hasAdd;
        // The badge and pulse callbacks are left empty here, which the menu has to cope with.
        QCOMPARE(kinds(oaSwitcherMenu(m, {}, {}, options)), expected);
    }

    void menuCurrentEntryHasNoBadge()
    {
        const QList<WorkspaceRef> list{ref(u"a"_s, u"owner"_s, 1), ref(u"b"_s, u"owner"_s, 2)};
        const auto m = OaSwitcherModel::build(list, u"a"_s, LineAccounts{}, std::nullopt, true);
        OaMenuOptions options;
        options.includeAdd = false;
        options.title = u"切換店家"_s;
        // Both callbacks answer the same for any id, so the 0 on the current entry can only come
        // from the menu leaving its badge out.
        const auto entries = oaSwitcherMenu(m, [](const QString &) { return 7; }, [](const QString &) { return 2; }, options);
        // The header and two workspaces: with includeAdd off there is neither a divider nor an add
        // entry.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].text, u"切換店家"_s);
        QVERIFY(entries[1].current);
        QCOMPARE(entries[1].badge, 0);
        QVERIFY(!entries[2].current);
        QCOMPARE(entries[2].badge, 7);
        QCOMPARE(entries[2].pulse, 2);

        // Without a list: one stand-in entry, named after the current name or "目前的店家".
        const auto none = OaSwitcherModel::build({}, std::nullopt, LineAccounts{}, QString(), false);
        const auto standIn = oaSwitcherMenu(none, {}, {}, {});
        QCOMPARE(standIn[1].text, u"目前的店家"_s);
        QCOMPARE(standIn[1].subtitle, u"目前的店家"_s);
        QVERIFY(standIn[1].current && !standIn[1].workspaceId);
    }

    // The limit of 40 counts what a reader sees as characters, after trimming. A flag is two code
    // points, or four QChars, but counts as one: 39 characters and a flag make 40 and pass, 40 and
    // a flag make 41 and fail. The last row holds 43 QChars, of which 3 are blanks that do not
    // count.
    void validateName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem"); // empty: none
        QTest::newRow("blanks") << u"   "_s << u"請輸入店名"_s;
        QTest::newRow("40 CJK") << QString(40, QChar(0x5E97)) << QString();
        QTest::newRow("41 CJK") << QString(41, QChar(0x5E97)) << u"店名最多 40 個字"_s;
        QTest::newRow("39 CJK and a flag") << QString(39, QChar(0x5E97)) + u"🇹🇼"_s << QString();
        QTest::newRow("40 CJK and a flag") << QString(40, QChar(0x5E97)) + u"🇹🇼"_s << u"店名最多 40 個字"_s;
        QTest::newRow("40 CJK between blanks") << u"  "_s + QString(40, QChar(0x5E97)) + u" "_s << QString();
    }
    void validateName()
    {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        QCOMPARE(CreateOaDialog::validateName(name).value_or(QString()), problem);
    }

    // Follows a creation from the name field to the switch: one request goes out, the new
    // workspace becomes the current one and is marked for setup, and the dialog deletes itself.
    void createDialogSendsOnceAndSwitches()
    {
        signIn(Json::array({Json{{"id", "w1"}, {"shop_name", "一號店"}, {"role", "owner"}, {"slot", 1}, {"status", "deployed"}}}));
        const auto model = OaSwitcherModel::of(*auth, std::nullopt, true);
        QWidget host;
        QPointer<CreateOaDialog> dialog = startAddLineAccount(&host, auth.get(), model);
        QSignalSpy created(dialog.data(), &CreateOaDialog::created);
        QString id;
        // The server makes up the id, so it is taken from the signal to compare with auth later.
        connect(dialog.data(), &CreateOaDialog::created, this, [&id](const WorkspaceCreateResult &r) { id = *r.id; });
        dialog->nameField()->setText(u"  小樹美髮 信義店 "_s);
        // Enter twice: the second arrives while the first is in flight.
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        QTest::keyClick(dialog->nameField(), Qt::Key_Return);
        // Checked right after the key presses, before the event loop can deliver the reply, so the
        // busy state is certain to be still there.
        QVERIFY(dialog->isBusy());
        QVERIFY(!dialog->submitButton()->isEnabled() && !dialog->cancelButton()->isEnabled());
        QCOMPARE(dialog->submitButton()->text(), u"建立中…"_s);
        QVERIFY(isButtonBusy(dialog->submitButton())); // the kit's spinner
        QTRY_COMPARE(created.size(), 1);
        // Counted after the first creation is done: the second Enter must not have sent a request
        // of its own.
        QCOMPARE(server->count(u"workspace_create"_s), 1);
        // Blanks around the name are cut before it is sent; the one inside it stays.
        QCOMPARE(server->requestsFor(u"workspace_create"_s).first().json->value("shop_name", ""), "小樹美髮 信義店");
        QTRY_VERIFY(auth->currentWorkspace() && auth->currentWorkspace()->id == id);
        QCOMPARE(auth->pendingSetupWs(), std::optional<QString>(id));
        QTRY_VERIFY(!dialog);
    }

    void createDialogShowsFailure()
    {
        signIn(Json::array({Json{{"id", "w1"}, {"shop_name", "一號店"}, {"role", "owner"}, {"slot", 1}}}));
        // The request succeeds but the workspace in the reply has no id. The dialog has to treat
        // that as a failure, because there would be nothing to switch to.
        server->script(u"workspace_create"_s, FakeReply::ok({{"workspace", Json::object()}}));
        CreateOaDialog dialog(auth.get(), 2);
        QCOMPARE(dialog.counterLabel()->text(), u"0/40"_s);
        dialog.nameField()->setText(u"二號店"_s);
        dialog.submit();
        QTRY_VERIFY(!dialog.isBusy());
        QCOMPARE(dialog.errorText(), u"建立失敗，請稍後再試"_s);
        QCOMPARE(dialog.errorLabel()->text(), u"建立失敗，請稍後再試"_s);
        // After a failure the name is still there and both the field and the button work again, so
        // the user can retry without typing it anew.
        QCOMPARE(dialog.nameField()->text(), u"二號店"_s);
        QVERIFY(dialog.nameField()->isEnabled() && dialog.submitButton()->isEnabled());
        QCOMPARE(dialog.submitButton()->text(), u"建立並開始設定"_s);
        QVERIFY(!isButtonBusy(dialog.submitButton()));
        // Any edit of the name takes the old error away.
        QTest::keyClick(dialog.nameField(), Qt::Key_A);
        QVERIFY(dialog.errorText().isEmpty());

        // A problem with the name stops before anything is sent.
        dialog.nameField()->setText(u"   "_s);
        dialog.submit();
        QCOMPARE(dialog.errorText(), u"請輸入店名"_s);
        // Still 1, from the first submit: the blank name was turned down before a request was
        // made.
        QCOMPARE(server->count(u"workspace_create"_s), 1);
    }

    // The field itself cuts what is too long, by visible characters like validateName(). 45
    // characters become 40, and the counter agrees.
    void createDialogFieldLimit()
    {
        signIn(Json::array());
        CreateOaDialog dialog(auth.get(), 1);
        dialog.nameField()->setText(QString(45, QChar(0x5E97)));
        QCOMPARE(graphemeCount(dialog.nameField()->text()), 40);
        QCOMPARE(dialog.counterLabel()->text(), u"40/40"_s);
        // Two flags after 39 characters make 41, so the second flag goes as a whole. Cutting by
        // QChar could leave half a flag behind.
        dialog.nameField()->setText(QString(39, QChar(0x5E97)) + u"🇹🇼🇯🇵"_s);
        QCOMPARE(dialog.nameField()->text(), QString(39, QChar(0x5E97)) + u"🇹🇼"_s);
    }

    void createDialogLabelKeepsTheGapUnderTheHeader()
    {
        signIn(Json::array());
        QWidget host;
        host.resize(900, 700);
        host.show();
        CreateOaDialog dialog(auth.get(), 1, &host);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLabel *label = nullptr;
        // The label has no name to search by, so it is found through its buddy, the name field.
        for (QLabel *l : dialog.findChildren<QLabel *>())
            if (l->buddy() == dialog.nameField())
                label = l;
        QVERIFY(label);
        const QWidget *header = dialog.chip()->parentWidget();
        // Both positions are mapped into the dialog's coordinates, since the header and the label
        // may sit in different parents.
        const int headerBottom = header->mapTo(&dialog, QPoint(0, header->height())).y();
        // The body's padding of 4 below the header (which keeps its own 12 at the bottom).
        QTRY_COMPARE(label->mapTo(&dialog, QPoint(0, 0)).y() - headerBottom, 4);
        // A label squeezed below its size hint would have its text cut off, even with the gap
        // right.
        QVERIFY(label->height() >= label->sizeHint().height());
    }

    // Closing the dialog does not take back a creation already on its way. The workspace still
    // appears in auth, but the dialog must neither report it nor switch to it.
    void createDialogClosedDuringCreation()
    {
        signIn(Json::array());
        // The delayed reply leaves time to press Escape while the request is still in flight.
        server->script(u"workspace_create"_s, FakeReply::ok({{"workspace", Json{{"id", "ws-9"}, {"role", "owner"}}}}).after(200));
        QWidget host;
        host.resize(900, 700);
        host.show();
        QPointer<CreateOaDialog> dialog = new CreateOaDialog(auth.get(), 1, &host);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QSignalSpy created(dialog.data(), &CreateOaDialog::created);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        commitText(dialog->nameField(), u"三號店"_s);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QVERIFY(checkLayout(dialog, u"create-oa-busy"_s));
        QTest::keyClick(dialog, Qt::Key_Escape);
        // The account started with no workspaces, so a list that is no longer empty proves the
        // reply was handled. The checks for what must not happen mean something only after that.
        QTRY_VERIFY(!auth->workspaces().isEmpty());
        QTRY_VERIFY(!dialog);
        QCOMPARE(created.size(), 0);
        QVERIFY(!auth->selectedWorkspaceId() || *auth->selectedWorkspaceId() != u"ws-9"_s);
    }

    void accountsBlockRows()
    {
        // A member of one workspace who owns nothing: no block.
        QVERIFY(!oaAccountsVisibleFor({ref(u"a"_s, u"manager"_s)}, u"manager"_s));
        // The role in the second argument counts only when the list is empty. Here the list shows
        // a mere member, so even "owner" does not bring up the block, while one owned workspace in
        // the list is enough for it.
        QVERIFY(!oaAccountsVisibleFor({ref(u"a"_s, u"manager"_s)}, u"owner"_s));
        QVERIFY(oaAccountsVisibleFor({}, u"owner"_s));
        QVERIFY(!oaAccountsVisibleFor({}, u"staff"_s));
        QVERIFY(oaAccountsVisibleFor({ref(u"a"_s, u"manager"_s), ref(u"b"_s, u"owner"_s)}, u"manager"_s));

        // An empty list: one row for the current workspace.
        OaAccountFacts facts;
        // With no list the row takes its name from the account's shop name and is numbered 1.
        facts.accountShopName = u"示範店"_s;
        const auto empty = oaAccountRows(OaSwitcherModel::build({}, std::nullopt, LineAccounts{}, std::nullopt, true), facts);
        QCOMPARE(empty.size(), 1);
        QCOMPARE(empty[0].name, u"示範店"_s);
        QCOMPARE(empty[0].subtitle, u"第 1 個官方帳號"_s);
        QCOMPARE(empty[0].slot, std::optional<int>(1));
        QVERIFY(empty[0].current && !empty[0].status);

        // Owned workspaces: the current one's status from its record and cloud status.
        Workspace current;
        current.id = u"b"_s;
        current.status = u"deployed"_s;
        facts.workspace = current;
        facts.cloud = CloudStatus::substitute(u"timeout"_s);
        // The list says "draft" while the current workspace's own record says "deployed". The
        // record wins for the current row, and with the failed cloud status the pill becomes
        // "無法連線".
        auto b = ref(u"b"_s, u"owner"_s, 2, {}, u"draft"_s);
        // Without a shop name the row has to fall back to the text for unnamed shops.
        b.shopName.clear();
        const auto model = OaSwitcherModel::build({b, ref(u"a"_s, u"owner"_s, 1, {}, u"deployed"_s), ref(u"m"_s, u"staff"_s)},
                                                  u"b"_s, LineAccounts{}, std::nullopt, true);
        const auto rows = oaAccountRows(model, facts);
        // The workspace where the user is staff gets no row, and the two owned ones are ordered by
        // slot, so "a" comes before "b" although it was passed second.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].name, u"店a"_s);
        QCOMPARE(rows[0].status, std::optional<OaStatusPill>(OaStatusPill{u"已部署"_s, StatusTone::success}));
        QVERIFY(!rows[0].current);
        QCOMPARE(rows[1].name, u"（未命名店家）"_s);
        QCOMPARE(rows[1].status, std::optional<OaStatusPill>(OaStatusPill{u"無法連線"_s, StatusTone::danger}));
        QVERIFY(rows[1].current);
    }

    // Tests both sides of the limit at 760: one pixel less stacks the block, 760 puts a header 240
    // wide beside the content, and at 1000 that header is 280. The same widths are then tried on a
    // real block.
    void settingsBlockLayout()
    {
        QCOMPARE(settingsBlockLayoutFor(759), (SettingsBlockLayout{false, 0}));
        QCOMPARE(settingsBlockLayoutFor(760), (SettingsBlockLayout{true, 240}));
        QCOMPARE(settingsBlockLayoutFor(1000), (SettingsBlockLayout{true, 280}));

        SettingsBlock block(u"標題"_s, new QWidget, false);
        block.setPill(new StatusPill(u"運作中"_s, StatusTone::success));
        block.setSubtitle(QString());
        // An empty subtitle hides its label, so it takes no room in the header.
        QVERIFY(block.subtitleLabel()->isHidden());
        block.resize(759, 300);
        block.show();
        QVERIFY(QTest::qWaitForWindowExposed(&block));
        QVERIFY(!block.currentLayout().wide);
        QVERIFY(block.pillBesideTitle());
        block.resize(760, 300);
        // A resize reaches the layout through the event loop, so the values that follow from it
        // are waited for.
        QTRY_VERIFY(block.currentLayout().wide);
        QVERIFY(!block.pillBesideTitle());
        QTRY_COMPARE(block.header()->width(), 240);
        // In the wide layout the content begins to the right of the header and its 240 pixels.
        QTRY_VERIFY(block.child()->x() > 240);
        block.resize(1000, 300);
        QTRY_COMPARE(block.header()->width(), 280);
        // A block that is not first keeps 28 above its content, under its rule; a first one none.
        QCOMPARE(block.header()->y(), 28);
        block.setFirst(true);
        QTRY_COMPARE(block.header()->y(), 0);
    }

    // The hint that tabs need two accounts closes the text for the tabs mode while there is just
    // one. It is absent with two accounts, and in the dropdown mode even with one.
    void switchModeHelp()
    {
        const QString last = u"目前只有一個官方帳號，有兩個以上時才會出現分頁列。"_s;
        QVERIFY(oaSwitchModeHelp(OaSwitchMode::Tabs, 1).endsWith(u"新增官方帳號。"_s + last));
        QVERIFY(!oaSwitchModeHelp(OaSwitchMode::Tabs, 2).contains(last));
        QCOMPARE(oaSwitchModeHelp(OaSwitchMode::Dropdown, 1), u"點左上角的店名打開選單切換官方帳號（預設）。"_s);
    }

    void switchModeBlockChoosing()
    {
        MemorySecureStore prefsStore;
        // Preferences are kept in a store in memory whose log shows the writes, so the test can
        // tell a saved choice from one merely displayed.
        UiPrefs prefs(&prefsStore);
        OaSwitchModeBlock block(1, true, &prefs);
        QTRY_VERIFY(prefs.isLoaded());
        QVERIFY(block.dropdownSegment()->isChosen());
        QSignalSpy changed(&prefs, &UiPrefs::changed);
        // Choosing what is already chosen must neither announce a change nor write. The wait of 0
        // lets pending events run first, so a late signal would be counted.
        block.dropdownSegment()->activate();
        QTest::qWait(0);
        QCOMPARE(changed.size(), 0);
        QVERIFY(!prefsStore.log.contains(u"write:brisel.ui_prefs"_s));

        block.tabsSegment()->activate();
        // Exactly one write for one choice; both segments then have to show the new state.
        QTRY_COMPARE(prefsStore.log.count(u"write:brisel.ui_prefs"_s), 1);
        QVERIFY(block.tabsSegment()->isChosen() && !block.dropdownSegment()->isChosen());
        QVERIFY(block.helpText()->text().endsWith(u"才會出現分頁列。"_s));
        QVERIFY(block.isFirst());
    }

    // Checks the picker's rows first and then what choosing them does. The sources answer for any
    // id, yet the current row uses the display name and leaves out picture and badge, while the
    // other row takes its name and badge from the callbacks. The badge text is the plain "150",
    // with no cap at 99.
    void phonePicker()
    {
        signIn(Json::array({Json{{"id", "a"}, {"shop_name", "A 店"}, {"role", "owner"}, {"slot", 1}},
                            Json{{"id", "b"}, {"shop_name", "B 店"}, {"role", "manager"}, {"owner_name", "林"}}}),
               u"a"_s);
        MobileShopSources sources;
        sources.currentDisplayName = u"小樹"_s;
        sources.nameOf = [](const QString &id) { return u"名"_s + id; };
        sources.pictureOf = [](const QString &id) { return u"https://img.example/"_s + id; };
        sources.badgeOf = [](const QString &) { return 150; };
        const auto rows = mobileShopPickerRows(OaSwitcherModel::of(*auth, sources.currentDisplayName, true), sources);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].name, u"小樹"_s);
        QVERIFY(rows[0].current && rows[0].picture.isEmpty() && mobileShopBadgeText(rows[0]).isEmpty());
        QCOMPARE(rows[1].name, u"名b"_s);
        QCOMPARE(rows[1].subtitle, u"店長 · 林"_s);
        QCOMPARE(mobileShopBadgeText(rows[1]), u"150"_s);

        // Tapping the current workspace only closes the sheet.
        QWidget host;
        auto *picker = new MobileShopPicker(auth.get(), nullptr, nullptr, nullptr, &host);
        QSignalSpy changed(auth.get(), &AuthController::changed);
        picker->choose(0);
        QVERIFY(!picker->isVisible());
        // Gives a queued change the chance to arrive before the count of 0 is trusted.
        QTest::qWait(0);
        QCOMPARE(changed.size(), 0);
        // The row index leads to the workspace: row 1 is "b", and auth switches to it some time
        // after the call, hence the QTRY.
        picker->choose(1);
        QTRY_COMPARE(auth->currentWorkspace()->id, u"b"_s);
        // Deleting a child also removes it from its parent, so host does not delete the picker a
        // second time.
        delete picker;
    }
};

QTEST_MAIN(TestOaSwitcher)
#include "tst_oa_switcher.moc"
