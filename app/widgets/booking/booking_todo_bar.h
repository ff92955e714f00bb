// The to-do bar that stands in for the agenda panel where the calendar has no room beside it:
// a bell (or a check when nothing waits), "今日待辦" and one line of today's figures, and the
// bookings waiting for confirmation as a sideways row of chips with their quick reject and
// confirm. Wide form: one 70 px row; phone form: the lead on top and the chips under it.
#pragma once

#include "models/booking/calendar_columns.h"
#include "widgets/booking/booking_agenda.h"
#include "widgets/common/app_card.h"

class QLabel;
class QListView;
class QStackedWidget;
class QTimer;

namespace tovalia {

class Clock;
class IconChip;
class ScrollEdgeHints;

// "今日 3 筆  ·  待服務 1  ·  待確認 2", the last part bold in the bookings colour when not 0.
class TodoSummaryLine : public QWidget {
    Q_OBJECT
public:
    explicit TodoSummaryLine(QWidget *parent = nullptr);
    void setCounts(const CalendarTodayCounts &counts);
    QString text() const { return m_counts.summary(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CalendarTodayCounts m_counts;
};

// A pending chip: the relative day, time and customer in bold, the meta line, and the pending
// actions at the right.
class PendingChipDelegate : public PendingActionsDelegate {
    Q_OBJECT
public:
    using PendingActionsDelegate::PendingActionsDelegate;
    void setChipSize(const QSize &size) { m_size = size; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    QRectF actionsLine(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QRectF tappable(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QSize m_size{300, 54};
};

class BookingTodoBar : public AppCard {
    Q_OBJECT
public:
    static constexpr int kWideHeight = 70;
    static constexpr int kPhoneChipsHeight = 58;
    static constexpr int kGap = 8;

    explicit BookingTodoBar(const Clock &clock, QWidget *parent = nullptr);

    void setPhone(bool phone);
    bool isPhone() const { return m_phone; }
    void setInputs(const AgendaInputs &inputs);

    QString summary() const { return m_line->text(); }
    // "沒有需要確認的預約，一切就緒。" in the wide form when nothing waits (empty before the first load).
    QString note() const;
    bool waiting() const { return m_waiting; }
    PendingBookingsModel *model() const { return m_model; }
    QListView *chips() const { return m_chips; }
    ScrollEdgeHints *chipHints() const { return m_chipHints; }
    IconChip *leadChip() const { return m_chip; }

Q_SIGNALS:
    void openRequested(const tovalia::Booking &booking);
    void quickRequested(const tovalia::Booking &booking, bool confirm);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void arrange();

    const Clock &m_clock;
    AgendaInputs m_inputs;
    bool m_phone = false;
    bool m_waiting = false;
    bool m_loaded = false;
    QWidget *m_box = nullptr;
    QWidget *m_lead = nullptr;
    IconChip *m_chip = nullptr;
    TodoSummaryLine *m_line = nullptr;
    QWidget *m_divider = nullptr;
    QLabel *m_note = nullptr;
    PendingBookingsModel *m_model = nullptr;
    PendingChipDelegate *m_delegate = nullptr;
    QListView *m_chips = nullptr;
    ScrollEdgeHints *m_chipHints = nullptr;
    QTimer *m_spin = nullptr;
};

} // namespace tovalia
