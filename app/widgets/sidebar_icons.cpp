#include "widgets/sidebar_icons.h"

#include "theme/theme_manager.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace tovalia {

namespace {

using Shapes = std::function<void(QPainterPath &stroke, QPainterPath &fill)>;

void circle(QPainterPath &p, qreal cx, qreal cy, qreal r) { p.addEllipse(QPointF(cx, cy), r, r); }

void line(QPainterPath &p, qreal x1, qreal y1, qreal x2, qreal y2)
{
    p.moveTo(x1, y1);
    p.lineTo(x2, y2);
}

void poly(QPainterPath &p, std::initializer_list<QPointF> pts, bool close = false)
{
    auto it = pts.begin();
    p.moveTo(*it);
    for (++it; it != pts.end(); ++it)
        p.lineTo(*it);
    if (close)
        p.closeSubpath();
}

void rrect(QPainterPath &p, qreal x, qreal y, qreal w, qreal h, qreal r) { p.addRoundedRect(QRectF(x, y, w, h), r, r); }

void person(QPainterPath &s, qreal cx, qreal top, qreal k)
{
    circle(s, cx, top + 4 * k, 4 * k);
    s.moveTo(cx - 7 * k, top + 16 * k);
    s.cubicTo(cx - 7 * k, top + 11.5 * k, cx - 4 * k, top + 9.5 * k, cx, top + 9.5 * k);
    s.cubicTo(cx + 4 * k, top + 9.5 * k, cx + 7 * k, top + 11.5 * k, cx + 7 * k, top + 16 * k);
}

void astroid(QPainterPath &f, qreal cx, qreal cy, qreal r)
{
    for (int i = 0; i <= 48; ++i) {
        const qreal a = i * 2 * M_PI / 48;
        const qreal c = std::cos(a), s = std::sin(a);
        const QPointF pt(cx + r * std::copysign(std::pow(std::fabs(c), 3), c),
                         cy + r * std::copysign(std::pow(std::fabs(s), 3), s));
        if (i == 0)
            f.moveTo(pt);
        else
            f.lineTo(pt);
    }
    f.closeSubpath();
}

void storefront(QPainterPath &s)
{
    poly(s, {{4, 9}, {5.5, 4.5}, {18.5, 4.5}, {20, 9}});
    line(s, 4, 9, 20, 9);
    s.moveTo(5, 9);
    s.lineTo(5, 19.5);
    s.lineTo(19, 19.5);
    s.lineTo(19, 9);
    rrect(s, 9.5, 13.5, 5, 6, 0.5);
}

void gear(QPainterPath &s)
{
    circle(s, 12, 12, 3);
    circle(s, 12, 12, 7);
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        line(s, 12 + 7 * std::cos(a), 12 + 7 * std::sin(a), 12 + 9.3 * std::cos(a), 12 + 9.3 * std::sin(a));
    }
}

void bubble(QPainterPath &s, qreal x, qreal y, qreal w, qreal h)
{
    rrect(s, x, y, w, h, 3);
    poly(s, {{x + 3, y + h}, {x + 2, y + h + 3.5}, {x + 7, y + h}});
}

void calendarFrame(QPainterPath &s)
{
    rrect(s, 4, 5.5, 16, 14.5, 2.5);
    line(s, 4, 10, 20, 10);
    line(s, 8.5, 3.5, 8.5, 7);
    line(s, 15.5, 3.5, 15.5, 7);
}

void chevron(QPainterPath &s, qreal cx, bool right)
{
    const qreal d = right ? 3 : -3;
    poly(s, {{cx - d, 6}, {cx + d, 12}, {cx - d, 18}});
}

Shapes shellShapes(ShellIcon icon)
{
    switch (icon) {
    case ShellIcon::search:
        return [](QPainterPath &s, QPainterPath &) {
            circle(s, 10.5, 10.5, 6.5);
            line(s, 15.5, 15.5, 20, 20);
        };
    case ShellIcon::searchOff:
        return [](QPainterPath &s, QPainterPath &) {
            circle(s, 10.5, 10.5, 6.5);
            line(s, 15.5, 15.5, 20, 20);
            line(s, 8, 8, 13, 13);
            line(s, 13, 8, 8, 13);
        };
    case ShellIcon::doubleChevronLeft:
        return [](QPainterPath &s, QPainterPath &) {
            chevron(s, 9, false);
            chevron(s, 15, false);
        };
    case ShellIcon::doubleChevronRight:
        return [](QPainterPath &s, QPainterPath &) {
            chevron(s, 9, true);
            chevron(s, 15, true);
        };
    case ShellIcon::unfold:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{8, 9.5}, {12, 5.5}, {16, 9.5}});
            poly(s, {{8, 14.5}, {12, 18.5}, {16, 14.5}});
        };
    case ShellIcon::chevronLeft:
        return [](QPainterPath &s, QPainterPath &) { chevron(s, 12, false); };
    case ShellIcon::chevronRight:
        return [](QPainterPath &s, QPainterPath &) { chevron(s, 12, true); };
    case ShellIcon::person:
        return [](QPainterPath &s, QPainterPath &) { person(s, 12, 4, 1.0); };
    case ShellIcon::refresh:
        return [](QPainterPath &s, QPainterPath &) {
            s.arcMoveTo(QRectF(5, 5, 14, 14), 60);
            s.arcTo(QRectF(5, 5, 14, 14), 60, 300);
            poly(s, {{15, 3.5}, {15.6, 6.4}, {12.6, 7.3}});
        };
    case ShellIcon::logout:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{13, 4.5}, {6, 4.5}, {6, 19.5}, {13, 19.5}});
            line(s, 10.5, 12, 20, 12);
            poly(s, {{16.5, 8.5}, {20, 12}, {16.5, 15.5}});
        };
    case ShellIcon::storefront:
        return [](QPainterPath &s, QPainterPath &) { storefront(s); };
    case ShellIcon::group:
        return [](QPainterPath &s, QPainterPath &) {
            person(s, 9, 5, 0.85);
            s.moveTo(15, 5.3);
            s.arcTo(QRectF(13, 5.3, 6.8, 6.8), 90, -180);
            s.moveTo(17, 14);
            s.cubicTo(19.5, 14.5, 21, 16, 21, 18.6);
        };
    case ShellIcon::add:
        return [](QPainterPath &s, QPainterPath &) {
            line(s, 12, 5, 12, 19);
            line(s, 5, 12, 19, 12);
        };
    case ShellIcon::check:
        return [](QPainterPath &s, QPainterPath &) { poly(s, {{5, 12.5}, {10, 17.5}, {19, 7}}); };
    case ShellIcon::addBusiness:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{3.5, 9}, {5, 4.5}, {16, 4.5}, {17.5, 9}});
            line(s, 3.5, 9, 17.5, 9);
            poly(s, {{4.5, 9}, {4.5, 19.5}, {12.5, 19.5}});
            line(s, 16.5, 9, 16.5, 12);
            line(s, 18.5, 14, 18.5, 21);
            line(s, 15, 17.5, 22, 17.5);
        };
    case ShellIcon::route:
        return [](QPainterPath &s, QPainterPath &) {
            circle(s, 6, 18, 2.2);
            circle(s, 18, 6, 2.2);
            s.moveTo(8.2, 18);
            s.lineTo(15, 18);
            s.cubicTo(18.5, 18, 18.5, 12, 15, 12);
            s.lineTo(9, 12);
            s.cubicTo(5.5, 12, 5.5, 6, 9, 6);
            s.lineTo(15.8, 6);
        };
    case ShellIcon::layers:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{12, 4}, {20.5, 8.5}, {12, 13}, {3.5, 8.5}}, true);
            poly(s, {{3.5, 12.5}, {12, 17}, {20.5, 12.5}});
            poly(s, {{3.5, 16}, {12, 20.5}, {20.5, 16}});
        };
    case ShellIcon::cloud:
        return [](QPainterPath &s, QPainterPath &) {
            s.moveTo(7, 18.5);
            s.cubicTo(3.5, 18.5, 3, 13.5, 6.5, 12.8);
            s.cubicTo(6.8, 8.5, 12.5, 7, 14.6, 10.3);
            s.cubicTo(18, 9.5, 20.8, 12.5, 19.8, 15.5);
            s.cubicTo(19.3, 17.5, 18, 18.5, 16.5, 18.5);
            s.closeSubpath();
        };
    case ShellIcon::tab:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 3.5, 5, 17, 14, 2);
            poly(s, {{3.5, 9.5}, {11, 9.5}, {11, 5}});
        };
    case ShellIcon::info:
        return [](QPainterPath &s, QPainterPath &f) {
            circle(s, 12, 12, 9);
            line(s, 12, 11, 12, 16.5);
            circle(f, 12, 7.8, 1.15);
        };
    case ShellIcon::keyboardReturn:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{19, 5.5}, {19, 14}, {5.5, 14}});
            poly(s, {{9.5, 10}, {5.5, 14}, {9.5, 18}});
        };
    case ShellIcon::swap:
        return [](QPainterPath &s, QPainterPath &) {
            line(s, 4.5, 8.5, 19, 8.5);
            poly(s, {{15.5, 5}, {19, 8.5}, {15.5, 12}});
            line(s, 19.5, 15.5, 5, 15.5);
            poly(s, {{8.5, 12}, {5, 15.5}, {8.5, 19}});
        };
    case ShellIcon::systemUpdate:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 6.5, 2.5, 11, 19, 2);
            line(s, 12, 7, 12, 14.5);
            poly(s, {{9, 11.8}, {12, 14.8}, {15, 11.8}});
        };
    case ShellIcon::arrowForward:
        return [](QPainterPath &s, QPainterPath &) {
            line(s, 4.5, 12, 19, 12);
            poly(s, {{13, 6}, {19, 12}, {13, 18}});
        };
    }
    return {};
}

Shapes navShapes(NavIcon icon)
{
    switch (icon) {
    case NavIcon::Dashboard:
    case NavIcon::DashboardFilled:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 4, 4, 7, 9, 1.5);
            rrect(s, 13, 4, 7, 5, 1.5);
            rrect(s, 13, 11, 7, 9, 1.5);
            rrect(s, 4, 15, 7, 5, 1.5);
        };
    case NavIcon::Forum:
    case NavIcon::ForumFilled:
        return [](QPainterPath &s, QPainterPath &) {
            bubble(s, 3.5, 4, 12, 8.5);
            s.moveTo(18, 8);
            s.lineTo(20.5, 8);
            s.lineTo(20.5, 19.5);
            s.lineTo(17.5, 17);
            s.lineTo(9, 17);
            s.lineTo(9, 15);
        };
    case NavIcon::People:
    case NavIcon::PeopleFilled:
    case NavIcon::Groups:
        return shellShapes(ShellIcon::group);
    case NavIcon::EventNote:
    case NavIcon::EventNoteFilled:
        return [](QPainterPath &s, QPainterPath &) {
            calendarFrame(s);
            line(s, 7.5, 13.5, 16.5, 13.5);
            line(s, 7.5, 16.5, 13, 16.5);
        };
    case NavIcon::Badge:
    case NavIcon::BadgeFilled:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 3.5, 7, 17, 13, 2);
            rrect(s, 9.5, 3.5, 5, 5, 1);
            circle(s, 9, 13, 1.8);
            line(s, 13.5, 12, 17, 12);
            line(s, 13.5, 15.5, 16, 15.5);
        };
    case NavIcon::Stars:
    case NavIcon::StarsFilled:
        return [](QPainterPath &, QPainterPath &f) {
            astroid(f, 10.5, 13, 8);
            astroid(f, 18.5, 5.5, 3.2);
        };
    case NavIcon::Chat:
    case NavIcon::ChatFilled:
    case NavIcon::Quickreply:
        return [](QPainterPath &s, QPainterPath &) {
            bubble(s, 3.5, 4.5, 17, 12);
            line(s, 7.5, 9, 16.5, 9);
            line(s, 7.5, 12.5, 13, 12.5);
        };
    case NavIcon::Settings:
    case NavIcon::SettingsFilled:
    case NavIcon::Tune:
        return [](QPainterPath &s, QPainterPath &) { gear(s); };
    case NavIcon::BarChart:
        return [](QPainterPath &s, QPainterPath &) {
            line(s, 6, 19, 6, 12);
            line(s, 12, 19, 12, 5);
            line(s, 18, 19, 18, 9);
        };
    case NavIcon::Bolt:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{13.5, 3}, {6, 13.5}, {11.5, 13.5}, {10.5, 21}, {18, 10.5}, {12.5, 10.5}}, true);
        };
    case NavIcon::ContactCard:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 3.5, 5, 17, 14, 2);
            circle(s, 9, 10.5, 2);
            s.moveTo(5.8, 16);
            s.cubicTo(6.5, 13.5, 11.5, 13.5, 12.2, 16);
            line(s, 14.5, 10, 17.5, 10);
            line(s, 14.5, 13.5, 17.5, 13.5);
        };
    case NavIcon::Campaign:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{4, 9.5}, {9, 9.5}, {16, 5}, {16, 19}, {9, 14.5}, {4, 14.5}}, true);
            line(s, 19, 10, 19, 14);
            line(s, 7, 14.5, 8.5, 19.5);
        };
    case NavIcon::CalendarMonth:
        return [](QPainterPath &s, QPainterPath &f) {
            calendarFrame(s);
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 3; ++c)
                    circle(f, 8 + 4 * c, 13.5 + 3.5 * r, 1);
        };
    case NavIcon::ViewList:
        return [](QPainterPath &s, QPainterPath &f) {
            for (int i = 0; i < 3; ++i) {
                circle(f, 5.5, 7 + 5 * i, 1.2);
                line(s, 9, 7 + 5 * i, 19.5, 7 + 5 * i);
            }
        };
    case NavIcon::Hourglass:
        return [](QPainterPath &s, QPainterPath &) {
            line(s, 6, 3.5, 18, 3.5);
            line(s, 6, 20.5, 18, 20.5);
            poly(s, {{7.5, 3.5}, {7.5, 7}, {12, 12}, {16.5, 7}, {16.5, 3.5}});
            poly(s, {{7.5, 20.5}, {7.5, 17}, {12, 12}, {16.5, 17}, {16.5, 20.5}});
        };
    case NavIcon::PriceTag:
        return [](QPainterPath &s, QPainterPath &f) {
            poly(s, {{4, 4}, {11.5, 4}, {20, 12.5}, {12.5, 20}, {4, 11.5}}, true);
            circle(f, 8, 8, 1.4);
        };
    case NavIcon::AddBox:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 4, 4, 16, 16, 2.5);
            line(s, 12, 8, 12, 16);
            line(s, 8, 12, 16, 12);
        };
    case NavIcon::Schedule:
        return [](QPainterPath &s, QPainterPath &) {
            circle(s, 12, 12, 8.5);
            poly(s, {{12, 7}, {12, 12}, {15.5, 14}});
        };
    case NavIcon::Rule:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{4, 8}, {6, 10}, {9.5, 6}});
            line(s, 12, 8, 20, 8);
            poly(s, {{4, 15}, {6, 17}, {9.5, 13}});
            line(s, 12, 15, 20, 15);
        };
    case NavIcon::Assignment:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 5, 5, 14, 16, 2);
            rrect(s, 9, 3, 6, 4, 1);
            line(s, 8.5, 11, 15.5, 11);
            line(s, 8.5, 14.5, 15.5, 14.5);
            line(s, 8.5, 18, 12.5, 18);
        };
    case NavIcon::NotificationsActive:
    case NavIcon::Notifications:
        return [](QPainterPath &s, QPainterPath &) {
            s.moveTo(6, 17);
            s.lineTo(6, 11);
            s.cubicTo(6, 7.5, 8.7, 5, 12, 5);
            s.cubicTo(15.3, 5, 18, 7.5, 18, 11);
            s.lineTo(18, 17);
            line(s, 4.5, 17, 19.5, 17);
            line(s, 10.5, 20, 13.5, 20);
        };
    case NavIcon::MenuBook:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{12, 7}, {12, 20}});
            poly(s, {{12, 7}, {8, 5}, {3.5, 5}, {3.5, 18}, {8, 18}, {12, 20}});
            poly(s, {{12, 7}, {16, 5}, {20.5, 5}, {20.5, 18}, {16, 18}, {12, 20}});
        };
    case NavIcon::HelpQuestion:
        return [](QPainterPath &s, QPainterPath &f) {
            circle(s, 12, 12, 9);
            s.moveTo(9.6, 9.6);
            s.cubicTo(9.6, 6.6, 14.4, 6.6, 14.4, 9.6);
            s.cubicTo(14.4, 11.6, 12, 11.6, 12, 13.8);
            circle(f, 12, 17, 1.15);
        };
    case NavIcon::EditNote:
        return [](QPainterPath &s, QPainterPath &) {
            line(s, 4, 7, 14, 7);
            line(s, 4, 11, 11, 11);
            line(s, 4, 15, 8, 15);
            poly(s, {{11, 20}, {11, 17.5}, {17.5, 11}, {20, 13.5}, {13.5, 20}}, true);
        };
    case NavIcon::Science:
        return [](QPainterPath &s, QPainterPath &) {
            poly(s, {{9.5, 3.5}, {9.5, 9.5}, {4.5, 19}, {4.8, 20.2}, {19.2, 20.2}, {19.5, 19}, {14.5, 9.5}, {14.5, 3.5}});
            line(s, 8, 3.5, 16, 3.5);
            line(s, 7, 15, 17, 15);
        };
    case NavIcon::GridView:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 4, 4, 7, 7, 1.5);
            rrect(s, 13, 4, 7, 7, 1.5);
            rrect(s, 4, 13, 7, 7, 1.5);
            rrect(s, 13, 13, 7, 7, 1.5);
        };
    case NavIcon::Link:
        return [](QPainterPath &s, QPainterPath &) {
            rrect(s, 2.5, 8.5, 10.5, 7, 3.5);
            rrect(s, 11, 8.5, 10.5, 7, 3.5);
        };
    case NavIcon::Storefront:
        return [](QPainterPath &s, QPainterPath &) { storefront(s); };
    case NavIcon::Block:
        return [](QPainterPath &s, QPainterPath &) {
            circle(s, 12, 12, 8.5);
            line(s, 6, 6, 18, 18);
        };
    case NavIcon::ManageAccounts:
        return [](QPainterPath &s, QPainterPath &) {
            person(s, 10, 4, 0.9);
            circle(s, 18, 17, 2.4);
        };
    case NavIcon::Webhook:
        return [](QPainterPath &s, QPainterPath &) {
            circle(s, 12, 6.5, 2.5);
            circle(s, 6, 17, 2.5);
            circle(s, 18, 17, 2.5);
            line(s, 10.8, 8.7, 7.3, 14.8);
            line(s, 13.2, 8.7, 16.7, 14.8);
            line(s, 8.5, 17, 15.5, 17);
        };
    case NavIcon::Backup:
        return [](QPainterPath &s, QPainterPath &) {
            s.addPath([] {
                QPainterPath c, f;
                shellShapes(ShellIcon::cloud)(c, f);
                return c;
            }());
            line(s, 12, 17.5, 12, 12);
            poly(s, {{9.8, 14}, {12, 11.8}, {14.2, 14}});
        };
    case NavIcon::Cloud:
        return shellShapes(ShellIcon::cloud);
    case NavIcon::Today:
    case NavIcon::TodayFilled:
        return [](QPainterPath &s, QPainterPath &) {
            calendarFrame(s);
            rrect(s, 7.5, 13, 4, 4, 1);
        };
    case NavIcon::Person:
    case NavIcon::PersonFilled:
        return shellShapes(ShellIcon::person);
    }
    return {};
}

// The filled variants of the group and tab icons draw their outline with a fill.
bool isFilledVariant(NavIcon icon)
{
    switch (icon) {
    case NavIcon::DashboardFilled:
    case NavIcon::ForumFilled:
    case NavIcon::PeopleFilled:
    case NavIcon::EventNoteFilled:
    case NavIcon::BadgeFilled:
    case NavIcon::StarsFilled:
    case NavIcon::ChatFilled:
    case NavIcon::SettingsFilled:
    case NavIcon::TodayFilled:
    case NavIcon::PersonFilled:
        return true;
    default:
        return false;
    }
}

class ShapeIconEngine final : public QIconEngine {
public:
    ShapeIconEngine(Shapes shapes, bool filled, std::optional<QColor> color, std::function<QColor()> colorFn = {})
        : m_shapes(std::move(shapes)), m_filled(filled), m_color(color), m_colorFn(std::move(colorFn))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const ColorScheme &scheme = currentScheme();
        QColor c = m_colorFn ? m_colorFn() : m_color.value_or(scheme.onSurfaceVariant);
        if (mode == QIcon::Disabled)
            c = withAlpha(scheme.onSurface, 0.38);
        QPainterPath s, f;
        if (m_shapes)
            m_shapes(s, f);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.center().x() + 0.5 - side / 2, rect.center().y() + 0.5 - side / 2);
        painter->scale(side / 24.0, side / 24.0);
        if (m_filled) {
            QColor soft = c;
            soft.setAlphaF(c.alphaF() * 0.35);
            painter->setPen(Qt::NoPen);
            painter->setBrush(soft);
            QPainterPath filledOutline = s;
            filledOutline.setFillRule(Qt::WindingFill);
            painter->drawPath(filledOutline);
        }
        painter->setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(s);
        painter->setPen(Qt::NoPen);
        painter->setBrush(c);
        painter->drawPath(f);
        painter->restore();
    }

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
    QIconEngine *clone() const override { return new ShapeIconEngine(m_shapes, m_filled, m_color, m_colorFn); }
    QString key() const override { return QStringLiteral("tovalia-shell"); }

private:
    Shapes m_shapes;
    bool m_filled;
    std::optional<QColor> m_color;
    std::function<QColor()> m_colorFn;
};

} // namespace

QIcon shellIcon(ShellIcon icon, std::optional<QColor> color)
{
    return QIcon(new ShapeIconEngine(shellShapes(icon), false, color));
}

QIcon shellIcon(ShellIcon icon, std::function<QColor()> color)
{
    return QIcon(new ShapeIconEngine(shellShapes(icon), false, std::nullopt, std::move(color)));
}

QIcon navIcon(NavIcon icon, std::optional<QColor> color)
{
    return QIcon(new ShapeIconEngine(navShapes(icon), isFilledVariant(icon), color));
}

} // namespace tovalia
