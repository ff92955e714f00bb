// The customer picker, the customer card and the create dialog's customer step, against the
// in-memory booking back end over HTTP.
#include "booking_view_fixture.h"
#include "shown_text.h"
#include "widgets/booking/booking_customer_picker.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The id is 7 for each customer built here, and whatever isn't set keeps CustomerLite's defaults.
// A test that needs a blocked customer or no-shows sets those on the returned copy.
CustomerLite customer(const QString &name, const QString &displayName, const QString &phone, qint64 visits)
{
    CustomerLite c;
    c.id = 7;
    c.name = name;
    c.displayName = displayName;
    c.phone = phone;
    c.visitCount = visits;
    return c;
}

// Keeps the model's order, so a comparison with a list checks both which customers were found and
// how they are sorted.
QStringList labelsOf(const CustomerResultModel *model)
{
    QStringList out;
    for (const CustomerLite &c : model->customers())
        out << c.label();
    return out;
}

} // namespace

class TestBookingCustomerPicker : public QObject, BookingViewFixture {
    Q_OBJECT

    int answered = 0;

    // Includes the request sent on opening, so a test counts 1 after opening the picker and 2
    // after its first typed search.
    QList<RecordedRequest> searches() const { return cloud->requestsFor(u"GET /v1/customers"_s); }

    CustomerPickerDialog *openPicker()
    {
        CustomerPickerDialog *dialog = showCustomerPicker(window.get(), data.get());
        // The tester is parented to the dialog and goes with it. Until then it checks the model at
        // each change and reports a broken index or signal as a failure of the running test.
        new QAbstractItemModelTester(dialog->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, dialog);
        return dialog;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Connected once for the whole run, so answered keeps growing from test to test. A test
        // has to compare it with a count taken before its own requests.
        connect(&nam, &QNetworkAccessManager::finished, this, [this] { ++answered; });
    }

    void init()
    {
        // On failure QVERIFY returns from init(), so neither the sign-in nor the window is
        // attempted without a back end.
        QVERIFY(startBookingCloud());
        signInToShop();
        openWindow(900, 700);
    }

    void cleanup()
    {
        endViewFixture();
    }

    void openingListsTheMostRecent()
    {
        // Added oldest first. The list is expected the other way round, 林先生 before 陳小姐, because
        // the opening request asks for the most recent.
        fake->addCustomer({{"name", "陳小姐"}, {"phone", "0912000111"}});
        fake->addCustomer({{"name", "林先生"}, {"phone", "0933000222"}});
        CustomerPickerDialog *dialog = openPicker();
        // Checked right after opening, before QTRY_VERIFY gives the event loop time to deliver the
        // first reply.
        QVERIFY(dialog->isBusy());
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(searches().size(), 1);
        const RecordedRequest first = searches().first();
        // Without search text the q parameter is left out altogether, not sent empty.
        QVERIFY(!first.hasQuery(u"q"_s));
        QCOMPARE(first.queryValue(u"limit"_s), u"20"_s);
        QCOMPARE(first.queryValue(u"sort"_s), u"recent"_s);
        QCOMPARE(labelsOf(dialog->model()), (QStringList{u"林先生"_s, u"陳小姐"_s}));
        QVERIFY(!dialog->isBusy());
    }

    void typingSearchesOnceAfterAPause()
    {
        fake->addCustomer({{"name", "王小美"}, {"phone", "+886 912 345 678"}});
        CustomerPickerDialog *dialog = openPicker();
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(dialog->debounce()->interval(), 300);
        QTest::keyClicks(dialog->searchField(), u"0912 "_s); // five quick keystrokes
        QVERIFY(dialog->debounce()->isActive());
        // Still just the opening request: while the timer is pending, no keystroke has sent a
        // search of its own.
        QCOMPARE(searches().size(), 1);
        // Runs the event loop until the 300 ms pause is over and the request has arrived. The
        // typed blank at the end is trimmed, so q is 0912.
        QTRY_COMPARE(searches().size(), 2);
        QCOMPARE(searches().last().queryValue(u"q"_s), u"0912"_s);
        dialog->searchField()->setText(u" +886 912 "_s);
        QTRY_COMPARE(searches().size(), 3);
        // Trimming touches the ends alone. The inner blanks and the leading plus have to come
        // through the URL unchanged for a phone number stored in this form to match.
        QCOMPARE(searches().last().queryValue(u"q"_s), u"+886 912"_s);
        QTRY_VERIFY(!dialog->isLoading());
        QCOMPARE(labelsOf(dialog->model()), QStringList{u"王小美"_s});
    }

    void aSlowerEarlierReplyIsIgnored()
    {
        fake->addCustomer({{"name", "王小美"}});
        fake->addCustomer({{"name", "張太太"}});
        CustomerPickerDialog *dialog = openPicker();
        QTRY_VERIFY(!dialog->isLoading());
        const int before = answered;
        // The script answers the next request on this route, 200 ms late, with a customer who
        // isn't in the roster. The request after that is answered from the roster and so overtakes
        // it.
        cloud->script(u"GET /v1/customers"_s,
                      FakeReply::ok({{"items", Json::array({{{"id", 99}, {"name", "舊的結果"}}})}}).after(200));
        dialog->searchField()->setText(u"王"_s);
        // setText started the debounce timer. Left running, it could send a further search and
        // upset the count of two replies below.
        dialog->debounce()->stop();
        dialog->search(); // slow
        QTest::keyClick(dialog->searchField(), Qt::Key_Return); // Enter: at once
        QVERIFY(dialog->isVisible()); // Enter searched; the dialog neither closed nor chose
        // Waits for both replies, not just the quick one: the late reply must have arrived before
        // an unchanged list can show that it was dropped.
        QTRY_COMPARE(answered, before + 2);
        QCOMPARE(labelsOf(dialog->model()), QStringList{u"王小美"_s});
        QVERIFY(!dialog->isLoading());
    }

    void resultStates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("roster");
        QTest::addColumn<QString>("shown");
        // The message quotes the trimmed text: two blanks, 趙 and a blank are shown as 「趙」.
        QTest::newRow("no match") << u"  趙 "_s << true << u"找不到符合「趙」的顧客"_s;
        QTest::newRow("empty roster") << QString() << false << u"顧客名冊目前是空的"_s;
    }
    void resultStates()
    {
        QFETCH(QString, text);
        QFETCH(bool, roster);
        QFETCH(QString, shown);
        if (roster)
            fake->addCustomer({{"name", "王小美"}});
        CustomerPickerDialog *dialog = openPicker();
        QTRY_VERIFY(!dialog->isLoading());
        if (!text.isEmpty()) {
            dialog->searchField()->setText(text);
            dialog->search();
            QTRY_VERIFY(!dialog->isLoading());
        }
        QCOMPARE(dialog->emptyText(), shown);
    }

    void failedSearchShowsTheErrorUntilTheNext()
    {
        // Scripted before the picker opens, so it is the opening request that fails.
        cloud->script(u"GET /v1/customers"_s, FakeReply::error(500, u"internal"_s, u"名冊暫時無法讀取"_s));
        CustomerPickerDialog *dialog = openPicker();
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(dialog->error() == std::optional<QString>(u"名冊暫時無法讀取"_s));
        dialog->search();
        // The error goes as soon as the next search starts, before there is a reply. The check
        // after the wait shows that a good reply leaves it cleared.
        QVERIFY(!dialog->error());
        QTRY_VERIFY(!dialog->isLoading());
        QVERIFY(!dialog->error());
    }

    void answers_data()
    {
        QTest::addColumn<QString>("by");
        QTest::addColumn<bool>("picked");
        QTest::newRow("row") << u"row"_s << true;
        QTest::newRow("cancel") << u"取消"_s << false;
        QTest::newRow("press outside") << u"outside"_s << false;
    }
    void answers()
    {
        QFETCH(QString, by);
        QFETCH(bool, picked);
        fake->addCustomer({{"name", "王小美"}});
        // The picker is expected to delete itself after answering. The QPointer turns null then,
        // which the last line of the test waits for.
        QPointer<CustomerPickerDialog> dialog = openPicker();
        QTRY_VERIFY(!dialog->isLoading());
        // Taken before the click, so the answer is already being waited for when the dialog gives
        // it.
        auto answer = answerOf(dialog);
        if (by == u"row"_s) {
            QListView *list = dialog->list();
            // visualRect() is in viewport coordinates, and the viewport is the widget that
            // receives a list's mouse events, so the click goes there and not to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(dialog->model()->index(0)).center());
        } else if (by == u"outside"_s) {
            auto *below = new QPushButton(u"下面的按鈕"_s, window.get());
            below->setGeometry(0, 0, 200, 40);
            below->show();
            int belowClicks = 0;
            connect(below, &QPushButton::clicked, this, [&belowClicks] { ++belowClicks; });
            QTest::mouseClick(below, Qt::LeftButton);
            QCOMPARE(belowClicks, 0); // the press closed the picker and went no further
        } else {
            // The button is found by its label, so the data row's "by" value must be the exact
            // text shown, here 取消.
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == by)
                    b->click();
        }
        const std::optional<CustomerLite> result = await(std::move(answer));
        // Cancelling and pressing outside look the same to the caller: both answer without a
        // customer.
        QCOMPARE(result.has_value(), picked);
        if (picked)
            QCOMPARE(result->name, u"王小美"_s);
        QTRY_VERIFY(!dialog);
    }

    void summaryTile_data()
    {
        QTest::addColumn<bool>("flags");
        QTest::addColumn<QStringList>("pills");
        QTest::newRow("plain") << false << QStringList();
        // The order of the pills counts: blocked comes first, then the number of no-shows.
        QTest::newRow("blocked with no-shows") << true << QStringList{u"已封鎖"_s, u"未到 2 次"_s};
    }
    void summaryTile()
    {
        QFETCH(bool, flags);
        QFETCH(QStringList, pills);
        // With an empty name the title falls back to the display name, while the subtitle still
        // gives it as the LINE name.
        CustomerLite c = customer(QString(), u"小安"_s, QString(), 4);
        if (flags) {
            c.blocked = true;
            c.noShowCount = 2;
        }
        CustomerSummaryTile tile(c);
        QCOMPARE(tile.title(), u"小安"_s);
        QCOMPARE(tile.subtitle(), u"LINE：小安・來店 4 次"_s);
        QCOMPARE(tile.pillLabels(), pills);
    }

    void summaryLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("initial");
        // A display name equal to the name isn't repeated, and a missing phone leaves no separator
        // behind.
        QTest::newRow("same display name, no phone") << u"陳小姐"_s << u"陳小姐"_s << QString() << u"來店 3 次"_s << u"陳"_s;
        QTest::newRow("phone first") << u"林先生"_s << u"Lin"_s << u"0912"_s << u"0912・LINE：Lin・來店 3 次"_s << u"林"_s;
        QTest::newRow("nameless") << QString() << QString() << QString() << u"來店 3 次"_s << u"顧"_s;
        // The initial is a whole character as a reader sees it. Here that is two code units, e and
        // U+0301, and taking one of them would lose the accent.
        QTest::newRow("combined character") << u"e\u0301va"_s << QString() << QString() << u"來店 3 次"_s << u"e\u0301"_s;
        QTest::newRow("markup in the LINE name") << u"林先生"_s << u"<b>Lin</b> & Co"_s << u"0912"_s
                                                 << u"0912・LINE：<b>Lin</b> & Co・來店 3 次"_s << u"林"_s;
    }
    void summaryLines()
    {
        QFETCH(QString, name);
        QFETCH(QString, displayName);
        QFETCH(QString, phone);
        QFETCH(QString, line);
        QFETCH(QString, initial);
        const CustomerLite c = customer(name, displayName, phone, 3);
        QCOMPARE(customerSummaryLine(c), line);
        QCOMPARE(customerInitial(c), initial);
        // A result row's tooltip shows the line as it is.
        CustomerResultModel model;
        model.setCustomers({c});
        // Qt shows a tooltip that looks like rich text as rich text. Comparing what is displayed
        // with the plain line makes sure the tags and the ampersand of a LINE name appear as
        // characters.
        QCOMPARE(shownToolTip(model.index(0).data(Qt::ToolTipRole).toString()), line);
    }

    // The flags of setState() differ in effect: the first removes the pick button, the second
    // keeps the buttons but disables them. A customer replaces the pick button's state with the
    // tile and its change and clear buttons.
    void customerStep()
    {
        int picks = 0;
        int clears = 0;
        BookingCustomerStep step([&picks] { ++picks; }, [&clears] { ++clears; });
        step.setState(true, false, std::nullopt);
        QVERIFY(!step.pickButton());
        step.setState(false, false, std::nullopt);
        QVERIFY(step.pickButton());
        step.pickButton()->click();
        QCOMPARE(picks, 1);
        step.setState(false, true, std::nullopt);
        QVERIFY(!step.pickButton()->isEnabled());
        step.setState(false, false, customer(u"王小美"_s, QString(), QString(), 1));
        QVERIFY(step.tile());
        QCOMPARE(step.tile()->title(), u"王小美"_s);
        QCOMPARE(step.clearButton()->accessibleName(), u"不指定顧客"_s);
        // Changing uses the same callback as picking, so picks goes from 1 to 2. Clearing has a
        // callback of its own.
        step.changeButton()->click();
        qobject_cast<QAbstractButton *>(step.clearButton())->click();
        QCOMPARE(picks, 2);
        QCOMPARE(clears, 1);
        step.setState(false, true, customer(u"王小美"_s, QString(), QString(), 1));
        QVERIFY(!step.changeButton()->isEnabled());
        QVERIFY(!step.clearButton()->isEnabled());
    }
};

// The .moc include after this line is needed because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(TestBookingCustomerPicker)
#include "tst_booking_customer_picker.moc"
