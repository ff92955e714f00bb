// The list section of the bookings page: the bookings of a date range, narrowed by status and a
// search text, sorted by any column, with the detail panel on a tap, the create dialog, and the
// export of the range as a CSV file into Downloads. It reloads quietly on every change pulse of
// the store, shown or not.
#pragma once

#include "models/booking/booking_list_logic.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tovalia {

class AppDialog;
class BookingStore;
class BookingListTable;
class BookingListToolbar;
class BookingPageHeader;
class BookingPhoneList;
class Clock;
class DateRangeDialog;
class StatusChipRow;

class BookingListTab : public QWidget {
    Q_OBJECT
public:
    // Below this width the phone arrangement.
    static constexpr int kPhoneWidth = 600;

    explicit BookingListTab(BookingStore *data, QWidget *parent = nullptr);
    ~BookingListTab() override;

public Q_SLOTS:
    // Whether the section is the one on screen. The list keeps reloading on pulses either way.
    void setShown(bool shown);

public:
    bool isShown() const { return m_shown; }

    // Reloads the range; the newest load wins. Never fails: a failure becomes lastError().
    QCoro::Task<void> load(bool silent = false);
    // Sets the range and reloads.
    void setRange(const BookingRange &range);
    void applyQuickRange(QuickRange which);
    // Opens the range picker on the current range.
    DateRangeDialog *openRangePicker();

    // Filter and sort only redraw.
    void setSearch(const QString &text);
    // "" empties the status filter; a status is added or removed.
    void toggleStatus(const QString &status);
    void clearFilters();
    void toggleSort(SortCol col);

    // The export of the range (never fails; the outcome is shown).
    QCoro::Task<void> exportCsv();
    QCoro::Task<void> create();

    const BookingRange &range() const { return m_range; }
    const std::optional<QList<Booking>> &loaded() const { return m_loaded; }
    QList<Booking> shown() const;
    const BookingListFilter &filter() const { return m_filter; }
    const BookingSort &sort() const { return m_sort; }
    bool isLoading() const { return m_loading; }
    bool isExporting() const { return m_exporting; }
    std::exception_ptr lastError() const { return m_error; }
    int loadGeneration() const { return m_generation; }
    bool isPhone() const { return m_phone; }

    BookingPageHeader *header() const { return m_header; }
    // None without the permission.
    QPushButton *exportButton() const { return m_export; }
    QPushButton *createButton() const { return m_create; }
    BookingListToolbar *toolbar() const { return m_toolbar; }
    StatusChipRow *chips() const { return m_chips; }
    // The could-not-refresh banner, or none.
    QWidget *staleBanner() const { return m_banner; }
    BookingListTable *table() const { return m_table; }
    BookingPhoneList *phoneList() const { return m_phoneList; }
    // The dialog shown when the export went to the clipboard, while it is open.
    AppDialog *clipboardDialog() const { return m_clipboardDialog; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshHeader();
    void applyWidth();
    void showClipboardDialog();

    QPointer<BookingStore> m_data;
    const Clock *m_clock;
    bool m_shown = true;
    BookingRange m_range;
    BookingListFilter m_filter;
    BookingSort m_sort;
    std::optional<QList<Booking>> m_loaded;
    BookingListIndex m_index; // of the loaded bookings
    bool m_loading = false;
    bool m_exporting = false;
    std::exception_ptr m_error;
    int m_generation = 0;
    bool m_phone = false;

    BookingPageHeader *m_header = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_create = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    BookingListToolbar *m_toolbar = nullptr;
    StatusChipRow *m_chips = nullptr;
    QWidget *m_bannerBox = nullptr;
    QWidget *m_banner = nullptr;
    QString m_bannerText;
    BookingListTable *m_table = nullptr;
    BookingPhoneList *m_phoneList = nullptr;
    QPointer<AppDialog> m_clipboardDialog;
};

} // namespace tovalia
