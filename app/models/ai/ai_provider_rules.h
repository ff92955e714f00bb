// Rules of the AI settings form's provider choice: what each provider card shows, the switch
// between providers, the outside model list's states and the key panel's texts. No widgets.
#pragma once

#include "models/ai/ai_settings_draft.h"
#include "models/status_tone.h"

#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

// The three providers in the picker's order.
const QStringList &aiPickerProviders();

// What one provider card shows.
struct AiProviderCardLook {
    bool blocked = false;   // outside providers need a newer cloud service
    bool selected = false;  // the form's provider
    bool enabled = false;   // can be chosen
    QString badge;          // "" for none
    StatusTone badgeTone = StatusTone::neutral;
    QString reason;         // replaces the description; "" for none
};

struct AiProviderCardInputs {
    QString formProvider;
    QString savedModel; // the base record's model
    bool extSupported = true;
    bool saving = false;
    // Whether the card's key is configured; none while the keys are not loaded.
    std::optional<bool> keyConfigured;
};

AiProviderCardLook aiProviderCardLook(const QString &provider, const AiProviderCardInputs &inputs);

// The model a provider starts with: the saved model's id when it belongs to the provider, the
// default Cloudflare model for Cloudflare, else "".
QString aiDefaultModelFor(const AiSettings &base, const QString &provider);

// Switches the draft to `provider`, remembering the model text per provider. Returns false (and
// changes nothing) for the current provider, while saving, or for an outside provider the cloud
// service does not support yet.
bool aiSelectProvider(AiSettingsDraft &draft, const AiSettingsDraft::Context &context, const QString &provider,
                      bool saving);

// The id the outside model list marks: the composed model without its prefix when it belongs to
// `provider`, else "".
QString aiSelectedExtId(const AiSettingsDraft &draft, const QString &provider);
// The models whose id or label contains the trimmed, lower-cased search.
QList<AiExtModel> aiFilterExtModels(const QList<AiExtModel> &models, const QString &search);
// The list's overline: "OpenAI 模型" before the list is loaded, "OpenAI 模型（12）" after.
QString aiExtListTitle(const QString &provider, std::optional<qsizetype> count);
// A search field from this many models on.
inline constexpr int kAiExtSearchFrom = 9;

// What the body of the outside model list shows, first match.
enum class AiExtListBody { unsupported, keysLoading, noKey, error, listLoading, empty, rows };
struct AiExtListInputs {
    bool extSupported = true;
    bool keysLoaded = false;
    bool keyConfigured = false;
    std::optional<QString> error;
    std::optional<QList<AiExtModel>> models;
    QString search;
};
AiExtListBody aiExtListBody(const AiExtListInputs &inputs);
// The placeholder of the empty body.
QString aiExtListEmptyText(const QString &search);

// The hint under the model field of an outside provider.
QString aiExtModelHint(const AiSettingsDraft &draft, const std::optional<QList<AiExtModel>> &models);

// The key panel's status line, first match (the skeleton while the first load runs is the view's).
QString aiKeyStatusText(const QString &provider, const AiProviderKey &key, const std::optional<QString> &loadError,
                        bool loaded, bool owner, const QString &ago);
// The message of the removal's confirmation.
QString aiRemoveKeyMessage(const QString &provider, const QString &savedModel, bool chainSupported);

// The providers' key pages (fixed https addresses) and how their keys begin.
QString aiKeyPageUrl(const QString &provider);
QString aiKeyHint(const QString &provider);
QString aiKeyPageNote(const QString &provider);
QString aiPrivacyNote(const QString &provider);

} // namespace tovalia
