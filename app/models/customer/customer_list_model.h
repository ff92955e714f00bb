// One page of the customer roster as an item model: a row per customer in the page's order and a
// column per column of the roster table. The roster's views paint the rows from the records
// (`customerAt`); the model's own texts are what assistive technology and tests read. The model
// also holds which customer is selected, so that every view over it marks the same row.
#pragma once

#include "models/customer/customer_models.h"
#include "models/keyed_rows.h"

#include <QAbstractTableModel>
#include <optional>

namespace tovalia {

class CustomerListModel : public KeyedRows<QAbstractTableModel> {
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        PhoneColumn,
        TagsColumn,
        VisitsColumn,
        LastVisitColumn,
        SpentColumn,
        NoShowsColumn,
        NextBookingColumn,
        ColumnCount
    };
    enum Role {
        // The customer's id (qint64).
        IdRole = Qt::UserRole + 1,
        // Whether the row is the selected customer's (bool).
        SelectedRole,
    };

    explicit CustomerListModel(QObject *parent = nullptr);

    // Shows `customers`, merged into the rows by id: customers that left are removed, those that
    // stay keep their row, new ones are inserted, and only the rows that differ are reported
    // changed, so that a view keeps its current row and its place. A page whose remaining
    // customers stand in another order starts the model over.
    void setCustomers(const QList<Customer> &customers);
    const QList<Customer> &customers() const { return m_customers; }
    const Customer *customerAt(int row) const;
    std::optional<int> rowOf(qint64 id) const;

    // Marks the customer with `id` (none: no row) as selected; the rows that change are told.
    void setSelectedId(std::optional<qint64> id);
    const std::optional<qint64> &selectedId() const { return m_selectedId; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The head of a column: "顧客", "電話", "標籤", "到店", "最近到店", "累計消費", "未到", "下次預約".
    static QString headerText(int column);

private:
    QList<Customer> m_customers;
    std::optional<qint64> m_selectedId;
};

} // namespace tovalia
