/*
 * Pins the exact Chinese wording that AI attempts, test results and booking intents are turned
 * into. Most cases are tables: Qt Test runs a slot ending in _data first, then calls the slot of
 * the same name once per row, which fetches its columns by name and compares. The helper attempt()
 * builds the records for the chain and note cases. Strings are compared character by character, so
 * full-width punctuation and the spaces around the arrows count. The slots share no state, so they
 * can run alone or in another order.
 */
#include "models/ai/ai_models.h"
#include "models/ai/ai_test_result.h"

#include <QtTest>

using namespace tovalia;

namespace {

// The provider is derived from the model id, so a case cannot pair a model with the wrong vendor.
// An empty error means that no code was recorded, and ms is the time spent in milliseconds.
AiAttempt attempt(const QString &model, bool ok, const QString &error, qint64 ms)
{
    AiAttempt a;
    a.model = model;
    a.provider = AiProvider::of(model);
    a.ok = ok;
    a.error = error;
    a.ms = ms;
    return a;
}

} // namespace

class TestAiAttemptText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void errorLabels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("attempt");
        // The two wordings differ for an empty code: the label for a whole reply stays empty,
        // while a single attempt still has to say that it failed.
        QTest::newRow("empty") << "" << "" << "失敗";
        QTest::newRow("timeout") << "timeout" << "回覆逾時" << "逾時";
        QTest::newRow("invalid_key") << "invalid_key" << "API key 無效或已失效" << "API key 無效";
        QTest::newRow("quota") << "quota" << "供應商額度或餘額不足" << "額度用完";
        QTest::newRow("no_key") << "no_key" << "尚未設定 API key" << "未設定 API key";
        QTest::newRow("limit") << "limit" << "已超過每日 token 上限" << "已達每日 token 上限";
        QTest::newRow("cf_limit") << "cf_limit" << "Cloudflare 今日額度已用完" << "今日免費額度用完";
        QTest::newRow("model_not_found") << "model_not_found" << "模型無法使用" << "模型無法使用";
        // The row has its own name because "empty" is already taken by the row for a code with no
        // text. Here the code itself is the word "empty".
        QTest::newRow("empty reply") << "empty" << "模型沒有回覆內容" << "沒有回覆內容";
        QTest::newRow("error") << "error" << "供應商服務發生錯誤" << "發生錯誤";
        // Codes match by exact case, so "Timeout" is not the known "timeout" and both functions
        // hand it back unchanged.
        QTest::newRow("unknown, exact case") << "Timeout" << "Timeout" << "Timeout";
    }

    void errorLabels()
    {
        QFETCH(QString, code);
        QFETCH(QString, whole);
        // This local hides the helper attempt() for the rest of the slot, so the helper cannot be
        // called here.
        QFETCH(QString, attempt);
        QCOMPARE(AiProvider::errorLabel(code), whole);
        QCOMPARE(AiProvider::attemptErrorLabel(code), attempt);
        QCOMPARE(AiProvider::errorLabel(std::nullopt), QString());
    }

    void chains_data()
    {
        QTest::addColumn<QList<AiAttempt>>("attempts");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<AiAttempt>{} << "";
        QTest::newRow("outside model succeeded")
            << QList<AiAttempt>{attempt("openai:gpt-4o-mini", true, "", 900)} << "① OpenAI gpt-4o-mini：成功 0.9 秒";
        // A missing key reads as skipped and shows no seconds. Since no attempt succeeded, the
        // hand-over to a person is added as a last item without a number.
        QTest::newRow("skipped, then a person")
            << QList<AiAttempt>{attempt("gemini:gemini-2.0-flash", false, "no_key", 0)}
            << "① Gemini gemini-2.0-flash：未設定 API key（跳過） → 轉真人客服";
        // Only the success carries a time: the 15000 ms of the timed-out attempt do not appear.
        // The success also ends the chain, so no hand-over follows.
        QTest::newRow("timed out, then Cloudflare")
            << QList<AiAttempt>{attempt("openai:gpt-4o", false, "timeout", 15000),
                                attempt("@cf/meta/llama-3.1-8b-instruct-fast", true, "", 800)}
            << "① OpenAI gpt-4o：逾時 → ② Cloudflare Llama 3.1 8B：成功 0.8 秒";
        // Seconds come from the integer milliseconds, halves away from zero.
        QTest::newRow("950 ms") << QList<AiAttempt>{attempt("openai:o", true, "", 950)} << "① OpenAI o：成功 1.0 秒";
        // 1249 ms is 12.49 tenths and rounds to 12, shown as 1.2. Rounding in two steps, first to
        // 1.25 and then to 1.3, would fail here.
        QTest::newRow("1249 ms") << QList<AiAttempt>{attempt("openai:o", true, "", 1249)} << "① OpenAI o：成功 1.2 秒";
        QTest::newRow("failed with no code") << QList<AiAttempt>{attempt("openai:o", false, "", 30)}
                                             << "① OpenAI o：失敗 → 轉真人客服";
    }

    void chains()
    {
        QFETCH(QList<AiAttempt>, attempts);
        QFETCH(QString, text);
        QCOMPARE(AiAttempt::describeAll(attempts), text);
    }

    void marksPastTwenty()
    {
        // Twenty-one attempts are one more than the circled numbers reach, so both sides of that
        // border show up in a single text.
        QList<AiAttempt> many(21, attempt("openai:o", false, "error", 10));
        many.last().ok = true;
        // Splitting on the arrow with its spaces gives one item per attempt, because no label or
        // model name used here contains it.
        const QStringList items = AiAttempt::describeAll(many).split(" → ");
        QCOMPARE(items.size(), 21); // one succeeded: no hand-over item
        // Items count from 0 and marks from 1: item 19 is attempt 20, the last with a circled
        // sign, and item 20 falls back to "(21)".
        QVERIFY(items[19].startsWith("⑳ "));
        QVERIFY(items[20].startsWith("(21) "));
        QCOMPARE(AiAttempt::mark(1), "①");
    }

    void fallbackNote_data()
    {
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<QString>("error"); // "-": none
        QTest::addColumn<bool>("withAttempts");
        QTest::addColumn<QString>("note"); // "": none
        QTest::newRow("quota, Cloudflare answered") << true << "quota" << false
                                                    << "外部模型失敗（供應商額度或餘額不足），這次改用 Cloudflare 模型回答";
        QTest::newRow("no code, Cloudflare answered") << true << "-" << false
                                                      << "外部模型失敗，這次改用 Cloudflare 模型回答";
        QTest::newRow("handed to a person") << false << "timeout" << false << "外部模型失敗（回覆逾時），依設定轉真人客服";
        QTest::newRow("nothing went wrong") << false << "-" << false << "";
        QTest::newRow("attempts tell it instead") << true << "quota" << true << "";
    }

    void fallbackNote()
    {
        QFETCH(bool, fallback);
        QFETCH(QString, error);
        QFETCH(bool, withAttempts);
        QFETCH(QString, note);
        AiTestResult r;
        r.fallbackUsed = fallback;
        // For "-" the field is left as constructed, so the row covers a result with no error at
        // all, not one with an empty error text.
        if (error != "-")
            r.error = error;
        if (withAttempts)
            r.attempts << attempt("openai:o", false, "quota", 10);
        // value_or folds "no note" and "empty note" together, so the next check is needed to
        // demand that a missing note is a null optional.
        QCOMPARE(r.fallbackNote().value_or(QString()), note);
        QCOMPARE(r.fallbackNote().has_value(), !note.isEmpty());
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("a Friday") << "2025-03-14" << "3/14（週五）";
        // The time of day is dropped and only the date is labelled. The next two rows show that
        // text which is no valid date comes back as it was.
        QTest::newRow("with a time") << "2025-03-16T15:00:00" << "3/16（週日）";
        QTest::newRow("month 13") << "2025-13-01" << "2025-13-01";
        QTest::newRow("words") << "明天" << "明天";
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(BookingIntent::dateLabel(text), label);
    }

    void intentEntries()
    {
        BookingIntent full;
        full.action = "reschedule";
        full.service = "剪髮";
        full.resource = "Amy";
        full.date = "2025-03-14";
        full.period = "evening";
        full.quantity = 2;
        using Entries = QList<std::pair<QString, QString>>;
        QCOMPARE(full.entries(), (Entries{{"動作", "改期"}, {"服務", "剪髮"}, {"對象", "Amy"}, {"日期", "3/14（週五）"},
                                          {"時間", "晚上（時段偏好）"}, {"人數", "2 位"}}));
        // The period is still "evening" at this point, so this shows that an exact time wins over
        // it. Index 4 is the time because the resource entry is present.
        full.time = "15:00";
        QCOMPARE(full.entries()[4].second, "15:00");

        BookingIntent bare;
        bare.action = "cancel";
        // A missing resource gets no entry, while the other missing fields read as unspecified.
        // That moves the time up to index 3, which the last check of this slot relies on.
        QCOMPARE(bare.entries(), (Entries{{"動作", "取消預約"}, {"服務", "未指定"}, {"日期", "未指定"}, {"時間", "未指定"},
                                          {"人數", "未指定"}}));
        QVERIFY(!bare.hasDetails()); // an action alone makes no card
        bare.period = "brunch";
        QVERIFY(bare.hasDetails());
        QCOMPARE(bare.entries()[3].second, "brunch（時段偏好）");
    }

    void actionLabels_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("label");
        // Three spellings of the same action share one label. An action outside the table, such as
        // "waitlist" below, is shown as it came.
        for (const char *a : {"book", "booking", "create"})
            QTest::newRow(a) << a << "新預約";
        QTest::newRow("cancel") << "cancel" << "取消預約";
        QTest::newRow("reschedule") << "reschedule" << "改期";
        QTest::newRow("my_bookings") << "my_bookings" << "查詢預約";
        QTest::newRow("list") << "list" << "查詢預約";
        QTest::newRow("other") << "waitlist" << "waitlist";
    }

    void actionLabels()
    {
        QFETCH(QString, action);
        QFETCH(QString, label);
        QCOMPARE(BookingIntent::actionLabel(action), label);
    }
};

QTEST_MAIN(TestAiAttemptText)
#include "tst_ai_attempt_text.moc"
