// The demo service: the account server and the demo shops' cloud services on loopback, with demo
// data, so that the console can be tried without the vendor's servers.
#include "demo_data.h"
#include "demo_scale.h"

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
    QCommandLineOption conversationsOption(QStringLiteral("conversations"),
                                           QStringLiteral("Conversations added to the main shop's inbox (the size of a busy shop)."),
                                           QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(conversationsOption);
    QCommandLineOption threadOption(QStringLiteral("thread-messages"),
                                    QStringLiteral("Messages of one long thread added to the main shop's inbox."),
                                    QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(threadOption);
    QCommandLineOption bookingsOption(QStringLiteral("bookings"),
                                      QStringLiteral("Bookings added to the main shop over the next two weeks."),
                                      QStringLiteral("N"), QStringLiteral("0"));
    parser.addOption(bookingsOption);
    parser.process(app);
    bool sizeOk = false;
    const int conversations = parser.value(conversationsOption).toInt(&sizeOk);
    if (!sizeOk || conversations < 0 || conversations > 1'000'000) {
        std::fprintf(stderr, "demo service: --conversations takes a number from 0 to 1000000\n");
        return 2;
    }
    const int threadMessages = parser.value(threadOption).toInt(&sizeOk);
    if (!sizeOk || threadMessages < 0 || threadMessages > 100'000) {
        std::fprintf(stderr, "demo service: --thread-messages takes a number from 0 to 100000\n");
        return 2;
    }
    const int bookings = parser.value(bookingsOption).toInt(&sizeOk);
    if (!sizeOk || bookings < 0 || bookings > 100'000) {
        std::fprintf(stderr, "demo service: --bookings takes a number from 0 to 100000\n");
        return 2;
    }

    tovalia::demo::DemoService demo;
    if (!demo.start(static_cast<quint16>(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "demo service: cannot listen on 127.0.0.1\n");
        return 1;
    }
    tovalia::demo::seedScale(demo, {.conversations = conversations, .threadMessages = threadMessages, .bookings = bookings});

    std::printf("ACCOUNT_SERVER=%s\n", qPrintable(demo.accounts.baseUrl().toString()));
    if (const auto *shop = demo.shop(QStringLiteral("ws-demo-1")))
        std::printf("CLOUD_SERVICE=%s\n", qPrintable(shop->cloud.baseUrl().toString()));
    for (const auto &a : demo.demoAccounts())
        std::printf("DEMO_ACCOUNT %s / %s  (%s)\n", qPrintable(a.email), qPrintable(a.password), qPrintable(a.note));
    std::fflush(stdout);
    return app.exec();
}
