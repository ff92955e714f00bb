/*
 * Turns a stored service into editable state and back into a record, and words the problems and
 * labels that go with it. ServiceEditorState::from fills the state once; serviceDraftBase rebuilds
 * the plain record from it, and serviceDraft adds the variants, add-ons and staff adjustments read
 * from a ServiceExtrasController. Typed numbers pass through typedNumber, which keeps "not a
 * number" apart from 0 until a caller decides what that means. The question functions share one
 * convention, an optional key list in which absent and empty are different answers.
 */
#include "models/catalogue/service_editor_state.h"

#include "models/booking/booking_format.h"
#include "models/catalogue/service_extras.h"

#include <QCoreApplication>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ServiceEditor", text); }

// An empty text, a fraction such as "4.5" or a value too large for 64 bits fails the conversion
// and gives none; " 42 " gives 42.
std::optional<qint64> typedNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

ServiceEditorState ServiceEditorState::from(const std::optional<Service> &service, const BookingSettings &shop)
{
    ServiceEditorState s;
    // The shop's limits go in first, so a new service, or one with only one limit of its own,
    // still has a number in the other field.
    s.notice = QString::number(shop.minNoticeMinutes);
    s.maxDays = QString::number(shop.maxDaysAhead);
    if (!service)
        return s;
    const Service &v = *service;
    s.saved = v;
    s.name = v.name;
    s.desc = v.description;
    s.image = v.imageUrl;
    s.duration = v.durationMin;
    s.before = v.bufferBefore;
    s.after = v.bufferAfter;
    s.price = QString::number(v.price);
    s.priceNote = v.priceNote;
    s.interval = v.slotIntervalMin;
    s.mode = v.resourceMode;
    // The set forgets the stored order and any repeats; resourceIdsOrdered later takes the order
    // from the store's list.
    s.resources = QSet<qint64>(v.resourceIds.cbegin(), v.resourceIds.cend());
    s.capacity = v.capacity;
    s.maxQty = v.maxQuantity;
    s.windowFrom = v.windowFrom ? parseYmd(*v.windowFrom) : std::nullopt;
    s.windowTo = v.windowTo ? parseYmd(*v.windowTo) : std::nullopt;
    // One limit of its own is enough to leave the shop's limits: with a notice of 120 and no day
    // limit, the switch is off, notice reads "120" and maxDays still shows the shop's number.
    s.useShopLimits = !v.minNoticeMinutes && !v.maxDaysAhead;
    if (v.minNoticeMinutes)
        s.notice = QString::number(*v.minNoticeMinutes);
    if (v.maxDaysAhead)
        s.maxDays = QString::number(*v.maxDaysAhead);
    s.approval = v.approval;
    s.askPhone = v.askPhone;
    s.askNote = v.askNote;
    s.active = v.active;
    s.formKeys = v.formFieldKeys;
    return s;
}

std::optional<qint64> boundedNumber(const QString &text, qint64 min, qint64 max)
{
    const std::optional<qint64> value = typedNumber(text);
    if (!value || *value < min || *value > max)
        return std::nullopt;
    return value;
}

qint64 priceOf(const QString &text)
{
    // Whatever the field holds (a stored price may exceed what can be typed); only a text that is
    // no 64-bit integer reads as 0.
    return typedNumber(text).value_or(0);
}

QList<qint64> resourceIdsOrdered(const QSet<qint64> &chosen, const QList<Resource> &resources)
{
    // Looping over the store's list rather than the set fixes the order: chosen 7 and 3 with a
    // store list of 3, 5, 7 gives 3, 7. The check on `out` keeps an id once even if the store's
    // list repeats it.
    QList<qint64> out;
    for (const Resource &r : resources)
        if (r.id && chosen.contains(*r.id) && !out.contains(*r.id))
            out << *r.id;
    return out;
}

// The id and sort come from the saved record because no state field carries them; a new service
// has no id and sort 0. Texts are trimmed only here, so the state keeps them as typed.
Service serviceDraftBase(const ServiceEditorState &state, const QList<Resource> &resources)
{
    Service s;
    s.id = state.saved ? state.saved->id : std::nullopt;
    s.name = state.name.trimmed();
    s.description = state.desc.trimmed();
    s.imageUrl = state.image.trimmed();
    s.priceNote = state.priceNote.trimmed();
    s.durationMin = state.duration;
    s.bufferBefore = state.before;
    s.bufferAfter = state.after;
    s.slotIntervalMin = state.interval;
    s.capacity = state.capacity;
    s.maxQuantity = state.maxQty;
    s.price = priceOf(state.price);
    s.resourceMode = state.mode;
    s.resourceIds = resourceIdsOrdered(state.resources, resources);
    s.windowFrom = state.windowFrom ? std::optional<QString>(ymd(*state.windowFrom)) : std::nullopt;
    s.windowTo = state.windowTo ? std::optional<QString>(ymd(*state.windowTo)) : std::nullopt;
    // With the shop's limits both values are left unset, which is how from() recognises that
    // choice again. A text out of bounds also becomes none without a message here; wording that
    // problem is numProblem's part.
    if (!state.useShopLimits) {
        s.minNoticeMinutes = boundedNumber(state.notice, 0, ServiceEditorLimits::kMaxNotice);
        s.maxDaysAhead = boundedNumber(state.maxDays, ServiceEditorLimits::kMinDays, ServiceEditorLimits::kMaxDays);
    }
    s.approval = state.approval;
    s.askPhone = state.askPhone;
    s.askNote = state.askNote;
    s.active = state.active;
    s.sort = state.saved ? state.saved->sort : 0;
    s.formFieldKeys = state.formKeys;
    return s;
}

Service serviceDraft(const ServiceEditorState &state, const QList<Resource> &resources,
                     const ServiceExtrasController &extras, const QList<Addon> &addons, bool v9)
{
    const Service base = serviceDraftBase(state, resources);
    if (!v9)
        return base.copyWithExtras({}, {}, false, {});
    const QList<ServiceVariant> variants = extras.variants();
    const QList<qint64> addonIds = extras.orderedAddonIds(addons);
    // In mode none an empty map is passed, so adjustments typed before the mode was changed are
    // not sent, although the controller still holds them.
    const QMap<qint64, StaffAdjust> adjust =
        state.mode == ResourceMode::none ? QMap<qint64, StaffAdjust>() : extras.staffAdjust(base.resourceIds);
    // False only for a saved service that was read without extras and still has none. A service
    // whose extras were all removed stays true, which keeps "emptied" distinct from "never had
    // any".
    const bool present = !state.saved || state.saved->extrasPresent || !variants.isEmpty() || !addonIds.isEmpty()
        || !adjust.isEmpty();
    return base.copyWithExtras(addonIds, adjust, present, variants);
}

QString serviceSig(const Service &service) { return QString::fromStdString(service.toJson().dump()); }

bool needsOwnSchedule(ResourceMode mode) { return mode == ResourceMode::none; }

QStringList serviceEditorProblems(const ServiceProblemInput &input)
{
    QStringList out;
    if (input.mode != ResourceMode::none && input.noResources)
        out << u"「"_s + labelOf(input.mode) + tr("」需要至少選一個資源");
    // The comparison is strict, so a window that starts and ends at the same moment is accepted.
    if (input.windowFrom && input.windowTo && *input.windowTo < *input.windowFrom)
        out << tr("可預約期間的結束日早於開始日");
    // Until the schedule is ready, an empty one proves nothing, so the schedule's problems are
    // held back; those of the extras are still added below.
    if (input.scheduleReady) {
        if (input.mode == ResourceMode::none && input.scheduleEmpty)
            out << tr("「直接預約服務」需要設定可預約時段");
        if (input.schedulesActive)
            out << input.scheduleMessages;
    }
    out << input.extrasProblems;
    return out;
}

QString serviceSaveRefusal(bool fieldsOk, const QStringList &problems)
{
    QString text = fieldsOk ? tr("請修正：") : tr("請檢查標示紅字的欄位。");
    for (const QString &p : problems)
        text += u"\n・"_s + p;
    return text;
}

// Matching is by substring on messages already translated, so `words` must be fragments of that
// same wording; rewording a message can make its badge disappear.
QString problemBadge(const QStringList &problems, const QStringList &words)
{
    for (const QString &p : problems)
        for (const QString &w : words)
            if (p.contains(w))
                return tr("有錯誤");
    return {};
}

// Times are minutes from midnight, 600 being 10:00. With interval 30, duration 60, before 10 and
// after 15, the booking holds until 675 (11:15); the whole 85 minutes round up to 3 steps, so the
// next start is 690 (11:30). The buffer before counts in the rounding because the next booking
// needs its own.
QString gapExample(qint64 interval, qint64 duration, qint64 before, qint64 after)
{
    // At least 1, since an interval of 0 would otherwise divide by zero below.
    const qint64 step = std::max<qint64>(1, interval);
    const qint64 whole = duration + before + after;
    const qint64 steps = whole <= 0 ? 0 : (whole + step - 1) / step;
    const qint64 t1 = 600 + duration + after;
    const qint64 t2 = 600 + step * steps;
    return tr("例：10:00 開店、每 ") + QString::number(interval) + tr(" 分一個時段，10:00 有人預約 → 佔用到 ") + hm(t1)
        + tr("，下一個可預約時間是 ") + hm(t2) + tr("。");
}

QString gapBoxText(qint64 interval, qint64 duration, qint64 before, qint64 after)
{
    return tr("預約和預約之間保留的準備／清潔時間，顧客看不到，但會佔用人員與名額。整段佔用 ")
        + fmtMinutes(before + duration + after) + tr("。") + u"\n"_s + gapExample(interval, duration, before, after);
}

const QList<qint64> &presetIntervals()
{
    static const QList<qint64> presets{5, 10, 15, 20, 30, 60, 90, 120};
    return presets;
}

QString intervalLabel(qint64 minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + tr(" 分");
    if (minutes % 60 == 0)
        return QString::number(minutes / 60) + tr(" 小時");
    return QString::number(minutes / 60) + tr(" 小時 ") + QString::number(minutes % 60) + tr(" 分");
}

QString customIntervalLabel(qint64 interval)
{
    if (presetIntervals().contains(interval))
        return tr("自訂…");
    return tr("自訂：") + QString::number(interval) + tr(" 分");
}

std::optional<qint64> customIntervalValue(const QString &text)
{
    return boundedNumber(text, ServiceEditorLimits::kMinInterval, ServiceEditorLimits::kMaxInterval);
}

std::optional<QString> numProblem(const QString &text, bool useShopLimits, qint64 lower, qint64 upper)
{
    // The fields' texts are not saved in this case, so a leftover bad number must not block the
    // save.
    if (useShopLimits)
        return std::nullopt;
    const std::optional<qint64> value = typedNumber(text);
    if (!value)
        return tr("請輸入數字");
    if (*value < lower || *value > upper)
        return tr("請輸入 ") + QString::number(lower) + u"–"_s + QString::number(upper);
    return std::nullopt;
}

std::optional<QString> serviceNameProblem(const QString &text)
{
    if (text.trimmed().isEmpty())
        return tr("請輸入服務名稱");
    return std::nullopt;
}

QuestionChoice questionChoiceOf(const std::optional<QStringList> &keys)
{
    if (!keys)
        return QuestionChoice::all;
    return keys->isEmpty() ? QuestionChoice::none : QuestionChoice::custom;
}

std::optional<QStringList> applyQuestionChoice(const std::optional<QStringList> &keys, QuestionChoice choice,
                                               const QList<BookingFormField> &fields)
{
    switch (choice) {
    case QuestionChoice::all:
        return std::nullopt;
    case QuestionChoice::none:
        return QStringList();
    case QuestionChoice::custom:
        break;
    }
    // Existing ticks survive choosing custom again. Coming from all or none, every question starts
    // ticked, because an empty list would read back as none.
    if (keys && !keys->isEmpty())
        return keys;
    QStringList all;
    for (const BookingFormField &f : fields)
        all << f.key;
    return all;
}

// The list is rebuilt from the fields, so keys of questions that are gone drop out: with fields a,
// b, c and keys c, x, ticking a gives a, c. Unticking the last one leaves an empty list, which
// questionChoiceOf reads as none.
QStringList toggleQuestion(const std::optional<QStringList> &keys, const QList<BookingFormField> &fields,
                           const QString &key, bool on)
{
    QStringList out;
    for (const BookingFormField &f : fields) {
        const bool ticked = f.key == key ? on : (keys && keys->contains(f.key));
        if (ticked && !out.contains(f.key))
            out << f.key;
    }
    return out;
}

QString questionSummary(const std::optional<QStringList> &keys, const QList<BookingFormField> &fields)
{
    switch (questionChoiceOf(keys)) {
    case QuestionChoice::all:
        return tr("詢問全部 ") + QString::number(fields.size()) + tr(" 個問題；之後新增的問題也會自動詢問。");
    case QuestionChoice::none:
        return tr("不詢問任何自訂問題。");
    case QuestionChoice::custom:
        break;
    }
    // Only custom gets here, so `keys` holds a list. Counting fields instead of keys leaves out
    // keys whose question no longer exists.
    const qsizetype k = std::count_if(fields.cbegin(), fields.cend(),
                                      [&keys](const BookingFormField &f) { return keys->contains(f.key); });
    return tr("只詢問勾選的 ") + QString::number(k) + tr(" 個問題；之後新增的問題需要回來勾選。");
}

} // namespace tovalia
