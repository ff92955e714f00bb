/*
 * Turns pointer positions into selection, move, resize, band and draw gestures on the areas of a
 * menu page. `layout` must set the scale first, because it links view pixels to menu pixels and a
 * press is ignored without it. `pointerDown` only notes which operation may follow, `onMove`
 * starts it once the pointer has travelled far enough, and `update` then recomputes the outcome
 * from the state at the start. Moves and resizes live in a preview until `pointerUp` hands them to
 * the page, whereas a band reports its selection while it is dragged. Both `pointerUp` and
 * `cancel` end in `reset`.
 */
#include "widgets/richmenu/richmenu_canvas_state.h"

#include "models/richmenu/area_history.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {

QString trText(const char *text) { return QCoreApplication::translate("RichMenuCanvas", text); }

int roundHalfAway(double v)
{
    // Converting NaN, an infinity or an out-of-range double to int is undefined, hence this test
    // and the clamp ahead of the cast. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::round(v), -double(kRichMenuCoordLimit), double(kRichMenuCoordLimit)));
}

bool containsReal(const RichMenuArea &a, QPointF p)
{
    // Edges included: a point on the border belongs to the area.
    return p.x() >= a.x && p.x() <= double(a.x) + a.w && p.y() >= a.y && p.y() <= double(a.y) + a.h;
}

// A corner handle moves two edges and a side handle one: `tl` sets left and top, `l` only left.
RmEdges edgesOf(RichMenuCanvasState::Handle handle)
{
    using H = RichMenuCanvasState::Handle;
    RmEdges e;
    e.left = handle == H::tl || handle == H::l || handle == H::bl;
    e.right = handle == H::tr || handle == H::r || handle == H::br;
    e.top = handle == H::tl || handle == H::t || handle == H::tr;
    e.bottom = handle == H::bl || handle == H::b || handle == H::br;
    return e;
}

} // namespace

void RichMenuCanvasState::setInputs(RmCanvasInputs inputs)
{
    // Compared before the move below replaces the old areas. During an operation the preview stays
    // even if the areas change, which includes inputs handed in from within the commit callback;
    // `reset` drops it afterwards.
    const bool areasChanged = !sameAreas(inputs.areas, m_in.areas);
    m_in = std::move(inputs);
    if (areasChanged && m_op == Op::none)
        m_preview.reset();
    if (m_hovered && *m_hovered >= m_in.areas.size())
        m_hovered.reset();
    repaint();
}

// The width sets the scale and a given height can only lower it. A width of 1028 with margins of
// 14 leaves 1000 for 2500 menu pixels, so 0.4. The minimums of 80 and 60 keep the scale positive
// when the space is smaller than the margins.
double RichMenuCanvasState::layout(double availableWidth, std::optional<double> availableHeight)
{
    double s = std::max(availableWidth - 2 * kMargin, 80.0) / kRichMenuWidth;
    if (availableHeight)
        s = std::min(s, std::max(*availableHeight - 2 * kMargin, 60.0) / h());
    m_scale = s;
    return s;
}

// Inverse of `toView`, without clamping: a point in the margin gives coordinates outside the menu.
QPointF RichMenuCanvasState::toReal(QPointF view) const
{
    if (m_scale <= 0)
        return {};
    return {(view.x() - kMargin) / m_scale, (view.y() - kMargin) / m_scale};
}

QRectF RichMenuCanvasState::toView(const RmBox &box) const
{
    return {kMargin + box.left * m_scale, kMargin + box.top * m_scale, box.width() * m_scale, box.height() * m_scale};
}

QRectF RichMenuCanvasState::toView(const RichMenuArea &area) const { return toView(RmBox::of(area)); }

QPointF RichMenuCanvasState::clampReal(QPointF real) const
{
    return {std::clamp(real.x(), 0.0, double(kRichMenuWidth)), std::clamp(real.y(), 0.0, double(h()))};
}

// The two corners may come in any order, so a drag up and to the left gives the same box as its
// reverse.
RmBox RichMenuCanvasState::realBox(QPointF a, QPointF b, bool snap) const
{
    const QPointF p = clampReal(a);
    const QPointF q = clampReal(b);
    const auto whole = [snap](double v) { return snap ? snap10(v) : roundHalfAway(v); };
    RmBox box{whole(std::min(p.x(), q.x())), whole(std::min(p.y(), q.y())), whole(std::max(p.x(), q.x())),
              whole(std::max(p.y(), q.y()))};
    // Clamped once more after rounding, since snapping could carry an edge past a menu height that
    // is no multiple of ten.
    box.right = std::clamp(box.right, 0, kRichMenuWidth);
    box.bottom = std::clamp(box.bottom, 0, h());
    return box;
}

// Leaves out indices that no longer match an area and keeps the selection's order, on which
// `reversedSelection` relies.
QList<int> RichMenuCanvasState::sel() const
{
    QList<int> out;
    for (int i : m_in.selection)
        if (i >= 0 && i < m_in.areas.size())
            out.append(i);
    return out;
}

int RichMenuCanvasState::h() const { return richMenuHeight(m_in.size); }

// Selected areas are tried first, the last selected foremost, then the rest from the top of the
// stack down. With areas 0 and 2 overlapping and only 0 selected, a press on the overlap finds 0,
// so a covered area can still be dragged.
std::optional<int> RichMenuCanvasState::hitArea(QPointF view) const
{
    if (m_scale <= 0)
        return std::nullopt;
    const QPointF real = toReal(view);
    const QList<RichMenuArea> &areas = shownAreas();
    for (const int i : reversedSelection())
        if (i < areas.size() && containsReal(areas.at(i), real))
            return i;
    for (int i = int(areas.size()) - 1; i >= 0; --i)
        if (containsReal(areas.at(i), real))
            return i;
    return std::nullopt;
}

// Handles exist only for a single selected area on an editable page. A box too small in either
// direction gets just its corners, as side handles would crowd them.
QList<std::pair<RichMenuCanvasState::Handle, QPointF>> RichMenuCanvasState::handles() const
{
    QList<std::pair<Handle, QPointF>> out;
    const QList<int> selected = sel();
    if (m_in.readOnly || selected.size() != 1 || m_scale <= 0)
        return out;
    const QRectF r = toView(shownAreas().at(selected.constFirst()));
    const bool sides = r.width() >= kSideHandlesMin && r.height() >= kSideHandlesMin;
    const double cx = r.center().x();
    const double cy = r.center().y();
    out.append({Handle::tl, r.topLeft()});
    if (sides)
        out.append({Handle::t, QPointF(cx, r.top())});
    out.append({Handle::tr, r.topRight()});
    if (sides)
        out.append({Handle::r, QPointF(r.right(), cy)});
    out.append({Handle::br, r.bottomRight()});
    if (sides)
        out.append({Handle::b, QPointF(cx, r.bottom())});
    out.append({Handle::bl, r.bottomLeft()});
    if (sides)
        out.append({Handle::l, QPointF(r.left(), cy)});
    return out;
}

QList<int> RichMenuCanvasState::reversedSelection() const
{
    QList<int> out = sel();
    std::reverse(out.begin(), out.end());
    return out;
}

bool RichMenuCanvasState::onMenu(QPointF view) const
{
    if (m_scale <= 0)
        return false;
    const QPointF real = toReal(view);
    return real.x() >= 0 && real.x() <= kRichMenuWidth && real.y() >= 0 && real.y() <= h();
}

std::optional<RichMenuCanvasState::Handle> RichMenuCanvasState::hitHandle(QPointF view) const
{
    // Where the hit squares of a small box overlap, the first handle in the order of `handles()`
    // wins, starting with `tl`.
    for (const auto &[handle, centre] : handles())
        if (std::abs(view.x() - centre.x()) <= kHandleHit && std::abs(view.y() - centre.y()) <= kHandleHit)
            return handle;
    return std::nullopt;
}

void RichMenuCanvasState::pointerDown(QPointF view, bool primary, bool shift)
{
    if (!primary || m_scale <= 0)
        return;
    m_downView = view;
    m_startReal = m_curReal = toReal(view);
    const QList<int> s = sel();
    // Taken before any `select` call, because that callback may replace the inputs.
    m_downSelection = s;
    m_pressed.reset();
    m_collapseOnUp = false;
    m_handle.reset();
    m_bandBase.clear();
    m_pendingOp = Op::none;

    // Handles come before areas and drawing, since half of each one lies outside its area and
    // would otherwise miss it.
    if (!m_in.readOnly) {
        if (const std::optional<Handle> grabbed = hitHandle(view)) {
            m_handle = grabbed;
            m_pendingOp = Op::resize;
            return;
        }
    }
    const std::optional<int> hit = hitArea(view);
    m_pressed = hit;
    if (m_in.drawMode && !m_in.readOnly && m_in.create) {
        m_pendingOp = Op::draw;
        return;
    }
    if (!hit) {
        // With shift the band adds to the present selection; without it the band starts from
        // nothing.
        m_bandBase = shift ? s : QList<int>();
        if (!shift && !s.isEmpty())
            select({});
        m_pendingOp = Op::band;
        return;
    }
    // Toggling leaves no pending operation, so a drag after a shift press on an area does nothing.
    if (shift) {
        QList<int> toggled = s;
        if (toggled.contains(*hit))
            toggled.removeAll(*hit);
        else
            toggled.append(*hit);
        select(toggled);
        return;
    }
    if (!s.contains(*hit)) {
        select({*hit});
        // Set here too, so a drag moves the newly pressed area whether or not the page has already
        // handed the selection back.
        m_downSelection = {*hit};
    } else if (s.size() > 1) {
        // The whole group stays selected in case a drag follows; a release without one narrows it
        // to the pressed area.
        m_collapseOnUp = true;
    }
    if (!m_in.readOnly)
        m_pendingOp = Op::move;
}

void RichMenuCanvasState::onMove(QPointF view)
{
    // The snap threshold divides by the scale: nothing before the first layout has set it.
    if ((m_pendingOp == Op::none && m_op == Op::none) || m_scale <= 0)
        return;
    m_curReal = toReal(view);
    if (m_op == Op::none) {
        // Measured in view pixels, so the distance that turns a click into a drag is the same at
        // every scale.
        if (std::hypot(view.x() - m_downView.x(), view.y() - m_downView.y()) < kDragStart)
            return;
        start(m_pendingOp);
    }
    update();
}

void RichMenuCanvasState::start(Op op)
{
    m_collapseOnUp = false;
    m_op = op;
    if (op == Op::move || op == Op::resize) {
        // Each frame applies the full offset since the press to this snapshot, so rounding and
        // snapping do not add up from frame to frame.
        m_baseAreas = m_in.areas;
        m_moving.clear();
        for (int i : std::as_const(m_downSelection))
            if (i >= 0 && i < m_baseAreas.size())
                m_moving.append(i);
        // The page may have removed the areas since the press; with nothing left to move, no
        // operation starts.
        if (m_moving.isEmpty())
            m_op = Op::none;
    }
}

void RichMenuCanvasState::update()
{
    // Converts the snap distance to menu pixels: at scale 0.4 one view pixel is 2.5 menu pixels,
    // so snapping feels equally strong at any size.
    const double threshold = kSnapView / m_scale;
    switch (m_op) {
    case Op::none:
        return;
    case Op::move: {
        QList<RichMenuArea> moved;
        QList<RichMenuArea> others;
        for (int i = 0; i < m_baseAreas.size(); ++i)
            (m_moving.contains(i) ? moved : others).append(m_baseAreas.at(i));
        const QPointF d = m_curReal - m_startReal;
        // The moving areas snap as one box and share one offset, which keeps their positions
        // relative to each other.
        const SnapResult snapped =
            snapMove(RmBox::unionOf(moved), h(), others, m_in.snap, d.x(), d.y(), threshold);
        m_preview = moveAreasBy(m_baseAreas, m_moving, snapped.dx, snapped.dy, h());
        m_guideXs = snapped.guideXs;
        m_guideYs = snapped.guideYs;
        break;
    }
    case Op::resize: {
        // A resize begins on a handle, and handles need a single selected area, so the first entry
        // is the only one.
        const int index = m_moving.constFirst();
        QList<RichMenuArea> others = m_baseAreas;
        others.removeAt(index);
        const QPointF d = m_curReal - m_startReal;
        const ResizeResult resized = snapResize(m_baseAreas.at(index), edgesOf(m_handle.value_or(Handle::br)), h(),
                                                others, d.x(), d.y(), threshold, m_in.snap);
        QList<RichMenuArea> preview = m_baseAreas;
        preview[index] = resized.area;
        m_preview = preview;
        m_guideXs = resized.guideXs;
        m_guideYs = resized.guideYs;
        break;
    }
    case Op::band: {
        const QList<int> hits = areasInBox(m_in.areas, realBox(m_startReal, m_curReal, false));
        // Rebuilt from the base each time, so an area the band has left drops out again. Base {2}
        // with hits 1 and 2 gives {2, 1}.
        QList<int> next = m_bandBase;
        for (int i : hits)
            if (!m_bandBase.contains(i))
                next.append(i);
        // The callback runs only when the selection differs, not on every pointer move.
        if (next != sel())
            select(next);
        break;
    }
    case Op::draw:
        break;
    }
    repaint();
}

void RichMenuCanvasState::pointerUp()
{
    if (m_op == Op::none) {
        // A click in drawing mode that never became a drag selects the pressed area, or clears the
        // selection on empty ground.
        if (m_pendingOp == Op::draw) {
            if (m_pressed)
                select({*m_pressed});
            else if (!sel().isEmpty())
                select({});
        } else if (m_collapseOnUp && m_pressed) {
            select({*m_pressed});
        }
    } else if (m_op == Op::draw) {
        const RmBox box = realBox(m_startReal, m_curReal, m_in.snap);
        if (box.width() >= kMinDrawn && box.height() >= kMinDrawn && m_in.create) {
            const RichMenuArea area = newAreaFor(m_in.size, m_in.areas)
                                          .copyWith({.x = box.left, .y = box.top, .w = int(box.width()), .h = int(box.height())});
            const auto create = m_in.create;
            create(area);
        }
    } else if ((m_op == Op::move || m_op == Op::resize) && m_preview && !sameAreas(*m_preview, m_in.areas)) {
        QString label;
        if (m_op == Op::resize)
            label = trText("縮放區塊");
        else if (m_moving.size() == 1)
            label = trText("移動區塊");
        else
            label = trText("移動 %1 個區塊").arg(m_moving.size());
        // Copied, since the callback could cancel the gesture and so clear the preview while the
        // result is in use.
        const QList<RichMenuArea> result = *m_preview;
        if (const auto commit = m_in.commit)
            commit(result, label, std::nullopt);
    }
    // Comes after the callbacks, so the preview stands until the page has had its chance to hand
    // in the new areas.
    reset();
}

// Commits nothing, though a selection already reported by a band stays as it is.
void RichMenuCanvasState::cancel() { reset(); }

void RichMenuCanvasState::reset()
{
    m_op = Op::none;
    m_pendingOp = Op::none;
    m_preview.reset();
    m_baseAreas.clear();
    m_handle.reset();
    m_guideXs.clear();
    m_guideYs.clear();
    m_collapseOnUp = false;
    m_pressed.reset();
    repaint();
}

void RichMenuCanvasState::setHovered(std::optional<int> index)
{
    if (index == m_hovered)
        return;
    m_hovered = index;
    repaint();
}

void RichMenuCanvasState::repaint() const
{
    if (m_repaint)
        m_repaint();
}

void RichMenuCanvasState::select(const QList<int> &indices) const
{
    // Through a copy: the page may hand in new inputs, and so replace the original, from inside.
    if (const auto callback = m_in.select)
        callback(indices);
}

} // namespace tovalia
