/*
 * Drives the Linux updater from feed to saved archive against two local servers, one over TLS and
 * one over plain http, and judges it by its dialog, its phase and what lies on disk. A test
 * describes a release with serveFile, may spoil the returned entry, publishes it with setAppcast,
 * then starts a check and waits for dialog states through reaches. Pressing the download button
 * leads from Offer to Saved or Failed. The servers are new for each test, while the signing key,
 * the parent window and the two watched folders last for the whole run. The closing part renders
 * the dialog's states as pictures.
 */
#include "fake_update_server.h"
#include "platform/linux/appcast_updater.h"
#include "platform/linux/update_dialog.h"
#include "recording_url_opener.h"
#include "screenshot_gallery.h"
#include "test_util.h"
#include "widget_probe.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace std::chrono_literals;

namespace {

// Returning nullopt leaves the feed address to the options, which is how each test points its
// updater at its own server.
struct NoOverride final : UpdaterDelegate {
    std::optional<QString> feedUrlString() const override { return std::nullopt; }
};

// The shown button reading `text`, once the dialog has shown the actions it was just given.
QAbstractButton *button(QWidget *dialog, const QString &text)
{
    QAbstractButton *found = nullptr;
    // The assignment inside the predicate keeps the last lookup, so a button that never shows
    // leaves null for the caller to check.
    waitUntil([&] { return (found = shownButton(dialog, text)) != nullptr; });
    return found;
}

QStringList entriesOf(const QString &dir)
{
    // Hidden and system entries count too: a leftover dot file would otherwise go unseen and the
    // "nothing left" checks would pass wrongly.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The space after \x04 ends the hex escape; a letter such as "a" there would be read as another
// hex digit. The phrase is 39 bytes, so the archive is 1560 bytes long.
const QByteArray kUpdateBytes = QByteArray("PK\x03\x04 an update archive, byte for byte. ").repeated(40);

} // namespace

// Updaters are locals of the test methods, so they are destroyed before cleanup() drops the
// servers and before the members they point to: the network manager, the delegate, the opener and
// the window.
class TestAppcastUpdater : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    QString downloads;
    QString staging;
    QNetworkAccessManager nam;
    NoOverride delegate;
    RecordingOpener opener;
    std::unique_ptr<QWidget> window;
    // One key pair serves the whole run: makeUpdater hands out its public half and serveFile signs
    // with it, so a signature from another generated key must fail.
    Ed25519TestKey key = Ed25519TestKey::generate();
    std::unique_ptr<FakeUpdateServer> tls;
    std::unique_ptr<FakeUpdateServer> plain;

    // The updater keeps to this fixture: it gets pointers to members and must not outlive it.
    // Passing withTls as false leaves the TLS options at their default, which suits the plain
    // server and makes the TLS server's certificate untrusted.
    std::unique_ptr<AppcastUpdater> makeUpdater(const QUrl &feed, bool withTls = true, const QString &appVersion = "1.2.0",
                                                const std::function<void(AppcastUpdaterOptions &)> &adjust = {})
    {
        AppcastUpdaterOptions options;
        options.network = &nam;
        options.feedUrl = feed.toString();
        options.publicKey = key.publicKeyBase64();
        options.appVersion = appVersion;
        if (withTls)
            options.tls = tlsTrustingTestServers();
        options.feedDeadline = 5s;
        options.downloadStall = 5s;
        // Read through `this` at the time of the call, so the updater sees the folder initTestCase
        // chose.
        options.downloadsFolder = [this] { return downloads; };
        QWidget *parent = window.get();
        options.dialogParent = [parent] { return parent; };
        options.opener = &opener;
        // Runs after the defaults so that a test's value wins, for example a feedDeadline of 100ms
        // over 5s. An empty function must be skipped, since calling it throws.
        if (adjust)
            adjust(options);
        return std::make_unique<AppcastUpdater>(&delegate, options);
    }

    // The feed of the acceptance case: linux 1.2.0, macos 1.3.0 and linux 1.2.5.
    AppcastEntry serveStandardFeed(FakeUpdateServer &server, const QByteArray &bytes = kUpdateBytes)
    {
        AppcastEntry old = server.serveFile("tovalia-1.2.0.zip", "old", key, "1.2.0");
        AppcastEntry mac = server.serveFile("tovalia-1.3.0.dmg", "mac", key, "1.3.0");
        // The macos entry carries the highest number, so a check that ignored the system would
        // offer 1.3.0 instead of 1.2.5.
        mac.os = "macos";
        AppcastEntry current = server.serveFile("tovalia-1.2.5.zip", bytes, key, "1.2.5");
        current.notes = "修正預約提醒\n新增報表";
        // The braces copy the entries, so changes to os or notes have to be made before this call
        // to reach the feed.
        server.setAppcast(appcastXml({old, mac, current}));
        return current;
    }

    // The dialog does not exist until the updater has something to show, hence the null test
    // before its state is read. The limit is generous so that the updater's own deadlines can run
    // out first and show up as Failed.
    static bool reaches(AppcastUpdater &updater, UpdateDialog::State state)
    {
        return waitUntil([&] { return updater.dialog() && updater.dialog()->state() == state; }, 20000);
    }

    // Call it only after reaches has seen Offer, since it uses the dialog unchecked. A failed
    // QVERIFY here leaves just this helper; the calling test goes on to its next check.
    static void download(AppcastUpdater &updater)
    {
        QAbstractButton *b = button(updater.dialog(), "下載更新");
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Looks at both places an archive can rest: the user's folder and the temporary folder that
    // holds a download until it is verified. Since init() empties only the first, a file left in
    // staging would also fail later tests.
    void expectNothingLeft()
    {
        QCOMPARE(entriesOf(downloads), QStringList());
        QCOMPARE(entriesOf(staging), QStringList());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(root.isValid());
        downloads = root.filePath("Downloads");
        // Must exist and be set as TMPDIR before an updater makes its private folder, because Qt
        // takes the temporary path from that variable.
        staging = root.filePath("tmp");
        QVERIFY(QDir().mkpath(downloads));
        QVERIFY(QDir().mkpath(staging));
        // The private download folder is made under the temporary folder: here, one we watch.
        qputenv("TMPDIR", QFile::encodeName(staging));
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }

    void init()
    {
        // New servers start with no recorded requests or scripted replies, which lets the tests
        // compare exact request counts.
        tls = std::make_unique<FakeUpdateServer>();
        plain = std::make_unique<FakeUpdateServer>();
        QVERIFY(tls->startWithUntrustedTls());
        QVERIFY(plain->start());
        opener.opened.clear();
        for (const QString &name : entriesOf(downloads))
            QFile::remove(QDir(downloads).filePath(name));
    }

    void cleanup()
    {
        tls.reset();
        plain.reset();
    }

    void offersTheNewestAndSavesItVerified()
    {
        serveStandardFeed(*tls);
        auto updater = makeUpdater(tls->urlOf("/appcast.xml"));
        updater->checkForUpdates();
        QVERIFY(reaches(*updater, UpdateDialog::State::Offer));
        QVERIFY(updater->dialog()->message().contains("1.2.5"));
        QVERIFY(updater->dialog()->message().contains("1.2.0"));
        // The offer alone fetches no archive; the request is made only once the user presses the
        // button.
        QCOMPARE(tls->count("/files/tovalia-1.2.5.zip"), 0);
        // The feed went without cookies or credentials.
        const RecordedRequest feed = tls->requestsFor("/appcast.xml").constFirst();
        QVERIFY(!feed.hasHeader("cookie") && !feed.hasHeader("authorization"));

        download(*updater);
        QVERIFY(reaches(*updater, UpdateDialog::State::Saved));
        const QString saved = QDir(downloads).filePath("tovalia-1.2.5.zip");
        QCOMPARE(updater->savedFile(), saved);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kUpdateBytes);
        QVERIFY(updater->dialog()->message().contains(saved));
        // A successful save also has to clear the private download folder.
        QCOMPARE(entriesOf(staging), QStringList());

        QAbstractButton *folder = button(updater->dialog(), "開啟資料夾");
        QVERIFY(folder);
        QTest::mouseClick(folder, Qt::LeftButton);
        // The button opens the containing folder, not the downloaded archive.
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(downloads)});

        // A name taken: the next free one, never an overwrite.
        updater->dialog()->accept();
        updater->checkForUpdates();
        QVERIFY(reaches(*updater, UpdateDialog::State::Offer));
        download(*updater);
        QVERIFY(reaches(*updater, UpdateDialog::State::Saved));
        QCOMPARE(updater->savedFile(), QDir(downloads).filePath("tovalia-1.2.5-2.zip"));
        // The listing is sorted by name, and "-" sorts before ".", so the second copy comes first.
        QCOMPARE(entriesOf(downloads), QStringList({"tovalia-1.2.5-2.zip", "tovalia-1.2.5.zip"}));
    }

    // The installed version equals the newest linux entry, and equal is not newer. The 1.3.0 entry
    // for macos must not turn this into an offer.
    void upToDate()
    {
        serveStandardFeed(*tls);
        auto updater = makeUpdater(tls->urlOf("/appcast.xml"), true, "1.2.5");
        updater->checkForUpdates();
        QVERIFY(reaches(*updater, UpdateDialog::State::UpToDate));
        QCOMPARE(updater->dialog()->message(), QStringLiteral("目前使用的 1.2.5 版已是最新版本。"));
    }

    void overPlainHttpOnLoopbackWithAnOddName()
    {
        AppcastEntry e = plain->serveFile("x", kUpdateBytes, key, "1.2.5");
        // Decoded, %2F is a slash, so the last part of the address reads "../.profile": a name
        // that would climb out of the folder and hide itself. Full encoding keeps the %2F intact
        // in the feed.
        e.url = plain->urlOf("/files/..%2F.profile").toString(QUrl::FullyEncoded);
        // Both spellings of the path are answered, so the download succeeds however the server
        // reads the address and the test turns on the chosen file name alone.
        plain->on("/files/..%2F.profile", [](const RecordedRequest &) { return FakeReply::raw(kUpdateBytes, 200); });
        plain->on("/files/../.profile", [](const RecordedRequest &) { return FakeReply::raw(kUpdateBytes, 200); });
        plain->setAppcast(appcastXml({e}));
        auto updater = makeUpdater(plain->urlOf("/appcast.xml"), false);
        updater->checkForUpdates();
        QVERIFY(reaches(*updater, UpdateDialog::State::Offer));
        download(*updater);
        QVERIFY(reaches(*updater, UpdateDialog::State::Saved));
        // The name from the address is dropped altogether for one built from the version.
        QCOMPARE(entriesOf(downloads), QStringList{"tovalia-update-1.2.5"});
    }

    void rejectsWhatDoesNotVerify_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("one flipped byte") << "flipped";
        QTest::newRow("length one byte short") << "short";
        QTest::newRow("length one byte long") << "long";
        QTest::newRow("signed by another key") << "other key";
        QTest::newRow("no signature") << "unsigned";
        QTest::newRow("malformed signature") << "malformed";
    }
    // Each row spoils one thing about an otherwise valid release, and all of them must end in the
    // same message with both folders empty.
    void rejectsWhatDoesNotVerify()
    {
        QFETCH(QString, fault);
        AppcastEntry e = tls->serveFile("tovalia-1.2.5.zip", kUpdateBytes, key, "1.2.5");
        if (fault == "flipped") {
            QByteArray served = kUpdateBytes;
            // Byte 10 is the "d" of "update"; 0x64 ^ 0x20 gives 0x44, "D". The length stays 1560,
            // so only the signature can catch it.
            served[10] = char(served[10] ^ 0x20);
            tls->on("/files/tovalia-1.2.5.zip", [served](const RecordedRequest &) { return FakeReply::raw(served, 200); });
        } else if (fault == "short") {
            // The feed now promises 1559 bytes while the server still sends 1560, with a signature
            // that fits the full file.
            e.length -= 1;
        } else if (fault == "long") {
            e.length += 1;
        } else if (fault == "other key") {
            e.signature = Ed25519TestKey::generate().sign(kUpdateBytes);
        } else if (fault == "unsigned") {
            e.signature.clear();
        } else {
            // The text keeps its length, but "!" is not in the base64 alphabet, so it cannot be
            // decoded.
            e.signature = e.signature.chopped(4) + "!!!!";
        }
        tls->setAppcast(appcastXml({e}));
        auto updater = makeUpdater(tls->urlOf("/appcast.xml"));
        updater->checkForUpdates();
        // Even an unsigned or malformed entry is offered; the rejection comes after the download.
        QVERIFY(reaches(*updater, UpdateDialog::State::Offer));
        download(*updater);
        QVERIFY(reaches(*updater, UpdateDialog::State::Failed));
        QCOMPARE(updater->dialog()->message(), QStringLiteral("更新檔驗證失敗，已刪除下載的檔案。"));
        QVERIFY(updater->savedFile().isEmpty());
        expectNothingLeft();
    }

    void neverRequestsAStepDown()
    {
        // A redirect from https to http stops before the http address is asked.
        AppcastEntry e = tls->serveFile("tovalia-1.2.5.zip", kUpdateBytes, key, "1.2.5");
        // A good, correctly signed file waits behind the redirect, so following it would end in
        // Saved and fail the test.
        plain->serveFile("tovalia-1.2.5.zip", kUpdateBytes, key, "1.2.5");
        tls->on("/files/tovalia-1.2.5.zip", [this](const RecordedRequest &) {
            return FakeReply::redirect(plain->urlOf("/files/tovalia-1.2.5.zip"));
        });
        // An item whose enclosure is http on a remote host is never offered.
        AppcastEntry remote = e;
        // Higher than 1.2.5, so this entry would win the offer if its address were accepted. Plain
        // http is accepted on loopback, as the test with the odd name shows.
        remote.shortVersion = remote.version = "1.9.0";
        remote.url = "http://dl.example.test/tovalia-1.9.0.zip";
        tls->setAppcast(appcastXml({e, remote}));
        auto updater = makeUpdater(tls->urlOf("/appcast.xml"));
        updater->checkForUpdates();
        QVERIFY(reaches(*updater, UpdateDialog::State::Offer));
        QVERIFY(updater->dialog()->message().contains("1.2.5"));
        download(*updater);
        QVERIFY(reaches(*updater, UpdateDialog::State::Failed));
        QVERIFY(updater->dialog()->message().startsWith("下載更新失敗"));
        QCOMPARE(tls->count("/files/tovalia-1.2.5.zip"), 1);
        // The plain server must see no request at all; refusing the reply after asking would be
        // too late.
        QCOMPARE(plain->requests().size(), 0);
        expectNothingLeft();
    }

    void failedChecks_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("feed over 2 MiB") << "large";
        QTest::newRow("feed deadline") << "hang";
        QTest::newRow("not found") << "404";
        QTest::newRow("not an appcast") << "html";
        QTest::newRow("untrusted certificate") << "untrusted";
    }
    void failedChecks()
    {
        QFETCH(QString, fault);
        if (fault == "large") {
            QByteArray big = appcastXml({});
            // The 9 is the length of "<channel>", which puts the spaces just inside the element.
            // The feed stays well-formed XML, and the padding alone equals the limit, so the
            // markup around it takes the total over.
            big.insert(big.indexOf("<channel>") + 9, QByteArray(kMaxFeedBytes, ' '));
            tls->setAppcast(big);
        } else if (fault == "hang") {
            tls->script("/appcast.xml", FakeReply::hang());
        } else if (fault == "404") {
            tls->script("/appcast.xml", FakeReply::raw("no", 404));
        } else {
            // The "untrusted" row comes here too; what sets it apart is the false passed for
            // withTls below.
            tls->setAppcast("<html><body>hi</body></html>");
        }
        // The deadline, shortened for the test.
        auto updater = makeUpdater(tls->urlOf("/appcast.xml"), fault != "untrusted", "1.2.0",
                                   [](AppcastUpdaterOptions &o) { o.feedDeadline = 100ms; });
        updater->checkForUpdates();
        QVERIFY(reaches(*updater, UpdateDialog::State::Failed));
        QVERIFY2(updater->dialog()->message().startsWith("無法取得更新資訊："), qPrintable(updater->dialog()->message()));
    }

    void stalledDownloadLeavesNothing()
    {
        AppcastEntry e = tls->serveFile("tovalia-1.2.5.zip", kUpdateBytes, key, "1.2.5");
        tls->setAppcast(appcastXml({e}));
        tls->script("/files/tovalia-1.2.5.zip", FakeReply::hang());
        // Only the download's stall limit is shortened; the feed keeps its 5s, so the check still
        // reaches the offer.
        auto stalling = makeUpdater(tls->urlOf("/appcast.xml"), true, "1.2.0",
                                    [](AppcastUpdaterOptions &o) { o.downloadStall = 100ms; });
        AppcastUpdater &updater = *stalling;
        updater.checkForUpdates();
        QVERIFY(reaches(updater, UpdateDialog::State::Offer));
        download(updater);
        QVERIFY(reaches(updater, UpdateDialog::State::Failed));
        QVERIFY(updater.dialog()->message().startsWith("下載更新失敗"));
        expectNothingLeft();
    }

    void closingTheWindowCancelsTheDownload()
    {
        AppcastEntry e = tls->serveFile("tovalia-1.2.5.zip", kUpdateBytes, key, "1.2.5");
        tls->setAppcast(appcastXml({e}));
        // Holding the reply keeps the updater in Downloading until release("file"), so the cancel
        // cannot race with a finished download.
        tls->script("/files/tovalia-1.2.5.zip", FakeReply::raw(kUpdateBytes, 200).heldUntil("file"));
        auto updater = makeUpdater(tls->urlOf("/appcast.xml"));
        updater->checkForUpdates();
        QVERIFY(reaches(*updater, UpdateDialog::State::Offer));
        download(*updater);
        // Waits until the server has the request, so the cancel hits a transfer under way and not
        // one still to be sent.
        QVERIFY(waitUntil([&] { return tls->count("/files/tovalia-1.2.5.zip") == 1; }));
        QCOMPARE(updater->phase(), AppcastUpdater::Phase::Downloading);
        QAbstractButton *cancel = button(updater->dialog(), "取消下載");
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        // Checked with no wait in between: cancelling has to return the updater to Idle at once,
        // while the server still holds the reply.
        QCOMPARE(updater->phase(), AppcastUpdater::Phase::Idle);
        // Released only after the cancel, to show that bytes arriving late are not saved.
        tls->release("file");
        QVERIFY(waitUntil([&] { return !updater->dialog(); }));
        // One more turn of the event loop lets queued work finish before the folders are read.
        QTest::qWait(0);
        expectNothingLeft();
    }

    // Three checks on one server: an empty feed and a server error stay silent, and only a newer
    // version brings up the dialog.
    void backgroundCheckShowsOnlyAnOffer()
    {
        tls->setAppcast(appcastXml({}));
        auto quiet = makeUpdater(tls->urlOf("/appcast.xml"));
        quiet->checkInBackground();
        QVERIFY(waitUntil([&] { return quiet->phase() == AppcastUpdater::Phase::Idle; }));
        QVERIFY(!quiet->dialog());

        tls->script("/appcast.xml", FakeReply::raw("", 500));
        auto failing = makeUpdater(tls->urlOf("/appcast.xml"));
        failing->checkInBackground();
        // The count covers both updaters, the quiet one's request being the first. Waiting for the
        // second makes Idle mean that this check has ended, not that it has yet to begin.
        QVERIFY(waitUntil([&] { return tls->count("/appcast.xml") == 2 && failing->phase() == AppcastUpdater::Phase::Idle; }));
        QVERIFY(!failing->dialog());

        serveStandardFeed(*tls);
        auto offering = makeUpdater(tls->urlOf("/appcast.xml"));
        offering->checkInBackground();
        QVERIFY(reaches(*offering, UpdateDialog::State::Offer));
    }

    // Rows and rendering both build the same gallery, so a picture added there gets its row
    // without a change here.
    void dialogScreenshots_data() { ScreenshotRun::addRows(gallery()); }
    void dialogScreenshots()
    {
        ScreenshotRun run(QStringLiteral("update-screenshots"));
        QVERIFY(!run.dir().isEmpty());
        run.render(gallery());
    }

private:
    static ShotGallery gallery()
    {
        AppcastItem item;
        item.shortVersion = "1.2.5";
        item.releaseNotes = "・預約提醒可以設定兩次\n・報表新增回覆時間\n・修正匯出檔名";
        item.published = QDateTime(QDate(2026, 12, 19), QTime(8, 0), Qt::UTC);
        item.enclosure.length = 48 * 1024 * 1024;
        // Item and state are captured by value because the returned shot runs after gallery() has
        // returned and its locals are gone.
        const auto shot = [item](std::function<void(UpdateDialog *)> state) {
            return GalleryShot(
                [item, state] {
                    return overWindow([&](QWidget *w) {
                        auto *d = new UpdateDialog(w);
                        d->setAttribute(Qt::WA_DeleteOnClose);
                        // The state is set before the dialog opens, so it first appears with its
                        // final content.
                        state(d);
                        d->open();
                        return d;
                    });
                },
                true);
        };
        ShotGallery g;
        g.emplace("update-offer", shot([item](UpdateDialog *d) { d->showOffer(item, "1.2.0"); }));
        // 20 of 48 MiB, a bar a little over 40 percent full; the total matches the length given to
        // the offered item.
        g.emplace("update-downloading", shot([](UpdateDialog *d) { d->showDownloading(20 * 1024 * 1024, 48 * 1024 * 1024); }));
        g.emplace("update-saved", shot([](UpdateDialog *d) { d->showSaved("/home/user/下載/tovalia-1.2.5.zip"); }));
        g.emplace("update-failed", shot([](UpdateDialog *d) { d->showFailed("更新檔驗證失敗，已刪除下載的檔案。"); }));
        g.emplace("update-up-to-date", shot([](UpdateDialog *d) { d->showUpToDate("1.2.5"); }));
        return g;
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestAppcastUpdater)
#include "tst_appcast_updater.moc"
