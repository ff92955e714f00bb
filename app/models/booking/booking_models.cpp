/*
 * Turns booking JSON into value types and back: settings, form fields, bookings, services,
 * resources, closures, availability and customers, together with the labels and rules built on
 * them. Reading is lenient: each fromJson starts from a default object, takes its members through
 * small readers and puts a fallback where a value is absent or unusable. The toJson methods write
 * the same keys, some without the id, and optionals or flags such as extrasPresent and staffFields
 * carry the difference between absent and empty. Enumerations go through tables that are indexed
 * by enumerator and searched by wire text. Copies are new values, so the only shared state is
 * constant tables and patterns.
 */
#include "models/booking/booking_models.h"
#include "models/booking/taipei_time.h"
#include "models/booking/schedule_models.h"
#include "models/booking/booking_readers.h"

#include "core/clock.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

using namespace bookingjson;

// The context must stay the same as the one in the QT_TRANSLATE_NOOP entries of the tables below;
// under another context the lookup finds nothing and the source text is shown untranslated.
QString tr(const char *text) { return QCoreApplication::translate("BookingModels", text); }

// An absent text becomes JSON null, so the key is still written and strOrNull reads it back as
// absent.
Json orNull(const std::optional<QString> &v) { return v ? jstr(*v) : Json(); }

Json intArray(const QList<qint64> &list)
{
    // Starting from an array rather than a default Json, which is null, makes an empty list come
    // out as [] and not as null.
    Json out = Json::array();
    for (qint64 n : list)
        out.push_back(n);
    return out;
}

// ---- Readers of this module ------------------------------------------------------------------

// Instants within the years 1 to 9999.
constexpr qint64 kMinInstantSecs = -62135596800LL;
// The last second of 9999-12-31 in UTC; both bounds are themselves accepted by instant().
constexpr qint64 kMaxInstantSecs = 253402300799LL;

// Blank text counts as absent: " 09:00 " is read as "09:00", while "   " and null both give
// nullopt.
std::optional<QString> strOrNull(const Json &v)
{
    if (v.is_null())
        return std::nullopt;
    const QString t = lenientText(v).trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// Keeps three states apart: null and the empty string mean "not set", and whatever else comes is
// decided by readBool. Service::askPhone needs the third state.
std::optional<bool> readBoolOrNull(const Json &v)
{
    if (v.is_null() || (v.is_string() && v.get_ref<const std::string &>().empty()))
        return std::nullopt;
    return readBool(v);
}

// A JSON text is parsed first; the element integers of a list, anything unreadable skipped.
QList<qint64> intList(const Json &value)
{
    // A value that is not a string is passed on as it is, so the text "[24,2]" and the array
    // [24,2] end in the same integersIn call. Text that does not parse gives an empty list.
    Json v = value;
    if (value.is_string()) {
        auto parsed = parseJson(QByteArray::fromStdString(value.get_ref<const std::string &>()));
        if (!parsed)
            return {};
        v = std::move(*parsed);
    }
    return integersIn(v);
}

// Separates "no list" from "an empty list". Null, blank text, text that does not parse and a value
// that is not an array give nullopt; [] gives a list with nothing in it. Service::formFieldsOf
// depends on this: nullopt selects every form field, an empty list selects none.
std::optional<QStringList> strListOrNull(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    Json v = value;
    if (value.is_string()) {
        const QString t = jsonString(value).trimmed();
        if (t.isEmpty())
            return std::nullopt;
        auto parsed = parseJson(t.toUtf8());
        if (!parsed)
            return std::nullopt;
        v = std::move(*parsed);
    }
    if (!v.is_array())
        return std::nullopt;
    QStringList out;
    for (const Json &e : v) {
        // Elements without text are dropped, but a list that loses all of them this way is still a
        // list, not nullopt.
        const QString t = lenientText(e);
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// The result is an object whatever comes in: an object as it is, a string holding the text of one
// parsed, and {} for the rest. Code that later looks up keys in the result needs no type test of
// its own.
Json jsonObject(const Json &value)
{
    if (value.is_object())
        return value;
    if (value.is_string() && !value.get_ref<const std::string &>().empty()) {
        auto parsed = parseJson(QByteArray::fromStdString(value.get_ref<const std::string &>()));
        if (parsed && parsed->is_object())
            return *parsed;
    }
    return Json::object();
}

// Seconds after the epoch from a number only (0 and negative numbers included).
std::optional<QDateTime> instant(const Json &v)
{
    if (!v.is_number())
        return std::nullopt;
    // A number outside the year range counts as absent instead of being clamped, so a wild value
    // cannot turn into a date at the edge of the range.
    const auto secs = numberPart(v);
    if (!secs || *secs < kMinInstantSecs || *secs > kMaxInstantSecs)
        return std::nullopt;
    // The instant stays in UTC; no shift to Taipei time happens while reading.
    return QDateTime::fromSecsSinceEpoch(*secs, Qt::UTC);
}

// A key whose value is null still counts as present. That is how a record that says "none" is told
// from one that does not mention the subject.
bool hasKey(const Json &obj, const char *key) { return obj.is_object() && obj.contains(key); }

} // namespace

// ---- Public readers --------------------------------------------------------------------------

QList<Json> asJsonList(const Json &value)
{
    // Order is kept, elements that are not objects are dropped, and a value that is not an array
    // gives an empty list, so callers can loop without checking.
    QList<Json> out;
    if (value.is_array()) {
        for (const Json &e : value)
            if (e.is_object())
                out.append(e);
    }
    return out;
}

// ---- Settings --------------------------------------------------------------------------------

QString BookingSettings::defaultReminderMessage() { return tr("提醒您明天的預約，期待您的光臨！"); }

BookingSettings BookingSettings::fromJson(const Json &section)
{
    // Begins with the struct's own defaults. The scalar members below are overwritten with a value
    // or the fallback given in the call; the reminder hours and the message keep their default
    // unless the section supplies one.
    BookingSettings s;
    s.enabled = readBool(member(section, "enabled"), true);
    s.autoConfirm = readBool(member(section, "auto_confirm"), false);
    s.holdMinutes = readInt(member(section, "hold_minutes"), 5);
    s.minNoticeMinutes = readInt(member(section, "min_notice_minutes"), 60);
    s.maxDaysAhead = readInt(member(section, "max_days_ahead"), 30);
    s.pendingExpireHours = readInt(member(section, "pending_expire_hours"), 24);
    // Tests for the key and not for a usable value: without the key the default hours stay,
    // whereas an explicit [] replaces them and leaves no reminders.
    if (hasKey(section, "reminder_hours"))
        s.reminderHours = intList(member(section, "reminder_hours"));
    s.cancelDeadlineHours = readInt(member(section, "cancel_deadline_hours"), 2);
    s.askPhone = readBool(member(section, "ask_phone"), true);
    s.allowCustomerReschedule = readBool(member(section, "allow_customer_reschedule"), true);
    s.openOffsetMin = readInt(member(section, "open_offset_min"), 0);
    s.closeOffsetMin = readInt(member(section, "close_offset_min"), 0);
    const Json &message = member(section, "reminder_message");
    // Only a string replaces the default message. An empty string is a string too, so a message
    // that was cleared on purpose stays empty.
    if (message.is_string())
        s.reminderMessage = jsonString(message);
    s.autoCompleteHours = readInt(member(section, "auto_complete_hours"), 0);
    s.noShowLimit = readInt(member(section, "no_show_limit"), 0);
    // Narrows the text to two values: "deny" is kept, and whatever else arrives, a missing key
    // included, becomes "manual". copyWith does no such narrowing, so its callers must pass one of
    // the two.
    s.blockedMode = jsonString(member(section, "blocked_mode")) == "deny"_L1 ? u"deny"_s : u"manual"_s;
    return s;
}

// Writes every setting, even those at their default, under the keys fromJson reads. A new setting
// has to be added to fromJson, toJson, copyWith and qHash together, or it gets lost in one of
// those steps.
Json BookingSettings::toJson() const
{
    Json m = Json::object();
    m["enabled"] = enabled;
    m["auto_confirm"] = autoConfirm;
    m["hold_minutes"] = holdMinutes;
    m["min_notice_minutes"] = minNoticeMinutes;
    m["max_days_ahead"] = maxDaysAhead;
    m["pending_expire_hours"] = pendingExpireHours;
    m["reminder_hours"] = intArray(reminderHours);
    m["cancel_deadline_hours"] = cancelDeadlineHours;
    m["ask_phone"] = askPhone;
    m["allow_customer_reschedule"] = allowCustomerReschedule;
    m["open_offset_min"] = openOffsetMin;
    m["close_offset_min"] = closeOffsetMin;
    m["reminder_message"] = jstr(reminderMessage);
    m["auto_complete_hours"] = autoCompleteHours;
    m["no_show_limit"] = noShowLimit;
    m["blocked_mode"] = jstr(blockedMode);
    return m;
}

// An absent change keeps the current value. A change that is present wins even when it is false, 0
// or an empty list, since value_or looks at presence and not at the value.
BookingSettings BookingSettings::copyWith(const Changes &c) const
{
    BookingSettings s = *this;
    s.enabled = c.enabled.value_or(s.enabled);
    s.autoConfirm = c.autoConfirm.value_or(s.autoConfirm);
    s.holdMinutes = c.holdMinutes.value_or(s.holdMinutes);
    s.minNoticeMinutes = c.minNoticeMinutes.value_or(s.minNoticeMinutes);
    s.maxDaysAhead = c.maxDaysAhead.value_or(s.maxDaysAhead);
    s.pendingExpireHours = c.pendingExpireHours.value_or(s.pendingExpireHours);
    s.reminderHours = c.reminderHours.value_or(s.reminderHours);
    s.cancelDeadlineHours = c.cancelDeadlineHours.value_or(s.cancelDeadlineHours);
    s.askPhone = c.askPhone.value_or(s.askPhone);
    s.allowCustomerReschedule = c.allowCustomerReschedule.value_or(s.allowCustomerReschedule);
    s.openOffsetMin = c.openOffsetMin.value_or(s.openOffsetMin);
    s.closeOffsetMin = c.closeOffsetMin.value_or(s.closeOffsetMin);
    s.reminderMessage = c.reminderMessage.value_or(s.reminderMessage);
    s.autoCompleteHours = c.autoCompleteHours.value_or(s.autoCompleteHours);
    s.noShowLimit = c.noShowLimit.value_or(s.noShowLimit);
    s.blockedMode = c.blockedMode.value_or(s.blockedMode);
    return s;
}

// Equal settings must hash equal, so a field belongs in this list only if the equality comparison
// looks at it too.
size_t qHash(const BookingSettings &s, size_t seed)
{
    return qHashMulti(seed, s.enabled, s.autoConfirm, s.holdMinutes, s.minNoticeMinutes, s.maxDaysAhead,
                      s.pendingExpireHours, s.reminderHours, s.cancelDeadlineHours, s.askPhone,
                      s.allowCustomerReschedule, s.openOffsetMin, s.closeOffsetMin, s.reminderMessage,
                      s.autoCompleteHours, s.noShowLimit, s.blockedMode);
}

QString ReviewSettings::defaultMessage() { return tr("感謝您今天的光臨！如果滿意我們的服務，歡迎留下評價 🙏"); }

ReviewSettings ReviewSettings::fromJson(const Json &section)
{
    ReviewSettings s;
    s.enabled = readBool(member(section, "enabled"));
    s.url = lenientText(member(section, "url"));
    // Without a usable value the review message waits 2 hours. The message further down follows
    // the same rule as the reminder message: any string replaces the default, an empty one
    // included.
    s.delayHours = readInt(member(section, "delay_hours"), 2);
    const Json &message = member(section, "message");
    if (message.is_string())
        s.message = jsonString(message);
    s.onlyFirstVisit = readBool(member(section, "only_first_visit"));
    return s;
}

Json ReviewSettings::toJson() const
{
    Json m = Json::object();
    m["enabled"] = enabled;
    m["url"] = jstr(url);
    m["delay_hours"] = delayHours;
    m["message"] = jstr(message);
    m["only_first_visit"] = onlyFirstVisit;
    return m;
}

// Same rule as in BookingSettings: what is present replaces, what is absent keeps, so a url can be
// cleared by passing an empty text.
ReviewSettings ReviewSettings::copyWith(const Changes &c) const
{
    ReviewSettings s = *this;
    s.enabled = c.enabled.value_or(s.enabled);
    s.url = c.url.value_or(s.url);
    s.delayHours = c.delayHours.value_or(s.delayHours);
    s.message = c.message.value_or(s.message);
    s.onlyFirstVisit = c.onlyFirstVisit.value_or(s.onlyFirstVisit);
    return s;
}

size_t qHash(const ReviewSettings &s, size_t seed)
{
    return qHashMulti(seed, s.enabled, s.url, s.delayHours, s.message, s.onlyFirstVisit);
}

// ---- Form fields -----------------------------------------------------------------------------

namespace {

// The label is the untranslated source text. QT_TRANSLATE_NOOP only marks it for extraction;
// labelOf translates it on each call, so a static table does not fix the language at start-up.
struct FieldTypeEntry {
    FormFieldType type;
    const char *wire;
    const char *label;
};

// Rows must stand in the order of the FormFieldType enumerators, because wireText and labelOf use
// the enumerator as the row index. A row out of place would give one type the text of another
// without any error.
const FieldTypeEntry kFieldTypes[] = {
    {FormFieldType::text, "text", QT_TRANSLATE_NOOP("BookingModels", "單行文字")},
    {FormFieldType::textarea, "textarea", QT_TRANSLATE_NOOP("BookingModels", "多行文字")},
    {FormFieldType::number, "number", QT_TRANSLATE_NOOP("BookingModels", "數字")},
    {FormFieldType::select, "select", QT_TRANSLATE_NOOP("BookingModels", "單選")},
    {FormFieldType::multiselect, "multiselect", QT_TRANSLATE_NOOP("BookingModels", "多選")},
    {FormFieldType::date, "date", QT_TRANSLATE_NOOP("BookingModels", "日期")},
    {FormFieldType::email, "email", QT_TRANSLATE_NOOP("BookingModels", "Email")},
};

struct SaveTargetEntry {
    SaveToCustomer target;
    const char *wire; // none has no wire text
    const char *label;
};

// The row order must follow SaveToCustomer for the same reason. The wire pointer of none is null,
// so code that reads the column has to test it first, as wireText and parseSaveToCustomer do.
const SaveTargetEntry kSaveTargets[] = {
    {SaveToCustomer::none, nullptr, QT_TRANSLATE_NOOP("BookingModels", "不存")},
    {SaveToCustomer::email, "email", QT_TRANSLATE_NOOP("BookingModels", "顧客 Email")},
    {SaveToCustomer::birthday, "birthday", QT_TRANSLATE_NOOP("BookingModels", "顧客生日")},
    {SaveToCustomer::note, "note", QT_TRANSLATE_NOOP("BookingModels", "附加到顧客備註")},
    {SaveToCustomer::field, "field", QT_TRANSLATE_NOOP("BookingModels", "顧客自訂欄位")},
};

} // namespace

QString wireText(FormFieldType type) { return QString::fromLatin1(kFieldTypes[int(type)].wire); }

QString labelOf(FormFieldType type) { return tr(kFieldTypes[int(type)].label); }

// The match is exact and case-sensitive, and a text that matches no row falls back to a
// single-line text field, so a field of an unknown type can still be shown and filled in.
FormFieldType parseFormFieldType(const Json &value)
{
    const QString text = lenientText(value);
    for (const FieldTypeEntry &e : kFieldTypes)
        if (text == QLatin1StringView(e.wire))
            return e.type;
    return FormFieldType::text;
}

QString wireText(SaveToCustomer target)
{
    // none yields a null QString here. BookingFormField::toJson therefore tests for none itself
    // and writes JSON null.
    const char *wire = kSaveTargets[int(target)].wire;
    return wire ? QString::fromLatin1(wire) : QString();
}

QString labelOf(SaveToCustomer target) { return tr(kSaveTargets[int(target)].label); }

SaveToCustomer parseSaveToCustomer(const Json &value)
{
    if (value.is_null())
        return SaveToCustomer::none;
    const QString text = lenientText(value);
    // The row of none is skipped for its null wire text; none is reached through the null test
    // above or the return after the loop, which also takes unknown texts.
    for (const SaveTargetEntry &e : kSaveTargets)
        if (e.wire && text == QLatin1StringView(e.wire))
            return e.target;
    return SaveToCustomer::none;
}

const QRegularExpression &BookingFormField::keyPattern()
{
    // anchoredPattern makes the whole key match, not just a part of it. One letter plus up to 30
    // further characters gives the limit of 31 named in problems(): "tax_id" passes, "1st", "Tax"
    // and the empty key fail. The pattern is static, so it is built once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[a-z][a-z0-9_]{0,30}"_s));
    return pattern;
}

BookingFormField BookingFormField::fromJson(const Json &obj)
{
    BookingFormField f;
    f.key = lenientText(member(obj, "key"));
    f.label = lenientText(member(obj, "label"));
    f.type = parseFormFieldType(member(obj, "type"));
    f.required = readBool(member(obj, "required"));
    const Json &options = member(obj, "options");
    // Options are read whatever the field's type is; only toJson and problems() make them depend
    // on the type.
    if (options.is_array()) {
        for (const Json &e : options) {
            // Trimming here means that "A" and "A " become the same option, which problems() then
            // reports as a duplicate.
            const QString t = lenientText(e).trimmed();
            if (!t.isEmpty())
                f.options.append(t);
        }
    }
    f.placeholder = lenientText(member(obj, "placeholder"));
    f.help = lenientText(member(obj, "help"));
    f.saveToCustomer = parseSaveToCustomer(member(obj, "save_to_customer"));
    f.askInLine = readBool(member(obj, "ask_in_line"), true);
    return f;
}

namespace {

// Decides both whether toJson writes the options and whether problems() checks them, so a new type
// with choices has to be added here.
bool hasOptions(FormFieldType type) { return type == FormFieldType::select || type == FormFieldType::multiselect; }

} // namespace

Json BookingFormField::toJson() const
{
    Json m = Json::object();
    m["key"] = jstr(key);
    m["label"] = jstr(label);
    m["type"] = jstr(wireText(type));
    m["required"] = required;
    // A type without choices is written with [] even if the object still holds options. Switching
    // an edited field from select to text and back keeps its options in memory, but saving it as
    // text drops them.
    Json opts = Json::array();
    if (hasOptions(type))
        for (const QString &o : options)
            opts.push_back(jstr(o));
    m["options"] = std::move(opts);
    m["placeholder"] = jstr(placeholder);
    m["help"] = jstr(help);
    // Null stands for "do not store", which parseSaveToCustomer reads back as none.
    m["save_to_customer"] = saveToCustomer == SaveToCustomer::none ? Json() : jstr(wireText(saveToCustomer));
    m["ask_in_line"] = askInLine;
    return m;
}

// Collects every problem rather than stopping at the first, so a form can show them together; an
// empty list means the field is valid. Only this field is examined: duplicate keys between fields
// are found by validateBookingForm.
QStringList BookingFormField::problems() const
{
    QStringList out;
    if (label.trimmed().isEmpty())
        out.append(tr("請輸入欄位名稱"));
    // The key is tested exactly as it stands, without trimming, so a space before or after it
    // fails the pattern.
    if (!keyPattern().match(key).hasMatch())
        out.append(tr("代號需以小寫英文字母開頭，只能用小寫英文、數字與底線（最多 31 字）"));
    if (hasOptions(type)) {
        if (options.isEmpty())
            out.append(tr("請至少新增一個選項"));
        // Exactly 20 options are still accepted; the message starts at 21.
        if (options.size() > 20)
            out.append(tr("選項最多 20 個"));
        // The set holds each text once, so A, B, A gives 2 against 3 options and is reported. The
        // comparison is case-sensitive.
        if (QSet<QString>(options.cbegin(), options.cend()).size() < options.size())
            out.append(tr("選項不可重複"));
    }
    // A plain text field is accepted alongside the matching type, both here and for the birthday
    // below.
    if (saveToCustomer == SaveToCustomer::email && type != FormFieldType::email && type != FormFieldType::text)
        out.append(tr("存到顧客 Email 時，欄位類型請用 Email"));
    if (saveToCustomer == SaveToCustomer::birthday && type != FormFieldType::date && type != FormFieldType::text)
        out.append(tr("存到顧客生日時，欄位類型請用日期"));
    return out;
}

// Checks the form as a whole: the field count, where 15 is still allowed, each field's own
// problems and keys used twice. Each message about a field begins with its label, or a placeholder
// for a blank one, so the user can tell which field is meant.
QStringList validateBookingForm(const QList<BookingFormField> &fields)
{
    QStringList out;
    if (fields.size() > 15)
        out.append(tr("最多 15 個欄位"));
    QSet<QString> seen;
    for (const BookingFormField &f : fields) {
        const QString trimmed = f.label.trimmed();
        const QString name = trimmed.isEmpty() ? tr("（未命名欄位）") : trimmed;
        for (const QString &problem : f.problems())
            out.append(name + u"："_s + problem);
        // An empty key is not compared, since problems() already reports it for each field that
        // has one. The first field with a key passes and each later one is reported, so three
        // fields with the same key give two messages.
        if (!f.key.isEmpty() && seen.contains(f.key))
            out.append(name + tr("：代號「%1」重複").arg(f.key));
        seen.insert(f.key);
    }
    return out;
}

// Proposes a key for a label in three steps: a known keyword, else the label's own Latin letters
// and digits, else a numbered "field_" name. The result is not in `used` and keeps to the form of
// keyPattern: it starts with a letter and contains only lower-case letters, digits and
// underscores.
QString fieldKeyFromLabel(const QString &label, const QStringList &used)
{
    // The first keyword found anywhere in the label wins, so the order matters: "頭髮長度" contains
    // both "髮長" and "頭髮" and gets hair_length because that row comes earlier. Latin keywords must
    // be in lower case, since the label is lower-cased before the search.
    static const std::pair<const char16_t *, const char *> keywords[] = {
        {u"生日", "birthday"},   {u"出生", "birthday"},  {u"email", "email"},      {u"信箱", "email"},
        {u"電子郵件", "email"},  {u"郵件", "email"},     {u"性別", "gender"},      {u"年齡", "age"},
        {u"地址", "address"},    {u"公司", "company"},   {u"統編", "tax_id"},      {u"統一編號", "tax_id"},
        {u"人數", "people"},     {u"過敏", "allergy"},   {u"寵物", "pet"},         {u"品種", "breed"},
        {u"體重", "weight"},     {u"身高", "height"},    {u"車牌", "plate"},       {u"車型", "car_model"},
        {u"髮長", "hair_length"}, {u"頭髮", "hair"},     {u"需求", "needs"},       {u"來源", "referral"},
        {u"得知", "referral"},   {u"介紹", "referral"},  {u"設計師", "stylist"},   {u"預算", "budget"},
        {u"用途", "purpose"},    {u"尺寸", "size"},      {u"顏色", "color"},       {u"偏好", "preference"},
        {u"職業", "job"},        {u"暱稱", "nickname"},  {u"身分證", "id_number"}, {u"會員", "member_no"},
        {u"病史", "medical_history"}, {u"症狀", "symptom"}, {u"部位", "body_part"}, {u"小孩", "kids"},
        {u"兒童", "kids"},       {u"停車", "parking"},   {u"備註", "remark"},
    };
    const QString text = label.trimmed().toLower();
    QString key;
    for (const auto &[keyword, k] : keywords) {
        if (text.contains(QString::fromUtf16(keyword))) {
            key = QString::fromLatin1(k);
            break;
        }
    }
    if (key.isEmpty()) {
        // Each run of other characters becomes a single underscore, and those at the ends are
        // removed afterwards. "Shoe Size (EU)" first gives "shoe_size_eu_" and then
        // "shoe_size_eu".
        bool inRun = false;
        for (const QChar c : text) {
            const bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
            if (keep)
                key.append(c);
            else if (!inRun)
                key.append(u'_');
            inRun = !keep;
        }
        while (key.startsWith(u'_'))
            key.remove(0, 1);
        while (key.endsWith(u'_'))
            key.chop(1);
        // keyPattern demands a letter in front, so "2nd visit" becomes "f_2nd_visit".
        if (!key.isEmpty() && !(key.at(0) >= u'a' && key.at(0) <= u'z'))
            key.prepend(u"f_"_s);
    }
    // Stopping at 24 leaves 7 of the 31 characters for a suffix: an underscore and up to six
    // digits. The cut can fall right behind an underscore, hence the second trimming.
    if (key.size() > 24) {
        key.truncate(24);
        while (key.endsWith(u'_'))
            key.chop(1);
    }
    if (!key.isEmpty()) {
        if (!used.contains(key))
            return key;
        // The unnumbered key counts as the first one, so the numbers begin at 2: birthday,
        // birthday_2, birthday_3. The loop ends because `used` is finite.
        for (qint64 n = 2;; ++n) {
            const QString candidate = key + u'_' + QString::number(n);
            if (!used.contains(candidate))
                return candidate;
        }
    }
    // Reached when neither a keyword nor a Latin letter or digit was found. A label such as "嗜好"
    // shrinks to one underscore, which is trimmed away, and gets field_1 or the next free number.
    for (qint64 n = 1;; ++n) {
        const QString candidate = u"field_"_s + QString::number(n);
        if (!used.contains(candidate))
            return candidate;
    }
}

QString renderSampleTemplate(const QString &tmpl, const QString &shopName)
{
    QString out = tmpl;
    out.replace(u"{顧客名}"_s, tr("王小明"));
    out.replace(u"{服務}"_s, tr("剪髮"));
    out.replace(u"{時間}"_s, tr("明天 14:00"));
    // The shop name goes in last, so a name that happens to contain one of the other placeholders
    // is left as typed. Braces with any other text pass through unchanged.
    out.replace(u"{店名}"_s, shopName.isEmpty() ? tr("本店") : shopName);
    return out;
}

// ---- Bookings --------------------------------------------------------------------------------

BookingFieldAnswer BookingFieldAnswer::fromJson(const Json &obj)
{
    BookingFieldAnswer a;
    a.key = lenientText(member(obj, "key"));
    const QString label = lenientText(member(obj, "label"));
    // The key stands in for a missing label, so the answer still has a name to be shown under.
    a.label = label.isEmpty() ? a.key : label;
    a.valueText = lenientText(member(obj, "value_text"));
    return a;
}

Json BookingFieldAnswer::toJson() const
{
    Json m = Json::object();
    m["key"] = jstr(key);
    m["label"] = jstr(label);
    m["value_text"] = jstr(valueText);
    return m;
}

// A status without a translation is returned as it came, so an unknown one stays visible.
// describe() differs: it returns an empty text for such a status.
QString BookingStatus::label(const QString &status)
{
    if (status == "held"_L1) return tr("暫保中");
    if (status == "pending"_L1) return tr("待確認");
    if (status == "confirmed"_L1) return tr("已確認");
    if (status == "checked_in"_L1) return tr("已報到");
    if (status == "completed"_L1) return tr("已完成");
    if (status == "cancelled"_L1) return tr("已取消");
    if (status == "rejected"_L1) return tr("已拒絕");
    if (status == "expired"_L1) return tr("已逾期");
    if (status == "no_show"_L1) return tr("未到");
    return status;
}

QString BookingStatus::describe(const QString &status)
{
    if (status == "held"_L1) return tr("顧客正在 LINE 內確認，逾時自動釋出");
    if (status == "pending"_L1) return tr("等待店家確認");
    if (status == "confirmed"_L1) return tr("預約成立");
    if (status == "checked_in"_L1) return tr("顧客已到店");
    if (status == "completed"_L1) return tr("服務已完成");
    if (status == "cancelled"_L1) return tr("已取消，時段已釋出");
    if (status == "rejected"_L1) return tr("店家已拒絕，時段已釋出");
    if (status == "expired"_L1) return tr("未在期限內確認，自動失效");
    if (status == "no_show"_L1) return tr("顧客未到店");
    return {};
}

// Not the opposite of isOccupying: "no_show" and unknown texts are false in both, so neither test
// may be replaced by negating the other.
bool BookingStatus::isInactive(const QString &status)
{
    return status == "cancelled"_L1 || status == "rejected"_L1 || status == "expired"_L1;
}

// A completed booking still counts, because its time was in fact used; peakConcurrentQuantity
// relies on this test.
bool BookingStatus::isOccupying(const QString &status)
{
    return status == "held"_L1 || status == "pending"_L1 || status == "confirmed"_L1 || status == "checked_in"_L1
        || status == "completed"_L1;
}

// "admin" and "app" share one label, an empty source is shown as a dash, and a source not known
// here is shown as it came.
QString bookingSourceLabel(const QString &source)
{
    if (source == "admin"_L1 || source == "app"_L1)
        return tr("後台");
    if (source == "line"_L1)
        return u"LINE"_s;
    if (source == "web"_L1)
        return tr("網頁預約");
    if (source.isEmpty())
        return u"—"_s;
    return source;
}

// Makes one line of any answer: ["A","","B"] becomes "A、B" and a boolean becomes yes or no in the
// user's language. Empty text means there is nothing to show, and Booking::answers leaves such
// entries out; false is an answer and is listed.
QString formValueText(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_array()) {
        QStringList parts;
        for (const Json &e : value) {
            const QString t = lenientText(e);
            if (!t.isEmpty())
                parts.append(t);
        }
        return parts.join(u"、"_s);
    }
    if (value.is_boolean())
        return value.get<bool>() ? tr("是") : tr("否");
    return lenientText(value).trimmed();
}

Booking Booking::fromJson(const Json &obj)
{
    Booking b;
    b.id = readInt(member(obj, "id"));
    b.code = lenientText(member(obj, "code"));
    b.serviceId = readInt(member(obj, "service_id"));
    b.serviceName = lenientText(member(obj, "service_name"));
    b.resourceId = readIntOrNull(member(obj, "resource_id"));
    b.resourceName = lenientText(member(obj, "resource_name"));
    const qint64 quantity = readInt(member(obj, "quantity"), 1);
    // The quantity is at least 1 afterwards. 0 and negative numbers are raised to 1, and one above
    // the maximum also becomes 1 rather than being cut to the maximum, as it is treated as
    // unreadable.
    b.quantity = quantity > kMaxBookingQuantity ? 1 : std::max<qint64>(quantity, 1);
    const Json &line = member(obj, "line_user_id");
    if (!line.is_null())
        b.lineUserId = lenientText(line);
    b.customerName = lenientText(member(obj, "customer_name"));
    b.phone = lenientText(member(obj, "phone"));
    const auto start = instant(member(obj, "start_at"));
    if (start)
        b.startAt = *start;
    // Without a readable end the booking ends when it starts, which gives a duration of 0. If the
    // start is unreadable too, both keep their initial values.
    if (const auto end = instant(member(obj, "end_at")))
        b.endAt = *end;
    else if (start)
        b.endAt = *start;
    b.status = lenientText(member(obj, "status"));
    b.note = lenientText(member(obj, "note"));
    b.reason = lenientText(member(obj, "reason"));
    const Json &source = member(obj, "source");
    // Only a missing or null source is taken as "admin"; an empty text stays empty and is labelled
    // with a dash.
    b.source = source.is_null() ? u"admin"_s : lenientText(source);
    b.createdAt = instant(member(obj, "created_at"));
    b.updatedAt = instant(member(obj, "updated_at"));
    b.version = readInt(member(obj, "version"), 1);
    b.fields = jsonObject(member(obj, "fields"));
    for (const Json &m : asJsonList(member(obj, "field_list")))
        b.fieldList.append(BookingFieldAnswer::fromJson(m));
    b.customerConfirmedAt = instant(member(obj, "customer_confirmed_at"));
    b.amount = readIntOrNull(member(obj, "amount"));
    b.completedAt = instant(member(obj, "completed_at"));
    b.customerId = readIntOrNull(member(obj, "customer_id"));
    b.items = BookingItem::listFrom(member(obj, "items"));
    // Kept beside durationMin(), which calculates from start and end, so the reported number is
    // never mixed with the calculated one.
    b.reportedDurationMin = readIntOrNull(member(obj, "duration_min"));
    b.variantId = readIntOrNull(member(obj, "variant_id"));
    return b;
}

Json Booking::toJson() const
{
    Json m = Json::object();
    m["id"] = id;
    m["code"] = jstr(code);
    m["service_id"] = serviceId;
    m["service_name"] = jstr(serviceName);
    m["resource_id"] = orNull(resourceId);
    m["resource_name"] = jstr(resourceName);
    m["quantity"] = quantity;
    m["line_user_id"] = orNull(lineUserId);
    m["customer_name"] = jstr(customerName);
    m["phone"] = jstr(phone);
    m["start_at"] = epochSecondsJson(startAt);
    m["end_at"] = epochSecondsJson(endAt);
    m["status"] = jstr(status);
    m["note"] = jstr(note);
    m["reason"] = jstr(reason);
    m["source"] = jstr(source);
    m["created_at"] = epochSecondsJson(createdAt);
    m["updated_at"] = epochSecondsJson(updatedAt);
    m["version"] = version;
    m["fields"] = fields;
    Json answers = Json::array();
    for (const BookingFieldAnswer &a : fieldList)
        answers.push_back(a.toJson());
    m["field_list"] = std::move(answers);
    m["customer_confirmed_at"] = epochSecondsJson(customerConfirmedAt);
    m["amount"] = orNull(amount);
    m["completed_at"] = epochSecondsJson(completedAt);
    m["customer_id"] = orNull(customerId);
    // The items, and below them the reported duration and the variant, are left out when there are
    // none, unlike the other optional members, which are written as null.
    if (!items.isEmpty()) {
        Json list = Json::array();
        for (const BookingItem &item : items)
            list.push_back(item.toJson());
        m["items"] = std::move(list);
    }
    if (reportedDurationMin)
        m["duration_min"] = *reportedDurationMin;
    if (variantId)
        m["variant_id"] = *variantId;
    return m;
}

Booking Booking::copyWith(const Changes &c) const
{
    Booking b = *this;
    b.status = c.status.value_or(b.status);
    b.note = c.note.value_or(b.note);
    b.reason = c.reason.value_or(b.reason);
    // An absent amount means "leave as it is", so it cannot also mean "remove"; clearAmount does
    // that. It is applied second and wins when both are given.
    if (c.amount)
        b.amount = c.amount;
    if (c.clearAmount)
        b.amount.reset();
    return b;
}

// Integer division drops part minutes, so 90 seconds count as 1. An end before the start gives a
// negative result or 0, not an error.
qint64 Booking::durationMin() const { return (endAt.toMSecsSinceEpoch() - startAt.toMSecsSinceEpoch()) / 60000; }

bool Booking::hasExtras() const
{
    // Any kind other than "service" is enough; a booking without items has no extras.
    return std::any_of(items.cbegin(), items.cend(), [](const BookingItem &i) { return i.kind != "service"_L1; });
}

// Builds one line from the items: the service 剪髮 with the variant 長髮 and the add-ons 護髮 and 染髮
// gives "剪髮・長髮＋護髮、染髮". If itemsSummary has nothing to say, the service name alone is used.
QString Booking::serviceLabel() const
{
    if (itemsSummary(items).isEmpty())
        return serviceName;
    std::optional<QString> variant;
    QStringList addons;
    for (const BookingItem &item : items) {
        // Only the first variant is named; later ones are passed over, while all add-ons are
        // collected in item order.
        if (item.kind == "variant"_L1 && !variant)
            variant = item.name;
        else if (item.kind == "addon"_L1)
            addons.append(item.name);
    }
    // Empty names are kept out of the list, so no separator is left standing beside a missing
    // part.
    QStringList head;
    if (!serviceName.isEmpty())
        head.append(serviceName);
    if (variant && !variant->isEmpty())
        head.append(*variant);
    QString out = head.join(u"・"_s);
    if (!addons.isEmpty())
        out += u"＋"_s + addons.join(u"、"_s);
    return out;
}

// Prefers the stored answer list, which carries its own labels. Only without one is the list built
// from the raw fields: first those the form knows, in form order and with the form's labels, then
// the remaining ones.
QList<BookingFieldAnswer> Booking::answers(const QList<BookingFormField> &formFields) const
{
    if (!fieldList.isEmpty())
        return fieldList;
    QList<BookingFieldAnswer> out;
    if (!fields.is_object() || fields.empty())
        return out;
    QSet<QString> known;
    for (const BookingFormField &f : formFields) {
        // Marked before the answer is looked up, so the second loop cannot list a form field again
        // under its bare key.
        known.insert(f.key);
        const std::string key = f.key.toStdString();
        if (!fields.contains(key))
            continue;
        const QString text = formValueText(fields.at(key));
        if (!text.isEmpty())
            out.append({f.key, f.label, text});
    }
    // What is left are answers whose key the given form does not have, for example after a field
    // was taken off it. They are still shown, with the key as label.
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (known.contains(key))
            continue;
        const QString text = formValueText(it.value());
        if (!text.isEmpty())
            out.append({key, key, text});
    }
    return out;
}

// ---- Catalogue -------------------------------------------------------------------------------

namespace {

// One row of a table that maps an enumerator to its wire text and its untranslated label. The
// three tables below are indexed by enumerator, so their rows must follow the enum's order.
template <typename Value>
struct VocabEntry {
    Value value;
    const char *wire;
    const char *label;
};

const VocabEntry<ResourceMode> kResourceModes[] = {
    {ResourceMode::none, "none", QT_TRANSLATE_NOOP("BookingModels", "直接預約服務")},
    {ResourceMode::autoAssign, "auto", QT_TRANSLATE_NOOP("BookingModels", "自動安排資源")},
    {ResourceMode::choose, "choose", QT_TRANSLATE_NOOP("BookingModels", "讓顧客選擇")},
};

// "auto" appears in this table and in the one above with different meanings, so a text has to be
// parsed with the table of its own enumeration.
const VocabEntry<ApprovalMode> kApprovalModes[] = {
    {ApprovalMode::byDefault, "default", QT_TRANSLATE_NOOP("BookingModels", "依全店設定")},
    {ApprovalMode::autoConfirm, "auto", QT_TRANSLATE_NOOP("BookingModels", "自動確認")},
    {ApprovalMode::manual, "manual", QT_TRANSLATE_NOOP("BookingModels", "人工確認")},
};

const VocabEntry<ResourceType> kResourceTypes[] = {
    {ResourceType::staff, "staff", QT_TRANSLATE_NOOP("BookingModels", "人員")},
    {ResourceType::room, "room", QT_TRANSLATE_NOOP("BookingModels", "包廂")},
    {ResourceType::seat, "seat", QT_TRANSLATE_NOOP("BookingModels", "座位")},
    {ResourceType::equipment, "equipment", QT_TRANSLATE_NOOP("BookingModels", "設備")},
    {ResourceType::other, "other", QT_TRANSLATE_NOOP("BookingModels", "其他")},
};

// Null and unknown texts give the caller's fallback: none for the resource mode, byDefault for the
// approval and other for the resource type. The array is taken by reference, so its length N is
// deduced and a new row is searched without further changes.
template <typename Value, size_t N>
Value parseVocab(const VocabEntry<Value> (&table)[N], const Json &value, Value fallback)
{
    if (value.is_null())
        return fallback;
    const QString text = lenientText(value);
    for (const auto &e : table)
        if (text == QLatin1StringView(e.wire))
            return e.value;
    return fallback;
}

} // namespace

QString wireText(ResourceMode mode) { return QString::fromLatin1(kResourceModes[int(mode)].wire); }
QString labelOf(ResourceMode mode) { return tr(kResourceModes[int(mode)].label); }
ResourceMode parseResourceMode(const Json &value) { return parseVocab(kResourceModes, value, ResourceMode::none); }

QString wireText(ApprovalMode mode) { return QString::fromLatin1(kApprovalModes[int(mode)].wire); }
QString labelOf(ApprovalMode mode) { return tr(kApprovalModes[int(mode)].label); }
ApprovalMode parseApprovalMode(const Json &value) { return parseVocab(kApprovalModes, value, ApprovalMode::byDefault); }

QString wireText(ResourceType type) { return QString::fromLatin1(kResourceTypes[int(type)].wire); }
QString labelOf(ResourceType type) { return tr(kResourceTypes[int(type)].label); }
ResourceType parseResourceType(const Json &value) { return parseVocab(kResourceTypes, value, ResourceType::other); }

// The counting word that goes with a number of such resources. The switch has no default branch,
// so a compiler that warns about unhandled enumerators can point here when a type is added; the
// last return covers values outside the enum.
QString measureWord(ResourceType type)
{
    switch (type) {
    case ResourceType::staff: return tr("位");
    case ResourceType::room: return tr("間");
    case ResourceType::seat: return tr("個");
    case ResourceType::equipment: return tr("台");
    case ResourceType::other: return tr("個");
    }
    return tr("個");
}

Service Service::fromJson(const Json &obj)
{
    Service s;
    s.id = readIntOrNull(member(obj, "id"));
    s.name = lenientText(member(obj, "name"));
    s.description = lenientText(member(obj, "description"));
    s.imageUrl = lenientText(member(obj, "image_url"));
    s.durationMin = readInt(member(obj, "duration_min"), 60);
    s.bufferBefore = readInt(member(obj, "buffer_before"));
    s.bufferAfter = readInt(member(obj, "buffer_after"));
    s.price = readInt(member(obj, "price"));
    s.priceNote = lenientText(member(obj, "price_note"));
    s.slotIntervalMin = readInt(member(obj, "slot_interval_min"), 30);
    s.resourceMode = parseResourceMode(member(obj, "resource_mode"));
    s.resourceIds = intList(member(obj, "resource_ids"));
    // Capacity and maximum quantity are at least 1, so a 0 or a negative number cannot produce a
    // service that nobody can book.
    s.capacity = std::max<qint64>(readInt(member(obj, "capacity"), 1), 1);
    s.maxQuantity = std::max<qint64>(readInt(member(obj, "max_quantity"), 1), 1);
    s.windowFrom = strOrNull(member(obj, "window_from"));
    s.windowTo = strOrNull(member(obj, "window_to"));
    // Unset stays unset here and is not turned into 0; toJson writes it back as null.
    s.minNoticeMinutes = readIntOrNull(member(obj, "min_notice_minutes"));
    s.maxDaysAhead = readIntOrNull(member(obj, "max_days_ahead"));
    s.approval = parseApprovalMode(member(obj, "approval"));
    s.askPhone = readBoolOrNull(member(obj, "ask_phone"));
    s.askNote = readBool(member(obj, "ask_note"));
    s.active = readBool(member(obj, "active"), true);
    s.sort = readInt(member(obj, "sort"));
    s.formFieldKeys = strListOrNull(member(obj, "form_field_keys"));
    s.variants = ServiceVariant::listFrom(member(obj, "variants"));
    s.addonIds = intList(member(obj, "addon_ids"));
    s.staffAdjust = StaffAdjust::mapFrom(member(obj, "staff_adjust"));
    // Remembers whether the source mentioned any of the three extras, even with null. toJson
    // writes them only then; otherwise a record read without them would go back with empty lists
    // that look like a deletion.
    s.extrasPresent = hasKey(obj, "variants") || hasKey(obj, "addon_ids") || hasKey(obj, "staff_adjust");
    return s;
}

// The id is not part of the result. A service booked directly, without resources, is written with
// empty resource ids and, if extras are present, empty staff adjustments, while the object itself
// keeps what it holds.
Json Service::toJson() const
{
    const bool direct = resourceMode == ResourceMode::none;
    Json m = Json::object();
    m["name"] = jstr(name);
    m["description"] = jstr(description);
    m["image_url"] = jstr(imageUrl);
    m["duration_min"] = durationMin;
    m["buffer_before"] = bufferBefore;
    m["buffer_after"] = bufferAfter;
    m["price"] = price;
    m["price_note"] = jstr(priceNote);
    m["slot_interval_min"] = slotIntervalMin;
    m["resource_mode"] = jstr(wireText(resourceMode));
    m["resource_ids"] = direct ? Json::array() : intArray(resourceIds);
    m["capacity"] = capacity;
    m["max_quantity"] = maxQuantity;
    m["window_from"] = orNull(windowFrom);
    m["window_to"] = orNull(windowTo);
    m["min_notice_minutes"] = orNull(minNoticeMinutes);
    m["max_days_ahead"] = orNull(maxDaysAhead);
    m["approval"] = jstr(wireText(approval));
    // Null, false and true are all different here; readBoolOrNull restores the same three states.
    m["ask_phone"] = askPhone ? Json(*askPhone) : Json();
    m["ask_note"] = askNote;
    m["active"] = active;
    m["sort"] = sort;
    // Null and [] must not be merged: null means all form fields, [] means none of them.
    if (formFieldKeys) {
        Json keys = Json::array();
        for (const QString &k : *formFieldKeys)
            keys.push_back(jstr(k));
        m["form_field_keys"] = std::move(keys);
    } else {
        m["form_field_keys"] = Json();
    }
    if (extrasPresent) {
        Json list = Json::array();
        for (const ServiceVariant &v : variants)
            list.push_back(v.toJson());
        m["variants"] = std::move(list);
        m["addon_ids"] = intArray(addonIds);
        m["staff_adjust"] = StaffAdjust::mapToJson(direct ? QMap<qint64, StaffAdjust>() : staffAdjust);
    }
    return m;
}

// Copies by writing to JSON and reading back, so the copy passes through the same limits and
// fallbacks as loaded data.
Service Service::copyWith(std::optional<bool> newActive, std::optional<qint64> newSort) const
{
    Json m = toJson();
    // toJson omits the id and empties the resource ids of a directly booked service, so both are
    // set again from this object before the copy is read.
    m["id"] = orNull(id);
    m["resource_ids"] = intArray(resourceIds);
    if (newSort)
        m["sort"] = *newSort;
    if (newActive)
        m["active"] = *newActive;
    return fromJson(m);
}

// All four extras are replaced, with no "keep" value, so a caller that changes one must pass the
// current state of the others. The remaining members are copied directly, not through JSON.
Service Service::copyWithExtras(const QList<qint64> &newAddonIds, const QMap<qint64, StaffAdjust> &newStaffAdjust,
                                bool newExtrasPresent, const QList<ServiceVariant> &newVariants) const
{
    Service s = *this;
    s.addonIds = newAddonIds;
    s.staffAdjust = newStaffAdjust;
    s.extrasPresent = newExtrasPresent;
    s.variants = newVariants;
    return s;
}

// With variants the range covers their prices alone and the service's own price plays no part:
// variants at 800, 1200 and 500 give 500 to 1200. Without variants both ends are the service's
// price.
std::pair<qint64, qint64> Service::priceRange() const
{
    if (variants.isEmpty())
        return {price, price};
    // Returns iterators, which may be dereferenced only because the empty list was dealt with
    // above.
    const auto [lo, hi] = std::minmax_element(variants.cbegin(), variants.cend(),
        [](const ServiceVariant &a, const ServiceVariant &b) { return a.price < b.price; });
    return {lo->price, hi->price};
}

// Works like priceRange, but on its own: the shortest variant need not be the cheapest one.
std::pair<qint64, qint64> Service::durationRange() const
{
    if (variants.isEmpty())
        return {durationMin, durationMin};
    const auto [lo, hi] = std::minmax_element(variants.cbegin(), variants.cend(),
        [](const ServiceVariant &a, const ServiceVariant &b) { return a.durationMin < b.durationMin; });
    return {lo->durationMin, hi->durationMin};
}

QList<BookingFormField> Service::formFieldsOf(const QList<BookingFormField> &fields) const
{
    if (!formFieldKeys)
        return fields;
    // The order comes from `fields`, not from the chosen keys, and a chosen key that no field has
    // is passed over.
    QList<BookingFormField> out;
    for (const BookingFormField &f : fields)
        if (formFieldKeys->contains(f.key))
            out.append(f);
    return out;
}

Resource Resource::fromJson(const Json &obj)
{
    Resource r;
    r.id = readIntOrNull(member(obj, "id"));
    r.name = lenientText(member(obj, "name"));
    r.type = parseResourceType(member(obj, "type"));
    r.description = lenientText(member(obj, "description"));
    r.capacity = std::max<qint64>(readInt(member(obj, "capacity"), 1), 1);
    r.color = lenientText(member(obj, "color"));
    r.active = readBool(member(obj, "active"), true);
    r.sort = readInt(member(obj, "sort"));
    r.lineUserIds = lenientText(member(obj, "line_user_ids"));
    r.staffMemberId = readIntOrNull(member(obj, "staff_member_id"));
    r.staffName = lenientText(member(obj, "staff_name"));
    r.staffLineName = lenientText(member(obj, "staff_line_name"));
    // True as soon as the key exists, even with null, so toJson can write "no staff linked"
    // without adding the key to records that never had it.
    r.staffFields = hasKey(obj, "staff_member_id");
    return r;
}

// Accepts only "#" and six hex digits of either case and returns them as opaque ARGB: "#FF8000"
// gives 0xFFFF8000. The short form "#F80", a missing "#" or any other character gives nullopt, so
// the caller can choose a colour of its own.
std::optional<quint32> Resource::colorValue() const
{
    if (color.size() != 7 || color.at(0) != u'#')
        return std::nullopt;
    quint32 rgb = 0;
    for (qsizetype i = 1; i < 7; ++i) {
        const char16_t c = color.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up by four bits: "1A" gives 1, then 1 × 16 + 10 = 26.
        rgb = rgb << 4 | quint32(digit);
    }
    return 0xFF000000u | rgb;
}

Json Resource::toJson() const
{
    Json m = Json::object();
    m["name"] = jstr(name);
    m["type"] = jstr(wireText(type));
    m["description"] = jstr(description);
    m["capacity"] = capacity;
    m["color"] = jstr(color);
    m["active"] = active;
    m["sort"] = sort;
    m["line_user_ids"] = jstr(lineUserIds);
    // A resource that is not of type staff is written with a null link, so saving it after a
    // change of type removes the link even if the object still holds an id. The staff names are
    // not written at all.
    if (staffFields)
        m["staff_member_id"] = type == ResourceType::staff ? orNull(staffMemberId) : Json();
    return m;
}

Resource Resource::copyWith(const Changes &c) const
{
    Resource r = *this;
    r.name = c.name.value_or(r.name);
    r.type = c.type.value_or(r.type);
    r.description = c.description.value_or(r.description);
    r.capacity = c.capacity.value_or(r.capacity);
    r.color = c.color.value_or(r.color);
    r.active = c.active.value_or(r.active);
    r.sort = c.sort.value_or(r.sort);
    r.lineUserIds = c.lineUserIds.value_or(r.lineUserIds);
    // The member is itself optional, so an absent change can only mean "keep"; removing the link
    // needs clearStaff.
    if (c.staffMemberId)
        r.staffMemberId = c.staffMemberId;
    r.staffName = c.staffName.value_or(r.staffName);
    r.staffFields = c.staffFields.value_or(r.staffFields);
    // Applied last, so it wins over a new link given in the same call. The names go with the id,
    // so none is left behind without a link.
    if (c.clearStaff) {
        r.staffMemberId.reset();
        r.staffName.clear();
        r.staffLineName.clear();
    }
    return r;
}

// ---- Closures, availability and customers ----------------------------------------------------

Closure Closure::fromJson(const Json &obj)
{
    Closure c;
    c.id = readIntOrNull(member(obj, "id"));
    c.date = lenientText(member(obj, "date"));
    // A blank time becomes absent, and a closure that lacks either time is treated as lasting the
    // whole day by timeLabel.
    c.start = strOrNull(member(obj, "start"));
    c.end = strOrNull(member(obj, "end"));
    c.resourceId = readIntOrNull(member(obj, "resource_id"));
    c.note = lenientText(member(obj, "note"));
    return c;
}

Json Closure::toJson() const
{
    Json m = Json::object();
    m["date"] = jstr(date);
    // The times are written as a pair or not at all, which matches timeLabel: one time alone does
    // not describe a span.
    if (start && end) {
        m["start"] = jstr(*start);
        m["end"] = jstr(*end);
    }
    m["resource_id"] = orNull(resourceId);
    m["note"] = jstr(note);
    return m;
}

QString Closure::timeLabel() const
{
    // Joined by an en dash, as in "12:00–13:00".
    if (start && end)
        return *start + QChar(0x2013) + *end;
    return tr("整天");
}

AvailabilitySlot AvailabilitySlot::fromJson(const Json &obj)
{
    AvailabilitySlot s;
    s.time = lenientText(member(obj, "time"));
    s.resourceIds = intList(member(obj, "resource_ids"));
    // Without a number the slot counts as having one place left, so a listed slot is not shown as
    // full.
    s.remaining = readInt(member(obj, "remaining"), 1);
    return s;
}

Json AvailabilitySlot::toJson() const
{
    Json m = Json::object();
    m["time"] = jstr(time);
    m["resource_ids"] = intArray(resourceIds);
    m["remaining"] = remaining;
    return m;
}

// Text that parseHm cannot read counts as 0.
int AvailabilitySlot::minutes() const { return parseHm(time).value_or(0); }

AvailabilityDay AvailabilityDay::fromJson(const Json &obj)
{
    AvailabilityDay d;
    // An unreadable date leaves the day at its initial value, while the count is still read.
    if (const auto day = parseYmd(lenientText(member(obj, "date"))))
        d.day = *day;
    d.count = readInt(member(obj, "count"));
    return d;
}

CustomerLite CustomerLite::fromJson(const Json &obj)
{
    CustomerLite c;
    c.id = readInt(member(obj, "id"));
    c.name = lenientText(member(obj, "name"));
    c.displayName = lenientText(member(obj, "display_name"));
    c.phone = lenientText(member(obj, "phone"));
    c.email = lenientText(member(obj, "email"));
    c.birthday = lenientText(member(obj, "birthday"));
    c.lineUserId = strOrNull(member(obj, "line_user_id"));
    c.visitCount = std::max<qint64>(0, readInt(member(obj, "visit_count"))); // counts are never below zero
    c.noShowCount = std::max<qint64>(0, readInt(member(obj, "no_show_count")));
    c.blocked = readBool(member(obj, "blocked"));
    c.fields = jsonObject(member(obj, "fields"));
    return c;
}

// Falls back from the name to the display name and then to the number, for example "顧客 #12", so
// the label is never empty.
QString CustomerLite::label() const
{
    if (!name.isEmpty())
        return name;
    if (!displayName.isEmpty())
        return displayName;
    return tr("顧客 #") + QString::number(id);
}

// Gathers what is already known about the customer as starting values, keyed by form field. A key
// is present only if there is something to fill in, so a missing key means the field starts empty.
Json CustomerLite::prefillFor(const QList<BookingFormField> &formFields) const
{
    // Tests the shape alone, four, two and two digits with hyphens, and not whether the day exists
    // in the calendar. A birthday stored in another form is left out of the result.
    static const QRegularExpression isoDate(QRegularExpression::anchoredPattern(u"[0-9]{4}-[0-9]{2}-[0-9]{2}"_s));
    Json out = Json::object();
    for (const BookingFormField &f : formFields) {
        Json value;
        switch (f.saveToCustomer) {
        case SaveToCustomer::email:
            value = jstr(email);
            break;
        case SaveToCustomer::birthday:
            if (isoDate.match(birthday).hasMatch())
                value = jstr(birthday);
            break;
        case SaveToCustomer::field:
            // The customer's own field is looked up under the form field's key and passed on with
            // its JSON type, so a list or a number is not turned into text.
            value = member(fields, f.key.toStdString().c_str());
            break;
        // Neither has a single stored value to start from, so the value stays null and is skipped
        // below.
        case SaveToCustomer::none:
        case SaveToCustomer::note:
            break;
        }
        if (value.is_null() || (value.is_string() && value.get_ref<const std::string &>().empty()))
            continue;
        out[f.key.toStdString()] = std::move(value);
    }
    return out;
}

// The largest total quantity in use at one moment, found by walking through starts and ends in
// time order. With 10:00–11:00 for 2, 10:30–11:30 for 3 and 11:00–12:00 for 4 the total goes 2, 5,
// 3, 7, 4, 0, so the peak is 7.
qint64 peakConcurrentQuantity(const QList<Booking> &bookings)
{
    // A start adds the booking's quantity at its instant in milliseconds, and an end takes it off
    // again.
    struct Event {
        qint64 at;
        qint64 delta;
    };
    QList<Event> events;
    for (const Booking &b : bookings) {
        // A booking that ends before it starts occupies no time (it overlaps nothing), rather than
        // taking its quantity off the bookings around it.
        if (!BookingStatus::isOccupying(b.status) || b.endAt < b.startAt)
            continue;
        events.append({b.startAt.toMSecsSinceEpoch(), b.quantity});
        events.append({b.endAt.toMSecsSinceEpoch(), -b.quantity});
    }
    std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
        // At the same instant the negative changes come first, so a booking that ends at 11:00
        // does not overlap one that starts then; the other way round the example above would reach
        // 9. A booking of zero length is taken off and added back at one instant, so it does not
        // raise the peak.
        return a.at != b.at ? a.at < b.at : a.delta < b.delta;
    });
    qint64 running = 0;
    // Starts at 0, which is also the result when no booking occupies any time.
    qint64 peak = 0;
    for (const Event &e : events) {
        running = saturatingAdd(running, e.delta);
        peak = std::max(peak, running);
    }
    return peak;
}

} // namespace tovalia
