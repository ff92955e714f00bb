// A person's round avatar: the first letter of the name on a colour chosen from the name, with
// the person's picture laid over it when a web address for one is given and it loads.
#pragma once

#include "theme/app_tokens.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tovalia {

// The colour of a person's avatar: the settings colour for a blank name, else one of seven group
// colours by a hash of the name's code points. The same name always gets the same colour.
GroupTint avatarTint(const AppTokens &tokens, const QString &name);
GroupTint avatarTint(const QString &name);
// The first user-perceived character of the trimmed name, upper-cased; "?" for a blank name.
QString avatarLetter(const QString &name);
// Whether a picture address may be fetched: http or https with a host and no user information.
bool avatarPictureAllowed(const QString &address);

class ContactAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = 2 * 1024 * 1024;
    static constexpr int kPictureTimeoutMs = 15000;

    // `network` fetches pictures (the application's one manager); without it no picture is fetched.
    ContactAvatar(const QString &name, const QString &pictureUrl, qreal radius,
                  QNetworkAccessManager *network = nullptr, QWidget *parent = nullptr);
    ~ContactAvatar() override;

    void setName(const QString &name);
    void setPictureUrl(const QString &pictureUrl);
    QString letter() const { return avatarLetter(m_name); }
    bool hasPicture() const { return !m_picture.isNull(); }
    // Whether a fetch was started for the current address.
    bool fetchStarted() const { return m_fetchStarted; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The picture arrived (or failed: the letter stays).
    void pictureSettled(bool loaded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startFetch();
    void cancelFetch();
    void onFinished();
    int picturePixels() const;

    QString m_name;
    QString m_url;
    qreal m_radius;
    QPointer<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer *m_deadline = nullptr;
    QImage m_picture;
    bool m_fetchStarted = false;
};

} // namespace tovalia
