// The rich-menu canvas while an area is dragged: a large page with a picture of W × H (2500 × 1686
// unless given) and 20 areas in a grid, the canvas 1280 × 880 as the editor shows it at 1600 px;
// an area is dragged across the page in 240 steps, each step the move and the repaint it asks for.
// Printed: the median, the 99th percentile and the longest frame, beside the toolkit's floor (the
// same widget size filled with the page's picture alone, every frame).
//
//   bench_ui_richmenu_canvas [W H]
#include "bench_timing.h"
#include "widgets/richmenu/richmenu_canvas.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace tovalia;

namespace {

struct Frames {
    double median = 0, p99 = 0, longest = 0;
};

Frames summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}

QByteArray pagePicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0x2b, 0x6c, 0xb0));
    g.setColorAt(1, QColor(0xf6, 0xa8, 0x3c));
    p.fillRect(image.rect(), g);
    QRandomGenerator rng(3);
    for (int i = 0; i < 400; ++i) {
        p.setBrush(QColor::fromRgb(rng.generate()));
        p.drawEllipse(QPoint(rng.bounded(w), rng.bounded(h)), 20 + rng.bounded(60), 20 + rng.bounded(60));
    }
    p.end();
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPG", 90);
    return bytes;
}

// The floor: a widget that draws a picture of the page scaled to its size, nothing else.
class PictureOnly : public QWidget {
public:
    QPixmap picture;
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, picture);
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    const int w = argc > 2 ? std::max(100, std::atoi(argv[1])) : 2500;
    const int h = argc > 2 ? std::max(100, std::atoi(argv[2])) : 1686;

    QList<RichMenuArea> areas;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col) {
            RichMenuArea a;
            a.x = 20 + col * 496;
            a.y = 20 + row * 410;
            a.w = 470;
            a.h = 390;
            a.action.type = QStringLiteral("message");
            a.action.label = QStringLiteral("按鈕 %1").arg(row * 5 + col + 1);
            a.action.text = QStringLiteral("我想看第 %1 項").arg(row * 5 + col + 1);
            areas.append(a);
        }

    RichMenuCanvas canvas;
    RichMenuCanvasConfig config;
    config.core.size = QStringLiteral("large");
    config.core.areas = areas;
    config.core.selection = {7};
    config.core.snap = true;
    config.core.select = [](const QList<int> &) {};
    config.core.commit = [](const QList<RichMenuArea> &, const QString &, const std::optional<QString> &) {};
    config.image = pagePicture(w, h);
    canvas.setConfig(config);
    canvas.resize(1280, 880);
    canvas.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const auto centre = [&](const RichMenuArea &a) {
        return canvas.widgetPoint({a.x + a.w / 2.0, a.y + a.h / 2.0}).toPoint();
    };
    std::vector<double> frames;
    const QPoint start = centre(areas.at(7));
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), canvas.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &e);
    };
    send(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 240; ++step) {
        const QPoint at = start + QPoint(int(std::lround(300 * std::sin(step / 20.0))), step % 120 - 60);
        QElapsedTimer t;
        t.start();
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        // The repaint the move asked for, as the event loop runs it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    const Frames drag = summarise(frames);

    PictureOnly floor;
    floor.resize(canvas.size());
    floor.picture = QPixmap::fromImage(QImage::fromData(config.image.value()).scaled(floor.size()));
    floor.show();
    QCoreApplication::processEvents();
    frames.clear();
    for (int step = 0; step < 240; ++step) {
        QElapsedTimer t;
        t.start();
        floor.update();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        frames.push_back(t.nsecsElapsed() / 1e6);
    }
    const Frames still = summarise(frames);
    std::printf("canvas drag, %d × %d picture, 20 areas: frame %.2f ms median, %.2f ms 99th percentile, "
                "%.2f ms longest of 240 (the picture alone: %.2f / %.2f / %.2f ms)\n",
                w, h, drag.median, drag.p99, drag.longest, still.median, still.p99, still.longest);
    return 0;
}
