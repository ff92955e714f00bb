// The demo service: the account server and the demo shops' cloud services on loopback, with demo
// data, so that the console can be tried without the vendor's servers.
#include "demo_data.h"
#include "demo_sample_pictures.h"
#include "demo_scale.h"
#include "demo_update.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <vector>

// Runs in a fixed order: read and check the options, start the demo, add the bulk records, start
// the update server, print the addresses, then enter the event loop. A bad size ends the program
// with code 2 before anything listens; a server that cannot listen ends it with code 1.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tovalia-demo-service"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port of the account server (0: any free port)."),
                                  QStringLiteral("PORT"), QStringLiteral("0"));
    parser.addOption(portOption);
    QCommandLineOption picturesOption(QStringLiteral("sample-pictures"),
                                      QStringLiteral("Folder to write sample pictures into (rich-menu backgrounds)."),
                                      QStringLiteral("DIR"));
    parser.addOption(picturesOption);
    QCommandLineOption quietOption(QStringLiteral("quiet"),
                                   QStringLiteral("Nothing happens by itself (no scripted bookings or hand-overs, no customer writing in)."));
    parser.addOption(quietOption);
    // The sizes of a busy shop, each a number of records added to the main shop.
    struct SizeOption {
        // Kept next to its limit and result, so that one loop can check all sizes and name the
        // faulty option.
        QCommandLineOption option;
        int largest;
        int value = 0;
    };
    // Filled in the order of the addSize calls below. seedScale reads the values by position, so a
    // new size belongs at the end, or the indexes there must be changed with it.
    std::vector<SizeOption> sizes;
    const auto addSize = [&](const char *name, const char *description, int largest) {
        sizes.push_back({QCommandLineOption(QString::fromLatin1(name), QString::fromUtf8(description), QStringLiteral("N"),
                                            QStringLiteral("0")),
                         largest});
        // The parser stores its own copy, so it does not matter that the vector may move its
        // elements as it grows.
        parser.addOption(sizes.back().option);
    };
    addSize("conversations", "Conversations added to the main shop's inbox (the size of a busy shop).", 1'000'000);
    addSize("thread-messages", "Messages of one long thread added to the main shop's inbox.", 100'000);
    addSize("kb-documents", "Knowledge documents added to the main shop's AI knowledge base.", 100'000);
    addSize("misses", "Unanswered questions added to the main shop's AI.", 100'000);
    addSize("bookings", "Bookings added to the main shop over the next two weeks.", 100'000);
    addSize("customers", "Customers added to the main shop's register.", 1'000'000);
    addSize("broadcasts", "Broadcasts added to the main shop.", 100'000);
    addSize("services", "Bookable services added to the main shop's catalogue.", 10'000);
    // Ends the program itself on --help or an unknown option; the code below sees only options
    // that parsed.
    parser.process(app);
    for (SizeOption &size : sizes) {
        bool ok = false;
        size.value = parser.value(size.option).toInt(&ok);
        // toInt clears `ok` for text such as "12x" or an empty value. For bookings, 100000 passes
        // and 100001 is refused. An option left out has the default "0" and passes.
        if (!ok || size.value < 0 || size.value > size.largest) {
            std::fprintf(stderr, "demo service: --%s takes a number from 0 to %d\n",
                         qPrintable(size.option.names().constFirst()), size.largest);
            return 2;
        }
    }

    tovalia::demo::DemoService demo;
    if (!demo.start(static_cast<quint16>(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "demo service: cannot listen on 127.0.0.1\n");
        return 1;
    }
    // Comes after the start, once every size is known to be in range. Sizes not asked for are
    // passed as 0.
    tovalia::demo::seedScale(demo, {.conversations = sizes[0].value,
                                    .threadMessages = sizes[1].value,
                                    .kbDocuments = sizes[2].value,
                                    .misses = sizes[3].value,
                                    .bookings = sizes[4].value,
                                    .customers = sizes[5].value,
                                    .broadcasts = sizes[6].value,
                                    .services = sizes[7].value});

    if (parser.isSet(quietOption))
        demo.silence();

    // Lives until main returns, so the feed stays reachable while the event loop runs.
    tovalia::demo::DemoUpdates updates;
    if (!updates.start()) {
        std::fprintf(stderr, "demo service: cannot listen on 127.0.0.1\n");
        return 1;
    }

    // Printed as KEY=value lines once both servers listen, because with port 0 the account
    // server's real port is known only then.
    std::printf("ACCOUNT_SERVER=%s\n", qPrintable(demo.accounts.baseUrl().toString()));
    std::printf("UPDATE_FEED=%s\n", qPrintable(updates.feedUrl().toString()));
    std::printf("UPDATE_PUBLIC_KEY=%s\n", qPrintable(updates.publicKey()));
    // The lookup returns a pointer that may be null; the line is then left out.
    if (const auto *shop = demo.shop(QStringLiteral("ws-demo-1")))
        std::printf("CLOUD_SERVICE=%s\n", qPrintable(shop->cloud.baseUrl().toString()));
    for (const auto &a : demo.demoAccounts())
        std::printf("DEMO_ACCOUNT %s / %s  (%s)\n", qPrintable(a.email), qPrintable(a.password), qPrintable(a.note));
    // Output into a pipe or file is buffered, and exec() below does not return while the demo
    // runs. Without the flush, a script waiting for the addresses would not see them.
    std::fflush(stdout);
    if (parser.isSet(picturesOption)) {
        // Made absolute so that the printed path does not depend on the reader's working
        // directory.
        const QString folder = QDir(parser.value(picturesOption)).absolutePath();
        // An empty result prints no line, and the demo carries on without the pictures.
        if (!tovalia::demo::writeSamplePictures(folder).isEmpty())
            std::printf("SAMPLE_PICTURES=%s\n", qPrintable(folder));
        std::fflush(stdout);
    }
    return app.exec();
}
