// The staff page over the fake cloud: the open request, permissions, the upgrade card, switches
// with their reports and refusals, deleting, editing, and the section's two layouts.
#include "booking_fixture.h"
#include "core/open_request.h"
#include "layout_check.h"
#include "pages/staff/staff_page.h"
#include "test_json.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/staff/staff_dialogs.h"
#include "widgets/staff/staff_performance.h"
#include "widgets/staff/staff_rows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Every test function, and every data row of one, runs between init() and cleanup(), so each
// starts with a newly started cloud and the same seeded members. A test calls open() to sign in
// and show the page, then listed() before it touches rows or the panel. Replies are scripted on
// the cloud before the click or call that sends the request.
class TestStaffPage : public QObject, BookingFixture {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // The window owns the page through the parent link. The guarded pointer turns null when a test
    // deletes the page itself, and that deletion also takes the page out of the window's children,
    // so cleanup() does not delete it twice.
    QPointer<StaffPage> page;

    // The tests rely on these exact members: 3 is active and comes first, 7 is linked to a
    // resource, 9 is inactive and 12 carries a note. Members 7 and 12 give no "active" value and
    // are counted as active, so adding or switching one changes the subtitle expected in
    // switchingOffActive().
    void seed()
    {
        // The link is written on both sides: the resource names member 7, and member 7 names
        // resource 11. The toast after deleting 7 repeats this resource's name.
        fake->addResource({{"id", 11}, {"name", "設計師 A"}, {"type", "staff"}, {"staff_member_id", 7}});
        fake->addStaff({{"id", 3}, {"line_user_id", "Uming3"}, {"name", "小美"}, {"active", true}});
        fake->addStaff({{"id", 7}, {"line_user_id", "Uming7"}, {"name", "阿明"}, {"resource_id", 11},
                        {"resource_name", "設計師 A"}});
        fake->addStaff({{"id", 9}, {"line_user_id", "Uoff9"}, {"name", "阿凱"}, {"active", false}});
        fake->addStaff({{"id", 12}, {"line_user_id", "Uyun12"}, {"name", "小芸"}, {"note", "週末班"}});
    }

    // The workspace sets the role and the cloud version that the page sees. Sign-in and the scope
    // come first because the page is constructed with ws. A test that wants a member preselected
    // must call StaffNav::open() before this. The width has to leave the section at least 880
    // wide, or listed() cannot succeed.
    void open(const Json &workspace, int width = 1400)
    {
        signInToShop(workspace);
        openScope();
        window = std::make_unique<QWidget>();
        window->resize(width, 1200);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        page = new StaffPage(ws.get(), window.get());
        column->addWidget(page);
        ToastHost::install(window.get());
        window->show();
    }

    // The list has loaded and its section (as wide as the window lets it be) has its wide rows.
    bool listed()
    {
        // A loaded page that shows no section counts as ready. When there is a section, it must be
        // visible, wide and filled, because the tests look up rows and switches straight
        // afterwards.
        return waitUntil([this] {
            if (!page->members() || page->loading())
                return false;
            StaffSection *s = page->section();
            return !s || (s->isVisible() && s->isWide() && !s->rows().isEmpty());
        });
    }

    QString snackText() const
    {
        // Gives an empty string when there is no host or its toast is hidden, so a text left over
        // from an earlier toast cannot satisfy a comparison.
        ToastHost *host = ToastHost::of(page);
        return host && host->isShowing() ? host->message() : QString();
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        seed();
    }

    void cleanup()
    {
        // The window goes first because the page in it was built on the fixture's ws, which must
        // outlive it. The open request is static and outlasts a test, so a request nobody took
        // would otherwise select a member in the next one.
        window.reset();
        StaffNav::openRequest().set(std::nullopt);
        endBookingFixture();
    }

    void requestedMemberIsSelected_data()
    {
        QTest::addColumn<qint64>("requested");
        QTest::addColumn<qint64>("selected");
        QTest::newRow("in the list") << qint64(7) << qint64(7);
        // No member 99 is seeded, so the selection falls back to 3, the first active member in the
        // list.
        QTest::newRow("not in the list") << qint64(99) << qint64(3);
    }
    void requestedMemberIsSelected()
    {
        QFETCH(qint64, requested);
        QFETCH(qint64, selected);
        // Set before the page exists, so the page has to pick it up while loading. The request
        // must be gone afterwards in both rows, even when 99 matched nobody.
        StaffNav::open(requested);
        open(shopWorkspace());
        QVERIFY(listed());
        QCOMPARE(page->selected(), std::optional<qint64>(selected));
        QVERIFY(page->panel());
        QCOMPARE(page->panel()->objectName(), u"perf-%1"_s.arg(selected));
        QCOMPARE(StaffNav::openRequest().pending(), std::nullopt);
        // The panel's close clears the selection.
        page->panel()->closeButton()->click();
        QCOMPARE(page->selected(), std::nullopt);
        QVERIFY(!page->panel());
    }

    void noActiveMemberSelectsNothing()
    {
        // init() has already seeded active members, so the cloud is started again and given a
        // single inactive one. The fallback to the first active member then has nobody to choose.
        endBookingFixture();
        QVERIFY(startBookingCloud());
        fake->addStaff({{"id", 9}, {"line_user_id", "Uoff9"}, {"name", "阿凱"}, {"active", false}});
        open(shopWorkspace());
        QVERIFY(listed());
        QCOMPARE(page->selected(), std::nullopt);
        QVERIFY(!page->panel());
    }

    void frontDeskSeesInertSwitches()
    {
        open(shopWorkspace(u"小島咖啡"_s, u"frontdesk"_s));
        QVERIFY(listed());
        QCOMPARE(page->bodyKind(), u"list");
        StaffRow *row = page->section()->rowFor(3);
        QVERIFY(row);
        // The front desk still gets the switch, so it can read the state, but disabled. The row
        // menu and the inbox button are left out altogether, while copying a userId still works.
        QVERIFY(!row->switchFor(u"active"_s)->isEnabled());
        QVERIFY(!row->moreButton());
        QVERIFY(!page->findChild<QPushButton *>(u"staffToInbox"_s));
        page->copy(row->member());
        QCOMPARE(snackText(), u"已複製 小美 的 LINE userId");
    }

    void staffRoleIsForbidden()
    {
        open(shopWorkspace(u"小島咖啡"_s, u"staff"_s));
        // Checked right after open() without waiting, so the page must decide this from the role
        // and not from a reply.
        QCOMPARE(page->bodyKind(), u"forbidden");
    }

    void oldCloudShowsTheUpgradeCard_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("go");
        QTest::newRow("owner") << "owner" << true;
        QTest::newRow("manager") << "manager" << false;
    }
    void oldCloudShowsTheUpgradeCard()
    {
        QFETCH(QString, role);
        QFETCH(bool, go);
        open(shopWorkspaceAt(u"0.9.9"_s, role));
        QCOMPARE(page->bodyKind(), u"upgrade");
        QCOMPARE(bool(page->findChild<QPushButton *>(u"staffUpgradeGo"_s)), go);
        // Gives a list request time to reach the cloud. Without the wait, the count of 0 would
        // hold even for a page that sends one.
        QTest::qWait(20);
        QCOMPARE(cloud->count(u"GET /v1/staff-members"_s), 0);
    }

    void switchingOffActive()
    {
        open(shopWorkspace());
        QVERIFY(listed());
        // Members 3, 7 and 12 make the three active ones, and 9 is the one switched off.
        QCOMPARE(page->section()->subtitle(), u"3 位在職・1 位已停用・點一位員工查看業績");
        StaffRow *row = page->section()->rowFor(3);
        // The reply is held until release("put"), which leaves a stretch where the save is under
        // way and the row's interim look can be checked.
        cloud->script(u"PUT /v1/staff-members/3"_s,
                      FakeReply::ok({{"item", {{"id", 3}, {"line_user_id", "Uming3"}, {"name", "小美"}, {"active", false}}}})
                          .heldUntil(u"put"_s));
        row->switchFor(u"active"_s)->click();
        // Nothing has run the event loop since the click, so the pill and the dimming come from
        // the page's own immediate change and not from the reply.
        QVERIFY(row->showsInactivePill());
        QCOMPARE(row->dimming(), 0.55);
        QVERIFY(page->savingIds().contains(3));
        // A second switch on a member whose save is still running is ignored. The count below
        // stays at 1, and the body carries the "active" change alone.
        row->switchFor(u"notify_handoff"_s)->click();
        QVERIFY(waitUntil([&] { return cloud->count(u"PUT /v1/staff-members/3"_s) == 1; }));
        cloud->release(u"put"_s);
        QVERIFY(waitUntil([&] { return page->savingIds().isEmpty(); }));
        QCOMPARE(cloud->count(u"PUT /v1/staff-members/3"_s), 1);
        QCOMPARE(dumped(*cloud->requestsFor(u"PUT /v1/staff-members/3"_s)[0].json), uR"({"active":false})"_s);
        QCOMPARE(snackText(), u"已停用 小美");
        // Updated in place, not re-sorted.
        QVERIFY(page->section()->rowFor(3) == row);
        QVERIFY(page->section()->rows().first() == row);
    }

    void aRefusedSwitchFlipsBack()
    {
        open(shopWorkspace());
        QVERIFY(listed());
        StaffRow *row = page->section()->rowFor(3);
        cloud->script(u"PUT /v1/staff-members/3"_s, FakeReply::error(400, u"bad_request"_s, u"無法停用"_s));
        row->switchFor(u"active"_s)->click();
        // The click puts 3 into savingIds() at once, as switchingOffActive() checks, so an empty
        // set here means that the refusal has arrived and been handled.
        QVERIFY(waitUntil([&] { return page->savingIds().isEmpty(); }));
        QVERIFY(row->switchFor(u"active"_s)->isChecked());
        QVERIFY(!row->showsInactivePill());
        QCOMPARE(snackText(), u"儲存失敗：無法停用");
    }

    void allBookingsReports_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("text");
        QTest::newRow("on") << true << "阿明 會收到全店預約通知";
        QTest::newRow("off") << false << "已關閉 阿明 的全店預約通知";
    }
    void allBookingsReports()
    {
        QFETCH(bool, on);
        QFETCH(QString, text);
        open(shopWorkspace());
        QVERIFY(listed());
        StaffRow *row = page->section()->rowFor(7);
        // Member 7 starts with this switch off. The "on" row needs one click; the "off" row first
        // turns it on and waits for that save, because a click during a save would be dropped.
        if (!on) {
            row->switchFor(u"notify_all_bookings"_s)->click();
            QVERIFY(waitUntil([&] { return page->savingIds().isEmpty() && row->member().notifyAllBookings; }));
        }
        row->switchFor(u"notify_all_bookings"_s)->click();
        QVERIFY(waitUntil([&] { return page->savingIds().isEmpty() && row->member().notifyAllBookings == on; }));
        QCOMPARE(snackText(), text);
    }

    void deletingTheSelectedLinkedMember()
    {
        StaffNav::open(7);
        open(shopWorkspace());
        QVERIFY(listed());
        QVERIFY(page->panel());
        // The task stops at its confirmation dialog, so it can be awaited only after the dialog
        // has been found and confirmed. Awaiting it here would wait for an answer nobody gives.
        auto task = page->remove(page->section()->rowFor(7)->member());
        ChoiceDialog *question = nullptr;
        QVERIFY(waitUntil([&] { return (question = window->findChild<ChoiceDialog *>()) != nullptr; }));
        question->confirm();
        await(std::move(task));
        QCOMPARE(cloud->count(u"DELETE /v1/staff-members/7"_s), 1);
        QVERIFY(!page->section()->rowFor(7));
        QCOMPARE(page->selected(), std::nullopt);
        // Another member's panel would be acceptable here; what must not stay is the panel of the
        // deleted one.
        QVERIFY(!page->panel() || page->panel()->objectName() != u"perf-7");
        QCOMPARE(snackText(), u"已刪除「阿明」，人員「設計師 A」已解除連結");
    }

    void aRefusedDeleteKeepsTheRow()
    {
        open(shopWorkspace());
        QVERIFY(listed());
        // Member 3 is still in the list when the cloud refuses, so the row must stay and the
        // cloud's own message must end the toast.
        cloud->script(u"DELETE /v1/staff-members/3"_s, FakeReply::error(404, u"not_found"_s, u"找不到這位員工"_s));
        auto task = page->remove(page->section()->rowFor(3)->member());
        ChoiceDialog *question = nullptr;
        QVERIFY(waitUntil([&] { return (question = window->findChild<ChoiceDialog *>()) != nullptr; }));
        question->confirm();
        await(std::move(task));
        QVERIFY(page->section()->rowFor(3));
        QCOMPARE(snackText(), u"刪除失敗：找不到這位員工");
    }

    void editReloadsOnlyForARenamedLinkedMember_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lists");
        // The first load accounts for one list request in both rows. Only the rename of a linked
        // member adds a second.
        QTest::newRow("same name") << "阿明" << 1;
        QTest::newRow("renamed") << "明哥" << 2;
    }
    void editReloadsOnlyForARenamedLinkedMember()
    {
        QFETCH(QString, name);
        QFETCH(int, lists);
        open(shopWorkspace());
        QVERIFY(listed());
        auto task = page->edit(page->section()->rowFor(7)->member());
        StaffEditDialog *dialog = nullptr;
        QVERIFY(waitUntil([&] { return (dialog = window->findChild<StaffEditDialog *>()) != nullptr; }));
        dialog->nameField()->setText(name);
        // Saving lets the edit task go on, so the dialog is awaited before the task. A reload may
        // still be running after both, hence the wait for loading() before the exact count.
        await(dialog->save());
        await(std::move(task));
        QVERIFY(waitUntil([&] { return !page->loading(); }));
        QCOMPARE(cloud->count(u"GET /v1/staff-members"_s), lists);
    }

    void pageGoneWhileASwitchSaves()
    {
        open(shopWorkspace());
        QVERIFY(listed());
        cloud->script(u"PUT /v1/staff-members/3"_s, FakeReply::ok(Json::object()).heldUntil(u"put"_s));
        page->section()->rowFor(3)->switchFor(u"notify_booking"_s)->click();
        QVERIFY(waitUntil([&] { return cloud->count(u"PUT /v1/staff-members/3"_s) == 1; }));
        // Deletes the page while its PUT is unanswered. The late reply must neither touch the dead
        // page nor raise a toast, and the short wait after the release gives it time to arrive.
        delete page.data();
        cloud->release(u"put"_s);
        QTest::qWait(50);
        // Looked up through the window, since page is null by now. The host was installed on the
        // window and outlives the page.
        ToastHost *host = ToastHost::of(window.get());
        QVERIFY(!host || !host->isShowing());
    }

    void sectionLayouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // 879 and 880 are the two sides of the switch to wide rows, each drawn in both themes.
        for (int w : {879, 880})
            for (bool dark : {false, true})
                QTest::addRow("%d %s", w, dark ? "dark" : "light") << w << dark;
    }
    void sectionLayouts()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Set up before open(), so the page is built with the chosen theme already in place.
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        theme.setDark(dark, false);
        open(shopWorkspace());
        QVERIFY(listed());
        StaffSection *section = page->section();
        // Taken out of the page so that its width can be set exactly, whatever the window allows.
        // Changing the parent hides a widget, hence the show() below, and leaves it without an
        // owner, hence the delete at the end.
        section->setParent(nullptr);
        section->setFixedWidth(width);
        section->show();
        QVERIFY(waitUntil([&] { return section->isWide() == (width >= 880) && !section->rows().isEmpty(); }));
        QCOMPARE(bool(section->headingRow()), width >= 880);
        if (width >= 880) {
            auto *tip = section->findChild<QWidget *>(u"heading-notify_booking"_s);
            QVERIFY(tip);
            QCOMPARE(tip->toolTip(), plainToolTip(u"自己被預約、取消或改期時通知"_s));
        }
        // The name holds the width and theme, as in staff-section-879-dark, so the four cases do
        // not share one.
        QVERIFY(checkLayout(section, u"staff-section-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)));
        delete section;
    }
};

QTEST_MAIN(TestStaffPage)
#include "tst_staff_page.moc"
