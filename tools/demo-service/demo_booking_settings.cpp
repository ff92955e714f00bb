/*
 * Adjusts the booking settings of two demo shops, on a booking back end that is found on the cloud
 * service or created on the spot. Booking keys not named here keep the values they had.
 */
#include "demo_booking_settings.h"

#include "fake_booking_service.h"

namespace tovalia::demo {

namespace {

test::FakeBookingService &bookingServiceOf(test::FakeCloudService &cloud)
{
    auto *service = cloud.findChild<test::FakeBookingService *>(QString(), Qt::FindDirectChildrenOnly);
    return service ? *service : *new test::FakeBookingService(cloud);
}

// Merges key by key instead of assigning the section. A section that is not an object, such as the
// null of a key just created, becomes an empty object first.
void setKeys(Json &section, const Json &keys)
{
    if (!section.is_object())
        section = Json::object();
    for (auto it = keys.begin(); it != keys.end(); ++it)
        section[it.key()] = it.value();
}

} // namespace

void seedDemoBookingSettings(test::FakeCloudService &cloud)
{
    test::FakeBookingService &service = bookingServiceOf(cloud);
    setKeys(service.settings["booking"],
            Json{{"enabled", true},
                 {"web_enabled", false},
                 {"web_notice", "週一公休。預約後如需取消，請透過 LINE 或來電告知。"}});
}

void serveLegacyBookingShop(test::FakeCloudService &cloud)
{
    test::FakeBookingService &service = bookingServiceOf(cloud);
    // The shop section is replaced whole, unlike the booking section, which is merged.
    service.settings["shop"] = {{"name", "小島咖啡 老店"}};
    setKeys(service.settings["booking"], Json{{"enabled", true}});
    // A cloud service without the staff link: a person's bookings are announced to LINE ids of
    // its own.
    service.addResource({{"name", "老闆娘"}, {"type", "staff"}, {"description", "週末手沖"}, {"capacity", 1},
                         {"color", "#E8590C"}, {"active", true}, {"sort", 0},
                         {"line_user_ids", "U0000000000000000000000000000b001,U0000000000000000000000000000b002"}});
}

} // namespace tovalia::demo
