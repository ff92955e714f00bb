// The second yardstick of start-up: the one-label window of bench_hello_window, its label one
// Chinese line in the console's own fonts (the system UI font with the Chinese fallbacks), so that
// the comparison can tell the fonts the console's look needs from the rest of its start.
#include "first_paint_probe.h"
#include "theme/app_fonts.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setFont(tovalia::appFont(tovalia::TextRole::bodyMedium));
    QLabel window(QStringLiteral("讓 AI 幫你 24 小時回覆 LINE 顧客"));
    window.resize(1280, 860);
    tovalia::FirstPaintProbe::installIfAsked(&window);
    window.show();
    return app.exec();
}
