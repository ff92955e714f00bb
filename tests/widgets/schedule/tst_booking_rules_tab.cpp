// The booking rules tab against the in-memory booking back end over HTTP: what a save sends and
// when nothing is sent, the fields that follow the draft, the no-show rule, the tab staying clean
// for other tabs' keys, and a user who may only look.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "widget_probe.h"
#include "models/nav_models.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/common/kit_rows.h"
#include "widgets/booking/booking_detail_dialogs.h"
#include "widgets/booking/booking_number_field.h"
#include "widgets/schedule/booking_rules_tab.h"
#include "widgets/booking/booking_web_block.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toggle_switch.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;


namespace {

bool shows(QWidget *root, const QString &text)
{
    for (KitText *t : root->findChildren<KitText *>())
        if (t->isVisible() && t->text() == text)
            return true;
    return false;
}

// What a user does to a number field: everything selected, then `text` typed (nothing: emptied).
void typeInto(BookingNumberField *field, const QString &text)
{
    QLineEdit *edit = field->edit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (!text.isEmpty())
        QTest::keyClicks(edit, text);
}

const Json kStoredRules = {{"enabled", true},
                           {"auto_confirm", false},
                           {"hold_minutes", 5},
                           {"min_notice_minutes", 60},
                           {"max_days_ahead", 30},
                           {"pending_expire_hours", 24},
                           {"reminder_hours", {24, 2}},
                           {"cancel_deadline_hours", 2},
                           {"ask_phone", true},
                           {"allow_customer_reschedule", true},
                           {"open_offset_min", 15},
                           {"close_offset_min", 30},
                           {"reminder_message", "明天見"},
                           {"auto_complete_hours", 6},
                           {"blocked_mode", "manual"}};

} // namespace

class TestBookingRulesTab : public QObject, BookingViewFixture {
    Q_OBJECT

    BookingRulesTab *tab = nullptr;

    // The tab in a window of `width`, its store loaded as `role`.
    bool open(const QString &role = u"owner"_s, int width = 1100, bool load = true)
    {
        signInToShop(shopWorkspace(u"小島咖啡"_s, role));
        if (load)
            await(data->loadMeta());
        tab = new BookingRulesTab(data.get(), openWindow(width, 900));
        return showFilling(tab);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        fake->settings["booking"] = kStoredRules;
    }

    void cleanup()
    {
        tab = nullptr;
        endViewFixture();
    }

    // A store that failed to load shows the failure with 重試, which loads it again; the form
    // replaces the failure once it is in.
    void loadFailureOffersRetry()
    {
        cloud->script(u"GET /v1/settings"_s, FakeReply::error(503, u"unavailable"_s, u"暫時無法使用"_s));
        QVERIFY(open(u"owner"_s, 1100, false));
        (void)awaitFailure(data->loadMeta());
        QAbstractButton *retry = nullptr;
        QTRY_VERIFY((retry = shownButton(tab, u"重試"_s)));
        const auto formShown = [this] {
            auto *web = tab->findChild<BookingWebBlock *>();
            return web && web->isVisibleTo(tab);
        };
        QVERIFY(!formShown());
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_VERIFY(data->loaded());
        QTRY_VERIFY(formShown());
        QVERIFY(!shownButton(tab, u"重試"_s));
    }

    // The rules only, in their order, whatever the reply carries; the tab is clean afterwards and
    // the store keeps the keys the tab does not own.
    void saveSendsExactlyTheRules_data()
    {
        QTest::addColumn<bool>("settingsInReply");
        QTest::newRow("reply with settings") << true;
        QTest::newRow("reply without settings") << false;
    }
    void saveSendsExactlyTheRules()
    {
        QFETCH(bool, settingsInReply);
        fake->settingsInReply = settingsInReply;
        QVERIFY(open());
        QCOMPARE(tab->bodyIndex(), 2);
        QVERIFY(!tab->isDirty());
        QVERIFY(!tab->headerSaveButton()->isEnabled());

        tab->autoConfirmSwitch()->click();
        typeInto(tab->field(RuleNumber::hold), u"10"_s);
        tab->blockedMode()->segment(1)->click();
        QVERIFY(tab->isDirty());
        QVERIFY(tab->unsavedPill()->isVisible());
        QCOMPARE(tab->blockedHelp(), u"不接受預約，並回覆「請直接與店家聯繫」"_s);
        QVERIFY(tab->headerSaveButton()->isEnabled());
        QVERIFY(checkLayout(window.get(), u"rules-dirty"_s));

        tab->headerSaveButton()->click();
        QTRY_VERIFY(!tab->isSaving());
        QCOMPARE(settingsWrites().size(), 1);
        QCOMPARE(settingsWrites().first().dump(),
                 Json::parse(R"({"booking":{"auto_confirm":true,"hold_minutes":10,"min_notice_minutes":60,
                     "max_days_ahead":30,"pending_expire_hours":24,"cancel_deadline_hours":2,"ask_phone":true,
                     "allow_customer_reschedule":true,"no_show_limit":0,"blocked_mode":"deny"}})")
                     .dump());
        QCOMPARE(snackOf(tab), u"已儲存預約規則"_s);
        QVERIFY(!tab->isDirty());
        QVERIFY(!tab->unsavedPill()->isVisible());
        QCOMPARE(data->booking().openOffsetMin, 15);
        QCOMPARE(data->booking().reminderHours, (QList<qint64>{24, 2}));
        QCOMPARE(data->booking().autoCompleteHours, 6);
        QCOMPARE(tab->statusPill()->label(), u"預約自動確認"_s);
    }

    // Checked only on saving: each wrong field says why and nothing is sent.
    void invalidFieldsSendNothing_data()
    {
        QTest::addColumn<RuleNumber>("rule");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QTest::newRow("hold above") << RuleNumber::hold << u"61"_s << u"請輸入 1–60"_s;
        QTest::newRow("pending emptied") << RuleNumber::pendingExpire << u""_s << u"請輸入數字"_s;
        QTest::newRow("days ahead 0") << RuleNumber::maxDaysAhead << u"0"_s << u"請輸入 1–365"_s;
        QTest::newRow("five digits") << RuleNumber::minNotice << u"432015"_s << u"請輸入 0–43200"_s;
    }
    void invalidFieldsSendNothing()
    {
        QFETCH(RuleNumber, rule);
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        QVERIFY(open());
        BookingNumberField *field = tab->field(rule);
        typeInto(field, typed);
        QVERIFY(field->text().size() <= BookingRulesTab::kMaxDigits);
        if (!typed.isEmpty())
            QVERIFY(tab->isDirty()); // written through even out of range
        else
            tab->askPhoneSwitch()->click(); // an emptied field leaves the draft: something else changes
        QVERIFY(!field->problem());
        tab->rowSaveButton()->click();
        QCOMPARE(field->problem(), std::optional<QString>(problem));
        QVERIFY(!tab->isSaving());
        QTest::qWait(0);
        QCOMPARE(settingsWrites().size(), 0);
        QVERIFY(tab->isDirty());
        // Typing again clears the message.
        typeInto(field, u"1"_s);
        QVERIFY(!field->problem());
    }

    // Automatic confirmation puts the pending field out of use but its value still goes out; with
    // rescheduling off the cancellation field speaks of cancelling only.
    void fieldsFollowTheDraft()
    {
        QVERIFY(open());
        BookingNumberField *pending = tab->field(RuleNumber::pendingExpire);
        BookingNumberField *cancel = tab->field(RuleNumber::cancelDeadline);
        QVERIFY(pending->edit()->isEnabled());
        QCOMPARE(cancel->label(), u"顧客自行取消／改期期限"_s);
        QCOMPARE(cancel->help(), u"開始前幾小時內不能在 LINE 自行取消或改期（0＝隨時）"_s);

        tab->autoConfirmSwitch()->click();
        tab->rescheduleSwitch()->click();
        QVERIFY(!pending->edit()->isEnabled());
        QCOMPARE(pending->help(), u"自動確認開啟時不適用（服務設為人工確認者仍適用）"_s);
        QCOMPARE(cancel->label(), u"顧客自行取消期限"_s);
        QCOMPARE(cancel->help(), u"開始前幾小時內不能在 LINE 自行取消（0＝隨時）"_s);

        tab->field(RuleNumber::hold)->edit()->setFocus();
        QTest::keyClick(tab->field(RuleNumber::hold)->edit(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(settingsWrites().size(), 1);
        const Json sent = settingsWrites().first()["booking"];
        QCOMPARE(sent["pending_expire_hours"], Json(24));
        QCOMPARE(sent["allow_customer_reschedule"], Json(false));
        QTRY_VERIFY(!tab->isSaving());
        // Clean again: the shortcut does nothing.
        QTest::keyClick(tab->field(RuleNumber::hold)->edit(), Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(0);
        QCOMPARE(settingsWrites().size(), 1);
    }

    // A store without a limit: the rule is off; turning it on offers 3; typing 0 turns it off.
    void noShowRule()
    {
        QVERIFY(open());
        BookingNumberField *limit = tab->field(RuleNumber::noShowLimit);
        QVERIFY(!tab->noShowSwitch()->isChecked());
        QVERIFY(!limit->isVisible());
        QVERIFY(shows(tab->noShowRow(), u"關閉＝不依未到次數限制"_s));

        tab->noShowSwitch()->click();
        QCOMPARE(tab->draft().noShowLimit, 3);
        QVERIFY(limit->isVisible());
        QCOMPARE(limit->text(), u"3"_s);
        QVERIFY(shows(tab->noShowRow(), u"累計未到 3 次（含）以上的顧客，從 LINE 預約時依下方方式處理"_s));

        typeInto(limit, u"0"_s);
        QCOMPARE(tab->draft().noShowLimit, 0);
        QVERIFY(!tab->noShowSwitch()->isChecked());
        QVERIFY(!limit->isVisible());
        QCOMPARE(limit->text(), u"0"_s);

        tab->noShowSwitch()->click();
        QCOMPARE(tab->draft().noShowLimit, 3);
        QCOMPARE(limit->text(), u"3"_s);

        // An emptied field keeps its text when the rule comes back, so that saving asks for it.
        tab->noShowSwitch()->click();
        typeInto(limit, QString());
        tab->noShowSwitch()->click();
        QCOMPARE(tab->draft().noShowLimit, 3);
        QCOMPARE(limit->text(), QString());
        tab->rowSaveButton()->click();
        QCOMPARE(limit->problem(), std::optional<QString>(u"請輸入數字"_s));
    }

    // The pill reads the saved settings; the online row and other tabs' saves leave the tab
    // clean; a dirty tab keeps its draft through store changes; a failed save keeps it dirty.
    void storeChangesAndFailures()
    {
        QVERIFY(open());
        QCOMPARE(tab->statusPill()->label(), u"預約需店家確認"_s);
        QCOMPARE(tab->statusPill()->tone(), StatusTone::success);

        tab->onlineSwitch()->click(); // turning off asks first
        BookingChoiceDialog *dialog = nullptr;
        for (BookingChoiceDialog *d : window->findChildren<BookingChoiceDialog *>())
            if (d->isVisible() && !d->isAnswered())
                dialog = d;
        QVERIFY(dialog);
        QVERIFY(tab->onlineSwitch()->isChecked()); // the store's value until it is saved
        dialog->confirm();
        QTRY_VERIFY(!data->booking().enabled);
        QCOMPARE(tab->statusPill()->label(), u"線上預約已關閉"_s);
        QCOMPARE(tab->statusPill()->tone(), StatusTone::neutral);
        QVERIFY(!tab->onlineSwitch()->isChecked());
        QVERIFY(!tab->isDirty());

        BookingSettings reminders = data->booking();
        reminders.reminderHours = {48};
        await(data->saveReminders(reminders, data->review()));
        QVERIFY(!tab->isDirty());

        // Another device's change reaches a clean tab…
        fake->settings["booking"]["hold_minutes"] = 7;
        await(data->loadMeta(true));
        QCOMPARE(tab->field(RuleNumber::hold)->text(), u"7"_s);
        // … but never a dirty one.
        typeInto(tab->field(RuleNumber::maxDaysAhead), u"60"_s);
        fake->settings["booking"]["hold_minutes"] = 9;
        await(data->loadMeta(true));
        QCOMPARE(tab->draft().holdMinutes, 7);
        QCOMPARE(tab->field(RuleNumber::hold)->text(), u"7"_s);

        cloud->script(u"PUT /v1/settings"_s, FakeReply::error(500, u"internal"_s, u"壞掉了"_s));
        tab->rowSaveButton()->click();
        QTRY_VERIFY(!tab->isSaving());
        QCOMPARE(snackOf(tab), u"儲存失敗：壞掉了"_s);
        QVERIFY(tab->isDirty());
        QCOMPARE(tab->draft().maxDaysAhead, 60);

        tab->revertButton()->click();
        QVERIFY(!tab->isDirty());
        QCOMPARE(tab->field(RuleNumber::maxDaysAhead)->text(), u"30"_s);
    }

    // Without "settings": the draft may change, but nothing can be saved.
    void lookOnly()
    {
        QVERIFY(open(u"frontdesk"_s));
        QVERIFY(!tab->headerSaveButton()->isVisible());
        QVERIFY(!tab->onlineSwitch()->isEnabled());
        tab->askPhoneSwitch()->click();
        QVERIFY(tab->isDirty());
        QVERIFY(tab->revertButton()->isEnabled());
        QVERIFY(!tab->rowSaveButton()->isEnabled());
        tab->field(RuleNumber::hold)->edit()->setFocus();
        QTest::keyClick(tab->field(RuleNumber::hold)->edit(), Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(0);
        QCOMPARE(settingsWrites().size(), 0);
        QCOMPARE(tab->saveHint()->text(), u"修改後按「儲存設定」或 Ctrl+S"_s);
    }

    // Loading, then the load error with its retry; the web card and the way to the reminders.
    void bodyStatesAndNeighbours()
    {
        cloud->script(u"GET /v1/settings"_s, FakeReply::error(500, u"internal"_s, u"讀不到"_s));
        QVERIFY(open(u"owner"_s, 520, false));
        QCOMPARE(tab->bodyIndex(), 0);
        QVERIFY(!tab->statusPill()->isVisible());
        await(data->loadMeta());
        QCOMPARE(tab->bodyIndex(), 1);
        await(data->loadMeta());
        QCOMPARE(tab->bodyIndex(), 2);
        QVERIFY(tab->webBlock()->isVisible());
        QVERIFY(checkLayout(window.get(), u"rules-narrow"_s));

        QString went;
        QObject hookOwner;
        AppNav::setHook(&hookOwner, [&went](const QString &id) { went = id; });
        tab->remindersButton()->click();
        QCOMPARE(went, u"bookings.reminders"_s);
    }
};

QTEST_MAIN(TestBookingRulesTab)
#include "tst_booking_rules_tab.moc"
