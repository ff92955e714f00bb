// The staff dialogs over the fake cloud: making a LINE contact staff with and without a booking
// resource, the failures that keep the dialog open or close it with the member, editing, and the
// delete question; each laid out cleanly in both themes.
#include "booking_fixture.h"
#include "layout_check.h"
#include "test_json.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/staff/staff_dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Each test gets a newly started fake cloud from the fixture and a new parent window from init().
// The create tests go through openCreate() and submitted(); the edit tests build their dialog by
// hand and await save(). What was sent is read back from the cloud's request record.
class TestStaffDialogs : public QObject, BookingFixture {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

    // Method and path of each request that is not a GET, in the order recorded, so a comparison
    // checks the sequence of changes and ignores loading.
    QStringList writes() const
    {
        QStringList out;
        for (const RecordedRequest &r : cloud->requests())
            if (r.method != "GET")
                out.append(QString::fromLatin1(r.method) + u' ' + r.path);
        return out;
    }

    // The default LINE id is not among the seeded staff, so a plain call makes a new member. The
    // dialog deletes itself on close, so callers must not use the pointer after a submit that
    // succeeds or after reject().
    StaffCreateDialog *openCreate(const QString &lineName, const QString &lineUserId = u"Unew"_s)
    {
        auto *dialog = new StaffCreateDialog(api.get(), lineName, lineUserId, QString(), ws.get(), data.get(),
                                             window.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return dialog;
    }

    // Runs the dialog's submit and returns its answer once it closed (none while it stays open).
    std::optional<StaffCreateResult> submitted(StaffCreateDialog *dialog)
    {
        // Turns null if the dialog is deleted during the wait, which tells the code below whether
        // disconnect() may still touch it.
        QPointer<StaffCreateDialog> guard(dialog);
        std::optional<StaffCreateResult> result;
        bool closed = false;
        // Connected before submit() so the answer cannot be missed. The lambda writes to locals of
        // this function.
        connect(dialog, &StaffCreateDialog::answered, this, [&](const std::optional<StaffCreateResult> &r) {
            result = r;
            closed = true;
        });
        await(dialog->submit());
        // A dialog that stayed open may answer later, for instance on reject(), and would then
        // write to locals that no longer exist.
        if (guard)
            disconnect(dialog, &StaffCreateDialog::answered, this, nullptr);
        // None can mean still open or closed without a result; a test that must tell them apart
        // checks the dialog itself.
        return closed ? result : std::nullopt;
    }

private Q_SLOTS:
    // The seed covers the cases the dialogs must tell apart: a staff resource and a room, services
    // whose resource mode is choose, auto and none, and one existing member, 50, linked to LINE
    // user Umei.
    void init()
    {
        QVERIFY(startBookingCloud());
        fake->addResource({{"id", 11}, {"name", "阿哲"}, {"type", "staff"}, {"color", "#06a94d"}, {"sort", 20}});
        fake->addResource({{"id", 12}, {"name", "包廂"}, {"type", "room"}, {"color", "#2F6FDE"}, {"sort", 30}});
        // Already lists resource 11, so a later save of this service has to add to the list and
        // not replace it.
        fake->addService({{"id", 1}, {"name", "A"}, {"resource_mode", "choose"}, {"resource_ids", {11}}});
        fake->addService({{"id", 2}, {"name", "B"}, {"resource_mode", "auto"}, {"resource_ids", Json::array()}});
        fake->addService({{"id", 3}, {"name", "C"}, {"resource_mode", "none"}});
        fake->addStaff({{"id", 50}, {"line_user_id", "Umei"}, {"name", "小美"}});
        signInToShop();
        window = std::make_unique<QWidget>();
        window->resize(900, 760);
        window->show();
        // Drops the requests made while signing in, so the tests count from zero.
        cloud->clearRequests();
    }

    // The window goes first because it owns the dialogs, and they hold raw pointers to the
    // fixture's api, workspace and data.
    void cleanup()
    {
        window.reset();
        endBookingFixture();
    }

    // The proposed name is cut to the field's limit: 45 characters in, 40 kept. A LINE name of
    // nothing but spaces leaves the field empty, and submitting that is refused in the dialog
    // before a request is made.
    void nameStartsFromTheLineName()
    {
        auto *dialog = openCreate(QString(45, QChar(0x7F8E)));
        QCOMPARE(dialog->nameField()->text(), QString(40, QChar(0x7F8E)));
        dialog->reject();

        dialog = openCreate(u"   "_s);
        QCOMPARE(dialog->nameField()->text(), QString());
        QVERIFY(!submitted(dialog));
        QVERIFY(dialog->nameError()->isVisible());
        QCOMPARE(dialog->nameError()->text(), u"請輸入員工姓名");
        QVERIFY(cloud->requests().isEmpty());
        dialog->reject();
    }

    // The surrounding spaces are trimmed from the name. The result comes from the reply to the
    // POST, so the staff list is not fetched again.
    void memberOnly()
    {
        auto *dialog = openCreate(u" 小芸 "_s);
        const auto result = submitted(dialog);
        QVERIFY(result);
        QCOMPARE(writes(), QStringList{u"POST /v1/staff-members"_s});
        QCOMPARE(cloud->count(u"GET /v1/staff-members"_s), 0);
        QCOMPARE(result->member.name, u"小芸");
        QVERIFY(!result->existed && !result->resource && !result->resourceError);
    }

    // Services are loaded once the option is first ticked; the chips follow the order of choosing.
    void withResourceAndTwoServices()
    {
        auto *dialog = openCreate(u"小芸"_s);
        QVERIFY(dialog->resourceOption());
        QVERIFY(!dialog->servicesRequested());
        dialog->resourceOption()->click();
        QVERIFY(dialog->servicesRequested());
        // Loading is asynchronous. Once chip 2 exists the list has arrived, so the missing chip
        // for service 3, whose mode is none, is a real result and not just early.
        QVERIFY(waitUntil([&] { return dialog->serviceChip(2) != nullptr; }));
        QVERIFY(dialog->serviceChip(1));
        QVERIFY(!dialog->serviceChip(3));
        // Chosen in the reverse of id order, so keeping the order of choosing can be told from
        // sorting by id.
        dialog->serviceChip(2)->click();
        dialog->serviceChip(1)->click();
        QCOMPARE(dialog->chosenServices(), (QList<qint64>{2, 1}));
        // Unticking and ticking again must neither load the services a second time nor lose the
        // choice: both are still saved below.
        dialog->resourceOption()->click();
        dialog->resourceOption()->click();
        QCOMPARE(cloud->count(u"GET /v1/services"_s), 1);
        cloud->clearRequests();

        const auto result = submitted(dialog);
        QVERIFY(result && result->resource && result->resource->id);
        const qint64 id = *result->resource->id;
        // The order is forced by the ids: the resource needs the new member's id, and each service
        // needs the new resource's id. The services follow in the order chosen.
        QCOMPARE(writes(), (QStringList{u"POST /v1/staff-members"_s, u"POST /v1/resources"_s, u"PUT /v1/services/2"_s,
                                        u"PUT /v1/services/1"_s}));
        const Json body = *cloud->requestsFor(u"POST /v1/resources"_s)[0].json;
        // dumped() gives JSON text, so a string keeps its quotes while a number has none; this
        // checks the type as well as the value.
        QCOMPARE(dumped(body["type"]), u"\"staff\"");
        QCOMPARE(dumped(body["capacity"]), u"1");
        QCOMPARE(dumped(body["staff_member_id"]), QString::number(result->member.id));
        QCOMPARE(dumped(body["color"]), u"\"#E8590C\"");
        // The new id is added after the one already there: if it were 13, the list would be
        // [11,13].
        QCOMPARE(dumped((*cloud->requestsFor(u"PUT /v1/services/1"_s)[0].json)["resource_ids"]), u"[11,%1]"_s.arg(id));
        // The member was created before the resource, so the dialog has to put the link into the
        // member it returns.
        QCOMPARE(result->member.resourceId, std::optional<qint64>(id));
        QCOMPARE(result->member.resourceName, u"小芸");
    }

    // Umei is already member 50. The dialog reports the existing member and stops there, even
    // though a resource was asked for.
    void alreadyStaffCreatesNoResource()
    {
        auto *dialog = openCreate(u"小美"_s, u"Umei"_s);
        dialog->setWithResource(true);
        const auto result = submitted(dialog);
        QVERIFY(result);
        QVERIFY(result->existed);
        QCOMPARE(result->member.id, 50);
        QCOMPARE(cloud->count(u"POST /v1/resources"_s), 0);
    }

    void linkedReplyCreatesNoResource()
    {
        // The scripted reply already links the member to resource 11. Creating another would give
        // one person two resources, so the option is ignored.
        cloud->script(u"POST /v1/staff-members"_s,
                      FakeReply::ok({{"item", {{"id", 60}, {"line_user_id", "Unew"}, {"name", "小芸"}, {"resource_id", 11},
                                               {"resource_name", "阿哲"}}}}));
        auto *dialog = openCreate(u"小芸"_s);
        dialog->setWithResource(true);
        const auto result = submitted(dialog);
        QVERIFY(result && !result->resource);
        QCOMPARE(cloud->count(u"POST /v1/resources"_s), 0);
    }

    // By the time the service is refused, the member and the resource have been created. Keeping
    // the dialog open would invite a second create, so it closes with the member and an error.
    void failedServiceSaveClosesWithTheMember()
    {
        auto *dialog = openCreate(u"小芸"_s);
        dialog->setWithResource(true);
        QVERIFY(waitUntil([&] { return dialog->serviceChip(1) != nullptr; }));
        dialog->serviceChip(2)->click();
        dialog->serviceChip(1)->click();
        // Service 2 is saved first and service 1 is the one refused. The message shown is the
        // app's own text for a missing permission, not the "x" from the reply.
        cloud->script(u"PUT /v1/services/1"_s, FakeReply::error(403, u"forbidden"_s, u"x"_s));
        const auto result = submitted(dialog);
        QVERIFY(result);
        // The resource counts as not made in the result, and the member carries no link, although
        // the POST for it was sent once.
        QVERIFY(!result->resource);
        QCOMPARE(result->resourceError, std::optional<QString>(u"你的帳號沒有這個權限"_s));
        QCOMPARE(result->member.resourceId, std::nullopt);
        QCOMPARE(cloud->count(u"POST /v1/resources"_s), 1);
    }

    void failedCreateKeepsTheDialogOpen()
    {
        // Unew is not in this list, so the cloud refuses to make that user staff.
        fake->knownContacts = {u"Umei"_s};
        auto *dialog = openCreate(u"小芸"_s);
        QPointer<StaffCreateDialog> guard(dialog);
        QVERIFY(!submitted(dialog));
        // guard comes first: if the dialog had closed it would be deleted, and isVisible() would
        // be called on freed memory.
        QVERIFY(guard && dialog->isVisible());
        QVERIFY(dialog->errorCallout()->isVisible());
        QCOMPARE(dialog->errorText(), std::optional<QString>(u"這個 LINE 帳號還沒有傳過訊息給官方帳號，請對方先傳任一訊息。"_s));
        // After a refusal the whole form must be usable again, so the user can try once more or
        // cancel.
        QVERIFY(!dialog->saving());
        QVERIFY(dialog->nameField()->isEnabled() && dialog->submitButton()->isEnabled() &&
                dialog->cancelButton()->isEnabled() && dialog->resourceOption()->isEnabled());
        QVERIFY(dialog->switches()->bookingSwitch()->isEnabled());
        dialog->reject();
    }

    void noResourceOptionWithoutSettings()
    {
        // init() has already signed in to the default shop, so the fixture is taken down and
        // started again to sign in with another role.
        endBookingFixture();
        QVERIFY(startBookingCloud());
        signInToShop(shopWorkspace(u"小島咖啡"_s, u"front_desk"_s));
        auto *dialog = openCreate(u"小芸"_s);
        QVERIFY(!dialog->resourceOption());
        dialog->reject();
    }

    // Saving an unchanged form still answers, with the same member, so the caller needs no special
    // case; it just makes no request.
    void editWithoutChangeSendsNothing()
    {
        // Parsed from the fake cloud's own record, so the dialog starts from exactly what the
        // cloud holds.
        const StaffMember mei = StaffMember::fromJson(fake->staff()[0]);
        auto *dialog = new StaffEditDialog(api.get(), mei, nullptr, window.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        std::optional<StaffMember> saved;
        connect(dialog, &StaffEditDialog::answered, this, [&](const std::optional<StaffMember> &m) { saved = m; });
        await(dialog->save());
        QVERIFY(saved);
        QVERIFY(*saved == mei);
        QVERIFY(cloud->requests().isEmpty());
    }

    void editSavesWhatChanged()
    {
        const StaffMember mei = StaffMember::fromJson(fake->staff()[0]);
        auto *dialog = new StaffEditDialog(api.get(), mei, nullptr, window.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        QCOMPARE(dialog->activeSubtitle()->text(), u"會收到開啟的通知，也能在 LINE 查詢");
        // The subtitle follows the switch at once, before anything is saved.
        dialog->activeSwitch()->click();
        QCOMPARE(dialog->activeSubtitle()->text(), u"已停用：不會收到任何通知，也不能在 LINE 查詢");
        dialog->noteField()->setPlainText(u"  週末班 "_s);
        std::optional<StaffMember> saved;
        connect(dialog, &StaffEditDialog::answered, this, [&](const std::optional<StaffMember> &m) { saved = m; });
        await(dialog->save());
        QVERIFY(saved);
        // The body holds the two edited fields and no name. The note is trimmed from "  週末班 ". The
        // comparison is on text, so the order of the keys counts too.
        QCOMPARE(dumped(*cloud->requestsFor(u"PUT /v1/staff-members/50"_s)[0].json),
                 uR"({"note":"週末班","active":false})"_s);
        QVERIFY(!saved->active);
    }

    // The edit counterpart of failedCreateKeepsTheDialogOpen(): no answer is given, the error
    // shows, and the typed name stays so it need not be entered again.
    void editRefusalKeepsTheDialog()
    {
        fake->staffReadOnly = true;
        const StaffMember mei = StaffMember::fromJson(fake->staff()[0]);
        auto *dialog = new StaffEditDialog(api.get(), mei, nullptr, window.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        dialog->nameField()->setText(u"美美"_s);
        await(dialog->save());
        QVERIFY(!dialog->isAnswered());
        QCOMPARE(dialog->errorText(), std::optional<QString>(u"你的帳號沒有這個權限"_s));
        QVERIFY(dialog->errorCallout()->isVisible());
        QVERIFY(dialog->nameField()->isEnabled());
        QCOMPARE(dialog->nameField()->text(), u"美美");
        dialog->reject();
    }

    void editShowsTheLinkedResourceAndAnUnnamedLineUser()
    {
        // There is no line_name in this record, so the identity row has to fall back to the
        // general "LINE user" text beside the shortened id.
        const StaffMember linked = StaffMember::fromJson(
            {{"id", 7}, {"line_user_id", "U1234567890abcdef"}, {"name", "阿哲"}, {"resource_id", 11}, {"resource_name", "設計師 A"}});
        auto *dialog = new StaffEditDialog(api.get(), linked, nullptr, window.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        QCOMPARE(dialog->nameHint()->text(), u"連結的預約人員「設計師 A」名稱也會一起更新");
        auto *identity = dialog->findChild<StaffIdentityRow *>();
        QVERIFY(identity);
        QCOMPARE(identity->nameText(), u"LINE 使用者");
        QCOMPARE(identity->idLabel()->text(), shortLineUserId(u"U1234567890abcdef"_s));
        dialog->reject();
    }

    // A link to a resource adds one paragraph to the question: 2 without it, 3 with it.
    void deleteQuestion_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("paragraphs");
        QTest::newRow("unlinked") << false << 2;
        QTest::newRow("linked") << true << 3;
    }
    void deleteQuestion()
    {
        QFETCH(bool, linked);
        QFETCH(int, paragraphs);
        StaffMember m = StaffMember::fromJson({{"id", 7}, {"name", "阿明"}});
        if (linked)
            m = m.copyWith({.resourceId = 11, .resourceName = u"設計師 A"_s});
        ChoiceDialog *dialog = askStaffDelete(window.get(), m);
        // Found by object name, so other KitText children of the dialog, if there are some, are
        // not counted.
        const auto texts = dialog->findChildren<KitText *>(u"staffDeleteParagraph"_s);
        QCOMPARE(texts.size(), paragraphs);
        // The extra paragraph stands second, between the two that are shown in both cases.
        if (linked)
            QVERIFY(texts[1]->text().startsWith(u"連結的預約人員「設計師 A」會保留"));
        // Starts as true so that the check below fails unless reject() really emits an answer of
        // false.
        bool answer = true;
        connect(dialog, &ChoiceDialog::answered, this, [&](bool a) { answer = a; });
        dialog->reject();
        QVERIFY(!answer);
    }

    // Runs the same three dialogs once in each theme.
    void layout_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void layout()
    {
        QFETCH(bool, dark);
        ThemeManager::Options options;
        // Manual, so setDark() below decides the theme instead of the system setting.
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        theme.setDark(dark, false);
        // Gives each theme its own name in checkLayout(), so the light and dark runs do not share
        // one.
        const QString suffix = dark ? u"-dark"_s : u"-light"_s;

        auto *create = openCreate(u"小芸"_s);
        create->setWithResource(true);
        // Checked only after the chips have loaded; before that the dialog would be measured
        // without its service section filled.
        QVERIFY(waitUntil([&] { return create->serviceChip(1) != nullptr; }));
        QVERIFY(checkLayout(create, u"staff-create"_s + suffix));
        // Each dialog is closed before the next one opens, so they do not stack on the shared
        // window.
        create->reject();

        // Has a LINE name, a note and a linked resource, so the edit dialog is measured with those
        // parts filled, and the delete question with its longer, three-paragraph form.
        const StaffMember linked = StaffMember::fromJson(
            {{"id", 7}, {"line_user_id", "U1234567890abcdef"}, {"line_name", "Jay"}, {"name", "阿哲"},
             {"note", "週末班"}, {"resource_id", 11}, {"resource_name", "設計師 A"}});
        auto *edit = new StaffEditDialog(api.get(), linked, nullptr, window.get());
        edit->setAttribute(Qt::WA_DeleteOnClose);
        edit->open();
        QVERIFY(checkLayout(edit, u"staff-edit"_s + suffix));
        edit->reject();

        ChoiceDialog *remove = askStaffDelete(window.get(), linked);
        QVERIFY(checkLayout(remove, u"staff-delete"_s + suffix));
        remove->reject();
    }
};

QTEST_MAIN(TestStaffDialogs)
#include "tst_staff_dialogs.moc"
