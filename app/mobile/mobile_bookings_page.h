// The phone layout's bookings tab: one week at a time, a strip of seven day chips, the selected
// day's bookings as cards that open the booking detail, "新增" for members who handle every
// booking, and a reload by pulling the list (a button on the desktop). The page shows the shop's
// booking store, which the shop's scope holds, and reloads its week quietly every 60 seconds and
// when the application comes back to the front; it serves the bookings page's open request too.
#pragma once

#include "models/booking/booking_models.h"

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <optional>

class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;

namespace tovalia {

class BookingStore;
class BookingStatusChip;
class Callout;
class Clock;
class CloudGuard;
class KitText;
class MobileCard;
class MobileDesktopNote;
class MobilePageTitle;
class WorkspaceController;

// "3 月 3 日 – 3 月 9 日" for the week that starts on `weekStart` (a Monday).
QString mobileWeekSubtitle(const QDateTime &weekStart);
// "一" … "日" for Monday … Sunday.
QString mobileWeekdayChar(const QDateTime &day);
// "3/9（日）", preceded by "今天 · ", "明天 · " or "昨天 · " near `today`.
QString mobileDayTitle(const QDateTime &day, const QDateTime &today);
// "3 筆", "3 筆 · 1 筆待確認"; empty with no active booking.
QString mobileDayCounts(int active, int pending);
// The bookings of `all` that start on the Taipei day `day`, in their order.
QList<Booking> bookingsOnDay(const QList<Booking> &all, const QDateTime &day);

// The active bookings of the selected day, one card each.
class MobileBookingCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        BookingIdRole = Qt::UserRole + 1,
        StartRole,   // "HH:MM", Taipei
        EndRole,     // "HH:MM", Taipei
        DetailRole,  // the service label, " · " and the resource name when there is one
        StatusRole,
    };
    using QAbstractListModel::QAbstractListModel;

    void setBookings(const QList<Booking> &bookings);
    const QList<Booking> &bookings() const { return m_bookings; }
    std::optional<Booking> bookingAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Booking> m_bookings;
};

// Paints a card: the status bar, the times, the customer and service lines, the status chip.
class MobileBookingCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 76; // the card
    static constexpr int kGap = 10;    // below each card
    using QStyledItemDelegate::QStyledItemDelegate;
    ~MobileBookingCardDelegate() override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // One compact status chip per status, never shown, drawn into the cards; they end with the
    // delegate.
    BookingStatusChip *chipFor(const QString &status) const;
    mutable std::map<QString, std::unique_ptr<BookingStatusChip>> m_chips;
};

// A day of the week strip: the weekday (or "今天"), the day of the month and a dot when the day
// has active bookings; the selected one drawn inverted.
class MobileDayChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit MobileDayChip(QWidget *parent = nullptr);

    void setDay(const QDateTime &day, bool today, bool selected, int activeCount);
    QDateTime day() const { return m_day; }
    bool hasDot() const { return m_active > 0; }
    bool isSelectedDay() const { return m_selected; }
    QString topLine() const;

    QSize sizeHint() const override { return {44, 64}; }
    QSize minimumSizeHint() const override { return {28, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDateTime m_day;
    bool m_today = false;
    bool m_selected = false;
    int m_active = 0;
};

class MobileBookingsBody : public QWidget {
    Q_OBJECT
public:
    static constexpr int kReloadMs = 60000;

    // `ws`'s shop has a scope (the page makes a body only then); the body shows its store.
    explicit MobileBookingsBody(WorkspaceController *ws, QWidget *parent = nullptr);
    ~MobileBookingsBody() override;

    BookingStore *data() const { return m_data; }
    QDateTime today() const;
    QDateTime selectedDay() const { return m_selected; }
    QDateTime weekStart() const;
    const QList<Booking> &weekBookings() const { return m_bookings; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    QTimer *reloadTimer() const { return m_timer; }

    // The week of the selected day; only the newest load's answer is kept.
    QCoro::Task<void> loadWeek(bool quiet = false);
    // Selects a day; another week loads (not quietly).
    void selectDay(const QDateTime &day);
    // What a tap on a card and "新增" do.
    void openCard(int row);
    void createBooking();
    void onApplicationState(Qt::ApplicationState state);
    void serveOpenRequest();

    // What the page shows, for tests.
    MobilePageTitle *pageTitle() const { return m_title; }
    QPushButton *addButton() const { return m_add; }
    QToolButton *refreshButton() const { return m_refresh; }
    MobileDayChip *chip(int i) const { return m_chips[i]; }
    KitText *dayTitle() const { return m_dayTitle; }
    KitText *dayCounts() const { return m_counts; }
    QPushButton *todayButton() const { return m_todayButton; }
    QProgressBar *progress() const { return m_progress; }
    Callout *errorCallout() const { return m_errorCallout; }
    MobileCard *emptyCard() const { return m_empty; }
    KitText *cancelledLine() const { return m_cancelled; }
    MobileBookingCardModel *cards() const { return m_cards; }
    QListView *cardList() const { return m_list; }

private:
    void onReloadTimer();
    void refresh();
    QCoro::Task<void> runOpenCard(Booking booking);
    QCoro::Task<void> runCreate();
    QCoro::Task<void> runOpenRequest(qint64 bookingId);

    QPointer<WorkspaceController> m_ws;
    Clock *m_clock;
    BookingStore *m_data = nullptr;
    QDateTime m_selected;
    QList<Booking> m_bookings;
    bool m_loading = true;
    std::optional<QString> m_error;
    int m_loadCounter = 0;
    QTimer *m_timer = nullptr;

    MobilePageTitle *m_title = nullptr;
    QPushButton *m_add = nullptr;
    QToolButton *m_refresh = nullptr;
    std::array<MobileDayChip *, 7> m_chips{};
    KitText *m_dayTitle = nullptr;
    KitText *m_counts = nullptr;
    QPushButton *m_todayButton = nullptr;
    QProgressBar *m_progress = nullptr;
    Callout *m_errorCallout = nullptr;
    MobileCard *m_empty = nullptr;
    MobileBookingCardModel *m_cards = nullptr;
    QListView *m_list = nullptr;
    KitText *m_cancelled = nullptr;
};

class MobileBookingsPage : public QWidget {
    Q_OBJECT
public:
    explicit MobileBookingsPage(WorkspaceController *ws, QWidget *parent = nullptr);

    CloudGuard *guard() const { return m_guard; }
    MobileBookingsBody *body() const { return m_body; }

private:
    void startBodyWhenAllowed();

    QPointer<WorkspaceController> m_ws;
    CloudGuard *m_guard = nullptr;
    QWidget *m_host = nullptr;
    QPointer<MobileBookingsBody> m_body;
};

} // namespace tovalia
