// The add-ons tab and the add-on dialog, shown in a window against the in-memory booking back end
// over HTTP: the version and permission gates, the rows, the switch and delete with their
// snacks, and the dialog's checks and saved add-on, all driven by clicks.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "test_util.h"
#include "widget_probe.h"
#include "widgets/catalogue/booking_addons_tab.h"
#include "widgets/booking/booking_detail_dialogs.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toggle_switch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Types `text` as an input method commits it (the way Chinese text arrives).
void typeText(QWidget *field, const QString &text)
{
    // The commit adds the whole string at the cursor and leaves what the field already holds, so a
    // test that replaces a text clears the field first. The event is sent, not posted, so the text
    // is there on return.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

} // namespace

// QObject has to be the first base class for moc. Qt Test runs all the tests on one object, so
// members keep their values from one test to the next; only what init() and signIn() set is fresh.
class TestBookingAddonsTab : public QObject, BookingViewFixture {
    Q_OBJECT

    qint64 mei = 0;
    // The inactive person, used to show that the editor still offers such a resource, marked as
    // disabled.
    qint64 zhe = 0;

    // Signs in, adds the two people unless `withCatalogue` is false, and loads the catalogue. What
    // a test adds to the back end before this call is picked up by that load; a test that adds
    // services afterwards loads again itself. Without the catalogue there are no resources at all,
    // which is the case where the editor has no chips.
    void signIn(const Json &workspace, bool withCatalogue = true)
    {
        signInToShop(workspace);
        if (withCatalogue) {
            mei = fake->addResource({{"name", "小美"}, {"type", "staff"}, {"color", "#E91E63"}});
            zhe = fake->addResource({{"name", "阿哲"}, {"type", "staff"}, {"active", false}});
        }
        // Loaded after the people are added, so their names are known to the store. The log is
        // cleared next, so that these requests aren't counted by the tests.
        await(data->loadMeta());
        cloud->clearRequests();
    }

    // Doesn't wait for any content, so it also serves the upgrade case, where neither a list nor
    // an empty state ever comes.
    BookingAddonsTab *openTab(int width = 1100)
    {
        return fillWindow(new BookingAddonsTab(data.get(), openWindow(width, 800)));
    }

    // For the tests that need the content at once. It waits for the list or the empty state, so it
    // would time out on a workspace that is too old.
    BookingAddonsTab *openLoadedTab(int width = 1100)
    {
        BookingAddonsTab *tab = openTab(width);
        // The macro returns without a value when it fails, which is only possible in a void
        // function, so it sits in a lambda. After a failure the test is marked as failed and the
        // tab is still returned.
        [&] { QTRY_VERIFY(tab->shows() == BookingAddonsTab::Shows::list || tab->shows() == BookingAddonsTab::Shows::empty); }();
        // The new content is shown by a posted call, as anything added to a shown layout.
        QCoreApplication::sendPostedEvents();
        return tab;
    }

private Q_SLOTS:
    void init() { QVERIFY(startBookingCloud()); }
    void cleanup() { endViewFixture(); }

    // Each row takes away one condition and keeps the other two, so a failure points at a single
    // gate.
    void gates_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("services");
        QTest::newRow("below 0.9.0") << u"0.8.5"_s << u"owner"_s << true;
        QTest::newRow("without settings") << u"0.12.0"_s << u"frontdesk"_s << true;
        QTest::newRow("no service yet") << u"0.12.0"_s << u"owner"_s << false;
    }

    void gates()
    {
        QFETCH(QString, version);
        QFETCH(QString, role);
        QFETCH(bool, services);
        // Tied to the one old version in the table: another row below 0.9.0 has to be covered here
        // too, or it would be tested as a new one.
        const bool v9 = version != u"0.8.5"_s;
        if (services)
            fake->addService({{"name", "剪髮"}});
        // Added for every row, so that the tab has a list to show wherever the version allows it.
        fake->addAddon({{"name", "洗髮"}, {"duration_min", 15}, {"price", 200}, {"active", true}, {"sort", 0}});
        signIn(shopWorkspaceAt(version, role));
        BookingAddonsTab *tab = openTab();
        if (!v9) {
            QCOMPARE(tab->shows(), BookingAddonsTab::Shows::upgrade);
            auto *upgrade = tab->findChild<BookingV9UpgradeView *>();
            QVERIFY(upgrade);
            QTRY_VERIFY(shownTextsOf(upgrade).join(u"\n"_s).contains(u"「加選項目」需要雲端客服 0.9.0 以上"_s));
            // Asked relative to the window, so the answer tells whether the button is hidden
            // within it, whatever the state of the window itself.
            QVERIFY(!tab->addButton()->isVisibleTo(window.get()));
            QVERIFY(!tab->importButton()->isVisibleTo(window.get()));
            // An explicit reload must be held back by the version gate as well, not only the first
            // load.
            tab->reloadSilently();
            QTest::qWait(50); // nothing is sent: a request would arrive on the loop
            QCOMPARE(cloud->count(u"GET /v1/addons"_s), 0);
            QVERIFY(checkLayout(window.get(), u"addons-upgrade"_s));
            return;
        }
        QTRY_COMPARE(tab->shows(), BookingAddonsTab::Shows::list);
        const bool owner = role == u"owner"_s;
        QCOMPARE(tab->addButton()->isVisibleTo(window.get()), owner);
        // Importing needs both the permission and something to import: the owner without services
        // gets only the add button.
        QCOMPARE(tab->importButton()->isVisibleTo(window.get()), owner && services);
        AddonRow *row = tab->rows().first();
        QCOMPARE(row->isClickable(), owner);
        QCOMPARE(row->activeSwitch()->isEnabled(), owner);
        // The menu opens for the front desk too; it is its entries that are disabled. Separators
        // have no meaningful enabled state and are skipped.
        QTest::mouseClick(row->moreButton(), Qt::LeftButton);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = shownMenu()));
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                QCOMPARE(a->isEnabled(), owner);
        menu->close();
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
        // Runs the event loop once, so that a dialog opened through a posted call would be there
        // before its absence is checked for the front desk.
        QTest::qWait(0);
        QCOMPARE(openDialog<AddonEditorDialog>() != nullptr, owner);
        if (auto *d = openDialog<AddonEditorDialog>())
            d->reject();
        QVERIFY(checkLayout(window.get(), u"addons-"_s + role));
    }

    void rows()
    {
        const qint64 wash = fake->addAddon({{"name", "洗髮"}, {"duration_min", 15}, {"price", 200}, {"active", true}, {"sort", 0}});
        signIn(shopWorkspace());
        // Added after signing in because it needs the id of 小美, which signIn() sets. The 99
        // belongs to no resource, and the description holds markup, so the row has to cope with
        // both.
        const qint64 limited = fake->addAddon({{"name", "延長練習"}, {"description", "<b>加練</b>"}, {"duration_min", 90},
                                               {"price", 1200}, {"resource_ids", {mei, 99}}, {"active", false}, {"sort", 10}});
        fake->addService({{"name", "剪髮"}, {"addon_ids", {wash}}});
        fake->addService({{"name", "洗剪護"}, {"addon_ids", {wash}}});
        // The services and the second add-on were added after signIn() had loaded the catalogue,
        // so it is loaded again before the tab opens.
        await(data->loadMeta());
        BookingAddonsTab *tab = openLoadedTab();
        QTRY_COMPARE(tab->rows().size(), 2);
        QCOMPARE(tab->summaryTexts(), (QStringList{u"2 個加選項目"_s, u"1 個啟用中"_s}));

        AddonRow *washRow = tab->rowFor(wash);
        QCOMPARE(washRow->servicesLabel()->text(), u"2 項服務：剪髮、洗剪護"_s);
        QCOMPARE(washRow->drawnOpacity(), 1.0);
        QCOMPARE(washRow->activeSwitch()->toolTip(), u"啟用中（點擊停用）"_s);
        AddonRow *off = tab->rowFor(limited);
        // The parts in order: 90 minutes as one hour and a half, the price with a thousands
        // separator, the staff with the unknown id as #99, and the description with its tags as
        // typed.
        QCOMPARE(off->factsLabel()->text(), u"+1 小時 30 分・+NT$1,200・限 小美、#99・<b>加練</b>"_s);
        // With automatic detection a QLabel could take the description's tags for formatting and
        // draw bold text instead of showing them.
        QCOMPARE(off->factsLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(off->servicesLabel()->text(), u"尚未開放在服務"_s);
        QCOMPARE(off->servicesLabel()->toolTip(), plainToolTip(u"尚未開放在任何服務"_s));
        QCOMPARE(off->drawnOpacity(), 0.62);
        QCOMPARE(off->activeSwitch()->toolTip(), u"已停用（點擊啟用）"_s);
        QCOMPARE(off->servicesLabel()->width(), 200);
        QTRY_VERIFY(shownTextsOf(tab).contains(
            u"加選的時間與價格會加在方案上；限定人員時，顧客只能選到能做全部所選項目的人。到「服務項目」編輯服務，勾選要開放的加選項目。"_s));
        // The same rows at a narrow and a wide window, as long facts and service names have to fit
        // both.
        for (int width : {900, 1600}) {
            window->resize(width, 800);
            QVERIFY(checkLayout(window.get(), u"addons-rows-%1"_s.arg(width)));
        }

        // A failing switch: the ring while it runs, the error snack, and the stored value again.
        cloud->script(u"PUT /v1/addons/%1"_s.arg(wash), FakeReply::error(500, u"internal"_s, u"資料庫忙碌"_s).heldUntil(u"put"_s));
        // The scripted reply is held, so the row stays busy until the release below and its busy
        // state can be checked without a race. The row is asked for again at each step instead of
        // being kept, so the checks don't depend on one widget staying alive.
        QTest::mouseClick(tab->rowFor(wash)->activeSwitch(), Qt::LeftButton);
        QTRY_VERIFY(tab->rowFor(wash)->isBusy());
        QVERIFY(!tab->rowFor(wash)->isClickable());
        // A busy row has no switch at all, so activeSwitch() is null until the request has ended.
        QVERIFY(!tab->rowFor(wash)->activeSwitch());
        QTRY_COMPARE(cloud->count(u"PUT /v1/addons/%1"_s.arg(wash)), 1);
        // The default is true, the opposite of what is expected, so a body without the field fails
        // as well.
        QCOMPARE(cloud->requestsFor(u"PUT /v1/addons/%1"_s.arg(wash)).first().json->value("active", true), false);
        cloud->release(u"put"_s);
        ToastHost *toasts = snack();
        QVERIFY(toasts->isError());
        QCOMPARE(toasts->message(), u"資料庫忙碌"_s);
        QTRY_VERIFY(!tab->rowFor(wash)->isBusy());
        // The request asked for off and failed, so the switch is back on, as stored.
        QVERIFY(tab->rowFor(wash)->activeSwitch()->isChecked());

        // A switch that succeeds.
        QTest::mouseClick(tab->rowFor(limited)->activeSwitch(), Qt::LeftButton);
        QTRY_COMPARE(snack()->message(), u"已啟用「延長練習」"_s);
        // Polled while the list may be changing: the row can be missing for a moment, and its
        // switch is null while it is busy, so both are checked before use.
        QTRY_VERIFY(tab->rowFor(limited) && tab->rowFor(limited)->activeSwitch() && tab->rowFor(limited)->activeSwitch()->isChecked());
        QTRY_COMPARE(tab->summaryTexts().value(1), u"2 個啟用中"_s);
    }

    void deleting()
    {
        const qint64 wash = fake->addAddon({{"name", "洗髮"}, {"duration_min", 15}, {"price", 200}, {"active", true}});
        signIn(shopWorkspace());
        fake->addService({{"name", "剪髮"}, {"addon_ids", {wash}}});
        fake->addService({{"name", "洗剪護"}, {"addon_ids", {wash}}});
        await(data->loadMeta());
        BookingAddonsTab *tab = openLoadedTab();
        QTRY_COMPARE(tab->rows().size(), 1);

        // The same question is answered twice, first with cancel and then with delete. The second
        // pass needs the add-on to have survived the first.
        for (const bool confirm : {false, true}) {
            QTest::mouseClick(tab->rowFor(wash)->moreButton(), Qt::LeftButton);
            QMenu *menu = nullptr;
            QTRY_VERIFY((menu = shownMenu()));
            clickMenuItem(menu, u"刪除"_s);
            BookingChoiceDialog *ask = nullptr;
            QTRY_VERIFY((ask = openDialog<BookingChoiceDialog>()));
            QVERIFY(shownTextsOf(ask).contains(u"刪除「洗髮」？"_s));
            // Both services that offer the add-on are counted and named, so the user sees what the
            // deletion touches before agreeing to it.
            QVERIFY(shownTextsOf(ask).contains(
                u"會一併從 2 項服務移除：剪髮、洗剪護。\n已成立的預約不受影響，明細照樣保留「洗髮」。若只是暫停提供，建議改用「停用」。"_s));
            QVERIFY(checkLayout(ask, u"addons-delete-ask"_s));
            QTest::mouseClick(buttonLabelledInWindow(ask, confirm ? u"刪除"_s : u"取消"_s), Qt::LeftButton);
            if (!confirm) {
                // The first question has to be gone before the next pass, or openDialog() could
                // find it again instead of the new one.
                QTRY_VERIFY(!openDialog<BookingChoiceDialog>());
                QTest::qWait(0);
                QCOMPARE(cloud->count(u"DELETE /v1/addons/%1"_s.arg(wash)), 0);
            }
        }
        QTRY_COMPARE(snack()->message(), u"已刪除「洗髮」"_s);
        // One request over both passes: the cancelled one added none.
        QCOMPARE(cloud->count(u"DELETE /v1/addons/%1"_s.arg(wash)), 1);
        // It was the only add-on, so the list gives way to the empty state.
        QTRY_COMPARE(tab->shows(), BookingAddonsTab::Shows::empty);
    }

    void editorNew()
    {
        fake->addService({{"name", "剪髮"}});
        fake->addAddon({{"name", "洗髮"}, {"sort", 40}});
        // Together with the 40 above this makes 70 the highest sort, so the new add-on must get
        // 80. Counting rows, or taking the last one added, has to lead to the same number only by
        // chance.
        fake->addAddon({{"name", "護髮"}, {"sort", 70}});
        signIn(shopWorkspace());
        BookingAddonsTab *tab = openLoadedTab();
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        AddonEditorDialog *d = nullptr;
        QTRY_VERIFY((d = openDialog<AddonEditorDialog>()));
        QCOMPARE(d->maxWidth(), 560);
        // Waited for, since focus arrives only once the dialog's window has become active.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->nameField()));
        QVERIFY(qobject_cast<const TextLimitValidator *>(d->nameField()->validator()));
        QVERIFY(checkLayout(d, u"addon-editor-new"_s));

        // Blank name and a price above the top: both messages, nothing sent.
        typeText(d->nameField(), u"  "_s);
        // One above the top of 10,000,000. The field lets it be typed; the range is checked on
        // saving.
        QTest::keyClicks(d->priceField(), u"10000001"_s);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        // Both messages after one click: the check doesn't stop at the first bad field.
        QCOMPARE(d->nameError(), u"請輸入名稱"_s);
        QCOMPARE(d->priceError(), u"請輸入 0–10,000,000"_s);
        QCOMPARE(cloud->count(u"POST /v1/addons"_s), 0);
        QVERIFY(checkLayout(d, u"addon-editor-errors"_s));

        // "不限" after two chips clears both; the help follows.
        QCOMPARE(d->staffHelp(), u"不限：所有可做這項服務的人員都能加選"_s);
        QTest::mouseClick(d->resourceChip(mei), Qt::LeftButton);
        QTest::mouseClick(d->resourceChip(zhe), Qt::LeftButton);
        // Compared as a set, so the order of the clicks doesn't matter. Choosing a person also
        // takes the check off the "不限" chip.
        QCOMPARE(d->selectedResources(), (QSet<qint64>{mei, zhe}));
        QVERIFY(!d->unlimitedChip()->isChecked());
        QCOMPARE(d->staffHelp(), u"只有勾選的人員能做；顧客加選後只會看到這些人員"_s);
        // An inactive person can still be chosen; the suffix on the chip tells them apart.
        QVERIFY(d->resourceChip(zhe)->text().endsWith(u"（停用）"_s));
        QTest::mouseClick(d->unlimitedChip(), Qt::LeftButton);
        QVERIFY(d->selectedResources().isEmpty());
        QVERIFY(!d->resourceChip(mei)->isChecked() && !d->resourceChip(zhe)->isChecked());
        QCOMPARE(d->staffHelp(), u"不限：所有可做這項服務的人員都能加選"_s);
        // One person is chosen again, so the saved body below has a list with a single id to
        // compare.
        QTest::mouseClick(d->resourceChip(mei), Qt::LeftButton);

        // Twenty minutes by four clicks on the plus button.
        for (int i = 0; i < 4; ++i) {
            // Each step replaces the stepper, so it is fetched anew in every round, and the next
            // click waits until the old one has been swapped out. Four steps of five minutes make
            // twenty.
            auto *stepper = qobject_cast<BookingStepperBase *>(d->stepper());
            QTest::mouseClick(stepper->plusButton(), Qt::LeftButton);
            QTRY_VERIFY(d->stepper() != stepper);
        }
        QCOMPARE(d->minutes(), 20);

        // A name with blanks around is saved trimmed, an empty price as 0, and the new add-on
        // takes the highest sort + 10.
        d->nameField()->clear();
        typeText(d->nameField(), u"  刮痧 "_s);
        d->priceField()->clear();
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(cloud->count(u"POST /v1/addons"_s), 1);
        const Json body = *cloud->requestsFor(u"POST /v1/addons"_s).first().json;
        QCOMPARE(body.value("name", ""), "刮痧");
        // The defaults in these checks differ from the expected values, so a field left out of the
        // body can't pass: here -1 against a price of 0.
        QCOMPARE(body.value("price", -1), 0);
        QCOMPARE(body.value("duration_min", -1), 20);
        // The highest sort, 70, plus 10.
        QCOMPARE(body.value("sort", -1), 80);
        QCOMPARE(body["resource_ids"], Json({mei}));
        QCOMPARE(body.value("active", false), true);
        QTRY_COMPARE(snack()->message(), u"已新增「刮痧」"_s);
        QTRY_VERIFY(!openDialog<AddonEditorDialog>());
        QTRY_COMPARE(tab->rows().size(), 3);
    }

    void firstAddonFromTheEmptyState()
    {
        // No people are added and no service exists, so this covers the empty state and the editor
        // without chips together.
        signIn(shopWorkspace(), false);
        BookingAddonsTab *tab = openLoadedTab();
        QCOMPARE(tab->shows(), BookingAddonsTab::Shows::empty);
        QVERIFY(!buttonLabelledInWindow(tab, u"從服務項目加入"_s)); // no service yet
        QVERIFY(shownTextsOf(tab).contains(u"還沒有加選項目"_s));
        QVERIFY(checkLayout(window.get(), u"addons-empty"_s));
        QTest::mouseClick(buttonLabelledInWindow(tab, u"新增第一個加選項目"_s), Qt::LeftButton);
        AddonEditorDialog *d = nullptr;
        QTRY_VERIFY((d = openDialog<AddonEditorDialog>()));
        QVERIFY(!d->unlimitedChip()); // no resources: the text stands in place of the chips
        QVERIFY(shownTextsOf(d).contains(u"還沒有人員或資源。"_s));
        typeText(d->nameField(), u"拔罐"_s);
        QTest::keyClicks(d->priceField(), u"300"_s);
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(cloud->count(u"POST /v1/addons"_s), 1);
        const Json body = *cloud->requestsFor(u"POST /v1/addons"_s).first().json;
        // With no add-on to follow, the first one starts at 0 and not at 10.
        QCOMPARE(body.value("sort", -1), 0);
        QCOMPARE(body.value("price", -1), 300);
        QTRY_COMPARE(tab->shows(), BookingAddonsTab::Shows::list);
    }

    // By keys alone: Space and the arrows step the time, the focus staying on the stepper as it
    // is rebuilt, and Enter in the name saves.
    void editorByKeys()
    {
        signIn(shopWorkspace(), false);
        BookingAddonsTab *tab = openLoadedTab();
        QTest::mouseClick(buttonLabelledInWindow(tab, u"新增第一個加選項目"_s), Qt::LeftButton);
        AddonEditorDialog *d = nullptr;
        QTRY_VERIFY((d = openDialog<AddonEditorDialog>()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(d->nameField()));
        typeText(d->nameField(), u"拔罐"_s);

        // Both buttons are looked up at every call, because each step replaces the stepper and its
        // buttons; a kept pointer would go stale after the first key.
        const auto plus = [&] { return qobject_cast<BookingStepperBase *>(d->stepper())->plusButton(); };
        const auto minus = [&] { return qobject_cast<BookingStepperBase *>(d->stepper())->minusButton(); };
        plus()->setFocus(Qt::TabFocusReason);
        // Sends the key to whatever widget has the focus, not to a given button, so a step that
        // loses the focus breaks the next one. It then waits for the new value and the new stepper
        // and checks that the focus is inside it.
        const auto press = [&](Qt::Key key, int minutes) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            // Kept only to be compared with the new stepper; it is never used as a widget after
            // the key.
            QWidget *before = d->stepper();
            QTest::keyClick(focus, key);
            QTRY_COMPARE(d->minutes(), minutes);
            QTRY_VERIFY(d->stepper() != before);
            QVERIFY(QApplication::focusWidget() && d->stepper()->isAncestorOf(QApplication::focusWidget()));
        };
        // Space presses the focused button, here plus: 0 to 5.
        press(Qt::Key_Space, 5);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(plus()));
        // The arrows step by direction, whichever button has the focus: Up and Right add five,
        // Down and Left take five away. So Down lowers the time below while plus has the focus.
        press(Qt::Key_Up, 10);
        press(Qt::Key_Right, 15);
        press(Qt::Key_Down, 10);
        minus()->setFocus(Qt::TabFocusReason);
        // Space on minus goes from 10 to 5, and the focus has to be on the new minus button
        // afterwards, not merely somewhere in the stepper.
        press(Qt::Key_Space, 5);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(minus()));
        press(Qt::Key_Left, 0);
        // Nothing below zero: the focus went to the button that can still step.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(plus()));
        // Leaves the time at 5, the value the saved body is checked for.
        press(Qt::Key_Up, 5);

        d->nameField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(d->nameField(), Qt::Key_Return);
        QTRY_COMPARE(cloud->count(u"POST /v1/addons"_s), 1);
        const Json body = *cloud->requestsFor(u"POST /v1/addons"_s).first().json;
        QCOMPARE(body.value("name", ""), "拔罐");
        QCOMPARE(body.value("duration_min", -1), 5);
        QTRY_VERIFY(!openDialog<AddonEditorDialog>());
    }

    // The three ways a save can end for the dialog: it succeeds, the back end refuses it, or the
    // dialog is gone before the answer comes.
    void editorSaveOutcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("saved") << u"saved"_s;
        QTest::newRow("failed") << u"failed"_s;
        QTest::newRow("closed while saving") << u"closed"_s;
    }

    void editorSaveOutcomes()
    {
        QFETCH(QString, outcome);
        // The 99 stands for a resource that no longer exists, and the sort of 30 shows whether
        // editing keeps the place of the add-on.
        const qint64 wash = fake->addAddon({{"name", "洗髮"}, {"duration_min", 15}, {"price", 200}, {"active", true},
                                            {"resource_ids", {99}}, {"sort", 30}});
        signIn(shopWorkspace());
        BookingAddonsTab *tab = openLoadedTab();
        QTRY_COMPARE(tab->rows().size(), 1);
        QTest::mouseClick(tab->rowFor(wash), Qt::LeftButton, {}, QPoint(60, tab->rowFor(wash)->height() / 2));
        AddonEditorDialog *d = nullptr;
        QTRY_VERIFY((d = openDialog<AddonEditorDialog>()));
        QCOMPARE(d->nameField()->text(), u"洗髮"_s);
        QCOMPARE(d->priceField()->text(), u"200"_s);
        QCOMPARE(d->minutes(), 15);
        QVERIFY(checkLayout(d, u"addon-editor-edit"_s));

        const QString route = u"PUT /v1/addons/%1"_s.arg(wash);
        // Only the refusal is answered at once. The other two replies are held until the release
        // below, so the dialog can be checked, and closed, while the save is still running.
        if (outcome == u"failed"_s)
            cloud->script(route, FakeReply::error(409, u"conflict"_s, u"名稱重複"_s));
        else
            cloud->script(route, FakeReply::ok().heldUntil(u"put"_s).afterWorkDone());
        d->priceField()->clear();
        QTest::mouseClick(d->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(cloud->count(route), 1);
        const Json body = *cloud->requestsFor(route).first().json;
        QCOMPARE(body.value("price", -1), 0);
        // An edited add-on keeps its sort; only a new one gets the highest plus 10, which would be
        // 40 here.
        QCOMPARE(body.value("sort", -1), 30);
        QCOMPARE(body["resource_ids"], Json::array()); // a resource that no longer exists is dropped

        if (outcome == u"failed"_s) {
            QTRY_VERIFY(d->saveError().has_value());
            // After a refusal the dialog stays open and usable, so the user can correct the input
            // and save again.
            QVERIFY(!d->isSaving());
            QVERIFY(d->saveButton()->isEnabled());
            QCOMPARE(d->priceField()->text(), QString()); // the input stays as typed
            QVERIFY(checkLayout(d, u"addon-editor-failed"_s));
            // A failed save doesn't close the dialog, so the test does it.
            d->reject();
            return;
        }
        // While saving everything but the header's close button is disabled.
        QTRY_VERIFY(d->isSaving());
        QVERIFY(!d->nameField()->isEnabled());
        QVERIFY(!d->cancelButton()->isEnabled());
        QVERIFY(!d->saveButton()->isEnabled());
        QAbstractButton *close = buttonLabelledInWindow(d, u"關閉"_s);
        QVERIFY(close && close->isEnabled());
        if (outcome == u"closed"_s) {
            // The request is already on its way and still held: closing the dialog doesn't take it
            // back, and the change reaches the list below.
            QTest::mouseClick(close, Qt::LeftButton);
            QTRY_VERIFY(!openDialog<AddonEditorDialog>());
        }
        cloud->release(u"put"_s);
        // The list follows the store in both cases; only the dialog that saw it end says so.
        QTRY_COMPARE(tab->rowFor(wash) ? tab->rowFor(wash)->factsLabel()->text() : QString(),
                     u"+15 分鐘・免費・不限人員"_s);
        if (outcome == u"closed"_s) {
            // Gives a late snack time to appear. The toast host may not exist yet if nothing has
            // been shown, which counts as no snack.
            QTest::qWait(50);
            ToastHost *toasts = ToastHost::find(window.get());
            QVERIFY(!toasts || !toasts->isShowing());
        } else {
            QTRY_COMPARE(snack()->message(), u"已儲存「洗髮」"_s);
        }
    }

    void pulseReloadsWhileShown()
    {
        fake->addAddon({{"name", "洗髮"}});
        signIn(shopWorkspace());
        BookingAddonsTab *tab = openLoadedTab();
        QTRY_COMPARE(tab->rows().size(), 1);
        const QString route = u"GET /v1/addons"_s;
        QTRY_VERIFY(cloud->count(route) >= 1);
        // Taken as it stands instead of being assumed to be 1; the counts below are relative to
        // it.
        const int first = cloud->count(route);
        data->markChanged();
        QTRY_COMPARE(cloud->count(route), first + 1);

        // Hidden: the pulse only marks the tab stale; shown again, one silent reload.
        tab->setShown(false);
        data->markChanged();
        data->markChanged();
        // Both pulses leave just this mark behind, so showing the tab again sends one request and
        // not two: first + 2 in total.
        QVERIFY(tab->isStale());
        tab->setShown(true);
        QVERIFY(!tab->isStale());
        QTRY_COMPARE(cloud->count(route), first + 2);
        QVERIFY(!tab->isLoading()); // silent: no sync indicator
        // Added straight to the back end, so the tab can learn of it only through the reload that
        // the next pulse starts.
        fake->addAddon({{"name", "護髮"}});
        data->markChanged();
        QTRY_COMPARE(tab->rows().size(), 2);
        // One request each for the pulse while shown, the return to view and this last pulse, and
        // none for the two pulses while hidden.
        QCOMPARE(cloud->count(route), first + 3);
    }
};

// The .moc include after this line is needed because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestBookingAddonsTab)
#include "tst_booking_addons_tab.moc"
