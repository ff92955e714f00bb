// Times the inbox's conversation list at the size of a busy shop: a list model of N conversations
// (10,000 unless given) takes a delta of 200 (150 changed and moved to the top, 50 new), with a
// list view attached as the inbox shows it, and a search text is tested against all N. Each case
// runs on fresh data; the median of the runs is printed with the signals the merge sent (row
// moves, inserts and changes; never a reset).
//
//   bench_ui_inbox_list [ROWS] [RUNS]
#include "bench_timing.h"
#include "models/inbox/inbox_list_model.h"

#include <QApplication>
#include <QListView>
#include <QRandomGenerator>
#include <QTimeZone>
#include <cstdio>
#include <memory>

using namespace tovalia;

namespace {

const QDateTime kBase(QDate(2025, 3, 10), QTime(0, 0), QTimeZone::utc());

Conversation make(qint64 id, qint64 secs)
{
    Conversation c;
    c.id = id;
    c.lineUserId = QStringLiteral("U%1").arg(id);
    c.displayName = QStringLiteral("顧客 %1 號").arg(id);
    c.lastMessage = QStringLiteral("您好，我想預約下週三下午的剪髮 %1").arg(id % 97);
    c.lastMessageAt = kBase.addSecs(secs);
    c.status = id % 5 == 0 ? QStringLiteral("pending") : QStringLiteral("open");
    c.tags = {QStringLiteral("VIP")};
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    QList<Conversation> list;
    list.reserve(rows);
    for (int i = 1; i <= rows; ++i)
        list.append(make(i, qint64(i) * 60));

    // 150 existing conversations from all over the list get newer messages, and 50 new ones arrive.
    QRandomGenerator rng(7);
    QList<Conversation> delta;
    for (int i = 0; i < 150; ++i)
        delta.append(make(1 + rng.bounded(rows), qint64(rows) * 60 + 1000 + i));
    for (int i = 0; i < 50; ++i)
        delta.append(make(rows + 1 + i, qint64(rows) * 60 + 2000 + i));

    for (const bool withView : {false, true}) {
        int moves = 0, inserts = 0, changes = 0, resets = 0;
        std::unique_ptr<ConversationListModel> model;
        std::unique_ptr<QListView> view;
        const double ms = bench::medianMs(
            runs,
            [&] {
                view.reset();
                model = std::make_unique<ConversationListModel>();
                model->setConversations(list);
                if (withView) {
                    view = std::make_unique<QListView>();
                    view->setUniformItemSizes(true);
                    view->setModel(model.get());
                    view->resize(360, 800);
                    view->show();
                    // The open conversation stays selected while the rows move.
                    view->setCurrentIndex(model->index(rows / 2));
                    QCoreApplication::processEvents();
                }
                moves = inserts = changes = resets = 0;
                QObject::connect(model.get(), &QAbstractItemModel::rowsMoved, [&] { ++moves; });
                QObject::connect(model.get(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
                QObject::connect(model.get(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
                QObject::connect(model.get(), &QAbstractItemModel::modelReset, [&] { ++resets; });
            },
            [&] { model->merge(delta, [](const Conversation &, bool) { return true; }); });
        std::printf("merge of 200 changes into %d rows%s: %.3f ms median of %d (%d row moves, %d inserts, "
                    "%d changed rows, %d resets)\n",
                    rows, withView ? " with a view" : "", ms, runs, moves, inserts, changes, resets);
        if (withView) {
            // What the view does with the change afterwards: its layout and the paint of what shows.
            const double after = bench::medianMs(
                runs,
                [&] {
                    model = std::make_unique<ConversationListModel>();
                    model->setConversations(list);
                    view->setModel(model.get());
                    view->setCurrentIndex(model->index(rows / 2));
                    QCoreApplication::processEvents();
                    model->merge(delta, [](const Conversation &, bool) { return true; });
                },
                [&] { QCoreApplication::processEvents(); });
            std::printf("  the view's layout and paint after it: %.3f ms median of %d\n", after, runs);
        }
    }

    const double search = bench::medianMs(runs, {}, [&] {
        int n = 0;
        for (const Conversation &c : std::as_const(list))
            n += inboxMatches(c, InboxFilter::all, QStringLiteral("剪髮 4"), std::nullopt) ? 1 : 0;
        if (n < 0)
            std::puts("");
    });
    std::printf("search filter over %d rows: %.3f ms median of %d\n", rows, search, runs);
    return 0;
}
