#include "core/task_util.h"

#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcTasks, "tovalia.tasks")

namespace tovalia {
namespace {

QCoro::Task<void> runDetached(QCoro::Task<void> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        qCWarning(lcTasks) << what << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcTasks) << what << "failed";
    }
}

} // namespace

void startDetached(QCoro::Task<void> task, const char *what)
{
    // The returned task is dropped on purpose: QCoro keeps a started coroutine alive to its end.
    auto detached = runDetached(std::move(task), what);
    Q_UNUSED(detached);
}

} // namespace tovalia
