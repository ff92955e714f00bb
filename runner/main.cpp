/*
 * Starts the console: turns the command line into host options, builds the platform services from
 * them and runs the event loop around one window. Order matters here: the application's names are
 * set before the window opens its default QSettings, and a rejected account server ends the
 * program before any service or window exists. The network manager, the services and the window
 * live on this function's stack, so they are destroyed in reverse order when the event loop ends.
 */
#include "first_paint_probe.h"
#include "host_services.h"
#include "local_time_zone.h"
#include "main_window.h"

#include "console_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QNetworkAccessManager>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Before the application starts its threads.
    const bool zonePinned = tovalia::pinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovalia"));
    QApplication::setOrganizationName(QStringLiteral("Tovalia"));
    QApplication::setApplicationVersion(QStringLiteral(TOVALIA_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tovalia console"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption serverOption(QStringLiteral("account-server"),
                                    QStringLiteral("Base address of the account server."), QStringLiteral("URL"),
                                    QStringLiteral(TOVALIA_DEFAULT_ACCOUNT_SERVER));
    QCommandLineOption ephemeralOption(QStringLiteral("ephemeral-secrets"),
                                       QStringLiteral("Keep the session in memory only (demo runs)."));
    QCommandLineOption feedOption(QStringLiteral("update-feed"),
                                  QStringLiteral("Address of the update feed for this run (loopback hosts only)."),
                                  QStringLiteral("URL"));
    QCommandLineOption keyOption(QStringLiteral("update-public-key"),
                                 QStringLiteral("Base64 Ed25519 public key of that feed's updates."), QStringLiteral("KEY"));
    parser.addOption(serverOption);
    parser.addOption(ephemeralOption);
    parser.addOption(feedOption);
    parser.addOption(keyOption);
    // Help, the version and an unknown option end the process inside this call, so the code below
    // runs only for a command line that parsed.
    parser.process(app);

    QString error;
    tovalia::HostOptions options;
    options.accountServer = tovalia::checkedAccountServer(parser.value(serverOption), &error);
    options.ephemeralSecrets = parser.isSet(ephemeralOption);
    // An empty URL is the only sign of failure; the reason is then in `error`.
    if (options.accountServer.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    bool updateOptionsIgnored = false;
    const tovalia::UpdateSettings updates = tovalia::resolveUpdateSettings(
        tovalia::builtUpdateSettings(), parser.value(feedOption), parser.value(keyOption), &updateOptionsIgnored);
    if (updateOptionsIgnored)
        std::fprintf(stderr, "--update-feed and --update-public-key are taken only with a loopback feed; ignored\n");
    options.updateFeed = updates.feed;
    options.updatePublicKey = updates.publicKey;

    // When TZ was already set, or the zone file is missing, nothing was pinned and there is no
    // file to follow. The application owns the watch.
    if (zonePinned)
        new tovalia::LocalTimeZoneWatch(QString::fromLatin1(tovalia::kLocalZoneFile), 60000, &app);

    // The network manager outlives every window and request.
    QNetworkAccessManager nam;
    tovalia::HostServices host(options, &nam);
    tovalia::MainWindow window;
    tovalia::startConsole(&window, host.services(), &nam);
    // Installed before the window is shown, so that the first paint cannot be missed.
    tovalia::FirstPaintProbe::installIfAsked(&window);
    window.show();
    return app.exec();
}
