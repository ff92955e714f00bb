// The calendar section of the bookings page: the shop's bookings of one week or one day on the
// time grid, with the page header's "推播空檔" and "新增預約" buttons and a toolbar to move through
// weeks and days, switch the view and choose what is shown. It reads and writes only through the
// booking store; the columns are built by models/calendar_columns.
#pragma once

#include "models/booking/calendar_columns.h"
#include "widgets/booking/booking_calendar_grid.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tovalia {

class AppCard;
class BookingAgendaPanel;
class BookingCalendarToolbar;
class BookingStore;
class BookingPageHeader;
class BookingTodoBar;
class BookingVisibleReload;
class Clock;

class BookingCalendarTab : public QWidget {
    Q_OBJECT
public:
    // `clock`: the system clock when none is given.
    explicit BookingCalendarTab(BookingStore *data, QWidget *parent = nullptr, const Clock *clock = nullptr);
    ~BookingCalendarTab() override;

public Q_SLOTS:
    // A hidden section reloads once when shown again after the store changed meanwhile.
    void setShown(bool shown);

public:

    CalendarMode mode() const { return m_mode; }
    QDateTime anchor() const { return m_anchor; }
    bool showCancelled() const { return m_showCancelled; }
    std::optional<ResourceType> typeFilter() const { return m_typeFilter; }
    const std::optional<QList<Booking>> &bookings() const { return m_bookings; }
    const QList<Closure> &closures() const { return m_closures; }
    const QList<Booking> &pending() const { return m_pending; }
    const QList<Booking> &todayBookings() const { return m_todayBookings; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    int loadSeq() const { return m_loadSeq; }
    bool schedulesRequested() const { return m_schedulesRequested; }

    // Mode and date changes load the new range; the two display options only rebuild.
    void setMode(CalendarMode mode);
    void setAnchor(const QDateTime &day);
    void step(int direction);
    void goToday();
    void openDay(const QDateTime &day);
    void setShowCancelled(bool on);
    void setTypeFilter(std::optional<ResourceType> type);
    // The manual refresh: a load and the schedules again.
    void refresh();

    QCoro::Task<void> load(bool silent = false);
    // Confirms a waiting booking, or rejects it after asking for a reason; one action per
    // booking at a time (its id is in busyIds meanwhile).
    QCoro::Task<void> quick(Booking booking, bool confirm);
    const QSet<qint64> &busyIds() const { return m_busyIds; }
    // The reject dialog's message: name, day and time, and what rejecting does.
    static QString rejectMessage(const Booking &booking);
    QCoro::Task<void> ensureSchedules(bool force = false);

    // What the grid is given now; none before the first successful load.
    std::optional<CalendarGridInputs> gridInputs() const;
    QString title() const { return calendarTitle(m_mode, m_anchor); }
    QDateTime pushDay() const;

    BookingCalendarGrid *grid() const { return m_grid; }
    QPushButton *pushButton() const { return m_push; }
    QPushButton *createButton() const { return m_create; }
    QToolButton *todayButton() const;
    QWidget *emptyCard() const { return m_empty; }
    QMenu *optionsMenu() const;
    // Below 600 px the section is laid out for a phone: one scrolling column.
    static constexpr int kPhoneBelow = 600;
    // The toolbar is compact below 720 px of content.
    static constexpr int kCompactBelow = 720;
    // The wide layout's agenda panel shows from 1,060 px of content; the to-do bar below that.
    static constexpr int kAgendaFrom = 1060;
    // The agenda panel's card.
    QWidget *agendaPanel() const { return m_agenda; }
    BookingAgendaPanel *agenda() const { return m_agendaPanel; }
    BookingTodoBar *todoBar() const { return m_todo; }
    BookingCalendarToolbar *toolbar() const { return m_toolbar; }
    // The calendar card (its frame).
    QWidget *calendarCard() const { return m_cardFrame; }
    QString todoLine() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onData();
    void rebuild();
    void rebuildToolbar();
    // The resource types of the store's resources, active or not, in the types' order.
    QList<ResourceType> typesInUse() const;
    void startQuick(const Booking &booking, bool confirm);
    int gutter() const;
    void rebuildCard();
    void placeEmptyCard();
    void layoutByWidth();
    void rebuildToday();
    void openBooking(const Booking &booking);
    void create();
    void pushOpenSlots();
    void pickDate();
    CalendarSource source() const;
    qreal cardWidth() const;

    QPointer<BookingStore> m_data;
    const Clock *m_clock;

    CalendarMode m_mode = CalendarMode::week;
    QDateTime m_anchor;
    bool m_showCancelled = false;
    std::optional<ResourceType> m_typeFilter;
    std::optional<QList<Booking>> m_bookings;
    QList<Closure> m_closures;
    QList<Booking> m_pending;
    QList<Booking> m_todayBookings;
    bool m_loading = false;
    std::optional<QString> m_error;
    int m_loadSeq = 0;
    QSet<qint64> m_busyIds;
    bool m_schedulesRequested = false;

    BookingVisibleReload *m_reload = nullptr;
    BookingPageHeader *m_header = nullptr;
    QPushButton *m_push = nullptr;
    QPushButton *m_create = nullptr;
    QScrollArea *m_scroll = nullptr;
    BookingCalendarToolbar *m_toolbar = nullptr;
    QWidget *m_stale = nullptr;
    QWidget *m_staleHost = nullptr;
    QStackedWidget *m_card = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_errorHost = nullptr;
    QWidget *m_gridPage = nullptr;
    BookingCalendarGrid *m_grid = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QWidget *m_legendHost = nullptr;
    QWidget *m_content = nullptr;
    BookingTodoBar *m_todo = nullptr;
    QWidget *m_todoGap = nullptr;
    QWidget *m_cardFrame = nullptr;
    QWidget *m_agenda = nullptr;
    BookingAgendaPanel *m_agendaPanel = nullptr;
    std::pair<bool, bool> m_widthKey{false, false};
};

} // namespace tovalia
