/*
 * Builds the phone pages' shared widgets, some by arranging kit texts and buttons in layouts,
 * others by painting themselves. The titles and the note keep their strings in their text widgets
 * and read them back from there, so there is no second copy to keep in step. Painted widgets take
 * their colours from the current theme on each paint. The card and the tone button draw their own
 * hover, press and focus states, layer by layer.
 */
#include "widgets/common/mobile_blocks.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

namespace {
// Takes the theme as an argument so that it can serve both as a text's colour function and as a
// direct lookup while painting the icon.
QColor muted(const AppTheme &t) { return t.scheme.onSurfaceVariant; }
} // namespace

// ---- MobileCard ------------------------------------------------------------------------------

MobileCard::MobileCard(QWidget *child, const QMargins &padding, QWidget *parent) : KitPressable(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Needs the layout created above, because `setChild` adds the child through `layout()`.
    setChild(child);
    // Connected once. The handler reads `m_action` at the time of the click, so `setTapAction` can
    // swap or clear the action without reconnecting; the check matters because calling an empty
    // std::function throws.
    connect(this, &KitPressable::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void MobileCard::setChild(QWidget *child)
{
    // Without this check, setting the current child again would delete it and then add the dead
    // pointer to the layout.
    if (m_child == child)
        return;
    // Destroying a widget also takes it out of its layout, so no separate removal is needed.
    if (m_child)
        delete m_child;
    m_child = child;
    // Adding to the layout makes the card the child's parent, which is how ownership passes. The
    // cast holds as long as the constructor installs a QVBoxLayout.
    if (child)
        static_cast<QVBoxLayout *>(layout())->addWidget(child);
}

QMargins MobileCard::padding() const { return layout()->contentsMargins(); }

void MobileCard::setPadding(const QMargins &padding) { layout()->setContentsMargins(padding); }

void MobileCard::setTapAction(std::function<void()> action)
{
    // Stored first, since the lines below derive the clickable state and the accessible role from
    // it: a button with an action, a plain grouping without. The accessible name is passed back
    // unchanged.
    m_action = std::move(action);
    setClickable(bool(m_action));
    setKitAccessible(this, m_action ? QAccessible::Button : QAccessible::Grouping, accessibleName());
}

void MobileCard::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the 1-wide border covers whole pixels: on a card 100 wide the line runs
    // at 0.5 and 99.5 and is not cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(shape, t.scheme.surface);
    // Press is tested first because a pressed card is usually hovered as well. The tint lies over
    // the surface and under the border drawn next.
    if (isPressed())
        p.fillPath(shape, t.highlightColor());
    else if (isHovered())
        p.fillPath(shape, t.hoverColor());
    p.setPen(QPen(withAlphaFactor(t.tokens.border, 0.6), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    if (hasVisibleFocus()) {
        p.setPen(QPen(t.tokens.focusRing, 2));
        // The radius shrinks by the same 1 as the box, which keeps the ring's corners parallel to
        // the card's.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
}

// ---- MobilePageTitle -------------------------------------------------------------------------

MobilePageTitle::MobilePageTitle(const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title = new KitText(title, TextStyle{28, 700, 0, 1.2}, this);
    m_title->setMaxLines(1);
    m_title->setAccessibleName(title);
    m_subtitle = new KitText(subtitle, TextStyle{13, 400, 0, 1.4}, this);
    m_subtitle->setColorFn(muted);
    // A hidden widget takes no room in the layout, so without a subtitle the title is centred
    // alone against the trailing view.
    m_subtitle->setVisible(!subtitle.isEmpty());
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    // The column has the row's only stretch, which pushes the trailing view to the right end.
    row->addLayout(column, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void MobilePageTitle::setTitle(const QString &title)
{
    m_title->setText(title);
    // The accessible name is a separate copy of the title and has to change along with the text.
    m_title->setAccessibleName(title);
}

void MobilePageTitle::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString MobilePageTitle::title() const { return m_title->text(); }
QString MobilePageTitle::subtitle() const { return m_subtitle->text(); }

// ---- MobileSectionTitle ----------------------------------------------------------------------

MobileSectionTitle::MobileSectionTitle(const QString &title, const QString &actionLabel,
                                       std::function<void()> action, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title = new KitText(title, TextStyle{17, 700, 0, 1.3}, this);
    m_title->setMaxLines(1);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    // The label decides whether there is a button: an action without a label is dropped. A label
    // without an action still makes a button, which a caller can connect through `actionButton()`.
    if (!actionLabel.isEmpty()) {
        m_button = textButton(actionLabel, this);
        m_button->setAccessibleName(actionLabel);
        if (action)
            connect(m_button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
        row->addWidget(m_button, 0, Qt::AlignVCenter);
    }
}

QString MobileSectionTitle::title() const { return m_title->text(); }

// ---- MobileDesktopNote -----------------------------------------------------------------------

MobileDesktopIcon::MobileDesktopIcon(int size, QWidget *parent) : QWidget(parent)
{
    setFixedSize(size, size);
    // Lets clicks on the icon reach the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MobileDesktopIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintLineIcon(p, Icon::desktop, QRectF(rect()), muted(currentTheme()));
}

MobileDesktopNote::MobileDesktopNote(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Equal stretches at both ends keep the icon and text together in the middle.
    row->addStretch(1);
    row->addWidget(new MobileDesktopIcon(16, this), 0, Qt::AlignVCenter);
    m_text = new KitText(text, TextStyle{13, 400, 0, 1.4}, this);
    m_text->setColorFn(muted);
    m_text->setTextAlignment(Qt::AlignCenter);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

QString MobileDesktopNote::text() const { return m_text->text(); }

// ---- MobileToneButton ------------------------------------------------------------------------

MobileToneButton::MobileToneButton(const QString &text, Tone tone, QWidget *parent) : QPushButton(text, parent), m_tone(tone)
{
    setCursor(Qt::PointingHandCursor);
    // Asks for a repaint when the pointer enters or leaves; `paintEvent` reads `underMouse()` and
    // would otherwise show a stale hover state.
    setAttribute(Qt::WA_Hover);
    // Set on the widget because `sizeHint` measures with this same font; the destructive tone is
    // heavier and so a little wider.
    setFont(appFont(TextStyle{14, tone == Tone::destructive ? 600 : 500, 0, 1.2}));
    setAccessibleName(text);
}

QSize MobileToneButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // 16 on each side of the text: a text 60 wide asks for 92 by 40.
    return {fm.horizontalAdvance(text()) + 32, 40};
}

void MobileToneButton::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool enabled = isEnabled();
    QColor fg;
    if (m_tone == Tone::destructive) {
        p.setPen(Qt::NoPen);
        p.setBrush(enabled ? t.scheme.error : withAlpha(t.scheme.onSurface, 0.08));
        p.drawRoundedRect(r, 10, 10);
        fg = enabled ? t.scheme.onError : withAlpha(t.scheme.onSurface, 0.38);
        // The tint uses the text's own colour over the fill, stronger when pressed than when
        // hovered. A disabled button gets none.
        if (enabled && (isDown() || underMouse())) {
            p.setBrush(withAlpha(t.scheme.onError, isDown() ? 0.12 : 0.07));
            p.drawRoundedRect(r, 10, 10);
        }
    } else {
        // This tone has no fill at rest, so whatever lies behind the button shows through.
        fg = enabled ? t.scheme.onSurfaceVariant : withAlpha(t.scheme.onSurface, 0.38);
        if (enabled && (isDown() || underMouse())) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(t.scheme.onSurfaceVariant, isDown() ? 0.12 : 0.07));
            p.drawRoundedRect(r, 10, 10);
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(t.tokens.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 9, 9);
    }
    // The branches above may leave no pen or the focus ring's pen, and text is drawn with the pen,
    // so it is set last.
    p.setPen(fg);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tovalia

#include "moc_mobile_blocks.cpp"
