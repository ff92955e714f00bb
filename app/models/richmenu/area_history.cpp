/*
 * Keeps two stacks of area edits and moves steps between them; it never changes a page itself, but
 * hands the step to the caller. record() is the only way in for new steps: it merges or appends,
 * and empties the redo stack. seal() closes the latest step to merging.
 */
#include "models/richmenu/area_history.h"

#include "core/clock.h"

namespace tovalia {

bool sameAreas(const QList<RichMenuArea> &a, const QList<RichMenuArea> &b)
{
    // Lists that share their data are equal without comparing the areas one by one.
    return a.isSharedWith(b) || a == b;
}

AreaHistory::AreaHistory(const Clock *clock) : m_clock(clock) {}

qint64 AreaHistory::nowMs() const
{
    return (m_clock ? m_clock : SystemClock::instance())->nowMs();
}

void AreaHistory::record(const QString &localKey, const QList<RichMenuArea> &before,
                         const QList<RichMenuArea> &after, const QString &label,
                         const std::optional<QString> &coalesce)
{
    if (sameAreas(before, after))
        return;
    const qint64 now = nowMs();
    // Placed after the no-change test, so an edit that changes nothing keeps the redo steps.
    m_redo.clear();
    if (coalesce && !m_undo.isEmpty()) {
        const AreaEdit &last = m_undo.constLast();
        // The merged step takes the new time, so the window slides: edits at 0, 1000 and 2000 ms
        // all become one step.
        if (last.coalesce == coalesce && last.localKey == localKey && now - last.timeMs <= kMergeWindowMs) {
            const AreaEdit merged = m_undo.takeLast();
            // Changing A to B and then B back to A leaves nothing to undo, so the taken step is
            // not put back.
            if (sameAreas(merged.before, after))
                return;
            m_undo.append(AreaEdit{localKey, merged.before, after, label, coalesce, now});
            return;
        }
    }
    m_undo.append(AreaEdit{localKey, before, after, label, coalesce, now});
    // Only appending makes the stack grow; a merge replaces the step it took.
    while (m_undo.size() > kLimit)
        m_undo.removeFirst();
}

void AreaHistory::seal()
{
    if (!m_undo.isEmpty() && m_undo.constLast().coalesce)
        m_undo.last().coalesce.reset();
}

std::optional<AreaEdit> AreaHistory::undo()
{
    if (m_undo.isEmpty())
        return std::nullopt;
    AreaEdit entry = m_undo.takeLast();
    m_redo.append(entry);
    return entry;
}

std::optional<AreaEdit> AreaHistory::redo()
{
    if (m_redo.isEmpty())
        return std::nullopt;
    AreaEdit entry = m_redo.takeLast();
    m_undo.append(entry);
    return entry;
}

void AreaHistory::clear()
{
    m_undo.clear();
    m_redo.clear();
}

void AreaHistory::forgetPage(const QString &localKey)
{
    const auto ofPage = [&localKey](const AreaEdit &e) { return e.localKey == localKey; };
    m_undo.removeIf(ofPage);
    m_redo.removeIf(ofPage);
}

std::optional<QString> AreaHistory::undoLabel() const
{
    return m_undo.isEmpty() ? std::nullopt : std::optional<QString>(m_undo.constLast().label);
}

std::optional<QString> AreaHistory::redoLabel() const
{
    return m_redo.isEmpty() ? std::nullopt : std::optional<QString>(m_redo.constLast().label);
}

} // namespace tovalia
