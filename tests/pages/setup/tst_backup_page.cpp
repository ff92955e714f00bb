/*
 * Drives the backup page through download, file choice and restore with mouse clicks, against a
 * fake cloud service that init starts anew for each test. A test may first script a reply or
 * change the fake's document, then opens the page for a workspace of a given version and role.
 * Answers for the file panel are queued before the click that opens it, because the installed hook
 * replies at once. Restores take a file made by writeFile through chooseFile to the dialog that
 * pressRestore returns. cleanup deletes the window before the workspace and empties the recorded
 * panels and navigation.
 */
#include "core/paths.h"
#include "fake_backup_service.h"
#include "models/nav_models.h"
#include "pages/setup/backup_page.h"
#include "pages/settings_page.h"
#include "test_util.h"
#include "widget_probe.h"
#include "widgets/common/callout.h"
#include "widgets/common/file_panels.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"
#include "widgets/setup/backup_widgets.h"
#include "workspace_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// Gives the message of the toast now showing, or an empty string when there is no host or it shows
// nothing, so a test can wait for the text to become non-empty.
QString snackOf(QWidget *w)
{
    ToastHost *host = ToastHost::find(w->window());
    return host && host->isShowing() ? host->message() : QString();
}

// Builds the expected request body by joining bytes, without parsing `file`. Parsing and dumping
// it again could change its long number and its escapes, and the comparison would then miss such a
// change in the page.
QString restoreBodyOf(const QByteArray &file, const QByteArray &sections)
{
    return QString::fromUtf8("{\"backup\":" + file + ",\"sections\":" + sections + "}");
}

} // namespace

// The backup page over a window, against the shop's cloud service on 127.0.0.1; the file panels
// answer with the paths the test queues (an empty answer cancels).
class TestBackupPage : public QObject, WorkspaceFixture {
    Q_OBJECT

    FakeBackupService *backup = nullptr;
    std::unique_ptr<QWidget> window;
    // Owned by `window` through its layout, so it dangles once the window is reset; cleanup sets
    // it to null right after.
    BackupPage *page = nullptr;
    QTemporaryDir home;
    QTemporaryDir files;
    QByteArray savedHome;
    QByteArray savedConfig;
    // Taken from the front, one entry for each panel that opens, so a test that opens two panels
    // queues the paths in that order.
    QList<QStringList> answers;
    QList<FilePanelRequest> asked;
    QStringList navigated;

    void openPage(const Json &workspace)
    {
        signInTo(workspace);
        openScope();
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        auto *layout = new QVBoxLayout(window.get());
        page = new BackupPage(ws.get());
        layout->addWidget(page);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // 0.12.1 is past the 0.7.0 that the page requires, and lies between the two file versions used
    // here: 0.12.0 brings no warning about a newer service, 0.13.0 does.
    void openOwnerPage() { openPage(shopWorkspaceAt(u"0.12.1"_s)); }

    // Returns the full path, or an empty one if the file can't be opened. The bytes are flushed
    // when `f` closes at the end of the function, so the path is ready to read once the caller has
    // it.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(bytes);
        return path;
    }
    // A backup file as the service made it, with the settings, replies (empty) and rich menus.
    static QByteArray fileBytes(const char *workerVersion = "0.12.0")
    {
        return "{\"format\":\"brisel-backup\",\"version\":1,\"created_at\":1765000000,\"shop_name\":\"小島咖啡\","
               "\"worker_version\":\"" + QByteArray(workerVersion) + "\",\"sections\":[\"richmenu\",\"settings\",\"replies\"],"
               "\"counts\":{\"settings\":{\"config\":1},\"replies\":{\"canned_replies\":0},"
               "\"richmenu\":{\"rich_menu_groups\":0}},\"settings\":{\"n\":123456789012345678901234567890,"
               "\"t\":\"\\u00e9\\/\"},\"richmenu\":{}}";
    }
    // Picks `path` through the page's own button and returns when the file has been either
    // accepted or refused; callers check which. The pick button must be showing, so no file may be
    // chosen yet.
    void chooseFile(const QString &path)
    {
        answers << QStringList{path};
        QVERIFY(page->pickButton());
        // Created before the click, or the change that marks the start of the reading would be
        // missed and the count of two never reached.
        QSignalSpy changes(page->controller(), &BackupController::changed);
        QTest::mouseClick(page->pickButton(), Qt::LeftButton);
        // Read and checked on a worker (the reading begins, then ends): a large file may take a
        // while on a slow machine.
        QVERIFY(waitUntil([&] { return changes.size() >= 2 && !page->isReadingFile(); }, 60000));
        // The choice starts where backups are written.
        QCOMPARE(asked.last().mode, FilePanelRequest::Mode::openOne);
        QCOMPARE(asked.last().directory, downloadsDir());
        QVERIFY(page->file() || page->fileError());
    }
    // Clicks the middle of the row and not its box, which shows that the whole row works as a
    // switch. A disabled row takes the click without a change, as the checklist test expects for
    // `booking`.
    void clickRow(const QString &key)
    {
        BackupSectionRow *row = page->sectionRow(key);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    }
    // Returns null when the button is missing or disabled, or when no dialog opened. Callers must
    // check the result themselves, as a QVERIFY can't return from a function with a value.
    RestoreConfirmDialog *pressRestore()
    {
        if (!page->restoreButton() || !page->restoreButton()->isEnabled())
            return nullptr;
        QTest::mouseClick(page->restoreButton(), Qt::LeftButton);
        return openedDialog<RestoreConfirmDialog>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        // Paths derived from these two variables now lie in the temporary `home`, and not in the
        // folders of whoever runs the tests. cleanupTestCase puts the saved values back.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + u"/.config"_s).toUtf8());
        setFilePanel([this](QWidget *, const FilePanelRequest &request, FilePanelCallback done) {
            asked << request;
            // Answers inside the call, before the click that opened the panel has returned. With
            // nothing queued the answer is an empty list, which counts as a cancelled panel.
            done(answers.isEmpty() ? QStringList() : answers.takeFirst());
        });
    }
    void cleanupTestCase()
    {
        // The hook captures `this`, so it is removed before the test object goes.
        setFilePanel({});
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    void init()
    {
        QVERIFY(startCloud());
        backup = FakeBackupService::serve(*cloud);
        // Fixes the time stamp in the suggested file name, which becomes 20261217-1105.
        clock.set(QDateTime(QDate(2026, 12, 17), QTime(11, 5)));
        // Records the ids that the page's buttons navigate to; the tests compare them with the
        // expected target.
        AppNav::setHook(this, [this](const QString &id) { navigated << id; });
    }
    void cleanup()
    {
        AppNav::clearHook(this);
        // The page works on `ws`, so it must be gone before endWorkspace.
        window.reset();
        page = nullptr;
        endWorkspace();
        answers.clear();
        asked.clear();
        navigated.clear();
    }

    // `shows` names the one part of the page that is visible. The role is judged before the
    // version: the front desk on 0.6.9 gets the lock and not the update callout. For an owner,
    // 0.7.0 is already new enough while 0.6.9 isn't, and a service with no known version gets the
    // blocks, to be corrected later if its endpoint turns out to be missing.
    void accessAndVersion_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<QString>("callout");
        QTest::newRow("manager") << u"manager"_s << u"0.12.0"_s << u"lock"_s << QString();
        QTest::newRow("frontdesk, old service") << u"frontdesk"_s << u"0.6.9"_s << u"lock"_s << QString();
        QTest::newRow("owner, old service")
            << u"owner"_s << u"0.6.9"_s << u"update"_s
            << u"目前 0.6.9。在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。"_s;
        QTest::newRow("owner, 0.7.0") << u"owner"_s << u"0.7.0"_s << u"blocks"_s << QString();
        QTest::newRow("owner, no version") << u"owner"_s << QString() << u"blocks"_s << QString();
    }
    void accessAndVersion()
    {
        QFETCH(QString, role);
        QFETCH(QString, version);
        QFETCH(QString, shows);
        QFETCH(QString, callout);
        openPage(shopWorkspaceAt(version, role));
        // The three comparisons together also prove that the other two parts are hidden.
        QCOMPARE(page->lockState()->isVisibleTo(page), shows == u"lock"_s);
        QCOMPARE(page->updateCallout()->isVisibleTo(page), shows == u"update"_s);
        QCOMPARE(page->blocks()->isVisibleTo(page), shows == u"blocks"_s);
        if (shows == u"lock"_s)
            QVERIFY(page->lockState()->findChildren<KitText *>().size() >= 2);
        if (shows == u"update"_s) {
            QVERIFY(shownTexts(page->updateCallout()).contains(callout));
            QVERIFY(shownTexts(page->updateCallout()).contains(u"需要先把雲端客服更新到 0.7.0"_s));
            QTest::mouseClick(page->updateButton(), Qt::LeftButton);
            QCOMPARE(navigated, QStringList{u"settings.cloud"_s});
        }
    }

    // Inside the settings page the section takes the page's whole height, and goes with it.
    void theSettingsPageGivesTheSectionItsHeight()
    {
        signInTo(shopWorkspaceAt(u"0.12.1"_s));
        SettingsPage settings(nullptr, ws.get(), SettingsSection::backup);
        settings.resize(1000, 800);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QVERIFY(settings.backupPage());
        QCOMPARE(settings.backupPage()->height(), settings.height());
        // Leaving the section removes the backup page itself, and doesn't merely hide it.
        // `settings` is a local, so it is gone before cleanup ends the workspace.
        settings.setSection(SettingsSection::cloud);
        QVERIFY(!settings.backupPage());
    }

    // A service that turns out to lack the endpoint: the blocks give way to the update callout.
    void notFoundShowsTheUpdateCallout()
    {
        cloud->script(u"GET /v1/backup"_s, FakeReply::error(404, u"not_found"_s, u"找不到"_s));
        // With an empty version the page can't tell that the service is old, so it opens with its
        // blocks and learns it from the 404 to the first download.
        openPage(shopWorkspaceAt(QString()));
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return page->isTooOld(); }));
        QVERIFY(!page->blocks()->isVisibleTo(page));
        QVERIFY(page->updateCallout()->isVisibleTo(page));
        // The words 舊版 stand where a known version number would be.
        QVERIFY(shownTexts(page->updateCallout()).contains(u"目前 舊版。在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。"_s));
        // The document is fetched before the save panel opens, so a failed fetch never asks for a
        // path.
        QVERIFY(asked.isEmpty());
    }

    // The suggested name, ".json" appended, a taken name moved on, owner-only files, the notes; a
    // later failure keeps the saved note.
    void downloadWritesTheChosenFile()
    {
        const QString longName = u"小島咖啡"_s.repeated(11) + u"一"_s; // 45 characters
        backup->document = FakeBackupService::sampleDocument(longName);
        openOwnerPage();
        const QString chosen = files.filePath(u"備份"_s);
        answers << QStringList{chosen};
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        // The state changes within the click, so both checks need no wait; the disabled button
        // keeps a second download from starting meanwhile.
        QVERIFY(page->isDownloading());
        QVERIFY(!page->downloadButton()->isEnabled());
        QVERIFY(waitUntil([this] { return !page->isDownloading(); }));
        QCOMPARE(cloud->requestsFor(u"GET /v1/backup"_s).size(), 1);
        QVERIFY(!cloud->requestsFor(u"GET /v1/backup"_s).first().hasQuery(u"full"_s));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().mode, FilePanelRequest::Mode::save);
        QCOMPARE(asked.first().acceptLabel, u"儲存"_s);
        // The shop name is cut to 40 of its 45 characters, which is ten repeats of the four, and
        // the stamp comes from the clock set in init.
        QCOMPARE(asked.first().suggestedName, u"Tovalia-備份_"_s + longName.left(40) + u"_20261217-1105.json"_s);
        QCOMPARE(asked.first().directory, downloadsDir());

        const QString written = chosen + u".json"_s;
        QCOMPARE(page->savedPath(), std::optional<QString>(written));
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<Json> saved = parseJson(file.readAll());
        QVERIFY(saved && isBackupDocument(*saved));
        QCOMPARE(jsonString(member(*saved, "shop_name")), longName);
        QCOMPARE(member(*saved, "counts"), member(backup->document, "counts"));
        QVERIFY(!saved->contains("history"));
        // Qt reports the current user's rights in the User flags as well as the Owner flags. Those
        // are masked out, so what remains must be read and write for the owner, with nothing for
        // the group or others.
        QCOMPARE(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(snackOf(page), u"已儲存備份檔：備份.json"_s);
        QCOMPARE(page->downloadNote()->text(), u"已儲存：備份.json"_s);
        QVERIFY(page->downloadButton()->isEnabled());
        QCOMPARE(page->downloadButton()->text(), u"下載備份檔"_s);

        // The same path again: 備份.json now exists, so the second file becomes 備份-2.json and the
        // first isn't overwritten.
        answers << QStringList{chosen};
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return !page->isDownloading(); }));
        QCOMPARE(page->savedPath(), std::optional<QString>(files.filePath(u"備份-2.json"_s)));
        QCOMPARE(page->downloadNote()->text(), u"已儲存：備份-2.json"_s);

        // No answer is queued for this third download, as the error comes before a panel would
        // open. The error callout and the note of the last saved file then stand side by side.
        cloud->script(u"GET /v1/backup"_s, FakeReply::error(500, u"busy"_s, u"服務忙碌"_s));
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return !page->isDownloading(); }));
        QCOMPARE(page->downloadError(), std::optional<QString>(u"無法下載備份：服務忙碌"_s));
        QVERIFY(page->downloadErrorCallout()->isVisibleTo(page));
        QCOMPARE(page->downloadNote()->text(), u"已儲存：備份-2.json"_s);
    }

    // A backup beyond a JSON reply's 32 MB downloads and is saved whole; the note beside the
    // button tells how much of it has come while it comes.
    void aLargeBackupDownloads()
    {
        // 40 × 1024 × 1024 is 41,943,040 bytes, which puts the reply past the 32 MB limit by the
        // padding alone.
        constexpr qint64 padding = 40LL * 1024 * 1024;
        backup->paddingBytes = padding;
        openOwnerPage();
        const QString chosen = files.filePath(u"大備份.json"_s);
        answers << QStringList{chosen};
        // Collected from before the click, so that the first note is the first progress report and
        // not a later one.
        QStringList notes;
        connect(page->controller(), &BackupController::progressChanged, this,
                [this, &notes] { notes << page->downloadNote()->text(); });
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return !page->isDownloading(); }, 60000));
        QVERIFY2(!page->downloadError(), qPrintable(page->downloadError().value_or(QString())));
        QCOMPARE(page->savedPath(), std::optional<QString>(chosen));
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<Json> saved = parseJson(file.readAll());
        QVERIFY(saved && isBackupDocument(*saved));
        // The reference avoids copying 40 MB just to measure it. Comparing the exact length
        // catches a file that was cut short but still parses.
        QCOMPARE(qint64(member(*saved, "padding").get_ref<const std::string &>().size()), padding);
        QVERIFY(notes.size() > 10);
        // The total includes the rest of the document, but that is small enough beside the padding
        // to round to 40.0 MB. It is known from the first report on.
        QVERIFY2(notes.first().startsWith(u"已下載 "_s) && notes.first().contains(u" / 40.0 MB"_s), qPrintable(notes.first()));
        QCOMPARE(page->downloadNote()->text(), u"已儲存：大備份.json"_s);
    }

    // The network row gives just the prefix, because the text after it depends on the failure; the
    // test checks that something does follow. An empty `error` stands for an outcome that isn't an
    // error, which is the cancelled panel.
    void downloadFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad format") << u"format"_s << u"無法下載備份：雲端客服回傳的備份格式不正確"_s;
        QTest::newRow("forbidden") << u"forbidden"_s << u"無法下載備份：只有店主可以備份與還原"_s;
        QTest::newRow("network") << u"network"_s << u"無法下載備份："_s;
        QTest::newRow("cancelled") << u"cancel"_s << QString();
    }
    void downloadFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        // The cancelled case matches no branch: the fake serves its normal document, and the
        // panel, with nothing queued, answers as cancelled.
        if (kind == u"format"_s)
            cloud->script(u"GET /v1/backup"_s, FakeReply::ok({{"backup", {{"format", "other"}}}}));
        else if (kind == u"forbidden"_s)
            cloud->script(u"GET /v1/backup"_s, FakeReply::error(403, u"forbidden"_s, u"權限不足"_s));
        else if (kind == u"network"_s)
            cloud->script(u"GET /v1/backup"_s, FakeReply::answerLost());
        openOwnerPage();
        QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return !page->isDownloading(); }));
        QVERIFY(page->downloadButton()->isEnabled());
        QVERIFY(!page->savedPath());
        // The panel opens just for the cancelled case. The other three fail while the document is
        // fetched or checked, before the user is asked for a place.
        QCOMPARE(asked.size(), kind == u"cancel"_s ? 1 : 0);
        if (error.isEmpty()) {
            QVERIFY(!page->downloadError());
            QVERIFY(!page->downloadErrorCallout()->isVisibleTo(page));
            // Cancelling is silent: neither a callout nor a toast.
            QCOMPARE(snackOf(page), QString());
        } else {
            QVERIFY(page->downloadError());
            QVERIFY(page->downloadError()->startsWith(error));
            QVERIFY(page->downloadError()->size() > u"無法下載備份："_s.size());
            QVERIFY(page->downloadErrorCallout()->isVisibleTo(page));
        }
    }

    // The checklist: a section the file lacks, an empty one, the newer-service warning, the toggle.
    void checklistOfAChosenFile()
    {
        openOwnerPage();
        // The file says 0.13.0 while openOwnerPage signs in to a 0.12.1 service, which is what
        // brings up the warning checked below.
        chooseFile(writeFile(u"b.json"_s, fileBytes("0.13.0")));
        QVERIFY(page->file());
        QCOMPARE(asked.last().acceptLabel, u"選擇"_s);

        BackupSectionRow *missing = page->sectionRow(u"booking"_s);
        QVERIFY(missing && !missing->isPresent());
        QCOMPARE(missing->secondLine(), u"備份檔裡沒有這個項目"_s);
        QVERIFY(!missing->box()->isEnabled() && !missing->box()->isChecked());
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(missing->graphicsEffect());
        QVERIFY(fade && qFuzzyCompare(fade->opacity(), 0.5));
        // The row of a section the file lacks must ignore clicks, or a restore could ask for data
        // that isn't there.
        clickRow(u"booking"_s);
        QVERIFY(!page->selected().contains(u"booking"_s));

        BackupSectionRow *empty = page->sectionRow(u"replies"_s);
        QCOMPARE(empty->secondLine(), u"沒有資料（還原後這個項目會變成空的）"_s);
        // An empty section is still ticked at first, and restoring it clears what the shop has
        // now; the second line warns of that.
        QVERIFY(empty->box()->isEnabled() && empty->box()->isChecked());
        QCOMPARE(page->sectionRow(u"settings"_s)->secondLine(), u"全部設定"_s);

        QVERIFY(page->newerCallout());
        QVERIFY(waitUntil([this] { return page->newerCallout()->isVisibleTo(page); }));
        QVERIFY(shownTexts(page->newerCallout()).contains(
            u"這個備份來自較新的雲端客服（0.13.0），目前是 0.12.1，可能無法還原。請先更新雲端客服。"_s));
        // The newer version is a warning and doesn't block the restore.
        QVERIFY(page->restoreButton()->isEnabled());
        QCOMPARE(page->selectionNote()->text(), u"已選擇 3 個項目"_s);

        QCOMPARE(page->toggleAllButton()->text(), u"全部取消"_s);
        QTest::mouseClick(page->toggleAllButton(), Qt::LeftButton);
        QVERIFY(page->selected().isEmpty());
        QVERIFY(!page->restoreButton()->isEnabled());
        QCOMPARE(page->selectionNote()->text(), u"請至少選擇一個項目"_s);
        QCOMPARE(page->toggleAllButton()->text(), u"全選"_s);
        clickRow(u"replies"_s);
        QCOMPARE(page->selected(), QSet<QString>{u"replies"_s});
        // This click lands on the box and the one before on the row. Both must switch the section
        // exactly once: if the row also handled a click on its box, the tick would be set and
        // taken away again.
        QTest::mouseClick(page->sectionRow(u"richmenu"_s)->box(), Qt::LeftButton);
        QCOMPARE(page->selected(), (QSet<QString>{u"replies"_s, u"richmenu"_s}));

        QTest::mouseClick(page->clearFileButton(), Qt::LeftButton);
        QVERIFY(!page->file());
        QVERIFY(page->pickButton());
    }

    void unusableFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("not UTF-8") << u"utf8"_s << u"這不是備份檔：檔案內容不是 JSON 格式。"_s;
        QTest::newRow("at the limit") << u"limit"_s << QString();
        QTest::newRow("over the limit") << u"over"_s << u"備份檔超過 60MB，無法還原。"_s;
        QTest::newRow("a folder") << u"folder"_s << u"無法讀取檔案：這不是一般的檔案"_s;
    }
    void unusableFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QString path;
        if (kind == u"utf8"_s) {
            QByteArray bytes = fileBytes();
            // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 isn't a continuation byte, so the
            // file is invalid UTF-8 while its JSON structure stays intact.
            bytes.replace("小島咖啡", "\xC3\x28");
            path = writeFile(u"bad.json"_s, bytes);
        } else if (kind == u"folder"_s) {
            path = files.path();
        } else {
            QByteArray bytes = fileBytes();
            // Pads the file with spaces, which JSON allows after the document, so size is the one
            // thing tested. The limit is 60 × 1024 × 1024 = 62,914,560 bytes: exactly that is
            // accepted, and one byte more is refused.
            bytes.append(QByteArray(62'914'560 - bytes.size() + (kind == u"over"_s ? 1 : 0), ' '));
            path = writeFile(kind + u".json"_s, bytes);
        }
        openOwnerPage();
        chooseFile(path);
        if (error.isEmpty()) {
            QVERIFY(page->file());
            QCOMPARE(page->file()->size, 62'914'560);
            return;
        }
        QVERIFY(!page->file());
        QCOMPARE(page->fileError(), std::optional<QString>(error));
        // The callout may be created or shown a little after the reading ends, so both are waited
        // for.
        QVERIFY(waitUntil([this] { return page->fileErrorCallout() && page->fileErrorCallout()->isVisibleTo(page); }));
        QVERIFY(shownTexts(page->fileErrorCallout()).contains(u"無法使用這個檔案"_s));
    }

    void cancellingTheBackupFirstRestoresNothing()
    {
        openOwnerPage();
        chooseFile(writeFile(u"b.json"_s, fileBytes()));
        RestoreConfirmDialog *dialog = pressRestore();
        QVERIFY(dialog);
        QVERIFY(dialog->backupFirstBox()->isChecked());
        // An empty entry does the same as an empty queue, but says plainly that the panel is
        // expected to open here.
        answers << QStringList{}; // the save panel is cancelled
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return !snackOf(page).isEmpty(); }));
        QCOMPARE(snackOf(page), u"已取消還原：沒有下載目前資料的備份"_s);
        QVERIFY(ToastHost::find(window.get())->isError());
        QCOMPARE(ToastHost::find(window.get())->durationMs(), 6000);
        // Without the backup that was asked for, the restore request must not go out, since the
        // shop's present data would be lost without a copy. The chosen file stays, so the user can
        // try again.
        QCOMPARE(cloud->count(u"POST /v1/backup/restore"_s), 0);
        QVERIFY(page->file());
        QVERIFY(!page->isBusy());
    }

    // Backup first, then the file's own bytes with the ticked sections in canonical order; the
    // result panel, the status refresh and the idle card.
    void restoreSendsTheFileAsItWasRead()
    {
        openOwnerPage();
        const QByteArray bytes = fileBytes();
        chooseFile(writeFile(u"b.json"_s, bytes));
        // Unticks the three sections, then ticks the rich menus before the settings. The body must
        // still list settings first, which is neither the order of the clicks nor that of the
        // file.
        QTest::mouseClick(page->toggleAllButton(), Qt::LeftButton);
        clickRow(u"richmenu"_s);
        clickRow(u"settings"_s);
        RestoreConfirmDialog *dialog = pressRestore();
        QVERIFY(dialog);
        // Answers the save panel of the backup that runs before the restore; `.json` is appended
        // here too.
        answers << QStringList{files.filePath(u"before"_s)};
        // Counted before the click, so that a status request made while the page was opening isn't
        // taken for the refresh after the restore.
        const int statusBefore = cloud->count(u"GET /v1/status"_s);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return page->resultPanel() != nullptr; }));
        QVERIFY(QFile::exists(files.filePath(u"before.json"_s)));
        QStringList routes;
        for (const RecordedRequest &r : cloud->requests())
            if (r.path.startsWith(u"/v1/backup"_s))
                routes << QString::fromLatin1(r.method) + u' ' + r.path;
        // The exact list shows the order, with the backup fetched before the restore is sent, and
        // that neither request is repeated.
        QCOMPARE(routes, (QStringList{u"GET /v1/backup"_s, u"POST /v1/backup/restore"_s}));
        QCOMPARE(QString::fromUtf8(backup->restoredBody), restoreBodyOf(bytes, "[\"settings\",\"richmenu\"]"));
        QCOMPARE(page->resultPanel()->lines(),
                 (QStringList{u"設定：已還原"_s, u"圖文選單：已清空（備份裡沒有資料）"_s}));
        QCOMPARE(snackOf(page), u"還原完成"_s);
        // The refresh may come later than the result panel, so it gets a wait of its own.
        QVERIFY(waitUntil([&] { return cloud->count(u"GET /v1/status"_s) > statusBefore; }));
        QVERIFY(!page->file());
        QVERIFY(page->selected().isEmpty());
        QVERIFY(page->pickButton() && page->pickButton()->isEnabled());
    }

    void resultPanels_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("richMenu");
        QTest::addColumn<bool>("otherPages");
        QTest::newRow("settings") << u"settings"_s << QStringList{u"設定：已還原"_s} << false << true;
        QTest::newRow("rich menus") << u"richmenu"_s << QStringList{u"圖文選單：已清空（備份裡沒有資料）"_s} << true << false;
    }
    void resultPanels()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, lines);
        QFETCH(bool, richMenu);
        QFETCH(bool, otherPages);
        openOwnerPage();
        chooseFile(writeFile(u"b.json"_s, fileBytes()));
        // Unticks everything first, so that the click on the row leaves `section` as the one
        // section restored.
        QTest::mouseClick(page->toggleAllButton(), Qt::LeftButton);
        clickRow(section);
        RestoreConfirmDialog *dialog = pressRestore();
        QVERIFY(dialog);
        // The box starts ticked, so this click skips the backup; no save panel opens and the GET
        // count below stays 0.
        QTest::mouseClick(dialog->backupFirstBox(), Qt::LeftButton);
        QVERIFY(!dialog->backupFirstBox()->isChecked());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return page->resultPanel() != nullptr; }));
        QCOMPARE(cloud->count(u"GET /v1/backup"_s), 0);
        RestoreResultPanel *panel = page->resultPanel();
        QCOMPARE(panel->lines(), lines);
        // Parts that don't apply are absent and not hidden, so the getters return null. The draft
        // note and the button to the rich menus go together, as restored menus have to be
        // published again.
        QCOMPARE(panel->draftNote() != nullptr, richMenu);
        QCOMPARE(panel->otherPagesNote() != nullptr, otherPages);
        QCOMPARE(panel->richMenuButton() != nullptr, richMenu);
        if (richMenu) {
            QCOMPARE(panel->draftNote()->text(), u"圖文選單已還原為草稿，請到圖文選單重新發布。"_s);
            QTest::mouseClick(panel->richMenuButton(), Qt::LeftButton);
            QCOMPARE(navigated, QStringList{u"line.richmenu"_s});
        }
    }

    void aFailedRestoreKeepsTheFile()
    {
        cloud->script(u"POST /v1/backup/restore"_s, FakeReply::error(500, u"busy"_s, u"服務忙碌"_s));
        openOwnerPage();
        chooseFile(writeFile(u"b.json"_s, fileBytes()));
        RestoreConfirmDialog *dialog = pressRestore();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->backupFirstBox(), Qt::LeftButton);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QVERIFY(waitUntil([this] { return page->restoreError().has_value(); }));
        // The error may be set before the restore is marked as ended, and the checks below need
        // the page idle again.
        QVERIFY(waitUntil([this] { return !page->isRestoring(); }));
        QVERIFY(page->file());
        // The file and its three ticks survive the failure, so the restore can be repeated without
        // choosing again.
        QCOMPARE(page->selected().size(), 3);
        QVERIFY(page->restoreErrorCallout());
        QVERIFY(waitUntil([this] { return page->restoreErrorCallout()->isVisibleTo(page); }));
        QVERIFY(shownTexts(page->restoreErrorCallout()).contains(u"還原失敗，資料沒有變更"_s));
        QVERIFY(shownTexts(page->restoreErrorCallout()).contains(u"服務忙碌"_s));
        QVERIFY(page->restoreButton()->isEnabled());
    }

private:
    // Texts of the labels below `root` that aren't hidden. Visibility is taken relative to `root`,
    // so hidden children are left out, while a parent that hides `root` itself makes no
    // difference.
    static QStringList shownTexts(QWidget *root)
    {
        QStringList out;
        for (KitText *t : root->findChildren<KitText *>())
            if (t->isVisibleTo(root))
                out << t->text();
        return out;
    }
};

QTEST_MAIN(TestBackupPage)
#include "tst_backup_page.moc"
