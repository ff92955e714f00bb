// The page operations of the open group (add, rename, duplicate, delete, reorder) and the two
// service operations of the page header (roll-back, unlinking a test account). The page
// operations change only the working copy; nothing reaches the cloud service before the save.
#include "models/richmenu/rich_menu_state.h"

#include "core/worker_api.h"
#include "models/line_user_ids.h"

#include <QSignalBlocker>
#include <algorithm>
namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Turns a call with a Json reply into the Task<void> that the actions for run() return. The
// reply's content is dropped, but an exception from the call still passes through the co_await.
QCoro::Task<void> discardPageOpReply(QCoro::Task<Json> reply) { co_await std::move(reply); }

} // namespace

// Cuts a name to kMaxPageName characters and returns shorter names as they are.
QString RichMenuState::clipName(const QString &name)
{
    if (charCount(name) <= kMaxPageName)
        return name;
    // Whole code points: a surrogate pair is never split.
    qsizetype end = 0;
    // `end` counts UTF-16 units while `points` counts code points. With a limit of 2, "a", an
    // emoji and "b" give end = 1, then 3, which keeps the emoji whole. A lone surrogate counts as
    // one point.
    for (int points = 0; points < kMaxPageName && end < name.size(); ++points)
        end += (name.at(end).isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate()) ? 2 : 1;
    return name.left(end);
}

// Asks for the new page in a dialog, then appends it and shows it.
QCoro::Task<void> RichMenuState::addPage()
{
    if (!m_group || locked() || !m_prompts)
        co_return;
    const int count = int(m_group->pages.size());
    if (count >= kMaxPages) {
        snack(tr("每組最多 %1 頁").arg(kMaxPages), true);
        co_return;
    }
    // The state may be destroyed while the dialog is open. After each co_await this pointer is
    // tested before any member is touched.
    QPointer<RichMenuState> self(this);
    const std::optional<RichMenu> current = cur();
    const QString mapUrl = m_mapUrl;
    const std::optional<RichMenu> page = co_await m_prompts->addPage(current, mapUrl, count);
    // The conditions from the top are tested again, since the group may have closed, become locked
    // or filled up during the wait.
    if (!self || !page || !m_group || locked() || m_group->pages.size() >= kMaxPages)
        co_return;
    const RichMenu added = *page;
    {
        // One change signal, once the page and selection follow.
        const QSignalBlocker quiet(this);
        updateGroup([&added](const RichMenuGroup &g) {
            return g.copyWith({.pages = insertPage(g.pages, added, g.pages.size())});
        });
    }
    m_pageIndex = int(m_group->pages.size()) - 1;
    m_selection.clear();
    syncControllers();
    snack(tr("已新增「%1」，記得在其他頁加上「切換分頁」按鈕").arg(added.pageName));
    // Sent outside the blocker's scope, where it would have been swallowed, and with the page
    // index already on the new page.
    Q_EMIT changed();
}

// The key is taken before the dialog opens, as the index may mean another page by the time it
// closes. A cancelled dialog yields no name and changes nothing.
QCoro::Task<void> RichMenuState::renamePage(int index)
{
    if (!m_group || locked() || !m_prompts || index < 0 || index >= m_group->pages.size())
        co_return;
    QPointer<RichMenuState> self(this);
    const QString key = m_group->pages.at(index).localKey;
    RmRenameRequest ask;
    ask.title = tr("重新命名分頁");
    ask.label = tr("分頁名稱");
    ask.initial = m_group->pages.at(index).pageName;
    ask.maxLength = kMaxPageName;
    ask.helper = tr("只改分頁名稱；分頁標籤按鈕上的文字請在區塊設定修改");
    const std::optional<QString> name = co_await m_prompts->rename(ask);
    if (!self || !name || !m_group)
        co_return;
    // The page may have moved (or gone) while the dialog was open: it is found by its key.
    const QString newName = *name;
    // If the page is gone, no key matches and the pages keep their names.
    updateGroup([&key, &newName](const RichMenuGroup &g) {
        QList<RichMenu> pages = g.pages;
        for (RichMenu &page : pages) {
            if (page.localKey == key)
                page = page.copyWith({.pageName = newName});
        }
        return g.copyWith({.pages = pages});
    });
    syncControllers();
}

// Inserts the copy right after its source and shows it. Its background picture follows by one of
// two ways: at once when the bytes are at hand, or through m_pictureCopies once the stored picture
// has loaded.
void RichMenuState::duplicatePage(int index)
{
    if (!m_group || locked() || index < 0 || index >= m_group->pages.size() || m_group->pages.size() >= kMaxPages)
        return;
    const RichMenu source = m_group->pages.at(index);
    // The suffix is added before clipping, so a long name may lose part of the suffix but never
    // exceeds the limit.
    const RichMenu copy = source.cloneAsNew(clipName(source.pageName + tr("（複本）")));
    const std::optional<QByteArray> picture = imageOf(source);
    {
        // One change signal, once the page and selection follow.
        const QSignalBlocker quiet(this);
        updateGroup([&copy, index](const RichMenuGroup &g) {
            return g.copyWith({.pages = insertPage(g.pages, copy, index + 1)});
        });
    }
    // The picture is filed as pending under the copy's own key. When the header cannot be parsed,
    // the type falls back to image/png.
    if (picture && !picture->isEmpty()) {
        const std::optional<ImageHeader> header = parseImageHeader(*picture);
        m_pending.insert(copy.localKey, RmPendingImage{*picture, header ? header->mime : u"image/png"_s});
    } else if (source.hasImage && source.id && !m_noImage.contains(*source.id)) {
        // The stored picture is not downloaded yet: the copy gets it once it is.
        m_pictureCopies[*source.id].append(copy.localKey);
        // Started only after the copy's key is on the waiting list, so carryPictureToCopies finds
        // it however soon the picture arrives.
        loadImage(*source.id);
    }
    m_pageIndex = index + 1;
    m_selection.clear();
    syncControllers();
    snack(tr("已複製「%1」").arg(source.pageName));
    Q_EMIT changed();
}

// Second half of duplicatePage: gives a picture that has been loaded to the copies waiting for it.
void RichMenuState::carryPictureToCopies(qint64 pageId)
{
    // take() also removes the entry, so a later load of the same picture does not hand it out
    // again.
    const QStringList keys = m_pictureCopies.take(pageId);
    const QByteArray *it = m_images.find(pageId);
    if (keys.isEmpty() || !it || !m_group)
        return;
    const std::optional<ImageHeader> header = parseImageHeader(*it);
    for (const QString &key : keys) {
        const bool present = std::any_of(m_group->pages.cbegin(), m_group->pages.cend(),
                                         [&key](const RichMenu &page) { return page.localKey == key; });
        // A copy deleted meanwhile is skipped, and one that already has a pending picture keeps
        // it.
        if (present && !m_pending.contains(key))
            m_pending.insert(key, RmPendingImage{*it, header ? header->mime : u"image/png"_s});
    }
}

// Asks first, naming what will be lost, and then removes the page from the working copy. A group
// keeps at least one page, which is tested both before and after the question.
QCoro::Task<void> RichMenuState::deletePage(int index)
{
    if (!m_group || locked() || !m_prompts || index < 0 || index >= m_group->pages.size() ||
        m_group->pages.size() < 2)
        co_return;
    QPointer<RichMenuState> self(this);
    const RichMenu page = m_group->pages.at(index);
    const int links = countLinksTo(m_group->pages, index);
    QString message = tr("這一頁的 %1 個按鈕").arg(page.areas.size());
    if (pageHasImage(page))
        message += tr("與背景圖");
    message += tr("都會移除。");
    if (links > 0)
        message += u"\n\n"_s + tr("其他頁有 %1 個按鈕會切換到這一頁，刪除後需要重新選擇目標。").arg(links);
    message += u"\n\n"_s + tr("按「儲存草稿」後才會真的從雲端刪除。");
    RmConfirmRequest ask;
    ask.title = tr("刪除分頁「%1」？").arg(page.pageName);
    ask.message = message;
    ask.confirmLabel = tr("刪除分頁");
    ask.icon = RmConfirmIcon::remove;
    ask.destructive = true;
    const bool yes = co_await m_prompts->confirm(ask);
    if (!self || !yes || !m_group || locked() || m_group->pages.size() < 2)
        co_return;
    // Found again by its key: the pages may have changed while the question was open.
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_group->pages.size(); ++i) {
        if (m_group->pages.at(i).localKey == page.localKey)
            at = i;
    }
    if (at < 0)
        co_return;
    // Counted again because links may have changed during the question, and before the removal,
    // after which `at` would mean another page.
    const int lost = countLinksTo(m_group->pages, at);
    // The page's edit history goes with it, as its steps would have no page to apply to.
    m_history.forgetPage(page.localKey);
    {
        // One change signal, once the page and selection follow.
        const QSignalBlocker quiet(this);
        updateGroup([at](const RichMenuGroup &g) { return g.copyWith({.pages = removePage(g.pages, at)}); });
    }
    m_pending.remove(page.localKey);
    // With page 3 shown, deleting page 1 moves the index to 2, which is still the same page.
    // Deleting the shown page 2 shows page 1, and deleting page 0 while it is shown leaves 0, the
    // page that followed.
    if (m_pageIndex >= at && m_pageIndex > 0)
        --m_pageIndex;
    m_pageIndex = std::min(m_pageIndex, int(m_group->pages.size()) - 1);
    m_selection.clear();
    syncControllers();
    // A different page may now be shown, so its picture is asked for.
    ensurePageImage();
    if (lost > 0)
        snack(tr("有 %1 個「切換分頁」按鈕需要重新選擇目標").arg(lost), true);
    Q_EMIT changed();
}

// Moves a page while the same page stays on display: the shown page is noted first and looked up
// by its key afterwards. The selection needs no change, as its indices belong to that page.
void RichMenuState::reorderPage(int from, int to)
{
    if (!m_group || locked() || to < 0 || to >= m_group->pages.size())
        return;
    const std::optional<RichMenu> shown = cur();
    {
        // One change signal, once the page and selection follow.
        const QSignalBlocker quiet(this);
        updateGroup([from, to](const RichMenuGroup &g) { return g.copyWith({.pages = reorderPages(g.pages, from, to)}); });
    }
    if (shown) {
        for (qsizetype i = 0; i < m_group->pages.size(); ++i) {
            if (m_group->pages.at(i).localKey == shown->localKey)
                m_pageIndex = int(i);
        }
    }
    Q_EMIT changed();
}

// Confirms, runs the roll-back on the service, reloads, and then opens the default group from the
// reloaded list. Each wait is followed by a check that the state still exists.
QCoro::Task<void> RichMenuState::rollback()
{
    if (!m_prompts)
        co_return;
    QPointer<RichMenuState> self(this);
    RmConfirmRequest ask;
    ask.title = tr("還原上一版？");
    ask.message = tr("會把上一個封存的正式選單重新發布為預設，所有顧客都會看到那個版本。目前使用中的選單會被封存。");
    ask.confirmLabel = tr("還原");
    ask.icon = RmConfirmIcon::history;
    const bool yes = co_await m_prompts->confirm(ask);
    if (!self || !yes)
        co_return;
    // The lambda captures this copy instead of `this`, so running the action does not read the
    // state object.
    WorkerApi *api = m_api;
    std::function<QCoro::Task<void>()> action = [api] {
        return discardPageOpReply(api->post(u"/v1/rich-menu-groups/rollback"_s, Json::object()));
    };
    const bool done = co_await run(tr("還原中…"), std::move(action), tr("已還原上一版選單"));
    if (!self || !done)
        co_return;
    co_await load();
    // A working copy with unsaved changes stays open rather than being replaced by the default
    // group.
    if (!self || !m_defaultId || dirty())
        co_return;
    for (const RichMenuGroup &g : std::as_const(m_groups)) {
        if (g.id == m_defaultId) {
            // Copied so that open() does not work on a reference into m_groups, which it might
            // change.
            const RichMenuGroup live = g;
            open(live);
            break;
        }
    }
}

// Asks for the account and removes its own menu link. Cancelling, or an id that is not well
// formed, ends without a request.
QCoro::Task<void> RichMenuState::unlinkTest()
{
    if (!m_prompts)
        co_return;
    QPointer<RichMenuState> self(this);
    RmTestUserRequest ask;
    ask.title = tr("解除測試帳號的選單");
    ask.confirmLabel = tr("解除");
    ask.description = tr("移除這個帳號的個人選單，恢復顯示目前的預設選單。");
    const std::optional<QString> user = co_await m_prompts->askTestUser(ask);
    if (!self || !user)
        co_return;
    // Only a well-formed id reaches the path, as one encoded segment.
    const std::optional<QString> segment = isLineUserId(*user) ? lineUserPathSegment(user->trimmed()) : std::nullopt;
    if (!segment)
        co_return;
    WorkerApi *api = m_api;
    const QString path = u"/v1/rich-menus/test-link/"_s + *segment;
    // The path is captured by value, so the action holds its own copy of it.
    std::function<QCoro::Task<void>()> action = [api, path] { return discardPageOpReply(api->deleteResource(path)); };
    co_await run(tr("解除中…"), std::move(action), tr("已解除，該帳號會看到預設選單"));
}

} // namespace tovalia
