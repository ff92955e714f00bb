/*
 * Checks the rules behind the AI settings form: the order of models, key and limit hints, provider
 * cards, switching vendors and the list of outside models. Most cases load a settings section from
 * JSON into a draft, pair it with a context that stands for the worker version and key state, then
 * call free functions that read or edit the draft. The draft carries state from call to call, so
 * the steps inside the editing and switching cases build on each other and must keep their order.
 * Display text is compared exactly.
 */
#include "models/ai/ai_chain_rules.h"
#include "models/ai/ai_provider_rules.h"

#include <QtTest>

using namespace tovalia;

namespace {

// Builds the surroundings a draft is judged in. The key callback gives the same answer for
// whichever provider is asked, and nullopt stands for key states that are not loaded yet, which
// differs from false. It captures keys by value because it is called after this function has
// returned.
AiSettingsDraft::Context on(const QString &version, std::optional<bool> keys = std::nullopt, bool missing = false)
{
    AiSettingsDraft::Context c;
    c.workerVersion = version;
    c.providersMissing = missing;
    c.keyConfigured = [keys](const QString &) { return keys; };
    return c;
}

// The section must be valid JSON, since the parsed result is dereferenced directly. Going through
// fromJson() and apply() gives the draft the same start as loaded settings, including the saved
// model that later steps fall back to.
AiSettingsDraft draftOf(const char *section)
{
    AiSettingsDraft d;
    d.apply(AiSettings::fromJson(*parseJson(QByteArray(section))));
    return d;
}

AiUsage usageOf(const char *reply) { return AiUsage::fromJson(*parseJson(QByteArray(reply))); }

const QString kCf = AiSettings::kDefaultModel;

} // namespace

class TestAiChainRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chainHint_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QByteArray>("usage");
        QTest::addColumn<int>("keys"); // -1 not loaded, 0 none, 1 configured
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tone");
        const int neutral = int(StatusTone::neutral), danger = int(StatusTone::danger), success = int(StatusTone::success);
        // Usage equal to the limit already counts as reached: 10000 of 10000 turns the hint to
        // danger and says the model will be skipped.
        QTest::newRow("cloudflare at its limit")
            << kCf << "10000" << QByteArray(R"({"used_neurons_est":10000,"limit":10000})") << 1
            << "今天已用 10,000／上限 10,000 Neurons・已達上限，會跳過" << danger;
        // The reply reports a limit of 10000 but the text shows 20,000, because the limit typed in
        // the draft takes precedence over the one in the usage reply.
        QTest::newRow("cloudflare below")
            << kCf << "20000" << QByteArray(R"({"used_neurons_est":1234.5,"limit":10000})") << 1
            << "今天已用 1,234.5／上限 20,000 Neurons" << neutral;
        // A limit that is no number falls back to 10,000, and without usage data the hint names
        // just the daily limit.
        QTest::newRow("no usage, limit unreadable") << kCf << "abc" << QByteArray() << 1 << "每日上限 10,000 Neurons" << neutral;
        // While the key state is unknown there is no hint, so the form does not claim that a key
        // is missing before it has been told so.
        QTest::newRow("outside, keys not loaded") << "openai:gpt-4.1-mini" << "10000" << QByteArray() << -1 << "" << neutral;
        QTest::newRow("outside without key") << "openai:gpt-4.1-mini" << "10000" << QByteArray() << 0
                                             << "未設定 API key（會跳過）" << danger;
        // A key alone is not enough: once the usage reply marks outside models as degraded, the
        // hint keeps the key part, adds that the model will be skipped and turns to danger.
        QTest::newRow("outside degraded")
            << "gemini:gemini-2.5-flash" << "10000" << QByteArray(R"({"external":{"degraded":true}})") << 1
            << "已設定 API key・今日已達 token 上限，會跳過" << danger;
        QTest::newRow("outside with key") << "gemini:gemini-2.5-flash" << "10000" << QByteArray() << 1 << "已設定 API key"
                                          << success;
        QTest::newRow("empty id") << "  " << "10000" << QByteArray() << 1 << "" << neutral;
    }

    void chainHint()
    {
        QFETCH(QString, model);
        QFETCH(QString, limit);
        QFETCH(QByteArray, usage);
        QFETCH(int, keys);
        QFETCH(QString, text);
        QFETCH(int, tone);
        AiSettingsDraft d;
        d.limit = limit;
        // An empty byte array stands for usage that has not arrived. The reply is kept in a local
        // because the inputs hold just a pointer to it, which must stay valid until aiChainHint()
        // returns.
        const std::optional<AiUsage> reply = usage.isEmpty() ? std::nullopt : std::optional(usageOf(usage.constData()));
        AiChainHintInputs in;
        in.draftLimit = d.limitValue();
        in.usage = reply ? &*reply : nullptr;
        // Turns the table's number into three states: -1 becomes nullopt, 0 becomes false and 1
        // becomes true.
        in.keyConfigured = [keys](const QString &) { return keys < 0 ? std::nullopt : std::optional<bool>(keys == 1); };
        // The number format is supplied by the caller. English grouping is fixed so the result
        // does not depend on the machine's locale; 10000 gives "10,000" and 1234.5 gives
        // "1,234.5".
        in.neurons = [](double v) { return QLocale(QLocale::English).toString(v, 'f', v == std::trunc(v) ? 0 : 1); };
        const auto hint = aiChainHint(model, in);
        QCOMPARE(hint ? hint->text : QString(), text);
        // The tone is compared just when a hint exists, so the neutral in the rows with empty text
        // is a filler and is not checked.
        if (hint)
            QCOMPARE(int(hint->tone), tone);
    }

    void editTurnsDefaultIntoCustom()
    {
        // The section has no "chain", which is what leaves the draft on the default order.
        AiSettingsDraft d = draftOf(R"({"model":"openai:gpt-4.1-mini","provider_models":{"gemini":"gemini:gemini-2.5-flash"}})");
        const auto ctx = on("0.12.0", true);
        QVERIFY(d.chainDefault);
        // The default order is derived: the Cloudflare default first, then the model remembered
        // for Gemini. The main model is left out and counts as position 1, so two backups fill
        // positions 2 and 3 and the next one is the 4th.
        const QStringList shown{kCf, "gemini:gemini-2.5-flash"};
        QCOMPARE(d.shownChain(ctx), shown);
        QCOMPARE(aiChainAddLabel(int(shown.size())), "新增第 4 順位");

        // A refused edit returns false and must leave the draft on its default order, otherwise a
        // click without effect would turn the order into a custom one.
        QVERIFY(!aiEditChain(d, ctx, {AiChainEdit::Kind::moveUp, 0, {}})); // nothing above the first
        QVERIFY(d.chainDefault);
        // The first accepted edit copies the shown order into the draft's own chain and then
        // swaps, so the result holds both models though d.chain had not been set by hand.
        QVERIFY(aiEditChain(d, ctx, {AiChainEdit::Kind::moveUp, 1, {}}));
        QVERIFY(!d.chainDefault);
        QCOMPARE(d.chain, (QStringList{"gemini:gemini-2.5-flash", kCf}));
        QVERIFY(aiEditChain(d, ctx, {AiChainEdit::Kind::add, 0, "openai:gpt-4o"}));
        // Three backups plus the main model make 4 positions, so the next add is refused.
        QCOMPARE(aiChainAddLabel(int(d.chain.size())), "已達 4 個順位");
        QVERIFY(!aiEditChain(d, ctx, {AiChainEdit::Kind::add, 0, "@cf/x/y"}));
        // Index 2 of the chain is position 4 in messages, as the main model comes first. Replacing
        // with a duplicate is accepted as an edit and reported afterwards by chainError().
        QVERIFY(aiEditChain(d, ctx, {AiChainEdit::Kind::replace, 2, "openai:gpt-4.1-mini"}));
        QCOMPARE(d.chainError(ctx).value_or(QString()), "AI 使用順序第 4 順位：和第 1 順位相同，請改選其他模型或刪除");
        // Index 0 is removed three times because the remaining entries move up after each removal.
        for (int i = 0; i < 3; ++i)
            QVERIFY(aiEditChain(d, ctx, {AiChainEdit::Kind::remove, 0, {}}));
        // An emptied chain is still a custom one. It is saved as "handoff" with no backups and
        // must not slip back to the default order.
        QVERIFY(d.chain.isEmpty() && !d.chainDefault);
        const AiSettings saved = *d.current(ctx);
        QCOMPARE(saved.fallback, "handoff");
        QVERIFY(saved.chain.isEmpty());

        aiRestoreDefaultOrder(d);
        QVERIFY(d.chainDefault);
        QCOMPARE(d.shownChain(ctx), shown);
    }

    void vendors_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("vendors");
        // The main model belongs to Cloudflare, so the one outside vendor comes from the chain. In
        // the next row both places count and the names are joined with the main model's vendor
        // first.
        QTest::newRow("cloudflare primary, gemini backup")
            << QByteArray(R"({"model":"@cf/meta/llama-3.1-8b-instruct-fast","fallback":"handoff","chain":["gemini:gemini-2.5-flash"]})")
            << "0.12.0" << "Gemini";
        QTest::newRow("both") << QByteArray(R"({"model":"openai:gpt-4o","fallback":"handoff","chain":["gemini:g"]})") << "0.12.0"
                              << "OpenAI／Gemini";
        QTest::newRow("without the order") << QByteArray(R"({"model":"gemini:g"})") << "0.11.2" << "Gemini";
        // With no outside model in use, the name is taken from the provider chosen in the form, so
        // the text is never empty here.
        QTest::newRow("none: the form's provider") << QByteArray(R"({"model":"@cf/meta/llama-3.1-8b-instruct-fast"})") << "0.11.2"
                                                   << "Cloudflare";
    }

    void vendors()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, version);
        QFETCH(QString, vendors);
        const AiSettingsDraft d = draftOf(section.constData());
        QCOMPARE(aiExtVendors(d, on(version, true)), vendors);
    }

    void limitsHintAndFilters()
    {
        AiSettingsDraft d = draftOf(R"({"model":"gemini:gemini-2.5-flash"})");
        const auto ctx = on("0.11.2", true);
        d.extLimit = aiFilterNumber("1,000,000", false);
        QCOMPARE(d.extLimit, "1000000");
        // Starts as true to prove that the call writes false, rather than leaving the flag
        // untouched.
        bool warns = true;
        QCOMPARE(aiExtLimitHint(d, ctx, &warns), "台灣時間 00:00 重置；0＝不限制");
        QVERIFY(!warns);
        // Zero means no limit, so the hint changes to advice about a spending cap at the vendor
        // and the flag is raised.
        d.extLimit = "0";
        QCOMPARE(aiExtLimitHint(d, ctx, &warns), "不限制：請務必在 Gemini 後台設定花費上限");
        QVERIFY(warns);
        // The filter just drops characters that cannot belong to a number. It keeps repeated dots,
        // so "1.2.3" passes and checking the value is left to functions such as priceError().
        QCOMPARE(aiFilterNumber("US$ 1.2.3abc", true), "1.2.3");
        // Twelve digits are cut to the first ten.
        QCOMPARE(aiFilterNumber("123456789012", false), "1234567890");
        QCOMPARE(AiSettingsDraft::priceError("."), "請輸入數字");
    }

    void switchingProviders()
    {
        AiSettingsDraft d = draftOf(R"({"model":"openai:gpt-4.1"})");
        const auto ctx = on("0.12.0", true);
        // The form keeps a full id for Cloudflare but an id without the vendor prefix for outside
        // models, which is why going back to OpenAI shows "gpt-4.1".
        QVERIFY(aiSelectProvider(d, ctx, "workers_ai", false));
        QCOMPARE(d.model, kCf);
        QVERIFY(aiSelectProvider(d, ctx, "openai", false));
        QCOMPARE(d.model, "gpt-4.1");
        // This id is typed and not saved. It has to survive the visit to Gemini and return when
        // OpenAI is chosen again, so the draft remembers a model per provider.
        d.model = "gpt-4o";
        QVERIFY(aiSelectProvider(d, ctx, "gemini", false));
        QCOMPARE(d.model, "");
        QCOMPARE(d.composedModel(), "openai:gpt-4.1"); // empty: the saved model stands
        QCOMPARE(aiExtModelHint(d, std::nullopt), "可從上方清單選擇，或直接輸入 Gemini 的模型 ID（例如 gemini-2.5-flash）");
        QVERIFY(aiSelectProvider(d, ctx, "openai", false));
        QCOMPARE(d.model, "gpt-4o");
        // Four refusals follow: the provider is already chosen, the last argument is true, the
        // worker is version 0.5.0, or the context has no version and its providers are missing.
        // None of them may change the draft, which the final check confirms.
        QVERIFY(!aiSelectProvider(d, ctx, "openai", false));
        QVERIFY(!aiSelectProvider(d, ctx, "gemini", true));
        QVERIFY(!aiSelectProvider(d, on("0.5.0", true), "gemini", false));
        QVERIFY(!aiSelectProvider(d, on("", std::nullopt, true), "gemini", false));
        QCOMPARE(d.provider, "openai");
    }

    void providerCards_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("extSupported");
        QTest::addColumn<int>("keys");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("blocked") << "gemini" << false << 1 << "需更新雲端客服" << false;
        // Being the saved model's provider outranks the key state: with keys at 0 the badge still
        // says in use, though the form has another provider open.
        QTest::newRow("saved provider while the form shows another") << "openai" << true << 0 << "使用中" << true;
        QTest::newRow("key set") << "gemini" << true << 1 << "已設定 key" << true;
        QTest::newRow("no key") << "gemini" << true << 0 << "未設定 key" << true;
        QTest::newRow("keys not loaded") << "gemini" << true << -1 << "" << true;
        // Cloudflare stays enabled without support for outside models, unlike the blocked Gemini
        // row, because it is not an outside provider.
        QTest::newRow("cloudflare") << "workers_ai" << false << -1 << "" << true;
    }

    void providerCards()
    {
        QFETCH(QString, provider);
        QFETCH(bool, extSupported);
        QFETCH(int, keys);
        QFETCH(QString, badge);
        QFETCH(bool, enabled);
        AiProviderCardInputs in;
        in.formProvider = "workers_ai";
        in.savedModel = "openai:gpt-4.1-mini";
        in.extSupported = extSupported;
        in.keyConfigured = keys < 0 ? std::nullopt : std::optional<bool>(keys == 1);
        const AiProviderCardLook look = aiProviderCardLook(provider, in);
        QCOMPARE(look.badge, badge);
        QCOMPARE(look.enabled, enabled);
        // Blocked is the exact opposite of enabled, and a reason is given just for a blocked card.
        // Selection follows the form's provider, not the saved model.
        QCOMPARE(look.blocked, !enabled);
        QCOMPARE(look.reason, enabled ? QString() : QString("需要先把雲端客服更新到 0.6.0"));
        QCOMPARE(look.selected, provider == "workers_ai");
    }

    void removalMessages_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("chain");
        QTest::addColumn<QString>("message");
        // The saved model is always an OpenAI one here, so the provider decides between the long
        // and the short message, and the flag decides which fallback rule the long message names.
        QTest::newRow("in use, with the order")
            << "openai" << true
            << "目前的 AI 模型是 OpenAI。移除後 AI 無法再使用 OpenAI，會依「AI 使用順序」改用下一個模型，都無法使用時轉真人客服。建議同時改選其他模型。";
        QTest::newRow("in use, without it")
            << "openai" << false
            << "目前的 AI 模型是 OpenAI。移除後 AI 無法再使用 OpenAI，會依「外部 AI 失敗時」的設定改用 Cloudflare 免費模型或轉真人客服。建議同時改選其他模型。";
        QTest::newRow("not in use") << "gemini" << true << "移除後就不能使用 Gemini 的模型，需要時可以再重新設定。";
    }

    void removalMessages()
    {
        QFETCH(QString, provider);
        QFETCH(bool, chain);
        QFETCH(QString, message);
        QCOMPARE(aiRemoveKeyMessage(provider, "openai:gpt-4.1-mini", chain), message);
    }

    void modelList()
    {
        QList<AiExtModel> models;
        // Makes 12 models. The first has the id as its label; the others have ids with hyphens and
        // labels with spaces, so a search for "MODEL 1" can match by label alone and shows that
        // case is ignored.
        for (int i = 0; i < 12; ++i)
            models << AiExtModel{i ? QString("gpt-model-%1").arg(i) : QString("gpt-4.1-mini"),
                                 i ? QString("GPT Model %1").arg(i) : QString("gpt-4.1-mini")};
        QCOMPARE(aiExtListTitle("openai", std::nullopt), "OpenAI 模型");
        QCOMPARE(aiExtListTitle("openai", models.size()), "OpenAI 模型（12）");
        QCOMPARE(aiFilterExtModels(models, " MODEL 1").size(), 3); // 1, 10, 11 by label
        QCOMPARE(aiExtListEmptyText("zz"), "找不到「zz」，可以直接在下方輸入模型 ID。");
        QCOMPARE(aiExtListEmptyText(""), "沒有可用的文字模型。");

        AiExtListInputs in;
        in.keysLoaded = true;
        in.keyConfigured = true;
        in.models = models;
        // From here on each step adds a stronger condition while the earlier ones stay set, which
        // fixes the order of precedence: unsupported, keys loading, no key, error, empty, rows.
        QCOMPARE(aiExtListBody(in), AiExtListBody::rows);
        in.search = "zz";
        QCOMPARE(aiExtListBody(in), AiExtListBody::empty);
        in.error = "壞了";
        QCOMPARE(aiExtListBody(in), AiExtListBody::error);
        in.keyConfigured = false;
        QCOMPARE(aiExtListBody(in), AiExtListBody::noKey);
        in.keysLoaded = false;
        QCOMPARE(aiExtListBody(in), AiExtListBody::keysLoading);
        in.extSupported = false;
        QCOMPARE(aiExtListBody(in), AiExtListBody::unsupported);

        AiSettingsDraft d = draftOf(R"({"model":"openai:gpt-4.1-mini"})");
        QCOMPARE(aiSelectedExtId(d, "openai"), "gpt-4.1-mini");
        // The draft's model belongs to OpenAI, so nothing is marked as selected in the Gemini
        // list.
        QCOMPARE(aiSelectedExtId(d, "gemini"), "");
        QCOMPARE(aiExtModelHint(d, models), "已選擇「gpt-4.1-mini」");
    }

    void keyStatus()
    {
        const AiProviderKey key{true, "9xQz", 100};
        // The part about the last update is left out when the age text is empty, as in the next
        // line. Without a key the fifth argument chooses between asking the shop owner and
        // explaining how to paste one. A load error replaces the key text even when a key is
        // known.
        QCOMPARE(aiKeyStatusText("openai", key, std::nullopt, true, true, "3 分鐘前"), "已設定 •••• 9xQz　更新於 3 分鐘前");
        QCOMPARE(aiKeyStatusText("openai", key, std::nullopt, true, false, ""), "已設定 •••• 9xQz");
        QCOMPARE(aiKeyStatusText("openai", {}, std::nullopt, true, false, ""), "尚未設定，請店主設定 API key。");
        QCOMPARE(aiKeyStatusText("openai", {}, std::nullopt, true, true, ""), "尚未設定：貼上 API key 後按「儲存並驗證」。");
        QCOMPARE(aiKeyStatusText("openai", key, QString("逾時"), false, true, ""), "無法取得 API key 狀態：逾時");
        QVERIFY(aiKeyPageUrl("gemini").startsWith("https://"));
        QVERIFY(aiKeyPageUrl("openai").startsWith("https://"));
    }
};

// These rules need no window system, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TestAiChainRules)
#include "tst_ai_chain_rules.moc"
