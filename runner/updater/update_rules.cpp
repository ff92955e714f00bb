/*
 * Decides, without network or window, where an update may come from and what is made of its feed.
 * updateAddressAllowed is the base rule that redirects, feed overrides, command-line feeds and
 * enclosure addresses all go through. parseAppcast turns the feed's bytes into items, marking an
 * unusable length as -1 and leaving addresses unchecked; chooseUpdate then drops unfit items and
 * picks one. Bad input gives an empty optional, an error text or a fallback value.
 */
#include "updater/update_rules.h"

#include "core/http_client.h"
#include "core/paths.h"
#include "core/versions.h"

#include <QXmlStreamReader>

namespace tovalia {
namespace {

// Release notes longer than this are cut: they are shown, not kept.
constexpr int kMaxNotesChars = 20000;

bool isHttps(const QUrl &url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

// Splits before decoding, so an encoded slash shows up inside a segment: "a%2Fb" decodes to "a/b"
// and counts as a hit, as does "%2e%2e", which decodes to "..".
bool hasDotSegment(const QString &encodedPath)
{
    const QStringList segments = encodedPath.split(QLatin1Char('/'));
    for (const QString &s : segments) {
        const QString decoded = QUrl::fromPercentEncoding(s.toLatin1());
        if (decoded == QLatin1String(".") || decoded == QLatin1String("..") || decoded.contains(QLatin1Char('/')))
            return true;
    }
    return false;
}

// Takes plain ASCII digits only, so "+5" fails although toLongLong would read it. The upper bound
// is inclusive: "1073741824" is accepted, while "1073741825" and "0" give -1.
qint64 lengthOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 12)
        return -1;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok && n > 0 && n <= kMaxUpdateBytes ? n : -1;
}

// Format characters count too, since some of them, such as the right-to-left override, are
// invisible yet change how a name is displayed.
bool hasControl(const QString &s)
{
    for (QChar c : s)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    return false;
}

// Drops every other character instead of replacing it, so "2.1 (beta)/x" becomes "2.1betax"; the
// result may be empty.
QString safeVersionText(const QString &version)
{
    QString out;
    for (QChar c : version)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('.') || c == QLatin1Char('-')
            || c == QLatin1Char('_'))
            out.append(c);
    return out.left(64);
}

// Expects the reader on the enclosure's start element and leaves it on the matching end element,
// as readItem's loop needs.
void readEnclosure(QXmlStreamReader &xml, const QString &ns, AppcastItem &item)
{
    const QXmlStreamAttributes a = xml.attributes();
    item.enclosure.url = a.value(QString(), QStringLiteral("url")).toString().trimmed();
    item.enclosure.length = lengthOf(a.value(QString(), QStringLiteral("length")).toString());
    item.enclosure.type = a.value(QString(), QStringLiteral("type")).toString();
    item.enclosure.os = a.value(ns, QStringLiteral("os")).toString().trimmed();
    item.enclosure.edSignature = a.value(ns, QStringLiteral("edSignature")).toString().trimmed();
    // The versions may stand on the enclosure instead of the item.
    if (item.version.isEmpty())
        item.version = a.value(ns, QStringLiteral("version")).toString().trimmed();
    if (item.shortVersion.isEmpty())
        item.shortVersion = a.value(ns, QStringLiteral("shortVersionString")).toString().trimmed();
    xml.skipCurrentElement();
}

// Each branch must consume its element to the end, or the loop would step into its children. Only
// the first enclosure is read and later ones are skipped. A version element that follows the
// enclosure overwrites a version taken from its attributes.
void readItem(QXmlStreamReader &xml, const QString &ns, AppcastItem &item)
{
    bool sawEnclosure = false;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        const auto uri = xml.namespaceUri();
        if (uri.isEmpty() && name == QLatin1String("title")) {
            item.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (uri.isEmpty() && name == QLatin1String("description")) {
            item.releaseNotes = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed().left(kMaxNotesChars);
        } else if (uri.isEmpty() && name == QLatin1String("pubDate")) {
            item.published = QDateTime::fromString(xml.readElementText().trimmed(), Qt::RFC2822Date);
        } else if (uri.isEmpty() && name == QLatin1String("enclosure") && !sawEnclosure) {
            sawEnclosure = true;
            readEnclosure(xml, ns, item);
        } else if (uri == ns && name == QLatin1String("version")) {
            item.version = xml.readElementText().trimmed();
        } else if (uri == ns && name == QLatin1String("shortVersionString")) {
            item.shortVersion = xml.readElementText().trimmed();
        } else {
            xml.skipCurrentElement();
        }
    }
}

} // namespace

bool updateAddressAllowed(const QUrl &url)
{
    return url.isValid() && url.userInfo().isEmpty() && mayCarryBearer(url);
}

// The second test matters for loopback targets: plain http to such a host is allowed by itself,
// but not when the hop comes from https.
bool updateRedirectAllowed(const QUrl &from, const QUrl &to)
{
    return updateAddressAllowed(to) && !(isHttps(from) && !isHttps(to));
}

// The value must match the location part by part, as comparing the whole texts would miss equal
// addresses written differently and accept lookalike paths.
std::optional<QString> acceptedFeedOverride(const QString &value, const QString &location)
{
    if (value.isEmpty() || location.isEmpty())
        return std::nullopt;
    const QUrl url(value, QUrl::StrictMode);
    const QUrl base(location, QUrl::StrictMode);
    if (!updateAddressAllowed(url) || !base.isValid() || base.host().isEmpty())
        return std::nullopt;
    if (url.scheme().toLower() != base.scheme().toLower() || url.host() != base.host())
        return std::nullopt;
    // Schemes are equal by now, so one default serves both sides: an https address without a port
    // matches one that spells out 443.
    const int defaultPort = isHttps(url) ? 443 : 80;
    if (url.port(defaultPort) != base.port(defaultPort))
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    // A path such as "/app/../x" would pass the prefix test below by its text alone.
    if (hasDotSegment(path))
        return std::nullopt;
    QString prefix = base.path(QUrl::FullyEncoded);
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    // The added slash keeps the match on a segment border: with "/app/" as location,
    // "/app/feed.xml" passes and "/apple/feed.xml" does not. A location at the root leaves an
    // empty prefix, which admits any path on that host.
    if (!prefix.isEmpty() && path != prefix && !path.startsWith(prefix + QLatin1Char('/')))
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

UpdateSettings resolveUpdateSettings(const UpdateSettings &built, const QString &optionFeed,
                                     const QString &optionKey, bool *ignored)
{
    if (ignored)
        *ignored = false;
    if (optionFeed.isEmpty() && optionKey.isEmpty())
        return built;
    // A key given without a feed fails here too, because the empty address is not allowed; the
    // build's key therefore changes only together with a loopback feed.
    const QUrl feed(optionFeed, QUrl::StrictMode);
    if (!updateAddressAllowed(feed) || !isLoopbackHost(feed.host())) {
        if (ignored)
            *ignored = true;
        return built;
    }
    return UpdateSettings{optionFeed, optionKey.isEmpty() ? built.publicKey : optionKey};
}

QString appcastNamespace() { return QStringLiteral(TOVALIA_APPCAST_NAMESPACE); }

// Only the first element is checked for being the root; after that, un-namespaced items are taken
// at any depth. readItem leaves the reader on the item's end, from where this loop goes on.
AppcastParse parseAppcast(const QByteArray &bytes, const QString &ns)
{
    AppcastParse out;
    QXmlStreamReader xml(bytes);
    // Nothing of a document type declaration is read: its entities could grow or point anywhere.
    bool sawRoot = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            out.items.clear();
            out.error = QStringLiteral("document type declarations are not read");
            return out;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!sawRoot) {
            sawRoot = true;
            if (xml.name() != QLatin1String("rss") || !xml.namespaceUri().isEmpty()) {
                out.error = QStringLiteral("not an RSS feed");
                return out;
            }
            continue;
        }
        if (xml.name() == QLatin1String("item") && xml.namespaceUri().isEmpty()) {
            AppcastItem item;
            readItem(xml, ns, item);
            out.items.append(std::move(item));
        }
    }
    if (xml.hasError()) {
        // Items read before the error are dropped, so a feed cut off halfway offers nothing.
        out.items.clear();
        out.error = xml.errorString();
    } else if (!sawRoot) {
        out.error = QStringLiteral("empty feed");
    }
    return out;
}

// The system name must match exactly, so an enclosure that names none is passed over when "linux"
// is asked for.
std::optional<AppcastItem> chooseUpdate(const QList<AppcastItem> &items, const QString &appVersion, const QString &os)
{
    const AppcastItem *best = nullptr;
    for (const AppcastItem &item : items) {
        if (item.enclosure.os != os || item.displayVersion().isEmpty() || item.enclosure.length < 0)
            continue;
        if (!updateAddressAllowed(QUrl(item.enclosure.url, QUrl::StrictMode)))
            continue;
        // Strictly greater, so of two items with equal versions the earlier in the feed stays.
        if (!best || compareVersions(item.displayVersion(), best->displayVersion()) > 0)
            best = &item;
    }
    if (!best || compareVersions(best->displayVersion(), appVersion) <= 0)
        return std::nullopt;
    return *best;
}

// The last segment is cut off before decoding, so an encoded slash stays in the name and is judged
// with it. "/files/app%202.zip" gives "app 2.zip".
QString updateFileName(const QUrl &enclosure, const QString &version)
{
    const QString path = enclosure.path(QUrl::FullyEncoded);
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = QUrl::fromPercentEncoding(last.toLatin1());
    // Bytes that are not valid UTF-8 decode to the replacement character, which rules the name
    // out. The limit counts UTF-8 bytes, not characters: 100 two-byte letters fit, 101 do not.
    if (isPlainFileName(name) && !name.startsWith(QLatin1Char('.')) && !hasControl(name)
        && !name.contains(QChar::ReplacementCharacter) && name.toUtf8().size() <= 200)
        return name;
    const QString v = safeVersionText(version);
    return v.isEmpty() ? QStringLiteral("tovalia-update") : QStringLiteral("tovalia-update-") + v;
}

std::optional<QByteArray> strictBase64(const QString &text, int bytes)
{
    const QByteArray ascii = text.toLatin1();
    // toLatin1 substitutes characters it cannot hold, so the round trip exposes them.
    if (QString::fromLatin1(ascii) != text)
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    // Encoding again must give the same text, which leaves one spelling per value: "QQ==" and
    // "QR==" carry the same byte, but only the first is what toBase64 writes. 32 bytes take 44
    // characters, 64 bytes take 88.
    if (!decoded || decoded.decoded.size() != bytes || decoded.decoded.toBase64() != ascii)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace tovalia
