#include "widgets/common/contact_avatar.h"

#include "theme/theme_manager.h"

#include <QBuffer>
#include <QCache>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <cmath>

namespace tovalia {

namespace {

const char *const kTintKeys[7] = {"service", "customers", "bookings", "ai", "reports", "overview", "settings"};

// Decoded pictures by address and pixel size; bounded by their bytes.
QCache<QString, QImage> &pictureCache()
{
    static QCache<QString, QImage> cache(8 * 1024); // KiB
    return cache;
}

QImage decodePicture(const QByteArray &bytes, int side)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "webp" && format != "gif")
        return {};
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > 40'000'000)
        return {};
    reader.setAutoTransform(true);
    // Decode straight at the size the circle needs: the shorter side fills it.
    const qreal scale = qreal(side) / std::min(size.width(), size.height());
    if (scale < 1)
        reader.setScaledSize(QSize(std::max(side, int(std::ceil(size.width() * scale))),
                                   std::max(side, int(std::ceil(size.height() * scale)))));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Crop the middle square, at most `side` pixels.
    const int s = std::min(image.width(), image.height());
    image = image.copy((image.width() - s) / 2, (image.height() - s) / 2, s, s);
    if (s > side)
        image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

GroupTint avatarTint(const AppTokens &tokens, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return tokens.groupColor(QStringLiteral("settings"));
    quint64 hash = 0;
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
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

bool avatarPictureAllowed(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

ContactAvatar::ContactAvatar(const QString &name, const QString &pictureUrl, qreal radius,
                             QNetworkAccessManager *network, QWidget *parent)
    : QWidget(parent), m_name(name), m_radius(radius), m_network(network)
{
    const int side = int(std::ceil(radius * 2));
    setFixedSize(side, side);
    setAccessibleName(name.trimmed());
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        if (m_reply)
            m_reply->abort();
    });
    setPictureUrl(pictureUrl);
}

ContactAvatar::~ContactAvatar() { cancelFetch(); }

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
    if (pictureUrl == m_url && (m_fetchStarted || !m_picture.isNull()))
        return;
    cancelFetch();
    m_url = pictureUrl;
    m_picture = QImage();
    m_fetchStarted = false;
    startFetch();
    update();
}

int ContactAvatar::picturePixels() const
{
    const qreal dpr = std::max<qreal>(1.0, devicePixelRatioF());
    return std::max(1, int(std::ceil(m_radius * 2 * dpr)));
}

void ContactAvatar::startFetch()
{
    if (!m_network || !avatarPictureAllowed(m_url))
        return;
    const QString key = m_url + QLatin1Char('@') + QString::number(picturePixels());
    if (const QImage *hit = pictureCache().object(key)) {
        m_picture = *hit;
        return;
    }
    QNetworkRequest request{QUrl(m_url.trimmed())};
    // No credentials of any kind travel with a picture request, and https never drops to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    m_fetchStarted = true;
    m_reply = m_network->get(request);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > kMaxPictureBytes || total > kMaxPictureBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &ContactAvatar::onFinished);
    m_deadline->start(kPictureTimeoutMs);
}

void ContactAvatar::cancelFetch()
{
    m_deadline->stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void ContactAvatar::onFinished()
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
        const QByteArray bytes = reply->read(kMaxPictureBytes + 1);
        if (bytes.size() <= kMaxPictureBytes) {
            const int side = picturePixels();
            QImage image = decodePicture(bytes, side);
            if (!image.isNull()) {
                pictureCache().insert(m_url + QLatin1Char('@') + QString::number(side), new QImage(image),
                                      int(std::max<qint64>(1, image.sizeInBytes() / 1024)));
                m_picture = image;
                loaded = true;
                update();
            }
        }
    }
    Q_EMIT pictureSettled(loaded);
}

void ContactAvatar::paintEvent(QPaintEvent *)
{
    const GroupTint tint = avatarTint(m_name);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, m_radius * 2, m_radius * 2);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    p.fillRect(circle, tint.tint);
    QFont font = appFont(TextStyle{0.78 * m_radius, 600, 0, 1.0});
    p.setFont(font);
    p.setPen(tint.solid);
    p.drawText(circle, Qt::AlignCenter, letter());
    if (!m_picture.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(circle, m_picture);
    }
}

} // namespace tovalia
