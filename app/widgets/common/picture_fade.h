// A fade painted from pictures. The view that leaves is grabbed when the fade starts; the view
// that comes in is taken on the passes of the event loop that follow (once its layout has
// settled), a band at a time, each band as tall as a few milliseconds of its painting allow, so
// that a page whose first paint is long never holds the window up in one go. Both pictures are
// at the screen's device pixel ratio. The fade waits at the outgoing picture until the incoming
// one is whole, then every frame paints the two over a background at their opacities; the live
// widgets underneath are not painted meanwhile. At the end the live view takes the picture's
// place in bands from the bottom up, each painted as it is uncovered, and the fade goes.
// The fade lies over the incoming view's place, lets every mouse event through to it (the
// incoming view takes input from the start) and leaves no trace when it ends. A change of the
// incoming view's size or place after its picture was taken ends the fade at once.
#pragma once

#include <QEasingCurve>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QTimer;
class QVariantAnimation;

namespace tovalia {

class PictureFade final : public QWidget {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;

    // A fade of `incoming` from transparent to opaque over `durationMs` along `curve`, over what
    // `background` gives (the colour behind the incoming view). Call start() to run it; the fade
    // deletes itself when it ends.
    PictureFade(QWidget *incoming, int durationMs, const QEasingCurve &curve, ColorFn background);
    ~PictureFade() override;

    // The view fading out at the same time (from opaque to transparent), grabbed now.
    void setOutgoing(QWidget *outgoing);
    void start();
    // Ends the fade now: the live widgets show again. Tells finished() once.
    void finish();
    // From start() until the fade ends, the picture's taking included.
    bool isRunning() const;
    // Whether the incoming view's picture is whole (the fade itself then runs).
    bool hasIncomingPicture() const { return m_grabbed; }
    // The incoming view's opacity now (the outgoing one's is 1 minus it).
    qreal progress() const { return m_progress; }
    QPixmap outgoingPicture() const { return m_outgoing; }
    QPixmap incomingPicture() const { return m_incomingPicture; }

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Adds the next bands of the incoming view to its picture; starts the fade once it is whole.
    void takeBands();
    // Uncovers the next bands of the live incoming view; ends the fade once it is all uncovered.
    void handOver();
    // Sizes the next band from the pace of one of `rows` rows that took `tookNs`.
    void pace(int rows, qint64 tookNs);

    QPointer<QWidget> m_incoming;
    // The incoming view's place in its parent, which the fade covers.
    QRect m_place;
    ColorFn m_background;
    QVariantAnimation *m_animation;
    QTimer *m_bands;
    QPixmap m_outgoing;
    QPixmap m_incomingPicture;
    // The incoming view's rows taken so far (from the top) and handed over so far (from the
    // bottom), and the height the next band may have.
    int m_takenTo = 0;
    int m_handedTo = 0;
    int m_bandHeight = 0;
    bool m_started = false;
    bool m_grabbed = false;
    bool m_done = false;
    qreal m_progress = 0;
};

} // namespace tovalia
