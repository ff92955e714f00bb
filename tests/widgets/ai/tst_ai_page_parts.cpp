/*
 * Checks the small parts shared by the AI pages: texts for times, ages and amounts, the page
 * margins, the confirm dialog, toasts, hover rows, the page frame, the error view and pills. The
 * formatters and margins are tested by tables, in which a _data slot supplies the rows for the
 * slot of the same name. Times depend on a fixed clock and on a time zone that initTestCase() sets
 * once before the other slots run. The widget tests make their own widgets and work them by
 * clicks, keys or events sent directly, so no server is needed.
 */
#include "manual_clock.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_page_parts.h"
#include "widgets/common/app_dialog.h"

#include <QEnterEvent>
#include <QLayout>
#include <QPushButton>
#include <QToolButton>
#include <QStackedWidget>
#include <QtTest>
#include <ctime>

using namespace tovalia;
using namespace tovalia::test;

namespace {

constexpr qint64 kNow = 1'700'000'000; // 2023-11-14 17:13:20 in New York

// Matches the object name or the accessible name, so one column of the table can name either kind.
// The first match wins, and the result is null when there is none.
QAbstractButton *buttonNamed(QWidget *dialog, const QString &name)
{
    for (auto *b : dialog->findChildren<QAbstractButton *>())
        if (b->objectName() == name || b->accessibleName() == name)
            return b;
    return nullptr;
}

} // namespace

// The clock stands still at kNow, so an age computed from it is the same on each run.
class TestAiCommon : public QObject {
    Q_OBJECT

    ManualClock clock{QDateTime::fromSecsSinceEpoch(kNow, Qt::UTC)};

private Q_SLOTS:
    void initTestCase()
    {
        // The expected texts are New York local times, so they would differ by machine without
        // this. tzset() makes the C library take up the changed variable, and both have to come
        // before the first conversion.
        qputenv("TZ", "America/New_York");
        tzset();
    }

    void unixTimes_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("afternoon") << kNow << "2023/11/14 17:13";
        // 20:13 in New York is 01:13 on 15 November in UTC, so a formatter that forgot the local
        // zone would show the wrong day.
        QTest::newRow("already the next day in UTC") << kNow + 3 * 3600 << "2023/11/14 20:13";
        // Zero and negative seconds count as no time and give a dash, not a date around 1970. The
        // same goes for an absent value.
        QTest::newRow("zero") << qint64(0) << "—";
        QTest::newRow("negative") << qint64(-5) << "—";
    }

    void unixTimes()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(fmtUnix(seconds), text);
        QCOMPARE(fmtUnix(std::nullopt), "—");
    }

    void ago_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("50 min") << kNow - 3000 << "50 分鐘前";
        // Units are cut off, not rounded: 3599 / 60 is 59.98 and gives 59 minutes, and 86399 /
        // 3600 is 23.99 and gives 23 hours.
        QTest::newRow("59:59") << kNow - 3599 << "59 分鐘前";
        QTest::newRow("almost a day") << kNow - 86399 << "23 小時前";
        QTest::newRow("6 days 1 hour") << kNow - (6 * 86400 + 3600) << "6 天前";
        QTest::newRow("6 days 23 hours") << kNow - (6 * 86400 + 23 * 3600) << "6 天前";
        // From 7 full days on the date replaces the age, without a time of day. One hour less
        // still gives "6 天前".
        QTest::newRow("7 days") << kNow - 7 * 86400 << "2023/11/07";
        // This moment is 6 November 20:13 in New York but already 7 November in UTC, so the row
        // fails if the date is taken in UTC.
        QTest::newRow("local date") << kNow + 3 * 3600 - 8 * 86400 << "2023/11/06";
        QTest::newRow("59 s") << kNow - 59 << "剛剛";
        // A time slightly ahead of the clock reads as "just now" and does not give a negative age.
        QTest::newRow("future") << kNow + 30 << "剛剛";
        QTest::newRow("zero") << qint64(0) << "—";
        QTest::newRow("negative") << qint64(-1) << "—";
    }

    void ago()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(fmtAgo(seconds, clock), text);
        QCOMPARE(fmtAgo(std::nullopt, clock), "—");
    }

    void neurons_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped, rounded down") << 2500.4 << "2,500";
        QTest::newRow("rounded up") << 1234.6 << "1,235";
        // From 100 on the value is rounded to a whole number with grouped thousands. Below that it
        // keeps one decimal, as 99.5 shows, unless that decimal is zero: 7.0 gives "7".
        QTest::newRow("from 100 no decimal") << 100.4 << "100";
        QTest::newRow("one decimal") << 3.14159 << "3.1";
        QTest::newRow("half") << 99.5 << "99.5";
        QTest::newRow("whole") << 7.0 << "7";
        QTest::newRow("whole 12") << 12.0 << "12";
        QTest::newRow("zero") << 0.0 << "0";
    }

    void neurons()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(fmtNeurons(value), text);
    }

    void gutter_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<QMargins>("margins");
        // The sides step with the width: 16 below 600, 24 from 600 to 899 and 32 from 900. The top
        // stays 0, and the bottom is passed through as given.
        QTest::newRow("wide") << 1200 << 32 << QMargins(32, 0, 32, 32);
        QTest::newRow("narrow, own bottom") << 500 << 24 << QMargins(16, 0, 16, 24);
        QTest::newRow("599") << 599 << 32 << QMargins(16, 0, 16, 32);
        QTest::newRow("600") << 600 << 32 << QMargins(24, 0, 24, 32);
        QTest::newRow("899") << 899 << 32 << QMargins(24, 0, 24, 32);
        QTest::newRow("900") << 900 << 32 << QMargins(32, 0, 32, 32);
    }

    void gutter()
    {
        QFETCH(int, width);
        QFETCH(int, bottom);
        QFETCH(QMargins, margins);
        QCOMPARE(aiGutter(width, bottom), margins);
        // Only the rows with 32 can check the default argument, since it equals that value.
        if (bottom == 32)
            QCOMPARE(aiGutter(width), margins);
    }

    void confirm_data()
    {
        QTest::addColumn<QString>("closedBy");
        QTest::addColumn<bool>("result");
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("cancel") << "aiCancelButton" << false;
        // Found by its accessible name, unlike the two buttons above, which go by object name.
        QTest::newRow("close button") << "關閉" << false;
        QTest::newRow("confirm") << "aiConfirmButton" << true;
    }

    void confirm()
    {
        QFETCH(QString, closedBy);
        QFETCH(bool, result);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QList<bool> answers;
        // The dialog deletes itself after closing, so a plain pointer would dangle. QPointer turns
        // null, and the last line waits for that.
        QPointer<AppDialog> dialog = showAiConfirm(&window, "確定要刪除這份文件嗎？", "刪除", QIcon(), "刪除文件",
                                                   [&answers](bool ok) { answers << ok; }, true);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->maxWidth(), 480);
        if (closedBy == "esc") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QAbstractButton *button = buttonNamed(dialog, closedBy);
            QVERIFY(button);
            button->click();
        }
        // A list shows how often the callback ran: a missing or a second answer fails as well as a
        // wrong one. There is no wait, so the answer has to come during the click or key press.
        QCOMPARE(answers, QList<bool>{result});
        QTRY_VERIFY(!dialog); // closed dialogs go
    }

    void snacks()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        showAiSnack(&window, "已儲存");
        // The first snack creates the host. The later snacks reuse it, which is why this one
        // pointer serves for the rest of the test.
        ToastHost *host = ToastHost::find(&window);
        QVERIFY(host);
        QCOMPARE(host->message(), "已儲存");
        QCOMPARE(host->durationMs(), 3000);
        QVERIFY(host->showsIcon());

        showAiSnack(&window, "儲存失敗", std::nullopt, true);
        QCOMPARE(host->message(), "儲存失敗");
        // An error stays twice as long as an ordinary message, 6000 ms against 3000.
        QCOMPARE(host->durationMs(), 6000);

        int undone = 0;
        showAiSnack(&window, "已刪除", ToastHost::Action{"復原", [&undone] { ++undone; }});
        QCOMPARE(host->actionLabel(), "復原");
        // With an action there is no time limit, so that the user cannot miss the chance to use
        // it.
        QCOMPARE(host->durationMs(), ToastHost::kUntilDismissed);
        // Using the action runs the callback once and also takes the toast away.
        host->triggerAction();
        QCOMPARE(undone, 1);
        QVERIFY(!host->isShowing());

        // The host's own snacks have the one look: the icon of their tone.
        host->showToast("一般訊息");
        QVERIFY(host->showsIcon());
        QCOMPARE(host->durationMs(), ToastHost::kDefaultDurationMs);
    }

    // A snack raised by a page (one with an action stays until used) goes when the user leaves
    // that page, instead of standing over the next one; a snack of the window stays.
    void snackBelongsToItsPage()
    {
        QWidget window;
        window.resize(800, 600);
        auto *pages = new QStackedWidget(&window);
        pages->resize(800, 600);
        auto *tester = new QWidget;
        auto *sendButton = new QPushButton(QStringLiteral("送出"), tester);
        auto *other = new QWidget;
        pages->addWidget(tester);
        pages->addWidget(other);
        window.show();
        // Raised from a button inside the first page, not from the page itself, so the snack has
        // to find its page through the button's parents.
        showAiSnack(sendButton, "已儲存", ToastHost::Action{"去測試", [] {}});
        ToastHost *host = ToastHost::find(&window);
        QVERIFY(host && host->isShowing());
        pages->setCurrentWidget(other); // the user goes to another page
        QVERIFY(!host->isShowing());

        // A snack of the window itself stays.
        showAiSnack(&window, "已儲存", ToastHost::Action{"去測試", [] {}});
        // The same switch of pages as before, only backwards. The snack now belongs to the window,
        // so it has to stay.
        pages->setCurrentWidget(tester);
        QVERIFY(host->isShowing());
    }

    void hoverRow()
    {
        QWidget window;
        // The empty callback makes this row inert: it gets the arrow cursor and no hover fill,
        // while the row with a callback gets the hand and the fill.
        auto *inert = new AiHoverRow(new QWidget, {}, false, true, QMargins(12, 8, 12, 8), 48, &window);
        int taps = 0;
        auto *live = new AiHoverRow(new QWidget, [&taps] { ++taps; }, false, false, QMargins(), 0, &window);
        inert->setGeometry(0, 0, 300, 48);
        live->setGeometry(0, 60, 300, 40);
        window.show();
        QVERIFY(inert->minimumHeight() >= 48);
        QCOMPARE(inert->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(live->cursor().shape(), Qt::PointingHandCursor);

        for (AiHoverRow *row : {inert, live}) {
            // Sent directly to each row, so the result does not depend on where the real mouse
            // pointer is.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QCoreApplication::sendEvent(row, &enter);
        }
        // An alpha of 0 means that nothing is painted behind the row.
        QCOMPARE(inert->currentFill().alpha(), 0);
        QCOMPARE(live->currentFill(), currentTokens().rowHover);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(live, &leave);
        QCOMPARE(live->currentFill().alpha(), 0);

        QTest::mouseClick(live, Qt::LeftButton);
        QTest::mouseClick(inert, Qt::LeftButton);
        QCOMPARE(taps, 1);

        // Selection is separate from tapping: a row without a callback still shows the selected
        // fill.
        inert->setSelected(true);
        QCOMPARE(inert->currentFill(), currentTokens().selectedFill);
    }

    void frameAndViews()
    {
        QList<QWidget *> seen;
        bool bottomGiven = true;
        // It has no parent, and the header builder below only notes it without taking it in, so
        // the test deletes it itself. The body goes into the column, which deletes it.
        auto *action = new QPushButton("新增");
        auto *body = new QWidget;
        std::unique_ptr<QWidget> column(aiWithHeader(
            [&](const QList<QWidget *> &actions, QWidget *bottom) {
                seen = actions;
                // No bottom widget is passed, and the builder has to see that as null.
                bottomGiven = bottom != nullptr;
                return new QWidget;
            },
            body, {action}));
        QCOMPARE(seen, QList<QWidget *>{action});
        QVERIFY(!bottomGiven);
        QCOMPARE(column->layout()->count(), 2);
        // Item 0 is the header and item 1 the body. The stretch of 1 gives the spare height to the
        // body.
        QCOMPARE(static_cast<QBoxLayout *>(column->layout())->stretch(1), 1);
        delete action;

        int retries = 0;
        AiErrorView error("無法載入", "連線逾時", [&retries] { ++retries; }, true);
        QCOMPARE(error.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
        QPushButton *retry = nullptr;
        for (auto *b : error.findChildren<QPushButton *>())
            if (b->text() == "重試")
                retry = b;
        QVERIFY(retry);
        retry->click();
        QCOMPARE(retries, 1);

        AiPill plain("建議", Qt::green, Qt::white);
        QVERIFY(plain.toolTip().isEmpty());
        AiPill tipped("<b>省錢</b>", Qt::green, Qt::white, QIcon(), "便宜 & 快");
        // The text is escaped before it goes into the tooltip, so "&" arrives as "&amp;" and is
        // shown as typed, not read as markup.
        QVERIFY(tipped.toolTip().contains("便宜 &amp; 快"));
    }
};

QTEST_MAIN(TestAiCommon)
#include "tst_ai_page_parts.moc"
