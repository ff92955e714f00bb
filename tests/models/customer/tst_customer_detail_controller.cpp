/*
 * Drives the controller behind one customer's detail and watches its outlets: the requests
 * recorded by the fake service, the callbacks to its host, and the questions and notices given to
 * its prompts. make and loaded build a controller whose callbacks append to lists on the test
 * object; init empties those lists and refills the register with the same two customers. Where the
 * order of answers matters, a reply is scripted as held, the test waits until its request has been
 * counted, acts in between and then releases it.
 */
#include "core/open_request.h"
#include "core/task_util.h"
#include "fake_booking_service.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "models/customer/customer_detail_controller.h"
#include "test_util.h"
#include "workspace_fixture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;


namespace {

// The member's answers, given in order, and what the controller asked and told.
class ScriptedPrompts : public CustomerDetailPrompts {
public:
    // Used from the front, one per yes-or-no question, whichever kind is asked.
    QList<bool> answers;
    // The id of the customer that survives the merge, or empty when the member gives up. It is not
    // used up, so it holds for later calls until a test changes it.
    std::optional<qint64> kept;
    // One entry per question, starting with its kind, so tests can check the order of the
    // questions along with their wording.
    QStringList asked;
    QStringList snacks; // "!" in front of an error
    // Notes the question before taking an answer, as the other prompts do, so a question nobody
    // planned for still shows in asked. No prompt here suspends: the controller has its answer
    // without a turn of the event loop.
    QCoro::Task<bool> confirmBlock(QString label, QString explanation) override
    {
        asked << u"block:"_s + label + u':' + explanation;
        co_return next();
    }
    QCoro::Task<bool> confirmDelete(QString label) override
    {
        asked << u"delete:"_s + label;
        co_return next();
    }
    QCoro::Task<bool> confirmDeleteBookings(QString label, QString body) override
    {
        asked << u"bookings:"_s + label + u':' + body;
        co_return next();
    }
    QCoro::Task<std::optional<qint64>> mergeWith(Customer current) override
    {
        asked << u"merge:"_s + QString::number(current.id);
        co_return kept;
    }
    void snack(const QString &text, bool error) override { snacks << (error ? u"!"_s : QString()) + text; }

private:
    // Once the answers run out the reply is no, so an unexpected question cannot lead to a block
    // or a deletion.
    bool next() { return answers.isEmpty() ? false : answers.takeFirst(); }
};

const QString kBirthdayError = QStringLiteral("請輸入 YYYY-MM-DD 或 MM-DD，例如 1990-05-20 或 05-20");

} // namespace

// The customer detail's decisions against the shop's register over HTTP on 127.0.0.1.
class TestCustomerDetailController : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeCustomerStore *store = nullptr;
    FakeBookingService *bookings = nullptr;
    // Controllers are given a pointer to this object. init resets it by assignment, which keeps
    // its address, and each controller is a local of its test and gone by then.
    ScriptedPrompts prompts;
    // Copies of the customers passed to onChanged, in order: what a list in the host would have
    // been told.
    QList<Customer> changedCalls;
    // Deletions and openings share one list, so their order relative to each other can be checked.
    QList<QString> hostCalls;
    qint64 wang = 0;
    qint64 lee = 0;

    // Returns as soon as start() has been called, so the first load may still be under way. Tests
    // that need that moment use this one; the others use loaded.
    std::unique_ptr<CustomerDetailController> make(qint64 id)
    {
        CustomerDetailController::Host host;
        host.onChanged = [this](const Customer &c) { changedCalls << c; };
        host.onDeleted = [this](qint64 id) { hostCalls << u"deleted:"_s + QString::number(id); };
        host.onOpenCustomer = [this](qint64 id) { hostCalls << u"open:"_s + QString::number(id); };
        auto ctl = std::make_unique<CustomerDetailController>(ws.get(), CustomerApi(api.get()), id, host, &prompts);
        ctl->start();
        return ctl;
    }

    std::unique_ptr<CustomerDetailController> loaded(qint64 id)
    {
        auto ctl = make(id);
        // QVERIFY expands to a plain return, which would not compile in a function returning a
        // pointer, hence the lambda. If the wait fails, the failure is recorded and the controller
        // is still returned. loading() also ends after a failed load, so failures can be awaited
        // this way too.
        [&] { QVERIFY(waitUntil([&] { return !ctl->loading(); })); }();
        return ctl;
    }

    // The path alone; callers put the method in front, as the fake's routes are written "GET
    // /v1/customers/1".
    QString customerRoute(qint64 id) const { return u"/v1/customers/"_s + QString::number(id); }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        bookings = new FakeBookingService(*cloud);
        store = FakeCustomerStore::serve(*cloud);
        // Has a LINE id, a tag and a custom field, while the second customer has a name only.
        // Tests choose between them by what they need, such as a customer without LINE in jumps.
        wang = store->addCustomer({{"name", "王小明"}, {"phone", "0912"}, {"line_user_id", "U1"}, {"tags", {"VIP"}},
                                   {"fields", {{"size", "M"}}}});
        lee = store->addCustomer({{"name", "李小姐"}});
        prompts = ScriptedPrompts();
        changedCalls.clear();
        hostCalls.clear();
        signInTo(shopWorkspace());
    }

    void cleanup() { endWorkspace(); }

    // A reply for a customer no longer shown changes nothing; a failed reload keeps the detail; a
    // good load drops the edits; a failed first load says why.
    void loading()
    {
        // The customer is copied into the reply now, but the answer waits for release("first"), so
        // it arrives after the controller has moved on to the other customer.
        cloud->script(u"GET "_s + customerRoute(wang), FakeReply::ok({{"customer", store->customer(wang)}}).heldUntil(u"first"_s));
        auto ctl = make(wang);
        QVERIFY(waitUntil([&] { return cloud->count(u"GET "_s + customerRoute(wang)) == 1; }));
        ctl->setCustomerId(lee);
        QVERIFY(waitUntil([&] { return !ctl->loading(); }));
        QCOMPARE(ctl->detail()->customer.name, u"李小姐"_s);
        cloud->release(u"first"_s);
        // A full round trip gives the released reply time to reach the controller. Without it the
        // checks would run too early and pass even if the stale reply were applied later.
        await(CustomerApi(api.get()).get(wang)); // answered after the held reply
        QCOMPARE(ctl->detail()->customer.name, u"李小姐"_s);
        QCOMPARE(ctl->form().name, u"李小姐"_s);

        ctl->setNote(u"常客"_s);
        QVERIFY(ctl->dirty());
        cloud->script(u"GET "_s + customerRoute(lee), FakeReply::error(403, u"forbidden"_s, u"不行"_s));
        await(ctl->load());
        QCOMPARE(ctl->loadError(), std::optional<QString>(u"你的帳號沒有這個權限"_s));
        QVERIFY(ctl->detail());
        QVERIFY(!ctl->loading());
        QVERIFY(ctl->dirty());
        // The scripted 403 is used up, so this load gets the register's answer and clears the
        // error along with the edit.
        await(ctl->load());
        QVERIFY(!ctl->loadError());
        QVERIFY(!ctl->dirty());

        cloud->script(u"GET "_s + customerRoute(wang), FakeReply::error(403, u"forbidden"_s));
        auto failed = loaded(wang);
        QVERIFY(!failed->detail());
        QCOMPARE(failed->loadError(), std::optional<QString>(u"你的帳號沒有這個權限"_s));
    }

    void ownerEndsDuringLoad()
    {
        cloud->script(u"GET "_s + customerRoute(wang), FakeReply::ok({{"customer", store->customer(wang)}}).heldUntil(u"g"_s));
        auto ctl = make(wang);
        QVERIFY(waitUntil([&] { return cloud->count(u"GET "_s + customerRoute(wang)) == 1; }));
        // Destroys the controller with its request still open. The reply released next must not
        // reach the destroyed object or call the host.
        ctl.reset();
        cloud->release(u"g"_s);
        await(CustomerApi(api.get()).get(wang));
        QVERIFY(changedCalls.isEmpty());
    }

    void normBirthday_data()
    {
        QTest::addColumn<QString>("input");
        // No value means the input is invalid; a value holding an empty string means no birthday,
        // which may be saved.
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("slashes") << u"1990/5/20"_s << std::optional<QString>(u"1990-05-20"_s);
        QTest::newRow("month-day") << u" 5-20 "_s << std::optional<QString>(u"05-20"_s);
        // Month and day are each checked for range, not against each other, so 2-31 passes and is
        // padded to 02-31.
        QTest::newRow("day not checked against month") << u"2-31"_s << std::optional<QString>(u"02-31"_s);
        QTest::newRow("empty") << u"  "_s << std::optional<QString>(QString());
        QTest::newRow("month 13") << u"13-01"_s << std::optional<QString>();
        // Of the accepted shapes, two parts are month and day and three parts start with the year,
        // so neither this row nor the next one fits.
        QTest::newRow("year-month") << u"1990-5"_s << std::optional<QString>();
        QTest::newRow("day first") << u"20-05-1990"_s << std::optional<QString>();
        // Only ASCII digits count. A check for digits in the Unicode sense would let these
        // through.
        QTest::newRow("full-width digits") << u"１９９０-05-20"_s << std::optional<QString>();
        QTest::newRow("text after") << u"05-20x"_s << std::optional<QString>();
    }

    void normBirthday()
    {
        QFETCH(QString, input);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(CustomerDetailController::normBirthday(input), expected);
    }

    // The whole form in its order, never tags or blocked; invalid input sends nothing.
    void save()
    {
        auto ctl = loaded(wang);
        ctl->setName(u" 王小明 "_s);
        // Edits are compared without surrounding blanks, so padding the name does not count as a
        // change.
        QVERIFY(!ctl->dirty());
        ctl->setBirthday(u"1990-5"_s);
        await(ctl->save());
        QCOMPARE(ctl->birthdayError(), std::optional<QString>(kBirthdayError));
        ctl->setBirthday(u"1990/5/20"_s);
        ctl->setEmail(u"a@b"_s);
        await(ctl->save());
        // The one notice so far comes from the email. The bad birthday was reported through
        // birthdayError alone, next to its field.
        QCOMPARE(prompts.snacks, QStringList{u"!Email 格式不正確"_s});
        // The birthday is valid by now, but its error stays until a save goes through, which is
        // checked further down.
        QCOMPARE(ctl->birthdayError(), std::optional<QString>(kBirthdayError));
        QCOMPARE(cloud->count(u"PUT "_s + customerRoute(wang)), 0);

        ctl->setEmail(u" a@b.tw "_s);
        ctl->setNote(u"喜歡靠窗"_s);
        ctl->setFieldValues({{"size", "L"}});
        await(ctl->save());
        const QList<RecordedRequest> puts = cloud->requestsFor(u"PUT "_s + customerRoute(wang));
        QCOMPARE(puts.size(), 1);
        // Compares the text, so the order of the keys counts. The untouched phone is sent too, the
        // email is trimmed, and 1990/5/20 has become 1990-05-20.
        QCOMPARE(puts[0].json->dump(), Json({{"name", "王小明"}, {"phone", "0912"}, {"email", "a@b.tw"},
                                            {"birthday", "1990-05-20"}, {"note", "喜歡靠窗"},
                                            {"fields", {{"size", "L"}}}})
                                           .dump());
        QVERIFY(!ctl->birthdayError());
        QVERIFY(!ctl->dirty());
        QCOMPARE(ctl->detail()->customer.birthday, u"1990-05-20"_s);
        // The form takes over what was stored, so the field shows the normalised date instead of
        // what was typed.
        QCOMPARE(ctl->form().birthday, u"1990-05-20"_s);
        QCOMPARE(changedCalls.last().note, u"喜歡靠窗"_s);
        QCOMPARE(prompts.snacks.last(), u"已儲存顧客資料"_s);

        ctl->setBirthday(QString());
        await(ctl->save());
        // A cleared birthday is sent as an empty text. Leaving the key out would not tell the
        // service to erase the old date.
        QCOMPARE(member(*cloud->requestsFor(u"PUT "_s + customerRoute(wang)).last().json, "birthday"), Json(""));
    }

    // ⌘S on a clean form sends nothing; twice quickly on a dirty one sends one request.
    void saveShortcut()
    {
        auto ctl = loaded(wang);
        ctl->saveShortcut();
        // Checked without waiting: a save that had started would already show here.
        QVERIFY(!ctl->saving());
        ctl->setNote(u"x"_s);
        ctl->saveShortcut();
        // The second press finds the first save running and is dropped, not queued; the count
        // after the save has ended proves it.
        ctl->saveShortcut();
        QVERIFY(waitUntil([&] { return !ctl->saving(); }));
        QCOMPARE(cloud->count(u"PUT "_s + customerRoute(wang)), 1);
    }

    // A save answered without the customer reads it again and shows what the service stored; when
    // that read fails the edits stay.
    void saveWithoutCustomerInReply()
    {
        auto ctl = loaded(wang);
        store->replyWithoutCustomer = true;
        ctl->setName(u"王大明"_s);
        await(ctl->save());
        // One read from loaded and one after the save.
        QCOMPARE(cloud->count(u"GET "_s + customerRoute(wang)), 2);
        QCOMPARE(ctl->detail()->customer.name, u"王大明"_s);
        QCOMPARE(ctl->form().name, u"王大明"_s);
        QCOMPARE(changedCalls.last().name, u"王大明"_s);
        QVERIFY(!ctl->dirty());

        ctl->setName(u"王中明"_s);
        // The PUT succeeds and just the read after it fails. The member is still told that the
        // data was saved, because it was, and the typed name stays in the form.
        cloud->script(u"GET "_s + customerRoute(wang), FakeReply::error(500, u"boom"_s));
        await(ctl->save());
        QCOMPARE(ctl->form().name, u"王中明"_s);
        QCOMPARE(prompts.snacks.last(), u"已儲存顧客資料"_s);
    }

    // A tag change answered while a whole-form save is held stays when the save's reply comes: the
    // save sent neither the tags nor the blocked flag, so its reply's are not applied.
    void quickUpdateDuringSave()
    {
        auto ctl = loaded(wang);
        const QString put = u"PUT "_s + customerRoute(wang);
        // Taken before the tag change, so it holds VIP alone, and blocked is set to true. If the
        // whole reply were applied, both the lost tag and the wrong flag would show.
        Json atSave = store->customer(wang);
        atSave["note"] = "靠窗";
        atSave["blocked"] = true;
        cloud->script(put, FakeReply::ok({{"customer", atSave}}).heldUntil(u"save"_s));
        ctl->setNote(u"靠窗"_s);
        // Started without awaiting, since its reply is held until the release below and awaiting
        // it here would never return.
        startDetached(ctl->save(), "save");
        // The held reply goes to the first PUT that arrives. The save has to be there before the
        // tags are sent, or the tag change would get it.
        QVERIFY(waitUntil([&] { return cloud->count(put) == 1; }));
        await(ctl->setTags({u"VIP"_s, u"常客"_s}));
        QCOMPARE(ctl->detail()->customer.tags, (QStringList{u"VIP"_s, u"常客"_s}));
        cloud->release(u"save"_s);
        QVERIFY(waitUntil([&] { return !ctl->saving(); }));
        QCOMPARE(prompts.snacks.last(), u"已儲存顧客資料"_s);
        // From the reply the controller takes what the save had sent, such as the note, and leaves
        // the newer tags and the flag as they are.
        QCOMPARE(ctl->detail()->customer.note, u"靠窗"_s);
        QCOMPARE(ctl->detail()->customer.tags, (QStringList{u"VIP"_s, u"常客"_s}));
        QCOMPARE(ctl->detail()->customer.blocked, false);
        QCOMPARE(changedCalls.last().tags, (QStringList{u"VIP"_s, u"常客"_s}));
        QVERIFY(!ctl->dirty());
    }

    void saveFailure()
    {
        auto ctl = loaded(wang);
        ctl->setNote(u"x"_s);
        cloud->script(u"PUT "_s + customerRoute(wang), FakeReply::error(400, u"bad"_s, u"格式不對"_s));
        await(ctl->save());
        QCOMPARE(prompts.snacks.last(), u"!儲存失敗：格式不對"_s);
        QCOMPARE(ctl->form().note, u"x"_s);
        // The flag has to drop after a failure as well, or the member could not try again.
        QVERIFY(!ctl->saving());
    }

    // A tag shows at once and is sent alone; a failure takes it back, in the host's list too.
    void tags()
    {
        auto ctl = loaded(wang);
        cloud->script(u"PUT "_s + customerRoute(wang), FakeReply::error(500, u"boom"_s, u"壞了"_s).heldUntil(u"g"_s));
        startDetached(ctl->setTags({u"VIP"_s, u"新客"_s}), "tags");
        // No wait in between: setTags changes the detail and tells the host before the service has
        // answered.
        QCOMPARE(ctl->detail()->customer.tags, (QStringList{u"VIP"_s, u"新客"_s}));
        QCOMPARE(changedCalls.last().tags, (QStringList{u"VIP"_s, u"新客"_s}));
        QVERIFY(waitUntil([&] { return cloud->count(u"PUT "_s + customerRoute(wang)) == 1; }));
        QCOMPARE(cloud->requestsFor(u"PUT "_s + customerRoute(wang))[0].json->dump(),
                 Json({{"tags", {"VIP", "新客"}}}).dump());
        cloud->release(u"g"_s);
        QVERIFY(waitUntil([&] { return !prompts.snacks.isEmpty(); }));
        QVERIFY(prompts.snacks.last().startsWith(u"!儲存失敗："_s));
        QCOMPARE(ctl->detail()->customer.tags, QStringList{u"VIP"_s});
        // The host hears of the change a second time, now with the old tags; otherwise its list
        // would go on showing 新客.
        QCOMPARE(changedCalls.last().tags, QStringList{u"VIP"_s});

        // With the script used up, the register takes this change and stores it.
        await(ctl->setTags({u"VIP"_s, u"常客"_s}));
        QCOMPARE(prompts.snacks.last(), u"已更新標籤"_s);
        QCOMPARE(jsonString(store->customer(wang)["tags"][1]), u"常客"_s);
    }

    // A reply to a tag change that a later block change overtook is not applied, and its failure
    // does not revert: it still tells the member.
    void overtakenQuickUpdate()
    {
        auto ctl = loaded(wang);
        Json stale = store->customer(wang);
        stale["tags"] = {"VIP", "新客"};
        const QString put = u"PUT "_s + customerRoute(wang);
        cloud->script(put, FakeReply::ok({{"customer", stale}}).heldUntil(u"tag"_s));
        cloud->script(put, FakeReply::error(500, u"boom"_s).heldUntil(u"tag2"_s));
        // The two held replies go to the first two PUTs, this tag change and the unblocking; the
        // third PUT finds no script and is answered by the register at once.
        startDetached(ctl->setTags({u"VIP"_s, u"新客"_s}), "tags");
        startDetached(ctl->setBlocked(false), "unblock");
        QVERIFY(waitUntil([&] { return cloud->count(put) == 2; }));
        startDetached(ctl->setTags({u"常客"_s}), "tags again");
        QVERIFY(waitUntil([&] { return cloud->count(put) == 3; }));
        cloud->release(u"tag"_s);
        // One notice comes from the third PUT and one from the released reply. That reply carries
        // VIP and 新客, yet the newer 常客 stays.
        QVERIFY(waitUntil([&] { return prompts.snacks.size() >= 2; }));
        QCOMPARE(ctl->detail()->customer.tags, QStringList{u"常客"_s});
        // Releases the failure of the second request. It adds the third notice, but putting back
        // an older state would undo the newer tags.
        cloud->release(u"tag2"_s);
        QVERIFY(waitUntil([&] { return prompts.snacks.size() == 3; }));
        QVERIFY(prompts.snacks.last().startsWith(u"!儲存失敗："_s));
        QCOMPARE(ctl->detail()->customer.tags, QStringList{u"常客"_s});
    }

    // Unblocking asks nothing; blocking asks first and "取消" sends nothing; the explanation follows
    // the shop's blocked mode.
    void blocking_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("deny") << u"deny"_s << CustomerDetailController::blockedExplain(u"deny"_s);
        // A mode that is not "deny" is explained like manual, here with "ask".
        QTest::newRow("other") << u"ask"_s << CustomerDetailController::blockedExplain(u"manual"_s);
    }

    void blocking()
    {
        QFETCH(QString, mode);
        QFETCH(QString, explanation);
        // Set before the controller exists, because it reads the shop's settings itself once
        // started.
        bookings->settings = Json{{"booking", {{"blocked_mode", mode.toStdString()}}}};
        auto ctl = loaded(wang);
        QVERIFY(waitUntil([&] { return cloud->count(u"GET /v1/settings"_s) == 1; }));
        // A counted request is not yet an applied reply, so the text needs a wait of its own.
        QVERIFY(waitUntil([&] { return ctl->blockedExplain() == explanation; }));
        // The expected text comes from the controller's own function, so its opening is also
        // checked against literal wording; otherwise both rows could agree on a wrong text.
        QVERIFY(explanation.startsWith(mode == u"deny"_s ? u"封鎖後，這位顧客從 LINE 預約時會被拒絕"_s
                                                          : u"封鎖後，這位顧客從 LINE 預約會改為「待確認」"_s));
        const QString put = u"PUT "_s + customerRoute(wang);

        prompts.answers = {false};
        await(ctl->setBlocked(true));
        QCOMPARE(prompts.asked, QStringList{u"block:王小明:"_s + explanation});
        QCOMPARE(cloud->count(put), 0);
        QVERIFY(!ctl->detail()->customer.blocked);

        prompts.answers = {true};
        await(ctl->setBlocked(true));
        QCOMPARE(cloud->requestsFor(put).last().json->dump(), Json({{"blocked", true}}).dump());
        QVERIFY(ctl->detail()->customer.blocked);
        QCOMPARE(prompts.snacks.last(), u"已封鎖這位顧客"_s);

        await(ctl->setBlocked(false));
        // Still two questions, both from blocking: the unblocking in between added none.
        QCOMPARE(prompts.asked.size(), 2);
        QCOMPARE(cloud->requestsFor(put).last().json->dump(), Json({{"blocked", false}}).dump());
        QCOMPARE(prompts.snacks.last(), u"已解除封鎖"_s);
    }

    void deleteWithoutBookings()
    {
        auto ctl = loaded(lee);
        // Answers the one question expected. A second question would be refused and leave the
        // customer in place.
        prompts.answers = {true};
        await(ctl->deleteCustomer());
        QCOMPARE(cloud->count(u"DELETE "_s + customerRoute(lee)), 1);
        QCOMPARE(prompts.snacks, QStringList{u"已刪除「李小姐」"_s});
        QCOMPARE(hostCalls, QStringList{u"deleted:"_s + QString::number(lee)});
        QVERIFY(!store->customer(lee).is_object());
    }

    // The second question opens with the service's message when it speaks of deleting together.
    void deleteWithBookings_data()
    {
        QTest::addColumn<std::optional<QString>>("message"); // none: the fake's own
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("bodyStart");
        QTest::addColumn<QStringList>("snacks");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("together") << std::optional<QString>() << QList<bool>{true, true}
                                  << u"這位顧客還有預約，要一起刪除預約嗎？"_s << QStringList{u"已刪除「李小姐」"_s} << true;
        // This message lacks 一起刪除, so the body opens with a general sentence instead. Saying no
        // then ends the matter without a notice.
        QTest::newRow("other message, cancelled") << std::optional<QString>(u"有預約"_s) << QList<bool>{true, false}
                                                  << u"這位顧客有預約紀錄。"_s << QStringList{} << false;
    }

    void deleteWithBookings()
    {
        QFETCH(std::optional<QString>, message);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, bodyStart);
        QFETCH(QStringList, snacks);
        QFETCH(bool, deleted);
        // A booking, even a completed one, makes the register refuse a plain DELETE, which leads
        // to the second question.
        store->setBookings(lee, Json::array({Json{{"id", 7}, {"service_name", "剪髮"}, {"status", "completed"}}}));
        if (message)
            cloud->script(u"DELETE "_s + customerRoute(lee), FakeReply::error(409, u"in_use"_s, *message));
        auto ctl = loaded(lee);
        prompts.answers = answers;
        await(ctl->deleteCustomer());
        QCOMPARE(prompts.asked.size(), 2);
        QVERIFY(prompts.asked[1].startsWith(u"bookings:李小姐:"_s + bodyStart));
        QVERIFY(prompts.asked[1].endsWith(u"\n\n這位顧客的所有預約（包含未來的預約）都會一起刪除，不會通知顧客，也無法復原。"_s));
        const QList<RecordedRequest> deletes = cloud->requestsFor(u"DELETE "_s + customerRoute(lee));
        // The first DELETE goes out without the flag even though bookings exist; just a second yes
        // sends another one with with_bookings=1.
        QCOMPARE(deletes.size(), deleted ? 2 : 1);
        if (deleted)
            QCOMPARE(deletes[1].queryValue(u"with_bookings"_s), u"1"_s);
        QCOMPARE(prompts.snacks, snacks);
        QCOMPARE(hostCalls.size(), deleted ? 1 : 0);
    }

    void deleteRefused_data()
    {
        QTest::addColumn<bool>("secondInUse");
        QTest::addColumn<QString>("snack");
        // The service answers in_use again although the second DELETE allowed deleting the
        // bookings. The controller takes that as a service that does not know the parameter, and
        // does not ask a third time.
        QTest::newRow("outdated service") << true << u"!雲端客服版本較舊，無法刪除有預約的顧客，請先到工作台更新雲端客服。"_s;
        QTest::newRow("forbidden") << false << u"!刪除失敗：你的帳號沒有這個權限"_s;
    }

    void deleteRefused()
    {
        QFETCH(bool, secondInUse);
        QFETCH(QString, snack);
        const QString route = u"DELETE "_s + customerRoute(lee);
        if (secondInUse) {
            cloud->script(route, FakeReply::error(409, u"in_use"_s, u"一起刪除？"_s));
            cloud->script(route, FakeReply::error(409, u"in_use"_s, u"一起刪除？"_s));
        } else {
            cloud->script(route, FakeReply::error(403, u"forbidden"_s));
        }
        auto ctl = loaded(lee);
        // The forbidden row uses only the first answer, since a 403 leads to no second question.
        prompts.answers = {true, true};
        await(ctl->deleteCustomer());
        QCOMPARE(prompts.snacks, QStringList{snack});
        QVERIFY(hostCalls.isEmpty());
        QVERIFY(ctl->detail());
    }

    // Keeping this customer reloads in place; keeping the other closes this one and opens it.
    void merge()
    {
        auto ctl = loaded(wang);
        // With kept still empty the member has given up: nothing is said.
        await(ctl->merge());
        QCOMPARE(prompts.asked, QStringList{u"merge:"_s + QString::number(wang)});
        QVERIFY(prompts.snacks.isEmpty());

        prompts.kept = wang;
        await(ctl->merge());
        QCOMPARE(prompts.snacks, QStringList{u"已合併顧客資料"_s});
        QVERIFY(waitUntil([&] { return cloud->count(u"GET "_s + customerRoute(wang)) == 2 && !ctl->loading(); }));
        // mergeWith returns only the survivor's id, so the controller cannot name the customer
        // that went and passes -1. A host must not take the number for a real id.
        QCOMPARE(hostCalls, QStringList{u"deleted:-1"_s});

        hostCalls.clear();
        prompts.kept = lee;
        await(ctl->merge());
        // The order matters: the host first drops this customer and then opens the other.
        QCOMPARE(hostCalls, (QStringList{u"deleted:"_s + QString::number(wang), u"open:"_s + QString::number(lee)}));
    }

    // Message needs a conversation; a new booking asks the bookings page for the customer.
    void jumps()
    {
        auto ctl = loaded(wang);
        // Counts requests to open a conversation, to show that the first message() makes none,
        // although this customer does have a LINE id.
        QSignalSpy conversation(&OpenRequests::conversation(), &OpenRequest::changed);
        ctl->message();
        QCOMPARE(prompts.snacks, QStringList{u"這位顧客還沒有和官方帳號對話過，等他傳訊息後才能回覆"_s});
        QCOMPARE(conversation.count(), 0);

        store->setConversation(wang, 41);
        // The conversation id is part of the loaded detail, so one that begins later is known only
        // after another load.
        await(ctl->load());
        ctl->message();
        QCOMPARE(OpenRequests::conversation().take(), std::optional<qint64>(41));

        ctl->newBooking();
        QCOMPARE(OpenRequests::bookingCreate().take(), std::optional<qint64>(wang));

        // Without a LINE id the notice gives that as the reason, not the missing conversation,
        // though this customer has neither.
        auto noLine = loaded(lee);
        noLine->message();
        QCOMPARE(prompts.snacks.last(), u"這位顧客沒有綁定 LINE，無法傳訊息"_s);
    }
};

// Runs the tests under an application object, whose event loop the waits above need for requests
// and replies to move.
QTEST_MAIN(TestCustomerDetailController)
#include "tst_customer_detail_controller.moc"
