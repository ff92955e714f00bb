/*
 * Draws a row of keyboard keys as small rounded caps. Sizing, layout and painting share
 * keyCapWidth() and capFont(), so the width asked of the layout matches what is drawn. Colours are
 * read from the current theme at each paint.
 */
#include "widgets/common/kbd_hint.h"

#include "theme/theme_manager.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tovalia {

namespace {
constexpr qreal kCapPadH = 5;

QFont capFont()
{
    TextStyle s = textStyle(TextRole::labelMedium).withSize(12).withWeight(600).withLineHeight(1.0);
    return appFont(s);
}
} // namespace

KbdHint::KbdHint(const QStringList &keys, bool onDark, QWidget *parent) : QWidget(parent), m_keys(keys), m_onDark(onDark)
{
    setFont(capFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks and hovers pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(keys.join(QLatin1Char(' ')));
}

void KbdHint::setKeys(const QStringList &keys)
{
    if (keys == m_keys)
        return;
    m_keys = keys;
    setAccessibleName(keys.join(QLatin1Char(' ')));
    // The size policy is fixed, so a new width reaches the layout only through this call; update()
    // repaints even when the size stays the same.
    updateGeometry();
    update();
}

qreal keyCapWidth(const QString &key)
{
    const qreal text = QFontMetricsF(capFont()).horizontalAdvance(key);
    // Text 20.3 wide gives 30.3 with padding, rounded up to 31; short labels widen to kCapMin.
    return std::max<qreal>(KbdHint::kCapMin, std::ceil(text + 2 * kCapPadH));
}

void paintKeyCap(QPainter &p, const QRectF &rect, const QString &key, bool onDark)
{
    const AppTheme &theme = currentTheme();
    QColor fill, border, label;
    if (onDark) {
        fill = QColor(255, 255, 255, qRound(0.06 * 255));
        border = QColor(255, 255, 255, qRound(0.10 * 255));
        label = theme.tokens.sidebarTextFaint;
    } else {
        fill = theme.tokens.keyCap;
        border = theme.tokens.border;
        label = theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // The half-unit inset keeps the 1-unit border, centred on its path, inside `rect`.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), KbdHint::kRadius, KbdHint::kRadius);
    p.setFont(capFont());
    p.setPen(label);
    p.drawText(rect, Qt::AlignCenter, key);
    p.restore();
}

QList<QRectF> KbdHint::capRects() const
{
    QList<QRectF> rects;
    const qreal top = (height() - kCapMin) / 2.0;
    qreal x = 0;
    for (const QString &key : m_keys) {
        const qreal w = keyCapWidth(key);
        // Centred vertically, but pinned to the top when the widget is shorter than a cap.
        rects.append(QRectF(x, std::max<qreal>(0, top), w, kCapMin));
        x += w + kCapGap;
    }
    return rects;
}

QSize KbdHint::sizeHint() const
{
    qreal w = 0;
    for (const QString &key : m_keys)
        w += keyCapWidth(key);
    // Gaps lie only between caps; without this check an empty list would give a negative width.
    if (!m_keys.isEmpty())
        w += kCapGap * (m_keys.size() - 1);
    return QSize(int(std::ceil(w)), kCapMin);
}

void KbdHint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QList<QRectF> rects = capRects();
    // capRects() yields one rect per key in order, so `i` indexes both lists.
    for (int i = 0; i < rects.size(); ++i)
        paintKeyCap(p, rects[i], m_keys[i], m_onDark);
}

} // namespace tovalia

#include "moc_kbd_hint.cpp"
