/*
 * Hands out pictures scaled to a box without blocking the caller: picture() returns a cached
 * image, or an empty one while it starts a download. The reply goes to onFinished(), the bytes are
 * decoded on a worker thread, and onDecoded() stores the results and emits settled(), after which
 * a caller can ask again. m_fetches holds one Fetch per address, from start() until drop() frees
 * it. Addresses that failed are remembered so that repeated requests do not download them again.
 */
#include "widgets/common/picture_cache.h"

#include "core/http_client.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>
#include <utility>
#include <vector>

namespace tovalia {

namespace {

using Decoded = std::vector<std::pair<QSize, QImage>>;

// Runs on a worker thread: touches nothing but its arguments.
Decoded decodeBoxes(const QByteArray &bytes, const QList<QSize> &boxes)
{
    // Gives one entry per box, with a null image where decoding failed; onDecoded() skips those.
    Decoded out;
    for (const QSize &box : boxes)
        out.emplace_back(box, decodeBoxedPicture(bytes, box));
    return out;
}

} // namespace

bool listPictureAllowed(const QString &address) { return pictureAddressAllowed(address); }

// The pointers tell the stage: reply is set while downloading, decode once the worker has the
// bytes. Callbacks look the entry up by address and check the pointer they expect.
struct PictureCache::Fetch {
    QString address;
    QPointer<QNetworkReply> reply;
    std::shared_ptr<BoundedReplyBody> body;
    QTimer *deadline = nullptr;
    QList<QSize> boxes;
    QPointer<QFutureWatcher<Decoded>> decode;
};

PictureCache::PictureCache(QNetworkAccessManager *network, QObject *parent) : QObject(parent), m_network(network) {}

PictureCache::~PictureCache()
{
    // The map is emptied before the entries are freed, so it never refers to a deleted one. No
    // settled() is sent for fetches cut off here.
    const QList<Fetch *> fetches = m_fetches.values();
    m_fetches.clear();
    for (Fetch *fetch : fetches)
        drop(fetch);
}

QImage PictureCache::picture(const QString &address, int side) { return picture(address, QSize(side, side)); }

QImage PictureCache::picture(const QString &address, QSize box)
{
    // Trimmed, so that an address with stray spaces shares the cache entry and the fetch of the
    // plain one.
    const QString key = address.trimmed();
    if (key.isEmpty() || box.isEmpty())
        return {};
    if (std::optional<QImage> hit = cachedBoxedPicture(key, box))
        return *hit;
    if (m_failed.contains(key))
        return {};
    // One download serves several sizes: a 40 by 40 request made while the 80 by 80 one is
    // downloading adds its box, and both are decoded from the same bytes.
    if (Fetch *running = m_fetches.value(key)) {
        // Sizes asked for after the bytes arrived wait for a later paint and fetch.
        if (running->reply && !running->boxes.contains(box))
            running->boxes << box;
        return {};
    }
    if (!m_network || !listPictureAllowed(key))
        return {};
    start(key, box);
    return {};
}

void PictureCache::start(const QString &address, QSize box)
{
    QNetworkRequest request{QUrl(address)};
    // No credentials of any kind travel with a picture request, and a redirect must keep to
    // the same rule as the address itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Zero turns off Qt's own timeout, which measures inactivity; the deadline timer limits the
    // whole transfer instead, however steadily bytes arrive.
    request.setTransferTimeout(0);

    auto *fetch = new Fetch;
    fetch->address = address;
    fetch->boxes << box;
    fetch->deadline = new QTimer(this);
    fetch->deadline->setSingleShot(true);
    QNetworkReply *reply = m_network->get(request);
    fetch->reply = reply;
    m_fetches.insert(address, fetch);

    // The abort makes the reply finish with an error, so a timeout takes the same path as other
    // failures.
    connect(fetch->deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    // Under this policy the reply waits at a redirect until redirectAllowed() is emitted.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &to) {
        if (listPictureAllowed(to.toString()))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    fetch->body = BoundedReplyBody::attach(reply, kMaxPictureBytes);
    connect(reply, &QNetworkReply::finished, this, [this, address] { onFinished(address); });
    fetch->deadline->start(kPictureTimeoutMs);
}

void PictureCache::onFinished(const QString &address)
{
    Fetch *fetch = m_fetches.value(address);
    if (!fetch || !fetch->reply)
        return;
    QNetworkReply *reply = fetch->reply;
    // From here picture() adds no more boxes, and drop() has no reply left to abort.
    fetch->reply = nullptr;
    fetch->deadline->stop();
    reply->disconnect(this);
    reply->deleteLater();
    const std::shared_ptr<BoundedReplyBody> body = std::move(fetch->body);
    // A reply without a status code reads as 0 and so counts as failed.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        fail(address);
        return;
    }
    body->takeRest();
    const QByteArray bytes = body->takeBody();
    if (bytes.isEmpty() || body->tooLarge()) {
        fail(address);
        return;
    }
    // Decoding can take long for a large picture: never on this thread.
    auto *decode = new QFutureWatcher<Decoded>(this);
    fetch->decode = decode;
    // Connected before setFuture(), so that a decode that ends at once is still heard. The worker
    // gets copies of the bytes and the boxes, not the Fetch.
    connect(decode, &QFutureWatcher<Decoded>::finished, this, [this, address] { onDecoded(address); });
    decode->setFuture(QtConcurrent::run(decodeBoxes, bytes, fetch->boxes));
}

void PictureCache::onDecoded(const QString &address)
{
    Fetch *fetch = m_fetches.value(address);
    if (!fetch || !fetch->decode)
        return;
    const Decoded decoded = fetch->decode->result();
    bool loaded = false;
    // One decoded box is enough for success: with two boxes and one null image, the other is
    // cached and settled() reports true.
    for (const auto &[box, image] : decoded) {
        if (!image.isNull()) {
            cacheBoxedPicture(address, box, image);
            loaded = true;
        }
    }
    if (!loaded) {
        fail(address);
        return;
    }
    // The entry is gone before settled() is emitted, so a listener may call picture() for the same
    // address straight away.
    m_fetches.remove(address);
    drop(fetch);
    Q_EMIT settled(address, true);
}

void PictureCache::fail(const QString &address)
{
    if (Fetch *fetch = m_fetches.take(address))
        drop(fetch);
    // The set is emptied as a whole when full, which bounds its size at the cost of letting
    // earlier failures be tried again.
    if (m_failed.size() >= kMaxFailed)
        m_failed.clear();
    m_failed.insert(address);
    Q_EMIT settled(address, false);
}

// The caller must already have taken the entry out of m_fetches, as it is deleted here.
void PictureCache::drop(Fetch *fetch)
{
    fetch->deadline->stop();
    fetch->deadline->deleteLater();
    if (QFutureWatcher<Decoded> *decode = fetch->decode) {
        // The worker finishes on its own; nobody listens any more.
        decode->disconnect(this);
        decode->deleteLater();
    }
    if (QNetworkReply *reply = fetch->reply) {
        // Disconnected before abort(), which emits finished() and would otherwise call back into
        // onFinished().
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    delete fetch;
}

} // namespace tovalia

#include "moc_picture_cache.cpp"
