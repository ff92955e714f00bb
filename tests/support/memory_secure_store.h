// In-memory secure storage for tests, with failures on demand and a log of operations.
#pragma once

#include "core/memory_key_store.h"

#include <QSet>
#include <QStringList>

namespace tovalia::test {

class MemorySecureStore : public MemoryKeyStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    bool failAll = false;     // every operation throws, as without a keychain service
    QSet<QString> failReads;  // keys whose read throws
    QSet<QString> failWrites; // keys whose write throws
    QSet<QString> failRemoves;
    QStringList log; // "read:key", "write:key", "remove:key" in order
};

} // namespace tovalia::test
