// The canvas of one rich-menu page: one painted surface, as large as the space it is given allows
// and centred in it, showing the page's picture (or its placeholder) inset by 14 pixels, the areas
// numbered, labelled and marked by their issues, the snap guides, the band of a rubber-band
// selection, the rectangle being drawn and the selection with its handles and coordinates.
//
// Pointer and key events go to its interaction core (RichMenuCanvasState), which decides what
// they do; the page hands in its state through `setConfig` and takes the results by callbacks,
// synchronously from the event handlers. A drag changes only the canvas's own preview and hands
// the page one result on release.
#pragma once

#include "widgets/richmenu/richmenu_canvas_state.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

template <typename T>
class QFutureWatcher;

namespace tovalia {

class SpinnerWidget;

struct RichMenuCanvasConfig {
    // Size, areas, selection, the editing flags and the select / commit / create callbacks.
    RmCanvasInputs core;
    // The page's picture: a newly picked one, else the one loaded from the cloud service.
    std::optional<QByteArray> image;
    // The page's picture is being downloaded.
    bool imageLoading = false;
    QList<int> errorAreas;
    // Areas with a warning and no error.
    QList<int> warningAreas;
    int pageIndex = 0;
    QStringList pageNames;
    // Delete these areas.
    std::function<void(const QList<int> &)> remove;
    // Duplicate the selected areas.
    std::function<void()> duplicate;
    // Switch drawing mode on or off.
    std::function<void(bool)> setDrawMode;
    // The page's identity ("canvas-" + local key + "-" + size): a new key starts the canvas afresh,
    // dropping a gesture under way. Empty keys never differ.
    QString key;
};

class RichMenuCanvas : public QWidget {
    Q_OBJECT
public:
    // The frame of a selected area, the handles' size and the grown group box, in view pixels.
    static constexpr double kHandleSize = 10;
    static constexpr double kGroupBoxGrow = 4;
    // Guides are drawn in this colour.
    static constexpr QRgb kGuideColor = 0xFFE5398F;

    explicit RichMenuCanvas(QWidget *parent = nullptr);
    ~RichMenuCanvas() override;

    void setConfig(RichMenuCanvasConfig config);
    const RichMenuCanvasConfig &config() const { return m_config; }
    RichMenuCanvasState &state() { return m_state; }
    const RichMenuCanvasState &state() const { return m_state; }

    // The decoded picture shown (null while none).
    const QImage &picture() const { return m_picture; }
    // True from a new picture until it is decoded (also while the canvas waits for its size).
    bool isDecoding() const
    {
        return !m_decode.isNull() || (!m_bytes.isEmpty() && m_decodedWidth == 0 && !m_pictureFailed);
    }
    // The bytes given do not decode to a picture.
    bool pictureFailed() const { return m_pictureFailed; }
    // The background shows the loading spinner.
    bool showsSpinner() const;

    // View pixels per menu pixel.
    double scale() const { return m_state.scale(); }
    // The canvas inside the widget: (2500 × scale + 28) × (H × scale + 28), centred.
    QRectF canvasRect() const;
    // Widget position of a menu position.
    QPointF widgetPoint(QPointF menu) const;

    // The drawing box as a release would take it, while a draw is under way.
    std::optional<RmBox> drawBox() const;
    // The drawing box is too small to become an area (shown in the error colour).
    bool drawBoxTooSmall() const;
    // The text of the coordinate tag shown now (empty while none).
    QString coordTagText() const;
    // The area under the mouse, as the boxes show it (none while an operation runs).
    std::optional<int> hoveredArea() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct AreaLook;

    void setImage(const std::optional<QByteArray> &bytes);
    // The width the picture is decoded at for the page as it is drawn now.
    int wantedPictureWidth() const;
    void decodePicture();
    void decodeWhenShown();
    void relayout();
    void onHover(QPointF view);
    void cancelGesture();
    // The rule of the key table that applies; with `apply` it also takes effect.
    bool onKey(const QKeyEvent *event, bool apply);
    void nudge(int dx, int dy);
    QPointF toCanvas(QPointF widget) const;
    void placeSpinner();

    const QPixmap &background();
    AreaLook lookOf(int index, const QList<int> &selected, std::optional<int> hovered) const;
    // While areas move, the areas that stand still below and above them come from two pictures
    // made at the gesture's first frame: a frame draws the two and the moving areas between.
    void paintAreas(QPainter &p, const QRectF &menu);
    // Makes the two pictures for these moving areas unless they are made already; false when none
    // of them is shown.
    bool prepareStillLayers(const QList<int> &moving, const QRectF &menu);
    void dropStillLayers();
    // The page's room in view coordinates.
    QRectF menuRect() const;
    void paintStillLayer(QPixmap &layer, const QRectF &room, int from, int to, const QList<int> &selected,
                         const QPixmap *under);
    void paintPlaceholder(QPainter &p, const QRectF &box, const QString &message) const;
    void paintArea(QPainter &p, const AreaLook &look) const;
    void paintSelection(QPainter &p) const;
    void paintCoordTag(QPainter &p, const QRectF &anchor, const QString &text) const;
    QRectF coordTagRect(const QRectF &anchor, const QString &text) const;
    // A change of the state: while areas move, the parts that move (before and after) are
    // repainted, and the still areas are left alone.
    void repaintChanged();
    // What a frame of a move or resize draws beside the still areas, in widget coordinates; empty
    // when nothing moves.
    QRegion movingRegion() const;

    RichMenuCanvasState m_state;
    RichMenuCanvasConfig m_config;
    QByteArray m_bytes;
    QImage m_picture;
    bool m_pictureFailed = false;
    int m_decodedWidth = 0; // the width the picture was (or is being) decoded at
    QPointer<QFutureWatcher<QImage>> m_decode;
    QPointF m_origin;
    QPixmap m_background;
    QString m_backgroundKey;
    QPixmap m_stillBelow; // the background and the areas below the first moving one
    QPixmap m_stillAbove; // the areas above the last moving one, on transparency
    QByteArray m_stillKey;
    QRegion m_movingDrawn; // what the last partial repaint covered of the moving parts
    int m_stillFirst = 0; // the first and last moving area the pictures were made for
    int m_stillLast = -1;
    bool m_stillQueued = false;
    static constexpr double kStillMargin = 4;
    int m_configGeneration = 0;
    SpinnerWidget *m_spinner = nullptr;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
};

} // namespace tovalia
