// The labelled on/off pill that page headers carry (the AI switch, the online-booking switch): a
// rounded pill holding a leading icon, the label and a small switch track, or a turning ring while a
// change is being saved. The buttons keep their own state and behaviour; this draws and measures,
// and runs a change the way every such switch does.
#pragma once

#include <QColor>
#include <QFont>
#include <QSize>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>

class QAbstractButton;
class QPainter;
class QRectF;
class QWidget;

namespace tovalia {

// The label's font.
QFont pillSwitchFont();
// The pill's size for `text`, with the ring in place of the track while busy.
QSize pillSwitchSizeHint(const QString &text, bool busy);
// Paints `button` as the pill: its text, checked, enabled and focus state. `icon` paints the leading
// icon into its square in the ink of the moment; `spinAngle` turns the ring while busy.
void paintPillSwitch(QAbstractButton &button, bool busy, int spinAngle,
                     const std::function<void(QPainter &, const QRectF &, const QColor &)> &icon);

// What one switch asks, saves and says when it is changed; each switch gives its own.
struct PillSwitchChange {
    // Asks before switching off over `context`; true to go on. None: no question.
    std::function<QCoro::Task<bool>(QWidget *context)> confirmOff;
    // Saves the value; throws the failure.
    std::function<QCoro::Task<void>(bool value)> save;
    // The text of a failure of `save`.
    std::function<QString(std::exception_ptr failure)> failureText;
    // Shows `message` in a snack over `context`, as an error when `error`.
    std::function<void(QWidget *context, const QString &message, bool error)> snack;
    QString failedPrefix; // stands before the failure's text
    QString savedOn;      // the snack after switching on
    QString savedOff;     // the snack after switching off
};

// Changes a switch to `value`: asks first when switching off, saves, and reports the outcome in a
// snack while `context` lives. True when the value was saved. Never throws.
QCoro::Task<bool> changePillSwitch(QWidget *context, bool value, PillSwitchChange change);

} // namespace tovalia
