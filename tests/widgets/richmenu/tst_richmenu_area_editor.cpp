// The editor of one area, standing alone over a small page: every change goes into an area
// history and comes back to the editor as the page's new area, the way the rich-menu page does it.
#include "layout_check.h"
#include "manual_clock.h"
#include "models/richmenu/area_history.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_area_editor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// `value` lands in the one field that `type` reads: uri, text or data. For "page" or an unknown
// type it is dropped, so such rows pass `{}` or nothing and give the target through `page`
// instead.
RichMenuAction actionOf(const QString &type, const QString &label, const QString &value = {},
                        std::optional<qint64> page = std::nullopt)
{
    RichMenuAction a;
    a.type = type;
    a.label = label;
    if (type == u"uri")
        a.uri = value;
    else if (type == u"message")
        a.text = value;
    else if (type == u"postback")
        a.data = value;
    // Set whatever the type is. That lets a row build a message that still carries a page target,
    // as "page with a valid target keeps the rest" does.
    a.page = page;
    return a;
}

// Flattens an action to one string with the fields in a fixed order. The page part is added only
// when a target is set, so an expected string without " page=" also proves that the action has no
// target.
QString describe(const RichMenuAction &a)
{
    QString out = a.type + u" ["_s + a.label + u"] data="_s + a.data + u" uri="_s + a.uri + u" text="_s + a.text;
    if (a.page)
        out += u" page="_s + QString::number(*a.page);
    return out;
}

// A stand-in for the page: one area on one page of a group, an undo history, and the editor.
struct Page {
    // Declared before `history`, which is handed its address. Members are built top to bottom, so
    // the clock exists when the history is constructed and outlives it on destruction.
    ManualClock clock;
    AreaHistory history{&clock};
    RichMenuAreaEditorInput input;
    QStringList reports; // "label|key" of every change the editor reported
    bool refuse = false; // a locked page: changes are not taken
    bool rebuild = true; // the page hands the area back at once
    // Owns the layout and, through it, the editor. It is declared after `input`, `reports` and
    // `history`, so the editor is destroyed while the data its callback works on is still alive.
    QWidget window;
    RichMenuAreaEditor *editor = nullptr;

    // Fills the whole input, issues included, before the editor is built, so a test can check the
    // first display without any edit. The window is shown here, because the tests look at visible
    // widgets and send real key events.
    Page(const RichMenuArea &area, int pageHeight = kRichMenuLargeHeight, int pages = 1, int currentPage = 0,
         const QString &mapUrl = {}, bool readOnly = false)
    {
        // This index comes back in the keys of the typing steps ("label-2", "value-2"), and issues
        // appended by hand start with the same 2. Changing it means changing those expectations
        // too.
        input.areaIndex = 2;
        input.area = area;
        input.pageHeight = pageHeight;
        input.mapUrl = mapUrl;
        input.readOnly = readOnly;
        for (int i = 0; i < pages; ++i)
            input.pageNames << u"第%1頁"_s.arg(i + 1);
        input.currentPage = currentPage;
        input.issues = validateArea(area, input.areaIndex, pageHeight, pages, currentPage);
        auto *column = new QVBoxLayout(&window);
        // The callback captures `this`, so a Page has to stay where it was built. The tests keep
        // it as a local variable for the whole test.
        editor = new RichMenuAreaEditor(
            input, [this](const RichMenuArea &a, const QString &label, const std::optional<QString> &key) {
                changed(a, label, key);
            });
        // Adding the editor to the layout makes it a child of `window`, which deletes it. `editor`
        // is just a pointer for reaching it.
        column->addWidget(editor);
        window.resize(360, 900);
        window.show();
        window.activateWindow();
    }

    // Plays the page's side of an edit: log the report, record it, take the new area, validate
    // again, then hand the result back. With `refuse` set the middle steps are skipped, so the
    // editor gets its old area back.
    void changed(const RichMenuArea &next, const QString &label, const std::optional<QString> &key)
    {
        // Logged before the refusal is looked at, so `reports` counts what the editor sent, while
        // steps() shows what the history kept.
        reports << label + u"|"_s + key.value_or(u"none"_s);
        if (!refuse) {
            // The area before the edit is read from `input.area`, so this has to run before the
            // next line overwrites it. Otherwise the step would hold the new area on both sides.
            history.record(u"p1"_s, {input.area}, {next}, label, key);
            input.area = next;
            input.issues = validateArea(next, input.areaIndex, input.pageHeight, int(input.pageNames.size()),
                                        input.currentPage);
        }
        // Runs inside the editor's own callback, so setInput() is entered while the editor is
        // still handling the key or the focus change that caused the report.
        if (rebuild)
            editor->setInput(input);
    }

    const RichMenuArea &area() const { return input.area; }
    // Lists the undo stack in the "label|key" form of `reports`. The two differ when the history
    // merges edits with the same key: three typed letters are three reports but one step.
    QStringList steps() const
    {
        QStringList out;
        for (const AreaEdit &e : history.undoStack())
            out << e.label + u"|"_s + e.coalesce.value_or(u"none"_s);
        return out;
    }
};

// The default action is a message whose label and text are both filled, so tests about position
// and size need not care about the action.
RichMenuArea areaOf(int x, int y, int w, int h, RichMenuAction action = actionOf(u"message"_s, u"按鈕"_s, u"按鈕"_s))
{
    return RichMenuArea{x, y, w, h, std::move(action)};
}

// Picks an item the way a keyboard user does: the list opens, the item is highlighted, Enter.
void choose(QComboBox *combo, const QVariant &data)
{
    // findData() gives -1 for a key the list doesn't hold, which the next check turns into a
    // failure naming that key. A failed QVERIFY in a helper leaves just the helper; the calling
    // test runs on, already marked as failed.
    const int index = combo->findData(data);
    QVERIFY2(index >= 0, qPrintable(data.toString()));
    QVERIFY(combo->isVisible() && combo->isEnabled());
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    list->setCurrentIndex(combo->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!list->isVisible());
}

// Types `text` one character (code point) a key press, as an input method commits it.
void typeText(QWidget *field, const QString &text)
{
    // Going by code point keeps 🍣 in one key event, although it takes two UTF-16 units in a
    // QString. Splitting it would send two halves that are no characters by themselves.
    for (const char32_t c : text.toUcs4()) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(&c, 1));
        QApplication::sendEvent(field, &press);
    }
}

// Edits by key presses instead of setText(), which skips the signals QLineEdit keeps for user
// edits. The old text is removed first, so an empty `text` leaves the field empty; nothing is
// applied until the caller presses Enter or moves the focus.
void retype(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Gives an empty string when the label is missing, hidden or blank, so an empty result alone does
// not tell these apart. Visibility is judged relative to the editor, so the state of the window
// around it plays no part.
QString shownText(QWidget *editor, const char *name)
{
    auto *text = editor->findChild<KitText *>(QString::fromLatin1(name));
    return text && text->isVisibleTo(editor) ? text->text() : QString();
}

} // namespace

// The class holds no fields: each test that needs an editor builds its own Page, so no history,
// clock or focus carries over from one test to the next. Expected steps are written as
// "label|key", with "none" for an edit that must not be merged.
class TestRichMenuAreaEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row types into one field of a 2500 wide page and gives the whole rectangle afterwards,
    // because correcting one value may move another. `shown` is separate, since the field has to
    // display the corrected number and not the typed one.
    void geometry_data()
    {
        QTest::addColumn<int>("pageHeight");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QString>("field"); // x, y, w, h
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("leave");    // apply by leaving the field instead of Enter
        QTest::addColumn<QRect>("applied");
        QTest::addColumn<QString>("shown"); // the field afterwards

        // Right edge at 100 + 833 = 933 and bottom at 100 + 400 = 500, so there is room on every
        // side and a correction in a row comes from the typed value alone.
        const QRect a(100, 100, 833, 400);
        // The width is kept and x gives way: 2500 - 833 = 1667 is the last x at which the area
        // still fits.
        QTest::newRow("x past the right edge") << 1686 << a << "x" << "9999" << false << QRect(1667, 100, 833, 400)
                                               << "1667";
        // The least width is 50, so 0 is raised to that while x stays at 100.
        QTest::newRow("width below the least") << 1686 << a << "w" << "0" << false << QRect(100, 100, 50, 400) << "50";
        // At x 100 a width of 2500 would end at 2600. The typed width wins and x goes back to 0.
        QTest::newRow("wider moves x in") << 1686 << a << "w" << "2500" << false << QRect(0, 100, 2500, 400) << "2500";
        // An empty field is no value: the area stays as it was, no step is recorded and 100
        // returns to the field.
        QTest::newRow("emptied field") << 1686 << a << "x" << "" << false << a << "100";
        QTest::newRow("same value") << 1686 << a << "y" << "100" << false << a << "100";
        QTest::newRow("leaving applies") << 1686 << a << "y" << "300" << true << QRect(100, 300, 833, 400) << "300";
        // Two corrections at once: 900 is cut to the page height of 843, and the area then fits
        // only from the top, so y goes from 500 to 0.
        QTest::newRow("small page height") << 843 << QRect(100, 500, 600, 300) << "h" << "900" << false
                                           << QRect(100, 0, 600, 843) << "843";
        QTest::newRow("only digits are taken") << 1686 << a << "x" << "1a2b3" << false << QRect(123, 100, 833, 400)
                                               << "123";
        // 1234 is below the largest x of 1667, so the result shows the digit limit by itself,
        // without the edge correction mixed in.
        QTest::newRow("at most four digits") << 1686 << a << "x" << "123456" << false << QRect(1234, 100, 833, 400)
                                             << "1234";
    }
    // Runs a row through the field and then checks four things: the stored rectangle, the text
    // shown, the undo steps and the raw reports. A row whose rectangle does not change must leave
    // both lists empty.
    void geometry()
    {
        QFETCH(int, pageHeight);
        QFETCH(QRect, area);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, leave);
        QFETCH(QRect, applied);
        QFETCH(QString, shown);

        Page page(areaOf(area.x(), area.y(), area.width(), area.height()), pageHeight);
        // Leaving a field is noticed through focus events, which need an active window. Without
        // this wait the rows that apply by leaving could fail depending on the window system.
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        RichMenuAreaEditor *e = page.editor;
        QLineEdit *target = field == u"x" ? e->xField() : field == u"y" ? e->yField() : field == u"w" ? e->wField()
                                                                                                        : e->hField();
        retype(target, typed);
        if (leave)
            e->labelField()->setFocus();
        else
            QTest::keyClick(target, Qt::Key_Return);
        // Enter is followed by leaving the field: still one step at most.
        e->labelField()->setFocus();

        const RichMenuArea &now = page.area();
        QCOMPARE(QRect(now.x, now.y, now.w, now.h), applied);
        QCOMPARE(target->text(), shown);
        const QStringList expected = applied == area ? QStringList{} : QStringList{u"修改位置與尺寸|none"_s};
        QCOMPARE(page.steps(), expected);
        // Checked besides the steps, so that a second report from Enter followed by leaving would
        // be seen in the editor itself.
        QCOMPARE(page.reports, expected);
    }

    // The page refuses the change (a locked group): the fields show the page's values again.
    void refusedGeometry()
    {
        // `rebuild` stays on, so the refused report is answered with setInput() and the unchanged
        // area. That call is what puts 100 back over the typed 300.
        Page page(areaOf(100, 100, 833, 400));
        page.refuse = true;
        retype(page.editor->xField(), u"300"_s);
        QTest::keyClick(page.editor->xField(), Qt::Key_Return);
        QCOMPARE(page.reports, QStringList{u"修改位置與尺寸|none"_s});
        QCOMPARE(page.editor->xField()->text(), u"100"_s);
    }

    // Enter, then leaving the field before the page has rebuilt the editor: one change.
    void enterThenLeaveBeforeTheRebuild()
    {
        Page page(areaOf(100, 100, 833, 400));
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        // Has to be set before the typing. The page takes the width of 900, but the editor's last
        // input still says 833 when the field loses focus, so comparing with that input alone
        // would report 900 a second time.
        page.rebuild = false;
        retype(page.editor->wField(), u"900"_s);
        QTest::keyClick(page.editor->wField(), Qt::Key_Return);
        page.editor->labelField()->setFocus();
        QCOMPARE(page.reports, QStringList{u"修改位置與尺寸|none"_s});
        QCOMPARE(page.area().w, 900);
    }

    // `from` is the action before the switch, `to` the type picked in the list, and `result` the
    // describe() string afterwards. The rows cover which fields a switch fills in, clears or
    // leaves alone.
    void setType_data()
    {
        QTest::addColumn<RichMenuAction>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("result");

        const RichMenuAction empty = actionOf(u"postback"_s, u"預約"_s);
        QTest::newRow("uri gets https") << empty << "uri" << 1 << 0 << "uri [預約] data= uri=https:// text=";
        QTest::newRow("uri kept") << actionOf(u"uri"_s, u"官網"_s, u"https://a.tw"_s).copyWith({.type = u"message"_s})
                                  << "uri" << 1 << 0 << "uri [官網] data= uri=https://a.tw text=";
        QTest::newRow("message takes the label") << empty << "message" << 1 << 0
                                                 << "message [預約] data= uri= text=預約";
        // With no other page to go to, the target becomes -1, meaning none chosen yet. The old
        // data "action=book" is cleared.
        QTest::newRow("page in a one-page group") << actionOf(u"postback"_s, u"預約"_s, u"action=book"_s) << "page"
                                                  << 1 << 0 << "page [預約] data= uri= text= page=-1";
        // Without a target the switch picks a page other than the current one: from page 2
        // (counted from 0) it is 0, and in the next row from page 0 it is 1.
        QTest::newRow("page from the third of three") << actionOf(u"message"_s, u"下一頁"_s, u"x"_s) << "page" << 3
                                                      << 2 << "page [下一頁] data= uri= text= page=0";
        QTest::newRow("page from the first of three") << actionOf(u"message"_s, u"下一頁"_s, u"x"_s) << "page" << 3
                                                      << 0 << "page [下一頁] data= uri= text= page=1";
        // Target 1 exists among three pages, so the switch changes nothing but the type: text "x"
        // and data "d" survive, while the rows without a target lose theirs.
        QTest::newRow("page with a valid target keeps the rest")
            << actionOf(u"message"_s, u"回首頁"_s, u"x"_s, 1).copyWith({.data = u"d"_s}) << "page" << 3 << 0
            << "page [回首頁] data=d uri= text=x page=1";
        QTest::newRow("away from page keeps the page") << actionOf(u"page"_s, u"分頁"_s, {}, 1) << "postback" << 2
                                                       << 0 << "postback [分頁] data= uri= text= page=1";
    }
    // Picks the type through the drop-down, so the change passes through the callback, the history
    // and setInput() before it is checked. The drop-down must then still show the chosen type, now
    // derived from the new area.
    void setType()
    {
        QFETCH(RichMenuAction, from);
        QFETCH(QString, to);
        QFETCH(int, pages);
        QFETCH(int, current);
        QFETCH(QString, result);

        Page page(areaOf(0, 0, 500, 500, from), kRichMenuLargeHeight, pages, current);
        choose(page.editor->typeField(), to);
        QCOMPARE(describe(page.area().action), result);
        QCOMPARE(page.steps(), QStringList{u"變更動作類型|none"_s});
        QCOMPARE(page.editor->typeField()->currentData().toString(), to);
        if (to == u"page") {
            QCOMPARE(shownText(page.editor, "rmTargetPageHelp"),
                     pages == 1 ? u"這組只有 1 頁，請先在上方分頁列按「＋」新增分頁"_s : u"顧客點選後，選單會換成這一頁"_s);
            QCOMPARE(shownText(page.editor, "rmTargetPageError"), pages == 1 ? u"請選擇要切換到哪一頁"_s : QString());
            // A target of -1, or none, equals the combo box's own index for "nothing selected", so
            // one comparison covers both the one-page group and a real target.
            QCOMPARE(page.editor->pageField()->currentIndex(), int(page.area().action.page.value_or(-1)));
        }
    }

    // The same type again changes nothing; an unknown type shows no type.
    void typeField()
    {
        // Picking the entry that is already current closes the list without a report, so no empty
        // undo step appears.
        Page page(areaOf(0, 0, 500, 500, actionOf(u"message"_s, u"a"_s, u"b"_s)));
        choose(page.editor->typeField(), u"message"_s);
        QVERIFY(page.reports.isEmpty());

        // An unsupported type must not be shown as one of the known ones. The list stands at -1
        // and the error names the type as it was stored.
        Page odd(areaOf(0, 0, 500, 500, actionOf(u"datetimepicker"_s, u"a"_s)));
        QCOMPARE(odd.editor->typeField()->currentIndex(), -1);
        QCOMPARE(odd.editor->errorsOf(u"type"_s), u"不支援的動作類型「datetimepicker」"_s);
    }

    void targetPage()
    {
        Page page(areaOf(0, 0, 500, 500, actionOf(u"page"_s, u"換頁"_s, {}, 7)), kRichMenuLargeHeight, 3, 1);
        // Covers three ways of naming a page: blanks around a name are trimmed, an empty name gets
        // a placeholder, and page 1 (counted from 0) carries the mark of the current page.
        page.input.pageNames = {u"  首頁 "_s, u""_s, u"活動"_s};
        page.editor->setInput(page.input);
        QComboBox *pages = page.editor->pageField();
        QStringList items;
        for (int i = 0; i < pages->count(); ++i)
            items << pages->itemText(i);
        // The extra parentheses are needed: the preprocessor would otherwise split the braced list
        // at its commas and pass QCOMPARE too many arguments.
        QCOMPARE(items, (QStringList{u"第 1 頁・首頁"_s, u"第 2 頁・未命名（目前這頁）"_s, u"第 3 頁・活動"_s}));
        QCOMPARE(pages->currentIndex(), -1); // 7 is no page of the group
        QCOMPARE(page.editor->labelField()->accessibleName(), u"分頁標籤名稱"_s);
        QVERIFY(!page.editor->valueLineField()->isVisibleTo(page.editor));
        // Targets count from 0 and the text counts from 1, so the stored 7 is reported as page 8.
        QCOMPARE(shownText(page.editor, "rmTargetPageError"), u"切換的分頁不存在（第 8 頁），請重新選擇"_s);
    }

    void targetPageChosen()
    {
        // Starts at -1, so no page is selected and picking the third entry is a real change. The
        // row in the list is the target itself: row 2 gives page 2.
        Page page(areaOf(0, 0, 500, 500, actionOf(u"page"_s, u"換頁"_s, {}, -1)), kRichMenuLargeHeight, 3, 1);
        QComboBox *pages = page.editor->pageField();
        pages->showPopup();
        pages->view()->setCurrentIndex(pages->model()->index(2, 0));
        QTest::keyClick(pages->view(), Qt::Key_Return);
        QCOMPARE(page.area().action.page, 2);
        QCOMPARE(page.steps(), QStringList{u"變更切換的分頁|none"_s});
        QCOMPARE(pages->currentIndex(), 2);
    }

    // Applying a standard action replaces type, label and value together, so `result` is the whole
    // action. `mapUrl` is the address the page passes in, which matters to the "map" rows.
    void standardActions_data()
    {
        QTest::addColumn<RichMenuAction>("from");
        QTest::addColumn<QString>("mapUrl");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result"); // "unchanged" when nothing is reported
        QTest::addColumn<bool>("mapHint");

        const RichMenuAction button = actionOf(u"message"_s, u"按鈕 1"_s, u"按鈕 1"_s);
        QTest::newRow("book") << button << "" << "book" << "postback [立即預約] data=action=book uri= text=" << false;
        QTest::newRow("map trimmed") << button << " https://maps.example/s " << "map"
                                     << "uri [門市地址] data= uri=https://maps.example/s text=" << false;
        QTest::newRow("map without an address") << button << "" << "map"
                                                << "uri [門市地址] data= uri=https:// text=" << true;
        QTest::newRow("hours") << button << "" << "hours" << "message [營業時間] data= uri= text=營業時間" << false;
        QTest::newRow("noop keeps a label") << button << "" << "noop"
                                            << "postback [按鈕 1] data=action=noop uri= text=" << false;
        // A label of two spaces counts as blank, so the default label is used; the row above keeps
        // "按鈕 1" because it has real text.
        QTest::newRow("noop on a blank label") << actionOf(u"message"_s, u"  "_s, u"x"_s) << "" << "noop"
                                               << "postback [目前分頁] data=action=noop uri= text=" << false;
        // "custom" stands for whatever the area already does, so picking it must leave the action
        // alone and report nothing.
        QTest::newRow("custom") << button << "" << "custom" << "unchanged" << false;
    }
    void standardActions()
    {
        QFETCH(RichMenuAction, from);
        QFETCH(QString, mapUrl);
        QFETCH(QString, key);
        QFETCH(QString, result);
        QFETCH(bool, mapHint);

        Page page(areaOf(0, 0, 500, 500, from), kRichMenuLargeHeight, 1, 0, mapUrl);
        choose(page.editor->standardField(), key);
        if (result == u"unchanged") {
            QVERIFY(page.reports.isEmpty());
            QCOMPARE(page.area().action, from);
        } else {
            QCOMPARE(describe(page.area().action), result);
            QCOMPARE(page.steps(), QStringList{u"套用常用動作|none"_s});
        }
        // The page has handed the area back by now, so for an applied action this also checks that
        // the editor recognises its own result as the same entry.
        QCOMPARE(page.editor->standardField()->currentData().toString(), key);
        QCOMPARE(shownText(page.editor, "rmMapHint"),
                 mapHint ? u"提示：在「系統設定 → 店家資料」填寫地圖網址後，新選單會自動帶入。"_s : QString());
    }

    // What the drop-down shows for an area's action, with the hints and the warnings under the value.
    void recognised_data()
    {
        QTest::addColumn<RichMenuAction>("action");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("warning");

        // A further parameter after "action=book" does not stop the recognition.
        QTest::newRow("book with more") << actionOf(u"postback"_s, u"預約"_s, u"action=book&src=rm"_s) << "book" << ""
                                        << "";
        // The postback form of the opening hours is not matched to the "hours" entry. It shows as
        // custom, with a warning that names the replacement.
        QTest::newRow("retired hours")
            << actionOf(u"postback"_s, u"營業時間"_s, u"action=hours"_s) << "custom" << ""
            << "「action=hours」已停用，請改用常用動作「營業時間」或「常見問題」（傳送文字，由 AI 回答）";
        QTest::newRow("hours with blanks")
            << actionOf(u"message"_s, u"營業時間"_s, u" 營業時間 "_s) << "hours"
            << "顧客點選後會傳出「營業時間」，AI 會依知識庫回答；請確認知識庫有相關內容。" << "";
        // This address differs from the map address the test passes in, so the entry is recognised
        // without comparing the two.
        QTest::newRow("map whatever its address") << actionOf(u"uri"_s, u"門市地址"_s, u"https://x.tw/m"_s) << "map"
                                                  << "" << "";
        QTest::newRow("a link") << actionOf(u"uri"_s, u"官網"_s, u"https://x.tw"_s) << "custom" << "" << "";
    }
    // Makes no edit: everything is read from the state the constructor sets up, so it checks
    // recognition apart from applying.
    void recognised()
    {
        QFETCH(RichMenuAction, action);
        QFETCH(QString, shown);
        QFETCH(QString, hint);
        QFETCH(QString, warning);

        Page page(areaOf(0, 0, 500, 500, action), kRichMenuLargeHeight, 1, 0, u"https://maps.example/s"_s);
        QCOMPARE(page.editor->standardField()->currentData().toString(), shown);
        QCOMPARE(shownText(page.editor, "rmKnowledgeHint"), hint);
        auto *line = page.editor->findChild<RmWarningLine *>(u"rmAreaValueWarning"_s);
        QCOMPARE(line->message(), warning);
        QVERIFY(shownText(page.editor, "rmMapHint").isEmpty());
    }

    // Typing a label letter by letter makes one step; the counter counts code points.
    void labelTyping()
    {
        // The label starts empty, so the final text and the count come from the typing alone.
        Page page(areaOf(0, 0, 500, 500, actionOf(u"message"_s, QString(), u"x"_s)));
        QLineEdit *label = page.editor->labelField();
        label->setFocus();
        // The clock moves only through advance(), so the 400 between letters is exact and doesn't
        // depend on the speed of the machine. The gaps are short enough for the history to merge
        // edits with the key "label-2".
        for (const QString &letter : {u"鮭"_s, u"魚"_s, u"🍣"_s}) {
            typeText(label, letter);
            page.clock.advance(400);
        }
        QCOMPARE(page.area().action.label, u"鮭魚🍣"_s);
        QCOMPARE(page.steps(), QStringList{u"修改按鈕名稱|label-2"_s});
        // 鮭魚🍣 is four UTF-16 units, so a counter built on QString::size() would say 4 here.
        QCOMPARE(shownText(page.editor, "rmAreaLabelCounter"), u"3 / 20"_s);

        // After a pause, a new step.
        page.clock.advance(5000);
        // 5400 have passed on the clock since the last letter, so the same key no longer merges
        // and the stack grows to two.
        QTest::keyClicks(label, u"!"_s);
        QCOMPARE(page.steps().size(), 2);
    }

    void valueTyping()
    {
        Page page(areaOf(0, 0, 500, 500, actionOf(u"uri"_s, u"官網"_s, u"https://"_s)));
        QLineEdit *value = page.editor->valueLineField();
        value->setFocus();
        value->end(false);
        QTest::keyClicks(value, u"a.tw"_s);
        QCOMPARE(page.area().action.uri, u"https://a.tw"_s);
        QCOMPARE(page.steps(), QStringList{u"修改按鈕內容|value-2"_s});
        QCOMPARE(shownText(page.editor, "rmAreaValueHelp"), u"顧客點選後在 LINE 內開啟此網址，必須是 https://"_s);

        // A message is edited in the multi-line field, and the one-line field is hidden. Both
        // report under the same label and the key "value-2".
        Page message(areaOf(0, 0, 500, 500, actionOf(u"message"_s, u"問"_s, u"問"_s)));
        QPlainTextEdit *text = message.editor->valueTextField();
        QVERIFY(text->isVisibleTo(message.editor));
        QVERIFY(!message.editor->valueLineField()->isVisibleTo(message.editor));
        text->setFocus();
        text->moveCursor(QTextCursor::End);
        typeText(text, u"價格"_s);
        QCOMPARE(message.area().action.text, u"問價格"_s);
        QCOMPARE(message.steps(), QStringList{u"修改按鈕內容|value-2"_s});

        // Emptied: the validation's error shows under the help.
        QVERIFY(shownText(message.editor, "rmAreaValueError").isEmpty());
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Backspace);
        // The error comes from the round trip: the emptied text is reported, Page::changed()
        // validates it, and setInput() shows the new issue.
        QCOMPARE(shownText(message.editor, "rmAreaValueError"), u"請填寫要傳送的文字"_s);
    }

    // A rebuild with the same value leaves the cursor where it is; another value replaces the text.
    void rebuildKeepsTheCursor()
    {
        Page page(areaOf(0, 0, 500, 500, actionOf(u"message"_s, u"預約按鈕"_s, u"x"_s)));
        QLineEdit *label = page.editor->labelField();
        label->setFocus();
        // Two characters in, so the new one lands in the middle. setText() would move the cursor
        // to the end, at 5, and a cursor still at 3 shows that the rebuild left the text alone.
        label->setCursorPosition(2);
        typeText(label, u"新"_s);
        QCOMPARE(page.area().action.label, u"預約新按鈕"_s);
        QCOMPARE(label->cursorPosition(), 3);

        // Changes the input directly, past the history, as when another part of the page moves the
        // area. The label is the same, so x must update without touching the label's cursor.
        page.input.area = page.input.area.copyWith({.x = 10});
        page.editor->setInput(page.input);
        QCOMPARE(label->cursorPosition(), 3);
        QCOMPARE(page.editor->xField()->text(), u"10"_s);

        page.input.area = page.input.area.copyWith({.action = page.area().action.copyWith({.label = u"別的"_s})});
        page.editor->setInput(page.input);
        QCOMPARE(label->text(), u"別的"_s);
        // The replaced text has two characters, so 2 is its end: here the cursor moves because the
        // text really changed.
        QCOMPARE(label->cursorPosition(), 2);

        // A number typed but not applied goes back to the area's value at a rebuild.
        page.editor->yField()->setFocus();
        QTest::keyClicks(page.editor->yField(), u"5"_s);
        page.editor->setInput(page.input);
        QCOMPARE(page.editor->yField()->text(), u"0"_s);
    }

    // The drop-downs are disabled, but the text fields are just read-only and can still take the
    // focus. So keys, Enter and leaving the field are tried as well, and none may produce a
    // report.
    void readOnly()
    {
        Page page(areaOf(100, 100, 833, 400, actionOf(u"postback"_s, u"預約"_s, u"action=book"_s)),
                  kRichMenuLargeHeight, 2, 0, {}, true);
        RichMenuAreaEditor *e = page.editor;
        QVERIFY(!e->standardField()->isEnabled());
        QVERIFY(!e->typeField()->isEnabled());
        for (QLineEdit *field : {e->labelField(), e->valueLineField(), e->xField(), e->yField(), e->wField(),
                                 e->hField()})
            QVERIFY(field->isReadOnly());
        e->xField()->setFocus();
        QTest::keyClicks(e->xField(), u"9"_s);
        QTest::keyClick(e->xField(), Qt::Key_Return);
        e->labelField()->setFocus();
        QTest::keyClicks(e->labelField(), u"x"_s);
        QVERIFY(page.reports.isEmpty());
        QCOMPARE(e->xField()->text(), u"100"_s);
    }

    void issuesBesideTheirFields()
    {
        // Out of the page, and overlapping an earlier area.
        Page page(areaOf(2400, 100, 200, 400, actionOf(u"message"_s, u"x"_s, u"x"_s)));
        // A copy that already holds the validator's own error: 2400 + 200 = 2600, past the page
        // width of 2500. The issues added below have to appear beside it.
        RichMenuIssueList issues = page.input.issues;
        // The last value makes an issue a warning (true) or an error (false). It decides whether
        // the text goes to the warning line or the error label.
        issues.append(RichMenuIssue{2, 0, u"overlap"_s, u"與區塊 1 重疊，重疊處只有一個按鈕會生效"_s, true});
        issues.append(RichMenuIssue{2, 0, u"bounds"_s, u"第二個"_s, false});
        page.input.issues = issues;
        page.editor->setInput(page.input);
        // Two errors on the same field share one label, joined by a line break in the order of the
        // list.
        QCOMPARE(shownText(page.editor, "rmBoundsError"), u"超出選單範圍（2500×1686）\n第二個"_s);
        QCOMPARE(page.editor->findChild<RmWarningLine *>(u"rmOverlapWarning"_s)->message(),
                 u"與區塊 1 重疊，重疊處只有一個按鈕會生效"_s);
        // Both issues on "bounds" are errors, so asking for warnings gives no value at all,
        // although the field does have issues.
        QCOMPARE(page.editor->warningsOf(u"bounds"_s), std::nullopt);

        // Fixed by the page: the lines go.
        page.input.issues = {};
        page.editor->setInput(page.input);
        QVERIFY(shownText(page.editor, "rmBoundsError").isEmpty());
        QVERIFY(page.editor->findChild<RmWarningLine *>(u"rmOverlapWarning"_s)->message().isEmpty());
    }

    // At the width of the properties panel, with every line a field can have under it.
    void layout_data()
    {
        QTest::addColumn<RichMenuAction>("action");
        QTest::addColumn<bool>("dark");
        QTest::newRow("map link, light") << actionOf(u"uri"_s, u"門市地址"_s, u"https://"_s) << false;
        QTest::newRow("retired postback, dark") << actionOf(u"postback"_s, u"一個很長很長很長很長很長很長的按鈕名稱"_s,
                                                            u"action=hours"_s)
                                                << true;
        QTest::newRow("message") << actionOf(u"message"_s, u"營業時間"_s, u"營業時間"_s) << false;
        QTest::newRow("page") << actionOf(u"page"_s, u"分頁"_s, {}, 0) << true;
    }
    void layout()
    {
        QFETCH(RichMenuAction, action);
        QFETCH(bool, dark);
        // With the manual source the theme is what setDark() says, so the light and dark rows are
        // repeatable on a desktop with either setting. The theme is declared before the page and
        // so outlives its widgets.
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        theme.setDark(dark, false);
        // 2400 + 300 = 2700 is beyond the page width, so the bounds error is present in addition
        // to the overlap warning added below.
        Page page(areaOf(2400, 100, 300, 400, action), kRichMenuLargeHeight, 2);
        RichMenuIssueList issues = page.input.issues;
        issues.append(RichMenuIssue{2, 0, u"overlap"_s, u"與區塊 1 重疊，重疊處只有一個按鈕會生效"_s, true});
        page.input.issues = issues;
        page.editor->setInput(page.input);
        // heightForWidth() is not positive when the layout has no height that depends on the
        // width; the size hint is used then.
        page.window.resize(320, page.window.heightForWidth(320) > 0 ? page.window.heightForWidth(320)
                                                                    : page.window.sizeHint().height());
        QVERIFY(checkLayout(&page.window, u"area-editor-"_s + QString::fromLatin1(QTest::currentDataTag())));
    }

    void identity()
    {
        QCOMPARE(richMenuAreaEditorKey(u"p12"_s, 3), u"area-p12-3"_s);
        // With the format above these are "area-n1-1" and "area-n11-1", so a page id that begins
        // with another one keeps a key of its own.
        QCOMPARE_NE(richMenuAreaEditorKey(u"n1"_s, 1), richMenuAreaEditorKey(u"n11"_s, 1));
    }
};

// Supplies main() with an application object and runs the slots. The .moc is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRichMenuAreaEditor)
#include "tst_richmenu_area_editor.moc"
