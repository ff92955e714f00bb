/*
 * Places a picture behind a fixed frame and turns the part inside that frame into a prepared
 * background. Drags, wheel turns, pinches, buttons and the slider all change one crop state and
 * then run refresh(), which rewrites the widgets from that state and repaints the viewport. The
 * viewport widget remembers only the drag under way and calls the dialog for layout, painting,
 * panning and zooming. apply() awaits the preparation with the dialog locked, then either stores
 * the outcome and accepts or shows the failure. done() and the destructor share one answer object,
 * so leaving without a result is answered too.
 */
#include "widgets/richmenu/richmenu_crop_dialog.h"

#include "core/task_util.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"
#include "widgets/richmenu/richmenu_painters.h"

#include <QCoro/QCoroFuture>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Equal slider travel multiplies the zoom by an equal factor: 0 is 100%, 693 is exp(0.693), about
// 200%, and -693 is about 50%.
constexpr double kSliderSteps = 1000; // slider units to one step of ln(zoom)

// The viewport: paints through the dialog and hands it the user's drags, wheel and pinches.
class CropViewport final : public QWidget {
public:
    // Built without a parent; the dialog's layout adopts it when it is added. The dialog pointer
    // is not owned and has to outlive the viewport, which holds as the viewport is a child within
    // it.
    CropViewport(RichMenuCropDialog *dialog, int height) : QWidget(nullptr), m_dialog(dialog)
    {
        setObjectName(u"rmCropViewport"_s);
        setFixedHeight(height);
        setMinimumWidth(320);
        setAttribute(Qt::WA_AcceptTouchEvents, false);
        m_progress = new QProgressBar(this);
        // An equal minimum and maximum put the bar into its indeterminate, moving state, as the
        // preparation reports no progress.
        m_progress->setRange(0, 0);
        m_progress->setTextVisible(false);
        m_progress->setFixedSize(220, 4);
        m_progress->hide();
    }
    // 852 is the dialog's maximum width of 900 less an inset of 24 on either side.
    QSize sizeHint() const override { return {852, height()}; }
    QProgressBar *progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_dialog->paintViewport(p, size());
    }
    void resizeEvent(QResizeEvent *) override
    {
        // The frame follows the viewport's size, and pans and zooms are measured against it, so it
        // is laid out again on each resize.
        m_dialog->layoutViewport(size());
        m_progress->move((width() - m_progress->width()) / 2, height() / 2 - 14);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        m_last = e->position();
        m_dragging = true;
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!m_dragging)
            return;
        const QPointF now = e->position();
        m_dialog->panBy(now - m_last);
        // Each move passes on only the distance since the previous event. The last position
        // advances even when a busy dialog ignores the pan, so the picture doesn't jump once
        // panning works again.
        m_last = now;
    }
    void mouseReleaseEvent(QMouseEvent *) override { m_dragging = false; }
    void wheelEvent(QWheelEvent *e) override
    {
        // Taken here, so that no scrolling view around the dialog scrolls too.
        e->accept();
        const double dy = rmWheelDy(e->pixelDelta(), e->angleDelta());
        if (dy != 0)
            m_dialog->zoomAt(m_dialog->crop().zoom() * rmWheelZoomFactor(dy), e->position());
    }
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::NativeGesture) {
            auto *g = static_cast<QNativeGestureEvent *>(e);
            if (g->gestureType() == Qt::ZoomNativeGesture) {
                // The gesture's value is the change since the previous event, not the total: 0.1
                // at a zoom of 2 asks for 2.2. The fingers' position is the focal point.
                m_dialog->zoomAt(m_dialog->crop().zoom() * (1 + g->value()), g->position());
                return true;
            }
        }
        return QWidget::event(e);
    }

private:
    RichMenuCropDialog *m_dialog;
    QProgressBar *m_progress;
    QPointF m_last;
    bool m_dragging = false;
};

// A 14 × 14 circle of `rgb` with a thin border in the theme's strong-border colour.
QIcon swatch(quint32 rgb)
{
    // 28 device pixels at a ratio of 2 make 14 logical ones. The circle starts at 0.5 and is 13
    // wide, so its border of width 1 covers 0 to 14 and isn't cut off.
    QPixmap pixmap(28, 28);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(currentTheme().tokens.borderStrong, 1));
    p.setBrush(QColor::fromRgb(rgb));
    p.drawEllipse(QRectF(0.5, 0.5, 13, 13));
    p.end();
    return QIcon(pixmap);
}

QString oneDecimal(double v) { return QString::number(v, 'f', 1); }

// The base class takes the content widget in its constructor, before any member of the dialog
// exists. The empty widget is therefore made here, and the constructor's body finds it again by
// its object name, so the two names have to match.
QWidget *cropContent()
{
    auto *content = new QWidget;
    content->setObjectName(u"rmCropContent"_s);
    return content;
}

} // namespace

// The 410 is left for everything but the viewport. A window 900 high gives 490; one of 600 would
// give 190 and is raised to 240; one of 1000 would give 590 and is held at 560.
int RichMenuCropDialog::viewportHeightFor(int windowHeight) { return std::clamp(windowHeight - 410, 240, 560); }

// The initialisers rely on the order in which the members are declared: m_source and m_areas are
// filled first, and m_crop and m_grid read those members, as the parameters have been moved from
// by then. A picture without a width or height counts as 1 pixel, which keeps zero out of the crop
// arithmetic.
RichMenuCropDialog::RichMenuCropDialog(RmSource source, QImage image, const QString &size, QByteArray bytes,
                                       QList<RichMenuArea> areas, std::optional<RmRect> rect, RmBg bg, QWidget *parent)
    : AppDialog(tr("裁切背景圖"), lineIcon(Icon::image), cropContent(), parent), m_source(std::move(source)),
      m_image(std::move(image)), m_size(size), m_bytes(std::move(bytes)), m_areas(std::move(areas)),
      m_crop(std::max(1, m_source.width()), std::max(1, m_source.height()), size, rect), m_bg(bg),
      m_grid(!m_areas.isEmpty())
{
    // Closing destroys the dialog, so code that keeps a pointer across an await has to guard it,
    // as apply() does.
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(900);
    setScrollable(false);
    setShowClose(true);
    setSubtitle(tr("拖曳移動圖片，用滑鼠滾輪或觸控板雙指縮放，把要顯示的部分放進框內"));

    auto *body = new QVBoxLayout(findChild<QWidget *>(u"rmCropContent"_s));
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);

    // Sizes and scale.
    auto *infoBox = new QWidget;
    auto *info = new FlowLayout(infoBox, 12, 8);
    const int th = m_crop.th();
    auto *sizePill = new StatusPill(richMenuSizeLabel(size) + u"  %1×%2"_s.arg(kRichMenuWidth).arg(th), StatusTone::brand);
    info->addWidget(sizePill);
    m_sizes = new KitText(sizesText(), textStyle(TextRole::bodySmall));
    m_sizes->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    info->addWidget(m_sizes);
    m_lowRes = new StatusPill(QString(), StatusTone::warning);
    m_lowRes->setIcon(lineIcon(Icon::warning, [] { return toneSolid(StatusTone::warning); }));
    // The width follows from the 1.5 limit used in refresh(): 2500 / 1.5 is 1666.7, rounded up to
    // 1667, the narrowest whole picture that isn't enlarged beyond that limit.
    m_lowRes->setTip(tr("建議使用寬度至少 %1 像素的圖片，輸出會比較清楚").arg(int(std::ceil(kRichMenuWidth / 1.5))));
    info->addWidget(m_lowRes);
    m_scale = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_scale->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    info->addWidget(m_scale);
    body->addWidget(infoBox);

    // The viewport.
    // The application's window, also when the dialog opens over another dialog.
    const QWidget *owner = parent ? parent->window() : nullptr;
    // The climb ends at the first window that is no dialog, or at a dialog without a parent, whose
    // own height then counts.
    while (owner && qobject_cast<const QDialog *>(owner) && owner->parentWidget())
        owner = owner->parentWidget()->window();
    const int windowHeight = owner ? owner->height()
                                   : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().height() : 900);
    m_viewport = new CropViewport(this, viewportHeightFor(windowHeight));
    body->addWidget(m_viewport);

    // Zoom.
    auto *zoomRow = new QHBoxLayout;
    zoomRow->setSpacing(8);
    m_zoomOut = iconButton(lineIcon(Icon::remove), tr("縮小"));
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setAccessibleName(tr("縮放"));
    m_zoomIn = iconButton(lineIcon(Icon::add), tr("放大"));
    m_percent = new KitText(QString(), textStyle(TextRole::labelMedium));
    m_percent->setFixedWidth(52);
    m_percent->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_center = outlinedButton(tr("置中"));
    m_fill = outlinedButton(tr("填滿"));
    m_showAll = outlinedButton(tr("完整顯示"));
    zoomRow->addWidget(m_zoomOut);
    zoomRow->addWidget(m_slider, 1);
    zoomRow->addWidget(m_zoomIn);
    zoomRow->addWidget(m_percent);
    zoomRow->addSpacing(8);
    zoomRow->addWidget(m_center);
    zoomRow->addWidget(m_fill);
    zoomRow->addWidget(m_showAll);
    body->addLayout(zoomRow);

    const double zMin = m_crop.zMin();
    // The range is set before valueChanged is connected, so a value moved by the new limits can't
    // zoom the picture.
    m_slider->setRange(int(std::lround(std::log(zMin) * kSliderSteps)), int(std::lround(std::log(RmCropState::kZMax) * kSliderSteps)));
    // Dividing and multiplying by the same 1.25 makes one step out and one step in cancel, as long
    // as neither meets a zoom limit.
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoomAt(m_crop.zoom() / 1.25, std::nullopt); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoomAt(m_crop.zoom() * 1.25, std::nullopt); });
    // refresh() moves the slider too, and valueChanged fires for that as well; the flag lets only
    // the user's own movement through.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_syncingSlider)
            zoomAt(std::exp(value / kSliderSteps), std::nullopt);
    });
    connect(m_center, &QPushButton::clicked, this, [this] {
        if (m_busy)
            return;
        m_crop.center();
        refresh();
    });
    connect(m_fill, &QPushButton::clicked, this, [this] { setRect(m_crop.cover()); });
    connect(m_showAll, &QPushButton::clicked, this, [this] { setRect(m_crop.contain()); });

    // Background.
    auto *bgRow = new QHBoxLayout;
    bgRow->setSpacing(10);
    auto *bgLabel = new KitText(tr("空白處底色"), textStyle(TextRole::labelMedium));
    bgRow->addWidget(bgLabel);
    // The segments paint their icons in their ink, so the chosen colour shows in a swatch beside them.
    m_bgChoice = new SegmentedControl({{tr("白色"), {}}, {tr("黑色"), {}}, {tr("自動"), {}}});
    m_bgChoice->setSize(SegmentedControl::Size::compact);
    m_bgChoice->setCurrentIndex(int(m_bg));
    connect(m_bgChoice, &SegmentedControl::chosen, this, [this](int index) {
        if (m_busy)
            return;
        m_bg = RmBg(index);
        refresh();
    });
    bgRow->addWidget(m_bgChoice);
    m_swatch = new QLabel;
    m_swatch->setObjectName(u"rmCropSwatch"_s);
    m_swatch->setFixedSize(14, 14);
    bgRow->addWidget(m_swatch);
    bgRow->addWidget(new InlineHelp(tr("「完整顯示」或圖片比框小時，框內沒有圖片的地方會填這個顏色；透明的 PNG 也會填上這個顏色。「自動」取圖片邊緣的平均色。")));
    bgRow->addStretch(1);
    if (!m_areas.isEmpty()) {
        QPushButton *chip = outlinedButton(tr("顯示按鈕區塊"));
        chip->setObjectName(u"rmCropAreasChip"_s);
        chip->setCheckable(true);
        chip->setChecked(m_grid);
        chip->setIcon(lineIcon(Icon::gridView, [this] {
            return m_grid ? currentTheme().scheme.primary : currentTheme().scheme.onSurfaceVariant;
        }));
        // There is no busy check here: the areas are only painted over the preview and are not
        // passed to the preparation, so toggling them can't alter a result in the making.
        connect(chip, &QPushButton::toggled, this, [this](bool on) {
            m_grid = on;
            refresh();
        });
        m_chip = chip;
        bgRow->addWidget(chip);
    }
    body->addLayout(bgRow);

    m_errorBox = new Callout(QString(), StatusTone::danger);
    m_errorBox->setIcon(lineIcon(Icon::error, [] { return toneSolid(StatusTone::danger); }));
    m_errorBox->hide();
    body->addWidget(m_errorBox);

    m_cancel = textButton(tr("取消"), this);
    m_apply = filledButton(tr("套用"), this);
    m_apply->setObjectName(u"rmCropApply"_s);
    m_apply->setIcon(lineIcon(Icon::check, [] { return currentScheme().onPrimary; }));
    m_apply->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &RichMenuCropDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // Keeps a second press from starting another preparation while one is running.
        if (!m_busy)
            startDetached(apply(), "rich-menu crop");
    });
    setActions({m_cancel, m_apply});
    // refresh() touches nearly all the widgets without null checks, so its first call has to come
    // after they have been created. It also fills in the texts left empty above.
    refresh();
}

// A dialog destroyed without going through done(), for instance together with its parent, still
// sends its answer, so a listener isn't left waiting.
RichMenuCropDialog::~RichMenuCropDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

// The automatic colour is worked out on first use and kept, since each refresh and each paint may
// ask for it. The cache is never reset, which relies on the picture staying the same for the
// dialog's life. Without a picture the colour is white.
quint32 RichMenuCropDialog::rgbOf(RmBg bg) const
{
    if (bg != RmBg::Auto)
        return rmBackgroundColor(m_source, bg);
    if (!m_autoBg)
        m_autoBg = m_source.isNull() ? 0xFFFFFFu : rmBackgroundColor(m_source, RmBg::Auto, kRichMenuWidth, m_crop.th());
    return *m_autoBg;
}

QString RichMenuCropDialog::errorText() const { return m_error; }

QString RichMenuCropDialog::zoomText() const { return u"%1%"_s.arg(std::lround(m_crop.zoom() * 100)); }

// A scale of 2.5 gives the blur warning with "2.5", 1.2 reads as enlarged 1.2 times, and 0.5 as
// reduced 1 / 0.5 = 2.0 times. The 1.001 keeps rounding noise around 1 from being called an
// enlargement. The last branch divides, so the scale must not be zero.
QString RichMenuCropDialog::scaleText() const
{
    const double f = m_crop.outputScale();
    if (f > 1.5)
        return tr("圖片解析度偏低，放大後可能模糊（放大 %1 倍）").arg(oneDecimal(f));
    if (f > 1.001)
        return tr("放大 %1 倍").arg(oneDecimal(f));
    return tr("縮小 %1 倍").arg(oneDecimal(1 / f));
}

QString RichMenuCropDialog::sizesText() const
{
    return tr("原圖 %1×%2　→　輸出 %3×%4").arg(m_crop.sw()).arg(m_crop.sh()).arg(kRichMenuWidth).arg(m_crop.th());
}

void RichMenuCropDialog::layoutViewport(QSize size)
{
    m_frame = RmCropState::frameIn(QSizeF(size), m_crop.th());
}

void RichMenuCropDialog::paintViewport(QPainter &p, QSize size)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF all(QPointF(0, 0), QSizeF(size));
    QPainterPath rounded;
    rounded.addRoundedRect(all, 10, 10);
    p.setClipPath(rounded);
    p.fillRect(all, QColor::fromRgba(0xFF26282B));
    // The colour lies under the picture, so it shows both where the picture doesn't reach and
    // through its transparent pixels.
    p.fillRect(m_frame, QColor::fromRgb(rgbOf(m_bg)));
    const RmRect &r = m_crop.rect();
    // An empty rectangle would divide by zero below; then, as without a preview image, the frame
    // shows only its colour.
    if (r.w > 0 && !m_image.isNull()) {
        // Viewport pixels per source pixel. With a frame 600 wide and a rectangle 3000 wide at x
        // 500, s is 0.2 and the picture starts 100 pixels left of the frame. The target uses the
        // source's size, so the preview's own resolution doesn't matter.
        const double s = m_frame.width() / r.w;
        const QRectF picture(m_frame.left() - r.x * s, m_frame.top() - r.y * s, m_crop.sw() * s, m_crop.sh() * s);
        p.drawImage(picture, m_image);
    }
    QFont label = appFont(textStyle(TextRole::labelMedium).withSize(12).withWeight(600));
    OverlayPainter(m_frame, m_grid ? m_areas : QList<RichMenuArea>{}, kRichMenuWidth, m_crop.th(), label, Qt::white)
        .paint(p, QSizeF(size));
    if (m_crop.letterboxed() && !m_busy) {
        p.setPen(QColor(255, 255, 255, 204));
        p.setFont(appFont(textStyle(TextRole::bodySmall).withSize(12)));
        // drawText() takes the baseline, so the ascent is added to leave 6 pixels between the
        // frame and the top of the text.
        p.drawText(QPointF(m_frame.left(), m_frame.bottom() + 6 + p.fontMetrics().ascent()),
                   tr("框內沒有圖片的地方會填入底色"));
    }
    if (m_busy) {
        p.fillRect(all, QColor::fromRgba(0x88000000));
        p.setPen(Qt::white);
        p.setFont(appFont(textStyle(TextRole::bodyMedium).withSize(14)));
        // The text starts 2 pixels below the middle, clear of the progress bar, which begins 14
        // above it and is 4 high.
        const QRectF text(0, size.height() / 2.0 - 10 + 12, size.width(), 24);
        p.drawText(text, Qt::AlignHCenter | Qt::AlignTop, tr("正在輸出並壓縮圖片…"));
    }
}

// Despite its name, `factor` is the zoom to reach, not a multiplier; callers multiply the present
// zoom themselves.
void RichMenuCropDialog::zoomAt(double factor, std::optional<QPointF> focal)
{
    if (m_busy)
        return;
    m_crop.zoomTo(factor, m_frame, focal);
    refresh();
}

void RichMenuCropDialog::panBy(QPointF delta)
{
    if (m_busy)
        return;
    m_crop.pan(delta, m_frame);
    refresh();
}

void RichMenuCropDialog::setRect(const RmRect &rect)
{
    if (m_busy)
        return;
    m_crop.setRect(rect);
    refresh();
}

void RichMenuCropDialog::refresh()
{
    const double zoom = m_crop.zoom();
    const double zMin = m_crop.zMin();
    const double f = m_crop.outputScale();
    // Both labels get the same text and just one is visible; the switch at 1.5 has to agree with
    // the limit in scaleText().
    m_lowRes->setLabel(scaleText());
    m_lowRes->setVisible(f > 1.5);
    m_scale->setText(scaleText());
    m_scale->setVisible(f <= 1.5);
    // The small margins disable a button when the zoom misses its limit only by rounding.
    m_zoomOut->setEnabled(!m_busy && zoom > zMin + 0.000001);
    m_zoomIn->setEnabled(!m_busy && zoom < 3.999999);
    m_slider->setEnabled(!m_busy && zMin < RmCropState::kZMax);
    // Without the flag the slider's rounding would flow back into the crop: a zoom of 1.5 becomes
    // 405 units, and exp(0.405) is 1.4993.
    m_syncingSlider = true;
    m_slider->setValue(int(std::lround(std::log(std::clamp(zoom, zMin, RmCropState::kZMax)) * kSliderSteps)));
    m_syncingSlider = false;
    m_percent->setText(zoomText());
    for (QWidget *w : {static_cast<QWidget *>(m_center), static_cast<QWidget *>(m_fill),
                       static_cast<QWidget *>(m_showAll), static_cast<QWidget *>(m_bgChoice),
                       static_cast<QWidget *>(m_cancel)})
        w->setEnabled(!m_busy);
    m_bgChoice->setCurrentIndex(int(m_bg));
    m_swatch->setPixmap(swatch(rgbOf(m_bg)).pixmap(14, 14));
    m_errorBox->setMessage(m_error);
    m_errorBox->setVisible(!m_error.isEmpty());
    // The button is changed only when the busy state flips, not on each drag or zoom step.
    // Afterwards its text and icon have to be set again, since the busy look replaced them.
    if (m_busy != isButtonBusy(m_apply)) {
        // While preparing: "處理中…" with the spinner in place of the icon, and disabled.
        if (m_busy)
            m_apply->setText(tr("處理中…"));
        setButtonBusy(m_apply, m_busy, {}, true);
        if (!m_busy) {
            m_apply->setText(tr("套用"));
            m_apply->setIcon(lineIcon(Icon::check, [] { return currentScheme().onPrimary; }));
        }
    }
    setShowClose(!m_busy);
    m_viewport->setCursor(m_busy ? Qt::WaitCursor : Qt::SizeAllCursor);
    static_cast<CropViewport *>(m_viewport)->progress()->setVisible(m_busy);
    m_viewport->update();
    // Sent at the end of each refresh, also after toggling the areas or showing an error.
    Q_EMIT changed();
}

QCoro::Task<void> RichMenuCropDialog::apply()
{
    // The dialog may be destroyed during the await. This pointer lives in the coroutine and turns
    // null then, so it is checked before any member is touched again.
    QPointer<RichMenuCropDialog> self(this);
    m_busy = true;
    m_error.clear();
    refresh();
    // Copies, so that the outcome reports exactly the values the file was prepared with.
    const RmRect rect = m_crop.rect();
    const RmBg bg = m_bg;
    std::optional<RmPrepResult> result;
    QString failure;
    try {
        // Missing file bytes are passed on as no value rather than as an empty file.
        std::optional<QByteArray> input;
        if (!m_bytes.isEmpty())
            input = m_bytes;
        std::optional<RmRect> cropRect = rect;
        result = co_await prepareRichMenuSourceAsync(m_source, m_crop.th(), input, bg, cropRect);
    } catch (const RmImageException &e) {
        failure = e.message;
    } catch (const std::exception &e) {
        failure = tr("處理圖片時發生錯誤：") + QString::fromUtf8(e.what());
    }
    // Gone, or closed meanwhile: the result goes nowhere.
    if (!self || m_once.isAnswered())
        co_return;
    m_busy = false;
    if (result) {
        // Has to be stored before accept(), which leads to done(), where the answer is sent.
        m_once.chosen = RmCropOutcome{rect, bg, std::move(*result)};
        refresh();
        accept();
        co_return;
    }
    // The dialog stays open with its crop unchanged, so the user can adjust it and try again; the
    // next attempt clears the message.
    m_error = failure;
    refresh();
}

void RichMenuCropDialog::keyPressEvent(QKeyEvent *event)
{
    // QDialog would reject on Escape; swallowing the key keeps the dialog open until the
    // preparation ends.
    if (m_busy && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    AppDialog::keyPressEvent(event);
}

// The answer is settled before the base class closes the dialog and sent after, so listeners run
// when closing has been handled. A repeated call finds it settled and sends nothing.
void RichMenuCropDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

RichMenuCropDialog *showRichMenuCropDialog(QWidget *context, const RmSource &source, const QImage &image,
                                           const QString &size, const QByteArray &bytes,
                                           const QList<RichMenuArea> &areas, const std::optional<RmRect> &rect,
                                           RmBg bg)
{
    auto *dialog = new RichMenuCropDialog(source, image, size, bytes, areas, rect, bg, dialogParentOf(context));
    // open() returns at once; the result arrives later through answered() or answerOf().
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<RmCropOutcome>> answerOf(RichMenuCropDialog *dialog)
{
    co_return co_await AnswerAwaiter<RichMenuCropDialog, std::optional<RmCropOutcome>>(dialog);
}

} // namespace tovalia

#include "moc_richmenu_crop_dialog.cpp"
