/*
 * Works out what the provider choice of the AI settings form shows and does, from values the
 * caller passes in; nothing here loads or saves. The saved model, the model text in the draft and
 * the loaded list are matched through AiProvider, which splits an id into provider and bare model.
 * Only aiSelectProvider changes its input, the draft; the other functions just return a look, a
 * state or a text. Card badges and the removal message follow the saved model, while the selection
 * and the model hint follow the unsaved form.
 */
#include "models/ai/ai_provider_rules.h"

#include "models/ai/ai_models.h"

#include <QCoreApplication>
#include <QLocale>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Looks every text up under one fixed translation context; Qt returns the text itself when no
// translation is found.
QString tr(const char *text) { return QCoreApplication::translate("AiProviderPicker", text); }

} // namespace

const QStringList &aiPickerProviders()
{
    static const QStringList ids{AiProvider::workersAi, AiProvider::openai, AiProvider::gemini};
    return ids;
}

AiProviderCardLook aiProviderCardLook(const QString &provider, const AiProviderCardInputs &inputs)
{
    AiProviderCardLook look;
    const bool external = AiProvider::isExternal(provider);
    look.blocked = external && !inputs.extSupported;
    look.selected = provider == inputs.formProvider;
    look.enabled = !inputs.saving && !look.blocked;
    // The first match wins, so a blocked provider shows the update badge even when the saved model
    // belongs to it. With an OpenAI model saved and Gemini picked in the form, OpenAI keeps the
    // in-use badge while Gemini is selected.
    if (look.blocked) {
        look.badge = tr("需更新雲端客服");
        look.badgeTone = StatusTone::warning;
        look.reason = tr("需要先把雲端客服更新到 0.6.0");
    } else if (AiProvider::of(inputs.savedModel) == provider) {
        look.badge = tr("使用中");
        look.badgeTone = StatusTone::brand;
    } else if (external && inputs.keyConfigured) {
        look.badge = *inputs.keyConfigured ? tr("已設定 key") : tr("未設定 key");
        look.badgeTone = *inputs.keyConfigured ? StatusTone::success : StatusTone::neutral;
    }
    return look;
}

QString aiDefaultModelFor(const AiSettings &base, const QString &provider)
{
    if (AiProvider::of(base.model) == provider)
        return AiProvider::idOf(base.model);
    if (provider == AiProvider::workersAi)
        return AiSettings::kDefaultModel;
    return {};
}

bool aiSelectProvider(AiSettingsDraft &draft, const AiSettingsDraft::Context &context, const QString &provider,
                      bool saving)
{
    // Ids outside the picker's list are refused too, so the draft never switches to an unknown
    // provider.
    if (!aiPickerProviders().contains(provider) || provider == draft.provider || saving)
        return false;
    if (AiProvider::isExternal(provider) && !draft.extSupported(context))
        return false;
    // Must run before the provider changes, or the old text would be filed under the new provider.
    draft.modelByProvider.insert(draft.provider, draft.model);
    draft.provider = provider;
    // Tests for an entry, not for text: a field the user had cleared comes back empty instead of
    // refilled with the default.
    draft.model = draft.modelByProvider.contains(provider) ? draft.modelByProvider.value(provider)
                                                           : aiDefaultModelFor(draft.base, provider);
    return true;
}

QString aiSelectedExtId(const AiSettingsDraft &draft, const QString &provider)
{
    const QString composed = draft.composedModel();
    if (AiProvider::of(composed) != provider)
        return {};
    return AiProvider::idOf(composed);
}

QList<AiExtModel> aiFilterExtModels(const QList<AiExtModel> &models, const QString &search)
{
    const QString q = search.trimmed().toLower();
    // A blank search keeps the whole list; otherwise matches keep their order.
    if (q.isEmpty())
        return models;
    QList<AiExtModel> out;
    for (const AiExtModel &m : models)
        if (m.id.toLower().contains(q) || m.label.toLower().contains(q))
            out.append(m);
    return out;
}

QString aiExtListTitle(const QString &provider, std::optional<qsizetype> count)
{
    const QString title = AiProvider::label(provider) + tr(" 模型");
    // No count means not loaded yet; a loaded empty list still shows 0 in brackets.
    if (!count)
        return title;
    return title + u"（"_s + QLocale(QLocale::Chinese, QLocale::Taiwan).toString(qint64(*count)) + u"）"_s;
}

// The order matters: the key counts only once the keys are loaded, and an error hides a list that
// is already there. The empty state covers both a list without models and a search without
// matches.
AiExtListBody aiExtListBody(const AiExtListInputs &inputs)
{
    if (!inputs.extSupported)
        return AiExtListBody::unsupported;
    if (!inputs.keysLoaded)
        return AiExtListBody::keysLoading;
    if (!inputs.keyConfigured)
        return AiExtListBody::noKey;
    if (inputs.error)
        return AiExtListBody::error;
    if (!inputs.models)
        return AiExtListBody::listLoading;
    if (aiFilterExtModels(*inputs.models, inputs.search).isEmpty())
        return AiExtListBody::empty;
    return AiExtListBody::rows;
}

QString aiExtListEmptyText(const QString &search)
{
    // Trimmed only for the test, as the filter does; the message quotes the search as typed.
    if (!search.trimmed().isEmpty())
        return tr("找不到「") + search + tr("」，可以直接在下方輸入模型 ID。");
    return tr("沒有可用的文字模型。");
}

QString aiExtModelHint(const AiSettingsDraft &draft, const std::optional<QList<AiExtModel>> &models)
{
    const QString selected = aiSelectedExtId(draft, draft.provider);
    // Ids must match exactly, so one typed by hand that is not in the list falls through to the
    // general hint.
    if (models && !selected.isEmpty())
        for (const AiExtModel &m : *models)
            if (m.id == selected)
                return tr("已選擇「") + m.label + tr("」");
    const QString example = draft.provider == AiProvider::gemini ? u"gemini-2.5-flash"_s : u"gpt-4.1-mini"_s;
    return tr("可從上方清單選擇，或直接輸入 ") + AiProvider::label(draft.provider) + tr(" 的模型 ID（例如 ") + example +
           tr("）");
}

QString aiKeyStatusText(const QString &provider, const AiProviderKey &key, const std::optional<QString> &loadError,
                        bool loaded, bool owner, const QString &ago)
{
    Q_UNUSED(provider);
    // Once the keys have loaded, a later error is ignored and the known key state stays on show.
    if (loadError && !loaded)
        return tr("無法取得 API key 狀態：") + *loadError;
    if (key.configured) {
        QString text = tr("已設定 •••• ") + key.last4;
        if (!ago.isEmpty())
            text += tr("　更新於 ") + ago;
        return text;
    }
    return owner ? tr("尚未設定：貼上 API key 後按「儲存並驗證」。") : tr("尚未設定，請店主設定 API key。");
}

QString aiRemoveKeyMessage(const QString &provider, const QString &savedModel, bool chainSupported)
{
    const QString vendor = AiProvider::label(provider);
    if (AiProvider::of(savedModel) == provider) {
        const QString head = tr("目前的 AI 模型是 ") + vendor + tr("。移除後 AI 無法再使用 ") + vendor;
        if (chainSupported)
            return head + tr("，會依「AI 使用順序」改用下一個模型，都無法使用時轉真人客服。建議同時改選其他模型。");
        return head + tr("，會依「外部 AI 失敗時」的設定改用 Cloudflare 免費模型或轉真人客服。建議同時改選其他模型。");
    }
    return tr("移除後就不能使用 ") + vendor + tr(" 的模型，需要時可以再重新設定。");
}

// Any id other than Gemini's gets the OpenAI answer, here and in the two functions below, so
// callers should pass an outside provider.
QString aiKeyPageUrl(const QString &provider)
{
    if (provider == AiProvider::gemini)
        return u"https://aistudio.google.com/apikey"_s;
    return u"https://platform.openai.com/api-keys"_s;
}

QString aiKeyHint(const QString &provider)
{
    return provider == AiProvider::gemini ? u"AIza…"_s : u"sk-…"_s;
}

QString aiKeyPageNote(const QString &provider)
{
    return provider == AiProvider::gemini ? tr("建立 API key（需要 Google 帳號）")
                                          : tr("建立 API key（需要 OpenAI 帳號並綁定付款方式）");
}

QString aiPrivacyNote(const QString &provider)
{
    if (provider == AiProvider::gemini)
        return tr("使用外部模型時，顧客訊息與知識庫內容會傳送給 Google 處理。Gemini 免費方案的資料可能被用於改善 Google 的模型；付費方案不會。");
    return tr("使用外部模型時，顧客訊息與知識庫內容會傳送給 ") + AiProvider::label(provider) + tr(" 處理。");
}

} // namespace tovalia
