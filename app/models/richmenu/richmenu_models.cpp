/*
 * Reads, edits, checks and writes LINE rich-menu groups, and takes the type and pixel size of a
 * picture from its first bytes. Server JSON goes through the fromJson readers into value types,
 * the page functions and copyWith return changed copies, and toWriteJson and toCreateJson turn
 * these into request bodies. A button that opens another page stores that page's zero-based
 * position in the group, so inserting, removing or moving a page must go through remapPageTargets
 * or links end up on the wrong page. Validation returns a list of issues instead of refusing the
 * data, so an unfinished menu can still be held and edited. The counter behind the keys of new
 * pages is the one mutable state shared between calls.
 */
#include "models/richmenu/richmenu_models.h"

#include "core/record_readers.h"
#include "core/ui_text.h"
#include "models/line_user_ids.h"

#include <QHash>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <queue>
#include <set>
#include <vector>

namespace tovalia {

using namespace Qt::StringLiterals;

// ---- Picture files --------------------------------------------------------------------------

namespace {

// Each byte is widened to quint32 before its shift, because a byte of 0x80 or more shifted by 24
// would not fit a signed int.
quint32 be32(const uchar *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }
int be16(const uchar *p) { return (int(p[0]) << 8) | p[1]; }

// 0xC4, 0xC8 and 0xCC lie inside the range but are the Huffman table, a reserved code and the
// arithmetic-coding table, so they carry no picture size.
bool isStartOfFrame(uchar m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

std::optional<ImageHeader> pngHeader(const uchar *d, qsizetype n)
{
    // 24 bytes cover the 8-byte signature, the chunk length, the name "IHDR" at 12, the width at
    // 16 and the height at 20. PNG requires IHDR to be the first chunk, so no search is needed.
    if (n < 24 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const quint32 w = be32(d + 16);
    const quint32 h = be32(d + 20);
    // Sizes above 2^31 - 1 are not valid PNG and do not fit an int.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
        return std::nullopt;
    return ImageHeader{u"image/png"_s, int(w), int(h)};
}

std::optional<ImageHeader> jpegHeader(const uchar *d, qsizetype n)
{
    // Starts behind the two start-of-image bytes that parseImageHeader has already checked.
    qsizetype pos = 2;
    // Each pass either returns or moves pos forward past one marker or segment, so the walk ends
    // on any input.
    while (true) {
        if (pos >= n || d[pos] != 0xFF)
            return std::nullopt;
        while (pos < n && d[pos] == 0xFF)
            ++pos; // fill bytes
        if (pos >= n)
            return std::nullopt;
        // From here offsets count from the marker code at m: the segment length is at m + 1 and m
        // + 2, its content follows.
        const qsizetype m = pos;
        const uchar marker = d[m];
        // These markers stand alone without a length field, so only the code itself is stepped
        // over; reading a length here would jump to a random place.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos = m + 1;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return std::nullopt; // the size must come before the scan
        if (m + 2 >= n)
            return std::nullopt;
        const int len = be16(d + m + 1);
        // The length counts its own two bytes, so a smaller value is malformed.
        if (len < 2)
            return std::nullopt;
        if (isStartOfFrame(marker)) {
            // In a frame header the sample precision is at m + 3, the height at m + 4 and the
            // width at m + 6, height first. The last byte read is m + 7.
            if (m + 7 >= n)
                return std::nullopt;
            const int h = be16(d + m + 4);
            const int w = be16(d + m + 6);
            if (w == 0 || h == 0)
                return std::nullopt;
            return ImageHeader{u"image/jpeg"_s, w, h};
        }
        // The length is counted from m + 1. With the marker at 3 and a length of 16 the next
        // marker is looked for at 20.
        pos = m + 1 + len;
    }
}

} // namespace

QString ImageHeader::toString() const
{
    return mime + u' ' + QString::number(width) + u'x' + QString::number(height);
}

namespace {

// True when `bytes` begins with `prefix`.
bool startsWith(const QByteArray &bytes, QByteArrayView prefix)
{
    // The size is compared first, so memcmp does not read past the end of short input.
    return bytes.size() >= prefix.size() && std::memcmp(bytes.constData(), prefix.data(), size_t(prefix.size())) == 0;
}

} // namespace

std::optional<ImageHeader> parseImageHeader(const QByteArray &bytes)
{
    // An array of exactly eight chars without a terminating zero, which is why its length is
    // passed along below.
    static constexpr char kPngSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 8 && startsWith(bytes, QByteArrayView(kPngSignature, 8)))
        return pngHeader(d, n); // never tried as JPEG
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8)
        return jpegHeader(d, n);
    return std::nullopt;
}

// Below 1024 the count is exact, below 1 MB it is rounded to whole KB, above that it has two
// decimals: 1023 gives "1023 B", 1536 gives "2 KB" and 1572864 gives "1.50 MB". Just under 1 MB
// the rounding yields "1024 KB".
QString fmtBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + u" B"_s;
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 2) + u" MB"_s;
    return QString::number(std::llround(double(bytes) / 1024.0)) + u" KB"_s;
}

// ---- Readers --------------------------------------------------------------------------------

namespace {

constexpr UiText uiText{"RichMenu"};

// Text: a text as it is, null or missing the fallback, anything else its text form (5 → "5").
QString readStr(const Json &v, const QString &fallback = QString())
{
    return v.is_null() ? fallback : lenientText(v);
}

// Integer: a number rounded (halves away from zero), a text holding a whole number; 0 for
// anything else and for values beyond the coordinate limit.
int readRoundedInt(const Json &v)
{
    constexpr qint64 limit = kRichMenuCoordLimit;
    // Unsigned values are compared as unsigned first, since one above the signed 64-bit range
    // would turn negative if read as qint64 and could slip past the limit.
    if (v.is_number_integer()) {
        if (v.is_number_unsigned())
            return v.get<unsigned long long>() <= static_cast<unsigned long long>(limit) ? int(v.get<qint64>()) : 0;
        const qint64 i = v.get<qint64>();
        return i >= -limit && i <= limit ? int(i) : 0;
    }
    if (v.is_number_float()) {
        // Rounds before the range check, so 2.5 becomes 3 and -2.5 becomes -3. The check must come
        // before the cast, because converting an infinite, NaN or too large double to int is
        // undefined.
        const double r = std::round(v.get<double>());
        return std::isfinite(r) && r >= -double(limit) && r <= double(limit) ? int(r) : 0;
    }
    if (v.is_string()) {
        const auto n = parseWholeNumber(jsonString(v));
        return n && *n >= -limit && *n <= limit ? int(*n) : 0;
    }
    return 0;
}

// A member that must be a list or null: its object entries (others skipped); empty when null or
// missing. Throws RecordFormatError for any other type.
QList<const Json *> objectEntries(const Json &obj, const char *key)
{
    const Json &v = member(obj, key);
    // The pointers lead into `obj`, so it has to outlive the list and stay unchanged while the
    // list is in use.
    QList<const Json *> out;
    if (v.is_null())
        return out;
    if (!v.is_array())
        throw RecordFormatError(QString::fromLatin1(key));
    for (const Json &entry : v) {
        if (entry.is_object())
            out.append(&entry);
    }
    return out;
}

// The value of `key` in form-encoded query text ("+" a blank, %XX escapes); the last one wins.
std::optional<QString> queryValue(QStringView query, QStringView key)
{
    // "+" is replaced before the escapes are decoded, so an escaped plus survives: "a%2Bb+c"
    // becomes "a+b c".
    const auto decode = [](QStringView part) {
        QByteArray bytes = part.toUtf8();
        bytes.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
    };
    std::optional<QString> found;
    for (QStringView element : query.split(u'&')) {
        const qsizetype eq = element.indexOf(u'=');
        // An element without "=" is a key with an empty value, which differs from a key that is
        // absent; an element that starts with "=" has no key and is skipped.
        if (eq < 0) {
            if (!element.isEmpty() && decode(element) == key)
                found = QString();
        } else if (eq > 0 && decode(element.left(eq)) == key) {
            found = decode(element.mid(eq + 1));
        }
    }
    return found;
}

// The "action" value of postback data that starts with "action=".
std::optional<QString> postbackActionKey(const QString &data)
{
    // The prefix has to stand at the very start: "x=1&action=book" yields nothing, while
    // "action=book&x=1" yields "book".
    if (!data.startsWith(u"action="_s))
        return std::nullopt;
    return queryValue(data, u"action");
}

StandardAction row(const char *key, const char *label, const char *description, const char *type,
                   const char *text = "")
{
    // Key and type are plain ASCII and go through Latin-1; the text to send holds Chinese and has
    // to be decoded as UTF-8.
    return StandardAction{QString::fromLatin1(key), uiText(label), uiText(description), QString::fromLatin1(type),
                          QString::fromUtf8(text)};
}

// Atomic, so pages created on different threads still draw different numbers. It restarts with the
// process, so keys made from it mean nothing beyond one run.
std::atomic<qint64> newPageSequence{0};

} // namespace

// ---- Page sizes -----------------------------------------------------------------------------

int richMenuHeight(const QString &size) { return size == u"small" ? kRichMenuSmallHeight : kRichMenuLargeHeight; }

// Any size other than "small" counts as large, the same rule as in richMenuHeight.
QString richMenuSizeLabel(const QString &size) { return size == u"small" ? uiText("小版") : uiText("大版"); }

// ---- Actions and areas ----------------------------------------------------------------------

RichMenuAction RichMenuAction::fromJson(const Json &obj)
{
    // The payload fields are all read whatever the type is. One that does not belong to the type
    // stays in memory but is left out again by toJson.
    RichMenuAction a;
    a.type = readStr(member(obj, "type"), u"postback"_s);
    a.label = readStr(member(obj, "label"));
    a.data = readStr(member(obj, "data"));
    a.uri = readStr(member(obj, "uri"));
    a.text = readStr(member(obj, "text"));
    a.page = readInt(member(obj, "page"));
    return a;
}

Json RichMenuAction::toJson() const
{
    Json j = Json::object();
    j["type"] = tovalia::toJson(type);
    j["label"] = tovalia::toJson(label);
    // Only the payload of the current type is written, so leftovers from an earlier type do not
    // reach the server. An unknown type goes out with just its type and label, a page link without
    // a target as null.
    if (type == u"postback")
        j["data"] = tovalia::toJson(data);
    else if (type == u"uri")
        j["uri"] = tovalia::toJson(uri);
    else if (type == u"message")
        j["text"] = tovalia::toJson(text);
    else if (type == u"page")
        j["page"] = page ? Json(*page) : Json(nullptr);
    return j;
}

bool RichMenuAction::isNoop() const
{
    if (type != u"postback")
        return false;
    // Looks the data up instead of comparing text, so "action=noop&x=1" counts as well.
    const auto row = StandardAction::byData(data);
    return row && row->key == u"noop";
}

QString RichMenuAction::summaryWith(const QStringList &pageNames) const
{
    // The standard label is tried before the deprecation check. Both can't apply, since byData
    // finds nothing for the retired "hours" and "faq" postbacks; data known to neither is shown
    // raw.
    if (type == u"postback") {
        if (data.isEmpty())
            return uiText("（未設定）");
        if (const auto row = StandardAction::byData(data))
            return row->label;
        if (isDeprecatedPostback(data))
            return data + uiText("（已停用）");
        return data;
    }
    if (type == u"uri")
        return uri.isEmpty() ? uiText("（未設定網址）") : uri;
    if (type == u"message")
        return text.isEmpty() ? uiText("（未設定文字）") : uiText("傳送「%1」").arg(text);
    if (type == u"page") {
        if (!page || *page < 0)
            return uiText("（未選擇分頁）");
        // The bound is checked before at(), so a link past the last page falls back to its number,
        // as does a blank name: target 4 with three names reads "第 5 頁".
        const QString name = *page < pageNames.size() ? pageNames.at(qsizetype(*page)).trimmed() : QString();
        if (name.isEmpty())
            return uiText("切換到第 %1 頁").arg(*page + 1);
        return uiText("切換到「%1」").arg(name);
    }
    return type;
}

RichMenuAction RichMenuAction::copyWith(const Changes &c) const
{
    RichMenuAction a = *this;
    if (c.type)
        a.type = *c.type;
    if (c.label)
        a.label = *c.label;
    if (c.data)
        a.data = *c.data;
    if (c.uri)
        a.uri = *c.uri;
    if (c.text)
        a.text = *c.text;
    // An empty change means "leave as is", so a page target can be replaced here but not cleared;
    // remapPageTargets writes -1 for a lost target instead.
    if (c.page)
        a.page = c.page;
    return a;
}

size_t qHash(const RichMenuAction &a, size_t seed)
{
    // has_value() is hashed beside the number because "no page" and page 0 both give 0 from
    // value_or.
    return qHashMulti(seed, a.type, a.label, a.data, a.uri, a.text, a.page.has_value(), a.page.value_or(0));
}

RichMenuArea RichMenuArea::fromJson(const Json &obj)
{
    RichMenuArea area;
    area.x = readRoundedInt(member(obj, "x"));
    area.y = readRoundedInt(member(obj, "y"));
    area.w = readRoundedInt(member(obj, "w"));
    area.h = readRoundedInt(member(obj, "h"));
    const Json &action = member(obj, "action");
    // An action that is missing or no object leaves the default action in place; the area itself
    // is kept.
    if (action.is_object())
        area.action = RichMenuAction::fromJson(action);
    return area;
}

Json RichMenuArea::toJson() const
{
    Json j = Json::object();
    j["x"] = x;
    j["y"] = y;
    j["w"] = w;
    j["h"] = h;
    j["action"] = action.toJson();
    return j;
}

RichMenuArea RichMenuArea::copyWith(const Changes &c) const
{
    RichMenuArea area = *this;
    if (c.x)
        area.x = *c.x;
    if (c.y)
        area.y = *c.y;
    if (c.w)
        area.w = *c.w;
    if (c.h)
        area.h = *c.h;
    if (c.action)
        area.action = *c.action;
    return area;
}

QString RichMenuArea::toString() const
{
    return u"Area(%1,%2 %3x%4 %5)"_s.arg(x).arg(y).arg(w).arg(h).arg(action.type);
}

size_t qHash(const RichMenuArea &area, size_t seed)
{
    return qHashMulti(seed, area.x, area.y, area.w, area.h, area.action);
}

// Label and text are the same numbered words, for example "按鈕 3" for n = 3, so neither starts out
// blank for validateArea.
RichMenuAction defaultActionFor(int n)
{
    RichMenuAction a;
    a.type = u"message"_s;
    a.label = uiText("按鈕 %1").arg(n);
    a.text = a.label;
    return a;
}

// ---- Standard actions -----------------------------------------------------------------------

const QList<StandardAction> &StandardAction::all()
{
    // Built once on the first call, so references to it remain usable and the labels keep the
    // wording uiText gave at that moment.
    static const QList<StandardAction> table = {
        row("book", "立即預約", "顧客選服務、日期與時段", "postback"),
        row("my_bookings", "我的預約", "查看或取消自己的預約", "postback"),
        row("hours", "營業時間", "傳送「營業時間」，AI 依知識庫回答", "message", "營業時間"),
        row("map", "門市地址", "開啟地圖網址", "uri"),
        row("faq", "常見問題", "傳送「常見問題」，AI 依知識庫回答", "message", "常見問題"),
        row("contact", "聯絡客服", "轉接真人客服", "postback"),
        row("noop", "目前分頁", "不執行動作（分頁列上目前這一頁的標籤）", "postback"),
    };
    return table;
}

std::optional<StandardAction> StandardAction::byKey(const QString &key)
{
    for (const StandardAction &a : all()) {
        if (a.key == key)
            return a;
    }
    return std::nullopt;
}

std::optional<StandardAction> StandardAction::byData(const QString &data)
{
    const auto key = postbackActionKey(data);
    if (!key)
        return std::nullopt;
    auto found = byKey(*key);
    // A key may be in the table without being a postback: "action=hours" finds the "hours" row,
    // whose type is "message", and is turned down here.
    if (!found || found->type != u"postback")
        return std::nullopt;
    return found;
}

std::optional<StandardAction> StandardAction::match(const RichMenuAction &action)
{
    if (action.type == u"postback")
        return byData(action.data);
    // Messages are recognised by the trimmed text they send, so a renamed button is still matched.
    if (action.type == u"message") {
        const QString sent = action.text.trimmed();
        for (const StandardAction &a : all())
            if (a.type == u"message" && a.text == sent)
                return a;
        return std::nullopt;
    }
    // The map row has no fixed address to compare, so a link is recognised by its label alone and
    // stops matching once the button is renamed.
    if (action.type == u"uri" && action.label == u"門市地址"_s)
        return byKey(u"map"_s);
    return std::nullopt;
}

RichMenuAction StandardAction::toAction(const QString &mapUrl, const std::optional<QString> &label) const
{
    RichMenuAction a;
    a.type = type;
    // The parameter hides the member of the same name, hence this->label.
    a.label = label.value_or(this->label);
    if (type == u"uri") {
        const QString address = mapUrl.trimmed();
        // Without an address only the scheme is filled in. It has no host, so isValidHttpsUrl
        // turns it down and validation still asks for the address.
        a.uri = address.isEmpty() ? u"https://"_s : address;
    } else if (type == u"message") {
        a.text = text;
    } else {
        // Builds the form byData reads back, so the new action is recognised as this row again.
        a.data = u"action="_s + key;
    }
    return a;
}

bool isDeprecatedPostback(const QString &data)
{
    // Both keys are still in the table, but as messages; only their old postback form counts as
    // retired.
    const auto key = postbackActionKey(data);
    return key && (*key == u"hours" || *key == u"faq");
}

// ---- Pages and groups -----------------------------------------------------------------------

RichMenu::RichMenu(QString name, QString pageSize, std::optional<qint64> pageId, QString key)
    : id(pageId), pageName(std::move(name)), size(std::move(pageSize)), localKey(std::move(key))
{
    if (!localKey.isEmpty())
        return;
    // Saved pages get "p" and their id, new ones "n" and the next number, such as "p7" and "n1".
    // The prefixes keep an id and a counter of equal value apart.
    localKey = id ? u'p' + QString::number(*id) : u'n' + QString::number(++newPageSequence);
}

namespace {

// A page read with the group id it belongs to; `status` is its group's.
RichMenu readPage(const Json &obj, std::optional<qint64> groupId, const QString &status)
{
    // A null "page_name" counts as missing and falls back to "name"; an empty text does not.
    const Json &nameMember = member(obj, "page_name").is_null() ? member(obj, "name") : member(obj, "page_name");
    // Anything but "small" is stored as "large", so later comparisons meet just these two values.
    const QString size = readStr(member(obj, "size")) == u"small" ? u"small"_s : u"large"_s;
    RichMenu page(readStr(nameMember), size, readInt(member(obj, "id")));
    page.groupId = groupId;
    page.pageIndex = readRoundedInt(member(obj, "page_index"));
    page.chatBarText = readStr(member(obj, "chat_bar_text"), page.chatBarText);
    for (const Json *area : objectEntries(obj, "areas"))
        page.areas.append(RichMenuArea::fromJson(*area));
    const Json &hasImage = member(obj, "has_image");
    // Accepts true or the number 1; a text such as "true" or a missing member means no picture.
    page.hasImage = hasImage.is_boolean() ? hasImage.get<bool>() : (hasImage.is_number() && hasImage == Json(1));
    page.status = status;
    page.lineRichMenuId = readTextMember(obj, "line_rich_menu_id");
    page.publishedAt = readInt(member(obj, "published_at"));
    page.updatedAt = readInt(member(obj, "updated_at"));
    return page;
}

} // namespace

RichMenu RichMenu::fromJson(const Json &obj, std::optional<qint64> groupId, const QString &status)
{
    // A group id given by the caller wins over the one in the object.
    return readPage(obj, groupId ? groupId : readInt(member(obj, "group_id")), status);
}

Json RichMenu::toWriteJson() const
{
    Json areaList = Json::array();
    for (const RichMenuArea &area : areas)
        areaList.push_back(area.toJson());
    // Id, position, status and picture flag are not sent. In a create request the order of the
    // list stands for the position.
    Json j = Json::object();
    j["page_name"] = tovalia::toJson(pageName);
    j["size"] = tovalia::toJson(size);
    j["chat_bar_text"] = tovalia::toJson(chatBarText);
    j["areas"] = std::move(areaList);
    return j;
}

RichMenu RichMenu::copyWith(const Changes &c) const
{
    RichMenu page = *this;
    // localKey is not among the changes, so a page that was "n1" keeps that key after it receives
    // an id.
    if (c.id)
        page.id = c.id;
    if (c.groupId)
        page.groupId = c.groupId;
    if (c.pageIndex)
        page.pageIndex = *c.pageIndex;
    if (c.pageName)
        page.pageName = *c.pageName;
    if (c.chatBarText)
        page.chatBarText = *c.chatBarText;
    if (c.areas)
        page.areas = *c.areas;
    if (c.hasImage)
        page.hasImage = *c.hasImage;
    return page;
}

RichMenu RichMenu::cloneAsNew(const std::optional<QString> &newPageName) const
{
    // Built without an id, so it draws a fresh local key, and it belongs to no group yet. Page
    // links are copied as they are; insertPage shifts them when the copy is put in place.
    RichMenu page(newPageName.value_or(pageName), size);
    page.chatBarText = chatBarText;
    page.areas = areas;
    return page;
}

bool RichMenu::sameContent(const RichMenu &other) const
{
    // Compares exactly the fields toWriteJson sends, so the two must change together; otherwise an
    // edit could pass as no change.
    return pageName == other.pageName && size == other.size && chatBarText == other.chatBarText &&
           areas == other.areas;
}

int countLinksTo(const QList<RichMenu> &pages, qsizetype index)
{
    int n = 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Links from the page to itself are left out. Buttons are counted, not pages: two buttons
        // on one page give 2.
        if (i == index)
            continue;
        for (const RichMenuArea &area : pages.at(i).areas) {
            if (area.action.type == u"page" && area.action.page == qint64(index))
                ++n;
        }
    }
    return n;
}

QList<RichMenu> remapPageTargets(const QList<RichMenu> &pages, const std::function<qint64(qint64)> &map)
{
    QList<RichMenu> out;
    out.reserve(pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const RichMenu &page = pages.at(i);
        bool areasChanged = false;
        QList<RichMenuArea> areas = page.areas;
        for (RichMenuArea &area : areas) {
            const RichMenuAction &action = area.action;
            // Links without a target are passed over, so `map` is asked only about positions of 0
            // or more and a lost link stays lost.
            if (action.type != u"page" || !action.page || *action.page < 0)
                continue;
            const qint64 target = map(*action.page);
            if (target == *action.page)
                continue;
            // `action` refers into `area`. The new value is complete before it is assigned, but
            // from then on `action` shows the new target.
            area = area.copyWith({.action = action.copyWith({.page = target})});
            areasChanged = true;
        }
        // Pages are also renumbered to their place in the list, so an identity map still repairs
        // pageIndex.
        if (!areasChanged && page.pageIndex == int(i)) {
            out.append(page);
            continue;
        }
        RichMenu::Changes changes;
        changes.pageIndex = int(i);
        if (areasChanged)
            changes.areas = areas;
        out.append(page.copyWith(changes));
    }
    return out;
}

QList<RichMenu> remapPageTargets(const QList<RichMenu> &pages, const QHash<qint64, qint64> &map)
{
    // A target absent from the map becomes -1, which validateArea reports as a page still to be
    // chosen.
    return remapPageTargets(pages, [&map](qint64 target) { return map.value(target, -1); });
}

QList<RichMenu> insertPage(const QList<RichMenu> &pages, const RichMenu &page, qsizetype at)
{
    at = std::clamp<qsizetype>(at, 0, pages.size());
    // Only links at or behind the insertion point move: inserting at 1 turns a link to 1 into 2
    // and leaves a link to 0 alone.
    const auto shift = [at](qint64 target) { return target >= at ? target + 1 : target; };
    QList<RichMenu> out = remapPageTargets(pages, shift);
    // The new page's own links follow the same shift, so a copy keeps naming its source's targets.
    const QList<RichMenu> inserted = remapPageTargets(QList<RichMenu>{page}, shift);
    out.insert(at, inserted.constFirst());
    // Both remap calls numbered their lists from 0 before the insertion, so the new page and those
    // behind it need their position set again.
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i).pageIndex != int(i))
            out[i] = out.at(i).copyWith({.pageIndex = int(i)});
    }
    return out;
}

QList<RichMenu> removePage(const QList<RichMenu> &pages, qsizetype index)
{
    QList<RichMenu> rest = pages;
    // An index outside the list removes nothing, yet the pages still come back renumbered.
    if (index < 0 || index >= rest.size())
        return remapPageTargets(rest, [](qint64 target) { return target; });
    rest.removeAt(index);
    // Links to the removed page lose their target and later ones move down: removing page 1 turns
    // 1 into -1 and 3 into 2, while 0 stays.
    return remapPageTargets(rest, [index](qint64 target) {
        if (target == index)
            return qint64(-1);
        return target > index ? target - 1 : target;
    });
}

QList<RichMenu> reorderPages(const QList<RichMenu> &pages, qsizetype from, qsizetype to)
{
    const qsizetype n = pages.size();
    if (from == to || from < 0 || from >= n)
        return remapPageTargets(pages, [](qint64 target) { return target; });
    QList<qsizetype> order;
    order.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        order.append(i);
    order.removeAt(from);
    // `to` is the place the page has after the move, since it is inserted once its old place is
    // gone. With four pages, moving 0 to 2 gives the order 1, 2, 0, 3.
    order.insert(std::clamp<qsizetype>(to, 0, n - 1), from);
    QHash<qint64, qint64> newPosition;
    QList<RichMenu> moved;
    moved.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // Maps old position to new, the direction links need; `order` holds the reverse. In the
        // example above 0 maps to 2 and 1 maps to 0.
        newPosition.insert(order.at(i), i);
        moved.append(pages.at(order.at(i)));
    }
    return remapPageTargets(moved, newPosition);
}

RichMenuGroup RichMenuGroup::fromJson(const Json &obj)
{
    RichMenuGroup g;
    g.id = readInt(member(obj, "id"));
    g.name = readStr(member(obj, "name"));
    g.status = readStr(member(obj, "status"), g.status);
    g.publishedAt = readInt(member(obj, "published_at"));
    g.updatedAt = readInt(member(obj, "updated_at"));
    QList<RichMenu> pages;
    // Pages take over the group's id and status, so both must have been read before this loop.
    for (const Json *page : objectEntries(obj, "pages"))
        pages.append(readPage(*page, g.id, g.status));
    // Stable, so pages with equal indices keep the order of the reply. The loop below then closes
    // gaps and duplicates: 1, 1, 5 become 0, 1, 2.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const RichMenu &a, const RichMenu &b) { return a.pageIndex < b.pageIndex; });
    for (qsizetype i = 0; i < pages.size(); ++i)
        pages[i].pageIndex = int(i);
    g.pages = std::move(pages);
    return g;
}

Json RichMenuGroup::toCreateJson() const
{
    Json pageList = Json::array();
    for (const RichMenu &page : pages)
        pageList.push_back(page.toWriteJson());
    Json j = Json::object();
    j["name"] = tovalia::toJson(name);
    j["pages"] = std::move(pageList);
    return j;
}

bool RichMenuGroup::locked() const { return status == u"published" || status == u"archived"; }

QStringList RichMenuGroup::pageNames() const
{
    QStringList names;
    names.reserve(pages.size());
    for (const RichMenu &page : pages)
        names.append(page.pageName);
    return names;
}

RichMenuGroup RichMenuGroup::copyWith(const Changes &c) const
{
    RichMenuGroup g = *this;
    if (c.name)
        g.name = *c.name;
    if (c.pages)
        g.pages = *c.pages;
    return g;
}

RichMenuGroupList RichMenuGroupList::fromJson(const Json &obj)
{
    RichMenuGroupList list;
    for (const Json *group : objectEntries(obj, "items"))
        list.items.append(RichMenuGroup::fromJson(*group));
    list.defaultGroupId = readInt(member(obj, "default_group_id"));
    return list;
}

std::optional<RichMenuGroup> richMenuGroupFrom(const Json &reply)
{
    // Tries the wrapped forms first, then the reply as the group itself. The bare form needs both
    // an id and a page list, so that an unrelated object is not read as an empty group. A
    // malformed group still throws RecordFormatError from its reader.
    if (const Json &group = member(reply, "group"); group.is_object())
        return RichMenuGroup::fromJson(group);
    if (const Json &item = member(reply, "item"); item.is_object())
        return RichMenuGroup::fromJson(item);
    if (!member(reply, "id").is_null() && member(reply, "pages").is_array())
        return RichMenuGroup::fromJson(reply);
    return std::nullopt;
}

// ---- Placing areas --------------------------------------------------------------------------

int snap10(double v)
{
    // Rounds to the nearest ten, halves away from zero: 1243 gives 1240, 1245 gives 1250 and -5
    // gives -10. Clamping comes before the cast, as an oversized double does not convert to int;
    // NaN is caught apart because clamp would let it through.
    constexpr double limit = double(1 << 30);
    const double r = std::round(v / 10.0) * 10.0;
    if (std::isnan(r))
        return 0;
    return int(std::clamp(r, -limit, limit));
}

RichMenuArea newAreaFor(const QString &size, const QList<RichMenuArea> &areas)
{
    const int h = size == u"small" ? 420 : 500;
    const int w = 600;
    const int maxY = richMenuHeight(size) - h;
    int x = snap10((kRichMenuWidth - w) / 2.0);
    int y = snap10(maxY / 2.0);
    const auto taken = [&areas](int px, int py) {
        return std::any_of(areas.cbegin(), areas.cend(), [px, py](const RichMenuArea &a) { return a.x == px && a.y == py; });
    };
    // Starts in the centre and steps 60 down and right while another area has the same top-left
    // corner. Other overlaps are accepted. The clamps keep the area inside the page, and after 20
    // steps the last place is used even if taken.
    for (int shifts = 0; shifts < 20 && taken(x, y); ++shifts) {
        x = std::clamp(x + 60, 0, kRichMenuWidth - w);
        y = std::clamp(y + 60, 0, maxY);
    }
    RichMenuArea area;
    area.x = x;
    area.y = y;
    area.w = w;
    area.h = h;
    area.action = defaultActionFor(int(areas.size()) + 1);
    return area;
}

QList<int> splitEven(int total, int n)
{
    QList<int> parts;
    if (n < 1)
        return parts;
    // The remainder goes to the first parts one by one, so the sum is exactly `total`: 10 in 3
    // gives 4, 3, 3.
    const int q = total / n;
    const int r = total - q * n;
    parts.reserve(n);
    for (int k = 0; k < n; ++k)
        parts.append(k < r ? q + 1 : q);
    return parts;
}

QList<int> splitEvenSigned(int total, int n)
{
    // Mirrors splitEven for negative totals, with the larger magnitudes first: -10 in 3 gives -4,
    // -3, -3.
    if (n < 1 || total >= 0)
        return splitEven(total, n);
    // −INT_MIN does not fit: go through 64 bits, the parts themselves fit again.
    QList<int> parts = splitEven(0, n);
    const qint64 magnitude = -qint64(total);
    const qint64 q = magnitude / n;
    const qint64 r = magnitude - q * n;
    for (int k = 0; k < n; ++k)
        parts[k] = int(-(k < r ? q + 1 : q)); // negated in 64 bits: −2^31 itself is a part for n = 1
    return parts;
}

// ---- Validation -----------------------------------------------------------------------------

QString RichMenuIssue::toString() const
{
    // Indices are zero-based in the code but shown from 1, so area 0 reads "區塊 1：".
    if (areaIndex)
        return uiText("區塊 %1：").arg(*areaIndex + 1) + message;
    return message;
}

RichMenuIssueList RichMenuIssueList::errors() const
{
    RichMenuIssueList out;
    for (const RichMenuIssue &issue : *this)
        if (!issue.warning)
            out.append(issue);
    return out;
}

RichMenuIssueList RichMenuIssueList::forPage(int index) const
{
    // Group-wide issues carry no page index and match no page, so they have to be shown
    // separately.
    RichMenuIssueList out;
    for (const RichMenuIssue &issue : *this)
        if (issue.pageIndex == index)
            out.append(issue);
    return out;
}

// Counts code points rather than UTF-16 units, so an emoji stored as a surrogate pair counts once
// where size() would say 2.
int charCount(const QString &text) { return int(text.toUcs4().size()); }

bool isValidHttpsUrl(const QString &text)
{
    // Tolerant parsing takes characters that would need escaping; fromUserInput would invent a
    // scheme for a bare host.
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    if (!url.isValid())
        return false;
    // Requires a host, so a scheme alone is refused. The blank is looked for in the untrimmed
    // text, so a space before or after the address fails too.
    return url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0 && !url.host().isEmpty()
        && !text.contains(u' ');
}

namespace {

// The messages below write most of these limits out as digits, so a changed limit needs its text
// changed as well; only the label message takes its number from the constant.
constexpr int kMaxGroupName = 300;
constexpr int kMaxPages = 10;
constexpr int kMaxPageName = 30;
constexpr int kMaxChatBar = 14;
constexpr int kMaxLabel = 20;
constexpr int kMaxPayload = 300;
// Compared with size(), so this one counts UTF-16 units while the text limits count code points.
constexpr int kMaxUriUnits = 1000;

bool blank(const QString &text) { return text.trimmed().isEmpty(); }

RichMenuIssue issueOf(std::optional<int> pageIndex, std::optional<int> areaIndex, const QString &field,
                      const QString &message, bool warning = false)
{
    // RichMenuIssue lists the area before the page, the reverse of this function's parameters;
    // swapping them would still compile.
    return RichMenuIssue{areaIndex, pageIndex, field, message, warning};
}

// For each area the lowest index of an earlier area it overlaps (−1: none), by a sweep along x:
// the areas in the order of their left edge, each met against those whose x range is still open.
// Of those, the earlier areas are tried lowest index first up to the first overlap, the later ones
// each learn the area as an earlier neighbour. 64 bits: coordinates read from a reply may be large.
QList<int> firstOverlaps(const QList<RichMenuArea> &areas)
{
    // The right and lower edges are exclusive: x 100 with width 50 covers 100 up to, but not
    // including, 150.
    struct Span {
        qint64 x0, x1, y0, y1;
    };
    const int n = int(areas.size());
    std::vector<Span> spans;
    spans.reserve(size_t(n));
    for (const RichMenuArea &a : areas)
        spans.push_back(Span{a.x, qint64(a.x) + a.w, a.y, qint64(a.y) + a.h});
    const auto overlap = [&spans](int i, int j) {
        const Span &a = spans[size_t(i)];
        const Span &b = spans[size_t(j)];
        // Strict comparisons, so areas that merely share an edge, such as 0–100 and 100–200, do
        // not overlap.
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // Equal left edges are ordered by index, which keeps the sweep the same on each run.
    std::sort(order.begin(), order.end(), [&spans](int a, int b) {
        return spans[size_t(a)].x0 != spans[size_t(b)].x0 ? spans[size_t(a)].x0 < spans[size_t(b)].x0 : a < b;
    });

    QList<int> first(n, -1);
    std::set<int> open; // indices of the areas whose x range reaches past the current left edge
    using Closing = std::pair<qint64, int>;
    // std::greater puts the smallest right edge on top, so the areas that end first are closed
    // first.
    std::priority_queue<Closing, std::vector<Closing>, std::greater<>> closing;
    for (int i : order) {
        const Span &s = spans[size_t(i)];
        // Closes on equality too, in keeping with the exclusive right edge.
        while (!closing.empty() && closing.top().first <= s.x0) {
            open.erase(closing.top().second);
            closing.pop();
        }
        // An area met later on the sweep overlaps one met earlier only while that one's x range is
        // still open; one of no width (or less) never stays open past its own left edge.
        auto it = open.begin();
        for (; it != open.end() && *it < i; ++it)
            if (overlap(*it, i)) {
                first[i] = *it;
                break;
            }
        // Areas with a higher index may come earlier in the sweep. With area 0 at x 200–400 and
        // area 1 at 0–300 on the same rows, area 1 is met first and learns of 0 only here. The
        // lowest index has to be kept because several earlier areas can report in any order.
        for (it = open.upper_bound(i); it != open.end(); ++it)
            if (overlap(*it, i) && (first[*it] < 0 || i < first[*it]))
                first[*it] = i;
        if (s.x0 < s.x1) {
            open.insert(i);
            closing.emplace(s.x1, i);
        }
    }
    return first;
}

} // namespace

RichMenuIssueList validateGroup(const RichMenuGroup &group)
{
    RichMenuIssueList out;
    if (blank(group.name))
        out.append(issueOf({}, {}, u"name"_s, uiText("請填寫選單名稱")));
    if (charCount(group.name) > kMaxGroupName)
        out.append(issueOf({}, {}, u"name"_s, uiText("選單名稱最多 300 字")));
    if (group.pages.isEmpty())
        out.append(issueOf({}, {}, u"pages"_s, uiText("至少需要 1 頁")));
    if (group.pages.size() > kMaxPages)
        out.append(issueOf({}, {}, u"pages"_s, uiText("每組最多 10 頁")));
    // The real page count is passed on even when it is over the limit, so links to the surplus
    // pages are not reported as missing as well.
    const int count = int(group.pages.size());
    for (int i = 0; i < count; ++i)
        out.append(validateRichMenu(group.pages.at(i), count, i));
    return out;
}

RichMenuIssueList validateRichMenu(const RichMenu &page, int pageCount, int pageIndex)
{
    RichMenuIssueList out;
    if (blank(page.pageName))
        out.append(issueOf(pageIndex, {}, u"page_name"_s, uiText("請填寫分頁名稱")));
    else if (charCount(page.pageName) > kMaxPageName)
        out.append(issueOf(pageIndex, {}, u"page_name"_s, uiText("分頁名稱最多 30 字")));
    if (blank(page.chatBarText))
        out.append(issueOf(pageIndex, {}, u"chat_bar_text"_s, uiText("請填寫選單列文字")));
    else if (charCount(page.chatBarText) > kMaxChatBar)
        out.append(issueOf(pageIndex, {}, u"chat_bar_text"_s, uiText("選單列文字最多 14 字")));
    if (page.areas.isEmpty())
        out.append(issueOf(pageIndex, {}, u"areas"_s, uiText("至少需要 1 個按鈕區塊")));
    if (page.areas.size() > kRichMenuMaxAreas)
        out.append(issueOf(pageIndex, {}, u"areas"_s, uiText("最多 20 個按鈕區塊")));
    const int height = richMenuHeight(page.size);
    // Computed once for the whole page. The issue is attached to the later area and names the
    // first earlier one, so an area gets at most one overlap warning.
    const QList<int> overlapped = firstOverlaps(page.areas);
    for (int i = 0; i < page.areas.size(); ++i) {
        out.append(validateArea(page.areas.at(i), i, height, pageCount, pageIndex));
        if (const int j = overlapped.at(i); j >= 0)
            out.append(issueOf(pageIndex, i, u"overlap"_s, uiText("與區塊 %1 重疊，重疊處只有一個按鈕會生效").arg(j + 1),
                               true));
    }
    return out;
}

RichMenuIssueList validateArea(const RichMenuArea &area, int areaIndex, int height, int pageCount, int pageIndex)
{
    RichMenuIssueList out;
    const auto add = [&](const QString &field, const QString &message, bool warning = false) {
        out.append(issueOf(pageIndex, areaIndex, field, message, warning));
    };
    // The size is checked first, so an area reports one bounds issue at most. Sums are made in 64
    // bits, as x and w read from a reply can both be large.
    if (area.w < 1 || area.h < 1)
        add(u"bounds"_s, uiText("寬高必須大於 0"));
    else if (area.x < 0 || area.y < 0 || qint64(area.x) + area.w > kRichMenuWidth || qint64(area.y) + area.h > height)
        add(u"bounds"_s, uiText("超出選單範圍（%1×%2）").arg(kRichMenuWidth).arg(height));

    const RichMenuAction &action = area.action;
    // Blankness ignores surrounding spaces, while the length counts them, here and in the other
    // text checks.
    if (blank(action.label))
        add(u"label"_s, uiText("請填寫按鈕名稱"));
    else if (const int n = charCount(action.label); n > kMaxLabel)
        add(u"label"_s, uiText("按鈕名稱最多 %1 字（目前 %2 字）").arg(kMaxLabel).arg(n));

    const QString &type = action.type;
    if (type == u"postback") {
        // One issue at most per payload, the most basic first. A retired postback is only a
        // warning, so errors() leaves it out.
        if (blank(action.data))
            add(u"data"_s, uiText("請填寫 postback 資料，或從「常用動作」選擇"));
        else if (charCount(action.data) > kMaxPayload)
            add(u"data"_s, uiText("postback 資料最多 300 字"));
        else if (isDeprecatedPostback(action.data.trimmed()))
            add(u"data"_s,
                uiText("「%1」已停用，請改用常用動作「營業時間」或「常見問題」（傳送文字，由 AI 回答）").arg(action.data.trimmed()),
                true);
    } else if (type == u"uri") {
        if (!isValidHttpsUrl(action.uri))
            add(u"uri"_s, uiText("請填寫完整的 https:// 網址"));
        else if (action.uri.size() > kMaxUriUnits)
            add(u"uri"_s, uiText("網址最多 1000 字元"));
    } else if (type == u"message") {
        if (blank(action.text))
            add(u"text"_s, uiText("請填寫要傳送的文字"));
        else if (charCount(action.text) > kMaxPayload)
            add(u"text"_s, uiText("文字最多 300 字"));
    } else if (type == u"page") {
        // -1 is what removing the target page leaves behind, so it gets the same message as a link
        // that was never set.
        if (!action.page || *action.page < 0)
            add(u"page"_s, uiText("請選擇要切換到哪一頁"));
        else if (*action.page >= pageCount)
            add(u"page"_s, uiText("切換的分頁不存在（第 %1 頁），請重新選擇").arg(*action.page + 1));
        else if (*action.page == pageIndex)
            add(u"page"_s, uiText("這個按鈕切換到目前這一頁，點了不會有變化"), true);
    } else {
        // An unknown type is read without complaint and first becomes an error here.
        add(u"type"_s, uiText("不支援的動作類型「%1」").arg(type));
    }
    return out;
}

// Spaces around a pasted id are ignored for the match only; a caller that goes on to use the text
// has to trim it itself.
bool isLineUserId(const QString &text) { return LineUserIds::pattern().match(text.trimmed()).hasMatch(); }

} // namespace tovalia
