// Web pictures shared by many painted rows (the profile pictures of a list): one request per
// address at a time, only over https (http only to this computer), without cookies or stored
// credentials and following only redirects that keep to the same rule, at most
// `kMaxPictureBytes` within `kPictureTimeoutMs`, decoded on a worker thread at the pixel side a row
// (or the box) asks for and kept in the bounded process-wide cache of decoded avatar pictures. An address that
// failed is not asked for again while the cache lives; rows keep their letters meanwhile.
#pragma once

#include "widgets/common/picture_loader.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSet>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tovalia {

// Whether a list picture may be fetched: https with a host, or http to a loopback host; never
// with user information in the address.
bool listPictureAllowed(const QString &address);

class PictureCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = PictureLoader::kMaxPictureBytes;
    static constexpr int kPictureTimeoutMs = PictureLoader::kPictureTimeoutMs;
    // Addresses remembered as failed before the memory starts afresh.
    static constexpr int kMaxFailed = 1024;

    // `network` is the application's one manager; without it nothing is fetched.
    explicit PictureCache(QNetworkAccessManager *network, QObject *parent = nullptr);
    ~PictureCache() override;

    // The picture of `address` as a square of `side` pixels, or a null image while it is not
    // there yet; a miss starts the one fetch of the address unless it runs, failed before or is
    // not allowed.
    QImage picture(const QString &address, int side);
    // The same cut to fill a box of `box` pixels (the middle of the box's shape): a wide thumbnail.
    QImage picture(const QString &address, QSize box);
    bool fetching(const QString &address) const { return m_fetches.contains(address.trimmed()); }
    bool failed(const QString &address) const { return m_failed.contains(address.trimmed()); }

Q_SIGNALS:
    // The fetch of `address` ended: `loaded` when its picture is in the cache now.
    void settled(const QString &address, bool loaded);

private:
    struct Fetch;
    void start(const QString &address, QSize box);
    void onFinished(const QString &address);
    void onDecoded(const QString &address);
    void fail(const QString &address);
    void drop(Fetch *fetch);

    QPointer<QNetworkAccessManager> m_network;
    QHash<QString, Fetch *> m_fetches;
    QSet<QString> m_failed;
};

} // namespace tovalia
