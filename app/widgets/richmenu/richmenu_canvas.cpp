#include "widgets/richmenu/richmenu_canvas.h"

#include "models/richmenu/richmenu_picture.h"
#include "theme/theme_manager.h"
#include "widgets/richmenu/richmenu_painters.h"

#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tovalia {

namespace {

// Pictures are decoded no wider than the canvas ever draws them.
constexpr int kDecodeWidth = 1250;
constexpr double kHandleSize = 8;

using Handle = RichMenuCanvasState::Handle;

Qt::CursorShape cursorOf(Handle handle)
{
    switch (handle) {
    case Handle::tl:
    case Handle::br: return Qt::SizeFDiagCursor;
    case Handle::tr:
    case Handle::bl: return Qt::SizeBDiagCursor;
    case Handle::t:
    case Handle::b: return Qt::SizeVerCursor;
    case Handle::l:
    case Handle::r: return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace

RichMenuCanvas::RichMenuCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rmCanvas"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setMinimumWidth(280);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(tr("選單畫布"));
    m_state.setRepaint([this] { update(); });
    relayout();
}

void RichMenuCanvas::relayout()
{
    // The height given counts too: a canvas squeezed below its preferred height shows the whole
    // picture smaller rather than cut off.
    m_state.layout(width(), height() > 0 ? std::optional<double>(height()) : std::nullopt);
}

RichMenuCanvas::~RichMenuCanvas()
{
    m_state.setRepaint({});
    if (m_decode)
        m_decode->disconnect(this);
}

void RichMenuCanvas::setConfig(RichMenuCanvasConfig config)
{
    const bool sizeChanged = config.core.size != m_config.core.size;
    setImage(config.image);
    m_config = std::move(config);
    m_state.setInputs(m_config.core);
    if (sizeChanged) {
        relayout();
        updateGeometry();
    }
    update();
}

void RichMenuCanvas::setImage(const std::optional<QByteArray> &bytes)
{
    const QByteArray next = bytes.value_or(QByteArray());
    if (next == m_bytes)
        return;
    m_bytes = next;
    m_picture = QImage();
    if (m_decode) {
        m_decode->disconnect(this);
        m_decode->deleteLater();
    }
    if (m_bytes.isEmpty())
        return;
    auto *watcher = new QFutureWatcher<QImage>(this);
    m_decode = watcher;
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        if (watcher == m_decode) {
            m_picture = watcher->result();
            m_decode.clear();
            update();
        }
        watcher->deleteLater();
    });
    watcher->setFuture(decodeRichMenuPictureAway(m_bytes, kDecodeWidth));
}

int RichMenuCanvas::heightForWidth(int width) const
{
    const double scale = std::max(width - 2 * RichMenuCanvasState::kMargin, 80.0) / kRichMenuWidth;
    return int(std::ceil(scale * m_state.h() + 2 * RichMenuCanvasState::kMargin));
}

QSize RichMenuCanvas::sizeHint() const { return {680, heightForWidth(680)}; }

QSize RichMenuCanvas::minimumSizeHint() const { return {280, heightForWidth(280)}; }

void RichMenuCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void RichMenuCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &t = currentTheme();
    const RichMenuCanvasState &s = m_state;
    const double scale = s.scale();
    if (scale <= 0)
        return;
    const int pageHeight = s.h();
    const QRectF box(RichMenuCanvasState::kMargin, RichMenuCanvasState::kMargin, kRichMenuWidth * scale,
                     pageHeight * scale);

    // The picture, or its placeholder.
    QPainterPath frame;
    frame.addRoundedRect(box, 6, 6);
    p.save();
    p.setClipPath(frame);
    p.fillRect(box, t.scheme.surfaceContainerHigh);
    const bool shown = !m_picture.isNull();
    if (shown) {
        p.drawImage(box, m_picture);
    } else {
        p.save();
        p.translate(box.topLeft());
        GridPainter(t.tokens.border, pageHeight).paint(p, box.size());
        p.restore();
        QFont font = p.font();
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(t.scheme.onSurfaceVariant);
        const QString caption = m_config.imageLoading || isDecoding()
            ? tr("背景圖載入中…")
            : tr("尚未上傳背景圖") + QStringLiteral("\n") + tr("建議尺寸 2500 × %1 像素").arg(pageHeight);
        p.drawText(box, Qt::AlignCenter, caption);
    }
    p.restore();
    p.setPen(QPen(t.tokens.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(frame);

    // The areas, numbered from 1 and marked by their issues.
    const QList<RichMenuArea> &areas = s.shownAreas();
    const QList<int> selected = s.sel();
    QFont numberFont = p.font();
    numberFont.setPixelSize(11);
    numberFont.setBold(true);
    p.setFont(numberFont);
    for (int i = 0; i < areas.size(); ++i) {
        const QRectF r = s.toView(areas.at(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor line = shown ? QColor(255, 255, 255, 230) : t.scheme.primary;
        if (m_config.errorAreas.contains(i))
            line = t.scheme.error;
        else if (m_config.warningAreas.contains(i))
            line = t.tokens.warning;
        const bool isSelected = selected.contains(i);
        QColor fill = withAlpha(t.scheme.primary, isSelected ? 0.28 : (shown ? 0.08 : 0.14));
        if (s.hovered() == i && !isSelected)
            fill = withAlpha(t.scheme.primary, 0.2);
        QPainterPath path;
        path.addRoundedRect(r, 3, 3);
        p.fillPath(path, fill);
        p.strokePath(path, QPen(isSelected ? t.scheme.primary : line, isSelected ? 2 : 1.2));
        const QRectF badge(r.left() + 5, r.top() + 5, 18, 18);
        QPainterPath dot;
        dot.addRoundedRect(badge, 9, 9);
        p.fillPath(dot, isSelected ? t.scheme.primary : QColor(0, 0, 0, 153));
        p.setPen(isSelected ? t.scheme.onPrimary : QColor(Qt::white));
        p.drawText(badge, Qt::AlignCenter, QString::number(i + 1));
    }

    // A multi-selection's outline, the single selection's handles.
    if (selected.size() > 1) {
        QList<RichMenuArea> chosen;
        for (int i : selected)
            chosen.append(areas.at(i));
        const QRectF outline = s.toView(RmBox::unionOf(chosen)).adjusted(-3, -3, 3, 3);
        p.save();
        p.translate(outline.topLeft());
        DashedRectPainter(t.scheme.primary).paint(p, outline.size());
        p.restore();
    }
    for (const auto &[handle, centre] : s.handles()) {
        Q_UNUSED(handle)
        const QRectF knob(centre.x() - kHandleSize / 2, centre.y() - kHandleSize / 2, kHandleSize, kHandleSize);
        p.setPen(QPen(t.scheme.primary, 1.5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(knob, 2, 2);
    }

    // Snap guides across the picture.
    p.setPen(QPen(t.tokens.info, 1, Qt::DashLine));
    for (int x : s.guideXs())
        p.drawLine(QPointF(box.left() + x * scale, box.top()), QPointF(box.left() + x * scale, box.bottom()));
    for (int y : s.guideYs())
        p.drawLine(QPointF(box.left(), box.top() + y * scale), QPointF(box.right(), box.top() + y * scale));

    // The band, the area being drawn.
    if (s.op() == RichMenuCanvasState::Op::band) {
        const QRectF band = s.toView(s.realBox(s.startReal(), s.curReal(), false));
        p.setPen(QPen(t.scheme.primary, 1));
        p.setBrush(withAlpha(t.scheme.primary, 0.12));
        p.drawRect(band);
    } else if (s.op() == RichMenuCanvasState::Op::draw) {
        const RmBox drawn = s.realBox(s.startReal(), s.curReal(), m_config.core.snap);
        const bool bigEnough = drawn.width() >= RichMenuCanvasState::kMinDrawn
            && drawn.height() >= RichMenuCanvasState::kMinDrawn;
        const QColor tone = bigEnough ? t.scheme.primary : t.scheme.error;
        p.setPen(QPen(tone, 1.5, Qt::DashLine));
        p.setBrush(withAlpha(tone, 0.16));
        p.drawRect(s.toView(drawn));
        p.setPen(t.scheme.onSurface);
        p.drawText(s.toView(drawn).adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("%1 × %2").arg(drawn.width()).arg(drawn.height()));
    }
}

void RichMenuCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_state.pointerDown(event->position(), true, event->modifiers() & Qt::ShiftModifier);
    event->accept();
}

void RichMenuCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_state.onMove(event->position());
    } else {
        m_state.setHovered(m_state.hitArea(event->position()));
        updateCursor(event->position());
    }
    event->accept();
}

void RichMenuCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_state.pointerUp();
        updateCursor(event->position());
    }
    event->accept();
}

void RichMenuCanvas::leaveEvent(QEvent *event)
{
    m_state.setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void RichMenuCanvas::focusOutEvent(QFocusEvent *event)
{
    if (m_state.op() != RichMenuCanvasState::Op::none || m_state.pendingOp() != RichMenuCanvasState::Op::none)
        m_state.cancel();
    QWidget::focusOutEvent(event);
}

void RichMenuCanvas::updateCursor(QPointF pos)
{
    if (m_config.core.readOnly) {
        setCursor(Qt::ArrowCursor);
    } else if (const std::optional<Handle> handle = m_state.hitHandle(pos)) {
        setCursor(cursorOf(*handle));
    } else if (m_config.core.drawMode) {
        setCursor(Qt::CrossCursor);
    } else if (m_state.hitArea(pos)) {
        setCursor(Qt::SizeAllCursor);
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void RichMenuCanvas::keyPressEvent(QKeyEvent *event)
{
    const QList<int> selected = m_state.sel();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !command) {
        if (!selected.isEmpty() && !m_config.core.readOnly && m_config.remove) {
            m_config.remove(selected);
            event->accept();
            return;
        }
    } else if (event->key() == Qt::Key_D && command) {
        if (!selected.isEmpty() && !m_config.core.readOnly && m_config.duplicate) {
            m_config.duplicate();
            event->accept();
            return;
        }
    } else if (event->key() == Qt::Key_Escape && !command) {
        if (m_config.core.drawMode && m_config.setDrawMode) {
            m_config.setDrawMode(false);
            event->accept();
            return;
        }
        if (!selected.isEmpty() && m_config.core.select) {
            m_config.core.select({});
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace tovalia
