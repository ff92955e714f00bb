/*
 * Reads, changes and compares the booking rules, and turns the text of number fields into values.
 * RuleNumber ties the parts together: ruleNumberRange, ruleNumberValue and withRuleNumber each
 * switch on it, so a new rule needs a case in all three. Typed text passes through parseDigits
 * before numberProblem or noShowSwitched looks at its size. Changed settings are returned as
 * copies made by copyWith.
 */
#include "models/schedule/booking_rules_logic.h"

#include <QCoreApplication>

namespace tovalia {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("BookingRules", text);
}

// A 19-digit number may exceed the qint64 maximum of 9223372036854775807, so 18 is the longest
// length that needs no further test.
constexpr int kMaxParsedDigits = 18; // fits in qint64 whatever the digits

} // namespace

// A setting that belongs to another tab has to be reset here as well, or a change to it would make
// rulesDiffer report a changed rule.
BookingSettings normalisedRules(const BookingSettings &settings)
{
    BookingSettings::Changes c;
    c.enabled = false;
    c.openOffsetMin = 0;
    c.closeOffsetMin = 0;
    c.reminderHours = QList<qint64>();
    c.reminderMessage = QString();
    c.autoCompleteHours = 0;
    return settings.copyWith(c);
}

bool rulesDiffer(const BookingSettings &draft, const BookingSettings &base)
{
    return !(normalisedRules(draft) == normalisedRules(base));
}

// The units follow the setting behind each rule: 43200 minutes and 720 hours are both 30 days. The
// no-show range begins at 1 although the stored limit is 0 while that rule is off, so it suits the
// field only when the rule is on.
RuleNumberRange ruleNumberRange(RuleNumber rule)
{
    switch (rule) {
    case RuleNumber::minNotice:
        return {0, 43200};
    case RuleNumber::maxDaysAhead:
        return {1, 365};
    case RuleNumber::hold:
        return {1, 60};
    case RuleNumber::pendingExpire:
        return {1, 720};
    case RuleNumber::cancelDeadline:
        return {0, 720};
    case RuleNumber::noShowLimit:
        return {1, 99};
    }
    return {0, 0};
}

qint64 ruleNumberValue(const BookingSettings &s, RuleNumber rule)
{
    switch (rule) {
    case RuleNumber::minNotice:
        return s.minNoticeMinutes;
    case RuleNumber::maxDaysAhead:
        return s.maxDaysAhead;
    case RuleNumber::hold:
        return s.holdMinutes;
    case RuleNumber::pendingExpire:
        return s.pendingExpireHours;
    case RuleNumber::cancelDeadline:
        return s.cancelDeadlineHours;
    case RuleNumber::noShowLimit:
        return s.noShowLimit;
    }
    return 0;
}

// Stores the value as given, without holding it to ruleNumberRange, so the caller has to check the
// range first.
BookingSettings withRuleNumber(const BookingSettings &settings, RuleNumber rule, qint64 value)
{
    BookingSettings::Changes c;
    switch (rule) {
    case RuleNumber::minNotice:
        c.minNoticeMinutes = value;
        break;
    case RuleNumber::maxDaysAhead:
        c.maxDaysAhead = value;
        break;
    case RuleNumber::hold:
        c.holdMinutes = value;
        break;
    case RuleNumber::pendingExpire:
        c.pendingExpireHours = value;
        break;
    case RuleNumber::cancelDeadline:
        c.cancelDeadlineHours = value;
        break;
    case RuleNumber::noShowLimit:
        c.noShowLimit = value;
        break;
    }
    return settings.copyWith(c);
}

QString ruleNumberText(const BookingSettings &settings, RuleNumber rule)
{
    const qint64 value = ruleNumberValue(settings, rule);
    if (rule == RuleNumber::noShowLimit && value == 0)
        return QStringLiteral("3");
    return QString::number(value);
}

std::optional<qint64> parseDigits(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Compares with the ASCII digits directly, because QChar::isDigit would also accept full-width
    // and other Unicode digits. Signs, blanks and decimal points end the reading too.
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Leading zeros do not count towards the size.
    qsizetype first = 0;
    // Stops one short of the end so that a digit is always left: "000" is read as "0" and "007" as
    // "7". Twenty characters that are eighteen zeros and "42" pass the length test with a size of
    // 2.
    while (first + 1 < text.size() && text.at(first) == u'0')
        ++first;
    if (text.size() - first > kMaxParsedDigits)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.mid(first).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QString> numberProblem(const QString &text, qint64 min, qint64 max)
{
    // An empty field counts as no number, so it gets the request for a number and not the range.
    // With limits 1 and 365, "400" gives "請輸入 1–365".
    const std::optional<qint64> value = parseDigits(text);
    if (!value)
        return tr("請輸入數字");
    if (*value < min || *value > max)
        return tr("請輸入 ") + QString::number(min) + QStringLiteral("–") + QString::number(max);
    return std::nullopt;
}

NoShowSwitch noShowSwitched(bool on, const QString &fieldText)
{
    if (!on)
        return {0, std::nullopt};
    const std::optional<qint64> value = parseDigits(fieldText);
    if (!value)
        return {3, std::nullopt};
    // Only values below 1 are replaced here. "150" comes back as 150, above the 99 of
    // ruleNumberRange, and is left for the range check.
    if (*value < 1)
        return {3, QStringLiteral("3")};
    return {*value, std::nullopt};
}

QString rulesStatusText(const BookingSettings &saved)
{
    // Tested first, so the confirmation mode is not shown while online booking is off.
    if (!saved.enabled)
        return tr("線上預約已關閉");
    return saved.autoConfirm ? tr("預約自動確認") : tr("預約需店家確認");
}

} // namespace tovalia
