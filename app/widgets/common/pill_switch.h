// The labelled on/off pill that page headers carry (the AI switch, the online-booking switch): a
// rounded pill holding a leading icon, the label and a small switch track, or a turning ring while a
// change is being saved. Each switch says what it shows, who may change it and how it changes; the
// pill draws, measures, and runs a change the way every such switch does.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

class QPainter;
class QRectF;
class QTimer;
class QWidget;

namespace tovalia {

// The pill as a button. The shown state follows what it switches; a click starts the change to
// the other state, and while the change runs (its question included) the ring turns in place of
// the track.
class PillSwitch : public QAbstractButton {
    Q_OBJECT
public:
    bool isBusy() const { return m_busy; }
    // Starts the change to `value` (a click starts the change to the other state).
    void toggleTo(bool value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // `what` names the change in the log when it fails.
    PillSwitch(const QString &label, const char *what, QWidget *parent);

    // The state shown; none while it is unknown.
    virtual std::optional<bool> state() const = 0;
    // Whether this user may change it.
    virtual bool mayChange() const = 0;
    // Asks, saves and reports the change to `value` (see changePillSwitch).
    virtual QCoro::Task<bool> change(bool value) = 0;
    // Takes the state again; also when a change starts and when it ends.
    virtual void refresh() = 0;
    // Paints the leading icon into its square in the ink of the moment.
    virtual void paintLeadingIcon(QPainter &p, const QRectF &rect, const QColor &ink) = 0;

    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    void checkStateSet() override {}

private:
    QCoro::Task<void> runToggle(bool value);

    const char *m_what;
    bool m_busy = false;
    QTimer *m_spin;
    int m_spinAngle = 0;
};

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
