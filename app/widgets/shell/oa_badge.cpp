/*
 * Draws a small count badge that can pulse, and a rounded square picture with a drawn mark as its
 * fallback. New numbers enter the badge through setValues, which compares them with the stored
 * ones, adjusts geometry and visibility, and starts the animation. The animation only supplies a
 * value from 0 to 1 and asks for repaints; paintEvent turns that value into a scale and a glow.
 * The size hint and the painting share bodySize, so layout and drawing agree. The avatar leaves
 * fetching to its loader and repaints when a picture has loaded.
 */
#include "widgets/shell/oa_badge.h"

#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/common/brand_mark.h"
#include "widgets/common/count_badge.h"
#include "widgets/common/picture_loader.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace tovalia {

namespace {

QFont badgeFont() { return appFont(TextStyle{12, 700, 0, 1.0}); }

// Folds one animation run into three cycles: v = 0.5 gives fmod(1.5, 1) = 0.5, the middle of the
// second cycle. std::fmod keeps the sign of its first argument, hence the correction for negative
// input.
qreal phase(qreal v)
{
    const qreal m = std::fmod(3 * v, 1.0);
    return m < 0 ? m + 1 : m;
}

} // namespace

OaBadge::OaBadge(int count, int pulse, bool compact, QWidget *parent)
    : QWidget(parent), m_count(count), m_pulse(pulse), m_compact(compact)
{
    setFont(badgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(text());
    setVisible(count >= 1);
}

QString OaBadge::text() const { return m_count >= 1 ? countBadgeText(m_count) : QString(); }

void OaBadge::setValues(int count, int pulse)
{
    // Both comparisons need the old members, so they stand before the assignments. Any difference
    // in the pulse counter counts, also a lower one.
    const bool replay = pulse != m_pulse && count > 0;
    // Despite the name this is also true when the text gets shorter or disappears; text() still
    // reads the old m_count here.
    const bool grew = (count >= 1) != (m_count >= 1) || text() != (count >= 1 ? countBadgeText(count) : QString());
    m_count = count;
    m_pulse = pulse;
    setAccessibleName(text());
    if (grew)
        updateGeometry();
    setVisible(count >= 1);
    if (replay) {
        if (!m_anim) {
            m_anim = new QVariantAnimation(this);
            m_anim->setStartValue(0.0);
            m_anim->setEndValue(1.0);
            m_anim->setDuration(kPulseMs);
            connect(m_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
            connect(m_anim, &QVariantAnimation::finished, this, qOverload<>(&QWidget::update));
        }
        // QVariantAnimation ignores start() while it runs, so it is stopped first; a second pulse
        // then begins again from 0.
        m_anim->stop();
        m_anim->start();
    }
    update();
}

bool OaBadge::isPulsing() const
{
    // The end value 1.0 already counts as rest, even if the state is still Running when it is
    // read.
    return m_anim && m_anim->state() == QAbstractAnimation::Running && m_anim->currentValue().toReal() < 1.0;
}

qreal OaBadge::pulseScale(qreal v)
{
    if (v < 0 || v >= 1)
        return 1.0;
    const qreal m = phase(v);
    // A triangle wave within each cycle: phase 0 gives 1.0, phase 0.25 gives 1.11, phase 0.5 gives
    // 1.22, then back down.
    return 1.0 + 0.22 * (1.0 - std::fabs(2 * m - 1));
}

// The glow fades while it widens: at phase 0.5 the opacity is 0.225 and the spread 3. Outside 0 to
// 1 both are 0.
qreal OaBadge::glowOpacity(qreal v) { return (v < 0 || v >= 1) ? 0.0 : 0.45 * (1.0 - phase(v)); }

qreal OaBadge::glowSpread(qreal v) { return (v < 0 || v >= 1) ? 0.0 : 6.0 * phase(v); }

QSizeF OaBadge::bodySize() const
{
    if (m_count < 1)
        return {0, 0};
    if (m_compact)
        return {kDot, kDot};
    const QFontMetricsF fm(font());
    // The minimum of 20 equals the height, so short texts give a circle. A text advance of 17.3
    // gives ceil(29.3) = 30.
    return {std::max<qreal>(20, std::ceil(fm.horizontalAdvance(text()) + 12)), 20};
}

QRectF OaBadge::bodyRect() const
{
    const QSizeF s = bodySize();
    return QRectF(QPointF((width() - s.width()) / 2.0, (height() - s.height()) / 2.0), s);
}

QSize OaBadge::sizeHint() const
{
    if (m_count < 1)
        return {0, 0};
    const QSizeF s = bodySize();
    // The room is added on both sides: the compact dot of 10 asks for 18 by 18.
    return QSize(int(std::ceil(s.width())) + 2 * kRoom, int(std::ceil(s.height())) + 2 * kRoom);
}

void OaBadge::paintEvent(QPaintEvent *)
{
    if (m_count < 1)
        return;
    const AppTokens &tokens = currentTokens();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = bodyRect();
    const qreal radius = body.height() / 2.0;
    if (isPulsing()) {
        const qreal v = m_anim->currentValue().toReal();
        const qreal s = pulseScale(v);
        BoxShadow glow{withAlpha(tokens.badge, glowOpacity(v)), QPointF(0, 0), 2, glowSpread(v)};
        paintBoxShadow(p, body, radius, glow);
        // Scales about the body's centre rather than the widget's corner. The glow is painted
        // before this, so it keeps the unscaled rectangle.
        p.translate(body.center());
        p.scale(s, s);
        p.translate(-body.center());
    }
    if (m_compact) {
        const qreal ring = 1.5;
        p.setPen(QPen(tokens.sidebar, ring));
        p.setBrush(tokens.badge);
        // The pen is centred on the outline, so the ellipse is inset by half the ring (0.75) to
        // keep the ring inside the dot's 10 pixels.
        p.drawEllipse(body.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(tokens.badge);
    p.drawRoundedRect(body, radius, radius);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(body, Qt::AlignCenter, text());
}

// ---- OaAvatar ----

OaAvatar::OaAvatar(const QString &pictureUrl, QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_loader(new PictureLoader(
                           network,
                           [this] {
                               // The loader is told the size in device pixels: at a ratio of 1.5,
                               // 22 becomes 33. Ratios below 1 are raised to 1.
                               const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
                               return int(std::ceil(kSize * dpr));
                           },
                           this))
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_loader, &PictureLoader::settled, this, [this](bool loaded) {
        if (loaded)
            update();
        Q_EMIT pictureSettled(loaded);
    });
    // Comes after the connection, so that a result reported during this call is heard too.
    setPictureUrl(pictureUrl);
}

OaAvatar::~OaAvatar() = default;

void OaAvatar::setPictureUrl(const QString &pictureUrl)
{
    if (m_loader->setAddress(pictureUrl))
        update();
}

QString OaAvatar::pictureUrl() const { return m_loader->address(); }

bool OaAvatar::hasPicture() const { return !m_loader->picture().isNull(); }

bool OaAvatar::fetchStarted() const { return m_loader->fetchStarted(); }

void OaAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, kSize, kSize);
    const QImage &picture = m_loader->picture();
    if (picture.isNull()) {
        paintBrandMark(p, box);
        return;
    }
    const qreal radius = 0.235 * kSize;
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, picture);
}

} // namespace tovalia

#include "moc_oa_badge.cpp"
