// A fade painted from pictures. The view that leaves is grabbed when the fade starts, the view
// that comes in at the fade's first frame (once its layout has settled), each once, at the
// screen's device pixel ratio; every frame then paints the two pictures over a background at
// their opacities, and the live widgets underneath are not painted again until the fade ends.
// The fade lies over the incoming view's place, lets every mouse event through to it (the
// incoming view takes input from the start) and leaves no trace when it ends. A change of the
// incoming view's size or place after its picture was taken ends the fade at once.
#pragma once

#include <QEasingCurve>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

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
    bool isRunning() const;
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
    void grabIncoming();

    QPointer<QWidget> m_incoming;
    ColorFn m_background;
    QVariantAnimation *m_animation;
    QPixmap m_outgoing;
    QPixmap m_incomingPicture;
    bool m_grabbed = false;
    bool m_done = false;
    qreal m_progress = 0;
};

} // namespace tovalia
