// The service extras sections shown in a window against the in-memory booking back end over HTTP:
// variant rows added, typed, checked, dragged and deleted; add-on choices with their pills, the
// retry and the manage action; per-staff rows with their result column; the combination
// estimate; and the section shown for a cloud service older than 0.9.0.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "test_util.h"
#include "widget_probe.h"
#include "theme/theme_manager.h"
#include "widgets/catalogue/booking_addon_import.h"
#include "widgets/catalogue/booking_addons_tab.h"
#include "widgets/catalogue/service_extras_sections.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toast_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The texts of the labels under `root` that show within its window, the empty ones left out.
QStringList nonEmptyTextsOf(const QWidget *root)
{
    // isVisibleTo() asks whether the label would show if the window did, so a label in a hidden
    // row is left out while one merely scrolled out of view still counts.
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->isVisibleTo(root->window()) && !l->text().isEmpty())
            out << l->text();
    return out;
}

// Types `text` as an input method commits it (the way Chinese text arrives).
void typeText(QLineEdit *field, const QString &text)
{
    field->setFocus();
    // The commit arrives as one event, so the field judges the whole text at once instead of key
    // by key. It goes in at the cursor without clearing what is there, so callers start from an
    // empty field.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

// Selects all of the field and types over it, key by key.
void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    // Backspace removes the selection before typing, because keyClicks() with an empty text sends
    // nothing. This is what lets retype(field, QString()) clear a field.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Pastes `text` over the field's content (what Ctrl+V does with the clipboard).
void pasteOver(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    // insert() replaces the selection and puts the whole text through the field's validation in
    // one go, so a text can be cut or cleaned here that typing would take character by character.
    field->insert(text);
}

// Presses the handle, moves it `dy` pixels in steps, and lets go.
void dragBy(QWidget *handle, int dy)
{
    const QPoint local = handle->rect().center();
    // The start is fixed in global coordinates before the press. The handle may move along with
    // its row during the drag, so local positions are worked out again from the global one for the
    // moves and the release.
    const QPoint global = handle->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &press);
    for (int step = 1; step <= 4; ++step) {
        // Multiplying before dividing keeps the last step exactly on dy: a dy of 90 gives 22, 45,
        // 67 and 90.
        const QPoint at = global + QPoint(0, dy * step / 4);
        // A move is caused by no button but still reports the left one as held; that is how Qt
        // tells a drag from a hover.
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(at), at, Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
    }
    const QPoint end = global + QPoint(0, dy);
    // On release the left button is the cause and is no longer among the held ones, the reverse of
    // the move events.
    QMouseEvent release(QEvent::MouseButtonRelease, handle->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(handle, &release);
}

// Reads the names from the controller, not from the row widgets, so a drag is checked in the data
// and not just on the screen.
QStringList rowNames(const ServiceExtrasController &extras)
{
    QStringList out;
    for (const auto &row : extras.rows())
        out << row->name();
    return out;
}

} // namespace

// Each test signs in, creates its own controller and places a section on it, then compares what
// the widgets show with what the controller holds. QObject has to stay the first base class,
// because moc requires it.
class TestBookingServiceV9 : public QObject, BookingViewFixture {
    Q_OBJECT

    qint64 mei = 0;
    // Ids given out by the in-memory back end and set anew by signIn(). The second person is
    // inactive, which the staff pricing test relies on for the （停用） mark.
    qint64 de = 0;

    // Signs in with two staff members and loads the catalogue. Anything that must be known from
    // the start has to be added to `fake` before this call. With loadAddons false the first add-on
    // request is left unanswered, so a section can be seen in its loading state.
    void signIn(const Json &workspace, bool loadAddons = true)
    {
        signInToShop(workspace);
        mei = fake->addResource({{"name", "小美"}, {"type", "staff"}, {"color", "#E91E63"}});
        de = fake->addResource({{"name", "阿德"}, {"type", "staff"}, {"active", false}});
        // The store asks for the add-ons by itself after the catalogue; held, they stay unloaded.
        if (!loadAddons)
            cloud->script(u"GET /v1/addons"_s, FakeReply::hang());
        await(data->loadMeta());
        // In the held case the test waits until the store's own request has gone out. If it left
        // after the requests are cleared below, it would be counted together with the one a test
        // triggers.
        if (loadAddons)
            await(data->loadAddons());
        else
            QTRY_COMPARE(cloud->count(u"GET /v1/addons"_s), 1);
        // Request counts in the tests start from zero here, so signing in and loading do not show
        // up in them.
        cloud->clearRequests();
    }

    // A window holding `view` in a scrolling column, as the editor page holds its sections.
    template <typename View>
    View *place(View *view, int width = 900)
    {
        // Builds window, scroll area, body and view as one widget tree, so the view belongs to the
        // window and tests do not delete it.
        QWidget *w = openWindow(width, 800);
        auto *column = new QVBoxLayout(w);
        column->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(w);
        // The body follows the width of the viewport, so `width` and later window resizes reach
        // the section's layout.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *body = new QWidget;
        auto *v = new QVBoxLayout(body);
        v->setContentsMargins(24, 24, 24, 24);
        v->addWidget(view);
        // The stretch takes the spare height; without it the section would be pulled down to fill
        // the window and its layout would differ from its natural one.
        v->addStretch(1);
        scroll->setWidget(body);
        column->addWidget(scroll);
        // Lets pending events run once, so the layout has settled before a test reads sizes or
        // positions.
        QTest::qWait(0);
        return view;
    }

private Q_SLOTS:
    // When this check fails, Qt Test does not run the test function that follows, so tests can
    // take the cloud for granted.
    void init() { QVERIFY(startBookingCloud()); }
    // Runs after a failed test as well, so one failure does not leave its window or cloud to the
    // next test.
    void cleanup() { endViewFixture(); }

    // Follows one section through its whole life, and the steps build on each other: the row keys,
    // names and order left by one step are what the next one expects.
    void variants()
    {
        signIn(shopWorkspace());
        ServiceExtrasController extras;
        // 45 and 650 are the time and price of the service itself, which the first row takes over
        // below.
        auto *section = place(new ServiceVariantsSection(&extras, true, 45, 650));
        QVERIFY(nonEmptyTextsOf(section).contains(u"沒有方案：顧客直接預約上方「基本資料」的服務時間與價格。"_s));
        QVERIFY(!section->countPill()->isVisibleTo(window.get()));
        QVERIFY(checkLayout(window.get(), u"variants-empty"_s));

        // The first row starts from the service; the next from the last row.
        // 新增方案 by Space moves the focus into the new row.
        section->addButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(section->addButton(), Qt::Key_Space);
        QCOMPARE(section->rowViews().size(), 1);
        VariantRowView *first = section->rowViews().first();
        // The cast gives both sides the same pointer type, which QCOMPARE needs. The focus is
        // awaited because it may arrive after the key click.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first->nameField()->edit()));
        QCOMPARE(first->minutesField()->edit()->text(), u"45"_s);
        QCOMPARE(first->priceField()->edit()->text(), u"650"_s);
        typeText(first->nameField()->edit(), u"短版"_s);
        // Typed key by key, the "a" is refused and the digits around it are kept, which gives 60.
        retype(first->minutesField()->edit(), u"6a0"_s);
        // Pasted as a whole, the text loses its thousands separator instead of being refused,
        // which gives 12500.
        pasteOver(first->priceField()->edit(), u"12,500"_s);
        QCOMPARE(first->minutesField()->edit()->text(), u"60"_s);
        QCOMPARE(first->priceField()->edit()->text(), u"12500"_s);
        // The controller has to hold the same values as numbers, not just the fields as text.
        QCOMPARE(extras.variants().first().durationMin, 60);
        QCOMPARE(extras.variants().first().price, 12500);
        QCOMPARE(extras.variants().first().name, u"短版"_s);
        QTest::mouseClick(section->addButton(), Qt::LeftButton);
        VariantRowView *second = section->rowViews().at(1);
        // The new row keeps the last row's price of 12500 but gets a longer time, 90 after 60.
        QCOMPARE(second->minutesField()->edit()->text(), u"90"_s);
        QCOMPARE(second->priceField()->edit()->text(), u"12500"_s);
        QCOMPARE(second->objectName(), u"variant-2"_s);
        QVERIFY(section->countPill()->isVisibleTo(window.get()));
        QCOMPARE(section->countPill()->label(), u"2 個方案"_s);
        QVERIFY(nonEmptyTextsOf(section).contains(u"拖曳左側把手調整順序；LINE 與網頁會依這個順序列出。空檔推播以第一個方案計算。"_s));
        for (const QString &h : {u"方案名稱"_s, u"時長"_s, u"價格"_s})
            QVERIFY(nonEmptyTextsOf(section).contains(h));

        // The name counts code points: 40 supplementary-plane characters fit, the 41st does not.
        const QString wide = QString(u"𠀋"_s).repeated(41);
        typeText(second->nameField()->edit(), wide);
        // The commit is one piece, so a name that is too long is refused whole: the field stays
        // empty and is not cut to 40.
        QCOMPARE(second->nameField()->edit()->text(), QString());
        typeText(second->nameField()->edit(), QString(u"𠀋"_s).repeated(40));
        QCOMPARE(second->nameField()->edit()->text().toUcs4().size(), 40);

        // Checks show once the editor validates, and follow the typing from then on.
        retype(second->nameField()->edit(), QString());
        // 7 lies within 5–1440 but is not a multiple of 5, so the step rule alone fails.
        retype(second->minutesField()->edit(), u"7"_s);
        // Both fields are wrong by now, yet nothing is shown before validate() has been called.
        QCOMPARE(second->nameField()->problem(), QString());
        QVERIFY(!section->validate());
        QCOMPARE(second->nameField()->problem(), u"請輸入名稱"_s);
        QCOMPARE(second->minutesField()->problem(), u"需為 5 的倍數"_s);
        // 1445 is a multiple of 5 but above 1440, so now the range rule alone fails. The message
        // changes with the typing, without another validate().
        retype(second->minutesField()->edit(), u"1445"_s.left(4));
        QCOMPARE(second->minutesField()->edit()->text(), u"1445"_s);
        QCOMPARE(second->minutesField()->problem(), u"5–1440"_s);
        retype(second->minutesField()->edit(), u"90"_s);
        typeText(second->nameField()->edit(), u"長版"_s);
        QCOMPARE(second->minutesField()->problem(), QString());
        QCOMPARE(second->nameField()->problem(), QString());
        QVERIFY(section->validate());
        QVERIFY(checkLayout(window.get(), u"variants-two"_s));

        // Dragging the first row below the second swaps them; the keys stay with the rows.
        dragBy(first->handle(), first->height() + first->height() / 2);
        QCOMPARE(rowNames(extras), (QStringList{u"長版"_s, u"短版"_s}));
        // The view order follows the controller: the row with key 2 now comes first, so key and
        // position no longer agree.
        QCOMPARE(section->rowViews().first()->key(), 2);
        // The lift is awaited because the dropped row may still be settling after the release.
        QTRY_COMPARE(first->lift(), 0.0);
        // While not enabled nothing moves and nothing can be typed or deleted.
        section->setEditable(false);
        QVERIFY(!section->rowViews().first()->nameField()->edit()->isEnabled());
        QVERIFY(!section->rowViews().first()->deleteButton()->isEnabled());
        QVERIFY(!section->addButton()->isEnabled());
        // The events go straight to the handle, so this shows that a drag is refused, not just
        // that the buttons look disabled.
        dragBy(section->rowViews().first()->handle(), 80);
        QCOMPARE(rowNames(extras), (QStringList{u"長版"_s, u"短版"_s}));
        section->setEditable(true);

        // Deleting a row.
        QTest::mouseClick(section->rowView(2)->deleteButton(), Qt::LeftButton);
        QCOMPARE(rowNames(extras), QStringList{u"短版"_s});
        // The controller drops the row at once, while its widget may be deleted later, so the
        // widget count is awaited.
        QTRY_COMPARE(section->findChildren<VariantRowView *>().size(), 1);

        // Twelve rows: the button says so and does nothing.
        while (extras.rowCount() < 12)
            QTest::mouseClick(section->addButton(), Qt::LeftButton);
        // One row was left, so eleven clicks lead to the limit of twelve.
        QCOMPARE(section->addButton()->text(), u"方案最多 12 個"_s);
        QVERIFY(!section->addButton()->isEnabled());
        QTest::mouseClick(section->addButton(), Qt::LeftButton);
        QCOMPARE(extras.rowCount(), 12);
        QCOMPARE(section->countPill()->label(), u"12 個方案"_s);
        window->resize(1600, 800);
        QVERIFY(checkLayout(window.get(), u"variants-twelve-1600"_s));
    }

    void addons()
    {
        // A second service has to exist before signing in; it is what makes the import button
        // appear further down.
        fake->addService({{"name", "其他服務"}});
        signIn(shopWorkspace(), false);
        // Added while the store's first request is still held, so these two become known through
        // the retry. The name differs from the service name 剪髮 by the part in brackets and still
        // counts as the same.
        const qint64 self = fake->addAddon({{"name", "剪髮(加長)"}, {"duration_min", 20}, {"price", 300}, {"active", true}, {"sort", 0}});
        const qint64 off = fake->addAddon({{"name", "洗髮"}, {"duration_min", 10}, {"price", 200}, {"active", false}, {"sort", 10}});
        ServiceExtrasController extras;
        int managed = 0;
        auto *section = place(new ServiceAddonsSection(data.get(), &extras, true, std::nullopt, u"剪髮"_s, [&managed] { ++managed; }));

        // Not loaded yet: the progress line; "重試" loads them.
        QVERIFY(nonEmptyTextsOf(section).contains(u"載入加選項目中…"_s));
        QVERIFY(section->rows().isEmpty());
        QVERIFY(checkLayout(window.get(), u"addons-loading"_s));
        // The retry works although the first request was never answered.
        QTest::mouseClick(section->retryButton(), Qt::LeftButton);
        QTRY_COMPARE(section->rows().size(), 2);
        // Signing in cleared the earlier request, so this one belongs to the click: a retry sends
        // exactly one.
        QCOMPARE(cloud->count(u"GET /v1/addons"_s), 1);
        QVERIFY(!section->retryButton()->isVisibleTo(window.get()));

        ServiceAddonRow *selfRow = section->rowFor(self);
        QVERIFY(selfRow->selfPill()->isVisibleTo(window.get()));
        QVERIFY(!selfRow->inactivePill()->isVisibleTo(window.get()));
        // For an add-on named like the service, this warning takes the place of the usual time and
        // price line.
        QCOMPARE(selfRow->subtitle()->text(), u"與這項服務同名，顧客選「剪髮」時不會看到它"_s);
        ServiceAddonRow *offRow = section->rowFor(off);
        QVERIFY(offRow->inactivePill()->isVisibleTo(window.get()));
        QVERIFY(!offRow->selfPill()->isVisibleTo(window.get()));
        QCOMPARE(offRow->subtitle()->text(), u"+10 分鐘・+NT$200・不限人員"_s);
        QCOMPARE(section->summary()->text(), u"尚未開放任何加選項目。"_s);
        QVERIFY(section->importButton()->isVisibleTo(window.get()));
        QCOMPARE(section->createButton()->text(), u"新增加選項目"_s);

        // Ticking chooses; the line counts what is chosen among the listed add-ons.
        QTest::mouseClick(offRow->checkBox(), Qt::LeftButton);
        // An inactive add-on can be chosen too, and the line below counts it. The combination
        // estimate, in contrast, leaves it out.
        QCOMPARE(extras.chosenAddonIds(), QList<qint64>{off});
        QCOMPARE(section->summary()->text(), u"已開放 1 項，顧客可以複選。"_s);
        QTest::mouseClick(section->rowFor(self)->checkBox(), Qt::LeftButton);
        QCOMPARE(section->summary()->text(), u"已開放 2 項，顧客可以複選。"_s);
        QTest::mouseClick(section->rowFor(off)->checkBox(), Qt::LeftButton);
        QCOMPARE(extras.chosenAddonIds(), QList<qint64>{self});

        // A typed name that no longer matches drops the pill.
        section->setServiceName(u"染髮"_s);
        QVERIFY(!section->rowFor(self)->selfPill()->isVisibleTo(window.get()));
        // Once the names differ, the usual line is back, built from the add-on's 20 minutes and
        // 300.
        QCOMPARE(section->rowFor(self)->subtitle()->text(), u"+20 分鐘・+NT$300・不限人員"_s);
        QVERIFY(checkLayout(window.get(), u"addons-list"_s));

        QTest::mouseClick(section->manageButton(), Qt::LeftButton);
        QCOMPARE(managed, 1);
        section->setEditable(false);
        QVERIFY(!section->rowFor(self)->checkBox()->isEnabled());
        QVERIFY(!section->createButton()->isEnabled());
        QVERIFY(!section->importButton()->isEnabled());
    }

    void addingAddons()
    {
        // This service is the one candidate for the import dialog later on, so it must be in the
        // catalogue before signing in.
        fake->addService({{"name", "手工甜點"}, {"duration_min", 15}, {"price", 120}});
        signIn(shopWorkspace());
        const qint64 wash = fake->addAddon({{"name", "洗髮"}, {"duration_min", 10}, {"price", 200}, {"active", true}});
        // The add-on was created after signIn() had loaded the list, so the list is loaded again.
        await(data->loadAddons());
        ServiceExtrasController extras;
        // One add-on is chosen beforehand, to show that the two ways of adding extend the choice
        // and do not replace it: it grows from 1 to 2 to 3.
        extras.setAddon(wash, true);
        auto *section = place(new ServiceAddonsSection(data.get(), &extras, true, std::nullopt, u"剪髮"_s, {}));

        // A new add-on made from here is chosen at once.
        QTest::mouseClick(section->createButton(), Qt::LeftButton);
        AddonEditorDialog *editor = openedDialog<AddonEditorDialog>();
        QVERIFY(editor);
        typeText(editor->nameField(), u"熱毛巾"_s);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE(extras.chosenAddonIds().size(), 2);
        // A newly chosen id goes to the end of the list, so last() finds the add-on just made.
        const qint64 towel = extras.chosenAddonIds().last();
        QCOMPARE(data->addonById(towel)->name, u"熱毛巾"_s);
        // The new row may not be listed yet. rowFor() is tested first, so the check box is not
        // reached through a null pointer while waiting.
        QTRY_VERIFY(section->rowFor(towel) && section->rowFor(towel)->checkBox()->isChecked());

        // Add-ons made from other services are chosen too, and a snack says how many.
        QTest::mouseClick(section->importButton(), Qt::LeftButton);
        AddonImportDialog *import = openedDialog<AddonImportDialog>();
        QVERIFY(import);
        QTRY_VERIFY(!import->candidates().isEmpty());
        // The dialog may open with its candidate already selected. Clicking "select all" just when
        // nothing is selected leads to one selected item from either state.
        if (import->countedSelection() == 0)
            QTest::mouseClick(import->selectAll(), Qt::LeftButton);
        QCOMPARE(import->countedSelection(), 1);
        QTest::mouseClick(import->importButton(), Qt::LeftButton);
        QTRY_COMPARE(extras.chosenAddonIds().size(), 3);
        ToastHost *toasts = nullptr;
        // The search is repeated on each try, because the toast host may not exist yet; the
        // pointer it finds is used for the message below.
        QTRY_VERIFY((toasts = ToastHost::find(window.get())) && toasts->isShowing());
        // The message counts what this import added, 1, and not the 3 chosen in all.
        QCOMPARE(toasts->message(), u"已加入並勾選 1 個加選項目（儲存服務後生效）"_s);
        QCOMPARE(data->addonById(extras.chosenAddonIds().last())->name, u"手工甜點"_s);
        QTRY_COMPARE(section->summary()->text(), u"已開放 3 項，顧客可以複選。"_s);
    }

    void addonsEmptyAndUpgrade()
    {
        signIn(shopWorkspace());
        ServiceExtrasController extras;
        auto *section = place(new ServiceAddonsSection(data.get(), &extras, true, std::nullopt, u"剪髮"_s, {}));
        QVERIFY(nonEmptyTextsOf(section).contains(u"還沒有加選項目。加選項目是全店共用的，建立一次就能掛在多項服務上。"_s));
        QVERIFY(!section->importButton()->isVisibleTo(window.get())); // no other service
        QVERIFY(section->createButton()->isVisibleTo(window.get()));
        QVERIFY(checkLayout(window.get(), u"addons-empty"_s));

        // The empty version stands for a cloud that reports none; the text then says 舊版 where the
        // number would be.
        for (const QString &version : {u"0.8.5"_s, QString()}) {
            auto *upgrade = new ServiceV9UpgradeSection(version);
            auto *layout = window->findChild<QScrollArea *>()->widget()->layout();
            // The cast relies on place() giving the scrolled body a QVBoxLayout. If place()
            // changes its layout, this has to change with it.
            static_cast<QVBoxLayout *>(layout)->insertWidget(0, upgrade);
            QTRY_VERIFY(nonEmptyTextsOf(upgrade).contains(u"方案與加選"_s));
            const QString texts = nonEmptyTextsOf(upgrade).join(u"\n"_s);
            QVERIFY2(texts.contains(u"需要先把雲端客服更新到 0.9.0（目前 "_s + (version.isEmpty() ? u"舊版"_s : version) +
                                    u"）。在「設定 › 雲端客服」更新後就能設定方案、加選項目與人員分價。"_s),
                     qPrintable(texts));
            QVERIFY(checkLayout(window.get(), u"upgrade"_s));
            // Deleting the section also takes it out of the layout, so the next version is checked
            // with a single upgrade section in the window.
            delete upgrade;
        }
    }

    void staffPricing()
    {
        signIn(shopWorkspace());
        ServiceExtrasController extras;
        auto *section = place(new ServiceStaffPricingSection(data.get(), &extras, {}, 60, 650, true));
        QVERIFY(nonEmptyTextsOf(section).contains(u"先在「預約方式」勾選可做這項服務的人員或資源，就能分別設定價格與時間。"_s));
        // Rows follow the chosen resources, inactive ones included.
        section->setResourceIds({mei, de});
        QCOMPARE(section->rows().size(), 2);
        QTRY_VERIFY(nonEmptyTextsOf(section).contains(u"阿德（停用）"_s));
        QCOMPARE(section->note()->text(),
                 u"「套用後」以第一個方案（沒有方案時用服務本身）的 1 小時・NT$650 計算。負數＝減價或縮短時間。"_s);
        StaffPricingRow *meiRow = section->rowFor(mei);
        QCOMPARE(meiRow->result()->text(), u"不調整"_s);
        QVERIFY(!section->countPill()->isVisibleTo(window.get()));

        // Signed fields: typing keeps the leading match, a paste is cut, not refused.
        QTest::keyClicks(meiRow->priceField()->edit(), u"-1e2"_s);
        QCOMPARE(meiRow->priceField()->edit()->text(), u"-12"_s);
        QCOMPARE(meiRow->result()->text(), u"1 小時・NT$638"_s);
        QVERIFY(!meiRow->resultIsError());
        QCOMPARE(section->countPill()->label(), u"1 位有調整"_s);
        StaffPricingRow *deRow = section->rowFor(de);
        // The paste is cut after the sign and seven digits.
        pasteOver(deRow->minutesField()->edit(), u"-12345678"_s);
        QCOMPARE(deRow->minutesField()->edit()->text(), u"-1234567"_s);
        // The paste is kept up to the first character that does not fit, here the second minus
        // sign, which leaves 12.
        pasteOver(deRow->minutesField()->edit(), u"12-3"_s);
        QCOMPARE(deRow->minutesField()->edit()->text(), u"12"_s);
        // 60 - 60 leaves 0 minutes, which is an error even though the price is fine. The row still
        // counts as adjusted.
        retype(deRow->minutesField()->edit(), u"-60"_s);
        QCOMPARE(deRow->result()->text(), u"0 分鐘・NT$650"_s);
        QVERIFY(deRow->resultIsError());
        QCOMPARE(deRow->result()->currentColor(), currentScheme().error);
        QCOMPARE(section->countPill()->label(), u"2 位有調整"_s);
        QVERIFY(checkLayout(window.get(), u"staff-pricing"_s));

        // 0 in a field counts as no adjustment.
        retype(deRow->minutesField()->edit(), u"0"_s);
        QCOMPARE(deRow->result()->text(), u"不調整"_s);
        // The controller leaves out a person whose values amount to nothing, so a typed 0 does not
        // end up among the adjustments.
        QCOMPARE(extras.staffAdjust({mei, de}).keys(), QList<qint64>{mei});

        // A resource taken out keeps its values for when it comes back.
        section->setResourceIds({de});
        QTRY_VERIFY(!section->rowFor(mei));
        // The remaining person has a 0, so no adjustment is left to count and the pill hides.
        QVERIFY(!section->countPill()->isVisibleTo(window.get()));
        section->setResourceIds({mei, de});
        // The value comes back from the controller, which keeps it while there is no row to show
        // it.
        QCOMPARE(section->rowFor(mei)->priceField()->edit()->text(), u"-12"_s);
        // A new base is applied to adjustments typed earlier: the price becomes 10 - 12 = -2, and
        // a negative price is an error. The empty minutes field leaves the 30 as they are.
        section->setBase(30, 10);
        QCOMPARE(section->rowFor(mei)->result()->text(), u"30 分鐘・NT$-2"_s);
        QVERIFY(section->rowFor(mei)->resultIsError());
        section->setEditable(false);
        QVERIFY(!section->rowFor(mei)->priceField()->edit()->isEnabled());
        window->resize(1600, 800);
        QVERIFY(checkLayout(window.get(), u"staff-pricing-1600"_s));
    }

    void comboPreview()
    {
        signIn(shopWorkspace());
        const qint64 wash = fake->addAddon({{"name", "洗髮"}, {"duration_min", 10}, {"price", 200}, {"active", true}});
        const qint64 off = fake->addAddon({{"name", "停售"}, {"duration_min", 50}, {"price", 999}, {"active", false}});
        await(data->loadAddons());
        ServiceExtrasController extras;
        auto *card = place(new ServiceComboPreview(data.get(), &extras, 45, 650, {}, 0, 0), 420);
        // The parts of a tile are title, time, price and the names combined. With nothing to
        // combine the last part is empty, hence the trailing bar.
        QCOMPARE(card->tileTexts(), QStringList{u"只有一種組合|45 分鐘|NT$650|"_s});
        // Without resources there is no pill for staff at all, unlike at the end of this test.
        QCOMPARE(card->pillTexts(), (QStringList{u"沒有方案"_s, u"沒有加選"_s}));
        QCOMPARE(card->noteText(), QString());
        QVERIFY(checkLayout(window.get(), u"combo-single"_s));

        extras.addRow(60, 900);
        extras.rows().last()->setName(u"60 分鐘"_s);
        extras.addRow(90, 1300);
        extras.rows().last()->setName(u"90 分鐘"_s);
        // The setters take text, just as the fields deliver it, so signs and empty values pass
        // through the same way.
        extras.staffRow(mei)->setMinutes(u"-10"_s);
        extras.staffRow(mei)->setPrice(u"-100"_s);
        extras.staffRow(de)->setMinutes(u"15"_s);
        extras.staffRow(de)->setPrice(u"300"_s);
        extras.setAddon(wash, true);
        extras.setAddon(off, true);
        // The staff values were already set, but they count for the resources chosen here.
        card->setResourceIds({mei, de});
        card->setBuffers(10, 5);
        // Shortest: 60 - 10 = 50 minutes and 900 - 100 = 800, without add-ons. Longest: 90 + 15 +
        // 10 = 115 minutes and 1300 + 300 + 200 = 1800. The service's own 45 minutes and 650 no
        // longer take part once there are variants, and the inactive add-on with its 50 minutes
        // and 999 is left out. The inactive staff member does count.
        QCOMPARE(card->tileTexts(), (QStringList{u"最短組合|50 分鐘|NT$800|60 分鐘＋小美"_s,
                                                 u"最長組合|1 小時 55 分|NT$1,800|90 分鐘＋阿德＋洗髮"_s}));
        QCOMPARE(card->pillTexts(), (QStringList{u"2 個方案"_s, u"1 個加選"_s, u"2 位人員分價"_s}));
        // 10 before and 5 after make 15. They appear in this note and are not part of the times in
        // the tiles.
        QCOMPARE(card->noteText(), u"另加前後間隔 15 分鐘（只加在整段頭尾，顧客看不到）。"_s);
        // The accessors above could be right while the card shows something else, so the same
        // texts are looked for in the visible labels.
        for (const QString &text : {u"最短組合"_s, u"1 小時 55 分"_s, u"NT$1,800"_s, u"90 分鐘＋阿德＋洗髮"_s, u"組合試算"_s,
                                    u"依目前表單即時計算，尚未儲存也會更新"_s, card->noteText()})
            QTRY_VERIFY2(nonEmptyTextsOf(card).contains(text), qPrintable(text));
        QVERIFY(checkLayout(window.get(), u"combo-range"_s));

        // Staff adjustments count also when none is set, as long as resources are chosen.
        extras.staffRow(mei)->setMinutes(QString());
        extras.staffRow(mei)->setPrice(QString());
        extras.staffRow(de)->setMinutes(QString());
        extras.staffRow(de)->setPrice(QString());
        // Empty values make no adjustment, so the number drops to 0, but the pill stays because
        // resources are still chosen.
        QCOMPARE(card->pillTexts().last(), u"0 位人員分價"_s);
    }
};

// Provides main() with a QApplication, which widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestBookingServiceV9)
#include "tst_service_extras_sections.moc"
