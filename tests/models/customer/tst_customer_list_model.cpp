// One page of the roster as an item model: its rows and columns pass the model tester through page
// changes, an unchanged page tells nothing, a changed record only its row, and the selection the
// rows it moves between.
#include "models/customer/customer_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// The id and name are set last, so they win over the same keys in `extra`.
Customer customer(qint64 id, const QString &name, Json extra = Json::object())
{
    extra["id"] = id;
    extra["name"] = name.toStdString();
    return Customer::fromJson(extra);
}

} // namespace

// The model tests attach a QAbstractItemModelTester before the first page is set, so it sees the
// change signals from the start and turns a broken model rule into a test failure.
class TestCustomerListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsAndColumns()
    {
        CustomerListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The second customer's name is blank, so the name column must fall back to the display
        // name "Chen".
        model.setCustomers({customer(1, u"王小明"_s, {{"phone", "0912"}, {"tags", Json::array({"VIP", "回購"})}, {"visit_count", 3}}),
                            customer(2, u"  "_s, {{"display_name", "Chen"}})});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 8);
        QCOMPARE(model.headerData(CustomerListModel::SpentColumn, Qt::Horizontal).toString(), u"累計消費"_s);
        QCOMPARE(model.index(0, CustomerListModel::TagsColumn).data().toString(), u"VIP、回購"_s);
        QCOMPARE(model.index(1, CustomerListModel::NameColumn).data().toString(), u"Chen"_s);
        QCOMPARE(model.index(0, CustomerListModel::VisitsColumn).data().toLongLong(), 3);
        // Without a last visit the cell holds an invalid QVariant, not an empty text or a zero
        // date.
        QVERIFY(!model.index(1, CustomerListModel::LastVisitColumn).data().isValid());
        QCOMPARE(model.index(1, 0).data(CustomerListModel::IdRole).toLongLong(), 2);
        model.setCustomers({customer(3, u"林"_s)});
        QCOMPARE(model.rowCount(), 1);
        model.setCustomers({});
        QCOMPARE(model.rowCount(), 0);
    }

    void samePageChangesOnlyWhatDiffers()
    {
        CustomerListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<Customer> page{customer(1, u"甲"_s), customer(2, u"乙"_s), customer(3, u"丙"_s)};
        model.setCustomers(page);
        // The spies start after the first page is in place, so that filling the model doesn't
        // count towards the numbers below.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setCustomers(page);
        QCOMPARE(changed.size(), 0);
        QList<Customer> next = page;
        // Only `blocked` differs in the copy, so a single dataChanged for row 1 is due and the
        // rows around it stay untouched.
        next[1] = next[1].copyWith({.blocked = true});
        model.setCustomers(next);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QVERIFY(model.customerAt(1)->blocked);
        model.setCustomers({page[2], page[0], page[1]}); // another order: another page
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.customerAt(0)->id, 3);
    }

    void anotherResultKeepsTheRowsThatStay()
    {
        CustomerListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Customer> page;
        for (qint64 id = 1; id <= 6; ++id)
            page << customer(id, u"顧客 "_s + QString::number(id));
        model.setCustomers(page);
        model.setSelectedId(4);
        // A persistent index follows its row through inserts and removals but turns invalid on a
        // reset. That makes it a check that the model really kept customer 4's row instead of
        // rebuilding the page.
        QPersistentModelIndex held(model.index(3, CustomerListModel::NameColumn));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // A narrower search: customers 2 and 3 go, 7 and 8 join after 4.
        model.setCustomers({page[0], page[3], customer(7, u"顧客 7"_s), customer(8, u"顧客 8"_s), page[4], page[5]});
        QCOMPARE(reset.size(), 0);
        // Customers 2 and 3 are neighbours and go in one removal; 7 and 8 come in one insertion.
        // Customer 4 thus moves from row 3 to row 1.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(model.rowCount(), 6);
        // The row the view holds (its current row, its place) still is customer 4's, selected.
        QVERIFY(held.isValid());
        QCOMPARE(held.row(), 1);
        QCOMPARE(held.data(CustomerListModel::IdRole).toLongLong(), 4);
        QVERIFY(held.data(CustomerListModel::SelectedRole).toBool());
        // The rows now hold customers 1, 4, 7, 8, 5 and 6, so customer 8 is at row 3.
        QCOMPARE(model.rowOf(8), 3);
    }

    void selectionTellsItsRows()
    {
        CustomerListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setCustomers({customer(1, u"甲"_s), customer(2, u"乙"_s)});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setSelectedId(2);
        // Nothing was selected before, so there is no row to leave and one signal is enough.
        QCOMPARE(changed.size(), 1);
        QVERIFY(model.index(1, 0).data(CustomerListModel::SelectedRole).toBool());
        QVERIFY(!model.index(0, 0).data(CustomerListModel::SelectedRole).toBool());
        model.setSelectedId(1);
        QCOMPARE(changed.size(), 3); // the row left and the row selected
        // Selecting the same id again must stay silent: the count goes from 3 to 4 through the
        // next call alone.
        model.setSelectedId(1);
        model.setSelectedId(99); // not on this page: only the row left
        QCOMPARE(changed.size(), 4);
        model.setCustomers({customer(99, u"丙"_s)});
        // The model keeps the selected id even while no row has it, so customer 99 shows as
        // selected once a page brings it.
        QVERIFY(model.index(0, 0).data(CustomerListModel::SelectedRole).toBool());
    }

    void hasLine()
    {
        QVERIFY(customer(1, u"甲"_s, {{"line_user_id", "U1"}}).hasLine());
        QVERIFY(!customer(1, u"甲"_s).hasLine());
    }
};

QTEST_MAIN(TestCustomerListModel)
#include "tst_customer_list_model.moc"
