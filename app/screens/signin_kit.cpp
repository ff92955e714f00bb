#include "screens/signin_kit.h"

#include "theme/theme_manager.h"
#include "widgets/common/kit_icons.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>
#include <cmath>

namespace tovalia {

namespace {

constexpr char kBusyProperty[] = "tovaliaBusy";
constexpr char kBusyTextProperty[] = "tovaliaBusyText";
constexpr char kBusyIconProperty[] = "tovaliaBusyIcon";

void line(QPainterPath &p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
}

void poly(QPainterPath &p, std::initializer_list<QPointF> pts)
{
    auto it = pts.begin();
    p.moveTo(*it);
    for (++it; it != pts.end(); ++it)
        p.lineTo(*it);
}

void eye(QPainterPath &s)
{
    s.moveTo(2.5, 12);
    s.cubicTo(5, 7.2, 8.4, 5.5, 12, 5.5);
    s.cubicTo(15.6, 5.5, 19, 7.2, 21.5, 12);
    s.cubicTo(19, 16.8, 15.6, 18.5, 12, 18.5);
    s.cubicTo(8.4, 18.5, 5, 16.8, 2.5, 12);
    s.closeSubpath();
    s.addEllipse(QPointF(12, 12), 3, 3);
}

// Strokes (2 units, round) of an icon on the 24-unit grid.
void shapes(SigninIcon icon, QPainterPath &s)
{
    switch (icon) {
    case SigninIcon::mail:
        s.addRoundedRect(QRectF(3.5, 5.5, 17, 13), 2.5, 2.5);
        poly(s, {{4.5, 7.5}, {12, 13}, {19.5, 7.5}});
        break;
    case SigninIcon::mailOpen:
        poly(s, {{3.5, 10}, {12, 4}, {20.5, 10}, {20.5, 19.5}, {3.5, 19.5}, {3.5, 10}});
        poly(s, {{4, 10.5}, {12, 15.5}, {20, 10.5}});
        break;
    case SigninIcon::eye: eye(s); break;
    case SigninIcon::eyeOff:
        eye(s);
        line(s, 4, 4, 20, 20);
        break;
    case SigninIcon::arrowForward:
        line(s, 5, 12, 19, 12);
        poly(s, {{13, 6}, {19, 12}, {13, 18}});
        break;
    case SigninIcon::personAdd:
        s.addEllipse(QPointF(9.5, 8), 3.6, 3.6);
        s.moveTo(3, 19.5);
        s.cubicTo(3, 15.5, 6, 13.5, 9.5, 13.5);
        s.cubicTo(13, 13.5, 16, 15.5, 16, 19.5);
        line(s, 19, 7.5, 19, 13.5);
        line(s, 16, 10.5, 22, 10.5);
        break;
    case SigninIcon::swap:
        line(s, 4, 8.5, 19, 8.5);
        poly(s, {{15.5, 5}, {19, 8.5}, {15.5, 12}});
        line(s, 20, 15.5, 5, 15.5);
        poly(s, {{8.5, 12}, {5, 15.5}, {8.5, 19}});
        break;
    case SigninIcon::update:
        s.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 60);
        s.arcTo(QRectF(3.5, 3.5, 17, 17), 60, 300);
        poly(s, {{16.5, 3.2}, {16.3, 5.1}, {18.2, 5.5}});
        line(s, 12, 8, 12, 15.5);
        poly(s, {{8.8, 12.5}, {12, 15.7}, {15.2, 12.5}});
        break;
    case SigninIcon::calendarCheck:
        s.addRoundedRect(QRectF(4, 5.5, 16, 14.5), 2.5, 2.5);
        line(s, 4, 10, 20, 10);
        line(s, 8.5, 3.5, 8.5, 7);
        line(s, 15.5, 3.5, 15.5, 7);
        poly(s, {{8.8, 14.8}, {11, 17}, {15.4, 12.8}});
        break;
    }
}

// The base of the engines below: a square icon painted at any size in one colour of the theme.
class PaintedIconEngine : public QIconEngine {
public:
    explicit PaintedIconEngine(ThemeColorFn color) : m_color(std::move(color)) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pm((QSizeF(size) * scale).toSize());
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            paint(&p, QRect(QPoint(0, 0), pm.size()), mode, state);
        }
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }

protected:
    QColor colorFor(QIcon::Mode mode, const QColor &fallback) const
    {
        const AppTheme &theme = currentTheme();
        if (mode == QIcon::Disabled && !m_keepColorWhenDisabled)
            return withAlpha(theme.scheme.onSurface, 0.38);
        return m_color ? m_color(theme) : fallback;
    }

    ThemeColorFn m_color;
    bool m_keepColorWhenDisabled = false;
};

class SigninIconEngine final : public PaintedIconEngine {
public:
    SigninIconEngine(SigninIcon icon, ThemeColorFn color) : PaintedIconEngine(std::move(color)), m_icon(icon) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QPainterPath s;
        shapes(m_icon, s);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.center().x() + 0.5 - side / 2, rect.center().y() + 0.5 - side / 2);
        painter->scale(side / 24.0, side / 24.0);
        painter->setPen(QPen(colorFor(mode, currentScheme().onSurfaceVariant), 2.0, Qt::SolidLine, Qt::RoundCap,
                             Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(s);
        painter->restore();
    }

    QIconEngine *clone() const override { return new SigninIconEngine(m_icon, m_color); }
    QString key() const override { return QStringLiteral("tovalia-signin"); }

private:
    SigninIcon m_icon;
};

class ThemedIconEngine final : public PaintedIconEngine {
public:
    ThemedIconEngine(QIcon mask, ThemeColorFn color) : PaintedIconEngine(std::move(color)), m_mask(std::move(mask)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        paintIcon(*painter, m_mask, QRectF(rect), colorFor(mode, currentScheme().onSurfaceVariant));
    }

    QIconEngine *clone() const override { return new ThemedIconEngine(m_mask, m_color); }
    QString key() const override { return QStringLiteral("tovalia-themed"); }

private:
    QIcon m_mask;
};

qreal ringAngle()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.elapsed() % 900) / 900.0 * 360.0;
}

class RingIconEngine final : public PaintedIconEngine {
public:
    explicit RingIconEngine(ThemeColorFn color) : PaintedIconEngine(std::move(color))
    {
        m_keepColorWhenDisabled = true; // it shows on disabled buttons
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal side = std::min(rect.width(), rect.height());
        const qreal stroke = std::max<qreal>(2.0, side / 9.0);
        const QRectF r(rect.center().x() + 0.5 - side / 2 + stroke / 2, rect.center().y() + 0.5 - side / 2 + stroke / 2,
                       side - stroke, side - stroke);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(colorFor(mode, currentScheme().primary), stroke, Qt::SolidLine, Qt::RoundCap));
        painter->drawArc(r, int(-ringAngle() * 16), 270 * 16);
        painter->restore();
    }

    QIconEngine *clone() const override { return new RingIconEngine(m_color); }
    QString key() const override { return QStringLiteral("tovalia-ring"); }
};

} // namespace

QIcon signinIcon(SigninIcon icon, ThemeColorFn color) { return QIcon(new SigninIconEngine(icon, std::move(color))); }

QIcon themedIcon(const QIcon &mask, ThemeColorFn color) { return QIcon(new ThemedIconEngine(mask, std::move(color))); }

QIcon busyRingIcon(ThemeColorFn color) { return QIcon(new RingIconEngine(std::move(color))); }

void setButtonBusy(QAbstractButton *button, bool busy, ThemeColorFn ring, bool keepText)
{
    if (!button || busy == isButtonBusy(button))
        return;
    if (busy) {
        button->setProperty(kBusyProperty, true);
        button->setProperty(kBusyTextProperty, button->text());
        button->setProperty(kBusyIconProperty, button->icon());
        if (!keepText)
            button->setText(QString());
        button->setIcon(busyRingIcon(std::move(ring)));
        button->setEnabled(false);
        auto *tick = new QTimer(button);
        tick->setObjectName(QStringLiteral("busyTick"));
        tick->setInterval(40);
        QObject::connect(tick, &QTimer::timeout, button, [button] { button->update(); });
        tick->start();
        return;
    }
    delete button->findChild<QTimer *>(QStringLiteral("busyTick"), Qt::FindDirectChildrenOnly);
    button->setText(button->property(kBusyTextProperty).toString());
    button->setIcon(button->property(kBusyIconProperty).value<QIcon>());
    button->setProperty(kBusyProperty, false);
    button->setProperty(kBusyTextProperty, QVariant());
    button->setProperty(kBusyIconProperty, QVariant());
    button->setEnabled(true);
}

bool isButtonBusy(const QAbstractButton *button) { return button && button->property(kBusyProperty).toBool(); }

TintedIcon::TintedIcon(const QIcon &icon, int size, ThemeColorFn color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(std::move(color))
{
    setFixedSize(size, size);
}

void TintedIcon::setIcon(const QIcon &icon, ThemeColorFn color)
{
    m_icon = icon;
    m_color = std::move(color);
    update();
}

void TintedIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const AppTheme &theme = currentTheme();
    paintIcon(p, m_icon, QRectF(rect()), m_color ? m_color(theme) : theme.scheme.onSurfaceVariant);
}

KitText *fieldLabel(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *label = new KitText(caption, textStyle(TextRole::labelLarge).withWeight(600), parent);
    label->setBuddy(field);
    if (field)
        field->setAccessibleName(caption);
    return label;
}

} // namespace tovalia
