/*
 * Pins down the app's navigation: the table of entries and groups, what each role sees of it, the
 * phone's tabs, and the hook through which other code opens an entry. AppNavRegistry holds the
 * fixed table, and a NavView is the part of it that a role or permission test lets through, still
 * in table order. Group positions, first entries and tabs are then worked out from that view, not
 * from the whole table. The AppNav hook is shared by the whole process, so it is cleared after
 * each test; appNavGo() depends on starting without one.
 */
#include "models/nav_models.h"

#include <QObject>
#include <QSet>
#include <QtTest>

using namespace tovalia;

namespace {

// Ids in the order given, so that a comparison covers membership and order together and a failure
// prints readable names.
QStringList ids(const QList<const NavEntry *> &entries)
{
    QStringList out;
    for (const NavEntry *e : entries)
        out.append(e->id);
    return out;
}

QStringList keys(const QList<const NavGroup *> &groups)
{
    QStringList out;
    for (const NavGroup *g : groups)
        out.append(g->key);
    return out;
}

} // namespace

class TestNavModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The hook in appNavGo() captures that function's local variables by reference. Clearing it
    // here, which also happens after a failed check, keeps a later go() from calling into
    // variables that are gone.
    void cleanup() { AppNav::clearHook(this); }

    void registryShape()
    {
        const QList<NavEntry> &entries = AppNavRegistry::entries();
        // These totals, and the fixed positions further down, have to be changed together with the
        // table.
        QCOMPARE(entries.size(), 33);
        QCOMPARE(AppNavRegistry::groups().size(), 8);
        QSet<QString> seen;
        QSet<NavIcon> icons;
        for (const NavEntry &e : entries) {
            // The id is passed as the message because a bare failure inside the loop wouldn't tell
            // which entry was at fault.
            QVERIFY2(!seen.contains(e.id), qPrintable(e.id));
            seen.insert(e.id);
            icons.insert(e.icon);
            // groupOf() returns a group and not a pointer, so it can't report a missing one. The
            // key is therefore looked up first.
            QVERIFY2(AppNavRegistry::groupByKey(e.group), qPrintable(e.id));
            QCOMPARE(AppNavRegistry::groupOf(e).key, e.group);
            QVERIFY2(!e.title.isEmpty() && !e.description.isEmpty() && !e.keywords.isEmpty(), qPrintable(e.id));
            // The addresses are compared: byId() has to return the table's own entry, not an equal
            // copy.
            QCOMPARE(AppNavRegistry::byId(e.id), &e);
            // A page may list no sections. If it lists some, the entry's section must be one of
            // them, or the entry would point to a part the page doesn't have.
            const QStringList sections = AppNavRegistry::sectionsOf(e.page);
            QVERIFY2(sections.isEmpty() || sections.contains(e.section()), qPrintable(e.id));
        }
        // "staff.list" stands between "settings.notify" and "settings.members".
        QCOMPARE(entries.at(26).id, QStringLiteral("settings.notify"));
        QCOMPARE(entries.at(27).id, QStringLiteral("staff.list"));
        QCOMPARE(entries.at(28).id, QStringLiteral("settings.members"));
        // The owner sees every group, so this also fixes the order of all eight.
        QCOMPARE(keys(NavView::forRole("owner").groups()),
                 QStringList({"overview", "service", "customers", "bookings", "staff", "ai", "line", "settings"}));
        // A group key is not an entry id, and the next check shows that ids are matched with their
        // case.
        QCOMPARE(AppNavRegistry::byId("bookings"), nullptr);
        QCOMPARE(AppNavRegistry::byId("Bookings.hours"), nullptr);
        QCOMPARE(AppNavRegistry::byId("bookings.hours")->page, NavPage::Bookings);
        QCOMPARE(AppNavRegistry::byId("dashboard.home")->icon, NavIcon::Dashboard);
        QCOMPARE(AppNavRegistry::byId("settings.account")->icon, mobileTabInfo(MobileTab::Me).icon);
        QCOMPARE(AppNavRegistry::groupByKey("nope"), nullptr);
        QCOMPARE(navIconName(NavIcon::CalendarMonth), QStringLiteral("calendar_month"));
    }

    void section_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("section");
        // The part after the dot would be "all" here and "connect" in the next row; both entries
        // name another section instead. The remaining rows have no such override and take the part
        // after the dot.
        QTest::newRow("override inbox") << "inbox.all" << "conversations";
        QTest::newRow("override line") << "line.connect" << "line";
        QTest::newRow("after dot") << "line.autoReply" << "autoReply";
        QTest::newRow("calendar") << "bookings.calendar" << "calendar";
        QTest::newRow("one-view page") << "dashboard.reports" << "reports";
    }
    void section()
    {
        QFETCH(QString, id);
        QFETCH(QString, section);
        QCOMPARE(AppNavRegistry::byId(id)->section(), section);
    }

    void visibleByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("onlyEntries"); // empty: not checked entry by entry
        QTest::addColumn<QStringList>("groups");
        const QStringList all{"overview", "service", "customers", "bookings", "staff", "ai", "line", "settings"};
        QTest::newRow("owner") << "owner" << 33 << QStringList() << all;
        QTest::newRow("manager") << "manager" << 32 << QStringList() << all;
        // The ai and line groups are missing because a group without a visible entry is not
        // listed. Settings stays for the sake of the account entry alone.
        QTest::newRow("frontdesk") << "frontdesk" << 9
                                   << QStringList{"dashboard.home", "inbox.all", "inbox.canned", "customers.list",
                                                  "bookings.calendar", "bookings.list", "bookings.waitlist",
                                                  "staff.list", "settings.account"}
                                   << QStringList{"overview", "service", "customers", "bookings", "staff", "settings"};
        QTest::newRow("staff") << "staff" << 4
                               << QStringList{"dashboard.home", "bookings.calendar", "bookings.list", "settings.account"}
                               << QStringList{"overview", "bookings", "settings"};
        // A role that isn't known is no error. It gets the same two entries as an empty role,
        // those that need no permission.
        QTest::newRow("unknown role") << "guest" << 2 << QStringList{"dashboard.home", "settings.account"}
                                      << QStringList{"overview", "settings"};
        QTest::newRow("empty role") << "" << 2 << QStringList{"dashboard.home", "settings.account"}
                                    << QStringList{"overview", "settings"};
    }
    void visibleByRole()
    {
        QFETCH(QString, role);
        QFETCH(int, count);
        QFETCH(QStringList, onlyEntries);
        QFETCH(QStringList, groups);
        const NavView view = NavView::forRole(role);
        QCOMPARE(view.entries().size(), count);
        if (!onlyEntries.isEmpty())
            QCOMPARE(ids(view.entries()), onlyEntries);
        QCOMPARE(keys(view.groups()), groups);
        // Registry order is kept.
        QStringList inOrder;
        // The list is rebuilt from contains() alone, which also proves that contains() and
        // entries() agree for each role.
        for (const NavEntry &e : AppNavRegistry::entries())
            if (view.contains(e.id))
                inOrder.append(e.id);
        QCOMPARE(ids(view.entries()), inOrder);
    }

    void managerLacksOnlyCloud()
    {
        const NavView view = NavView::forRole("manager");
        QVERIFY(!view.contains("settings.cloud"));
        // A hidden entry can't be reached through the view by its id either, although the registry
        // still knows it.
        QCOMPARE(view.byId("settings.cloud"), nullptr);
        QVERIFY(view.byId("settings.members"));
    }

    void permissionTest()
    {
        // Any one permission suffices, tried in list order; the first grant decides.
        QStringList asked;
        // Only "inbox" is granted. The staff entry also accepts "settings", which is asked first
        // and refused, so the search must go on to the next permission.
        const NavView view = NavView::visibleFor([&](const QString &p) {
            asked.append(p);
            return p == "inbox";
        });
        QVERIFY(view.contains("staff.list"));
        QCOMPARE(ids(view.entriesOf("staff")), QStringList{"staff.list"});
        QVERIFY(asked.contains("settings"));
        // The last "inbox" is compared because other entries may have asked for it before
        // "settings" came up.
        QVERIFY(asked.indexOf("settings") < asked.lastIndexOf("inbox"));

        // A test left empty grants nothing and must not be called. What remains are the entries
        // that need no permission.
        const NavView none = NavView::visibleFor(PermissionTest());
        QCOMPARE(ids(none.entries()), QStringList({"dashboard.home", "settings.account"}));
    }

    void roleTable_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("granted");
        QTest::newRow("owner any") << "owner" << "cloud" << true;
        // The owner is granted even names that appear in no list, so a new permission needs no
        // change for this role.
        QTest::newRow("owner unlisted") << "owner" << "whatever" << true;
        QTest::newRow("manager merge") << "manager" << "customers.merge" << true;
        QTest::newRow("manager export") << "manager" << "customers.export" << false;
        // The manager's view does contain the line group, as visibleByRole_data() shows. Seeing a
        // group and holding the permission of the same name are different things.
        QTest::newRow("manager line") << "manager" << "line" << false;
        QTest::newRow("frontdesk customers") << "frontdesk" << "customers" << true;
        QTest::newRow("frontdesk settings") << "frontdesk" << "settings" << false;
        // "bookings.own" and "bookings.all" are separate names; holding one doesn't imply the
        // other.
        QTest::newRow("staff own") << "staff" << "bookings.own" << true;
        QTest::newRow("staff all") << "staff" << "bookings.all" << false;
        // Role names are matched with their case, so "Owner" is treated as an unknown role and
        // gets nothing.
        QTest::newRow("case matters") << "Owner" << "inbox" << false;
    }
    void roleTable()
    {
        QFETCH(QString, role);
        QFETCH(QString, permission);
        QFETCH(bool, granted);
        QCOMPARE(roleCan(role, permission), granted);
    }

    void firstOf_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected"); // empty: none
        QTest::newRow("staff 0") << "staff" << 0 << "dashboard.home";
        QTest::newRow("staff 1") << "staff" << 1 << "bookings.calendar";
        // The number counts the visible groups from 0. Staff see overview, bookings and settings,
        // so 2 is settings here, while the owner needs 7 for the same group.
        QTest::newRow("staff 2") << "staff" << 2 << "settings.account";
        QTest::newRow("staff 3") << "staff" << 3 << "";
        QTest::newRow("negative") << "staff" << -1 << "";
        QTest::newRow("owner staff group") << "owner" << 4 << "staff.list";
        QTest::newRow("owner settings group") << "owner" << 7 << "settings.shop";
        QTest::newRow("owner 8") << "owner" << 8 << "";
        QTest::newRow("frontdesk 4") << "frontdesk" << 4 << "staff.list";
        // The group's first visible entry counts: the owner gets "settings.shop" for this group,
        // but the front desk can't see it and gets the account entry.
        QTest::newRow("frontdesk 5") << "frontdesk" << 5 << "settings.account";
    }
    void firstOf()
    {
        QFETCH(QString, role);
        QFETCH(int, n);
        QFETCH(QString, expected);
        const std::optional<QString> first = NavView::forRole(role).firstOf(n);
        QCOMPARE(first.value_or(QString()), expected);
        // Without this check, a result holding an empty string would pass for no result, since
        // value_or() makes the two look alike.
        QCOMPARE(first.has_value(), !expected.isEmpty());
    }

    void groupLookups()
    {
        const NavView staff = NavView::forRole("staff");
        // "staff" is both a role and a group. Members with that role don't see the group, so it
        // has no entries and the index -1.
        QVERIFY(staff.entriesOf("staff").isEmpty());
        QCOMPARE(staff.groupIndex("staff"), -1);
        QCOMPARE(staff.groupIndex("settings"), 2);
        QCOMPARE(ids(staff.entriesOf("bookings")), QStringList({"bookings.calendar", "bookings.list"}));

        const NavView owner = NavView::forRole("owner");
        QCOMPARE(ids(owner.entriesOf("line")), QStringList({"line.richmenu", "line.autoReply", "line.connect"}));
        QCOMPARE(owner.entriesOf("settings").size(), 8);
        QVERIFY(owner.entriesOf("nope").isEmpty());

        // A view made without a role is completely empty, unlike forRole(""), which still has two
        // entries.
        const NavView empty;
        QVERIFY(empty.groups().isEmpty());
        QCOMPARE(empty.firstOf(0), std::nullopt);
    }

    void mobileTab_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<MobileTab>("tab");
        QTest::newRow("settings.cloud") << "settings.cloud" << MobileTab::Me;
        QTest::newRow("settings.account") << "settings.account" << MobileTab::Me;
        QTest::newRow("inbox.canned") << "inbox.canned" << MobileTab::Inbox;
        QTest::newRow("bookings.hours") << "bookings.hours" << MobileTab::Bookings;
        // Only the settings, inbox and bookings entries have a tab of their own; the others fall
        // to Today.
        QTest::newRow("staff.list") << "staff.list" << MobileTab::Today;
        QTest::newRow("customers.list") << "customers.list" << MobileTab::Today;
        QTest::newRow("ai.kb") << "ai.kb" << MobileTab::Today;
        // The bare group key doesn't count as an inbox entry, so it falls back to Today as well.
        QTest::newRow("no dot") << "inbox" << MobileTab::Today;
    }
    void mobileTab()
    {
        QFETCH(QString, id);
        QFETCH(MobileTab, tab);
        QCOMPARE(mobileTabOf(id), tab);
    }

    void mobileTabs()
    {
        // Each tab's entry must exist and lead back to the same tab. Otherwise tapping a tab would
        // open a page under which another tab is marked.
        for (MobileTab tab : {MobileTab::Today, MobileTab::Inbox, MobileTab::Bookings, MobileTab::Me}) {
            const MobileTabInfo info = mobileTabInfo(tab);
            QVERIFY(AppNavRegistry::byId(info.entry));
            QCOMPARE(mobileTabOf(info.entry), tab);
        }
        QCOMPARE(mobileTabInfo(MobileTab::Me).label, QStringLiteral("我的"));
        QCOMPARE(mobileTabsFor(NavView::forRole("owner")),
                 QList<MobileTab>({MobileTab::Today, MobileTab::Inbox, MobileTab::Bookings, MobileTab::Me}));
        // The staff view has no inbox entry, so that tab is left out and the others close up. An
        // unknown role also loses Bookings.
        QCOMPARE(mobileTabsFor(NavView::forRole("staff")),
                 QList<MobileTab>({MobileTab::Today, MobileTab::Bookings, MobileTab::Me}));
        QCOMPARE(mobileTabsFor(NavView::forRole("guest")), QList<MobileTab>({MobileTab::Today, MobileTab::Me}));
    }

    void appNavGo()
    {
        QVERIFY(!AppNav::hasHook());
        QVERIFY(!AppNav::go("bookings.hours")); // no shell mounted

        // A shell that, like the home shell, ignores entries its member may not see.
        const NavView manager = NavView::forRole("manager");
        QString current = "dashboard.home";
        QStringList handed;
        // The first argument is the hook's owner, by which clearHook() recognises it later.
        AppNav::setHook(this, [&](const QString &id) {
            handed.append(id);
            if (manager.contains(id))
                current = id;
        });
        QVERIFY(AppNav::hasHook());
        // An id that is not in the registry is refused before the hook is called, which the empty
        // list below confirms.
        QVERIFY(!AppNav::go("bookings"));
        QVERIFY(!AppNav::go(""));
        QVERIFY(handed.isEmpty());
        // True means that the id was handed to a shell, not that a page opened. The manager may
        // not see this entry, so the current page stays as it was.
        QVERIFY(AppNav::go("settings.cloud"));
        QCOMPARE(current, QStringLiteral("dashboard.home"));
        QVERIFY(AppNav::go("bookings.hours"));
        QCOMPARE(current, QStringLiteral("bookings.hours"));
        QCOMPARE(handed, QStringList({"settings.cloud", "bookings.hours"}));
    }

    void appNavOwnership()
    {
        QObject oldShell;
        QString last;
        AppNav::setHook(&oldShell, [&](const QString &id) { last = "old:" + id; });
        {
            QObject newShell;
            // The new shell starts before the old one ends: the last to start wins, and the old
            // one's end leaves the new hook alone.
            AppNav::setHook(&newShell, [&](const QString &id) { last = "new:" + id; });
            // Clearing takes effect only for the present owner. The old shell no longer is, so the
            // call does nothing and the id below goes to the new one.
            AppNav::clearHook(&oldShell);
            QVERIFY(AppNav::go("ai.kb"));
            QCOMPARE(last, QStringLiteral("new:ai.kb"));
        }
        // A destroyed owner's hook lapses even without clearing.
        QVERIFY(!AppNav::hasHook());
        // The new shell ended with the block above. The old shell still exists, but its hook was
        // replaced and doesn't come back.
        QVERIFY(!AppNav::go("ai.kb"));

        // A hook that replaces itself while it runs.
        QObject shell;
        // The hook removes itself while go() is still inside it. Destroying a function object
        // during its own call would be undefined behaviour, so go() has to keep it alive until it
        // returns, and it still reports that the id was handed over.
        AppNav::setHook(&shell, [&](const QString &) { AppNav::clearHook(&shell); });
        QVERIFY(AppNav::go("ai.kb"));
        QVERIFY(!AppNav::hasHook());
    }
};

QTEST_GUILESS_MAIN(TestNavModels)
#include "tst_nav_models.moc"
