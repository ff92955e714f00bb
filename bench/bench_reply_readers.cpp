// Times the readers of large lists in cloud-service replies, each of which runs on the UI thread:
// an AI test reply citing 40,000 sources (half of them repeated), a schedule of 20,000 periods
// (two items each) and 20,000 special days, and the past bookings of a customer with 40,000
// bookings whose ids repeat in pairs; and an inbox list of 10,000 conversations, parsed and read
// in order (away from the UI thread). Each case runs a few times; the best time is printed. The
// time zone is pinned as the console's host pins it.
//
//   bench_reply_readers
#include "bench_timing.h"
#include "core/json.h"
#include "models/ai/ai_test_result.h"
#include "models/booking/schedule_models.h"
#include "models/customer/customer_models.h"
#include "models/inbox/inbox_list_model.h"
#include "local_time_zone.h"

#include <QDate>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <string>

using namespace tovalia;

namespace {

using bench::bestMs;

void report(const char *what, double ms) { std::printf("%-58s %9.2f ms\n", what, ms); }

Json aiReply(int sources)
{
    Json list = Json::array();
    for (int i = 0; i < sources; ++i)
        list.push_back(Json{{"doc_id", i / 2}, {"title", "文件 " + std::to_string(i / 2)}});
    return Json{{"reply", "好的"}, {"sources", list}};
}

QList<ScheduleItem> scheduleItems(int periods)
{
    QList<ScheduleItem> items;
    const QDate first(2026, 1, 1);
    for (int i = 0; i < periods; ++i) {
        const QString day = first.addDays(i).toString(Qt::ISODate);
        for (const auto &[start, end] : {std::pair{"09:00", "12:00"}, std::pair{"13:00", "18:00"}}) {
            ScheduleItem weekly;
            weekly.kind = QStringLiteral("weekly");
            weekly.dow = i % 7;
            weekly.start = QString::fromLatin1(start);
            weekly.end = QString::fromLatin1(end);
            weekly.validFrom = day;
            weekly.validTo = day;
            items.append(weekly);
        }
        ScheduleItem date;
        date.kind = QStringLiteral("date");
        date.date = day;
        date.closed = true;
        items.append(date);
    }
    return items;
}

Json customerReply(int bookings)
{
    const qint64 now = 1'700'000'000;
    Json list = Json::array();
    for (int i = 0; i < bookings; ++i)
        list.push_back(Json{{"id", i / 2}, {"status", "confirmed"}, {"start_at", i % 2 ? now - i : now + 1 + i}});
    return Json{{"customer", Json{{"id", 1}}}, {"bookings", list}};
}

QByteArray conversationList(int count)
{
    const qint64 now = 1'765'000'000;
    Json items = Json::array();
    for (int i = 0; i < count; ++i)
        items.push_back(Json{{"id", 100000 + i},
                             {"display_name", "陳小姐"},
                             {"line_user_id", "Uscale" + std::to_string(i)},
                             {"status", i % 3 ? "closed" : "open"},
                             {"mode", "auto"},
                             {"unread", i % 11 == 0 ? 2 : 0},
                             {"last_message", "請問這週末還有位子嗎？"},
                             {"last_message_at", now - i * 777},
                             {"updated_at", now - i * 777},
                             {"version", 3},
                             {"tags", i % 7 ? Json::array() : Json::array({"常客"})}});
    return QByteArray::fromStdString(Json{{"ok", true}, {"items", items}, {"server_time", now}}.dump());
}

} // namespace

int main()
{
    pinLocalTimeZone();
    qint64 sum = 0;
    const Json reply = aiReply(40'000);
    report("AI test reply, 40,000 sources: read", bestMs(3, [&] { sum += AiTestResult::fromJson(reply).sources.size(); }));

    const QList<ScheduleItem> items = scheduleItems(20'000);
    report("schedule, 20,000 periods and special days: draft", bestMs(3, [&] {
        const ScheduleDraft draft = ScheduleDraft::fromItems(items);
        sum += draft.ruleSets.size() + draft.overrides.size();
    }));

    const CustomerDetail detail = CustomerDetail::fromJson(customerReply(40'000));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    report("customer, 40,000 bookings: past", bestMs(3, [&] { sum += detail.past(now).size(); }));

    const QByteArray inbox = conversationList(10'000);
    report("inbox, 10,000 conversations: parse", bestMs(3, [&] { sum += parseJson(inbox)->size(); }));
    const Json inboxJson = *parseJson(inbox);
    report("inbox, 10,000 conversations: read in order", bestMs(3, [&] {
        sum += readSortedConversationList(inboxJson).reply.items.size();
    }));

    std::printf("(checksum %lld)\n", sum);
    return 0;
}
