// The interaction core of the rich-menu canvas: the mapping between view positions and page
// pixels, the hit test of areas and handles, and the small state machine of a pointer gesture
// (armed on press, started once the pointer has really moved, committed once on release). It owns
// no widget: the canvas view feeds it positions and paints from it, and tests drive it directly.
//
// A drag works on a snapshot of the areas taken when it starts and never writes the page's areas
// while it runs; the page sees only the result on release, so a drag is one undo step.
#pragma once

#include "models/richmenu/richmenu_models.h"
#include "models/richmenu/richmenu_tools.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

namespace tovalia {

// What the canvas is given by the page, besides what only the view draws.
struct RmCanvasInputs {
    QString size = QStringLiteral("large");
    QList<RichMenuArea> areas;
    QList<int> selection; // area indices, in the order they were selected
    bool readOnly = false;
    bool drawMode = false;
    bool snap = true;

    std::function<void(const QList<int> &)> select;
    // (areas, label, merge key)
    std::function<void(const QList<RichMenuArea> &, const QString &, const std::optional<QString> &)> commit;
    // None when read-only.
    std::function<void(const RichMenuArea &)> create;
};

class RichMenuCanvasState {
public:
    // The picture's margin on every side, in view pixels.
    static constexpr double kMargin = 14;
    // A pointer that moved less than this from the press is a click.
    static constexpr double kDragStart = 3;
    // Snapping pulls within this many view pixels.
    static constexpr double kSnapView = 8;
    // A handle is hit within this many view pixels of its centre on both axes.
    static constexpr double kHandleHit = 9;
    // Areas narrower or lower than this on screen show only their corner handles.
    static constexpr double kSideHandlesMin = 48;
    // The smallest area a draw creates, in page pixels.
    static constexpr int kMinDrawn = 50;

    enum class Op { none, move, resize, band, draw };
    enum class Handle { tl, t, tr, r, br, b, bl, l };

    RichMenuCanvasState() = default;

    // New inputs from the page: a changed area list drops a stale preview while nothing runs.
    void setInputs(RmCanvasInputs inputs);
    const RmCanvasInputs &inputs() const { return m_in; }
    // Called on every change that needs a repaint.
    void setRepaint(std::function<void()> repaint) { m_repaint = std::move(repaint); }

    // The layout: the scale that fits the picture into `available` (the height counts only when
    // it is bounded). Returns the scale, which it also keeps.
    double layout(double availableWidth, std::optional<double> availableHeight);
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }

    // Page pixels of a view position: ((x − 14) / scale, (y − 14) / scale), neither clamped nor rounded.
    QPointF toReal(QPointF view) const;
    // The view rectangle of a box in page pixels.
    QRectF toView(const RmBox &box) const;
    QRectF toView(const RichMenuArea &area) const;
    QPointF clampReal(QPointF real) const;
    // The integer box spanned by two page positions, clamped to the picture; snapped to the
    // 10-pixel grid with `snap`, else rounded.
    RmBox realBox(QPointF a, QPointF b, bool snap) const;
    // The selection without indices outside the areas; order and repeats kept.
    QList<int> sel() const;
    // The page's image height.
    int h() const;

    // The area under a view position: the selected ones first (the last selected first), then all
    // of them from the last to the first.
    std::optional<int> hitArea(QPointF view) const;
    // The handles the single selected area shows, with their view centres; none while read-only.
    QList<std::pair<Handle, QPointF>> handles() const;
    std::optional<Handle> hitHandle(QPointF view) const;
    // The view position lies on the menu (0 ≤ x ≤ 2500, 0 ≤ y ≤ H, edges included).
    bool onMenu(QPointF view) const;

    // The pointer gesture.
    void pointerDown(QPointF view, bool primary, bool shift);
    void onMove(QPointF view);
    void pointerUp();
    void cancel();
    void start(Op op);
    void update();

    // What the view draws.
    Op op() const { return m_op; }
    Op pendingOp() const { return m_pendingOp; }
    // The areas to draw: the preview of a move or resize, else the page's.
    const QList<RichMenuArea> &shownAreas() const { return m_preview ? *m_preview : m_in.areas; }
    const std::optional<QList<RichMenuArea>> &preview() const { return m_preview; }
    const QList<int> &guideXs() const { return m_guideXs; }
    const QList<int> &guideYs() const { return m_guideYs; }
    QPointF startReal() const { return m_startReal; }
    QPointF curReal() const { return m_curReal; }
    const QList<int> &bandBase() const { return m_bandBase; }
    bool collapseOnUp() const { return m_collapseOnUp; }
    std::optional<Handle> handle() const { return m_handle; }
    const QList<int> &moving() const { return m_moving; }
    // The area under the pointer at the press.
    std::optional<int> downArea() const { return m_pressed; }
    std::optional<int> hovered() const { return m_hovered; }
    void setHovered(std::optional<int> index);

private:
    void repaint() const;
    void reset();
    QList<int> reversedSelection() const;
    void select(const QList<int> &indices) const;

    RmCanvasInputs m_in;
    std::function<void()> m_repaint;
    double m_scale = 0;

    Op m_pendingOp = Op::none;
    Op m_op = Op::none;
    QPointF m_downView;
    QPointF m_startReal;
    QPointF m_curReal;
    QList<int> m_downSelection;
    std::optional<int> m_pressed;
    bool m_collapseOnUp = false;
    std::optional<Handle> m_handle;
    QList<int> m_bandBase;
    QList<RichMenuArea> m_baseAreas;
    QList<int> m_moving;
    std::optional<QList<RichMenuArea>> m_preview;
    QList<int> m_guideXs;
    QList<int> m_guideYs;
    std::optional<int> m_hovered;
};

} // namespace tovalia
