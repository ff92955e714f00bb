/*
 * Gives the main window its place at start and stores its geometry on close. Loading and saving
 * must use the same key and the same settings object, or the frame is not found on the next run.
 */
#include "main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace tovalia {

MainWindow::MainWindow(QSettings *settings, QWidget *parent)
    : QMainWindow(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Brisel 客服"));
    setMinimumSize(kMinimumSize);
    placeInitially();
}

QRectF MainWindow::initialFrame(const QRectF &v)
{
    // On a 1920 × 1040 area at the origin this gives 1280 × 820 at (320, 110); on 1024 × 768 the
    // margin decides, giving 984 × 728 at (20, 20).
    const qreal w = std::min<qreal>(v.width() - kMargin, kLargestInitial.width());
    const qreal h = std::min<qreal>(v.height() - kMargin, kLargestInitial.height());
    return QRectF(v.center().x() - w / 2, v.center().y() - h / 2, w, h);
}

void MainWindow::placeInitially()
{
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRectF f = initialFrame(screen->availableGeometry());
        resize(static_cast<int>(std::lround(f.width())), static_cast<int>(std::lround(f.height())));
        move(static_cast<int>(std::lround(f.x())), static_cast<int>(std::lround(f.y())));
    } else {
        resize(kLargestInitial);
    }
    // A frame saved by an earlier run wins over the computed one.
    QSettings fallback;
    QSettings &s = m_settings ? *m_settings : fallback;
    const QByteArray saved = s.value(QLatin1String(kAutosaveName)).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QSettings fallback;
    QSettings &s = m_settings ? *m_settings : fallback;
    s.setValue(QLatin1String(kAutosaveName), saveGeometry());
    // Writes the frame out now, also when the settings object was passed in and lives on.
    s.sync();
    QMainWindow::closeEvent(event);
}

} // namespace tovalia
