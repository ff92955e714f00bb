// The booking form tab against the in-memory booking back end over HTTP: the limit of fifteen
// questions, the dirty test (order counts, options of a text question do not), reorder by drag,
// delete after asking, a store reload clean and dirty, the checks and what a save sends, a failed
// save, the preview card's services, a user who may only look, and the layout at three widths in
// both themes.
#include "booking_view_fixture.h"
#include "layout_check.h"
#include "screenshot_check.h"
#include "test_json.h"
#include "widget_probe.h"
#include "models/booking/booking_store.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_answers_editor.h"
#include "widgets/schedule/form_question_editor.h"
#include "widgets/schedule/booking_form_tab.h"
#include "widgets/booking/booking_reorder_list.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/schedule/line_question_preview.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

Json question(const std::string &key, const std::string &label, const std::string &type = "text",
              Json options = Json::array())
{
    return Json{{"key", key},         {"label", label},         {"type", type},      {"required", false},
                {"options", options}, {"placeholder", ""},      {"help", ""},        {"save_to_customer", nullptr},
                {"ask_in_line", true}};
}

QStringList keysOf(const QList<BookingFormField> &fields)
{
    QStringList out;
    for (const BookingFormField &f : fields)
        out << f.key;
    return out;
}

// Drags the handle of `row` in `list` to the vertical middle of the gap before `target` (or below
// the last row).
void dragRow(BookingReorderList *list, int row, int target)
{
    QWidget *handle = list->rowAt(row)->findChild<QWidget *>(u"drag-handle"_s);
    QVERIFY(handle);
    const QPoint start = handle->rect().center();
    const int y = target < list->count() ? list->rowAt(target)->geometry().top() - 2
                                         : list->rowAt(list->count() - 1)->geometry().bottom() + 3;
    const QPoint end = handle->mapFrom(list, QPoint(handle->mapTo(list, start).x(), y));
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, end);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
}

} // namespace

class TestBookingFormTab : public QObject, BookingViewFixture {
    Q_OBJECT

    BookingFormTab *tab = nullptr;

    bool open(const QString &role = u"owner"_s, int width = 1200)
    {
        signInLoaded(shopWorkspace(u"小島咖啡"_s, role));
        tab = new BookingFormTab(data.get(), openWindow(width, 900));
        return showFilling(tab);
    }

    void setQuestions(std::initializer_list<Json> questions)
    {
        Json fields = Json::array();
        for (const Json &q : questions)
            fields.push_back(q);
        fake->settings["booking_form"] = {{"fields", fields}};
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBookingCloud());
        Json birthday = question("birthday", "生日", "date");
        birthday["save_to_customer"] = "birthday";
        birthday["required"] = true;
        Json seat = question("seat", "座位", "text");
        seat["ask_in_line"] = false;
        setQuestions({birthday, question("allergy", "過敏", "textarea"), seat});
        fake->settings["shop"] = {{"name", "小島咖啡"}};
    }

    void cleanup()
    {
        tab = nullptr;
        endViewFixture();
    }

    void limitOfFifteen_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("fourteen") << 14;
        QTest::newRow("fifteen") << 15;
    }

    void limitOfFifteen()
    {
        QFETCH(int, count);
        Json fields = Json::array();
        for (int i = 0; i < count; ++i)
            fields.push_back(question("q" + std::to_string(i), "問題 " + std::to_string(i)));
        fake->settings["booking_form"] = {{"fields", fields}};
        QVERIFY(open());
        const bool full = count == 15;
        QCOMPARE(tab->countPill()->label(), u"%1 / 15"_s.arg(count));
        QCOMPARE(tab->countPill()->tone(), full ? StatusTone::warning : StatusTone::neutral);
        QCOMPARE(tab->addButton()->isEnabled(), !full);
        QCOMPARE(tab->addButton()->toolTip(), full ? u"最多 15 個欄位"_s : QString());
    }

    // Rows show type, details and pills; moving a row down and back, and changing the options of
    // a text question, leave the tab clean; a real move shows the unsaved bar.
    void dirtyAndReorder()
    {
        QVERIFY(open());
        QCOMPARE(tab->bodyIndex(), 2);
        QCOMPARE(tab->list()->count(), 3);
        QVERIFY(!tab->isDirty());
        QVERIFY(!tab->unsavedBar()->isVisible());
        QVERIFY(!tab->problemCallout()->isVisible());
        QVERIFY(tab->note()->isVisible());

        dragRow(tab->list(), 0, 2);
        QCOMPARE(keysOf(tab->draft()), (QStringList{u"allergy"_s, u"birthday"_s, u"seat"_s}));
        QVERIFY(tab->isDirty());
        QVERIFY(tab->unsavedBar()->isVisible());
        dragRow(tab->list(), 1, 0);
        QCOMPARE(keysOf(tab->draft()), (QStringList{u"birthday"_s, u"allergy"_s, u"seat"_s}));
        QVERIFY(!tab->isDirty());
        dragRow(tab->list(), 0, 3);
        QCOMPARE(keysOf(tab->draft()), (QStringList{u"allergy"_s, u"seat"_s, u"birthday"_s}));
        tab->unsavedBar()->revertButton()->click();
        QVERIFY(!tab->isDirty());

        // Options of a text question are not part of what is saved.
        tab->editButton(1)->click();
        auto *dialog = openedDialog<FieldEditorDialog>();
        QVERIFY(dialog);
        dialog->setType(FormFieldType::select);
        dialog->optionInput()->setText(u"花生"_s);
        dialog->addOptionButton()->click();
        dialog->setType(FormFieldType::textarea);
        dialog->submitButton()->click();
        QVERIFY(!tab->isDirty());
    }

    // Deleting asks first; only "刪除" removes the question.
    void deleteAsks()
    {
        QVERIFY(open());
        tab->deleteButton(0)->click();
        auto *ask = openedDialog<BookingChoiceDialog>();
        QVERIFY(ask);
        QCOMPARE(ask->windowTitle(), u"刪除「生日」？"_s);
        shownButton(ask, u"取消"_s)->click();
        QTRY_VERIFY(ask->isAnswered());
        QCOMPARE(tab->draft().size(), 3);

        tab->deleteButton(0)->click();
        ask = openedDialog<BookingChoiceDialog>();
        QVERIFY(ask);
        shownButton(ask, u"刪除"_s)->click();
        QCOMPARE(keysOf(tab->draft()), (QStringList{u"allergy"_s, u"seat"_s}));
        QVERIFY(tab->isDirty());
    }

    // A reload while dirty keeps the edited list; while clean it replaces both lists.
    void storeReload()
    {
        QVERIFY(open());
        setQuestions({question("pet", "寵物")});
        await(data->loadMeta());
        QCOMPARE(keysOf(tab->base()), QStringList{u"pet"_s});
        QCOMPARE(keysOf(tab->draft()), QStringList{u"pet"_s});

        tab->addButton()->click();
        auto *add = openedDialog<FieldEditorDialog>();
        QVERIFY(add);
        add->labelField()->setText(u"車牌號碼"_s);
        add->submitButton()->click();
        QCOMPARE(keysOf(tab->draft()), (QStringList{u"pet"_s, u"plate"_s}));
        setQuestions({question("other", "其他")});
        await(data->loadMeta());
        QCOMPARE(keysOf(tab->draft()), (QStringList{u"pet"_s, u"plate"_s}));
        QCOMPARE(keysOf(tab->base()), QStringList{u"pet"_s});
    }

    // No questions: the empty state's button opens the editor, and its question is appended;
    // a click on a row opens that question.
    void emptyAndAdd()
    {
        setQuestions({});
        QVERIFY(open());
        QVERIFY(tab->emptyView()->isVisible());
        QVERIFY(!tab->list()->isVisible());
        QVERIFY(!tab->note()->isVisible());
        QCOMPARE(tab->countPill()->label(), u"0 / 15"_s);
        QCOMPARE(tab->preview()->note(), u"沒有自訂問題：填完姓名電話後直接顯示確認卡片。"_s);
        shownButton(tab, u"新增第一個欄位"_s)->click();
        auto *add = openedDialog<FieldEditorDialog>();
        QVERIFY(add);
        add->labelField()->insert(u"您的生日"_s);
        add->submitButton()->click();
        QCOMPARE(keysOf(tab->draft()), QStringList{u"birthday"_s});
        QVERIFY(tab->isDirty());
        QVERIFY(!tab->emptyView()->isVisible());
        QCOMPARE(tab->preview()->bubbles().value(4), u"bot: 請輸入您的生日（選填）"_s);

        QTest::mouseClick(tab->list()->rowAt(0), Qt::LeftButton, {}, QPoint(tab->list()->rowAt(0)->width() / 2, 10));
        auto *edit = openedDialog<FieldEditorDialog>();
        QVERIFY(edit);
        QCOMPARE(edit->windowTitle(), u"編輯欄位"_s);
        QCOMPARE(edit->keyText(), u"birthday"_s);
        edit->cancelButton()->click();
        QCOMPARE(keysOf(tab->draft()), QStringList{u"birthday"_s});
    }

    // Two questions with one key: both rows get the error border, the save names the second
    // question, and nothing is sent.
    void repeatedKeyBlocksSave()
    {
        setQuestions({question("allergy", "過敏"), question("note", "備註"), question("allergy", "注意事項")});
        QVERIFY(open());
        QVERIFY(tab->rowHasError(0));
        QVERIFY(!tab->rowHasError(1));
        QVERIFY(tab->rowHasError(2));
        QVERIFY(tab->problemCallout()->isVisible());
        dragRow(tab->list(), 1, 0);
        tab->unsavedBar()->saveButton()->click();
        QCOMPARE(snackOf(tab), u"請先修正：注意事項：代號「allergy」重複"_s);
        QCOMPARE(settingsWrites().size(), 0);
    }

    void saves_data()
    {
        QTest::addColumn<bool>("settingsInReply");
        QTest::newRow("reply with settings") << true;
        QTest::newRow("reply without settings") << false;
    }

    // The whole list goes in the tab's order, each question in its wire form; ⌘S saves too.
    void saves()
    {
        QFETCH(bool, settingsInReply);
        fake->settingsInReply = settingsInReply;
        QVERIFY(open());
        dragRow(tab->list(), 2, 0);
        QTest::keyClick(tab, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!tab->isSaving());
        QCOMPARE(settingsWrites().size(), 1);
        QCOMPARE(dumped(settingsWrites().first()),
                 R"({"booking_form":{"fields":[)"
                 R"({"key":"seat","label":"座位","type":"text","required":false,"options":[],"placeholder":"","help":"","save_to_customer":null,"ask_in_line":false},)"
                 R"({"key":"birthday","label":"生日","type":"date","required":true,"options":[],"placeholder":"","help":"","save_to_customer":"birthday","ask_in_line":true},)"
                 R"({"key":"allergy","label":"過敏","type":"textarea","required":false,"options":[],"placeholder":"","help":"","save_to_customer":null,"ask_in_line":true}]}})");
        QCOMPARE(snackOf(tab), u"已儲存預約表單欄位"_s);
        QVERIFY(!tab->isDirty());
        QCOMPARE(keysOf(data->fields()), (QStringList{u"seat"_s, u"birthday"_s, u"allergy"_s}));
        QCOMPARE(keysOf(tab->base()), (QStringList{u"seat"_s, u"birthday"_s, u"allergy"_s}));
    }

    void failedSaveStaysDirty()
    {
        QVERIFY(open());
        dragRow(tab->list(), 2, 0);
        cloud->script(u"PUT /v1/settings"_s, FakeReply::error(500, u"internal"_s, u"壞掉了"_s));
        tab->unsavedBar()->saveButton()->click();
        QTRY_VERIFY(!tab->isSaving());
        QVERIFY(snackOf(tab).startsWith(u"儲存失敗："_s));
        QVERIFY(tab->isDirty());
        QCOMPARE(keysOf(tab->draft()), (QStringList{u"seat"_s, u"birthday"_s, u"allergy"_s}));
    }

    // The services of the preview's dropdown, and what the preview shows for each.
    void previewServices()
    {
        fake->addService({{"id", 7}, {"name", "剪髮"}, {"duration_min", 60}, {"price", 600}, {"active", true},
                          {"form_field_keys", {"birthday", "allergy"}}});
        fake->addService({{"id", 8}, {"name", "洗髮"}, {"duration_min", 30}, {"price", 300}, {"active", true},
                          {"form_field_keys", Json::array()}});
        fake->addService({{"id", 9}, {"name", "護髮"}, {"duration_min", 30}, {"price", 900}, {"active", true}});
        QVERIFY(open());
        QComboBox *box = tab->previewServiceBox();
        QVERIFY(box->isVisible());
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, (QStringList{u"全部欄位"_s, u"剪髮（自選 2 項）"_s, u"洗髮（不詢問）"_s, u"護髮"_s}));
        // All questions asked in LINE: the back-office one is left out.
        QCOMPARE(keysOf(tab->previewQuestions()), (QStringList{u"birthday"_s, u"allergy"_s}));
        QCOMPARE(tab->preview()->shownHeader(), u"小島咖啡"_s);

        box->activated(2);
        QCOMPARE(tab->previewService(), std::optional<qint64>(8));
        QVERIFY(tab->previewQuestions().isEmpty());
        QCOMPARE(tab->preview()->bubbles().size(), 4);
        QCOMPARE(tab->preview()->cardRows().first(), u"服務|洗髮"_s);
        QCOMPARE(tab->preview()->note(), u"沒有自訂問題：填完姓名電話後直接顯示確認卡片。"_s);
    }

    // Without "settings": no add, no handles, the lock callout, and ⌘S does nothing.
    void readOnly()
    {
        QVERIFY(open(u"frontdesk"_s));
        QVERIFY(!tab->mayEdit());
        QVERIFY(tab->readOnlyCallout()->isVisible());
        QVERIFY(!tab->addButton()->isVisible());
        QVERIFY(!tab->editButton(0));
        QVERIFY(!tab->list()->rowAt(0)->findChild<QWidget *>(u"drag-handle"_s));
        QTest::keyClick(tab, Qt::Key_S, Qt::ControlModifier);
        QTest::qWait(0);
        QCOMPARE(settingsWrites().size(), 0);
    }

    void layout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {900, 1100, 1600})
            for (bool dark : {false, true})
                QTest::addRow("%d %s", width, dark ? "dark" : "light") << width << dark;
    }

    // Nothing cut or overlapping at three widths in both themes; the cards side by side from 940.
    void layout()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        theme.setDark(dark, false);
        setQuestions({question("birthday", "生日", "date"), question("allergy", "過敏或注意事項", "textarea"),
                      question("referral", "從哪裡得知本店", "select", {"Instagram", "朋友介紹", "路過"}),
                      question("allergy", "重複的代號")});
        QVERIFY(open(u"owner"_s, width));
        dragRow(tab->list(), 3, 0);
        tab->unsavedBar()->slide()->setCurrentTime(BookingUnsavedBar::kSlideMs);
        tab->unsavedBar()->fade()->setCurrentTime(BookingUnsavedBar::kFadeMs);
        QCOMPARE(tab->isTwoColumns(), width >= 940);
        const QString name = u"form-%1-%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
        QVERIFY(checkLayout(window.get(), name));
        const QImage shot = window->grab().toImage();
        if (const QString dir = screenshotDir(u"screenshots/booking_form_tab"_s); !dir.isEmpty())
            shot.save(dir + u"/"_s + name + u".png"_s);
        QVERIFY(!looksBlank(shot));
    }
};

QTEST_MAIN(TestBookingFormTab)
#include "tst_booking_form_tab.moc"
