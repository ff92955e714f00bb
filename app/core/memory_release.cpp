/*
 * Turns a burst of asks into one run: each ask restarts a shared one-shot timer, and when it
 * expires the stored function goes to the global thread pool.
 */
#include "core/memory_release.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

namespace tovalia {

namespace {

struct Release {
    std::function<void()> run;
    int quietMs = 1000;
    // Becomes null when the application object deletes its timer, so no stale pointer is
    // restarted.
    QPointer<QTimer> timer;
};

Release &release()
{
    static Release r;
    return r;
}

} // namespace

void setFreedMemoryRelease(std::function<void()> run, int quietMs)
{
    Release &r = release();
    r.run = std::move(run);
    r.quietMs = std::max(0, quietMs);
    // A countdown begun for the previous function is dropped; the new one waits for a fresh ask.
    if (r.timer)
        r.timer->stop();
}

void releaseFreedMemorySoon()
{
    Release &r = release();
    if (!r.run || !QCoreApplication::instance())
        return;
    if (!r.timer) {
        r.timer = new QTimer(QCoreApplication::instance());
        r.timer->setSingleShot(true);
        QObject::connect(r.timer, &QTimer::timeout, [] {
            if (std::function<void()> run = release().run)
                QThreadPool::globalInstance()->start(std::move(run));
        });
    }
    r.timer->start(r.quietMs);
}

} // namespace tovalia
