/*
 * Checks the shared look of the booking screens: how durations, prices, dates and errors are
 * worded, which colour a resource gets, and how the toasts, dialogs, steppers and status views
 * behave. Formatting tests are tables of an input and its expected text, while widget tests show
 * real windows, since toast hosts, focus and visibility depend on them. Dates reach the formatters
 * either as Taipei wall-clock values or as true UTC instants, and the two must not be mixed.
 * Prompt dialogs are held by QPointer, and their awaitable answer is taken before the click that
 * closes them.
 */
#include "core/api_exception.h"
#include "manual_clock.h"
#include "models/booking/booking_models.h"
#include "theme/theme_manager.h"
#include "widgets/common/scroll_end_fade.h"
#include "widgets/booking/booking_dialog_frame.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/text_limit.h"
#include "widgets/booking/resource_avatar.h"
#include "test_util.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollArea>

#include <QApplication>
#include <QClipboard>
#include <QVariantAnimation>
#include <QKeyEvent>
#include <QTextBoundaryFinder>
#include <QProgressBar>
#include <QScrollBar>
#include <QtTest>
#include <climits>
#include <stdexcept>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// A Taipei wall-clock value.
QDateTime taipei(int y, int mo, int d, int h = 0, int mi = 0)
{
    // The fields already hold Taipei time; the UTC mark only keeps the time zone of the machine
    // out of it. 18:05 passed in here is therefore printed as 18:05, with no eight hours added.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Also matches the accessible name, so a button without text can be found. The first match among
// the descendants wins, and null means there was none.
QAbstractButton *buttonLabelled(QWidget *root, const QString &text)
{
    for (auto *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text || b->accessibleName() == text)
            return b;
    return nullptr;
}

// Types `text` into `widget`, one key press per user-perceived character.
void typeText(QWidget *widget, const QString &text)
{
    // Splitting by grapheme sends a flag emoji, two code points in four UTF-16 units, as a single
    // key press. Splitting by QChar would deliver broken halves.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        // The key code is left unknown because the field takes what it inserts from the event's
        // text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(start, end - start));
        QCoreApplication::sendEvent(widget, &press);
        start = end;
    }
}

Resource resource(std::optional<qint64> id, const QString &color)
{
    Resource r;
    r.id = id;
    r.color = color;
    return r;
}

} // namespace

class TestBookingKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void minutes_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"0 分鐘"_s;
        QTest::newRow("59") << qint64(59) << u"59 分鐘"_s;
        QTest::newRow("60") << qint64(60) << u"1 小時"_s;
        // Above an hour the rest is split off, 90 = 1 × 60 + 30, and the minute unit gets its
        // shorter form. With no rest, as for 60, the minutes are left out.
        QTest::newRow("90") << qint64(90) << u"1 小時 30 分"_s;
        QTest::newRow("125") << qint64(125) << u"2 小時 5 分"_s;
        // There is no unit above the hour, so a full day reads as 24 hours.
        QTest::newRow("1440") << qint64(1440) << u"24 小時"_s;
        QTest::newRow("negative") << qint64(-5) << u"-5 分鐘"_s;
    }
    void minutes()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(fmtMinutes(minutes), text);
    }

    void prices_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << u"NT$0"_s;
        QTest::newRow("1234") << qint64(1234) << u"NT$1,234"_s;
        QTest::newRow("1234567") << qint64(1234567) << u"NT$1,234,567"_s;
        // The minus sign stands between the currency and the digits.
        QTest::newRow("-500") << qint64(-500) << u"NT$-500"_s;
        QTest::newRow("-1234") << qint64(-1234) << u"NT$-1,234"_s;
        // The lowest 64-bit value has no positive counterpart, so formatting that simply negates
        // the amount would overflow here.
        QTest::newRow("lowest") << qint64(LLONG_MIN) << u"NT$-9,223,372,036,854,775,808"_s;
    }
    void prices()
    {
        QFETCH(qint64, amount);
        QFETCH(QString, text);
        QCOMPARE(fmtPrice(amount), text);
    }

    void dates()
    {
        const QDateTime sunday = taipei(2025, 3, 9, 18, 5);
        // The short form has no leading zeros, the long one below pads month and day to two
        // digits.
        QCOMPARE(fmtMdW(sunday), u"3/9（日）"_s);
        QCOMPARE(fmtYmdW(sunday), u"2025/03/09（日）"_s);
        QCOMPARE(fmtMdW(taipei(2025, 12, 22)), u"12/22（一）"_s);
        QCOMPARE(fmtHm(sunday), u"18:05"_s);
        QCOMPARE(fmtRange(taipei(2025, 3, 9, 9, 0), taipei(2025, 3, 9, 10, 30)), u"09:00–10:30"_s);
        // A missing value and an invalid QDateTime both show the dash, so callers need not tell
        // them apart.
        QCOMPARE(fmtInstant(std::nullopt), u"—"_s);
        QCOMPARE(fmtInstant(QDateTime()), u"—"_s);
        // 2025-03-09 16:30 UTC is 2025-03-10 00:30 in Taipei.
        QCOMPARE(fmtInstant(QDateTime(QDate(2025, 3, 9), QTime(16, 30), Qt::UTC)), u"2025/03/10 00:30"_s);
    }

    void relativeDays_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("late today") << taipei(2025, 3, 9, 23, 59) << u"今天"_s;
        QTest::newRow("start of today") << taipei(2025, 3, 9) << u"今天"_s;
        // Calendar days count, not hours: with the clock at 00:30 on the 9th, this is 23 hours and
        // 31 minutes ahead and already tomorrow.
        QTest::newRow("tomorrow") << taipei(2025, 3, 10, 0, 1) << u"明天"_s;
        QTest::newRow("day after") << taipei(2025, 3, 11, 12) << u"後天"_s;
        // Only 31 minutes before the clock's time, but across midnight, so it is yesterday.
        QTest::newRow("yesterday") << taipei(2025, 3, 8, 23, 59) << u"昨天"_s;
        QTest::newRow("three days") << taipei(2025, 3, 12) << u"3/12（三）"_s;
        // The words reach two days ahead but only one day back, so this falls through to the date,
        // as three days ahead does.
        QTest::newRow("two days ago") << taipei(2025, 3, 7) << u"3/7（五）"_s;
    }
    void relativeDays()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        // 2025-03-08 16:30 UTC: 00:30 on Sunday 9 March in Taipei, still the 8th in UTC.
        const ManualClock clock(QDateTime(QDate(2025, 3, 8), QTime(16, 30), Qt::UTC));
        QCOMPARE(fmtRelativeDay(value, clock), text);
    }

    void errors_data()
    {
        QTest::addColumn<int>("kind"); // 0 ApiException, 1 NetworkException, 2 other
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("slotTaken");
        QTest::addColumn<bool>("inUse");
        const QString slot = u"這個時段剛剛被訂走了，請改選其他時段。"_s;
        const QString conflict = u"資料已被其他人更新，已重新整理，請再試一次。"_s;
        const QString credentials = u"雲端客服憑證失效，請稍後再試或重新登入。"_s;
        // A 409 counts as "in use" as well, because the status alone is enough for that; the text
        // is still chosen by the code.
        QTest::newRow("409 slot_taken") << 0 << 409 << u"slot_taken"_s << slot << true << true;
        // The code is looked at before the status, so a known code on a 401 keeps its own text and
        // the credentials message is left for codes without one.
        QTest::newRow("401 slot_taken") << 0 << 401 << u"slot_taken"_s << slot << true << false;
        QTest::newRow("401 conflict") << 0 << 401 << u"conflict"_s << conflict << false << false;
        // Conflict is the exception among the 409 rows: it is neither a taken slot nor something
        // in use.
        QTest::newRow("409 conflict") << 0 << 409 << u"conflict"_s << conflict << false << false;
        QTest::newRow("401 other") << 0 << 401 << u"x"_s << credentials << false << false;
        QTest::newRow("409 in_use") << 0 << 409 << u"in_use"_s << u"服務仍有預約"_s << true << true;
        QTest::newRow("400 in_use") << 0 << 400 << u"in_use"_s << u"服務仍有預約"_s << false << true;
        // An unknown code on a 409 passes both tests and shows the server's own message.
        QTest::newRow("409 unknown") << 0 << 409 << u"busy"_s << u"服務仍有預約"_s << true << true;
        QTest::newRow("500") << 0 << 500 << u"server"_s << u"服務仍有預約"_s << false << false;
        // The status column means nothing in this row. A network error carries no status, so
        // neither test may match.
        QTest::newRow("network") << 1 << 409 << QString() << u"連線逾時"_s << false << false;
        QTest::newRow("other") << 2 << 0 << QString() << u"壞掉了"_s << false << false;
    }
    void errors()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(bool, slotTaken);
        QFETCH(bool, inUse);
        const ApiException api(code, u"服務仍有預約"_s, status);
        const NetworkException network(u"連線逾時"_s);
        const std::runtime_error other("壞掉了");
        // The casts give the branches one common type, and binding a reference copies nothing, so
        // the function under test still sees the real exception type.
        const std::exception &error = kind == 0 ? static_cast<const std::exception &>(api)
                                      : kind == 1 ? static_cast<const std::exception &>(network)
                                                  : static_cast<const std::exception &>(other);
        QCOMPARE(bookingErrorText(error), text);
        QCOMPARE(isSlotTaken(error), slotTaken);
        QCOMPARE(isInUse(error), inUse);
    }

    void colorValues_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<qint64>("value"); // -1: none
        // The letter case is ignored and full opacity is added in front: #2f6fde gives 0xFF2F6FDE.
        QTest::newRow("lower") << u"#2f6fde"_s << qint64(0xFF2F6FDE);
        QTest::newRow("upper") << u"#2F6FDE"_s << qint64(0xFF2F6FDE);
        QTest::newRow("black") << u"#000000"_s << qint64(0xFF000000);
        // Only "#" with six hex digits counts. This short form, and names such as "blue", are ones
        // QColor itself would accept.
        QTest::newRow("short") << u"#fff"_s << qint64(-1);
        QTest::newRow("no hash") << u"2F6FDE"_s << qint64(-1);
        QTest::newRow("trailing space") << u"#2F6FDE "_s << qint64(-1);
        QTest::newRow("name") << u"blue"_s << qint64(-1);
        QTest::newRow("with alpha") << u"#FF2F6FDE"_s << qint64(-1);
        QTest::newRow("not hex") << u"#2G6FDE"_s << qint64(-1);
        QTest::newRow("empty") << QString() << qint64(-1);
    }
    void colorValues()
    {
        QFETCH(QString, color);
        QFETCH(qint64, value);
        const std::optional<quint32> got = resource(1, color).colorValue();
        // An opaque colour such as 0xFF2F6FDE is positive in 64 bits, so the sign is free to mark
        // "none"; in a 32-bit int it would be negative.
        QCOMPARE(got.has_value(), value >= 0);
        if (got)
            QCOMPARE(qint64(*got), value);
    }

    void resourceColors_data()
    {
        QTest::addColumn<std::optional<qint64>>("id");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("own colour") << std::optional<qint64>(13) << u"#2f6fde"_s << QColor::fromRgba(0xFF2F6FDE);
        // A colour that cannot be read counts as none, and the id picks one instead.
        QTest::newRow("named colour, id 13") << std::optional<qint64>(13) << u"blue"_s << QColor::fromRgba(0xFFC2255C);
        QTest::newRow("empty, id 13") << std::optional<qint64>(13) << QString() << QColor::fromRgba(0xFFC2255C);
        // Shares its colour with 13. The rows fit a palette of ten indexed by the last digit of
        // the id without its sign, which is 3 for both; 0 and 10 share theirs in the same way.
        QTest::newRow("id -3") << std::optional<qint64>(-3) << QString() << QColor::fromRgba(0xFFC2255C);
        QTest::newRow("id 0") << std::optional<qint64>(0) << QString() << QColor::fromRgba(0xFF06A94D);
        QTest::newRow("id 10") << std::optional<qint64>(10) << QString() << QColor::fromRgba(0xFF06A94D);
        // Without an id, the resource gets the colour of id 0, as a null resource does below.
        QTest::newRow("no id") << std::optional<qint64>() << QString() << QColor::fromRgba(0xFF06A94D);
        // The magnitude of this id, 9,223,372,036,854,775,808, does not fit a signed 64-bit
        // integer, so taking the plain absolute value would overflow. Its last digit is 8.
        QTest::newRow("most negative id") << std::optional<qint64>(LLONG_MIN) << QString()
                                          << QColor::fromRgba(0xFF868E96);
    }
    void resourceColors()
    {
        QFETCH(std::optional<qint64>, id);
        QFETCH(QString, color);
        QFETCH(QColor, expected);
        const Resource r = resource(id, color);
        QCOMPARE(resourceColor(r), expected);
        QCOMPARE(resourceColor(nullptr), QColor::fromRgba(0xFF06A94D));
    }

    void snacks()
    {
        QWidget window;
        window.resize(800, 600);
        // Declared after its parent so that it is destroyed first. In the other order the window
        // would try to delete an object that lives on the stack.
        QWidget panel(&window);
        panel.setGeometry(500, 0, 300, 600);
        auto *inPanel = new QWidget(&panel);
        auto *inMain = new QWidget(&window);

        // A widget in no shown window has no host: nothing happens.
        showBookingSnack(inMain, u"已儲存"_s);
        QVERIFY(!ToastHost::find(inMain));

        window.show();
        showBookingSnack(inMain, u"已儲存"_s);
        // The lookup found nothing before the window was shown, so the call above created the
        // host.
        ToastHost *main = ToastHost::find(inMain);
        QVERIFY(main);
        QCOMPARE(main->message(), u"已儲存"_s);
        QCOMPARE(main->durationMs(), 3000);
        QVERIFY(main->showsIcon());
        QVERIFY(!main->isError());
        // The bar is held to 480 in the 800 wide window and does not stretch across it.
        QCOMPARE(main->barWidth(), 480);

        // The second replaces the first at once.
        showBookingSnack(inMain, u"無法儲存"_s, std::nullopt, true);
        QCOMPARE(main->message(), u"無法儲存"_s);
        // Errors stay twice as long as plain messages.
        QCOMPARE(main->durationMs(), 6000);
        QVERIFY(main->isError());

        int undone = 0;
        showBookingSnack(inMain, u"已刪除"_s, ToastHost::Action{u"復原"_s, [&undone] { ++undone; }});
        // A message with an action has no time limit, so the user does not lose the chance to
        // undo.
        QCOMPARE(main->durationMs(), ToastHost::kUntilDismissed);
        main->triggerAction();
        QCOMPARE(undone, 1);

        // A panel with its own host shows its widgets' messages, full width below 600.
        ToastHost *own = ToastHost::install(&panel);
        showBookingSnack(inPanel, u"已複製"_s);
        QCOMPARE(ToastHost::find(inPanel), own);
        QCOMPARE(own->message(), u"已複製"_s);
        // The panel is 300 wide, so the bar takes what its two margins of 24 leave, 252.
        QCOMPARE(own->barWidth(), 300 - 2 * 24);
        // The undo message had no time limit, so no timer can have closed it; using its action or
        // showing the next message has to.
        QVERIFY(!main->isShowing());

        // The window's host gives its other callers the same look.
        main->showToast(u"一般訊息"_s);
        // This host showed an error earlier, and that state must not stick to later messages.
        QVERIFY(!main->isError());
        QVERIFY(main->showsIcon());
        QCOMPARE(main->barWidth(), 480);
    }

    void confirmation_data()
    {
        QTest::addColumn<QString>("closedBy");
        QTest::addColumn<bool>("result");
        QTest::newRow("Esc") << u"esc"_s << false;
        QTest::newRow("cancel") << u"取消"_s << false;
        QTest::newRow("close button") << u"關閉"_s << false;
        QTest::newRow("confirm") << u"刪除"_s << true;
        // Destroying the parent takes the dialog with it. That still has to count as "no", or
        // whoever awaits the answer would hang.
        QTest::newRow("window gone") << u"destroy"_s << false;
    }
    void confirmation()
    {
        QFETCH(QString, closedBy);
        QFETCH(bool, result);
        // On the heap, so that one row can destroy the window while the dialog is open.
        auto window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        QPointer<BookingChoiceDialog> dialog =
            confirmBookingAction(window.get(), u"刪除服務"_s, u"確定要刪除嗎？"_s, u"刪除"_s, true);
        QVERIFY(dialog->isVisible());
        // Collects the signals in a list, so the comparison below fails for a second answer as
        // well as for a missing one.
        QList<bool> answers;
        connect(dialog, &BookingChoiceDialog::answered, this, [&answers](bool ok) { answers << ok; });
        // Taken while the dialog still exists; in the "destroy" row there is nothing left to ask
        // afterwards.
        auto awaited = answerOf(dialog);
        if (closedBy == u"esc"_s)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (closedBy == u"destroy"_s)
            window.reset();
        else
            buttonLabelled(dialog, closedBy)->click();
        QCOMPARE(answers, QList<bool>{result});
        QCOMPARE(await(std::move(awaited)), result);
        // The dialog is deleted after it closes, possibly on a later turn of the event loop, so
        // the test waits.
        QTRY_VERIFY(!dialog);
    }

    void inUse()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QPointer<BookingChoiceDialog> dialog = showInUseDialog(&window, u"無法刪除"_s, u"還有 3 筆預約"_s);
        buttonLabelled(dialog, u"改為停用"_s)->click();
        // The closed dialog can still be read right after the click, because its deletion waits
        // for the event loop. The offered alternative counts as yes, the plain acknowledgement
        // below as no.
        QVERIFY(dialog->answer());
        QPointer<BookingChoiceDialog> second = showInUseDialog(&window, u"無法刪除"_s, u"還有 3 筆預約"_s);
        buttonLabelled(second, u"知道了"_s)->click();
        QVERIFY(!second->answer());
    }

    void reason_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("closedBy");
        QTest::addColumn<std::optional<QString>>("result");
        // Confirming without a reason gives a present but empty text. That differs from backing
        // out, which gives no value at all.
        QTest::newRow("spaces only") << u"   "_s << u"取消預約"_s << std::optional<QString>(QString());
        QTest::newRow("trimmed") << u"  臨時有事 "_s << u"取消預約"_s << std::optional<QString>(u"臨時有事"_s);
        // Going back discards what was typed, so the caller cannot take it for a confirmed reason.
        QTest::newRow("back") << u"臨時有事"_s << u"返回"_s << std::optional<QString>();
        QTest::newRow("Esc") << u"臨時有事"_s << u"esc"_s << std::optional<QString>();
        QTest::newRow("close button") << QString() << u"關閉"_s << std::optional<QString>();
    }
    void reason()
    {
        QFETCH(QString, typed);
        QFETCH(QString, closedBy);
        QFETCH(std::optional<QString>, result);
        QWidget window;
        window.resize(800, 600);
        window.show();
        QPointer<BookingReasonDialog> dialog =
            askBookingReason(&window, u"取消預約"_s, u"要取消這筆預約嗎？"_s, u"取消預約"_s, {});
        auto awaited = answerOf(dialog);
        typeText(dialog->field(), typed);
        if (closedBy == u"esc"_s)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            buttonLabelled(dialog, closedBy)->click();
        QCOMPARE(await(std::move(awaited)), result);
    }

    void reasonPresetsAndLimit()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QPointer<BookingReasonDialog> dialog = askBookingReason(&window, u"拒絕預約"_s, u"說明原因"_s, u"拒絕"_s,
                                                                {u"時段已滿"_s, u"設備維修"_s});
        LimitedTextEdit *field = dialog->field();
        // Focus may arrive only after the window has been activated, so it is waited for.
        QTRY_VERIFY(field->hasFocus());
        typeText(field, u"我想說"_s);
        buttonLabelled(dialog, u"設備維修"_s)->click();
        // A preset replaces the typed text and is not added to it.
        QCOMPARE(field->toPlainText(), u"設備維修"_s);

        // Typing and pasting stop at 200 user-perceived characters; a flag is one.
        field->setPlainText(QString(198, u'好'));
        // setPlainText leaves the cursor at the start, and typing there would put the flag in
        // front.
        field->moveCursor(QTextCursor::End);
        typeText(field, u"🇹🇼ab"_s);
        // 198 characters, the flag and "a" make 200, so "b" is refused. The same text is 203
        // UTF-16 units long, so a limit on the string's size would have cut it too early.
        QCOMPARE(field->toPlainText(), QString(198, u'好') + u"🇹🇼a"_s);
        QCOMPARE(field->count(), 200);
        QVERIFY(dialog->findChild<TextLimitCounter *>()->text() == u"200/200"_s);
        QTest::keyClick(field, Qt::Key_Backspace);
        QApplication::clipboard()->setText(u"xyz"_s);
        field->paste();
        // Backspace removed the "a" and left 199, so one character of the pasted three fits and
        // the rest is dropped.
        QCOMPARE(field->toPlainText(), QString(198, u'好') + u"🇹🇼x"_s);

        // Text the program sets is never cut.
        field->setPlainText(QString(230, u'字'));
        QCOMPARE(field->count(), 230);
        typeText(field, u"再"_s);
        // Text above the limit is kept as it is, but nothing more can be typed into it.
        QCOMPARE(field->count(), 230);
        dialog->reject();
    }

    void dialogFrame_data()
    {
        QTest::addColumn<int>("windowHeight");
        QTest::addColumn<int>("limit");
        // The rows fit the window height less 40, held between 320 and 860: 300 gives 260 and is
        // raised to 320, 600 gives 560, and 1000 gives 960 and is lowered to 860.
        QTest::newRow("300") << 300 << 320;
        QTest::newRow("600") << 600 << 560;
        QTest::newRow("1000") << 1000 << 860;
    }
    void dialogFrame()
    {
        QFETCH(int, windowHeight);
        QFETCH(int, limit);
        QWidget window;
        window.resize(900, windowHeight);
        window.show();
        auto *tall = new QWidget;
        // Far taller than any of the limits, so the frame has to stop at its limit and scroll the
        // body.
        tall->setMinimumHeight(2000);
        auto *save = new QPushButton(u"儲存"_s);
        BookingDialogFrame frame(u"新增預約"_s, u"選擇時段"_s, {tall}, {save}, 560, QIcon(), &window);
        // open returns at once, while exec would block the test until the dialog closes.
        frame.open();
        QCOMPARE(frame.height(), limit);
        QVERIFY(frame.width() <= 560);
        // The first row stands clear of the line under the header, and the cut edge of a body
        // with more below it fades until it is scrolled to the end.
        auto *body = frame.findChild<QScrollArea *>();
        QVERIFY(body);
        // The progress bar is reached by type, and its parent is the strip that forms the line
        // under the header.
        auto *line = frame.findChild<QProgressBar *>()->parentWidget();
        // Both positions are mapped into the frame, since the line and the body sit in different
        // parents and their own coordinates cannot be compared.
        const int lineBottom = line->mapTo(&frame, QPoint(0, line->height())).y();
        QCOMPARE(tall->mapTo(&frame, QPoint(0, 0)).y() - lineBottom, 16);
        auto *fade = body->findChild<ScrollEndFade *>();
        QVERIFY(fade);
        // The scroll range is known only once the layout has settled, so the first appearance is
        // waited for. The later checks are immediate and require the fade to follow the scroll bar
        // directly.
        QTRY_VERIFY(fade->isVisible());
        QCOMPARE(fade->geometry().bottom(), body->viewport()->rect().bottom());
        body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
        QVERIFY(!fade->isVisible());
        body->verticalScrollBar()->setValue(0);
        QVERIFY(fade->isVisible());

        // While busy nothing dismisses it.
        frame.setBusy(true);
        QVERIFY(!buttonLabelled(&frame, u"關閉"_s)->isEnabled());
        QTest::keyClick(&frame, Qt::Key_Escape);
        // close returns false when the widget refuses the close event, so this covers the window's
        // own close path besides Esc and the button.
        QVERIFY(!frame.close());
        QVERIFY(frame.isVisible());
        QVERIFY(save->isEnabled()); // the frame never disables the caller's actions
        frame.setBusy(false);
        QTest::keyClick(&frame, Qt::Key_Escape);
        QVERIFY(!frame.isVisible());
        // Esc ends the dialog as rejected, so a caller cannot mistake it for a save.
        QCOMPARE(frame.result(), int(QDialog::Rejected));
    }

    void loadingView_data()
    {
        QTest::addColumn<int>("height"); // -1: unbounded
        QTest::addColumn<int>("rows");   // 0: the spinner
        QTest::newRow("100") << 100 << 0;
        // 119 and 120 sit on either side of the switch: below 120 there is no room for a
        // placeholder row and the spinner shows instead.
        QTest::newRow("119") << 119 << 0;
        QTest::newRow("120") << 120 << 1;
        QTest::newRow("500") << 500 << 6;
        QTest::newRow("280") << 280 << 4;
        // An unbounded view has no height to divide, so it shows a fixed four rows.
        QTest::newRow("unbounded") << -1 << 4;
    }
    void loadingView()
    {
        QFETCH(int, height);
        QFETCH(int, rows);
        BookingLoadingView view(u"載入預約"_s);
        // The unbounded case is not resized, so the row count cannot come from a height the test
        // set.
        if (height < 0)
            view.setUnbounded(true);
        else
            view.resize(400, height);
        view.show();
        QCOMPARE(view.rowCount(), rows);
        QCOMPARE(view.showsSpinner(), rows == 0);
        QCOMPARE(view.accessibleName(), u"載入預約"_s);
    }

    void views()
    {
        // An empty server version is worded as "old version" in the sentence, so the brackets are
        // not left blank.
        QCOMPARE(BookingV9UpgradeView::messageFor(QString(), u"候補"_s),
                 u"「候補」需要雲端客服 0.9.0 以上（目前 舊版）。請在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。"_s);
        QVERIFY(BookingV9UpgradeView::messageFor(u"0.8.2"_s, u"候補"_s).contains(u"（目前 0.8.2）"_s));

        QVERIFY(BookingHint(u"提示"_s, QIcon(), u"warn"_s).isWarning());
        // The tone has to match "warn" exactly; a similar word gets the plain look.
        QVERIFY(!BookingHint(u"提示"_s, QIcon(), u"warning"_s).isWarning());
        QVERIFY(!BookingHint(u"提示"_s, QIcon()).isWarning());

        const QDateTime at(QDate(2025, 3, 9), QTime(1, 30), Qt::UTC);
        QCOMPARE(CustomerConfirmedPill::tooltipFor(std::nullopt), u"顧客已確認會到"_s);
        // Taipei is eight hours ahead of UTC, so 01:30 is shown as 09:30.
        QCOMPARE(CustomerConfirmedPill::tooltipFor(at), u"顧客已確認會到（2025/03/09 09:30）"_s);
        CustomerConfirmedPill compact(std::nullopt, true);
        QVERIFY(compact.toolTip().contains(u"顧客已確認會到"_s));

        // A status without a known label is shown as it came and has no explanation to offer. The
        // angle brackets check that the text is not altered.
        BookingStatusChip unknown(u"<b>odd</b>"_s);
        QCOMPARE(unknown.label(), u"<b>odd</b>"_s);
        QVERIFY(unknown.toolTip().isEmpty());
        BookingStatusChip confirmed(u"confirmed"_s, true);
        QCOMPARE(confirmed.label(), BookingStatus::label(u"confirmed"_s));
        // Both forms hold their label's whole line (1.2 of the text size) inside the padding.
        for (const bool compact : {false, true}) {
            BookingStatusChip chip(u"confirmed"_s, compact);
            // Padding above, line and padding below: 19 for the compact chip and 24 for the full
            // one.
            QCOMPARE(chip.sizeHint().height(), compact ? 2 + 15 + 2 : 4 + 16 + 4);
            // The fixed height has to hold the height of the font actually in use, or letters
            // would be cut off.
            QVERIFY(chip.sizeHint().height() >= QFontMetrics(chip.font()).height());
        }

        BookingLegend empty({});
        // With no entries the legend gives up its height, so no empty strip stays in the layout.
        QCOMPARE(empty.maximumHeight(), 0);

        // Both views count into the same variable, so the total of 2 means that each retry button
        // called back once.
        int retries = 0;
        BookingStaleBanner stale(u"連線逾時"_s, [&retries] { ++retries; });
        buttonLabelled(&stale, u"重試"_s)->click();
        BookingErrorView error(u"連線逾時"_s, [&retries] { ++retries; });
        buttonLabelled(&error, u"重試"_s)->click();
        QCOMPARE(retries, 2);

        QVERIFY(BookingCalendarPlaceholder::cellFilled(0, 0));
        QVERIFY(BookingCalendarPlaceholder::cellFilled(1, 2));
        QVERIFY(!BookingCalendarPlaceholder::cellFilled(0, 1));
    }

    void syncIndicator()
    {
        BookingSyncIndicator sync(false);
        QCOMPARE(sync.opacity(), 0.0);
        sync.setActive(true);
        QCOMPARE(sync.fade()->duration(), BookingSyncIndicator::kFadeMs);
        // Moves the animation straight to its end, so the final opacity can be checked without
        // waiting for real time to pass.
        sync.fade()->setCurrentTime(BookingSyncIndicator::kFadeMs);
        QCOMPARE(sync.opacity(), 1.0);
        QCOMPARE(sync.sizeHint(), sync.size()); // its room stays whether active or not
    }

    void avatars_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        // Blanks in front are skipped and the letter is raised to upper case.
        QTest::newRow("leading blank") << u" amy"_s << u"A"_s;
        QTest::newRow("blank") << u"   "_s << u"?"_s;
        QTest::newRow("empty") << QString() << u"?"_s;
        // The flag is one visible character made of two code points; taking the first QChar would
        // leave half of a surrogate pair.
        QTest::newRow("flag") << u"🇹🇼 台灣"_s << u"🇹🇼"_s;
        // The accent is a code point of its own and has to stay with its letter, before and after
        // the change of case.
        QTest::newRow("combining") << u"e\u0301va"_s << u"E\u0301"_s;
        QTest::newRow("chinese") << u"陳小明"_s << u"陳"_s;
    }
    void avatars()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(ResourceAvatar::initialOf(name), initial);
        ResourceAvatar avatar(name, QColor::fromRgba(0xFF2F6FDE), 40);
        QCOMPARE(avatar.initial(), initial);
        // The fill has to be opaque, so whatever lies behind the avatar does not show through.
        QCOMPARE(avatar.fillColor().alpha(), 255);
    }

    void stepper_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("max");
        QTest::addColumn<bool>("plus");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<int>("reported");
        // The long press jumps by a bigger step but stops at the maximum, 50.
        QTest::newRow("hold plus at 48 of 50") << 48 << 50 << true << true << 50;
        // The jump would pass the minimum, so it stops at 1.
        QTest::newRow("hold minus at 3") << 3 << 50 << false << true << 1;
        QTest::newRow("click plus") << 48 << 50 << true << false << 49;
        QTest::newRow("click minus") << 3 << 50 << false << false << 2;
        // With a maximum of 100 the jump has its full length, from 20 to 30.
        QTest::newRow("hold plus of 100") << 20 << 100 << true << true << 30;
    }
    void stepper()
    {
        QFETCH(int, value);
        QFETCH(int, max);
        QFETCH(bool, plus);
        QFETCH(bool, hold);
        QFETCH(int, reported);
        QList<int> reports;
        BookingIntStepper stepper(u"人數"_s, value, 1, max, [&reports](int v) { reports << v; }, u"位"_s);
        stepper.show();
        QCOMPARE(stepper.valueText(), QString::number(value) + u" 位"_s);
        // The size of the jump depends on the maximum, and the tooltips have to name the same
        // number the hold uses.
        const QString step = QString::number(BookingIntStepper::bigStep(max));
        QCOMPARE(stepper.minusButton()->toolTip(), u"減少（長按 -"_s + step + u"）"_s);
        QCOMPARE(stepper.plusButton()->toolTip(), u"增加（長按 +"_s + step + u"）"_s);
        BookingStepButton *button = plus ? stepper.plusButton() : stepper.minusButton();
        // Press and release are sent apart so that a hold can be recognised between them. That is
        // triggered by a direct call, which spares the test the wait.
        QTest::mousePress(button, Qt::LeftButton);
        if (hold) {
            button->recognizeHold();
            button->recognizeHold(); // a hold jumps once
        }
        QTest::mouseRelease(button, Qt::LeftButton);
        // One report in total: the release that ends a hold must not add a single step on top of
        // the jump.
        QCOMPARE(reports, QList<int>{reported});
    }

    void stepperLimits()
    {
        // At a limit only the button that would leave the range is disabled.
        BookingIntStepper atMin(u"人數"_s, 1, 1, 50, [](int) {});
        QVERIFY(!atMin.minusButton()->isEnabled());
        QVERIFY(atMin.plusButton()->isEnabled());
        BookingIntStepper atMax(u"人數"_s, 50, 1, 50, [](int) {});
        QVERIFY(!atMax.plusButton()->isEnabled());
        // Without a callback nobody could receive a new value, so both buttons are disabled even
        // in the middle of the range. No unit was given, so the number stands alone.
        BookingIntStepper inert(u"人數"_s, 3, 1, 50, {});
        QVERIFY(!inert.minusButton()->isEnabled());
        QVERIFY(!inert.plusButton()->isEnabled());
        QCOMPARE(inert.valueText(), u"3"_s);
    }

    void gutter_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("gutter");
        // The width is a real number, so a value just short of 600 must not be rounded up into the
        // wider step. 600 and 900 themselves already belong to the wider one.
        QTest::newRow("599.9") << 599.9 << 16;
        QTest::newRow("600") << 600.0 << 24;
        QTest::newRow("899") << 899.0 << 24;
        QTest::newRow("900") << 900.0 << 32;
    }
    void gutter()
    {
        QFETCH(qreal, width);
        QFETCH(int, gutter);
        QCOMPARE(bookingGutter(width), gutter);
    }
};

// Toasts, dialogs and the clipboard need a QApplication, which this main creates before it runs
// the slots.
QTEST_MAIN(TestBookingKit)
#include "tst_booking_appearance.moc"
