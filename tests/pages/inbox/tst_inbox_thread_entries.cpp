/*
 * Tests how a list of inbox messages becomes a thread of day lines and grouped messages, and how a
 * list model moves from one such thread to the next. Small helpers build messages at fixed times
 * in March 2025 and reduce the results to short strings, so a whole thread compares as one string
 * list. The grouping tests check buildThreadEntries alone, oldest entry first. The model tests
 * pass its output to setEntries, read the rows back newest first, and count the signals sent on
 * the way.
 */
#include "pages/inbox/inbox_thread_entries.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <ctime>

using namespace tovalia;

namespace {

QDateTime at(int day, int h, int m, int s = 0) { return QDateTime(QDate(2025, 3, day), QTime(h, m, s)); }

// Goes through fromJson, so the time travels as whole epoch seconds and comes back as a date and
// time in the local zone. The text is made from the id, so two messages with different ids never
// have equal text.
Message msg(qint64 id, const char *direction, const QDateTime &time, const char *sender = "")
{
    return Message::fromJson({{"id", id}, {"direction", direction}, {"sender", sender},
                              {"text", "t" + std::to_string(id)}, {"created_at", time.toSecsSinceEpoch()}});
}

// Stands for a message still being sent. Each one has id -1, so the request key is what tells them
// apart: "k1" turns up as the entry key "l-k1".
Message local(const char *key, const QDateTime &time)
{
    Message m = msg(-1, "out", time);
    m.localState = LocalSendState::sending;
    m.requestKey = QString::fromLatin1(key);
    return m;
}

// "day" for a day entry, "+id" for a message that starts a group, "id" for one that does not.
QStringList shape(const QList<ThreadEntry> &entries)
{
    QStringList out;
    for (const ThreadEntry &e : entries) {
        if (e.kind == ThreadEntry::Kind::day)
            out.append(QStringLiteral("day"));
        else
            out.append((e.startsGroup ? QStringLiteral("+") : QString()) + QString::number(e.message.id));
    }
    return out;
}

// Reads through data() and KeyRole as a view would, from row 0, which is the newest entry.
QStringList keys(const ThreadEntriesModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.data(model.index(i), ThreadEntriesModel::KeyRole).toString());
    return out;
}

} // namespace

class TestInboxThreadEntries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The messages carry epoch seconds, so the day they fall on depends on the zone. It is
        // fixed here, before the first test runs, and tzset makes the C library pick up the new
        // value.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void grouping_data()
    {
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<QStringList>("shape");
        // The gap is 299 seconds, one short of the limit; the next row has exactly 300 and starts
        // a new group.
        QTest::newRow("in within five minutes")
            << QList<Message>{msg(1, "in", at(5, 10, 0)), msg(2, "in", at(5, 10, 4, 59))}
            << QStringList{"day", "+1", "2"};
        QTest::newRow("in five minutes apart")
            << QList<Message>{msg(1, "in", at(5, 10, 0)), msg(2, "in", at(5, 10, 5))}
            << QStringList{"day", "+1", "+2"};
        QTest::newRow("out by two senders")
            << QList<Message>{msg(1, "out", at(5, 10, 0), "a"), msg(2, "out", at(5, 10, 1), "b")}
            << QStringList{"day", "+1", "+2"};
        QTest::newRow("out by one sender")
            << QList<Message>{msg(1, "out", at(5, 10, 0), "a"), msg(2, "out", at(5, 10, 1), "a")}
            << QStringList{"day", "+1", "2"};
        QTest::newRow("direction changes")
            << QList<Message>{msg(1, "in", at(5, 10, 0)), msg(2, "out", at(5, 10, 1)), msg(3, "in", at(5, 10, 2))}
            << QStringList{"day", "+1", "+2", "+3"};
        // Only three minutes apart, but the day line between them makes the second message start a
        // group.
        QTest::newRow("across midnight")
            << QList<Message>{msg(1, "in", at(5, 23, 58)), msg(2, "in", at(6, 0, 1))}
            << QStringList{"day", "+1", "day", "+2"};
        QTest::newRow("system line breaks")
            << QList<Message>{msg(1, "in", at(5, 10, 0)), msg(2, "system", at(5, 10, 1)), msg(3, "in", at(5, 10, 2))}
            << QStringList{"day", "+1", "+2", "+3"};
        QTest::newRow("note breaks")
            << QList<Message>{msg(1, "in", at(5, 10, 0)), msg(2, "note", at(5, 10, 1)), msg(3, "in", at(5, 10, 2))}
            << QStringList{"day", "+1", "+2", "+3"};
        // The second message is 239 seconds before the first. Times out of order do not break a
        // group by themselves.
        QTest::newRow("earlier time still near")
            << QList<Message>{msg(1, "in", at(5, 10, 4)), msg(2, "in", at(5, 10, 0, 1))}
            << QStringList{"day", "+1", "2"};
    }

    void grouping()
    {
        QFETCH(QList<Message>, messages);
        // QTEST compares with the data column named "shape", not with the helper function of that
        // name. With no pending messages, the given now plays no part, since each message here has
        // its own time.
        QTEST(shape(buildThreadEntries(messages, {}, at(7, 9, 0))), "shape");
    }

    void pendingFollowAndMissingTimeIsNow()
    {
        Message noTime = msg(2, "in", at(5, 10, 0));
        // Without a time the message counts as sent now, 6 March 08:58, so it lands under a second
        // day line although message 1 is from 5 March.
        noTime.createdAt.reset();
        const auto entries = buildThreadEntries({msg(1, "in", at(5, 10, 0)), noTime}, {local("k1", at(6, 9, 0))},
                                                at(6, 8, 58));
        // The pending message comes after the server's messages and has id -1, hence "+-1". The
        // parentheses keep the preprocessor from splitting the braced list at its commas.
        QCOMPARE(shape(entries), (QStringList{"day", "+1", "day", "+2", "+-1"}));
        QCOMPARE(entries[2].date, QDate(2025, 3, 6));
        QCOMPARE(entries.last().key(), QStringLiteral("l-k1"));
        QCOMPARE(entries[1].key(), QStringLiteral("m-1"));
        QCOMPARE(entries[0].key(), QStringLiteral("d-2025-03-05"));
    }

    void modelChangesRowByRow()
    {
        ThreadEntriesModel model;
        // Checks the model's signals and indexes against the model rules on every change, and
        // reports a breach as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Never cleared, so the zero at the end covers every step: the model may not fall back on
        // a reset, even when it is emptied.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        const QDateTime now = at(5, 12, 0);

        QList<Message> server = {msg(3, "in", at(5, 10, 0)), msg(4, "in", at(5, 10, 1))};
        model.setEntries(buildThreadEntries(server, {}, now), true);
        // Rows run opposite to the built entries, so a day line has a higher row than its
        // messages. The model adds the "top" row itself, after the oldest entry, and it carries
        // the flag given to setEntries.
        QCOMPARE(keys(model), (QStringList{"m-4", "m-3", "d-2025-03-05", "top"}));
        QVERIFY(model.entry(3).topBusy);

        // A send in flight comes in at the bottom; nothing else moves.
        inserted.clear();
        model.setEntries(buildThreadEntries(server, {local("k", at(5, 11, 0))}, now), true);
        QCOMPARE(keys(model), (QStringList{"l-k", "m-4", "m-3", "d-2025-03-05", "top"}));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(removed.size(), 0);

        // It is stored: the local row gives way to the server's.
        server.append(msg(5, "out", at(5, 11, 0)));
        inserted.clear();
        model.setEntries(buildThreadEntries(server, {}, now), true);
        QCOMPARE(keys(model), (QStringList{"m-5", "m-4", "m-3", "d-2025-03-05", "top"}));
        // The key goes from "l-k" to "m-5", so this counts as one row removed and one inserted,
        // not as a changed row.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);

        // An older page on the previous day comes in above; the marker now says where it starts.
        server.prepend(msg(1, "in", at(4, 9, 0)));
        inserted.clear();
        removed.clear();
        changed.clear();
        model.setEntries(buildThreadEntries(server, {}, now), false);
        QCOMPARE(keys(model), (QStringList{"m-5", "m-4", "m-3", "d-2025-03-05", "m-1", "d-2025-03-04", "top"}));
        QCOMPARE(removed.size(), 0);
        // The message and its day line are neighbours, yet each is inserted with its own signal.
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(changed.size(), 1); // the marker
        QVERIFY(!model.entry(6).topBusy);

        // A message that changes (deleted by the customer) is one changed row.
        changed.clear();
        // The list now holds ids 1, 3, 4, 5, so index 2 is message 4. Counted from the newest,
        // that is row 1.
        server[2].deleted = true;
        model.setEntries(buildThreadEntries(server, {}, now), false);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().value<QModelIndex>().row(), 1);

        // Grouping that changes is a changed row too.
        changed.clear();
        // Goes in between messages 3 and 4. A system line breaks the group, so message 4, which
        // had followed on from 3, now starts one.
        server.insert(2, msg(2, "system", at(5, 10, 0, 30)));
        model.setEntries(buildThreadEntries(server, {}, now), false);
        QCOMPARE(keys(model),
                 (QStringList{"m-5", "m-4", "m-2", "m-3", "d-2025-03-05", "m-1", "d-2025-03-04", "top"}));
        QCOMPARE(model.rowOf(QStringLiteral("m-2")), 2);

        // With no entries there is no "top" row either, even though the flag is true.
        model.setEntries({}, true);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(reset.size(), 0);
    }

    // The same keys in another order must end in the right rows. The list order decides, not the
    // times: c, a, b gives rows m-2, m-1, m-3 although c is the latest. All three share a day, so
    // one day line stays below them throughout.
    void modelReorders()
    {
        ThreadEntriesModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QDateTime now = at(5, 12, 0);
        const Message a = msg(1, "in", at(5, 10, 0));
        const Message b = msg(2, "in", at(5, 10, 1));
        const Message c = msg(3, "in", at(5, 10, 2));
        model.setEntries(buildThreadEntries({a, b, c}, {}, now), false);
        model.setEntries(buildThreadEntries({c, a, b}, {}, now), false);
        QCOMPARE(keys(model), (QStringList{"m-2", "m-1", "m-3", "d-2025-03-05", "top"}));
        model.setEntries(buildThreadEntries({b, c, a}, {}, now), false);
        QCOMPARE(keys(model), (QStringList{"m-1", "m-3", "m-2", "d-2025-03-05", "top"}));
    }
};

// Supplies main(). The moc output is included after it because the Q_OBJECT class is defined in a
// source file, not in a header.
QTEST_MAIN(TestInboxThreadEntries)
#include "tst_inbox_thread_entries.moc"
