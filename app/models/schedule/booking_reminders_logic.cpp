/*
 * Works out the reminder hours, the texts and the field checks for reminders, automatic completion
 * and review invitations, without keeping state between calls. toggleReminderHour returns the
 * hours largest first, and reminderSignature compares them in the order held, so a draft and its
 * base need the same order to count as equal. Each check returns a message to show or nothing.
 * Number fields are read by parseDigits, which the booking rules logic supplies.
 */
#include "models/schedule/booking_reminders_logic.h"

#include "models/schedule/booking_rules_logic.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace tovalia {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("BookingReminders", text);
}

} // namespace

QList<qint64> reminderHourChoices(const QList<qint64> &hours)
{
    QList<qint64> out{1, 2, 3, 6, 12, 24, 48, 72};
    out.append(hours);
    // The sort has to come before std::unique, which only drops equal neighbours. Held hours of 24
    // and 30 give 1, 2, 3, 6, 12, 24, 30, 48, 72.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString reminderHoursLabel(qint64 hours)
{
    // The first test also keeps 0 in hours, since 0 is a multiple of 24 and would otherwise read
    // as 0 days. 48 gives "2 天" and 36 gives "36 小時".
    if (hours < 24 || hours % 24 != 0)
        return QString::number(hours) + tr(" 小時");
    return QString::number(hours / 24) + tr(" 天");
}

QString reminderChipLabel(qint64 hours)
{
    return tr("前 ") + reminderHoursLabel(hours);
}

QList<qint64> toggleReminderHour(const QList<qint64> &hours, qint64 value, bool select)
{
    QList<qint64> next = hours;
    if (select) {
        // In a list sorted by this method the first element is the largest, so the earliest
        // reminder gives way: 48 and 12 with 24 selected become 24 and 12. Only one element is
        // removed, so a list that already holds three stays at three.
        if (next.size() >= 2)
            next.removeFirst();
        next.append(value);
    } else {
        next.removeAll(value);
    }
    std::sort(next.begin(), next.end(), std::greater<qint64>());
    return next;
}

QString reminderHoursHelp(const QList<qint64> &hours)
{
    if (hours.isEmpty())
        return tr("目前不發送提醒。最多可選兩個時間點。");
    // Sorts a copy, so the sentence runs from the earliest reminder to the latest whatever order
    // the caller holds.
    QList<qint64> sorted = hours;
    std::sort(sorted.begin(), sorted.end(), std::greater<qint64>());
    QStringList labels;
    for (qint64 h : sorted)
        labels << reminderHoursLabel(h);
    return tr("在預約開始前 ") + labels.join(tr("、")) + tr("以 LINE 提醒顧客（最多兩個）");
}

QString reminderSignature(const BookingSettings &s)
{
    QStringList hours;
    for (qint64 h : s.reminderHours)
        hours << QString::number(h);
    // The message may itself contain "|" without making two different settings look alike: the
    // parts on either side are numbers, so the first and the last "|" still mark where the message
    // begins and ends.
    return hours.join(u',') + u'|' + s.reminderMessage + u'|' + QString::number(s.autoCompleteHours);
}

bool remindersDiffer(const BookingSettings &draftB, const BookingSettings &baseB, const ReviewSettings &draftR,
                     const ReviewSettings &baseR)
{
    // Only three booking keys are compared, through the signature, so a change to another booking
    // setting does not mark this draft as different. The review settings are compared whole.
    return reminderSignature(draftB) != reminderSignature(baseB) || !(draftR == baseR);
}

AutoCompleteSwitch autoCompleteSwitched(bool on, const QString &fieldText)
{
    if (!on)
        return {0, std::nullopt};
    // Only the lower bound is applied here. A field of 9999 is taken over as 9999, and
    // autoCompleteProblem is what refuses it, its limit being 720.
    const std::optional<qint64> value = parseDigits(fieldText);
    if (value && *value >= 1)
        return {*value, std::nullopt};
    return {reminders::kAutoCompleteOffer, QString::number(reminders::kAutoCompleteOffer)};
}

QString autoCompleteText(qint64 hours)
{
    return QString::number(hours == 0 ? reminders::kAutoCompleteOffer : hours);
}

bool isWebAddressWithHost(const QString &text)
{
    // Strict mode makes a malformed address invalid instead of letting QUrl correct it. The host
    // test below then turns away a text with a scheme and nothing to connect to, such as "https:".
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

std::optional<QString> reminderMessageProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return tr("請輸入提醒訊息");
    return std::nullopt;
}

std::optional<QString> autoCompleteProblem(bool on, const QString &text)
{
    if (!on)
        return std::nullopt;
    const std::optional<qint64> value = parseDigits(text);
    // The empty test has to stay first, as the others dereference the value. The limits are also
    // written out in the message, so a change to kMaxAutoComplete needs the text changed too.
    if (!value || *value < 1 || *value > reminders::kMaxAutoComplete)
        return tr("請輸入 1–720");
    return std::nullopt;
}

// A blank link is accepted while invitations are off, but a link that has been entered is checked
// in either state.
std::optional<QString> reviewLinkProblem(const QString &text, bool enabled)
{
    const QString link = text.trimmed();
    if (link.isEmpty())
        return enabled ? std::optional<QString>(tr("開啟評價邀請時，請貼上評價連結")) : std::nullopt;
    if (!isWebAddressWithHost(link))
        return tr("請輸入以 https:// 開頭的完整網址");
    return std::nullopt;
}

std::optional<QString> reviewDelayProblem(const QString &text)
{
    const std::optional<qint64> value = parseDigits(text);
    // No lower bound is needed, because parseDigits accepts no sign and so yields nothing below 0.
    // The upper bound is repeated in the message and has to change together with kMaxDelay.
    if (!value || *value > reminders::kMaxDelay)
        return tr("請輸入 0–168");
    return std::nullopt;
}

std::optional<QString> inviteMessageProblem(const QString &text, bool enabled)
{
    if (enabled && text.trimmed().isEmpty())
        return tr("請輸入邀請訊息");
    return std::nullopt;
}

QString autoCompleteSubtitle(qint64 hours)
{
    if (hours >= 1)
        return tr("已確認或已報到的預約，結束超過 ") + QString::number(hours)
               + tr(" 小時仍未處理，會自動改為已完成（標記未到的不受影響）");
    return tr("關閉＝需要手動按「完成」。評價邀請在預約變成已完成後才會送出。");
}

QString reminderConfirmNote(bool allowReschedule)
{
    // Left without its full stop, so that the bracketed note can be added inside the sentence
    // before the return closes it.
    QString text = tr("顧客按「✅ 確認會到」後，預約日曆與清單會標示「✓ 顧客已確認」，並在 App "
                      "通知你。「我要改期」「取消預約」沿用預約規則的期限");
    if (!allowReschedule)
        text += tr("（目前未開放顧客自行改期）");
    return text + tr("。");
}

QString reviewFootnote(bool enabled, qint64 delayHours)
{
    if (!enabled)
        return tr("開啟後才會傳送");
    return tr("預約完成 ") + (delayHours > 0 ? QString::number(delayHours) + tr(" 小時後") : tr("後立即")) + tr("傳送");
}

} // namespace tovalia
