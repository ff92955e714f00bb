// The online-booking switch, the web booking card, the booking page header and the unsaved bar,
// against the in-memory booking back end over HTTP.
#include "booking_view_fixture.h"
#include "recording_url_opener.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_online_switch.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_web_block.h"
#include "widgets/common/copy_field.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/common/url_opening.h"

#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVariantAnimation>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Finds the question still waiting for an answer. Dialogs that are hidden or already answered may
// remain children of the window, so both are skipped; null means nothing is being asked, which
// tests also use as proof that no question came up.
BookingChoiceDialog *openConfirmation(QWidget *window)
{
    const auto dialogs = window->findChildren<BookingChoiceDialog *>();
    for (BookingChoiceDialog *d : dialogs)
        if (d->isVisible() && !d->isAnswered())
            return d;
    return nullptr;
}

} // namespace

// One instance serves the whole run, so anything kept in members must be reset between tests.
// QObject has to stay the first base, because moc requires it.
class TestBookingSettingsFrame : public QObject, BookingViewFixture {
    Q_OBJECT

    RecordingOpener opener;

    // Signs in with the given role and opens the window. The back end is real HTTP against fakes,
    // so a test that cares about the first load puts its settings or status in place before it
    // awaits loadMeta.
    void connectAs(const QString &role, const char *version = nullptr)
    {
        Json workspace = shopWorkspace(u"小島咖啡"_s, role);
        // The version goes into the workspace entry and the status report alike, so the two
        // sources cannot disagree. Setting the latest version to the same value keeps the service
        // from looking outdated against it.
        if (version) {
            workspace["worker_version"] = version;
            workspace["latest_worker_version"] = version;
            cloud->status["version"] = version;
        }
        signInToShop(workspace);
        openWindow(900, 700);
    }

    // The PUT bodies of settings writes since the test began.
private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        setUrlOpener(&opener);
        // The opener outlives a single test; without clearing, addresses recorded by an earlier
        // data row would count in the next one.
        opener.opened.clear();
    }

    void cleanup()
    {
        // The registered opener is a member of this object, so its address is withdrawn before the
        // fixture is torn down rather than left registered.
        setUrlOpener(nullptr);
        endViewFixture();
    }

    // ---- Online switch --------------------------------------------------------------------------

    void switchAppearsAfterTheFirstLoad()
    {
        connectAs(u"owner"_s);
        // Built before the metadata is loaded, so the test can see the switch both without and
        // with known settings.
        auto *header = new BookingPageHeader(u"服務"_s, u"顧客可以預約的項目"_s, {new QPushButton(u"新增服務"_s)},
                                             BookingStoreScope(data.get()), window.get());
        header->show();
        BookingOnlineSwitch *sw = header->onlineSwitch();
        QVERIFY(sw);
        QCOMPARE(header->actionOrder().first(), sw);
        // isHidden reads the widget's own hide flag. isVisible would also depend on the parents
        // being shown.
        QVERIFY(sw->isHidden());
        await(data->loadMeta());
        QVERIFY(!sw->isHidden());
        QVERIFY(sw->isChecked());
        QVERIFY(sw->isEnabled());
        QCOMPARE(sw->toolTip(), u"顧客可以在 LINE 與網頁預約；關閉後只能由店家建立"_s);
    }

    void headerWithoutStoreShowsOnlyTheHostsActions()
    {
        window = std::make_unique<QWidget>();
        auto *add = new QPushButton(u"新增"_s);
        auto *more = new QPushButton(u"更多"_s);
        BookingPageHeader header(u"候補"_s, u"額滿時的候補名單"_s, {add, more}, BookingStoreScope());
        // A default-constructed scope carries no store, so there is nothing to switch and the
        // action order is just the host's buttons.
        QVERIFY(!header.onlineSwitch());
        QCOMPARE(header.actionOrder(), (QList<QWidget *>{add, more}));
    }

    void turningOnSavesAtOnce()
    {
        fake->settings["booking"] = {{"enabled", false}};
        connectAs(u"owner"_s);
        await(data->loadMeta());
        auto *sw = new BookingOnlineSwitch(data.get(), window.get());
        sw->show();
        QVERIFY(!sw->isChecked());
        QCOMPARE(sw->toolTip(), u"目前顧客無法在 LINE 與網頁預約"_s);
        sw->click();
        // The reply needs the event loop, which has not run since the click, so the busy state can
        // be checked here without a race.
        QVERIFY(sw->isBusy());
        QTRY_COMPARE(settingsWrites().size(), 1);
        // The whole body is compared: the switch sends its own key and leaves the other booking
        // settings out of the request.
        QCOMPARE(settingsWrites().first(), Json::parse(R"({"booking":{"enabled":true}})"));
        QTRY_VERIFY(!sw->isBusy());
        QVERIFY(sw->isChecked());
        QCOMPARE(snackOf(sw), u"已開放線上預約"_s);
        QVERIFY(!openConfirmation(window.get()));
    }

    void turningOffAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    // Switching off stops customers from booking, so the click opens a question first. Both rows
    // share the path up to the answer; confirming leads to one write and an unchecked switch,
    // cancelling to no write and a checked one.
    void turningOffAsksFirst()
    {
        QFETCH(bool, confirm);
        connectAs(u"owner"_s);
        await(data->loadMeta());
        auto *sw = new BookingOnlineSwitch(data.get(), window.get());
        sw->show();
        sw->click();
        BookingChoiceDialog *dialog = openConfirmation(window.get());
        QVERIFY(dialog);
        // The switch is busy from the moment the question opens, although nothing has been sent
        // yet.
        QVERIFY(sw->isBusy());
        QCOMPARE(settingsWrites().size(), 0);
        if (confirm)
            dialog->confirm();
        else
            dialog->reject();
        if (confirm) {
            QTRY_COMPARE(settingsWrites().size(), 1);
            QCOMPARE(settingsWrites().first(), Json::parse(R"({"booking":{"enabled":false}})"));
        }
        QTRY_VERIFY(!sw->isBusy());
        QCOMPARE(sw->isChecked(), !confirm);
        // Cancelling is silent: the expected snack text is empty.
        QCOMPARE(snackOf(sw), confirm ? u"已關閉線上預約"_s : QString());
        // Checked again once the switch is idle, so a write sent after a cancel, or a second one
        // after a confirm, would show up.
        QCOMPARE(settingsWrites().size(), confirm ? 1 : 0);
    }

    void failedSaveKeepsTheStoredValue()
    {
        fake->settings["booking"] = {{"enabled", false}};
        connectAs(u"owner"_s);
        await(data->loadMeta());
        // Scripted for the PUT after loading has finished, so the error meets the save and not the
        // sign-in or the first load.
        cloud->script(u"PUT /v1/settings"_s, FakeReply::error(500, u"internal"_s, u"伺服器忙碌"_s));
        auto *sw = new BookingOnlineSwitch(data.get(), window.get());
        sw->show();
        sw->click();
        QTRY_VERIFY(!sw->isBusy());
        QCOMPARE(snackOf(sw), u"無法變更：伺服器忙碌"_s);
        QVERIFY(!sw->isChecked());
        // The store is checked as well as the widget: a failed save must not leave the new value
        // behind in the shared data.
        QVERIFY(!data->booking().enabled);
    }

    void withoutSettingsPermissionTheSwitchIsDisabled()
    {
        connectAs(u"frontdesk"_s);
        await(data->loadMeta());
        BookingOnlineSwitch sw(data.get());
        QVERIFY(!sw.isEnabled());
        QCOMPARE(sw.toolTip(), u"只有可以修改設定的人能開關線上預約"_s);
        // Calls the toggle directly, since a click on a disabled widget would be ignored anyway.
        // The refusal therefore has to come from toggleTo itself, with neither a question nor a
        // save started.
        sw.toggleTo(false);
        QVERIFY(!sw.isBusy());
    }

    // ---- Web block ------------------------------------------------------------------------------

    void blanksAroundTheStoredNoticeAreNotAChange()
    {
        fake->settings["booking"] = {{"web_enabled", false}, {"web_notice", "週一公休"}};
        connectAs(u"owner"_s);
        await(data->loadMeta());
        auto *block = new BookingWebBlock(data.get(), window.get());
        block->show();
        QCOMPARE(block->noticeField()->toPlainText(), u"週一公休"_s);
        // The draft is compared without its outer blanks, so this text equals the stored one and
        // there is nothing to save.
        block->noticeField()->setPlainText(u"  週一公休 "_s);
        QVERIFY(!block->isDirty());
        QVERIFY(!block->saveButton()->isEnabled());
        QCOMPARE(block->pill()->label(), u"未開放"_s);
    }

    void savingSendsBothKeys_data()
    {
        QTest::addColumn<bool>("settingsInReply");
        QTest::newRow("reply with settings") << true;
        QTest::newRow("reply without settings") << false;
    }
    // The reply may or may not carry the saved settings, and the block must end up clean and open
    // in both cases. Only the switch really changes here, yet the notice is sent along, trimmed.
    void savingSendsBothKeys()
    {
        QFETCH(bool, settingsInReply);
        fake->settings["booking"] = {{"web_enabled", false}, {"web_notice", "週一公休"}};
        fake->settingsInReply = settingsInReply;
        connectAs(u"owner"_s);
        await(data->loadMeta());
        auto *block = new BookingWebBlock(data.get(), window.get());
        block->show();
        block->noticeField()->setPlainText(u"  週一公休 "_s);
        block->webSwitch()->click();
        QVERIFY(block->isDirty());
        QCOMPARE(block->pill()->label(), u"尚未儲存"_s);
        block->saveButton()->click();
        QVERIFY(block->isSaving());
        // Reverting is locked while the request is under way, so the draft cannot change beneath
        // it.
        QVERIFY(!block->revertButton()->isEnabled());
        QTRY_VERIFY(!block->isSaving());
        // Comparing the full list also proves that there was exactly one write.
        QCOMPARE(settingsWrites(), QList<Json>{Json::parse(R"({"booking":{"web_enabled":true,"web_notice":"週一公休"}})")});
        QCOMPARE(snackOf(block), u"已開放網頁預約"_s);
        QVERIFY(!block->isDirty());
        QCOMPARE(block->pill()->label(), u"開放中"_s);
        QCOMPARE(block->addressNote(), u"顧客預約後的通知、確認規則與 LINE 預約相同。"_s);
    }

    void failedSaveKeepsTheDraft()
    {
        connectAs(u"owner"_s);
        await(data->loadMeta());
        auto *block = new BookingWebBlock(data.get(), window.get());
        block->show();
        block->noticeField()->setPlainText(u"例假日營業"_s);
        cloud->script(u"PUT /v1/settings"_s, FakeReply::error(500, u"internal"_s, u"伺服器忙碌"_s));
        block->save();
        QTRY_VERIFY(!block->isSaving());
        QCOMPARE(snackOf(block), u"儲存失敗：伺服器忙碌"_s);
        // After a failure the draft stays dirty with its text intact, so the user can save again
        // without retyping.
        QVERIFY(block->isDirty());
        QCOMPARE(block->noticeField()->toPlainText(), u"例假日營業"_s);
    }

    void noticeOverTheLimitIsRefused()
    {
        connectAs(u"owner"_s);
        await(data->loadMeta());
        auto *block = new BookingWebBlock(data.get(), window.get());
        block->show();
        // 300 user-perceived characters of two code points each: within the field's limit, over
        // the save's.
        QString notice;
        // The combining accent matters: 300 pairs make 600 code points, over the 500 allowed,
        // while a precomposed letter would give 300 and pass.
        for (int i = 0; i < 300; ++i)
            notice += u"e\u0301"_s;
        block->noticeField()->setPlainText(notice);
        block->save();
        QCOMPARE(snackOf(block), u"說明文字最多 500 字"_s);
        QVERIFY(!block->isSaving());
        QVERIFY(block->isDirty());
        QCOMPARE(settingsWrites().size(), 0);
        // 500 characters of one code point each are fine.
        block->noticeField()->setPlainText(QString(500, u'休'));
        // Exactly 500 is accepted, so the limit is inclusive. It does not count UTF-8 bytes
        // either, as this text takes 1500 of them.
        block->save();
        QTRY_COMPARE(settingsWrites().size(), 1);
    }

    // The block exists before the store changes. A clean draft follows the store, while an edited
    // one is left alone until the user reverts.
    void storeChangesReplaceOnlyACleanDraft()
    {
        connectAs(u"owner"_s);
        await(data->loadMeta());
        auto *block = new BookingWebBlock(data.get(), window.get());
        fake->settings["booking"] = {{"web_enabled", true}, {"web_notice", "公休日見官網"}};
        await(data->loadMeta(true));
        QCOMPARE(block->noticeField()->toPlainText(), u"公休日見官網"_s);
        QVERIFY(block->draftEnabled());
        block->noticeField()->setPlainText(u"草稿"_s);
        fake->settings["booking"] = {{"web_enabled", false}, {"web_notice", "別的"}};
        await(data->loadMeta(true));
        QCOMPARE(block->noticeField()->toPlainText(), u"草稿"_s);
        // Reverting goes to the newest stored notice, the one that arrived during editing, not to
        // the text the edit started from.
        block->revertButton()->click();
        QCOMPARE(block->noticeField()->toPlainText(), u"別的"_s);
        QVERIFY(!block->isDirty());
    }

    // 0.8.5 is below the 0.9.0 named in the hint, so the block explains the update and hides its
    // status pill.
    void olderServiceGetsTheHintOnly()
    {
        connectAs(u"owner"_s, "0.8.5");
        await(data->loadMeta());
        BookingWebBlock block(data.get());
        QVERIFY(block.showsUpgradeHint());
        QCOMPARE(block.hintText(), u"需要先把雲端客服更新到 0.9.0（目前 0.8.5），才能開放網頁預約。"_s);
        QVERIFY(block.pill()->isHidden());
    }

    void withoutPermissionNothingIsEditable()
    {
        connectAs(u"frontdesk"_s);
        await(data->loadMeta());
        BookingWebBlock block(data.get());
        QVERIFY(!block.isEditable());
        QVERIFY(!block.webSwitch()->isEnabled());
        QVERIFY(!block.noticeField()->isEnabled());
        QVERIFY(!block.saveButton()->isEnabled());
    }

    void address_data()
    {
        QTest::addColumn<QString>("statusUrl");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("opens");
        QTest::newRow("trimmed") << u" https://book.example/s/1 "_s << u"https://book.example/s/1"_s << true;
        QTest::newRow("not a web address") << u"javascript:alert(1)"_s << u"javascript:alert(1)"_s << false;
    }
    // Blanks around the address are trimmed before it is shown and opened. An address with another
    // scheme is still shown and can be copied, but the opener is not called and the snack names
    // the address instead.
    void address()
    {
        QFETCH(QString, statusUrl);
        QFETCH(QString, shown);
        QFETCH(bool, opens);
        cloud->status["booking_page_url"] = statusUrl.toStdString();
        connectAs(u"owner"_s);
        await(data->loadMeta());
        auto *block = new BookingWebBlock(data.get(), window.get());
        block->show();
        QCOMPARE(block->addressField()->value(), shown);
        QVERIFY(block->addressField()->copyButton()->isEnabled());
        block->openButton()->click();
        QCOMPARE(opener.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(opener.opened.first(), QUrl(shown));
        else
            QCOMPARE(snackOf(block), u"無法開啟瀏覽器："_s + shown);
    }

    // ---- Unsaved bar ----------------------------------------------------------------------------

    void retractedBarLetsClicksThrough()
    {
        QWidget host;
        host.resize(700, 300);
        auto *below = new QPushButton(u"下方"_s, &host);
        // The button fills the host, so any click the bar lets through lands on it and is counted.
        below->setGeometry(0, 0, 700, 300);
        auto *bar = new BookingUnsavedBar(u"有尚未儲存的變更"_s, u"儲存變更"_s, &host);
        bar->setGeometry(0, 300 - bar->sizeHint().height(), 700, bar->sizeHint().height());
        int saves = 0;
        bar->setOnSave([&saves] { ++saves; });
        host.show();
        // The clicks below go to the native window rather than to a widget, so Qt's own hit
        // testing picks the receiver. Sent straight to the bar, they would prove nothing about
        // clicks passing through.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        int clicks = 0;
        connect(below, &QPushButton::clicked, this, [&clicks] { ++clicks; });
        // Retracted at the start: the click reaches the button below.
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, bar->mapTo(&host, bar->rect().center()));
        QCOMPARE(clicks, 1);

        bar->setState(true, false);
        // Jumps both animations to their end, so the test does not depend on timing.
        bar->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs);
        bar->fade()->setCurrentTime(BookingUnsavedBar::kFadeMs);
        QCOMPARE(bar->offsetShare(), 0.0);
        QCOMPARE(bar->opacity(), 1.0);
        // Taken while the bar is fully out and used again after it retracts: the same point first
        // hits the save button, then the button below.
        const QPoint shownSave = bar->saveButton()->mapTo(&host, bar->saveButton()->rect().center());
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, shownSave);
        QCOMPARE(saves, 1);
        QCOMPARE(clicks, 1);

        bar->setState(false, false);
        bar->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs);
        // An offset share of 0 is fully shown and 1.4 is retracted. Only the slide is moved to its
        // end here.
        QCOMPARE(bar->offsetShare(), 1.4);
        QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {}, shownSave);
        QCOMPARE(clicks, 2);
        QCOMPARE(saves, 1);
    }

    void barButtons()
    {
        BookingUnsavedBar bar(u"營業時間有尚未儲存的變更"_s, u"儲存營業時間"_s);
        int reverts = 0;
        bar.setOnRevert([&reverts] { ++reverts; });
        bar.setState(true, false);
        QCOMPARE(bar.saveButton()->text(), u"儲存營業時間  Ctrl+S"_s);
        QVERIFY(!bar.saveButton()->isEnabled()); // no save callback
        bar.revertButton()->click();
        QCOMPARE(reverts, 1);

        // Setting the callback after the state must update the button at once, without another
        // setState.
        bar.setOnSave([] {});
        QVERIFY(bar.saveButton()->isEnabled());
        // With a save running both buttons are locked, yet the bar still counts as dirty.
        bar.setState(true, true);
        QVERIFY(!bar.saveButton()->isEnabled());
        QVERIFY(!bar.revertButton()->isEnabled());
        QVERIFY(bar.isDirty());
    }

    void saveShortcutBindsBothKeys()
    {
        QWidget host;
        auto *field = new QPushButton(&host);
        int saves = 0;
        const QList<QShortcut *> shortcuts = bindBookingSaveShortcut(&host, [&saves] { ++saves; });
        QStringList keys;
        for (QShortcut *s : shortcuts) {
            keys << s->key().toString(QKeySequence::PortableText);
            QVERIFY(s->autoRepeat());
        }
        // Portable names are the same on every platform. On macOS Qt maps Ctrl to Command and Meta
        // to Control, so binding both covers either key there.
        QCOMPARE(keys, (QStringList{u"Ctrl+S"_s, u"Meta+S"_s}));
        host.show();
        // Shortcuts fire only in the active window, so being exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        field->setFocus();
        // The key goes to a focused child, which shows that the shortcut on the host also works
        // from inside it, and that one press saves once.
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 1);
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(TestBookingSettingsFrame)
#include "tst_booking_settings_frame.moc"
