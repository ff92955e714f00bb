/*
 * Builds display strings from amounts, durations, dates and exceptions, keeping no state beyond
 * one shared number locale. Chinese words pass through the translator under a single context,
 * while the NT$ sign and the weekday characters are literals. The two predicates at the end read
 * the same code and status as the error text, so a caller can react to a failure as well as show
 * it.
 */
#include "models/booking/booking_format.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "models/booking/booking_models.h"

#include <stdexcept>
#include <QCoreApplication>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingKit", text); }

// The money format: made on first use and shared for the life of the process.
const QLocale &moneyLocale()
{
    static const QLocale locale = [] {
        QLocale l(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
        l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
        return l;
    }();
    return locale;
}

QString weekdayChar(const QDate &date)
{
    static const char16_t chars[] = u"一二三四五六日";
    // Qt numbers Monday 1 to Sunday 7 and gives 0 for an invalid date, which yields empty text
    // here instead of the index -1.
    const int dow = date.dayOfWeek();
    return dow >= 1 && dow <= 7 ? QString(QChar(chars[dow - 1])) : QString();
}

} // namespace

// Negating after the cast to unsigned keeps the smallest qint64 defined, since its magnitude does
// not fit the signed type.
QString fmtPrice(qint64 amount)
{
    // Grouping by hand keeps "-" right after the sign whatever the locale's minus looks like.
    const QString digits = moneyLocale().toString(amount < 0 ? -static_cast<quint64>(amount) : quint64(amount));
    return u"NT$"_s + (amount < 0 ? u"-"_s : QString()) + digits;
}

QString fmtMinutes(qint64 minutes)
{
    // Keeps negatives out of the division below, where -90 would split into -1 hour and -30
    // minutes.
    if (minutes < 60)
        return QString::number(minutes) + tr(" 分鐘");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QString::number(hours) + tr(" 小時");
    return QString::number(hours) + tr(" 小時 ") + QString::number(rest) + tr(" 分");
}

QString fmtMdW(const QDateTime &date)
{
    const QDate d = date.date();
    return u"%1/%2（%3）"_s.arg(d.month()).arg(d.day()).arg(weekdayChar(d));
}

QString fmtYmdW(const QDateTime &date)
{
    const QDate d = date.date();
    return d.toString(u"yyyy/MM/dd"_s) + u"（"_s + weekdayChar(d) + u"）"_s;
}

QString fmtRelativeDay(const QDateTime &value, const Clock &clock)
{
    // Times of day are dropped before subtracting, so 00:10 tomorrow seen from 23:50 today is one
    // day away, not zero.
    const qint64 days = taipeiToday(clock).date().daysTo(value.date());
    if (days == 0)
        return tr("今天");
    if (days == 1)
        return tr("明天");
    if (days == 2)
        return tr("後天");
    if (days == -1)
        return tr("昨天");
    return fmtMdW(value);
}

QString fmtInstant(const std::optional<QDateTime> &instant)
{
    if (!instant || !instant->isValid())
        return u"—"_s;
    const QDateTime taipei = toTaipei(*instant);
    if (!taipei.isValid())
        return u"—"_s;
    return taipei.toString(u"yyyy/MM/dd HH:mm"_s);
}

QString fmtHm(const QDateTime &value) { return value.time().toString(u"HH:mm"_s); }

QString fmtRange(const QDateTime &start, const QDateTime &end) { return fmtHm(start) + u"–"_s + fmtHm(end); }

// Rethrowing is how the stored exception's type is recovered; a null pointer must skip it, and
// falls through to the generic sentence.
QString bookingErrorText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return bookingErrorText(e);
    } catch (...) {
    }
    return tr("發生錯誤");
}

QString bookingErrorText(const std::exception &error)
{
    // A known code wins over the status, and an API failure that matches none of the tests shows
    // its own message.
    if (auto *api = dynamic_cast<const ApiException *>(&error)) {
        if (api->code == "slot_taken"_L1)
            return tr("這個時段剛剛被訂走了，請改選其他時段。");
        if (api->code == "conflict"_L1)
            return tr("資料已被其他人更新，已重新整理，請再試一次。");
        if (api->status == 401)
            return tr("雲端客服憑證失效，請稍後再試或重新登入。");
        return api->message;
    }
    if (auto *net = dynamic_cast<const NetworkException *>(&error))
        return net->message;
    return QString::fromUtf8(error.what());
}

bool isSlotTaken(const std::exception &error)
{
    auto *api = dynamic_cast<const ApiException *>(&error);
    // A 409 with an unfamiliar code satisfies both this and isInUse, so the caller must ask the
    // one that fits the request it made.
    return api && (api->code == "slot_taken"_L1 || (api->status == 409 && api->code != "conflict"_L1));
}

bool isInUse(const std::exception &error)
{
    auto *api = dynamic_cast<const ApiException *>(&error);
    return api && (api->code == "in_use"_L1 || (api->status == 409 && api->code != "conflict"_L1));
}

} // namespace tovalia
