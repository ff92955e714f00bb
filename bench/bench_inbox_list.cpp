// Times the inbox's conversation list at the size of a busy shop: a list model of 10,000
// conversations takes a delta of 200 (150 changed and moved to the top, 50 new), and a search text
// is tested against all 10,000. Each case runs a few times on fresh data; the best time is printed
// with the signals the merge sent (row moves, inserts and changes; never a reset).
//
//   bench_inbox_list
#include "models/inbox/inbox_list_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimeZone>
#include <QRandomGenerator>
#include <cstdio>

using namespace tovalia;

namespace {

const QDateTime kBase(QDate(2025, 3, 10), QTime(0, 0), Qt::UTC);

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
    QCoreApplication app(argc, argv);
    constexpr int kRows = 10000;
    QList<Conversation> list;
    list.reserve(kRows);
    for (int i = 1; i <= kRows; ++i)
        list.append(make(i, i * 60));

    // 150 existing conversations from all over the list get newer messages, and 50 new ones arrive.
    QRandomGenerator rng(7);
    QList<Conversation> delta;
    for (int i = 0; i < 150; ++i)
        delta.append(make(1 + rng.bounded(kRows - 1), kRows * 60 + 1000 + i));
    for (int i = 0; i < 50; ++i)
        delta.append(make(kRows + 1 + i, kRows * 60 + 2000 + i));

    double best = 1e300;
    int moves = 0, inserts = 0, changes = 0, resets = 0;
    for (int run = 0; run < 7; ++run) {
        ConversationListModel model;
        model.setConversations(list);
        int m = 0, ins = 0, ch = 0, rs = 0;
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model, [&m] { ++m; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model, [&ins] { ++ins; });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [&ch] { ++ch; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [&rs] { ++rs; });
        QElapsedTimer timer;
        timer.start();
        model.merge(delta, [](const Conversation &, bool) { return true; });
        best = std::min(best, timer.nsecsElapsed() / 1e6);
        moves = m;
        inserts = ins;
        changes = ch;
        resets = rs;
    }
    std::printf("merge of 200 changes into %d rows: %.3f ms (%d row moves, %d inserts, %d changed rows, %d resets)\n",
                kRows, best, moves, inserts, changes, resets);

    double bestSearch = 1e300;
    int hits = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        int n = 0;
        for (const Conversation &c : std::as_const(list))
            n += inboxMatches(c, InboxFilter::all, QStringLiteral("剪髮 4"), std::nullopt) ? 1 : 0;
        bestSearch = std::min(bestSearch, timer.nsecsElapsed() / 1e6);
        hits = n;
    }
    std::printf("search filter over %d rows: %.3f ms (%d matches)\n", kRows, bestSearch, hits);
    return 0;
}
