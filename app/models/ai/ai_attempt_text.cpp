// The plain texts of the AI test bench: error labels, the attempt chain, the booking request's
// entries and the note on a failed outside model.
#include "models/ai/ai_models.h"
#include "models/ai/ai_test_result.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("AiAttemptText", text); }

// Milliseconds as seconds with exactly one decimal, halves away from zero, from the integer.
QString seconds(qint64 ms)
{
    // The magnitude is taken in unsigned arithmetic because negating the smallest qint64 would
    // overflow as a signed value.
    const bool negative = ms < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(ms) : quint64(ms);
    // Adding 50 before the integer division rounds to the nearest tenth: 1250 ms gives 13 tenths,
    // "1.3", while 1249 ms gives 12, "1.2".
    const quint64 tenths = (magnitude + 50) / 100;
    // The sign depends on the rounded tenths as well, so -49 ms reads "0.0" and not "-0.0", while
    // -50 ms reads "-0.1".
    return (negative && tenths ? u"-"_s : QString()) + QString::number(tenths / 10) + u'.' +
           QString::number(tenths % 10);
}

} // namespace

// An absent or empty code gives an empty string, which fallbackNote() reads as "no error to name".
// An unknown code comes back as it is, so a new one still shows up.
QString AiProvider::errorLabel(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return {};
    const QString &c = *code;
    if (c == "timeout"_L1)
        return tr("回覆逾時");
    if (c == "invalid_key"_L1)
        return tr("API key 無效或已失效");
    if (c == "quota"_L1)
        return tr("供應商額度或餘額不足");
    if (c == "no_key"_L1)
        return tr("尚未設定 API key");
    if (c == "limit"_L1)
        return tr("已超過每日 token 上限");
    if (c == "cf_limit"_L1)
        return tr("Cloudflare 今日額度已用完");
    if (c == "model_not_found"_L1)
        return tr("模型無法使用");
    if (c == "empty"_L1)
        return tr("模型沒有回覆內容");
    if (c == "error"_L1)
        return tr("供應商服務發生錯誤");
    return c;
}

// The shorter wording used inside the attempt chain. Unlike errorLabel(), an empty code still gets
// a general label, because describe() calls this only for a failed attempt and its line must end
// in some reason.
QString AiProvider::attemptErrorLabel(const QString &code)
{
    if (code.isEmpty())
        return tr("失敗");
    if (code == "timeout"_L1)
        return tr("逾時");
    if (code == "invalid_key"_L1)
        return tr("API key 無效");
    if (code == "quota"_L1)
        return tr("額度用完");
    if (code == "no_key"_L1)
        return tr("未設定 API key");
    if (code == "limit"_L1)
        return tr("已達每日 token 上限");
    if (code == "cf_limit"_L1)
        return tr("今日免費額度用完");
    if (code == "model_not_found"_L1)
        return tr("模型無法使用");
    if (code == "empty"_L1)
        return tr("沒有回覆內容");
    if (code == "error"_L1)
        return tr("發生錯誤");
    return code;
}

// ---- attempts

QString AiAttempt::describe(const AiAttempt &a)
{
    const QString name = AiProvider::chainLabel(a.model);
    if (a.ok)
        return name + tr("：成功 ") + seconds(a.ms) + tr(" 秒");
    const QString line = name + tr("：") + AiProvider::attemptErrorLabel(a.error);
    // A failed attempt with 0 ms is shown as skipped; with any other duration only the error is
    // given, without the time.
    return a.ms == 0 ? line + tr("（跳過）") : line;
}

QString AiAttempt::mark(int n)
{
    // The circled numbers from U+2460 run without a gap from 1 to 20: 1 gives ①, 20 gives U+2473,
    // ⑳. Outside that range the next character would be something else, so 21 becomes "(21)".
    if (n >= 1 && n <= 20)
        return QString(QChar(char16_t(0x2460 + n - 1)));
    return u"("_s + QString::number(n) + u")"_s;
}

QString AiAttempt::describeAll(const QList<AiAttempt> &attempts)
{
    if (attempts.isEmpty())
        return {};
    QStringList items;
    bool anyOk = false;
    for (int i = 0; i < attempts.size(); ++i) {
        items << mark(i + 1) + u' ' + describe(attempts[i]);
        anyOk = anyOk || attempts[i].ok;
    }
    // The handover to a person ends the chain only when no attempt succeeded. An empty list has
    // already returned, so it never claims a handover.
    if (!anyOk)
        items << tr("轉真人客服");
    return items.join(u" → "_s);
}

// ---- booking request

QString BookingIntent::actionLabel(const QString &action)
{
    if (action == "book"_L1 || action == "booking"_L1 || action == "create"_L1)
        return tr("新預約");
    if (action == "cancel"_L1)
        return tr("取消預約");
    if (action == "reschedule"_L1)
        return tr("改期");
    if (action == "my_bookings"_L1 || action == "list"_L1)
        return tr("查詢預約");
    return action;
}

QString BookingIntent::dateLabel(const QString &date)
{
    QDate d = QDate::fromString(date, Qt::ISODate);
    if (!d.isValid()) {
        // The second try reads the text as a date with a time; dt.date() keeps the day as written,
        // without converting it to another time zone.
        const QDateTime dt = QDateTime::fromString(date, Qt::ISODate);
        if (dt.isValid())
            d = dt.date();
    }
    // Text that is no date is shown unchanged, not dropped.
    if (!d.isValid())
        return date;
    static const char16_t weekdays[] = u"一二三四五六日";
    // dayOfWeek() counts from 1 for Monday to 7 for Sunday, hence the -1 and 日 in last place: a
    // Wednesday is 3, index 2, 三. The year is left out.
    return QString::number(d.month()) + u'/' + QString::number(d.day()) + tr("（週") +
           QChar(weekdays[d.dayOfWeek() - 1]) + tr("）");
}

// The action and the resource don't count here, so a request holding only "cancel" has no details.
// A quantity of 0 does count, since only its presence is tested.
bool BookingIntent::hasDetails() const
{
    return !service.isEmpty() || !date.isEmpty() || !time.isEmpty() || !period.isEmpty() || quantity.has_value();
}

// Service, date, time and quantity are listed even when empty, as "未指定", so the reader sees what
// the request lacks; action and resource appear only when set.
QList<std::pair<QString, QString>> BookingIntent::entries() const
{
    const QString missing = tr("未指定");
    QList<std::pair<QString, QString>> out;
    if (!action.isEmpty())
        out.append({tr("動作"), actionLabel(action)});
    out.append({tr("服務"), service.isEmpty() ? missing : service});
    if (!resource.isEmpty())
        out.append({tr("對象"), resource});
    out.append({tr("日期"), date.isEmpty() ? missing : dateLabel(date)});
    QString when = missing;
    // An exact time wins over a period. A period alone is marked as a preference, and one without
    // a translation is shown raw.
    if (!time.isEmpty()) {
        when = time;
    } else if (!period.isEmpty()) {
        QString p = period;
        if (period == "morning"_L1)
            p = tr("上午");
        else if (period == "afternoon"_L1)
            p = tr("下午");
        else if (period == "evening"_L1)
            p = tr("晚上");
        when = p + tr("（時段偏好）");
    }
    out.append({tr("時間"), when});
    out.append({tr("人數"), quantity ? QString::number(*quantity) + tr(" 位") : missing});
    return out;
}

// ---- the reply

bool AiTestResult::generated() const { return source == "ai"_L1 || neuronsEst > 0; }

// Also true when each attempt failed: it says the first model did not answer, not that a later one
// did.
bool AiTestResult::fellBack() const
{
    return !attempts.isEmpty() && (fallbackUsed || !attempts.first().ok);
}

std::optional<QString> AiTestResult::fallbackNote() const
{
    // Once there are attempts, describeAll() can name each failure, so this single note is left to
    // replies without them.
    if (!attempts.isEmpty())
        return std::nullopt;
    const QString label = AiProvider::errorLabel(error);
    if (fallbackUsed)
        return label.isEmpty() ? tr("外部模型失敗，這次改用 Cloudflare 模型回答")
                               : tr("外部模型失敗（") + label + tr("），這次改用 Cloudflare 模型回答");
    if (!label.isEmpty())
        return tr("外部模型失敗（") + label + tr("），依設定轉真人客服");
    return std::nullopt;
}

} // namespace tovalia
