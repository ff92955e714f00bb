/*
 * Maps a booking and its status to what the detail panel shows: footer actions, questions, prices
 * and durations. The code holds no state beyond one constant; results depend on the arguments and
 * the installed translations. A status string is first turned into a list of BookingAction values,
 * and separate functions then give the label, key, icon and style of one value. Amounts go from
 * the unit price of the items through the quantity, where an overflow drops the suggested amount
 * but only clamps the displayed total.
 */
#include "widgets/booking/booking_detail_actions.h"

#include "widgets/booking/booking_appearance.h"
#include "widgets/common/icons.h"

#include <QCoreApplication>
#include <limits>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Free functions have no tr() of their own, so this one fixes the context. Translations are looked
// up under this exact string.
QString tr(const char *text) { return QCoreApplication::translate("BookingDetailActions", text); }

// U+2212, not the ASCII hyphen that QString::number() writes, so negative numbers below have their
// sign replaced by hand.
const QString kMinus = u"\u2212"_s;

// "王小明・3/14（五） 15:30"
QString whoAndWhen(const Booking &booking)
{
    return booking.customerName + u"・"_s + fmtMdW(booking.start()) + u" "_s + fmtHm(booking.start());
}

QString lineClause(const Booking &booking) { return booking.fromLine() ? tr("，並以 LINE 通知顧客") : QString(); }

bool isBaseKind(const QString &kind) { return kind == u"service" || kind == u"variant"; }

// fmtPrice of |amount| with a leading minus sign.
QString negativePrice(qint64 amount) { return kMinus + fmtPrice(amount).replace(u"NT$-"_s, u"NT$"_s); }

// On overflow gives the limit on the side of the true product: equal signs give the maximum,
// different signs the minimum. Zero counts as non-negative here, which does no harm because a
// product with zero cannot overflow.
qint64 saturatingTimes(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        return (a < 0) == (b < 0) ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

} // namespace

// Fills either the actions or the text, not both. canAll matters only for pending and confirmed; a
// status not named here ends at the last line and reads as finished.
BookingFooter bookingFooterFor(const QString &status, bool canAll)
{
    using A = BookingAction;
    if (status == u"pending") {
        if (canAll)
            return {{A::reject, A::reschedule, A::confirm}, {}};
        return {{}, tr("待確認的預約需由櫃台或店長確認。")};
    }
    if (status == u"confirmed") {
        if (canAll)
            return {{A::cancel, A::reschedule, A::noShow, A::checkIn}, {}};
        return {{A::noShow, A::checkIn}, {}};
    }
    if (status == u"checked_in")
        return {{A::complete}, {}};
    if (status == u"held")
        return {{}, tr("顧客正在 LINE 內確認，暫保逾時會自動釋出。")};
    return {{}, tr("這筆預約已結束，沒有可執行的動作。")};
}

QString bookingActionLabel(BookingAction action)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point at
    // one added later.
    switch (action) {
    case BookingAction::reject: return tr("拒絕");
    case BookingAction::cancel: return tr("取消");
    case BookingAction::reschedule: return tr("改期");
    case BookingAction::noShow: return tr("未到");
    case BookingAction::confirm: return tr("確認預約");
    case BookingAction::checkIn: return tr("報到");
    case BookingAction::complete: return tr("完成服務");
    }
    return {};
}

// Unlike the label, the key does not pass through tr(), so it stays the same in every language.
QString bookingActionKey(BookingAction action)
{
    switch (action) {
    case BookingAction::reject: return u"reject"_s;
    case BookingAction::cancel: return u"cancel"_s;
    case BookingAction::reschedule: return u"reschedule"_s;
    case BookingAction::noShow: return u"noShow"_s;
    case BookingAction::confirm: return u"confirm"_s;
    case BookingAction::checkIn: return u"checkIn"_s;
    case BookingAction::complete: return u"complete"_s;
    }
    return {};
}

QIcon bookingActionIcon(BookingAction action)
{
    switch (action) {
    case BookingAction::reject: return lineIcon(Icon::block);
    case BookingAction::cancel: return lineIcon(Icon::eventBusy);
    case BookingAction::reschedule: return lineIcon(Icon::calendar);
    case BookingAction::noShow: return lineIcon(Icon::person);
    case BookingAction::confirm: return lineIcon(Icon::check);
    case BookingAction::checkIn: return lineIcon(Icon::checkCircle);
    case BookingAction::complete: return lineIcon(Icon::taskDone);
    }
    return {};
}

bool isFilledAction(BookingAction action)
{
    return action == BookingAction::confirm || action == BookingAction::checkIn || action == BookingAction::complete;
}

bool isDangerAction(BookingAction action) { return action == BookingAction::reject || action == BookingAction::cancel; }

QString rejectMessage(const Booking &booking)
{
    // The full stop is added last because lineClause() may be empty: the sentence closes properly
    // with or without the LINE part.
    return whoAndWhen(booking) + tr("\n拒絕後時段會釋出") + lineClause(booking) + tr("。");
}

QString cancelMessage(const Booking &booking)
{
    return whoAndWhen(booking) + tr("\n取消後時段會釋出") + lineClause(booking) + tr("。此動作無法復原。");
}

QString noShowMessage(const Booking &booking)
{
    return booking.customerName + tr(" 預約的 ") + fmtMdW(booking.start()) + u" "_s + fmtHm(booking.start()) +
           tr(" 將記錄為未到，時段會釋出。");
}

QString amountSubtitle(const Booking &booking)
{
    const QString name = booking.customerName.isEmpty() ? tr("顧客") : booking.customerName;
    return name + u"・"_s + booking.serviceName;
}

std::optional<qint64> suggestedAmount(const Booking &booking, const std::optional<Service> &service)
{
    // Items win whenever there are any, even if their unit price is zero; the service's price
    // counts only for an empty list. With neither, 0 leads to no suggestion.
    const qint64 unit = !booking.items.isEmpty() ? itemsUnitPrice(booking.items) : service ? service->price : 0;
    if (unit <= 0)
        return std::nullopt;
    qint64 total = 0;
    // The sign test also refuses a quantity of zero or less. A unit price of 500 with quantity 3
    // gives 1500.
    if (__builtin_mul_overflow(unit, booking.quantity, &total) || total <= 0)
        return std::nullopt;
    return total;
}

std::optional<qint64> initialAmount(const Booking &booking, const std::optional<Service> &service)
{
    return booking.amount ? booking.amount : suggestedAmount(booking, service);
}

QString bookingDurationLine(const Booking &booking)
{
    const qint64 span = booking.durationMin();
    // With 60 minutes reported and a span of 75 both figures appear; with 75 reported, or nothing,
    // there is one.
    if (!booking.reportedDurationMin || *booking.reportedDurationMin == span)
        return fmtMinutes(booking.reportedDurationMin.value_or(span));
    return tr("服務 ") + fmtMinutes(*booking.reportedDurationMin) + tr("・含間隔共 ") + fmtMinutes(span);
}

QString itemKindLabel(const QString &kind)
{
    if (kind == u"variant")
        return tr("方案");
    if (kind == u"addon")
        return tr("加選");
    if (kind == u"staff")
        return tr("人員分價");
    return tr("服務");
}

QString itemMinutesText(const BookingItem &item)
{
    // Base lines show their plain minutes, even 0. Other kinds are differences: 15 reads as +15,
    // -10 as −10 and 0 as a dash.
    if (isBaseKind(item.kind))
        return QString::number(item.minutes) + tr(" 分");
    if (item.minutes > 0)
        return u"+"_s + QString::number(item.minutes) + tr(" 分");
    // Cutting the hyphen off the text avoids negating the number, which would overflow for the
    // smallest value.
    if (item.minutes < 0)
        return kMinus + QString::number(item.minutes).mid(1) + tr(" 分");
    return u"—"_s;
}

QString itemPriceText(const BookingItem &item)
{
    if (isBaseKind(item.kind))
        return fmtPrice(item.price);
    if (item.price > 0)
        return u"+"_s + fmtPrice(item.price);
    if (item.price < 0)
        return negativePrice(item.price);
    return u"—"_s;
}

QString itemsTotalLabel(const Booking &booking)
{
    if (booking.quantity < 2)
        return tr("合計");
    return tr("合計（") + fmtPrice(itemsUnitPrice(booking.items)) + u" × "_s + QString::number(booking.quantity) +
           tr(" 位）");
}

QString itemsTotalMinutes(const Booking &booking)
{
    // The reported duration wins over the sum of the items. Unlike the price, minutes are not
    // multiplied by the quantity.
    return QString::number(booking.reportedDurationMin.value_or(itemsMinutes(booking.items))) + tr(" 分");
}

QString itemsTotalPrice(const Booking &booking)
{
    return fmtPrice(saturatingTimes(itemsUnitPrice(booking.items), booking.quantity));
}

QString rescheduledMessage(const QDateTime &date, const QString &time)
{
    return tr("已改期到 ") + fmtMdW(date) + u" "_s + time;
}

} // namespace tovalia
