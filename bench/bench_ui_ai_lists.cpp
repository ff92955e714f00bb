// The AI page's two long lists at a busy shop's size: the demo service holds N knowledge documents
// (500 unless given) and about N open unanswered questions; the console shows them on the AI page
// and times what a user's step costs the UI thread, up to the frame painted:
// - a document's on/off switch: the switch shown flipped (the store's change before the reply,
//   which a failed reply undoes the same way), and the whole round through the demo service until
//   the reply has been taken, the snack shown and the list settled;
// - a question picked in the list beside its detail (the selection moves, the detail changes).
// Medians of RUNS of each are printed.
//
//   bench_ui_ai_lists [COUNT] [RUNS]
#include "bench_demo_console.h"
#include "bench_timing.h"
#include "models/ai/ai_stores.h"
#include "pages/ai/knowledge_page.h"
#include "widgets/ai/ai_kb_tab.h"
#include "widgets/ai/ai_misses_tab.h"

#include <QApplication>
#include <cstdio>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

namespace {

// What follows a step on the UI thread: the layouts, the frame, the widgets deleted later.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

int main(int argc, char **argv)
{
    startLikeTheConsole();
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 500;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;

    // Seven in ten of the questions the demo adds are open.
    DemoServiceProcess service;
    if (!service.start({u"--kb-documents"_s, QString::number(count), u"--misses"_s, QString::number(count * 10 / 7)})) {
        std::fprintf(stderr, "the demo service did not start\n");
        return 1;
    }
    DemoConsole console(service.accountServer(), 1600, 1000);
    if (!console.ready())
        return 1;

    console.go(u"ai.kb"_s);
    KnowledgePage *page = nullptr;
    AiKbTab *kb = nullptr;
    spinUntil([&] {
        page = console.home()->findChild<KnowledgePage *>();
        kb = console.home()->findChild<AiKbTab *>();
        return kb && kb->body() == AiKbTab::Body::list && !kb->isBusy();
    }, 30000);
    if (!kb || kb->body() != AiKbTab::Body::list) {
        std::fprintf(stderr, "the knowledge base did not load\n");
        return 1;
    }
    settle();
    const QList<qint64> shown = kb->shownIds();
    const qint64 id = shown.value(shown.size() / 2);
    const auto docOf = [&] {
        if (KbStore *store = page->kbStore())
            for (const KbDoc &d : store->docs())
                if (d.id == id)
                    return d;
        return KbDoc{};
    };
    // What the switch shows before the reply (and a failed reply puts back): the store's copy of
    // the document changes its status.
    KbStore *store = page->kbStore();
    const double shownFlip = medianMs(runs, {}, [&] {
        const KbDoc doc = docOf();
        store->upsert(doc.copyWith(doc.active() ? u"disabled"_s : u"active"_s));
        settle();
    });
    // The rounds above left their replies to come: they land before the next measure.
    spinUntil([&] { return !kb->isToggling(id); }, 10000);
    settle();
    const double round = medianMs(runs, {}, [&] {
        const KbDoc doc = docOf();
        kb->toggle(doc, !doc.active());
        spinUntil([&] { return !kb->isToggling(id); }, 10000);
        settle();
    });
    std::printf("%d knowledge documents (%lld shown): switch shown flipped %.2f ms, whole round with the reply "
                "%.2f ms (medians of %d)\n",
                count, static_cast<long long>(shown.size()), shownFlip, round, runs);

    console.go(u"ai.misses"_s);
    AiMissesTab *misses = nullptr;
    AiMissesStore *missStore = nullptr;
    spinUntil([&] {
        misses = console.home()->findChild<AiMissesTab *>();
        missStore = page->missesStore();
        return misses && missStore && missStore->list(u"open"_s) && misses->isWide();
    }, 30000);
    if (!misses || !missStore || !missStore->list(u"open"_s)) {
        std::fprintf(stderr, "the unanswered questions did not load\n");
        return 1;
    }
    settle();
    const QList<AiMiss> open = *missStore->list(u"open"_s);
    int next = int(open.size()) / 2;
    const double pick = medianMs(runs, [&] { next = next == int(open.size()) / 2 ? next + 1 : int(open.size()) / 2; },
                                 [&] {
                                     misses->pick(open[next]);
                                     settle();
                                 });
    std::printf("%lld open questions: a question picked %.2f ms (median of %d)\n", static_cast<long long>(open.size()),
                pick, runs);
    return 0;
}
