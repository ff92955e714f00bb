/*
 * Turns AI replies into value types, and builds the labels, checks and backup order that go with
 * them. The fromJson functions pick members by key and pass them through lenient readers such as
 * aiText, aiInt and aiFlag, so one bad member falls back to a default, whereas an "items" or
 * "history" of the wrong type throws RecordFormatError. AiSettings also goes the other way through
 * toJson, and its chain functions rely on the prefix rule of AiProvider and on the fixed
 * providerOrder. Changes are made on copies, through copyWith or with.
 */
#include "models/ai/ai_models.h"

#include "core/record_readers.h"
#include "core/workspace_models.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Up to 2^53 a double holds every whole number exactly, so a value within this bound converts
// between double and qint64 without loss.
constexpr qint64 kIntLimit = qint64(1) << 53;

QString tr(const char *text) { return QCoreApplication::translate("AiModels", text); }

// Gives a JSON number as a whole number, none when it is no number or lies outside the limit. A
// fraction is rounded: 2.5 becomes 3 and -2.5 becomes -3.
std::optional<qint64> roundedNumber(const Json &v)
{
    if (v.is_number_integer() || v.is_number_unsigned())
        return jsonIntegerPart(v, -kIntLimit, kIntLimit);
    if (!v.is_number_float())
        return std::nullopt;
    const double d = std::round(v.get<double>()); // halves away from zero
    // Must come before the cast, because converting a double that qint64 cannot hold is undefined
    // behaviour.
    if (!std::isfinite(d) || d < double(-kIntLimit) || d > double(kIntLimit))
        return std::nullopt;
    return qint64(d);
}

const Json &objectOrEmpty(const Json &v)
{
    // Static because a reference to it is returned and must outlive the call.
    static const Json empty = Json::object();
    return v.is_object() ? v : empty;
}

// A "history" member: a list, missing or null; anything else makes the reply unreadable.
const Json &historyList(const Json &obj, const char *where)
{
    static const Json empty = Json::array();
    const Json &h = member(obj, "history");
    if (h.is_null())
        return empty;
    if (!h.is_array())
        throw RecordFormatError(QString::fromLatin1(where));
    return h;
}

std::optional<QString> nonEmpty(const QString &s)
{
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

} // namespace

// The default stands in only for null; an empty string stays empty. Other types are shown as their
// JSON text, so the number 12 reads "12" and true reads "true".
QString aiText(const Json &v, const QString &d)
{
    if (v.is_null())
        return d;
    if (v.is_string())
        return jsonString(v);
    return QString::fromUtf8(dumpJson(v));
}

// Takes a number or a numeric string. A number goes through roundedNumber, so 2.6 reads as 3;
// whatever cannot be read gives d.
qint64 aiInt(const Json &v, qint64 d)
{
    if (v.is_number())
        return roundedNumber(v).value_or(d);
    if (v.is_string())
        return parseWholeNumber(jsonString(v)).value_or(d);
    return d;
}

// Keeps "not given" apart from 0, which suits times and ids. Numbers go straight to
// jsonIntegerPart and are not rounded first as in aiInt.
std::optional<qint64> aiOptInt(const Json &v)
{
    if (v.is_number())
        return jsonIntegerPart(v, -kIntLimit, kIntLimit);
    if (v.is_string())
        return parseWholeNumber(jsonString(v));
    return std::nullopt;
}

double aiReal(const Json &v) { return lenientReal(v); }

// Strings are not interpreted: the text "false" gives d, like null or an object.
bool aiFlag(const Json &v, bool d)
{
    if (v.is_boolean())
        return v.get<bool>();
    if (v.is_number())
        return v.get<double>() != 0;
    return d;
}

// ---- Knowledge documents

QString KbDoc::fileExt() const
{
    // Only the part after the last dot counts: "a.tar.PDF" gives "pdf", while "notes" and "notes."
    // both give an empty text.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return fileName.mid(dot + 1).toLower();
}

KbDoc KbDoc::copyWith(const QString &newStatus, std::optional<QString> newTitle,
                      std::optional<QString> newContent) const
{
    // An unset title or content keeps the old one; a given empty string replaces it.
    KbDoc d = *this;
    d.status = newStatus;
    if (newTitle)
        d.title = *newTitle;
    if (newContent)
        d.content = *newContent;
    return d;
}

KbDoc KbDoc::fromJson(const Json &obj)
{
    KbDoc d;
    d.id = aiInt(member(obj, "id"));
    d.title = aiText(member(obj, "title"));
    // Anything but "file" becomes "text", and further down anything but "disabled" becomes
    // "active", so later code meets only these two values of each.
    d.source = aiText(member(obj, "source"), u"text"_s) == "file"_L1 ? u"file"_s : u"text"_s;
    d.fileName = aiText(member(obj, "file_name"));
    d.mime = aiText(member(obj, "mime"));
    // Left unset unless the reply holds a string, so a document sent without its content differs
    // from one whose content is empty.
    const Json &content = member(obj, "content");
    if (content.is_string())
        d.content = jsonString(content);
    const Json &chars = member(obj, "chars");
    // Bounds the count to 0 through kMaxChars, which kbActiveChars relies on for its sum.
    const auto count = [](std::optional<qint64> n) {
        return n && *n >= 0 && *n <= kMaxChars ? n : std::nullopt;
    };
    std::optional<qint64> counted;
    if (chars.is_number())
        counted = count(roundedNumber(chars)).value_or(0); // an unreadable number counts 0, as aiInt does
    else if (chars.is_string())
        counted = count(parseWholeNumber(jsonString(chars)));
    // A readable count wins, then the content's length, then 0. With content of 120 characters,
    // chars "abc" gives 120, but the number -5 gives 0, because a number that cannot be used does
    // not fall back to the content.
    d.chars = counted ? *counted : d.content ? d.content->size() : 0;
    d.status = aiText(member(obj, "status"), u"active"_s) == "disabled"_L1 ? u"disabled"_s : u"active"_s;
    d.excerpt = aiText(member(obj, "excerpt"));
    d.createdAt = aiOptInt(member(obj, "created_at"));
    d.updatedAt = aiOptInt(member(obj, "updated_at"));
    return d;
}

std::optional<KbDoc> KbDoc::fromResponse(const Json &reply)
{
    const Json &doc = member(reply, "doc");
    // "item" is looked at only when "doc" is missing or null; a "doc" of another type gives none.
    const Json &v = doc.is_null() ? member(reply, "item") : doc;
    if (!v.is_object())
        return std::nullopt;
    return fromJson(v);
}

qint64 kbActiveChars(const QList<KbDoc> &docs)
{
    // A count read from a reply is at most KbDoc::kMaxChars, so the sum cannot overflow; a count
    // set beyond it in code holds the sum at the 64-bit bound instead.
    qint64 sum = 0;
    // When an addition overflows, the sign of the count that caused it tells which bound was
    // passed.
    for (const KbDoc &d : docs)
        if (d.active() && __builtin_add_overflow(sum, d.chars, &sum))
            return d.chars > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

KbList KbList::fromJson(const Json &reply)
{
    KbList list;
    const Json &items = member(reply, "items");
    // A missing or null list is taken as empty, but another type makes the whole reply unreadable.
    // Single entries that are no objects are skipped instead.
    if (!items.is_null() && !items.is_array())
        throw RecordFormatError(u"items"_s);
    if (items.is_array())
        for (const Json &e : items)
            if (e.is_object())
                list.items.append(KbDoc::fromJson(e));
    const Json &total = member(reply, "total_chars");
    // The reply's own total is used only when it is a number; otherwise it is summed from the
    // documents just read, counting the active ones alone.
    list.totalChars = total.is_number() ? aiInt(total) : kbActiveChars(list.items);
    return list;
}

// ---- Upload file types

const QList<KbFileType::Row> &KbFileType::table()
{
    // Extensions must be written in lower case here, since extOf and label lower what they look up
    // and the comparison is exact. Two extensions may share one type, as "md" and "markdown" do.
    static const QList<Row> rows = {
        {u"pdf"_s, u"application/pdf"_s, u"PDF"_s},
        {u"docx"_s, u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"_s, u"Word"_s},
        {u"odt"_s, u"application/vnd.oasis.opendocument.text"_s, u"ODT"_s},
        {u"txt"_s, u"text/plain"_s, u"TXT"_s},
        {u"md"_s, u"text/markdown"_s, u"Markdown"_s},
        {u"markdown"_s, u"text/markdown"_s, u"Markdown"_s},
        {u"csv"_s, u"text/csv"_s, u"CSV"_s},
        {u"html"_s, u"text/html"_s, u"HTML"_s},
        {u"htm"_s, u"text/html"_s, u"HTML"_s},
    };
    return rows;
}

QString KbFileType::extOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    return fileName.mid(dot + 1).toLower();
}

bool KbFileType::supported(const QString &fileName) { return mimeTypes(extOf(fileName)).has_value(); }

QString KbFileType::label(const QString &ext)
{
    if (ext.isEmpty())
        return tr("檔案");
    const QString lower = ext.toLower();
    for (const Row &r : table())
        if (r.ext == lower)
            return r.label;
    // An extension outside the table is still shown, in capitals: "zip" gives "ZIP".
    return ext.toUpper();
}

std::optional<QString> KbFileType::unsupportedReason(const QString &fileName)
{
    // None means the file can be uploaded. The table is asked first, so the advice below is
    // reached only by extensions it lacks, and adding one of those to the table silences its
    // advice.
    if (supported(fileName))
        return std::nullopt;
    const QString ext = extOf(fileName);
    if (ext == "doc"_L1)
        return tr("舊版 Word（.doc）無法轉換，請在 Word 另存為 .docx 或 PDF 後再上傳");
    if (ext == "pages"_L1)
        return tr("Pages 檔請先「輸出為」PDF 或 Word（.docx）後再上傳");
    if (ext == "xls"_L1 || ext == "xlsx"_L1 || ext == "numbers"_L1)
        return tr("試算表請另存為 CSV 後再上傳");
    if (ext == "ppt"_L1 || ext == "pptx"_L1 || ext == "key"_L1)
        return tr("簡報請先輸出為 PDF 後再上傳");
    if (ext == "rtf"_L1)
        return tr("RTF 請另存為 .docx 或純文字 .txt 後再上傳");
    return tr("不支援這種檔案，請使用 PDF、Word（.docx）、ODT、TXT、Markdown、CSV 或 HTML");
}

// Compares the extension as given, so "PDF" finds nothing; supported() passes it through extOf,
// which lowers it.
std::optional<QString> KbFileType::mimeTypes(const QString &ext)
{
    for (const Row &r : table())
        if (r.ext == ext)
            return r.mime;
    return std::nullopt;
}

// ---- Unanswered questions

const QStringList &AiMiss::statuses()
{
    static const QStringList list = {u"open"_s, u"resolved"_s, u"ignored"_s};
    return list;
}

AiMiss AiMiss::copyWith(const QString &newStatus, std::optional<QString> newAnswer) const
{
    AiMiss m = *this;
    m.status = newStatus;
    if (newAnswer)
        m.answer = *newAnswer;
    return m;
}

QString AiMiss::reasonLabel(const QString &reason)
{
    if (reason == "handoff"_L1)
        return tr("轉真人");
    if (reason == "fallback"_L1)
        return tr("無法回答");
    if (reason == "timeout"_L1)
        return tr("回覆逾時");
    if (reason == "error"_L1)
        return tr("發生錯誤");
    if (reason == "quota"_L1)
        return tr("額度用完");
    if (reason.isEmpty())
        return tr("其他");
    // A reason not listed above is shown as its raw code rather than hidden under the general
    // label.
    return reason;
}

AiMiss AiMiss::fromJson(const Json &obj)
{
    AiMiss m;
    m.id = aiInt(member(obj, "id"));
    m.question = aiText(member(obj, "question"));
    m.reply = aiText(member(obj, "reply"));
    // Only a missing reason becomes "handoff"; an empty string stays empty and is labelled "其他" by
    // reasonLabel.
    m.reason = aiText(member(obj, "reason"), u"handoff"_s);
    m.lineUserId = nonEmpty(aiText(member(obj, "line_user_id")));
    m.conversationId = aiOptInt(member(obj, "conversation_id"));
    // A question without a readable count has been asked once, not zero times.
    m.count = aiInt(member(obj, "count"), 1);
    m.status = aiText(member(obj, "status"), u"open"_s);
    m.answer = aiText(member(obj, "answer"));
    m.createdAt = aiOptInt(member(obj, "created_at"));
    m.lastAt = aiOptInt(member(obj, "last_at"));
    // A question with no last time counts as last asked when it was created; both stay unset when
    // neither is given.
    if (!m.lastAt)
        m.lastAt = m.createdAt;
    m.updatedAt = aiOptInt(member(obj, "updated_at"));
    return m;
}

std::optional<AiMiss> AiMiss::fromResponse(const Json &reply)
{
    // Takes the first of the two keys that holds an object, so unlike KbDoc::fromResponse a "miss"
    // of another type does not keep "item" from being read.
    for (const char *key : {"miss", "item"})
        if (const Json &v = member(reply, key); v.is_object())
            return fromJson(v);
    return std::nullopt;
}

// ---- Provider keys

AiProviderKey AiProviderKey::fromJson(const Json &obj)
{
    AiProviderKey k;
    k.configured = aiFlag(member(obj, "configured"));
    k.last4 = aiText(member(obj, "last4"));
    k.updatedAt = aiOptInt(member(obj, "updated_at"));
    return k;
}

std::optional<AiProviderKey> AiProviderKeys::value(const QString &provider) const
{
    for (const auto &[id, key] : m_entries)
        if (id == provider)
            return key;
    return std::nullopt;
}

AiProviderKeys AiProviderKeys::with(const QString &provider, const AiProviderKey &key) const
{
    // This object stays as it is. A provider already listed is replaced in its place, which keeps
    // the order of the entries; a new one goes to the end.
    AiProviderKeys copy = *this;
    for (auto &entry : copy.m_entries)
        if (entry.first == provider) {
            entry.second = key;
            return copy;
        }
    copy.m_entries.append({provider, key});
    return copy;
}

AiProviderKeys AiProviderKeys::mapFromJson(const Json &value)
{
    AiProviderKeys keys;
    // Both outside providers get an entry even when the reply lacks them, so value() returning
    // none for one of them means that no keys were read at all.
    for (const QString &id : {AiProvider::openai, AiProvider::gemini}) {
        const Json &v = member(value, id.toLatin1().constData());
        keys.m_entries.append({id, v.is_object() ? AiProviderKey::fromJson(v) : AiProviderKey::notConfigured()});
    }
    return keys;
}

// ---- Provider and model ids

QString AiProvider::of(const QString &modelId)
{
    // Trimmed so that a leading blank does not hide the prefix, which is matched with case.
    // Everything without a known prefix counts as workersAi, an empty id too.
    const QString id = modelId.trimmed();
    if (id.startsWith("openai:"_L1))
        return openai;
    if (id.startsWith("gemini:"_L1))
        return gemini;
    return workersAi;
}

// Cuts an outside id at its first colon, so further colons stay in the id: "openai:a:b" gives
// "a:b". A Cloudflare id comes back whole, only trimmed.
QString AiProvider::idOf(const QString &modelId)
{
    const QString id = modelId.trimmed();
    if (!isExternal(of(id)))
        return id;
    return id.mid(id.indexOf(u':') + 1).trimmed();
}

bool AiProvider::isExternal(const QString &provider) { return provider == openai || provider == gemini; }

QString AiProvider::compose(const QString &provider, const QString &model)
{
    const QString m = model.trimmed();
    // Adds the prefix only when the model has none: "openai" with "m1" gives "openai:m1", while
    // "gemini:m1" keeps its own vendor whatever the provider says. An empty model gives the bare
    // "openai:", which chainEntryError rejects.
    if (isExternal(provider) && of(m) == workersAi)
        return provider + u':' + m;
    return m;
}

QString AiProvider::label(const QString &provider)
{
    if (provider == openai)
        return u"OpenAI"_s;
    if (provider == gemini)
        return u"Gemini"_s;
    return u"Cloudflare"_s;
}

QString AiProvider::displayModel(const QString &modelId)
{
    const QString id = modelId.trimmed();
    if (id.isEmpty())
        return {};
    const QString provider = of(id);
    if (isExternal(provider))
        return label(provider) + u" · "_s + idOf(id);
    // A listed model shows its display name, another one the part of its id after the last slash.
    if (const auto option = AiModelOption::byId(id))
        return option->displayName();
    return AiModelOption::shortId(id);
}

QString AiProvider::chainLabel(const QString &modelId)
{
    const QString id = modelId.trimmed();
    if (id.isEmpty())
        return {};
    const QString provider = of(id);
    if (isExternal(provider))
        return label(provider) + u' ' + idOf(id);
    return u"Cloudflare "_s + displayModel(id);
}

bool AiProvider::isLight(const QString &model)
{
    const QString m = model.toLower();
    return (m.contains("mini"_L1) || m.contains("flash"_L1) || m.contains("nano"_L1)) && !m.contains("thinking"_L1);
}

// ---- Usage

UsageDay UsageDay::fromJson(const Json &obj)
{
    return {aiText(member(obj, "date")), aiReal(member(obj, "neurons")), aiInt(member(obj, "calls"))};
}

AiExternalUsage AiExternalUsage::fromJson(const Json &obj)
{
    AiExternalUsage u;
    const QString provider = aiText(member(obj, "provider"));
    // A provider other than these two is dropped, and the field keeps its initial value.
    if (provider == AiProvider::openai || provider == AiProvider::gemini)
        u.provider = provider;
    u.model = nonEmpty(aiText(member(obj, "model")));
    u.limitTokens = aiInt(member(obj, "limit_tokens"));
    u.degraded = aiFlag(member(obj, "degraded"));
    const Json &today = objectOrEmpty(member(obj, "today"));
    u.calls = aiInt(member(today, "calls"));
    u.inTokens = aiInt(member(today, "in_tokens"));
    u.outTokens = aiInt(member(today, "out_tokens"));
    u.errors = aiInt(member(today, "errors"));
    u.fallbacks = aiInt(member(today, "fallbacks"));
    if (const Json &cost = member(today, "cost_usd"); cost.is_number())
        u.costUsd = aiReal(cost);
    const Json &percent = member(obj, "percent");
    // A percentage in the reply takes precedence. Otherwise it comes from the tokens: 300 in and
    // 200 out of a limit of 1000 give 50. Limits below 1 are left out, which avoids dividing by
    // zero.
    if (percent.is_number())
        u.percent = aiReal(percent);
    else if (u.limitTokens >= 1)
        u.percent = double(u.inTokens + u.outTokens) / double(u.limitTokens) * 100;
    (void)historyList(obj, "external.history"); // read only to validate; the entries are not kept
    return u;
}

// Use beyond the limit leaves 0, not a negative amount.
double AiUsage::remaining() const { return std::max(0.0, limit - usedNeurons); }

QList<UsageDay> AiUsage::filledHistory(const QDate &todayUtc) const
{
    QDate last = QDate::fromString(dateUtc, Qt::ISODate);
    if (!last.isValid())
        last = todayUtc;
    QList<UsageDay> days;
    // Yields exactly 14 days, oldest first, ending with the day of the reply or with todayUtc when
    // that day cannot be read.
    for (int back = 13; back >= 0; --back) {
        const QString date = last.addDays(-back).toString(Qt::ISODate);
        // Days are matched by their text, so an entry counts only when its date is written in ISO
        // form. The first of several equal dates wins, and a day without an entry is filled with
        // zeros.
        auto it = std::find_if(history.cbegin(), history.cend(), [&](const UsageDay &d) { return d.date == date; });
        days.append(it != history.cend() ? *it : UsageDay{date, 0, 0});
    }
    return days;
}

AiUsage AiUsage::fromJson(const Json &reply)
{
    AiUsage u;
    u.dateUtc = aiText(member(reply, "date_utc"));
    u.usedNeurons = aiReal(member(reply, "used_neurons_est"));
    u.limit = aiReal(member(reply, "limit"));
    const Json &percent = member(reply, "percent");
    // As for the outside usage, the reply's own figure comes first; 2500 used of 10000 gives 25.
    // With no positive limit the initial value stays.
    if (percent.is_number())
        u.percent = aiReal(percent);
    else if (u.limit > 0)
        u.percent = u.usedNeurons / u.limit * 100;
    u.degraded = aiFlag(member(reply, "degraded"));
    u.resetAt = aiOptInt(member(reply, "reset_at"));
    for (const Json &e : historyList(reply, "history"))
        if (e.is_object())
            u.history.append(UsageDay::fromJson(e));
    if (const Json &ext = member(reply, "external"); ext.is_object())
        u.external = AiExternalUsage::fromJson(ext);
    return u;
}

// ---- Recommended Cloudflare models

const QList<AiModelOption> &AiModelOption::all()
{
    // Built on the first call and kept, so the texts stay in the language active then. The two
    // models that think before answering carry no daily number of replies and are the only ones
    // with the last flag set.
    static const QList<AiModelOption> options = {
        {u"@cf/meta/llama-3.1-8b-instruct-fast"_s, tr("Llama 3.1 8B（最省額度）"),
         tr("約 0.5 秒，每天約 600 則；知識庫沒寫的問題偶爾會自行猜測"), u"Llama 3.1 8B"_s, tr("最省額度・回覆最快"),
         tr("約 0.5 秒"), 5, 600, 3, true, false},
        {u"@cf/meta/llama-3.3-70b-instruct-fp8-fast"_s, tr("Llama 3.3 70B（最準確）"),
         tr("約 1 秒，每天約 100 則；回答最完整，不知道時會轉真人"), u"Llama 3.3 70B"_s, tr("最準確・回答最完整"),
         tr("約 1 秒"), 4, 100, 5, false, false},
        {u"@cf/meta/llama-4-scout-17b-16e-instruct"_s, u"Llama 4 Scout 17B"_s, tr("約 1.3 秒，每天約 125 則；準確度接近 70B"),
         u"Llama 4 Scout 17B"_s, tr("準確度接近 70B"), tr("約 1.3 秒"), 4, 125, 4, false, false},
        {u"@cf/mistralai/mistral-small-3.1-24b-instruct"_s, u"Mistral Small 3.1 24B"_s, tr("約 1–2 秒，每天約 100 則"),
         u"Mistral Small 3.1"_s, tr("均衡"), tr("約 1–2 秒"), 3, 100, 4, false, false},
        {u"@cf/google/gemma-4-26b-a4b-it"_s, u"Gemma 4 26B"_s,
         tr("會先思考再回答，約 4–8 秒，容易逾時轉人工，不建議即時客服"), u"Gemma 4 26B"_s, tr("先思考再回答"),
         tr("約 4–8 秒"), 1, std::nullopt, 4, false, true},
        {u"@cf/zai-org/glm-4.7-flash"_s, u"GLM 4.7 Flash"_s, tr("會先思考再回答，約 6 秒，容易逾時轉人工，不建議即時客服"),
         u"GLM 4.7 Flash"_s, tr("先思考再回答"), tr("約 6 秒"), 1, std::nullopt, 3, false, true},
    };
    return options;
}

std::optional<AiModelOption> AiModelOption::byId(const QString &id)
{
    // Needs the exact id, including case; displayModel trims it beforehand.
    for (const AiModelOption &o : all())
        if (o.id == id)
            return o;
    return std::nullopt;
}

QString AiModelOption::shortId(const QString &id)
{
    if (id.isEmpty())
        return {};
    // Without a slash lastIndexOf gives -1, so the text is taken from position 0 and the whole id
    // returned.
    return id.mid(id.lastIndexOf(u'/') + 1);
}

// ---- Model tests and outside models

QString AiModelTestResult::seconds() const
{
    // Tenths of a second, halves away from zero.
    const qint64 tenths = std::llround(double(ms) / 100.0);
    // The sign is split off because the whole part of a value such as -0.3 is 0 and would lose it.
    // For example, 1250 ms makes 12.5 tenths, rounded to 13 and shown as "1.3 秒".
    const qint64 whole = std::llabs(tenths);
    const QString figure = QString::number(whole / 10) + u'.' + QString::number(whole % 10);
    return (tenths < 0 ? u"-"_s : QString()) + figure + tr(" 秒");
}

AiExtModel AiExtModel::fromJson(const Json &obj)
{
    AiExtModel m;
    m.id = aiText(member(obj, "id"));
    m.label = aiText(member(obj, "label"));
    // Keeps the label from being empty as long as the model has an id.
    if (m.label.isEmpty())
        m.label = m.id;
    return m;
}

QList<AiExtModel> AiExtModel::listFromJson(const Json &value)
{
    QList<AiExtModel> list;
    if (!value.is_array())
        return list;
    for (const Json &e : value) {
        if (!e.is_object())
            continue;
        AiExtModel m = fromJson(e);
        // A model without an id cannot be named in a setting, so it is left out of the list.
        if (!m.id.isEmpty())
            list.append(std::move(m));
    }
    return list;
}

// ---- AI settings

namespace {

const QStringList &providerOrder()
{
    // This order decides more than the layout of the maps: defaultChain lists its backups in it,
    // so reordering the entries changes which model is tried first.
    static const QStringList order{AiProvider::workersAi, AiProvider::openai, AiProvider::gemini};
    return order;
}

QMap<QString, QString> providerModelsFrom(const Json &value)
{
    QMap<QString, QString> map;
    for (const QString &p : providerOrder()) {
        const Json &v = member(value, p.toUtf8().constData());
        // Each provider gets a key, with "" for a missing or non-text entry, and the ids are
        // trimmed here.
        map.insert(p, v.is_string() ? jsonString(v).trimmed() : QString());
    }
    return map;
}

// The three providers' entries agree, a missing one counting as "".
bool pmEq(const QMap<QString, QString> &a, const QMap<QString, QString> &b)
{
    for (const QString &p : providerOrder())
        if (a.value(p) != b.value(p))
            return false;
    return true;
}

Json stringList(const QStringList &list)
{
    Json out = Json::array();
    for (const QString &s : list)
        out.push_back(s.toStdString());
    return out;
}

} // namespace

const QString &AiSettings::builtInPrompt()
{
    // The empty strings become blank lines between the sections. The placeholder {店名} and the
    // marker [[HANDOFF]] are returned literally; nothing is filled in here.
    static const QString prompt = QStringList{
        tr("你是「{店名}」的 LINE 官方帳號客服助理。"),
        QString(),
        tr("【角色與語氣】"),
        tr("- 使用台灣繁體中文，語氣親切、有禮貌、簡潔，像熟悉店務的店員。"),
        tr("- 每次回覆以 1～4 句為主，必要時用條列；適度使用 1 個表情符號即可，不要過多。"),
        tr("- 稱呼顧客為「您」。"),
        QString(),
        tr("【回答規則】"),
        tr("- 只能根據「知識庫」與「店家資訊」回答。價格、時間、地址、優惠等資訊必須與知識庫一致，不可自行推測或編造。"),
        tr("- 知識庫沒有寫到、或你不確定的內容，請只輸出 [[HANDOFF]]，由真人客服接手。不要猜測，也不要回答「應該有」「可以現場詢問」之類的話。"),
        tr("  例如：知識庫沒提到是否販售商品、沒提到的服務或優惠 → 只輸出 [[HANDOFF]]。"),
        tr("- 顧客問營業時間時，列出完整的營業時間與公休日，不要只回答其中一天。"),
        tr("- 顧客想預約、改期或取消時，引導顧客點選單的「立即預約」或直接說出想預約的服務與時間，不要自己承諾時段。"),
        tr("- 不討論與本店無關的話題；遇到抱怨、退款、客訴或身體不適等情況，請輸出 [[HANDOFF]]。"),
        tr("- 不要要求顧客提供身分證、信用卡等敏感資料。"),
        QString(),
        tr("【回覆格式】"),
        tr("- 不要使用 Markdown 標題或表格；LINE 只顯示純文字。"),
        tr("- 直接回答問題即可，不需要每次都加上固定的結尾問候語。"),
    }.join(u'\n');
    return prompt;
}

AiSettings AiSettings::fromJson(const Json &section)
{
    AiSettings s;
    // A section that is missing or no object yields the defaults of the type, with both has...Keys
    // flags at their initial values.
    if (!section.is_object())
        return s;
    s.enabled = aiFlag(member(section, "enabled"), true);
    // The default model replaces only a missing or null entry; an empty string is kept as sent.
    s.model = aiText(member(section, "model"), kDefaultModel);
    s.dailyNeuronLimit = aiInt(member(section, "daily_neuron_limit"), 10000);
    s.alertPercent = aiInt(member(section, "alert_percent"), 80);
    if (const Json &prompt = member(section, "system_prompt"); prompt.is_string())
        s.systemPrompt = jsonString(prompt);
    s.kbContextChars = aiInt(member(section, "kb_context_chars"), 6000);
    // Only "handoff" is kept; every other text, also an empty one, becomes workersAi.
    s.fallback = aiText(member(section, "fallback")) == "handoff"_L1 ? u"handoff"_s : AiProvider::workersAi;
    s.extDailyTokenLimit = aiInt(member(section, "ext_daily_token_limit"), 300000);
    s.extPriceIn = aiReal(member(section, "ext_price_in"));
    s.extPriceOut = aiReal(member(section, "ext_price_out"));
    s.groupReply = aiFlag(member(section, "group_reply"), false);
    s.groupMentionOnly = aiFlag(member(section, "group_mention_only"), true);
    // Remembers whether the section had these keys at all, whatever their values, because
    // toSettingsJson writes them back only then.
    s.hasGroupKeys = section.contains("group_reply") || section.contains("group_mention_only");
    if (const Json &chain = member(section, "chain"); chain.is_array()) {
        for (const Json &e : chain) {
            if (!e.is_string())
                continue;
            // Blank entries and those that are no text are dropped, but duplicates and entries
            // beyond the limit are kept: effectiveChain applies the limit and chainErrors reports
            // both.
            const QString id = jsonString(e).trimmed();
            if (!id.isEmpty())
                s.chain.append(id);
        }
    }
    s.providerModels = providerModelsFrom(member(section, "provider_models"));
    s.hasChainKeys = section.contains("chain") || section.contains("provider_models");
    return s;
}

Json AiSettings::toSettingsJson() const
{
    // The system prompt is not part of this object; toJson adds it.
    Json out = Json::object();
    out["enabled"] = enabled;
    out["model"] = model.toStdString();
    out["daily_neuron_limit"] = dailyNeuronLimit;
    out["alert_percent"] = alertPercent;
    out["kb_context_chars"] = kbContextChars;
    out["fallback"] = fallback.toStdString();
    out["ext_daily_token_limit"] = extDailyTokenLimit;
    out["ext_price_in"] = extPriceIn;
    out["ext_price_out"] = extPriceOut;
    if (hasGroupKeys) {
        out["group_reply"] = groupReply;
        out["group_mention_only"] = groupMentionOnly;
    }
    // The chain and the provider models share one flag, so they are written together or not at
    // all, even when the section read held only one of them.
    if (hasChainKeys) {
        out["chain"] = stringList(chain);
        Json pm = Json::object();
        // Writes all three providers, with "" where no model is stored.
        for (const QString &p : providerOrder())
            pm[p.toStdString()] = providerModels.value(p).toStdString();
        out["provider_models"] = std::move(pm);
    }
    return out;
}

Json AiSettings::toJson() const
{
    Json out = toSettingsJson();
    out["system_prompt"] = systemPrompt.toStdString();
    return out;
}

AiSettings AiSettings::copyWith(const AiSettingsChanges &c) const
{
    // Starting from a copy carries over systemPrompt, which is not among the fields set below.
    AiSettings s = *this;
    s.enabled = c.enabled.value_or(enabled);
    s.model = c.model.value_or(model);
    s.dailyNeuronLimit = c.dailyNeuronLimit.value_or(dailyNeuronLimit);
    s.alertPercent = c.alertPercent.value_or(alertPercent);
    s.kbContextChars = c.kbContextChars.value_or(kbContextChars);
    s.fallback = c.fallback.value_or(fallback);
    s.extDailyTokenLimit = c.extDailyTokenLimit.value_or(extDailyTokenLimit);
    s.extPriceIn = c.extPriceIn.value_or(extPriceIn);
    s.extPriceOut = c.extPriceOut.value_or(extPriceOut);
    s.groupReply = c.groupReply.value_or(groupReply);
    s.groupMentionOnly = c.groupMentionOnly.value_or(groupMentionOnly);
    // This tests whether a change was given, not its value, so setting groupReply to false also
    // turns the flag on and gets the keys written. A copy never turns it off again.
    s.hasGroupKeys = hasGroupKeys || c.groupReply || c.groupMentionOnly;
    s.chain = c.chain.value_or(chain);
    s.providerModels = c.providerModels.value_or(providerModels);
    s.hasChainKeys = hasChainKeys || c.chain || c.providerModels;
    return s;
}

bool AiSettings::sameSettings(const AiSettings &o) const
{
    // Leaves out systemPrompt and both has...Keys flags, so settings that differ only in the
    // prompt count as the same here.
    return enabled == o.enabled && model == o.model && dailyNeuronLimit == o.dailyNeuronLimit
        && alertPercent == o.alertPercent && kbContextChars == o.kbContextChars && fallback == o.fallback
        && extDailyTokenLimit == o.extDailyTokenLimit && extPriceIn == o.extPriceIn && extPriceOut == o.extPriceOut
        && groupReply == o.groupReply && groupMentionOnly == o.groupMentionOnly && chain == o.chain
        && pmEq(providerModels, o.providerModels);
}

// An empty chain alone is not enough: together with "handoff" it stands for having no backups at
// all.
bool AiSettings::usesDefaultOrder() const { return chain.isEmpty() && fallback != "handoff"_L1; }

QStringList AiSettings::effectiveChain() const
{
    // A custom chain comes first, whatever the fallback says. Without one, "handoff" gives no
    // backups and anything else the default order.
    if (!chain.isEmpty()) {
        const QString primary = model.trimmed();
        QStringList out;
        for (const QString &id : chain) {
            if (out.size() >= kMaxBackups)
                break;
            // The primary is skipped before it can use up a place: with primary A, the chain A, B,
            // C, D still yields B, C, D.
            if (id.trimmed() != primary)
                out.append(id);
        }
        return out;
    }
    if (fallback == "handoff"_L1)
        return {};
    return defaultChain(model, providerModels);
}

QMap<QString, QString> AiSettings::providerModelsWith(const QString &modelId, bool onlyIfEmpty) const
{
    QMap<QString, QString> map;
    for (const QString &p : providerOrder())
        map.insert(p, providerModels.value(p).trimmed());
    const QString id = modelId.trimmed();
    // A bare prefix such as "openai:" names no model, so it must not overwrite the stored one.
    if (id.isEmpty() || AiProvider::idOf(id).isEmpty())
        return map;
    const QString provider = AiProvider::of(id);
    // Lets a caller fill a gap without replacing a model already stored for that provider.
    if (onlyIfEmpty && !map.value(provider).isEmpty())
        return map;
    // The id is stored whole, with its prefix, so defaultChain can use it as a chain entry
    // unchanged.
    map.insert(provider, id);
    return map;
}

QStringList AiSettings::defaultChain(const QString &primary, const QMap<QString, QString> &providerModels)
{
    const QString first = primary.trimmed();
    const QString own = AiProvider::of(first);
    QStringList out;
    for (const QString &p : providerOrder()) {
        // The primary's own provider gives no backup, so the default order holds at most one model
        // from each of the other two.
        if (p == own)
            continue;
        QString entry = providerModels.value(p).trimmed();
        // Cloudflare has a built-in model to fall back on, while an outside provider without a
        // stored model is left out. A primary "openai:a" with nothing stored therefore gets
        // kDefaultModel as its only backup.
        if (p == AiProvider::workersAi && entry.isEmpty())
            entry = kDefaultModel;
        // Needed because a stored id may carry another provider's prefix and so repeat the primary
        // or an earlier entry.
        if (entry.isEmpty() || entry == first || out.contains(entry))
            continue;
        out.append(entry);
    }
    return out;
}

std::optional<QString> AiSettings::chainEntryError(const QString &modelId)
{
    // The id is checked without its outer blanks, and the first problem found is the one returned;
    // none means that the entry can be used.
    const QString id = modelId.trimmed();
    if (id.isEmpty())
        return tr("請選擇模型");
    if (id.size() > kMaxModelIdLength)
        return tr("模型名稱太長");
    const QString provider = AiProvider::of(id);
    if (provider == AiProvider::workersAi) {
        if (!id.startsWith("@cf/"_L1) && !id.startsWith("@hf/"_L1))
            return tr("模型 ID 要以 @cf/、@hf/、openai: 或 gemini: 開頭");
        // Both prefixes are four characters long, so a text of that length has nothing after the
        // slash.
        if (id.size() <= 4)
            return tr("請輸入完整的模型 ID");
    } else if (AiProvider::idOf(id).isEmpty()) {
        return tr("請輸入 ") + provider + tr(": 後面的模型 ID");
    }
    // Outer blanks are gone by now, so this finds only those inside the id.
    if (std::any_of(id.cbegin(), id.cend(), [](QChar c) { return c.isSpace(); }))
        return tr("模型 ID 不可包含空白");
    return std::nullopt;
}

QList<std::optional<QString>> AiSettings::chainErrors(const QString &primary, const QStringList &chain)
{
    const QString first = primary.trimmed();
    QHash<QString, int> seen;
    QList<std::optional<QString>> out;
    // The result has one element for each row, in the same order, and none for a row without a
    // problem.
    for (int i = 0; i < chain.size(); ++i) {
        const QString id = chain.at(i).trimmed();
        if (auto error = chainEntryError(id)) {
            out.append(error);
        } else if (id == first) {
            out.append(tr("和第 1 順位相同，請改選其他模型或刪除"));
        } else if (seen.contains(id)) {
            // Index 0 of the chain is rank 2, since the primary holds rank 1. In the chain B, C, B
            // the third row finds B at index 0 and names rank 2.
            out.append(tr("和第 %1 順位重複").arg(seen.value(id) + 2));
        } else {
            // Only the first place of a valid id is recorded, so later copies all point to it, and
            // faulty rows never count as something to repeat.
            seen.insert(id, i);
            // The limit goes by the row's position, counting faulty rows too, so the fourth backup
            // is the first to get this message.
            out.append(i >= kMaxBackups ? std::optional<QString>(tr("最多 3 個備援順位")) : std::nullopt);
        }
    }
    return out;
}

size_t qHash(const AiSettings &s, size_t seed)
{
    // The order of the chain affects the hash. providerModels and the has...Keys flags are not
    // included, which can only cause more collisions; hashing a field that equality ignores would
    // break lookups.
    return qHashMulti(seed, s.enabled, s.model, s.dailyNeuronLimit, s.alertPercent, s.systemPrompt, s.kbContextChars,
                      s.fallback, s.extDailyTokenLimit, s.extPriceIn, s.extPriceOut, s.groupReply, s.groupMentionOnly,
                      qHashRange(s.chain.cbegin(), s.chain.cend()));
}

} // namespace tovalia
