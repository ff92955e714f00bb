/*
 * Drives the inbox's customer panel in a real, active window against a fake cloud service that
 * records requests and can be told how to answer the next one. A case first signs in with
 * `connectAs`, then seeds the fake stores, then calls `open`, which builds the panel and by
 * default waits for its first lookup. From there it edits fields or clicks, and checks three
 * things: the requests the cloud saw, the state the panel shows, and what the panel reported
 * through its callbacks into the lists kept in the class. Saving hangs on focus leaving a field,
 * so most edits go through `focusAndLeave`. The clock is the fixture's, so time-bound behaviour is
 * stepped by hand.
 */
#include "core/auth_controller.h"
#include "core/open_request.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "fake_inbox_store.h"
#include "models/nav_models.h"
#include "test_util.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/text_limit.h"
#include "widgets/customer/customer_detail_parts.h"
#include "widgets/inbox/inbox_customer_panel.h"
#include "models/workspace_scope.h"
#include "widgets/staff/staff_dialogs.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

const QString kUser = QStringLiteral("Uabc");
// The cloud counts and scripts requests by method and path together, so these keys must match a
// request's exact form.
const QString kLookup = QStringLiteral("GET /v1/customers/by-line/Uabc");
const QString kContactPut = QStringLiteral("PUT /v1/contacts/Uabc");
const QString kCustomerPut = QStringLiteral("PUT /v1/customers/31");
// Kept without the method because `api->get` takes the bare path, while the key below is for
// counting and scripting.
const QString kDetailPath = QStringLiteral("/v1/conversations/1");
const QString kDetail = QStringLiteral("GET /v1/conversations/1");

// `start` is in seconds since the epoch, like the fixture clock values the callers add to or
// subtract from.
Json booking(qint64 id, qint64 start, const char *status)
{
    return {{"id", id}, {"service_name", "剪髮"}, {"start_at", start}, {"status", status}};
}

// A request without a JSON body gives a default `Json`, so a comparison fails plainly instead of
// reading an empty optional.
QByteArray bodyOf(const RecordedRequest &r) { return dumpJson(r.json.value_or(Json())); }

// The staff dialog's answer, given at once.
QCoro::Task<std::optional<StaffCreateResult>> answered(std::optional<StaffCreateResult> result) { co_return result; }

} // namespace

// Each test starts from `init` and ends in `cleanup`; the members below are emptied there, so one
// data row does not see what another recorded.
class TestInboxCustomerPanel : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeInboxStore *inbox = nullptr;
    // Both store pointers are fetched again in `init` for the cloud of that case, so they must not
    // be kept across cases.
    FakeCustomerStore *customers = nullptr;
    // Parent of the panel: resetting it deletes the panel too, unless the case has already done
    // so.
    std::unique_ptr<QWidget> window;
    // A case that deletes the panel itself sets this to null. Qt takes a deleted child off its
    // parent, so the later `window.reset()` does not delete it twice.
    InboxCustomerPanel *panel = nullptr;
    // Serves as the key under which the navigation hook is set and cleared.
    QObject navOwner;

    struct Snack {
        QString text;
        std::optional<InboxCustomerPanel::SnackAction> action;
    };
    QList<Snack> snacks;
    QList<QStringList> appliedTags;
    QList<std::optional<qint64>> appliedStaff;
    QStringList navigations;
    // One counter goes up when a refresh sets out and the other when it is over, so a case can act
    // in between.
    int detailRefreshes = 0;
    int detailRefreshesEnded = 0;

    void connectAs(const QString &role, const QString &version = QStringLiteral("0.12.0"))
    {
        // The version is written both to the cloud's status and to the workspace, so the two
        // agree. Both have to be in place before `signInTo`.
        cloud->status["version"] = version.toStdString();
        Json workspace = shopWorkspace(QStringLiteral("小島咖啡"), role);
        workspace["worker_version"] = version.toStdString();
        signInTo(workspace);
    }

    Contact contactOf(const QString &lineUserId, const QString &name, const QString &phone = {})
    {
        Contact c;
        c.lineUserId = lineUserId;
        c.displayName = name;
        c.phone = phone;
        return c;
    }

    // A conversation of LINE user `lineUserId` whose contact the inbox store knows.
    void addContact(const QString &lineUserId, Json contact)
    {
        // The contact is set for a conversation's user, so the conversation is added first.
        inbox->addConversation({{"line_user_id", lineUserId.toStdString()}});
        inbox->setContact(lineUserId, std::move(contact));
    }

    qint64 addCustomer31(Json extra = Json::object(), Json bookings = Json::array())
    {
        Json c = {{"id", 31}, {"line_user_id", "Uabc"}, {"name", "王小明"}, {"display_name", "小明"},
                  {"phone", "0911"}, {"note", "舊備註"}, {"tags", Json::array({"VIP"})}};
        // Keys in `extra` replace the defaults above or add to them: `{"phone": "0999"}` would
        // give a customer with that phone and the other values unchanged.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            c[it.key()] = it.value();
        const qint64 id = customers->addCustomer(c);
        customers->setBookings(id, std::move(bookings));
        return id;
    }

    // The conversation's detail again, as the controller gets it: over the fake.
    QCoro::Task<void> refreshDetail()
    {
        ++detailRefreshes;
        // A failed reply must not leave the coroutine as an exception, or the end of the refresh
        // would go uncounted.
        try {
            co_await api->get(kDetailPath);
        } catch (...) {
        }
        ++detailRefreshesEnded;
    }

    // With `overlay` the close callback is set, and its presence is what makes the panel show a
    // close button.
    InboxCustomerPanel::Actions actions(bool overlay = false)
    {
        InboxCustomerPanel::Actions a;
        a.onRefreshDetail = [this] { return refreshDetail(); };
        a.onSnack = [this](const QString &text, std::optional<InboxCustomerPanel::SnackAction> action) {
            snacks.append({text, std::move(action)});
        };
        a.onTags = [this](const QStringList &tags) { appliedTags.append(tags); };
        a.onStaff = [this](std::optional<qint64> id) { appliedStaff.append(id); };
        if (overlay)
            a.onClose = [] {};
        return a;
    }

    // A panel in an active window, after its first lookup; `via` is the client it talks through
    // (by default the fixture's).
    void open(InboxCustomerPanel::Inputs inputs, bool waitForLoad = true, WorkerApi *via = nullptr)
    {
        // The `QVERIFY` and `QTRY_VERIFY` checks in here return from this helper, not from the
        // calling case; a case whose window never got active goes on after the failure is
        // recorded.
        window = std::make_unique<QWidget>();
        window->resize(360, 800);
        panel = new InboxCustomerPanel(ws.get(), via ? via : api.get(), std::move(inputs), actions(), window.get());
        panel->setGeometry(0, 0, 360, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Focus events reach the fields only in an active window, and saving depends on them.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        if (waitForLoad)
            QTRY_VERIFY(!panel->loading());
    }

    InboxCustomerPanel::Inputs inputsFor(const QString &lineUserId, std::optional<Contact> contact)
    {
        // An empty `contact` stands for a conversation whose contact is not known yet; the panel
        // then has only its lookup to show something from.
        InboxCustomerPanel::Inputs in;
        in.lineUserId = lineUserId;
        in.contact = std::move(contact);
        return in;
    }

    // Moves the focus into `field` and then out of it to the other field.
    void focusAndLeave(QWidget *field, const std::function<void()> &edit = {})
    {
        field->setFocus(Qt::MouseFocusReason);
        // Focus may arrive a little later than the call, so editing waits for it.
        QTRY_VERIFY(field->hasFocus());
        if (edit)
            edit();
        // Leaving the phone field goes to the note, and leaving anything else goes to the phone.
        // The new focus is on an unedited field, so moving there adds no save of its own.
        QWidget *other = field == panel->phoneField() ? static_cast<QWidget *>(panel->noteField())
                                                       : static_cast<QWidget *>(panel->phoneField());
        other->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!field->hasFocus());
    }

    // Replaces the whole text through input events: select all, delete, then commit. The two field
    // types need different ways to select.
    void typeInto(QWidget *field, const QString &text)
    {
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->selectAll();
        else
            QTest::keySequence(field, QKeySequence::SelectAll);
        // Deletes the selection made above, so the committed text does not end up next to the old
        // one.
        QTest::keyClick(field, Qt::Key_Delete);
        commitText(field, text);
    }

    // Typed text as an input method commits it (QTest's key clicks take Latin-1 only).
    static void commitText(QWidget *field, const QString &text)
    {
        // The text goes in at the cursor, so a case that wants to append moves the cursor to the
        // end first.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(field, &commit);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startCloud());
        // The fake service takes its time from the same clock as the case, so moving the clock
        // moves both sides.
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        inbox = FakeInboxStore::serve(*cloud);
        customers = FakeCustomerStore::serve(*cloud);
        snacks.clear();
        appliedTags.clear();
        appliedStaff.clear();
        navigations.clear();
        detailRefreshes = 0;
        detailRefreshesEnded = 0;
        // Navigation is recorded as a list of page ids, so a case can check both the target and
        // that it was asked for once.
        AppNav::setHook(&navOwner, [this](const QString &id) { navigations.append(id); });
        // An empty opener brings back the real staff dialog, which one case below relies on; it is
        // reset here and in `cleanup` because the setting outlives a test object's case.
        setStaffCreateDialogOpener({});
    }

    void cleanup()
    {
        // The panel goes before the workspace does: a panel ending with unsaved text still sends
        // it, and needs a live client for that.
        window.reset();
        panel = nullptr;
        endWorkspace();
        AppNav::clearHook(&navOwner);
        setStaffCreateDialogOpener({});
    }

    void contactOnlyWhenNoRecord()
    {
        connectAs(QStringLiteral("owner"));
        // The contact is in the inbox store, but no customer is added, so the lookup finds no
        // record and the panel has to live on the contact alone.
        addContact(kUser, {{"display_name", "阿布"}, {"picture_url", "https://p/abu"}});
        Contact shown = contactOf(kUser, QStringLiteral("阿布"), QStringLiteral("02-1234"));
        shown.pictureUrl = QStringLiteral("https://p/abu");
        open(inputsFor(kUser, shown));
        QCOMPARE(cloud->count(kLookup), 1);
        QVERIFY(panel->contactOnly());
        QCOMPARE(panel->shownName(), QStringLiteral("阿布"));
        QCOMPARE(panel->phoneField()->text(), QStringLiteral("02-1234"));
        QVERIFY(!panel->showsPast());

        // The save's reply carries no name and no picture: the panel keeps showing both.
        focusAndLeave(panel->phoneField(), [this] { typeInto(panel->phoneField(), QStringLiteral("0912-345-678")); });
        QTRY_COMPARE(cloud->count(kContactPut), 1);
        // Just the changed field is sent, and to the contact, since there is no customer to save
        // to.
        QCOMPARE(bodyOf(cloud->requestsFor(kContactPut).first()), QByteArray(R"({"phone":"0912-345-678"})"));
        // The reply has to be applied before the name and picture are checked, or the checks would
        // pass on the state before the save.
        QTRY_COMPARE(panel->contact()->phone, QStringLiteral("0912-345-678"));
        QTRY_COMPARE(panel->saved(), std::optional<QString>(QStringLiteral("phone")));
        QCOMPARE(panel->shownName(), QStringLiteral("阿布"));
        QCOMPARE(panel->contact()->pictureUrl, QStringLiteral("https://p/abu"));
        QVERIFY(appliedTags.isEmpty());
    }

    void phoneKeepsOnlyDialableCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters dropped") << "09a12b" << "0912";
        QTest::newRow("symbols kept") << "+886 (2) 1234-5678 #12" << "+886 (2) 1234-5678 #12";
        // Here the first digit and the last are full-width and go with the dot; what stays is the
        // ASCII 9 and 1.
        QTest::newRow("full-width and dots dropped") << "０9.1２" << "91";
    }

    void phoneKeepsOnlyDialableCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        connectAs(QStringLiteral("owner"));
        open(inputsFor(kUser, contactOf(kUser, QStringLiteral("阿布"))));
        panel->phoneField()->setFocus();
        // Pasting brings the text in as one piece, so the filter has to work on a whole string and
        // not just on single keys.
        QGuiApplication::clipboard()->setText(typed);
        QTest::keySequence(panel->phoneField(), QKeySequence::Paste);
        QCOMPARE(panel->phoneField()->text(), kept);
    }

    void customerStaysWhenARefreshFails()
    {
        connectAs(QStringLiteral("owner"));
        addCustomer31();
        open(inputsFor(kUser, contactOf(kUser, QStringLiteral("小明"))));
        QVERIFY(!panel->contactOnly());
        QCOMPARE(panel->detail()->customer.id, 31);
        QCOMPARE(panel->shownName(), QStringLiteral("王小明"));
        QCOMPARE(panel->lineNameLine(), QStringLiteral("LINE：小明"));
        QCOMPARE(panel->noteField()->toPlainText(), QStringLiteral("舊備註"));

        // A scripted reply is used once: the next lookup fails and later requests are answered by
        // the fake stores again.
        cloud->script(kLookup, FakeReply::error(500, QStringLiteral("internal"), QStringLiteral("壞了")));
        panel->refresh();
        QVERIFY(panel->loading());
        QTRY_VERIFY(!panel->loading());
        // The failed lookup must not turn the panel back into a contact-only one; the last good
        // record stays, and no message is shown.
        QVERIFY(!panel->contactOnly());
        QCOMPARE(panel->detail()->customer.id, 31);
        QVERIFY(snacks.isEmpty());

        // The save now succeeds without sending the customer back, so the panel has to put the
        // typed note into the record it already holds and keep the rest, such as phone 0911.
        customers->replyWithoutCustomer = true;
        focusAndLeave(panel->noteField(), [this] { typeInto(panel->noteField(), QStringLiteral("新備註")); });
        QTRY_COMPARE(cloud->count(kCustomerPut), 1);
        QCOMPARE(bodyOf(cloud->requestsFor(kCustomerPut).first()), QByteArray(R"({"note":"新備註"})"));
        QTRY_COMPARE(panel->detail()->customer.note, QStringLiteral("新備註"));
        QCOMPARE(panel->detail()->customer.id, 31);
        QCOMPARE(panel->detail()->customer.phone, QStringLiteral("0911"));

        customers->replyWithoutCustomer = false;
        panel->tagsEditor()->removeButton(QStringLiteral("VIP"))->click();
        QTRY_COMPARE(cloud->count(kCustomerPut), 2);
        // Removing the last tag sends an empty array. Leaving the key out would change nothing on
        // the service.
        QCOMPARE(bodyOf(cloud->requestsFor(kCustomerPut).last()), QByteArray(R"({"tags":[]})"));
        // One report holding an empty list, which is not the same as no report at all.
        QTRY_COMPARE(appliedTags, QList<QStringList>{QStringList()});
        QCOMPARE(panel->tagsEditor()->tags(), QStringList());
        QCOMPARE(cloud->count(kContactPut), 0);
    }

    void savesOnceAndRetriesAfterAFailure()
    {
        connectAs(QStringLiteral("owner"));
        addCustomer31();
        open(inputsFor(kUser, std::nullopt));
        // All later times are counted from here, so the checks do not depend on how long the
        // requests really take.
        const QDateTime t0 = clock.now();

        // Leaving an unchanged field sends nothing.
        focusAndLeave(panel->phoneField());
        focusAndLeave(panel->noteField());
        // Gives a wrongly sent save time to arrive; without the wait the count would be 0 in
        // either case.
        QTest::qWait(20);
        QCOMPARE(cloud->count(kCustomerPut), 0);

        // Enter drops the focus: one save, not a second one when the focus moves on.
        panel->phoneField()->setFocus();
        QTRY_VERIFY(panel->phoneField()->hasFocus());
        typeInto(panel->phoneField(), QStringLiteral("0922"));
        QTest::keyClick(panel->phoneField(), Qt::Key_Return);
        QVERIFY(!panel->phoneField()->hasFocus());
        panel->noteField()->setFocus();
        QTRY_VERIFY(!panel->saving());
        QCOMPARE(cloud->count(kCustomerPut), 1);
        QCOMPARE(panel->saved(), std::optional<QString>(QStringLiteral("phone")));
        QVERIFY(panel->flashTimer().isActive());

        // A second save 1.5 s later keeps the mark until 2 s after it.
        clock.advance(1500);
        focusAndLeave(panel->noteField(), [this] { typeInto(panel->noteField(), QStringLiteral("改了")); });
        QTRY_COMPARE(cloud->count(kCustomerPut), 2);
        QTRY_COMPARE(panel->saved(), std::optional<QString>(QStringLiteral("note")));
        // The phone's mark was set at t0 and would end at t0 + 2000 ms, the note's was set at t0 +
        // 1500 and ends at t0 + 3500. At 2500 the first end has passed but the second has not, so
        // the mark stays and the timer keeps running.
        clock.set(t0.addMSecs(2500));
        // Called by hand because the timer itself runs on real time while the case moves the
        // fixture's clock.
        panel->onFlashTimer();
        QCOMPARE(panel->saved(), std::optional<QString>(QStringLiteral("note")));
        QVERIFY(panel->flashTimer().isActive());
        clock.set(t0.addMSecs(3500));
        panel->onFlashTimer();
        QCOMPARE(panel->saved(), std::nullopt);

        // A refusal keeps the typed text and sends it again at the next focus loss.
        cloud->script(kCustomerPut, FakeReply::error(403, QStringLiteral("forbidden_role"), QStringLiteral("不行")));
        focusAndLeave(panel->phoneField(), [this] { typeInto(panel->phoneField(), QStringLiteral("0933")); });
        QTRY_COMPARE(snacks.size(), 1);
        // The message is made from the error code, not from the text the service sent along.
        QCOMPARE(snacks.first().text, QStringLiteral("儲存失敗：你的帳號沒有這個權限"));
        QTRY_VERIFY(!panel->saving());
        QCOMPARE(panel->phoneField()->text(), QStringLiteral("0933"));
        // Nothing is typed this time. The field still differs from the stored phone, and that
        // alone is enough for a new save.
        focusAndLeave(panel->phoneField());
        // The four are the phone, the note, the refused phone and its repeat.
        QTRY_COMPARE(cloud->count(kCustomerPut), 4);
        QCOMPARE(bodyOf(cloud->requestsFor(kCustomerPut).last()), QByteArray(R"({"phone":"0933"})"));
        QTRY_COMPARE(panel->detail()->customer.phone, QStringLiteral("0933"));
    }

    void staffAction_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        // The columns are the role, the service version, whether the contact is linked to a staff
        // member, the button's text and whether it can be pressed. An empty text means no button.
        QTest::newRow("linked, front desk") << "frontdesk" << "0.10.0" << true << "查看員工" << true;
        // Versions have to be compared by number: as plain text 0.9.9 would sort after 0.10.0 and
        // count as new enough.
        QTest::newRow("old service, manager") << "manager" << "0.9.9" << false << "設為員工（需更新）" << false;
        QTest::newRow("unlinked, front desk") << "frontdesk" << "0.10.0" << false << "" << false;
        // With the older service even a linked contact gets no button, although the role is the
        // owner's.
        QTest::newRow("linked, old service") << "owner" << "0.9.9" << true << "" << false;
        QTest::newRow("unlinked, manager") << "manager" << "0.10.0" << false << "設為員工" << true;
    }

    void staffAction()
    {
        QFETCH(QString, role);
        QFETCH(QString, version);
        QFETCH(bool, linked);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        setStaffCreateDialogOpener([](QWidget *, WorkerApi *, QString, QString, QString, WorkspaceController *)
                                       -> QCoro::Task<std::optional<StaffCreateResult>> { co_return std::nullopt; });
        connectAs(role, version);
        auto in = inputsFor(kUser, contactOf(kUser, QStringLiteral("阿明")));
        if (linked)
            in.staffMemberId = 9;
        open(in);
        // The staff pill follows the link alone: in these rows it does not depend on the role or
        // the version.
        QCOMPARE(panel->pillLabels().contains(QStringLiteral("員工")), linked);
        QPushButton *b = panel->staffButton();
        // A missing button is compared as an empty string, which lets one column cover both the
        // text and the absence.
        QCOMPARE(b ? b->text() : QString(), button);
        if (!b)
            return;
        QCOMPARE(b->isEnabled(), enabled);
        if (!enabled)
            QVERIFY(b->toolTip().contains(QStringLiteral("需要先把雲端客服更新到 0.10.0")));
        if (linked) {
            // A spy of this case alone: it ends with the case, as the counter it keeps.
            QSignalSpy fired(&StaffNav::openRequest(), &OpenRequest::changed);
            b->click();
            QCOMPARE(fired.size(), 2);
            // The click leaves the member's id pending for the staff page and then asks for that
            // page, so both halves are checked.
            QCOMPARE(StaffNav::openRequest().pending(), std::optional<qint64>(9));
            QCOMPARE(navigations, QStringList{QStringLiteral("staff.list")});
        }
    }

    // A customer who is not staff can be made staff through the create dialog itself.
    void createOfferOpensTheDialog()
    {
        // No opener is set in this case, so the button leads to the real dialog.
        connectAs(QStringLiteral("owner"));
        open(inputsFor(kUser, contactOf(kUser, QStringLiteral("阿明"))));
        QVERIFY(panel->staffButton());
        QCOMPARE(panel->staffButton()->text(), QStringLiteral("設為員工"));
        panel->staffButton()->click();
        StaffCreateDialog *dialog = nullptr;
        // The dialog may appear after the click has returned, so it is searched for until found,
        // and the pointer is kept from the search.
        QVERIFY(waitUntil([&] { return (dialog = window->findChild<StaffCreateDialog *>()) != nullptr; }));
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("阿明"));
        dialog->reject();
        QVERIFY(waitUntil([&] { return !window->findChild<StaffCreateDialog *>(); }));
        // Rejecting the dialog reports no staff link.
        QVERIFY(appliedStaff.isEmpty());
    }

    void makeStaff_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::addColumn<QString>("resourceError");
        QTest::addColumn<bool>("resource");
        QTest::addColumn<QString>("message");
        // The message depends on three facts: an existing member has its own message, then a
        // resource error, then a created resource; with none of them the plain message is left.
        QTest::newRow("already staff") << true << "" << false << "「阿明」已經是員工";
        QTest::newRow("resource failed") << false << "名稱重複" << false
                                         << "已將「阿明」設為員工，但新增預約人員失敗：名稱重複";
        QTest::newRow("resource created") << false << "" << true << "已將「阿明」設為員工，並新增為預約人員";
        QTest::newRow("member only") << false << "" << false << "已將「阿明」設為員工";
    }

    void makeStaff()
    {
        QFETCH(bool, existed);
        QFETCH(QString, resourceError);
        QFETCH(bool, resource);
        QFETCH(QString, message);
        QString askedName;
        QString askedUser;
        // The opener stands in for the dialog and notes what it was asked. It holds references to
        // locals of this case, so it must not be called after the case; `cleanup` takes it out.
        setStaffCreateDialogOpener([&](QWidget *, WorkerApi *, QString name, QString lineUserId, QString,
                                       WorkspaceController *) {
            askedName = name;
            askedUser = lineUserId;
            StaffCreateResult r;
            r.member.id = 12;
            // The blanks are there to be trimmed, and the name differs from the contact's, so the
            // message shows which of the two it uses.
            r.member.name = QStringLiteral(" 阿明 ");
            r.existed = existed;
            if (!resourceError.isEmpty())
                r.resourceError = resourceError;
            if (resource)
                r.resource = Resource{};
            // `answered` takes the result by value, so the coroutine holds its own copy after this
            // lambda and its local `r` are gone.
            return answered(std::optional<StaffCreateResult>(r));
        });
        connectAs(QStringLiteral("owner"));
        open(inputsFor(kUser, contactOf(kUser, QStringLiteral("明明"))));
        QCOMPARE(panel->staffButton()->text(), QStringLiteral("設為員工"));
        // Called directly instead of through the button, so the case can wait for the whole flow
        // to end before it checks anything.
        await(panel->makeStaff(QStringLiteral("明明"), QString()));
        QCOMPARE(askedName, QStringLiteral("明明"));
        QCOMPARE(askedUser, kUser);
        QCOMPARE(appliedStaff, QList<std::optional<qint64>>{12});
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().text, message);
        QVERIFY(snacks.first().action);
        QCOMPARE(snacks.first().action->label, QStringLiteral("查看員工"));
        // The message's action is run by hand; it leads to the new member in the same way as the
        // button of a linked contact.
        snacks.first().action->onPressed();
        QCOMPARE(StaffNav::openRequest().pending(), std::optional<qint64>(12));
        QCOMPARE(navigations, QStringList{QStringLiteral("staff.list")});
    }

    void cancelledStaffDialogChangesNothing()
    {
        setStaffCreateDialogOpener([](QWidget *, WorkerApi *, QString, QString, QString, WorkspaceController *)
                                       -> QCoro::Task<std::optional<StaffCreateResult>> { co_return std::nullopt; });
        connectAs(QStringLiteral("owner"));
        open(inputsFor(kUser, contactOf(kUser, QStringLiteral("阿明"))));
        // The flow ends with no result from the dialog, so neither a link nor a message may come
        // out of it.
        await(panel->makeStaff(QStringLiteral("阿明"), QString()));
        QVERIFY(appliedStaff.isEmpty());
        QVERIFY(snacks.isEmpty());
    }

    void bookings_data()
    {
        QTest::addColumn<int>("past");
        QTest::addColumn<QString>("allButton");
        QTest::addColumn<int>("listed");
        // Up to five past bookings are listed. With six or more the button appears, and its number
        // is the full count of past ones, not of the hidden ones.
        QTest::newRow("seven") << 7 << "全部 7 筆" << 5;
        QTest::newRow("six") << 6 << "全部 6 筆" << 5;
        QTest::newRow("five") << 5 << "" << 5;
        QTest::newRow("one") << 1 << "" << 1;
    }

    void bookings()
    {
        QFETCH(int, past);
        QFETCH(QString, allButton);
        QFETCH(int, listed);
        connectAs(QStringLiteral("owner"));
        const qint64 now = clock.now().toSecsSinceEpoch();
        // A cancelled booking counts as past even when its time is still to come, so just one of
        // these two is upcoming.
        Json list = Json::array({booking(100, now + 86400, "confirmed"), booking(101, now + 3600, "cancelled")});
        // Starts at 1 because the cancelled booking is already one of the past ones. For `past` =
        // 7 it adds six, one per day back, which gives eight bookings in all and seven past.
        for (int i = 1; i < past; ++i)
            list.push_back(booking(i, now - i * 86400, "completed"));
        addCustomer31({}, list);
        open(inputsFor(kUser, std::nullopt));
        QCOMPARE(panel->upcomingTiles().size(), 1);
        QCOMPARE(panel->upcomingTiles().first()->booking().id, 100);
        QVERIFY(panel->showsPast());
        QCOMPARE(panel->pastTiles().size(), listed);
        if (listed)
            QCOMPARE(panel->pastTiles().first()->booking().id, 101); // the cancelled future one first
        QPushButton *all = panel->allBookingsButton();
        QCOMPARE(all ? all->text() : QString(), allButton);
        if (all) {
            // The list itself is shown on the customer page, so the click leaves customer 31
            // pending and goes there.
            all->click();
            QCOMPARE(OpenRequests::customer().pending(), std::optional<qint64>(31));
            QCOMPARE(navigations, QStringList{QStringLiteral("customers.list")});
        }
    }

    void detailBookingsBeforeAnyRecord()
    {
        connectAs(QStringLiteral("owner"));
        auto in = inputsFor(kUser, contactOf(kUser, QStringLiteral("阿布")));
        // These come with the conversation's detail, not from a customer record, and are shown
        // even though the lookup finds nobody.
        in.bookings = {UpcomingBooking::fromJson(booking(7, clock.now().toSecsSinceEpoch() + 600, "pending"))};
        open(in);
        QVERIFY(panel->contactOnly());
        QCOMPARE(panel->upcomingTiles().size(), 1);
        QVERIFY(!panel->showsPast());
        // Without a customer record there is no page to open.
        QVERIFY(!panel->openCustomerButton());
    }

    void bookingTapNeedsABookingPermission_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("opens");
        QTest::newRow("staff: own bookings") << "staff" << true;
        QTest::newRow("unknown role") << "visitor" << false;
    }

    void bookingTapNeedsABookingPermission()
    {
        QFETCH(QString, role);
        QFETCH(bool, opens);
        connectAs(role);
        // The request is shared by the whole process. Emptying it first keeps an id left by an
        // earlier case from showing up in the row that expects none.
        OpenRequests::booking().take();
        auto in = inputsFor(kUser, contactOf(kUser, QStringLiteral("阿布")));
        in.bookings = {UpcomingBooking::fromJson(booking(77, clock.now().toSecsSinceEpoch() + 600, "pending"))};
        open(in);
        // The tile is shown to both roles; what differs is whether a click on it does anything.
        QCOMPARE(panel->upcomingTiles().size(), 1);
        panel->upcomingTiles().first()->click();
        QCOMPARE(OpenRequests::booking().pending(), opens ? std::optional<qint64>(77) : std::nullopt);
        QCOMPARE(navigations, opens ? QStringList{QStringLiteral("bookings.calendar")} : QStringList());
    }

    void unsavedEditIsSentWhenThePanelEnds_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("failure is silent") << true;
    }

    void unsavedEditIsSentWhenThePanelEnds()
    {
        QFETCH(bool, fails);
        connectAs(QStringLiteral("owner"));
        addCustomer31();
        open(inputsFor(kUser, std::nullopt));
        if (fails)
            cloud->script(kCustomerPut, FakeReply::error(500, QStringLiteral("internal"), QStringLiteral("壞了")));
        panel->noteField()->setFocus();
        QTRY_VERIFY(panel->noteField()->hasFocus());
        // Moves the cursor to the end so the committed text is appended, giving the old note
        // followed by the new words.
        QTest::keyClick(panel->noteField(), Qt::Key_End, Qt::ControlModifier);
        commitText(panel->noteField(), QStringLiteral("，要熱的"));
        // The field still has the focus, so no save has gone out yet and the panel's end is the
        // last chance to send the edit.
        delete panel;
        panel = nullptr;
        QTRY_COMPARE(cloud->count(kCustomerPut), 1);
        QCOMPARE(bodyOf(cloud->requestsFor(kCustomerPut).first()), QByteArray(R"({"note":"舊備註，要熱的"})"));
        // Lets the reply come in after the panel is gone. In the failing row that reply must not
        // lead to a message.
        QTest::qWait(20);
        QVERIFY(snacks.isEmpty());
        QVERIFY(appliedTags.isEmpty());
        if (!fails)
            QCOMPARE(jsonString(member(customers->customer(31), "note")), QStringLiteral("舊備註，要熱的"));
    }

    void unsavedEditOutlivesThePageAndTheShop()
    {
        // In the console the panel talks through its shop's client, which no page owns: the page
        // goes (the panel with it) and the shop is left at once (sign-out), and the edit still
        // reaches the cloud before the shop's client goes.
        connectAs(QStringLiteral("owner"));
        addCustomer31();
        // Not owned by a smart pointer: the scope goes away by itself after `end()`, so from then
        // on the case looks at it through the `QPointer` only.
        auto *scope = new WorkspaceScope(ws.get(), &nam);
        QPointer<WorkspaceScope> scopeAlive(scope);
        open(inputsFor(kUser, std::nullopt), true, scope->api());
        panel->phoneField()->setFocus();
        QTRY_VERIFY(panel->phoneField()->hasFocus());
        typeInto(panel->phoneField(), QStringLiteral("0912-345-678"));
        delete panel;
        panel = nullptr;
        // The page is gone before the scope ends, so nothing but the scope is left to keep the
        // client alive for the save.
        window.reset();
        scope->end();
        QTRY_COMPARE(cloud->count(kCustomerPut), 1);
        QCOMPARE(bodyOf(cloud->requestsFor(kCustomerPut).first()), QByteArray(R"({"phone":"0912-345-678"})"));
        // The scope has to go in the end as well, not stay behind because of the pending save.
        QTRY_VERIFY(!scopeAlive);
        QCOMPARE(jsonString(member(customers->customer(31), "phone")), QStringLiteral("0912-345-678"));
    }

    void quietReloadKeepsTheFocusedNote()
    {
        connectAs(QStringLiteral("owner"));
        addCustomer31();
        open(inputsFor(kUser, std::nullopt));
        panel->noteField()->setFocus();
        QTRY_VERIFY(panel->noteField()->hasFocus());
        QTest::keyClick(panel->noteField(), Qt::Key_End, Qt::ControlModifier);
        commitText(panel->noteField(), QStringLiteral("（打字中）"));
        // Somebody else's change: storing a customer under the same id replaces the one there.
        Json changed = customers->customer(31);
        changed["note"] = "別人改的";
        changed["phone"] = "0999";
        customers->addCustomer(changed);

        auto in = panel->inputs();
        // A changed token asks for a reload without any visible loading state, as the next two
        // checks show.
        ++in.reloadToken;
        panel->setInputs(in);
        QVERIFY(!panel->loading());
        QVERIFY(!panel->skeleton()->isVisibleTo(panel));
        QTRY_COMPARE(cloud->count(kLookup), 2);
        // The record takes the new note while the field keeps what is being typed. The phone field
        // has no focus, so it shows the new value.
        QTRY_COMPARE(panel->detail()->customer.note, QStringLiteral("別人改的"));
        QCOMPARE(panel->noteField()->toPlainText(), QStringLiteral("舊備註（打字中）"));
        QCOMPARE(panel->phoneField()->text(), QStringLiteral("0999"));

        focusAndLeave(panel->noteField());
        QTRY_COMPARE(cloud->count(kCustomerPut), 1);
        // The typed text differs from the note just loaded, so leaving the field saves it over the
        // other change.
        QCOMPARE(bodyOf(cloud->requestsFor(kCustomerPut).first()), QByteArray(R"({"note":"舊備註（打字中）"})"));
    }

    // A lookup that set out before a save answers after it with the value before the save.
    void lookupOverlappingASave_data()
    {
        QTest::addColumn<bool>("phone"); // else the note
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("phone") << true << false;
        QTest::newRow("note") << false << false;
        QTest::newRow("phone, the save fails: looked up again") << true << true;
    }

    void lookupOverlappingASave()
    {
        QFETCH(bool, phone);
        QFETCH(bool, saveFails);
        connectAs(QStringLiteral("owner"));
        addCustomer31();
        open(inputsFor(kUser, std::nullopt));
        QWidget *field = phone ? static_cast<QWidget *>(panel->phoneField()) : panel->noteField();
        const auto text = [&] { return phone ? panel->phoneField()->text() : panel->noteField()->toPlainText(); };
        // Reads the service's own copy, so the checks do not depend on what the panel believes.
        const auto stored = [&] { return jsonString(member(customers->customer(31), phone ? "phone" : "note")); };
        const QString old = stored();
        const QString typed = phone ? QStringLiteral("0922-000-111") : QStringLiteral("改成週末");

        // The reply is built now, with the values before the save, and then held back. Built
        // later, it would carry the new value and there would be no conflict.
        cloud->script(kLookup, FakeReply::ok({{"customer", customers->customer(31)}, {"bookings", Json::array()}})
                                   .heldUntil(QStringLiteral("lookup")));
        panel->refreshButton()->click();
        // The second lookup must have set out before the save starts; the first one is from
        // `open`.
        QVERIFY(waitUntil([this] { return cloud->count(kLookup) == 2; }));
        if (saveFails)
            cloud->script(kCustomerPut, FakeReply::error(500, QStringLiteral("internal"), QStringLiteral("壞了")));
        focusAndLeave(field, [&] { typeInto(field, typed); });
        // The save is completely over before the held lookup is let go, which fixes the order in
        // which the two replies arrive.
        QVERIFY(waitUntil([this] { return cloud->count(kCustomerPut) == 1 && !panel->saving(); }));
        Json renamed = customers->customer(31); // somebody else's change, after the held lookup
        renamed["name"] = "王大明";
        customers->addCustomer(renamed);
        cloud->release(QStringLiteral("lookup"));
        QVERIFY(waitUntil([this] { return !panel->loading(); }));

        // Holds in each row: the late lookup must not put the old value back over the typed text.
        QCOMPARE(text(), typed);
        if (saveFails) {
            // Nothing newer than the dropped lookup came: the panel looks the customer up again
            // and shows what changed meanwhile, the typed text left alone.
            QCOMPARE(snacks.size(), 1);
            QVERIFY(waitUntil([this] { return panel->detail()->customer.name == u"王大明"; }));
            // The first from `open`, the held one, and the one the panel started by itself.
            QCOMPARE(cloud->count(kLookup), 3);
            // The failed save changed nothing on the service, so the typed text lives in the field
            // alone.
            QCOMPARE(stored(), old);
            QCOMPARE(text(), typed);
            // The typed value is still unsaved and goes out at the next focus loss.
            focusAndLeave(field);
            QVERIFY(waitUntil([this] { return cloud->count(kCustomerPut) == 2 && !panel->saving(); }));
            QCOMPARE(stored(), typed);
            return;
        }
        // After a good save no third lookup is needed.
        QCOMPARE(cloud->count(kLookup), 2);
        QCOMPARE(phone ? panel->detail()->customer.phone : panel->detail()->customer.note, typed);
        // Nothing was put back to the old value: leaving the field again sends nothing.
        focusAndLeave(field);
        // Had the late reply reset the record, the field would differ from it and this second
        // leaving would send the same value again.
        QVERIFY(!panel->saving());
        QCOMPARE(cloud->count(kCustomerPut), 1);
        QCOMPARE(stored(), typed);
    }

    void newContactSeedsAContactOnlyPanel()
    {
        connectAs(QStringLiteral("owner"));
        open(inputsFor(kUser, std::nullopt));
        QVERIFY(panel->contactOnly());
        // `isVisibleTo` asks about the widget's state relative to the panel, whatever the state of
        // the window around it.
        QVERIFY(panel->skeleton()->isVisibleTo(panel));
        auto in = panel->inputs();
        in.contact = contactOf(kUser, QStringLiteral("阿布"), QStringLiteral("0955"));
        panel->setInputs(in);
        QVERIFY(!panel->skeleton()->isVisibleTo(panel));
        QVERIFY(panel->sourceView()->isVisibleTo(panel));
        QCOMPARE(panel->phoneField()->text(), QStringLiteral("0955"));
        // A contact arriving for the same user fills the panel without a further lookup.
        QCOMPARE(cloud->count(kLookup), 1);
    }

    void withoutLineUserId()
    {
        connectAs(QStringLiteral("owner"));
        open(inputsFor(QString(), contactOf(QString(), QStringLiteral("訪客"), QStringLiteral("0900"))));
        QVERIFY(panel->contactOnly());
        QCOMPARE(panel->shownName(), QStringLiteral("訪客"));
        QVERIFY(!panel->staffButton());
        QVERIFY(!panel->lineUserIdCard()->isVisibleTo(panel));
        QVERIFY(panel->phoneField()->isReadOnly());
        QVERIFY(!panel->tagsEditor()->isEditable());
        // A read-only field takes no typed text, so it is set directly. The field then differs
        // from the contact, and still neither leaving it nor the panel's end may save.
        focusAndLeave(panel->phoneField(), [this] { panel->phoneField()->setText(QStringLiteral("0901")); });
        delete panel;
        panel = nullptr;
        QTest::qWait(20);
        // Checks the method over all recorded requests, so a save to an unexpected path would be
        // noticed too.
        for (const RecordedRequest &r : cloud->requests())
            QVERIFY(r.method != "PUT");
    }

    void detailFailureWithoutContact_data()
    {
        QTest::addColumn<bool>("panelEnds");
        QTest::newRow("the panel stays") << false;
        QTest::newRow("the panel ends while the detail loads") << true;
    }

    // The retry loads the conversation's detail again and then the customer; it waits for the
    // detail's reply and looks the customer up only while the panel lives.
    void detailFailureWithoutContact()
    {
        QFETCH(bool, panelEnds);
        connectAs(QStringLiteral("owner"));
        auto in = inputsFor(kUser, std::nullopt);
        in.detailError = QStringLiteral("連線逾時");
        open(in);
        // With no contact and no customer, a failed detail leaves nothing to show, so the error
        // takes the place of the skeleton.
        QVERIFY(panel->errorState());
        QVERIFY(panel->errorState()->isVisibleTo(panel));
        QVERIFY(!panel->skeleton()->isVisibleTo(panel));
        QVERIFY(panel->retryButton());
        // The reply is held so that the case can act while the retry is waiting for it. It is also
        // an error, which must not keep the lookup from following.
        cloud->script(kDetail, FakeReply::error(504, QStringLiteral("timeout")).heldUntil(QStringLiteral("detail")));
        QTest::mouseClick(panel->retryButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return cloud->count(kDetail) == 1; }));
        QCOMPARE(detailRefreshes, 1);
        // Still the one from `open`: the retry may not look the customer up before the detail has
        // answered.
        QCOMPARE(cloud->count(kLookup), 1);
        if (panelEnds) {
            delete panel;
            panel = nullptr;
        }
        cloud->release(QStringLiteral("detail"));
        if (panelEnds) {
            // The detail's reply comes after the panel's end: the retry ends there.
            QVERIFY(waitUntil([&] { return detailRefreshesEnded == 1; }));
            // Replaces the failure with a good reply, so the plain request below does not throw.
            cloud->script(kDetail, FakeReply::ok());
            await(api->get(kDetailPath)); // a later exchange over the same client
            // A lookup wrongly started after the panel's end would have had the time of a full
            // exchange to show up.
            QCOMPARE(cloud->count(kLookup), 1);
        } else {
            QVERIFY(waitUntil([&] { return cloud->count(kLookup) == 2; }));
        }
    }

    void copiesTheLineUserId()
    {
        connectAs(QStringLiteral("owner"));
        open(inputsFor(kUser, contactOf(kUser, QStringLiteral("阿布"))));
        QVERIFY(panel->lineUserIdCard()->isVisibleTo(panel));
        panel->lineUserIdBox()->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), kUser);
        QCOMPARE(snacks.size(), 1);
        QCOMPARE(snacks.first().text, QStringLiteral("已複製 LINE userId"));
    }

    void closeButtonOnlyAsAnOverlay()
    {
        connectAs(QStringLiteral("owner"));
        // Not waiting is enough here, since the close button does not depend on the lookup.
        open(inputsFor(kUser, std::nullopt), false);
        QVERIFY(!panel->closeButton());
        // Has no parent and is never shown; it is deleted when the case returns, before `cleanup`
        // ends the workspace it uses.
        auto overlay = std::make_unique<InboxCustomerPanel>(ws.get(), api.get(), inputsFor(kUser, std::nullopt),
                                                            actions(true));
        QVERIFY(overlay->closeButton());
        QCOMPARE(overlay->closeButton()->toolTip().contains(QStringLiteral("關閉（Esc）")), true);
    }

    void endsWhileALookupIsInFlight()
    {
        connectAs(QStringLiteral("owner"));
        // The reply takes 200 ms, which leaves time to delete the panel while its lookup is under
        // way.
        cloud->script(kLookup, FakeReply::ok({{"customer", {{"id", 31}}}}).after(200));
        open(inputsFor(kUser, std::nullopt), false);
        QVERIFY(panel->loading());
        delete panel;
        panel = nullptr;
        QTRY_COMPARE(cloud->count(kLookup), 1);
        // Longer than the 200 ms delay, so the reply arrives while the case still runs. There is
        // nothing left to compare: the case passes if the late reply does no harm to a panel that
        // is gone.
        QTest::qWait(300);
    }
};

// Supplies a `main` with a `QApplication`, which the widgets, the clipboard and the focus handling
// above need.
QTEST_MAIN(TestInboxCustomerPanel)
#include "tst_inbox_customer_panel.moc"
