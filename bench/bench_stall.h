// How long the UI thread is held up: the lateness of a 1 ms timer whose ticks should follow each
// other closely, over a stretch of work; and the same for the toolkit's own list of the same rows,
// the floor a painted list can be held to.
#pragma once

#include "bench_demo_console.h"

#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace tovalia::bench {

class StallWatch {
public:
    StallWatch()
    {
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_worst = std::max(m_worst, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
    }
    void start()
    {
        m_worst = 0;
        m_since.start();
        m_tick.start();
    }
    // The longest gap since start(), the one running now included.
    double stop()
    {
        m_worst = std::max(m_worst, m_since.nsecsElapsed() / 1e6);
        m_tick.stop();
        return m_worst;
    }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    double m_worst = 0;
};

inline double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A plain list view of `texts` in a window of `size`: the longest hold-up from showing it to its
// rows painted, and from replacing its rows with `next` to them painted again (median of `runs`).
// With `uniformRows` the view takes every row to be as tall as the first, as a long list's does.
struct ListFloor {
    double shown = 0;
    double replaced = 0;
};
inline ListFloor plainListFloor(const QStringList &texts, const QStringList &next, QSize size, int runs,
                                bool uniformRows = false)
{
    std::vector<double> shown, replaced;
    StallWatch watch;
    for (int run = 0; run < runs; ++run) {
        QStringListModel model(texts);
        QListView view;
        view.setUniformItemSizes(uniformRows);
        view.setModel(&model);
        view.resize(size);
        watch.start();
        view.show();
        spinUntil([] { return false; }, 60);
        shown.push_back(watch.stop());
        watch.start();
        model.setStringList(run % 2 ? texts : next);
        spinUntil([] { return false; }, 60);
        replaced.push_back(watch.stop());
    }
    return {medianOf(shown), medianOf(replaced)};
}

} // namespace tovalia::bench
