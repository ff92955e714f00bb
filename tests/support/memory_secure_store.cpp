/*
 * Puts a wait and a scripted failure in front of the in-memory key store. Each read, write or
 * remove logs its key, waits in answerTurn(), then either throws or hands over to MemoryKeyStore.
 * Waiting operations share two heap values with the store, a pending count and an alive flag, so
 * they can still finish once the store is gone.
 */
#include "memory_secure_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QCoro/QCoroTimer>

namespace tovalia::test {

using namespace Qt::StringLiterals;
namespace {
[[noreturn]] void fail() { throw SecureStorageError(u"無法存取安全儲存：測試故障"_s); }

// Counts an operation as pending for as long as it lives.
struct PendingMark {
    // The parameter is empty after the move, so the increment has to name the member through
    // `this`.
    explicit PendingMark(std::shared_ptr<int> count) : count(std::move(count)) { ++*this->count; }
    ~PendingMark() { --*count; }
    PendingMark(const PendingMark &) = delete;
    PendingMark &operator=(const PendingMark &) = delete;
    std::shared_ptr<int> count;
};
} // namespace

MemorySecureStore::~MemorySecureStore() { *m_alive = false; }

void MemorySecureStore::settle()
{
    const QDeadlineTimer deadline(60000);
    while (*m_pending > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

QCoro::Task<bool> MemorySecureStore::answerTurn()
{
    if (!m_async)
        co_return true;
    // Copied into the coroutine before it suspends: after the sleep the store may be deleted and
    // its members unreadable.
    const std::shared_ptr<bool> alive = m_alive;
    const PendingMark mark(m_pending);
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_delayMs));
    co_return *alive;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    log.append(u"read:"_s + key);
    const bool answered = co_await answerTurn();
    // Checked before any member is read, because false means the store no longer exists.
    if (!answered)
        fail();
    // Looked up after the wait, so a test can still change the outcome of a pending operation.
    if (failAll || failReads.contains(key))
        fail();
    co_return co_await MemoryKeyStore::read(key);
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    log.append(u"write:"_s + key);
    const bool answered = co_await answerTurn();
    if (!answered)
        fail();
    if (failAll || failWrites.contains(key))
        fail();
    co_await MemoryKeyStore::write(key, value);
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    log.append(u"remove:"_s + key);
    const bool answered = co_await answerTurn();
    if (!answered)
        fail();
    if (failAll || failRemoves.contains(key))
        fail();
    co_await MemoryKeyStore::remove(key);
}

} // namespace tovalia::test
