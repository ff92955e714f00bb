/*
 * Turns a picture address into a decoded image cut to a box, and shares the results through one
 * process-wide cache. setAddress cancels what runs and calls startFetch, which answers from the
 * cache or sends a request; onFinished hands the body to a worker thread, and onDecoded stores the
 * image and emits settled. A cache hit emits no signal, so a caller reads picture() right after
 * setAddress. The free functions use the same cache and keys, which have no lock and so belong on
 * one thread; the decoding functions do not touch them.
 */
#include "widgets/common/picture_loader.h"

#include "core/http_client.h"

#include <QBuffer>
#include <QCache>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tovalia {

namespace {

// Decoded pictures by address and pixel size; bounded by their bytes.
QCache<QString, QImage> &pictureCache()
{
    // Each insert gives its cost in KiB too, so the budget is 8 MiB: a 96 x 96 picture takes 96 *
    // 96 * 4 / 1024 = 36, and about 227 of them fit before the least recently used go.
    static QCache<QString, QImage> cache(8 * 1024); // KiB
    return cache;
}

// Runs on a worker thread: touches nothing but its arguments.
QImage decodePictureBytes(const QByteArray &bytes, QSize box)
{
    if (box.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // No decoder allocates more than the largest picture allowed needs (32-bit pixels), whatever
    // its header claims.
    reader.setAllocationLimit(int(PictureLoader::kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    // The format and the size are read from the header, so a refused picture costs no full decode.
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "webp" && format != "gif")
        return {};
    // A picture whose header gives no size is refused too, since its pixels could not be bounded.
    // The product is taken in 64 bits, so huge sides cannot overflow it.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > PictureLoader::kMaxPicturePixels)
        return {};
    reader.setAutoTransform(true);
    // Decode straight at the size the box needs: the picture covers it, the rest is cut off.
    const qreal scale = std::max(qreal(box.width()) / size.width(), qreal(box.height()) / size.height());
    // For a 100 x 100 box a 400 x 200 picture has scale max(0.25, 0.5) = 0.5 and is read at 200 x
    // 100. Rounding up keeps it from falling short of the box. A picture with scale 1 or more is
    // read as it is, never enlarged.
    if (scale < 1)
        reader.setScaledSize(QSize(std::max(box.width(), int(std::ceil(size.width() * scale))),
                                   std::max(box.height(), int(std::ceil(size.height() * scale)))));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // Crop the middle of the box's shape, at most the box's size.
    const qreal fit = std::min(qreal(image.width()) / box.width(), qreal(image.height()) / box.height());
    // The 200 x 100 picture has fit min(2, 1) = 1, so 100 x 100 is cut from x = 50. A 60 x 40
    // picture has fit 0.4 and gives its middle 40 x 40, smaller than the box.
    const int w = std::clamp(int(std::lround(box.width() * fit)), 1, image.width());
    const int h = std::clamp(int(std::lround(box.height() * fit)), 1, image.height());
    image = image.copy((image.width() - w) / 2, (image.height() - h) / 2, w, h);
    // Only shrinks: a cut smaller than the box keeps its size, and the painter has to scale it.
    if (w > box.width() || h > box.height())
        image = image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The address goes in exactly as given, spaces included, so a lookup must spell it as the insert
// did. Keys look like address@48 for a square and address@160x90 for another box.
QString pictureKey(const QString &address, QSize box)
{
    // A square keeps the key of its side alone.
    if (box.width() == box.height())
        return address + QLatin1Char('@') + QString::number(box.width());
    return address + QLatin1Char('@') + QString::number(box.width()) + QLatin1Char('x') + QString::number(box.height());
}

} // namespace

QImage decodeAvatarPicture(const QByteArray &bytes, int side) { return decodePictureBytes(bytes, QSize(side, side)); }
QImage decodeBoxedPicture(const QByteArray &bytes, QSize box) { return decodePictureBytes(bytes, box); }

std::optional<QImage> cachedAvatarPicture(const QString &address, int side)
{
    return cachedBoxedPicture(address, QSize(side, side));
}

void cacheAvatarPicture(const QString &address, int side, const QImage &picture)
{
    cacheBoxedPicture(address, QSize(side, side), picture);
}

std::optional<QImage> cachedBoxedPicture(const QString &address, QSize box)
{
    // The cache owns the object and may delete it at the next insert, so a copy is handed out;
    // QImage shares its pixels, which keeps that cheap.
    if (const QImage *hit = pictureCache().object(pictureKey(address, box)))
        return *hit;
    return std::nullopt;
}

void cacheBoxedPicture(const QString &address, QSize box, const QImage &picture)
{
    // A null picture is not stored, so a hit is never a remembered failure.
    if (picture.isNull())
        return;
    // The cache takes ownership and replaces an entry with the same key. The cost is at least 1,
    // so that tiny pictures count; one costing more than the whole budget is deleted at once.
    pictureCache().insert(pictureKey(address, box), new QImage(picture),
                          int(std::max<qint64>(1, picture.sizeInBytes() / 1024)));
}

bool avatarPictureAllowed(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

PictureLoader::PictureLoader(QNetworkAccessManager *network, std::function<int()> side, QObject *parent)
    : PictureLoader(network, std::function<QSize()>([side = std::move(side)] {
                        // One call serves both sides, so the box stays square even if the answer
                        // changes between calls.
                        const int s = side();
                        return QSize(s, s);
                    }),
                    parent)
{
}

PictureLoader::PictureLoader(QNetworkAccessManager *network, std::function<QSize()> box, QObject *parent)
    : QObject(parent), m_network(network), m_box(std::move(box)), m_allowed(avatarPictureAllowed)
{
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        // Aborting makes the reply finish with an error, so a timeout reaches onFinished and
        // settles as a failure like any other.
        if (m_reply)
            m_reply->abort();
    });
}

PictureLoader::~PictureLoader() { cancelFetch(); }

// Counts from the next setAddress; a running fetch is not checked again. An empty function stops
// all fetching.
void PictureLoader::setAddressRule(std::function<bool(const QString &)> allowed) { m_allowed = std::move(allowed); }

QString PictureLoader::cacheKey(QSize box) const { return pictureKey(m_address, box); }

bool PictureLoader::setAddress(const QString &address)
{
    // A failed fetch leaves m_fetchStarted set, so the same address is not retried. One that was
    // refused, or had no network, is tried again.
    if (address == m_address && (m_fetchStarted || !m_picture.isNull()))
        return false;
    cancelFetch();
    m_address = address;
    m_picture = QImage();
    m_fetchStarted = false;
    startFetch();
    return true;
}

void PictureLoader::startFetch()
{
    // The rule comes before the cache, so a refused address does not show a cached picture either.
    if (!m_network || !m_allowed || !m_allowed(m_address))
        return;
    if (const QImage *hit = pictureCache().object(cacheKey(m_box()))) {
        m_picture = *hit;
        return;
    }
    QNetworkRequest request{QUrl(m_address.trimmed())};
    // No credentials of any kind travel with a picture request, and https never drops to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    m_fetchStarted = true;
    m_reply = m_network->get(request);
    QNetworkReply *reply = m_reply;
    m_body = BoundedReplyBody::attach(reply, kMaxPictureBytes);
    connect(reply, &QNetworkReply::finished, this, &PictureLoader::onFinished);
    // One deadline spans the whole request, redirects included; arriving bytes do not extend it.
    m_deadline->start(kPictureTimeoutMs);
}

void PictureLoader::cancelFetch()
{
    m_deadline->stop();
    if (QFutureWatcher<QImage> *decode = m_decode) {
        // The worker finishes on its own; nobody listens any more.
        m_decode = nullptr;
        decode->disconnect(this);
        decode->deleteLater();
    }
    m_body = nullptr;
    if (QNetworkReply *reply = m_reply) {
        // Cleared and disconnected before the abort, which emits finished at once: onFinished
        // would otherwise report a failure for an address already dropped.
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void PictureLoader::onFinished()
{
    QNetworkReply *reply = m_reply;
    // Only the current reply counts; a call that does not come from its signal returns here.
    if (!reply || sender() != reply)
        return;
    m_reply = nullptr;
    m_deadline->stop();
    reply->deleteLater();
    // Without an HTTP status this is 0, which counts as a failure below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const std::shared_ptr<BoundedReplyBody> body = std::exchange(m_body, nullptr);
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        body->takeRest();
        const QByteArray bytes = body->takeBody();
        if (!body->tooLarge()) {
            // Decoding can take long for a large picture: never on this thread.
            m_decodeBox = m_box();
            auto *decode = new QFutureWatcher<QImage>(this);
            m_decode = decode;
            // Connected before setFuture, so that a decode that ends quickly is not missed.
            connect(decode, &QFutureWatcher<QImage>::finished, this, &PictureLoader::onDecoded);
            // The arguments are copied into the task, so the worker needs nothing of the loader
            // and may outlive it.
            decode->setFuture(QtConcurrent::run(decodePictureBytes, bytes, m_decodeBox));
            return;
        }
    }
    // Reached after a network error, a status outside 200 to 299 or a body that is too large.
    Q_EMIT settled(false);
}

void PictureLoader::onDecoded()
{
    QFutureWatcher<QImage> *decode = m_decode;
    if (!decode || sender() != decode)
        return;
    m_decode = nullptr;
    decode->deleteLater();
    const QImage image = decode->result();
    if (!image.isNull()) {
        // The key uses the box the decode was given, as m_box may answer differently by now and
        // the entry would then hold the wrong size.
        pictureCache().insert(cacheKey(m_decodeBox), new QImage(image),
                              int(std::max<qint64>(1, image.sizeInBytes() / 1024)));
        m_picture = image;
    }
    // Comes last, with m_picture already set, so a slot can read the picture or set another
    // address.
    Q_EMIT settled(!image.isNull());
}

} // namespace tovalia

#include "moc_picture_loader.cpp"
