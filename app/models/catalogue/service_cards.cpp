/*
 * Turns one service into the texts and tags of its card. Durations and prices are read as a low
 * and a high end and collapse to one value when the ends are equal, while the tags are gathered by
 * testing the rules one after another, which fixes their order. Only the extras line asks the
 * store, and it falls back to the service's own ids until the add-ons are loaded.
 */
#include "models/catalogue/service_cards.h"

#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ServiceCards", text); }

// Every mode but autoAssign reads as the customer's choice, so a service with mode none must not
// be passed here.
QString modeWord(ResourceMode mode) { return mode == ResourceMode::autoAssign ? tr("自動安排") : tr("顧客選擇"); }

} // namespace

QString serviceExtrasSummary(const Service &service, const BookingStore &store)
{
    // Until the list is loaded this counts ids, so the number may include an add-on the store
    // would not return.
    const qsizetype addons =
        store.addonsLoaded() ? store.addonsOf(service, false).size() : service.addonIds.size();
    QStringList parts;
    if (service.hasVariants())
        parts << QString::number(service.variants.size()) + tr(" 個方案");
    if (addons > 0)
        parts << QString::number(addons) + tr(" 個加選");
    return parts.join(u"・"_s);
}

QString serviceDurationText(const Service &service)
{
    const auto [low, high] = service.durationRange();
    return low == high ? fmtMinutes(low) : fmtMinutes(low) + u"–"_s + fmtMinutes(high);
}

ServicePriceText servicePriceText(const Service &service)
{
    const auto [low, high] = service.priceRange();
    // The high end decides: variants from 0 to 500 still show a price, and only a range with
    // nothing above 0 is hidden.
    if (high < 1)
        return {tr("不顯示價格"), false};
    QString text = fmtPrice(low);
    if (low != high) {
        QString upper = fmtPrice(high);
        // Drops the second currency mark, so 1,200 to 1,800 reads "NT$1,200–1,800"; a text without
        // the mark is left as it is.
        if (const qsizetype at = upper.indexOf(u"NT$"_s); at >= 0)
            upper.remove(at, 3);
        text += u"–"_s + upper;
    }
    if (!service.priceNote.isEmpty())
        text += u' ' + service.priceNote;
    return {text, true};
}

QList<ServiceTag> serviceTags(const Service &service)
{
    using T = StatusTone;
    QList<ServiceTag> tags;
    // Staff prices kept on a service with mode none get no tag, as nobody is assigned there.
    if (!service.staffAdjust.isEmpty() && service.resourceMode != ResourceMode::none)
        tags.append({tr("人員分價 ") + QString::number(service.staffAdjust.size()) + tr(" 位"), T::brand});
    // An approval that is neither of these two gets no tag.
    if (service.approval == ApprovalMode::autoConfirm)
        tags.append({tr("自動確認"), T::success});
    else if (service.approval == ApprovalMode::manual)
        tags.append({tr("人工確認"), T::warning});
    // One end is enough; the missing one stays blank beside the "～".
    if (service.windowFrom || service.windowTo)
        tags.append({tr("期間限定 ") + service.windowFrom.value_or(QString()) + u"～"_s + service.windowTo.value_or(QString()),
                     T::info});
    if (service.minNoticeMinutes || service.maxDaysAhead)
        tags.append({tr("自訂提前／天數"), T::neutral});
    const qint64 before = service.bufferBefore;
    const qint64 after = service.bufferAfter;
    // Both gaps share one tag: 10 before and 5 after read "前後間隔 10/5 分". A single gap names its
    // side, and 0 gives none.
    if (before > 0 && after > 0)
        tags.append({tr("前後間隔 ") + QString::number(before) + u'/' + QString::number(after) + tr(" 分"), T::neutral});
    else if (before > 0)
        tags.append({tr("預約前間隔 ") + QString::number(before) + tr(" 分"), T::neutral});
    else if (after > 0)
        tags.append({tr("預約後間隔 ") + QString::number(after) + tr(" 分"), T::neutral});
    return tags;
}

QString serviceAssignText(const Service &service, int resourceCount)
{
    return modeWord(service.resourceMode) + u"・"_s + QString::number(resourceCount) + tr(" 位／個");
}

QString serviceModeText(const Service &service, const QStringList &resourceNames)
{
    return modeWord(service.resourceMode) + u"："_s +
           (resourceNames.isEmpty() ? tr("尚未選資源") : resourceNames.join(u"、"_s));
}

} // namespace tovalia
