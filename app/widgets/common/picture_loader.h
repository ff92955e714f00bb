// The fetching of a small web picture for an avatar: only over http or https, without cookies or
// stored credentials, at most `kMaxPictureBytes` within `kPictureTimeoutMs`, decoded as a square at
// the pixel side the avatar needs, and kept in a small process-wide cache of decoded pictures.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tovalia {

// Whether a picture address may be fetched: http or https with a host and no user information.
bool avatarPictureAllowed(const QString &address);

class PictureLoader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = 2 * 1024 * 1024;
    static constexpr int kPictureTimeoutMs = 15000;

    // `network` fetches pictures (the application's one manager); without it nothing is fetched.
    // `side` tells the square's side in device pixels whenever a picture is looked up or decoded.
    PictureLoader(QNetworkAccessManager *network, std::function<int()> side, QObject *parent);
    ~PictureLoader() override;

    // Drops the current picture and starts on `address` (from the cache when it holds it); false
    // when the address is the current one and already fetched or fetching, and nothing changed.
    bool setAddress(const QString &address);
    QString address() const { return m_address; }
    const QImage &picture() const { return m_picture; }
    // Whether a fetch was started for the current address.
    bool fetchStarted() const { return m_fetchStarted; }

Q_SIGNALS:
    // The picture arrived (or failed: the holder keeps its stand-in).
    void settled(bool loaded);

private:
    void startFetch();
    void cancelFetch();
    void onFinished();
    QString cacheKey(int side) const;

    QPointer<QNetworkAccessManager> m_network;
    std::function<int()> m_side;
    QString m_address;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline = nullptr;
    QImage m_picture;
    bool m_fetchStarted = false;
};

} // namespace tovalia
