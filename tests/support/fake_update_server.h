// The update server of the tests and the demo: an appcast feed and update files on 127.0.0.1,
// with Ed25519 keys made on the spot to sign them.
#pragma once

#include "fake_http_server.h"

#include <QSslConfiguration>
#include <QString>
#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

namespace tovalia::test {

// An Ed25519 key pair made fresh; never stored.
class Ed25519TestKey {
public:
    static Ed25519TestKey generate();
    // Base64 of the 32-byte public key.
    QString publicKeyBase64() const;
    // Base64 of the 64-byte signature of `bytes`.
    QString sign(const QByteArray &bytes) const;

private:
    std::shared_ptr<EVP_PKEY> m_key;
};

// One item of an appcast, as the tests write it.
struct AppcastEntry {
    QString title;
    QString version;
    QString shortVersion;
    QString os = QStringLiteral("linux");
    QString url;
    qint64 length = 0;
    QString signature;
    QString notes;
    QString pubDate;
};

// The system's TLS set-up that also trusts the certificate of FakeHttpServer::startWithUntrustedTls.
QSslConfiguration tlsTrustingTestServers();

// The namespace of the appcast's own elements, as the build sets it.
QString testAppcastNamespace();
QByteArray appcastXml(const QList<AppcastEntry> &items, const QString &ns = testAppcastNamespace());

// Routes are request paths ("/appcast.xml", "/files/tovalia-1.2.5.zip").
class FakeUpdateServer : public FakeHttpServer {
    Q_OBJECT
public:
    using FakeHttpServer::FakeHttpServer;

    void setAppcast(const QByteArray &xml, const QString &path = QStringLiteral("/appcast.xml"));
    // Serves `bytes` at "/files/<name>" and answers the entry that offers them, signed by `key`.
    AppcastEntry serveFile(const QString &name, const QByteArray &bytes, const Ed25519TestKey &key,
                           const QString &version);
    QUrl urlOf(const QString &path) const;

protected:
    QString routeOf(const RecordedRequest &request) const override { return request.path; }
};

} // namespace tovalia::test
