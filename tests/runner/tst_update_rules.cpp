/*
 * Checks the decisions the updater makes before it installs anything, without a network. They
 * follow an update's path: which feed address and redirects are accepted, how the appcast is read,
 * which item is offered, what the download is called on disk, and whether its signature holds. The
 * rules are called directly with text or small files, and helpers write the appcasts and make the
 * test keys. Most rules are tables in which the refused cases matter more than the accepted ones.
 */
#include "fake_update_server.h"
#include "platform/linux/ed25519_check.h"
#include "updater/update_rules.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Builds an entry that passes the rules for choosing an update, so each test changes only the
// field it is about. Version and short version start out equal.
AppcastEntry entry(const QString &os, const QString &version, const QString &url = QStringLiteral("https://dl.example.test/tovalia.zip"))
{
    AppcastEntry e;
    e.os = os;
    e.version = version;
    e.shortVersion = version;
    e.url = url;
    e.length = 100;
    // Parsing and choosing don't verify signatures, so text of a plausible length is enough here.
    e.signature = QString(88, QLatin1Char('A'));
    return e;
}

} // namespace

class TestUpdateRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A feed given as an override counts only if it lies at or below the configured location. The
    // comparison has to work on parsed addresses, as several refused rows begin with the
    // location's exact text.
    void feedOverrideLocation_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("accepted");
        const QString under = QStringLiteral("https://dl.example.test/tovalia");
        const QString host = QStringLiteral("https://dl.example.test");
        QTest::newRow("under the location") << under << "https://dl.example.test/tovalia/beta.xml" << true;
        QTest::newRow("the location itself") << under << "https://dl.example.test/tovalia" << true;
        // The text starts with the location, but the match ends in the middle of a folder name.
        QTest::newRow("a sibling folder") << under << "https://dl.example.test/tovalia-evil/x.xml" << false;
        QTest::newRow("climbs out") << under << "https://dl.example.test/tovalia/../evil/x.xml" << false;
        // %2e%2e is ".." once decoded, so it must be refused as well.
        QTest::newRow("climbs out, encoded") << under << "https://dl.example.test/tovalia/%2e%2e/evil/x.xml" << false;
        QTest::newRow("host only") << host << "https://dl.example.test/x.xml" << true;
        QTest::newRow("longer host") << host << "https://dl.example.test.evil.test/x.xml" << false;
        // What stands before "@" is user info; the host really contacted is evil.test.
        QTest::newRow("user info") << host << "https://dl.example.test@evil.test/x.xml" << false;
        // Without a port https means 443, so 8443 is a different server.
        QTest::newRow("other port") << host << "https://dl.example.test:8443/x.xml" << false;
        QTest::newRow("plain http") << host << "http://dl.example.test/x.xml" << false;
        QTest::newRow("not a URL") << host << "https://dl.example.test:port/x" << false;
        QTest::newRow("empty value") << host << "" << false;
        // With no location configured, no override is accepted.
        QTest::newRow("no location") << "" << "https://dl.example.test/x.xml" << false;
        QTest::newRow("loopback http location") << "http://127.0.0.1:8080/feeds" << "http://127.0.0.1:8080/feeds/a.xml" << true;
    }
    void feedOverrideLocation()
    {
        QFETCH(QString, location);
        QFETCH(QString, value);
        QFETCH(bool, accepted);
        const std::optional<QString> feed = acceptedFeedOverride(value, location);
        QCOMPARE(feed.has_value(), accepted);
        // An accepted value comes back exactly as given, not in a normalized form.
        if (accepted)
            QCOMPARE(*feed, value);
    }

    // Each row is one step from an address to the next. https may lead to another host but never
    // to http, and http is accepted only while both ends are loopback.
    void addressAndRedirectRule_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https to https elsewhere") << "https://a.test/x" << "https://cdn.test/y" << true;
        QTest::newRow("https down to http") << "https://a.test/x" << "http://a.test/y" << false;
        // Loopback is no exception once the chain has started with https.
        QTest::newRow("https down to loopback http") << "https://127.0.0.1/x" << "http://127.0.0.1/y" << false;
        // The port and the way loopback is written may both change.
        QTest::newRow("loopback http to loopback http") << "http://127.0.0.1:1/x" << "http://localhost:2/y" << true;
        QTest::newRow("loopback http to remote http") << "http://127.0.0.1:1/x" << "http://a.test/y" << false;
        QTest::newRow("ipv6 loopback") << "http://[::1]:1/x" << "http://[::1]:2/y" << true;
        QTest::newRow("another scheme") << "https://a.test/x" << "ftp://a.test/y" << false;
        QTest::newRow("user info") << "https://a.test/x" << "https://u:p@a.test/y" << false;
    }
    void addressAndRedirectRule()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(updateRedirectAllowed(QUrl(from), QUrl(to)), allowed);
    }

    void commandLineFeedOnlyOnLoopback()
    {
        const UpdateSettings built{QStringLiteral("https://dl.example.test/feed.xml"), QStringLiteral("BUILT")};
        // Starts as true, so the first check also proves that the function writes false when
        // nothing was given.
        bool ignored = true;
        UpdateSettings s = resolveUpdateSettings(built, {}, {}, &ignored);
        QCOMPARE(s.feed, built.feed);
        QVERIFY(!ignored);
        // A loopback feed is taken together with its key.
        s = resolveUpdateSettings(built, "http://127.0.0.1:4000/appcast.xml", "KEY", &ignored);
        QCOMPARE(s.feed, QStringLiteral("http://127.0.0.1:4000/appcast.xml"));
        QCOMPARE(s.publicKey, QStringLiteral("KEY"));
        QVERIFY(!ignored);
        // Feed and key are refused as a pair. Keeping the given key with the built-in feed would
        // make signatures be checked against the wrong key.
        s = resolveUpdateSettings(built, "https://evil.test/appcast.xml", "KEY", &ignored);
        QCOMPARE(s.feed, built.feed);
        QCOMPARE(s.publicKey, built.publicKey);
        QVERIFY(ignored);
        // A key without a feed has no effect either, and this is reported too.
        s = resolveUpdateSettings(built, {}, "KEY", &ignored);
        QCOMPARE(s.publicKey, built.publicKey);
        QVERIFY(ignored);
    }

    void readsTheAppcast()
    {
        AppcastEntry e = entry("linux", "1.2.5");
        // Makes the two versions differ, 125 and 1.2.5, so that a swap of the fields would show.
        e.version = "125";
        e.notes = "<b>修正</b> 預約\n新增報表";
        e.pubDate = "Sat, 19 Dec 2026 08:00:00 +0000";
        e.title = "Tovalia 1.2.5";
        // The parser keeps items for other systems; leaving them out is up to chooseUpdate().
        const AppcastParse feed = parseAppcast(appcastXml({e, entry("macos", "1.3.0")}));
        QVERIFY2(feed.ok(), qPrintable(feed.error));
        QCOMPARE(feed.items.size(), 2);
        const AppcastItem &item = feed.items.first();
        QCOMPARE(item.title, QStringLiteral("Tovalia 1.2.5"));
        QCOMPARE(item.version, QStringLiteral("125"));
        QCOMPARE(item.shortVersion, QStringLiteral("1.2.5"));
        QCOMPARE(item.displayVersion(), QStringLiteral("1.2.5"));
        // Markup and the line break come through as plain characters, neither interpreted nor
        // stripped.
        QCOMPARE(item.releaseNotes, QStringLiteral("<b>修正</b> 預約\n新增報表"));
        QCOMPARE(item.published, QDateTime(QDate(2026, 12, 19), QTime(8, 0), Qt::UTC));
        QCOMPARE(item.enclosure.url, QStringLiteral("https://dl.example.test/tovalia.zip"));
        QCOMPARE(item.enclosure.length, 100);
        QCOMPARE(item.enclosure.os, QStringLiteral("linux"));
        QCOMPARE(item.enclosure.edSignature, QString(88, QLatin1Char('A')));
        QCOMPARE(feed.items.at(1).enclosure.os, QStringLiteral("macos"));
    }

    void versionsOnTheEnclosureAndOddLengths()
    {
        // The test binds the namespace to the prefix "u", so attributes have to be matched by
        // namespace and not by a fixed prefix.
        const QString ns = testAppcastNamespace();
        // The lengths are a negative number, one too large for 64 bits, one byte over the limit
        // and the limit itself. The version attributes sit on the enclosure instead of in elements
        // of the item.
        const QByteArray xml = QStringLiteral(
            "<rss version=\"2.0\" xmlns:u=\"%1\"><channel>"
            "<item><enclosure url=\"https://a.test/1\" length=\"-5\" u:os=\"linux\" u:version=\"7\" u:shortVersionString=\"2.0\"/></item>"
            "<item><enclosure url=\"https://a.test/2\" length=\"99999999999999999999\" u:os=\"linux\"/></item>"
            "<item><enclosure url=\"https://a.test/3\" length=\"1073741825\" u:os=\"linux\"/></item>"
            "<item><enclosure url=\"https://a.test/4\" length=\"1073741824\" os=\"linux\"/></item>"
            "</channel></rss>").arg(ns).toUtf8();
        const AppcastParse feed = parseAppcast(xml);
        QVERIFY(feed.ok());
        QCOMPARE(feed.items.size(), 4);
        QCOMPARE(feed.items[0].version, QStringLiteral("7"));
        QCOMPARE(feed.items[0].shortVersion, QStringLiteral("2.0"));
        // A length that can't be used becomes -1, and the item stays in the list.
        QCOMPARE(feed.items[0].enclosure.length, -1);
        QCOMPARE(feed.items[1].enclosure.length, -1);
        QCOMPARE(feed.items[2].enclosure.length, -1);
        // 1073741824 is 2^30 and is itself still allowed; one byte more gave -1 above.
        QCOMPARE(feed.items[3].enclosure.length, kMaxUpdateBytes);
        // The os attribute counts only in the appcast's namespace.
        QCOMPARE(feed.items[3].enclosure.os, QString());
    }

    void refusesWhatIsNoPlainAppcast_data()
    {
        QTest::addColumn<QByteArray>("xml");
        // &b; would expand to &a; twice, "aaaaaaaa". Nesting such entities makes tiny files grow
        // enormously, so a document type is refused altogether.
        QTest::newRow("document type with entities")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;\">]>"
                          "<rss><channel><item><title>&b;</title></item></channel></rss>");
        QTest::newRow("not rss") << QByteArray("<html><body/></html>");
        // The item is never closed; the error must not leave a half-read item behind.
        QTest::newRow("broken") << QByteArray("<rss><channel><item></channel>");
        QTest::newRow("empty") << QByteArray();
    }
    void refusesWhatIsNoPlainAppcast()
    {
        QFETCH(QByteArray, xml);
        const AppcastParse feed = parseAppcast(xml);
        QVERIFY(!feed.ok());
        // Callers get either a whole feed or nothing.
        QVERIFY(feed.items.isEmpty());
    }

    void choosesTheNewestLinuxItem_data()
    {
        QTest::addColumn<QString>("appVersion");
        QTest::addColumn<QString>("offered");
        QTest::newRow("older app") << "1.2.0" << "1.2.5";
        // The macOS item is 1.3.0, so this row would fail if the system were not checked.
        QTest::newRow("up to date") << "1.2.5" << "";
        // 1.4.0 is still below the unusable 1.8.0 and 1.9.0, so offering either of those would
        // fail here.
        QTest::newRow("newer app") << "1.4.0" << "";
    }
    void choosesTheNewestLinuxItem()
    {
        QFETCH(QString, appVersion);
        QFETCH(QString, offered);
        // Only 1.2.0 and 1.2.5 can be offered. 1.3.0 is for macOS, 1.9.0 has a plain http address
        // and 1.8.0 names no system, though all three are higher.
        const AppcastParse feed = parseAppcast(appcastXml({entry("linux", "1.2.0"), entry("macos", "1.3.0"),
                                                           entry("linux", "1.2.5"),
                                                           entry("linux", "1.9.0", "http://dl.example.test/x.zip"),
                                                           entry("", "1.8.0")}));
        const std::optional<AppcastItem> item = chooseUpdate(feed.items, appVersion);
        QCOMPARE(item ? item->displayVersion() : QString(), offered);
    }

    // The name is the last part of the address after decoding. A name that could leave the folder,
    // be hidden or hold odd characters is not repaired but replaced by tovalia-update- and the
    // version.
    void savedFileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "https://a.test/files/tovalia-1.2.5.zip" << "tovalia-1.2.5.zip";
        QTest::newRow("decoded") << "https://a.test/files/tovalia%201.2.5.zip" << "tovalia 1.2.5.zip";
        // Decodes to "../.profile": the slash appears only after the address was split into parts,
        // so the check must come after decoding.
        QTest::newRow("encoded slash") << "https://a.test/files/..%2F.profile" << "tovalia-update-1.2.5";
        QTest::newRow("leading dot") << "https://a.test/files/.bashrc" << "tovalia-update-1.2.5";
        QTest::newRow("dot dot") << "https://a.test/files/%2E%2E" << "tovalia-update-1.2.5";
        // %0A is a line break.
        QTest::newRow("control character") << "https://a.test/files/a%0Ab.zip" << "tovalia-update-1.2.5";
        QTest::newRow("no name") << "https://a.test/files/" << "tovalia-update-1.2.5";
        QTest::newRow("backslash") << "https://a.test/files/a%5Cb" << "tovalia-update-1.2.5";
    }
    // The version in the fallback name is filtered as well: "../../x" loses its slashes and
    // becomes "....x".
    void savedFileName()
    {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QCOMPARE(updateFileName(QUrl(url), "1.2.5"), name);
        // The version comes from the feed too: it never steers the name either.
        QCOMPARE(updateFileName(QUrl("https://a.test/"), "../../x"), QStringLiteral("tovalia-update-....x"));
    }

    void strictBase64Only()
    {
        // 32 bytes encode to 44 characters: 40 for the first 30 bytes, then three more and one
        // "=".
        const QByteArray key(32, '\x07');
        QCOMPARE(strictBase64(QString::fromLatin1(key.toBase64()), 32), std::optional<QByteArray>(key));
        // The encoding is right, but the number of decoded bytes is not the one asked for.
        QVERIFY(!strictBase64(QString::fromLatin1(key.toBase64()), 64));
        QVERIFY(!strictBase64(QString::fromLatin1(key.toBase64()) + " ", 32));
        // Drops the closing "=", which a lenient decoder would accept.
        QVERIFY(!strictBase64(QString::fromLatin1(key.toBase64()).chopped(1), 32));
        QString urlAlphabet = QString::fromLatin1(key.toBase64());
        // "-" belongs to the URL variant of the alphabet, not to the standard one.
        urlAlphabet[0] = QLatin1Char('-');
        QVERIFY(!strictBase64(urlAlphabet, 32));
        // Padding bits that are not zero: decodes, but is no canonical encoding.
        QString loosePadding = QString::fromLatin1(key.toBase64());
        // Index 42 is the last character before "=". It is "c", 011100 in bits, whose last two
        // bits are unused; "d", 011101, decodes to the same 32 bytes.
        loosePadding[42] = QLatin1Char(loosePadding[42].toLatin1() + 1);
        QVERIFY(!strictBase64(loosePadding, 32));
        QVERIFY(!strictBase64(QString(), 32));
    }

    void ed25519Signatures()
    {
        const Ed25519TestKey key = Ed25519TestKey::generate();
        const Ed25519TestKey other = Ed25519TestKey::generate();
        const QByteArray data("the update's exact bytes");
        const QString signature = key.sign(data);
        QCOMPARE(checkEd25519(data, key.publicKeyBase64(), signature), SignatureCheck::Valid);
        QByteArray flipped = data;
        // Flips one bit: the space at index 3 becomes "!".
        flipped[3] = char(flipped[3] ^ 1);
        QCOMPARE(checkEd25519(flipped, key.publicKeyBase64(), signature), SignatureCheck::Mismatch);
        // A well-formed signature by another key is a mismatch, as distinct from a signature or
        // key that can't be read, which the next two checks cover.
        QCOMPARE(checkEd25519(data, key.publicKeyBase64(), other.sign(data)), SignatureCheck::Mismatch);
        QCOMPARE(checkEd25519(data, key.publicKeyBase64(), QString()), SignatureCheck::BadSignature);
        QCOMPARE(checkEd25519(data, QStringLiteral("not a key"), signature), SignatureCheck::BadKey);

        QTemporaryDir dir;
        QFile file(dir.filePath("u.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
        // Closing writes out buffered data, so the check below reads the whole file.
        file.close();
        QCOMPARE(checkEd25519File(file.fileName(), key.publicKeyBase64(), signature), SignatureCheck::Valid);
        // A file that can't be read gives Mismatch, so a caller that accepts only Valid refuses it
        // as well.
        QCOMPARE(checkEd25519File(dir.filePath("missing"), key.publicKeyBase64(), signature), SignatureCheck::Mismatch);
    }
};

QTEST_GUILESS_MAIN(TestUpdateRules)
#include "tst_update_rules.moc"
