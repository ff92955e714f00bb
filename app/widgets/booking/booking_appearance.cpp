/*
 * Maps booking data to shared looks without keeping state: a resource to a colour, a resource type
 * to a line icon, a width to a page padding. It also turns a message with its optional action and
 * error flag into one toast for the host to show.
 */
#include "widgets/booking/booking_appearance.h"

#include "core/api_exception.h"
#include "models/booking/booking_models.h"
#include "theme/resource_palette.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"

#include <QCoreApplication>
#include <QLocale>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr int kSnackMs = 3000;
constexpr int kErrorSnackMs = 6000;

} // namespace

QColor resourceColor(const Resource *resource)
{
    // A null resource and one without a colour of its own both go on to the palette; fromRgba
    // keeps the alpha of the stored value.
    if (resource)
        if (const std::optional<quint32> own = resource->colorValue())
            return QColor::fromRgba(*own);
    const qint64 id = resource ? resource->id.value_or(0) : 0;
    // |id| mod 10 without negating: the most negative id has no positive counterpart.
    const qint64 rest = id % 10;
    // Id 27 takes entry 7 and id -13 entry 3, so the palette must hold at least ten colours.
    const QList<QColor> &palette = resourcePalette();
    return palette.at(rest < 0 ? -rest : rest);
}

QColor resourceColor(const Resource &resource) { return resourceColor(&resource); }

QIcon resourceTypeIcon(ResourceType type)
{
    switch (type) {
    case ResourceType::staff: return lineIcon(Icon::badge);
    case ResourceType::room: return lineIcon(Icon::meetingRoom);
    case ResourceType::seat: return lineIcon(Icon::eventSeat);
    case ResourceType::equipment: return lineIcon(Icon::handyman);
    case ResourceType::other: break;
    }
    return lineIcon(Icon::category);
}

int bookingGutter(qreal width) { return width < 600 ? 16 : width < 900 ? 24 : 32; }

void showBookingSnack(QWidget *context, const QString &message, std::optional<ToastHost::Action> action, bool error)
{
    ToastHost::Toast toast;
    toast.message = message;
    toast.tone = error ? ToastHost::Tone::error : ToastHost::Tone::success;
    // The action is tested before the error flag, so an error that carries one also waits instead
    // of leaving after 6000 ms.
    toast.durationMs = action ? ToastHost::kUntilDismissed : error ? kErrorSnackMs : kSnackMs;
    toast.action = std::move(action);
    ToastHost::showFor(context, toast);
}

} // namespace tovalia
