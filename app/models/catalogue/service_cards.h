// What the services tab says of each service: its duration and price, the line of variants and
// add-ons, the tags of its rules and the footer's words on who serves it. Texts only, no widgets.
#pragma once

#include "models/booking/booking_models.h"
#include "models/status_tone.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tovalia {

class BookingStore;

// "2 個方案・3 個加選", either part alone, or "" without variants and add-ons. The add-ons are
// counted from the store's list when it is loaded (stopped ones too), else from the service's ids.
QString serviceExtrasSummary(const Service &service, const BookingStore &store);

// The duration, or the shortest and longest variant joined with "–".
QString serviceDurationText(const Service &service);

// The price line: "不顯示價格" (and `shown` false) when nothing costs anything, else the price or
// the range ("NT$1,200–1,800") followed by the price note.
struct ServicePriceText {
    QString text;
    bool shown = false;
};
ServicePriceText servicePriceText(const Service &service);

// The tags of a service's rules, in the order the card shows them.
struct ServiceTag {
    QString text;
    StatusTone tone = StatusTone::neutral;
};
QList<ServiceTag> serviceTags(const Service &service);

// Who serves it, for the footer: "自動安排・3 位／個" or "顧客選擇・…" (mode none has no such line).
QString serviceAssignText(const Service &service, int resourceCount);
// The footer's tooltip: "自動安排：" or "顧客選擇：" and the names joined with "、", or "尚未選資源".
QString serviceModeText(const Service &service, const QStringList &resourceNames);

} // namespace tovalia
