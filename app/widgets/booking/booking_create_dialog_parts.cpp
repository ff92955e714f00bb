/*
 * Draws two small widgets whose state comes from their callers. The step header keeps a done flag,
 * and a change of it drives one animation whose values, from 0 to 1, pass to the painted circle;
 * while the header is not visible the circle jumps to its end value instead. The estimate box
 * spreads one line over five labels so that its values can be bold. The circle and the tint read
 * the current colour scheme at each paint.
 */
#include "widgets/booking/booking_create_dialog_parts.h"
#include "widgets/common/spinner.h"

#include "theme/app_tokens.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_create_logic.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVariantAnimation>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace

// The circle: neutral with the step number, or primary with a check mark; `progress` runs
// between the two.
class BookingStepHeader::Circle final : public QWidget {
public:
    Circle(int number, QWidget *parent) : QWidget(parent), m_number(number) { setFixedSize(kCircle, kCircle); }
    void setProgress(qreal progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(mix(s.surfaceContainerHighest, s.primary, m_progress));
        p.drawEllipse(QRectF(rect()));
        // The fill blends smoothly but the sign cannot, so the number gives way to the check mark
        // halfway; exactly 0.5 already shows the mark.
        if (m_progress >= 0.5) {
            paintLineIcon(p, Icon::check, QRectF(4, 4, kCircle - 8, kCircle - 8), s.onPrimary);
        } else {
            QFont f = appFont(textStyle(TextRole::labelLarge).withWeight(700));
            p.setFont(f);
            p.setPen(s.onSurfaceVariant);
            p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
        }
    }

private:
    int m_number;
    qreal m_progress = 0;
};

BookingStepHeader::BookingStepHeader(int number, const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 8);
    row->setSpacing(10);
    m_circle = new Circle(number, this);
    row->addWidget(m_circle);
    m_title = new KitText(title, textStyle(TextRole::titleSmall), this);
    row->addWidget(m_title, 1);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, m_circle,
            [this](const QVariant &v) { m_circle->setProgress(v.toDouble()); });
}

void BookingStepHeader::setTitle(const QString &title) { m_title->setText(title); }

QString BookingStepHeader::title() const { return m_title->text(); }

void BookingStepHeader::setDone(bool done)
{
    // A repeated call with the same value must not restart a running animation.
    if (done == m_done)
        return;
    m_done = done;
    // Stopping first makes start() begin at the end that fits the new direction: 0 when done, 1
    // when undone, even if the last run was cut short.
    m_animation->stop();
    m_animation->setDirection(done ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // A header that is not visible takes the end value at once and so shows the right circle when
    // it appears.
    if (isVisible())
        m_animation->start();
    else
        m_circle->setProgress(done ? 1.0 : 0.0);
}

BookingEstimateBox::BookingEstimateBox(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(0);
    auto *icon = new QLabel(this);
    icon->setPixmap(lineIcon(Icon::priceTag).pixmap(18, 18));
    row->addWidget(icon);
    row->addSpacing(8);
    const auto part = [this, row](bool bold) {
        auto *t = new KitText(QString(), textStyle(TextRole::bodyMedium).withWeight(bold ? 700 : 400), this);
        t->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurface; });
        row->addWidget(t);
        return t;
    };
    m_lead = part(false);
    m_minutes = part(true);
    m_middle = part(false);
    m_total = part(true);
    m_tail = part(false);
    row->addStretch(1);
    m_spinner = new SpinnerWidget(14, 2, {}, this);
    m_spinner->hide();
    row->addWidget(m_spinner);
}

void BookingEstimateBox::setLine(const EstimateLine &line, bool quoting)
{
    m_text = line.text();
    // Without a variant there are no values to set apart, so the whole text goes into the first
    // label and the other four are hidden.
    if (line.needsVariant) {
        m_lead->setText(m_text);
        for (KitText *t : {m_minutes, m_middle, m_total, m_tail})
            t->hide();
    } else {
        m_lead->setText(tr("總時長 "));
        m_minutes->setText(line.minutes);
        m_middle->setText(tr("・金額 "));
        m_total->setText(line.total);
        m_tail->setText(line.tail);
        // An earlier line may have hidden these labels, so they are shown again before an empty
        // tail is hidden on its own.
        for (KitText *t : {m_minutes, m_middle, m_total, m_tail})
            t->show();
        m_tail->setVisible(!line.tail.isEmpty());
    }
    m_spinner->setVisible(quoting);
}

// Reads the spinner's own hidden flag, so the answer holds even while the box itself is not on
// screen.
bool BookingEstimateBox::showsProgress() const { return !m_spinner->isHidden(); }

void BookingEstimateBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(currentScheme().primaryContainer, 0.45));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace tovalia

#include "moc_booking_create_dialog_parts.cpp"
