/*
 * Turns the cloud service's JSON into booking records, writes some of them back as JSON, and
 * derives labels, sums and estimates from them. A fromJson() reads one object member by member;
 * lists of records go through recordsIn(), and most nested lists and maps pass decode() first, so
 * a real JSON value and the same value sent as text give one result. Nothing here keeps state
 * between calls, so no order of calls is needed, but validate() is separate from reading and
 * writing and the caller has to ask for it. estimateComboRange() picks the extreme variant and
 * staff resource and leaves the arithmetic to estimateCombo().
 */
#include "models/booking/booking_extras_models.h"

#include "models/booking/booking_readers.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QSet>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

using namespace bookingjson;

// Free functions and plain structs have no QObject::tr(), so the context is given by hand.
// Translations are looked up under exactly this context name; changing it here alone would leave
// the texts untranslated.
QString tr(const char *text) { return QCoreApplication::translate("BookingV9Models", text); }

// ---- Readers of this module ------------------------------------------------------------------

// A text that looks like a JSON list or object becomes that value; anything else stays.
Json decode(const Json &v)
{
    if (!v.is_string())
        return v;
    const QString t = jsonString(v).trimmed();
    // The first character decides, so a plain text such as "12" or "true" is not parsed and stays
    // a text.
    if (!t.startsWith(u'[') && !t.startsWith(u'{'))
        return v;
    auto parsed = parseJson(t.toUtf8());
    // A text that fails to parse comes back as it was. Callers then see a string: recordsIn()
    // returns an empty list, while readStrList() still splits it, so "[a,b" gives "[a" and "b".
    return parsed ? *parsed : v;
}

// Seconds after the epoch, when positive and within the years 1 to 9999.
std::optional<QDateTime> readUnix(const Json &v)
{
    const auto secs = readIntOrNull(v);
    // Zero means no time here, as does a negative number. The upper bound also turns away a count
    // of milliseconds: 1700000000000 is above it and gives none, not a date far in the future.
    if (!secs || *secs <= 0 || *secs > 253402300799LL)
        return std::nullopt;
    // The result is in UTC; code that shows it must convert it to the zone it displays.
    return QDateTime::fromSecsSinceEpoch(*secs, Qt::UTC);
}

// The records of a list or a JSON text of one, read from its objects (anything else skipped).
template <typename Record>
QList<Record> recordsIn(const Json &value)
{
    const Json v = decode(value);
    QList<Record> out;
    if (v.is_array()) {
        // Decoding is done once, for the value as a whole: an element that is itself the JSON text
        // of an object is a string here and is skipped.
        for (const Json &e : v)
            if (e.is_object())
                out.append(Record::fromJson(e));
    }
    return out;
}

// A list, a JSON text of one, or one text with "、", "," or "，" between its parts (empty parts
// between two separators are kept).
QStringList readStrList(const Json &value)
{
    const Json v = decode(value);
    QStringList out;
    if (v.is_array()) {
        // In a real list, null and blank items are dropped, so ["a","","b"] gives two texts, while
        // the single text "a,,b" handled below gives three, the middle one empty.
        for (const Json &e : v) {
            if (e.is_null())
                continue;
            const QString t = lenientText(e).trimmed();
            if (!t.isEmpty())
                out.append(t);
        }
        return out;
    }
    if (!v.is_string())
        return out;
    // Blank text has to be caught before the split, which would otherwise turn it into a list
    // holding one empty part.
    const QString text = jsonString(v);
    if (text.trimmed().isEmpty())
        return out;
    // Static, so the pattern is built on the first call and reused.
    static const QRegularExpression separators(u"[、,，]"_s);
    for (const QString &part : text.split(separators))
        out.append(part.trimmed());
    return out;
}

} // namespace

QList<qint64> v9IntList(const Json &value)
{
    // Brackets are required: "[1,2]" becomes a list, but "1,2" stays a text and gives an empty
    // list, since separators are not split here as they are in readStrList().
    const Json v = decode(value);
    return integersIn(v);
}

// ---- Booking items ---------------------------------------------------------------------------

BookingItem BookingItem::fromJson(const Json &obj)
{
    BookingItem item;
    // An empty kind becomes "service". itemsSummary() names just variants and add-ons, so such an
    // item adds to the sums but not to the summary.
    const QString kind = lenientText(member(obj, "kind"));
    item.kind = kind.isEmpty() ? u"service"_s : kind;
    item.id = readIntOrNull(member(obj, "id"));
    item.name = lenientText(member(obj, "name"));
    item.minutes = readInt(member(obj, "minutes"));
    item.price = readInt(member(obj, "price"));
    return item;
}

QList<BookingItem> BookingItem::listFrom(const Json &value) { return recordsIn<BookingItem>(value); }

Json BookingItem::toJson() const
{
    Json m = Json::object();
    m["kind"] = jstr(kind);
    // The key is written even when the item has no id, whereas ServiceVariant::toJson() leaves it
    // out.
    m["id"] = orNull(id);
    m["name"] = jstr(name);
    m["minutes"] = minutes;
    m["price"] = price;
    return m;
}

size_t qHash(const BookingItem &item, size_t seed)
{
    // Hashes the same fields that the defaulted operator== compares, so equal items hash equally.
    // has_value() goes in beside value_or(0) to tell an item without an id from one with id 0.
    return qHashMulti(seed, item.kind, item.id.has_value(), item.id.value_or(0), item.name, item.minutes, item.price);
}

QString itemsSummary(const QList<BookingItem> &items)
{
    std::optional<QString> variant;
    QStringList addons;
    for (const BookingItem &item : items) {
        // The first variant wins. A later one fails this test and the add-on test too, so it is
        // left out of the text.
        if (item.kind == "variant"_L1 && !variant)
            variant = item.name;
        else if (item.kind == "addon"_L1)
            addons.append(item.name);
    }
    QStringList parts;
    if (variant)
        parts.append(*variant);
    if (!addons.isEmpty())
        parts.append(u"＋"_s + addons.join(u"、"_s));
    return parts.join(u' ');
}

qint64 itemsMinutes(const QList<BookingItem> &items)
{
    qint64 sum = 0;
    for (const BookingItem &item : items)
        sum = saturatingAdd(sum, item.minutes);
    return sum;
}

qint64 itemsUnitPrice(const QList<BookingItem> &items)
{
    qint64 sum = 0;
    for (const BookingItem &item : items)
        sum = saturatingAdd(sum, item.price);
    return sum;
}

// ---- Variants and staff adjustments ----------------------------------------------------------

ServiceVariant ServiceVariant::fromJson(const Json &obj)
{
    ServiceVariant v;
    v.id = readIntOrNull(member(obj, "id"));
    v.name = lenientText(member(obj, "name"));
    // The fallback of 60 matches the member's default and passes validate().
    v.durationMin = readInt(member(obj, "duration_min"), 60);
    v.price = readInt(member(obj, "price"));
    return v;
}

QList<ServiceVariant> ServiceVariant::listFrom(const Json &value) { return recordsIn<ServiceVariant>(value); }

Json ServiceVariant::toJson() const
{
    Json m = Json::object();
    if (id)
        m["id"] = *id;
    m["name"] = jstr(name);
    m["duration_min"] = durationMin;
    m["price"] = price;
    return m;
}

std::optional<QString> ServiceVariant::validate() const
{
    // The trimmed copy serves the checks and messages; the record keeps its name as typed, and
    // toJson() writes that. The name is checked first because the later messages quote it.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return tr("方案名稱不可空白");
    // Counts code points, not UTF-16 units: an emoji outside the basic plane counts as 1, where
    // QString::size() would count 2.
    if (trimmed.toUcs4().size() > 40)
        return tr("方案名稱最多 40 字");
    if (durationMin < 5 || durationMin > 1440 || durationMin % 5 != 0)
        return tr("「%1」的時長需為 5–1440 分鐘且為 5 的倍數").arg(trimmed);
    if (price < 0 || price > 10'000'000)
        return tr("「%1」的價格需為 0–10,000,000").arg(trimmed);
    return std::nullopt;
}

size_t qHash(const ServiceVariant &variant, size_t seed)
{
    return qHashMulti(seed, variant.id.has_value(), variant.id.value_or(0), variant.name, variant.durationMin,
                      variant.price);
}

Json StaffAdjust::toJson() const
{
    Json m = Json::object();
    m["price"] = price;
    m["minutes"] = minutes;
    return m;
}

std::optional<QString> StaffAdjust::validate(const QString &name) const
{
    // The multiple-of-5 test holds for negative minutes too, because % keeps the sign of the left
    // side: -15 % 5 is 0 and passes, -7 % 5 is -2 and is refused.
    if (minutes < -600 || minutes > 600 || minutes % 5 != 0)
        return name + tr("的加減時間需為 −600–600 分且為 5 的倍數");
    if (price < -1'000'000 || price > 1'000'000)
        return name + tr("的加價需為 −1,000,000–1,000,000");
    return std::nullopt;
}

QMap<qint64, StaffAdjust> StaffAdjust::mapFrom(const Json &value)
{
    const Json v = decode(value);
    QMap<qint64, StaffAdjust> out;
    if (!v.is_object())
        return out;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const auto id = spelledInteger(QString::fromStdString(it.key()));
        if (!id)
            continue;
        StaffAdjust adjust;
        // A value that is no object still gets an entry, with a zero adjustment; a key that spells
        // no integer gets none.
        if (it.value().is_object()) {
            adjust.price = readInt(member(it.value(), "price"));
            adjust.minutes = readInt(member(it.value(), "minutes"));
        }
        // If two keys spell the same id, the later one replaces the earlier.
        out.insert(*id, adjust);
    }
    return out;
}

Json StaffAdjust::mapToJson(const QMap<qint64, StaffAdjust> &map)
{
    Json m = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Leaving out zero entries does not change an estimate, because estimateComboRange() reads
        // a missing id as a zero adjustment. Reading the JSON back can still give a smaller map:
        // with 3 → 0/0 and 7 → 100/-15, just "7" is written.
        if (!it.value().isZero())
            m[std::to_string(it.key())] = it.value().toJson();
    }
    return m;
}

size_t qHash(const StaffAdjust &adjust, size_t seed) { return qHashMulti(seed, adjust.price, adjust.minutes); }

// ---- Add-ons ---------------------------------------------------------------------------------

Addon Addon::fromJson(const Json &obj)
{
    Addon a;
    a.id = readIntOrNull(member(obj, "id"));
    a.name = lenientText(member(obj, "name"));
    a.description = lenientText(member(obj, "description"));
    a.durationMin = readInt(member(obj, "duration_min"));
    a.price = readInt(member(obj, "price"));
    a.resourceIds = v9IntList(member(obj, "resource_ids"));
    a.active = readBool(member(obj, "active"), true); // absent means active
    a.sort = readInt(member(obj, "sort"));
    a.updatedAt = readUnix(member(obj, "updated_at"));
    return a;
}

Json Addon::toJson() const
{
    Json m = Json::object();
    m["name"] = jstr(name);
    m["description"] = jstr(description);
    m["duration_min"] = durationMin;
    m["price"] = price;
    // Starts as an array so that an add-on without resource ids writes [] and not null.
    Json ids = Json::array();
    for (qint64 id : resourceIds)
        ids.push_back(id);
    m["resource_ids"] = std::move(ids);
    m["active"] = active;
    m["sort"] = sort;
    return m;
}

Addon Addon::copyWith(std::optional<bool> newActive, std::optional<qint64> newSort) const
{
    // An argument that is none keeps the current value: copyWith(false) switches the add-on off
    // and leaves its sort as it was.
    Addon a = *this;
    if (newActive)
        a.active = *newActive;
    if (newSort)
        a.sort = *newSort;
    return a;
}

// ---- Waitlist --------------------------------------------------------------------------------

QString WaitlistStatus::label(const QString &status)
{
    if (status == "waiting"_L1)
        return tr("等待中");
    if (status == "notified"_L1)
        return tr("已通知");
    if (status == "booked"_L1)
        return tr("已預約");
    if (status == "expired"_L1)
        return tr("已過期");
    if (status == "cancelled"_L1)
        return tr("已取消");
    return status;
}

// A status outside the known vocabulary counts as not open, although label() still shows it.
bool WaitlistStatus::open(const QString &status) { return status == "waiting"_L1 || status == "notified"_L1; }

WaitlistEntry WaitlistEntry::fromJson(const Json &obj)
{
    WaitlistEntry e;
    e.id = readInt(member(obj, "id"));
    e.serviceId = readInt(member(obj, "service_id"));
    e.serviceName = lenientText(member(obj, "service_name"));
    e.variantName = lenientText(member(obj, "variant_name"));
    e.addonNames = readStrList(member(obj, "addon_names"));
    e.resourceName = lenientText(member(obj, "resource_name"));
    e.date = lenientText(member(obj, "date"));
    const QString status = lenientText(member(obj, "status"));
    // An empty status becomes "waiting", so the entry counts as open.
    e.status = status.isEmpty() ? u"waiting"_s : status;
    e.customerId = readIntOrNull(member(obj, "customer_id"));
    e.customerName = lenientText(member(obj, "customer_name"));
    e.displayName = lenientText(member(obj, "display_name"));
    e.createdAt = readUnix(member(obj, "created_at"));
    e.notifiedAt = readUnix(member(obj, "notified_at"));
    return e;
}

QString WaitlistEntry::combo() const
{
    QString out = serviceName.isEmpty() ? tr("服務 #") + QString::number(serviceId) : serviceName;
    if (!variantName.isEmpty())
        out += u"・"_s + variantName;
    if (!addonNames.isEmpty())
        out += u"＋"_s + addonNames.join(u"、"_s);
    return out;
}

QString WaitlistEntry::who() const
{
    const QString name = customerName.trimmed();
    const QString display = displayName.trimmed();
    // Both names are compared after trimming, so "甲 " and "甲" show once as "甲" and not as "甲（甲）".
    if (!name.isEmpty() && !display.isEmpty() && name != display)
        return name + u"（"_s + display + u"）"_s;
    if (!name.isEmpty())
        return name;
    if (!display.isEmpty())
        return display;
    if (customerId)
        return tr("顧客 #") + QString::number(*customerId);
    return tr("顧客");
}

// ---- Quotes and open slots -------------------------------------------------------------------

QuoteResource QuoteResource::fromJson(const Json &obj)
{
    QuoteResource r;
    r.id = readInt(member(obj, "id"));
    r.durationMin = readInt(member(obj, "duration_min"));
    r.unitPrice = readInt(member(obj, "unit_price"));
    return r;
}

BookingQuote BookingQuote::fromJson(const Json &obj)
{
    BookingQuote q;
    q.durationMin = readInt(member(obj, "duration_min"));
    q.unitPrice = readInt(member(obj, "unit_price"));
    // The total is taken as sent and not worked out from unitPrice.
    q.amount = readInt(member(obj, "amount"));
    q.resources = recordsIn<QuoteResource>(member(obj, "resources"));
    return q;
}

OpenSlotService OpenSlotService::fromJson(const Json &obj)
{
    OpenSlotService s;
    s.serviceId = readInt(member(obj, "service_id"));
    s.name = lenientText(member(obj, "name"));
    s.variantName = lenientText(member(obj, "variant_name"));
    s.durationMin = readInt(member(obj, "duration_min"));
    s.price = readInt(member(obj, "price"));
    s.times = readStrList(member(obj, "times"));
    return s;
}

QList<OpenSlotService> OpenSlotService::listFrom(const Json &value) { return recordsIn<OpenSlotService>(value); }

// ---- Combination estimate --------------------------------------------------------------------

QString ComboEstimate::toString() const
{
    // The three texts go into one arg() call, which replaces all markers in a single pass. With
    // chained calls, a part name containing "%1" could be taken for a marker.
    return u"ComboEstimate(%1, %2, [%3])"_s.arg(QString::number(minutes), QString::number(price), parts.join(u", "_s));
}

ComboEstimate estimateCombo(qint64 baseMinutes, qint64 basePrice, const std::optional<StaffAdjust> &adjust,
                            const std::optional<ServiceVariant> &variant, const QList<Addon> &addons)
{
    // A variant replaces the base duration and price; it is not added to them. The staff
    // adjustment then applies to whichever was taken.
    qint64 minutes = saturatingAdd(variant ? variant->durationMin : baseMinutes, adjust ? adjust->minutes : 0);
    qint64 price = saturatingAdd(variant ? variant->price : basePrice, adjust ? adjust->price : 0);
    // The floor comes before the add-ons so that they count in full. Base 30 with an adjustment of
    // -40 gives -10, raised to 5, and a 15-minute add-on makes 20; flooring at the end would give
    // 5.
    minutes = std::max<qint64>(minutes, 5);
    price = std::max<qint64>(price, 0);
    for (const Addon &addon : addons) {
        minutes = saturatingAdd(minutes, addon.durationMin);
        price = saturatingAdd(price, addon.price);
    }
    // The parts stay empty here; estimateComboRange() fills them in for its two results.
    return {minutes, price, {}};
}

std::pair<ComboEstimate, ComboEstimate>
estimateComboRange(const QList<Addon> &offeredAddons, qint64 baseMinutes, qint64 basePrice,
                   const QList<qint64> &staffIds, const std::function<QString(qint64)> &staffName,
                   const QMap<qint64, StaffAdjust> &adjustments, const QList<ServiceVariant> &variants)
{
    // estimateCombo() adds whatever add-ons it is given, so inactive ones have to be removed here.
    QList<Addon> active;
    for (const Addon &addon : offeredAddons)
        if (addon.active)
            active.append(addon);

    std::optional<ServiceVariant> shortVariant;
    std::optional<ServiceVariant> longVariant;
    // Duration decides and price breaks ties, so the shortest variant need not be the cheapest.
    // From 60 min/1000, 60 min/800 and 90 min/700, the shortest is 60/800 and the longest 90/700.
    // On a full tie the earlier variant stays.
    for (const ServiceVariant &v : variants) {
        if (!shortVariant || v.durationMin < shortVariant->durationMin
            || (v.durationMin == shortVariant->durationMin && v.price < shortVariant->price))
            shortVariant = v;
        if (!longVariant || v.durationMin > longVariant->durationMin
            || (v.durationMin == longVariant->durationMin && v.price > longVariant->price))
            longVariant = v;
    }

    std::optional<qint64> shortStaff;
    std::optional<qint64> longStaff;
    // value() returns a default StaffAdjust for an id without an entry, so staff without an
    // adjustment compete as 0 minutes and 0 price.
    const auto adjustOf = [&](qint64 id) { return adjustments.value(id); };
    for (qint64 id : staffIds) {
        const StaffAdjust a = adjustOf(id);
        if (!shortStaff) {
            // The first id seeds both ends, so shortStaff and longStaff are either both set or,
            // for an empty staffIds, both none.
            shortStaff = longStaff = id;
            continue;
        }
        const StaffAdjust s = adjustOf(*shortStaff);
        // Same rule as for variants: minutes first, then price. With 1 → 0 min, 2 → -10 min/+200
        // and 3 → -10 min/+100, the shortest is 3 and the longest stays 1. Staff and variant can
        // be picked separately because an adjustment is the same for every variant.
        if (a.minutes < s.minutes || (a.minutes == s.minutes && a.price < s.price))
            shortStaff = id;
        const StaffAdjust l = adjustOf(*longStaff);
        if (a.minutes > l.minutes || (a.minutes == l.minutes && a.price > l.price))
            longStaff = id;
    }

    const auto staffAdjust = [&](const std::optional<qint64> &id) {
        // With no staff at all there is no adjustment, and the variant or base values stand alone.
        return id ? std::optional<StaffAdjust>(adjustOf(*id)) : std::nullopt;
    };
    const auto parts = [&](const std::optional<ServiceVariant> &variant, const std::optional<qint64> &staff) {
        QStringList out;
        if (variant)
            out.append(variant->name);
        // A staff resource is named just when its adjustment changes something. Without a
        // staffName function the part is still added, as an empty text.
        if (staff && !adjustOf(*staff).isZero())
            out.append(staffName ? staffName(*staff) : QString());
        return out;
    };

    ComboEstimate shortest = estimateCombo(baseMinutes, basePrice, staffAdjust(shortStaff), shortVariant);
    shortest.parts = parts(shortVariant, shortStaff);
    // For base 60 min/1000, no variants, staff 1 without an adjustment, staff 2 with +15 min/+200
    // and one active add-on of 20 min/300, the shortest is 60/1000 without parts. The longest is
    // 75/1200 plus the add-on, 95/1500, with the name of staff 2 and then the add-on as parts.
    ComboEstimate longest = estimateCombo(baseMinutes, basePrice, staffAdjust(longStaff), longVariant, active);
    longest.parts = parts(longVariant, longStaff);
    for (const Addon &addon : active)
        longest.parts.append(addon.name);
    return {shortest, longest};
}

} // namespace tovalia
