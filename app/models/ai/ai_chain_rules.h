// Rules of the AI settings form's backup order and of its outside-model limits: the hint under a
// row of the order, the edits of the order, and which outside vendors the limits concern. No
// widgets: the form's cards show what these decide.
#pragma once

#include "models/ai/ai_settings_draft.h"
#include "models/status_tone.h"

#include <QString>
#include <functional>
#include <optional>

namespace tovalia {

struct AiUsage;

// The line under a row of the order: a text and its tone (neutral, success or danger).
struct AiChainHint {
    QString text;
    StatusTone tone = StatusTone::neutral;
    bool operator==(const AiChainHint &o) const = default;
};

// What the hints read besides the model id.
struct AiChainHintInputs {
    // The daily Neuron limit as typed (none when it does not read).
    std::optional<qint64> draftLimit;
    // The last usage reply, or none.
    const AiUsage *usage = nullptr;
    // Whether a provider's key is configured; none while the keys are not loaded.
    std::function<std::optional<bool>(const QString &provider)> keyConfigured;
    // Writes a Neuron amount (the AI views' formatter).
    std::function<QString(double)> neurons;
};

// The hint for `modelId` (trimmed; none for an empty id): the Neuron budget of a Cloudflare
// model, the key state of an outside one (none before the keys are loaded).
std::optional<AiChainHint> aiChainHint(const QString &modelId, const AiChainHintInputs &inputs);

// One edit of the order.
struct AiChainEdit {
    enum class Kind { add, replace, moveUp, moveDown, remove };
    Kind kind = Kind::add;
    int index = 0;
    QString model; // of add and replace
};

// Applies `edit`. The first edit of any kind turns the default order into a custom order that
// starts from the rows shown. Returns false (nothing changed) for an index out of range, a move
// past either end, or an add beyond the three backups.
bool aiEditChain(AiSettingsDraft &draft, const AiSettingsDraft::Context &context, const AiChainEdit &edit);
// Back to the default order.
void aiRestoreDefaultOrder(AiSettingsDraft &draft);

// "新增第 N 順位" while fewer than three backups are shown, else "已達 4 個順位".
QString aiChainAddLabel(int shownBackups);

// The outside vendors the limits concern: of the composed model and, with the order supported,
// of every row shown, "OpenAI", "Gemini" or "OpenAI／Gemini"; with none of them, the vendor of
// the form's provider.
QString aiExtVendors(const AiSettingsDraft &draft, const AiSettingsDraft::Context &context);
// The hint under the outside token limit, and whether it is the warning.
QString aiExtLimitHint(const AiSettingsDraft &draft, const AiSettingsDraft::Context &context, bool *warns = nullptr);
// The text under the two prices.
QString aiExtPriceNote(const QString &vendors);
// Keeps the characters a field takes ("0123456789", or with "." for a price) and at most 10.
QString aiFilterNumber(const QString &typed, bool decimal);

} // namespace tovalia
