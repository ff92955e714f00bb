// Two small views of the service editor: the start times the cloud service offers for the saved
// service on one day (with the day, the number of people and the resource to compute for), and
// the bar of one booking's occupied time, buffers included.
#pragma once

#include "models/booking/booking_models.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QPushButton;
class QToolButton;

namespace tovalia {

class BookingIntStepper;
class BookingStore;
class Clock;
class KitText;

// One start time: the time in bold figures and the places left.
class PreviewSlotChip : public QWidget {
    Q_OBJECT
public:
    PreviewSlotChip(const AvailabilitySlot &slot, const QString &tooltip, QWidget *parent = nullptr);
    KitText *timeLabel() const { return m_time; }
    KitText *remainingLabel() const { return m_remaining; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitText *m_time = nullptr;
    KitText *m_remaining = nullptr;
};

class ServicePreview : public QWidget {
    Q_OBJECT
public:
    // `clock` tells today (by default the store's workspace clock).
    ServicePreview(BookingStore *store, const Service &service, const Clock *clock = nullptr,
                   QWidget *parent = nullptr);

    // The saved service again: the start times load anew only when its id differs.
    void setService(const Service &service);

    QDateTime date() const { return m_date; }
    int quantity() const { return m_quantity; }
    std::optional<qint64> resource() const { return m_resource; }
    const std::optional<QList<AvailabilitySlot>> &daySlots() const { return m_slots; }
    std::exception_ptr error() const { return m_error; }
    bool loading() const { return m_loading; }
    int generation() const { return m_generation; }
    QDateTime today() const;
    // The quantity sent: the chosen one within 1 … max_quantity (always 1 when that is 1).
    qint64 askedQuantity() const;

    void setDate(const QDateTime &date);
    void setQuantity(int quantity);
    void setResource(std::optional<qint64> resource);
    // Loads the start times for the controls' current values.
    void reload();

    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QPushButton *dateButton() const { return m_dateButton; }
    BookingIntStepper *quantityStepper() const;
    QComboBox *resourceBox() const;
    QList<PreviewSlotChip *> chips() const;
    // The line above the chips ("共 n 個開始時間…"), the hint of an empty day, the error text.
    QString countText() const;
    QString emptyText() const;
    QString errorText() const;
    QPushButton *retryButton() const;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> pickDate();
    void rebuildControls();
    void rebuildResult();

    QPointer<BookingStore> m_store;
    Service m_service;
    const Clock *m_clock;
    QDateTime m_date;
    int m_quantity = 1;
    std::optional<qint64> m_resource;
    std::optional<QList<AvailabilitySlot>> m_slots;
    std::exception_ptr m_error;
    bool m_loading = false;
    int m_generation = 0;

    QWidget *m_controls = nullptr;
    QToolButton *m_previous = nullptr;
    QPushButton *m_dateButton = nullptr;
    QToolButton *m_next = nullptr;
    QPointer<BookingIntStepper> m_stepper;
    QPointer<QComboBox> m_resourceBox;
    QWidget *m_stepperSlot = nullptr;
    QWidget *m_resourceSlot = nullptr;
    QWidget *m_result = nullptr;
};

// One booking's time as up to three parts: the buffer before, the service, the buffer after.
class ServiceGapBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 30;
    static constexpr int kGap = 3;

    struct Segment {
        QString label;
        int share = 0; // of 100, rounded, at least 1
        bool buffer = false;
        friend bool operator==(const Segment &, const Segment &) = default;
    };
    static QList<Segment> partsFor(qint64 before, qint64 minutes, qint64 after);

    ServiceGapBar(qint64 before, qint64 minutes, qint64 after, QWidget *parent = nullptr);
    const QList<Segment> &parts() const { return m_parts; }
    // The parts' rectangles at the current width.
    QList<QRectF> partRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Segment> m_parts;
};

} // namespace tovalia
