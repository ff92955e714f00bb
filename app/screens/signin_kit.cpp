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
        addIconPolyline(s, {{4.5, 7.5}, {12, 13}, {19.5, 7.5}});
        break;
    case SigninIcon::mailOpen:
        addIconPolyline(s, {{3.5, 10}, {12, 4}, {20.5, 10}, {20.5, 19.5}, {3.5, 19.5}, {3.5, 10}});
        addIconPolyline(s, {{4, 10.5}, {12, 15.5}, {20, 10.5}});
        break;
    case SigninIcon::eye: eye(s); break;
    case SigninIcon::eyeOff:
        eye(s);
        addIconLine(s, 4, 4, 20, 20);
        break;
    case SigninIcon::arrowForward:
        addIconLine(s, 5, 12, 19, 12);
        addIconPolyline(s, {{13, 6}, {19, 12}, {13, 18}});
        break;
    case SigninIcon::personAdd:
        s.addEllipse(QPointF(9.5, 8), 3.6, 3.6);
        s.moveTo(3, 19.5);
        s.cubicTo(3, 15.5, 6, 13.5, 9.5, 13.5);
        s.cubicTo(13, 13.5, 16, 15.5, 16, 19.5);
        addIconLine(s, 19, 7.5, 19, 13.5);
        addIconLine(s, 16, 10.5, 22, 10.5);
        break;
    case SigninIcon::swap:
        addIconLine(s, 4, 8.5, 19, 8.5);
        addIconPolyline(s, {{15.5, 5}, {19, 8.5}, {15.5, 12}});
        addIconLine(s, 20, 15.5, 5, 15.5);
        addIconPolyline(s, {{8.5, 12}, {5, 15.5}, {8.5, 19}});
        break;
    case SigninIcon::update:
        s.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 60);
        s.arcTo(QRectF(3.5, 3.5, 17, 17), 60, 300);
        addIconPolyline(s, {{16.5, 3.2}, {16.3, 5.1}, {18.2, 5.5}});
        addIconLine(s, 12, 8, 12, 15.5);
        addIconPolyline(s, {{8.8, 12.5}, {12, 15.7}, {15.2, 12.5}});
        break;
    case SigninIcon::calendarCheck:
        addIconCalendar(s);
        addIconPolyline(s, {{8.8, 14.8}, {11, 17}, {15.4, 12.8}});
        break;
    }
}

// The base of the engines below: a square icon painted at any size in one colour of the theme.
class ThemeColorIconEngine : public PaintedIconEngine {
public:
    explicit ThemeColorIconEngine(ThemeColorFn color) : m_color(std::move(color)) {}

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

class SigninIconEngine final : public ThemeColorIconEngine {
public:
    SigninIconEngine(SigninIcon icon, ThemeColorFn color) : ThemeColorIconEngine(std::move(color)), m_icon(icon) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QPainterPath s;
        shapes(m_icon, s);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.center().x() + 0.5 - side / 2, rect.center().y() + 0.5 - side / 2);
        painter->scale(side / 24.0, side / 24.0);
        drawIconPaths(*painter, s, QPainterPath(), colorFor(mode, currentScheme().onSurfaceVariant));
        painter->restore();
    }

    QIconEngine *clone() const override { return new SigninIconEngine(m_icon, m_color); }
    QString key() const override { return QStringLiteral("tovalia-signin"); }

private:
    SigninIcon m_icon;
};

class ThemedIconEngine final : public ThemeColorIconEngine {
public:
    ThemedIconEngine(QIcon mask, ThemeColorFn color)
        : ThemeColorIconEngine(std::move(color)), m_mask(std::move(mask))
    {
    }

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

class RingIconEngine final : public ThemeColorIconEngine {
public:
    explicit RingIconEngine(ThemeColorFn color) : ThemeColorIconEngine(std::move(color))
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

KitText *fieldLabel(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *label = new KitText(caption, textStyle(TextRole::labelLarge).withWeight(600), parent);
    label->setBuddy(field);
    if (field)
        field->setAccessibleName(caption);
    return label;
}

} // namespace tovalia
