/*
 * Builds the widgets of the booking forms and turns presses on them into proposed values. A step
 * button tells a click from a hold and emits either a step or a jump; the stepper around it adds
 * that to the value it was built with, clamps the sum and hands it to the host's callback. The
 * stored value stays as it was, so further presses propose from the same number until the host
 * puts a new stepper in place. The pair layout picks its arrangement from the width alone, and
 * measuring and placing must agree on it.
 */
#include "widgets/booking/booking_form_kit.h"

#include "models/booking/taipei_time.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/common/app_card.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {

class StepperDivider final : public QWidget {
public:
    explicit StepperDivider(QWidget *parent) : QWidget(parent) { setFixedSize(1, 20); }

protected:
    // The colour is read at paint time, so a repaint after a theme change is enough to pick up the
    // new one.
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
        // A 1 px pen is centred on its path; the half-pixel inset makes the line cover whole
        // pixels and keeps it inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// Takes 64 bits so that a sum beyond the int range is clamped before it is narrowed. std::clamp is
// undefined when the upper bound lies below the lower one, so an inverted range collapses to min:
// with min 1 and max 0 the result is 1.
int clampTo(qint64 value, int min, int max) { return int(std::clamp<qint64>(value, min, std::max(min, max))); }

} // namespace

// ---- BookingFormSection

BookingFormSection::BookingFormSection(const QString &title, const QList<QWidget *> &children,
                                       const QString &subtitle, const QIcon &icon, QWidget *trailing,
                                       QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    auto *header = new SectionHeader(title, icon, column);
    m_header = header;
    header->setSubtitle(subtitle);
    header->setGroupKey(QStringLiteral("bookings"));
    if (trailing)
        header->setTrailing(trailing);
    v->addWidget(header);
    // The layout is already installed on the column, so addWidget reparents each child to it: the
    // caller hands the widgets over.
    for (QWidget *child : children)
        v->addWidget(child);
    m_card = new AppCard(column, QMargins(20, 20, 20, 20), this);
    outer->addWidget(m_card);
}

void BookingFormSection::setSubtitle(const QString &subtitle) { m_header->setSubtitle(subtitle); }

// ---- BookingPair

BookingPairLayout::BookingPairLayout(QWidget *first, QWidget *second, qreal breakpoint, QWidget *parent)
    : QLayout(parent), m_breakpoint(breakpoint)
{
    // The methods below work on the full rectangle and never subtract margins, so the margins have
    // to stay zero. addWidget ends in addItem, which makes `first` item 0 (left or top) and
    // `second` item 1 (right or bottom).
    setContentsMargins(0, 0, 0, 0);
    addWidget(first);
    addWidget(second);
}

BookingPairLayout::~BookingPairLayout()
{
    // QLayout leaves the items to the subclass that stores them. Only the layout items are deleted
    // here; the widgets belong to their parent widget.
    while (!m_items.isEmpty())
        delete m_items.takeLast();
}

void BookingPairLayout::addItem(QLayoutItem *item) { m_items.append(item); }
int BookingPairLayout::count() const { return int(m_items.size()); }
// value() gives nullptr for an index out of range, which is how Qt recognises the end when it
// walks a layout.
QLayoutItem *BookingPairLayout::itemAt(int index) const { return m_items.value(index); }

// The item leaves the list and belongs to the caller from then on.
QLayoutItem *BookingPairLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// The height an item gets at a given width; a hidden widget counts as empty and takes 0. Measuring
// and placing both go through here, so the two cannot disagree about an item.
int BookingPairLayout::itemHeight(QLayoutItem *item, int width) const
{
    if (item->isEmpty())
        return 0;
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// Prefers the row: the widths and the gap added up, and the taller height. Hints of 200x40 and
// 180x56 give 392x56.
QSize BookingPairLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : m_items) {
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return {width + kRowGap, height};
}

QSize BookingPairLayout::minimumSize() const
{
    // The height follows the width (heightForWidth); this is only the floor of either arrangement.
    int width = 0;
    int height = 0;
    // The widest child rather than the sum: the parent may then shrink the pair below the
    // breakpoint, where it stacks.
    for (QLayoutItem *item : m_items) {
        width = std::max(width, item->minimumSize().width());
        height = std::max(height, item->minimumSize().height());
    }
    return {width, height};
}

// Must choose the same arrangement and the same widths as setGeometry, or the parent reserves a
// height that does not fit what is placed. Stacked children of 60 each need 60 + 14 + 60 = 134;
// side by side the taller one decides.
int BookingPairLayout::heightForWidth(int width) const
{
    if (m_items.size() < 2)
        return m_items.isEmpty() ? 0 : itemHeight(m_items[0], width);
    if (stackedAt(width))
        return itemHeight(m_items[0], width) + kColumnGap + itemHeight(m_items[1], width);
    const int half = (width - kRowGap) / 2;
    return std::max(itemHeight(m_items[0], half), itemHeight(m_items[1], width - kRowGap - half));
}

void BookingPairLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (m_items.size() < 2)
        return;
    QLayoutItem *first = m_items[0];
    QLayoutItem *second = m_items[1];
    if (stackedAt(rect.width())) {
        const int h1 = itemHeight(first, rect.width());
        first->setGeometry(QRect(rect.x(), rect.y(), rect.width(), h1));
        const int top = rect.y() + h1 + kColumnGap;
        second->setGeometry(QRect(rect.x(), top, rect.width(), itemHeight(second, rect.width())));
        return;
    }
    const int w1 = (rect.width() - kRowGap) / 2;
    // The second item takes the remainder, so an odd pixel is not lost: 461 wide gives 224 + 12 +
    // 225.
    const int w2 = rect.width() - kRowGap - w1;
    first->setGeometry(QRect(rect.x(), rect.y(), w1, itemHeight(first, w1)));
    second->setGeometry(QRect(rect.x() + w1 + kRowGap, rect.y(), w2, itemHeight(second, w2)));
}

BookingPair::BookingPair(QWidget *first, QWidget *second, qreal breakpoint, QWidget *parent)
    : QWidget(parent), m_layout(new BookingPairLayout(first, second, breakpoint, this))
{
}

// Applies the layout's own test to the current width, so the answer can change with each resize.
bool BookingPair::isStacked() const { return m_layout->stackedAt(width()); }

// ---- BookingFieldLabel

BookingFieldLabel::BookingFieldLabel(const QString &label, const QString &help, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(2);
    column->addWidget(new KitText(label, textStyle(TextRole::titleSmall), this));
    // An empty help adds no widget at all, so neither a blank line nor the 2 px spacing shows.
    if (!help.isEmpty()) {
        auto *helpText = new KitText(help, textStyle(TextRole::bodyMedium), this);
        helpText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        column->addWidget(helpText);
    }
}

// ---- BookingStepButton

BookingStepButton::BookingStepButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    // Auto-repeat would emit clicked again and again while the button is held, next to the single
    // jump of the hold.
    setAutoRepeat(false);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    setFixedSize(34, 34);
    m_hold = new QTimer(this);
    m_hold->setSingleShot(true);
    m_hold->setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(m_hold, &QTimer::timeout, this, &BookingStepButton::recognizeHold);
    // A mouse release also ends in clicked, but m_releasing is set then and mouseReleaseEvent
    // emits the step itself. What steps here is a click from the keyboard or from code.
    connect(this, &QToolButton::clicked, this, [this] {
        if (!m_releasing)
            Q_EMIT stepped();
    });
}

void BookingStepButton::recognizeHold()
{
    // Stopped first because this can be called directly: a timer still running would otherwise
    // fire later for the same press. A press that already jumped, a disabled button, or a pointer
    // dragged off the button (no longer down) makes no jump.
    m_hold->stop();
    if (m_held || !isEnabled() || !isDown())
        return;
    // Set before the signal, so that the release that follows sees the hold and does not step too.
    m_held = true;
    Q_EMIT jumped();
}

void BookingStepButton::mousePressEvent(QMouseEvent *event)
{
    // Every press starts afresh, even if an earlier hold never saw its release.
    m_held = false;
    QToolButton::mousePressEvent(event);
    // The base handler decides whether the press counts; only after it has run does isDown() tell.
    if (event->button() == Qt::LeftButton && isDown())
        m_hold->start();
}

void BookingStepButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_hold->stop();
    const bool held = m_held;
    // Read before the base handler runs, since that one clears the down state. Releasing outside
    // the button cancels the step.
    const bool inside = isDown() && rect().contains(event->position().toPoint());
    // The base handler is skipped on this path because it would emit clicked, so the button has to
    // be raised by hand.
    if (held) {
        // The hold already made its jump: the release does not step as well.
        setDown(false);
        event->accept();
        m_held = false;
        return;
    }
    m_releasing = true;
    QToolButton::mouseReleaseEvent(event);
    m_releasing = false;
    // Emitted last, after the base handler has returned and the flag is cleared, so a slot that
    // replaces the stepper does not run in the middle of that handler.
    if (inside && event->button() == Qt::LeftButton)
        Q_EMIT stepped();
}

// ---- BookingStepperBase

BookingStepperBase::BookingStepperBase(const QString &label, const QString &help, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *labelText = new KitText(label, textStyle(TextRole::labelMedium), this);
    labelText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(labelText);

    auto *field = new StepperField(this);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(14, 4, 4, 4);
    row->setSpacing(2);
    m_value = new KitText(QString(), textStyle(TextRole::bodyLarge), field);
    m_value->setMaxLines(1);
    m_value->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The stretch gives the value all spare width and keeps the buttons at the right edge.
    row->addWidget(m_value, 1);
    m_minus = new BookingStepButton(field);
    m_minus->setIcon(lineIcon(Icon::remove));
    row->addWidget(m_minus);
    row->addWidget(new StepperDivider(field));
    m_plus = new BookingStepButton(field);
    m_plus->setIcon(lineIcon(Icon::add));
    row->addWidget(m_plus);
    // The filter sees the arrow keys before the buttons do, which would use them to move the
    // focus.
    m_minus->installEventFilter(this);
    m_plus->installEventFilter(this);
    column->addWidget(field);

    // The help line keeps its room (two lines at most) even when empty.
    auto *helpText = new KitText(help, textStyle(TextRole::bodySmall), this);
    helpText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    helpText->setMaxLines(2);
    // The room kept is that of one line, rounded up so that a fractional line height is not cut.
    helpText->setMinimumHeight(int(std::ceil(textStyle(TextRole::bodySmall).lineHeightPx())));
    column->addWidget(helpText);
}

void BookingStepperBase::setUp(const QString &valueText, bool canChange, bool aboveMin, bool belowMax,
                               const QString &minusTip, const QString &plusTip)
{
    // The buttons show only icons, so the tooltip text also serves as their accessible name. A
    // button is enabled only if there is a callback and the value can still move its way: at the
    // maximum minus works and plus does not.
    m_value->setText(valueText);
    m_value->setAccessibleName(valueText);
    m_minus->setToolTip(minusTip);
    m_minus->setAccessibleName(minusTip);
    m_minus->setEnabled(canChange && aboveMin);
    m_plus->setToolTip(plusTip);
    m_plus->setAccessibleName(plusTip);
    m_plus->setEnabled(canChange && belowMax);
}

QString BookingStepperBase::valueText() const { return m_value->text(); }

int BookingStepperBase::focusedStep(const BookingStepperBase *stepper)
{
    // A null stepper answers 0, which focusStep ignores, so a host can ask before it has built
    // one.
    if (!stepper)
        return 0;
    return stepper->m_minus->hasFocus() ? -1 : stepper->m_plus->hasFocus() ? 1 : 0;
}

void BookingStepperBase::focusStep(int side)
{
    if (side == 0)
        return;
    BookingStepButton *same = side < 0 ? m_minus : m_plus;
    BookingStepButton *other = side < 0 ? m_plus : m_minus;
    // If a press on plus reached the maximum, plus is disabled in the new stepper and minus takes
    // the focus, so the keyboard user stays in the control. With both disabled the focus is left
    // alone.
    BookingStepButton *target = same->isEnabled() ? same : other;
    if (target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

bool BookingStepperBase::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_minus || watched == m_plus) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keypad arrows, and on macOS the ordinary arrow keys, carry the keypad modifier; it must
        // not count as a modifier here. With Shift, Ctrl or Alt the key goes on to the button.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool up = key->key() == Qt::Key_Up || key->key() == Qt::Key_Right;
        const bool down = key->key() == Qt::Key_Down || key->key() == Qt::Key_Left;
        if ((up || down) && mods == Qt::NoModifier) {
            // The direction of the key picks the button, whichever of the two has the focus. At a
            // limit nothing is emitted, but the key is still consumed so that the focus does not
            // move.
            BookingStepButton *button = up ? m_plus : m_minus;
            if (button->isEnabled())
                Q_EMIT button->stepped();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- BookingIntStepper

BookingIntStepper::BookingIntStepper(const QString &label, int value, int min, int max,
                                     std::function<void(int)> onChanged, const QString &unit, const QString &help,
                                     QWidget *parent)
    : BookingStepperBase(label, help, parent), m_value(value), m_min(min), m_max(max),
      m_onChanged(std::move(onChanged))
{
    // The jump depends on the maximum, not on the value, and the tooltips name the same number the
    // handlers use. The m_value of this class is the int; the base class has a private one of the
    // same name for the text.
    const int step = bigStep(max);
    setUp(textFor(value, unit), bool(m_onChanged), value > min, value < max,
          tr("減少（長按 -") + QString::number(step) + tr("）"), tr("增加（長按 +") + QString::number(step) + tr("）"));
    // Widened before the arithmetic so that a value near the int limits cannot overflow. With
    // value 8, maximum 10 and a jump of 5, the sum 13 is reported as 10.
    connect(minusButton(), &BookingStepButton::stepped, this, [this] { report(qint64(m_value) - 1); });
    connect(minusButton(), &BookingStepButton::jumped, this, [this, step] { report(qint64(m_value) - step); });
    connect(plusButton(), &BookingStepButton::stepped, this, [this] { report(qint64(m_value) + 1); });
    connect(plusButton(), &BookingStepButton::jumped, this, [this, step] { report(qint64(m_value) + step); });
}

QString BookingIntStepper::textFor(int value, const QString &unit)
{
    return unit.isEmpty() ? QString::number(value) : QString::number(value) + u' ' + unit;
}

void BookingIntStepper::report(qint64 proposed)
{
    if (m_onChanged)
        m_onChanged(clampTo(proposed, m_min, m_max));
}

// ---- BookingMinuteStepper

BookingMinuteStepper::BookingMinuteStepper(const QString &label, int value, int min, int max,
                                           std::function<void(int)> onChanged, const QString &zeroLabel,
                                           const QString &help, QWidget *parent)
    : BookingStepperBase(label, help, parent), m_value(value), m_min(min), m_max(max),
      m_onChanged(std::move(onChanged))
{
    // Chosen by the present value: at 55 a hold on plus proposes 60, at 60 a hold on minus
    // proposes 45.
    const int step = bigStep(value);
    setUp(value == 0 ? zeroLabel : fmtMinutes(value), bool(m_onChanged), value > min, value < max,
          tr("減少 5 分鐘（長按 -") + QString::number(step) + tr("）"),
          tr("增加 5 分鐘（長按 +") + QString::number(step) + tr("）"));
    connect(minusButton(), &BookingStepButton::stepped, this, [this] { report(-5); });
    connect(minusButton(), &BookingStepButton::jumped, this, [this, step] { report(-step); });
    connect(plusButton(), &BookingStepButton::stepped, this, [this] { report(5); });
    connect(plusButton(), &BookingStepButton::jumped, this, [this, step] { report(step); });
}

// Adding 2 before the floor division rounds to the nearest multiple: 7 becomes 5 and 8 becomes 10.
// Division towards zero would turn -3 into 0 instead of -5.
qint64 BookingMinuteStepper::snapToFive(qint64 minutes) { return floorDiv(minutes + 2, 5) * 5; }

int BookingMinuteStepper::proposal(int value, int delta, int min, int max)
{
    // Clamping comes last, so a limit off the grid wins: 10 - 5 with a minimum of 7 gives 7. From
    // an off-grid value a click may move by less or more than 5: 52 + 5 = 57 snaps to 55.
    return clampTo(snapToFive(qint64(value) + delta), min, max);
}

void BookingMinuteStepper::report(int delta)
{
    if (m_onChanged)
        m_onChanged(proposal(m_value, delta, m_min, m_max));
}

} // namespace tovalia

#include "moc_booking_form_kit.cpp"
