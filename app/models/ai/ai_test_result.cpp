/*
 * Turns the JSON reply of the AI test into plain value structs and maps its source keys to display
 * texts. AiTestResult::fromJson drives the parsing and hands the cited documents, the booking
 * request and the attempts to their own readers. Those share two small helpers that accept
 * alternative field names and either an object or a bare value. List items without a title or
 * model are dropped, while a "sources" value of the wrong type fails the whole reply. Nothing is
 * kept between calls.
 */
#include "models/ai/ai_test_result.h"

#include "core/record_readers.h"
#include "models/ai/ai_models.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QSet>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("AiTestResult", text); }

// "name", else "title", of an object, as text.
QString nameOf(const Json &v)
{
    if (!v.is_object())
        return aiText(v);
    const Json &name = member(v, "name");
    return aiText(name.is_null() ? member(v, "title") : name);
}

// Only null moves on to `b`: an empty string under `a` is still chosen. The result is a reference,
// so `obj` must outlive its use.
const Json &firstOf(const Json &obj, const char *a, const char *b)
{
    const Json &first = member(obj, a);
    return first.is_null() ? member(obj, b) : first;
}

} // namespace


AiSourceRef AiSourceRef::fromJson(const Json &obj)
{
    return {readInt(member(obj, "doc_id")), aiText(member(obj, "title"))};
}

// Equal refs must hash equally for the duplicate check in AiTestResult::fromJson. Hashing
// has_value() too keeps a missing id apart from id 0, which value_or(0) alone would merge.
size_t qHash(const AiSourceRef &ref, size_t seed) noexcept
{
    return qHashMulti(seed, ref.docId.has_value(), ref.docId.value_or(0), ref.title);
}

AiAttempt AiAttempt::fromJson(const Json &obj)
{
    AiAttempt a;
    a.model = aiText(member(obj, "model"));
    a.provider = aiText(member(obj, "provider"));
    // A provider outside the three known keys, an empty one included, is replaced by the one
    // derived from the model name, so `model` has to be read first.
    if (a.provider != AiProvider::workersAi && a.provider != AiProvider::openai && a.provider != AiProvider::gemini)
        a.provider = AiProvider::of(a.model);
    a.ok = aiFlag(member(obj, "ok"));
    a.error = aiText(member(obj, "error"));
    a.ms = aiInt(member(obj, "ms"));
    return a;
}

QList<AiAttempt> AiAttempt::listFromJson(const Json &value)
{
    QList<AiAttempt> out;
    if (!value.is_array())
        return out;
    for (const Json &item : value) {
        if (!item.is_object())
            continue;
        AiAttempt a = fromJson(item);
        if (!a.model.isEmpty())
            out << a;
    }
    return out;
}

Json AiAttempt::toJson() const
{
    Json j = Json::object();
    j["model"] = model.toStdString();
    j["provider"] = provider.toStdString();
    j["ok"] = ok;
    j["error"] = error.toStdString();
    j["ms"] = ms;
    return j;
}

BookingIntent BookingIntent::fromJson(const Json &obj)
{
    BookingIntent b;
    // Each of these may come as plain text or as an object with a name, and the "_name" field wins
    // when both are present.
    b.service = nameOf(firstOf(obj, "service_name", "service"));
    b.date = aiText(member(obj, "date"));
    b.time = aiText(member(obj, "time"));
    b.period = aiText(member(obj, "period"));
    b.quantity = readInt(member(obj, "quantity"));
    b.resource = nameOf(firstOf(obj, "resource_name", "resource"));
    b.action = aiText(firstOf(obj, "action", "intent"));
    return b;
}

AiTestResult AiTestResult::fromJson(const Json &reply)
{
    AiTestResult r;
    r.reply = aiText(member(reply, "reply"));
    r.source = aiText(member(reply, "source"), u"ai"_s);
    const Json &sources = member(reply, "sources");
    // Null passes as "no sources"; an object, string or number here throws, unlike "attempts",
    // where a wrong type just gives an empty list.
    if (!sources.is_null() && !sources.is_array())
        throw RecordFormatError(u"sources"_s);
    if (sources.is_array()) {
        QSet<AiSourceRef> seen;
        for (const Json &item : sources) {
            // A bare item becomes a title without an id, so "A" and {"doc_id": 5, "title": "A"}
            // count as two different sources.
            AiSourceRef ref = item.is_object() ? AiSourceRef::fromJson(item) : AiSourceRef{std::nullopt, aiText(item)};
            if (ref.title.isEmpty() || seen.contains(ref))
                continue;
            // The set takes its copy before the move empties `ref`; the first occurrence keeps its
            // place in the list.
            seen.insert(ref);
            r.sources << std::move(ref);
        }
    }
    r.model = aiText(member(reply, "model"));
    r.ms = aiInt(member(reply, "ms"));
    r.neuronsEst = aiReal(member(reply, "neurons_est"));
    if (const Json &b = member(reply, "booking_intent"); b.is_object())
        r.bookingIntent = BookingIntent::fromJson(b);
    r.fallbackUsed = aiFlag(member(reply, "fallback_used"));
    // An empty or non-string error leaves the optional unset, so a set error always has text to
    // show.
    if (const Json &e = member(reply, "error"); e.is_string() && !jsonString(e).isEmpty())
        r.error = jsonString(e);
    r.attempts = AiAttempt::listFromJson(member(reply, "attempts"));
    return r;
}

// "fallback" and "handoff" share one label here; sourceHelp tells them apart.
QString AiTestResult::sourceLabel(const QString &source)
{
    if (source == QLatin1String("ai"))
        return u"AI"_s;
    if (source == QLatin1String("booking"))
        return tr("預約流程");
    if (source == QLatin1String("fallback") || source == QLatin1String("handoff"))
        return tr("轉人工");
    if (source == QLatin1String("disabled"))
        return tr("已關閉");
    if (source == QLatin1String("skip_keyword"))
        return tr("不回覆");
    return source;
}

QString AiTestResult::sourceHelp(const QString &source)
{
    if (source == QLatin1String("ai"))
        return tr("由 AI 模型依系統風格指令與知識庫產生回覆");
    if (source == QLatin1String("fallback"))
        return tr("AI 不知道答案、逾時或額度用盡，改用「無法回答時的訊息」並轉真人客服");
    if (source == QLatin1String("handoff"))
        return tr("顧客要求真人客服，已轉接");
    if (source == QLatin1String("booking"))
        return tr("偵測到預約意圖，交給預約流程（LINE 上會送出預約卡片）");
    if (source == QLatin1String("disabled"))
        return tr("自動回覆或 AI 已關閉");
    if (source == QLatin1String("skip_keyword"))
        return tr("訊息完全符合「回覆規則」的不回覆關鍵字，AI 不會回覆");
    return {};
}

} // namespace tovalia
