/*
 * Draws two small parts of an account's appearance: a count badge that can pulse, and an avatar
 * that downloads its picture. The badge derives its text, size and visibility from the count, and
 * plays its animation when setValues() brings a new pulse number; the static curve functions turn
 * the animation's progress into scale and glow while painting. The avatar shows the brand mark
 * until a picture has been fetched, checked and decoded. It has at most one request at a time,
 * held in m_reply, and a change of address cancels that request before the next one starts.
 */
#include "widgets/oa_badge.h"

#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/common/brand_mark.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/count_badge.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

namespace tovalia {

namespace {

QFont badgeFont() { return appFont(TextStyle{12, 700, 0, 1.0}); }

// Splits one run from 0 to 1 into three equal beats and returns the position within the current
// beat: 0.5 becomes 1.5 and so 0.5, halfway through the second beat. A negative remainder is
// shifted back into the range from 0 to 1.
qreal phase(qreal v)
{
    const qreal m = std::fmod(3 * v, 1.0);
    return m < 0 ? m + 1 : m;
}

} // namespace

// The first pulse number is only remembered, so a new badge starts at rest.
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
    // Both comparisons need the old members, and text() still reads the old count here, so they
    // come before the assignments. A pulse number that arrives with a count of 0 is stored without
    // being played and does not replay later.
    const bool replay = pulse != m_pulse && count > 0;
    const bool grew = (count >= 1) != (m_count >= 1) || text() != (count >= 1 ? countBadgeText(count) : QString());
    m_count = count;
    m_pulse = pulse;
    setAccessibleName(text());
    if (grew)
        updateGeometry();
    setVisible(count >= 1);
    if (replay) {
        // The animation is created on the first pulse. The extra update on finished repaints the
        // badge at rest after the last step.
        if (!m_anim) {
            m_anim = new QVariantAnimation(this);
            m_anim->setStartValue(0.0);
            m_anim->setEndValue(1.0);
            m_anim->setDuration(kPulseMs);
            connect(m_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
            connect(m_anim, &QVariantAnimation::finished, this, qOverload<>(&QWidget::update));
        }
        // start() does nothing on a running animation, so it is stopped first to make a new pulse
        // begin again from 0.
        m_anim->stop();
        m_anim->start();
    }
    update();
}

void OaBadge::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
}

bool OaBadge::isPulsing() const
{
    return m_anim && m_anim->state() == QAbstractAnimation::Running && m_anim->currentValue().toReal() < 1.0;
}

// Each beat rises and falls in a straight line: a phase of 0.25 gives 1.11, 0.5 gives the peak of
// 1.22, and 0 gives 1.0. Values outside the run mean no scaling.
qreal OaBadge::pulseScale(qreal v)
{
    if (v < 0 || v >= 1)
        return 1.0;
    const qreal m = phase(v);
    return 1.0 + 0.22 * (1.0 - std::fabs(2 * m - 1));
}

qreal OaBadge::glowOpacity(qreal v) { return (v < 0 || v >= 1) ? 0.0 : 0.45 * (1.0 - phase(v)); }

qreal OaBadge::glowSpread(qreal v) { return (v < 0 || v >= 1) ? 0.0 : 6.0 * phase(v); }

QSizeF OaBadge::bodySize() const
{
    if (m_count < 1)
        return {0, 0};
    if (m_compact)
        return {kDot, kDot};
    const QFontMetricsF fm(font());
    // The text gets 12 px of padding in all, and the width never drops below the height, so a
    // short number sits in a circle: an advance of 6.7 gives 19, raised to 20, while 20.3 gives
    // 33.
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
    // The room on all sides is for the glow and the enlarged body, since a widget cannot paint
    // outside its own rectangle.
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
        // The glow is painted before the transform, so its size comes from the spread alone. The
        // translations around the scaling keep the badge centred as it grows.
        paintBoxShadow(p, body, radius, glow);
        p.translate(body.center());
        p.scale(s, s);
        p.translate(-body.center());
    }
    if (m_compact) {
        const qreal ring = 1.5;
        p.setPen(QPen(tokens.sidebar, ring));
        p.setBrush(tokens.badge);
        // The outline is centred on the edge of the ellipse, so insetting by half its width keeps
        // the ring inside the body.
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

namespace {

QImage decodeAvatar(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format().toLower();
    // The format comes from the reader, not from the address or a header of the reply, and
    // anything outside this list is refused before decoding.
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "webp" && format != "gif")
        return {};
    const QSize size = reader.size();
    // The size is checked before the pixels are decoded, so a small file cannot ask for a huge
    // image. The product is taken in 64 bits because two int sides could overflow. 8000 x 5000 is
    // just allowed.
    if (!size.isValid() || qint64(size.width()) * size.height() > 40'000'000)
        return {};
    // Scales until the shorter side fits and then cuts out the middle: with a side of 40, a 400 x
    // 200 picture becomes 80 x 40 and is cropped from x = 20. The crop uses the size of the image
    // as read, because the automatic rotation can swap its sides.
    reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    const QRect crop((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    return image.copy(crop).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

OaAvatar::OaAvatar(const QString &pictureUrl, QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_network(network)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    // Aborting makes the reply emit finished, so a timeout ends in onFinished() like other
    // failures and reports pictureSettled(false).
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
    setPictureUrl(pictureUrl);
}

OaAvatar::~OaAvatar() { cancelFetch(); }

void OaAvatar::setPictureUrl(const QString &pictureUrl)
{
    // The same address is not fetched again once a request was started, even if that request
    // failed. An address for which none was started is tried again.
    if (pictureUrl == m_url && (m_fetchStarted || !m_picture.isNull()))
        return;
    cancelFetch();
    m_url = pictureUrl;
    m_picture = QImage();
    m_fetchStarted = false;
    startFetch();
    update();
}

void OaAvatar::startFetch()
{
    // Returning here leaves the brand mark in place and emits no pictureSettled, so a caller must
    // not wait for the signal in this case.
    if (!m_network || m_url.isEmpty() || !avatarPictureAllowed(m_url))
        return;
    QNetworkRequest request{QUrl(m_url.trimmed())};
    // A picture request carries no credentials, and https never drops to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    m_fetchStarted = true;
    m_reply = m_network->get(request);
    QNetworkReply *reply = m_reply;
    // The announced total stops an oversized picture early, but it is -1 when the server gives no
    // length, so the received bytes are checked as well.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxPictureBytes || total > kMaxPictureBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &OaAvatar::onFinished);
    m_deadline->start(kPictureTimeoutMs);
}

void OaAvatar::cancelFetch()
{
    m_deadline->stop();
    if (QNetworkReply *reply = m_reply) {
        // abort() emits finished at once. Clearing m_reply and disconnecting first keeps a
        // cancelled request from reaching onFinished(), so cancelling emits no pictureSettled.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void OaAvatar::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || sender() != reply)
        return;
    m_reply = nullptr;
    m_deadline->stop();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool loaded = false;
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // Asks for one byte more than allowed: a body that is too long shows itself by that extra
        // byte without being read in full.
        const QByteArray bytes = reply->read(kMaxPictureBytes + 1);
        if (bytes.size() <= kMaxPictureBytes) {
            // Decodes at the screen's pixel density, so at a ratio of 2 the stored picture has
            // twice the side of the widget and stays sharp.
            const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
            QImage image = decodeAvatar(bytes, int(std::ceil(kSize * dpr)));
            if (!image.isNull()) {
                m_picture = image;
                loaded = true;
                update();
            }
        }
    }
    Q_EMIT pictureSettled(loaded);
}

void OaAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, kSize, kSize);
    if (m_picture.isNull()) {
        paintBrandMark(p, box);
        return;
    }
    const qreal radius = 0.235 * kSize;
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(box, m_picture);
}

} // namespace tovalia
