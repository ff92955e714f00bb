/*
 * Reads the cloud service's JSON into broadcast, message, quota and estimate records, and answers
 * what the screens ask of them. The readers pass each member through small helpers that settle on
 * a default when a value has the wrong shape. Counts are stored as read, and only the "shown"
 * methods and the progress figures bound them. A single status table decides label, tone and
 * permitted actions, while a broadcast that reached nobody gets its own wording on top. On the way
 * out, validate() judges a message and toJson() writes it without checking, so validate() has to
 * come first.
 */
#include "models/broadcast/broadcast_models.h"

#include "core/record_readers.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <initializer_list>
#include <limits>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BroadcastModels", text); }

// A list or object may arrive as its JSON text.
Json jsonish(const Json &v)
{
    // Text that does not parse falls through and is returned as the string it was, so callers
    // still have to test for an array or object.
    if (v.is_string()) {
        const QString text = jsonString(v).trimmed();
        // Only text opening with a bracket or brace is parsed; a text such as "12" stays a string
        // for the number readers.
        if (text.startsWith(u'[') || text.startsWith(u'{'))
            if (auto parsed = parseJson(text.toUtf8()))
                return *parsed;
    }
    return v;
}

// Anything that is not an object becomes an empty one, so later member lookups end in defaults
// instead of meeting a list or a number.
Json mapOf(const Json &v)
{
    Json m = jsonish(v);
    return m.is_object() ? m : Json::object();
}

// An integer, another number truncated, a text holding an integer; 0 otherwise.
qint64 intOf(const Json &v)
{
    // A number without a usable integer part gives 0, the same as a wrong type.
    if (v.is_number())
        return jsonIntegerPart(v).value_or(0);
    if (v.is_string())
        return parseWholeNumber(jsonString(v)).value_or(0);
    return 0;
}

// Keeps "not given" apart from 0. Only null and the empty text count as not given; any other value
// goes through intOf, so a boolean gives 0 rather than none.
std::optional<qint64> intOrNone(const Json &v)
{
    if (v.is_null() || (v.is_string() && jsonString(v).isEmpty()))
        return std::nullopt;
    return intOf(v);
}

// Null as the empty text, a text as it is, anything else in its text form.
QString textOf(const Json &v) { return lenientText(v); }

// Epoch seconds above 0 (a number, fraction dropped, or a text holding an integer) as the
// computer's local time; none otherwise, and for a time beyond the calendar.
std::optional<QDateTime> timeOf(const Json &v)
{
    constexpr qint64 kLastSecond = 253'402'300'799; // 9999-12-31 23:59:59 UTC
    std::optional<qint64> secs;
    if (v.is_number())
        secs = jsonIntegerPart(v);
    else if (v.is_string())
        secs = parseWholeNumber(jsonString(v));
    // The upper bound also turns away times given in milliseconds: 1,700,000,000,000 is above the
    // last second of the year 9999 and yields none.
    if (!secs || *secs <= 0 || *secs > kLastSecond)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*secs);
}

// The first of `keys` that is present and not null.
const Json &firstPresent(const Json &obj, std::initializer_list<const char *> keys)
{
    for (const char *key : keys)
        if (const Json &v = member(obj, key); !v.is_null())
            return v;
    // The result is a reference, so the null for "no key matched" has to be static; a local one
    // would be gone once the function returned.
    static const Json none;
    return none;
}

// Sums that cannot overflow: absurd counts give a wrong figure at worst.
qint64 addClamped(qint64 a, qint64 b)
{
    qint64 out = 0;
    // Signed overflow is undefined in C++, hence the checked addition. It can only overflow when
    // both operands have the same sign, so the sign of b alone tells which end to clamp to.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

// A count as shown: never below 0.
qint64 shownCount(qint64 n) { return std::max<qint64>(0, n); }
// A part of a whole as shown: from 0 to the whole.
qint64 shownPart(qint64 part, qint64 whole) { return std::clamp<qint64>(part, 0, std::max<qint64>(0, whole)); }

// A plain substring search with the braces as part of the match: "服務" typed without braces is
// ordinary text, and "{下次預約服務}" does not match by way of "{服務}".
bool containsPersonalVariable(const QString &text)
{
    for (const char16_t *variable : kBroadcastPersonalVariables)
        if (text.contains(QStringView(variable)))
            return true;
    return false;
}

// One row of the status table. The label is the untranslated source text; BroadcastStatus::label
// translates it on each call.
struct StatusRule {
    const char16_t *status;
    const char *label;
    StatusTone tone;
    bool editable;
    bool deletable;
    bool cancellable;
};

// QT_TRANSLATE_NOOP only marks the labels for extraction, because a constexpr table cannot hold
// translated text. Its context must stay the one tr() uses, or the lookup finds no translation. A
// new status needs just a row here: label, tone and the three permissions all read this table.
constexpr StatusRule kStatusRules[] = {
    {u"draft", QT_TRANSLATE_NOOP("BroadcastModels", "草稿"), StatusTone::neutral, true, true, false},
    {u"scheduled", QT_TRANSLATE_NOOP("BroadcastModels", "已排程"), StatusTone::info, true, true, true},
    {u"sending", QT_TRANSLATE_NOOP("BroadcastModels", "傳送中"), StatusTone::brand, false, false, true},
    {u"sent", QT_TRANSLATE_NOOP("BroadcastModels", "已送出"), StatusTone::success, false, false, false},
    {u"cancelled", QT_TRANSLATE_NOOP("BroadcastModels", "已取消"), StatusTone::neutral, false, true, false},
    {u"failed", QT_TRANSLATE_NOOP("BroadcastModels", "失敗"), StatusTone::danger, false, false, false},
};

// The match is exact and case-sensitive. The pointer leads into the static table and stays valid;
// null means an unknown status, which each caller must handle.
const StatusRule *ruleOf(const QString &status)
{
    for (const StatusRule &rule : kStatusRules)
        if (status == QStringView(rule.status))
            return &rule;
    return nullptr;
}

// Monday first, to fit QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday.
const QChar kWeekdays[] = {u'一', u'二', u'三', u'四', u'五', u'六', u'日'};

} // namespace

// Counting in UCS-4 makes a character outside the basic plane, such as most emoji, count as 1;
// QString::size() would count its two UTF-16 units.
int trimmedCodePoints(const QString &text) { return int(text.trimmed().toUcs4().size()); }

// Writes only the members that belong to the message's kind, so text left in the fields of another
// kind is not sent. Texts are trimmed here, while the record keeps what was typed.
Json BroadcastMessage::toJson() const
{
    Json out = Json::object();
    if (isOpenSlots()) {
        out["type"] = "open_slots";
        out["date"] = tovalia::toJson(date);
        // The member is present even without a service, as an explicit null.
        out["service_id"] = serviceId ? Json(*serviceId) : Json();
        Json list = Json::array();
        // Caps the list even if validate() was not asked: with 12 times the first 10 are written.
        for (const QString &t : times.mid(0, kMaxOpenSlotTimes))
            list.push_back(tovalia::toJson(t));
        out["times"] = std::move(list);
        if (!title.trimmed().isEmpty())
            out["title"] = tovalia::toJson(title.trimmed());
        if (!text.trimmed().isEmpty())
            out["text"] = tovalia::toJson(text.trimmed());
    } else if (isCard()) {
        out["type"] = "card";
        out["title"] = tovalia::toJson(title.trimmed());
        out["text"] = tovalia::toJson(text.trimmed());
        if (!imageUrl.trimmed().isEmpty())
            out["image_url"] = tovalia::toJson(imageUrl.trimmed());
        // A label goes out only together with a link, whereas a link may go out without a label.
        if (!buttonLabel.trimmed().isEmpty() && !buttonUrl.trimmed().isEmpty())
            out["button_label"] = tovalia::toJson(buttonLabel.trimmed());
        if (!buttonUrl.trimmed().isEmpty())
            out["button_url"] = tovalia::toJson(buttonUrl.trimmed());
    } else {
        out["type"] = "text";
        out["text"] = tovalia::toJson(text.trimmed());
    }
    return out;
}

// Checks run in a fixed order and stop at the first problem, so a message with several shows them
// one at a time as each is corrected. Limits are measured on trimmed text, matching what toJson()
// writes.
std::optional<QString> BroadcastMessage::validate() const
{
    if (isOpenSlots()) {
        if (date.isEmpty() || !serviceId)
            return tr("空檔推播缺少日期或服務");
        if (times.isEmpty())
            return tr("請至少選一個時段");
        if (times.size() > kMaxOpenSlotTimes)
            return tr("每則最多 10 個時段");
        if (trimmedCodePoints(title) > kMaxOpenSlotTitle)
            return tr("標題最多 40 字");
        if (trimmedCodePoints(text) > kMaxOpenSlotText)
            return tr("補充說明最多 300 字");
        return std::nullopt;
    }
    if (isCard()) {
        const QString label = buttonLabel.trimmed();
        const QString link = buttonUrl.trimmed();
        const QString image = imageUrl.trimmed();
        if (title.trimmed().isEmpty() && text.trimmed().isEmpty())
            return tr("卡片需要標題或內文");
        if (trimmedCodePoints(title) > 100)
            return tr("卡片標題最多 100 字");
        if (trimmedCodePoints(text) > 1000)
            return tr("卡片內文最多 1000 字");
        if (!image.isEmpty() && !image.startsWith(u"https://"_s))
            return tr("圖片網址必須以 https:// 開頭");
        if (!label.isEmpty() && link.isEmpty())
            return tr("有按鈕文字時需要填按鈕連結");
        // Static, so the pattern is compiled once. It is anchored at the start and case-sensitive,
        // and unlike the image rule it also admits http, line and tel links.
        static const QRegularExpression scheme(u"^(https?://|line://|tel:)"_s);
        if (!link.isEmpty() && !scheme.match(link).hasMatch())
            return tr("按鈕連結需以 https://、http://、line:// 或 tel: 開頭");
        if (trimmedCodePoints(label) > 20)
            return tr("按鈕文字最多 20 字");
        return std::nullopt;
    }
    if (text.trimmed().isEmpty())
        return tr("訊息內容不可空白");
    if (trimmedCodePoints(text) > 5000)
        return tr("單則訊息最多 5000 字");
    return std::nullopt;
}

bool BroadcastMessage::personal() const
{
    return containsPersonalVariable(text) || containsPersonalVariable(title) || containsPersonalVariable(buttonLabel);
}

BroadcastMessage BroadcastMessage::fromJson(const Json &obj)
{
    BroadcastMessage m;
    const QString kind = textOf(member(obj, "type"));
    // An unknown kind becomes "text", which leaves the record as one of the three kinds that
    // validate() and toJson() tell apart.
    m.type = kind == u"card" || kind == u"open_slots" ? kind : u"text"_s;
    m.text = textOf(member(obj, "text"));
    m.title = textOf(member(obj, "title"));
    m.imageUrl = textOf(member(obj, "image_url"));
    m.buttonLabel = textOf(member(obj, "button_label"));
    m.buttonUrl = textOf(member(obj, "button_url"));
    m.date = textOf(member(obj, "date"));
    m.serviceId = intOrNone(member(obj, "service_id"));
    // Held by value because jsonish() may return a freshly parsed list; the copy lives until the
    // loop ends. Anything but a list leaves the times empty.
    if (const Json times = jsonish(member(obj, "times")); times.is_array())
        for (const Json &t : times)
            m.times << textOf(t);
    m.serviceName = textOf(member(obj, "service_name"));
    return m;
}

// An absent argument keeps the old value, while a present but empty text clears the field.
BroadcastMessage BroadcastMessage::copyWith(std::optional<QString> newType, std::optional<QString> newText,
                                            std::optional<QString> newTitle, std::optional<QString> newImageUrl,
                                            std::optional<QString> newButtonLabel,
                                            std::optional<QString> newButtonUrl) const
{
    BroadcastMessage m = *this;
    if (newType)
        m.type = *newType;
    if (newText)
        m.text = *newText;
    if (newTitle)
        m.title = *newTitle;
    if (newImageUrl)
        m.imageUrl = *newImageUrl;
    if (newButtonLabel)
        m.buttonLabel = *newButtonLabel;
    if (newButtonUrl)
        m.buttonUrl = *newButtonUrl;
    return m;
}

Broadcast Broadcast::fromJson(const Json &obj)
{
    Broadcast b;
    // Each entry passes through mapOf(), so one sent as JSON text is read too. An entry that is no
    // object becomes an empty text message instead of being dropped, which keeps the number and
    // positions of the messages.
    if (const Json list = jsonish(member(obj, "messages")); list.is_array())
        for (const Json &m : list)
            b.messages.append(BroadcastMessage::fromJson(mapOf(m)));
    b.id = intOf(member(obj, "id"));
    b.title = textOf(member(obj, "title"));
    b.segment = CustomerSegment::fromJson(member(obj, "segment"));
    b.status = textOf(member(obj, "status"));
    // A missing status makes the broadcast a draft, which the status table treats as editable and
    // deletable.
    if (b.status.isEmpty())
        b.status = u"draft"_s;
    b.scheduledAt = timeOf(member(obj, "scheduled_at"));
    // The first key that is not null wins, even when its value is 0: with "recipients" 0 and
    // "total" 5 the result is 0.
    b.recipients = intOf(firstPresent(obj, {"recipients", "recipient_count", "total"}));
    b.sentCount = intOf(firstPresent(obj, {"sent", "sent_count"}));
    b.failedCount = intOf(firstPresent(obj, {"failed", "failed_count"}));
    b.error = textOf(member(obj, "error"));
    b.updatedAt = timeOf(member(obj, "updated_at"));
    b.sentAt = timeOf(member(obj, "sent_at"));
    b.mode = textOf(member(obj, "mode"));
    // A named copy, since begin() and end() must come from the same object.
    const Json counts = mapOf(member(obj, "progress"));
    for (auto it = counts.begin(); it != counts.end(); ++it)
        b.progressCounts.insert(QString::fromStdString(it.key()), intOf(it.value()));
    return b;
}

QString Broadcast::displayTitle() const
{
    const QString t = title.trimmed();
    return t.isEmpty() ? tr("未命名群發") : t;
}

bool Broadcast::editable() const { return BroadcastStatus::editable(status); }

// Mode "push" is enough by itself; otherwise a single message with a personal variable makes the
// whole broadcast personal.
bool Broadcast::personal() const
{
    return mode == u"push" || std::any_of(messages.cbegin(), messages.cend(), [](const BroadcastMessage &m) { return m.personal(); });
}

std::optional<std::pair<qint64, qint64>> Broadcast::progressNumbers() const
{
    if (progressCounts.isEmpty()) {
        // Without delivery counts, 30 sent and 5 failed of 40 recipients give (35, 40); 50 sent of
        // 40 are cut to (40, 40).
        if (recipients > 0)
            return std::pair{std::min(addClamped(shownCount(sentCount), shownCount(failedCount)), recipients), recipients};
        return std::nullopt;
    }
    // Each state adds to the total, but only the three final ones below add to done. With sent 6,
    // failed 1, cancelled 1 and 2 in some other state the result is (8, 10).
    qint64 total = 0;
    for (qint64 n : progressCounts)
        total = addClamped(total, shownCount(n));
    qint64 done = 0;
    for (const char16_t *state : {u"sent", u"failed", u"cancelled"})
        done = addClamped(done, shownCount(progressCounts.value(QString::fromUtf16(state), 0)));
    // Counts that are all 0 give none, with no fallback to the recipients. progress() relies on
    // this to divide by a total above 0.
    if (total <= 0)
        return std::nullopt;
    return std::pair{std::min(done, total), total};
}

qint64 Broadcast::shownRecipients() const { return shownCount(recipients); }

// With 12 sent and 10 recipients this shows 10.
qint64 Broadcast::shownSent() const { return shownPart(sentCount, shownRecipients()); }

qint64 Broadcast::shownFailed() const { return shownPart(failedCount, shownRecipients()); }

std::optional<double> Broadcast::progress() const
{
    const auto numbers = progressNumbers();
    if (!numbers)
        return std::nullopt;
    return std::clamp(double(numbers->first) / double(numbers->second), 0.0, 1.0);
}

QString BroadcastStatus::label(const QString &status)
{
    const StatusRule *rule = ruleOf(status);
    return rule ? tr(rule->label) : status;
}

bool BroadcastStatus::editable(const QString &status)
{
    const StatusRule *rule = ruleOf(status);
    return rule && rule->editable;
}

bool BroadcastStatus::deletable(const QString &status)
{
    const StatusRule *rule = ruleOf(status);
    return rule && rule->deletable;
}

bool BroadcastStatus::cancellable(const QString &status)
{
    const StatusRule *rule = ruleOf(status);
    return rule && rule->cancellable;
}

// An unknown status gets the neutral tone, so a word the table lacks still draws.
StatusTone broadcastTone(const QString &status)
{
    const StatusRule *rule = ruleOf(status);
    return rule ? rule->tone : StatusTone::neutral;
}

// Both sources must agree: a delivery count of 3 under "sent" is enough to return false even where
// the broadcast's own counts read 0. A state absent from the map counts as 0.
bool Broadcast::reachedNobody() const
{
    return status == u"sent" && shownSent() == 0 && shownFailed() == 0 &&
           progressCounts.value(QStringLiteral("sent")) <= 0 && progressCounts.value(QStringLiteral("failed")) <= 0;
}

// Only the wording changes. The stored status stays "sent", and the permission checks keep reading
// that.
QString Broadcast::statusLabel() const
{
    return reachedNobody() ? tr("未送達任何人") : BroadcastStatus::label(status);
}

StatusTone Broadcast::statusTone() const { return reachedNobody() ? StatusTone::warning : broadcastTone(status); }

QString Broadcast::outcomeNote() const
{
    // The service's error comes first, whatever the status is.
    if (!error.isEmpty())
        return error;
    if (reachedNobody())
        return tr("這則群發沒有送到任何顧客：送出時沒有符合對象條件、已加好友且綁定 LINE 的顧客。");
    return {};
}

MessageQuota MessageQuota::fromJson(const Json &reply)
{
    const Json &wrapped = member(reply, "quota");
    // Accepts both shapes: {"quota": {"limit": 200}} is read from the inner object, {"limit": 200}
    // from the reply itself.
    const Json q = wrapped.is_object() ? wrapped : mapOf(reply);
    MessageQuota out;
    out.type = textOf(member(q, "type"));
    // A missing type counts as limited, so the shop is shown as unlimited only when the service
    // says "none".
    if (out.type.isEmpty())
        out.type = u"limited"_s;
    out.limit = intOf(member(q, "limit"));
    out.used = intOf(member(q, "used"));
    out.remaining = intOf(member(q, "remaining"));
    out.month = textOf(member(q, "month"));
    return out;
}

qint64 MessageQuota::shownLimit() const { return shownCount(limit); }

qint64 MessageQuota::shownUsed() const
{
    // A limit of 0 or less is not used as a bound, since it would force the figure to 0: limit 0
    // with 7 used shows 7, while limit 200 with 230 used shows 200.
    return unlimited() || limit <= 0 ? shownCount(used) : shownPart(used, shownLimit());
}

qint64 MessageQuota::shownRemaining() const
{
    return unlimited() || limit <= 0 ? shownCount(remaining) : shownPart(remaining, shownLimit());
}

BroadcastEstimate BroadcastEstimate::fromJson(const Json &value)
{
    const Json m = mapOf(value);
    BroadcastEstimate e;
    e.recipients = intOf(member(m, "recipients"));
    e.messagesNeeded = intOf(member(m, "messages_needed"));
    // Stays none when the service gives no figure, so a caller can tell that from 0 messages left.
    e.quotaRemaining = intOrNone(member(m, "quota_remaining"));
    return e;
}

QString openSlotsDefaultTitle(const QDateTime &date, const QDateTime &today)
{
    const QDate d = date.date();
    // Only the calendar days are compared; the times of day play no part.
    if (d == today.date())
        return tr("今天還有空位");
    // A Thursday has dayOfWeek() 4 and so takes index 3, "四". The date must be valid: an invalid
    // one has dayOfWeek() 0, which would index before the array.
    return tr("%1/%2（%3）還有空位").arg(d.month()).arg(d.day()).arg(kWeekdays[d.dayOfWeek() - 1]);
}

} // namespace tovalia
