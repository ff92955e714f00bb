/*
 * Works out the texts and list edits for choosing an AI model and its ordered backups. The
 * functions keep no state: they read the settings draft, the usage reply and the callbacks handed
 * to them. Only aiEditChain() and aiRestoreDefaultOrder() change the draft, and they set its chain
 * and its chainDefault flag together. The hints and labels are derived afresh on each call, so a
 * caller has to ask again after an edit.
 */
#include "models/ai/ai_chain_rules.h"

#include "models/ai/ai_models.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

QString tr(const char *text) { return QCoreApplication::translate("AiModelChain", text); }

// The locale is fixed, so 10000 reads "10,000" whatever the system's language.
QString grouped(qint64 value) { return QLocale(QLocale::Chinese, QLocale::Taiwan).toString(value); }

constexpr qint64 kFallbackLimit = 10000;
constexpr int kMaxFieldChars = 10;

// The usage reply's limit as a whole number, when it is one that can be shown.
std::optional<qint64> usageLimit(const AiUsage *usage)
{
    // The bounds come before the cast because converting NaN, infinity or a value too large for
    // qint64 is undefined. A rejected limit makes aiChainHint() use kFallbackLimit.
    if (!usage || !std::isfinite(usage->limit) || usage->limit < 0 || usage->limit > 1e15)
        return std::nullopt;
    return static_cast<qint64>(std::round(usage->limit));
}

} // namespace

std::optional<AiChainHint> aiChainHint(const QString &modelId, const AiChainHintInputs &inputs)
{
    const QString id = modelId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const QString provider = AiProvider::of(id);
    if (!AiProvider::isExternal(provider)) {
        // The draft's limit comes first, so the hint follows what is being edited; then the usage
        // reply's, then 10000.
        const qint64 limit = inputs.draftLimit ? *inputs.draftLimit : usageLimit(inputs.usage).value_or(kFallbackLimit);
        if (!inputs.usage)
            return AiChainHint{tr("每日上限 ") + grouped(limit) + tr(" Neurons"), StatusTone::neutral};
        const double used = inputs.usage->usedNeurons;
        const QString usedText = inputs.neurons ? inputs.neurons(used) : grouped(static_cast<qint64>(std::round(used)));
        QString text = tr("今天已用 ") + usedText + tr("／上限 ") + grouped(limit) + tr(" Neurons");
        // The unrounded usage is compared: with a limit of 10000, 9999.6 is still neutral though
        // grouped() shows it as 10,000. A limit of 0 never counts as reached.
        if (limit > 0 && std::isfinite(used) && used >= double(limit))
            return AiChainHint{text + tr("・已達上限，會跳過"), StatusTone::danger};
        return AiChainHint{text, StatusTone::neutral};
    }
    // Without the callback, or without an answer from it, the key's state is unknown, and no hint
    // is given instead of calling the key missing.
    const std::optional<bool> configured = inputs.keyConfigured ? inputs.keyConfigured(provider) : std::nullopt;
    if (!configured)
        return std::nullopt;
    if (!*configured)
        return AiChainHint{tr("未設定 API key（會跳過）"), StatusTone::danger};
    // Tested after the key, so a missing key is the reason shown when both apply. The flag belongs
    // to external usage as a whole, so it marks models of each external provider alike.
    if (inputs.usage && inputs.usage->external && inputs.usage->external->degraded)
        return AiChainHint{tr("已設定 API key・今日已達 token 上限，會跳過"), StatusTone::danger};
    return AiChainHint{tr("已設定 API key"), StatusTone::success};
}

bool aiEditChain(AiSettingsDraft &draft, const AiSettingsDraft::Context &context, const AiChainEdit &edit)
{
    // The edit works on a copy of the list as shown, since edit.index refers to that list. A
    // refused edit returns false and leaves the draft untouched.
    QStringList next = draft.shownChain(context);
    const int n = static_cast<int>(next.size());
    const int i = edit.index;
    switch (edit.kind) {
    case AiChainEdit::Kind::add:
        if (n >= AiSettings::kMaxBackups)
            return false;
        next.append(edit.model);
        break;
    case AiChainEdit::Kind::replace:
        if (i < 0 || i >= n)
            return false;
        next[i] = edit.model;
        break;
    case AiChainEdit::Kind::moveUp:
        if (i <= 0 || i >= n)
            return false;
        next.move(i, i - 1);
        break;
    case AiChainEdit::Kind::moveDown:
        if (i < 0 || i + 1 >= n)
            return false;
        next.move(i, i + 1);
        break;
    case AiChainEdit::Kind::remove:
        if (i < 0 || i >= n)
            return false;
        next.removeAt(i);
        break;
    }
    // A successful edit makes the list the draft's own. Removing the last backup therefore leaves
    // an empty chain with chainDefault false, which differs from the restored default.
    draft.chainDefault = false;
    draft.chain = next;
    return true;
}

void aiRestoreDefaultOrder(AiSettingsDraft &draft)
{
    draft.chainDefault = true;
    draft.chain.clear();
}

QString aiChainAddLabel(int shownBackups)
{
    if (shownBackups >= AiSettings::kMaxBackups)
        return tr("已達 4 個順位");
    // The main model holds place 1, so with no backups the next one is 第 2 順位, and with two it is
    // 第 4 順位.
    return tr("新增第 ") + QString::number(shownBackups + 2) + tr(" 順位");
}

QString aiExtVendors(const AiSettingsDraft &draft, const AiSettingsDraft::Context &context)
{
    QStringList models{draft.composedModel()};
    // Backups count only where the chain is supported; otherwise the main model alone decides the
    // vendors.
    if (draft.chainSupported(context))
        models += draft.shownChain(context);
    bool openai = false;
    bool gemini = false;
    for (const QString &m : std::as_const(models)) {
        const QString p = AiProvider::of(m.trimmed());
        openai = openai || p == AiProvider::openai;
        gemini = gemini || p == AiProvider::gemini;
    }
    if (openai && gemini)
        return AiProvider::label(AiProvider::openai) + u"／"_s + AiProvider::label(AiProvider::gemini);
    if (openai)
        return AiProvider::label(AiProvider::openai);
    if (gemini)
        return AiProvider::label(AiProvider::gemini);
    // With neither vendor among the models, the draft's chosen provider is named, so the sentences
    // built around this are not left with a gap.
    return AiProvider::label(draft.provider);
}

QString aiExtLimitHint(const AiSettingsDraft &draft, const AiSettingsDraft::Context &context, bool *warns)
{
    // Only a limit that is set to 0 means unlimited; an absent value does not equal it and gets
    // the ordinary hint.
    const bool unlimited = draft.extLimitValue() == std::optional<qint64>(0);
    if (warns)
        *warns = unlimited;
    if (unlimited)
        return tr("不限制：請務必在 ") + aiExtVendors(draft, context) + tr(" 後台設定花費上限");
    return tr("台灣時間 00:00 重置；0＝不限制");
}

QString aiExtPriceNote(const QString &vendors)
{
    return tr("填入 ") + vendors + tr(" 公布的模型單價，用量卡會估算今天的費用（兩個都留空就不估算）。這只是估算，實際費用以 ") +
           vendors + tr(" 後台為準；建議在 ") + vendors + tr(" 後台設定每月花費上限。");
}

QString aiFilterNumber(const QString &typed, bool decimal)
{
    QString out;
    // Only ASCII digits pass, so full-width digits and separators are dropped: "1,234" becomes
    // "1234".
    for (const QChar c : typed)
        if ((c >= u'0' && c <= u'9') || (decimal && c == u'.'))
            out += c;
    // Cutting after the filter means dropped characters don't use up the 10 places. Ten digits can
    // exceed a 32-bit int, so parse the result into a wider type.
    out.truncate(kMaxFieldChars);
    return out;
}

} // namespace tovalia
