// The audience card of the broadcast editor and its customer picker, over the shop's broadcasts
// and customer register on 127.0.0.1: the segment the controls build, the number fields, the
// audience count with its delay and its latest-reply rule, the names of picked customers, and
// picking a customer.
#include "fake_broadcasts.h"
#include "fake_cloud_service.h"
#include "fake_customer_store.h"
#include "models/broadcast/broadcast_api.h"
#include "models/customer/customer_api.h"
#include "test_util.h"
#include "widgets/broadcast/broadcast_audience.h"
#include "widgets/broadcast/broadcast_customer_picker.h"
#include "widgets/broadcast/broadcast_editor.h"
#include "widgets/broadcast/broadcast_preview_card.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/list_row.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/spinner.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/customer/customer_detail_parts.h"
#include "layout_check.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Method and path together are the key under which the fake cloud counts requests, returns them
// and takes scripted replies.
const QString kPreview = u"POST /v1/broadcasts/preview"_s;
const QString kSearch = u"GET /v1/customers"_s;

// Runs what a pending one-shot timer would run, without waiting for it.
void fire(QTimer *timer)
{
    // A timer that is not running fails the test here, so each call also proves that the change
    // before it armed the timer.
    QVERIFY(timer->isActive());
    timer->stop();
    // The timer is stopped first so that its own timeout cannot follow, and the direct call runs
    // the connected slots before it returns.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

// Replaces the field's text as the user does: select all, then type.
void retype(QLineEdit *field, const QString &text)
{
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    // Typing an empty string would send no key and leave the selected text standing, so Backspace
    // deletes it instead.
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

Json lineCustomer(qint64 id, const char *name, const char *phone = "", qint64 visits = 0)
{
    // The id is padded with zeros to 32 digits behind a U, so each customer gets a different LINE
    // id: 7 becomes U, 31 zeros and a 7.
    return {{"id", id},
            {"name", name},
            {"phone", phone},
            {"visit_count", visits},
            {"line_user_id", QStringLiteral("U%1").arg(id, 32, 10, QLatin1Char('0')).toStdString()}};
}

} // namespace

// Drives the real editor view against fake services: a click or key changes the segment, the
// segment arms the preview timer, and the timer sends the count request whose reply the preview
// card shows. Tests mostly fire the timers by hand and hold scripted replies back, so the order of
// requests and answers is fixed rather than a matter of speed. Each test starts its own cloud in
// init and opens its own window, and cleanup takes them down again.
class TestBroadcastAudience : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBroadcasts *broadcasts = nullptr;
    // The name ends in an underscore because register is a reserved word in C++.
    FakeCustomerStore *register_ = nullptr;
    std::unique_ptr<BroadcastApi> bapi;
    std::unique_ptr<CustomerApi> capi;
    std::unique_ptr<QWidget> window;
    // Turns null by itself when the window deletes the view, which the closing test relies on.
    QPointer<BroadcastEditorView> view;

    // Without arguments this opens a new, empty broadcast with no quota in a window wide enough
    // for labels beside their controls.
    void open(std::optional<Broadcast> broadcast = std::nullopt, std::optional<MessageQuota> quota = std::nullopt,
              int width = 1200)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The window is the parent and so owns the view, while the view is handed plain pointers
        // to the workspace and both APIs, which must outlive it.
        view = new BroadcastEditorView(ws.get(), bapi.get(), capi.get(), std::move(broadcast), std::move(quota),
                                       window.get());
        column->addWidget(view);
        ToastHost::install(window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
        // Keyboard focus works only in an active window, so the focus checks and typed keys below
        // need this wait.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Goes through the fake server and back, so the view gets a broadcast parsed from a reply and
    // not one put together by hand.
    Broadcast stored(const Json &members) { return await(bapi->get(broadcasts->add(members))); }

    BroadcastAudienceCard *card() const { return view->audienceCard(); }
    // Comparing the JSON as text also checks the order of the keys and that unset rules leave no
    // key behind.
    QString segmentText() const { return QString::fromUtf8(dumpJson(view->segment().toJson())); }
    // The index counts preview requests from 0, so 0 is the count sent on opening.
    QString sentSegment(int index) const
    {
        const RecordedRequest r = cloud->requestsFor(kPreview).value(index);
        return QString::fromUtf8(dumpJson(r.json.value_or(Json()).value("segment", Json())));
    }

    // Waits for the target to be shown and enabled, since some controls appear only after a reply
    // or an earlier click. A control that stays disabled fails here, so tests of locked controls
    // use QTest::mouseClick directly.
    void click(QWidget *target)
    {
        QVERIFY(target);
        QTRY_VERIFY(target->isVisible() && target->isEnabled());
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    }

    // Opens a new broadcast and lets its first count arrive.
    void openCounted()
    {
        open();
        QTRY_COMPARE(cloud->count(kPreview), 1);
        // The server has counted the request before the view has its reply, so both waits are
        // needed for a settled start. Tests then expect their own first count as request 2.
        QTRY_VERIFY(!view->previewLoading());
    }

    BroadcastCustomerPickerDialog *openPicker()
    {
        click(card()->addCustomerChip());
        // Read straight after the click, so the dialog has to exist by then. The pointer may be
        // null, and callers check it before use.
        BroadcastCustomerPickerDialog *picker = view->customerPicker();
        return picker;
    }

    QStringList rowTitles(BroadcastCustomerPickerDialog *picker) const
    {
        QStringList out;
        for (const Customer &c : picker->results())
            out << c.label();
        return out;
    }

private Q_SLOTS:
    // The fakes are in place before signing in, and the two API objects come last because they are
    // built on the signed-in api.
    void init()
    {
        QVERIFY(startCloud());
        broadcasts = FakeBroadcasts::serve(*cloud);
        register_ = FakeCustomerStore::serve(*cloud);
        signInTo(shopWorkspace());
        bapi = std::make_unique<BroadcastApi>(api.get());
        capi = std::make_unique<CustomerApi>(api.get());
    }
    // The window goes first because its view points to both API objects, and the workspace they
    // were built on ends last.
    void cleanup()
    {
        window.reset();
        bapi.reset();
        capi.reset();
        endWorkspace();
    }

    void controlsBuildTheSegment()
    {
        // The ids 7, 3, 5 are out of order on purpose: the chips keep this order, while the
        // segment must list them sorted.
        broadcasts->serveServices(Json::array({{{"id", 7}, {"name", "手沖"}}, {{"id", 3}, {"name", "拉花"}}, {{"id", 5}, {"name", "烘豆"}}}));
        // The clock stands in March, so choosing a particular month starts from 3 in the steps
        // below.
        const QDateTime march(QDate(2026, 3, 5), QTime(12, 0), Qt::LocalTime);
        clock.set(march);
        openCounted();
        QCOMPARE(segmentText(), u"{}"_s);
        QCOMPARE(sentSegment(0), u"{}"_s);
        // The services come in a reply of their own, and the step list below takes the chips by
        // index, so all three must be there first.
        QTRY_COMPARE(card()->serviceChips().size(), 3);
        QVERIFY(!card()->noServicesText()->isVisible());

        // A control to click and the whole segment expected afterwards, not just the part that
        // changed.
        struct Step {
            QWidget *target;
            QString segment;
        };
        // The steps build on each other. Within one choice a new option replaces the old rule and
        // option 0 removes it, while service chips add up: 7, then 3 and 7, then 3, 5 and 7.
        const QList<Step> steps = {
            {card()->visitChoice()->segment(1), uR"({"last_visit_within_days":60})"_s},
            {card()->visitChoice()->segment(2), uR"({"last_visit_before_days":60})"_s},
            {card()->visitChoice()->segment(3), uR"({"never_visited":true})"_s},
            {card()->visitChoice()->segment(0), u"{}"_s},
            {card()->birthdayChoice()->segment(1), uR"({"birthday_month":"current"})"_s},
            {card()->birthdayChoice()->segment(2), uR"({"birthday_month":3})"_s},
            {card()->birthdayChoice()->segment(0), u"{}"_s},
            {card()->serviceChips()[0], uR"({"service_ids":[7]})"_s},
            {card()->serviceChips()[1], uR"({"service_ids":[3,7]})"_s},
            {card()->serviceChips()[2], uR"({"service_ids":[3,5,7]})"_s},
            {card()->includeBlockedSwitch(), uR"({"service_ids":[3,5,7],"include_blocked":true})"_s},
        };
        for (const Step &step : steps) {
            click(step.target);
            QCOMPARE(segmentText(), step.segment);
        }

        // The day count is shared by "within" and "before"; the fields say which rule they are.
        click(card()->visitChoice()->segment(1));
        QCOMPARE(card()->visitDaysField()->suffixText(), u"天內來過"_s);
        retype(card()->visitDaysField()->field(), u"45"_s);
        click(card()->visitChoice()->segment(2));
        QCOMPARE(card()->visitDaysField()->prefixText(), u"超過"_s);
        QCOMPARE(card()->visitDaysField()->suffixText(), u"天沒來"_s);
        // The 45 typed for the first rule has to survive the switch to the second.
        QCOMPARE(card()->visitDaysField()->field()->text(), u"45"_s);
        // Only the start is compared, because the services and the blocked switch from the steps
        // above are still in the segment.
        QVERIFY(segmentText().startsWith(uR"({"last_visit_before_days":45)"_s));

        // Another month from the drop-down.
        click(card()->birthdayChoice()->segment(2));
        QVERIFY(card()->monthChoice()->isVisible());
        QCOMPARE(card()->monthChoice()->currentText(), u"3 月"_s);
        card()->monthChoice()->setFocus();
        // One key press moves from March to April, so the segment must change from 3 to 4.
        QTest::keyClick(card()->monthChoice(), Qt::Key_Down);
        QCOMPARE(view->segment().birthdayMonth, std::optional<qint64>(4));
    }

    void numberFieldsTakeOnlyPositiveNumbers()
    {
        openCounted();
        NumberField *visits = card()->minVisitsField();
        QVERIFY(!visits->field()->isEnabled());
        // A rule that is off shows its default in a disabled field, and ticking the box puts that
        // same 2 into the segment.
        QCOMPARE(visits->field()->text(), u"2"_s);
        click(card()->minVisitsBox());
        QCOMPARE(view->segment().minVisits, std::optional<qint64>(2));
        QVERIFY(visits->field()->isEnabled());
        retype(visits->field(), u"5"_s);
        QCOMPARE(view->segment().minVisits, std::optional<qint64>(5));
        click(card()->minVisitsBox());
        QVERIFY(!view->segment().minVisits);
        // Unticking drops the typed 5 as well, so the field is back at its default of 2.
        QCOMPARE(visits->field()->text(), u"2"_s);
        QVERIFY(!visits->field()->isEnabled());

        NumberField *booked = card()->bookedField();
        click(card()->bookedBox());
        QCOMPARE(view->segment().bookedWithinDays, std::optional<qint64>(30));
        // None of these is a positive number, so the segment keeps the 30 it had whatever the
        // field shows meanwhile.
        for (const QString &rejected : {u"0"_s, QString(), u"abc"_s}) {
            retype(booked->field(), rejected);
            QCOMPARE(view->segment().bookedWithinDays, std::optional<qint64>(30));
        }
        // Typing keeps digits only, four at most; a pasted text loses its other characters.
        retype(booked->field(), u"12345"_s);
        QCOMPARE(booked->field()->text(), u"1234"_s);
        QCOMPARE(view->segment().bookedWithinDays, std::optional<qint64>(1234));
        booked->field()->selectAll();
        // A commit string reaches the field as one piece without key presses, as pasted text does,
        // so the filter has to cope with "7 天" as a whole.
        QInputMethodEvent paste;
        paste.setCommitString(u"7 天"_s);
        QCoreApplication::sendEvent(booked->field(), &paste);
        QCOMPARE(booked->field()->text(), u"7"_s);
        // The next redraw puts a rejected entry back to the value.
        retype(booked->field(), u"0"_s);
        // The switch has nothing to do with this field, but changing it redraws the card, and the
        // 0 gives way to the last accepted 7.
        click(card()->includeBlockedSwitch());
        QCOMPARE(booked->field()->text(), u"7"_s);
    }

    void numbersOfTheFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number"); // 0: none
        QTest::newRow("one") << u"1"_s << qint64(1);
        QTest::newRow("largest") << u"9999"_s << qint64(9999);
        QTest::newRow("zero") << u"0"_s << qint64(0);
        QTest::newRow("leading zeros") << u"007"_s << qint64(7);
        QTest::newRow("empty") << QString() << qint64(0);
        // One above the largest accepted number: it is refused, not cut down to 9999.
        QTest::newRow("too large") << u"10000"_s << qint64(0);
    }
    void numbersOfTheFields()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        const std::optional<qint64> read = audienceNumberOf(text);
        // An empty result is read as 0, matching the rows that expect no number.
        QCOMPARE(read.value_or(0), number);
    }

    void changesWithinTheDelayAskOnceAndOnlyTheLatestReplyCounts()
    {
        // The count depends on the segment, 7 with a visit minimum and 12 without, so the number
        // shown tells which segment was counted.
        broadcasts->countOf = [](const Json &segment) { return segment.contains("min_visits") ? qint64(7) : qint64(12); };
        openCounted();
        QCOMPARE(view->audienceCount(), std::optional<qint64>(12));
        QCOMPARE(view->previewCard()->countText()->text(), u"12"_s);

        // Five changes: the timer is re-armed each time and one request goes out.
        click(card()->visitChoice()->segment(1));
        click(card()->visitChoice()->segment(2));
        click(card()->minVisitsBox());
        click(card()->birthdayChoice()->segment(1));
        click(card()->birthdayChoice()->segment(0));
        QCOMPARE(view->previewTimer()->interval(), BroadcastEditorView::kPreviewDelayMs);
        // Still only the request from opening: five changes have sent nothing by themselves.
        QCOMPARE(cloud->count(kPreview), 1);
        fire(view->previewTimer());
        QTRY_COMPARE(cloud->count(kPreview), 2);
        // The request carries the state after the last change. "Before" has replaced "within", and
        // the birthday rule that was set and cleared again leaves no trace.
        QCOMPARE(sentSegment(1), uR"({"last_visit_before_days":60,"min_visits":2})"_s);
        QTRY_COMPARE(view->audienceCount(), std::optional<qint64>(7));

        // An older reply that arrives after a newer request went out changes nothing.
        cloud->script(kPreview, FakeReply::ok({{"count", 100}, {"sample", Json::array()}}).heldUntil(u"older"_s));
        // Scripted replies are used in order, so request 3 gets 100 and request 4 gets 3. Both
        // differ from the 7 on show, so taking the wrong one would be seen.
        cloud->script(kPreview, FakeReply::ok({{"count", 3}, {"sample", Json::array()}}).heldUntil(u"newer"_s));
        click(card()->includeBlockedSwitch());
        fire(view->previewTimer());
        QTRY_COMPARE(cloud->count(kPreview), 3);
        click(card()->includeBlockedSwitch());
        fire(view->previewTimer());
        QTRY_COMPARE(cloud->count(kPreview), 4);
        // The view counts as loading as long as its newest request has no answer.
        QVERIFY(view->previewLoading());
        QVERIFY(view->previewCard()->spinner()->isVisible());
        int answered = 0;
        // Ties the connection to this scope: the guard is destroyed before the counter that the
        // lambda refers to.
        QObject guard;
        connect(&nam, &QNetworkAccessManager::finished, &guard, [&answered] { ++answered; });
        cloud->release(u"older"_s);
        QTRY_COMPARE(answered, 1); // the older reply is in
        // Lets any work queued by the reply run first, since otherwise an unchanged count would
        // prove little.
        QCoreApplication::processEvents();
        QCOMPARE(view->audienceCount(), std::optional<qint64>(7));
        // The older reply must not end the loading state either, as the newer request is still
        // open.
        QVERIFY(view->previewLoading());
        cloud->release(u"newer"_s);
        QTRY_COMPARE(view->audienceCount(), std::optional<qint64>(3));
        QVERIFY(!view->previewLoading());
        QVERIFY(!view->previewCard()->spinner()->isVisible());
    }

    void aFailedCountKeepsTheLastOneWithTheError()
    {
        broadcasts->defaultCount = 12;
        openCounted();
        // Scripted for one request only, so the count after it is answered normally again.
        cloud->script(kPreview, FakeReply::error(403, u"forbidden"_s, u"不行"_s));
        click(card()->includeBlockedSwitch());
        fire(view->previewTimer());
        QTRY_VERIFY(view->previewError().has_value());
        // The text is the application's own wording for a 403, not the message the server sent
        // along.
        QCOMPARE(*view->previewError(), u"你的帳號沒有這個權限"_s);
        Callout *error = view->previewCard()->errorCallout();
        QVERIFY(error->isVisible());
        // The callout's text is looked for among its child labels, and the whole sentence with its
        // lead-in has to match.
        bool said = false;
        for (KitText *t : error->findChildren<KitText *>())
            said = said || t->text() == u"無法計算人數：你的帳號沒有這個權限"_s;
        QVERIFY(said);
        // The 12 from the first count stays on show beside the error.
        QCOMPARE(view->previewCard()->countText()->text(), u"12"_s);

        // Switching back makes a second change and so a new count, whose success clears the error
        // and hides the callout.
        click(card()->includeBlockedSwitch());
        fire(view->previewTimer());
        QTRY_VERIFY(!view->previewError());
        QVERIFY(!error->isVisible());
    }

    // Of 25 picked customers only the first 20 are looked up, in the order of the segment, and the
    // others keep their number as label.
    void storedPickedCustomersGetTheirNamesOneAfterAnother()
    {
        Json ids = Json::array();
        for (qint64 id = 1; id <= 25; ++id) {
            register_->addCustomer(lineCustomer(id, QStringLiteral("顧客%1").arg(id).toUtf8().constData()));
            ids.push_back(id);
        }
        cloud->script(u"GET /v1/customers/3"_s, FakeReply::error(500, u"boom"_s));
        open(stored({{"title", "指定"}, {"segment", {{"customer_ids", ids}}}, {"messages", Json::array({{{"type", "text"}, {"text", "嗨"}}})}}));
        // Twenty requests less the failed one for customer 3 leave 19 names, so one failure does
        // not stop those after it.
        QTRY_COMPARE(view->customerNames().size(), 19);
        QStringList asked;
        // Only single-customer requests are gathered; cutting the 14 characters of the path prefix
        // leaves the id.
        for (const RecordedRequest &r : cloud->requests())
            if (r.method == "GET" && r.path.startsWith(u"/v1/customers/"_s))
                asked << r.path.mid(14);
        QStringList first20;
        for (int id = 1; id <= 20; ++id)
            first20 << QString::number(id);
        // Comparing the whole list checks the order, the limit of 20 and that no id was asked for
        // twice.
        QCOMPARE(asked, first20);
        QStringList labels;
        for (AudiencePersonChip *chip : card()->customerChips())
            labels << chip->label();
        QCOMPARE(labels.size(), 25);
        QCOMPARE(labels[0], u"顧客1"_s);
        QCOMPARE(labels[2], u"#3"_s); // its name could not be read
        QCOMPARE(labels[19], u"顧客20"_s);
        QCOMPARE(labels.mid(20), (QStringList{u"#21"_s, u"#22"_s, u"#23"_s, u"#24"_s, u"#25"_s}));

        // Deleting a chip takes the id out of the audience.
        click(card()->customerChips()[1]->removeButton());
        // The chip at index 1 belongs to customer 2, so 24 of the 25 ids remain.
        QCOMPARE(view->segment().customerIds.size(), 24);
        QVERIFY(!view->segment().customerIds.contains(2));
    }

    void tagRowsReplaceTheirList()
    {
        open(stored({{"segment", {{"tags_any", {"VIP", "常客"}}, {"exclude_tags", {"員工"}}}}, {"messages", Json::array({{{"type", "text"}, {"text", "嗨"}}})}}));
        QCOMPARE(card()->tagRow(0)->editor()->tags(), (QStringList{u"VIP"_s, u"常客"_s}));
        click(card()->tagRow(0)->editor()->removeButton(u"VIP"_s));
        QCOMPARE(view->segment().tagsAny, QStringList{u"常客"_s});
        click(card()->tagRow(2)->editor()->removeButton(u"員工"_s));
        // With its last tag gone the list leaves the segment altogether and is not sent as an
        // empty array.
        QCOMPARE(segmentText(), uR"({"tags_any":["常客"]})"_s);
    }

    void aStoredMonthOutsideTheYearIsKept()
    {
        open(stored({{"segment", {{"birthday_month", 13}}}, {"messages", Json::array({{{"type", "text"}, {"text", "嗨"}}})}}));
        // A month of 13 still selects the "particular month" option, but the drop-down has no
        // entry for it and stays at -1.
        QCOMPARE(card()->birthdayChoice()->currentIndex(), 2);
        QCOMPARE(card()->monthChoice()->currentIndex(), -1);
        // An unrelated change rebuilds the segment, which must carry the 13 along and not replace
        // it with what the drop-down shows.
        click(card()->includeBlockedSwitch());
        QCOMPARE(segmentText(), uR"({"birthday_month":13,"include_blocked":true})"_s);
    }

    void aSentBroadcastShowsItsAudienceAndTakesNoInput()
    {
        open(stored({{"segment", {{"min_visits", 3}, {"last_visit_within_days", 90}}},
                     {"messages", Json::array({{{"type", "text"}, {"text", "嗨"}}})},
                     {"status", "sent"},
                     {"recipients", 10}}));
        // A sent broadcast is still counted once on opening.
        QTRY_COMPARE(cloud->count(kPreview), 1);
        const QString before = segmentText();
        QVERIFY(card()->minVisitsBox()->isChecked());
        QVERIFY(card()->minVisitsField()->field()->isEnabled()); // shown as stored, not greyed
        // These clicks go straight to QTest and are meant to have no effect, so the segment is
        // compared with its copy from before.
        QTest::mouseClick(card()->visitChoice()->segment(3), Qt::LeftButton);
        QTest::mouseClick(card()->minVisitsBox(), Qt::LeftButton);
        QTest::mouseClick(card()->addCustomerChip(), Qt::LeftButton);
        QCOMPARE(segmentText(), before);
        // No change means no timer, and the chip for adding a customer must not open the dialog
        // either.
        QVERIFY(!view->previewTimer()->isActive());
        QVERIFY(!view->customerPicker());
    }

    void thePickerListsLineCustomersNotPickedYet()
    {
        register_->addCustomer(lineCustomer(1, "王小美", "0912345678", 3));
        register_->addCustomer({{"id", 2}, {"name", "沒綁 LINE"}, {"visit_count", 9}});
        register_->addCustomer(lineCustomer(3, "已選的"));
        register_->addCustomer(lineCustomer(4, "陳先生"));
        open(stored({{"segment", {{"customer_ids", {3}}}}, {"messages", Json::array({{{"type", "text"}, {"text", "嗨"}}})}}));
        // The reply holds all four customers, so it is the picker that leaves out number 2 without
        // a LINE id and number 3 already picked.
        cloud->script(kSearch, FakeReply::ok({{"items", register_->customers()}}).heldUntil(u"first"_s));
        BroadcastCustomerPickerDialog *picker = openPicker();
        QVERIFY(picker);
        QTRY_COMPARE(cloud->count(kSearch), 1);
        // While the first search waits the list shows, not the no-match text.
        QVERIFY(picker->searching());
        QVERIFY(!picker->showsNoMatch());
        QVERIFY(picker->progressBar()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), picker->searchField());
        const RecordedRequest first = cloud->requestsFor(kSearch).first();
        // The first search has no text or tag and asks for the first 20 customers by last visit.
        QCOMPARE(first.queryValue(u"q"_s), QString());
        QCOMPARE(first.queryValue(u"tag"_s), QString());
        QCOMPARE(first.queryValue(u"sort"_s), u"last_visit"_s);
        QCOMPARE(first.queryValue(u"limit"_s), u"20"_s);
        QCOMPARE(first.queryValue(u"offset"_s), u"0"_s);
        cloud->release(u"first"_s);
        QTRY_VERIFY(!picker->searching());
        QCOMPARE(rowTitles(picker), (QStringList{u"王小美"_s, u"陳先生"_s}));
        QVERIFY(checkLayout(picker, u"customer-picker"_s));
        // An empty phone number drops out together with its separator, while a visit count of 0 is
        // still written.
        QCOMPARE(BroadcastCustomerPickerDialog::rowSubtitle(picker->results()[0]), u"0912345678 · 到店 3 次"_s);
        QCOMPARE(BroadcastCustomerPickerDialog::rowSubtitle(picker->results()[1]), u"到店 0 次"_s);

        // A click on a row adds that customer.
        click(picker->rows()[1]);
        // The new id goes behind the stored one, giving 3 and then 4.
        QTRY_COMPARE(view->segment().customerIds, (QList<qint64>{3, 4}));
        QTRY_COMPARE(card()->customerChips().size(), 2);
        QCOMPARE(card()->customerChips()[1]->label(), u"陳先生"_s);
        // Picking a customer arms the count timer just as the other controls do.
        QVERIFY(view->previewTimer()->isActive());
    }

    void theSearchFieldTakesTheArrowsAndEnter()
    {
        register_->addCustomer(lineCustomer(1, "王小美"));
        register_->addCustomer(lineCustomer(2, "陳先生"));
        register_->addCustomer(lineCustomer(3, "林小姐"));
        openCounted();
        BroadcastCustomerPickerDialog *picker = openPicker();
        QVERIFY(picker);
        QTRY_VERIFY(!picker->searching());
        QTRY_COMPARE(QApplication::focusWidget(), picker->searchField());
        QCOMPARE(picker->rows().size(), 3);
        // Enter before any row was moved to picks nobody and keeps the dialog open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(view->customerPicker());
        // Row -1 means that no row has been moved to, which is the state in which Enter does
        // nothing.
        QCOMPARE(picker->currentRow(), -1);

        // ↓ goes to the first row and stops at the last; ↑ goes back; the typing goes on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(picker->currentRow(), 0);
        QVERIFY(picker->rows()[0]->isSelected());
        // Four more presses from row 0 would reach row 4, but with three rows the selection stops
        // at 2 and does not wrap round.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(picker->currentRow(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(picker->currentRow(), 1);
        QVERIFY(picker->rows()[1]->isSelected());
        QVERIFY(!picker->rows()[2]->isSelected());
        // Only the selection moves. Focus stays in the search field, so the keys sent to the
        // focused widget keep arriving there.
        QCOMPARE(QApplication::focusWidget(), picker->searchField());

        // Enter picks the row moved to.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!view->customerPicker());
        // Row 1 holds customer 2, and picking it has also closed the dialog.
        QTRY_COMPARE(view->segment().customerIds, QList<qint64>{2});
    }

    void typingSearchesOnceAfterAPause()
    {
        register_->addCustomer(lineCustomer(1, "王小美"));
        openCounted();
        BroadcastCustomerPickerDialog *picker = openPicker();
        QVERIFY(picker);
        QTRY_VERIFY(!picker->searching());
        QCOMPARE(picker->debounce()->interval(), BroadcastCustomerPickerDialog::kDebounceMs);
        QTest::keyClicks(picker->searchField(), u"abc"_s);
        // The one search so far is the one made on opening; three typed letters have only armed
        // the pause timer.
        QCOMPARE(cloud->count(kSearch), 1);
        fire(picker->debounce());
        QTRY_COMPARE(cloud->count(kSearch), 2);
        QCOMPARE(cloud->requestsFor(kSearch).last().queryValue(u"q"_s), u"abc"_s);
        QTRY_VERIFY(picker->showsNoMatch());
        QVERIFY(picker->noMatchText()->isVisible());

        // Blanks around the text go; the text is form-encoded.
        picker->searchField()->setText(u" 王 "_s);
        fire(picker->debounce());
        QTRY_COMPARE(cloud->count(kSearch), 3);
        // The ampersand right after the encoded character shows that the text ends there, so the
        // blank behind it is gone too.
        QVERIFY(cloud->requestsFor(kSearch).last().rawQuery.startsWith("q=%E7%8E%8B&"));
        picker->searchField()->setText(u"+886"_s);
        fire(picker->debounce());
        QTRY_COMPARE(cloud->count(kSearch), 4);
        // A bare plus sign in a form-encoded query would be read as a blank, so it has to go out
        // as %2B.
        QVERIFY(cloud->requestsFor(kSearch).last().rawQuery.startsWith("q=%2B886&"));

        // A slower older search that answers last is dropped; a failure keeps the list.
        cloud->script(kSearch, FakeReply::ok({{"items", Json::array({lineCustomer(9, "舊的結果")})}}).heldUntil(u"old"_s));
        picker->searchField()->setText(u"舊"_s);
        fire(picker->debounce());
        QTRY_COMPARE(cloud->count(kSearch), 5);
        picker->searchField()->setText(u"王"_s);
        fire(picker->debounce());
        QTRY_COMPARE(cloud->count(kSearch), 6);
        // Search 6 is answered while search 5 is still held back, so the later text has its
        // results first.
        QTRY_VERIFY(!picker->searching());
        QCOMPARE(rowTitles(picker), QStringList{u"王小美"_s});
        cloud->release(u"old"_s);
        cloud->script(kSearch, FakeReply::error(500, u"boom"_s));
        picker->searchField()->setText(u"王小"_s);
        fire(picker->debounce());
        QTRY_COMPARE(cloud->count(kSearch), 7);
        QTRY_VERIFY(!picker->searching());
        // Neither the released result of search 5 nor the failed search 7 has replaced the row
        // from search 6.
        QCOMPARE(rowTitles(picker), QStringList{u"王小美"_s});

        // "取消" adds nobody.
        click(picker->cancelButton());
        QTRY_VERIFY(!view->customerPicker());
        QVERIFY(view->segment().customerIds.isEmpty());
        // Cancelling changes nothing in the segment, so no new count is due.
        QVERIFY(!view->previewTimer()->isActive());
    }

    void closingWhileRequestsWaitDeliversNothing()
    {
        register_->addCustomer(lineCustomer(1, "王小美"));
        cloud->script(kPreview, FakeReply::ok({{"count", 5}, {"sample", Json::array()}}).heldUntil(u"count"_s));
        cloud->script(kSearch, FakeReply::ok({{"items", register_->customers()}}).heldUntil(u"search"_s));
        open();
        QTRY_COMPARE(cloud->count(kPreview), 1);
        QPointer<BroadcastCustomerPickerDialog> picker = openPicker();
        QVERIFY(picker);
        QTRY_COMPARE(cloud->count(kSearch), 1);
        int answered = 0;
        QObject guard;
        // Connected before the window goes, so that a request ending while the window is being
        // destroyed is counted too.
        connect(&nam, &QNetworkAccessManager::finished, &guard, [&answered] { ++answered; });
        // Takes the view and the open dialog with it while both requests wait; the API objects
        // live on until cleanup.
        window.reset();
        QVERIFY(!view);
        QVERIFY(!picker);
        cloud->release(u"count"_s);
        cloud->release(u"search"_s);
        QTRY_COMPARE(answered, 2);
        // A callback still aimed at the deleted view or dialog would run here at the latest.
        QCoreApplication::processEvents();
    }

    void rowsStandBesideTheirLabelsFrom560Wide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        QTest::newRow("wide window") << 1200 << true;
        QTest::newRow("narrow window") << 520 << false;
    }
    void rowsStandBesideTheirLabelsFrom560Wide()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        broadcasts->serveServices(Json::array({{{"id", 1}, {"name", "手沖咖啡體驗"}}, {{"id", 2}, {"name", "拉花課程"}}}));
        register_->addCustomer(lineCustomer(8, "王小美"));
        // Customer 99 is not in the register, so only one of the two picked customers gets a name.
        // The mix of rules gives several rows something to lay out.
        open(stored({{"segment", {{"customer_ids", {8, 99}}, {"tags_any", {"VIP"}}, {"last_visit_before_days", 30}}},
                     {"messages", Json::array({{{"type", "text"}, {"text", "嗨"}}})}}),
             std::nullopt, width);
        QTRY_COMPARE(card()->serviceChips().size(), 2);
        QTRY_COMPARE(view->customerNames().size(), 1);
        // Gives the vertical centre of a widget in the coordinates of the row, so label and
        // control can be compared although their parents may differ.
        const auto middle = [](QWidget *w, QWidget *in) { return w->mapTo(in, w->rect().center()).y(); };
        for (AudienceRow *row : card()->rows()) {
            QCOMPARE(row->sideBySide(), beside);
            // What decides is the width of the row itself, not that of the window, which is wider
            // by the margins around it.
            QCOMPARE(row->width() >= AudienceRow::kSideBySideFrom, beside);
            if (beside)
                QCOMPARE(row->labelColumn()->width(), AudienceRow::kLabelWidth);
        }
        if (beside) {
            // Beside a one-line control (到店紀錄, 到店次數, 生日) the label stands on its centre line.
            for (int i : {1, 2, 3}) {
                AudienceRow *row = card()->rows().at(i);
                // The positions are checked again for a while as the layout settles, and up to 3
                // pixels of difference are allowed.
                QTRY_VERIFY2(qAbs(middle(row->title(), row) - middle(row->control(), row)) <= 3,
                             qPrintable(u"row %1: label at %2, control at %3"_s.arg(i)
                                            .arg(middle(row->title(), row))
                                            .arg(middle(row->control(), row))));
            }
        }
        QVERIFY(checkLayout(window.get(), u"audience-"_s + QString::number(width)));
    }

    void quotaHintFollowsTheCount_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("hinted");
        QTest::newRow("limited") << u"limited"_s << true;
        QTest::newRow("no limit") << u"none"_s << false;
    }
    void quotaHintFollowsTheCount()
    {
        QFETCH(QString, type);
        QFETCH(bool, hinted);
        broadcasts->defaultCount = 40;
        // 500 less 480 leaves 20, fewer than the 40 people counted. The same numbers are used with
        // the type "none", so only the type can decide about the hint.
        open(std::nullopt, MessageQuota{type, 500, 480, 20, u"2026-03"_s});
        QVERIFY(!view->previewCard()->quotaHint()); // no count yet
        QTRY_COMPARE(view->audienceCount(), std::optional<qint64>(40));
        // The hint is a null pointer when there is none, so its presence is compared with what the
        // row expects.
        QCOMPARE(view->previewCard()->quotaHint() != nullptr, hinted);
    }
};

QTEST_MAIN(TestBroadcastAudience)
#include "tst_broadcast_audience.moc"
