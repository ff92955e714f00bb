/*
 * Shows a menu page with its picture and areas and turns pointer and key input into edits.
 * Gestures run in m_state: setConfig() hands it the inputs, the mouse handlers feed it points, and
 * it asks for redraws through repaintChanged(). Positions live in three spaces: page pixels, view
 * points (scaled, plus kMargin) and widget points (view points plus m_origin). Edits leave through
 * callbacks, during which the page may replace the inputs or even delete the canvas. The decoded
 * picture, the background and the areas that stand still during a drag are each cached.
 */
#include "widgets/richmenu/richmenu_canvas.h"

#include "models/richmenu/area_history.h"
#include "models/richmenu/richmenu_picture.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/spinner.h"
#include "widgets/richmenu/richmenu_painters.h"

#include <QFontMetricsF>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDataStream>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {

// Pictures are decoded at the width the page is drawn at on the screen, rounded up to a step so
// that small changes of the window do not decode again; a wider page decodes it again, a
// narrower one scales the copy it has. A full page's picture (2,500 px wide) is 17 MB decoded,
// the same picture at a usual canvas width a few.
constexpr int kDecodeStep = 256;
// The summary line of an area box and the label beside its badge are cut to this width.
constexpr double kChipTextMax = 180;
// Below this size on screen an area's box shows no summary line.
constexpr double kSummaryMinWidth = 90;
constexpr double kSummaryMinHeight = 50;

using Handle = RichMenuCanvasState::Handle;
using Op = RichMenuCanvasState::Op;

Qt::CursorShape cursorOf(Handle handle)
{
    // Opposite corners resize along the same diagonal and so share a cursor. There is no default
    // case; the return after the switch serves only values outside the enum.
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

// Calls a callback of the page through a copy: the page may hand in new inputs, and so replace the
// original, from inside the call.
template <typename F, typename... Args>
void callOut(const F &callback, Args &&...args)
{
    // A callback that was not set is skipped, so callers need no check of their own.
    if (!callback)
        return;
    const F copy = callback;
    copy(std::forward<Args>(args)...);
}

// A non-negative remainder.
int wrapIndex(int value, int count) { return ((value % count) + count) % count; }

// A text whose digits all take the width of the widest one, so that changing numbers keep their
// place: its width, and with a painter, drawn from `left` on the baseline `baseline`.
double tabularText(const QFontMetricsF &fm, const QString &text, QPainter *p = nullptr, double left = 0,
                   double baseline = 0)
{
    // Fonts may give digits different widths, so the widest of the ten sets the cell for all of
    // them.
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, fm.horizontalAdvance(QChar(c)));
    double x = left;
    for (const QChar ch : text) {
        // A digit is centred in its cell: with cells of 8, a "1" that is 5 wide starts 1.5 further
        // right and still advances by 8. Other characters keep their natural width.
        const bool isDigit = ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
        const double advance = fm.horizontalAdvance(ch);
        if (p)
            p->drawText(QPointF(isDigit ? x + (digit - advance) / 2 : x, baseline), QString(ch));
        x += isDigit ? digit : advance;
    }
    // The same sum with or without a painter, so a tag measured first and drawn later fits
    // exactly.
    return x - left;
}

QFont pixelFont(const QFont &base, double pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    // Qt rejects a pixel size of zero or less, hence the lower bound.
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setWeight(weight);
    return f;
}

QString boxText(const RmBox &box)
{
    return QStringLiteral("X %1  Y %2  ·  %3 × %4").arg(box.left).arg(box.top).arg(box.width()).arg(box.height());
}

} // namespace

// What one area's box shows.
struct RichMenuCanvas::AreaLook {
    // Counts from 0; the badge shows one more.
    int index = 0;
    RichMenuArea area;
    bool selected = false;
    bool hovered = false;
    bool error = false;
    // Not set together with error: lookOf() lets the error win.
    bool warning = false;
    // True as soon as there are bytes, even while the picture is still being decoded or when it
    // could not be.
    bool hasImage = false;
    bool currentTab = false;
    QString summary;
};

RichMenuCanvas::RichMenuCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("rmCanvas"));
    // Focus comes only with a press on the canvas, never by tabbing into it.
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt reports moves only while a button is down, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setMinimumWidth(280);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(tr("選單畫布"));
    // The callback holds a bare pointer to the canvas, which is why the destructor takes it out
    // again.
    m_state.setRepaint([this] { repaintChanged(); });
    relayout();
}

RichMenuCanvas::~RichMenuCanvas()
{
    // Detaches the state first, so that nothing it does from here on reaches a canvas that is half
    // destroyed.
    m_state.setRepaint({});
    // The watcher is a child and outlives this destructor's body for a moment; once disconnected,
    // a decode that ends then can no longer touch the members.
    if (m_decode)
        m_decode->disconnect(this);
}

void RichMenuCanvas::setConfig(RichMenuCanvasConfig config)
{
    // Compared before m_config is replaced, since both the cancel here and the relayout further
    // down depend on the old value.
    const bool sizeChanged = config.core.size != m_config.core.size;
    if (sizeChanged || config.key != m_config.key) {
        // Another page, or the page at another size: nothing of the old gesture carries over.
        m_state.cancel();
        m_state.setHovered(std::nullopt);
    }
    // Has to come before the move below, which may leave config.image empty.
    setImage(config.image);
    m_config = std::move(config);
    // Part of the key of the still layers, so any new config makes them be painted again even if
    // no area moved.
    ++m_configGeneration;
    // The state must know the new size before relayout(), which reads the page height from it.
    m_state.setInputs(m_config.core);
    if (sizeChanged) {
        relayout();
        // The height wanted for a given width has changed with the page size, so the parent layout
        // has to ask again.
        updateGeometry();
    }
    placeSpinner();
    update();
}

void RichMenuCanvas::setImage(const std::optional<QByteArray> &bytes)
{
    // No picture and an empty one are treated alike.
    const QByteArray next = bytes.value_or(QByteArray());
    // The same bytes object (or equal bytes) is decoded once.
    if (next.constData() == m_bytes.constData() || next == m_bytes)
        return;
    m_bytes = next;
    m_picture = QImage();
    // Zero marks bytes not decoded yet; together with the cleared failure flag it lets the new
    // picture have its first try.
    m_decodedWidth = 0;
    m_pictureFailed = false;
    decodeWhenShown();
}

int RichMenuCanvas::wantedPictureWidth() const
{
    // Counted in device pixels, so a screen of higher density asks for a larger picture.
    const double shown = std::ceil(kRichMenuWidth * scale() * devicePixelRatioF());
    // At scale 0.25 and a pixel ratio of 1 the page is 625 wide, which is 2.44 steps and becomes 3
    // × 256 = 768; at a ratio of 2 it is 1250 and becomes 1280. The clamp stops at the full page
    // width, even though that is no multiple of the step.
    const int stepped = int(std::ceil(std::max(1.0, shown) / kDecodeStep)) * kDecodeStep;
    return std::clamp(stepped, kDecodeStep, kRichMenuWidth);
}

void RichMenuCanvas::decodePicture()
{
    // A newer decode replaces one still running. The old watcher is cut off, so its result is
    // dropped when it arrives.
    if (m_decode) {
        m_decode->disconnect(this);
        m_decode->deleteLater();
        m_decode.clear();
    }
    if (m_bytes.isEmpty())
        return;
    const int width = wantedPictureWidth();
    // Noted when the decode starts and not when it ends, so that resizes in the meantime do not
    // ask for the same width again.
    m_decodedWidth = width;
    auto *watcher = new QFutureWatcher<QImage>(this);
    m_decode = watcher;
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        // Only the latest watcher may deliver the picture; an older one just cleans up after
        // itself.
        if (watcher == m_decode) {
            m_picture = watcher->result();
            // A null image means the bytes could not be decoded. decodeWhenShown() then leaves
            // them alone until setImage() brings others.
            m_pictureFailed = m_picture.isNull();
            m_decode.clear();
            placeSpinner();
            update();
        }
        watcher->deleteLater();
    });
    // Set after the connection is made, so that a decode that ends quickly cannot finish unheard.
    watcher->setFuture(decodeRichMenuPictureAway(m_bytes, width));
}

void RichMenuCanvas::decodeWhenShown()
{
    // Decoded once the canvas has its size, so that the first decode is at the width shown.
    if (m_bytes.isEmpty() || m_pictureFailed || width() <= 0)
        return;
    // First decode of these bytes, at whatever width is wanted now.
    if (m_decodedWidth == 0) {
        decodePicture();
        return;
    }
    // A picture narrower than the width asked for is as sharp as it gets.
    if (!m_picture.isNull() && m_picture.width() < m_decodedWidth)
        return;
    // Only growth counts: with 768 decoded, a canvas that wants 1024 decodes again and one that
    // wants 512 does not.
    if (wantedPictureWidth() > m_decodedWidth)
        decodePicture();
}

// Without bytes the page decides through imageLoading, as it may still be fetching them; with
// bytes the canvas goes by its own decode.
bool RichMenuCanvas::showsSpinner() const
{
    // A picture decoded again at a larger width keeps showing the smaller one meanwhile.
    return m_bytes.isEmpty() ? m_config.imageLoading : isDecoding() && m_picture.isNull();
}

// ---- Layout

void RichMenuCanvas::relayout()
{
    // A height of zero means the widget has not been laid out yet, so the state is told there is
    // none and does not treat it as a limit.
    const double s = m_state.layout(width(), height() > 0 ? std::optional<double>(height()) : std::nullopt);
    const double w = kRichMenuWidth * s + 2 * RichMenuCanvasState::kMargin;
    const double h = m_state.h() * s + 2 * RichMenuCanvasState::kMargin;
    // Centres the canvas in the spare room: 700 of width for a canvas of 680 puts it at 10. Whole
    // numbers keep thin lines from blurring, and the lower bound keeps a canvas larger than its
    // widget from starting off the edge.
    m_origin = QPointF(std::floor(std::max(0.0, (width() - w) / 2)), std::floor(std::max(0.0, (height() - h) / 2)));
    // Comes after the scale is set, because the width to decode at depends on it.
    decodeWhenShown();
    placeSpinner();
}

QRectF RichMenuCanvas::canvasRect() const
{
    // In widget points and with the margin included, so a press on a handle that sticks out over
    // the page's edge still counts.
    const double s = scale();
    return {m_origin,
            QSizeF(kRichMenuWidth * s + 2 * RichMenuCanvasState::kMargin, m_state.h() * s + 2 * RichMenuCanvasState::kMargin)};
}

// Takes off the centring only. View points keep the margin, as the state expects them to.
QPointF RichMenuCanvas::toCanvas(QPointF widget) const { return widget - m_origin; }

QPointF RichMenuCanvas::widgetPoint(QPointF menu) const
{
    // At scale 0.25 the page point (1000, 400) lies 250 right of and 100 below the page's corner,
    // which itself is one margin in from the origin.
    return m_origin + QPointF(menu.x() * scale() + RichMenuCanvasState::kMargin,
                              menu.y() * scale() + RichMenuCanvasState::kMargin);
}

int RichMenuCanvas::heightForWidth(int width) const
{
    // The page gets at least 80 of width, so that a width smaller than the two margins does not
    // yield a negative height.
    const double scale = std::max(width - 2 * RichMenuCanvasState::kMargin, 80.0) / kRichMenuWidth;
    // Rounded up, so that the last part of a pixel does not cost the page any of its scale.
    return int(std::ceil(scale * m_state.h() + 2 * RichMenuCanvasState::kMargin));
}

QSize RichMenuCanvas::sizeHint() const { return {680, heightForWidth(680)}; }

QSize RichMenuCanvas::minimumSizeHint() const { return {280, heightForWidth(280)}; }

void RichMenuCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void RichMenuCanvas::placeSpinner()
{
    const bool shown = showsSpinner();
    // The spinner is made when first needed and afterwards only hidden, so a canvas that never
    // loads anything has none.
    if (!shown && !m_spinner)
        return;
    if (!m_spinner) {
        m_spinner = new SpinnerWidget(20, 2.5, {}, this);
        // Lets presses through to the areas beneath it.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const double s = scale();
    const QPointF centre = m_origin
        + QPointF(RichMenuCanvasState::kMargin + kRichMenuWidth * s / 2, RichMenuCanvasState::kMargin + m_state.h() * s / 2);
    // Half of the spinner's size of 20, to get from its centre to its corner.
    m_spinner->move((centre - QPointF(10, 10)).toPoint());
    m_spinner->setVisible(shown);
}

// ---- Derived values for the views and the tests

std::optional<RmBox> RichMenuCanvas::drawBox() const
{
    // The other gestures use the start and current points too, but only this one makes a box of
    // them.
    if (m_state.op() != Op::draw)
        return std::nullopt;
    // Snapped as the config asks, so the box on screen and the numbers in its tag agree.
    return m_state.realBox(m_state.startReal(), m_state.curReal(), m_config.core.snap);
}

bool RichMenuCanvas::drawBoxTooSmall() const
{
    const std::optional<RmBox> box = drawBox();
    // One short side is enough to make the box too small.
    return box && (box->width() < RichMenuCanvasState::kMinDrawn || box->height() < RichMenuCanvasState::kMinDrawn);
}

QString RichMenuCanvas::coordTagText() const
{
    if (const std::optional<RmBox> box = drawBox())
        return boxText(*box);
    const Op op = m_state.op();
    if ((op != Op::move && op != Op::resize) || m_state.moving().isEmpty())
        return {};
    const QList<RichMenuArea> &areas = m_state.shownAreas();
    if (op == Op::resize) {
        const int index = m_state.moving().constFirst();
        // A resize shows position and size, and reads them from the areas as shown during the
        // gesture, not from those in the config.
        return index < areas.size() ? boxText(RmBox::of(areas.at(index))) : QString();
    }
    QList<RichMenuArea> moving;
    // Indices past the end are passed over, as the list may have become shorter since the gesture
    // began.
    for (int i : m_state.moving())
        if (i < areas.size())
            moving.append(areas.at(i));
    if (moving.isEmpty())
        return {};
    // Several areas move as one block, so the tag gives the top left corner of the box around
    // them.
    const RmBox box = RmBox::unionOf(moving);
    QString text = QStringLiteral("X %1  Y %2").arg(box.left).arg(box.top);
    // A single area needs no count; for three areas the text ends in "3 個".
    if (moving.size() >= 2)
        text += tr("  ·  %1 個").arg(moving.size());
    return text;
}

std::optional<int> RichMenuCanvas::hoveredArea() const
{
    // During a gesture no area counts as hovered, so the highlight does not jump about under the
    // pointer.
    return m_state.op() == Op::none ? m_state.hovered() : std::nullopt;
}

// ---- Painting

const QPixmap &RichMenuCanvas::background()
{
    const AppTheme &t = currentTheme();
    const double s = scale();
    const int pageHeight = m_state.h();
    const qreal dpr = devicePixelRatioF();
    const QSizeF size(kRichMenuWidth * s, pageHeight * s);
    // The key names what the drawing depends on: size, pixel ratio, picture, loading state and the
    // theme colours used. Anything new that is painted here must be added, or the old pixmap stays
    // on screen. The three flags share one number: a missing picture that is still loading gives 2
    // + 4 = 6.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5|%6|%7|%8|%9")
                            .arg(pageHeight)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(m_picture.cacheKey())
                            .arg(int(m_pictureFailed) + 2 * int(showsSpinner()) + 4 * int(m_bytes.isEmpty()))
                            .arg(t.scheme.surface.rgba())
                            .arg(t.tokens.borderStrong.rgba())
                            .arg(t.tokens.subtleFill.rgba());
    if (key == m_backgroundKey && !m_background.isNull())
        return m_background;
    m_backgroundKey = key;
    // At least one pixel each way, because a painter cannot open on an empty pixmap.
    const QSize pixels(std::max(1, int(std::ceil(size.width() * dpr))), std::max(1, int(std::ceil(size.height() * dpr))));
    m_background = QPixmap(pixels);
    // With the ratio set, the drawing below can use the same logical units as the widget.
    m_background.setDevicePixelRatio(dpr);
    m_background.fill(Qt::transparent);
    QPainter p(&m_background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(QPointF(0, 0), size);
    if (!m_bytes.isEmpty() && !m_picture.isNull()) {
        // Scaled to the exact device pixels once, here, so that later frames only copy it. The
        // page's box sets the shape, so a picture of other proportions is stretched.
        p.drawImage(box, m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else if (!m_bytes.isEmpty() && m_pictureFailed) {
        paintPlaceholder(p, box, tr("背景圖無法顯示"));
    } else if (showsSpinner()) {
        p.fillRect(box, t.tokens.subtleFill);
    } else {
        paintPlaceholder(p, box, tr("尚未上傳背景圖"));
    }
    p.setPen(QPen(t.tokens.borderStrong, 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel in, so that the line of 1 covers whole pixels inside the page.
    p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
    return m_background;
}

void RichMenuCanvas::paintPlaceholder(QPainter &p, const QRectF &box, const QString &message) const
{
    const AppTheme &t = currentTheme();
    const int pageHeight = m_state.h();
    p.fillRect(box, t.scheme.surface);
    p.save();
    // The grid is painted from the origin with only a size, so the origin moves to the box first.
    p.translate(box.topLeft());
    GridPainter(withAlpha(t.scheme.outlineVariant, 0.5), pageHeight).paint(p, box.size());
    p.restore();

    const QString caption = message + tr("・PNG / JPEG・") + QStringLiteral("2500") + QStringLiteral(" × ")
        + QString::number(pageHeight) + tr("・1 MB 內");
    const QFont font = pixelFont(p.font(), 12);
    const QFontMetricsF fm(font);
    constexpr double icon = 16;
    constexpr double gap = 6;
    constexpr double inset = 10;
    const double w = icon + gap + fm.horizontalAdvance(caption);
    const double h = std::max(icon, fm.height());
    // Shrinks to fit and never grows: a caption of 300 in a box of 170 has 150 left between the
    // insets and is drawn at 0.5.
    const double f = std::min({1.0, (box.width() - 2 * inset) / w, (box.height() - 2 * inset) / h});
    // A box no larger than its two insets leaves a factor of zero or below, and then nothing is
    // drawn.
    if (f <= 0)
        return;
    p.save();
    // Anchored at the lower right corner, hence the size after scaling is what gets subtracted.
    p.translate(box.right() - inset - w * f, box.bottom() - inset - h * f);
    p.scale(f, f);
    paintIcon(p, lineIcon(Icon::image), QRectF(0, (h - icon) / 2, icon, icon), t.scheme.onSurfaceVariant);
    p.setFont(font);
    p.setPen(t.scheme.onSurfaceVariant);
    p.drawText(QRectF(icon + gap, 0, w - icon - gap, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    p.restore();
}

void RichMenuCanvas::paintArea(QPainter &p, const AreaLook &a) const
{
    const AppTheme &t = currentTheme();
    const QColor primary = t.scheme.primary;
    const QRectF r = m_state.toView(a.area);
    if (r.width() <= 0 || r.height() <= 0)
        return;

    // The first match wins, so a selected area looks the same with or without the pointer on it.
    // Over a picture the resting tints are weaker, to let the picture show.
    QColor fill;
    if (a.selected)
        fill = withAlpha(primary, 0.20);
    else if (a.hovered)
        fill = withAlpha(primary, 0.12);
    else if (a.currentTab)
        fill = withAlpha(primary, a.hasImage ? 0.10 : 0.16);
    else if (a.hasImage)
        fill = withAlpha(Qt::black, 0.06);
    else
        fill = withAlpha(t.scheme.surface, 0.55);
    p.fillRect(r, fill);

    // Errors come before warnings, and both use a line of 2 where a plain area has 1.
    QColor line;
    double width = 1;
    if (a.error) {
        line = t.scheme.error;
        width = 2;
    } else if (a.warning) {
        line = t.tokens.warning;
        width = 2;
    } else if (a.hasImage) {
        line = withAlpha(Qt::white, 0.85);
    } else {
        line = withAlpha(t.scheme.outline, 0.80);
    }
    p.setPen(QPen(line, width));
    p.setBrush(Qt::NoBrush);
    // Moved in by half the pen so that the whole line lies inside the area and neighbours do not
    // paint over each other's edge.
    p.drawRect(r.adjusted(width / 2, width / 2, -width / 2, -width / 2));

    if (a.currentTab) {
        // 6% of the height, within 3 to 6: an area 80 high gets a bar of 4.8.
        const double bar = std::clamp(r.height() * 0.06, 3.0, 6.0);
        p.fillRect(QRectF(r.left(), r.bottom() - bar, r.width(), bar), primary);
    }

    // The label chip, laid out at its natural size and then scaled down to fit (never up).
    const QFont labelFont = pixelFont(font(), 12, QFont::DemiBold);
    const QFont summaryFont = pixelFont(font(), 11);
    const QFont badgeFont = pixelFont(font(), 10, QFont::Bold);
    const QFont tagFont = pixelFont(font(), 9, QFont::Bold);
    const QFontMetricsF labelFm(labelFont);
    const QFontMetricsF summaryFm(summaryFont);
    const QFontMetricsF tagFm(tagFont);
    constexpr double padX = 6;
    constexpr double padY = 5;
    constexpr double gap = 6;
    constexpr double badge = 18;
    constexpr double icon = 14;
    constexpr double labelLineH = 16;
    constexpr double summaryH = 14;

    // A label of nothing but spaces counts as unnamed.
    const QString trimmed = a.area.action.label.trimmed();
    const QString label = labelFm.elidedText(trimmed.isEmpty() ? tr("未命名") : trimmed, Qt::ElideRight, kChipTextMax);
    const double labelW = labelFm.horizontalAdvance(label);
    const QString tabTag = tr("目前分頁");
    // The 8 is the padding of the tag, 4 on each side of its text.
    const double tabTagW = tagFm.horizontalAdvance(tabTag) + 8;
    const double labelLineW = labelW + (a.currentTab ? 4 + tabTagW : 0);
    const bool withSummary = r.width() >= kSummaryMinWidth && r.height() >= kSummaryMinHeight;
    const QString summary = withSummary ? summaryFm.elidedText(a.summary, Qt::ElideRight, kChipTextMax) : QString();
    const double summaryW = withSummary ? summaryFm.horizontalAdvance(summary) : 0;
    const double columnW = std::max(labelLineW, summaryW);
    const double columnH = labelLineH + (withSummary ? 2 + summaryH : 0);
    // The current tab already carries its own tag, so only areas that lead to another page get the
    // icon.
    const bool tabIcon = a.area.action.type == QLatin1String("page") && !a.currentTab;
    const bool issueIcon = a.error || a.warning;
    // Has to add up the same pieces that x steps over below, or the content would leave the chip.
    // A label 60 wide with no icons gives 6 + 18 + 6 + 60 + 6 = 96.
    const double chipW = padX + badge + gap + (tabIcon ? icon + gap : 0) + columnW + (issueIcon ? gap + icon : 0) + padX;
    // Without a summary the badge of 18 is taller than the label line of 16, so the chip is 10 +
    // 18 = 28 high.
    const double chipH = 2 * padY + std::max(badge, columnH);
    // Keeps 2 free on each side: a chip of 96 in an area 52 wide is drawn at 48 / 96 = 0.5,
    // provided the height allows as much.
    const double f = std::min({1.0, (r.width() - 4) / chipW, (r.height() - 4) / chipH});
    // Too small to read from here down; this also catches the negative factor of an area narrower
    // than the 4 it keeps free.
    if (f <= 0.05)
        return;

    p.save();
    // Moving to the area's centre, scaling and then stepping back half a chip makes the chip
    // shrink towards the centre. In another order it would drift off it.
    p.translate(r.center());
    p.scale(f, f);
    p.translate(-chipW / 2, -chipH / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::black, 0.62));
    p.drawRoundedRect(QRectF(0, 0, chipW, chipH), 8, 8);
    const double cy = chipH / 2;
    double x = padX;

    p.setBrush(a.error ? t.scheme.error : a.warning ? t.tokens.warning : primary);
    p.drawEllipse(QRectF(x, cy - badge / 2, badge, badge));
    p.setFont(badgeFont);
    p.setPen(a.error ? t.scheme.onError : a.warning ? QColor(Qt::white) : t.scheme.onPrimary);
    p.drawText(QRectF(x, cy - badge / 2, badge, badge), Qt::AlignCenter, QString::number(a.index + 1));
    x += badge + gap;

    if (tabIcon) {
        paintIcon(p, lineIcon(Icon::tab), QRectF(x, cy - icon / 2, icon, icon), Qt::white);
        x += icon + gap;
    }

    const double top = cy - columnH / 2;
    p.setFont(labelFont);
    p.setPen(Qt::white);
    // The extra pixel allows for the measured width being slightly short.
    p.drawText(QRectF(x, top, labelW + 1, labelLineH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    if (a.currentTab) {
        const QRectF tag(x + labelW + 4, top + 1, tabTagW, labelLineH - 2);
        p.setPen(Qt::NoPen);
        p.setBrush(primary);
        p.drawRoundedRect(tag, 4, 4);
        p.setFont(tagFont);
        p.setPen(t.scheme.onPrimary);
        p.drawText(tag, Qt::AlignCenter, tabTag);
    }
    if (withSummary) {
        p.setFont(summaryFont);
        p.setPen(withAlpha(Qt::white, 0.75));
        p.drawText(QRectF(x, top + labelLineH + 2, summaryW + 1, summaryH),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, summary);
    }
    x += columnW + gap;

    if (issueIcon)
        paintIcon(p, lineIcon(a.error ? Icon::error : Icon::warning), QRectF(x, cy - icon / 2, icon, icon),
                  a.error ? t.scheme.errorContainer : t.tokens.warningContainer);
    p.restore();
}

QRectF RichMenuCanvas::coordTagRect(const QRectF &anchor, const QString &text) const
{
    const QFontMetricsF fm(pixelFont(font(), 11, QFont::DemiBold));
    constexpr double chipH = 20;
    constexpr double padX = 7;
    // Measured with equal digits, so the tag keeps its width while the numbers run during a drag.
    const double w = tabularText(fm, text) + 2 * padX;
    // Above the box if more than 24 is free between it and the top of the page, which leaves a gap
    // of 4 under a tag 20 high; otherwise 6 below the box.
    const double y = anchor.top() - RichMenuCanvasState::kMargin > 24 ? anchor.top() - 24 : anchor.bottom() + 6;
    return QRectF(anchor.left(), y, w, chipH);
}

void RichMenuCanvas::paintCoordTag(QPainter &p, const QRectF &anchor, const QString &text) const
{
    const AppTheme &t = currentTheme();
    const QFont font = pixelFont(this->font(), 11, QFont::DemiBold);
    const QFontMetricsF fm(font);
    constexpr double chipH = 20;
    constexpr double padX = 7;
    // The same rectangle that movingRegion() marks for repainting, so the tag must not be placed
    // by any other means.
    const QRectF chip = coordTagRect(anchor, text);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(t.scheme.inverseSurface);
    p.drawRoundedRect(chip, 5, 5);
    p.setFont(font);
    p.setPen(t.scheme.onInverseSurface);
    // Text is placed by its baseline: the line is centred in the chip, then the ascent is added.
    tabularText(fm, text, &p, chip.left() + padX, chip.top() + (chipH - fm.height()) / 2 + fm.ascent());
    p.restore();
}

void RichMenuCanvas::paintSelection(QPainter &p) const
{
    const AppTheme &t = currentTheme();
    const QList<int> selected = m_state.sel();
    const QList<RichMenuArea> &areas = m_state.shownAreas();
    if (selected.isEmpty())
        return;
    p.save();
    p.setBrush(Qt::NoBrush);
    QList<RichMenuArea> chosen;
    for (int i : selected) {
        // The selection can for a moment name areas that are no longer in the list.
        if (i >= areas.size())
            continue;
        chosen.append(areas.at(i));
        const QRectF r = m_state.toView(areas.at(i));
        // A frame 1 pixel outside the area: white on the inside, primary on the outside.
        p.setPen(QPen(withAlpha(Qt::white, 0.9), 1));
        p.drawRect(r.adjusted(-0.5, -0.5, 0.5, 0.5));
        // The white line covers 0 to 1 outside the area; this one, 2 wide and centred at 2, covers
        // 1 to 3, so the two touch without overlapping.
        p.setPen(QPen(t.scheme.primary, 2));
        p.drawRect(r.adjusted(-2, -2, 2, 2));
    }
    // The dashed box around the group makes sense from two areas on; a single one has its own
    // frame.
    if (chosen.size() >= 2) {
        const QRectF group = m_state.toView(RmBox::unionOf(chosen))
                                 .adjusted(-kGroupBoxGrow, -kGroupBoxGrow, kGroupBoxGrow, kGroupBoxGrow);
        p.save();
        p.translate(group.topLeft());
        DashedRectPainter(t.scheme.primary).paint(p, group.size());
        p.restore();
    }
    // Empty unless a resize is under way, and an empty value equals no handle, so all knobs stay
    // white.
    const std::optional<Handle> dragged = m_state.op() == Op::resize ? m_state.handle() : std::nullopt;
    for (const auto &[handle, centre] : m_state.handles()) {
        const QRectF knob(centre.x() - kHandleSize / 2, centre.y() - kHandleSize / 2, kHandleSize, kHandleSize);
        p.setPen(Qt::NoPen);
        // A faint shadow, one pixel lower than the knob, to lift it off the picture.
        p.setBrush(withAlpha(Qt::black, 0.12));
        p.drawRoundedRect(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5), 2.5, 2.5);
        p.setPen(QPen(t.scheme.primary, 1.5));
        p.setBrush(dragged == handle ? t.scheme.primary : QColor(Qt::white));
        p.drawRoundedRect(knob, 2, 2);
    }
    const Op op = m_state.op();
    // The tag for a move or resize belongs to the selection; the one for a new rectangle is drawn
    // in paintEvent().
    if ((op == Op::move || op == Op::resize) && !m_state.moving().isEmpty()) {
        QList<RichMenuArea> moving;
        for (int i : m_state.moving())
            if (i < areas.size())
                moving.append(areas.at(i));
        if (!moving.isEmpty())
            paintCoordTag(p, m_state.toView(RmBox::unionOf(moving)), coordTagText());
    }
    p.restore();
}

QRegion RichMenuCanvas::movingRegion() const
{
    const Op op = m_state.op();
    // An empty region tells repaintChanged() that it cannot limit the repaint.
    if ((op != Op::move && op != Op::resize) || m_state.moving().isEmpty())
        return {};
    const QList<RichMenuArea> &areas = m_state.shownAreas();
    // The frames, handles and group box reach this far outside the areas, with a pixel to spare
    // for antialiasing.
    const double grow = std::max(kHandleSize / 2 + 1.5, kGroupBoxGrow + 2.0) + 2;
    QList<RichMenuArea> moving;
    QRegion region;
    // Goes from view to widget points and rounds outwards, so that no partly covered pixel is left
    // stale.
    const auto add = [&](const QRectF &view) {
        region += view.translated(m_origin).adjusted(-grow, -grow, grow, grow).toAlignedRect();
    };
    for (int i : m_state.moving())
        if (i >= 0 && i < areas.size())
            moving.append(areas.at(i));
    // Each selected area has a frame of its own, so they are added one by one besides the box
    // around the moving ones.
    for (int i : m_state.sel())
        if (i >= 0 && i < areas.size())
            add(m_state.toView(areas.at(i)));
    if (moving.isEmpty())
        return {};
    const QRectF box = m_state.toView(RmBox::unionOf(moving));
    add(box);
    // The tag can lie well outside the box, to the right or below it, so it needs a rectangle of
    // its own.
    add(coordTagRect(box, coordTagText()));
    const double s = scale();
    const QRectF menu = menuRect();
    // A guide is 1 wide; the strip of 4 around it leaves room for antialiasing on both sides.
    for (int x : m_state.guideXs())
        region += QRectF(x * s + RichMenuCanvasState::kMargin - 2, menu.top(), 4, menu.height()).translated(m_origin).toAlignedRect();
    for (int y : m_state.guideYs())
        region += QRectF(menu.left(), y * s + RichMenuCanvasState::kMargin - 2, menu.width(), 4).translated(m_origin).toAlignedRect();
    return region;
}

void RichMenuCanvas::repaintChanged()
{
    const QRegion now = movingRegion();
    if (now.isEmpty() || m_movingDrawn.isEmpty()) {
        // Not moving, or the first frame of a move: everything.
        m_movingDrawn = now;
        update();
        return;
    }
    // The region of the last frame is included as well, or the areas would leave a trail where
    // they were. Whatever a moving frame draws must therefore lie inside movingRegion().
    update(now + m_movingDrawn);
    m_movingDrawn = now;
}

RichMenuCanvas::AreaLook RichMenuCanvas::lookOf(int index, const QList<int> &selected, std::optional<int> hovered) const
{
    AreaLook look;
    look.index = index;
    look.area = m_state.shownAreas().at(index);
    // The caller passes in selection and hover, so that a whole run of areas is drawn from one
    // snapshot.
    look.selected = selected.contains(index);
    // An empty value matches no index, and the still layers use that to paint without a highlight.
    look.hovered = hovered == index;
    look.error = m_config.errorAreas.contains(index);
    look.warning = !look.error && m_config.warningAreas.contains(index);
    look.hasImage = !m_bytes.isEmpty();
    const RichMenuAction &action = look.area.action;
    // A page action without a target is not the current tab.
    look.currentTab = action.isNoop()
        || (action.type == QLatin1String("page") && action.page && *action.page == m_config.pageIndex);
    look.summary = action.isNoop() ? tr("不動作（目前這一頁）") : action.summaryWith(m_config.pageNames);
    return look;
}

void RichMenuCanvas::paintAreas(QPainter &p, const QRectF &menu)
{
    const QList<RichMenuArea> &areas = m_state.shownAreas();
    const QList<int> selected = m_state.sel();
    const Op op = m_state.op();
    QList<int> moving;
    // In any other state the list stays empty, which makes prepareStillLayers() decline and
    // everything be painted afresh.
    if (op == Op::move || op == Op::resize)
        moving = m_state.moving();
    if (!prepareStillLayers(moving, menu)) {
        p.drawPixmap(menu.topLeft(), background());
        const std::optional<int> hovered = hoveredArea();
        for (int i = 0; i < areas.size(); ++i)
            paintArea(p, lookOf(i, selected, hovered));
        // The pictures for a drag of the selection are made after this frame, so that the drag's
        // first frame is as quick as the others; with nothing selected none are kept.
        if (selected.isEmpty())
            dropStillLayers();
        else if (!m_config.core.readOnly && !m_stillQueued) {
            // At most one such job waits at a time, however many frames are painted before it
            // runs.
            m_stillQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_stillQueued = false;
                // Checked again when the timer fires, because a drag may have begun or the canvas
                // been hidden since. As the timer is bound to the canvas, it does not fire after
                // the canvas is gone.
                if (m_state.op() == Op::none && isVisible())
                    prepareStillLayers(m_state.sel(), menuRect());
            });
        }
        return;
    }
    const QRectF room = menu.adjusted(-kStillMargin, -kStillMargin, kStillMargin, kStillMargin);
    // Order matters: the layer below with the background, then the live run of areas, then the
    // layer above. That way a moving area passes under later areas just as it does at rest.
    p.drawPixmap(room.topLeft(), m_stillBelow);
    // The live run also holds areas that do not move but lie between the moving ones in the list.
    for (int i = m_stillFirst; i <= m_stillLast; ++i)
        paintArea(p, lookOf(i, selected, std::nullopt));
    p.drawPixmap(room.topLeft(), m_stillAbove);
}

bool RichMenuCanvas::prepareStillLayers(const QList<int> &moving, const QRectF &menu)
{
    const QList<RichMenuArea> &areas = m_state.shownAreas();
    QList<int> shown;
    for (int i : moving)
        if (i >= 0 && i < areas.size())
            shown.append(i);
    // Also guards the search for the smallest and largest index below, whose results may only be
    // read when there is at least one entry.
    if (shown.isEmpty())
        return false;
    // With areas 2 and 5 of eight moving, the lower picture holds 0 and 1, the upper one 6 and 7,
    // and 2 to 5 are painted live.
    const auto [first, last] = std::minmax_element(shown.cbegin(), shown.cend());
    // The pictures hold while nothing but the moving areas changes. The menu's room with a margin
    // for the frames drawn on its edge.
    const QRectF room = menu.adjusted(-kStillMargin, -kStillMargin, kStillMargin, kStillMargin);
    const QList<int> selected = m_state.sel();
    QByteArray key;
    {
        QDataStream out(&key, QIODevice::WriteOnly);
        // The background's cache key stands in for size, pixel ratio, picture and several theme
        // colours; asking for it also brings the background up to date.
        out << background().cacheKey() << m_configGeneration << *first << *last << selected << room
            << currentTheme().scheme.primary.rgba();
        // The geometry of the areas outside the live run is part of the key, so the pictures are
        // made again if one of them changes. Those inside are left out, or every step of a drag
        // would do that.
        for (int i = 0; i < areas.size(); ++i) {
            if (i >= *first && i <= *last)
                continue;
            const RichMenuArea &a = areas.at(i);
            out << a.x << a.y << a.w << a.h;
        }
    }
    if (key != m_stillKey) {
        m_stillKey = key;
        m_stillFirst = *first;
        m_stillLast = *last;
        // Only the lower layer gets the background. The upper one stays transparent where it has
        // no area, so the live areas show through.
        paintStillLayer(m_stillBelow, room, 0, *first, selected, &background());
        paintStillLayer(m_stillAbove, room, *last + 1, int(areas.size()), selected, nullptr);
    }
    return true;
}

void RichMenuCanvas::dropStillLayers()
{
    // The key must go along with the pictures, or the next call would take the empty ones for
    // current.
    m_stillKey.clear();
    m_stillBelow = m_stillAbove = QPixmap();
}

QRectF RichMenuCanvas::menuRect() const
{
    // In view points: one margin in from the corner, and without the margin itself, unlike
    // canvasRect().
    const double s = scale();
    return QRectF(RichMenuCanvasState::kMargin, RichMenuCanvasState::kMargin, kRichMenuWidth * s, m_state.h() * s);
}

void RichMenuCanvas::paintStillLayer(QPixmap &layer, const QRectF &room, int from, int to,
                                     const QList<int> &selected, const QPixmap *under)
{
    const qreal dpr = devicePixelRatioF();
    layer = QPixmap(QSize(std::max(1, int(std::ceil(room.width() * dpr))), std::max(1, int(std::ceil(room.height() * dpr)))));
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    // Puts the corner of the room at the layer's origin, so that paintArea() can go on working in
    // view points.
    p.translate(-room.topLeft());
    // The room reaches kStillMargin beyond the page, so the background starts that far in.
    if (under)
        p.drawPixmap(room.topLeft() + QPointF(kStillMargin, kStillMargin), *under);
    for (int i = from; i < to; ++i)
        paintArea(p, lookOf(i, selected, std::nullopt));
}

void RichMenuCanvas::paintEvent(QPaintEvent *)
{
    const double s = scale();
    // Nothing sensible can be drawn without a positive scale.
    if (s <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on everything is painted in view points.
    p.translate(m_origin);
    const AppTheme &t = currentTheme();
    const QRectF menu = menuRect();

    // 1–2. The background, from its own cache, and the areas, later ones above earlier ones.
    paintAreas(p, menu);

    // 3. The snap guides.
    const QColor guide = QColor::fromRgba(kGuideColor);
    for (int x : m_state.guideXs())
        p.fillRect(QRectF(x * s + RichMenuCanvasState::kMargin - 0.5, menu.top(), 1, menu.height()), guide);
    for (int y : m_state.guideYs())
        p.fillRect(QRectF(menu.left(), y * s + RichMenuCanvasState::kMargin - 0.5, menu.width(), 1), guide);

    // 4. The band.
    if (m_state.op() == Op::band) {
        // Not snapped, whatever the config says: the band follows the pointer and makes no area.
        const QRectF band = m_state.toView(m_state.realBox(m_state.startReal(), m_state.curReal(), false));
        p.setPen(QPen(withAlpha(t.scheme.primary, 0.8), 1));
        p.setBrush(withAlpha(t.scheme.primary, 0.08));
        p.drawRect(band.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    // 5. The rectangle being drawn, in the error colour while it is too small to keep.
    if (const std::optional<RmBox> box = drawBox()) {
        const QColor tone = drawBoxTooSmall() ? t.scheme.error : t.scheme.primary;
        const QRectF r = m_state.toView(*box);
        p.setPen(QPen(tone, 1.5));
        p.setBrush(withAlpha(tone, 0.14));
        p.drawRect(r.adjusted(0.75, 0.75, -0.75, -0.75));
        paintCoordTag(p, r, coordTagText());
    }

    // 6. The selection.
    paintSelection(p);
}

// ---- Pointer

void RichMenuCanvas::onHover(QPointF view)
{
    // The point comes in as a view point, while canvasRect() is in widget points.
    if (!canvasRect().contains(view + m_origin)) {
        m_cursor = Qt::ArrowCursor;
        setCursor(m_cursor);
        m_state.setHovered(std::nullopt);
        return;
    }
    // Handles come first because they lie over the areas and would otherwise be covered by them;
    // next comes draw mode, then the area itself.
    const std::optional<Handle> handle = m_state.hitHandle(view);
    const std::optional<int> area = m_state.hitArea(view);
    const bool editable = !m_config.core.readOnly;
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (handle)
        shape = cursorOf(*handle);
    else if (m_config.core.drawMode && editable && m_state.onMenu(view))
        shape = Qt::CrossCursor;
    else if (!area)
        shape = Qt::ArrowCursor;
    else
        shape = editable ? Qt::SizeAllCursor : Qt::PointingHandCursor;
    // Moves come in quick succession, so nothing is done while cursor and area stay the same.
    if (shape == m_cursor && area == m_state.hovered())
        return;
    // Remembered apart from the widget's own cursor, so that it can be put back after a drag has
    // shown the closed hand.
    m_cursor = shape;
    setCursor(shape);
    m_state.setHovered(area);
}

void RichMenuCanvas::mousePressEvent(QMouseEvent *event)
{
    // Only a press of exactly the primary button on the canvas counts (not in the space around
    // it that centring leaves).
    if (event->buttons() != Qt::LeftButton || !canvasRect().contains(event->position())) {
        // An ignored press goes on to the parent widget.
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The state may call the page from here, and the page may delete the canvas; the guard turns
    // null in that case and no member may be touched afterwards.
    const QPointer<RichMenuCanvas> alive(this);
    m_state.pointerDown(toCanvas(event->position()), true, event->modifiers() & Qt::ShiftModifier);
    if (!alive)
        return;
    event->accept();
}

void RichMenuCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF view = toCanvas(event->position());
    // A press still waiting to become a gesture counts as well.
    const bool gesture = m_state.op() != Op::none || m_state.pendingOp() != Op::none;
    if (gesture && !(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere: the gesture ends without a result.
        cancelGesture();
        onHover(view);
    } else if (gesture) {
        const QPointer<RichMenuCanvas> alive(this);
        m_state.onMove(view);
        if (!alive)
            return;
        setCursor(m_state.op() == Op::move ? Qt::ClosedHandCursor : m_cursor);
    } else if (event->buttons() == Qt::NoButton) {
        // Skipped while another button is held, so hover and cursor stay as they were.
        onHover(view);
    }
    event->accept();
}

void RichMenuCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPointer<RichMenuCanvas> alive(this);
        // Ends the gesture, which may call the page, hence the same guard as for a press.
        m_state.pointerUp();
        if (!alive)
            return;
        setCursor(m_cursor);
        // The area under the pointer may be another one now, so the hover is worked out afresh
        // without waiting for the next move.
        if (event->buttons() == Qt::NoButton)
            onHover(toCanvas(event->position()));
    }
    event->accept();
}

void RichMenuCanvas::cancelGesture()
{
    // The handlers below call this freely; without a gesture it leaves state and cursor alone.
    if (m_state.op() == Op::none && m_state.pendingOp() == Op::none)
        return;
    m_state.cancel();
    setCursor(m_cursor);
}

void RichMenuCanvas::leaveEvent(QEvent *event)
{
    m_state.setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

void RichMenuCanvas::focusOutEvent(QFocusEvent *event)
{
    // Without focus the canvas would no longer get the keys that go with a gesture, so the gesture
    // ends without a result.
    cancelGesture();
    QWidget::focusOutEvent(event);
}

void RichMenuCanvas::hideEvent(QHideEvent *event)
{
    cancelGesture();
    // Frees the two pixmaps while nobody sees them; they are made again when next needed.
    dropStillLayers();
    QWidget::hideEvent(event);
}

void RichMenuCanvas::changeEvent(QEvent *event)
{
    // Qt sends this event when the window becomes active too, so only the loss of activation
    // cancels.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        cancelGesture();
    QWidget::changeEvent(event);
}

// ---- Keyboard

bool RichMenuCanvas::event(QEvent *event)
{
    // Keys the canvas acts on win over the window's shortcuts while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && onKey(static_cast<QKeyEvent *>(event), false)) {
        // Accepting the override makes Qt deliver the key as an ordinary press, and only that
        // press carries out the action. The call above merely asks whether the canvas would take
        // the key.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool RichMenuCanvas::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab walk through the areas while there are any.
    if (!m_config.core.areas.isEmpty())
        return false;
    // With no areas Tab leaves the canvas as usual, so the focus is not trapped.
    return QWidget::focusNextPrevChild(next);
}

void RichMenuCanvas::keyPressEvent(QKeyEvent *event)
{
    if (onKey(event, true)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool RichMenuCanvas::onKey(const QKeyEvent *event, bool apply)
{
    // With apply false nothing may change: the result only tells whether the key would be used.
    // Each branch must give the same answer both ways, or a shortcut would be blocked for a key
    // that then does nothing.
    const RmCanvasInputs &in = m_config.core;
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool command = mods & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;
    const QList<int> selected = m_state.sel();
    const int count = int(in.areas.size());

    if (key == Qt::Key_Escape) {
        // Escape works in stages: it first leaves draw mode, then clears the selection, and after
        // that is left to the window.
        if (in.drawMode) {
            if (apply)
                callOut(m_config.setDrawMode, false);
            return true;
        }
        if (!selected.isEmpty()) {
            if (apply)
                callOut(in.select, QList<int>());
            return true;
        }
        return false;
    }
    if (command && key == Qt::Key_A) {
        if (apply) {
            QList<int> all;
            for (int i = 0; i < count; ++i)
                all.append(i);
            callOut(in.select, all);
        }
        return true;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !command && count > 0) {
        if (apply) {
            // Shift+Tab usually arrives as Backtab, but Tab with Shift held is understood as well.
            const bool back = key == Qt::Key_Backtab || shift;
            // Goes on from the last selected area and wraps around: with four areas, forward from
            // 3 gives 0 and back from 0 gives 3. With nothing selected it starts at the near end.
            const int next = selected.isEmpty() ? (back ? count - 1 : 0)
                                                : wrapIndex(selected.constLast() + (back ? -1 : 1), count);
            callOut(in.select, QList<int>{next});
        }
        return true;
    }
    if (in.readOnly)
        return false;
    if (key == Qt::Key_V && !command) {
        if (apply)
            callOut(m_config.setDrawMode, false);
        return true;
    }
    // Where areas cannot be created the key is not taken and remains free for the window.
    if (key == Qt::Key_R && !command && in.create) {
        if (apply)
            callOut(m_config.setDrawMode, true);
        return true;
    }
    // What follows acts on the selection; without one these keys are passed on.
    if (selected.isEmpty())
        return false;
    if (command && key == Qt::Key_D) {
        if (apply)
            callOut(m_config.duplicate);
        return true;
    }
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (apply)
            callOut(m_config.remove, selected);
        return true;
    }
    int dx = 0;
    int dy = 0;
    switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: return false;
    }
    if (apply) {
        // In page pixels, not screen pixels: with snapping on, an arrow moves by 10 and with Shift
        // by 50; without it, by 1 and 10.
        const int step = in.snap ? (shift ? 50 : 10) : (shift ? 10 : 1);
        nudge(dx * step, dy * step);
    }
    return true;
}

void RichMenuCanvas::nudge(int dx, int dy)
{
    const RmCanvasInputs &in = m_config.core;
    // A nudge during a drag would be overwritten by the drag's own result.
    if (m_state.op() != Op::none)
        return;
    const QList<RichMenuArea> moved = moveAreasBy(in.areas, m_state.sel(), dx, dy, m_state.h());
    // A nudge that changes nothing is not reported, so it does not count as an edit.
    if (sameAreas(moved, in.areas))
        return;
    // The canvas does not change its own inputs: the moved areas go to the page, and show here
    // once it hands them back through setConfig().
    callOut(in.commit, moved, tr("微調位置"), std::optional<QString>(QStringLiteral("nudge")));
}

} // namespace tovalia

#include "moc_richmenu_canvas.cpp"
