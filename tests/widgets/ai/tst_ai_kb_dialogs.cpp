/*
 * Tests adding files to the knowledge base and editing its documents: first the plain rules for
 * names, headers, sizes and previews, then the upload and editor dialogs. init() stacks up what a
 * dialog needs, from the account server and the fake cloud through workspace, API and store to a
 * window, and cleanup() takes it down from the top. The dialogs work on the store, whose requests
 * end at the fake cloud. A test therefore drives the widgets, lets the event loop run and compares
 * recorded requests, dialog state and toasts, with scripted replies for errors and for answers
 * that never come.
 */
#include "core/api_exception.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "fake_ai_service.h"
#include "fake_cloud_service.h"
#include "fake_kb_upload.h"
#include "signed_in_fixture.h"
#include "test_util.h"
#include "widgets/ai/ai_kb_dialogs.h"
#include "widgets/common/file_panels.h"
#include "models/ai/ai_stores.h"
#include "models/workspace_scope.h"
#include "layout_check.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_host.h"
#include "widgets/common/toast_host.h"
#include "workspace_json.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QApplication>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

const QString kUpload = FakeKbUpload::kRoute;

// The file is closed when `f` goes out of scope on return, so the bytes are on disk by the time
// the caller uses the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Sets the length without writing any content, which is enough for checks that look only at the
// size and saves building megabytes in memory.
QString sizedFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.resize(size);
    return path;
}

// An item without an error gives an empty string, so the positions in the list match those of the
// items.
QStringList errorsOf(const KbUploadDialog &d)
{
    QStringList out;
    for (const KbUploadDialog::Item &i : d.items())
        out << i.error.value_or(QString());
    return out;
}

// The confirmation open over `window`, if any.
AppDialog *confirmOver(QWidget *window)
{
    // A closed dialog may remain a child until it is deleted, so only a visible one counts as
    // open.
    for (AppDialog *d : window->findChildren<AppDialog *>())
        if (d->isVisible())
            return d;
    return nullptr;
}

void answer(AppDialog *dialog, bool confirm)
{
    dialog->findChild<QPushButton *>(confirm ? "aiConfirmButton" : "aiCancelButton")->click();
}

// Empty both when the widget has no toast host and when the host shows nothing at the moment, so a
// test cannot mistake an old message for a new one.
QString snackOf(QWidget *w)
{
    ToastHost *host = ToastHost::find(w);
    return host && host->isShowing() ? host->message() : QString();
}

} // namespace

class TestAiKbDialogs : public QObject, SignedInFixture {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    FakeAiService *ai = nullptr;
    FakeKbUpload *upload = nullptr;
    std::unique_ptr<WorkspaceController> ws;
    std::unique_ptr<WorkerApi> api;
    std::unique_ptr<KbStore> kb;
    std::unique_ptr<QWidget> window;

private Q_SLOTS:
    void init()
    {
        QVERIFY(startAccountServer());
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        ai = new FakeAiService(*cloud);
        // The upload fake is given the AI fake as well, which lets an uploaded file turn up as a
        // document there.
        upload = new FakeKbUpload(*cloud, *ai);
        rememberSignIn(shopOwner("老闆", {deployedWorkspace("ws-1", "小島咖啡", "owner", cloud->baseUrl().toString())}),
                       "ws-1");
        startAuthController();
        ws = std::make_unique<WorkspaceController>(auth.get(), &nam, &clock);
        await(ws->load());
        api = std::make_unique<WorkerApi>(ws.get(), &nam);
        kb = std::make_unique<KbStore>(api.get());
        // The window is shown before any dialog opens, and the dialog sizes expected further down
        // belong to its 1100 × 800 pixels.
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
        window->show();
        cloud->clearRequests();
    }

    // The window goes first because the dialogs are its children and use the store. The store, the
    // API and the workspace controller follow, each before the object it was built on.
    void cleanup()
    {
        window.reset();
        kb.reset();
        api.reset();
        ws.reset();
        cloud.reset();
        stopAccountServer();
        // The file panel is set through a free function and not through a member of this class, so
        // it is cleared here to keep one test's panel from reaching the next.
        setFilePanel({});
    }

    // ---- upload rules

    void stems_data()
    {
        // Only the last extension is cut off, and a dot at the very start does not begin one:
        // "a.b.txt" gives "a.b", while ".env" stays whole.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("one extension") << "菜單 2024.pdf" << "菜單 2024";
        QTest::newRow("two dots") << "a.b.txt" << "a.b";
        QTest::newRow("leading dot only") << ".env" << ".env";
        QTest::newRow("no dot") << "README" << "README";
    }
    void stems()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        QCOMPARE(kbStem(name), stem);
    }

    void headers_data()
    {
        // Names travel as percent-encoded UTF-8, so "菜" becomes %E8%8F%9C. Marks such as ' ( ) !
        // stay as they are, and a line break becomes %0D%0A, which keeps it from ending the header
        // line. The type goes by the extension, whatever its case.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("spaces and Chinese") << "菜單 2024.pdf" << QByteArray("%E8%8F%9C%E5%96%AE%202024.pdf")
                                            << QByteArray("application/pdf");
        QTest::newRow("marks that stay") << "it's (v2)!.md" << QByteArray("it's%20(v2)!.md")
                                         << QByteArray("text/markdown");
        QTest::newRow("upper-case extension") << "MENU.PDF" << QByteArray("MENU.PDF") << QByteArray("application/pdf");
        QTest::newRow("unknown type") << "a;b\r\n.xyz" << QByteArray("a%3Bb%0D%0A.xyz")
                                      << QByteArray("application/octet-stream");
    }
    void headers()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, type);
        QCOMPARE(kbHeaderText(name), encoded);
        QCOMPARE(kbContentType(name), type);
        // The blanks around the title are trimmed before encoding: the two characters left give
        // three bytes each, hence six escapes.
        const HeaderList withTitle = kbUploadHeaders(name, "  標題 ");
        QCOMPARE(withTitle.size(), 2);
        QCOMPARE(withTitle[0], (std::pair<QByteArray, QByteArray>("X-File-Name", encoded)));
        QCOMPARE(withTitle[1], (std::pair<QByteArray, QByteArray>("X-Title", "%E6%A8%99%E9%A1%8C")));
        // A title of blanks alone counts as none, and only X-File-Name is sent.
        QCOMPARE(kbUploadHeaders(name, "   ").size(), 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("reason");
        // The limit is 10 × 1024 × 1024 = 10,485,760 bytes and is itself allowed. One byte more is
        // refused, though rounding still shows it as 10.0 MB.
        QTest::newRow("at the limit") << "a.pdf" << qint64(10485760) << QString();
        QTest::newRow("one byte over")
            << "a.pdf" << qint64(10485761) << "檔案太大（10.0 MB），上限 10 MB；可以拆成幾個檔案再上傳";
        QTest::newRow("empty") << "a.txt" << qint64(0) << "檔案是空的";
        // The file is empty and of an unsupported type. The expected text shows that the type is
        // checked first, so the user hears the reason that another copy of the file would not
        // cure.
        QTest::newRow("old Word before size") << "a.doc" << qint64(0)
                                              << "舊版 Word（.doc）無法轉換，請在 Word 另存為 .docx 或 PDF 後再上傳";
        QTest::newRow("no extension") << "README" << qint64(5) << *KbFileType::unsupportedReason("README");
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QString, reason);
        QCOMPARE(kbLocalRefusal(name, size).value_or(QString()), reason);
    }

    void previews_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("cut");
        // A text of exactly 1,500 characters is shown whole, with no note; from 1,501 on it is cut
        // to 1,500, and the ellipsis and the note are added.
        QTest::newRow("exactly 1,500") << 1500 << false;
        QTest::newRow("1,501") << 1501 << true;
        QTest::newRow("1,600") << 1600 << true;
    }
    void previews()
    {
        QFETCH(int, length);
        QFETCH(bool, cut);
        const QString text(length, QChar(u'字'));
        const QString shown = kbPreviewText(text);
        if (!cut)
            QCOMPARE(shown, text);
        else
            QCOMPARE(shown, QString(1500, QChar(u'字')) + "…\n\n（只顯示前 1,500 字，完整內容可在知識庫開啟編輯）");
    }

    // ---- upload dialog

    void queueChecksFilesLocally()
    {
        QTemporaryDir dir;
        const QString menu = writeFile(dir, "菜單 2024.pdf", "%PDF-1.4 menu");
        // Six paths with one given twice make five items. Refused files stay in the list with
        // their reason instead of vanishing, so the user can see why they are not sent.
        const QStringList picked{menu,
                                 menu,
                                 writeFile(dir, "old.doc", "doc"),
                                 writeFile(dir, "empty.txt", ""),
                                 sizedFile(dir, "huge.pdf", 12000000),
                                 writeFile(dir, ".env", "KEY=1")};
        KbUploadDialog dialog(kb.get(), picked, window.get());
        QCOMPARE(dialog.items().size(), 5);
        QCOMPARE(dialog.items()[0].title->text(), "菜單 2024");
        QCOMPARE(dialog.items()[0].state, UpState::ready);
        // The errors follow the order of picking. For the large file, 12,000,000 / 1,048,576 is
        // about 11.44, shown as 11.4 MB.
        QCOMPARE(errorsOf(dialog), (QStringList{QString(),
                                                "舊版 Word（.doc）無法轉換，請在 Word 另存為 .docx 或 PDF 後再上傳",
                                                "檔案是空的",
                                                "檔案太大（11.4 MB），上限 10 MB；可以拆成幾個檔案再上傳",
                                                *KbFileType::unsupportedReason(".env")}));
        QCOMPARE(dialog.items()[4].title->text(), ".env");
        // The button counts only the items that can be sent, one of the five here.
        QCOMPARE(dialog.mainButton()->text(), "開始上傳 1 個");

        // Picking again adds only new paths.
        dialog.addFiles({menu, writeFile(dir, "b.txt", "b")});
        // `menu` is already queued, so just "b.txt" is added: five items become six, and the ready
        // ones go from one to two.
        QCOMPARE(dialog.items().size(), 6);
        QCOMPARE(dialog.mainButton()->text(), "開始上傳 2 個");
        dialog.removeItem(5);
        QCOMPARE(dialog.items().size(), 5);
    }

    void uploadSendsTheFileAsItIs()
    {
        QTemporaryDir dir;
        // The space after \x02 matters: a hex escape takes in every hex digit that follows, and
        // the "b" of "binary" is one.
        const char raw[] = "%PDF-1.4\x00\x01\x02 binary"; // three control bytes, a zero among them
        // The size is given explicitly, because building from the pointer alone would stop at the
        // zero byte. The - 1 leaves out the terminator the compiler adds.
        const QByteArray bytes(raw, sizeof raw - 1);
        KbUploadDialog dialog(kb.get(), {writeFile(dir, "菜單 2024.pdf", bytes)}, window.get());
        dialog.show();
        // Clearing the title to blanks means that no X-Title header goes out, and the title then
        // comes from the file name.
        dialog.items()[0].title->setText("  ");
        dialog.start();
        QTRY_VERIFY(!dialog.isUploading());
        const RecordedRequest r = cloud->requestsFor(kUpload).value(0);
        QCOMPARE(r.header("Content-Type"), "application/pdf");
        QCOMPARE(r.header("X-File-Name"), "%E8%8F%9C%E5%96%AE%202024.pdf");
        QVERIFY(!r.hasHeader("X-Title"));
        // Comparing the whole body proves that nothing was cut at the zero byte or converted as
        // text on the way.
        QCOMPARE(r.body, bytes);
        QCOMPARE(dialog.items()[0].state, UpState::done);
        QCOMPARE(kb->docs().size(), 1); // the store shows it at once
        QCOMPARE(kb->docs()[0].title, "菜單 2024");
    }

    // The upload started by the main button (which is disabled meanwhile) leaves Enter to press
    // "完成" when it is over.
    void enterPressesDoneAfterTheUpload()
    {
        QTemporaryDir dir;
        KbUploadDialog dialog(kb.get(), {writeFile(dir, "a.txt", "營業時間")}, window.get());
        QList<QList<KbDoc>> results;
        connect(&dialog, &KbUploadDialog::finishedWith, this, [&results](const QList<KbDoc> &d) { results << d; });
        dialog.show();
        // Key presses and focus need an active window, so the test waits for it before giving the
        // button the focus.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.mainButton()->setFocus();
        QTest::keyClick(dialog.mainButton(), Qt::Key_Return);
        QVERIFY(dialog.isUploading());
        QTRY_VERIFY(!dialog.isUploading());
        QCOMPARE(dialog.mainButton()->text(), "完成");
        // Sends Enter to whatever has the focus after the upload, because pressing the main button
        // directly would not show that the focus came back to it. The dialog itself is the target
        // if nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Return);
        QCOMPARE(results.size(), 1);
    }

    void failedItemDoesNotStopTheRun()
    {
        QTemporaryDir dir;
        // Scripts a refusal for this one file name. The files before and after it get the normal
        // answer, so the run has something to go on with.
        upload->repliesFor.insert("b.pdf", FakeReply::json(*parseJson(R"({"ok":false,"error":"convert_failed","message":"PDF 已加密"})"), 422));
        KbUploadDialog dialog(kb.get(),
                              {writeFile(dir, "a.txt", "營業時間"), writeFile(dir, "b.pdf", "%PDF"),
                               writeFile(dir, "c.md", "# 停車")},
                              window.get());
        dialog.show();
        QList<QList<KbDoc>> results;
        connect(&dialog, &KbUploadDialog::finishedWith, this, [&results](const QList<KbDoc> &d) { results << d; });
        dialog.start();
        QVERIFY(dialog.isUploading());
        QVERIFY(!dialog.closeButton()->isEnabled());
        QVERIFY(!dialog.moreButton()->isEnabled());
        // Closing has to wait for the run, since the documents handed over on closing are known
        // only at its end.
        dialog.requestClose(); // ignored while uploading
        QVERIFY(results.isEmpty());
        QTRY_VERIFY(!dialog.isUploading());
        QCOMPARE(cloud->count(kUpload), 3);
        QCOMPARE(dialog.items()[1].state, UpState::failed);
        QCOMPARE(dialog.items()[1].error.value_or(QString()), "無法轉換這個檔案：PDF 已加密");
        // The count is of files dealt with, whether added or failed, so it reaches 3 / 3 although
        // one of them was refused.
        QCOMPARE(dialog.progressText(), "3 / 3");
        QCOMPARE(dialog.mainButton()->text(), "重試 1 個");
        QVERIFY(dialog.closeButton()->isEnabled());

        // A later pick shows the old count over the new total until the next run.
        dialog.addFiles({writeFile(dir, "d.txt", "d"), writeFile(dir, "e.txt", "e")});
        QCOMPARE(dialog.progressText(), "3 / 5");

        dialog.requestClose();
        QCOMPARE(results.size(), 1);
        // Just the two documents that were added are handed over, in the order of the queue; the
        // failed file and the two never sent are left out.
        QCOMPARE(results[0].size(), 2);
        QCOMPARE(results[0][0].title, "a");
        QCOMPARE(results[0][1].title, "c");
    }

    void previewAndReplyWithoutDocument()
    {
        QTemporaryDir dir;
        KbUploadDialog dialog(kb.get(), {writeFile(dir, "long.txt", QString(1600, QChar(u'文')).toUtf8())},
                              window.get());
        dialog.show();
        dialog.start();
        QTRY_VERIFY(!dialog.isUploading());
        QCOMPARE(dialog.pillTextOf(0), "已加入・1,600 字");
        // Takes 1,501 characters: the 1,500 kept ones and the ellipsis that marks the cut.
        QCOMPARE(kbPreviewText(dialog.previewOf(0)).left(1501), QString(1500, QChar(u'文')) + "…");

        // The server accepts the file but returns no document. The item still counts as added,
        // with 0 characters, while result() keeps holding just the document from the first run.
        upload->answerWithoutDoc = true;
        dialog.addFiles({writeFile(dir, "x.txt", "x")});
        dialog.start();
        QTRY_VERIFY(!dialog.isUploading());
        QCOMPARE(dialog.pillTextOf(1), "已加入・0 字");
        QCOMPARE(dialog.result().size(), 1);
        QCOMPARE(dialog.mainButton()->text(), "完成");
    }

    void fileThatGrewPastTheLimitFails()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "grow.pdf", "%PDF");
        KbUploadDialog dialog(kb.get(), {path}, window.get());
        dialog.show();
        // The file passes the check when the dialog is created and grows afterwards. Its size
        // therefore has to be checked again at the start of the upload, and the count of 0 below
        // shows that nothing was sent.
        QFile(path).resize(kKbMaxUploadBytes + 1);
        dialog.start();
        QTRY_VERIFY(!dialog.isUploading());
        QCOMPARE(cloud->count(kUpload), 0);
        QCOMPARE(dialog.items()[0].state, UpState::failed);
        QCOMPARE(dialog.items()[0].error.value_or(QString()), "檔案太大（10.0 MB），上限 10 MB；可以拆成幾個檔案再上傳");
    }

    // ---- editor

    void editorSendsOnlyWhatChanged()
    {
        ai->addDoc({{"id", 12}, {"title", "營業時間"}, {"content", "週一公休"}});
        await(kb->load());
        cloud->clearRequests();
        KbDocEditorDialog editor(kb.get(), kb->docs()[0], window.get());
        editor.show();
        // The editor is given the document from the list but still fetches it by id, and saving
        // stays off until there is a change to save.
        QVERIFY(editor.isLoading());
        QTRY_VERIFY(!editor.isLoading());
        QCOMPARE(cloud->requestsFor("GET /v1/kb/12").size(), 1);
        QCOMPARE(editor.contentField()->toPlainText(), "週一公休");
        QVERIFY(!editor.saveButton()->isEnabled());

        // A trailing blank in the title is no change, because titles are compared trimmed. In the
        // content below the same blank counts, since the text is kept exactly as typed.
        editor.titleField()->setText("營業時間 ");
        QVERIFY(!editor.isDirty());
        editor.contentField()->setPlainText("週一公休 ");
        QVERIFY(editor.isDirty());
        QVERIFY(editor.subtitleText().endsWith("・尚未儲存"));
        // Putting the old text back undoes that change, so the switch is the only difference left
        // when saving.
        editor.contentField()->setPlainText("週一公休");
        editor.activeSwitch()->click();
        QVERIFY(editor.isDirty());

        // The outer optional tells whether the dialog has finished at all, the inner one whether
        // it handed over a document.
        std::optional<std::optional<KbDoc>> result;
        connect(&editor, &KbDocEditorDialog::finishedWith, this, [&result](const std::optional<KbDoc> &d) { result = d; });
        editor.save();
        QTRY_VERIFY(result.has_value());
        // The body holds the status alone: the title and content that match the loaded document
        // are not sent again.
        QCOMPARE(cloud->requestsFor("PUT /v1/kb/12").value(0).json.value_or(Json()), *parseJson(R"({"status":"disabled"})"));
        QVERIFY(result->has_value());
        QCOMPARE((*result)->status, "disabled");
        // The toast appears on the window behind, because the editor closes after a successful
        // save.
        QCOMPARE(snackOf(window.get()), "已儲存");
    }

    void editorLimitsAndFailedFetch()
    {
        ai->addDoc({{"id", 12}, {"title", "營業時間"}, {"content", "週一公休"}});
        await(kb->load());
        // A success without a document in it counts as a failed load. Editing stays locked, so a
        // document that was never loaded cannot be overwritten with empty fields.
        cloud->script("GET /v1/kb/12", FakeReply::ok());
        KbDocEditorDialog editor(kb.get(), kb->docs()[0], window.get());
        editor.show();
        QTRY_VERIFY(!editor.isLoading());
        QCOMPARE(editor.loadError().value_or(QString()), "雲端客服回應格式錯誤");
        QVERIFY(!editor.saveButton()->isEnabled());
        QVERIFY(!editor.activeSwitch()->isEnabled());
        QVERIFY(!editor.isDirty());

        // The scripted reply was good for one request, so the retry gets the real document.
        editor.retryLoad();
        QTRY_VERIFY(!editor.isLoading());
        QVERIFY(!editor.loadError());

        // 200,010 characters are 10 more than the limit of 200,000, and the footnote names that
        // difference.
        editor.contentField()->setPlainText(QString(200010, QChar(u'a')));
        QCOMPARE(editor.footnoteText(), "超過上限 10 字，請拆成多份文件");
        QCOMPARE(editor.counterText(), "200,010 字");
        cloud->clearRequests();
        // The shortcut goes through the same check as the button: it gives the reason in a toast
        // and sends nothing.
        QTest::keyClick(editor.contentField(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(snackOf(&editor), "內容最多 200,000 字");
        QCOMPARE(cloud->count("PUT /v1/kb/12"), 0);

        // The limit itself is still allowed.
        editor.contentField()->setPlainText(QString(200000, QChar(u'a')));
        QVERIFY(!editor.validationError());
    }

    void editorCloseAsksAndWaitsForSave()
    {
        ai->addDoc({{"id", 12}, {"title", "營業時間"}, {"content", "週一公休"}});
        await(kb->load());
        auto *editor = showKbDocEditor(window.get(), kb.get(), kb->docs()[0], {});
        QPointer<KbDocEditorDialog> alive(editor);
        QTRY_VERIFY(!editor->isLoading());
        editor->contentField()->setPlainText("改過");
        // With an unsaved edit, Escape opens a question instead of closing, and refusing to
        // discard leaves the editor open.
        QTest::keyClick(editor, Qt::Key_Escape);
        AppDialog *ask = confirmOver(editor);
        QVERIFY(ask);
        QCOMPARE(ask->findChild<QPushButton *>("aiConfirmButton")->text(), "放棄變更");
        answer(ask, false);
        QVERIFY(editor->isVisible());

        // This reply never comes, which keeps the editor in the saving state for the checks that
        // follow.
        cloud->script("PUT /v1/kb/12", FakeReply::hang());
        editor->save();
        QVERIFY(editor->isSaving());
        QTest::keyClick(editor, Qt::Key_Escape);
        // While a save runs, Escape neither closes nor asks, because the edit is already on its
        // way and its outcome is not known yet.
        QVERIFY(!confirmOver(editor));
        QVERIFY(editor->isVisible());
        QVERIFY(!editor->cancelButton()->isEnabled());
        delete editor;
    }

    void editorClosesWithoutAskingWhenTheShopIsLeft()
    {
        // An edited document is the shop's: when the console leaves the shop the editor closes at
        // once, with no question about the edit left over the sign-in.
        ai->addDoc({{"id", 12}, {"title", "營業時間"}, {"content", "週一公休"}});
        await(kb->load());
        auto *scope = new WorkspaceScope(ws.get(), &nam);
        auto *editor = showKbDocEditor(window.get(), kb.get(), kb->docs()[0], {});
        QPointer<KbDocEditorDialog> alive(editor);
        QTRY_VERIFY(!editor->isLoading());
        editor->contentField()->setPlainText("改過");
        scope->end();
        // The editor is hidden as soon as end() returns. Its deletion takes until the event loop
        // runs, which is why the pointer is checked with a wait.
        QVERIFY(!editor->isVisible());
        QVERIFY(!confirmOver(editor));
        QTRY_VERIFY(!alive);
    }

    // Both dialogs open as every dialog of the console: a frameless card over the dimmed window,
    // at the size they take from the window, centred on it and moved by a drag on their header.
    void dialogsOpenAsCardsOverTheWindow_data()
    {
        QTest::addColumn<bool>("editor");
        QTest::addColumn<QSize>("size");
        QTest::newRow("editor") << true << QSize(1040, 760);
        QTest::newRow("upload") << false << QSize(760, 720);
    }
    void dialogsOpenAsCardsOverTheWindow()
    {
        QFETCH(bool, editor);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        QPointer<QDialog> dialog;
        if (editor)
            dialog = showKbDocEditor(window.get(), kb.get(), std::nullopt, {});
        else
            dialog = showKbUploadDialog(window.get(), {writeFile(dir, "價目表.md", "# 價目")}, kb.get(), {});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QVERIFY(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Looks at direct children only, so that a host deeper inside the dialog cannot be taken
        // for its own.
        auto *host = dialog->findChild<DialogHost *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(host);
        QVERIFY(host->barrier() && host->barrier()->isVisible());
        QCOMPARE(host->barrier()->parentWidget(), window.get());
        QCOMPARE(dialog->size(), size);
        // Allows two pixels in all, since centring with whole pixels can round either way.
        QVERIFY((dialog->geometry().center() - window->geometry().center()).manhattanLength() <= 2);
        QVERIFY(checkLayout(dialog, editor ? QStringLiteral("kb-editor-new") : QStringLiteral("kb-upload")));

        auto *header = dialog->findChild<QWidget *>(editor ? "editorHeader" : "uploadHeader");
        QVERIFY(header);
        const QPoint start = dialog->pos();
        // On the title.
        const QPoint grip(header->width() / 3, 10);
        // Qt Test delivers mouse events straight to the widget it is given. The press must
        // therefore go to the child under the point, as a real click would, to show that the title
        // does not block the drag.
        QWidget *under = header->childAt(grip) ? header->childAt(grip) : header;
        const QPoint at = under->mapFrom(header, grip);
        QTest::mousePress(under, Qt::LeftButton, {}, at);
        QTest::mouseMove(under, at + QPoint(40, 20));
        QTest::mouseRelease(under, Qt::LeftButton, {}, at + QPoint(40, 20));
        QTRY_COMPARE(dialog->pos(), start + QPoint(40, 20));

        // Esc still runs the dialog's own close step; nothing is held, so it ends at once.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
    }

    void newDocument()
    {
        std::optional<std::optional<KbDoc>> result;
        auto *editor = showKbDocEditor(window.get(), kb.get(), std::nullopt,
                                       [&result](const std::optional<KbDoc> &d) { result = d; });
        // For a new document the button is on from the start; pressing it with no title gives the
        // reason instead of doing nothing.
        QVERIFY(editor->saveButton()->isEnabled());
        editor->save();
        QCOMPARE(snackOf(editor), "請輸入標題");
        QCOMPARE(cloud->count("POST /v1/kb"), 0);

        editor->titleField()->setText("  停車 ");
        editor->contentField()->setPlainText("附近有停車場 \n");
        editor->save();
        QTRY_VERIFY(result.has_value());
        const Json body = cloud->requestsFor("POST /v1/kb").value(0).json.value_or(Json());
        // The title is trimmed before it is sent, but the content keeps its trailing blank and
        // line break.
        QCOMPARE(jsonString(member(body, "title")), "停車");
        QCOMPARE(jsonString(member(body, "content")), "附近有停車場 \n");
        // A new document is active unless the switch is changed.
        QCOMPARE(jsonString(member(body, "status")), "active");
        QVERIFY(result->has_value());
        QCOMPARE(snackOf(window.get()), "已加入知識庫");
    }
};

QTEST_MAIN(TestAiKbDialogs)
#include "tst_ai_kb_dialogs.moc"
