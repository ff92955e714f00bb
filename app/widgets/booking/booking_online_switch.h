// The shop-wide online-booking switch: whether customers may book by themselves in LINE and on
// the web booking page. The pill at the head of every booking tab and the rules tab's row both
// save through setOnlineBooking.
#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QCoro/QCoroTask>

class QTimer;

namespace tovalia {

class BookingStore;

// Asks before turning online booking off, saves the store's "enabled" at once and reports the
// outcome in a snack while `context` lives. True when the value was saved.
QCoro::Task<bool> setOnlineBooking(QWidget *context, BookingStore *data, bool value);

// A pill with an icon, "開放線上預約" and a switch showing the store's value. It takes no space
// until the store's first load; only those who may change settings can use it; while a change
// runs (its confirmation included) a spinner replaces the switch.
class BookingOnlineSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit BookingOnlineSwitch(BookingStore *data, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    // Starts the change to `value` (a click starts the change to the other state).
    void toggleTo(bool value);
    // Takes the store's state again.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Stays hidden, whoever shows it, until the store's first load.
    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    void checkStateSet() override {}

private:
    QCoro::Task<void> runToggle(bool value);

    QPointer<BookingStore> m_data;
    bool m_busy = false;
    QTimer *m_spin;
    int m_spinAngle = 0;
};

} // namespace tovalia
