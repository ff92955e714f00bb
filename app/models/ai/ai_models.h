// The AI share's records as the cloud service sends them: knowledge documents and their list,
// the upload file types, unanswered questions, the shop's outside-provider keys, model ids with
// and without a provider prefix, the usage reply, the recommended Cloudflare models, an outside
// provider's model and a model test's outcome. Readers are lenient; the few members whose wrong
// type makes a reply unreadable throw RecordFormatError (core/workspace_models.h).
#pragma once

#include "core/json.h"

#include <QDate>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tovalia {

// The five member readers of the AI records. Each takes the member's value (null when missing).
// Text: a string as it is, any other non-null value as its JSON text; `d` for null.
QString aiText(const Json &v, const QString &d = {});
// Integer: a number rounded half away from zero, or a text holding an integer literal; else `d`.
qint64 aiInt(const Json &v, qint64 d = 0);
// Optional integer: a number truncated toward zero, or a text holding an integer literal.
std::optional<qint64> aiOptInt(const Json &v);
// Real: a number, or a text holding a finite number; else 0.
double aiReal(const Json &v);
// Flag: a boolean, or a number (true unless 0); else `d`. Texts are never flags.
bool aiFlag(const Json &v, bool d = false);

// One knowledge-base document.
struct KbDoc {
    // The most characters one document can hold; a count beyond it (or below 0) is unreadable.
    // Far above a document a shop writes or uploads, and small enough that no list of documents
    // can add its counts up beyond 64 bits.
    static constexpr qint64 kMaxChars = 1'000'000'000;

    qint64 id = 0;
    QString title;
    QString source = QStringLiteral("text"); // "file" or "text"
    QString fileName;
    QString mime;
    qint64 chars = 0; // 0 … kMaxChars
    QString status = QStringLiteral("active"); // "active" or "disabled"
    QString excerpt;
    std::optional<QString> content;
    std::optional<qint64> createdAt;
    std::optional<qint64> updatedAt;

    bool isFile() const { return source == QLatin1String("file"); }
    bool active() const { return status != QLatin1String("disabled"); }
    // The lower-cased text after the last "." of the file name; empty without one or after a final ".".
    QString fileExt() const;
    KbDoc copyWith(const QString &newStatus, std::optional<QString> newTitle = std::nullopt,
                   std::optional<QString> newContent = std::nullopt) const;

    static KbDoc fromJson(const Json &obj);
    // The reply's "doc" (or, when that is missing or null, "item") when it is an object.
    static std::optional<KbDoc> fromResponse(const Json &reply);
};

// The reply of GET "/v1/kb".
struct KbList {
    QList<KbDoc> items;
    qint64 totalChars = 0;

    // Throws RecordFormatError when "items" is neither a list nor missing.
    static KbList fromJson(const Json &reply);
};

// The characters of the active documents.
qint64 kbActiveChars(const QList<KbDoc> &docs);

// The file types the knowledge base takes for upload.
struct KbFileType {
    struct Row {
        QString ext;
        QString mime;
        QString label;
    };
    // The nine accepted types, in order.
    static const QList<Row> &table();

    static QString extOf(const QString &fileName);
    static bool supported(const QString &fileName);
    static QString label(const QString &ext);
    // None when the file is supported, else why it is refused.
    static std::optional<QString> unsupportedReason(const QString &fileName);
    static std::optional<QString> mimeTypes(const QString &ext);
};

// One unanswered question.
struct AiMiss {
    qint64 id = 0;
    QString question;
    QString reply;
    QString reason = QStringLiteral("handoff");
    std::optional<QString> lineUserId;
    std::optional<qint64> conversationId;
    qint64 count = 1;
    QString status = QStringLiteral("open");
    QString answer;
    std::optional<qint64> createdAt;
    std::optional<qint64> lastAt;
    std::optional<qint64> updatedAt;

    // The three statuses in the stores' order.
    static const QStringList &statuses();

    AiMiss copyWith(const QString &newStatus, std::optional<QString> newAnswer = std::nullopt) const;
    static QString reasonLabel(const QString &reason);

    static AiMiss fromJson(const Json &obj);
    // The first of "miss" and "item" that is an object.
    static std::optional<AiMiss> fromResponse(const Json &reply);
};

// The state of the shop's key for one outside provider (the key itself never comes back).
struct AiProviderKey {
    bool configured = false;
    QString last4;
    std::optional<qint64> updatedAt;

    static AiProviderKey notConfigured() { return {}; }
    static AiProviderKey configuredWithoutDetails() { return {true, {}, std::nullopt}; }

    static AiProviderKey fromJson(const Json &obj);
    bool operator==(const AiProviderKey &o) const = default;
};

// Keys by provider id, in a fixed order.
class AiProviderKeys {
public:
    std::optional<AiProviderKey> value(const QString &provider) const;
    // A copy with the provider's entry set (appended when new).
    AiProviderKeys with(const QString &provider, const AiProviderKey &key) const;
    const QList<std::pair<QString, AiProviderKey>> &entries() const { return m_entries; }

    // Exactly "openai" and "gemini", in that order, each read when it is an object, else not configured.
    static AiProviderKeys mapFromJson(const Json &value);

private:
    QList<std::pair<QString, AiProviderKey>> m_entries;
};

// Provider and model ids: "workers_ai" (the default), and the outside providers "openai" and
// "gemini" whose models are written with their id and ":" in front.
struct AiProvider {
    static inline const QString workersAi = QStringLiteral("workers_ai");
    static inline const QString openai = QStringLiteral("openai");
    static inline const QString gemini = QStringLiteral("gemini");

    static QString of(const QString &modelId);
    static QString idOf(const QString &modelId);
    static bool isExternal(const QString &provider);
    static QString compose(const QString &provider, const QString &model);
    static QString label(const QString &provider);
    static QString displayModel(const QString &modelId);
    static QString chainLabel(const QString &modelId);
    // Models of the cheap and quick kind.
    static bool isLight(const QString &model);
    // A reply's error as one sentence ("" for none or ""); the short form inside an attempt list.
    static QString errorLabel(const std::optional<QString> &code);
    static QString attemptErrorLabel(const QString &code);
};

// One day of the usage history (a UTC day).
struct UsageDay {
    QString date;
    double neurons = 0;
    qint64 calls = 0;

    static UsageDay fromJson(const Json &obj);
};

// Today's use of an outside provider.
struct AiExternalUsage {
    std::optional<QString> provider; // "openai" or "gemini"
    std::optional<QString> model;
    qint64 limitTokens = 0; // 0: no limit
    double percent = 0;
    bool degraded = false;
    qint64 calls = 0;
    qint64 inTokens = 0;
    qint64 outTokens = 0;
    qint64 errors = 0;
    qint64 fallbacks = 0;
    std::optional<double> costUsd;

    // Throws RecordFormatError for a "history" that is not a list.
    static AiExternalUsage fromJson(const Json &obj);
};

// The reply of GET "/v1/usage".
struct AiUsage {
    QString dateUtc;
    double usedNeurons = 0;
    double limit = 0;
    double percent = 0;
    bool degraded = false;
    std::optional<qint64> resetAt;
    QList<UsageDay> history;
    std::optional<AiExternalUsage> external;

    // The daily limit less the Neurons used, not below 0.
    double remaining() const;
    // Fourteen days up to the reply's date (else `todayUtc`), oldest first, gaps as empty days.
    QList<UsageDay> filledHistory(const QDate &todayUtc) const;

    // Throws RecordFormatError for a "history" that is not a list, here or in "external".
    static AiUsage fromJson(const Json &reply);
};

// One recommended Cloudflare model.
struct AiModelOption {
    QString id;
    QString title;
    QString note;
    QString shortName;
    QString tagline;
    QString speedText;
    int speed = 0;
    std::optional<int> dailyReplies;
    int accuracy = 0;
    bool recommended = false;
    bool thinking = false;

    QString displayName() const { return shortName.isEmpty() ? title : shortName; }

    // The six options, in order.
    static const QList<AiModelOption> &all();
    static std::optional<AiModelOption> byId(const QString &id);
    // The part after the last "/".
    static QString shortId(const QString &id);
};

// The outcome of one model test.
struct AiModelTestResult {
    QString model;
    bool ok = false;
    qint64 ms = 0;
    QString reply;
    QString error;

    // "1.2 秒": the time in seconds with one decimal.
    QString seconds() const;
};

// One model of an outside provider's list.
struct AiExtModel {
    QString id;
    QString label;

    static AiExtModel fromJson(const Json &obj);
    // Only the object elements of a list, those with an empty id dropped; anything else gives none.
    static QList<AiExtModel> listFromJson(const Json &value);
    bool operator==(const AiExtModel &o) const = default;
};

// The changes a copy of an AiSettings takes; a member left empty keeps the field.
struct AiSettingsChanges {
    std::optional<bool> enabled{};
    std::optional<QString> model{};
    std::optional<qint64> dailyNeuronLimit{};
    std::optional<qint64> alertPercent{};
    std::optional<qint64> kbContextChars{};
    std::optional<QString> fallback{};
    std::optional<qint64> extDailyTokenLimit{};
    std::optional<double> extPriceIn{};
    std::optional<double> extPriceOut{};
    std::optional<bool> groupReply{};
    std::optional<bool> groupMentionOnly{};
    std::optional<QStringList> chain{};
    std::optional<QMap<QString, QString>> providerModels{};
};

// The "ai" section of the shop's settings document: on or off, the primary model and its
// backups, the daily limits, the alert threshold, the standing instructions, how much knowledge
// goes into an answer, group replies and the outside providers' limits and prices.
struct AiSettings {
    static inline const QString kDefaultModel = QStringLiteral("@cf/meta/llama-3.1-8b-instruct-fast");
    static constexpr int kMaxBackups = 3;
    static constexpr int kMaxModelIdLength = 200;

    bool enabled = true;
    QString model = kDefaultModel;
    qint64 dailyNeuronLimit = 10000;
    qint64 alertPercent = 80;
    QString systemPrompt = builtInPrompt();
    qint64 kbContextChars = 6000;
    QString fallback = AiProvider::workersAi; // "workers_ai" or "handoff"
    qint64 extDailyTokenLimit = 300000;
    double extPriceIn = 0.0;
    double extPriceOut = 0.0;
    bool groupReply = false;
    bool groupMentionOnly = true;
    bool hasGroupKeys = false;
    QStringList chain;
    QMap<QString, QString> providerModels; // by provider id; a missing provider counts as ""
    bool hasChainKeys = false;

    // The instructions the service starts with: 19 lines, "{店名}" for the shop's name and
    // "[[HANDOFF]]" for the hand-over to a person.
    static const QString &builtInPrompt();

    // The section's object; anything else (none) gives the built-in default record.
    static AiSettings fromJson(const Json &section);
    // The keys a PUT sends, in their fixed order; never the system prompt.
    Json toSettingsJson() const;
    // The same with "system_prompt" last.
    Json toJson() const;
    // The system prompt is always kept; a group or chain value marks its keys as present.
    AiSettings copyWith(const AiSettingsChanges &changes) const;
    // Every setting but the system prompt and the presence flags.
    bool sameSettings(const AiSettings &other) const;
    bool operator==(const AiSettings &other) const { return sameSettings(other) && systemPrompt == other.systemPrompt; }

    // An empty chain without "handoff": the service picks the backups itself.
    bool usesDefaultOrder() const;
    // The backups the service tries, in order, at most three.
    QStringList effectiveChain() const;
    // The three provider entries, trimmed, with `modelId`'s provider set to it (left alone when
    // `onlyIfEmpty` and that entry is already filled, or when the id names no model).
    QMap<QString, QString> providerModelsWith(const QString &modelId, bool onlyIfEmpty = false) const;

    // One backup per other provider that has a model ("workers_ai" always has one), at most two.
    static QStringList defaultChain(const QString &primary, const QMap<QString, QString> &providerModels);
    // Why a model id cannot be used, or none.
    static std::optional<QString> chainEntryError(const QString &modelId);
    // For each backup: its error, the clash with the primary or an earlier backup, the limit of
    // three backups, or none.
    static QList<std::optional<QString>> chainErrors(const QString &primary, const QStringList &chain);
};

// Equal records hash alike; the provider models are left out.
size_t qHash(const AiSettings &settings, size_t seed = 0);

} // namespace tovalia
