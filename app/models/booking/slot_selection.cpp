/*
 * Sorts start times into three parts of the day and supplies the translated texts for these and
 * for a day without free slots.
 */
#include "models/booking/slot_selection.h"

#include <QCoreApplication>

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingSlotPicker", text); }

} // namespace

SlotGroup slotGroupOf(const QString &time)
{
    const std::optional<int> minutes = parseHm(time);
    // Minutes are compared, not texts: "17:59" is 1079, still below 1080, while "18:00" is 1080
    // and falls to the evening.
    if (!minutes || *minutes < 12 * 60)
        return SlotGroup::morning;
    return *minutes < 18 * 60 ? SlotGroup::afternoon : SlotGroup::evening;
}

QString slotGroupLabel(SlotGroup group)
{
    switch (group) {
    case SlotGroup::morning:
        return tr("上午");
    case SlotGroup::afternoon:
        return tr("下午");
    case SlotGroup::evening:
        return tr("晚上");
    }
    return {};
}

QString noSlotsText(qint64 quantity)
{
    QString text = tr("這天沒有可預約的時段");
    if (quantity >= 2)
        text += tr("（以 ") + QString::number(quantity) + tr(" 位計算）");
    return text + tr("，可能已額滿或未開放。請選其他日期。");
}
} // namespace tovalia
