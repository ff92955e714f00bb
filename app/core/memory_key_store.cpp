/*
 * Answers each call straight from the public map without suspending; an absent key reads as none,
 * while a stored empty string still counts as a value.
 */
#include "core/memory_key_store.h"

namespace tovalia {

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> MemoryKeyStore::read(QString key)
{
    auto it = values.constFind(key);
    if (it == values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemoryKeyStore::write(QString key, QString value)
{
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> MemoryKeyStore::remove(QString key)
{
    values.remove(key);
    co_return;
}

} // namespace tovalia
