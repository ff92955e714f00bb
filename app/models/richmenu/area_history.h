// The undo and redo history of the area edits of one open rich-menu group. Every step holds the
// whole area list of one page before and after the change, tied to the page by its local key, so
// that undo works across pages and survives their reordering and renaming. Close edits of one
// kind (typing in a field, repeated nudges) merge into one step.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

class Clock;

// One step of the history.
struct AreaEdit {
    QString localKey; // the page whose areas changed
    QList<RichMenuArea> before;
    QList<RichMenuArea> after;
    QString label; // shown in the undo and redo texts
    std::optional<QString> coalesce; // merge key; none for a step that never merges
    qint64 timeMs = 0; // the clock's time when it was recorded or last merged into

    friend bool operator==(const AreaEdit &, const AreaEdit &) = default;
};

// The same list object, or lists of equal length whose areas are equal position by position.
bool sameAreas(const QList<RichMenuArea> &a, const QList<RichMenuArea> &b);

class AreaHistory {
public:
    static constexpr int kLimit = 100;
    static constexpr qint64 kMergeWindowMs = 1200;

    // Time comes from `clock` (the system clock when none).
    explicit AreaHistory(const Clock *clock = nullptr);

    // Records one step; nothing at all when `before` and `after` are the same. A step with the
    // merge key of the latest step, of the same page and at most kMergeWindowMs after it (in whole
    // milliseconds) merges into it; merged steps that cancel out leave no step. The redo steps go.
    void record(const QString &localKey, const QList<RichMenuArea> &before, const QList<RichMenuArea> &after,
                const QString &label, const std::optional<QString> &coalesce = std::nullopt);
    // Ends merging into the latest step.
    void seal();
    // Moves the latest step to the redo stack and gives it; none when there is none.
    std::optional<AreaEdit> undo();
    // Moves the latest undone step back and gives it; none when there is none.
    std::optional<AreaEdit> redo();
    void clear();
    // Removes every step of that page from both stacks; the others keep their order.
    void forgetPage(const QString &localKey);

    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }
    std::optional<QString> undoLabel() const;
    std::optional<QString> redoLabel() const;

    // Oldest first.
    const QList<AreaEdit> &undoStack() const { return m_undo; }
    const QList<AreaEdit> &redoStack() const { return m_redo; }

private:
    qint64 nowMs() const;

    const Clock *m_clock;
    QList<AreaEdit> m_undo;
    QList<AreaEdit> m_redo;
};

} // namespace tovalia
