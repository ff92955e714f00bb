#include "core/json.h"

#include <cmath>

namespace tovalia {

QString jsonString(const Json &v)
{
    if (!v.is_string())
        return {};
    return QString::fromStdString(v.get_ref<const std::string &>());
}

QString lenientText(const Json &v)
{
    if (v.is_null())
        return {};
    if (v.is_string())
        return jsonString(v);
    return QString::fromUtf8(dumpJson(v));
}

const Json &member(const Json &obj, const char *key)
{
    static const Json null;
    if (!obj.is_object())
        return null;
    auto it = obj.find(key);
    return it == obj.end() ? null : *it;
}

Json toJson(const QString &s)
{
    return Json(s.toStdString());
}

Json epochSecondsJson(const std::optional<QDateTime> &t)
{
    if (!t || !t->isValid())
        return nullptr;
    const qint64 ms = t->toMSecsSinceEpoch();
    return ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
}

// The value of the four hex digits at `at`, or -1 when there are not four.
int jsonHexUnit(const char *data, qsizetype at, qsizetype size)
{
    if (at + 4 > size)
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + 4; ++i) {
        const char c = data[i];
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// At a byte of 0x80 or above: the length of the well-formed UTF-8 sequence starting there, or,
// negated, the length of its longest ill-formed start (at least 1), which is replaced as one
// character as Unicode recommends.
qsizetype jsonUtf8At(const unsigned char *p, qsizetype left)
{
    const unsigned char lead = p[0];
    int follow = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        follow = 2;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        follow = 3;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return -1;
    }
    qsizetype i = 1;
    for (; i <= follow && i < left; ++i) {
        const unsigned char b = p[i];
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            break;
    }
    return i > follow ? i : -i;
}

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// What one pass over a reply's bytes finds: whether arrays and objects nest at most
// `kMaxJsonDepth` deep (brackets counted outside strings), and, when some text inside a string
// is no Unicode — an ill-formed UTF-8 sequence or a \u escape of a lone surrogate, as a service
// leaves when it cuts a text in the middle of a character — the bytes with U+FFFD in its place.
// Malformed JSON is left to the parser, but for a NUL byte outside strings: the parser takes one
// for the end of the input and would leave whatever follows it unread. The bytes are copied only
// from the first such fault on.
struct ReplyScan {
    bool tooDeep = false;
    bool nulOutsideString = false;
    std::optional<QByteArray> repaired;
};

ReplyScan scanReply(const QByteArray &bytes)
{
    ReplyScan scan;
    const char *data = bytes.constData();
    const auto *udata = reinterpret_cast<const unsigned char *>(data);
    const qsizetype size = bytes.size();
    QByteArray out;
    qsizetype kept = 0; // bytes before this are in `out` already
    const auto replace = [&](qsizetype from, qsizetype to) {
        if (!scan.repaired) {
            scan.repaired.emplace();
            out.reserve(size + 16);
        }
        out.append(data + kept, from - kept);
        out.append(kReplacement);
        kept = to;
    };
    int depth = 0;
    bool inString = false;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = udata[i];
        if (!inString) {
            if (c == '"') {
                inString = true;
            } else if (c == '[' || c == '{') {
                if (++depth > kMaxJsonDepth) {
                    scan.tooDeep = true;
                    return scan;
                }
            } else if (c == ']' || c == '}') {
                --depth;
            } else if (c == '\0') {
                scan.nulOutsideString = true;
                return scan;
            }
            ++i;
        } else if (c == '"') {
            inString = false;
            ++i;
        } else if (c == '\\') {
            const int unit = i + 1 < size && data[i + 1] == 'u' ? jsonHexUnit(data, i + 2, size) : -1;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const bool paired = i + 7 < size && data[i + 6] == '\\' && data[i + 7] == 'u';
                const int next = paired ? jsonHexUnit(data, i + 8, size) : -1;
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    i += 12;
                    continue;
                }
                replace(i, i + 6);
                i += 6;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                replace(i, i + 6);
                i += 6;
            } else {
                i += 2; // the escaped character; a bad escape is the parser's to refuse
            }
        } else if (c >= 0x80) {
            const qsizetype length = jsonUtf8At(udata + i, size - i);
            if (length < 0)
                replace(i, i - length);
            i += length < 0 ? -length : length;
        } else {
            ++i;
        }
    }
    if (scan.repaired) {
        out.append(data + kept, size - kept);
        scan.repaired = std::move(out);
    }
    return scan;
}

} // namespace

std::optional<Json> parseJson(const QByteArray &bytes)
{
    const ReplyScan scan = scanReply(bytes);
    if (scan.tooDeep || scan.nulOutsideString)
        return std::nullopt;
    const QByteArray &text = scan.repaired ? *scan.repaired : bytes;
    Json v = Json::parse(text.constBegin(), text.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded())
        return std::nullopt;
    return v;
}

std::optional<Json> parseJsonObject(const QByteArray &bytes)
{
    auto v = parseJson(bytes);
    if (!v || !v->is_object())
        return std::nullopt;
    return v;
}

QByteArray dumpJson(const Json &v)
{
    // Replace invalid UTF-8 rather than throwing: texts come from QString and are valid already.
    return QByteArray::fromStdString(v.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<long long> jsonIntegerPart(const Json &v, long long lo, long long hi)
{
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(hi))
                return std::nullopt;
            return static_cast<long long>(u);
        }
        auto i = v.get<long long>();
        if (i < lo || i > hi)
            return std::nullopt;
        return i;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        double t = std::trunc(d);
        // 2^63 is the double nearest LLONG_MAX, and it does not fit: refuse it before comparing.
        constexpr double kTwoTo63 = 9223372036854775808.0;
        if (t >= kTwoTo63 || t < -kTwoTo63)
            return std::nullopt;
        if (t < static_cast<double>(lo) || t > static_cast<double>(hi))
            return std::nullopt;
        return static_cast<long long>(t);
    }
    return std::nullopt;
}

} // namespace tovalia
