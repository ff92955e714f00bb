// What the booking dialogs pick a time slot with: the choice itself, the inputs of the picker, and
// the grouping and texts of start times.
#pragma once

#include "models/booking/booking_models.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>

namespace tovalia {

// The operator's choice: a Taipei date (midnight, UTC-flagged), the start time as the cloud
// service listed it, the resource (chosen, else assigned from the slot, else none) and the
// number of persons.
struct SlotSelection {
    QDateTime date;
    QString time;
    std::optional<qint64> resourceId;
    qint64 quantity = 1;
    bool operator==(const SlotSelection &o) const = default;
};

// What the owner gives the picker; the picker compares old and new inputs (setInputs).
struct SlotPickerInputs {
    std::optional<Service> service;
    std::optional<QDateTime> initialDate;
    std::optional<qint64> initialResourceId;
    std::optional<qint64> fixedQuantity;
    std::optional<qint64> variantId;
    QList<qint64> addonIds;
    std::optional<QSet<qint64>> allowedResourceIds;
    QMap<qint64, QString> resourceNotes;
    std::optional<QString> hint;
};

// The group of a start time: 上午 before 12:00 (and times that cannot be read), 下午 up to 17:59,
// 晚上 from 18:00.
enum class SlotGroup { morning, afternoon, evening };
SlotGroup slotGroupOf(const QString &time);
QString slotGroupLabel(SlotGroup group);
// The hint of a day without free times, counted for `quantity` persons.
QString noSlotsText(qint64 quantity);

} // namespace tovalia
