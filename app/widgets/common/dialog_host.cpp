/*
 * Turns a dialog into a frameless rounded card and keeps it in step with its window through event
 * filters. The constructor asks once whether the desktop composites, and that answer decides
 * between a translucent window and an opaque one cut to shape by a mask. Showing the dialog
 * centres it and lays a dimming layer over the owner window; hiding or destroying it takes the
 * layer away. OverlayBackdrop makes the same choice for full-window overlays, with a grabbed
 * picture as the opaque way out. Dialogs and overlays alike hand activation over and back through
 * one helper object per widget.
 */
#include "widgets/common/dialog_host.h"

#include "theme/app_style.h"
#include "theme/fixed_colors.h"
#include "theme/theme_manager.h"
#include "widgets/common/desktop_compositing.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace tovalia {

namespace {

constexpr const char *kCardProperty = "tovaliaDialogCard";

// Dims the window under an open dialog; over a dialog card, only the card.
class DialogBarrier final : public QWidget {
public:
    explicit DialogBarrier(QWidget *window) : QWidget(window)
    {
        // The layer only paints: mouse events go through it to the widgets beneath, so it does not
        // itself block the window.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // No layout manages this child, so it copies the window's new size itself; otherwise a
        // window enlarged under an open dialog would show an undimmed strip.
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor scrim = withAlpha(QColor::fromRgba(fixed::kScrimInk), currentTheme().isDark() ? 0.6 : 0.38);
        if (DialogHost::isCard(parentWidget())) {
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(DialogHost::cardPath(rect()), scrim);
            return;
        }
        p.fillRect(rect(), scrim);
    }
};

} // namespace

DialogHost::DialogHost(QDialog *dialog) : QObject(dialog), m_dialog(dialog), m_seeThrough(desktopComposites())
{
    followKeys(dialog);
    const Qt::WindowFlags flags = dialog->windowFlags() | Qt::Dialog | Qt::FramelessWindowHint;
    // Changing the flags of a top-level widget hides it and can recreate its native window, so
    // this is done only when a bit is missing.
    if (flags != dialog->windowFlags())
        dialog->setWindowFlags(flags);
    dialog->setAttribute(Qt::WA_TranslucentBackground, m_seeThrough);
    dialog->setProperty(kCardProperty, true);
    dialog->installEventFilter(this);
    updateShape();
}

DialogHost::~DialogHost()
{
    // The layer is a child of the owner window, not of the dialog, so it would outlive the dialog.
    // If the owner went first, the QPointer is already null.
    if (m_barrier)
        m_barrier->deleteLater();
}

bool DialogHost::isCard(const QWidget *window) { return window && window->property(kCardProperty).toBool(); }

QPainterPath DialogHost::cardPath(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kRadius, kRadius);
    return path;
}

void DialogHost::paintCard(QPainter &p, const QRect &rect)
{
    const AppTheme &theme = currentTheme();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.tokens.border, 1));
    p.setBrush(theme.tokens.popover);
    // A 1 px pen is centred on its path, so the half-pixel inset puts the border on whole pixels:
    // a 400 px wide card is outlined from 0.5 to 399.5 and the stroke covers 0 to 400.
    p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    p.restore();
}

void DialogHost::setDragArea(QWidget *area)
{
    if (m_dragArea)
        m_dragArea->removeEventFilter(this);
    m_dragArea = area;
    if (area)
        area->installEventFilter(this);
}

void DialogHost::updateShape()
{
    // An opaque dialog shows its whole rectangle: the shape keeps only the card.
    if (m_seeThrough)
        return;
    const QRect r = m_dialog->rect();
    if (r.isEmpty())
        return;
    // The mask works in whole pixels, so the curve is turned into an integer polygon and its edge
    // is not antialiased. It fits one size only and has to be made again on every resize.
    m_dialog->setMask(QRegion(cardPath(QRectF(r)).toFillPolygon().toPolygon()));
}

bool DialogHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog) {
        switch (event->type()) {
        case QEvent::Show:
            // Without a parent the dialog is neither centred nor dimmed behind. With an owner
            // centred at (700, 450), a 400 x 300 dialog goes to (500, 300).
            if (QWidget *owner = m_dialog->parentWidget() ? m_dialog->parentWidget()->window() : nullptr) {
                // At the middle of its window, even one larger than the screen.
                if (!m_moved)
                    m_dialog->move(owner->geometry().center() - QPoint(m_dialog->width() / 2, m_dialog->height() / 2));
                if (!m_barrier) {
                    m_barrier = new DialogBarrier(owner);
                    m_barrier->show();
                    m_barrier->raise();
                }
            }
            break;
        case QEvent::Hide:
            if (m_barrier)
                m_barrier->deleteLater();
            // Cleared at once because deleteLater leaves the old layer alive until the event loop
            // runs; a dialog shown again before that would find it and make no new one.
            m_barrier = nullptr;
            break;
        case QEvent::Resize:
            updateShape();
            break;
        // The filter runs before the dialog's own paintEvent. The painter lives in this block so
        // that it has ended before the dialog opens its own on the same widget.
        case QEvent::Paint: {
            // Under whatever the dialog paints itself.
            QPainter p(m_dialog);
            paintCard(p, m_dialog->rect());
            break;
        }
        default:
            break;
        }
        return false;
    }
    if (watched == m_dragArea) {
        // Presses that the header's own controls leave unhandled reach here. The event is a mouse
        // event only for the types below.
        const auto mouse = [event] { return static_cast<QMouseEvent *>(event); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse()->button() == Qt::LeftButton) {
                m_dragging = true;
                // Keeps the grabbed point under the pointer: a press at (520, 310) on a frame at
                // (500, 300) stores (20, 10), and a move to (620, 360) then puts the frame at
                // (600, 350).
                m_dragOffset = mouse()->globalPosition().toPoint() - m_dialog->frameGeometry().topLeft();
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_dragging) {
                m_moved = true;
                m_dialog->move(mouse()->globalPosition().toPoint() - m_dragOffset);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            break;
        default:
            break;
        }
    }
    return false;
}

OverlayBackdrop::OverlayBackdrop(QWidget *overlay) : m_seeThrough(desktopComposites())
{
    overlay->setAttribute(Qt::WA_TranslucentBackground, m_seeThrough);
    followKeys(overlay);
}

namespace {

class KeyHandOver : public QObject {
public:
    static constexpr const char *kName = "key-hand-over";

    explicit KeyHandOver(QWidget *overlay) : QObject(overlay), m_overlay(overlay)
    {
        setObjectName(QLatin1String(kName));
        overlay->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_overlay)
            return false;
        if (event->type() == QEvent::Show) {
            m_overlay->activateWindow();
        } else if (event->type() == QEvent::Hide) {
            QWidget *owner = m_overlay->parentWidget() ? m_overlay->parentWidget()->window() : nullptr;
            QWidget *active = QApplication::activeWindow();
            // The owner is activated only while the application is active and no other window of
            // it has taken over, so closing an overlay does not pull the user back from elsewhere.
            if (owner && owner->isVisible() && QGuiApplication::applicationState() == Qt::ApplicationActive
                && (!active || active == m_overlay))
                owner->activateWindow();
        }
        return false;
    }

private:
    QWidget *m_overlay;
};

} // namespace

void followKeys(QWidget *overlay)
{
    // The helper is found by its object name among the direct children, so a second call for the
    // same widget adds nothing. It is the overlay's child and goes with it.
    if (overlay && !overlay->findChild<QObject *>(QLatin1String(KeyHandOver::kName), Qt::FindDirectChildrenOnly))
        new KeyHandOver(overlay);
}

void OverlayBackdrop::capture(QWidget *window)
{
    if (m_seeThrough || !window)
        return;
    m_snapshot = window->grab();
}

// In logical pixels: a 2400 x 1600 picture grabbed at a device pixel ratio of 2 counts as 1200 x
// 800.
QSize OverlayBackdrop::snapshotSize() const { return m_snapshot.deviceIndependentSize().toSize(); }

void OverlayBackdrop::paint(QPainter &p) const
{
    if (!m_seeThrough && !m_snapshot.isNull())
        p.drawPixmap(0, 0, m_snapshot);
}

} // namespace tovalia

#include "moc_dialog_host.cpp"
