/*
 * Runs the form model for the AI settings through table-driven and single cases, without a server.
 * A JSON section is parsed into AiSettings and applied to a draft; a test then edits the draft's
 * text and number fields and asks for their errors, whether the draft is dirty, and which record
 * it would save. Those answers also depend on a Context holding a service version and a key
 * lookup, so one draft can give different results under two contexts. The tests share no state,
 * since each builds the drafts it needs.
 */
#include "models/ai/ai_settings_draft.h"

#include <QtTest>

using namespace tovalia;

namespace {

// The key lookup ignores which provider it is asked about and gives the same answer for all.
// Leaving `keys` out makes that answer nullopt, which is not the same as false:
// outsideModelWithoutAKey() gets an error for false and none for nullopt.
AiSettingsDraft::Context on(const QString &version, std::optional<bool> keys = std::nullopt)
{
    AiSettingsDraft::Context c;
    c.workerVersion = version;
    c.keyConfigured = [keys](const QString &) { return keys; };
    return c;
}

// The parse result is dereferenced unchecked, so `section` must be valid JSON text.
AiSettingsDraft draftOf(const char *section)
{
    AiSettingsDraft d;
    d.apply(AiSettings::fromJson(*parseJson(QByteArray(section))));
    return d;
}

} // namespace

// Qt Test runs the private slots as tests, except those ending in _data, which fill the table for
// the slot of the same name. Renaming one of a pair without the other leaves QFETCH with no rows
// to read.
class TestAiSettingsDraft : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both bounds are inclusive: 99 fails and 100 passes, and 1000000 passes while 9999999 fails.
    // Blanks and grouping commas are tolerated, so " 12,000 " is accepted. Empty text gets its own
    // message instead of the range message, and an empty error column means no error is expected.
    void limit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("seven nines") << "9999999" << "請輸入 100～1,000,000";
        QTest::newRow("99") << "99" << "請輸入 100～1,000,000";
        QTest::newRow("50") << "50" << "請輸入 100～1,000,000";
        QTest::newRow("100") << "100" << "";
        QTest::newRow("1000000") << "1000000" << "";
        QTest::newRow("grouped") << " 12,000 " << "";
        QTest::newRow("empty") << "" << "請輸入數字";
    }

    void limit()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        AiSettingsDraft d = draftOf("{}");
        d.limit = text;
        QCOMPARE(d.limitError().value_or(QString()), error);
        // The rest of a draft loaded from "{}" is valid on 0.12.0, so the limit alone decides
        // whether the whole form is.
        QCOMPARE(d.valid(on("0.12.0")), error.isEmpty());
        // Text that gives no number leaves nothing to put in a record, so current() is none. The
        // draft must still count as dirty, or the form would look unchanged while the field is
        // empty.
        if (error == "請輸入數字") {
            QVERIFY(!d.current(on("0.12.0")));
            QVERIFY(d.dirty(on("0.12.0")));
        }
    }

    // The stored 35 lies below the slider's lowest value and loads as 50. The draft then differs
    // from its record before any edit, and saving writes the 50. A stored 80 is kept, so that
    // draft starts clean.
    void storedAlertOutsideTheSliderIsAnEdit()
    {
        AiSettingsDraft d = draftOf(R"({"alert_percent":35})");
        QCOMPARE(d.alert, 50);
        QVERIFY(d.dirty(on("0.12.0")));
        QCOMPARE(AiSettingsDraft::saveBody(*d.current(on("0.12.0")))["alert_percent"], 50);
        d = draftOf(R"({"alert_percent":80})");
        QVERIFY(!d.dirty(on("0.12.0")));
    }

    // Whatever a section holds or leaves out (within the fields' ranges), the draft loaded from it
    // is clean, and saving one other change writes every other member back as it was read.
    void anyRecordLoadsClean_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::newRow("nothing") << QByteArray("{}");
        QTest::newRow("no section") << QByteArray("null");
        QTest::newRow("custom order under the default fallback")
            << QByteArray(R"({"fallback":"workers_ai","chain":["openai:gpt-4.1-mini"],)"
                          R"("provider_models":{"openai":"openai:gpt-4.1-mini"}})");
        QTest::newRow("order holding the primary and four more")
            << QByteArray(R"({"model":"openai:gpt-4.1","chain":["openai:gpt-4.1","@cf/a/b1","@cf/a/b2","@cf/a/b3","@cf/a/b4"]})");
        QTest::newRow("provider entry other than the primary")
            << QByteArray(R"({"model":"@cf/meta/llama-3.1-8b-instruct-fast","provider_models":{"workers_ai":"@cf/qwen/qwq-32b"}})");
        QTest::newRow("blanks around the model") << QByteArray(R"({"model":"  @cf/qwen/qwq-32b "})");
        QTest::newRow("blank after the prefix") << QByteArray(R"({"model":"gemini: gemini-2.5-flash"})");
        // If the saved prices were read back from a shortened display text, 0.00001 and 1.234567
        // would come back changed and this row would fail.
        QTest::newRow("prices past four decimals")
            << QByteArray(R"({"model":"openai:gpt-4.1","ext_price_in":0.00001,"ext_price_out":1.234567})");
        QTest::newRow("outside model without outside keys") << QByteArray(R"({"model":"openai:gpt-4.1-mini"})");
        QTest::newRow("empty model") << QByteArray(R"({"model":""})");
        QTest::newRow("prefix alone") << QByteArray(R"({"model":"openai:"})");
    }

    void anyRecordLoadsClean()
    {
        QFETCH(QByteArray, section);
        // The version decides which keys take part in a comparison, so a clean load has to hold
        // for a recent version, an older one and an empty one alike.
        for (const char *version : {"0.12.0", "0.11.0", ""}) {
            const auto ctx = on(version);
            AiSettingsDraft d;
            d.apply(AiSettings::fromJson(*parseJson(section)));
            QVERIFY2(!d.dirty(ctx), version);
            // One unrelated edit forces a real save record. It must equal the loaded baseline with
            // just the limit replaced by 12345, which shows that no other field was normalised on
            // the way through the draft.
            d.limit = "12345";
            const AiSettings saved = *d.current(ctx);
            QVERIFY2(saved.sameSettings(d.baseCmp(ctx).copyWith({.dailyNeuronLimit = 12345})), version);
        }
    }

    // Sizes snap to steps of 500 and halves go up: 6250 is midway between 6000 and 6500 and gives
    // 6500, while 6249 gives 6000. Alerts snap to steps of 5, so 72.5 gives 75, and 30 is raised
    // to the minimum of 50. The size range stretches to hold a value outside it: 13000 moves the
    // top end from 12000 to 13000.
    void snapping()
    {
        QCOMPARE(AiSettingsDraft::snapKb(6250), 6500);
        QCOMPARE(AiSettingsDraft::snapKb(6249), 6000);
        QCOMPARE(AiSettingsDraft::snapAlert(72.5), 75);
        QCOMPARE(AiSettingsDraft::snapAlert(30), 50);
        QCOMPARE(AiSettingsDraft::kbMax(13000), 13000);
        QCOMPARE(AiSettingsDraft::kbMin(1500), 1500);
        QCOMPARE(AiSettingsDraft::kbMax(6300), 12000);
    }

    // The expected keys depend on two things. "chain" and "provider_models" are sent to 0.12.0 but
    // not to 0.10.4, and the group keys are sent when the stored section already had one.
    // "enabled" is in none of the lists even though the first row stores it.
    void saveBody_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("keys");
        const QStringList common{"model", "daily_neuron_limit", "alert_percent", "kb_context_chars", "fallback",
                                 "ext_daily_token_limit", "ext_price_in", "ext_price_out"};
        QTest::newRow("0.12.0 without group keys")
            << QByteArray(R"({"enabled":false})") << "0.12.0" << (common + QStringList{"chain", "provider_models"});
        QTest::newRow("0.12.0 with group keys")
            << QByteArray(R"({"group_reply":true})") << "0.12.0"
            << (common + QStringList{"group_reply", "group_mention_only", "chain", "provider_models"});
        QTest::newRow("0.10.4") << QByteArray("{}") << "0.10.4" << common;
    }

    void saveBody()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, version);
        QFETCH(QStringList, keys);
        AiSettingsDraft d;
        d.apply(AiSettings::fromJson(*parseJson(section)));
        d.limit = "12000";
        QVERIFY(d.dirty(on(version)));
        QVERIFY(d.valid(on(version)));
        const Json body = AiSettingsDraft::saveBody(*d.current(on(version)));
        QStringList got;
        for (auto it = body.begin(); it != body.end(); ++it)
            got << QString::fromStdString(it.key());
        // Lists compare element by element, so this checks the order of the keys in the body as
        // well as their names.
        QCOMPARE(got, keys);
        QCOMPARE(body["daily_neuron_limit"], 12000);
    }

    // The section starts without group keys. Switching the reply on adds them to the record;
    // switching it off again must give back a clean draft without them, not one holding an
    // explicit false.
    void groupSwitchBackAndForth()
    {
        AiSettingsDraft d = draftOf("{}");
        const auto ctx = on("0.11.0");
        QVERIFY(d.groupSupported(ctx));
        d.groupReply = true;
        QVERIFY(d.dirty(ctx));
        QVERIFY(d.current(ctx)->hasGroupKeys);
        d.groupReply = false;
        QVERIFY(!d.dirty(ctx));
        // An unrelated edit makes the draft dirty again, to show that the keys stay out of a
        // record that would be saved.
        d.limit = "20000";
        QVERIFY(!d.current(ctx)->hasGroupKeys);
        // With an empty version, support is judged from the section: a stored group key, even one
        // set to false, proves that the service knows it.
        QVERIFY(!draftOf("{}").groupSupported(on("")));
        QVERIFY(draftOf(R"({"group_reply":false})").groupSupported(on("")));
    }

    void modelErrors_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("error");
        QTest::newRow("cloudflare empty") << "workers_ai" << " " << "0.12.0" << "請選擇或輸入模型";
        QTest::newRow("no @") << "workers_ai" << "llama" << "0.12.0"
                              << "模型名稱以 @cf/ 或 @hf/ 開頭（外部模型用 openai: 或 gemini:）";
        // One "@" and 200 letters make 201 characters.
        QTest::newRow("too long") << "workers_ai" << "@" + QString(200, 'a') << "0.12.0" << "模型名稱太長";
        QTest::newRow("outside on an old service") << "openai" << "gpt-4.1" << "0.5.9" << "需要先把雲端客服更新到 0.6.0";
        QTest::newRow("blank inside") << "gemini" << "gemini 2" << "0.12.0" << "模型 ID 不可包含空白";
        // A prefix typed into the workers_ai field is recognised, so the text is checked as an
        // outside model ID and not rejected for lacking "@".
        QTest::newRow("blank after a typed prefix") << "workers_ai" << "gemini: x" << "0.12.0" << "模型 ID 不可包含空白";
        QTest::newRow("fine") << "workers_ai" << "@cf/qwen/qwq-32b" << "0.12.0" << "";
    }

    void modelErrors()
    {
        QFETCH(QString, provider);
        QFETCH(QString, model);
        QFETCH(QString, version);
        QFETCH(QString, error);
        AiSettingsDraft d = draftOf("{}");
        d.provider = provider;
        d.model = model;
        QCOMPARE(d.modelError(on(version)).value_or(QString()), error);
    }

    // A stored "openai:gpt-4.1" is split into provider and bare model, and composedModel() joins
    // them again.
    void outsideModelWithoutAKey()
    {
        AiSettingsDraft d = draftOf(R"({"model":"openai:gpt-4.1"})");
        QCOMPARE(d.provider, "openai");
        QCOMPARE(d.model, "gpt-4.1");
        d.model = "gpt-4.1-mini";
        QCOMPARE(d.composedModel(), "openai:gpt-4.1-mini");
        QVERIFY(!d.modelError(on("0.8.0")));
        QCOMPARE(d.modelError(on("0.8.0", false)).value_or(QString()), "請先設定 OpenAI API key");
        d.model = "";
        QCOMPARE(d.composedModel(), "openai:gpt-4.1"); // an empty outside model keeps the saved one
    }

    void outsideFields()
    {
        AiSettingsDraft d = draftOf(R"({"model":"openai:gpt-4.1","ext_price_in":2.5,"ext_price_out":10})");
        QCOMPARE(d.priceIn, "2.5");
        QCOMPARE(d.priceOut, "10");
        QCOMPARE(AiSettingsDraft::fmtPrice(0.15), "0.15");
        QCOMPARE(AiSettingsDraft::fmtPrice(0), "");
        // "abc" is no price, so the field fails validation, yet current() still returns a record.
        d.priceIn = "abc";
        QVERIFY(!d.extValid(on("0.12.0")));
        QVERIFY(d.dirty(on("0.12.0"))); // an invalid outside field keeps the form changed
        QCOMPARE(d.current(on("0.12.0"))->extPriceIn, 2.5); // and saves the stored price
        d.priceIn = "";
        d.extLimit = "-1";
        QCOMPARE(d.extLimitError().value_or(QString()), "請輸入 0～1,000,000,000");
    }

    // The message counts from the primary model as position 1, so the first entry of the chain is
    // reported as position 2.
    void chainErrorNamesItsPosition()
    {
        AiSettingsDraft d = draftOf(R"({"chain":["openai:"]})");
        QVERIFY(!d.chainDefault);
        QCOMPARE(d.chainError(on("0.12.0")).value_or(QString()), "AI 使用順序第 2 順位：請輸入 openai: 後面的模型 ID");
        QVERIFY(!d.valid(on("0.12.0")));
    }
};

QTEST_MAIN(TestAiSettingsDraft)
#include "tst_ai_settings_draft.moc"
