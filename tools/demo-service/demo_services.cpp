/*
 * Gives the bookable services of two demo shops what their service editor can show. For the main
 * shop it sets a booking window, draws the pictures in memory and registers a route for each, then
 * writes their addresses into the services once the event loop runs, as the port is needed for
 * that. For the older shop it adds one service tied to an existing resource. Both seeders do
 * nothing when the booking back end is not there, so it has to be served first.
 */
#include "demo_services.h"

#include "demo_bookings.h"
#include "fake_booking_service.h"

#include <QBuffer>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimer>

namespace tovalia::demo {

namespace {

using test::FakeBookingService;

// Seconds added to a UTC time before its date is read: 16:30 UTC becomes 00:30, which is already
// the next day in Taipei.
constexpr qint64 kTaipeiOffset = 8 * 3600;

Json text(const QString &s) { return Json(s.toStdString()); }

// Returns a copy, so a caller has to hand its changes back through addService. The id is checked
// to be an integer before it is read, because get would throw on another type. Without a match the
// result is a null Json, which callers test with is_object().
Json serviceJson(const FakeBookingService &b, qint64 id)
{
    for (const Json &s : b.services())
        if (s.is_object() && s.value("id", Json()).is_number_integer() && s["id"].get<qint64>() == id)
            return s;
    return Json();
}

} // namespace

QByteArray demoServicePicturePng(int hue, int width, int height)
{
    // The pixels start uninitialised; the gradient fill below covers them all.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, width, height);
    ground.setColorAt(0, QColor::fromHsv(hue % 360, 70, 240));
    ground.setColorAt(1, QColor::fromHsv(hue % 360, 140, 170));
    p.fillRect(image.rect(), ground);
    // A saucer, a cup and its handle, in cream.
    const QColor cream = QColor::fromHsv(hue % 360, 25, 250);
    // Everything is placed relative to this centre. At 480 x 320 it is (240, 185.6), so the cup
    // spans x 172.8 to 307.2 and y 121.6 to 230.4, with the saucer centred just below at y 236.8.
    const double cx = width / 2.0, cy = height * 0.58;
    p.setPen(Qt::NoPen);
    p.setBrush(cream.darker(108));
    p.drawEllipse(QPointF(cx, cy + height * 0.16), width * 0.28, height * 0.07);
    p.setBrush(cream);
    p.drawRoundedRect(QRectF(cx - width * 0.14, cy - height * 0.2, width * 0.28, height * 0.34), 18, 18);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(cream, height * 0.04));
    p.drawEllipse(QPointF(cx + width * 0.16, cy - height * 0.03), width * 0.05, height * 0.08);
    // The coffee inside.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv(25, 170, 90));
    p.drawEllipse(QPointF(cx, cy - height * 0.19), width * 0.13, height * 0.035);
    // Painting has to be finished before the image is encoded.
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void seedDemoServices(test::FakeCloudService &main, qint64 nowSecs)
{
    FakeBookingService *b = demoBookingsOf(main);
    if (!b)
        return;
    const QDate today = QDateTime::fromSecsSinceEpoch(nowSecs + kTaipeiOffset, Qt::UTC).date();
    Json room = serviceJson(*b, demo_ids::kPrivateRoom);
    if (room.is_object()) {
        room["window_from"] = text(today.toString(Qt::ISODate));
        room["window_to"] = text(today.addDays(90).toString(Qt::ISODate));
        b->addService(room);
    }

    const QList<std::pair<qint64, int>> pictures{{demo_ids::kPourOver, 28}, {demo_ids::kLatteArt, 200}};
    for (const auto &[id, hue] : pictures) {
        const QByteArray png = demoServicePicturePng(hue);
        // The handler keeps its own copy of the bytes, since `png` ends with this loop pass.
        main.on(QStringLiteral("GET /demo/pictures/service-%1.png").arg(id),
                [png](const test::RecordedRequest &) { return test::FakeReply::raw(png, 200, "image/png"); });
    }
    // The address is known once the service listens: right after the start, in the event loop.
    QTimer::singleShot(0, b, [&main, b, pictures] {
        // Port 0 means the service is not listening, so there is no address to write and the
        // services stay as they are. `b` is the timer's context: if it is destroyed first, this
        // never runs.
        if (main.port() == 0)
            return;
        const QString base = main.baseUrl().toString();
        for (const auto &[id, hue] : pictures) {
            Q_UNUSED(hue);
            // Looked up again here rather than captured, so that changes made to the service since
            // seeding are kept.
            Json service = serviceJson(*b, id);
            if (!service.is_object())
                continue;
            service["image_url"] = text(QStringLiteral("%1/demo/pictures/service-%2.png").arg(base).arg(id));
            b->addService(service);
        }
    });
}

void seedLegacyServices(test::FakeCloudService &legacy)
{
    // The back end is found as a direct child of the cloud service; the search does not go deeper.
    auto *b = legacy.findChild<FakeBookingService *>(QString(), Qt::FindDirectChildrenOnly);
    if (!b || b->resources().empty())
        return;
    const Json owner = b->resources().front()["id"];
    b->addService({{"name", "週末手沖體驗"},
                   {"description", "老闆娘帶你沖一杯，週末限定。"},
                   {"duration_min", 60},
                   {"price", 550},
                   {"slot_interval_min", 60},
                   {"resource_mode", "choose"},
                   {"resource_ids", Json::array({owner})},
                   {"capacity", 1},
                   {"max_quantity", 2},
                   {"active", true},
                   {"sort", 0}});
}

} // namespace tovalia::demo
