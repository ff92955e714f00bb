// The canvas of one rich-menu page: the page's picture scaled to the width it is given with a
// 14-pixel margin, its areas numbered and marked by their issues, the selection with its handles,
// the snap guides, the band of a rubber-band selection and the preview of an area being drawn.
// Pointer and key events go to its interaction core (RichMenuCanvasState), which decides what
// they do; the page hands in its state through `setConfig` and takes the results by callbacks.
#pragma once

#include "widgets/richmenu/richmenu_canvas_state.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

template <typename T>
class QFutureWatcher;

namespace tovalia {

struct RichMenuCanvasConfig {
    RmCanvasInputs core;
    std::optional<QByteArray> image;
    bool imageLoading = false;
    QList<int> errorAreas;
    QList<int> warningAreas;
    int pageIndex = 0;
    QStringList pageNames;
    std::function<void(const QList<int> &)> remove;
    std::function<void()> duplicate;
    std::function<void(bool)> setDrawMode;
};

class RichMenuCanvas : public QWidget {
    Q_OBJECT
public:
    explicit RichMenuCanvas(QWidget *parent = nullptr);
    ~RichMenuCanvas() override;

    void setConfig(RichMenuCanvasConfig config);
    RichMenuCanvasState &state() { return m_state; }
    const RichMenuCanvasState &state() const { return m_state; }
    // The decoded picture shown (null while none).
    const QImage &picture() const { return m_picture; }
    bool isDecoding() const { return !m_decode.isNull(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setImage(const std::optional<QByteArray> &bytes);
    void relayout();
    void updateCursor(QPointF pos);

    RichMenuCanvasState m_state;
    RichMenuCanvasConfig m_config;
    QByteArray m_bytes;
    QImage m_picture;
    QPointer<QFutureWatcher<QImage>> m_decode;
};

} // namespace tovalia
