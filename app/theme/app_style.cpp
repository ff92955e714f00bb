/*
 * Paints the console's controls from the colours in `m_theme` and hands whatever it does not take
 * on to Fusion through QProxyStyle. Qt polishes a widget first, then asks for metrics, sizes and
 * sub-control rectangles, and later calls the draw methods with an option describing the widget's
 * state. The theme is read afresh in those draw calls, so a theme set on the style shows at the
 * next repaint. Geometry and painting share numbers: the scroll bar and the drop-down are drawn
 * from the same rectangles that serve mouse hits, and a push button's kind decides both its
 * padding and its colours.
 */
#include "theme/app_style.h"


#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

namespace tovalia {

namespace {

// The size, bevel and label code of a push button pick the kind in the same way, the Flat feature
// first and then kindOf(). Keep the three in step, or a button gets the padding of one kind and
// the colours of another.
enum class ButtonKind { filled, tonal, outlined, text };

// `icon` at `size` in one colour (its alpha is the mask), the same in every mode.
QIcon tintedIcon(const QIcon &icon, const QSize &size, qreal dpr, const QColor &color)
{
    // The pixmap is asked for at the device's pixel ratio, so a 20 px icon on a ratio of 2 can
    // come back as 40 by 40 real pixels and stay sharp.
    QPixmap pixmap = icon.pixmap(size, dpr);
    // A painter cannot open on a null pixmap, so an icon with nothing to render goes back
    // untinted.
    if (pixmap.isNull())
        return icon;
    QPainter p(&pixmap);
    // SourceIn keeps the pixmap's alpha and replaces its colour. The two alphas multiply, so a
    // disabled label colour at 0.38 fades the icon by the same amount as the text.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // pixmap.size() counts real pixels while the painter works in logical ones, so at a ratio
    // above 1 the rectangle overshoots and is clipped; the whole icon is still covered.
    p.fillRect(QRect(QPoint(0, 0), pixmap.size()), color);
    // Painting has to end before the pixmap is shared with the icon.
    p.end();
    QIcon out;
    // The same pixmap serves Normal, Disabled and Active, which stops Qt from deriving a greyed
    // version of its own. The colour passed in already reflects the enabled state.
    out.addPixmap(pixmap, QIcon::Normal);
    out.addPixmap(pixmap, QIcon::Disabled);
    out.addPixmap(pixmap, QIcon::Active);
    return out;
}

// The property is read again at each call, so a changed kind needs no cache to be cleared. No
// widget, an unset property or an unknown word gives the outlined kind.
ButtonKind kindOf(const QWidget *w)
{
    if (!w)
        return ButtonKind::outlined;
    const QByteArray kind = w->property(kButtonKindProperty).toByteArray();
    if (kind == "filled")
        return ButtonKind::filled;
    if (kind == "text")
        return ButtonKind::text;
    if (kind == "tonal")
        return ButtonKind::tonal;
    return ButtonKind::outlined;
}

// The overlay rule of most controls: pressed 0.12, hovered 0.07, focused 0.10.
QColor overlay(const QColor &base, QStyle::State state)
{
    // Order decides when several states hold. A pressed button usually has the mouse over it too,
    // so pressed is tested before hovered, and a hovered button with focus gets 0.07, not 0.10.
    // The transparent result makes fillRounded() draw nothing.
    if (!(state & QStyle::State_Enabled))
        return Qt::transparent;
    if (state & QStyle::State_Sunken)
        return withAlpha(base, 0.12);
    if (state & QStyle::State_MouseOver)
        return withAlpha(base, 0.07);
    if ((state & QStyle::State_HasFocus) && (state & QStyle::State_KeyboardFocusChange))
        return withAlpha(base, 0.10);
    return Qt::transparent;
}

// Focus counts here if the keyboard is in use for moving it, so a plain mouse click does not leave
// a ring around a button.
bool keyboardFocus(QStyle::State state)
{
    return (state & QStyle::State_HasFocus) && (state & QStyle::State_KeyboardFocusChange);
}

// Pen and brush are left changed afterwards, so callers that go on painting set their own or wrap
// the call in save() and restore().
void fillRounded(QPainter *p, const QRectF &r, qreal radius, const QColor &c)
{
    if (c.alpha() == 0)
        return;
    p->setPen(Qt::NoPen);
    p->setBrush(c);
    p->drawRoundedRect(r, radius, radius);
}

void strokeRounded(QPainter *p, const QRectF &r, qreal radius, const QColor &c, qreal width)
{
    // The width test matters because Qt draws a pen of width 0 as a one-pixel line, not as
    // nothing.
    if (c.alpha() == 0 || width <= 0)
        return;
    // A pen is centred on its path, so the path moves in by half the width to keep the stroke
    // within `r`. With width 2 and radius 10 the path is inset by 1 at radius 9, and its outer
    // edge falls on the edge of a fill of radius 10.
    const qreal h = width / 2;
    p->setPen(QPen(c, width));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(r.adjusted(h, h, -h, -h), radius - h, radius - h);
}

} // namespace

// QProxyStyle takes ownership of the Fusion style made here. The theme is copied, so a later
// change has to come in through setTheme().
AppStyle::AppStyle(const AppTheme &theme, std::function<void(const QPalette &)> systemPalette)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_systemPaletteHook(std::move(systemPalette)),
      m_theme(theme)
{
}

// The band starts fully left of the track and ends fully right of it, so the jump back at the end
// of a cycle is not seen. For a track from 0 to 200 the band is 60 wide: its left edge is at -60
// at the start, at 70 after 700 ms and close to 200 at the end.
QRectF AppStyle::busyBand(const QRectF &track)
{
    // The static clock starts at the first call and is not reset, which keeps several busy bars in
    // phase.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    constexpr qint64 kCycleMs = 1400;
    const qreal phase = qreal(clock.elapsed() % kCycleMs) / kCycleMs;
    const qreal w = track.width() * 0.3;
    return {track.left() - w + phase * (track.width() + w), track.top(), w, track.height()};
}

void AppStyle::polish(QPalette &palette)
{
    // Keep the platform's palette before it is overwritten below; lastSystemPalette() returns this
    // copy.
    m_systemPalette = palette;
    // The hook runs before the theme's palette is read, so if it sets another theme on this style,
    // the palette handed back to Qt is already the new one. After detach() it is empty and
    // skipped.
    if (m_systemPaletteHook)
        m_systemPaletteHook(palette);
    palette = m_theme.palette();
}

void AppStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // WA_Hover makes Qt repaint these widgets when the mouse enters or leaves. Without it the
    // hover tints and the wider scroll thumb could appear late or stay behind.
    if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QScrollBar *>(widget) ||
        qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget))
        widget->setAttribute(Qt::WA_Hover);
    // Margins are set only while they are still null, so a field with its own margins keeps them
    // and polishing it a second time changes nothing.
    if (auto *edit = qobject_cast<QLineEdit *>(widget); edit && edit->textMargins().isNull())
        edit->setTextMargins(12, 0, 12, 0);
    // A framed multi-line field wears the one-line field's rounded panel: its frame draws the
    // ground, so the viewport's square one must not cover the corners.
    if (auto *area = qobject_cast<QPlainTextEdit *>(widget); area && area->frameShape() == QFrame::StyledPanel) {
        area->setAttribute(Qt::WA_Hover);
        area->viewport()->setAutoFillBackground(false);
    }
}

void AppStyle::unpolish(QWidget *widget) { QProxyStyle::unpolish(widget); }

// A case that returns has drawn the element completely; one that breaks leaves it to Fusion. The
// breaks come before any save(), so Fusion receives the painter as it came in. The cases that
// change pen, brush or hints restore them, as the widget goes on using the same painter.
void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    const ColorScheme &s = m_theme.scheme;
    const AppTokens &k = m_theme.tokens;
    const bool enabled = option->state & State_Enabled;
    const QRectF r = QRectF(option->rect);
    switch (element) {
    case PE_FrameFocusRect:
        // An icon button's outline is drawn around it here (Qt asks for it 3 px inside the button);
        // other buttons draw their own.
        if (qobject_cast<const QToolButton *>(widget) && keyboardFocus(option->state)) {
            // With Qt's rectangle 3 px inside the button, growing it by 2 puts the ring's outer
            // edge 1 px within the button, where the widget's bounds do not cut it off.
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            strokeRounded(painter, r.adjusted(-2, -2, 2, 2), 9, k.focusRing, 2);
            painter->restore();
            return;
        }
        if (qobject_cast<const QAbstractButton *>(widget))
            return;
        break;
    case PE_PanelButtonTool: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor fill = overlay(s.onSurface, option->state);
        // A checked button keeps the pressed tint in any state, even disabled or merely hovered,
        // where overlay() would give less or nothing.
        if (option->state & (State_On | State_Sunken))
            fill = withAlpha(s.onSurface, 0.12);
        fillRounded(painter, r, 10, fill);
        painter->restore();
        return;
    }
    case PE_Frame:
        // Frames of other widgets go to Fusion; a plain text area goes on into the line edit's
        // panel.
        if (!qobject_cast<const QPlainTextEdit *>(widget))
            break;
        [[fallthrough]];
    case PE_PanelLineEdit: {
        // The editor inside a drop-down gets no panel of its own here, because the drop-down
        // already draws the field around it.
        if (widget && widget->parentWidget() && qobject_cast<const QComboBox *>(widget->parentWidget()))
            break;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        fillRounded(painter, r, 10, s.isDark ? QColor::fromRgba(0xFF121714) : s.surface);
        const bool focused = option->state & State_HasFocus;
        const bool error = widget && widget->property(kInputErrorProperty).toBool();
        QColor line = k.borderStrong;
        qreal width = 1;
        // Disabled comes before error and error before focus. A focused field in error keeps the
        // error colour and shows its focus by the 2 px width alone.
        if (!enabled) {
            line = k.border;
        } else if (error) {
            line = s.error;
            width = focused ? 2 : 1;
        } else if (focused) {
            line = s.primary;
            width = 2;
        }
        strokeRounded(painter, r, 10, line, width);
        painter->restore();
        return;
    }
    case PE_FrameLineEdit:
        return; // drawn with the panel
    case PE_PanelMenu:
    case PE_FrameMenu: {
        painter->save();
        painter->fillRect(option->rect, k.popover);
        painter->setPen(k.border);
        // A one-pixel pen covers one pixel more than the rectangle's width and height, so both
        // shrink by 1. Without antialiasing the line stays crisp at the edge.
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->restore();
        return;
    }
    case PE_PanelTipLabel: {
        // The colour comes from the option's palette, not from `m_theme`, so a tooltip that
        // carries its own palette keeps it.
        painter->fillRect(option->rect, option->palette.color(QPalette::ToolTipBase));
        return;
    }
    case PE_IndicatorCheckBox: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The 18 px indicator from pixelMetric() leaves a 16 px box after this inset.
        const QRectF box = r.adjusted(1, 1, -1, -1);
        // Checked and partly checked share the filled box; the mark tells them apart, a dash for
        // partly checked and a tick for checked.
        const bool on = option->state & (State_On | State_NoChange);
        if (on) {
            fillRounded(painter, box, 5, enabled ? s.primary : withAlpha(s.onSurface, 0.38));
            QPen pen(enabled ? s.onPrimary : s.surface, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(pen);
            if (option->state & State_NoChange) {
                painter->drawLine(QPointF(box.left() + 4, box.center().y()), QPointF(box.right() - 4, box.center().y()));
            } else {
                // The points are fractions of the box, so the tick scales with it. In a 16 px box
                // it runs from (3.84, 8.32) through (6.72, 11.2) to (12.16, 5.12), counted from
                // the top left corner.
                QPainterPath tick;
                tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
                tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.70);
                tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
                painter->drawPath(tick);
            }
        } else {
            strokeRounded(painter, box, 5, enabled ? s.outline : k.border, 1.5);
        }
        // The ring reaches from 1 px outside the indicator to 1 px inside it, which is just where
        // the box begins.
        if (keyboardFocus(option->state))
            strokeRounded(painter, r.adjusted(-1, -1, 1, 1), 6, k.focusRing, 2);
        painter->restore();
        return;
    }
    case PE_IndicatorRadioButton: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // In an 18 px indicator the ring is 14 px across its outer edge, and the dot is 0.45 of
        // that, 6.3 px. The room left outside lets the focus circle stand clear of the ring.
        const QRectF ring = r.adjusted(2, 2, -2, -2);
        const bool on = option->state & State_On;
        const QColor c = !enabled ? withAlpha(s.onSurface, 0.38) : on ? s.primary : s.outline;
        painter->setPen(QPen(c, 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(ring.adjusted(1, 1, -1, -1));
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(c);
            const qreal d = ring.width() * 0.45;
            painter->drawEllipse(QRectF(ring.center().x() - d / 2, ring.center().y() - d / 2, d, d));
        }
        if (keyboardFocus(option->state)) {
            painter->setPen(QPen(k.focusRing, 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(r.adjusted(0, 0, 0, 0));
        }
        painter->restore();
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    const ColorScheme &s = m_theme.scheme;
    const AppTokens &k = m_theme.tokens;
    const bool enabled = option->state & State_Enabled;
    switch (element) {
    case CE_PushButtonBevel: {
        // The cast gives null when the option is of another type; Fusion then draws the bevel.
        const auto *btn = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (!btn)
            break;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(option->rect);
        const bool flat = btn->features & QStyleOptionButton::Flat;
        // A flat button counts as the text kind whatever its property says.
        const ButtonKind kind = flat ? ButtonKind::text : kindOf(widget);
        const bool focus = keyboardFocus(option->state);
        switch (kind) {
        case ButtonKind::filled:
            // The ground goes down first and the state tint is laid over it in the colour of the
            // content. On a disabled button overlay() is transparent, so the grey ground stands
            // alone.
            fillRounded(painter, r, 10, enabled ? s.primary : withAlpha(s.onSurface, 0.08));
            fillRounded(painter, r, 10, overlay(s.onPrimary, option->state));
            if (focus)
                strokeRounded(painter, r, 10, k.focusRing, 2);
            break;
        case ButtonKind::tonal:
            fillRounded(painter, r, 10, enabled ? s.secondaryContainer : withAlpha(s.onSurface, 0.08));
            fillRounded(painter, r, 10, overlay(s.onSecondaryContainer, option->state));
            if (focus)
                strokeRounded(painter, r, 10, k.focusRing, 2);
            break;
        case ButtonKind::outlined: {
            // A checked outlined button (a choice chip) takes the tonal fill and a primary outline,
            // so the chosen one stands out from its neighbours.
            const bool on = option->state & State_On;
            // In the last branch the test groups as (enabled || s.isDark), so the fixed colour is
            // used just for a disabled button in the light theme.
            if (on)
                fillRounded(painter, r, 10, enabled ? s.secondaryContainer : withAlpha(s.onSurface, 0.08));
            else
                fillRounded(painter, r, 10, enabled || s.isDark ? s.surface : QColor::fromRgba(0xFFFBFAF8));
            fillRounded(painter, r, 10, overlay(on ? s.onSecondaryContainer : s.onSurface, option->state & ~State_On));
            // One outline is drawn, the first that applies: focus, chosen, error tone, plain. A
            // chosen button with the error tone therefore gets the primary outline.
            if (focus)
                strokeRounded(painter, r, 10, k.focusRing, 2);
            else if (on && enabled)
                strokeRounded(painter, r, 10, s.primary, 1.5);
            else if (enabled && widget && widget->property("kitTone").toByteArray() == "error")
                strokeRounded(painter, r, 10, withAlpha(s.error, 0.6), 1);
            else
                strokeRounded(painter, r, 10, enabled ? k.borderStrong : k.border, 1);
            break;
        }
        case ButtonKind::text:
            // This kind has no ground of its own, so at rest nothing is painted behind the label.
            fillRounded(painter, r, 10, overlay(s.primary, option->state));
            if (focus)
                strokeRounded(painter, r, 10, k.focusRing, 2);
            break;
        }
        painter->restore();
        return;
    }
    case CE_PushButtonLabel: {
        const auto *btn = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (!btn)
            break;
        // The option is const and belongs to the caller, so the label's colours and state are
        // changed on a copy that is then passed to Fusion.
        QStyleOptionButton copy(*btn);
        const bool flat = btn->features & QStyleOptionButton::Flat;
        const ButtonKind kind = flat ? ButtonKind::text : kindOf(widget);
        // This must match the bevel's checked case, or the text colour would not belong to the
        // fill beneath it.
        const bool chosen = kind == ButtonKind::outlined && (btn->state & State_On);
        QColor text = kind == ButtonKind::filled                 ? s.onPrimary
                      : kind == ButtonKind::tonal || chosen      ? s.onSecondaryContainer
                      : kind == ButtonKind::text                 ? s.primary
                                                                 : s.onSurface;
        // A text or outlined button for a destructive action speaks in the error colour.
        if ((kind == ButtonKind::text || (kind == ButtonKind::outlined && !chosen)) && widget
            && widget->property("kitTone").toByteArray() == "error")
            text = s.error;
        // This comes last, so a disabled label is grey whatever its kind or tone.
        if (!enabled)
            text = withAlpha(s.onSurface, 0.38);
        // Without a colour group setColor() writes to all groups, so the label gets this colour in
        // the disabled and inactive groups as well.
        copy.palette.setColor(QPalette::ButtonText, text);
        // On a filled or tonal button the icon takes the label's colour: an icon drawn in its own
        // colour (a surface colour) would all but vanish on the fill.
        if ((kind == ButtonKind::filled || kind == ButtonKind::tonal) && !btn->icon.isNull())
            copy.icon = tintedIcon(btn->icon, btn->iconSize, painter->device()->devicePixelRatio(), text);
        copy.state &= ~State_Sunken; // no label shift
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
    }
    case CE_MenuItem: {
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (!item)
            break;
        // The row is filled before anything else because the grounds passed to Fusion below are
        // transparent.
        painter->fillRect(option->rect, k.popover);
        if (item->menuItemType == QStyleOptionMenuItem::Separator) {
            // The line stops 4 px short of both ends: a row 200 wide gets a line of 192.
            const int y = option->rect.center().y();
            painter->fillRect(QRect(option->rect.left() + 4, y, option->rect.width() - 8, 1), k.border);
            return;
        }
        QStyleOptionMenuItem copy(*item);
        if ((item->state & State_Selected) && enabled) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            // The inset of 1 px above and below leaves a gap of 2 px between the highlights of
            // neighbouring rows.
            fillRounded(painter, QRectF(option->rect).adjusted(0, 1, 0, -1), 8, withAlpha(s.onSurface, 0.07));
            painter->restore();
        }
        // With the selected flag cleared, Fusion does not paint its own highlight over the tint
        // and draws just the row's content.
        copy.state &= ~State_Selected;
        copy.palette.setColor(QPalette::Window, Qt::transparent);
        copy.palette.setColor(QPalette::Button, Qt::transparent);
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
    }
    case CE_ProgressBarGroove: {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        fillRounded(painter, QRectF(option->rect), 4, k.subtleFill);
        painter->restore();
        return;
    }
    case CE_ProgressBarContents: {
        const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
        if (!bar)
            break;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(option->rect);
        // The subtraction is done in 64 bits, as two extreme int bounds could overflow an int.
        // Equal bounds give 0, which is how a QProgressBar asks to be shown as busy.
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        if (range <= 0) {
            // Busy: a band crossing the track once per cycle. The bar's own animator asks for the
            // frames; painting never schedules anything.
            painter->setClipRect(r);
            fillRounded(painter, busyBand(r), 4, s.primary);
        } else {
            // QProgressBar reports a value below the minimum after a reset, and the clamp turns
            // that into an empty bar. From 0 to 200 a progress of 50 gives 0.25, so 75 px of a 300
            // px track.
            const qreal f = std::clamp(qreal(bar->progress - bar->minimum) / qreal(range), 0.0, 1.0);
            fillRounded(painter, QRectF(r.left(), r.top(), r.width() * f, r.height()), 4, s.primary);
        }
        painter->restore();
        return;
    }
    case CE_ProgressBarLabel:
        // No text is drawn on a progress bar, even if the widget has its text switched on.
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!bar)
            return;
        // The thumb is placed by the rectangle Qt also uses for mouse hits, so what is seen and
        // what can be grabbed move together.
        const QRect slider = subControlRect(control, option, SC_ScrollBarSlider, widget);
        // With nothing to scroll the bar is left blank; no track or arrows are painted in any
        // state.
        if (slider.isEmpty() || bar->minimum == bar->maximum)
            return;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const bool hovered = option->state & State_MouseOver;
        // Sunken alone could mean a press on the track, so the active sub-control has to be the
        // slider too.
        const bool dragged = (option->activeSubControls & SC_ScrollBarSlider) && (option->state & State_Sunken);
        const qreal thickness = hovered || dragged ? 8 : 5;
        QRectF thumb = QRectF(slider);
        // The outer edge stays 2 px from the bar's edge and the thumb grows inwards. In a bar 12
        // px wide it spans 5 to 10 at rest and 2 to 10 when hovered. The + 1 is there because
        // QRect::right() and bottom() name the last pixel inside.
        if (horizontal)
            thumb = QRectF(thumb.left(), option->rect.bottom() + 1 - 2 - thickness, thumb.width(), thickness);
        else
            thumb = QRectF(option->rect.right() + 1 - 2 - thickness, thumb.top(), thickness, thumb.height());
        const QColor c = withAlpha(m_theme.scheme.onSurface, dragged ? 0.38 : hovered ? 0.28 : 0.16);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        fillRounded(painter, thumb, std::min<qreal>(8, thickness / 2), c);
        painter->restore();
        return;
    }
    if (control == CC_ComboBox) {
        // A drop-down field looks like a text input: filled, rounded 10, outlined, with a chevron.
        const ColorScheme &s = m_theme.scheme;
        const AppTokens &k = m_theme.tokens;
        const bool enabled = option->state & State_Enabled;
        // Focus from the mouse counts as well, as it does for text inputs; buttons ask for
        // keyboardFocus().
        const bool focused = option->state & State_HasFocus;
        const QRectF r = QRectF(option->rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        fillRounded(painter, r, 10, s.isDark ? QColor::fromRgba(0xFF121714) : s.surface);
        if (!enabled)
            strokeRounded(painter, r, 10, k.border, 1);
        else if (focused)
            strokeRounded(painter, r, 10, s.primary, 2);
        else
            strokeRounded(painter, r, 10, k.borderStrong, 1);
        // The chevron is centred in the arrow area from subControlRect(), so it moves with that
        // width. The current text is not drawn here: Qt asks for it as a separate control element.
        const QRectF arrow = QRectF(subControlRect(control, option, SC_ComboBoxArrow, widget));
        const QPointF c = arrow.center();
        QPen pen(enabled ? s.onSurfaceVariant : withAlpha(s.onSurface, 0.38), 1.6, Qt::SolidLine, Qt::RoundCap,
                 Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(QPolygonF({c + QPointF(-4.5, -2), c + QPointF(0, 2.5), c + QPointF(4.5, -2)}));
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sc,
                               const QWidget *widget) const
{
    if (control == CC_ScrollBar) {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (!bar)
            return {};
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const QRect r = option->rect;
        constexpr int along = 4;
        const QRect groove = horizontal ? r.adjusted(along, 0, -along, 0) : r.adjusted(0, along, 0, -along);
        const int grooveLen = horizontal ? groove.width() : groove.height();
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        // With an empty range the slider fills the groove.
        int sliderLen = grooveLen;
        // Slider and groove stand in the ratio of one page to the whole content. A bar 300 long
        // has a groove of 292; with a range of 900 and a page of 100 the slider is 292 * 100 /
        // 1000, cut to 29.
        if (range > 0)
            sliderLen = int(qint64(grooveLen) * bar->pageStep / (range + bar->pageStep));
        // std::clamp needs its lower bound not to exceed the upper one, hence the inner min: a
        // groove of 10 gives a slider of 10, not 24.
        sliderLen = std::clamp(sliderLen, std::min(24, grooveLen), grooveLen);
        // The travel is the groove less the slider, 263 in the example above, so at the maximum
        // the slider ends exactly at the groove's end. sliderPosition follows a drag even where
        // the value waits for release.
        const int pos =
            sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, grooveLen - sliderLen, bar->upsideDown);
        // Across the bar the slider takes the full thickness, so it is easier to grab than the
        // thin thumb that is drawn.
        QRect slider = horizontal ? QRect(groove.left() + pos, r.top(), sliderLen, r.height())
                                  : QRect(r.left(), groove.top() + pos, r.width(), sliderLen);
        switch (sc) {
        case SC_ScrollBarSlider: return slider;
        case SC_ScrollBarGroove: return groove;
        case SC_ScrollBarSubPage:
            return horizontal ? QRect(groove.left(), r.top(), slider.left() - groove.left(), r.height())
                              : QRect(r.left(), groove.top(), r.width(), slider.top() - groove.top());
        case SC_ScrollBarAddPage:
            return horizontal ? QRect(slider.right() + 1, r.top(), groove.right() - slider.right(), r.height())
                              : QRect(r.left(), slider.bottom() + 1, r.width(), groove.bottom() - slider.bottom());
        // The line buttons get an empty rectangle, so there are no arrows to hit.
        default: return {};
        }
    }
    if (control == CC_ComboBox) {
        const QRect r = option->rect;
        // This width and the 14 px on the left are added back in CT_ComboBox; change them
        // together. A field 200 wide leaves 150 for the text.
        constexpr int arrowWidth = 36;
        switch (sc) {
        case SC_ComboBoxFrame: return r;
        case SC_ComboBoxArrow: return QRect(r.right() + 1 - arrowWidth, r.top(), arrowWidth, r.height());
        case SC_ComboBoxEditField: return r.adjusted(14, 2, -arrowWidth, -2);
        default: break;
        }
    }
    return QProxyStyle::subControlRect(control, option, sc, widget);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    // Room for the 8 px thumb and its 2 px margin.
    case PM_ScrollBarExtent: return 12;
    // The same 24 is the lower bound in subControlRect().
    case PM_ScrollBarSliderMin: return 24;
    case PM_MenuPanelWidth: return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin: return 5;
    case PM_ToolTipLabelFrameWidth: return 6;
    // With no shift the label and icon stay in place while a button is pressed.
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical: return 0;
    case PM_ButtonIconSize:
    case PM_ToolBarIconSize:
    case PM_SmallIconSize: return 20;
    // The insets of the check box and radio button drawing are made for this size.
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: return 18;
    // Just line edits get 2; for other widgets, or none, Fusion decides.
    case PM_DefaultFrameWidth:
        if (qobject_cast<const QLineEdit *>(widget))
            return 2;
        break;
    default: break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                 const QWidget *widget) const
{
    switch (type) {
    case CT_PushButton: {
        const auto *btn = qstyleoption_cast<const QStyleOptionButton *>(option);
        const bool flat = btn && (btn->features & QStyleOptionButton::Flat);
        const ButtonKind kind = flat ? ButtonKind::text : kindOf(widget);
        const int padH = kind == ButtonKind::text ? 12 : 16;
        const int minW = kind == ButtonKind::text ? 48 : 64;
        // A label 50 wide makes a button of 82, or 74 for the text kind. One of 10 gives 42, which
        // is raised to 64, or 34, raised to 48.
        return {std::max(minW, size.width() + 2 * padH), std::max(40, size.height() + 20)};
    }
    case CT_ToolButton: {
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        return base.expandedTo(QSize(38, 38));
    }
    // 14 on the left and 36 for the arrow, as laid out in subControlRect(). The minimum height of
    // 44 is shared with line edits, so both line up in a form row.
    case CT_ComboBox: return {size.width() + 14 + 36, std::max(44, size.height() + 12)};
    case CT_LineEdit: {
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        return {base.width(), std::max(44, base.height())};
    }
    default: break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay: return 400;
    case SH_DialogButtonBox_ButtonsHaveIcons: return 0;
    case SH_ScrollBar_ContextMenu: return 0;
    case SH_ScrollBar_MiddleClickAbsolutePosition: return 1;
    default: break;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

} // namespace tovalia

#include "moc_app_style.cpp"
