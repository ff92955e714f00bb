/*
 * Runs a staff member's JSON through reading, comparing, copying and writing, and then checks the
 * wording and limits the staff forms use. QTest calls each slot on its own; a slot ending in _data
 * fills a table, and the slot of the same name without that ending runs once per row. Field checks
 * compare JSON text after a round trip through fromJson and toJson, so one row covers both
 * directions. The slots share no state, just the small helpers below, and can run in any order.
 */
#include "models/staff/staff_models.h"

#include "core/api_exception.h"
#include "test_json.h"

#include <QSet>
#include <QtTest>
#include <stdexcept>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Fields other than these two keep the defaults of StaffMember. The recipient test leans on that:
// it sets no booking flag on member 4 and still expects it in the booking list.
StaffMember staff(qint64 id, bool active = true)
{
    StaffMember m;
    m.id = id;
    m.active = active;
    return m;
}

// Keys come out in the order the object iterates them, so comparing the result checks the order of
// writing as well as which keys are there.
QStringList keysOf(const Json &obj)
{
    QStringList keys;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

// Keeps order and duplicates, so a comparison also fails on a wrong order or a member listed
// twice.
QList<qint64> idsOf(const QList<StaffMember> &members)
{
    QList<qint64> ids;
    for (const StaffMember &m : members)
        ids.append(m.id);
    return ids;
}

} // namespace

// The staff record, its bodies and recipient lists, and the texts and checks of the staff forms.
class TestStaffModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- Reading --------------------------------------------------------------------------------

    void readsEveryKeyByKind_data()
    {
        // reply is a whole object, key picks one field of it, and read is the JSON text that field
        // must have afterwards. Comparing text keeps null, 0 and "" apart.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("read");

        // Flags take "TRUE" in capitals, the text "1" and nonzero numbers as true, while other
        // text such as "yes" is false. A missing, null or list value falls back to the field's own
        // default, which is true for active and notify_booking and false for notify_all_bookings.
        QTest::newRow("active TRUE") << QByteArray(R"({"active":"TRUE"})") << "active" << QByteArray("true");
        QTest::newRow("active yes") << QByteArray(R"({"active":"yes"})") << "active" << QByteArray("false");
        QTest::newRow("active 0") << QByteArray(R"({"active":0})") << "active" << QByteArray("false");
        QTest::newRow("active 2") << QByteArray(R"({"active":2})") << "active" << QByteArray("true");
        QTest::newRow("active missing") << QByteArray("{}") << "active" << QByteArray("true");
        QTest::newRow("active list") << QByteArray(R"({"active":[]})") << "active" << QByteArray("true");
        QTest::newRow("notify_booking missing") << QByteArray("{}") << "notify_booking" << QByteArray("true");
        QTest::newRow("all bookings null") << QByteArray(R"({"notify_all_bookings":null})") << "notify_all_bookings"
                                           << QByteArray("false");
        QTest::newRow("handoff \"1\"") << QByteArray(R"({"notify_handoff":"1"})") << "notify_handoff" << QByteArray("true");
        // An optional id reads as null when it is blank, not a number or a boolean. Text is
        // trimmed first, and fractions are cut toward zero: 12.7 gives 12 and -3.9 gives -3, not
        // -4.
        QTest::newRow("resource empty") << QByteArray(R"({"resource_id":""})") << "resource_id" << QByteArray("null");
        QTest::newRow("resource blank") << QByteArray(R"({"resource_id":"  "})") << "resource_id" << QByteArray("null");
        QTest::newRow("resource text") << QByteArray(R"({"resource_id":" 12 "})") << "resource_id" << QByteArray("12");
        QTest::newRow("resource fraction") << QByteArray(R"({"resource_id":12.7})") << "resource_id" << QByteArray("12");
        QTest::newRow("resource negative fraction") << QByteArray(R"({"resource_id":-3.9})") << "resource_id" << QByteArray("-3");
        QTest::newRow("resource letters") << QByteArray(R"({"resource_id":"abc"})") << "resource_id" << QByteArray("null");
        QTest::newRow("resource true") << QByteArray(R"({"resource_id":true})") << "resource_id" << QByteArray("null");
        // 1e300 does not fit in 64 bits, and C++ leaves such a cast undefined, so the range has to
        // be tested before converting.
        QTest::newRow("resource huge") << QByteArray(R"({"resource_id":1e300})") << "resource_id" << QByteArray("null");
        QTest::newRow("created text") << QByteArray(R"({"created_at":"1700000000"})") << "created_at" << QByteArray("1700000000");
        QTest::newRow("updated object") << QByteArray(R"({"updated_at":{}})") << "updated_at" << QByteArray("null");
        // The member's own id is not optional, so unreadable input becomes 0 instead of null.
        // Booleans differ too: true reads as 1 here but as null for resource_id.
        QTest::newRow("id letters") << QByteArray(R"({"id":"abc"})") << "id" << QByteArray("0");
        QTest::newRow("id true") << QByteArray(R"({"id":true})") << "id" << QByteArray("1");
        QTest::newRow("id false") << QByteArray(R"({"id":false})") << "id" << QByteArray("0");
        QTest::newRow("id text") << QByteArray(R"({"id":" 7 "})") << "id" << QByteArray("7");
        QTest::newRow("id fraction") << QByteArray(R"({"id":3.9})") << "id" << QByteArray("3");
        QTest::newRow("id huge") << QByteArray(R"({"id":-1e300})") << "id" << QByteArray("0");
        // Text fields turn numbers and booleans into their text and null into an empty text. Outer
        // spaces survive reading; they are trimmed later, in label() and in the request bodies.
        QTest::newRow("name number") << QByteArray(R"({"name":7})") << "name" << QByteArray(R"("7")");
        QTest::newRow("name kept untrimmed") << QByteArray(R"({"name":" 阿哲 "})") << "name" << QByteArray(R"(" 阿哲 ")");
        QTest::newRow("note null") << QByteArray(R"({"note":null})") << "note" << QByteArray(R"("")");
        QTest::newRow("line id true") << QByteArray(R"({"line_user_id":true})") << "line_user_id" << QByteArray(R"("true")");
    }
    void readsEveryKeyByKind()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, key);
        QFETCH(QByteArray, read);
        // The lookup is on a const object and cannot add a key that is absent, so toJson has to
        // write the key even when the reply lacked it.
        const Json written = StaffMember::fromJson(parse(reply)).toJson();
        QCOMPARE(dumped(written[key.toStdString()]), QString::fromUtf8(read));
    }

    void writesTheFourteenKeysInOrder()
    {
        // Three keys arrive in a different order. The output still has the full fixed list, with
        // null for an id that was never given.
        const Json written = StaffMember::fromJson(parse(R"({"updated_at":5,"id":3,"name":"阿哲"})")).toJson();
        QCOMPARE(keysOf(written), (QStringList{"id", "line_user_id", "line_name", "name", "picture_url", "note", "active",
                                               "notify_booking", "notify_all_bookings", "notify_handoff", "resource_id",
                                               "resource_name", "created_at", "updated_at"}));
        QCOMPARE(dumped(written["resource_id"]), u"null");
        QCOMPARE(dumped(written["updated_at"]), u"5");
    }

    void equalityAndHashFollowTheJsonText()
    {
        // The two replies differ in key order and in numbers sent as text. Both read to the same
        // values, so the records must be equal and, as QSet requires, hash alike.
        const StaffMember a = StaffMember::fromJson(parse(R"({"id":3,"name":"阿哲","resource_id":11})"));
        const StaffMember b = StaffMember::fromJson(parse(R"({"name":"阿哲","resource_id":"11","id":"3"})"));
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        StaffMember c = b;
        c.note = u"週末班"_s;
        QVERIFY(!(a == c));
        // a and b collapse into one entry and c stays apart because of its note, which gives 2.
        const QSet<StaffMember> set{a, b, c};
        QCOMPARE(set.size(), 2);
    }

    void labelFallsBackToTheLineNameThenStaff_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lineName");
        QTest::addColumn<QString>("label");
        // The first text that is not blank after trimming wins, and it is shown trimmed. A name of
        // three spaces therefore counts as missing, and with both blank the fixed word is left.
        QTest::newRow("name") << " 阿哲 " << "Jer" << "阿哲";
        QTest::newRow("blank name") << "   " << "  小芸 Yun " << "小芸 Yun";
        QTest::newRow("both blank") << " " << "" << "員工";
    }
    void labelFallsBackToTheLineNameThenStaff()
    {
        QFETCH(QString, name);
        QFETCH(QString, lineName);
        QFETCH(QString, label);
        StaffMember m;
        m.name = name;
        m.lineName = lineName;
        QCOMPARE(m.label(), label);
    }

    void sortsActiveFirstThenById()
    {
        // Member 1 is inactive and goes last despite the lowest id. sortStaff reorders the list it
        // is given as well as returning it, which is why members is checked again after the call.
        QList<StaffMember> members{staff(1, false), staff(5), staff(2)};
        QCOMPARE(idsOf(sortStaff(members)), (QList<qint64>{2, 5, 1}));
        QCOMPARE(idsOf(members), (QList<qint64>{2, 5, 1}));
    }

    // ---- Copies and bodies ------------------------------------------------------------------------

    void copyNeverClearsTheResourceOrTheIdentity()
    {
        // Most fields are filled, so a copy that lost one would show in the equality check.
        const StaffMember m = StaffMember::fromJson(
            parse(R"({"id":41,"line_user_id":"Ua","line_name":"Jer","name":"阿哲","resource_id":11,"resource_name":"阿哲","created_at":9})"));
        const StaffMember same = m.copyWith({});
        QVERIFY(same == m);

        // In the changes, nullopt means "keep", the same as leaving the field out. copyWith
        // therefore cannot unlink a resource; code that wants this must reset resourceId on the
        // member itself.
        const StaffMember kept = m.copyWith({.name = u"哲哥"_s, .active = false, .resourceId = std::nullopt});
        QCOMPARE(kept.resourceId, std::optional<qint64>(11));
        QCOMPARE(kept.name, u"哲哥");
        QVERIFY(!kept.active);
        QCOMPARE(kept.lineUserId, u"Ua");
        QCOMPARE(kept.createdAt, std::optional<qint64>(9));

        // The resource's id and name are two separate changes, so they are given together to keep
        // them matching.
        const StaffMember moved = m.copyWith({.resourceId = 12, .resourceName = u"小雯"_s});
        QCOMPARE(moved.resourceId, std::optional<qint64>(12));
        QCOMPARE(moved.resourceName, u"小雯");
        QCOMPARE(moved.id, 41);
    }

    void createBodyTrimsAndLeavesABlankNoteOut()
    {
        // A null note leaves the key out instead of sending an empty one.
        const Json body = StaffMember::createBody(u"Uabc"_s, u" 小美 "_s, QString(), true, false, true);
        QCOMPARE(dumped(body),
                 uR"({"line_user_id":"Uabc","name":"小美","notify_booking":true,"notify_all_bookings":false,"notify_handoff":true})");
        // The note is trimmed before the test for blank, so three spaces also leave it out.
        QVERIFY(!StaffMember::createBody(u"U"_s, u"a"_s, u"   "_s, true, false, false).contains("note"));
        // Name and note are sent trimmed, but the LINE user id goes out exactly as given, spaces
        // included. A note, when there is one, sits between the name and the flags.
        const Json noted = StaffMember::createBody(u" U "_s, u"a"_s, u" 週末班 "_s, false, true, false);
        QCOMPARE(keysOf(noted), (QStringList{"line_user_id", "name", "note", "notify_booking", "notify_all_bookings", "notify_handoff"}));
        QCOMPARE(dumped(noted["note"]), u"\"週末班\"");
        QCOMPARE(dumped(noted["line_user_id"]), u"\" U \"");
    }

    void updateBodySendsOnlyWhatChanged()
    {
        // updateBody is called on the edited member and takes the earlier one as its base. An
        // empty object means there is nothing to send.
        const StaffMember before = StaffMember::fromJson(parse(R"({"id":3,"name":"阿哲","note":"","resource_id":11})"));
        QVERIFY(before.copyWith({}).updateBody(before).empty());

        QCOMPARE(dumped(before.copyWith({.notifyHandoff = true}).updateBody(before)), uR"({"notify_handoff":true})");
        // Names are compared after trimming, so added outer spaces are no change.
        QVERIFY(before.copyWith({.name = u"  阿哲 "_s}).updateBody(before).empty());

        // Each field the body can carry differs from before here. The LINE user id and the
        // resource are changed as well, directly on the member, and must not appear in the body.
        StaffMember after = before.copyWith({.name = u" 哲哥 "_s, .note = u" 週末班"_s, .active = false,
                                             .notifyBooking = false, .notifyAllBookings = true, .notifyHandoff = true});
        after.lineUserId = u"Uother"_s;
        after.resourceId = 12;
        QCOMPARE(dumped(after.updateBody(before)),
                 uR"({"name":"哲哥","note":"週末班","active":false,"notify_booking":false,"notify_all_bookings":true,"notify_handoff":true})");
    }

    // ---- Recipients -------------------------------------------------------------------------------

    void recipientsTakeActiveMembersInOrder()
    {
        // This member has every flag and a resource, so being inactive is the one thing that keeps
        // it out of the lists.
        StaffMember gone = staff(1, false);
        gone.notifyBooking = gone.notifyAllBookings = gone.notifyHandoff = true;
        gone.resourceId = 11;
        // The booking flag alone is not enough: without a linked resource no booking can be this
        // member's own.
        StaffMember unlinked = staff(2);
        unlinked.notifyBooking = true;
        StaffMember both = staff(3);
        both.notifyAllBookings = true;
        both.resourceId = 12;
        both.notifyHandoff = true;
        StaffMember linked = staff(4);
        linked.resourceId = 13;

        const StaffRecipients none({gone});
        QVERIFY(none.handoff.isEmpty() && none.allBookings.isEmpty() && none.booking.isEmpty());

        // The lists follow the order given and do not sort by id, hence 4 before 3.
        const StaffRecipients r({linked, gone, unlinked, both});
        QCOMPARE(idsOf(r.booking), (QList<qint64>{4, 3}));
        QCOMPARE(idsOf(r.allBookings), (QList<qint64>{3}));
        QCOMPARE(idsOf(r.handoff), (QList<qint64>{3}));
        // Member 3 is in both the booking and the all-bookings list but counts once, so members 4
        // and 3 make 2.
        QCOMPARE(r.bookingRecipientCount(), 2);
    }

    // ---- Form texts ---------------------------------------------------------------------------------

    void validatesTheNameInCodePoints_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<std::optional<QString>>("error");
        // An empty error means the name is accepted.
        const std::optional<QString> fine;
        QTest::newRow("none") << std::optional<QString>() << std::optional<QString>(u"請輸入員工姓名"_s);
        QTest::newRow("blank") << std::optional<QString>(u"   "_s) << std::optional<QString>(u"請輸入員工姓名"_s);
        // This character takes a single UTF-16 unit, so units and characters agree here. The limit
        // includes 40 itself.
        QTest::newRow("40 characters") << std::optional<QString>(QString(40, QChar(0x5C0F))) << fine;
        QTest::newRow("41 characters") << std::optional<QString>(QString(41, QChar(0x5C0F))) << std::optional<QString>(u"最多 40 個字"_s);
        // 43 characters in all, but 40 once the outer blanks are trimmed, so it passes.
        QTest::newRow("40 characters with blanks") << std::optional<QString>(u"  "_s + QString(40, QChar(0x5C0F)) + u" "_s) << fine;
        // Each emoji is a surrogate pair, so 40 of them have a size() of 80. A limit on size()
        // would refuse this name.
        QTest::newRow("40 emoji") << std::optional<QString>(QString(u"😀"_s).repeated(40)) << fine;
        QTest::newRow("41 emoji") << std::optional<QString>(QString(u"😀"_s).repeated(41)) << std::optional<QString>(u"最多 40 個字"_s);
    }
    void validatesTheNameInCodePoints()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(std::optional<QString>, error);
        QCOMPARE(validateStaffName(value), error);
    }

    void shortensLongLineIdsWithoutCuttingAPair()
    {
        // Twelve characters is the longest id shown whole.
        QCOMPARE(shortLineUserId(u"U12345678901"_s), u"U12345678901");
        // A 33-character id becomes its first five characters, an ellipsis and its last four: 5 +
        // 1 + 4 = 10.
        const QString id = u"U0123456789abcdef0123456789abcdef"_s;
        QCOMPARE(id.size(), 33);
        const QString shortened = shortLineUserId(id);
        QCOMPARE(shortened, u"U0123…cdef");
        QCOMPARE(shortened.size(), 10);
        // Twelve code points in 24 units stay whole; longer ones keep pairs whole at both cuts.
        const QString faces = QString(u"😀"_s).repeated(12);
        QCOMPARE(shortLineUserId(faces), faces);
        // 13 code points, one over the limit. The first five end with a whole emoji and the last
        // four are xyz and another.
        QCOMPARE(shortLineUserId(u"abcd😀😁😂😃😄xyz😅"_s), u"abcd😀…xyz😅");
    }

    void errorTextsPreferTheServersMessage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        // The text for forbidden is fixed, and the server's message is not shown.
        QTest::newRow("forbidden") << "forbidden" << "x" << "你的帳號沒有這個權限";
        // The generic message 發生錯誤 counts as no message, so the code chooses the text. A more
        // specific message from the server wins over that text, as the next row shows.
        QTest::newRow("not found, no message") << "not_found" << "發生錯誤" << "找不到這位員工，可能已被刪除。";
        QTest::newRow("not found, a message") << "not_found" << "已刪除" << "已刪除";
        QTest::newRow("already staff") << "already_staff" << "發生錯誤" << "這位已經是員工了。";
        QTest::newRow("already staff, empty") << "already_staff" << "" << "這位已經是員工了。";
        QTest::newRow("contact not found") << "contact_not_found" << "發生錯誤"
                                           << "這個 LINE 帳號還沒有傳過訊息給官方帳號，請對方先傳任一訊息。";
        QTest::newRow("staff linked") << "staff_linked" << "發生錯誤" << "這位員工已經連結到其他人員，請先解除那邊的連結。";
        // An unknown code has no text of its own, so the message is shown even when it is the
        // generic one.
        QTest::newRow("another code") << "boom" << "發生錯誤" << "發生錯誤";
        QTest::newRow("another code, a message") << "boom" << "壞了" << "壞了";
    }
    void errorTextsPreferTheServersMessage()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QCOMPARE(staffErrorText(ApiException(code, message, 400)), text);
        // A failure held in an exception_ptr must read the same as the exception passed directly.
        QCOMPARE(staffErrorText(std::make_exception_ptr(ApiException(code, message, 400))), text);
    }

    void errorTextsOfOtherFailures()
    {
        QCOMPARE(staffErrorText(NetworkException(u"無法連線"_s)), u"無法連線");
        QCOMPARE(staffErrorText(std::runtime_error("壞掉了")), u"壞掉了");
        // Rethrowing a null exception_ptr is undefined, so this case has to be caught before the
        // pointer is opened.
        QCOMPARE(staffErrorText(std::exception_ptr()), u"發生錯誤");
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output must be included after it, or its
// meta-object is missing at link time.
QTEST_GUILESS_MAIN(TestStaffModels)
#include "tst_staff_models.moc"
