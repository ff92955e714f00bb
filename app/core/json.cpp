#include "core/json.h"

#include <cmath>

namespace tovalia {

QString jsonString(const Json &v)
{
    if (!v.is_string())
        return {};
    return QString::fromStdString(v.get_ref<const std::string &>());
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

namespace {

// Whether arrays and objects nest at most `kMaxJsonDepth` deep, counting brackets outside strings.
// A cheap pass over the bytes: malformed text is left to the parser.
bool nestingWithinLimit(const QByteArray &bytes)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > kMaxJsonDepth)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

std::optional<Json> parseJson(const QByteArray &bytes)
{
    if (!nestingWithinLimit(bytes))
        return std::nullopt;
    Json v = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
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
