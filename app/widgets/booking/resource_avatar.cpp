/*
 * Draws a round avatar with one letter, and a plain filled dot, each as a fixed-size square
 * widget. The avatar's initial and base colour are set at construction, while its fill, letter and
 * ring colours are worked out at paint time, so a repaint after a theme change picks up the new
 * theme. paintEvent gathers these into an AvatarLook, which paintAvatar draws either into a kept
 * picture or straight onto the widget.
 */
#include "widgets/booking/resource_avatar.h"

#include "theme/theme_manager.h"
#include "widgets/common/kept_picture.h"

#include <QPainter>
#include <QTextBoundaryFinder>

namespace tovalia {

ResourceAvatar::ResourceAvatar(const QString &name, const QColor &color, int size, std::optional<QColor> ring,
                               QWidget *parent)
    : QWidget(parent), m_initial(initialOf(name)), m_color(color), m_size(size), m_ring(ring)
{
    setFixedSize(size, size);
    setAccessibleName(name);
}

QString ResourceAvatar::initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Cuts at a grapheme boundary rather than after one QChar, so a surrogate pair or a letter
    // with combining marks stays whole. " amy" gives "A".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

QColor ResourceAvatar::fillColor() const
{
    const AppTheme &theme = currentTheme();
    // The colour laid over the surface at 16 % (28 % when dark): opaque.
    return lerpColor(theme.scheme.surface, m_color, theme.isDark() ? 0.28 : 0.16);
}

QColor ResourceAvatar::letterColor() const
{
    if (currentTheme().isDark())
        return lerpColor(m_color, QColor(Qt::white), 0.35);
    return lerpColor(m_color, QColor(Qt::black), 0.10);
}

void ResourceAvatar::setRingColor(std::function<QColor()> color)
{
    m_ringColor = std::move(color);
    update();
}

namespace {

struct AvatarLook {
    QString initial;
    QColor fill;
    QColor letter;
    std::optional<QColor> ring;
    int size = 0;
};

void paintAvatar(QPainter &p, const AvatarLook &look)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, look.size, look.size);
    p.setPen(Qt::NoPen);
    p.setBrush(look.fill);
    p.drawEllipse(r);
    if (look.ring) {
        p.setPen(QPen(*look.ring, 2));
        p.setBrush(Qt::NoBrush);
        // Moved in by 1 px because the 2 px pen is centred on the outline; half of it would
        // otherwise fall outside the widget and be clipped.
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
    }
    QFont font = appFont(textStyle(TextRole::labelLarge).withWeight(700));
    // The letter scales with the circle: size 32 gives 0.42 * 32 = 13.44, so 13 px. The floor of 1
    // is there because setPixelSize needs a value above zero.
    font.setPixelSize(std::max(1, int(std::lround(0.42 * look.size))));
    p.setFont(font);
    p.setPen(look.letter);
    p.drawText(r, Qt::AlignCenter, look.initial);
}

} // namespace

void ResourceAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Whatever paintAvatar reads must also go into the picture key below; a field left out of it
    // would let two different avatars share one picture.
    AvatarLook look{m_initial, fillColor(), letterColor(), std::nullopt, m_size};
    if (m_ringColor)
        look.ring = m_ringColor();
    else if (m_ring)
        look.ring = *m_ring;
    // Painted at a whole device pixel ratio on whole pixels, the avatar comes from the kept
    // picture; otherwise it is painted as it stands.
    if (const int ratio = wholePixelRatio(p))
        p.drawPixmap(0, 0,
                     keptPicture(look.initial + u'-' + colorKey(look.fill) + u'-' + colorKey(look.letter) + u'-' +
                                     (look.ring ? colorKey(*look.ring) : QString()) + u'-' + QString::number(look.size),
                                 QSize(look.size, look.size), ratio, [&](QPainter &into) { paintAvatar(into, look); }));
    else
        paintAvatar(p, look);
}

ResourceDot::ResourceDot(const QColor &color, int size, QWidget *parent) : QWidget(parent), m_color(color), m_size(size)
{
    setFixedSize(size, size);
}

void ResourceDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_color);
    p.drawEllipse(QRectF(0, 0, m_size, m_size));
}

} // namespace tovalia

#include "moc_resource_avatar.cpp"
