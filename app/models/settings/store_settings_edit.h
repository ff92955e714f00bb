// The edit state of the store settings editor: the last server state, the values being edited,
// the body a save sends, the field checks, and how a save's outcome becomes the new server state
// without losing what the user typed while it was on its way.
#pragma once

#include "models/settings/settings_models.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

// Every value the editor's inputs, switches and lists hold.
struct StoreEditValues {
    QString name;
    QString phone;
    QString address;
    QString mapUrl;
    QString greeting;
    QString handoffMessage;
    QString fallbackMessage;
    QString handoffUserIds;  // one id per line, as edited
    QString bookingUserIds;
    bool autoReplyEnabled = true;
    QStringList keywords;
    ShopVisibility visibility;
    bool notifyResource = true;
    bool aiAlert = true;
    int autoCloseHours = 12;

    bool operator==(const StoreEditValues &) const = default;
};

class StoreSettingsEdit {
public:
    // The auto-close of waiting conversations when the document stores none.
    static constexpr int kDefaultAutoCloseHours = 12;
    // The most ids each recipient list may hold.
    static constexpr int kMaxLineIds = 20;

    const std::optional<StoreSettings> &settings() const { return m_settings; }
    StoreEditValues &values() { return m_values; }
    const StoreEditValues &values() const { return m_values; }
    int savedAutoCloseHours() const { return m_savedAutoClose; }
    // The message under the keyword input; none after every apply.
    const std::optional<QString> &keywordError() const { return m_keywordError; }
    void setKeywordError(std::optional<QString> error) { m_keywordError = std::move(error); }

    // Takes `s` as the server state: every value from it, the comparison base from the values.
    void apply(const StoreSettings &s);
    // The values as a model of the document (texts trimmed; the keyword list only where the
    // service keeps one).
    StoreSettings current() const;
    // The PUT body: the sections that differ from the server state, and "inbox" (the stored
    // object with the new "auto_close_hours") when the service has one and the hours changed.
    Json diff() const;
    bool dirty() const { return !diff().empty(); }
    // Every field passes its check, shown or not.
    bool valid() const;

    // The service keeps "inbox" as an object (the auto-close).
    bool inboxSupported() const;
    // The service keeps per-field visibility ("shop"."visible" is an object).
    bool visibleSupported() const;

    // The new server state after a save of `body`, begun with the values `sent`: the reply's
    // document when it is an object, else the last document with the body merged in. Every value
    // the user changed since the save began is then put back over it, so that those changes stay
    // shown and unsaved.
    void applySaved(const Json &replyDocument, const Json &body, const StoreEditValues &sent);

    // "請輸入完整網址（以 https:// 開頭）" for a link with something in it that begins with
    // neither "https://" nor "http://".
    static std::optional<QString> mapUrlError(const QString &text);
    // Whether the link's error shows: with every error shown, or past 8 characters.
    static bool mapUrlErrorShown(const QString &text, bool showErrors);

private:
    std::optional<StoreSettings> m_settings;
    std::optional<StoreSettings> m_baseline;
    StoreEditValues m_values;
    int m_savedAutoClose = kDefaultAutoCloseHours;
    std::optional<QString> m_keywordError;
};

// The characters a phone number may hold: 0–9, "+", "-", "(", ")", space and "#".
bool isShopPhoneCharacter(QChar c);
// `text` without any other character.
QString shopPhoneCharacters(const QString &text);

} // namespace tovalia
