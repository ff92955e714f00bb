// The demo service: the account server and a shop's cloud service on loopback, with demo data,
// so that the console can be tried without the vendor's servers.
#include "demo_data.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovalia-demo-service"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port of the account server (0: any free port)."),
                                  QStringLiteral("PORT"), QStringLiteral("0"));
    parser.addOption(portOption);
    parser.process(app);

    tovalia::test::FakeCloudService cloud;
    tovalia::demo::seedCloud(cloud);
    tovalia::test::FakeAccountServer accounts;
    if (!cloud.start() || !accounts.start(static_cast<quint16>(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "demo service: cannot listen on 127.0.0.1\n");
        return 1;
    }
    const auto demoAccounts = tovalia::demo::seedAccounts(accounts, cloud);

    std::printf("ACCOUNT_SERVER=%s\n", qPrintable(accounts.baseUrl().toString()));
    std::printf("CLOUD_SERVICE=%s\n", qPrintable(cloud.baseUrl().toString()));
    for (const auto &a : demoAccounts)
        std::printf("DEMO_ACCOUNT %s / %s  (%s)\n", qPrintable(a.email), qPrintable(a.password), qPrintable(a.note));
    std::fflush(stdout);
    return app.exec();
}
