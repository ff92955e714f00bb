// The answers a booking holds to the shop's own booking questions, as label and value rows.
#pragma once

#include "models/booking/booking_models.h"

#include <QList>
#include <QWidget>

namespace tovalia {

class BookingAnswersView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 112;

    explicit BookingAnswersView(const QList<BookingFieldAnswer> &answers, QWidget *parent = nullptr);
};

} // namespace tovalia
