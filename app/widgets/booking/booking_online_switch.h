// The shop-wide online-booking switch: whether customers may book by themselves in LINE and on
// the web booking page. The pill at the head of every booking tab and the rules tab's row both
// save through setOnlineBooking.
#pragma once

#include "widgets/common/pill_switch.h"

#include <QPointer>
#include <QCoro/QCoroTask>

namespace tovalia {

class BookingStore;

// Asks before turning online booking off, saves the store's "enabled" at once and reports the
// outcome in a snack while `context` lives. True when the value was saved.
QCoro::Task<bool> setOnlineBooking(QWidget *context, BookingStore *data, bool value);

// A pill with an icon, "開放線上預約" and a switch showing the store's value. It takes no space
// until the store's first load; only those who may change settings can use it; while a change
// runs (its confirmation included) a spinner replaces the switch.
class BookingOnlineSwitch : public PillSwitch {
    Q_OBJECT
public:
    explicit BookingOnlineSwitch(BookingStore *data, QWidget *parent = nullptr);

    // Takes the store's state again.
    void refresh() override;
    // Stays hidden, whoever shows it, until the store's first load.
    void setVisible(bool visible) override;

protected:
    std::optional<bool> state() const override;
    bool mayChange() const override;
    QCoro::Task<bool> change(bool value) override;
    void paintLeadingIcon(QPainter &p, const QRectF &rect, const QColor &ink) override;

private:
    QPointer<BookingStore> m_data;
};

} // namespace tovalia
