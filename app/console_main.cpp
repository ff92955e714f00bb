#include "console_main.h"

#include <QLabel>
#include <QMainWindow>

namespace tovalia {

void startConsole(QMainWindow *window, const PlatformServices &services, QNetworkAccessManager *nam)
{
    Q_UNUSED(services);
    Q_UNUSED(nam);
    auto *placeholder = new QLabel(QStringLiteral("Tovalia"), window);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setTextFormat(Qt::PlainText);
    window->setCentralWidget(placeholder);
}

} // namespace tovalia
