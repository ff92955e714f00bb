// The service's live preview of start times against the availability fake over HTTP, driven by
// clicks: the day (with the injected clock standing just after midnight in Taipei, still the day
// before in UTC), the date picker, the people stepper and the resource menu, answers that
// overtake each other, failures with a retry; and the gap bar's parts and shares.
#include "booking_view_fixture.h"
#include "fake_availability.h"
#include "layout_check.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widget_probe.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/catalogue/booking_service_preview.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Drives the preview with mouse and keys and judges it from two sides: the availability queries
// the fake cloud recorded, and the chips, texts and buttons on show. Each test gets a fresh cloud
// from init, and the preview tests then call signIn and openPreview in that order. The preview
// starts loading once it is opened, so scripted replies and reply counters must be in place before
// openPreview. The gap bar test needs no service and feeds plain minutes to the bar.
class TestBookingServicePreview : public QObject, BookingViewFixture {
    Q_OBJECT

    FakeAvailability *free = nullptr;
    // Qt Test runs its test functions on one object, so signIn sets these ids anew for each test
    // that uses them.
    qint64 mei = 0;
    qint64 de = 0;

    // Signs in with the clock at 01:00 on Friday 2026-06-19 in Taipei (17:00 the day before in
    // UTC) and adds a service; answers its id.
    qint64 signIn(Json service)
    {
        // Bound to the cloud of the current test, which init has just started, so it is made again
        // at each sign-in. Tests fill its slotsByDate afterwards.
        free = new FakeAvailability(*cloud);
        clock.set(QDateTime(QDate(2026, 6, 18), QTime(17, 0), Qt::UTC));
        signInToShop(shopWorkspace());
        mei = fake->addResource({{"name", "小美"}, {"type", "staff"}});
        de = fake->addResource({{"name", "阿德"}, {"type", "staff"}});
        // The value passed under resource_ids is a placeholder: the key's presence is what counts.
        // Callers write {} because the ids of the two resources do not exist until the lines above
        // have run.
        if (service.contains("resource_ids"))
            service["resource_ids"] = Json::array({mei, de});
        const qint64 id = fake->addService(service);
        // openPreview dereferences serviceById without a check, so the store must have the new
        // service before signIn returns.
        await(data->loadMeta());
        // Drops the requests of signing in and loading, so that later counts and lastQuery start
        // from the preview's own traffic.
        cloud->clearRequests();
        return id;
    }

    // Needs an id that signIn has returned. The preview gets the fixture's clock, so its "today"
    // follows the test's time and not the machine's. The stretch takes the spare height of the
    // window.
    ServicePreview *openPreview(qint64 serviceId, int width = 900)
    {
        QWidget *w = openWindow(width, 500);
        auto *column = new QVBoxLayout(w);
        column->setContentsMargins(24, 24, 24, 24);
        auto *preview = new ServicePreview(data.get(), *data->serviceById(serviceId), &clock, w);
        column->addWidget(preview);
        column->addStretch(1);
        return preview;
    }

    // Counts the availability replies the console has received from now on.
    std::shared_ptr<int> countAvailabilityReplies()
    {
        // The lambda holds its own reference, since the connection lasts beyond the test function
        // that asked for the count.
        auto count = std::make_shared<int>(0);
        // This counts replies that have reached the client, while cloud->count tells of requests
        // that have reached the server. The tests on late answers need both.
        connect(&nam, &QNetworkAccessManager::finished, this, [count](QNetworkReply *reply) {
            if (reply->url().path() == u"/v1/availability"_s)
                ++*count;
        });
        return count;
    }

    // There must be a recorded request already, as last() on an empty list is not allowed. Tests
    // wait for the load first or call this after an earlier one.
    RecordedRequest lastQuery() const { return cloud->requestsFor(u"GET /v1/availability"_s).last(); }

private Q_SLOTS:
    void init() { QVERIFY(startBookingCloud()); }
    void cleanup() { endViewFixture(); }

    void controlsAndSlots()
    {
        const qint64 id = signIn({{"name", "剪髮"}, {"max_quantity", 3}, {"resource_mode", "choose"}, {"resource_ids", {}}});
        // Slots are given for the 20th alone, so the first load, for the 19th, comes back empty.
        // The id 99 belongs to no resource that was added.
        free->slotsByDate[u"2026-06-20"_s] = Json::array(
            {FakeAvailability::slot(u"10:00"_s, {mei, 99}, 1), FakeAvailability::slot(u"11:30"_s, {}, 4)});
        ServicePreview *preview = openPreview(id);

        // Today in Taipei, although the machine's UTC date is still the 18th.
        QTRY_VERIFY(!preview->loading());
        RecordedRequest q = lastQuery();
        QCOMPARE(q.queryValue(u"date"_s), u"2026-06-19"_s);
        QCOMPARE(q.queryValue(u"service_id"_s), QString::number(id));
        // An empty resource (any) is left out of the query by the client, as every empty value.
        QCOMPARE(q.queryValue(u"resource_id"_s), QString());
        QCOMPARE(q.queryValue(u"quantity"_s), u"1"_s);
        // hasQuery tells a missing key from an empty value. The comparison with QString() above
        // cannot, because null and empty strings compare equal.
        QVERIFY(!q.hasQuery(u"variant_id"_s));
        QVERIFY(!q.hasQuery(u"addon_ids"_s));
        QCOMPARE(preview->emptyText(), u"6/19（五） 沒有可預約的時段（可能未開放、已額滿、店休，或未達最短提前時間）。"_s);
        QVERIFY(!preview->previousButton()->isEnabled());
        QCOMPARE(preview->dateButton()->text(), u"2026/06/19（五）・今天"_s);
        QVERIFY(checkLayout(window.get(), u"preview-empty"_s));

        // The next day: its slots, the count in the error colour where one place is left.
        QTest::mouseClick(preview->nextButton(), Qt::LeftButton);
        // Checked without waiting: the day and its buttons change with the click, whereas the
        // chips below have to wait for the answer.
        QVERIFY(preview->previousButton()->isEnabled());
        QCOMPARE(preview->dateButton()->text(), u"2026/06/20（六）・明天"_s);
        QTRY_COMPARE(preview->chips().size(), 2);
        QCOMPARE(lastQuery().queryValue(u"date"_s), u"2026-06-20"_s);
        QCOMPARE(preview->countText(), u"共 2 個開始時間"_s);
        // A chip's object name is "slot-" followed by its start time, which lets it be found
        // whatever its position.
        PreviewSlotChip *few = preview->findChild<PreviewSlotChip *>(u"slot-10:00"_s);
        PreviewSlotChip *many = preview->findChild<PreviewSlotChip *>(u"slot-11:30"_s);
        QCOMPARE(few->remainingLabel()->text(), u"  剩 1"_s);
        QCOMPARE(few->remainingLabel()->currentColor(), currentScheme().error);
        QCOMPARE(many->remainingLabel()->currentColor(), currentScheme().onSurfaceVariant);
        // The tool tip names the free resources and falls back to "#" and the id for one the store
        // does not know, here 99. A slot without resources shows its remaining places instead, as
        // the next check has it.
        QCOMPARE(few->toolTip(), plainToolTip(u"有空：小美、#99"_s));
        QCOMPARE(many->toolTip(), plainToolTip(u"剩 4 位"_s));
        QVERIFY(checkLayout(window.get(), u"preview-slots"_s));

        // The people stepper runs 1 to max_quantity.
        BookingIntStepper *stepper = preview->quantityStepper();
        QVERIFY(stepper);
        QVERIFY(!stepper->minusButton()->isEnabled());
        QTest::mouseClick(stepper->plusButton(), Qt::LeftButton);
        QTRY_COMPARE(lastQuery().queryValue(u"quantity"_s), u"2"_s);
        QTRY_COMPARE(preview->countText(), u"共 2 個開始時間（以 2 位計算）"_s);
        // The stepper is asked for again instead of using the pointer from above, so the test does
        // not rely on the same widget surviving a reload.
        QTest::mouseClick(preview->quantityStepper()->plusButton(), Qt::LeftButton);
        QTRY_COMPARE(preview->quantityStepper()->valueText(), u"3 位"_s);
        // Two clicks from 1 reach 3, the service's max_quantity, where the plus button goes off.
        QVERIFY(!preview->quantityStepper()->plusButton()->isEnabled());

        // The resource menu: any, then each of the service's resources.
        QComboBox *box = preview->resourceBox();
        QVERIFY(box);
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->itemText(0), u"全部（不指定）"_s);
        QCOMPARE(box->itemText(1), u"小美"_s);
        box->setFocus();
        // Moves from row 0, the "any" entry, to row 1, which is 小美. The change alone must start a
        // new load with her id.
        QTest::keyClick(box, Qt::Key_Down);
        QTRY_COMPARE(lastQuery().queryValue(u"resource_id"_s), QString::number(mei));
        QCOMPARE(preview->resource(), std::optional<qint64>(mei));
        QCOMPARE(preview->resourceBox()->currentText(), u"小美"_s);

        // Back to today: "前一天" is off again.
        QTest::mouseClick(preview->previousButton(), Qt::LeftButton);
        QTRY_VERIFY(!preview->loading());
        QVERIFY(!preview->previousButton()->isEnabled());
        QCOMPARE(lastQuery().queryValue(u"date"_s), u"2026-06-19"_s);

        // A rebuild with the same service keeps what shows; another id loads again.
        const int generation = preview->generation();
        preview->setService(*data->serviceById(id));
        QCOMPARE(preview->generation(), generation);
        Service other = *data->serviceById(id);
        // No service was added under this id, but the counter is all that is compared, so the
        // answer to this load does not matter.
        other.id = id + 100;
        preview->setService(other);
        QCOMPARE(preview->generation(), generation + 1);
    }

    void withoutQuantityOrResources()
    {
        // signIn still gives this service both resources. The missing resource menu therefore
        // comes from resource_mode "none", not from an empty list, and the missing stepper from a
        // maximum of one.
        const qint64 id = signIn({{"name", "諮詢"}, {"max_quantity", 1}, {"resource_mode", "none"}, {"resource_ids", {}}});
        ServicePreview *preview = openPreview(id);
        QTRY_VERIFY(!preview->loading());
        QVERIFY(!preview->quantityStepper());
        QVERIFY(!preview->resourceBox());
        QTest::mouseClick(preview->nextButton(), Qt::LeftButton);
        // One request from opening and one from the click. Quantity 1 is sent in both, even though
        // there is no stepper to set it.
        QTRY_COMPARE(cloud->count(u"GET /v1/availability"_s), 2);
        for (const RecordedRequest &r : cloud->requestsFor(u"GET /v1/availability"_s)) {
            QCOMPARE(r.queryValue(u"resource_id"_s), QString());
            QCOMPARE(r.queryValue(u"quantity"_s), u"1"_s);
        }
        QVERIFY(checkLayout(window.get(), u"preview-plain"_s));
    }

    void answersOvertaking()
    {
        const qint64 id = signIn({{"name", "剪髮"}, {"max_quantity", 1}, {"resource_mode", "choose"}, {"resource_ids", {}}});
        free->slotsByDate[u"2026-06-19"_s] = Json::array({FakeAvailability::slot(u"15:00"_s, {de}, 2)});
        // The first load (any resource) answers late with a slot of its own.
        cloud->script(u"GET /v1/availability"_s,
                      FakeReply::ok({{"slots", Json::array({FakeAvailability::slot(u"09:00"_s, {mei}, 1)})}}).heldUntil(u"old"_s));
        const auto answers = countAvailabilityReplies();
        ServicePreview *preview = openPreview(id);
        // The first request must reach the cloud before the keys are pressed. Otherwise a later
        // request could take the scripted reply that is held back, and the order of answers would
        // not be the one under test.
        QTRY_COMPARE(cloud->count(u"GET /v1/availability"_s), 1);
        preview->resourceBox()->setFocus();
        QTest::keyClick(preview->resourceBox(), Qt::Key_Down);
        // The two key presses go from "any" to 小美 and on to 阿德, so three loads are started in all.
        QTest::keyClick(preview->resourceBox(), Qt::Key_Down);
        QTRY_COMPARE(preview->chips().size(), 1);
        QCOMPARE(preview->resource(), std::optional<qint64>(de));
        // Requests on separate connections may be recorded in either order.
        QStringList asked;
        for (const RecordedRequest &r : cloud->requestsFor(u"GET /v1/availability"_s))
            asked << r.queryValue(u"resource_id"_s);
        QStringList expected{QString(), QString::number(mei), QString::number(de)};
        asked.sort();
        expected.sort();
        QCOMPARE(asked, expected);
        QCOMPARE(preview->chips().first()->timeLabel()->text(), u"15:00"_s);
        // Both newer answers are in while the first is still held, so the release below is sure to
        // make the old one the last.
        QTRY_COMPARE(*answers, 2);

        // The older answer arrives last and is dropped.
        cloud->release(u"old"_s);
        QTRY_COMPARE(*answers, 3);
        // Gives the preview a turn of the event loop after the reply has finished, so an old
        // answer taken by mistake would show up in the checks below.
        QTest::qWait(0);
        QCOMPARE(preview->chips().size(), 1);
        // The time decides here, not the number of chips: the old answer also had a single slot,
        // but at 09:00.
        QCOMPARE(preview->chips().first()->timeLabel()->text(), u"15:00"_s);
        QVERIFY(!preview->loading());
    }

    void failureAndRetry()
    {
        const qint64 id = signIn({{"name", "剪髮"}, {"max_quantity", 1}, {"resource_mode", "none"}, {"resource_ids", {}}});
        free->slotsByDate[u"2026-06-19"_s] = Json::array({FakeAvailability::slot(u"15:00"_s)});
        // The scripted error serves one request, the first load. The retry then gets the regular
        // answer with the 15:00 slot.
        cloud->script(u"GET /v1/availability"_s, FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s));
        ServicePreview *preview = openPreview(id);
        QTRY_COMPARE(preview->errorText(), u"資料庫忙碌"_s);
        QVERIFY(preview->retryButton());
        QVERIFY(checkLayout(window.get(), u"preview-error"_s));
        QTest::mouseClick(preview->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(preview->chips().size(), 1);
        QCOMPARE(preview->errorText(), QString());

        // A service that was never saved cannot be previewed.
        Service unsaved = *data->serviceById(id);
        unsaved.id.reset();
        preview->setService(unsaved);
        QTRY_VERIFY(!preview->errorText().isEmpty());
        // Still the failed load and its retry. Without an id the preview reports an error on its
        // own and sends nothing.
        QCOMPARE(cloud->count(u"GET /v1/availability"_s), 2);
    }

    void endsWhileLoading()
    {
        const qint64 id = signIn({{"name", "剪髮"}, {"max_quantity", 1}, {"resource_mode", "none"}, {"resource_ids", {}}});
        cloud->script(u"GET /v1/availability"_s, FakeReply::ok({{"slots", Json::array()}}).heldUntil(u"late"_s));
        const auto answers = countAvailabilityReplies();
        // A QPointer, because the preview is deleted by hand below and a plain pointer would be
        // left dangling.
        QPointer<ServicePreview> preview = openPreview(id);
        // Makes sure the request is under way when the preview goes; deleting it earlier would not
        // test an answer that comes too late.
        QTRY_COMPARE(cloud->count(u"GET /v1/availability"_s), 1);
        delete preview.data();
        cloud->release(u"late"_s);
        QTRY_COMPARE(*answers, 1);
        // Lets work queued by the late reply run. A handler that still used the deleted preview
        // would do so here.
        QTest::qWait(0);
        QVERIFY(!preview);
    }

    void datePicker()
    {
        const qint64 id = signIn({{"name", "剪髮"}, {"max_quantity", 1}, {"resource_mode", "none"}, {"resource_ids", {}}});
        ServicePreview *preview = openPreview(id);
        QTRY_VERIFY(!preview->loading());

        QTest::mouseClick(preview->dateButton(), Qt::LeftButton);
        // The click has returned with the dialog still open, so the picker does not block the
        // caller and the test can go on to use it.
        DatePickerDialog *picker = openedDialog<DatePickerDialog>();
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->minimumDate(), QDate(2026, 6, 19));
        // The range is one year from today in Taipei, both ends included.
        QCOMPARE(picker->calendar()->maximumDate(), QDate(2027, 6, 19));
        QCOMPARE(picker->today(), QDate(2026, 6, 19));
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2026, 6, 19));
        picker->choose(QDate(2026, 6, 25));
        QTRY_COMPARE(lastQuery().queryValue(u"date"_s), u"2026-06-25"_s);
        QCOMPARE(preview->date().date(), QDate(2026, 6, 25));

        // Beyond the picker's year the day stays reachable by "後一天", and the picker opens on
        // its last day; cancelling changes nothing.
        preview->setDate(QDateTime(QDate(2027, 6, 19), QTime(0, 0), Qt::UTC));
        // Steps from the picker's last day, 19 June 2027, to the 20th: the button is not bound by
        // the picker's maximum.
        QTest::mouseClick(preview->nextButton(), Qt::LeftButton);
        QCOMPARE(preview->date().date(), QDate(2027, 6, 20));
        QTest::mouseClick(preview->dateButton(), Qt::LeftButton);
        picker = openedDialog<DatePickerDialog>();
        QVERIFY(picker);
        QCOMPARE(picker->calendar()->selectedDate(), QDate(2027, 6, 19));
        picker->reject();
        QTest::qWait(0);
        // Still the 20th, although the picker had the 19th selected. The day pulled back into
        // range is just a starting point until it is chosen.
        QCOMPARE(preview->date().date(), QDate(2027, 6, 20));
    }

    void gapBar_data()
    {
        QTest::addColumn<QList<qint64>>("minutes");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<int>>("shares");
        // The minutes are before, service and after. A share is the rounded percentage of the
        // total: 15 of 45 gives 33 and 30 of 45 gives 67. A buffer of zero yields no part.
        QTest::newRow("before and service") << QList<qint64>{15, 30, 0} << QStringList{u"前 15 分"_s, u"服務 30 分鐘"_s}
                                            << QList<int>{33, 67};
        QTest::newRow("service alone") << QList<qint64>{0, 45, 0} << QStringList{u"服務 45 分鐘"_s} << QList<int>{100};
        QTest::newRow("three parts") << QList<qint64>{10, 60, 5}
                                     << QStringList{u"前 10 分"_s, u"服務 1 小時"_s, u"後 5 分"_s} << QList<int>{13, 80, 7};
        // One minute of 601 would round to 0, so the share is raised to 1 to keep the part
        // visible. The service still rounds to 100, which brings the sum to 101.
        QTest::newRow("tiny buffer") << QList<qint64>{1, 600, 0} << QStringList{u"前 1 分"_s, u"服務 10 小時"_s}
                                     << QList<int>{1, 100};
        // With a total of zero there is no percentage to work out. The service part stays, with a
        // share of 1.
        QTest::newRow("nothing") << QList<qint64>{0, 0, 0} << QStringList{u"服務 0 分鐘"_s} << QList<int>{1};
    }

    void gapBar()
    {
        // The types must match those given to addColumn, as QFETCH looks the value up by name and
        // type.
        QFETCH(QList<qint64>, minutes);
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, shares);
        const auto parts = ServiceGapBar::partsFor(minutes.at(0), minutes.at(1), minutes.at(2));
        QStringList gotLabels;
        QList<int> gotShares;
        for (const auto &p : parts) {
            gotLabels << p.label;
            gotShares << p.share;
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotShares, shares);

        QWidget *w = openWindow(600, 120);
        auto *column = new QVBoxLayout(w);
        auto *bar = new ServiceGapBar(minutes.at(0), minutes.at(1), minutes.at(2), w);
        column->addWidget(bar);
        // The rectangles depend on the bar's real width, which is settled once the window is shown
        // and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QList<QRectF> rects = bar->partRects();
        QCOMPARE(rects.size(), labels.size());
        QCOMPARE(rects.first().left(), 0.0);
        // The parts must fill the bar to its right edge even where the shares add up to 101, so
        // they act as weights and not as strict percentages. Half a pixel is allowed for
        // fractional widths.
        QVERIFY(qAbs(rects.last().right() - bar->width()) < 0.5);
        QCOMPARE(bar->height(), ServiceGapBar::kHeight);
        QVERIFY(checkLayout(w, u"gap-bar"_s));
    }
};

QTEST_MAIN(TestBookingServicePreview)
#include "tst_booking_service_preview.moc"
