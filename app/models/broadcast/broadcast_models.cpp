#include "models/broadcast/broadcast_models.h"

#include "core/record_readers.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace tovalia {

using namespace Qt::Literals::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BroadcastModels", text); }

// A list or object may arrive as its JSON text.
Json jsonish(const Json &v)
{
    if (v.is_string()) {
        const QString text = jsonString(v).trimmed();
        if (text.startsWith(u'[') || text.startsWith(u'{'))
            if (auto parsed = parseJson(text.toUtf8()))
                return *parsed;
    }
    return v;
}

Json mapOf(const Json &v)
{
    Json m = jsonish(v);
    return m.is_object() ? m : Json::object();
}

// An integer, another number truncated, a text holding an integer; 0 otherwise.
qint64 intOf(const Json &v)
{
    if (v.is_number())
        return jsonIntegerPart(v).value_or(0);
    if (v.is_string())
        return parseWholeNumber(jsonString(v)).value_or(0);
    return 0;
}

std::optional<qint64> intOrNone(const Json &v)
{
    if (v.is_null() || (v.is_string() && jsonString(v).isEmpty()))
        return std::nullopt;
    return intOf(v);
}

const QChar kWeekdays[] = {u'一', u'二', u'三', u'四', u'五', u'六', u'日'};

} // namespace

int trimmedCodePoints(const QString &text) { return int(text.trimmed().toUcs4().size()); }

Json BroadcastMessage::toJson() const
{
    Json out = Json::object();
    if (isOpenSlots()) {
        out["type"] = "open_slots";
        out["date"] = tovalia::toJson(date);
        out["service_id"] = serviceId ? Json(*serviceId) : Json();
        Json list = Json::array();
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

Broadcast Broadcast::fromJson(const Json &obj)
{
    Broadcast b;
    b.id = intOf(member(obj, "id"));
    return b;
}

BroadcastEstimate BroadcastEstimate::fromJson(const Json &value)
{
    const Json m = mapOf(value);
    BroadcastEstimate e;
    e.recipients = intOf(member(m, "recipients"));
    e.messagesNeeded = intOf(member(m, "messages_needed"));
    e.quotaRemaining = intOrNone(member(m, "quota_remaining"));
    return e;
}

QString openSlotsDefaultTitle(const QDateTime &date, const QDateTime &today)
{
    const QDate d = date.date();
    if (d == today.date())
        return tr("今天還有空位");
    return tr("%1/%2（%3）還有空位").arg(d.month()).arg(d.day()).arg(kWeekdays[d.dayOfWeek() - 1]);
}

} // namespace tovalia
