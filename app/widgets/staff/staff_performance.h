// The performance panel of one staff member: the period and its range, five figure cards, the
// served bookings per service and the bookings of the period, over StaffPerformanceState's
// numbered loads.
#pragma once

#include "models/staff/staff_performance_state.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class KitText;
class SegmentedControl;
class WorkspaceController;

// The bookings of a report as table rows: date and time, service (with the extras, and in the
// narrow table the customer), customer, status, duration and amount.
class StaffBookingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DateTime, ServiceName, Customer, Status, Duration, Amount };
    static constexpr int kDetailRole = Qt::UserRole + 1; // the small second line of a cell

    explicit StaffBookingModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setRows(const QList<StaffBookingRow> &rows);
    void setWide(bool wide);
    bool wide() const { return m_wide; }
    const StaffBookingRow &row(int index) const { return m_rows.at(index); }
    // The model's column of a shown column (the narrow table leaves customer and duration out).
    Column columnAt(int shown) const;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<StaffBookingRow> m_rows;
    bool m_wide = true;
};

// The date of a booking row as "3/9（日）", or the raw text when it does not parse.
QString staffRowDateText(const StaffBookingRow &row);

class StaffPerformancePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowHeaderBelow = 720;
    static constexpr int kWideTableFrom = 640;

    StaffPerformancePanel(WorkspaceController *ws, WorkerApi *api, const StaffMember &member, StaffPeriod initial,
                          std::function<void()> onClose, QWidget *parent = nullptr);

    StaffPerformanceState *state() const { return m_state; }
    // The member as the page has him now (another linked resource loads again).
    void setMember(const StaffMember &member);

    // What the body shows now: "report", "notLinked", "error" or "skeleton".
    QString bodyKind() const { return m_bodyKind; }
    SegmentedControl *periodSelector() const { return m_periods; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *closeButton() const { return m_close; }
    QProgressBar *progressStrip() const { return m_progress; }
    KitText *rangeLine() const { return m_range; }
    // The figures of the cards in order, the service table's rows (with the total row) and the
    // truncation note (empty when none).
    QStringList kpiValues() const;
    int kpiColumns() const { return m_kpiColumns; }
    QList<QStringList> serviceRows() const;
    StaffBookingModel *bookingModel() const { return m_bookings; }
    QTableView *bookingTable() const { return m_table; }
    QString truncationNote() const;
    QWidget *body() const { return m_body; }

    // What a period choice does; custom opens the range picker first.
    void pick(StaffPeriod period);
    // What a confirmed custom pick does: the days are taken (cut to 366 days, with a snack bar).
    void applyCustomRange(QDate start, QDate end);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildBody();
    void placeHeader();
    void placeKpis();
    void pickCustom();

    QPointer<WorkspaceController> m_ws;
    StaffPerformanceState *m_state;
    std::function<void()> m_onClose;
    QString m_bodyKind;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_who = nullptr;
    QWidget *m_controls = nullptr;
    bool m_headerNarrow = false;
    KitText *m_title = nullptr;
    KitText *m_range = nullptr;
    QPushButton *m_change = nullptr;
    SegmentedControl *m_periods = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_close = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_strip = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_kpiBox = nullptr;
    QList<QWidget *> m_kpis;
    int m_kpiColumns = 0;
    QList<QStringList> m_serviceRows;
    StaffBookingModel *m_bookings = nullptr;
    QTableView *m_table = nullptr;
    KitText *m_note = nullptr;
};

} // namespace tovalia
