#include "core/software_updater.h"

#include "core/platform_services.h"
#include "core/task_util.h"

namespace tovalia {
namespace {
SoftwareUpdater *g_updater = nullptr;
} // namespace

SoftwareUpdater *softwareUpdater() { return g_updater; }
void setSoftwareUpdater(SoftwareUpdater *updater) { g_updater = updater; }

SoftwareUpdater::~SoftwareUpdater()
{
    if (g_updater == this)
        g_updater = nullptr;
}

QCoro::Task<bool> SoftwareUpdater::call(const char *method)
{
    if (!m_channel)
        co_return false;
    // Only the answer is used after the wait: the updater may be gone by then.
    const QVariant answer = co_await m_channel->invoke(QString::fromLatin1(method));
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<bool> SoftwareUpdater::isAvailable() { co_return co_await call("isAvailable"); }
QCoro::Task<bool> SoftwareUpdater::checkForUpdates() { co_return co_await call("checkForUpdates"); }

QCoro::Task<bool> SoftwareUpdater::autoUpdateAvailable()
{
    if (m_available)
        co_return *m_available;
    QPointer<SoftwareUpdater> self(this);
    if (!m_asking) {
        m_asking = true;
        bool answer = false;
        try {
            answer = co_await isAvailable();
        } catch (...) {
            answer = false;
        }
        if (!self)
            co_return answer;
        m_available = answer;
        m_asking = false;
        Q_EMIT availabilityKnown(answer);
        co_return answer;
    }
    // A question already on its way: its answer is this one's too; none when the updater ends first.
    const std::optional<bool> known = co_await signalOrDestroyed(this, &SoftwareUpdater::availabilityKnown);
    co_return known.value_or(false);
}

} // namespace tovalia

#include "moc_software_updater.cpp"
