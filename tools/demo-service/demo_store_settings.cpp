/*
 * Fills in the settings documents of four demo shops. Each seeder takes the document its cloud's
 * settings service holds and passes it section by section to fill(), which adds missing keys and
 * keeps those already there. Seeding after other code has written its keys therefore preserves
 * them. Two members are handled apart: the forwards are an array, set only when absent, and the
 * old business hours are overwritten. The main shop also gets a text of its opening hours for the
 * coming days.
 */
#include "demo_store_settings.h"

#include "demo_ai_tester.h"
#include "fake_settings_service.h"

#include <QDate>
#include <QStringList>

namespace tovalia::demo {

namespace {

// Sets the members of `values` that `section` lacks; a section of another shape is replaced.
void fill(Json &section, const Json &values)
{
    // A section missing from the document arrives here as null, because doc["..."] creates it, and
    // becomes an object too.
    if (!section.is_object())
        section = Json::object();
    // Only the top level is merged. A shop section holding just a name keeps that name and gains
    // the phone, but a "visible" object already there is kept whole, even if it lacks some of the
    // switches. `values` must itself be an object, as it.key() needs one.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!section.contains(it.key()))
            section[it.key()] = it.value();
}

// Name, address and map link are shown for every shop that uses this; only the phone and the hours
// differ.
Json visibility(bool phone, bool hours)
{
    return Json{{"name", true}, {"phone", phone}, {"address", true}, {"map_url", true}, {"hours", hours}};
}

Json skipKeywords()
{
    // Starts as an explicit array, so that an empty word list gives [] and not null.
    Json list = Json::array();
    for (const QString &word : demoSkipKeywords())
        list.push_back(word.toStdString());
    return list;
}

// A member the console never reads: opening hours as an older service kept them.
Json oldBusinessHours(const char *weekdays, const char *weekend)
{
    return Json{{"mon_fri", weekdays}, {"sat_sun", weekend}, {"note", "舊版營業時間，已改用營業時間表"}};
}

// The next 14 days as the AI is told them: closed on Mondays, shorter on weekends.
Json hoursPreviewFrom(const QDate &today)
{
    // Indexed by dayOfWeek() - 1, as Qt counts Monday as 1 and Sunday as 7.
    static const char *const kDays[] = {"一", "二", "三", "四", "五", "六", "日"};
    QStringList lines;
    for (int i = 0; i < 14; ++i) {
        const QDate day = today.addDays(i);
        const int weekday = day.dayOfWeek();
        QString line = QStringLiteral("%1/%2（%3）").arg(day.month()).arg(day.day()).arg(QString::fromUtf8(kDays[weekday - 1]));
        // The mark for today comes before the hours: a Saturday as first day ends in "（六） 今天
        // 09:00–19:00", a Monday in "（一） 今天 公休".
        if (i == 0)
            line += QStringLiteral(" 今天");
        if (weekday == 1)
            line += QStringLiteral(" 公休");
        else if (weekday >= 6)
            line += QStringLiteral(" 09:00–19:00");
        else
            line += QStringLiteral(" 08:00–18:00");
        lines.append(line);
    }
    // One line per day, 14 in all, joined without a trailing line break.
    return Json{{"configured", true}, {"text", lines.join(QLatin1Char('\n')).toStdString()}};
}

} // namespace

void seedMainStoreSettings(test::FakeCloudService &cloud)
{
    // A reference into the service's own document, so the edits below take effect in place and
    // nothing has to be written back.
    Json &doc = test::FakeSettingsService::serve(cloud)->document;
    fill(doc["shop"], Json{{"name", "小島咖啡"},
                           {"phone", "02-2700-1234"},
                           {"address", "台北市大安區復興南路一段 100 號 1 樓"},
                           {"map_url", "https://maps.example.com/?q=小島咖啡"},
                           {"visible", visibility(true, true)}});
    fill(doc["auto_reply"],
         Json{{"enabled", true},
              {"greeting", "歡迎加入小島咖啡 ☕ 想預約手沖體驗或拉花課程，直接在這裡留言就可以，AI 小幫手會先回答您。"},
              {"handoff_message", "好的，已經幫您轉給店員，請稍候，我們會盡快回覆您。"},
              {"fallback_message", "這個問題我還不確定，已經請店員幫您確認，請稍候。"},
              {"skip_keywords", skipKeywords()}});
    // Two ids typed before the staff list took over: 小雯 for the hand-overs, the owner's own LINE
    // for the bookings. The staff's own switches say who else hears of what.
    fill(doc["notify"], Json{{"handoff_user_ids", "U0000000000000000000000000000a042"},
                             {"booking_user_ids", "U00000000000000000000000000000b01"},
                             {"notify_resource", true},
                             {"ai_alert", true}});
    // A delay that is none of the editor's choices: it shows as the drop-down's hint.
    fill(doc["inbox"], Json{{"auto_close_hours", 6}});
    // Tested by hand because fill() would turn an array into an object. A list that is present is
    // kept, even an empty one.
    if (!doc.contains("webhook_forwards"))
        doc["webhook_forwards"] = Json::array({Json{{"name", "集點卡系統"},
                                                    {"url", "https://points.example.com/line/webhook"},
                                                    {"enabled", true}},
                                               Json{{"name", "舊聊天機器人"},
                                                    {"url", "https://bot.example.net/callback"},
                                                    {"enabled", false}}});
    // Adds the switch only if the AI section has none; a stored false stays false.
    fill(doc["ai"], Json{{"enabled", true}});
    // Assigned outright, unlike the sections above: whatever stood here is replaced.
    doc["business_hours"] = oldBusinessHours("08:00-18:00", "09:00-19:00");
    // Worked out once, from the machine's local date at seeding. A demo left running past midnight
    // still marks the day it was seeded as today.
    test::FakeSettingsService::serve(cloud)->hoursPreview = hoursPreviewFrom(QDate::currentDate());
}

// Fills just two sections and leaves the rest of the document untouched, so keys that other code
// put there remain.
void seedLegacyStoreSettings(test::FakeCloudService &cloud)
{
    // A service of 0.8.5: no per-field switches, no auto-close, no skip keywords, no recipients.
    Json &doc = test::FakeSettingsService::serve(cloud)->document;
    // No "visible" object here, in contrast to the other three shops.
    fill(doc["shop"], Json{{"name", "小島咖啡 老店"},
                           {"phone", "02-2311-0808"},
                           {"address", "台北市萬華區西寧南路 12 號"},
                           {"map_url", "https://maps.example.com/?q=小島咖啡老店"}});
    fill(doc["auto_reply"], Json{{"enabled", true},
                                 {"greeting", "歡迎光臨小島咖啡 老店！"},
                                 {"handoff_message", "已通知店員，請稍候。"},
                                 {"fallback_message", "這題我們請店員回答，請稍候。"}});
}

void seedBranchStoreSettings(test::FakeCloudService &cloud)
{
    Json &doc = test::FakeSettingsService::serve(cloud)->document;
    // Without a "map_url" of its own, this shop shows a link only if the document already had one.
    // The switches show the phone and hide the hours.
    fill(doc["shop"], Json{{"name", "小島咖啡 二店"},
                           {"phone", "02-2700-5678"},
                           {"address", "台北市信義區松仁路 58 號"},
                           {"visible", visibility(true, false)}});
    fill(doc["auto_reply"], Json{{"enabled", false},
                                 {"greeting", "歡迎光臨小島咖啡 二店！"},
                                 {"handoff_message", "已通知店員，請稍候。"},
                                 {"fallback_message", ""},
                                 {"skip_keywords", Json::array()}});
    // The hand-over recipients are present but empty, which differs from the older shop, where
    // this seeder adds no "notify" section at all.
    fill(doc["notify"], Json{{"handoff_user_ids", ""},
                             {"booking_user_ids", "U00000000000000000000000000000b01"},
                             {"notify_resource", false},
                             {"ai_alert", false}});
    fill(doc["inbox"], Json{{"auto_close_hours", 0}});
    // An empty list is stored rather than leaving the key out.
    if (!doc.contains("webhook_forwards"))
        doc["webhook_forwards"] = Json::array();
    fill(doc["ai"], Json{{"enabled", false}});
    doc["business_hours"] = oldBusinessHours("10:00-20:00", "10:00-20:00");
}

void seedYogaStoreSettings(test::FakeCloudService &cloud)
{
    Json &doc = test::FakeSettingsService::serve(cloud)->document;
    // Here the phone is the hidden field and the hours are shown, the reverse of the branch shop.
    fill(doc["shop"], Json{{"name", "晴天瑜珈"},
                           {"phone", "04-2301-8899"},
                           {"address", "台中市西區公益路 210 號 3 樓"},
                           {"map_url", "https://maps.example.com/?q=晴天瑜珈"},
                           {"visible", visibility(false, true)}});
    fill(doc["auto_reply"], Json{{"enabled", true},
                                 {"greeting", "歡迎加入晴天瑜珈 🧘 體驗課、課表與價格都可以直接問我們。"},
                                 {"handoff_message", "收到，老師下課後會回覆您。"},
                                 {"fallback_message", "這題我們請老師回答，請稍候。"},
                                 {"skip_keywords", Json::array({"謝謝", "收到"})}});
    // Several recipients go into one string, separated by a comma without a space.
    fill(doc["notify"], Json{{"handoff_user_ids", "U00000000000000000000000000000c01,U00000000000000000000000000000c02"},
                             {"booking_user_ids", "U00000000000000000000000000000c01"},
                             {"notify_resource", true},
                             {"ai_alert", true}});
    fill(doc["inbox"], Json{{"auto_close_hours", 48}});
    if (!doc.contains("webhook_forwards"))
        doc["webhook_forwards"] = Json::array();
    // Only the switch: everything else of the AI reads its built-in defaults.
    fill(doc["ai"], Json{{"enabled", true}});
    doc["business_hours"] = oldBusinessHours("07:00-21:00", "08:00-12:00");
}

} // namespace tovalia::demo
