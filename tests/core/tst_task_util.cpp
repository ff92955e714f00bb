/*
 * Checks signalOrDestroyed(), which lets a coroutine wait for a signal or for the end of its
 * sender, whichever comes first. Each helper coroutine waits once and records the outcome in a
 * Seen owned by the test. The tests then emit, destroy the sender or run the event loop, and
 * compare what was recorded after each step. The timing matters: a signal resumes the wait from
 * the event loop, while destruction resumes it immediately.
 */
#include "core/task_util.h"
#include "test_util.h"

#include <QtTest>
#include <memory>
#include <optional>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// The signals carry no, one and two arguments because the result type depends on the count: an
// empty tuple, the bare value, or a tuple of both.
class Emitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
    void counted(int n);
    void told(int n, const QString &text);
};

// What one wait saw, written by the waiting coroutine.
template <typename Value>
struct Seen {
    // A counter and not a flag, so that a wait resumed twice shows up.
    int resumed = 0;
    std::optional<Value> value;
    bool ended = false; // the coroutine ran past the wait to its end
};

QCoro::Task<void> waitCounted(Emitter *emitter, Seen<int> *seen)
{
    // The coroutine runs up to this wait as soon as it is called, so it is already listening when
    // the test emits. An empty optional means that the sender was destroyed.
    seen->value = co_await signalOrDestroyed(emitter, &Emitter::counted);
    ++seen->resumed;
    seen->ended = true;
}

QCoro::Task<void> waitTold(Emitter *emitter, Seen<std::tuple<int, QString>> *seen)
{
    seen->value = co_await signalOrDestroyed(emitter, &Emitter::told);
    ++seen->resumed;
    seen->ended = true;
}

QCoro::Task<void> waitDone(Emitter *emitter, Seen<std::tuple<>> *seen)
{
    // The signal has no data, so the optional alone tells the two endings apart: an empty tuple if
    // it came, nothing if the sender ended.
    seen->value = co_await signalOrDestroyed(emitter, &Emitter::done);
    ++seen->resumed;
    seen->ended = true;
}

} // namespace

class TestTaskUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signalResumesFromTheEventLoopWithItsArguments()
    {
        auto emitter = std::make_unique<Emitter>();
        Seen<std::tuple<int, QString>> seen;
        auto task = waitTold(emitter.get(), &seen);
        QCOMPARE(seen.resumed, 0);

        Q_EMIT emitter->told(7, QStringLiteral("七"));
        // Not inside the emitter: the wait resumes when the event loop runs.
        QCOMPARE(seen.resumed, 0);
        QVERIFY(waitUntil([&] { return seen.ended; }));
        QVERIFY(seen.value.has_value());
        QCOMPARE(std::get<0>(*seen.value), 7);
        QCOMPARE(std::get<1>(*seen.value), QStringLiteral("七"));

        // The wait is over: later signals and the sender's end reach nobody.
        Q_EMIT emitter->told(8, QStringLiteral("八"));
        emitter.reset();
        // Gives any stray queued resumption a chance to run before the count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(seen.resumed, 1);
        QCOMPARE(std::get<0>(*seen.value), 7);
    }

    void signalWithoutArgumentsTellsThatItCame()
    {
        Emitter emitter;
        Seen<std::tuple<>> seen;
        auto task = waitDone(&emitter, &seen);
        Q_EMIT emitter.done();
        QVERIFY(waitUntil([&] { return seen.ended; }));
        QVERIFY(seen.value.has_value());
        QCOMPARE(seen.resumed, 1);
    }

    void destructionResumesAtOnceWithNothing()
    {
        auto emitter = std::make_unique<Emitter>();
        Seen<std::tuple<>> seen;
        auto task = waitDone(emitter.get(), &seen);
        QCOMPARE(seen.resumed, 0);

        emitter.reset();
        // Resumed inside the destruction, with no event loop to wait for, and run to its end.
        QCOMPARE(seen.resumed, 1);
        QVERIFY(seen.ended);
        QVERIFY(!seen.value.has_value());
        QCoreApplication::processEvents();
        QCOMPARE(seen.resumed, 1);
    }

    void signalBeforeTheDestructionStillCounts()
    {
        auto emitter = std::make_unique<Emitter>();
        Seen<int> seen;
        auto task = waitCounted(emitter.get(), &seen);
        Q_EMIT emitter->counted(3);
        Q_EMIT emitter->counted(4); // only the first one counts
        QCOMPARE(seen.resumed, 0);

        // The event loop has not run since the signals, so the first resumption is still queued.
        // Destruction resumes the wait directly with the 3 already taken, and -1 below would mean
        // that the value was lost.
        emitter.reset();
        QCOMPARE(seen.resumed, 1);
        QVERIFY(seen.ended);
        QCOMPARE(seen.value.value_or(-1), 3);
        // The resumption queued by the signal is dropped with the wait.
        QCoreApplication::processEvents();
        QCOMPARE(seen.resumed, 1);
    }

    void senderAlreadyGoneDoesNotSuspend()
    {
        Seen<int> seen;
        auto task = waitCounted(nullptr, &seen);
        // Checked without running the event loop, so a null sender must let the coroutine reach
        // its end inside the call itself.
        QVERIFY(seen.ended);
        QVERIFY(!seen.value.has_value());
    }

    void manyWaitsOnOneSender()
    {
        auto emitter = std::make_unique<Emitter>();
        Seen<int> first;
        Seen<int> second;
        auto a = waitCounted(emitter.get(), &first);
        auto b = waitCounted(emitter.get(), &second);
        // One emission has to reach both waits, each with its own copy of the value.
        Q_EMIT emitter->counted(1);
        QVERIFY(waitUntil([&] { return first.ended && second.ended; }));
        QCOMPARE(first.value.value_or(-1), 1);
        QCOMPARE(second.value.value_or(-1), 1);

        Seen<int> third;
        auto c = waitCounted(emitter.get(), &third);
        emitter.reset();
        QVERIFY(third.ended);
        QVERIFY(!third.value.has_value());
        // Destruction wakes only the third wait. The first two are over and must not be resumed
        // again, so the sum is 1 + 1 + 1.
        QCOMPARE(first.resumed + second.resumed + third.resumed, 3);
    }
};

QTEST_GUILESS_MAIN(TestTaskUtil)
#include "tst_task_util.moc"
