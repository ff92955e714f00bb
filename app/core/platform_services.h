// What the host program hands the application library: small interfaces over the platform, one
// implementation per platform in the host and fakes in the tests.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace tovalia {

// Raw secure key-value storage (the Keychain on macOS, the Secret Service on Linux). A missing
// entry reads as nullopt; every other failure throws SecureStorageError.
class SecureKeyStore {
public:
    virtual ~SecureKeyStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

class SecureStorageError : public std::exception {
public:
    explicit SecureStorageError(QString message) : message(std::move(message)), m_what(this->message.toUtf8()) {}
    QString message;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};

// A named method channel between the library and the host, in process: the library invokes a
// method with an argument map and gets the answer, or a null QVariant when the host has no
// handler, does not implement the method or answers with an error. Calls from the host to the
// library arrive as `hostCall`.
class MethodChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString name() const = 0;
    virtual QCoro::Task<QVariant> invoke(QString method, QVariantMap args = {}) = 0;

Q_SIGNALS:
    void hostCall(const QString &method, const QVariantMap &args);
};

// A channel with no host end on this platform: every call answers null.
class AbsentChannel final : public MethodChannel {
    Q_OBJECT
public:
    explicit AbsentChannel(QString name, QObject *parent = nullptr) : MethodChannel(parent), m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    QCoro::Task<QVariant> invoke(QString, QVariantMap) override { co_return QVariant(); }

private:
    QString m_name;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens the address in the user's browser; false when the system refused.
    virtual bool open(const QUrl &url) = 0;
};

struct AppInfo {
    QString name;
    QString version;
    QString buildNumber;
};

struct PlatformServices {
    SecureKeyStore *secureStorage = nullptr;
    MethodChannel *notifications = nullptr; // "brisel/notifications"
    MethodChannel *updater = nullptr;       // "tovalia/updater"
    MethodChannel *push = nullptr;          // "tovalia/push" (phone builds only)
    UrlOpener *urlOpener = nullptr;
    // Gives memory the program freed back to the system (core/memory_release.h); none where the
    // allocator does it by itself.
    std::function<void()> releaseFreedMemory;
    AppInfo appInfo;
    QUrl accountServer;
};

} // namespace tovalia
