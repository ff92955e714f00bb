// A long thread as a regular customer's conversation grows it: the demo service holds one thread
// of N messages (2,000 unless given); the console opens it, loads it back to its first message,
// then times what each poll and each scroll frame costs the UI thread: a layout of every entry
// (what the list does when the thread changes), a scroll of 40 px with its frame painted, and a
// paint of the whole view.
// Medians of RUNS of each are printed.
//
//   bench_ui_inbox_thread [MESSAGES] [RUNS]
#include "bench_demo_console.h"
#include "bench_timing.h"
#include "pages/inbox/inbox_thread_entries.h"
#include "pages/inbox/inbox_thread_pane.h"
#include "pages/inbox/inbox_view.h"
#include "models/inbox/inbox_list_state.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <cstdio>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kLongThreadId = 99999; // the demo's long thread
}

int main(int argc, char **argv)
{
    startLikeTheConsole();
    QApplication app(argc, argv);
    const int size = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;

    DemoServiceProcess service;
    if (!service.start({u"--thread-messages"_s, QString::number(size)})) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    DemoConsole console(service.accountServer());
    if (!console.ready())
        return 1;
    console.go(u"inbox.all"_s);
    InboxView *inbox = nullptr;
    spinUntil([&] {
        inbox = console.home()->findChild<InboxView *>();
        return inbox && inbox->state()->loaded();
    }, 30000);
    const int row = inbox ? inbox->state()->model()->rowOf(kLongThreadId) : -1;
    if (row < 0) {
        std::fprintf(stderr, "the long thread is not in the inbox\n");
        return 1;
    }
    inbox->state()->select(inbox->state()->model()->at(row));

    // Back to the first message: each scroll to the top loads an older page.
    ThreadPane *pane = nullptr;
    const bool all = spinUntil([&] {
        pane = inbox->threadPane();
        if (!pane || pane->listState() != ThreadPane::ListState::list)
            return false;
        const ThreadEntriesModel *m = pane->model();
        const int rows = m->rowCount();
        if (rows > 0 && m->entry(rows - 1).kind == ThreadEntry::Kind::top && !m->entry(rows - 1).topBusy)
            return true; // the thread's start is shown

        pane->list()->verticalScrollBar()->setValue(0);
        return false;
    }, 120000);
    if (!all) {
        std::fprintf(stderr, "the thread did not load back to its start\n");
        return 1;
    }
    spinUntil([] { return false; }, 300);
    QListView *list = pane->list();
    const int entries = list->model()->rowCount();

    const double layout = medianMs(runs, {}, [&] { list->doItemsLayout(); });
    QScrollBar *bar = list->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    list->viewport()->repaint();
    int step = 40;
    const double scroll = medianMs(runs, [&] {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
    }, [&] {
        bar->setValue(bar->value() + step);
        QCoreApplication::processEvents(); // the frame: what the scroll left to paint
    });
    const double repaint = medianMs(runs, {}, [&] { list->viewport()->repaint(); });
    std::printf("thread of %d messages (%d entries): layout of every entry %.2f ms, scroll frame %.2f ms, "
                "whole view painted %.2f ms (medians of %d)\n", size, entries, layout, scroll, repaint, runs);
    return 0;
}
