/*
 * Checks how AiSettings is read from JSON, written back, copied and compared, and how it works out
 * the backup models tried after the primary one. Reading never rejects the sections used here: a
 * key that cannot be used falls back on its own while the rest is kept. Two flags remember whether
 * the group and chain keys were present, and the writer uses them to decide which keys to send
 * back. The last slots cover the default chain, the model kept per provider and the checks on a
 * chain typed in by the user.
 */
#include "models/ai/ai_models.h"

#include <QtTest>

using namespace tovalia;

namespace {

Json parse(const char *text) { return *parseJson(QByteArray(text)); }

// Lists the keys in the order the object yields them. The comparisons below rely on Json keeping
// insertion order; sorted keys would put alert_percent first.
QStringList keysOf(const Json &obj)
{
    QStringList keys;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

// Taken from the class instead of written out, so the expectations follow a change of the default
// model.
const QString kLlama = AiSettings::kDefaultModel;

} // namespace

class TestAiSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void builtInPrompt()
    {
        const QString &prompt = AiSettings::builtInPrompt();
        // Size and line count act as a tripwire: any edit that changes the prompt's length has to
        // be repeated here on purpose. The size counts UTF-16 units, line breaks included.
        QCOMPARE(prompt.size(), 541);
        const QStringList lines = prompt.split(u'\n');
        QCOMPARE(lines.size(), 19);
        // The shop name placeholder is still in its braces at this stage; builtInPrompt() does not
        // fill it in.
        QCOMPARE(lines[0], "你是「{店名}」的 LINE 官方帳號客服助理。");
        for (int empty : {1, 6, 15})
            QVERIFY(lines[empty].isEmpty());
        QVERIFY(lines[10].startsWith("  例如："));
        QCOMPARE(lines[18], "- 直接回答問題即可，不需要每次都加上固定的結尾問候語。");
    }

    void defaults()
    {
        // An empty object, null and a value of the wrong type all have to give usable defaults,
        // without an exception.
        for (const char *source : {"{}", "null", "[]"}) {
            const AiSettings s = AiSettings::fromJson(parse(source));
            QVERIFY(s.enabled);
            QCOMPARE(s.model, kLlama);
            QCOMPARE(s.dailyNeuronLimit, 10000);
            QCOMPARE(s.alertPercent, 80);
            QCOMPARE(s.kbContextChars, 6000);
            QCOMPARE(s.extDailyTokenLimit, 300000);
            QCOMPARE(s.fallback, "workers_ai");
            QCOMPARE(s.systemPrompt, AiSettings::builtInPrompt());
            QVERIFY(!s.groupReply);
            QVERIFY(s.groupMentionOnly);
            // Both flags stay off because no source names a group or chain key, although the
            // fields themselves have defaults.
            QVERIFY(!s.hasGroupKeys && !s.hasChainKeys);
            QVERIFY(s.chain.isEmpty());
            // An object holds the three providers, empty; the default record holds none.
            const bool object = QByteArray(source) == "{}";
            QCOMPARE(s.providerModels.size(), object ? 3 : 0);
            QVERIFY(s == AiSettings());
        }
    }

    void readsEachKeyOnItsOwn_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("percent text") << QByteArray(R"({"alert_percent":"85"})") << "alertPercent" << "85";
        QTest::newRow("percent rounded") << QByteArray(R"({"alert_percent":79.6})") << "alertPercent" << "80";
        QTest::newRow("percent no number") << QByteArray(R"({"alert_percent":"abc"})") << "alertPercent" << "80";
        // A number no integer field can hold goes back to the default; it is not clamped to the
        // largest value.
        QTest::newRow("limit out of range") << QByteArray(R"({"daily_neuron_limit":1e300})") << "dailyNeuronLimit"
                                            << "10000";
        // Halves round away from zero, and the reader lets a negative value through instead of
        // raising it to 0.
        QTest::newRow("limit negative half") << QByteArray(R"({"kb_context_chars":-2.5})") << "kbContextChars"
                                             << "-3";
        // The number 0 switches the assistant off, but the text "false" in the next row does not
        // and leaves the default of true.
        QTest::newRow("enabled 0") << QByteArray(R"({"enabled":0})") << "enabled" << "false";
        QTest::newRow("enabled text") << QByteArray(R"({"enabled":"false"})") << "enabled" << "true";
        QTest::newRow("fallback case") << QByteArray(R"({"fallback":"HANDOFF"})") << "fallback" << "workers_ai";
        // Null gives the default model, while an empty string is kept as an empty choice and a
        // number becomes its text.
        QTest::newRow("model null") << QByteArray(R"({"model":null})") << "model" << kLlama;
        QTest::newRow("model empty") << QByteArray(R"({"model":""})") << "model" << "";
        QTest::newRow("model number") << QByteArray(R"({"model":12})") << "model" << "12";
        QTest::newRow("prompt empty") << QByteArray(R"({"system_prompt":""})") << "systemPrompt" << "";
        // Unlike the model, a prompt that is not text is replaced by the built-in one. An empty
        // string, as in the row before, is respected.
        QTest::newRow("prompt number") << QByteArray(R"({"system_prompt":3})") << "systemPrompt"
                                       << AiSettings::builtInPrompt();
        QTest::newRow("price text") << QByteArray(R"({"ext_price_out":" 2.5 "})") << "extPriceOut" << "2.5";
        QTest::newRow("price junk") << QByteArray(R"({"ext_price_out":"x"})") << "extPriceOut" << "0";
        // Chain entries are trimmed, and empty or non-text ones are dropped, so two of the four
        // remain.
        QTest::newRow("chain") << QByteArray(R"({"chain":["  @cf/a/b ","",3,"openai:gpt"]})") << "chain"
                               << "@cf/a/b|openai:gpt";
        // The expected text joins workers_ai, openai and gemini in that order. The empty ends show
        // that the missing provider and the one holding a number both read as empty.
        QTest::newRow("provider models") << QByteArray(R"({"provider_models":{"openai":" openai:x ","gemini":4}})")
                                         << "providerModels" << "|openai:x|";
    }

    void readsEachKeyOnItsOwn()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const AiSettings s = AiSettings::fromJson(*parseJson(section));
        // Values are turned into text so that one table can cover fields of different types. A
        // row's field name has to match a key here, because QHash::value returns an empty string
        // for an unknown one.
        const QHash<QString, QString> fields{
            {"alertPercent", QString::number(s.alertPercent)},
            {"dailyNeuronLimit", QString::number(s.dailyNeuronLimit)},
            {"kbContextChars", QString::number(s.kbContextChars)},
            {"enabled", s.enabled ? "true" : "false"},
            {"fallback", s.fallback},
            {"model", s.model},
            {"systemPrompt", s.systemPrompt},
            {"extPriceOut", QString::number(s.extPriceOut)},
            {"chain", s.chain.join(u'|')},
            {"providerModels",
             QStringList{s.providerModels.value("workers_ai"), s.providerModels.value("openai"),
                         s.providerModels.value("gemini")}
                 .join(u'|')},
        };
        QCOMPARE(fields.value(field), expected);
    }

    void readAndWrite()
    {
        const AiSettings s = AiSettings::fromJson(
            parse(R"({"daily_neuron_limit":"12000","alert_percent":79.5,"fallback":"handoff",)"
                  R"("group_mention_only":false,"ext_price_in":"0.15","chain":[" openai:gpt-4.1-mini ",""]})"));
        QCOMPARE(s.dailyNeuronLimit, 12000);
        QCOMPARE(s.alertPercent, 80);
        QCOMPARE(s.fallback, "handoff");
        // One group key is enough to set the flag: group_reply was not sent and keeps its default
        // of false.
        QVERIFY(!s.groupReply && !s.groupMentionOnly && s.hasGroupKeys);
        QCOMPARE(s.extPriceIn, 0.15);
        QCOMPARE(s.chain, QStringList{"openai:gpt-4.1-mini"});
        QVERIFY(s.hasChainKeys);

        const Json out = s.toSettingsJson();
        // provider_models is written although the source held just the chain, because the chain
        // flag covers both keys. Nine base keys, two for groups and two for the chain make 13.
        QCOMPARE(keysOf(out), (QStringList{"enabled", "model", "daily_neuron_limit", "alert_percent",
                                           "kb_context_chars", "fallback", "ext_daily_token_limit", "ext_price_in",
                                           "ext_price_out", "group_reply", "group_mention_only", "chain",
                                           "provider_models"}));
        // Comparing the dumped text shows the number type: prices stay reals even when whole,
        // limits stay integers.
        QCOMPARE(dumpJson(out["ext_price_out"]), "0.0");
        QCOMPARE(dumpJson(out["daily_neuron_limit"]), "12000");
        QCOMPARE(dumpJson(out["provider_models"]), R"({"workers_ai":"","openai":"","gemini":""})");
        const Json full = s.toJson();
        // The full form adds the prompt at the end, 14 keys in all, whereas toSettingsJson()
        // leaves it out.
        QCOMPARE(keysOf(full).last(), "system_prompt");
        QCOMPARE(keysOf(full).size(), 14);
        QVERIFY(AiSettings::fromJson(full) == s);
    }

    void presenceFlagsDecideTheKeysWritten()
    {
        const AiSettings plain = AiSettings::fromJson(parse("{}"));
        // With neither flag set the nine base keys are written, so settings the source never
        // mentioned are not sent back as if they had been chosen.
        QCOMPARE(plain.toSettingsJson().size(), 9);
        // Setting a group field through copyWith turns the group flag on, which adds two keys, 9
        // to 11. The chain flag is not touched.
        const AiSettings group = plain.copyWith({.groupReply = true});
        QCOMPARE(group.toSettingsJson().size(), 11);
        QVERIFY(!group.hasChainKeys);
        const AiSettings chained = plain.copyWith({.chain = QStringList{"gemini:x"}});
        QCOMPARE(keysOf(chained.toSettingsJson()).mid(9), (QStringList{"chain", "provider_models"}));
        // An empty chain is still a choice, so it sets the flag as well. The default record holds
        // no providers, yet the writer lists all three.
        QCOMPARE(dumpJson(AiSettings().copyWith({.chain = QStringList()}).toSettingsJson()["provider_models"]),
                 R"({"workers_ai":"","openai":"","gemini":""})");
        const AiSettings mentionOnly = AiSettings::fromJson(parse(R"({"group_mention_only":false})"));
        QVERIFY(mentionOnly.hasGroupKeys);
        QCOMPARE(dumpJson(mentionOnly.toSettingsJson()["group_reply"]), "false");
        // The prompt always stays.
        AiSettings custom = plain;
        custom.systemPrompt = "x";
        QCOMPARE(custom.copyWith({.model = "openai:o"}).systemPrompt, "x");
    }

    void equalityAndHash()
    {
        const AiSettings base = AiSettings::fromJson(parse(R"({"chain":["@cf/a/b"]})"));
        AiSettings prompt = base;
        prompt.systemPrompt = "別的指令";
        // sameSettings() leaves the prompt out, while the equality operator includes it, so an
        // edit to the prompt alone can be told from a change to the other settings.
        QVERIFY(base.sameSettings(prompt));
        QVERIFY(!(base == prompt));

        AiSettings models = base;
        models.providerModels.insert("openai", "openai:gpt-4.1");
        QVERIFY(!base.sameSettings(models));
        QVERIFY(!(base == models));
        // The hash leaves the provider models out. Unequal records may share a hash; what must
        // hold is that equal ones have the same hash, as the last check of this slot shows.
        QCOMPARE(qHash(base), qHash(models));

        // The presence flags are not compared; a missing provider equals an empty one.
        QVERIFY(AiSettings() == AiSettings::fromJson(parse(R"({"group_reply":false,"provider_models":{}})")));
        QVERIFY(!(base == base.copyWith({.chain = QStringList{"@cf/a/c"}})));
        QCOMPARE(qHash(base), qHash(AiSettings::fromJson(base.toJson())));
    }

    void chains_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("effective");
        QTest::addColumn<bool>("defaultOrder");
        // Handing over to a person means there is no backup model, and this does not count as the
        // default order.
        QTest::newRow("handoff without chain") << QByteArray(R"({"fallback":"handoff"})") << QStringList() << false;
        // The primary is already the workers_ai model and no other provider has one, so the
        // default order has nothing left to offer.
        QTest::newRow("default order, workers primary") << QByteArray(R"({})") << QStringList() << true;
        QTest::newRow("default order, outside primary")
            << QByteArray(R"({"model":"openai:gpt-4.1-mini"})") << QStringList{kLlama} << true;
        // The first entry repeats the primary and is dropped before the cut to three, so it does
        // not use up a place: of the four left, the last one falls away.
        QTest::newRow("custom order drops the primary, keeps three")
            << QByteArray(R"({"model":"openai:gpt-4.1-mini","chain":["openai:gpt-4.1-mini","@cf/a/1","@cf/a/2",)"
                          R"("@cf/a/3","@cf/a/4"]})")
            << QStringList{"@cf/a/1", "@cf/a/2", "@cf/a/3"} << false;
    }

    void chains()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, effective);
        QFETCH(bool, defaultOrder);
        const AiSettings s = AiSettings::fromJson(*parseJson(section));
        QCOMPARE(s.effectiveChain(), effective);
        QCOMPARE(s.usesDefaultOrder(), defaultOrder);
    }

    void defaultChain()
    {
        const QMap<QString, QString> openai{{"openai", "openai:gpt-4.1-mini"}};
        // The primary's own provider is left out, and the others follow with workers_ai ahead of
        // openai.
        QCOMPARE(AiSettings::defaultChain("gemini:gemini-2.5-flash", openai),
                 (QStringList{kLlama, "openai:gpt-4.1-mini"}));
        QCOMPARE(AiSettings::defaultChain(kLlama, openai), QStringList{"openai:gpt-4.1-mini"});
        // workers_ai falls back to the default model when none is stored, whereas an outside
        // provider without a model is skipped, as the next check shows.
        QCOMPARE(AiSettings::defaultChain("openai:gpt-4.1-mini", {}), QStringList{kLlama});
        QCOMPARE(AiSettings::defaultChain(kLlama, {}), QStringList());
        // An entry equal to the primary is skipped even under another provider's key.
        QCOMPARE(AiSettings::defaultChain(" openai:o ", {{"gemini", "openai:o"}}), QStringList{kLlama});
    }

    void providerModelsWith()
    {
        AiSettings s;
        // Stored with blanks on purpose: the results below show that existing entries are trimmed
        // too.
        s.providerModels = {{"openai", " openai:a "}};
        const auto with = [&](const QString &id, bool onlyIfEmpty) {
            const auto m = s.providerModelsWith(id, onlyIfEmpty);
            return QStringList{m.value("workers_ai"), m.value("openai"), m.value("gemini")};
        };
        QCOMPARE(with(" gemini:g ", false), (QStringList{"", "openai:a", "gemini:g"}));
        // With onlyIfEmpty the stored openai model stays; without it, in the next check, openai:b
        // replaces it.
        QCOMPARE(with("openai:b", true), (QStringList{"", "openai:a", ""}));
        QCOMPARE(with("openai:b", false), (QStringList{"", "openai:b", ""}));
        // A bare prefix names no model, so it does not wipe the stored one even when overwriting
        // is allowed.
        QCOMPARE(with("openai:", false), (QStringList{"", "openai:a", ""}));
        QCOMPARE(with("@cf/m/n", true), (QStringList{"@cf/m/n", "openai:a", ""}));
    }

    void chainEntryError_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("error"); // empty: none
        QTest::newRow("empty") << "  " << "請選擇模型";
        // The prefix takes 4 characters, so 197 more make 201, one over the limit; the next row's
        // 196 land on exactly 200.
        QTest::newRow("too long") << "@cf/" + QString(197, u'a') << "模型名稱太長";
        QTest::newRow("200 is fine") << "@cf/" + QString(196, u'a') << "";
        QTest::newRow("no prefix") << "mistral/x" << "模型 ID 要以 @cf/、@hf/、openai: 或 gemini: 開頭";
        QTest::newRow("bare cf") << "@cf/" << "請輸入完整的模型 ID";
        QTest::newRow("bare gemini") << "gemini:" << "請輸入 gemini: 後面的模型 ID";
        QTest::newRow("blank inside") << "@cf/meta/llama 3" << "模型 ID 不可包含空白";
        // Blanks at the ends are trimmed before the checks; a blank inside the id, as in the row
        // before, is an error.
        QTest::newRow("hf") << " @hf/a/b " << "";
        QTest::newRow("openai") << "openai:gpt-4.1-mini" << "";
    }

    void chainEntryError()
    {
        QFETCH(QString, id);
        QFETCH(QString, error);
        QCOMPARE(AiSettings::chainEntryError(id).value_or(QString()), error);
    }

    void chainErrors()
    {
        using Errors = QList<std::optional<QString>>;
        // The messages count the primary as rank 1, so the first backup is rank 2. The third entry
        // repeats the second, which is rank 3, and the error goes to the later of the two.
        QCOMPARE(AiSettings::chainErrors("@cf/a/bb", {"openai:", "@cf/x/y", "@cf/x/y"}),
                 (Errors{"請輸入 openai: 後面的模型 ID", std::nullopt, "和第 3 順位重複"}));
        // The primary is trimmed before it is compared, so the first entry matches it. The fourth
        // entry is valid in itself but goes beyond the three backups allowed.
        QCOMPARE(AiSettings::chainErrors(" @cf/p/q", {"@cf/p/q", "@cf/a/a", "@cf/a/a", "@cf/b/b"}),
                 (Errors{"和第 1 順位相同，請改選其他模型或刪除", std::nullopt, "和第 3 順位重複", "最多 3 個備援順位"}));
        QCOMPARE(AiSettings::chainErrors("@cf/p/q", {"@cf/a/a", "openai:o", "gemini:g"}), Errors(3, std::nullopt));
    }
};

QTEST_GUILESS_MAIN(TestAiSettings)
#include "tst_ai_settings.moc"
