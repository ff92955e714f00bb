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

namespace tovalia::test {

namespace detail {
// Runs `body` (a coroutine) in a nested event loop until it ends; a test that would hang ends
// after a minute instead of at the runner's time-out.
template <typename Body>
void runToEnd(Body body)
{
    QEventLoop loop;
    bool done = false;
    auto wrapper = [&]() -> QCoro::Task<void> {
        co_await body();
        done = true;
        loop.quit();
    };
    auto task = wrapper();
    if (!done) {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
        guard.start(60000);
        if (loop.exec() != 0)
            qFatal("a task did not finish within 60 s");
    }
}
} // namespace detail

// Runs a task to completion (tests only) and returns its value or rethrows its failure.
template <typename T>
T await(QCoro::Task<T> &&task)
{
    std::optional<T> value;
    std::exception_ptr error;
    detail::runToEnd([&]() -> QCoro::Task<void> {
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void await(QCoro::Task<void> &&task)
{
    std::exception_ptr error;
    detail::runToEnd([&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    });
    if (error)
        std::rethrow_exception(error);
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
