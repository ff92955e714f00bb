/*
 * Fills the editable values from the server's settings and builds a comparable model back out of
 * them. apply() has to come first: until it has run there is no baseline and diff() is an empty
 * object. The auto-close hours travel beside the model, read from the raw document and compared
 * with a remembered number. A save sends diff(), and its outcome goes to applySaved(), which
 * starts again from the new document and lays later edits over it.
 */
#include "models/settings/store_settings_edit.h"

#include "core/record_readers.h"
#include "models/line_user_ids.h"
#include "models/settings_document.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// The stored "inbox"."auto_close_hours" when it is a number in range (its whole part).
int autoCloseOf(const Json &raw)
{
    const Json &value = member(member(raw, "inbox"), "auto_close_hours");
    if (value.is_number_integer()) {
        // Unsigned numbers are read as unsigned, because one above the int64 range would wrap if
        // read as signed. 24 gives 24, while 3000000000 is over the int limit of 2147483647 and
        // gives the default, 12.
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            return v <= std::uint64_t(std::numeric_limits<int>::max()) ? int(v) : StoreSettingsEdit::kDefaultAutoCloseHours;
        }
        const auto v = value.get<std::int64_t>();
        return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()
                   ? int(v)
                   : StoreSettingsEdit::kDefaultAutoCloseHours;
    }
    if (value.is_number_float()) {
        // The fraction is cut before the range test, so 12.9 gives 12. Infinity and numbers beyond
        // int have to be caught before the cast, which is undefined for them.
        const double v = std::trunc(value.get<double>());
        return std::isfinite(v) && v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()
                   ? int(v)
                   : StoreSettingsEdit::kDefaultAutoCloseHours;
    }
    return StoreSettingsEdit::kDefaultAutoCloseHours;
}

// `into`'s member put back from `now` wherever `now` differs from `sent`.
template <typename T> void keepChanged(T &into, const T &now, const T &sent)
{
    // A value still equal to `sent` was not edited during the save, so `into` keeps what the new
    // document gave it.
    if (!(now == sent))
        into = now;
}

} // namespace

void StoreSettingsEdit::apply(const StoreSettings &s)
{
    // Set before current() runs below, which reads m_settings for the keyword list and the raw
    // document.
    m_settings = s;
    StoreEditValues v;
    v.name = s.shop.name;
    v.phone = s.shop.phone;
    v.address = s.shop.address;
    v.mapUrl = s.shop.mapUrl;
    v.visibility = s.shop.visible;
    v.greeting = s.autoReply.greeting;
    v.handoffMessage = s.autoReply.handoffMessage;
    v.fallbackMessage = s.autoReply.fallbackMessage;
    v.autoReplyEnabled = s.autoReply.enabled;
    v.keywords = s.autoReply.skipKeywords.value_or(QStringList());
    v.handoffUserIds = lineIdsForEditing(s.notify.handoffUserIds);
    v.bookingUserIds = lineIdsForEditing(s.notify.bookingUserIds);
    v.notifyResource = s.notify.notifyResource;
    v.aiAlert = s.notify.aiAlert;
    v.autoCloseHours = autoCloseOf(s.raw);
    // Remembered as read, fallback included, so a stored value that could not be used and became
    // 12 does not count as a change.
    m_savedAutoClose = v.autoCloseHours;
    m_values = std::move(v);
    m_keywordError.reset();
    // Taken from the values as filled in, so that what the editor normalises never counts as a
    // change by itself.
    m_baseline = current();
}

// Trimming happens here and not in m_values, so the text in the inputs stays as typed. The
// baseline is built here too, so "Shop " against a saved "Shop" is no change.
StoreSettings StoreSettingsEdit::current() const
{
    StoreSettings s;
    s.shop.name = m_values.name.trimmed();
    s.shop.phone = m_values.phone.trimmed();
    s.shop.address = m_values.address.trimmed();
    s.shop.mapUrl = m_values.mapUrl.trimmed();
    s.shop.visible = m_values.visibility;
    s.autoReply.enabled = m_values.autoReplyEnabled;
    s.autoReply.greeting = m_values.greeting.trimmed();
    s.autoReply.handoffMessage = m_values.handoffMessage.trimmed();
    s.autoReply.fallbackMessage = m_values.fallbackMessage.trimmed();
    // Without a stored list the field stays unset here and in the baseline alike, so keywords
    // typed for such a document never reach the body.
    if (m_settings && m_settings->autoReply.skipKeywords)
        s.autoReply.skipKeywords = m_values.keywords;
    s.notify.handoffUserIds = m_values.handoffUserIds;
    s.notify.bookingUserIds = m_values.bookingUserIds;
    s.notify.notifyResource = m_values.notifyResource;
    s.notify.aiAlert = m_values.aiAlert;
    // The baseline holds this same raw document, so new hours do not show in it and diff() has to
    // compare the number itself.
    s.raw = m_settings ? m_settings->raw : Json::object();
    return s;
}

Json StoreSettingsEdit::diff() const
{
    if (!m_baseline)
        return Json::object();
    Json body = current().diff(*m_baseline);
    if (inboxSupported() && m_values.autoCloseHours != m_savedAutoClose) {
        // A copy of the whole stored object, so that its other members go out with the new hours
        // and m_settings stays as the server gave it. With 12 saved and 24 chosen, just
        // "auto_close_hours" differs.
        Json inbox = member(m_settings->raw, "inbox");
        inbox["auto_close_hours"] = m_values.autoCloseHours;
        body["inbox"] = std::move(inbox);
    }
    return body;
}

bool StoreSettingsEdit::valid() const
{
    // An empty optional from a check means no problem. The link and the two recipient lists are
    // what is checked; the other fields cannot make this false.
    return !mapUrlError(m_values.mapUrl) && !LineUserIds::validate(m_values.handoffUserIds, kMaxLineIds) &&
           !LineUserIds::validate(m_values.bookingUserIds, kMaxLineIds);
}

bool StoreSettingsEdit::inboxSupported() const { return m_settings && m_settings->supportsAutoClose(); }

bool StoreSettingsEdit::visibleSupported() const { return m_settings && m_settings->supportsShopVisibility(); }

void StoreSettingsEdit::applySaved(const Json &replyDocument, const Json &body, const StoreEditValues &sent)
{
    // Copied before apply() below replaces m_values. For a name sent as "A" and since typed on to
    // "AB", the new baseline holds "A" and "AB" is put back over it, so the editor is dirty again.
    const StoreEditValues now = m_values;
    Json document;
    if (replyDocument.is_object()) {
        document = replyDocument;
    } else {
        // The last document with what was sent, never with what was typed since.
        const Json known = m_settings ? m_settings->toJson() : Json::object();
        document = SettingsDocument::merged(known, body);
    }
    apply(StoreSettings::fromJson(document));
    StoreEditValues &v = m_values;
    keepChanged(v.name, now.name, sent.name);
    keepChanged(v.phone, now.phone, sent.phone);
    keepChanged(v.address, now.address, sent.address);
    keepChanged(v.mapUrl, now.mapUrl, sent.mapUrl);
    keepChanged(v.greeting, now.greeting, sent.greeting);
    keepChanged(v.handoffMessage, now.handoffMessage, sent.handoffMessage);
    keepChanged(v.fallbackMessage, now.fallbackMessage, sent.fallbackMessage);
    keepChanged(v.handoffUserIds, now.handoffUserIds, sent.handoffUserIds);
    keepChanged(v.bookingUserIds, now.bookingUserIds, sent.bookingUserIds);
    keepChanged(v.autoReplyEnabled, now.autoReplyEnabled, sent.autoReplyEnabled);
    keepChanged(v.keywords, now.keywords, sent.keywords);
    keepChanged(v.notifyResource, now.notifyResource, sent.notifyResource);
    keepChanged(v.aiAlert, now.aiAlert, sent.aiAlert);
    keepChanged(v.autoCloseHours, now.autoCloseHours, sent.autoCloseHours);
    // Visibility is compared switch by switch, so flipping one during the save does not carry the
    // old state of the others over the new document.
    keepChanged(v.visibility.name, now.visibility.name, sent.visibility.name);
    keepChanged(v.visibility.phone, now.visibility.phone, sent.visibility.phone);
    keepChanged(v.visibility.address, now.visibility.address, sent.visibility.address);
    keepChanged(v.visibility.mapUrl, now.visibility.mapUrl, sent.visibility.mapUrl);
    keepChanged(v.visibility.hours, now.visibility.hours, sent.visibility.hours);
}

std::optional<QString> StoreSettingsEdit::mapUrlError(const QString &text)
{
    const QString t = text.trimmed();
    // An empty link passes, since the link is optional. The prefixes are matched in lower case,
    // and nothing after them is looked at.
    if (t.isEmpty() || t.startsWith(u"https://"_s) || t.startsWith(u"http://"_s))
        return std::nullopt;
    return QStringLiteral("請輸入完整網址（以 https:// 開頭）");
}

bool StoreSettingsEdit::mapUrlErrorShown(const QString &text, bool showErrors)
{
    return mapUrlError(text) && (showErrors || text.trimmed().toUcs4().size() > 8);
}

bool isShopPhoneCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'(' || c == u')' || c == u' ' || c == u'#';
}

QString shopPhoneCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Characters are dropped one at a time and the rest keeps its order: "02-1234 ext.9" becomes
    // "02-1234 9". Full-width digits are dropped too, since the test covers ASCII digits.
    for (QChar c : text)
        if (isShopPhoneCharacter(c))
            out.append(c);
    return out;
}

} // namespace tovalia
