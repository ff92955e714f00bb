/*
 * Paints a round avatar in layers: a tinted circle, the letter, then the picture once there is
 * one. Tint and letter are worked out from the name at each paint, so a new name needs only a
 * repaint. The picture comes from a PictureLoader, which asks the widget for the size in pixels
 * and reports back through `settled`. The painting is a free function, so avatars can be drawn
 * without a widget for each.
 */
#include "widgets/common/contact_avatar.h"

#include "theme/theme_manager.h"
#include "widgets/common/row_paint.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <cmath>

namespace tovalia {

namespace {

// The order counts: avatarTint() picks by index, so moving, adding or removing a key changes
// people's colours.
const char *const kTintKeys[7] = {"service", "customers", "bookings", "ai", "reports", "overview", "settings"};

} // namespace

GroupTint avatarTint(const AppTokens &tokens, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return tokens.groupColor(QStringLiteral("settings"));
    quint64 hash = 0;
    // For "AB" the hash goes 65, then 65 * 31 + 66 = 2081; 2081 % 7 = 2 picks "bookings". The mask
    // keeps it to 31 bits, so the product cannot overflow.
    for (const char32_t c : trimmed.toUcs4())
        hash = (hash * 31 + c) & 0x7FFFFFFF;
    return tokens.groupColor(QLatin1String(kTintKeys[hash % 7]));
}

GroupTint avatarTint(const QString &name) { return avatarTint(currentTokens(), name); }

QString avatarLetter(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // One character on screen may be several code units, such as a letter with a combining accent,
    // so left(1) could cut it apart.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

ContactAvatar::ContactAvatar(const QString &name, const QString &pictureUrl, qreal radius,
                             QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_name(name), m_radius(radius), m_letterFont(avatarLetterFont(radius)),
      m_loader(new PictureLoader(network, [this] { return picturePixels(); }, this))
{
    const int side = int(std::ceil(radius * 2));
    setFixedSize(side, side);
    setAccessibleName(name.trimmed());
    // Connected before the first address is set, so a result that comes at once is not missed.
    connect(m_loader, &PictureLoader::settled, this, [this](bool loaded) {
        if (loaded)
            update();
        Q_EMIT pictureSettled(loaded);
    });
    setPictureUrl(pictureUrl);
}

ContactAvatar::~ContactAvatar() = default;

QSize ContactAvatar::sizeHint() const
{
    const int side = int(std::ceil(m_radius * 2));
    return {side, side};
}

void ContactAvatar::setName(const QString &name)
{
    m_name = name;
    setAccessibleName(name.trimmed());
    update();
}

void ContactAvatar::setPictureUrl(const QString &pictureUrl)
{
    if (m_loader->setAddress(pictureUrl))
        update();
}

int ContactAvatar::picturePixels() const
{
    const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
    // Device pixels, so the picture stays sharp on a dense screen: radius 20 at a ratio of 1.5
    // gives 60.
    return std::max(1, int(std::ceil(m_radius * 2 * dpr)));
}

QFont avatarLetterFont(qreal radius) { return appFont(TextStyle{0.78 * radius, 600, 0, 1.0}); }

void paintContactAvatar(QPainter &p, const QRectF &circle, const QString &name, const QImage &picture,
                        const QFont &letterFont)
{
    const GroupTint tint = avatarTint(name);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The tint as a filled circle: a fill through a round clip costs many times as much, and a
    // list paints one avatar per row.
    p.setPen(Qt::NoPen);
    p.setBrush(tint.tint);
    p.drawEllipse(circle);
    p.setFont(letterFont);
    p.setPen(tint.solid);
    p.drawText(circle, Qt::AlignCenter, avatarLetter(name));
    if (!picture.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        p.setClipPath(clip, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(circle, picture);
    }
    p.restore();
}

void ContactAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintContactAvatar(p, QRectF(0, 0, m_radius * 2, m_radius * 2), m_name, m_loader->picture(), m_letterFont);
}

} // namespace tovalia

#include "moc_contact_avatar.cpp"
