// The console's memory as a busy shop uses it: the demo service holds N more conversations
// (10,000 unless given); the console signs in and the resident memory is printed at the
// dashboard, after the inbox has loaded its list, after every page has been visited, and back
// on the dashboard a while later.
//
//   bench_ui_memory [CONVERSATIONS]
#include "bench_demo_console.h"
#include "models/inbox/inbox_list_state.h"
#include "models/nav_models.h"
#include "pages/inbox/inbox_view.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

namespace {

// The resident set of this process, in MiB (Linux), 0 when it cannot be read.
double residentMiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    startLikeTheConsole();
    QApplication app(argc, argv);
    const int size = argc > 1 ? std::max(0, std::atoi(argv[1])) : 10000;

    DemoServiceProcess service;
    if (!service.start({u"--conversations"_s, QString::number(size)})) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    DemoConsole console(service.accountServer());
    if (!console.ready())
        return 1;
    const auto settle = [] { spinUntil([] { return false; }, 1500); };
    settle();
    const double atLogin = residentMiB();

    console.go(u"inbox.all"_s);
    spinUntil([&] {
        auto *inbox = console.home()->findChild<InboxView *>();
        return inbox && inbox->state()->loaded();
    }, 30000);
    settle();
    const double withInbox = residentMiB();

    // Each page's share is printed as it is visited: the growth of the resident set once the page
    // has settled (memory the page before freed is given back meanwhile, as the console does).
    const NavView nav = console.state()->nav();
    double before = residentMiB();
    for (const NavEntry *entry : nav.entries()) {
        console.go(entry->id);
        settle();
        const double now = residentMiB();
        std::printf("  %-24s %+.1f MiB\n", qPrintable(entry->id), now - before);
        before = now;
    }
    const double afterTour = residentMiB();
    console.go(u"dashboard.home"_s);
    spinUntil([] { return false; }, 5000);
    const double back = residentMiB();
    std::printf("resident memory with %d more conversations: signed in %.1f MiB, inbox loaded %.1f MiB, "
                "every page visited %.1f MiB, back on the dashboard %.1f MiB\n",
                size, atLogin, withInbox, afterTour, back);
    return 0;
}
