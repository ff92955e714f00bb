/*
 * Drives the canned reply editor, picker and manager through their own fields, keys and buttons,
 * against a fake cloud service that runs with the test. Before each test, init() starts the
 * service, signs in, and makes a fresh controller and a window; the widgets work on that
 * controller. A test puts replies into the service, loads them through the controller, acts on a
 * widget, then checks the widget's state, the controller's list or the requests the service
 * recorded. Failures are queued with script() before the action that sends the request, and later
 * requests get the service's normal answer. cleanup() takes everything down in the reverse order.
 */
#include "fake_canned_replies.h"
#include "fake_cloud_service.h"
#include "models/nav_models.h"
#include "test_util.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/sub_nav.h"
#include "widgets/common/text_limit.h"
#include "widgets/common/toast_host.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/inbox/inbox_canned_dialogs.h"
#include "widgets/inbox/inbox_canned_manager.h"
#include "widgets/inbox/inbox_canned_views.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// Method and path together form the key under which the fake service queues scripted answers and
// counts requests.
const QString kList = QStringLiteral("GET /v1/canned-replies");
const QString kCreate = QStringLiteral("POST /v1/canned-replies");

// Looks for a label whose whole text equals the given one, at any depth. isVisibleTo() asks
// whether the label would show if root were shown, so labels on a hidden page do not count even
// though they exist. It takes a non-const pointer, hence the cast.
bool showsText(const QWidget *root, const QString &text)
{
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->text() == text && label->isVisibleTo(const_cast<QWidget *>(root)))
            return true;
    return false;
}

// Gives the first button with exactly this text, at any depth and whether or not it is visible, or
// null when there is none.
QPushButton *buttonNamed(const QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Reduces replies to their titles in list order, so one comparison checks both which replies are
// there and how they are sorted.
QStringList titles(const QList<CannedReply> &items)
{
    QStringList out;
    for (const CannedReply &r : items)
        out << r.title;
    return out;
}

} // namespace

class TestInboxCannedViews : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeCannedReplies *canned = nullptr;
    // Widgets get this controller as a raw pointer, so it has to outlive the window and the
    // widgets in it; cleanup() keeps that order.
    std::unique_ptr<CannedRepliesController> ctl;
    std::unique_ptr<QWidget> window;

    // 停車 (交通, /parking), 捷運 (交通), 刷卡 (付款, /pay), 謝謝 (none).
    void seedFour()
    {
        // This fills only the service. The controller knows nothing of these replies until it
        // loads, which is why tests follow the call with ctl->load() or show a widget that loads.
        canned->add({{"id", 1}, {"title", "停車"}, {"text", "停車場在 B1"}, {"shortcut", "/parking"},
                     {"category", "交通"}, {"sort", 0}});
        // The category has a leading space on purpose: the tab and suggestion tests expect it to
        // fall together with the "交通" of the first reply.
        canned->add({{"id", 2}, {"title", "捷運"}, {"text", "市政府站 2 號出口"}, {"category", " 交通"}, {"sort", 1}});
        canned->add({{"id", 3}, {"title", "刷卡"}, {"text", "可以刷卡"}, {"shortcut", "/pay"}, {"category", "付款"},
                     {"sort", 2}});
        // The text mentions 停車 although the title does not, so a search for 停車 must find this
        // reply through its body. It is also the one reply without a category.
        canned->add({{"id", 4}, {"title", "謝謝"}, {"text", "謝謝光臨，停車請自便"}, {"sort", 3}});
    }

    // Waits until the window is really on screen, since the dialogs opened over it are tested for
    // visibility and focus.
    void showWindow(int width = 1200, int height = 800)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Returns an empty string when there is no toast host or nothing is showing, so callers can
    // poll it with QTRY macros until the message appears.
    QString toast() const
    {
        ToastHost *host = ToastHost::find(window.get());
        return host && host->isShowing() ? host->message() : QString();
    }

    // Opens the editor for a new reply when reply is empty, otherwise for changing that one.
    // *result stays unset until the editor reports back, so a test can tell "still open" from
    // false, which means closed without saving.
    CannedReplyEditor *openEditor(std::optional<CannedReply> reply, std::optional<bool> *result)
    {
        return showCannedReplyEditor(window.get(), ctl.get(), std::move(reply), window.get(),
                                     [result](bool saved) { *result = saved; });
    }

private Q_SLOTS:
    // Runs before every test and every data row. The order counts: the service must be up before
    // the fake replies are attached to it, and the sign-in comes before the controller that sends
    // its requests through api.
    void init()
    {
        QVERIFY(startCloud());
        canned = FakeCannedReplies::serve(*cloud);
        signInTo(shopWorkspace());
        ctl = std::make_unique<CannedRepliesController>(api.get());
        showWindow();
    }

    void cleanup()
    {
        // The hooks set by tests capture a local list by reference, so none may stay installed
        // once its test has returned.
        AppNav::clearHook(this);
        // The window goes first because its children use the controller; the controller goes next
        // because it uses api; the workspace ends last.
        window.reset();
        ctl.reset();
        endWorkspace();
    }

    // ---- Editor ----

    void shortcutField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        // The field keeps the letters as typed, while storedShortcut() lowers them and puts the
        // slash in front: "Park-Ing_2" is stored as "/park-ing_2".
        QTest::newRow("mixed case") << "Park-Ing_2" << false << "Park-Ing_2" << "/park-ing_2";
        QTest::newRow("space and slash") << "a b/c" << false << "abc" << "/abc";
        QTest::newRow("pasted") << "/Park ing" << true << "Parking" << "/parking";
        // The limit of 20 counts the characters after the slash, so 25 pasted letters are cut to
        // 20 and the stored command is 21 characters long.
        QTest::newRow("too long") << QString(25, u'x') << true << QString(20, u'x') << "/" + QString(20, u'x');
        // An empty field is stored as an empty string, not as a lone slash.
        QTest::newRow("nothing") << "" << false << "" << "";
    }

    void shortcutField()
    {
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(std::nullopt, &result);
        // insert() puts the whole text in as one edit, as a paste does, while keyClicks() sends
        // one key at a time. Characters that are not allowed must be dropped on both ways in.
        if (paste)
            editor->shortcutField()->insert(typed);
        else
            QTest::keyClicks(editor->shortcutField(), typed);
        QCOMPARE(editor->shortcutField()->text(), field);
        QCOMPARE(storedShortcut(editor->shortcutField()->text()), stored);
        QVERIFY(!editor->shortcutError());
    }

    void shortcutProblems_data()
    {
        QTest::addColumn<bool>("editFirst");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QTest::newRow("taken by another") << false << "parking" << "已被「停車」使用";
        // The clash is found without regard to case, because commands are stored in lower case.
        QTest::newRow("taken, upper case") << false << "PARKING" << "已被「停車」使用";
        // A reply being edited does not clash with itself, otherwise it could not be saved without
        // changing its command.
        QTest::newRow("its own") << true << "parking" << "";
        QTest::newRow("free") << false << "hours" << "";
    }

    void shortcutProblems()
    {
        QFETCH(bool, editFirst);
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        seedFour();
        // The editor looks for clashes among the replies the controller holds, so the list has to
        // be loaded before it opens.
        await(ctl->load());
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(editFirst ? std::optional(ctl->items().first()) : std::nullopt, &result);
        editor->shortcutField()->setText(typed);
        QCOMPARE(editor->shortcutError().value_or(QString()), problem);
        // The note under the field shows the problem if there is one and otherwise a fixed hint.
        // The /parking in that hint is an example: it stays the same when "hours" was typed.
        QCOMPARE(editor->shortcutNote(), problem.isEmpty() ? QStringLiteral("在輸入框打 /parking 就能插入") : problem);
    }

    // The command is checked as soon as the editor opens, before anything is typed. Characters
    // outside the allowed set are reported, but upper case alone, as in "/Parking", is not an
    // error since saving lowers it.
    void storedCommandBreakingTheRuleShowsAtOnce()
    {
        CannedReply r;
        r.id = 9;
        r.title = QStringLiteral("舊的");
        r.text = QStringLiteral("x");
        r.shortcut = QStringLiteral("/舊.指令");
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(r, &result);
        QCOMPARE(editor->shortcutError().value_or(QString()), QStringLiteral("只能用英文小寫、數字、- 或 _，最多 20 字"));
        r.shortcut = QStringLiteral("/Parking");
        CannedReplyEditor *upper = openEditor(r, &result);
        QVERIFY(!upper->shortcutError());
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("error");
        // Title and text are trimmed before the check, so a field with only spaces counts as
        // empty. Both cases share one message.
        QTest::newRow("empty body") << "停車資訊" << "   " << "" << "標題與內容都需要填寫";
        QTest::newRow("empty title") << " " << "內容" << "" << "標題與內容都需要填寫";
        // The form error puts the name of the field in front of the same problem text that
        // shortcutError() gives.
        QTest::newRow("taken") << "新的" << "內容" << "parking" << "快捷指令：已被「停車」使用";
    }

    void saveChecks()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        QFETCH(QString, error);
        seedFour();
        await(ctl->load());
        // Empties the request log after the load, so what is counted below comes from the click
        // alone.
        cloud->clearRequests();
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(std::nullopt, &result);
        editor->titleField()->setText(title);
        editor->textField()->setPlainText(text);
        editor->shortcutField()->setText(shortcut);
        editor->saveButton()->click();
        QCOMPARE(editor->error().value_or(QString()), error);
        // A refused save leaves the dialog open with what was entered, and sends nothing to the
        // service.
        QVERIFY(editor->isVisible());
        QCOMPARE(cloud->count(kCreate), 0);
    }

    // Enter in the title moves to the next field and saves nothing; a form error shown after a
    // save is scrolled into view in a dialog too short for the whole form.
    void enterInTitleMovesOnAndErrorShows()
    {
        seedFour();
        await(ctl->load());
        cloud->clearRequests();
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(std::nullopt, &result);
        // Keyboard focus only moves within an active window, so the test waits for that before it
        // sets the focus and presses Enter.
        QVERIFY(QTest::qWaitForWindowActive(editor));
        editor->titleField()->setFocus();
        editor->titleField()->setText(QStringLiteral("停車"));
        QTest::keyClick(editor->titleField(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor->shortcutField()));
        QVERIFY(!editor->error());
        QCOMPARE(cloud->count(kCreate), 0);

        window->resize(1200, 420); // the form scrolls
        editor->close();
        editor = openEditor(std::nullopt, &result);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // The form is empty, so the save fails in the editor's own check and the error is there at
        // once, with no answer to wait for.
        editor->saveButton()->click();
        QVERIFY(editor->error());
        auto *scroll = editor->findChild<QScrollArea *>();
        QVERIFY(scroll);
        auto *callout = editor->findChild<Callout *>();
        QVERIFY(callout && callout->isVisible());
        // isVisible() stays true for a callout that is scrolled out of sight, so its centre is
        // mapped into the viewport and tested against the visible area. The check is retried
        // because the scrolling may happen after the click returns.
        QTRY_VERIFY(scroll->viewport()->rect().contains(callout->mapTo(scroll->viewport(), callout->rect().center())));
    }

    void saveConflictThenSuccess()
    {
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(std::nullopt, &result);
        editor->titleField()->setText(QStringLiteral(" 停車資訊 "));
        editor->textField()->setPlainText(QStringLiteral("停車場在 B1"));
        QTest::keyClicks(editor->shortcutField(), QStringLiteral("Parking"));
        editor->categoryField()->setText(QStringLiteral(" 交通 "));
        // A scripted answer serves one request. The three saves in this test therefore meet the
        // 409, then the 500, and at last the service's normal handling.
        cloud->script(kCreate, FakeReply::error(409, QStringLiteral("shortcut_taken"), QStringLiteral("已被使用")));
        editor->saveButton()->click();
        // The answer can only arrive once the event loop runs, so right after the click the save
        // is still under way and the button must be disabled, which prevents a second send.
        QVERIFY(!editor->saveButton()->isEnabled());
        QTRY_VERIFY(editor->error().has_value());
        QCOMPARE(*editor->error(), QStringLiteral("快捷指令已被其他罐頭回覆使用"));
        QVERIFY(editor->saveButton()->isEnabled());
        QCOMPARE(editor->saveButton()->text(), QStringLiteral("儲存"));

        cloud->script(kCreate, FakeReply::error(500, QStringLiteral("boom"), QStringLiteral("壞了")));
        editor->saveButton()->click();
        // Only the taken-command conflict has a message of its own; other failures show the
        // general prefix followed by the reason.
        QTRY_VERIFY(editor->error().value_or(QString()).startsWith(QStringLiteral("儲存失敗：")));

        editor->saveButton()->click();
        QTRY_VERIFY(result.has_value());
        QVERIFY(*result);
        // The last create request is the one that succeeded. It shows what is normalised on
        // sending: title and category are trimmed, and "Parking" becomes "/parking".
        const Json body = cloud->requestsFor(kCreate).last().json.value_or(Json());
        QCOMPARE(jsonString(member(body, "title")), QStringLiteral("停車資訊"));
        QCOMPARE(jsonString(member(body, "shortcut")), QStringLiteral("/parking"));
        QCOMPARE(jsonString(member(body, "category")), QStringLiteral("交通"));
        QCOMPARE(titles(ctl->items()), QStringList{QStringLiteral("停車資訊")}); // reloaded before closing
    }

    // The service stored the new reply but its answer was lost: the retry carries the same
    // request key, and the service holds the reply once.
    void retryAfterALostAnswerStoresOnce()
    {
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(std::nullopt, &result);
        editor->titleField()->setText(QStringLiteral("停車資訊"));
        editor->textField()->setPlainText(QStringLiteral("停車場在 B1"));
        cloud->script(kCreate, FakeReply::answerLost());
        editor->saveButton()->click();
        QVERIFY(waitUntil([&] { return editor->error().has_value(); }));
        // To the editor the lost answer looks like an ordinary failure, here status 504, so the
        // user is told that saving failed although the reply is already stored.
        QCOMPARE(*editor->error(), QStringLiteral("儲存失敗：雲端客服暫時無法使用（504）"));

        editor->saveButton()->click();
        QVERIFY(waitUntil([&] { return result.has_value(); }));
        QVERIFY(*result);
        QCOMPARE(canned->items().size(), 1);
        const QList<RecordedRequest> creates = cloud->requestsFor(kCreate);
        // Two requests were really sent, so the single stored reply is due to the repeated key and
        // not to a retry that never left. A new key on each click would store the reply twice.
        QCOMPARE(creates.size(), 2);
        QCOMPARE(member(*creates[1].json, "request_key"), member(*creates[0].json, "request_key"));
        QCOMPARE(titles(ctl->items()), QStringList{QStringLiteral("停車資訊")});
    }

    // Cancelling must still call back, with false: a result left unset would mean that the caller
    // never hears that the editor closed.
    void cancelGivesFalse()
    {
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(std::nullopt, &result);
        editor->cancelButton()->click();
        QTRY_VERIFY(result.has_value());
        QVERIFY(!*result);
    }

    void variableChips_data()
    {
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd"); // -1: the field never had a cursor of the user's
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caret");
        // The text has 8 characters and the chip inserts 4. Replacing positions 3 to 7 leaves the
        // caret at 3 + 4 = 7, and appending leaves it at 8 + 4 = 12.
        QTest::newRow("replaces the selection") << 3 << 7 << "您好，{店名}！" << 7;
        QTest::newRow("no cursor yet: appended") << 0 << -1 << "您好，歡迎光臨！{店名}" << 12;
        QTest::newRow("at the caret") << 3 << 3 << "您好，{店名}歡迎光臨！" << 7;
    }

    void variableChips()
    {
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(QString, expected);
        QFETCH(int, caret);
        CannedReply r;
        r.id = 5;
        r.title = QStringLiteral("歡迎");
        r.text = QStringLiteral("您好，歡迎光臨！");
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(r, &result);
        // The click is what gives the field a cursor of the user's. Without it the text cursor
        // still sits at position 0, yet the chip must append at the end and not insert there.
        if (selEnd >= 0) {
            QTest::mouseClick(editor->textField()->viewport(), Qt::LeftButton);
            // textCursor() returns a copy, so the selection only takes effect with
            // setTextCursor(). The first setPosition() sets the anchor and the second moves the
            // caret away from it; equal values give a bare caret.
            QTextCursor c = editor->textField()->textCursor();
            c.setPosition(selStart);
            c.setPosition(selEnd, QTextCursor::KeepAnchor);
            editor->textField()->setTextCursor(c);
        }
        QToolButton *chip = nullptr;
        for (QToolButton *b : editor->chips()->chips())
            if (b->text() == QStringLiteral("{店名}"))
                chip = b;
        QVERIFY(chip);
        QCOMPARE(chip->toolTip().contains(QStringLiteral("店家名稱")), true);
        chip->click();
        QCOMPARE(editor->textField()->toPlainText(), expected);
        QCOMPARE(editor->textField()->textCursor().position(), caret);
    }

    void categorySuggestions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        // Three replies have a category, but " 交通" and "交通" count as one, so two are offered.
        QTest::newRow("empty: all") << "" << QStringList{"交通", "付款"};
        // The typed text is trimmed too, and matches anywhere in a category name.
        QTest::newRow("contains, trimmed") << " 交 " << QStringList{"交通"};
        QTest::newRow("nothing") << "x" << QStringList{};
    }

    void categorySuggestions()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        seedFour();
        await(ctl->load());
        std::optional<bool> result;
        CannedReplyEditor *editor = openEditor(std::nullopt, &result);
        editor->categoryField()->setText(typed);
        QCOMPARE(editor->categorySuggestions(), offered);
    }

    // ---- Picker ----

    void pickerKeys()
    {
        seedFour();
        await(ctl->load());
        // The outer optional says whether the picker has called back, the inner one whether a
        // reply was chosen. Closing without a choice sets the outer and leaves the inner empty.
        std::optional<std::optional<CannedReply>> chosen;
        CannedReplyPicker *picker = showCannedReplyPicker(window.get(), ctl.get(), window.get(),
                                                          [&chosen](std::optional<CannedReply> r) { chosen = r; });
        QLineEdit *search = picker->searchField();
        search->setText(QStringLiteral("停車"));
        // The first reply matches by its title, 謝謝 by its body.
        QCOMPARE(titles(picker->filtered()), (QStringList{"停車", "謝謝"}));
        search->clear();
        QCOMPARE(picker->tiles().size(), 4);
        // The highlight wraps at both ends: Up from the first of four tiles goes to index 3, and
        // Down from there returns to 0.
        QTest::keyClick(search, Qt::Key_Up);
        QCOMPARE(picker->index(), 3);
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(picker->index(), 0);
        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(search, Qt::Key_Down);
        QCOMPARE(picker->index(), 2);
        QVERIFY(picker->tiles()[2]->isSelected());
        QTest::keyClicks(search, QStringLiteral("/"));
        QCOMPARE(picker->index(), 0); // typing moves the highlight back

        // Enter during an input-method composition chooses nothing.
        QInputMethodEvent composing(QStringLiteral("ㄊ"), {});
        // A preedit string puts the field into composition without changing its text. Enter then
        // belongs to the input method, so it must not pick the highlighted reply.
        QApplication::sendEvent(search, &composing);
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(!chosen.has_value());
        // An event with no preedit and an empty commit string ends the composition and adds no
        // text, so the next Enter counts again.
        QInputMethodEvent commit;
        commit.setCommitString(QString());
        QApplication::sendEvent(search, &commit);

        QTest::keyClick(search, Qt::Key_Down);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(chosen.has_value());
        // The search still holds "/", yet 捷運, which has no command, is second in the list: a lone
        // slash does not narrow the list to replies with commands.
        QCOMPARE(chosen->value_or(CannedReply()).title, QStringLiteral("捷運"));
    }

    void pickerStates()
    {
        // Queued before the picker opens, because opening it starts the load. The delay of 100 ms
        // keeps the skeleton state there long enough to be checked.
        cloud->script(kList, FakeReply::error(500, QStringLiteral("boom"), QStringLiteral("壞了")).after(100));
        CannedReplyPicker *picker = showCannedReplyPicker(window.get(), ctl.get(), window.get(), {});
        QCOMPARE(picker->state(), CannedReplyPicker::State::skeleton);
        QTRY_COMPARE(picker->state(), CannedReplyPicker::State::error);
        QVERIFY(showsText(picker->stateView(), QStringLiteral("無法載入罐頭回覆")));
        QPushButton *retry = buttonNamed(picker->stateView(), QStringLiteral("重試"));
        QVERIFY(retry);
        // The scripted error is used up, so this request reaches the service, which holds no
        // replies yet: hence empty and not list.
        retry->click();
        QTRY_COMPARE(picker->state(), CannedReplyPicker::State::empty);
        QVERIFY(buttonNamed(picker->stateView(), QStringLiteral("新增罐頭回覆")));

        seedFour();
        // The controller already has an answer, the empty list, so this call passes true to fetch
        // again. The open picker must follow the controller's new list without being reopened.
        await(ctl->load(true));
        QCOMPARE(picker->state(), CannedReplyPicker::State::list);
        picker->searchField()->setText(QStringLiteral("zz"));
        QCOMPARE(picker->state(), CannedReplyPicker::State::noMatch);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QVERIFY(picker->isVisible()); // nothing to choose: stays open
    }

    void pickerManageGoesToTheSection()
    {
        QStringList went;
        // With a hook installed, navigation ends up in this list, so the test can see the section
        // id that was asked for.
        AppNav::setHook(this, [&went](const QString &id) { went << id; });
        std::optional<std::optional<CannedReply>> chosen;
        CannedReplyPicker *picker = showCannedReplyPicker(window.get(), ctl.get(), window.get(),
                                                          [&chosen](std::optional<CannedReply> r) { chosen = r; });
        picker->manageButton()->click();
        QTRY_VERIFY(chosen.has_value());
        // Going to the manager closes the picker without a choice, so the caller is told that
        // nothing is to be inserted.
        QVERIFY(!chosen->has_value());
        QTRY_COMPARE(went, QStringList{QStringLiteral("inbox.canned")});
        // The manager must be reached by navigation alone, not also opened as a dialog over the
        // window.
        QVERIFY(window->findChildren<CannedRepliesManager *>().isEmpty());
    }

    // ---- Manager ----

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardWidth");
        // Two columns start at a width of 600 and three at 1000. The gaps of 16 are taken off
        // before dividing, and fractions are dropped: (600 - 16) / 2 = 292, (999 - 16) / 2 = 491,
        // (1000 - 32) / 3 = 322.
        QTest::newRow("599") << 599 << 1 << 599;
        QTest::newRow("600") << 600 << 2 << 292;
        QTest::newRow("640") << 640 << 2 << 312;
        QTest::newRow("999") << 999 << 2 << 491;
        QTest::newRow("1000") << 1000 << 3 << 322;
        QTest::newRow("1200") << 1200 << 3 << 389;
    }

    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cardWidth);
        CannedCardGrid grid;
        QList<QWidget *> cards;
        for (int i = 0; i < 4; ++i)
            cards << new QWidget;
        grid.setCards(cards);
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        QCOMPARE(grid.columns(), columns);
        QCOMPARE(cards[0]->width(), cardWidth);
        // With one column the second card lies below the first, at x 0; otherwise it starts one
        // gap after it, for example at 292 + 16 = 308 for a width of 600.
        QCOMPARE(cards[1]->x(), columns > 1 ? cardWidth + CannedCardGrid::kGap : 0);
        QCOMPARE(cards[0]->height(), CannedCardGrid::kCardHeight);
    }

    void managerTabsAndFilter()
    {
        seedFour();
        auto *manager = new CannedRepliesManager(ctl.get(), false, window.get());
        manager->resize(1200, 800);
        manager->show();
        QTRY_COMPARE(manager->bodyState(), CannedRepliesManager::BodyState::cards);
        QStringList labels;
        for (const SubNavItem &item : manager->tabs()->items())
            labels << item.label;
        // The tab for all replies has no count, the others do. Both spellings of 交通 are counted
        // under one tab, and replies without a category come last.
        QCOMPARE(labels, (QStringList{"全部", "交通 2", "付款 1", "未分類 1"}));
        QCOMPARE(manager->grid()->cards().size(), 4);

        // Emitting the signal stands in for a click on the tab. The ids are "*" for all and "c:"
        // followed by the category, so "c:" alone means the replies without one.
        Q_EMIT manager->tabs()->selected(QStringLiteral("c:"));
        QCOMPARE(manager->tabs()->currentId(), QStringLiteral("c:"));
        QCOMPARE(titles(manager->filtered()), QStringList{"謝謝"});
        manager->search()->lineEdit()->setText(QStringLiteral("停車"));
        // The search works within the chosen tab: 停車 itself is left out here and appears only once
        // the tab for all replies is chosen.
        QCOMPARE(titles(manager->filtered()), QStringList{"謝謝"});
        Q_EMIT manager->tabs()->selected(QStringLiteral("*"));
        QCOMPARE(titles(manager->filtered()), (QStringList{"停車", "謝謝"}));
        Q_EMIT manager->tabs()->selected(QStringLiteral("c:交通"));
        manager->search()->lineEdit()->setText(QStringLiteral("市政府"));
        // 捷運 was stored with a space before its category, and still belongs to this tab.
        QCOMPARE(titles(manager->filtered()), QStringList{"捷運"});
        manager->search()->lineEdit()->setText(QStringLiteral("zz"));
        QCOMPARE(manager->bodyState(), CannedRepliesManager::BodyState::noMatch);
    }

    void managerStates()
    {
        cloud->script(kList, FakeReply::error(500, QStringLiteral("boom"), QStringLiteral("壞了")).after(100));
        auto *manager = new CannedRepliesManager(ctl.get(), false, window.get());
        manager->resize(1200, 800);
        manager->show();
        QCOMPARE(manager->bodyState(), CannedRepliesManager::BodyState::skeleton);
        // Refreshing is blocked while a load is running, so a second one cannot be started over
        // it.
        QVERIFY(!manager->refreshButton()->isEnabled());
        QTRY_COMPARE(manager->bodyState(), CannedRepliesManager::BodyState::error);
        QVERIFY(showsText(manager->stateView(), QStringLiteral("無法載入罐頭回覆")));
        // isHidden() tells whether the toolbar itself was hidden, whatever the state of its
        // parents.
        QVERIFY(manager->toolbar()->isHidden());
        buttonNamed(manager->stateView(), QStringLiteral("重試"))->click();
        QTRY_COMPARE(manager->bodyState(), CannedRepliesManager::BodyState::empty);

        // With replies but no categories: the search alone.
        canned->add({{"title", "謝謝"}, {"text", "謝謝光臨"}});
        manager->refreshButton()->click();
        QTRY_COMPARE(manager->bodyState(), CannedRepliesManager::BodyState::cards);
        QVERIFY(!manager->toolbar()->isHidden());
        QVERIFY(manager->tabs()->isHidden());

        // A failed later load keeps the cards.
        cloud->script(kList, FakeReply::error(503, QStringLiteral("busy"), QStringLiteral("忙碌中")));
        manager->refreshButton()->click();
        // The body stays on the cards throughout, so it cannot show when the load has ended. The
        // test waits for the controller's error instead; checking the body at once would pass
        // before the answer came.
        QTRY_VERIFY(ctl->error().has_value());
        QCOMPARE(manager->bodyState(), CannedRepliesManager::BodyState::cards);
    }

    void managerLayout_data()
    {
        QTest::addColumn<bool>("asDialog");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("subtitle");
        // These widths are those of the scrolled body, not of the manager. One pixel decides: at
        // 979 the guide is not beside the cards, at 980 it is.
        QTest::newRow("page 979") << false << 979 << 759 << false << false;
        QTest::newRow("page 980") << false << 980 << 760 << true << true;
        // In the dialog form the guide is not put beside the cards, even at a width of 1200.
        QTest::newRow("dialog wide") << true << 1200 << 900 << false << true;
    }

    void managerLayout()
    {
        QFETCH(bool, asDialog);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, beside);
        QFETCH(bool, subtitle);
        seedFour();
        // Made without a parent, so it is a window of its own. The unique_ptr deletes it at the
        // end of the test, before cleanup() drops the controller it uses.
        auto manager = std::make_unique<CannedRepliesManager>(ctl.get(), asDialog);
        manager->resize(width, height);
        manager->show();
        QVERIFY(QTest::qWaitForWindowExposed(manager.get()));
        QTRY_COMPARE(manager->bodyState(), CannedRepliesManager::BodyState::cards);
        // The body's own width decides where the guide goes.
        QScrollArea *scroll = manager->bodyScroll();
        // Adds what margins and scroll bar take, so that the viewport gets the wanted width. If it
        // were 20 narrower than the manager, a row of 980 would resize the manager to 1000.
        manager->resize(width + (manager->width() - scroll->viewport()->width()), height);
        QTRY_COMPARE(scroll->viewport()->width(), width);
        QCOMPARE(manager->guideBeside(), beside);
        QCOMPARE(manager->subtitleShown(), subtitle);
        QCOMPARE(manager->closeButton() != nullptr, asDialog);
    }

    void deleteAsksThenSays()
    {
        seedFour();
        auto *manager = new CannedRepliesManager(ctl.get(), false, window.get());
        manager->resize(1200, 800);
        manager->show();
        QTRY_COMPARE(manager->bodyState(), CannedRepliesManager::BodyState::cards);
        // A copy, not a reference: the controller's list changes when the reply is deleted, and
        // the first reply is then another one.
        const CannedReply parking = ctl->items().first();

        manager->confirmDelete(parking);
        AppDialog *confirm = manager->confirmDialog();
        QVERIFY(confirm);
        QVERIFY(showsText(confirm, QStringLiteral("確定要刪除「停車」嗎？刪除後無法復原。")));
        buttonNamed(confirm, QStringLiteral("取消"))->click();
        // Cancelling sends no request; the delete goes out only from the confirming button.
        QCOMPARE(cloud->count(QStringLiteral("DELETE /v1/canned-replies/1")), 0);

        cloud->script(QStringLiteral("DELETE /v1/canned-replies/1"),
                      FakeReply::error(500, QStringLiteral("boom"), QStringLiteral("壞了")));
        manager->confirmDelete(parking);
        buttonNamed(manager->confirmDialog(), QStringLiteral("刪除"))->click();
        QTRY_VERIFY(toast().startsWith(QStringLiteral("刪除失敗：")));
        // A failed delete leaves all four cards in place, since the service still holds the reply.
        QCOMPARE(manager->grid()->cards().size(), 4);

        // The scripted failure is used up, so the same steps now reach the service and succeed.
        // The title in the toast comes from the reply that was passed in, which is no longer in
        // the list.
        manager->confirmDelete(parking);
        buttonNamed(manager->confirmDialog(), QStringLiteral("刪除"))->click();
        QTRY_COMPARE(toast(), QStringLiteral("已刪除「停車」"));
        QCOMPARE(titles(ctl->items()), (QStringList{"捷運", "刷卡", "謝謝"}));
    }

    void openWithoutShellOpensTheDialogForm()
    {
        // With no navigation hook installed there is no section to go to, so the manager opens in
        // a dialog, which is returned.
        QDialog *dialog = openCannedRepliesManager(window.get(), ctl.get());
        QVERIFY(dialog);
        auto *manager = dialog->findChild<CannedRepliesManager *>();
        QVERIFY(manager);
        QVERIFY(manager->asDialog());
        QVERIFY(manager->closeButton());
        // The dialog has an upper limit of 760 by 680, although the window behind it is 1200 by
        // 800.
        QVERIFY(dialog->width() <= 760 && dialog->height() <= 680);
        manager->closeButton()->click();
        QTRY_VERIFY(!dialog->isVisible());

        QStringList went;
        AppNav::setHook(this, [&went](const QString &id) { went << id; });
        // Once a hook is there, the same call navigates to the section and returns null, so
        // callers must expect a null dialog.
        QVERIFY(!openCannedRepliesManager(window.get(), ctl.get()));
        QCOMPARE(went, QStringList{QStringLiteral("inbox.canned")});
    }
};

// The class with Q_OBJECT is declared in this .cpp file, so its moc output has to be included
// below the class.
QTEST_MAIN(TestInboxCannedViews)
#include "tst_inbox_canned_views.moc"
