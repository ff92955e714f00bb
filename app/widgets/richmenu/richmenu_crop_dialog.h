// "裁切背景圖": which part of a picture becomes a page's background. The picture lies behind a fixed
// frame of the page's shape; it is dragged, zoomed by the wheel, a pinch, the buttons or the slider,
// centred, made to fill the frame or shown whole, and the colour of the frame's uncovered parts is
// chosen. "套用" prepares the file on the worker and answers the rectangle, the background and the
// prepared file; leaving otherwise answers none. A click beside the dialog never closes it, and
// while "套用" works nothing but the areas chip can be used, Escape included.
#pragma once

#include "models/richmenu/image_crop.h"
#include "models/richmenu/image_prep.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QImage>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace tovalia {

class Callout;
class KitText;
class SegmentedControl;
class StatusPill;

// What "套用" chose and made.
struct RmCropOutcome {
    RmRect rect;
    RmBg bg = RmBg::White;
    RmPrepResult result;
};

class RichMenuCropDialog : public AppDialog {
    Q_OBJECT
public:
    // `image` is the preview of `source` (any size; it is stretched over the picture); `bytes` the
    // file as read, passed on to the preparation.
    RichMenuCropDialog(RmSource source, QImage image, const QString &size, QByteArray bytes,
                       QList<RichMenuArea> areas, std::optional<RmRect> rect, RmBg bg, QWidget *parent = nullptr);
    ~RichMenuCropDialog() override;

    const RmCropState &crop() const { return m_crop; }
    RmBg background() const { return m_bg; }
    // The colour a background choice stands for, 0xRRGGBB.
    quint32 rgbOf(RmBg bg) const;
    bool isBusy() const { return m_busy; }
    bool showsAreas() const { return m_grid; }
    // The failure of the last "套用", empty while there is none.
    QString errorText() const;
    // Where the frame sits in the viewport.
    QRectF frame() const { return m_frame; }

    QWidget *viewport() const { return m_viewport; }
    QToolButton *zoomOutButton() const { return m_zoomOut; }
    QToolButton *zoomInButton() const { return m_zoomIn; }
    QSlider *zoomSlider() const { return m_slider; }
    // "100%"
    QString zoomText() const;
    QPushButton *centerButton() const { return m_center; }
    QPushButton *fillButton() const { return m_fill; }
    QPushButton *showAllButton() const { return m_showAll; }
    SegmentedControl *backgroundChoice() const { return m_bgChoice; }
    // "顯示按鈕區塊"; null for a page without areas.
    QAbstractButton *areasChip() const { return m_chip; }
    QPushButton *applyButton() const { return m_apply; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The scale of the output against the crop: the warning pill while it is above 1.5, else the
    // plain text.
    StatusPill *lowResolutionPill() const { return m_lowRes; }
    QString scaleText() const;
    // "原圖 3000×2000　→　輸出 2500×1686"
    QString sizesText() const;

    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<RmCropOutcome> answer() const { return m_once.answer(); }

    // The viewport's height in a window `windowHeight` high.
    static int viewportHeightFor(int windowHeight);

    // The painting of the viewport (it holds no state of its own).
    void paintViewport(QPainter &p, QSize size);
    void layoutViewport(QSize size);
    void zoomAt(double factor, std::optional<QPointF> focal);
    void panBy(QPointF delta);

Q_SIGNALS:
    void answered(std::optional<RmCropOutcome> outcome);
    // The rectangle, the background or the busy state changed.
    void changed();

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<void> apply();
    void setRect(const RmRect &rect);
    void refresh();

    RmSource m_source;
    QImage m_image;
    QString m_size;
    QByteArray m_bytes;
    QList<RichMenuArea> m_areas;
    RmCropState m_crop;
    RmBg m_bg;
    mutable std::optional<quint32> m_autoBg;
    bool m_grid;
    bool m_busy = false;
    QString m_error;
    QRectF m_frame;

    QWidget *m_viewport = nullptr;
    StatusPill *m_lowRes = nullptr;
    KitText *m_scale = nullptr;
    KitText *m_sizes = nullptr;
    QToolButton *m_zoomOut = nullptr;
    QToolButton *m_zoomIn = nullptr;
    QSlider *m_slider = nullptr;
    KitText *m_percent = nullptr;
    QPushButton *m_center = nullptr;
    QPushButton *m_fill = nullptr;
    QPushButton *m_showAll = nullptr;
    SegmentedControl *m_bgChoice = nullptr;
    QLabel *m_swatch = nullptr;
    QAbstractButton *m_chip = nullptr;
    Callout *m_errorBox = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_apply = nullptr;
    bool m_syncingSlider = false;
    AnswerOnce<std::optional<RmCropOutcome>> m_once;
};

// Opens the crop dialog over `context`'s window.
RichMenuCropDialog *showRichMenuCropDialog(QWidget *context, const RmSource &source, const QImage &image,
                                           const QString &size, const QByteArray &bytes,
                                           const QList<RichMenuArea> &areas, const std::optional<RmRect> &rect,
                                           RmBg bg);
QCoro::Task<std::optional<RmCropOutcome>> answerOf(RichMenuCropDialog *dialog);

} // namespace tovalia
