/*
 * Reads, writes and deletes secrets as coroutines over QtKeychain jobs. Each operation builds a
 * job with makeJob, starts it, waits for its finished signal and then looks at the error code.
 * fail() turns an error into a SecureStorageError with translated text.
 */
#include "platform/linux/keychain_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace tovalia {

using namespace Qt::StringLiterals;
namespace {

// Auto-delete is off because the error and data are read after finished. The deleter uses
// deleteLater since the coroutine may resume inside that signal, while the job is still emitting
// it.
template <typename JobT>
std::unique_ptr<JobT, void (*)(JobT *)> makeJob(const QString &service, const QString &key)
{
    auto *job = new JobT(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return {job, [](JobT *j) { j->deleteLater(); }};
}

// Throwing unwinds the calling coroutine, which releases the job; the text is therefore copied out
// first.
[[noreturn]] void fail(const QKeychain::Job &job)
{
    QString detail = job.errorString();
    if (job.error() == QKeychain::NoBackendAvailable)
        detail = QCoreApplication::translate("KeychainStore", "系統沒有可用的鑰匙圈服務");
    throw SecureStorageError(QCoreApplication::translate("KeychainStore", "無法存取安全儲存：%1").arg(detail));
}

} // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // A missing entry is a normal answer, told apart from a keychain failure by nullopt.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->textData();
}

QCoro::Task<void> KeychainStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<void> KeychainStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // Removing a key that does not exist counts as success, so a repeated remove does no harm.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}

} // namespace tovalia
