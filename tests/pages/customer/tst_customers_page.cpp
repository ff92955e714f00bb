#include "core/open_request.h"
#include "fake_account_server.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "models/customer/customer_roster_controller.h"
#include "pages/customer/customers_page.h"
#include "test_util.h"
#include "widgets/broadcast/broadcast_list.h"
#include "widgets/customer/customer_detail_parts.h"
#include "widgets/customer/customer_detail_view.h"
#include "widgets/customer/customer_roster.h"
#include "widgets/layout_check.h"
#include "widgets/shell/cloud_guard.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

bool shows(QWidget *root, const QString &text)
{
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root) && l->text().contains(text))
            return true;
    return false;
}

} // namespace

// The customers page as the shell builds it: its sections, the notices of a role without the
// permission, and the requests other pages send it.
class TestCustomersPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<CustomersPage> page;

    void openAs(const QString &role, CustomersSection section)
    {
        signInScoped(shopWorkspace(u"小島咖啡"_s, role));
        page = std::make_unique<CustomersPage>(ws.get(), section);
        page->resize(1300, 860);
        page->show();
        QApplication::setActiveWindow(page.get());
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
    }

    CustomerRosterView *roster() const
    {
        return qobject_cast<CustomerRosterView *>(page->sectionView(CustomersSection::list));
    }

    void changeRole(const QString &role)
    {
        FakeAccount *account = server->account(kShopOwnerEmail);
        account->workspaces[0]["role"] = role.toStdString();
        await(ws->load());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        FakeCustomerStore *store = FakeCustomerStore::serve(*cloud);
        store->addCustomer({{"name", "王小明"}, {"phone", "0912"}});
        store->addCustomer({{"name", "李小姐"}});
        OpenRequests::customer().set(std::nullopt);
    }

    void cleanup()
    {
        page.reset();
        endWorkspace();
        OpenRequests::customer().set(std::nullopt);
    }

    // A front-desk member: the roster under the list, the notice under the broadcasts; a staff
    // member: the notice in both; a change of role swaps them in place.
    void permissions()
    {
        openAs(u"frontdesk"_s, CustomersSection::list);
        QVERIFY(page->guard());
        QVERIFY(roster());
        QVERIFY(!page->notice(CustomersSection::list));
        QVERIFY(checkLayout(page.get(), u"customers page"_s));
        page->setSection(CustomersSection::broadcast);
        CustomerNoPermission *notice = page->notice(CustomersSection::broadcast);
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QVERIFY(shows(notice, u"「群發訊息」需要店主或店長開放權限，請聯絡店主。"_s));
        QVERIFY(!page->sectionView(CustomersSection::broadcast));
        QVERIFY(!roster()->isVisible()); // kept, hidden

        changeRole(u"staff"_s);
        QVERIFY(page->notice(CustomersSection::list));
        QVERIFY(shows(page->notice(CustomersSection::list), u"「顧客名冊」需要店主或店長開放權限，請聯絡店主。"_s));
        QVERIFY(page->notice(CustomersSection::broadcast)->isVisible());

        changeRole(u"manager"_s);
        QVERIFY(!page->notice(CustomersSection::broadcast));
        auto *broadcasts = qobject_cast<BroadcastSectionView *>(page->sectionView(CustomersSection::broadcast));
        QVERIFY(broadcasts && broadcasts->isVisible());
        QCOMPARE(broadcasts->customers(), page->customers());
        QCOMPARE(broadcasts->api(), page->broadcasts());
        page->setSection(CustomersSection::list);
        QCOMPARE(page->shownWidget(CustomersSection::list), static_cast<QWidget *>(roster()));
        QVERIFY(roster()->isVisible());
    }

    // The sections talk through the shop's one client; without the shop's scope the page makes
    // no client of its own: it builds nothing and asks the service nothing.
    void clientOfTheShopOnly()
    {
        openAs(u"owner"_s, CustomersSection::list);
        QCOMPARE(page->api(), scope->api());
        QVERIFY(roster());

        page.reset();
        scope.close();
        const int before = cloud->requests().size();
        page = std::make_unique<CustomersPage>(ws.get(), CustomersSection::list);
        page->show();
        QCoreApplication::processEvents();
        QVERIFY(!page->api());
        QVERIFY(!page->sectionView(CustomersSection::list));
        QCOMPARE(cloud->requests().size(), before);
    }

    // The broadcasts first, the register second: both are built and the first keeps its state.
    void sectionsKeptAlive()
    {
        openAs(u"owner"_s, CustomersSection::broadcast);
        QPointer<QWidget> broadcasts = page->sectionView(CustomersSection::broadcast);
        QVERIFY(broadcasts);
        QVERIFY(!roster());
        page->setSection(CustomersSection::list);
        QVERIFY(roster());
        QVERIFY(waitUntil([&] { return !roster()->controller()->loading(); }));
        roster()->controller()->chooseSegment(CustomerQuickSegment::returning);
        page->setSection(CustomersSection::broadcast);
        QCOMPARE(page->sectionView(CustomersSection::broadcast), broadcasts.data());
        page->setSection(CustomersSection::list);
        QCOMPARE(roster()->controller()->segment(), CustomerQuickSegment::returning);
        QCOMPARE(page->shownSections().size(), 2);
    }

    // Requests to open a customer: one made before the page is taken by the roster's start, while
    // its first load runs; one made while it shows opens the customer, twice for the same id.
    void openRequests()
    {
        cloud->script(u"GET /v1/customers"_s, FakeReply::ok({{"items", Json::array()}}).heldUntil(u"first"_s));
        CustomersPage::openCustomer(2);
        openAs(u"owner"_s, CustomersSection::list);
        QVERIFY(waitUntil([&] { return roster()->detail() != nullptr; }));
        QCOMPARE(roster()->detail()->customerId(), qint64(2));
        QVERIFY(roster()->controller()->loading());
        QVERIFY(!CustomersPage::openRequest().pending());
        cloud->release(u"first"_s);

        CustomersPage::openCustomer(1);
        QVERIFY(waitUntil([&] { return roster()->detail() && roster()->detail()->customerId() == 1; }));
        QPointer<CustomerDetailView> first = roster()->detail();
        CustomersPage::openCustomer(1);
        QVERIFY(waitUntil([&] { return !first; }));
        QVERIFY(roster()->detail());
        QCOMPARE(roster()->detail()->customerId(), qint64(1));
        QVERIFY(!CustomersPage::openRequest().pending());
    }
};

QTEST_MAIN(TestCustomersPage)
#include "tst_customers_page.moc"
