/*
 * Draws the turning arc for icons and widgets, and switches buttons into and out of their busy
 * look. Each painter takes its angle from the one clock in ringAngle(), so timers and animations
 * here merely trigger repaints and spinners turn in step. What a busy button needs for its return
 * is kept on the button itself, as dynamic properties and two named child objects, and
 * setButtonBusy() finds it there when the busy state ends.
 */
#include "widgets/common/spinner.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

namespace tovalia {

namespace {

constexpr char kBusyProperty[] = "tovaliaBusy";
constexpr char kBusyTextProperty[] = "tovaliaBusyText";
constexpr char kBusyIconProperty[] = "tovaliaBusyIcon";

// The widget that held the focus when a button turned busy; the focus waits on the window meanwhile.
class BusyFocus final : public QObject {
public:
    using QObject::QObject;
    QPointer<QWidget> focus;
};

// Degrees turned so far, from a clock that starts with the first call: one turn takes 900 ms, so
// 225 ms give 90 and 900 ms give 0 again.
qreal ringAngle()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.elapsed() % 900) / 900.0 * 360.0;
}

// It keeps its colour on disabled buttons, where it shows.
class SpinnerIconEngine final : public PaintedIconEngine {
public:
    explicit SpinnerIconEngine(SpinnerColorFn color) : m_color(std::move(color)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const qreal side = std::min(rect.width(), rect.height());
        // One ninth of the side, but at least 2: a side of 36 gives 4, a side of 16 stays at 2.
        const qreal stroke = std::max<qreal>(2.0, side / 9.0);
        // QRect::center() is a whole pixel, so the half moves to that pixel's middle. The square
        // shrinks by one stroke because the pen lies half on each side of its path.
        const QRectF r(rect.center().x() + 0.5 - side / 2 + stroke / 2, rect.center().y() + 0.5 - side / 2 + stroke / 2,
                       side - stroke, side - stroke);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor color = m_color ? m_color(currentTheme()) : currentScheme().primary;
        painter->setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree and anticlockwise; the negated start makes
        // the three-quarter arc turn clockwise.
        painter->drawArc(r, int(-ringAngle() * 16), 270 * 16);
        painter->restore();
    }

    QIconEngine *clone() const override { return new SpinnerIconEngine(m_color); }
    QString key() const override { return QStringLiteral("tovalia-spinner"); }

private:
    SpinnerColorFn m_color;
};

} // namespace

QIcon spinnerIcon(SpinnerColorFn color) { return QIcon(new SpinnerIconEngine(std::move(color))); }

void setButtonBusy(QAbstractButton *button, bool busy, SpinnerColorFn ring, bool keepText)
{
    // Ignoring a repeated call protects the saved look: a second busy call would store the emptied
    // text and the spinner as the button's own.
    if (!button || busy == isButtonBusy(button))
        return;
    if (busy) {
        // Disabling the control that has the focus would hand it to the next one (a stray key
        // would then press that): the focus waits on the window and comes back afterwards.
        auto *kept = new BusyFocus(button);
        kept->setObjectName(QStringLiteral("busyFocus"));
        QWidget *focus = QApplication::focusWidget();
        // QApplication has no focus widget while the application is inactive; the window still
        // remembers its own.
        if (!focus)
            focus = button->window()->focusWidget();
        // Focus in another window is left alone: nothing is kept, so nothing is moved now or
        // restored later.
        if (focus && (focus == button || button->window()->isAncestorOf(focus)))
            kept->focus = focus;
        button->setProperty(kBusyProperty, true);
        button->setProperty(kBusyTextProperty, button->text());
        button->setProperty(kBusyIconProperty, button->icon());
        if (!keepText)
            button->setText(QString());
        button->setIcon(spinnerIcon(std::move(ring)));
        button->setEnabled(false);
        if (kept->focus)
            button->window()->setFocus(Qt::OtherFocusReason);
        auto *tick = new QTimer(button);
        tick->setObjectName(QStringLiteral("busyTick"));
        tick->setInterval(40);
        // The angle changes with time alone, so the button has to be repainted for the arc to
        // move. The timer is the button's child and dies with it.
        QObject::connect(tick, &QTimer::timeout, button, [button] { button->update(); });
        tick->start();
        return;
    }
    delete button->findChild<QTimer *>(QStringLiteral("busyTick"), Qt::FindDirectChildrenOnly);
    auto *kept = button->findChild<BusyFocus *>(QStringLiteral("busyFocus"), Qt::FindDirectChildrenOnly);
    // Copied out first, because deleting the keeper destroys its pointer. The copy is a QPointer
    // too and turns null if the widget has been deleted meanwhile.
    const QPointer<QWidget> focus = kept ? kept->focus : nullptr;
    delete kept;
    // A text or icon set while the button was busy is overwritten here by the saved one.
    button->setText(button->property(kBusyTextProperty).toString());
    button->setIcon(button->property(kBusyIconProperty).value<QIcon>());
    button->setProperty(kBusyProperty, false);
    button->setProperty(kBusyTextProperty, QVariant());
    button->setProperty(kBusyIconProperty, QVariant());
    // Has to come before the focus check below: the widget waiting for the focus may be this
    // button, and a disabled widget is passed over.
    button->setEnabled(true);
    // Back where it was, unless something took it meanwhile.
    QWidget *now = button->window()->focusWidget();
    if (focus && focus->isEnabled() && (!now || now == button->window()))
        focus->setFocus(Qt::OtherFocusReason);
}

bool isButtonBusy(const QAbstractButton *button) { return button && button->property(kBusyProperty).toBool(); }

SpinnerWidget::SpinnerWidget(int diameter, qreal stroke, SpinnerColorFn color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke), m_color(std::move(color))
{
    setFixedSize(diameter, diameter);
}

void SpinnerWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color ? m_color(currentTheme()) : currentScheme().primary;
    p.setPen(QPen(color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Half the pen's width on each side keeps the stroke within the widget.
    const qreal inset = m_stroke / 2;
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), int(-ringAngle() * 16), 270 * 16);
}

void SpinnerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_turn) {
        // Only a clock for repaints: every spinner reads the one shared angle.
        m_turn = new QVariantAnimation(this);
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(1.0);
        m_turn->setDuration(900);
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_turn->start();
}

void SpinnerWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The animation is kept for the next show. Restarting it causes no jump, as the angle does not
    // depend on its value.
    if (m_turn)
        m_turn->stop();
}

} // namespace tovalia

#include "moc_spinner.cpp"
