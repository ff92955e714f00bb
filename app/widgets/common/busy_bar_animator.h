// The frames of a busy (indeterminate) progress bar. While the bar is visible and busy (its range
// empty, as `setRange(0, 0)` makes it) a timer of the bar's own repaints it about 30 times a
// second; the style draws each frame from the time. A hidden or determinate bar costs nothing.
// Under the house style a frame repaints only where the band was and is. These are the bar's only
// frames: the animation a platform style starts for a busy bar is stopped
// at its first frame.
#pragma once

#include <QObject>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <optional>

class QProgressBar;

namespace tovalia {

class BusyBarAnimator : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 33;

    // Animates `bar`; the animator is the bar's child and goes with it.
    explicit BusyBarAnimator(QProgressBar *bar);

    const QTimer &timer() const { return m_timer; }
    // Starts or stops the frames as the bar's state asks (also on every show, hide and paint).
    void sync();
    // What the next frame repaints (the band's last and present places under the house style,
    // else the whole bar).
    QRegion frameRegion();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onFrame();

    QProgressBar *m_bar;
    QTimer m_timer;
    std::optional<QRect> m_band; // where the last frame put the band
};

} // namespace tovalia
