// Pull-to-refresh for a scrolling view: pulling its content down from the top — a drag with the
// mouse or a finger, or a trackpad's scroll past the top — by `kDistance` calls the reload; a
// refresh mark at the top shows how far the pull got. A plain wheel's notch never pulls, and a
// pull is no tap on what lies under it.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractScrollArea;
class QWidget;

namespace tovalia {

class PullToRefresh : public QObject {
    Q_OBJECT
public:
    static constexpr int kDistance = 64;

    // Watches `area`'s viewport; the area owns the helper. `markTop` is where the mark starts,
    // from the viewport's top.
    PullToRefresh(QAbstractScrollArea *area, std::function<void()> onPull, int markTop = 4);

    // Takes pulls that start on `source` too: a view inside the area that keeps the mouse to itself
    // (a list in a scrolling column).
    void addSource(QWidget *source);

    // How far the current pull got; 0 while none.
    qreal pull() const { return m_pull; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Mark;
    static constexpr qreal kSlop = 8;

    bool atTop() const;
    void setPull(qreal pull);
    void finishPull();

    QPointer<QAbstractScrollArea> m_area;
    std::function<void()> m_onPull;
    Mark *m_mark = nullptr;
    bool m_armed = false;
    bool m_dragging = false;
    qreal m_pressY = 0;
    qreal m_pull = 0;
};

} // namespace tovalia
