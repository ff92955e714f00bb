// Small helpers shared by the tests.
#pragma once

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTimer>
#include <QtTest/QTest>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace tovalia::test {

namespace detail {

// What a task ended with: its value (none for a task without one) or its failure.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
template <>
struct Outcome<void> {
    std::exception_ptr error;
    bool done = false;
};

// Awaits `task` into `out`, then ends `loop`. A coroutine of its own rather than a capturing
// lambda: what it needs lives in its frame while it waits.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, Outcome<T> *out, QEventLoop *loop)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->value.emplace(co_await std::move(task));
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
    loop->quit();
}

// Runs `task` in a nested event loop until it ends; a test that would hang ends after a minute
// instead of at the runner's time-out.
template <typename T>
Outcome<T> runToEnd(QCoro::Task<T> &&task)
{
    Outcome<T> out;
    QEventLoop loop;
    auto settling = settle(std::move(task), &out, &loop);
    if (!out.done) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
        guard.start(60000);
        if (loop.exec() != 0)
            qFatal("a task did not finish within 60 s");
    }
    return out;
}

} // namespace detail

// Runs a task to completion (tests only) and returns its value or rethrows its failure.
template <typename T>
T await(QCoro::Task<T> &&task)
{
    detail::Outcome<T> out = detail::runToEnd(std::move(task));
    if (out.error)
        std::rethrow_exception(out.error);
    return std::move(*out.value);
}

inline void await(QCoro::Task<void> &&task)
{
    const detail::Outcome<void> out = detail::runToEnd(std::move(task));
    if (out.error)
        std::rethrow_exception(out.error);
}

// Runs a task and returns the exception it ended with, or null when it succeeded.
template <typename T>
std::exception_ptr awaitFailure(QCoro::Task<T> &&task)
{
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// True when `e` is an E; `check` then inspects it.
template <typename E>
bool failureIs(std::exception_ptr e, const std::function<void(const E &)> &check = {})
{
    if (!e)
        return false;
    try {
        std::rethrow_exception(e);
    } catch (const E &x) {
        if (check)
            check(x);
        return true;
    } catch (...) {
        return false;
    }
}

// Runs the event loop until `done()` holds, looking again after every batch of events instead of
// at fixed steps (QTRY_ sleeps 50 ms between looks); false when `timeoutMs` passed first.
template <typename Pred>
bool waitUntil(Pred done, int timeoutMs = 5000)
{
    if (done())
        return true;
    QTimer wake; // its time-out is an event too, so the wait below always ends
    wake.setSingleShot(true);
    wake.start(timeoutMs);
    while (!done()) {
        if (!wake.isActive())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A loopback port nobody listens on (it was free a moment ago): connections to it are refused.
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace tovalia::test
