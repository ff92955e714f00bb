/*
 * Builds a minus and plus stepper and the button that tells a click from a hold. A press starts a
 * single-shot timer; if it runs out while the button is still down, the button emits jumped and
 * swallows the release, otherwise a release inside emits stepped. The stepper turns either signal
 * into a proposed number, clamps it and hands it to the host's callback. The displayed value stays
 * as constructed until the host rebuilds the stepper.
 */
#include "widgets/booking_form_kit.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>

namespace tovalia {

namespace {

class StepperDivider final : public QWidget {
public:
    explicit StepperDivider(QWidget *parent) : QWidget(parent) { setFixedSize(1, 20); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTokens().border); }
};

// The outlined box of the field.
class StepperField final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentScheme().outline, 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1 px pen on whole pixels, so the outline stays sharp
        // and is not clipped at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

} // namespace

// ---- BookingStepButton

BookingStepButton::BookingStepButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setAutoRepeat(false);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    setFixedSize(34, 34);
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_hold, &QTimer::timeout, this, &BookingStepButton::recognizeHold);
}

void BookingStepButton::recognizeHold()
{
    m_hold->stop();
    // Dragging the pointer off the button lifts it, so a timeout out there makes no jump and
    // leaves m_held false.
    if (m_held || !isEnabled() || !isDown())
        return;
    m_held = true;
    Q_EMIT jumped();
}

void BookingStepButton::mousePressEvent(QMouseEvent *event)
{
    m_held = false;
    QToolButton::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && isDown())
        m_hold->start();
}

void BookingStepButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_hold->stop();
    const bool held = m_held;
    // Read before the base class handles the release, because that clears the down state.
    const bool inside = isDown() && rect().contains(event->position().toPoint());
    if (held) {
        // The hold already made its jump: the release does not step as well.
        setDown(false);
        // The base class is skipped on this path, so a hold emits no clicked() either, and the
        // button had to be lifted by hand.
        event->accept();
        m_held = false;
        return;
    }
    QToolButton::mouseReleaseEvent(event);
    if (inside && event->button() == Qt::LeftButton)
        Q_EMIT stepped();
}

// ---- BookingIntStepper

BookingIntStepper::BookingIntStepper(const QString &label, int value, int min, int max,
                                     std::function<void(int)> onChanged, const QString &unit, const QString &help,
                                     QWidget *parent)
    : QWidget(parent), m_value(value), m_min(min), m_max(max), m_onChanged(std::move(onChanged)), m_unit(unit)
{
    // Depends on the maximum alone: a hold moves by 5 with max 60, by 10 with max 100.
    const int step = bigStep(max);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label = new KitText(label, textStyle(TextRole::labelMedium));
    m_label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(m_label);

    m_field = new StepperField(this);
    auto *row = new QHBoxLayout(m_field);
    row->setContentsMargins(14, 4, 4, 4);
    row->setSpacing(2);
    auto *valueLabel = new KitText(valueText(), textStyle(TextRole::bodyLarge), m_field);
    valueLabel->setMaxLines(1);
    row->addWidget(valueLabel, 1);
    m_minus = new BookingStepButton(m_field);
    m_minus->setIcon(lineIcon(Icon::remove));
    m_minus->setToolTip(tr("減少（長按 -") + QString::number(step) + tr("）"));
    m_minus->setAccessibleName(m_minus->toolTip());
    // Without a callback both buttons stay disabled, which leaves a read-only field.
    m_minus->setEnabled(bool(m_onChanged) && value > min);
    row->addWidget(m_minus);
    row->addWidget(new StepperDivider(m_field));
    m_plus = new BookingStepButton(m_field);
    m_plus->setIcon(lineIcon(Icon::add));
    m_plus->setToolTip(tr("增加（長按 +") + QString::number(step) + tr("）"));
    m_plus->setAccessibleName(m_plus->toolTip());
    m_plus->setEnabled(bool(m_onChanged) && value < max);
    row->addWidget(m_plus);
    column->addWidget(m_field);
    connect(m_minus, &BookingStepButton::stepped, this, [this] { report(m_value - 1); });
    connect(m_minus, &BookingStepButton::jumped, this, [this, step] { report(m_value - step); });
    // The handlers start from m_value, which no step changes: from 4, two clicks without a rebuild
    // both report 5.
    connect(m_plus, &BookingStepButton::stepped, this, [this] { report(m_value + 1); });
    connect(m_plus, &BookingStepButton::jumped, this, [this, step] { report(m_value + step); });

    // The help line keeps its room (two lines at most) even when empty.
    auto *helpText = new KitText(help, textStyle(TextRole::bodySmall));
    helpText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    helpText->setMaxLines(2);
    helpText->setMinimumHeight(int(std::ceil(textStyle(TextRole::bodySmall).lineHeightPx())));
    column->addWidget(helpText);
}

QString BookingIntStepper::valueText() const
{
    return m_unit.isEmpty() ? QString::number(m_value) : QString::number(m_value) + u' ' + m_unit;
}

void BookingIntStepper::report(int proposed)
{
    // A hold near a limit lands on it: 58 + 5 with max 60 reports 60. The std::max keeps the upper
    // bound from falling below the lower one, which std::clamp does not allow; min 5 with max 3
    // reports 5.
    if (m_onChanged)
        m_onChanged(std::clamp(proposed, m_min, std::max(m_min, m_max)));
}

} // namespace tovalia
