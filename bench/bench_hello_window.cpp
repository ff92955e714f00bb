// The yardstick of start-up: a Qt Widgets window with one label, built like the console, that
// quits after its first paint when TOVALIA_QUIT_AFTER_FIRST_PAINT is set (bench/compare_startup.sh)
// and, through the console's own probe, prints when that frame was flushed.
#include "first_paint_probe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello"));
    window.resize(1280, 860);
    tovalia::FirstPaintProbe::installIfAsked(&window);
    window.show();
    return app.exec();
}
