/*
 * Serves one page of customers to Qt views: setCustomers passes the held list and the new page to
 * mergeRows of the KeyedRows base, and the read methods answer from m_customers. The selection is
 * kept as an id and not as a row, so it outlives a change of page and may name a customer the page
 * lacks. Column numbers tie data() to headerText(), so a new column needs a case in both.
 */
#include "models/customer/customer_list_model.h"

#include <functional>

namespace tovalia {

CustomerListModel::CustomerListModel(QObject *parent) : KeyedRows(parent) {}

void CustomerListModel::setCustomers(const QList<Customer> &customers)
{
    // Another order (another sort) is another page: it is taken whole.
    mergeRows(m_customers, customers, std::equal_to<Customer>(), Reorder::reset);
}

const Customer *CustomerListModel::customerAt(int row) const
{
    // The pointer leads into m_customers, so it must not be kept past the next setCustomers.
    return row >= 0 && row < m_customers.size() ? &m_customers[row] : nullptr;
}

std::optional<int> CustomerListModel::rowOf(qint64 id) const
{
    // The qualified name is needed: this method hides the base's, and a plain call would recurse.
    // A negative row from the base becomes none.
    const int row = KeyedRows::rowOf(id);
    return row >= 0 ? std::optional<int>(row) : std::nullopt;
}

void CustomerListModel::setSelectedId(std::optional<qint64> id)
{
    if (id == m_selectedId)
        return;
    const std::optional<int> before = m_selectedId ? rowOf(*m_selectedId) : std::nullopt;
    // Stored before the signals go out, because a view may call data() from within dataChanged and
    // must read the new selection. The old and the new row are both told; one that is not on the
    // page is skipped.
    m_selectedId = id;
    const std::optional<int> after = id ? rowOf(*id) : std::nullopt;
    for (const std::optional<int> &row : {before, after})
        if (row)
            Q_EMIT dataChanged(index(*row, 0), index(*row, ColumnCount - 1), {SelectedRole});
}

int CustomerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_customers.size());
}

int CustomerListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant CustomerListModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, out-of-range and foreign indexes, so the unchecked access to m_customers
    // below stays within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Customer &c = m_customers[index.row()];
    switch (role) {
    case IdRole:
        return c.id;
    case SelectedRole:
        return m_selectedId && *m_selectedId == c.id;
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (index.column()) {
    case NameColumn:
        return c.label();
    case PhoneColumn:
        return c.phone;
    case TagsColumn:
        return c.tags.join(tr("、"));
    case VisitsColumn:
        return c.visitCount;
    case LastVisitColumn:
        return c.lastVisitAt ? QVariant(*c.lastVisitAt) : QVariant();
    case SpentColumn:
        return c.totalSpent;
    case NoShowsColumn:
        return c.noShowCount;
    case NextBookingColumn:
        // A next booking may exist without a readable start, so both are tested before the
        // dereference.
        return c.nextBooking && c.nextBooking->startAt ? QVariant(*c.nextBooking->startAt) : QVariant();
    default:
        return {};
    }
}

QString CustomerListModel::headerText(int column)
{
    switch (column) {
    case NameColumn: return tr("顧客");
    case PhoneColumn: return tr("電話");
    case TagsColumn: return tr("標籤");
    case VisitsColumn: return tr("到店");
    case LastVisitColumn: return tr("最近到店");
    case SpentColumn: return tr("累計消費");
    case NoShowsColumn: return tr("未到");
    case NextBookingColumn: return tr("下次預約");
    default: return {};
    }
}

QVariant CustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return headerText(section);
}

Qt::ItemFlags CustomerListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace tovalia

#include "moc_customer_list_model.cpp"
