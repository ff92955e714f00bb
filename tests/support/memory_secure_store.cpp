#include "memory_secure_store.h"

namespace tovalia::test {

using namespace Qt::StringLiterals;
namespace {
[[noreturn]] void fail() { throw SecureStorageError(u"無法存取安全儲存：測試故障"_s); }
} // namespace

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    log.append(u"read:"_s + key);
    if (failAll || failReads.contains(key))
        fail();
    co_return co_await MemoryKeyStore::read(key);
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value)
{
    log.append(u"write:"_s + key);
    if (failAll || failWrites.contains(key))
        fail();
    co_await MemoryKeyStore::write(key, value);
}

QCoro::Task<void> MemorySecureStore::remove(QString key)
{
    log.append(u"remove:"_s + key);
    if (failAll || failRemoves.contains(key))
        fail();
    co_await MemoryKeyStore::remove(key);
}

} // namespace tovalia::test
