/*
 * Prices a booking from the catalogue held by the booking fake, without keeping any state of its
 * own. quoteFor finds the service, settles the base duration and price, sums the add-ons, and runs
 * one pricing step both for the asked resource and for each resource of the service. The catalogue
 * is read at each request, so a change shows in the next quote, and the booking fake must live as
 * long as requests arrive.
 */
#include "fake_booking_quote.h"

#include <QStringList>
#include <algorithm>

namespace tovalia::test {

namespace {

qint64 intOf(const Json &v, qint64 fallback = 0) { return jsonIntegerPart(v).value_or(fallback); }

// Points into `list`, so the result holds just as long as the list is not changed.
const Json *byId(const Json &list, qint64 id)
{
    if (list.is_array())
        for (const Json &item : list)
            if (intOf(member(item, "id")) == id)
                return &item;
    return nullptr;
}

} // namespace

FakeBookingQuote::FakeBookingQuote(FakeCloudService &cloud, FakeBookingService &bookings)
    : QObject(&cloud), m_bookings(bookings)
{
    cloud.on(QStringLiteral("GET /v1/bookings/quote"), [this](const RecordedRequest &r) {
        const std::optional<Json> quote = quoteFor(r);
        return quote ? FakeReply::ok(*quote) : FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到服務"));
    });
}

std::optional<Json> FakeBookingQuote::quoteFor(const RecordedRequest &r) const
{
    const Json *service = byId(m_bookings.services(), r.queryValue(QStringLiteral("service_id")).toLongLong());
    if (!service)
        return std::nullopt;
    qint64 baseMinutes = intOf(member(*service, "duration_min"), 60);
    qint64 basePrice = intOf(member(*service, "price"));
    // A variant replaces the service's figures rather than adding to them: one without a duration
    // counts 60 minutes, not the service's. An unknown variant leaves the service's figures in
    // place.
    if (r.hasQuery(QStringLiteral("variant_id")))
        if (const Json *variant = byId(member(*service, "variants"), r.queryValue(QStringLiteral("variant_id")).toLongLong())) {
            baseMinutes = intOf(member(*variant, "duration_min"), 60);
            basePrice = intOf(member(*variant, "price"));
        }
    qint64 addonMinutes = 0;
    qint64 addonPrice = 0;
    const QStringList addonIds = r.queryValue(QStringLiteral("addon_ids")).split(u',', Qt::SkipEmptyParts);
    // Unknown ids are passed over, and an id given twice is charged twice.
    for (const QString &id : addonIds)
        if (const Json *addon = byId(m_bookings.addons(), id.toLongLong())) {
            addonMinutes += intOf(member(*addon, "duration_min"));
            addonPrice += intOf(member(*addon, "price"));
        }
    // Keyed by resource id written as text; a resource without an entry is adjusted by 0.
    const Json &adjustments = member(*service, "staff_adjust");
    // The combination when `resourceId` serves it.
    const auto priced = [&](std::optional<qint64> resourceId) {
        qint64 minutes = baseMinutes;
        qint64 price = basePrice;
        if (resourceId) {
            const Json &adjust = member(adjustments, QString::number(*resourceId).toUtf8().constData());
            minutes += intOf(member(adjust, "minutes"));
            price += intOf(member(adjust, "price"));
        }
        // The floor applies before the add-ons: 30 minutes adjusted by -28 give 5, and a 15-minute
        // add-on makes 20.
        return std::pair(std::max<qint64>(minutes, 5) + addonMinutes, std::max<qint64>(price, 0) + addonPrice);
    };
    std::optional<qint64> asked;
    if (r.hasQuery(QStringLiteral("resource_id")))
        asked = r.queryValue(QStringLiteral("resource_id")).toLongLong();
    // A missing, unreadable, zero or negative quantity counts as 1.
    const qint64 quantity = std::max<qint64>(1, r.queryValue(QStringLiteral("quantity")).toLongLong());
    const auto [minutes, unit] = priced(asked);
    Json resources = Json::array();
    for (const Json &id : member(*service, "resource_ids")) {
        const qint64 resourceId = intOf(id);
        const Json *resource = byId(m_bookings.resources(), resourceId);
        const auto [m, p] = priced(resourceId);
        // A resource that the service lists but the back end lacks still gets its row, with an
        // empty name.
        resources.push_back({{"id", resourceId},
                             {"name", resource ? member(*resource, "name") : Json("")},
                             {"duration_min", m},
                             {"unit_price", p}});
    }
    // Quantity multiplies the price alone: 3 at 500 give an amount of 1500 with the duration
    // unchanged.
    return Json{{"duration_min", minutes}, {"unit_price", unit}, {"amount", unit * quantity}, {"resources", resources}};
}

} // namespace tovalia::test
