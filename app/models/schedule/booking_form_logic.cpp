/*
 * Turns booking form questions into the texts, lists and comparisons that an editor and a LINE
 * conversation preview need, working only from the values passed in. Two question lists are
 * compared through one serialised text, so what toJson writes decides what counts as a change.
 * takesOptions is the shared test behind the placeholder rule, the details line, the question
 * wording and the quick replies. A change to which types take options therefore shows in all of
 * these at once.
 */
#include "models/schedule/booking_form_logic.h"

#include "core/json.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingForm", text); }

// Names the accepted types one by one, while takesPlaceholder names the refused ones. A new type
// is therefore open for a placeholder by default, but lineQuestionText leaves that placeholder out
// until the type is listed here.
bool asksForInput(FormFieldType type)
{
    return type == FormFieldType::text || type == FormFieldType::textarea || type == FormFieldType::number
           || type == FormFieldType::email;
}

} // namespace

// A property that toJson leaves out cannot make two lists differ, so a new question property has
// to be written there before bookingFormDiffers notices a change to it.
QString bookingFormSignature(const QList<BookingFormField> &fields)
{
    // Starts as an array so that an empty question list is written as an empty array and not as
    // null.
    Json list = Json::array();
    for (const BookingFormField &f : fields)
        list.push_back(f.toJson());
    return QString::fromUtf8(dumpJson(list));
}

bool bookingFormDiffers(const QList<BookingFormField> &draft, const QList<BookingFormField> &base)
{
    return bookingFormSignature(draft) != bookingFormSignature(base);
}

bool takesOptions(FormFieldType type) { return type == FormFieldType::select || type == FormFieldType::multiselect; }

bool takesPlaceholder(FormFieldType type)
{
    return !takesOptions(type) && type != FormFieldType::date;
}

OptionsAdded addOptions(const QStringList &options, const QString &input)
{
    // Static, so the pattern is built once and shared by later calls. A "\r\n" line end splits
    // twice, and the empty piece between the two characters is dropped below.
    static const QRegularExpression separators(u"[\\r\\n,，、]"_s);
    OptionsAdded out;
    out.options = options;
    QStringList pieces;
    for (const QString &piece : input.split(separators)) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty())
            pieces.append(trimmed);
    }
    if (pieces.isEmpty())
        return out;
    // Set before the loop, so input that holds only options already in the list still counts as
    // used, while input of blanks and separators has returned above with false.
    out.consumed = true;
    for (const QString &piece : pieces) {
        // Tested before each piece, because the list grows inside the loop. With 19 options held
        // and the new pieces A, B and C, A becomes the 20th, B sets full and ends the loop, and C
        // is not looked at.
        if (out.options.size() >= bookingform::kMaxOptions) {
            out.full = true;
            break;
        }
        // Looks in the growing result and not in the original list, so a piece typed twice in one
        // input is also added once. The match is exact, upper and lower case included.
        if (!out.options.contains(piece))
            out.options.append(piece);
    }
    return out;
}

// Upper-case letters are dropped, not lowered: "Birth Date_1" becomes "irthate_1". The length is
// not cut to kMaxKey here.
QString keyCharactersOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')
            out.append(c);
    return out;
}

// Counts first and collects in a second pass over the list, since a QHash has no dependable order.
// The keys a, b, a, b, c give a, b, in order of first appearance. Empty keys are counted like
// others, so two questions without a key yield one empty string.
QStringList repeatedKeys(const QList<BookingFormField> &fields)
{
    QHash<QString, int> counts;
    for (const BookingFormField &f : fields)
        ++counts[f.key];
    QStringList out;
    for (const BookingFormField &f : fields)
        if (counts.value(f.key) > 1 && !out.contains(f.key))
            out.append(f.key);
    return out;
}

QString saveToCustomerChoiceText(SaveToCustomer target, const QString &label)
{
    switch (target) {
    case SaveToCustomer::none:
        return tr("不存（只記在這筆預約）");
    case SaveToCustomer::field: {
        const QString trimmed = label.trimmed();
        return tr("顧客自訂欄位「%1」").arg(trimmed.isEmpty() ? tr("問題名稱") : trimmed);
    }
    // A destination added later lands here and shows its labelOf text, whereas saveToCustomerPill
    // has no default and needs a case of its own to show anything.
    default:
        return labelOf(target);
    }
}

QString saveToCustomerPill(SaveToCustomer target)
{
    switch (target) {
    case SaveToCustomer::email:
        return tr("存到顧客 Email");
    case SaveToCustomer::birthday:
        return tr("存到顧客生日");
    case SaveToCustomer::note:
        return tr("存到顧客備註");
    case SaveToCustomer::field:
        return tr("存到顧客資料");
    case SaveToCustomer::none:
        break;
    }
    return {};
}

QString formFieldDetails(const BookingFormField &field)
{
    QStringList parts{labelOf(field.type)};
    // Options still held by a question of another type are not counted in the line.
    if (takesOptions(field.type))
        parts.append(tr("%1 個選項").arg(field.options.size()));
    parts.append(field.key);
    return parts.join(u"・"_s);
}

QString previewServiceLabel(const Service &service)
{
    // Having no list and having an empty list mean different things: the first gives the bare
    // name, the second "（不詢問）". This test also has to come first because the next ones dereference
    // formFieldKeys.
    if (!service.formFieldKeys)
        return service.name;
    if (service.formFieldKeys->isEmpty())
        return service.name + tr("（不詢問）");
    return service.name + tr("（自選 %1 項）").arg(service.formFieldKeys->size());
}

// Builds up to three lines in a fixed order: the request, the help, the example. A required number
// question labelled "人數" with placeholder "2" and no help gives "請輸入人數" and, below it, "例如：2".
QString lineQuestionText(const BookingFormField &field)
{
    const bool choose = takesOptions(field.type) || field.type == FormFieldType::date;
    QString first = (choose ? tr("請選擇") : tr("請輸入")) + field.label;
    if (field.type == FormFieldType::multiselect)
        first += tr("（可複選，選完按「完成」）");
    if (!field.required)
        first += tr("（選填）");
    QStringList lines{first};
    if (!field.help.isEmpty())
        lines.append(field.help);
    // A placeholder that already begins with "例如" is used as it stands, so the prefix is not
    // doubled. A placeholder left on a question whose type is not typed in is not shown.
    if (asksForInput(field.type) && !field.placeholder.isEmpty())
        lines.append(field.placeholder.startsWith(u"例如"_s) ? field.placeholder : tr("例如：") + field.placeholder);
    return lines.join(u'\n');
}

// The order is options, "…" when some were cut, then "完成" or the date button, then "略過". An
// optional multiselect question with 8 options gives 9 entries: 6 options, "…", "完成" and "略過".
QStringList lineQuickReplies(const BookingFormField &field)
{
    QStringList out;
    if (takesOptions(field.type)) {
        out = field.options.mid(0, bookingform::kQuickReplyOptions);
        if (field.options.size() > bookingform::kQuickReplyOptions)
            out.append(u"…"_s);
    }
    if (field.type == FormFieldType::multiselect)
        out.append(tr("完成"));
    if (field.type == FormFieldType::date)
        out.append(tr("📅 選擇日期"));
    if (!field.required)
        out.append(tr("略過"));
    return out;
}

// The empty checks come before first(), which must not be called on an empty list. A multiselect
// answer joins the first two options, or shows the only one when there is just one. The switch has
// no default, so the compiler can warn about a type without a sample.
QString sampleAnswer(const BookingFormField &field)
{
    switch (field.type) {
    case FormFieldType::text:
    case FormFieldType::textarea:
        return field.placeholder.isEmpty() ? tr("（顧客輸入的文字）") : field.placeholder;
    case FormFieldType::number:
        return u"2"_s;
    case FormFieldType::select:
        return field.options.isEmpty() ? tr("（選項）") : field.options.first();
    case FormFieldType::multiselect:
        return field.options.isEmpty() ? tr("（選項）") : field.options.mid(0, 2).join(u"、"_s);
    case FormFieldType::date:
        return u"1990/05/12"_s;
    case FormFieldType::email:
        return u"mei.chen@example.com"_s;
    }
    return {};
}

QString sampleCustomerName() { return tr("陳小美"); }

QString sampleCustomerPhone() { return u"0912345678"_s; }

} // namespace tovalia
