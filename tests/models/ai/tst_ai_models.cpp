/*
 * Feeds small JSON literals through the AI value types and checks what they make of missing,
 * mistyped and out-of-range values. The readers slot pins the shared scalar readers; the slots
 * after it cover knowledge documents, missed questions, provider keys, model ids, usage and model
 * lists. Where a slot has a partner ending in _data, Qt Test runs the partner first and then the
 * slot once per row, with columns fetched by name and type. The test class has no fields, so no
 * slot depends on another having run.
 */
#include "core/workspace_models.h"
#include "models/ai/ai_models.h"

#include <QtTest>

using namespace tovalia;

namespace {

// The result of parseJson is dereferenced unchecked, so a literal passed here has to be valid
// JSON.
Json parse(const char *text) { return *parseJson(QByteArray(text)); }

// Tells a refused record from an accepted one. Just RecordFormatError counts as a refusal; an
// exception of another type goes on to the caller, so a read that breaks for a different reason
// does not pass as the expected one.
bool readFails(const std::function<void()> &read)
{
    try {
        read();
    } catch (const RecordFormatError &) {
        return true;
    }
    return false;
}

} // namespace

class TestAiModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row holds one JSON value and what the five readers make of it. The slot passes "d", -1 and
    // true as fallbacks, so those values, and "-" for the optional integer, stand for "could not
    // be read". As the flag's fallback is true, the rows expecting false are the ones that prove a
    // flag is really read.
    void readers_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<QString>("optInt"); // "-" for none
        QTest::addColumn<double>("real");
        QTest::addColumn<bool>("flag");
        QTest::newRow("null") << QByteArray("null") << "d" << qint64(-1) << "-" << 0.0 << true;
        // The two integer readers differ on fractions: aiInt rounds halves away from zero (2.5
        // gives 3, -2.5 gives -3), while aiOptInt cuts the fraction off (2 and -2).
        QTest::newRow("half up") << QByteArray("2.5") << "2.5" << qint64(3) << "2" << 2.5 << true;
        QTest::newRow("half down") << QByteArray("-2.5") << "-2.5" << qint64(-3) << "-2" << -2.5 << true;
        QTest::newRow("zero") << QByteArray("0") << "0" << qint64(0) << "0" << 0.0 << false;
        // Blanks around a number in text do not stop the numeric readers, but aiText hands them
        // back untouched.
        QTest::newRow("int text") << QByteArray(R"(" 12 ")") << " 12 " << qint64(12) << "12" << 12.0 << true;
        // A fraction inside text is good enough for aiReal but not for the integer readers, unlike
        // the bare number 2.5 above, which they round or cut.
        QTest::newRow("real text") << QByteArray(R"("7.5")") << "7.5" << qint64(-1) << "-" << 7.5 << true;
        // Text that spells a non-finite value, or overflows to one like 1e999 below, counts as
        // 0.0, so no NaN or infinity gets into later sums and percentages.
        QTest::newRow("nan text") << QByteArray(R"("nan")") << "nan" << qint64(-1) << "-" << 0.0 << true;
        QTest::newRow("inf text") << QByteArray(R"("inf")") << "inf" << qint64(-1) << "-" << 0.0 << true;
        QTest::newRow("huge text") << QByteArray(R"("1e999")") << "1e999" << qint64(-1) << "-" << 0.0 << true;
        // A finite double far outside the integer range: aiReal keeps it, while the integer
        // readers report nothing readable instead of casting it.
        QTest::newRow("beyond 2^53") << QByteArray("1e300") << "1e+300" << qint64(-1) << "-" << 1e300 << true;
        QTest::newRow("true text") << QByteArray(R"("true")") << "true" << qint64(-1) << "-" << 0.0 << true;
        QTest::newRow("false") << QByteArray("false") << "false" << qint64(-1) << "-" << 0.0 << false;
        QTest::newRow("object") << QByteArray(R"({"a":1})") << R"({"a":1})" << qint64(-1) << "-" << 0.0 << true;
    }

    void readers()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QFETCH(qint64, integer);
        QFETCH(QString, optInt);
        QFETCH(double, real);
        QFETCH(bool, flag);
        const Json v = *parseJson(value);
        QCOMPARE(aiText(v, "d"), text);
        QCOMPARE(aiInt(v, -1), integer);
        // Written as text so that one column can hold both a number and the absence of one.
        const auto o = aiOptInt(v);
        QCOMPARE(o ? QString::number(*o) : QStringLiteral("-"), optInt);
        QCOMPARE(aiReal(v), real);
        QCOMPARE(aiFlag(v, true), flag);
    }

    void kbDoc()
    {
        // Fractions in id and chars round half up here (3.5 to 4, 7.5 to 8). "Disabled" is not the
        // lower-case status, so the document counts as active, and content that is not text is
        // dropped.
        const KbDoc d = KbDoc::fromJson(parse(
            R"({"id":3.5,"source":"file","file_name":"Menu.Final.PDF","chars":7.5,"status":"Disabled","content":5})"));
        QCOMPARE(d.id, 4);
        QCOMPARE(d.source, "file");
        QCOMPARE(d.fileExt(), "pdf");
        QCOMPARE(d.chars, 8);
        QCOMPARE(d.status, "active");
        QVERIFY(!d.content);

        // The source is matched by case as well, so "FILE" becomes "text". With no chars key the
        // count comes from the content, two characters here, and a name ending in a dot has no
        // extension.
        const KbDoc t = KbDoc::fromJson(parse(R"({"source":"FILE","status":"disabled","content":"早安","file_name":"a."})"));
        QCOMPARE(t.source, "text");
        QVERIFY(!t.active());
        QCOMPARE(t.chars, 2);
        QCOMPARE(t.fileExt(), "");
        // A count sent as text is still preferred to the content's length: 12, not 3.
        QCOMPARE(KbDoc::fromJson(parse(R"({"chars":"12","content":"abc"})")).chars, 12);
        QCOMPARE(KbDoc::fromJson(parse(R"({"chars":12.5})")).chars, 13);
        // Content that is a number has no length to fall back to, so the count is 0.
        QCOMPARE(KbDoc::fromJson(parse(R"({"content":7})")).chars, 0);

        // Status and title are replaced while the content is carried over, so a caller can update
        // a row without fetching the document again.
        const KbDoc c = t.copyWith("active", QStringLiteral("新標題"));
        QCOMPARE(c.status, "active");
        QCOMPARE(c.title, "新標題");
        QCOMPARE(c.content, std::optional<QString>("早安"));

        // A null "doc" gives way to "item", and a "doc" object wins over it. Any other value under
        // "doc", such as 5, ends the search with no result even though "item" is usable.
        QCOMPARE(KbDoc::fromResponse(parse(R"({"doc":null,"item":{"id":2}})"))->id, 2);
        QCOMPARE(KbDoc::fromResponse(parse(R"({"doc":{"id":1},"item":{"id":2}})"))->id, 1);
        QVERIFY(!KbDoc::fromResponse(parse(R"({"doc":5,"item":{"id":2}})")));
    }

    // A count beyond what a document holds is unreadable: a number counts 0, a text falls back
    // to the content's length.
    void kbDocChars_data()
    {
        QTest::addColumn<QByteArray>("doc");
        QTest::addColumn<qint64>("chars");
        QTest::newRow("number") << QByteArray(R"({"chars":12})") << qint64(12);
        // The bound is inclusive: 1000000000 is kept, and one more gives 0, although the next
        // row's content would offer a length of 3.
        QTest::newRow("at the bound") << QByteArray(R"({"chars":1000000000})") << qint64(1'000'000'000);
        QTest::newRow("beyond the bound") << QByteArray(R"({"chars":1000000001,"content":"abc"})") << qint64(0);
        QTest::newRow("2^53") << QByteArray(R"({"chars":9007199254740992})") << qint64(0);
        // Negative counts follow the same split: the number -5 gives 0, the text "-5" falls back
        // to the three characters of the content.
        QTest::newRow("negative") << QByteArray(R"({"chars":-5})") << qint64(0);
        QTest::newRow("negative text") << QByteArray(R"({"chars":"-5","content":"abc"})") << qint64(3);
        QTest::newRow("2^53 as text") << QByteArray(R"({"chars":"9007199254740992","content":"abc"})") << qint64(3);
    }
    void kbDocChars()
    {
        QFETCH(QByteArray, doc);
        QFETCH(qint64, chars);
        QCOMPARE(KbDoc::fromJson(*parseJson(doc)).chars, chars);
    }

    void kbList()
    {
        // Sizes a reply claims do not add up beyond 64 bits.
        Json huge = Json::array();
        // 1024 entries of 2^53 already make 2^63, one more than a qint64 can hold, so adding 1025
        // of them up as sent would overflow. Each is past the bound for a document and counts 0,
        // which leaves the final 7.
        for (int i = 0; i < 1025; ++i)
            huge.push_back(Json{{"chars", qint64(1) << 53}});
        huge.push_back(Json{{"chars", 7}});
        QCOMPARE(KbList::fromJson(Json{{"items", huge}}).totalChars, 7);

        // The bare 7 is dropped because it is not an object. The disabled document stays in the
        // list but is left out of the total, which is therefore 10 and not 15.
        const KbList l = KbList::fromJson(parse(R"({"items":[{"chars":10},{"chars":5,"status":"disabled"},7]})"));
        QCOMPARE(l.items.size(), 2);
        QCOMPARE(l.totalChars, 10);
        // A numeric total_chars overrides the sum of the items and is rounded; sent as text it is
        // ignored, and the total is summed from the items.
        QCOMPARE(KbList::fromJson(parse(R"({"items":[],"total_chars":42.4})")).totalChars, 42);
        QCOMPARE(KbList::fromJson(parse(R"({"items":[{"chars":3}],"total_chars":"99"})")).totalChars, 3);
        // A missing list reads as empty, but a list key holding another type is refused, so a
        // malformed reply is not shown as an empty knowledge base.
        QVERIFY(KbList::fromJson(parse("{}")).items.isEmpty());
        QVERIFY(readFails([] { KbList::fromJson(parse(R"({"items":{}})")); }));
    }

    void fileTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("reason"); // empty when supported
        QTest::addColumn<QString>("mime");
        QTest::newRow("markdown") << "notes.MD" << "md" << "" << "text/markdown";
        // The extension is what follows the last dot, in lower case: "a.b.PDF" gives "pdf".
        QTest::newRow("pdf upper") << "a.b.PDF" << "pdf" << "" << "application/pdf";
        // Formats with a known way to convert them have their own hint. Names without a usable
        // extension get the generic message built below.
        QTest::newRow("numbers") << "budget.numbers" << "numbers" << "試算表請另存為 CSV 後再上傳" << "";
        QTest::newRow("keynote") << "deck.key" << "key" << "簡報請先輸出為 PDF 後再上傳" << "";
        QTest::newRow("doc") << "old.doc" << "doc" << "舊版 Word（.doc）無法轉換，請在 Word 另存為 .docx 或 PDF 後再上傳" << "";
        QTest::newRow("pages") << "x.pages" << "pages" << "Pages 檔請先「輸出為」PDF 或 Word（.docx）後再上傳" << "";
        QTest::newRow("rtf") << "x.rtf" << "rtf" << "RTF 請另存為 .docx 或純文字 .txt 後再上傳" << "";
        const QString generic = QStringLiteral("不支援這種檔案，請使用 PDF、Word（.docx）、ODT、TXT、Markdown、CSV 或 HTML");
        QTest::newRow("no dot") << "README" << "" << generic << "";
        QTest::newRow("final dot") << "notes." << "" << generic << "";
    }

    void fileTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QFETCH(QString, reason);
        QFETCH(QString, mime);
        QCOMPARE(KbFileType::extOf(name), ext);
        // The reason column doubles as the expected answer here, so supported() and
        // unsupportedReason() cannot drift apart.
        QCOMPARE(KbFileType::supported(name), reason.isEmpty());
        QCOMPARE(KbFileType::unsupportedReason(name).value_or(QString()), reason);
        QCOMPARE(KbFileType::mimeTypes(ext).value_or(QString()), mime);
    }

    void fileLabels()
    {
        QCOMPARE(KbFileType::label("md"), "Markdown");
        QCOMPARE(KbFileType::label("docx"), "Word");
        // Without an extension the label is a general word for a file, and an extension not in the
        // table is shown in upper case.
        QCOMPARE(KbFileType::label(""), "檔案");
        QCOMPARE(KbFileType::label("zip"), "ZIP");
        // Size and both ends are pinned, so adding a type or moving pdf or htm means updating
        // these lines.
        QCOMPARE(KbFileType::table().size(), 9);
        QCOMPARE(KbFileType::table().first().ext, "pdf");
        QCOMPARE(KbFileType::table().last().ext, "htm");
    }

    void miss()
    {
        // last_at is missing, so created_at stands in for it. The count starts at 1, since a
        // record means at least one miss, and an empty user id is read as none.
        const AiMiss m = AiMiss::fromJson(parse(R"({"id":4,"created_at":100,"line_user_id":""})"));
        QCOMPARE(m.lastAt, std::optional<qint64>(100));
        QCOMPARE(m.count, 1);
        QCOMPARE(m.reason, "handoff");
        QCOMPARE(m.status, "open");
        QVERIFY(!m.lineUserId);
        // A numeric user id is taken over as its text form.
        QCOMPARE(AiMiss::fromJson(parse(R"({"line_user_id":12,"last_at":"300","created_at":100})"))
                     .lineUserId.value_or(QString()),
                 "12");
        QCOMPARE(AiMiss::fromJson(parse(R"({"last_at":300,"created_at":100})")).lastAt, std::optional<qint64>(300));
        QVERIFY(!AiMiss::fromJson(parse(R"({"line_user_id":null})")).lineUserId);

        const AiMiss r = m.copyWith("resolved", QStringLiteral("週一公休"));
        QCOMPARE(r.status, "resolved");
        QCOMPARE(r.answer, "週一公休");
        QCOMPARE(r.id, 4);
        // Unlike KbDoc::fromResponse, a non-object under "miss" is passed over and "item" is still
        // tried.
        QCOMPARE(AiMiss::fromResponse(parse(R"({"miss":1,"item":{"id":8}})"))->id, 8);
        QVERIFY(!AiMiss::fromResponse(parse(R"({"miss":[]})")));

        QCOMPARE(AiMiss::reasonLabel("handoff"), "轉真人");
        QCOMPARE(AiMiss::reasonLabel("fallback"), "無法回答");
        QCOMPARE(AiMiss::reasonLabel("timeout"), "回覆逾時");
        QCOMPARE(AiMiss::reasonLabel("error"), "發生錯誤");
        QCOMPARE(AiMiss::reasonLabel(""), "其他");
        QCOMPARE(AiMiss::reasonLabel("quota"), "額度用完"); // the AI's quota ran out: said in words
        QCOMPARE(AiMiss::reasonLabel("rate_limited"), "rate_limited"); // a code we do not know: as it is
    }

    void providerKeys()
    {
        // The result holds openai and then gemini, whatever the order in the JSON, and leaves
        // workers_ai out. The 1 counts as configured, and the non-object under openai reads as not
        // configured.
        const AiProviderKeys keys = AiProviderKeys::mapFromJson(
            parse(R"({"gemini":{"configured":1,"last4":"ab12","updated_at":9},"openai":5,"workers_ai":{}})"));
        QCOMPARE(keys.entries().size(), 2);
        QCOMPARE(keys.entries()[0].first, "openai");
        QCOMPARE(keys.entries()[1].first, "gemini");
        QCOMPARE(*keys.value("openai"), AiProviderKey::notConfigured());
        QCOMPARE(*keys.value("gemini"), (AiProviderKey{true, "ab12", 9}));
        // Text does not count as a yes here, so a string "true" leaves the key unconfigured.
        QVERIFY(!AiProviderKey::fromJson(parse(R"({"configured":"true"})")).configured);
        // Even a null reply yields an entry for gemini, so the dereference holds.
        const AiProviderKeys none = AiProviderKeys::mapFromJson(Json());
        QCOMPARE(*none.value("gemini"), AiProviderKey::notConfigured());
        QCOMPARE(AiProviderKey::configuredWithoutDetails(), (AiProviderKey{true, {}, std::nullopt}));
    }

    void providerIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("chain");
        QTest::newRow("gemini blanks") << " gemini:gemini-2.5-pro " << "gemini" << "gemini-2.5-pro"
                                       << "Gemini · gemini-2.5-pro" << "Gemini gemini-2.5-pro";
        // Prefixes are matched by case. "Gemini:x" is therefore no gemini id but a workers_ai
        // model whose whole text is the name.
        QTest::newRow("case-sensitive") << "Gemini:x" << "workers_ai" << "Gemini:x" << "Gemini:x" << "Cloudflare Gemini:x";
        QTest::newRow("openai") << "openai: gpt-4o " << "openai" << "gpt-4o" << "OpenAI · gpt-4o" << "OpenAI gpt-4o";
        // An id from AiModelOption is shown by its label; the unknown one below is shown by the
        // part after its last slash.
        QTest::newRow("option") << "@cf/meta/llama-3.3-70b-instruct-fp8-fast" << "workers_ai"
                                << "@cf/meta/llama-3.3-70b-instruct-fp8-fast" << "Llama 3.3 70B" << "Cloudflare Llama 3.3 70B";
        QTest::newRow("unknown cf") << "@cf/acme/tiny-model" << "workers_ai" << "@cf/acme/tiny-model" << "tiny-model"
                                    << "Cloudflare tiny-model";
        // A blank id still belongs to workers_ai, but the chain label stays empty instead of
        // showing "Cloudflare" alone.
        QTest::newRow("empty") << "  " << "workers_ai" << "" << "" << "";
    }

    void providerIds()
    {
        QFETCH(QString, id);
        QFETCH(QString, provider);
        QFETCH(QString, name);
        QFETCH(QString, display);
        QFETCH(QString, chain);
        QCOMPARE(AiProvider::of(id), provider);
        QCOMPARE(AiProvider::idOf(id), name);
        QCOMPARE(AiProvider::displayModel(id), display);
        QCOMPARE(AiProvider::chainLabel(id), chain);
    }

    void providerHelpers()
    {
        QCOMPARE(AiProvider::compose("openai", "gpt-4o"), "openai:gpt-4o");
        // An empty name leaves the bare prefix, which AiSettings::chainEntryError reports as an
        // incomplete id.
        QCOMPARE(AiProvider::compose("openai", ""), "openai:");
        // A name that already carries a provider prefix is kept as it is, so the prefix outweighs
        // the provider passed in.
        QCOMPARE(AiProvider::compose("gemini", "openai:gpt-4o"), "openai:gpt-4o");
        QCOMPARE(AiProvider::compose("workers_ai", " @cf/x "), "@cf/x");
        QVERIFY(AiProvider::isExternal("gemini"));
        QVERIFY(!AiProvider::isExternal("workers_ai"));
        QCOMPARE(AiProvider::label("workers_ai"), "Cloudflare");
        QVERIFY(AiProvider::isLight("gpt-4.1-nano"));
        QVERIFY(AiProvider::isLight("gemini-2.5-FLASH"));
        // The MINI in the name does not make this one light, so a plain search for size words
        // would not be enough.
        QVERIFY(!AiProvider::isLight("o1-MINI-Thinking"));
        QVERIFY(!AiProvider::isLight("gpt-4o"));
    }

    void usage()
    {
        // Numbers sent as text are accepted: 750 of 3000 gives 25 percent and leaves 2250.
        const AiUsage u = AiUsage::fromJson(parse(R"({"used_neurons_est":"750","limit":"3000","reset_at":"1700"})"));
        QCOMPARE(u.percent, 25.0);
        QCOMPARE(u.remaining(), 2250.0);
        QCOMPARE(u.resetAt, std::optional<qint64>(1700));
        QVERIFY(!u.external);
        // A limit of 0 gives 0 percent instead of a division by zero.
        QCOMPARE(AiUsage::fromJson(parse(R"({"used_neurons_est":2500,"limit":0})")).percent, 0.0);
        // A percent sent as text is ignored and worked out again: 5 of 10 is 50, not 90.
        QCOMPARE(AiUsage::fromJson(parse(R"({"used_neurons_est":5,"limit":10,"percent":"90"})")).percent, 50.0);
        QVERIFY(readFails([] { AiUsage::fromJson(parse(R"({"history":"x"})")); }));
        QVERIFY(readFails([] { AiUsage::fromJson(parse(R"({"external":{"history":{}}})")); }));

        // Input and output tokens count together against the limit: 300 + 200 of 1000 is 50
        // percent. A missing cost stays absent, so it can be told from a cost of 0.
        const AiUsage e = AiUsage::fromJson(parse(
            R"({"external":{"provider":"openai","limit_tokens":1000,"today":{"in_tokens":300,"out_tokens":200},"history":[]}})"));
        QCOMPARE(e.external->percent, 50.0);
        QVERIFY(!e.external->costUsd);
        QCOMPARE(e.external->provider, std::optional<QString>("openai"));
        const AiExternalUsage g = AiExternalUsage::fromJson(parse(R"({"provider":"gemini","today":"x"})"));
        QCOMPARE(g.calls + g.inTokens + g.outTokens + g.errors + g.fallbacks, 0);
        QCOMPARE(g.percent, 0.0);
        // workers_ai is not an outside provider, so it reads as none here, as does the empty model
        // name.
        const AiExternalUsage w = AiExternalUsage::fromJson(
            parse(R"({"provider":"workers_ai","model":"","today":{"calls":3,"cost_usd":0.25}})"));
        QVERIFY(!w.provider);
        QVERIFY(!w.model);
        QCOMPARE(w.calls, 3);
        QCOMPARE(w.costUsd, std::optional<double>(0.25));
    }

    void filledHistory()
    {
        const AiUsage u = AiUsage::fromJson(parse(
            R"({"date_utc":"2025-03-14","history":[{"date":"2025-03-14","neurons":"12.5","calls":2},{"date":"2025-03-01","neurons":4},7]})"));
        QCOMPARE(u.history.size(), 2);
        // The window is the 14 days ending at the record's own date_utc, so the 2030 date passed
        // in is not used. It runs from 2025-03-01 to 2025-03-14, and days without an entry are
        // filled with zeros.
        const QList<UsageDay> days = u.filledHistory(QDate(2030, 1, 1));
        QCOMPARE(days.size(), 14);
        QCOMPARE(days.first().date, "2025-03-01");
        QCOMPARE(days.first().neurons, 4.0);
        QCOMPARE(days.last().neurons, 12.5);
        QCOMPARE(days.last().calls, 2);
        QCOMPARE(days[5].neurons, 0.0);
        // With no date in the record, the date passed in ends the window.
        QCOMPARE(AiUsage().filledHistory(QDate(2030, 1, 20)).last().date, "2030-01-20");
    }

    void modelOptions()
    {
        const QList<AiModelOption> &all = AiModelOption::all();
        QCOMPARE(all.size(), 6);
        QCOMPARE(all.first().id, "@cf/meta/llama-3.1-8b-instruct-fast");
        QVERIFY(all.first().recommended);
        QCOMPARE(all.last().id, "@cf/zai-org/glm-4.7-flash");
        QVERIFY(all.last().thinking);
        QVERIFY(!all.last().dailyReplies);
        QCOMPARE(AiModelOption::byId("@cf/meta/llama-4-scout-17b-16e-instruct")->dailyReplies, std::optional<int>(125));
        // The lookup is exact and does not trim: the trailing blank is enough to miss the option.
        QVERIFY(!AiModelOption::byId("@cf/meta/llama-4-scout-17b-16e-instruct "));
        QCOMPARE(AiModelOption::shortId("@cf/google/gemma-4-26b-a4b-it"), "gemma-4-26b-a4b-it");
        QCOMPARE(AiModelOption::shortId(""), "");
    }

    void testSeconds_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("15960") << qint64(15960) << "16.0 秒";
        QTest::newRow("8001") << qint64(8001) << "8.0 秒";
        QTest::newRow("1234") << qint64(1234) << "1.2 秒";
        // 1.25 is exact in binary, so this row pins halves to round up; rounding half to even
        // would give 1.2.
        QTest::newRow("tie") << qint64(1250) << "1.3 秒";
        QTest::newRow("0") << qint64(0) << "0.0 秒";
    }

    void testSeconds()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        AiModelTestResult r;
        r.ms = ms;
        QCOMPARE(r.seconds(), text);
    }

    void extModels()
    {
        const QList<AiExtModel> list =
            AiExtModel::listFromJson(parse(R"([{"id":"gpt-4o","label":"GPT-4o"},{"id":"o3"},{"label":"x"},3,{"id":""}])"));
        QCOMPARE(list, (QList<AiExtModel>{{"gpt-4o", "GPT-4o"}, {"o3", "o3"}}));
        QVERIFY(AiExtModel::listFromJson(parse(R"({"id":"a"})")).isEmpty());
    }
};

// No GUI application is started, so the tests run without a display. The moc include that follows
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAiModels)
#include "tst_ai_models.moc"
