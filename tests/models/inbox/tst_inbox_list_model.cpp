/*
 * Checks the inbox list: its sort order, the merging of changed conversations into the rows, and
 * the helpers for filter queries, local matching, relative times and previews. Most model tests
 * fill a ConversationListModel, change it through merge() or pictureArrived(), and compare the
 * resulting ids and signals. Merging is checked twice, by named cases with fixed results and by
 * random lists against referenceMerge(), a slow but plain form of the same rules. The time tests
 * depend on initTestCase() having set the time zone for the whole process.
 */
#include "models/inbox/inbox_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest>
#include <ctime>

using namespace tovalia;

namespace {

// Minutes after 2025-03-10 00:00 UTC, or no time for a negative value.
Conversation conv(qint64 id, int minutes, QString status = QStringLiteral("open"), qint64 unread = 0)
{
    // The version is left at its default, so a copy given a higher one through versioned() counts
    // as newer than a plain one. Times are whole minutes in UTC, which keeps the sort order
    // independent of the zone set in initTestCase().
    Conversation c;
    c.id = id;
    c.displayName = QStringLiteral("客%1").arg(id);
    if (minutes >= 0)
        c.lastMessageAt = QDateTime(QDate(2025, 3, 10), QTime(0, 0), Qt::UTC).addSecs(minutes * 60LL);
    c.status = std::move(status);
    c.unread = unread;
    return c;
}

Conversation versioned(Conversation c, qint64 version)
{
    // Works on its own copy, so it can wrap a conv() call inside an initializer list.
    c.version = version;
    return c;
}

QList<qint64> ids(const QList<Conversation> &list)
{
    // Keeps the row order, so one comparison covers both membership and sorting.
    QList<qint64> out;
    for (const Conversation &c : list)
        out.append(c.id);
    return out;
}

// What a merge must give: the rules applied one by one to a plain list, then a sort.
QList<Conversation> referenceMerge(QList<Conversation> list, const QList<Conversation> &changed,
                                   const ConversationListModel::Keep &keep)
{
    // The newest version seen for each id. It is kept apart from the list because it must outlast
    // the row: once a version 2 copy has removed a conversation, a later version 1 copy is still
    // recognised as old.
    QHash<qint64, qint64> newest;
    for (const Conversation &c : std::as_const(list))
        newest.insert(c.id, c.version);
    for (const Conversation &c : changed) {
        // An unknown id falls back to the copy's own version and so passes. Equal versions pass
        // too, which is why the last of two copies of the same version wins.
        if (c.version < newest.value(c.id, c.version))
            continue;
        // Recorded before keep() is asked, so that a copy the filter turns away still blocks older
        // ones after it.
        newest.insert(c.id, c.version);
        const auto it = std::find_if(list.begin(), list.end(), [&](const Conversation &x) { return x.id == c.id; });
        const bool inList = it != list.end();
        // Four outcomes: a kept row is replaced, a kept newcomer is added, a refused row is
        // removed, and a refused newcomer changes nothing.
        if (keep(c, inList)) {
            if (inList)
                *it = c;
            else
                list.append(c);
        } else if (inList) {
            list.erase(it);
        }
    }
    sortConversations(list);
    return list;
}

} // namespace

class TestInboxListModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs before the other tests, so every local time they build is in New York's zone.
        // tzset() makes the C library take up the changed variable.
        qputenv("TZ", "America/New_York");
        tzset();
    }

    void order()
    {
        // The latest message comes first, so 1 leads with minute 660. 3 and 7 share minute 600 and
        // the higher id goes first; 9 has no time and comes last.
        QList<Conversation> list{conv(3, 600), conv(9, -1), conv(7, 600), conv(1, 660)};
        sortConversations(list);
        QCOMPARE(ids(list), (QList<qint64>{1, 7, 3, 9}));
        ConversationListModel model;
        // Watches the model's signals from here on and reports an inconsistent insert, move,
        // removal or reset as a test failure. It has to exist before the model is filled.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setConversations({conv(3, 600), conv(9, -1), conv(7, 600), conv(1, 660)});
        QCOMPARE(ids(model.conversations()), (QList<qint64>{1, 7, 3, 9}));
        QCOMPARE(model.rowOf(3), 2);
        QCOMPARE(model.rowOf(42), -1);
    }

    // A full load read away from the UI thread comes in order with its keys and tags; the model
    // takes it as it is, and later merges place rows by those keys.
    void sortedReadIsTakenAsItIs()
    {
        // The items are out of order, 9 has no time, and 7 appears twice, the second time with an
        // older message. Each of these has to survive the read and be settled by the sort or by
        // the model.
        Json reply = Json::parse(R"({"ok": true, "cursor": 77, "items": [
            {"id": 3, "last_message_at": 1741600800, "tags": ["VIP"]},
            {"id": 9},
            {"id": 7, "last_message_at": 1741600800, "tags": ["VIP", "新客"]},
            {"id": 1, "last_message_at": 1741604400},
            {"id": 7, "last_message_at": 1741500000}]})");
        SortedConversationList read = readSortedConversationList(reply);
        QCOMPARE(ids(read.reply.items), (QList<qint64>{1, 7, 3, 7, 9}));
        // One key per item, the repeated 7 and the one without a time included, so keys and items
        // stay parallel. A key is the time in milliseconds, hence the factor of 1000 in the next
        // check.
        QCOMPARE(read.keys.size(), size_t(5));
        QCOMPARE(read.keys.front(), qint64(1741604400) * 1000);
        QCOMPARE(read.tags, (QSet<QString>{QStringLiteral("VIP"), QStringLiteral("新客")}));
        QCOMPARE(read.reply.cursor, std::optional<qint64>(77));

        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setConversations(std::move(read));
        QCOMPARE(ids(model.conversations()), (QList<qint64>{1, 7, 3, 9})); // one row per id, the first kept
        Conversation moved = model.conversations().at(2);
        // Row 2 is conversation 3. Its new time lies between those of 7 (1741600800) and 1
        // (1741604400), so it must move up exactly one place. Keys that did not match the rows
        // would put it elsewhere.
        moved.lastMessageAt = QDateTime::fromSecsSinceEpoch(1741602000);
        moved.version = 2;
        model.merge({moved}, [](const Conversation &, bool) { return true; });
        QCOMPARE(ids(model.conversations()), (QList<qint64>{1, 3, 7, 9}));
    }

    void merge_data()
    {
        QTest::addColumn<QList<Conversation>>("start");
        QTest::addColumn<QList<Conversation>>("changed");
        QTest::addColumn<bool>("openOnly");      // keep: status "open" only (else everything)
        QTest::addColumn<QList<qint64>>("expected");

        // The times lie ten minutes apart, so a changed time such as 35 or 15 falls clearly
        // between two rows and each expected order can be read off the minutes.
        const QList<Conversation> base{conv(1, 50), conv(2, 40), conv(3, 30), conv(4, 20), conv(5, 10)};
        QTest::newRow("moves to the top") << base << QList<Conversation>{conv(4, 60)} << false
                                          << QList<qint64>{4, 1, 2, 3, 5};
        QTest::newRow("moves down") << base << QList<Conversation>{conv(1, 15)} << false
                                    << QList<qint64>{2, 3, 4, 1, 5};
        QTest::newRow("new joins at its place") << base << QList<Conversation>{conv(9, 35)} << false
                                                << QList<qint64>{1, 2, 9, 3, 4, 5};
        QTest::newRow("leaves under the filter") << base << QList<Conversation>{conv(2, 45, QStringLiteral("closed"))}
                                                 << true << QList<qint64>{1, 3, 4, 5};
        QTest::newRow("new one outside the filter stays out")
            << base << QList<Conversation>{conv(9, 99, QStringLiteral("pending"))} << true
            << QList<qint64>{1, 2, 3, 4, 5};
        QTest::newRow("same id twice: the last wins") << base << QList<Conversation>{conv(3, 70), conv(3, 5)} << false
                                                      << QList<qint64>{1, 2, 4, 5, 3};
        // The copy with version 3 goes in first and puts 3 at minute 70. The version 2 copy that
        // follows is skipped, so 3 stays on top instead of dropping to minute 5.
        QTest::newRow("same id twice, the older version last: the newer stays")
            << base << QList<Conversation>{versioned(conv(3, 70), 3), versioned(conv(3, 5), 2)} << false
            << QList<qint64>{3, 1, 2, 4, 5};
        // The row has version 5 and both copies have 4. If they were applied, the closed one would
        // remove the row under the filter and the other would bring it to the top at minute 60.
        QTest::newRow("older than the row: neither replaced nor removed")
            << QList<Conversation>{conv(1, 50), versioned(conv(2, 40), 5), conv(3, 30)}
            << QList<Conversation>{versioned(conv(2, 45, QStringLiteral("closed")), 4),
                                   versioned(conv(2, 60), 4)}
            << true << QList<qint64>{1, 2, 3};
        // The closed copy has version 2 and takes 4 out. The plain copy after it is open and would
        // pass the filter, but its default version is lower, so the row stays away.
        QTest::newRow("left the list, an older copy does not bring it back")
            << base << QList<Conversation>{versioned(conv(4, 25, QStringLiteral("closed")), 2), conv(4, 26)} << true
            << QList<qint64>{1, 2, 3, 5};
        // Afterwards the minutes are 5 at 55, 8 at 45, 2 at 40, 3 at 30, 1 at 25 and 4 at 20.
        // Conversation 2 is sent unchanged and must still hold its place while others move around
        // it.
        QTest::newRow("up, down and new together")
            << base << QList<Conversation>{conv(5, 55), conv(1, 25), conv(8, 45), conv(2, 40)} << false
            << QList<qint64>{5, 8, 2, 3, 1, 4};
        QTest::newRow("into an empty list") << QList<Conversation>{} << QList<Conversation>{conv(2, 1), conv(1, 2)}
                                            << false << QList<qint64>{1, 2};
    }

    void merge()
    {
        QFETCH(QList<Conversation>, start);
        QFETCH(QList<Conversation>, changed);
        QFETCH(bool, openOnly);
        QFETCH(QList<qint64>, expected);
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setConversations(start);
        // Created after the first fill, so it sees the merge alone. A merge must get by with row
        // changes, because a reset would cost a view its selection and scroll position.
        QSignalSpy reset(&model, &QAbstractItemModel::modelAboutToBeReset);
        model.merge(changed, [openOnly](const Conversation &c, bool) { return !openOnly || c.status == u"open"; });
        QCOMPARE(ids(model.conversations()), expected);
        QVERIFY(reset.isEmpty());
        // rowOf() has to agree with the real position for each row, not just for those that moved,
        // since one move shifts the rows in between.
        for (int row = 0; row < model.size(); ++row)
            QCOMPARE(model.rowOf(model.at(row).id), row);
    }

    // Random lists and deltas against the plain rules; a row that keeps its place keeps its
    // persistent index (a view keeps its selection and scroll).
    void mergeMatchesTheRules()
    {
        // The seed is fixed, so a failing round can be run again with the same lists.
        QRandomGenerator rng(26);
        for (int round = 0; round < 200; ++round) {
            QList<Conversation> start;
            // From 0 to 29 rows, so empty lists occur too. Minutes run from -5 to 39, where a
            // negative one means no time, and the narrow range produces ties that the id has to
            // settle.
            const int n = int(rng.bounded(30));
            for (int i = 0; i < n; ++i)
                start.append(versioned(conv(i + 1, int(rng.bounded(-5, 40)),
                                            rng.bounded(3) ? QStringLiteral("open") : QStringLiteral("closed")),
                                       rng.bounded(1, 4)));
            QList<Conversation> changed;
            // Up to seven changes with ids from 1 to n + 5, so some concern rows and others are
            // new. The upper bound n + 6 is exclusive and leaves a valid range even when n is 0.
            const int k = int(rng.bounded(8));
            for (int i = 0; i < k; ++i)
                changed.append(versioned(conv(rng.bounded(1, n + 6), int(rng.bounded(-5, 60)),
                                              rng.bounded(3) ? QStringLiteral("open") : QStringLiteral("closed")),
                                         rng.bounded(1, 4)));
            // Treats rows and newcomers differently, so a merge that passed the wrong inList would
            // show up. A closed conversation 4 stays if it is already a row but may not join,
            // while a closed 5 has to leave.
            const ConversationListModel::Keep keep = [](const Conversation &c, bool inList) {
                return inList ? c.status != u"closed" || c.id % 2 == 0 : c.status == u"open";
            };
            ConversationListModel model;
            QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
            model.setConversations(start);
            // Taken for each row before the merge. Qt updates these indexes on proper moves,
            // inserts and removals, which makes them a record of how the rows were changed.
            QList<QPersistentModelIndex> persistent;
            for (int row = 0; row < model.size(); ++row)
                persistent.append(QPersistentModelIndex(model.index(row)));
            QList<qint64> persistentIds;
            for (const auto &p : persistent)
                persistentIds.append(p.data(ConversationListModel::IdRole).toLongLong());

            model.merge(changed, keep);
            QList<Conversation> sortedStart = start;
            sortConversations(sortedStart);
            QCOMPARE(ids(model.conversations()), ids(referenceMerge(sortedStart, changed, keep)));
            // A valid index must still show its old id, and an invalid one is allowed only if that
            // id has left the list. Moving a row by removing and inserting it again would
            // therefore fail here.
            for (qsizetype i = 0; i < persistent.size(); ++i) {
                if (persistent[i].isValid())
                    QCOMPARE(persistent[i].data(ConversationListModel::IdRole).toLongLong(), persistentIds[i]);
                else
                    QCOMPARE(model.rowOf(persistentIds[i]), -1);
            }
        }
    }

    void changedRowsAreReported()
    {
        ConversationListModel model;
        model.setConversations({conv(1, 50), conv(2, 40)});
        QSignalSpy changedSpy(&model, &QAbstractItemModel::dataChanged);
        // The time is the same as before, so the row keeps its place and the new text is the one
        // difference. A single dataChanged for row 1 is expected, with row 0 left alone.
        Conversation read = conv(2, 40);
        read.unread = 0;
        read.lastMessage = QStringLiteral("新訊息");
        model.merge({read}, [](const Conversation &, bool) { return true; });
        QCOMPARE(changedSpy.size(), 1);
        QCOMPARE(changedSpy.first().at(0).toModelIndex().row(), 1);
        QCOMPARE(model.at(1).lastMessage, QStringLiteral("新訊息"));
    }

    void pictureRoleAndRepaint()
    {
        const QString a = QStringLiteral("https://pictures.example.com/a.png");
        const QString b = QStringLiteral("https://pictures.example.com/b.png");
        QList<Conversation> list{conv(1, 50), conv(2, 40), conv(3, 30), conv(4, 20)};
        list[0].pictureUrl = a;
        list[1].pictureUrl = a;
        list[2].pictureUrl = b;
        list[3].pictureUrl = a;
        ConversationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setConversations(list);
        QCOMPARE(model.index(2).data(ConversationListModel::PictureUrlRole).toString(), b);

        QSignalSpy changedSpy(&model, &QAbstractItemModel::dataChanged);
        model.pictureArrived(a);
        // Rows 0–1 as one run, then row 3; row 2 shows another picture.
        QCOMPARE(changedSpy.size(), 2);
        QCOMPARE(changedSpy.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(changedSpy.at(0).at(1).toModelIndex().row(), 1);
        QCOMPARE(changedSpy.at(1).at(0).toModelIndex().row(), 3);
        QCOMPARE(changedSpy.at(1).at(1).toModelIndex().row(), 3);
        // The signal names the picture role alone, so a view can tell that texts and order are
        // unchanged.
        QCOMPARE(changedSpy.at(0).at(2).value<QList<int>>(), QList<int>{ConversationListModel::PictureUrlRole});

        changedSpy.clear();
        // A picture that no row shows must not cause a repaint, and neither must an empty address.
        model.pictureArrived(QStringLiteral("https://pictures.example.com/none.png"));
        model.pictureArrived(QString());
        QCOMPARE(changedSpy.size(), 0);
    }

    void filterQuery_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("tag"); // "-" for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("all") << int(InboxFilter::all) << QString() << "-" << "status=all";
        // Unread is not a status, so it is sent as "status=all" with "unread=1". In the values a
        // space becomes "+", a real "+" becomes "%2B", and Chinese characters become their UTF-8
        // bytes. The full string is compared, so the order of the parameters is fixed too.
        QTest::newRow("unread, search and tag") << int(InboxFilter::unread) << QStringLiteral("王 小") << "C++"
                                                << "status=all&unread=1&q=%E7%8E%8B+%E5%B0%8F&tag=C%2B%2B";
        QTest::newRow("pending") << int(InboxFilter::pending) << QString() << "-" << "status=pending";
        QTest::newRow("open") << int(InboxFilter::open) << QString() << "-" << "status=open";
        QTest::newRow("closed") << int(InboxFilter::closed) << QString() << "-" << "status=closed";
    }

    void filterQuery()
    {
        QFETCH(int, filter);
        QFETCH(QString, query);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        // Here "-" means no tag. The matches() test below uses an empty string for that instead.
        const std::optional<QString> t = tag == u"-" ? std::nullopt : std::optional<QString>(tag);
        QCOMPARE(QString::fromLatin1(formEncode(inboxFilterQuery(InboxFilter(filter), query, t))), expected);
    }

    void matches_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("expected");
        // The conversation: 王小明, pending, unread 2, tags VIP, last message "Hello World".
        QTest::newRow("all") << int(InboxFilter::all) << QString() << QString() << true;
        QTest::newRow("pending") << int(InboxFilter::pending) << QString() << QString() << true;
        QTest::newRow("open") << int(InboxFilter::open) << QString() << QString() << false;
        QTest::newRow("closed") << int(InboxFilter::closed) << QString() << QString() << false;
        QTest::newRow("unread") << int(InboxFilter::unread) << QString() << QString() << true;
        QTest::newRow("tag exact") << int(InboxFilter::all) << QString() << "VIP" << true;
        // Tags must match exactly, while the search text ignores case, as "hello w" finding "Hello
        // World" shows. That search also runs across the space between two words.
        QTest::newRow("tag other case") << int(InboxFilter::all) << QString() << "vip" << false;
        QTest::newRow("name") << int(InboxFilter::all) << "小明" << QString() << true;
        QTest::newRow("message, any case") << int(InboxFilter::all) << "hello w" << QString() << true;
        QTest::newRow("neither") << int(InboxFilter::all) << "訂位" << QString() << false;
    }

    void matches()
    {
        QFETCH(int, filter);
        QFETCH(QString, query);
        QFETCH(QString, tag);
        QFETCH(bool, expected);
        // Each row is tried against this one conversation. Status, tag and search text are
        // separate conditions, and the text may be found in either the name or the last message.
        Conversation c = conv(1, 1, QStringLiteral("pending"), 2);
        c.displayName = QStringLiteral("王小明");
        c.tags = {QStringLiteral("VIP")};
        c.lastMessage = QStringLiteral("Hello World");
        const std::optional<QString> t = tag.isEmpty() ? std::nullopt : std::optional<QString>(tag);
        QCOMPARE(inboxMatches(c, InboxFilter(filter), query, t), expected);
    }

    void relativeTimes_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        const QDate day(2025, 3, 10);
        QTest::newRow("30 s") << QDateTime(day, QTime(8, 59, 30)) << "剛剛";
        // Minutes are rounded down: 90 s gives 1. Under a minute there is a fixed word, and times
        // further off on the same day, 8 hours back or still to come, are shown as clock times.
        QTest::newRow("90 s") << QDateTime(day, QTime(8, 58, 30)) << "1 分鐘前";
        QTest::newRow("45 min") << QDateTime(day, QTime(8, 15)) << "45 分鐘前";
        QTest::newRow("earlier today") << QDateTime(day, QTime(1, 0)) << "01:00";
        QTest::newRow("later today") << QDateTime(day, QTime(18, 5)) << "18:05";
        // New York set its clocks forward on 9 March 2025, so that day had 23 hours. Dividing the
        // span between the two midnights by 24 hours would give 0 days and miss "yesterday";
        // calendar dates give 1.
        QTest::newRow("yesterday across the clock change") << QDateTime(QDate(2025, 3, 9), QTime(22, 0)) << "昨天";
        QTest::newRow("same year") << QDateTime(QDate(2025, 1, 2), QTime(12, 0)) << "1/2";
        // The turn of the year decides here, not the distance: a date about ten weeks back gets
        // its year because it falls in 2024.
        QTest::newRow("earlier year") << QDateTime(QDate(2024, 12, 31), QTime(23, 0)) << "2024/12/31";
    }

    void relativeTimes()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2025, 3, 10), QTime(9, 0));
        // Proves that the zone from initTestCase() is in force. In another zone the clock-change
        // row could pass without testing anything.
        QCOMPARE(now.offsetFromUtc(), -4 * 3600); // the zone in force is New York's daylight time
        QCOMPARE(relativeTime(time, now), expected);
        QCOMPARE(relativeTime(std::nullopt, now), QString());
    }

    void preview()
    {
        QCOMPARE(conversationPreview(QStringLiteral("a\nb")), QStringLiteral("a b"));
        // A "\r\n" pair gives one space, not two, and a lone "\r" counts as a line break as well,
        // so the preview stays on one line.
        QCOMPARE(conversationPreview(QStringLiteral("a\r\nb\rc")), QStringLiteral("a b c"));
        QCOMPARE(conversationPreview(QString()), QStringLiteral("（尚無訊息）"));
    }
};

QTEST_GUILESS_MAIN(TestInboxListModel)
#include "tst_inbox_list_model.moc"
