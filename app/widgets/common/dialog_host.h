// How a dialog of the console sits over its window: frameless, painted as a rounded card in the
// dialog look, centred on the window it belongs to, that window dimmed while it shows. Where the
// desktop composites (desktop_compositing.h) the card's corners are see-through; where it does
// not, the dialog is opaque and its corners are cut away by the window's shape, so that no black
// shows around the card.
//
// A full-window overlay (the command palette, a sheet) is see-through where the desktop composites
// too; elsewhere it paints the window as it looked when the overlay opened under its scrim.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QDialog;
class QPainter;
class QPainterPath;
class QRect;
class QRectF;
class QWidget;

namespace tovalia {

class DialogHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kRadius = 16;

    // Makes `dialog` a frameless card (call it in the dialog's constructor, before it is shown),
    // paints the card under the dialog's own painting and follows its showing, hiding and size.
    // The host is the dialog's child.
    explicit DialogHost(QDialog *dialog);
    ~DialogHost() override;

    // Whether the card's corners are see-through (else the dialog's shape cuts them away).
    bool isSeeThrough() const { return m_seeThrough; }
    // The layer that dims the window under the dialog while it shows; null while hidden.
    QWidget *barrier() const { return m_barrier; }
    // A press on `area` (the dialog's header, or a part of it nothing else takes) and a drag move
    // the dialog.
    void setDragArea(QWidget *area);
    // Whether the user has moved the dialog: it then stays where it was put.
    bool wasMoved() const { return m_moved; }

    // The card's outline within `rect`, and the card in the dialog look.
    static QPainterPath cardPath(const QRectF &rect);
    static void paintCard(QPainter &p, const QRect &rect);
    // Whether `window` is a dialog card (a layer over it stays inside its corners).
    static bool isCard(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateShape();

    QDialog *m_dialog;
    bool m_seeThrough;
    QPointer<QWidget> m_barrier;
    QPointer<QWidget> m_dragArea;
    QPoint m_dragOffset;
    bool m_dragging = false;
    bool m_moved = false;
};

// A frameless top-level that lies over its window takes the keys when it shows and gives them
// back to that window when it hides (unless the user went to another program meanwhile), also
// where no window manager moves the focus. Dialogs and the overlays below do it already.
void followKeys(QWidget *overlay);

class OverlayBackdrop {
public:
    // Makes the frameless top-level `overlay` see-through where the desktop composites; call it
    // in the overlay's constructor.
    explicit OverlayBackdrop(QWidget *overlay);

    bool isSeeThrough() const { return m_seeThrough; }
    // Takes the picture of `window` to paint under the scrim (nothing where see-through).
    void capture(QWidget *window);
    QSize snapshotSize() const;
    // Paints that picture at the overlay's top left; call it first in the overlay's paint.
    void paint(QPainter &p) const;

private:
    bool m_seeThrough;
    QPixmap m_snapshot;
};

} // namespace tovalia
