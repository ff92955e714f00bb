/*
 * Draws a silhouette portrait per conversation id and serves it as a PNG from the demo cloud
 * service itself. The routes are registered at once, but the addresses go into the store from a
 * zero timer, because they contain the port the service listens on. A conversation and its contact
 * get the same address.
 */
#include "demo_inbox_pictures.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTimer>
#include <cmath>

namespace tovalia::demo {

QByteArray demoPortraitPng(int hue, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    const QColor top = QColor::fromHsv(hue % 360, 90, 235);
    const QColor bottom = QColor::fromHsv(hue % 360, 150, 175);
    const QColor figure = QColor::fromHsv(hue % 360, 60, 255);
    const double s = side;
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double t = y / s;
        for (int x = 0; x < side; ++x) {
            // Head: a circle; shoulders: the top of a wide ellipse at the bottom edge.
            const double hx = (x - s / 2) / (s * 0.19), hy = (y - s * 0.40) / (s * 0.19);
            // With the default side of 96 the head has radius 18.2 around (48, 38.4). The
            // shoulders have radius 34.6 around (48, 97.9), a centre just below the picture, so
            // only their top shows, from about y 63 down.
            const double bx = (x - s / 2) / (s * 0.36), by = (y - s * 1.02) / (s * 0.36);
            if (hx * hx + hy * hy <= 1 || bx * bx + by * by <= 1) {
                line[x] = figure.rgb();
                continue;
            }
            line[x] = qRgb(int(std::lround(top.red() + (bottom.red() - top.red()) * t)),
                           int(std::lround(top.green() + (bottom.green() - top.green()) * t)),
                           int(std::lround(top.blue() + (bottom.blue() - top.blue()) * t)));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void serveDemoInboxPictures(test::FakeCloudService &cloud, test::FakeInboxStore &store, const QList<qint64> &ids)
{
    for (qsizetype n = 0; n < ids.size(); ++n) {
        // Steps of 67 keep neighbouring hues apart: 20, 87, 154. The seventh id gives 422, which
        // the drawing wraps to 62.
        const QByteArray png = demoPortraitPng(int(n * 67 + 20));
        cloud.on(QStringLiteral("GET /demo/pictures/%1.png").arg(ids.at(n)),
                 [png](const test::RecordedRequest &) { return test::FakeReply::raw(png, 200, "image/png"); });
    }
    // The address is known once the service listens: right after the start, in the event loop.
    QTimer::singleShot(0, &store, [&cloud, &store, ids] {
        // Port 0 means that the service does not listen, so there is no address to write.
        if (cloud.port() == 0)
            return;
        const QString base = cloud.baseUrl().toString();
        for (qint64 id : ids) {
            if (!store.has(id))
                continue;
            const std::string url = QStringLiteral("%1/demo/pictures/%2.png").arg(base).arg(id).toStdString();
            Json c = store.conversation(id);
            c["picture_url"] = url;
            // `c` is a separate copy, so the new address has to be handed back to the store.
            store.addConversation(c);
            const QString uid = jsonString(member(c, "line_user_id"));
            Json contact = store.contact(uid);
            if (contact.is_object()) {
                contact["picture_url"] = url;
                store.setContact(uid, contact);
            }
        }
    });
}

} // namespace tovalia::demo
