/*
 * Runs one update at a time as a chain of phases: a check fetches and parses the feed, an offer
 * waits in the dialog, and a download is fetched, verified and moved into place. The two
 * coroutines, check and download, do the slow work and report through the dialog and setPhase. The
 * counter m_run ties them to the present state: starting a check or download, or closing the
 * window, raises it, and a coroutine that wakes up with an older number ends without touching
 * anything. A quiet check opens a window only when it finds an update.
 */
#include "platform/linux/appcast_updater.h"

#include "core/paths.h"
#include "core/platform_services.h"
#include "core/task_util.h"
#include "platform/linux/ed25519_check.h"
#include "platform/linux/notification_bridge.h"
#include "platform/linux/update_dialog.h"
#include "platform/linux/update_fetch.h"
#include "updater/updater_plugin.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QMainWindow>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

namespace tovalia {
namespace {

using Failure = UpdateFetchOutcome::Failure;

QString transportText(const UpdateFetchOutcome &outcome, std::chrono::milliseconds stall)
{
    switch (outcome.failure) {
    case Failure::Timeout:
        return AppcastUpdater::tr("連線逾時");
    case Failure::Stalled:
        // Whole seconds, and at least one: 60000 ms reads as 60, and 500 ms, which divides to 0,
        // reads as 1.
        return AppcastUpdater::tr("超過 %1 秒沒有收到資料").arg(qMax<qint64>(1, stall.count() / 1000));
    case Failure::Tls:
        return AppcastUpdater::tr("無法建立安全連線");
    case Failure::TooLarge:
        return AppcastUpdater::tr("內容超過允許的大小");
    case Failure::Refused:
        return AppcastUpdater::tr("無法寫入暫存檔");
    case Failure::Redirect:
        return AppcastUpdater::tr("被轉到不安全的位址");
    case Failure::Connection:
        return AppcastUpdater::tr("無法連線");
    // With no transport failure the server did answer, so the text below names its status, such as
    // 404.
    case Failure::None:
        break;
    }
    return AppcastUpdater::tr("伺服器回應 %1").arg(outcome.status);
}

QString verificationFailedText() { return AppcastUpdater::tr("更新檔驗證失敗，已刪除下載的檔案。"); }

QWidget *mainWindow()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

} // namespace

AppcastUpdater::AppcastUpdater(UpdaterDelegate *delegate, AppcastUpdaterOptions options, QObject *parent)
    : QObject(parent), m_delegate(delegate), m_options(std::move(options))
{
}

AppcastUpdater::~AppcastUpdater()
{
    // Raised before the abort, so that a coroutine woken by it sees an old run and stops; the
    // QPointer to this object is not yet cleared while the destructor body runs.
    ++m_run;
    if (m_reply)
        m_reply->abort();
    delete m_dialog.data();
}

UpdateDialog *AppcastUpdater::dialog() const { return m_dialog.data(); }

QString AppcastUpdater::folder() const
{
    return m_options.downloadsFolder ? m_options.downloadsFolder() : downloadsDir();
}

void AppcastUpdater::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    // Stored before the signal, so that a slot calling phase() reads the new value.
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

UpdateDialog *AppcastUpdater::ensureDialog()
{
    if (m_dialog)
        return m_dialog;
    QWidget *parent = m_options.dialogParent ? m_options.dialogParent() : mainWindow();
    m_dialog = new UpdateDialog(parent);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &UpdateDialog::downloadRequested, this, &AppcastUpdater::startDownload);
    connect(m_dialog, &UpdateDialog::openFolderRequested, this, [this] {
        if (m_options.opener && !m_savedFile.isEmpty())
            m_options.opener->open(QUrl::fromLocalFile(QFileInfo(m_savedFile).absolutePath()));
    });
    connect(m_dialog, &QDialog::finished, this, &AppcastUpdater::onDialogClosed);
    // Shows the dialog and returns at once; the answers arrive through the connections above.
    m_dialog->open();
    return m_dialog;
}

void AppcastUpdater::onDialogClosed()
{
    // Closing the window ends whatever it showed: a download stops and leaves nothing behind. The
    // window deletes itself; the next check opens a new one.
    if (m_dialog)
        m_dialog->disconnect(this);
    // Cleared by hand because the window's deletion comes later; until then the pointer would make
    // ensureDialog and startCheck take the closing window for an open one.
    m_dialog.clear();
    // Must come before the abort: the download then ends as outdated, and its failure does not
    // open a new window through fail().
    ++m_run;
    if (m_reply)
        m_reply->abort();
    m_offer.reset();
    m_interactive = false;
    setPhase(Phase::Idle);
}

void AppcastUpdater::checkForUpdates() { startCheck(true); }
void AppcastUpdater::checkInBackground() { startCheck(false); }

void AppcastUpdater::startCheck(bool interactive)
{
    // Tested before the phase, so a check never interrupts an offer or a download on show. A
    // window still showing an earlier result is also just raised, and no new fetch starts.
    if (m_dialog) {
        // The window already open answers this check too.
        m_dialog->raise();
        m_dialog->activateWindow();
        return;
    }
    if (m_phase == Phase::Checking) {
        // A quiet check on its way: it reports to the window now.
        if (interactive && !m_interactive) {
            m_interactive = true;
            ensureDialog()->showChecking();
        }
        return;
    }
    m_interactive = interactive;
    const quint64 run = ++m_run;
    if (interactive)
        ensureDialog()->showChecking();
    // Set before the coroutine starts, since check() sets the later phases itself.
    setPhase(Phase::Checking);
    startDetached(check(run), "update check");
}

void AppcastUpdater::fail(quint64 run, const QString &message)
{
    // A failure of an outdated run must not change the phase or open a window.
    if (run != m_run)
        return;
    // A quiet check that fails says nothing; the next one tries again.
    if (!m_interactive && !m_dialog) {
        setPhase(Phase::Idle);
        return;
    }
    ensureDialog()->showFailed(message);
    setPhase(Phase::Finished);
}

QCoro::Task<void> AppcastUpdater::check(quint64 run)
{
    QPointer<AppcastUpdater> self(this);
    // A feed named by the delegate takes precedence over the configured one for this check.
    const std::optional<QString> override = m_delegate ? m_delegate->feedUrlString() : std::nullopt;
    UpdateFetch fetch;
    fetch.url = QUrl(override.value_or(m_options.feedUrl), QUrl::StrictMode);
    fetch.tls = m_options.tls;
    fetch.deadline = m_options.feedDeadline;
    fetch.maxBytes = kMaxFeedBytes;
    const UpdateFetchOutcome outcome = co_await fetchForUpdate(m_options.network, std::move(fetch));
    // `self` is tested first, because m_run can be read only while the updater exists. Each wait
    // in both coroutines is followed by this test.
    if (!self || run != m_run)
        co_return;
    if (outcome.failure != Failure::None || outcome.status != 200) {
        fail(run, tr("無法取得更新資訊：%1。").arg(transportText(outcome, m_options.downloadStall)));
        co_return;
    }
    const AppcastParse feed = parseAppcast(outcome.body);
    if (!feed.ok()) {
        fail(run, tr("無法取得更新資訊：更新資訊的格式不正確。"));
        co_return;
    }
    m_offer = chooseUpdate(feed.items, m_options.appVersion);
    if (!m_offer) {
        // Read after the wait on purpose: startCheck may have turned this quiet check into an
        // interactive one meanwhile.
        if (m_interactive)
            ensureDialog()->showUpToDate(m_options.appVersion);
        setPhase(m_interactive ? Phase::Finished : Phase::Idle);
        co_return;
    }
    ensureDialog()->showOffer(*m_offer, m_options.appVersion);
    setPhase(Phase::Offered);
}

void AppcastUpdater::startDownload()
{
    // Only a standing offer can be downloaded, so a second request while a download runs does
    // nothing. The offer is passed by value, as closing the window resets m_offer during the
    // download.
    if (m_phase != Phase::Offered || !m_offer)
        return;
    const quint64 run = ++m_run;
    setPhase(Phase::Downloading);
    startDetached(download(run, *m_offer), "update download");
}

QCoro::Task<void> AppcastUpdater::download(quint64 run, AppcastItem item)
{
    QPointer<AppcastUpdater> self(this);
    // Nothing is fetched that could never be kept.
    if (!strictBase64(m_options.publicKey, kEd25519KeyBytes)
        || !strictBase64(item.enclosure.edSignature, kEd25519SignatureBytes)) {
        fail(run, verificationFailedText());
        co_return;
    }
    const qint64 length = item.enclosure.length;
    // A private folder of its own; it goes, with whatever is left in it, when this ends.
    QTemporaryDir staging;
    auto partial = std::make_unique<PartialFile>();
    if (!staging.isValid() || !partial->open(staging.path(), QStringLiteral("tovalia-update"))) {
        fail(run, tr("下載更新失敗：無法建立暫存檔。"));
        co_return;
    }
    m_dialog->showDownloading(0, length);
    QFile *file = &partial->file();
    UpdateFetch fetch;
    fetch.url = QUrl(item.enclosure.url, QUrl::StrictMode);
    fetch.tls = m_options.tls;
    fetch.stall = m_options.downloadStall;
    // The length stated in the feed is also the limit. With 1000 stated, a longer body is cut off
    // as too large and a 900-byte one fails the size comparison below; both are reported as failed
    // verification.
    fetch.maxBytes = length;
    // A short write returns false, so a partly stored piece does not count as taken.
    fetch.sink = [file](QByteArrayView piece) { return file->write(piece.data(), piece.size()) == piece.size(); };
    // The callback holds a guarded pointer, since the window can be gone when progress arrives.
    QPointer<UpdateDialog> dialog = m_dialog;
    fetch.progress = [dialog, length](qint64 taken, qint64) {
        if (dialog)
            dialog->showDownloading(taken, length);
    };
    // Keeps the reply within reach of onDialogClosed and the destructor, which abort it.
    fetch.started = [this](QNetworkReply *reply) { m_reply = reply; };
    const UpdateFetchOutcome outcome = co_await fetchForUpdate(m_options.network, std::move(fetch));
    if (!self || run != m_run)
        co_return;
    m_reply = nullptr;
    if (outcome.failure == Failure::TooLarge) {
        fail(run, verificationFailedText());
        co_return;
    }
    if (outcome.failure != Failure::None || outcome.status != 200) {
        fail(run, tr("下載更新失敗：%1。").arg(transportText(outcome, m_options.downloadStall)));
        co_return;
    }
    // Buffered bytes reach the file here, so a full disk may show only now. The file is closed
    // before the worker thread reads it by path.
    const bool flushed = file->flush();
    const qint64 size = file->size();
    file->close();
    if (!flushed) {
        fail(run, tr("下載更新失敗：無法寫入暫存檔。"));
        co_return;
    }
    if (size != length) {
        fail(run, verificationFailedText());
        co_return;
    }

    setPhase(Phase::Verifying);
    m_dialog->showVerifying();
    const QString path = partial->path();
    // Named first: a temporary inside a co_await expression is destroyed twice by this compiler.
    QFuture<SignatureCheck> checking = QtConcurrent::run(checkEd25519File, path, m_options.publicKey, item.enclosure.edSignature);
    const SignatureCheck checked = co_await checking;
    if (!self || run != m_run)
        co_return;
    if (checked != SignatureCheck::Valid) {
        fail(run, verificationFailedText());
        co_return;
    }

    const QString name = updateFileName(QUrl(item.enclosure.url, QUrl::StrictMode), item.displayVersion());
    const QString target = folder();
    // The worker gets copies and not `this`, because the updater may be destroyed while the file
    // is being moved. The staging folder lasts until the wait ends, as it belongs to this
    // coroutine.
    QFuture<NewFileResult> moving = QtConcurrent::run([path, target, name] { return moveToNewFile(path, target, name); });
    const NewFileResult saved = co_await moving;
    if (!self || run != m_run) {
        // Closed while the file was being moved: what was saved stays, as a finished download.
        co_return;
    }
    if (saved.error) {
        fail(run, tr("無法儲存更新檔：%1").arg(*saved.error));
        co_return;
    }
    // Set before the window shows the result, since its open-folder request does nothing while
    // this is empty.
    m_savedFile = saved.path;
    m_dialog->showSaved(saved.path);
    setPhase(Phase::Finished);
}

LinuxUpdateFramework::LinuxUpdateFramework(UpdateSettings settings, AppcastUpdaterOptions options, QString settingsFile)
    : m_settings(std::move(settings)), m_options(std::move(options)), m_settingsFile(std::move(settingsFile))
{
}

std::unique_ptr<UpdateController> LinuxUpdateFramework::startController(UpdaterDelegate *delegate)
{
    // Works on a copy, so the stored options stay as given; the feed and key always come from the
    // settings, whatever the options held.
    AppcastUpdaterOptions options = m_options;
    options.feedUrl = m_settings.feed;
    options.publicKey = m_settings.publicKey;
    return std::make_unique<AppcastUpdater>(delegate, std::move(options));
}

void LinuxUpdateFramework::activateApplication() { raiseMainWindows(); }

void LinuxUpdateFramework::removeStoredFeedOverride()
{
    const QString key = QString::fromLatin1(UpdaterPlugin::kFeedOverrideKey);
    // An empty file name means the application's default settings. The key must be removed from
    // the same place the override is stored in, or it stays in force.
    if (m_settingsFile.isEmpty()) {
        QSettings().remove(key);
        return;
    }
    QSettings settings(m_settingsFile, QSettings::IniFormat);
    settings.remove(key);
}

} // namespace tovalia
