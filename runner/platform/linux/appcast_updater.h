// Software updates on Linux: our own appcast updater. It reads the feed, offers the newest update
// for Linux, downloads it with its progress shown, checks its Ed25519 signature and saves it into
// the Downloads folder. It never runs, unpacks or installs what it downloaded.
#pragma once

#include "updater/update_framework.h"
#include "updater/update_rules.h"

#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace tovalia {

class UpdateDialog;
class UrlOpener;

struct AppcastUpdaterOptions {
    QNetworkAccessManager *network = nullptr;
    QString feedUrl;   // the configured feed; the delegate may name another
    QString publicKey; // base64 of the Ed25519 public key
    QString appVersion;
    std::optional<QSslConfiguration> tls; // the system's when none
    std::chrono::milliseconds feedDeadline{30000};
    std::chrono::milliseconds downloadStall{60000};
    std::function<QString()> downloadsFolder; // core/paths' downloadsDir when none
    std::function<QWidget *()> dialogParent;  // the console's main window when none
    UrlOpener *opener = nullptr;              // opens the Downloads folder
};

class AppcastUpdater final : public QObject, public UpdateController {
    Q_OBJECT
public:
    enum class Phase { Idle, Checking, Offered, Downloading, Verifying, Finished };

    AppcastUpdater(UpdaterDelegate *delegate, AppcastUpdaterOptions options, QObject *parent = nullptr);
    ~AppcastUpdater() override;

    void checkForUpdates() override;
    void checkInBackground() override;

    Phase phase() const { return m_phase; }
    UpdateDialog *dialog() const;
    // The file saved by the last download; empty before.
    QString savedFile() const { return m_savedFile; }

Q_SIGNALS:
    void phaseChanged(tovalia::AppcastUpdater::Phase phase);

private:
    QCoro::Task<void> check(quint64 run);
    QCoro::Task<void> download(quint64 run, AppcastItem item);
    void startCheck(bool interactive);
    void startDownload();
    UpdateDialog *ensureDialog();
    void onDialogClosed();
    void fail(quint64 run, const QString &message);
    void setPhase(Phase phase);
    QString folder() const;

    UpdaterDelegate *m_delegate;
    AppcastUpdaterOptions m_options;
    Phase m_phase = Phase::Idle;
    bool m_interactive = false;
    quint64 m_run = 0; // each check and each closing of the window starts a new run
    std::optional<AppcastItem> m_offer;
    QPointer<UpdateDialog> m_dialog;
    QPointer<QNetworkReply> m_reply;
    QString m_savedFile;
};

// The update framework of the Linux host over AppcastUpdater.
class LinuxUpdateFramework final : public UpdateFramework {
public:
    // `settingsFile`: where the stored feed override lives (the application's QSettings when empty).
    LinuxUpdateFramework(UpdateSettings settings, AppcastUpdaterOptions options, QString settingsFile = {});

    QVariant feedSetting() const override { return m_settings.feed; }
    QVariant publicKeySetting() const override { return m_settings.publicKey; }
    std::unique_ptr<UpdateController> startController(UpdaterDelegate *delegate) override;
    void activateApplication() override;
    void removeStoredFeedOverride() override;

private:
    UpdateSettings m_settings;
    AppcastUpdaterOptions m_options;
    QString m_settingsFile;
};

} // namespace tovalia
