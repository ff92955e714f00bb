// In-memory secure storage for tests, with failures on demand and a log of operations.
#pragma once

#include "core/memory_key_store.h"

#include <QSet>
#include <QStringList>
#include <memory>

namespace tovalia::test {

class MemorySecureStore : public MemoryKeyStore {
public:
    ~MemorySecureStore() override;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Answers every operation on a later turn of the event loop, `delayMs` after it was asked, as
    // a keychain service does. Operations take effect when they answer, in the order asked.
    void setAsynchronous(bool on, int delayMs = 0)
    {
        m_async = on;
        m_delayMs = delayMs;
    }
    // Operations asked and not answered yet.
    int pending() const { return *m_pending; }
    // Runs the event loop until every operation has answered (a minute at most).
    void settle();

    bool failAll = false;     // every operation throws, as without a keychain service
    QSet<QString> failReads;  // keys whose read throws
    QSet<QString> failWrites; // keys whose write throws
    QSet<QString> failRemoves;
    QStringList log; // "read:key", "write:key", "remove:key" in order

private:
    // Waits for the answer's turn; false when the store went away meanwhile.
    QCoro::Task<bool> answerTurn();

    bool m_async = false;
    int m_delayMs = 0;
    std::shared_ptr<int> m_pending = std::make_shared<int>(0);
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tovalia::test
