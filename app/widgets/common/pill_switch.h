// The labelled on/off pill that page headers carry (the AI switch, the online-booking switch): a
// rounded pill holding a leading icon, the label and a small switch track, or a turning ring while a
// change is being saved. The buttons keep their own state and behaviour; this draws and measures.
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <functional>

class QAbstractButton;
class QPainter;
class QRectF;
class QString;

namespace tovalia {

// The label's font.
QFont pillSwitchFont();
// The pill's size for `text`, with the ring in place of the track while busy.
QSize pillSwitchSizeHint(const QString &text, bool busy);
// Paints `button` as the pill: its text, checked, enabled and focus state. `icon` paints the leading
// icon into its square in the ink of the moment; `spinAngle` turns the ring while busy.
void paintPillSwitch(QAbstractButton &button, bool busy, int spinAngle,
                     const std::function<void(QPainter &, const QRectF &, const QColor &)> &icon);

} // namespace tovalia
