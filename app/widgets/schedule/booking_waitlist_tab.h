// The waitlist section of the bookings page: the customers waiting for a fully booked day,
// filtered by status, in blocks per wanted date, with a manual notice and a cancellation for the
// open entries. The tab keeps its own list, loaded through the booking store; the latest load
// wins. Needs cloud service 0.9.0. The rows are a list model painted by a delegate.
#pragma once

#include "models/schedule/waitlist_logic.h"
#include "widgets/booking/booking_section_view.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

class QListView;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class BookingPageHeader;
class BookingStore;
class BookingSyncIndicator;
class BookingVisibleReload;
class Clock;

// The lines of the list: a heading per date, then that date's entries.
class WaitlistModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // "heading" or "entry"
        DateLabelRole,
        CountRole,     // a heading's number of entries
        PositionRole,  // an entry's place within its date, from 1
        FirstRole,     // first entry of its card
        LastRole,      // last entry of its card
        StatusLabelRole,
        ToneRole,
        DetailRole,
        ComboRole,
        BusyRole,
        ActionsRole, // "buttons", "booked" or ""
        IdRole,
    };

    explicit WaitlistModel(QObject *parent = nullptr);

    // Shows the days; `today` marks a date label, `canAct` gives the open entries their buttons.
    void setDays(const QList<WaitlistDay> &days, const QDateTime &today, bool canAct, const QSet<qint64> &busy);
    // The entry of a row, none for a heading.
    std::optional<WaitlistEntry> entryAt(int row) const;
    int rowOf(qint64 id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Line {
        bool heading = false;
        QString dateLabel;
        int count = 0;
        int position = 0;
        bool first = false;
        bool last = false;
        WaitlistEntry entry;
    };
    QList<Line> m_lines;
    bool m_canAct = false;
    QSet<qint64> m_busy;
};

class WaitlistDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeadingHeight = 40;
    static constexpr int kRowHeight = 68;
    static constexpr int kCardGap = 16;

    explicit WaitlistDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    // An entry's whole texts, which its row may cut short.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    static QString tooltipOf(const QModelIndex &index);

    // Where the buttons of an entry row lie within its rect `row`.
    static QRect notifyRect(const QRect &row);
    static QRect cancelRect(const QRect &row);

Q_SIGNALS:
    void notifyClicked(qint64 id);
    void cancelClicked(qint64 id);
};

class BookingWaitlistTab : public QWidget, public BookingSectionView {
    Q_OBJECT
public:
    enum class Shows { upgrade, loading, error, list };

    // Today comes from `clock`, else from the store's workspace, else from the system.
    explicit BookingWaitlistTab(BookingStore *data, QWidget *parent = nullptr, const Clock *clock = nullptr);
    ~BookingWaitlistTab() override;

    void setShown(bool shown) override;
    void reloadSilently();
    QCoro::Task<void> load(bool silent = false);

    Shows shows() const { return m_shows; }
    QString filter() const { return m_filter; }
    bool isLoading() const { return m_loading; }
    bool isStale() const;
    const std::optional<QList<WaitlistEntry>> &entries() const { return m_entries; }
    QSet<qint64> busyIds() const { return m_busy; }
    BookingPageHeader *header() const { return m_header; }
    QPushButton *refreshButton() const { return m_refresh; }
    BookingSyncIndicator *syncIndicator() const { return m_sync; }
    // The filter chips in their order (empty until entries are loaded).
    QList<QPushButton *> chips() const { return m_chips; }
    QListView *view() const { return m_view; }
    WaitlistModel *model() const { return m_model; }
    // The title of the empty card, empty while entries show.
    QString emptyTitle() const { return m_emptyTitle; }

    void notify(qint64 id);
    void cancel(qint64 id);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onStore();
    void refresh();
    void rebuildBody();
    void setFilter(const QString &filter);
    QCoro::Task<void> runNotify(WaitlistEntry entry);
    QCoro::Task<void> runCancel(WaitlistEntry entry);
    QDateTime today() const;
    std::optional<WaitlistEntry> entryById(qint64 id) const;

    QPointer<BookingStore> m_data;
    const Clock *m_clock;
    BookingVisibleReload *m_reload = nullptr;
    QString m_filter = QStringLiteral("open");
    std::optional<QList<WaitlistEntry>> m_entries;
    std::exception_ptr m_error;
    bool m_loading = false;
    int m_generation = 0;
    QSet<qint64> m_busy;
    Shows m_shows = Shows::loading;
    QString m_shape;
    QString m_emptyTitle;

    QVBoxLayout *m_outer = nullptr;
    BookingPageHeader *m_header = nullptr;
    BookingSyncIndicator *m_sync = nullptr;
    QPushButton *m_refresh = nullptr;
    QWidget *m_body = nullptr;
    QList<QPushButton *> m_chips;
    QListView *m_view = nullptr;
    WaitlistModel *m_model = nullptr;
};

} // namespace tovalia
