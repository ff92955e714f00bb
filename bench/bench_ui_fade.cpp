// Times the frames of a screen cross-fade over two busy screens (1,200 × 800, 900 labels each):
// painted from pictures taken once (PictureFade, as the console fades) against both screens
// re-rendered through opacity effects on every frame. Prints the mean time of one frame of each,
// the time the fade takes to start (the outgoing screen's picture), and how long the incoming
// screen's picture takes to be whole, taken in bands over the passes of the event loop that follow,
// with the longest of those passes.
//
//   QT_QPA_PLATFORM=offscreen bench_ui_fade
#include "widgets/common/picture_fade.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace tovalia;

namespace {

constexpr int kFrames = 60;

QWidget *busyScreen(QWidget *parent, const QString &word)
{
    auto *screen = new QWidget(parent);
    screen->setGeometry(parent->rect());
    auto *grid = new QGridLayout(screen);
    for (int i = 0; i < 900; ++i)
        grid->addWidget(new QLabel(word + QString::number(i), screen), i / 30, i % 30);
    screen->show();
    return screen;
}

double meanFrameMs(QWidget *area, const std::function<void(qreal)> &step)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 1; i <= kFrames; ++i) {
        step(qreal(i) / kFrames);
        area->repaint();
    }
    return double(timer.nsecsElapsed()) / 1e6 / kFrames;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget area;
    area.resize(1200, 800);
    area.show();
    QWidget *outgoing = busyScreen(&area, QStringLiteral("預約 "));
    QWidget *incoming = busyScreen(&area, QStringLiteral("顧客 "));
    // Frames are painted only once the window is on screen.
    while (!area.windowHandle() || !area.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    area.repaint();

    auto *outEffect = new QGraphicsOpacityEffect(outgoing);
    outgoing->setGraphicsEffect(outEffect);
    auto *inEffect = new QGraphicsOpacityEffect(incoming);
    incoming->setGraphicsEffect(inEffect);
    const double effects = meanFrameMs(&area, [&](qreal t) {
        outEffect->setOpacity(1 - t);
        inEffect->setOpacity(t);
    });
    outgoing->setGraphicsEffect(nullptr);
    incoming->setGraphicsEffect(nullptr);

    QElapsedTimer start;
    start.start();
    auto *fade = new PictureFade(incoming, 250, QEasingCurve::Linear, [] { return QColor(Qt::white); });
    fade->setOutgoing(outgoing);
    fade->start();
    const double grabbed = double(start.nsecsElapsed()) / 1e6;
    QElapsedTimer whole;
    whole.start();
    double longestPass = 0;
    while (!fade->hasIncomingPicture() && whole.elapsed() < 10000) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longestPass = std::max(longestPass, double(pass.nsecsElapsed()) / 1e6);
    }
    const double wholeMs = double(whole.nsecsElapsed()) / 1e6;
    // The frames the fade paints.
    const double pictures = meanFrameMs(&area, [&](qreal) { fade->update(); });
    fade->finish();

    std::printf("cross-fade frame, opacity effects: %.2f ms\n", effects);
    std::printf("cross-fade frame, pictures:        %.2f ms (first picture taken in %.2f ms; the incoming one whole "
                "after %.2f ms, its longest pass %.2f ms)\n",
                pictures, grabbed, wholeMs, longestPass);
    return 0;
}
