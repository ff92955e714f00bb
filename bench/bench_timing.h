// Timing shared by the benchmarks.
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>

namespace tovalia::bench {

// The best of `runs` runs of `work`, in milliseconds.
inline double bestMs(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace tovalia::bench
