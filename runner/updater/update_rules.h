// The update rules that need no window and no network: which addresses an update may come from,
// which feed override is accepted, how an appcast reads, which item is offered and what the
// downloaded file is called.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace tovalia {

// The longest feed read, and the largest update taken.
inline constexpr qint64 kMaxFeedBytes = 2LL * 1024 * 1024;
inline constexpr qint64 kMaxUpdateBytes = 1024LL * 1024 * 1024;
inline constexpr int kEd25519KeyBytes = 32;
inline constexpr int kEd25519SignatureBytes = 64;

// A feed, a file or a redirect hop: https with a host, or http to a loopback host (127.0.0.0/8,
// ::1, "localhost"); never with user information.
bool updateAddressAllowed(const QUrl &url);
// A redirect from `from` to `to` is followed only to an allowed address and never from https
// down to http.
bool updateRedirectAllowed(const QUrl &from, const QUrl &to);

// The feed address "TOVALIA_UPDATE_FEED" names when it lies under the download location: a URL
// without user information, allowed by updateAddressAllowed, with the location's scheme, host and
// port, and a path that is the location's or below it at a "/" (no "." or ".." segments). None
// otherwise, and always when either text is empty.
std::optional<QString> acceptedFeedOverride(const QString &value, const QString &location);

// The feed and key a run uses: the build's, or those of `--update-feed` and `--update-public-key`
// when the option's feed is on a loopback host (development and the demo). `ignored` is set when a
// given option was not taken.
struct UpdateSettings {
    QString feed;
    QString publicKey;
};
UpdateSettings resolveUpdateSettings(const UpdateSettings &built, const QString &optionFeed,
                                     const QString &optionKey, bool *ignored = nullptr);

struct AppcastEnclosure {
    QString url;
    qint64 length = -1; // -1 when missing, not a number, not positive or above kMaxUpdateBytes
    QString type;
    QString os;
    QString edSignature;
};

struct AppcastItem {
    QString title;
    QString version;      // the build version
    QString shortVersion; // the version shown to people
    QString releaseNotes; // plain text
    QDateTime published;  // invalid when missing
    AppcastEnclosure enclosure;

    // The short version, else the version.
    QString displayVersion() const { return shortVersion.isEmpty() ? version : shortVersion; }
};

struct AppcastParse {
    QList<AppcastItem> items;
    QString error; // empty when the feed read
    bool ok() const { return error.isEmpty(); }
};

// The namespace of the appcast's own elements and attributes, as the build sets it.
QString appcastNamespace();
// Reads an RSS 2.0 appcast. A document type declaration fails the read (nothing of it is processed).
AppcastParse parseAppcast(const QByteArray &xml, const QString &ns = appcastNamespace());

// The item to offer: of the items for `os` whose enclosure is an allowed address with a usable
// length, the highest by its display version; none unless it is above `appVersion`.
std::optional<AppcastItem> chooseUpdate(const QList<AppcastItem> &items, const QString &appVersion,
                                        const QString &os = QStringLiteral("linux"));

// The saved file's name: the enclosure's last path segment, decoded, when it is a plain file name
// without a leading dot or control characters; else "tovalia-update-" and the version.
QString updateFileName(const QUrl &enclosure, const QString &version);

// Strict base64 of exactly `bytes` bytes (no blanks, canonical padding); none otherwise.
std::optional<QByteArray> strictBase64(const QString &text, int bytes);

} // namespace tovalia
