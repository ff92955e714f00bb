/*
 * Puts provider keys straight into the service's public table, so the checks of the key route are
 * skipped, while the one-off error is scripted on the cloud service and leaves the stored key as
 * it is.
 */
#include "fake_ai_providers.h"

namespace tovalia::test {

Json fakeProviderModels(const QString &provider, int count)
{
    const bool gemini = provider == QLatin1String("gemini");
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        std::string id;
        std::string label;
        if (i == 0) {
            id = gemini ? "gemini-2.5-flash" : "gpt-4.1-mini";
            label = id;
        } else {
            id = (gemini ? "gemini-model-" : "gpt-model-") + std::to_string(i);
            label = (gemini ? "Gemini Model " : "GPT Model ") + std::to_string(i);
        }
        list.push_back({{"id", id}, {"label", label}});
    }
    return list;
}

void giveProviderKey(FakeAiService &ai, const QString &provider, const QString &last4, int models, qint64 updatedAt)
{
    // An unknown provider name creates an entry here, but the key list and the model list serve
    // only "openai" and "gemini".
    FakeAiService::Provider &p = ai.providers[provider];
    p.configured = true;
    p.last4 = last4;
    p.updatedAt = updatedAt;
    p.expired = false;
    p.models = fakeProviderModels(provider, models);
}

void answerNotConfiguredOnce(FakeCloudService &cloud, const QString &provider)
{
    cloud.script(QStringLiteral("GET /v1/ai/providers/") + provider + QStringLiteral("/models"),
                 FakeReply::error(400, QStringLiteral("not_configured"), QStringLiteral("尚未設定 API key")));
}

} // namespace tovalia::test
