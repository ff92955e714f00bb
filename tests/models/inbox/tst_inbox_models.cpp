/*
 * Checks how the inbox records are read from JSON, written back and turned into the texts on
 * screen. Single values are read leniently: a wrong type becomes a default or an absent value, and
 * the records are built on those readers. The outer shape of a reply is strict, so a list that
 * isn't a list raises RecordFormatError. Several tests read a record, write it and read it again,
 * which must give an equal record. The last one covers the text shown for a failure.
 */
#include "core/api_exception.h"
#include "core/workspace_models.h"
#include "models/inbox/inbox_failure_text.h"
#include "models/inbox/inbox_models.h"

#include <QtTest>
#include <stdexcept>

using namespace tovalia;
using namespace Qt::StringLiterals;

namespace {

// The text must be valid JSON, since the result is dereferenced without a check.
Json parse(const char *text) { return *parseJson(QByteArray(text)); }

QDateTime at(qint64 secs) { return QDateTime::fromSecsSinceEpoch(secs); }

// Other exceptions aren't caught and so don't pass for a format error.
bool isFormatError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const RecordFormatError &) {
        return true;
    }
    return false;
}

} // namespace

class TestInboxModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One table feeds five readers, so each row shows how the same value looks as text, number,
    // optional number, truth value and time.
    void scalarReaders_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<int>("optInt"); // -999: absent
        QTest::addColumn<bool>("boolFalse");
        QTest::addColumn<bool>("boolTrue");
        QTest::addColumn<qint64>("time"); // 0: absent
        // Null counts as absent: the optional reader gives nothing and the truth reader takes its
        // fallback. Text that isn't a number is different, it reads as 0 and as false whatever the
        // fallback is.
        QTest::newRow("null") << "null" << "" << 0LL << -999 << false << true << 0LL;
        QTest::newRow("text") << "\"abc\"" << "abc" << 0LL << 0 << false << false << 0LL;
        QTest::newRow("text kept untrimmed") << "\" a \"" << " a " << 0LL << 0 << false << false << 0LL;
        QTest::newRow("integer text") << "\"3\"" << "3" << 3LL << 3 << false << false << 3LL;
        // Negative numbers are fine as integers but are no time.
        QTest::newRow("negative text") << "\"-5\"" << "-5" << -5LL << -5 << false << false << 0LL;
        QTest::newRow("number") << "12" << "12" << 12LL << 12 << true << true << 12LL;
        // Fractions are cut toward zero, so -2.7 gives -2 and not -3.
        QTest::newRow("fraction") << "-2.7" << "-2.7" << -2LL << -2 << true << true << 0LL;
        QTest::newRow("fraction time") << "1700000000.9" << "1700000000.9" << 1700000000LL << 1700000000 << true
                                       << true << 1700000000LL;
        QTest::newRow("zero") << "0" << "0" << 0LL << 0 << false << false << 0LL;
        // The truth reader looks at the number before it is cut: 0.5 isn't zero and is true,
        // though its integer is 0. As a time it is cut to 0, which means absent.
        QTest::newRow("half a second") << "0.5" << "0.5" << 0LL << 0 << true << true << 0LL;
        QTest::newRow("a second and a half") << "1.5" << "1.5" << 1LL << 1 << true << true << 1LL;
        // The integer reader takes true as 1, but the time reader doesn't make a time of it.
        QTest::newRow("true") << "true" << "true" << 1LL << 1 << true << true << 0LL;
        QTest::newRow("false") << "false" << "false" << 0LL << 0 << false << false << 0LL;
        QTest::newRow("text 1") << "\"1\"" << "1" << 1LL << 1 << true << true << 1LL;
        // Letter case doesn't matter for the word "true". The row "integer text" shows the limit
        // for digits: the text "3" is false, while the number 12 is true.
        QTest::newRow("text TRUE") << "\"TRUE\"" << "TRUE" << 0LL << 0 << true << true << 0LL;
        QTest::newRow("text yes") << "\"yes\"" << "yes" << 0LL << 0 << false << false << 0LL;
        // A list has no truth value, so the fallback decides, as it does for null. Its text is the
        // JSON itself.
        QTest::newRow("list") << "[1]" << "[1]" << 0LL << 0 << false << true << 0LL;
        // Too large for 64 bits: the integer becomes 0 and the time absent, with no overflowing
        // cast. The text and the truth value don't need the integer and still work.
        QTest::newRow("out of range") << "1e300" << "1e+300" << 0LL << 0 << true << true << 0LL;
    }
    void scalarReaders()
    {
        QFETCH(QString, value);
        const Json v = *parseJson(value.toUtf8());
        QTEST(lenientText(v), "text");
        QTEST(lenientInt(v), "integer");
        QFETCH(int, optInt);
        // The optional reader alone tells null from 0, so -999 has to be turned back into "absent"
        // before comparing.
        QCOMPARE(lenientOptInt(v), optInt == -999 ? std::nullopt : std::optional<qint64>(optInt));
        QTEST(lenientBool(v), "boolFalse");
        QTEST(lenientBool(v, true), "boolTrue");
        QFETCH(qint64, time);
        QCOMPARE(lenientTime(v), time ? std::optional(at(time)) : std::nullopt);
        // An absent time can't be dereferenced, so the check for local time is left to the rows
        // that have one.
        if (time)
            QCOMPARE(lenientTime(v)->timeSpec(), Qt::LocalTime);
    }

    void textLists_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("tags");
        // Null and empty entries are dropped, other scalars become text, and both order and
        // duplicates are kept.
        QTest::newRow("list") << R"([1,null,"a","",true,"a"])" << QStringList{"1", "a", "true", "a"};
        // A text that itself holds a JSON list is parsed once more, with the leading space
        // allowed. It then follows the same rules, so the empty entry goes.
        QTest::newRow("json text") << "\" [\\\"VIP\\\",\\\"\\\",\\\"新客\\\"]\"" << QStringList{"VIP", "新客"};
        // A bare word isn't taken for a single tag. Like broken JSON it gives an empty list and no
        // error.
        QTest::newRow("plain text") << "\"VIP\"" << QStringList{};
        QTest::newRow("broken json text") << "\"[VIP\"" << QStringList{};
        QTest::newRow("object") << R"({"a":1})" << QStringList{};
    }
    void textLists()
    {
        QFETCH(QString, value);
        QTEST(lenientTextList(*parseJson(value.toUtf8())), "tags");
    }

    void maps()
    {
        QCOMPARE(jsonObjectOrEmpty(parse(R"({"a":1})")), parse(R"({"a":1})"));
        QCOMPARE(jsonObjectOrEmpty(parse("[1]")), Json::object());
        QCOMPARE(jsonObjectOrEmpty(Json()), Json::object());
    }

    void conversationLenientRead()
    {
        // Numbers arrive as text, words arrive where numbers belong, and several keys are missing.
        // The checks below show the default that each falls back to, such as "open" for an empty
        // status and 1 for version 0.
        const Conversation c = Conversation::fromJson(parse(
            R"({"id":"12","status":"","unread":"abc","version":0,"reply_expires_at":"1700000000",
                "tags":[1,null,"a"],"staff_member_id":null})"));
        QCOMPARE(c.id, 12);
        QCOMPARE(c.status, "open");
        QCOMPARE(c.mode, "auto");
        QCOMPARE(c.unread, 0);
        QCOMPARE(c.version, 1);
        QCOMPARE(c.replyExpiresAt, 1700000000);
        QCOMPARE(c.tags, (QStringList{"1", "a"}));
        // The key is there with null, which says that no staff member is linked. That differs from
        // a missing key, which says nothing at all.
        QVERIFY(c.staffKnown);
        QVERIFY(!c.staffMemberId);
        QVERIFY(!c.assignee);
        QCOMPARE(c.name(), "LINE 使用者");

        const Json j = c.toJson();
        // Collects the keys in the order written, so a new, lost or moved key fails the
        // comparison. Fields without a value are listed as well.
        QStringList keys;
        for (auto it = j.begin(); it != j.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        QCOMPARE(keys, (QStringList{"id", "line_user_id", "display_name", "picture_url", "status", "mode",
                                    "assignee", "unread", "last_message", "last_message_at", "tags", "version",
                                    "updated_at", "reply_expires_at", "customer_id", "resolution",
                                    "staff_member_id"}));
        // A known but empty link is written as null. Left out, it would read back as unknown and
        // the round trip would break.
        QVERIFY(j["staff_member_id"].is_null());
        QCOMPARE(Conversation::fromJson(j), c);
    }

    void conversationRoundTrip()
    {
        // Each odd value checks one reader through the record: true as a count of 1, the text
        // "[7]" as a list with one tag, a time with a fraction, and -5 as no reply window.
        Conversation c = Conversation::fromJson(parse(
            R"({"id":3,"line_user_id":"U1","display_name":"  陳小姐 ","picture_url":"pic-3","status":"pending",
                "mode":"manual","assignee":"amy@shop.tw","unread":true,"last_message":"hi",
                "last_message_at":1700000100.75,"tags":"[7]","version":4,"updated_at":"1700000200",
                "reply_expires_at":-5,"customer_id":9,"resolution":"resolved","staff_member_id":7})"));
        // The name is trimmed for display.
        QCOMPARE(c.name(), "陳小姐");
        QVERIFY(c.isPending() && c.isManual() && !c.isClosed());
        QCOMPARE(c.unread, 1);
        QCOMPARE(c.lastMessageAt, at(1700000100));
        QVERIFY(!c.replyExpiresAt);
        QCOMPARE(c.staffMemberId, 7);
        QCOMPARE(Conversation::fromJson(c.toJson()), c);

        // A time with milliseconds is written as its whole second, earlier ones included.
        c.lastMessageAt = QDateTime::fromMSecsSinceEpoch(1700000100999);
        QCOMPARE(c.toJson()["last_message_at"], Json(1700000100));
        c.lastMessageAt = QDateTime::fromMSecsSinceEpoch(-1500);
        // Rounds down and not toward zero: -1500 ms is -1.5 s and becomes -2. Cutting toward zero
        // would give -1, a second later than the time's own.
        QCOMPARE(c.toJson()["last_message_at"], Json(-2));

        // Half a second after the epoch is no time: written back it would be 0, which reads as none.
        const Conversation half = Conversation::fromJson(parse(R"({"id":3,"last_message_at":0.5})"));
        QVERIFY(!half.lastMessageAt);
        QCOMPARE(Conversation::fromJson(half.toJson()), half);

        // Without the key the staff link is unknown and not written.
        const Conversation unknown = Conversation::fromJson(parse(R"({"id":3})"));
        QVERIFY(!unknown.staffKnown);
        // Writing null here would turn "unknown" into "no staff member" for the next reader.
        QVERIFY(!unknown.toJson().contains("staff_member_id"));
        QCOMPARE(Conversation::fromJson(unknown.toJson()), unknown);
    }

    void conversationCopies()
    {
        const Conversation c = Conversation::fromJson(parse(
            R"({"id":1,"display_name":"A","status":"pending","reply_expires_at":1700000000,"staff_member_id":7})"));
        // Fields not named keep their old value, as the name, the reply window and the staff link
        // do below.
        const Conversation changed = c.copyWith({.status = QStringLiteral("open"), .mode = QStringLiteral("manual"),
                                                 .unread = 0, .tags = QStringList{"x"}});
        QCOMPARE(changed.status, "open");
        QCOMPARE(changed.mode, "manual");
        QCOMPARE(changed.tags, QStringList{"x"});
        QCOMPARE(changed.displayName, "A");
        QCOMPARE(changed.replyExpiresAt, 1700000000);
        QVERIFY(changed.staffKnown);
        // Leaving a field out already means "keep it", so removing the reply window needs a flag
        // of its own.
        QVERIFY(!c.copyWith({.clearReplyWindow = true}).replyExpiresAt);

        // keepStaffFrom: a link known earlier survives a copy that says nothing; null clears it.
        const Conversation silent = Conversation::fromJson(parse(R"({"id":1})"));
        // The silent copy takes over both the id, 7, and the mark that the link is known.
        QCOMPARE(silent.keepStaffFrom(c).staffMemberId, 7);
        QVERIFY(silent.keepStaffFrom(c).staffKnown);
        const Conversation cleared = Conversation::fromJson(parse(R"({"id":1,"staff_member_id":null})"));
        QVERIFY(!cleared.keepStaffFrom(c).staffMemberId);
        // With nothing known on either side the link stays unknown, it isn't turned into "none".
        QCOMPARE(silent.keepStaffFrom(silent), silent);
        QCOMPARE(silent.withStaff(4).staffMemberId, 4);
        // Setting no staff member is a statement too, so the link counts as known afterwards.
        QVERIFY(silent.withStaff(std::nullopt).staffKnown);
    }

    void messageLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("image") << "image" << "圖片";
        QTest::newRow("video") << "video" << "影片";
        QTest::newRow("audio") << "audio" << "語音訊息";
        QTest::newRow("file") << "file" << "檔案";
        QTest::newRow("location") << "location" << "位置資訊";
        QTest::newRow("sticker") << "sticker" << "貼圖";
        QTest::newRow("imagemap") << "imagemap" << "圖文訊息";
        QTest::newRow("template") << "template" << "範本訊息";
        QTest::newRow("flex") << "flex" << "Flex 訊息";
        // Types without a label of their own share a general one. Plain text falls there too, as
        // the next row shows.
        QTest::newRow("carousel") << "carousel" << "訊息";
        QTest::newRow("text") << "text" << "訊息";
    }
    void messageLabels()
    {
        QFETCH(QString, type);
        Message m;
        m.msgType = type;
        QTEST(m.typeLabel(), "label");
    }

    void senders_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("email");
        QTest::newRow("ai") << "ai" << "AI" << "ai";
        QTest::newRow("auto") << "auto" << "自動" << "auto";
        QTest::newRow("broadcast") << "broadcast" << "群發" << "broadcast";
        QTest::newRow("system") << "system" << "系統" << "system";
        // An empty sender is shown as staff, but no address is made up for it.
        QTest::newRow("staff") << "" << "客服" << "";
        // The sender is cut right at the bracket and the space before it stays, so the expected
        // texts end in a space.
        QTest::newRow("role") << "amy@shop.tw (店長)" << "amy@shop.tw " << "amy@shop.tw ";
        // The last opening bracket counts, so brackets inside the name survive.
        QTest::newRow("last bracket") << "a(b) (c)" << "a(b) " << "a(b) ";
        // Cutting here would leave nothing, so a sender that starts with the bracket is kept
        // whole.
        QTest::newRow("leading bracket") << "(店長)" << "(店長)" << "(店長)";
        // Without a closing bracket at the end there is no role to cut off.
        QTest::newRow("no closing") << "amy (店長" << "amy (店長" << "amy (店長";
    }
    void senders()
    {
        QFETCH(QString, sender);
        Message m;
        m.sender = sender;
        QTEST(m.senderLabel(), "label");
        QTEST(m.senderEmail(), "email");
    }

    void messageReadAndWrite()
    {
        // Direction and type are missing and fall back to "in" and "text". The deleted mark comes
        // as the text "1", and the time loses its fraction.
        const Message m = Message::fromJson(parse(
            R"({"id":5,"sender":"ai","text":"好","send_status":"failed","error":"quota",
                "created_at":1700000000.6,"deleted":"1","delivery":"push"})"));
        QCOMPARE(m.direction, "in");
        QCOMPARE(m.msgType, "text");
        QVERIFY(m.isText());
        QVERIFY(m.isFailed());
        QVERIFY(m.deleted);
        QCOMPARE(m.createdAt, at(1700000000));
        QCOMPARE(m.localState, LocalSendState::none);
        QVERIFY(!m.requestKey);
        QVERIFY(!m.isNote);
        const Json j = m.toJson();
        // Comparing the written text pins the key order too, and shows that the local state, the
        // request key and the note mark aren't written for this message.
        QCOMPARE(QString::fromUtf8(dumpJson(j)),
                 R"({"id":5,"direction":"in","sender":"ai","msg_type":"text","text":"好","send_status":"failed")"
                 R"(,"error":"quota","created_at":1700000000,"deleted":true,"delivery":"push"})");
        QCOMPARE(Message::fromJson(j), m);

        Message local;
        // A message also counts as failed through its local state alone, with no send status from
        // the server.
        local.localState = LocalSendState::failed;
        local.requestKey = QStringLiteral("rk_1");
        QVERIFY(local.isFailed());
        // The request key stays on this side even when it is set.
        QVERIFY(!local.toJson().contains("request_key"));
    }

    void contacts()
    {
        const Contact c = Contact::fromJson(parse(R"({"display_name":" ","tags":["VIP"],"followed":"TRUE"})"));
        QCOMPARE(c.name(), "LINE 使用者");
        QVERIFY(c.followed);
        // A missing mark counts as followed. A mark that is present but not true doesn't, as the
        // next two lines show, so the default covers absence and not nonsense.
        QVERIFY(Contact::fromJson(parse(R"({})")).followed);
        QVERIFY(!Contact::fromJson(parse(R"({"followed":"yes"})")).followed);
        QVERIFY(!Contact::fromJson(parse(R"({"followed":0})")).followed);
        const Contact full = Contact::fromJson(parse(
            R"({"line_user_id":"U1","display_name":"林","picture_url":"p","phone":"09","tags":["a"],"note":"n",
                "followed":false,"staff_member_id":3})"));
        QCOMPARE(QString::fromUtf8(dumpJson(full.toJson())),
                 R"({"line_user_id":"U1","display_name":"林","picture_url":"p","phone":"09","tags":["a"],"note":"n")"
                 R"(,"followed":false,"staff_member_id":3})");
        QCOMPARE(Contact::fromJson(full.toJson()), full);
    }

    void bookings()
    {
        // The resource is null or empty here, so the staff member's id and name stand in for it.
        const UpcomingBooking b = UpcomingBooking::fromJson(parse(
            R"({"resource_id":null,"staff_id":4,"resource_name":"","staff_name":"Amy","customer_confirmed_at":1700000000,
                "field_list":[{"key":"k1","label":"","value_text":"x"},{"label":"L","value_text":""},5,
                              {"key":"k2","label":"人數","value_text":2}]})"));
        QCOMPARE(b.resourceId, 4);
        QCOMPARE(b.resourceName, "Amy");
        // Of four entries two remain. The first has no label and shows its key k1, the second has
        // no value and is dropped, 5 isn't an object and is dropped, and the last prefers its
        // label to its key and turns 2 into text.
        QCOMPARE(b.fields, (QList<QPair<QString, QString>>{{"k1", "x"}, {"人數", "2"}}));
        // A missing version reads as 0 here, whereas a conversation turns 0 into 1.
        QCOMPARE(b.version, 0);
        const Json j = b.toJson();
        // The resource is written under the staff keys, whichever keys it was read from. The
        // fallback above then finds it again when the record is read back.
        QCOMPARE(j["staff_id"], Json(4));
        QCOMPARE(j["staff_name"], Json("Amy"));
        QVERIFY(!j.contains("field_list"));
        QVERIFY(!j.contains("customer_confirmed_at"));
        QVERIFY(!j.contains("resource_id"));
        UpcomingBooking back = UpcomingBooking::fromJson(j);
        // The confirmation time and the fields aren't written, so they are copied over by hand.
        // The comparison then covers everything that should survive.
        back.customerConfirmedAt = b.customerConfirmedAt;
        back.fields = b.fields;
        QCOMPARE(back, b);

        // With both present, the resource's own id and name win over the staff member's. A field
        // list that is text gives no fields and no error.
        const UpcomingBooking own = UpcomingBooking::fromJson(
            parse(R"({"resource_id":2,"staff_id":4,"resource_name":"A 室","staff_name":"Amy","field_list":"x"})"));
        QCOMPARE(own.resourceId, 2);
        QCOMPARE(own.resourceName, "A 室");
        QVERIFY(own.fields.isEmpty());
    }

    void bookingStatusLabels_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        // Plain C strings, because the status also names its row and newRow() takes a char
        // pointer. The last entry is a status without a label, which is shown as it is.
        const QList<std::pair<const char *, const char *>> rows = {
            {"held", "暫保留"},      {"pending", "待確認"},   {"confirmed", "已確認"},
            {"rejected", "已婉拒"},  {"cancelled", "已取消"}, {"expired", "已逾期"},
            {"checked_in", "已報到"}, {"completed", "已完成"}, {"no_show", "未到"},
            {"waiting", "waiting"}};
        for (const auto &[status, label] : rows)
            QTest::newRow(status) << QString::fromUtf8(status) << QString::fromUtf8(label);
    }
    void bookingStatusLabels()
    {
        QFETCH(QString, status);
        UpcomingBooking b;
        b.status = status;
        QTEST(b.statusLabel(), "label");
    }

    void detailReplies()
    {
        // An empty contact is filled from the conversation, tags and staff link included. The
        // number among the bookings becomes a blank booking and keeps its place, so the second
        // booking stays second.
        const ConversationDetail d = ConversationDetail::fromJson(parse(
            R"({"conversation":{"id":8,"line_user_id":"U8","display_name":"張","picture_url":"pic-3",
                "tags":["VIP"],"staff_member_id":2},"contact":{},"bookings":[1,{"id":5,"code":"B5"}]})"));
        QCOMPARE(d.conversation.id, 8);
        QCOMPARE(d.contact.lineUserId, "U8");
        QCOMPARE(d.contact.displayName, "張");
        QCOMPARE(d.contact.pictureUrl, "pic-3");
        QCOMPARE(d.contact.tags, QStringList{"VIP"});
        QCOMPARE(d.contact.staffMemberId, 2);
        QVERIFY(d.contact.followed);
        QCOMPARE(d.bookings.size(), 2);
        QCOMPARE(d.bookings[0], UpcomingBooking());
        QCOMPARE(d.bookings[1].code, "B5");

        // A conversation that isn't an object reads as a blank one with id 0, and missing bookings
        // are simply none.
        const ConversationDetail missing = ConversationDetail::fromJson(parse(R"({"conversation":"x"})"));
        QCOMPARE(missing.conversation.id, 0);
        QVERIFY(missing.bookings.isEmpty());
        QCOMPARE(missing.contact.name(), "LINE 使用者");

        const ConversationDetail own =
            ConversationDetail::fromJson(parse(R"({"conversation":{"id":1,"display_name":"A"},"contact":{"phone":"09"}})"));
        QCOMPARE(own.contact.phone, "09");
        // One key in the contact is enough to stop the filling in: the name stays empty although
        // the conversation has "A".
        QVERIFY(own.contact.displayName.isEmpty());

        // Bookings that are present must be a list. Even "[]" as text is refused, where a tag list
        // would have been parsed.
        QVERIFY(isFormatError([] { ConversationDetail::fromJson(parse(R"({"bookings":"[]"})")); }));
        QVERIFY(isFormatError([] { ConversationDetail::fromJson(parse(R"({"bookings":{}})")); }));
    }

    void listAndMessageReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("count"); // -1: unreadable
        QTest::newRow("items") << R"({"items":[{"id":1},{"id":2}]})" << 2;
        QTest::newRow("missing") << R"({})" << 0;
        // Null is treated like a missing key and gives an empty list.
        QTest::newRow("null") << R"({"items":null})" << 0;
        QTest::newRow("object") << R"({"items":{"id":1}})" << -1;
        // One bad element refuses the whole reply, the good one before it included. Bookings in a
        // detail reply are more forgiving.
        QTest::newRow("number element") << R"({"items":[{"id":1},1]})" << -1;
        QTest::newRow("null element") << R"({"items":[null]})" << -1;
        QTest::newRow("text") << R"({"items":"[]"})" << -1;
    }
    void listAndMessageReplies()
    {
        QFETCH(QString, reply);
        QFETCH(int, count);
        const Json j = *parseJson(reply.toUtf8());
        // Both readers must refuse the same replies, and the return keeps these rows away from the
        // counts below.
        if (count < 0) {
            QVERIFY(isFormatError([&] { readConversationList(j); }));
            QVERIFY(isFormatError([&] { readMessages(j); }));
            return;
        }
        QCOMPARE(readConversationList(j).items.size(), count);
        QCOMPARE(readMessages(j).size(), count);
    }

    void listCursorAndServerTime()
    {
        const ConversationListReply r =
            readConversationList(parse(R"({"items":[],"cursor":1700000000.9,"server_time":1700000001.25})"));
        QCOMPARE(r.cursor, 1700000000);
        // The server time is handed on as raw JSON with its fraction, while the cursor is cut to a
        // whole number.
        QCOMPARE(r.serverTime, Json(1700000001.25));
        // A cursor must be a number. Text is refused here although the general integer reader
        // would take "5", and a number out of range gives no cursor instead of 0.
        QVERIFY(!readConversationList(parse(R"({"cursor":"5"})")).cursor);
        QVERIFY(!readConversationList(parse(R"({"cursor":1e300})")).cursor);
    }
    // The list and the open conversation show one text for a failure: the server's message (or
    // its fixed text for a refusal), the connection failure's text, else 「發生錯誤」.
    void failureTexts()
    {
        // Taking the failure as auto keeps its own type in the exception pointer. Passed as a base
        // class it would be sliced, and the text could no longer depend on the type.
        const auto of = [](auto failure) { return inboxFailureText(std::make_exception_ptr(failure)); };
        QCOMPARE(of(ApiException(u"bad_request"_s, u"對話不存在"_s, 404)), u"對話不存在"_s);
        // For a refusal the server's own word, here just "forbidden", gives way to the fixed
        // sentence.
        QCOMPARE(of(ApiException(u"forbidden"_s, u"forbidden"_s, 403)), u"你的帳號沒有這個權限"_s);
        QCOMPARE(of(NetworkException(u"連線逾時"_s)), u"連線逾時"_s);
        QCOMPARE(of(std::runtime_error("disk full")), u"disk full"_s);
        // Something thrown that isn't an exception object has no message, so the general text is
        // used. A null pointer on the next line gives the same.
        QCOMPARE(of(42), u"發生錯誤"_s);
        QCOMPARE(inboxFailureText(nullptr), u"發生錯誤"_s);
    }
};

QTEST_GUILESS_MAIN(TestInboxModels)
#include "tst_inbox_models.moc"
