// The fetching of a small web picture for an avatar or a card: only over http or https, without
// cookies or stored credentials, at most `kMaxPictureBytes` within `kPictureTimeoutMs`, decoded on
// a worker thread at the pixel size it is drawn at (the square of an avatar, the box of a card
// picture), and kept in a small process-wide cache of decoded pictures.
#pragma once

#include <QImage>
#include <QSize>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;
template <typename T>
class QFutureWatcher;

namespace tovalia {

class BoundedReplyBody;

// Whether a picture address may be fetched: http or https with a host and no user information.
bool avatarPictureAllowed(const QString &address);

// Decodes a fetched picture as the middle square of at most `side` pixels (PNG, JPEG, WebP or GIF
// of at most `PictureLoader::kMaxPicturePixels`; a null image otherwise). Safe on any thread.
QImage decodeAvatarPicture(const QByteArray &bytes, int side);
// The process-wide cache of decoded pictures by address and side (bounded by their bytes).
std::optional<QImage> cachedAvatarPicture(const QString &address, int side);
void cacheAvatarPicture(const QString &address, int side, const QImage &picture);
// The same for a picture cut to fill a box of `box` pixels (the middle of the box's shape, at
// most its size): the thumbnails of wide pictures.
QImage decodeBoxedPicture(const QByteArray &bytes, QSize box);
std::optional<QImage> cachedBoxedPicture(const QString &address, QSize box);
void cacheBoxedPicture(const QString &address, QSize box, const QImage &picture);

class PictureLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = 2 * 1024 * 1024;
    static constexpr int kPictureTimeoutMs = 15000;
    // Larger pictures are not decoded at all.
    static constexpr qint64 kMaxPicturePixels = 16'000'000;

    // `network` fetches pictures (the application's one manager); without it nothing is fetched.
    // `side` tells the square's side in device pixels whenever a picture is looked up or decoded.
    PictureLoader(QNetworkAccessManager *network, std::function<int()> side, QObject *parent);
    // The same for a picture drawn in a box of `box` device pixels: it covers the box and its
    // middle is kept.
    PictureLoader(QNetworkAccessManager *network, std::function<QSize()> box, QObject *parent);
    ~PictureLoader() override;

    // Which addresses are fetched at all; avatarPictureAllowed unless told otherwise.
    void setAddressRule(std::function<bool(const QString &)> allowed);

    // Drops the current picture and starts on `address` (from the cache when it holds it); false
    // when the address is the current one and already fetched or fetching, and nothing changed.
    bool setAddress(const QString &address);
    QString address() const { return m_address; }
    const QImage &picture() const { return m_picture; }
    // Whether a fetch was started for the current address.
    bool fetchStarted() const { return m_fetchStarted; }
    // Whether the fetched bytes are being decoded on a worker thread.
    bool decoding() const { return !m_decode.isNull(); }

Q_SIGNALS:
    // The picture arrived (or failed: the holder keeps its stand-in).
    void settled(bool loaded);

private:
    void startFetch();
    void cancelFetch();
    void onFinished();
    void onDecoded();
    QString cacheKey(QSize box) const;

    QPointer<QNetworkAccessManager> m_network;
    std::function<QSize()> m_box;
    std::function<bool(const QString &)> m_allowed;
    QString m_address;
    QPointer<QNetworkReply> m_reply;
    std::shared_ptr<BoundedReplyBody> m_body;
    QTimer *m_deadline = nullptr;
    // The decode of the current address on a worker thread; its result is dropped once the
    // address changed or the loader is gone.
    QPointer<QFutureWatcher<QImage>> m_decode;
    QSize m_decodeBox;
    QImage m_picture;
    bool m_fetchStarted = false;
};

} // namespace tovalia
