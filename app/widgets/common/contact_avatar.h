// A person's round avatar: the first letter of the name on a colour chosen from the name, with
// the person's picture laid over it when a web address for one is given and it loads.
#pragma once

#include "theme/app_tokens.h"
#include "widgets/common/picture_loader.h"

#include <QFont>
#include <QWidget>

class QNetworkAccessManager;

namespace tovalia {

// The colour of a person's avatar: the settings colour for a blank name, else one of seven group
// colours by a hash of the name's code points. The same name always gets the same colour.
GroupTint avatarTint(const AppTokens &tokens, const QString &name);
GroupTint avatarTint(const QString &name);
// The first user-perceived character of the trimmed name, upper-cased; "?" for a blank name.
QString avatarLetter(const QString &name);

class ContactAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = PictureLoader::kMaxPictureBytes;
    static constexpr int kPictureTimeoutMs = PictureLoader::kPictureTimeoutMs;

    // `network` fetches pictures (the application's one manager); without it no picture is fetched.
    ContactAvatar(const QString &name, const QString &pictureUrl, qreal radius,
                  QNetworkAccessManager *network = nullptr, QWidget *parent = nullptr);
    ~ContactAvatar() override;

    void setName(const QString &name);
    void setPictureUrl(const QString &pictureUrl);
    QString letter() const { return avatarLetter(m_name); }
    bool hasPicture() const { return !m_loader->picture().isNull(); }
    // Whether a fetch was started for the current address.
    bool fetchStarted() const { return m_loader->fetchStarted(); }

    QSize sizeHint() const override;

Q_SIGNALS:
    // The picture arrived (or failed: the letter stays).
    void pictureSettled(bool loaded);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int picturePixels() const;

    QString m_name;
    qreal m_radius;
    QFont m_letterFont; // sized by the radius, which never changes
    PictureLoader *m_loader;
};

} // namespace tovalia
