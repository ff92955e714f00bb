// The embedded view with which the operator picks, for one service combination, the resource,
// the number of persons, the day and the start time of a booking. It asks the booking store
// which days of the shown month have free start times and which start times the picked day has,
// and reports the choice by `selectionChanged` (nothing while the choice is incomplete).
//
// Two generation counters make the latest day-count load and the latest slot load the only ones
// that take effect; replies that arrive after the picker is gone are dropped.
#pragma once

#include "models/booking/booking_models.h"
#include "models/booking/slot_selection.h"

#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

namespace tovalia {

class BookingStore;
class Clock;

class BookingSlotPicker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 640;

    BookingSlotPicker(BookingStore *data, const Clock &clock, SlotPickerInputs inputs, QWidget *parent = nullptr);

    // New inputs from the owner: a new service starts over (the date is kept); a changed
    // combination (variant, add-ons, hint) or a chosen resource no longer allowed clears the time
    // and reloads; anything else (resource notes) changes only what is shown.
    void setInputs(SlotPickerInputs inputs);
    const SlotPickerInputs &inputs() const { return m_in; }

    // Clears the time, reports nothing selected, then reloads day counts and times together.
    QCoro::Task<void> reload();

    // ---- State, for the owner and tests -----------------------------------------------------
    QDateTime displayedMonth() const { return m_month; }
    std::optional<QDateTime> selectedDate() const { return m_date; }
    std::optional<QString> selectedTime() const { return m_time; }
    std::optional<qint64> chosenResource() const { return m_chosen; }
    std::optional<qint64> assignedResource() const { return m_assigned; }
    qint64 quantity() const { return m_quantity; }
    const std::optional<QMap<QString, qint64>> &dayCounts() const { return m_dayCounts; }
    const std::optional<QList<AvailabilitySlot>> &daySlots() const { return m_slots; }
    bool daysLoading() const { return m_daysLoading; }
    bool slotsLoading() const { return m_slotsLoading; }
    const std::optional<QString> &daysError() const { return m_daysError; }
    const std::optional<QString> &slotsError() const { return m_slotsError; }
    bool autoPick() const { return m_autoPick; }
    bool needsResource() const;
    QList<Resource> offeredResources() const;
    std::optional<AvailabilitySlot> selectedSlot() const;
    // The remaining count shows on the time chips.
    bool showsRemaining() const;
    // The resource label: the store's name (fallback "資源 #id"), then "・" and the note.
    QString resourceLabel(qint64 id) const;
    // The line under the calendar.
    QString calendarLine() const;
    // The hint in place of calendar and times, or empty when they show.
    QString blockingHint() const;
    bool isSideBySide() const;

    // ---- Operator actions ------------------------------------------------------------------
    void pickDate(const QDateTime &day);
    void pickTime(const AvailabilitySlot &slot);
    void pickAssigned(std::optional<qint64> resourceId);
    void setResource(std::optional<qint64> resourceId);
    void setQuantity(qint64 quantity);
    void goMonth(int step);
    bool canGoPrev() const;
    bool canGoNext() const;

Q_SIGNALS:
    void selectionChanged(const std::optional<tovalia::SlotSelection> &selection);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void initResource();
    QCoro::Task<void> reloadAll();
    QCoro::Task<void> loadDays();
    QCoro::Task<void> loadSlots();
    void startReloadAll();
    void emitSelection();
    void emitAfterFrame();
    QDateTime today() const;
    std::optional<qint64> serviceId() const;
    void refresh();
    QWidget *buildBody();
    QWidget *buildResourceArea();
    QWidget *buildCalendar();
    QWidget *buildTimes();
    QWidget *dayCell(const QDateTime &day);

    QPointer<BookingStore> m_data;
    const Clock &m_clock;
    SlotPickerInputs m_in;

    QDateTime m_month;
    std::optional<QDateTime> m_date;
    std::optional<qint64> m_chosen;
    std::optional<qint64> m_assigned;
    qint64 m_quantity = 1;
    std::optional<QString> m_time;
    std::optional<QMap<QString, qint64>> m_dayCounts;
    bool m_daysLoading = false;
    std::optional<QString> m_daysError;
    int m_daysGeneration = 0;
    std::optional<QList<AvailabilitySlot>> m_slots;
    bool m_slotsLoading = false;
    std::optional<QString> m_slotsError;
    int m_slotsGeneration = 0;
    bool m_autoPick = true;

    QWidget *m_body = nullptr;
    bool m_builtSideBySide = false;
};

} // namespace tovalia

Q_DECLARE_METATYPE(std::optional<tovalia::SlotSelection>)
