// The area edits of the rich-menu page state, its shortcuts and the validation gate. Every edit
// goes through commitAreas, which records it in the history and replaces the shown page's areas.
#include "models/richmenu/rich_menu_state.h"

#include "models/key_caps.h"

#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

// The common end of the area edits. It checks the page and the lock again, so a caller that skips
// those checks still cannot change a locked page. With `select` the selection becomes exactly that
// list; without it the present selection is carried over by index, which suits only edits that
// leave the areas in their order.
void RichMenuState::commitAreas(const QList<RichMenuArea> &areas, const QString &label,
                                const std::optional<QString> &coalesce, const std::optional<QList<int>> &select)
{
    const std::optional<RichMenu> page = cur();
    if (!page || locked())
        return;
    // Recorded while page->areas still holds the areas from before the edit, so the history gets
    // both sides of the change.
    m_history.record(page->localKey, page->areas, areas, label, coalesce);
    QList<RichMenu> pages = m_group->pages;
    const int index = std::clamp(m_pageIndex, 0, int(pages.size()) - 1);
    pages[index] = page->copyWith({.areas = areas});
    m_group = m_group->copyWith({.pages = pages});
    if (select) {
        m_selection = *select;
    } else {
        // Indices past the new end are dropped: a selection of {1, 4} on a page that now has 4
        // areas becomes {1}.
        QList<int> kept;
        for (int i : std::as_const(m_selection))
            if (i < areas.size())
                kept.append(i);
        m_selection = kept;
    }
    Q_EMIT changed();
}

// Appends the given area, or one that newAreaFor places when none is given. The history label
// differs between the two, so an undo entry tells a drawn area from an added one.
void RichMenuState::addArea(const std::optional<RichMenuArea> &area)
{
    const std::optional<RichMenu> page = cur();
    if (!page || locked())
        return;
    if (page->areas.size() >= kRichMenuMaxAreas) {
        snack(tr("每頁最多 20 個按鈕區塊"), true);
        return;
    }
    const RichMenuArea added = area ? *area : newAreaFor(page->size, page->areas);
    QList<RichMenuArea> areas = page->areas;
    areas.append(added);
    // The new area is last, so its index is the new size less one: with 3 areas before, index 3 is
    // selected.
    commitAreas(areas, area ? tr("繪製區塊") : tr("新增區塊"), std::nullopt, QList<int>{int(areas.size()) - 1});
    if (m_drawMode)
        setDrawMode(false);
}

// An explicit index list takes precedence over the selection, and an empty one does nothing.
void RichMenuState::deleteSelected(const std::optional<QList<int>> &given)
{
    const std::optional<RichMenu> page = cur();
    const QList<int> indices = given.value_or(m_selection);
    if (!page || locked() || indices.isEmpty())
        return;
    const int n = int(indices.size());
    QString label;
    if (n == 1) {
        const int i = indices.constFirst();
        // The index may come from outside, so it is checked before the lookup. An index out of
        // range or a blank label falls back to the "unnamed" text.
        const QString name = i >= 0 && i < page->areas.size() ? page->areas.at(i).action.label.trimmed() : QString();
        label = tr("刪除「%1」").arg(name.isEmpty() ? tr("未命名") : name);
    } else {
        label = tr("刪除 %1 個區塊").arg(n);
    }
    // An empty list is passed rather than nullopt. Otherwise, after deleting area 1 of four, index
    // 1 would stay selected and mean the area that followed it.
    commitAreas(deleteAreas(page->areas, indices), label, std::nullopt, QList<int>{});
    snack(n == 1 ? tr("已") + label : tr("已刪除 %1 個區塊").arg(n), false, true);
}

void RichMenuState::duplicateSelected()
{
    const std::optional<RichMenu> page = cur();
    if (!page || locked() || m_selection.isEmpty())
        return;
    // Fewer copies than selected areas may come back. None at all is reported as a full page, and
    // nothing enters the history.
    const AreaChange result = duplicateAreas(page->areas, m_selection, richMenuHeight(page->size));
    if (result.newIndices.isEmpty()) {
        snack(tr("每頁最多 20 個按鈕區塊"), true);
        return;
    }
    const int requested = int(m_selection.size());
    const int count = int(result.newIndices.size());
    commitAreas(result.areas, count == 1 ? tr("複製區域") : tr("複製 %1 個區域").arg(count), std::nullopt,
                result.newIndices);
    // For example, 5 areas selected and 2 new indices back: the 2 copies are committed and this
    // message names the 2.
    if (count < requested)
        snack(tr("已達 %1 個上限，只複製了 %2 個").arg(kRichMenuMaxAreas).arg(count), true);
}

// Passes no new selection to commitAreas, so the same indices stay selected and several alignments
// can follow one another.
void RichMenuState::align(RmAlign kind)
{
    const std::optional<RichMenu> page = cur();
    if (!page || locked() || m_selection.isEmpty())
        return;
    QString label;
    switch (kind) {
    case RmAlign::Left: label = tr("靠左對齊"); break;
    case RmAlign::HCenter: label = tr("水平置中"); break;
    case RmAlign::Right: label = tr("靠右對齊"); break;
    case RmAlign::Top: label = tr("靠上對齊"); break;
    case RmAlign::VMiddle: label = tr("垂直置中"); break;
    case RmAlign::Bottom: label = tr("靠下對齊"); break;
    }
    commitAreas(alignAreas(page->areas, m_selection, kind, richMenuHeight(page->size), m_alignToCanvas), label);
}

// Needs three areas, as the spacing can only be evened out when at least one lies between the
// outer two. A missing or locked page returns silently before that hint.
void RichMenuState::distribute(bool horizontal)
{
    const std::optional<RichMenu> page = cur();
    if (!page || locked())
        return;
    if (m_selection.size() < 3) {
        snack(tr("平均分配需要選取至少 3 個區塊（Shift 點選或框選）"), true);
        return;
    }
    commitAreas(distributeAreas(page->areas, m_selection, horizontal),
                horizontal ? tr("水平平均分配") : tr("垂直平均分配"));
}

void RichMenuState::split(int count, bool horizontal)
{
    const std::optional<RichMenu> page = cur();
    if (!page || locked() || m_selection.isEmpty())
        return;
    if (m_selection.size() > 1) {
        snack(tr("一次分割一個區塊，請只選取一個"), true);
        return;
    }
    // On success newIndices becomes the selection, so the pieces can be edited together straight
    // away.
    const std::optional<AreaChange> result = splitAreaAt(page->areas, m_selection.constFirst(), count, horizontal);
    if (!result) {
        // A split replaces one area by `count`, a net gain of count − 1. With a limit of 20, 18
        // areas split in 4 would give 21 and get the first message; 17 would give 20, so a failure
        // there is put down to size.
        if (page->areas.size() + count - 1 > kRichMenuMaxAreas)
            snack(tr("分割後會超過 20 個區塊"), true);
        else
            snack(tr("區塊太小，每塊至少要 50 px"), true);
        return;
    }
    commitAreas(result->areas, (horizontal ? tr("左右") : tr("上下")) + tr("分割成 %1 等分").arg(count), std::nullopt,
                result->newIndices);
}

// Applies a grid worked out from an earlier state of the page. It returns false and changes
// nothing unless the same page is still shown with exactly the areas in `before`, so edits made in
// between are not overwritten.
bool RichMenuState::applyGrid(const QString &localKey, const QList<RichMenuArea> &before,
                              const RichMenuGridResult &result)
{
    const std::optional<RichMenu> page = cur();
    if (!page || locked() || page->localKey != localKey || page->areas != before)
        return false;
    commitAreas(result.areas, tr("格線產生器"), std::nullopt, result.newIndices);
    snack(tr("已產生 %1 個區塊，可按 %2 復原").arg(result.newIndices.size()).arg(shortcutComboText(u"Z"_s)));
    return true;
}

// Like the other setters here, it emits changed() only on a real change, so a view that writes the
// value back from its handler does not loop.
void RichMenuState::setDrawMode(bool on)
{
    if (m_drawMode == on)
        return;
    m_drawMode = on;
    Q_EMIT changed();
}

void RichMenuState::setSnap(bool on)
{
    if (m_snap == on)
        return;
    m_snap = on;
    Q_EMIT changed();
}

void RichMenuState::setAlignToCanvas(bool on)
{
    if (m_alignToCanvas == on)
        return;
    m_alignToCanvas = on;
    Q_EMIT changed();
}

// Returns true when the key was taken and false when the caller should let it pass on.
bool RichMenuState::handlePageKey(int key, Qt::KeyboardModifiers modifiers, bool inTextField)
{
    // ⌘ arrives as Control on macOS and Control as Meta: either counts.
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    if (key == Qt::Key_S) {
        // The key counts as taken even when there is nothing to save or a save is not possible
        // now.
        if (!m_busy && dirty() && !locked())
            Q_EMIT saveRequested();
        return true;
    }
    if (key == Qt::Key_Z) {
        // Inside a text field the shortcut is left to the field's own undo.
        if (inTextField)
            return false;
        if (modifiers & Qt::ShiftModifier)
            redo();
        else
            undo();
        return true;
    }
    return false;
}

// ---- Validation --------------------------------------------------------------------------------

RichMenuIssueList RichMenuState::issues() const
{
    return m_group ? validateGroup(*m_group) : RichMenuIssueList();
}

// Returns true when no errors remain. Otherwise it turns the issue display on, moves to one error
// and reports how many there are.
bool RichMenuState::validate()
{
    const RichMenuIssueList errors = issues().errors();
    if (errors.isEmpty())
        return true;
    // The first error tied to a page is preferred, since it can be shown in place. Only when none
    // has a page is the first error of the list used.
    const auto withPage = std::find_if(errors.cbegin(), errors.cend(),
                                       [](const RichMenuIssue &issue) { return issue.pageIndex.has_value(); });
    const RichMenuIssue target = withPage != errors.cend() ? *withPage : errors.constFirst();
    m_showIssues = true;
    // The selection is cleared on a page change because its indices refer to the page being left.
    // This comes before the target's area is selected below.
    if (target.pageIndex && *target.pageIndex != m_pageIndex) {
        m_pageIndex = *target.pageIndex;
        m_selection.clear();
    }
    if (target.areaIndex)
        m_selection = {*target.areaIndex};
    Q_EMIT changed();
    syncControllers();
    ensurePageImage();
    snack(tr("有 %1 個地方需要修正").arg(errors.size()), true);
    return false;
}

QString RichMenuState::issueText(const RichMenuIssue &issue) const
{
    // Pages count from 1 in the text, so pageIndex 0 reads as page 1. Both values go into one
    // arg() call, so a "%1" inside a page name is not replaced in turn. An index outside the group
    // leaves the prefix out.
    if (m_group && issue.pageIndex && *issue.pageIndex >= 0 && *issue.pageIndex < m_group->pages.size())
        return tr("第 %1 頁「%2」・").arg(QString::number(*issue.pageIndex + 1), m_group->pages.at(*issue.pageIndex).pageName)
            + issue.toString();
    return issue.toString();
}

void RichMenuState::gotoIssue(const RichMenuIssue &issue)
{
    if (issue.pageIndex)
        selectPage(*issue.pageIndex);
    // The area index belongs to the issue's page, so that page is selected first. An area already
    // selected alone causes no further signal.
    if (issue.areaIndex && m_selection != QList<int>{*issue.areaIndex}) {
        m_selection = {*issue.areaIndex};
        Q_EMIT changed();
    }
}

void RichMenuState::setShowIssues(bool show)
{
    if (m_showIssues == show)
        return;
    m_showIssues = show;
    Q_EMIT changed();
}

} // namespace tovalia
