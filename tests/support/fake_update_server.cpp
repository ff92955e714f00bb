/*
 * Builds and serves a signed update feed. serveFile() puts bytes on a route and returns an entry
 * with their length and signature, appcastXml() turns entries into a feed, and setAppcast() serves
 * it. A client checks the signatures with publicKeyBase64() of the same key, and can use
 * tlsTrustingTestServers() for its connections. Entries can be altered between these steps to
 * produce other feeds.
 */
#include "fake_update_server.h"

#include <QFile>
#include <QSslCertificate>
#include <QXmlStreamWriter>
#include <openssl/evp.h>
#include <stdexcept>

namespace tovalia::test {

Ed25519TestKey Ed25519TestKey::generate()
{
    Ed25519TestKey key;
    EVP_PKEY *raw = nullptr;
    EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    // OpenSSL reports success here as 1 and failure as zero or a negative value, hence the
    // comparison. Freeing a null context is allowed.
    if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &raw) != 1) {
        EVP_PKEY_CTX_free(ctx);
        throw std::runtime_error("no Ed25519 key");
    }
    EVP_PKEY_CTX_free(ctx);
    // Copies of the key share one EVP_PKEY. The explicit deleter is needed because the type is
    // incomplete here, and it runs when the last copy goes.
    key.m_key.reset(raw, EVP_PKEY_free);
    return key;
}

QString Ed25519TestKey::publicKeyBase64() const
{
    QByteArray raw(32, '\0');
    // Goes in as the buffer's capacity and comes back as the length written; 32 bytes become 44
    // Base64 characters.
    size_t size = size_t(raw.size());
    EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char *>(raw.data()), &size);
    raw.resize(qsizetype(size));
    return QString::fromLatin1(raw.toBase64());
}

QString Ed25519TestKey::sign(const QByteArray &bytes) const
{
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // The digest stays null because Ed25519 does its own hashing, and it signs only in one shot,
    // so the whole message goes to a single EVP_DigestSign call.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key.get());
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(signature.data()), &size,
                   reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
    EVP_MD_CTX_free(ctx);
    signature.resize(qsizetype(size));
    return QString::fromLatin1(signature.toBase64());
}

QSslConfiguration tlsTrustingTestServers()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The certificate is added to the default ones, not put in their place; if the file can't be
    // opened, the default configuration is returned unchanged.
    QFile certFile(QStringLiteral(TOVALIA_TEST_DATA "/untrusted-cert.pem"));
    if (certFile.open(QIODevice::ReadOnly))
        tls.addCaCertificates(QSslCertificate::fromData(certFile.readAll()));
    return tls;
}

QString testAppcastNamespace() { return QStringLiteral(TOVALIA_APPCAST_NAMESPACE); }

QByteArray appcastXml(const QList<AppcastEntry> &items, const QString &ns)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Written before the root element, so the declaration lands on "rss" and the elements and
    // attributes given `ns` below get the "sparkle" prefix.
    xml.writeNamespace(ns, QStringLiteral("sparkle"));
    xml.writeStartElement(QStringLiteral("rss"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("2.0"));
    xml.writeStartElement(QStringLiteral("channel"));
    xml.writeTextElement(QStringLiteral("title"), QStringLiteral("Tovalia"));
    for (const AppcastEntry &e : items) {
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeTextElement(QStringLiteral("title"), e.title.isEmpty() ? e.shortVersion : e.title);
        // Empty fields leave their element or attribute out, which lets a test write an incomplete
        // item, such as one without a signature.
        if (!e.version.isEmpty())
            xml.writeTextElement(ns, QStringLiteral("version"), e.version);
        if (!e.shortVersion.isEmpty())
            xml.writeTextElement(ns, QStringLiteral("shortVersionString"), e.shortVersion);
        if (!e.notes.isEmpty())
            xml.writeTextElement(QStringLiteral("description"), e.notes);
        if (!e.pubDate.isEmpty())
            xml.writeTextElement(QStringLiteral("pubDate"), e.pubDate);
        xml.writeStartElement(QStringLiteral("enclosure"));
        xml.writeAttribute(QStringLiteral("url"), e.url);
        xml.writeAttribute(QStringLiteral("length"), QString::number(e.length));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("application/octet-stream"));
        if (!e.os.isEmpty())
            xml.writeAttribute(ns, QStringLiteral("os"), e.os);
        if (!e.signature.isEmpty())
            xml.writeAttribute(ns, QStringLiteral("edSignature"), e.signature);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

void FakeUpdateServer::setAppcast(const QByteArray &xml, const QString &path)
{
    // The handler keeps its own copy of the feed, so a changed feed needs another call.
    on(path, [xml](const RecordedRequest &) { return FakeReply::raw(xml, 200, "application/rss+xml"); });
}

AppcastEntry FakeUpdateServer::serveFile(const QString &name, const QByteArray &bytes, const Ed25519TestKey &key,
                                         const QString &version)
{
    const QString path = QStringLiteral("/files/") + name;
    on(path, [bytes](const RecordedRequest &) { return FakeReply::raw(bytes, 200, "application/octet-stream"); });
    AppcastEntry entry;
    entry.version = version;
    entry.shortVersion = version;
    entry.url = urlOf(path).toString();
    entry.length = bytes.size();
    entry.signature = key.sign(bytes);
    return entry;
}

QUrl FakeUpdateServer::urlOf(const QString &path) const
{
    QUrl url = baseUrl();
    // Only the path is replaced; scheme, host and port stay those of baseUrl(). `path` must begin
    // with a slash to give a valid URL after a host.
    url.setPath(path);
    return url;
}

} // namespace tovalia::test
