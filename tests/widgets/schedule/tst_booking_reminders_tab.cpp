// The reminders and review invitations tab against the in-memory booking back end over HTTP: the
// hour chips, the variable chips, automatic completion, the checks on saving and what a save
// sends, the previews, the help dialog, the layout at both sides of the split and a user who may
// only look.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "recording_url_opener.h"
#include "widgets/booking/booking_detail_dialogs.h"
#include "widgets/booking/booking_number_field.h"
#include "widgets/schedule/booking_reminders_tab.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/template_variable_chips.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/url_opening.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Goes through key events, as a user would, so the line edit emits textEdited, which setText()
// does not. Backspace on the full selection clears the old number first, and an empty text leaves
// the field blank.
void typeInto(BookingNumberField *field, const QString &text)
{
    QLineEdit *edit = field->edit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(edit, text);
}

// Compares the whole label, braces included, so a caller passes u"{店名}"_s. Returns null when no
// chip carries that text.
QToolButton *chipOf(TemplateVariableChips *chips, const QString &variable)
{
    for (QToolButton *b : chips->chips())
        if (b->text() == variable)
            return b;
    return nullptr;
}

// Keeps the order of the list it is given, so a comparison with the result checks the order of the
// chips as well as which are checked.
QStringList chipTexts(const QList<QPushButton *> &chips, bool checkedOnly)
{
    QStringList out;
    for (QPushButton *c : chips)
        if (!checkedOnly || c->isChecked())
            out << c->text();
    return out;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, once per data row, so every
// row gets a fresh back end, window and tab. QObject has to stay the first base for moc. The tests
// share one pattern: seed the fake's settings, call open(), drive the controls, then compare the
// drafts, the texts and the recorded writes.
class TestBookingRemindersTab : public QObject, BookingViewFixture {
    Q_OBJECT

    BookingRemindersTab *tab = nullptr;
    // Stands in for the real URL opener and records what would have been opened. It lives as long
    // as the test object, which is why init() empties its list.
    RecordingOpener opener;

    // Signs in under the given role and builds the tab in a window of that width. A test that
    // needs other stored settings changes the fake before calling this, as unusualAndNoHours()
    // does. The result has to be verified, since the rest of a test relies on a shown, filled tab.
    bool open(const QString &role = u"owner"_s, int width = 1200)
    {
        signInLoaded(shopWorkspace(u"小島咖啡"_s, role));
        tab = new BookingRemindersTab(data.get(), openWindow(width, 900));
        return showFilling(tab);
    }

    // Replaces the whole message in one insertion instead of key by key, which keeps texts of
    // about 300 characters quick. The caret ends up behind the text, so a chip used next inserts
    // at the end.
    void setMessage(const QString &text)
    {
        tab->messageField()->setFocus();
        tab->messageField()->selectAll();
        QTest::keyClick(tab->messageField(), Qt::Key_Backspace);
        tab->messageField()->insertPlainText(text);
    }

private Q_SLOTS:
    void init()
    {
        // A failure here makes Qt Test skip the test function, so no test runs against a back end
        // that did not start.
        QVERIFY(startBookingCloud());
        setUrlOpener(&opener);
        opener.opened.clear();
        // Two reminder moments are already stored, the most the tab allows, so choosing a third
        // has to push one out. hold_minutes is not edited by this tab; it is there so that a save
        // can be checked for leaving it alone.
        fake->settings["booking"] = {{"reminder_hours", {12, 48}},
                                     {"reminder_message", "明天見"},
                                     {"auto_complete_hours", 6},
                                     {"hold_minutes", 9}};
        fake->settings["review"] = {{"enabled", true},
                                    {"url", "https://g.page/r/kojima/review"},
                                    {"delay_hours", 5},
                                    {"message", "謝謝光臨{店名}"},
                                    {"only_first_visit", false}};
        // The same name as the workspace signed in by open(), so {店名} has a single expected value
        // in the previews: 謝謝光臨{店名} reads 謝謝光臨小島咖啡.
        fake->settings["shop"] = {{"name", "小島咖啡"}};
    }

    // Also runs after a failed test. The tab is not deleted here because it was built with the
    // window as its parent; the pointer is just dropped before the fixture ends.
    void cleanup()
    {
        tab = nullptr;
        setUrlOpener(nullptr);
        endViewFixture();
    }

    // Stored [12, 48]: the help names them largest first; a third moment replaces the first as
    // held; the save sends the three booking keys and the whole review section, in order.
    void hourChipsAndSave_data()
    {
        // Both rows meet the same assertions: whether or not the reply carries settings, the tab
        // must end up clean and the store must hold the new hours.
        QTest::addColumn<bool>("settingsInReply");
        QTest::newRow("reply with settings") << true;
        QTest::newRow("reply without settings") << false;
    }
    void hourChipsAndSave()
    {
        QFETCH(bool, settingsInReply);
        fake->settingsInReply = settingsInReply;
        QVERIFY(open());
        QCOMPARE(tab->bodyIndex(), 2);
        // Whole days are written as days and other values as hours: 48 becomes 2 天 while 12 stays
        // 12 小時. The chips below run the other way, smallest first.
        QCOMPARE(tab->hoursHelp(), u"在預約開始前 2 天、12 小時以 LINE 提醒顧客（最多兩個）"_s);
        QCOMPARE(chipTexts(tab->hourChips(), true), (QStringList{u"前 12 小時"_s, u"前 2 天"_s}));
        QCOMPARE(tab->reminderPill()->label(), u"已開啟"_s);
        QVERIFY(!tab->isDirty());
        QVERIFY(!tab->unsavedBar()->isVisible());

        // The argument is the number of hours, not an index. With [12, 48] held, choosing 1 drops
        // the 12 at the front and appends, giving [48, 1]: the draft keeps the order of choosing,
        // not of size.
        tab->hourChip(1)->click();
        QCOMPARE(tab->draftBooking().reminderHours, (QList<qint64>{48, 1}));
        QVERIFY(tab->isDirty());
        QVERIFY(tab->unsavedBar()->isVisible());
        // Jumps both animations to their end, so the layout check sees the bar in its final place
        // and not halfway through its slide.
        tab->unsavedBar()->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs);
        tab->unsavedBar()->fade()->setCurrentTime(BookingUnsavedBar::kFadeMs);
        QVERIFY(checkLayout(window.get(), u"reminders-dirty"_s));

        tab->unsavedBar()->saveButton()->click();
        QTRY_VERIFY(!tab->isSaving());
        QCOMPARE(settingsWrites().size(), 1);
        // The expected text is parsed and dumped again, so both sides share one formatting and the
        // escaped \/ turns into a plain slash. hold_minutes is absent from the request.
        QCOMPARE(settingsWrites().first().dump(),
                 Json::parse("{\"booking\":{\"reminder_hours\":[48,1],\"reminder_message\":\"明天見\","
                             "\"auto_complete_hours\":6},\"review\":{\"enabled\":true,"
                             "\"url\":\"https:\\/\\/g.page\\/r\\/kojima\\/review\",\"delay_hours\":5,"
                             "\"message\":\"謝謝光臨{店名}\",\"only_first_visit\":false}}")
                     .dump());
        QCOMPARE(snackOf(tab), u"已儲存提醒與評價設定"_s);
        QVERIFY(!tab->isDirty());
        QCOMPARE(data->booking().reminderHours, (QList<qint64>{48, 1}));
        QCOMPARE(data->booking().holdMinutes, 9); // other keys kept
    }

    // Moments outside the fixed ones get their own chip; without any, nothing is sent.
    void unusualAndNoHours()
    {
        // 30 is no whole number of days, so its chip reads 前 30 小時, while 72 reads 前 3 天. Both are
        // sorted in among the fixed chips by length: 30 falls between 1 天 (24) and 2 天 (48).
        fake->settings["booking"]["reminder_hours"] = {30, 72};
        QVERIFY(open());
        QCOMPARE(chipTexts(tab->hourChips(), false),
                 (QStringList{u"前 1 小時"_s, u"前 2 小時"_s, u"前 3 小時"_s, u"前 6 小時"_s, u"前 12 小時"_s,
                              u"前 1 天"_s, u"前 30 小時"_s, u"前 2 天"_s, u"前 3 天"_s}));
        QCOMPARE(chipTexts(tab->hourChips(), true), (QStringList{u"前 30 小時"_s, u"前 3 天"_s}));
        // Clicking a checked chip takes its moment out again, so these two clicks leave the list
        // empty.
        tab->hourChip(30)->click();
        tab->hourChip(72)->click();
        QCOMPARE(tab->reminderPill()->label(), u"未開啟"_s);
        QCOMPARE(tab->hoursHelp(), u"目前不發送提醒。最多可選兩個時間點。"_s);
        // The key press needs a focused widget inside the tab for the save shortcut to reach it.
        // The request must carry an empty array, since leaving the key out would not say that the
        // reminders were removed.
        tab->messageField()->setFocus();
        QTest::keyClick(tab->messageField(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(settingsWrites().size(), 1);
        QCOMPARE(settingsWrites().first()["booking"]["reminder_hours"], Json::array());
    }

    // A chip replaces the selection and puts the caret after the variable; without a caret it
    // appends; an insertion past 300 units is refused; the preview fills the samples.
    void variableChips()
    {
        QVERIFY(open());
        QCOMPARE(tab->reminderPreviewText(), u"明天見"_s);
        // No caret of the user's yet: appended.
        chipOf(tab->messageChips(), u"{店名}"_s)->click();
        QCOMPARE(tab->messageField()->toPlainText(), u"明天見{店名}"_s);
        QCOMPARE(window->focusWidget(), tab->messageField());
        QCOMPARE(tab->reminderPreviewText(), u"明天見小島咖啡"_s);

        // Selects the first two characters, 明天. The chip swaps them for {時間}, which is four units
        // long, so the caret must stand at 4, right before 見.
        QTextCursor cursor = tab->messageField()->textCursor();
        cursor.setPosition(0);
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        tab->messageField()->setTextCursor(cursor);
        chipOf(tab->messageChips(), u"{時間}"_s)->click();
        QCOMPARE(tab->messageField()->toPlainText(), u"{時間}見{店名}"_s);
        QCOMPARE(tab->messageField()->textCursor().position(), 4);
        QCOMPARE(tab->draftBooking().reminderMessage, u"{時間}見{店名}"_s);

        // {店名} counts four units: 296 + 4 = 300 just fits, while 297 + 4 = 301 does not. A refused
        // insertion leaves the text as it was instead of cutting the variable short. insert() is
        // called directly because its result tells the two cases apart.
        setMessage(QString(296, u'a'));
        QVERIFY(chipOf(tab->messageChips(), u"{店名}"_s) && tab->messageChips()->insert(u"{店名}"_s));
        QCOMPARE(tab->messageField()->toPlainText().size(), 300);
        setMessage(QString(297, u'a'));
        QVERIFY(!tab->messageChips()->insert(u"{店名}"_s));
        QCOMPARE(tab->messageField()->toPlainText().size(), 297);

        // Spaces alone count as blank: the preview falls back to its placeholder, and saving stops
        // at the check before any request is sent.
        setMessage(u"  "_s);
        QCOMPARE(tab->reminderPreviewText(), u"（提醒訊息）"_s);
        tab->unsavedBar()->saveButton()->click();
        QCOMPARE(tab->messageProblem(), u"請輸入提醒訊息"_s);
        QCOMPARE(snackOf(tab), u"請檢查標示紅字的欄位"_s);
        QCOMPARE(settingsWrites().size(), 0);
    }

    void autoCompletion()
    {
        QVERIFY(open());
        QVERIFY(tab->autoCompleteSwitch()->isChecked());
        QCOMPARE(tab->autoCompleteField()->text(), u"6"_s);
        // Off is held as 0 in the draft, while the hidden field keeps its 6. Switching on again
        // takes the number back from the field, so the user does not have to type it anew.
        tab->autoCompleteSwitch()->click();
        QCOMPARE(tab->draftBooking().autoCompleteHours, 0);
        QCOMPARE(tab->autoCompleteField()->text(), u"6"_s);
        QVERIFY(!tab->autoCompleteField()->isVisible());
        tab->autoCompleteSwitch()->click();
        QCOMPARE(tab->draftBooking().autoCompleteHours, 6);

        // One above the upper limit of 720.
        typeInto(tab->autoCompleteField(), u"721"_s);
        tab->headerSaveButton()->click();
        QCOMPARE(tab->autoCompleteField()->problem(), std::optional<QString>(u"請輸入 1–720"_s));
        QCOMPARE(snackOf(tab), u"請檢查標示紅字的欄位"_s);
        QCOMPARE(settingsWrites().size(), 0);

        // With the switch off, the 721 still in the field is no longer checked, so the save goes
        // through and sends 0.
        tab->autoCompleteSwitch()->click();
        tab->headerSaveButton()->click();
        QTRY_COMPARE(settingsWrites().size(), 1);
        QCOMPARE(settingsWrites().first()["booking"]["auto_complete_hours"], Json(0));
    }

    // The review section's checks on saving.
    void reviewChecks_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("linkProblem");
        QTest::addColumn<QString>("delayProblem");
        QTest::addColumn<QString>("inviteProblem");
        // A link that is filled in is checked even while invitations are off; a blank one is a
        // problem just while they are on, as the second and last rows show.
        QTest::newRow("ftp link") << false << u"ftp://x.example"_s << u"2"_s << u"謝謝"_s
                                  << u"請輸入以 https:// 開頭的完整網址"_s << QString() << QString();
        QTest::newRow("blank link while on") << true << u""_s << u"2"_s << u"謝謝"_s
                                             << u"開啟評價邀請時，請貼上評價連結"_s << QString() << QString();
        // One above the upper limit of 168; the last row covers the lower limit, 0.
        QTest::newRow("delay 169") << true << u"https://g.page/r/x"_s << u"169"_s << u"謝謝"_s << QString()
                                   << u"請輸入 0–168"_s << QString();
        QTest::newRow("blank invitation while on") << true << u"https://g.page/r/x"_s << u"2"_s << u" "_s
                                                   << QString() << QString() << u"請輸入邀請訊息"_s;
        QTest::newRow("off: blank link and message save") << false << u""_s << u"0"_s << u""_s << QString()
                                                           << QString() << QString();
    }
    void reviewChecks()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, link);
        QFETCH(QString, delay);
        QFETCH(QString, message);
        QFETCH(QString, linkProblem);
        QFETCH(QString, delayProblem);
        QFETCH(QString, inviteProblem);
        QVERIFY(open());
        // init() stores the section as enabled, so one click switches it off.
        if (!enabled)
            tab->reviewSwitch()->click();
        QCOMPARE(tab->linkLabel(), enabled ? u"評價連結 *"_s : u"評價連結"_s);
        tab->linkField()->setFocus();
        tab->linkField()->selectAll();
        QTest::keyClick(tab->linkField(), Qt::Key_Backspace);
        QTest::keyClicks(tab->linkField(), link);
        typeInto(tab->delayField(), delay);
        tab->inviteField()->selectAll();
        tab->inviteField()->setFocus();
        QTest::keyClick(tab->inviteField(), Qt::Key_Backspace);
        tab->inviteField()->insertPlainText(message);
        tab->unsavedBar()->saveButton()->click();
        QCOMPARE(tab->linkProblem(), linkProblem);
        QCOMPARE(tab->delayField()->problem().value_or(QString()), delayProblem);
        QCOMPARE(tab->inviteProblem(), inviteProblem);
        // A row that expects no problem text is one that must save, so the data needs no separate
        // column for the outcome.
        const bool valid = linkProblem.isEmpty() && delayProblem.isEmpty() && inviteProblem.isEmpty();
        if (valid) {
            QTRY_COMPARE(settingsWrites().size(), 1);
            QCOMPARE(settingsWrites().first()["review"],
                     Json::parse(R"({"enabled":false,"url":"","delay_hours":0,"message":"","only_first_visit":false})"));
        } else {
            QCOMPARE(snackOf(tab), u"請檢查標示紅字的欄位"_s);
            // Gives the event loop a turn, so that a request queued by the click could show up
            // before the writes are counted.
            QTest::qWait(0);
            QCOMPARE(settingsWrites().size(), 0);
        }
    }

    // The invitation preview: footnote, fading while off, and a button that opens only a link
    // with a host.
    void reviewPreview()
    {
        QVERIFY(open());
        QCOMPARE(tab->reviewPreviewText(), u"謝謝光臨小島咖啡"_s);
        QCOMPARE(tab->reviewFootnote(), u"預約完成 5 小時後傳送"_s);
        QCOMPARE(tab->reviewPreviewOpacity(), 1.0);
        tab->reviewPreviewButton()->click();
        QCOMPARE(opener.opened, (QList<QUrl>{QUrl(u"https://g.page/r/kojima/review"_s)}));

        tab->reviewSwitch()->click();
        QCOMPARE(tab->reviewFootnote(), u"開啟後才會傳送"_s);
        QCOMPARE(tab->reviewPreviewOpacity(), 0.55);
        QCOMPARE(tab->reviewPill()->label(), u"未開啟"_s);
        // A scheme without a host. The list still holds the one link from the earlier click, so
        // the size stays 1.
        tab->linkField()->setText(u"https://"_s);
        tab->reviewPreviewButton()->click();
        QCOMPARE(opener.opened.size(), 1);
    }

    void googleHelp()
    {
        QVERIFY(open());
        tab->googleHelpButton()->click();
        AppDialog *dialog = nullptr;
        // The dialog may be a top-level window itself or sit inside one, so both are searched by
        // object name.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == u"googleReviewHelp"_s)
                dialog = qobject_cast<AppDialog *>(w);
            else if (auto *d = w->findChild<AppDialog *>(u"googleReviewHelp"_s))
                dialog = d;
        }
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QVERIFY(checkLayout(dialog, u"reminders-google-help"_s));
        QPushButton *openProfile = nullptr;
        QPushButton *done = nullptr;
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == u"開啟 Google 商家檔案"_s)
                openProfile = b;
            if (b->text() == u"知道了"_s)
                done = b;
        }
        QVERIFY(openProfile && done);
        // Goes through the recording opener, so no browser starts during the test.
        openProfile->click();
        QCOMPARE(opener.opened.size(), 1);
        QCOMPARE(opener.opened.first().scheme(), u"https"_s);
        // Taken before the click, because the pointer turns null once the dialog is destroyed. The
        // test then waits for that, which shows that closing also deletes the dialog.
        QPointer<AppDialog> gone(dialog);
        done->click();
        QTRY_VERIFY(!gone);
    }

    // The form and its preview side by side from 760 of the card's width, stacked below.
    void split_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        // These are window widths, while the split goes by the card's width: a card inside a 700
        // window cannot reach 760.
        QTest::newRow("wide") << 1200 << true;
        QTest::newRow("narrow") << 700 << false;
    }
    void split()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QVERIFY(open(u"owner"_s, width));
        // Waits, as the arrangement may settle after the window is first shown.
        QTRY_COMPARE(tab->isSplitSideBySide(), sideBySide);
        QVERIFY(checkLayout(window.get(), u"reminders-%1"_s.arg(width)));
    }

    // A failed save keeps the drafts; a clean tab follows the store, a dirty one does not.
    void failureAndStoreChanges()
    {
        QVERIFY(open());
        // The tab has no edits yet, so reloading the store must bring the 3 into the field. The
        // click on the first-visit switch then makes it dirty, and the later 4 must not overwrite
        // the draft.
        fake->settings["review"]["delay_hours"] = 3;
        await(data->loadMeta(true));
        QCOMPARE(tab->delayField()->text(), u"3"_s);
        tab->firstVisitSwitch()->click();
        fake->settings["review"]["delay_hours"] = 4;
        await(data->loadMeta(true));
        QCOMPARE(tab->draftReview().delayHours, 3);

        // Makes the next save fail with a server error, whose message ends up in the snack bar
        // behind 儲存失敗：.
        cloud->script(u"PUT /v1/settings"_s, FakeReply::error(500, u"internal"_s, u"壞掉了"_s));
        tab->unsavedBar()->saveButton()->click();
        QTRY_VERIFY(!tab->isSaving());
        QCOMPARE(snackOf(tab), u"儲存失敗：壞掉了"_s);
        QVERIFY(tab->isDirty());
        QVERIFY(tab->draftReview().onlyFirstVisit);

        // Reverting goes to what the store holds now, 4, and not to the 3 that the tab showed when
        // the editing began.
        tab->unsavedBar()->revertButton()->click();
        QVERIFY(!tab->isDirty());
        QCOMPARE(tab->delayField()->text(), u"4"_s);
    }

    // Without "settings": the callout, every control disabled, no header button, a disabled save
    // in the bar and a shortcut that does nothing.
    void lookOnly()
    {
        QVERIFY(open(u"frontdesk"_s));
        QVERIFY(tab->readOnlyCallout()->isVisible());
        QVERIFY(!tab->headerSaveButton()->isVisible());
        // On a failure the accessible name is printed, which tells which control in the list was
        // still enabled.
        for (QWidget *w : QList<QWidget *>{tab->hourChip(12), tab->messageField(), tab->autoCompleteSwitch(),
                                            tab->reviewSwitch(), tab->linkField(), tab->delayField()->edit(),
                                            tab->inviteField(), tab->firstVisitSwitch(), tab->messageChips()})
            QVERIFY2(!w->isEnabled(), qPrintable(w->accessibleName()));
        // Help stays available to this user because it changes no settings.
        QVERIFY(tab->googleHelpButton()->isEnabled());
        QVERIFY(!tab->unsavedBar()->saveButton()->isEnabled());
        // The shortcut is sent from the help button because a disabled control does not take the
        // focus. With nothing to wait for, one turn of the event loop comes before counting the
        // writes.
        tab->googleHelpButton()->setFocus();
        QTest::keyClick(tab->googleHelpButton(), Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(0);
        QCOMPARE(settingsWrites().size(), 0);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestBookingRemindersTab)
#include "tst_booking_reminders_tab.moc"
