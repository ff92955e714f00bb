/*
 * Drives the inbox reply box in a real window against a fake cloud service that records requests
 * and can be scripted to answer late or with an error. init() starts the service, signs in and
 * builds the shared controllers. A test may then seed canned replies or a draft before open()
 * builds the controller for conversation 12 and shows the thread pane that holds the composer. The
 * tests type and press keys in the field, then compare the composer's state with the requests
 * recorded per route, replies and notes having one each. cleanup() takes everything down in order
 * of dependence.
 */
#include "fake_canned_replies.h"
#include "fake_cloud_service.h"
#include "fake_inbox_store.h"
#include "layout_check.h"
#include "screenshot_check.h"
#include "pages/inbox/inbox_composer.h"
#include "models/inbox/inbox_conv_controller.h"
#include "pages/inbox/inbox_thread_pane.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"
#include "widgets/inbox/inbox_canned_dialogs.h"
#include "widgets/inbox/inbox_canned_views.h"
#include "widgets/inbox/inbox_reply_window.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

constexpr qint64 kConv = 12;
const QString kReplies = QStringLiteral("POST /v1/conversations/12/messages");
const QString kNotes = QStringLiteral("POST /v1/conversations/12/notes");
const QString kCannedList = QStringLiteral("GET /v1/canned-replies");
const QString kRender = QStringLiteral("POST /v1/templates/render");

// Reads the last request recorded on `route`, and gives an empty string while none has arrived, so
// QTRY_COMPARE can poll it during a send. Taking the last one lets a test send twice and check
// each text in turn, as menuKeys() does with "/pa" and then "/zz".
QString sentText(const FakeCloudService &cloud, const QString &route)
{
    const auto list = cloud.requestsFor(route);
    return list.isEmpty() ? QString() : jsonString(member(list.last().json.value_or(Json()), "text"));
}

} // namespace

class TestInboxComposer : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeInboxStore *store = nullptr;
    FakeCannedReplies *canned = nullptr;
    std::unique_ptr<ServerClock> serverClock;
    std::unique_ptr<ConvController> ctl;
    std::unique_ptr<CannedRepliesController> cannedCtl;
    std::unique_ptr<QWidget> window;
    // The pane gets the address of this hash, so a test can put a draft in before open() and look
    // afterwards whether sending removed it. It must outlive the window.
    QHash<qint64, QString> drafts;
    // The pane is a child of `window` and the composer is reached through the pane, so neither
    // pointer is owned here. Both dangle once the window is reset, which is why cleanup() sets
    // them to null.
    ThreadPane *pane = nullptr;
    InboxComposer *composer = nullptr;
    QStringList snacks;
    int lineConnects = 0;

    // `lineOk` false stands for a shop without LINE connected, and `followed` false for a customer
    // who no longer follows the account. Canned replies and drafts must be in place before the
    // steps that read them: a draft before this call, since the pane takes the hash here, and
    // replies before the list is loaded.
    void open(bool lineOk = true, bool followed = true, int width = 800)
    {
        store->addConversation({{"id", kConv}, {"line_user_id", "U12"}, {"display_name", "陳小姐"}, {"version", 3}});
        store->setContact(QStringLiteral("U12"), {{"line_user_id", "U12"}, {"display_name", "陳小姐"}, {"followed", followed}});
        ctl = std::make_unique<ConvController>(
            api.get(), serverClock.get(), Conversation::fromJson(store->conversation(kConv)), [] { return true; },
            [](const Conversation &) {});
        // Both loads are awaited before the pane exists, so the pane starts with the conversation
        // and its contact known and the tests need not wait for either.
        await(ctl->retryInitial());
        await(ctl->refreshDetail());
        window = std::make_unique<QWidget>();
        window->resize(width, 700);
        ThreadPane::Hooks hooks;
        hooks.onSnack = [this](const QString &text, std::optional<ToastHost::Action>) { snacks << text; };
        hooks.onOpenLineConnect = [this] { ++lineConnects; };
        pane = new ThreadPane(ctl.get(), serverClock.get(), lineOk, &drafts, false, hooks, nullptr, window.get());
        pane->setGeometry(0, 0, width, 700);
        pane->setCanned(cannedCtl.get());
        composer = pane->composerView();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        composer->field()->setFocus();
        // Forgets the requests made while opening. The counts and last bodies the tests look at
        // then come from what they do themselves, and an expected count of 0 or 1 can be exact.
        cloud->clearRequests();
    }

    // Puts `text` in the field with the caret at its end, as typing would.
    void type(const QString &text)
    {
        composer->field()->setFocus();
        composer->field()->insertPlainText(text);
    }

    // The fixed set the menu tests count on. Two titles start with 停, so "/停" finds two tiles. The
    // third reply alone has a variable in braces and lacks a shortcut. The `sort` values 0, 1, 2
    // fix the order, so items()[2] is the one that needs the render route.
    void seedCanned()
    {
        canned->add({{"id", 1}, {"title", "停車"}, {"text", "停車場在 B1"}, {"shortcut", "/parking"}, {"sort", 0}});
        canned->add({{"id", 2}, {"title", "停業"}, {"text", "週二公休"}, {"shortcut", "/closed"}, {"sort", 1}});
        canned->add({{"id", 3}, {"title", "預約"}, {"text", "{下次預約} 見"}, {"sort", 2}});
    }

    // Sends a lone key press straight to the field, without a release and without going through
    // window focus. The event carries no text, so it suits Enter, Escape, Tab and the arrows;
    // characters go in through type() or QTest::keyClicks. `autoRepeat` marks the press as coming
    // from a key held down.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool autoRepeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, k, mods, QString(), autoRepeat);
        QApplication::sendEvent(composer->field(), &press);
    }

private Q_SLOTS:
    // The order matters: the cloud must run before the fake stores register on it, and sign-in
    // must come before the server clock and the canned-reply controller, which take the
    // workspace's clock and the API client. The plain members are emptied here because Qt Test
    // uses one object for all its test functions.
    void init()
    {
        QVERIFY(startCloud());
        // The service tells its time from the test clock, so both sides agree on what "now" is.
        cloud->nowSecs = [this] { return clock.now().toSecsSinceEpoch(); };
        store = FakeInboxStore::serve(*cloud);
        canned = FakeCannedReplies::serve(*cloud, store);
        signInTo(shopWorkspace());
        serverClock = std::make_unique<ServerClock>(ws->clock());
        cannedCtl = std::make_unique<CannedRepliesController>(api.get());
        drafts.clear();
        snacks.clear();
        lineConnects = 0;
    }

    // The window goes first, since the pane inside it holds plain pointers to the conversation
    // controller, the server clock, the canned-reply controller and the drafts. The controllers
    // follow, and the workspace they were built on ends last.
    void cleanup()
    {
        window.reset();
        pane = nullptr;
        composer = nullptr;
        ctl.reset();
        cannedCtl.reset();
        serverClock.reset();
        endWorkspace();
    }

    // The canned-reply button opens the picker over the window at its own size; its search
    // hint shows whole in the field, and the picker lays out cleanly in both themes.
    void pickerOpensWithItsWholeHint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true})
            for (const int width : {900, 1100, 1600})
                QTest::addRow("%d %s", width, dark ? "dark" : "light") << width << dark;
    }

    void pickerOpensWithItsWholeHint()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager theme(options);
        theme.setDark(dark, false);
        seedCanned();
        open(true, true, width);
        QTest::mouseClick(composer->cannedButton(), Qt::LeftButton);
        CannedReplyPicker *picker = nullptr;
        // The picker is made by the click, so it is looked for afresh on each round and taken once
        // it is visible. The lambda's assignment leaves the pointer set for the rest of the test.
        QVERIFY(waitUntil([&] { return (picker = window->findChild<CannedReplyPicker *>()) && picker->isVisible(); }));
        QTRY_COMPARE(picker->state(), CannedReplyPicker::State::list);
        QLineEdit *search = picker->searchField();
        QVERIFY(search->text().isEmpty());
        // The room for text: the field less its frame, text margins and the search icon.
        QStyleOptionFrame option;
        // initFrom() fills the general part of the option and not the frame's line width.
        // QLineEdit's own way to fill it is protected, so the rectangle and line width are set by
        // hand here. Without the line width the style would work out the contents as if the field
        // had no frame.
        option.initFrom(search);
        option.rect = search->rect();
        option.lineWidth = search->hasFrame() ? search->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, search) : 0;
        const QRect textArea = search->style()->subElementRect(QStyle::SE_LineEditContents, &option, search)
                                   .marginsRemoved(search->textMargins());
        // The style's contents rectangle knows nothing of the search icon, so the icon's width and
        // 6 px more are taken off separately. The hint must fit in what remains, or its end would
        // be cut.
        const int icon = search->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, search) + 6;
        const int needed = search->fontMetrics().horizontalAdvance(search->placeholderText());
        QVERIFY2(needed <= textArea.width() - icon,
                 qPrintable(QStringLiteral("the hint needs %1 px, the field has %2").arg(needed).arg(textArea.width() - icon)));
        const QString name = QStringLiteral("canned-picker-%1-%2").arg(width).arg(dark ? "dark" : "light");
        if (qEnvironmentVariableIsSet("TOVALIA_LAYOUT_SHOTS"))
            saveScreenshot(picker->grab().toImage(), screenshotDir(QStringLiteral("layout-pages")) + QStringLiteral("/") + name + QStringLiteral(".png"));
        QVERIFY(checkLayout(picker, name));
        QTest::keyClick(search, Qt::Key_Escape);
        // Closing may delete the picker or just hide it. The search for a child comes first, so
        // that `picker` is not read once the window has no picker any more.
        QTRY_VERIFY(!window->findChild<CannedReplyPicker *>() || !picker->isVisible());
    }

    void sendsReplyOrNote_data()
    {
        QTest::addColumn<bool>("note");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tip");
        QTest::newRow("reply") << false << kReplies << "送出" << "送出（Enter）";
        QTest::newRow("note") << true << kNotes << "新增備註" << "新增備註（Enter）";
    }

    // Runs the same steps in both modes, which differ in route, button label, tooltip and hint.
    // The old draft put in before open() shows that sending drops the stored draft as well as the
    // text in the field.
    void sendsReplyOrNote()
    {
        QFETCH(bool, note);
        QFETCH(QString, route);
        QFETCH(QString, label);
        QFETCH(QString, tip);
        drafts.insert(kConv, QStringLiteral("舊的"));
        open();
        if (note)
            QTest::mouseClick(composer->noteTab(), Qt::LeftButton);
        QCOMPARE(composer->noteMode(), note);
        QCOMPARE(composer->sendButton()->text(), label);
        QVERIFY(composer->sendButton()->toolTip().contains(tip));
        QCOMPARE(composer->noteHint()->isVisibleTo(composer), note);
        // The spaces around the text must be gone in the request, which carries just 你好.
        composer->field()->setPlainText(QStringLiteral("  你好  "));
        key(Qt::Key_Return);
        // The field and the draft are checked straight after the key press, without waiting: they
        // are emptied when the send starts, not when the service answers. The request itself is
        // polled for.
        QVERIFY(composer->field()->toPlainText().isEmpty());
        QVERIFY(!drafts.contains(kConv));
        QTRY_COMPARE(sentText(*cloud, route), QStringLiteral("你好"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(composer->field()));
        QVERIFY(!composer->sendButton()->isEnabled());

        // White space alone sends nothing.
        composer->field()->setPlainText(QStringLiteral(" \n "));
        QVERIFY(!composer->sendButton()->isEnabled());
        key(Qt::Key_Return);
        // The count is still 1, from the first send.
        QCOMPARE(cloud->count(route), 1);
    }

    // Plain Enter, keypad Enter and Control+Enter send. Shift or Option with Enter does not, nor
    // does the repeat of a held key, which would otherwise send again and again while the key is
    // down.
    void enterKeys_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("sends");
        QTest::newRow("enter") << int(Qt::NoModifier) << false << true;
        QTest::newRow("keypad enter") << int(Qt::KeypadModifier) << false << true;
        QTest::newRow("shift") << int(Qt::ShiftModifier) << false << false;
        QTest::newRow("option") << int(Qt::AltModifier) << false << false;
        QTest::newRow("control") << int(Qt::ControlModifier) << false << true;
        QTest::newRow("held") << int(Qt::NoModifier) << true << false;
    }

    void enterKeys()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, sends);
        open();
        composer->field()->setPlainText(QStringLiteral("好"));
        composer->field()->moveCursor(QTextCursor::End);
        // The keypad's key has its own code, Key_Enter, beside the modifier, while the main one is
        // Key_Return. The row is told apart by its modifier.
        key(modifiers == int(Qt::KeypadModifier) ? Qt::Key_Enter : Qt::Key_Return, Qt::KeyboardModifiers(modifiers),
            autoRepeat);
        QCOMPARE(composer->field()->toPlainText().isEmpty(), sends);
        if (modifiers == int(Qt::ShiftModifier))
            QCOMPARE(composer->field()->toPlainText(), QStringLiteral("好\n")); // the field broke the line
    }

    // While an input method is composing, Enter belongs to it and confirms the syllables. The
    // composed ㄏㄠ is preedit text and not yet part of the document, so toPlainText() still begins
    // with the 你 that was typed, and no request may go out.
    void compositionKeepsEnter()
    {
        open();
        type(QStringLiteral("你"));
        QInputMethodEvent composing(QStringLiteral("ㄏㄠ"), {});
        QApplication::sendEvent(composer->field(), &composing);
        QVERIFY(composer->composing());
        key(Qt::Key_Return);
        QCOMPARE(composer->field()->toPlainText().left(1), QStringLiteral("你"));
        QCOMPARE(cloud->count(kReplies), 0);
        // No slash while composing.
        type(QStringLiteral(" /p"));
        // The same " /p" outside a composition would open the menu, as the "after a space" row of
        // slashDetection() shows.
        QVERIFY(!composer->slashStart());
    }

    // Without LINE a reply cannot be written: the field, the send button and the canned-reply
    // button are off and a notice offers to connect. An internal note does not go through LINE, so
    // switching to note mode must lift the lock and hide both notices.
    void withoutLine()
    {
        open(false);
        QVERIFY(composer->locked());
        QVERIFY(composer->lineNotice()->isVisibleTo(composer));
        QVERIFY(!composer->field()->isEnabled());
        QCOMPARE(composer->field()->placeholderText(), QStringLiteral("連接 LINE 後即可回覆"));
        QVERIFY(!composer->sendButton()->isEnabled());
        QVERIFY(!composer->cannedButton()->isEnabled());
        // The button has no accessor, so it is found by its label. The count of exactly 1 below
        // proves that it was there and called the hook once.
        for (QPushButton *b : composer->lineNotice()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("連接 LINE"))
                b->click();
        QCOMPARE(lineConnects, 1);
        QVERIFY(composer->windowBar()->isHidden());

        composer->setNoteMode(true);
        QVERIFY(!composer->locked());
        QVERIFY(!composer->lineNotice()->isVisibleTo(composer));
        QVERIFY(!composer->blockedNotice()->isVisibleTo(composer));
        QVERIFY(composer->field()->isEnabled());
        QCOMPARE(composer->field()->placeholderText(), QStringLiteral("寫給同仁的內部備註…"));
        type(QStringLiteral("內部"));
        QVERIFY(composer->sendButton()->isEnabled());
        composer->sendButton()->click();
        QTRY_COMPARE(sentText(*cloud, kNotes), QStringLiteral("內部"));
    }

    // The notice for a customer who does not follow the account concerns replies, so it goes in
    // note mode and must come back with reply mode.
    void blockedCustomer()
    {
        open(true, false);
        QVERIFY(composer->blockedNotice()->isVisibleTo(composer));
        composer->setNoteMode(true);
        QVERIFY(!composer->blockedNotice()->isVisibleTo(composer));
        composer->setNoteMode(false);
        QVERIFY(composer->blockedNotice()->isVisibleTo(composer));
    }

    // The limit of 5000 counts characters as a reader sees them. The family is three emoji with
    // two joiners, 8 UTF-16 units but one character, so 4999 + 1 = 5000 passes although the string
    // holds 5007 units. Each accented e is two units and one character, so 2500 + 2501 = 5001 is
    // one too many, for a note too.
    void length_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("sent");
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QString accents;
        for (int i = 0; i < 2500; ++i)
            accents += QStringLiteral("e\u0301");
        QTest::newRow("5000 with a family") << QString(4999, u'a') + family << false << true;
        QTest::newRow("5001 with accents") << accents + QString(2501, u'x') << false << false;
        QTest::newRow("5001 note") << accents + QString(2501, u'x') << true << false;
    }

    void length()
    {
        QFETCH(QString, text);
        QFETCH(bool, note);
        QFETCH(bool, sent);
        open();
        composer->setNoteMode(note);
        composer->field()->setPlainText(text);
        composer->send();
        if (sent) {
            QVERIFY(composer->field()->toPlainText().isEmpty());
            QTRY_COMPARE(sentText(*cloud, note ? kNotes : kReplies), text);
        } else {
            // A text that is too long is refused before anything is cleared: one message appears
            // and the field keeps all of it for the user to split.
            QCOMPARE(snacks, QStringList{QStringLiteral("LINE 單則訊息最多 5000 字，請分段傳送")});
            QCOMPARE(composer->field()->toPlainText(), text);
        }
    }

    // A slash opens the menu at the start of the text or after white space, where a full-width
    // space and a line break count too. The query is what stands between the slash and the caret,
    // at most 24 characters and without another slash; 25 characters close the menu. When no menu
    // is expected, the query is empty.
    void slashDetection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("query");
        QTest::newRow("after a space") << "hi /par" << false << true << "par";
        QTest::newRow("at the start") << "/" << false << true << "";
        QTest::newRow("after a letter") << "a/par" << false << false << "";
        QTest::newRow("second slash") << "hi /par/" << false << false << "";
        QTest::newRow("24 characters") << "/" + QString(24, u'x') << false << true << QString(24, u'x');
        QTest::newRow("25 characters") << "/" + QString(25, u'x') << false << false << "";
        QTest::newRow("full-width space") << "你好　/停" << false << true << "停";
        QTest::newRow("after a new line") << "好\n/p" << false << true << "p";
        QTest::newRow("a selection") << "hi /par" << true << false << "";
    }

    void slashDetection()
    {
        QFETCH(QString, text);
        QFETCH(bool, select);
        QFETCH(bool, open);
        QFETCH(QString, query);
        // The fetched column `open` hides the method of the same name, hence `this->`.
        this->open();
        type(text);
        if (select) {
            QTextCursor c = composer->field()->textCursor();
            // Takes the last two characters into a selection: the caret then stands after "/p"
            // with "ar" selected, and the menu must close.
            c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
            composer->field()->setTextCursor(c);
        }
        QCOMPARE(composer->slashStart().has_value(), open);
        QCOMPARE(composer->slashQuery(), query);
        QCOMPARE(composer->slashMenu()->isVisibleTo(composer), open);
        // The list of canned replies is fetched when a slash first opens the menu, so a text that
        // opens none must cause no request.
        QTRY_COMPARE(cloud->count(kCannedList), open ? 1 : 0);
    }

    void escapeAndReopen()
    {
        seedCanned();
        open();
        type(QStringLiteral("hi /"));
        QVERIFY(composer->slashStart());
        key(Qt::Key_Escape);
        QVERIFY(!composer->slashStart());
        // The slash of "hi /" is at index 3. Escape remembers that position, so typing on after
        // the same slash keeps the menu shut. Emptying the field forgets it, and a new slash opens
        // the menu again.
        QCOMPARE(composer->dismissedSlash(), std::optional<int>(3));
        QTest::keyClicks(composer->field(), QStringLiteral("k"));
        QVERIFY(!composer->slashStart());
        composer->field()->clear();
        QVERIFY(!composer->dismissedSlash());
        type(QStringLiteral("/"));
        QVERIFY(composer->slashStart());
    }

    void menuKeys()
    {
        seedCanned();
        open();
        // Loaded beforehand, so that the three tiles are there as soon as the slash is typed.
        await(cannedCtl->load());
        type(QStringLiteral("/"));
        QCOMPARE(composer->slashTiles().size(), 3);
        // The choice starts at tile 0 and wraps: three times Down goes 1, 2, 0, then Up goes to 2.
        // One more Up lands on tile 1, and Tab puts in that reply's text in place of the slash.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        QCOMPARE(composer->slashIndex(), 0);
        key(Qt::Key_Up);
        QCOMPARE(composer->slashIndex(), 2);
        QVERIFY(composer->slashTiles()[2]->isSelected());
        key(Qt::Key_Up);
        key(Qt::Key_Tab);
        QTRY_COMPARE(composer->field()->toPlainText(), QStringLiteral("週二公休"));
        QVERIFY(!composer->slashStart());

        // Control+Enter sends what was typed, menu or not.
        composer->field()->clear();
        type(QStringLiteral("/pa"));
        QVERIFY(composer->slashStart());
        key(Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(sentText(*cloud, kReplies), QStringLiteral("/pa"));

        // No match: Enter sends.
        type(QStringLiteral("/zz"));
        QCOMPARE(composer->menuState(), InboxComposer::MenuState::noMatch);
        QCOMPARE(composer->menuText()->text(), QStringLiteral("沒有符合「/zz」的罐頭回覆"));
        key(Qt::Key_Return);
        QTRY_COMPARE(sentText(*cloud, kReplies), QStringLiteral("/zz"));
    }

    // Tab and Control+Tab leave the reply box for the next control, as in every other field; a
    // tab is not a chat character. With the canned-reply menu open, Tab picks instead.
    void tabLeavesTheReplyBox_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Tab") << int(Qt::NoModifier);
        QTest::newRow("Control+Tab") << int(Qt::ControlModifier);
    }
    void tabLeavesTheReplyBox()
    {
        QFETCH(int, modifiers);
        open();
        // hasFocus() is true only in the active window, so both focus checks below depend on this
        // wait.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        type(QStringLiteral("你好"));
        QVERIFY(composer->field()->hasFocus());
        QTest::keyClick(composer->field(), Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(composer->field()->toPlainText(), QStringLiteral("你好"));
        QVERIFY(!composer->field()->hasFocus());
    }

    void insertion()
    {
        seedCanned();
        open();
        await(cannedCtl->load());
        type(QStringLiteral("請 /停"));
        QCOMPARE(composer->slashTiles().size(), 2);
        // The picked text replaces the part from the slash to the caret. What stood before it,
        // here 請 and a space, stays, and the caret ends up behind the inserted text.
        QTest::mouseClick(composer->slashTiles()[0], Qt::LeftButton);
        QTRY_COMPARE(composer->field()->toPlainText(), QStringLiteral("請 停車場在 B1"));
        QCOMPARE(composer->field()->textCursor().position(), composer->field()->toPlainText().size());
        // This reply has no variable, so it goes in without asking the service.
        QCOMPARE(cloud->count(kRender), 0);
        QVERIFY(!composer->missingNotice()->isVisibleTo(composer));

        // Variables: the service fills them; missing ones are named.
        composer->field()->clear();
        // The answer is scripted: the text comes back with the variable left blank, and `missing`
        // lists two names. The notice must name both, joined by 、.
        cloud->script(kRender, FakeReply::ok({{"text", " 見"}, {"missing", Json::array({"{下次預約}", "{預約代碼}"})}}));
        await(composer->insertCanned(cannedCtl->items()[2]));
        QCOMPARE(composer->field()->toPlainText(), QStringLiteral(" 見"));
        const Json body = cloud->requestsFor(kRender).last().json.value_or(Json());
        QCOMPARE(jsonIntegerPart(member(body, "conversation_id")).value_or(0), kConv);
        QCOMPARE(jsonString(member(body, "text")), QStringLiteral("{下次預約} 見"));
        QVERIFY(composer->missingNotice()->isVisibleTo(composer));
        QVERIFY(composer->missingNotice()->findChild<KitText *>(QString(), Qt::FindChildrenRecursively));
        bool shown = false;
        for (KitText *t : composer->missingNotice()->findChildren<KitText *>())
            shown |= t->text() == QStringLiteral("這些變數沒有資料，已換成空白：{下次預約}、{預約代碼}。送出前請確認內容。");
        QVERIFY(shown);
        QToolButton *close = composer->missingNotice()->findChild<QToolButton *>();
        QVERIFY(close && close->toolTip().contains(QStringLiteral("關閉提示")));

        // A failed fill inserts the raw text and says why.
        composer->field()->clear();
        // The body is not JSON, so the message can draw on nothing but the status code, which must
        // appear in it.
        cloud->script(kRender, FakeReply::raw("<html>oops</html>", 500));
        await(composer->insertCanned(cannedCtl->items()[2]));
        QCOMPARE(composer->field()->toPlainText(), QStringLiteral("{下次預約} 見"));
        QCOMPARE(snacks.last(), QStringLiteral("無法代入變數，已插入原始內容：雲端客服暫時無法使用（500）"));
        QVERIFY(!composer->missingNotice()->isVisibleTo(composer));

        // A second insertion while one runs is ignored.
        composer->field()->clear();
        // The answer is held back 100 ms, so the first insertion is still running when the second
        // starts. The second must end without effect; had it run, the text of reply 0 would be in
        // the field as well as "A".
        cloud->script(kRender, FakeReply::ok({{"text", "A"}, {"missing", Json::array()}}).after(100));
        auto first = composer->insertCanned(cannedCtl->items()[2]);
        QVERIFY(composer->inserting());
        QVERIFY(!composer->cannedButton()->isVisible());
        await(composer->insertCanned(cannedCtl->items()[0]));
        await(std::move(first));
        QCOMPARE(composer->field()->toPlainText(), QStringLiteral("A"));
        QVERIFY(!composer->inserting());
    }

    void menuStates()
    {
        // The delay makes the loading state visible before the empty list arrives. An empty list
        // gives `noReplies`, which differs from the `noMatch` of a query that finds nothing.
        cloud->script(kCannedList, FakeReply::ok({{"items", Json::array()}}).after(100));
        open();
        type(QStringLiteral("/"));
        QCOMPARE(composer->menuState(), InboxComposer::MenuState::loading);
        QTRY_COMPARE(composer->menuState(), InboxComposer::MenuState::noReplies);
        QCOMPARE(composer->menuText()->text(), QStringLiteral("還沒有罐頭回覆"));

        for (int i = 1; i <= 12; ++i)
            canned->add({{"title", "回覆 " + std::to_string(i)}, {"text", "x"}, {"sort", i}});
        // Fetches the list again although one is loaded, while the menu stays open. Of the 12
        // replies the menu shows 8, and its height stays within its limit.
        await(cannedCtl->load(true));
        QCOMPARE(composer->menuState(), InboxComposer::MenuState::matches);
        QCOMPARE(composer->slashTiles().size(), 8);
        QVERIFY(composer->slashMenu()->height() <= InboxComposer::kSlashMenuHeight);
    }
};

QTEST_MAIN(TestInboxComposer)
#include "tst_inbox_composer.moc"
