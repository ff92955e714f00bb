// The customer roster at a busy shop's size: the demo service holds N more customers (50,000
// unless given); the console signs in and opens the roster at a desk's size. Timed, for each
// keystroke of a search (a surname typed into the empty field, then taken back with Backspace,
// in turn; each typed surname another, so that its rows are new to the roster): the longest the
// UI thread was held up from the keystroke, through the debounce and the service's reply, to the
// new rows painted; and the same for the toolkit's own list when its 50 rows are replaced. Each
// run's figure is printed, then the median and the worst.
//
//   bench_ui_customer_roster [CUSTOMERS] [RUNS]
#include "bench_demo_console.h"
#include "bench_stall.h"
#include "models/customer/customer_list_model.h"
#include "models/customer/customer_roster_controller.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/customer/customer_list.h"
#include "widgets/customer/customer_roster.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdio>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

namespace {

void typeKey(QLineEdit *edit, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &release);
}

QStringList labelsOf(const CustomerListModel *model)
{
    QStringList out;
    for (const Customer &c : model->customers())
        out << c.label();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    startLikeTheConsole();
    TimedApplication app(argc, argv);
    const int size = argc > 1 ? std::max(0, std::atoi(argv[1])) : 50000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;

    DemoServiceProcess service;
    if (!service.start({u"--customers"_s, QString::number(size)})) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    DemoConsole console(service.accountServer(), 1440, 900);
    if (!console.ready())
        return 1;
    console.go(u"customers.list"_s);
    CustomerRosterView *roster = nullptr;
    const bool ok = spinUntil([&] {
        if (!roster)
            roster = console.home()->findChild<CustomerRosterView *>();
        return roster && roster->isVisible() && roster->controller()->items() && !roster->controller()->loading();
    }, 60000);
    if (!ok || !roster->showsTable()) {
        std::fprintf(stderr, "the roster did not load as a table\n");
        return 1;
    }
    spinUntil([] { return false; }, 300);
    CustomerRosterController *ctl = roster->controller();
    QLineEdit *edit = roster->search()->lineEdit();
    PaintCounter painted;
    roster->table()->view()->viewport()->installEventFilter(&painted);
    std::printf("%lld customers, %d on the page, window %dx%d\n", qlonglong(ctl->total()),
                roster->model()->rowCount(), console.home()->width(), console.home()->height());

    const QStringList surnames{u"陳"_s, u"林"_s, u"黃"_s, u"張"_s, u"李"_s, u"王"_s, u"吳"_s, u"劉"_s};
    const QStringList all = labelsOf(roster->model());
    QStringList narrowed;
    std::vector<double> stalls;
    StallWatch watch;
    for (int run = 0; run < runs; ++run) {
        const bool typing = run % 2 == 0;
        const int loads = ctl->loadNumber();
        watch.start();
        app.longest = {};
        if (typing)
            typeKey(edit, Qt::Key_unknown, surnames.at((run / 2) % surnames.size()));
        else
            typeKey(edit, Qt::Key_Backspace, QString());
        // The debounce, the request, the reply taken, then the rows painted.
        const bool done = spinUntil([&] { return ctl->loadNumber() > loads && !ctl->loading(); }, 30000);
        const int before = painted.paints;
        spinUntil([&] { return painted.paints > before; }, 2000);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        stalls.push_back(watch.stop());
        if (!done) {
            std::fprintf(stderr, "the search did not come back\n");
            return 1;
        }
        if (typing && narrowed.isEmpty())
            narrowed = labelsOf(roster->model());
        std::printf("run %d: %s, %d rows, longest UI hold-up %.1f ms (longest event %.1f ms: %s)\n", run + 1,
                    typing ? qPrintable(u"typed "_s + surnames.at((run / 2) % surnames.size())) : "Backspace", roster->model()->rowCount(), stalls.back(),
                    app.longest.ms, qPrintable(app.longest.what));
        spinUntil([] { return false; }, 100);
    }
    const ListFloor floor = plainListFloor(all, narrowed, QSize(1000, 700), 9);
    std::printf("roster of %d customers: keystroke to painted rows, longest UI hold-up %.1f ms median, %.1f ms worst "
                "of %d; a plain QListView of the same rows replaced: %.1f ms\n",
                size, medianOf(stalls), *std::max_element(stalls.begin(), stalls.end()), runs, floor.replaced);
    return 0;
}
