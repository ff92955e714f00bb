/*
 * Holds the state of the rich-menu editor: the groups the service lists, one open working copy,
 * the stored version it is compared with, and its selection, undo history and pictures. load()
 * fetches and sorts the list and hands a group to open(), which resets everything tied to the
 * previous one. Edits replace the working copy, and dirty() derives unsaved changes by comparing
 * it with the base. Requests that change stored data go through run(), which allows one at a time
 * and turns exceptions into notices. Coroutines check a QPointer after waiting, because the state
 * may be gone by then.
 */
#include "models/richmenu/rich_menu_state.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"

#include <algorithm>
#include <memory>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

const QString kGroupsPath = u"/v1/rich-menu-groups"_s;

QString groupPath(qint64 id) { return kGroupsPath + u'/' + QString::number(id); }

// 0 for the live group, 1 for the other groups still in use, 2 for the archived ones.
int orderBucket(const RichMenuGroup &g, std::optional<qint64> liveId)
{
    // The id is tested first because two empty optionals compare equal: without the test, an
    // unsaved group would count as live whenever no group is live.
    if (g.id && g.id == liveId)
        return 0;
    return g.status == "archived"_L1 ? 2 : 1;
}

QCoro::Task<void> discardReply(QCoro::Task<Json> reply) { co_await std::move(reply); }

// The id of the group the reply of a duplicate names, into `out`.
QCoro::Task<void> readNewGroupId(QCoro::Task<Json> reply, std::shared_ptr<std::optional<qint64>> out)
{
    const Json body = co_await std::move(reply);
    // With no group in the reply, out stays empty, which tells duplicate() to look for the copy in
    // the list instead.
    if (const std::optional<RichMenuGroup> created = richMenuGroupFrom(body))
        *out = created->id;
}

} // namespace

RichMenuState::RichMenuState(WorkspaceController *ws, WorkerApi *api, RichMenuPrompts *prompts, QObject *parent)
    : QObject(parent), m_ws(ws), m_api(api), m_prompts(prompts), m_history(ws ? ws->clock() : nullptr)
{
}

RichMenuState::~RichMenuState()
{
    // The page's end: the workspace no longer calls it.
    QObject::disconnect(m_listener);
}

void RichMenuState::start()
{
    // Testing m_listener keeps a repeated start() from connecting twice. maybeStart() is also
    // called directly, since the workspace may be ready already and emit nothing more.
    if (m_ws && !m_listener)
        m_listener = connect(m_ws.data(), &WorkspaceController::changed, this, &RichMenuState::maybeStart);
    maybeStart();
}

void RichMenuState::maybeStart()
{
    if (m_started || !m_ws || !m_ws->workspace() || !m_ws->workspace()->deployed())
        return;
    // Set before the load begins, so a further change of the workspace cannot start a second
    // automatic load.
    m_started = true;
    // Later loads are explicit; the workspace has nothing more to say to this page.
    QObject::disconnect(m_listener);
    startDetached(load(), "rich-menu list");
}

// ---- Loading ---------------------------------------------------------------------------------

QCoro::Task<RichMenuGroupList> RichMenuState::fetchGroups()
{
    // Exceptions are left to the caller: load() and the rebase after a save catch them, while
    // inside a save action they end up in run().
    const Json reply = co_await m_api->get(kGroupsPath);
    co_return RichMenuGroupList::fromJson(reply);
}

QCoro::Task<void> RichMenuState::loadSettings()
{
    QPointer<RichMenuState> self(this);
    // Three outcomes: unset means no usable answer, empty means the shop has no map address, and
    // text is the address. Only the last two set m_settingsLoaded, so after an unset one the next
    // load() asks again.
    std::optional<QString> mapUrl;
    try {
        const Json reply = co_await m_api->get(u"/v1/settings"_s);
        const Json &settings = member(reply, "settings");
        if (settings.is_object()) {
            const Json &shop = member(settings, "shop");
            if (!shop.is_object()) {
                // Settings without a shop object are still a valid answer, namely that there is no
                // address. A map_url that is neither null nor text leaves the value unset.
                mapUrl = QString();
            } else {
                const Json &url = member(shop, "map_url");
                if (url.is_null())
                    mapUrl = QString();
                else if (url.is_string())
                    mapUrl = jsonString(url).trimmed();
            }
        }
    } catch (const std::exception &) {
        // Tried again at the next load.
    }
    if (!self || !mapUrl)
        co_return;
    m_mapUrl = *mapUrl;
    m_settingsLoaded = true;
}

void RichMenuState::orderAndStore(const RichMenuGroupList &list)
{
    QList<RichMenuGroup> ordered = list.items;
    const std::optional<qint64> live = list.defaultGroupId;
    // Sorts by bucket, then newest first. With 7 live, 5 and 6 in use and updated at 200 and 250,
    // and 9 archived, the order is 7, 6, 5, 9 whatever the dates of 7 and 9.
    std::stable_sort(ordered.begin(), ordered.end(), [live](const RichMenuGroup &a, const RichMenuGroup &b) {
        const int ba = orderBucket(a, live);
        const int bb = orderBucket(b, live);
        if (ba != bb)
            return ba < bb;
        // A group without a date counts as 0 and sinks to the end of its bucket. The sort is
        // stable, so equal dates keep the order of the service.
        return a.updatedAt.value_or(0) > b.updatedAt.value_or(0);
    });
    m_groups = ordered;
    m_defaultId = live;
    m_loading = false;
}

// Fetches the list and decides what is open afterwards: selectId if it is listed, else the open
// group when reopen is set. Reopening replaces the working copy, so reopen must be false when
// unsaved edits are to survive.
QCoro::Task<void> RichMenuState::load(std::optional<qint64> selectId, bool reopen)
{
    QPointer<RichMenuState> self(this);
    // Numbers the loads. After the waits below, a load whose number is no longer the latest gives
    // up, so a slow old answer cannot overwrite a newer one.
    const int seq = ++m_loadSeq;
    // The loading state is shown only when there are no groups yet; a reload keeps the present
    // list on display.
    m_loading = m_groups.isEmpty();
    m_error.reset();
    Q_EMIT changed();

    std::optional<RichMenuGroupList> list;
    QString failure;
    try {
        list = co_await fetchGroups();
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    if (list && !m_settingsLoaded) {
        // Awaited before the sequence check, so that a load started during this wait is noticed
        // too.
        co_await loadSettings();
        if (!self)
            co_return;
    }
    // A load started later decides; this one changes nothing, not even on failure.
    if (seq != m_loadSeq)
        co_return;
    if (!list) {
        // After a failure the old list and the working copy stay; only the error is new.
        m_loading = false;
        m_error = failure;
        Q_EMIT changed();
        co_return;
    }

    orderAndStore(*list);
    std::optional<qint64> target = selectId;
    if (!target && reopen && m_group)
        target = m_group->id;
    const auto listed = [this](std::optional<qint64> id) -> const RichMenuGroup * {
        if (!id)
            return nullptr;
        for (const RichMenuGroup &g : m_groups)
            if (g.id == id)
                return &g;
        return nullptr;
    };
    if (const RichMenuGroup *found = listed(target)) {
        const RichMenuGroup chosen = *found;
        // The page shown is kept only when the same stored group is reopened; another group starts
        // at its first page.
        open(chosen, m_group && m_group->id && m_group->id == chosen.id);
    } else if (!m_group) {
        // The list is sorted by now, so the first entry is the live group whenever the list
        // contains it.
        if (!m_groups.isEmpty())
            open(m_groups.first());
    } else if (m_group->id && !listed(m_group->id)) {
        // The open group no longer exists on the service, so its working copy is dropped, unsaved
        // edits included. A group that was never stored has no id and does not get here.
        m_group.reset();
        m_base.reset();
        if (!m_groups.isEmpty())
            open(m_groups.first());
    }
    Q_EMIT changed();
}

// With unsaved edits reopen is false: the list is renewed while the working copy stays as it is.
QCoro::Task<void> RichMenuState::refresh() { return load(std::nullopt, !dirty()); }

// ---- Opening and editing ---------------------------------------------------------------------

void RichMenuState::open(const RichMenuGroup &group, bool keepPage, const RmPendingImages &pending)
{
    m_group = group;
    // A group without an id has no stored version. Its missing base makes dirty() true from the
    // start, so leaving it asks for confirmation.
    if (group.id)
        m_base = group;
    else
        m_base.reset();
    if (!keepPage)
        m_pageIndex = 0;
    // Needed even when the page is kept, since a reloaded group can have fewer pages.
    m_pageIndex = group.pages.isEmpty() ? 0 : std::clamp(m_pageIndex, 0, int(group.pages.size()) - 1);
    m_selection.clear();
    // Replaces the whole set, so pictures waiting for the previous group are gone unless the
    // caller passes them on, as duplicate() does.
    m_pending = pending;
    m_showIssues = false;
    m_drawMode = false;
    // History entries name pages of the group being left by their local keys, so they must not
    // outlive it.
    m_history.clear();
    Q_EMIT changed();
    syncControllers();
    ensurePageImage();
}

QCoro::Task<bool> RichMenuState::confirmDiscard()
{
    if (!dirty())
        co_return true;
    // Without anyone to ask, the answer is no, so unsaved edits are not dropped silently.
    if (!m_prompts)
        co_return false;
    RmConfirmRequest ask;
    ask.title = tr("放棄未儲存的變更？");
    // m_group has a value here, because dirty() is false without an open group.
    ask.message = tr("「%1」有尚未儲存的修改，切換後這些修改會消失。").arg(m_group->name);
    ask.confirmLabel = tr("放棄變更");
    ask.icon = RmConfirmIcon::warning;
    ask.destructive = true;
    co_return co_await m_prompts->confirm(ask);
}

// The group is taken by value, since the list it came from may be replaced while the confirmation
// is open.
QCoro::Task<void> RichMenuState::select(RichMenuGroup group)
{
    if (m_group && group.id && group.id == m_group->id)
        co_return;
    QPointer<RichMenuState> self(this);
    const bool discard = co_await confirmDiscard();
    if (!self || !discard)
        co_return;
    open(group);
}

void RichMenuState::updateGroup(const std::function<RichMenuGroup(const RichMenuGroup &)> &change)
{
    // Locked groups are refused here, so edits passing through updateGroup() or updatePage() need
    // no check of their own.
    if (!m_group || locked())
        return;
    m_group = change(*m_group);
    Q_EMIT changed();
}

// Copies the names and the chat bar text of the open page into the text fields. Callers set
// m_group and m_pageIndex first, because cur() reads both; with no open page the page texts become
// empty.
void RichMenuState::syncControllers()
{
    const std::optional<RichMenu> page = cur();
    const QString name = m_group ? m_group->name : QString();
    const QString pageName = page ? page->pageName : QString();
    const QString chatBar = page ? page->chatBarText : QString();
    bool any = false;
    // The pairs hold pointers, so the assignment below writes to the members themselves.
    for (auto [field, text] : {std::pair{&m_nameText, &name}, std::pair{&m_pageNameText, &pageName},
                               std::pair{&m_chatBarText, &chatBar}}) {
        if (*field != *text) {
            *field = *text;
            any = true;
        }
    }
    if (any)
        Q_EMIT fieldTextsChanged();
}

void RichMenuState::selectPage(int index)
{
    if (!m_group || index < 0 || index >= m_group->pages.size() || index == m_pageIndex)
        return;
    m_history.seal();
    m_pageIndex = index;
    m_selection.clear();
    Q_EMIT changed();
    syncControllers();
    ensurePageImage();
}

void RichMenuState::setSelection(const QList<int> &selection)
{
    if (selection == m_selection)
        return;
    m_history.seal();
    m_selection = selection;
    Q_EMIT changed();
}

// ---- Derived values ----------------------------------------------------------------------------

std::optional<RichMenu> RichMenuState::cur() const
{
    // Returns a copy, so changing the result does not change the group. The index is clamped
    // because m_pageIndex may briefly point past the last page.
    if (!m_group || m_group->pages.isEmpty())
        return std::nullopt;
    return m_group->pages.at(std::clamp(m_pageIndex, 0, int(m_group->pages.size()) - 1));
}

// Without the test of the id, a new group would count as the live one whenever m_defaultId is
// empty as well.
bool RichMenuState::isDefault() const { return m_group && m_group->id && m_group->id == m_defaultId; }

bool RichMenuState::locked() const { return m_group && (m_group->locked() || isDefault()); }

bool RichMenuState::dirty() const
{
    if (!m_group)
        return false;
    // A group that was never stored and a picture still waiting for its upload both count as
    // unsaved, whatever the pages say.
    if (!m_base || !m_pending.isEmpty())
        return true;
    // Equal page counts are also what keeps the index into m_base in range in the loop below.
    if (m_group->name != m_base->name || m_group->pages.size() != m_base->pages.size())
        return true;
    for (qsizetype i = 0; i < m_group->pages.size(); ++i) {
        const RichMenu &page = m_group->pages.at(i);
        const RichMenu &stored = m_base->pages.at(i);
        // Ids are compared position by position, so a mere change of order counts: stored 1, 2
        // against 2, 1 is dirty at the first page.
        if (!page.id || page.id != stored.id || !page.sameContent(stored))
            return true;
    }
    return false;
}

std::optional<QByteArray> RichMenuState::imageOf(const RichMenu &page) const
{
    // A picked picture goes before the stored one, so the editor shows what the next save will
    // upload.
    if (const RmPendingImage *picked = m_pending.find(page.localKey))
        return picked->bytes;
    if (page.id) {
        if (const QByteArray *stored = m_images.find(*page.id))
            return *stored;
    }
    return std::nullopt;
}

bool RichMenuState::pageHasImage(const RichMenu &page) const
{
    return m_pending.contains(page.localKey) || page.hasImage;
}

void RichMenuState::updatePage(const std::function<RichMenu(const RichMenu &)> &change)
{
    const int index = m_pageIndex;
    // change is captured by reference, which holds because updateGroup() calls the function before
    // it returns.
    updateGroup([&change, index](const RichMenuGroup &g) {
        if (index < 0 || index >= g.pages.size())
            return g;
        QList<RichMenu> pages = g.pages;
        pages[index] = change(pages.at(index));
        return g.copyWith({.pages = pages});
    });
}

// ---- Pictures ----------------------------------------------------------------------------------

void RichMenuState::ensurePageImage()
{
    keepOpenPictures();
    const std::optional<RichMenu> page = cur();
    // Only stored pages with a picture are fetched; a picture picked for a new page is already at
    // hand in m_pending.
    if (page && page->id && page->hasImage)
        loadImage(*page->id);
}

void RichMenuState::keepOpenPictures()
{
    QSet<qint64> open;
    if (m_group)
        for (const RichMenu &page : m_group->pages)
            if (page.id)
                open.insert(*page.id);
    m_images.keep(open);
}

void RichMenuState::holdPicture(qint64 pageId, const QByteArray &bytes)
{
    // The cache is trimmed before the insertion. A page created during a save has no id in m_group
    // yet, so trimming afterwards would leave the new picture out of the ids to keep.
    keepOpenPictures();
    m_images.insert(pageId, bytes);
}

void RichMenuState::loadImage(qint64 pageId)
{
    if (m_images.contains(pageId)) {
        m_images.touch(pageId);
        return;
    }
    if (m_loadingImages.contains(pageId) || m_noImage.contains(pageId))
        return;
    // Marked before changed() is emitted, so a handler that asks for the same picture again finds
    // it in progress and starts no second download.
    m_loadingImages.insert(pageId);
    Q_EMIT changed();
    startDetached(fetchImage(pageId), "rich-menu picture");
}

QCoro::Task<void> RichMenuState::fetchImage(qint64 pageId)
{
    QPointer<RichMenuState> self(this);
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    try {
        const QString path = u"/v1/rich-menus/"_s + QString::number(pageId) + u"/image"_s;
        bytes = co_await m_api->getBytes(path, kMaxPictureBytes);
    } catch (const std::exception &e) {
        // Only kept here; the notice waits until it is known that the state still exists.
        failure = errorText(e);
    }
    if (!self)
        co_return;
    // Removed on every outcome. A failed page is not added to m_noImage, so it is fetched again at
    // the next request, while an empty answer is remembered and not asked for again until a
    // picture is uploaded.
    m_loadingImages.remove(pageId);
    if (failure)
        snack(tr("背景圖載入失敗：") + *failure, true);
    else if (bytes && !bytes->isEmpty())
        holdPicture(pageId, *bytes);
    else
        m_noImage.insert(pageId);
    carryPictureToCopies(pageId);
    Q_EMIT changed();
}

// ---- Pending pictures ---------------------------------------------------------------------------

const RmPendingImage *RmPendingImages::find(const QString &key) const
{
    // The result points into m_items, so it must not be used after an insertion or removal.
    for (const auto &[k, image] : m_items)
        if (k == key)
            return &image;
    return nullptr;
}

void RmPendingImages::insert(const QString &key, const RmPendingImage &image)
{
    for (auto &[k, kept] : m_items)
        if (k == key) {
            // Replacing in place keeps one picture per key and leaves the order of the uploads
            // unchanged.
            kept = image;
            return;
        }
    m_items.append({key, image});
}

void RmPendingImages::remove(const QString &key)
{
    m_items.removeIf([&key](const auto &item) { return item.first == key; });
}

QStringList RmPendingImages::keys() const
{
    QStringList keys;
    for (const auto &item : m_items)
        keys.append(item.first);
    return keys;
}

// ---- Notices and the runner ---------------------------------------------------------------------

void RichMenuState::snack(const QString &message, bool error, bool undo)
{
    if (!m_prompts)
        return;
    RmNotice notice;
    notice.message = message;
    notice.error = error;
    notice.undo = undo;
    // An undo notice takes precedence over the error duration: with both flags set the value is 0.
    notice.durationMs = undo ? 0 : error ? RmNotice::kErrorDurationMs : RmNotice::kDurationMs;
    m_prompts->notify(notice);
}

// Setting a text marks the state as busy and an empty value ends that. A running action may
// replace the text to show its progress, and run() clears it at the end.
void RichMenuState::setBusy(std::optional<QString> busy)
{
    m_busy = std::move(busy);
    Q_EMIT changed();
}

QCoro::Task<void> RichMenuState::showLineError(QString message)
{
    if (m_prompts)
        co_await m_prompts->showLineError(message);
}

// Runs one action with a busy label and reports its end: true after success, false when it failed,
// was refused or the state is gone. Callers do their follow-up work, such as a reload, after it
// returns.
QCoro::Task<bool> RichMenuState::run(QString label, std::function<QCoro::Task<void>()> action,
                                     std::optional<QString> success)
{
    // A second action is refused without a notice rather than queued, and its function is never
    // called.
    if (m_busy)
        co_return false;
    QPointer<RichMenuState> self(this);
    setBusy(label);

    enum class Failure { none, locked, inUse, refused, cloud, network, other };
    // The catch blocks only classify the error. C++ allows no co_await inside a handler, and the
    // dialog for refused requests has to be awaited.
    Failure failure = Failure::none;
    QString text;
    try {
        co_await action();
    } catch (const ApiException &e) {
        // The code is tested before the status, so a locked menu answered with 422 still gets the
        // notice about locking.
        if (e.code == "menu_locked"_L1)
            failure = Failure::locked;
        else if (e.code == "menu_in_use"_L1)
            failure = Failure::inUse;
        else if (e.status == 422)
            failure = Failure::refused;
        else
            failure = Failure::cloud;
        text = failure == Failure::refused ? e.message : e.toString();
    } catch (const NetworkException &e) {
        failure = Failure::network;
        text = e.message;
    } catch (const std::exception &e) {
        failure = Failure::other;
        text = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return false;

    switch (failure) {
    case Failure::none:
        if (success)
            snack(*success);
        setBusy(std::nullopt);
        co_return true;
    case Failure::locked:
        snack(tr("這個選單已發布過，內容不能修改。請「複製成新草稿」後再編輯。"), true);
        break;
    case Failure::inUse:
        snack(tr("這是目前顧客看到的選單，不能刪除。請先發布或還原其他選單。"), true);
        break;
    case Failure::refused:
        // The runner stays busy while the user reads LINE's reason.
        co_await showLineError(text);
        if (!self)
            co_return false;
        break;
    case Failure::cloud:
    case Failure::network:
        snack(text, true);
        break;
    case Failure::other:
        snack(tr("發生錯誤：") + text, true);
        break;
    }
    setBusy(std::nullopt);
    co_return false;
}

// ---- Group operations ---------------------------------------------------------------------------

QCoro::Task<void> RichMenuState::newGroup()
{
    QPointer<RichMenuState> self(this);
    // Asked before the template picker opens, so declining keeps the edits and skips the picker.
    const bool discard = co_await confirmDiscard();
    if (!self || !discard || !m_prompts)
        co_return;
    const std::optional<RichMenuGroupStart> start = co_await m_prompts->pickTemplate(m_mapUrl);
    if (!self || !start || start->pages.isEmpty())
        co_return;
    RichMenuGroup group;
    group.name = start->name;
    group.status = u"draft"_s;
    group.pages = start->pages;
    // Page indexes are renumbered from 0 in list order, whatever the template carried.
    for (qsizetype i = 0; i < group.pages.size(); ++i)
        group.pages[i].pageIndex = int(i);
    // Nothing is sent to the service: the group has no id, and the first save creates it.
    open(group);
}

QCoro::Task<void> RichMenuState::renameGroup()
{
    if (!m_group || !m_prompts)
        co_return;
    QPointer<RichMenuState> self(this);
    RmRenameRequest ask;
    ask.title = tr("重新命名選單");
    ask.label = tr("選單名稱");
    ask.initial = m_group->name;
    ask.maxLength = 300;
    const std::optional<QString> name = co_await m_prompts->rename(ask);
    // An empty optional means the dialog was cancelled. m_group is tested again because it may
    // have been closed while the dialog was open.
    if (!self || !name || !m_group || *name == m_group->name)
        co_return;

    // updateGroup() and save() both refuse locked groups, so here the name goes straight to the
    // service and the group is then reloaded.
    if (m_group->id && locked()) {
        const qint64 id = *m_group->id;
        WorkerApi *api = m_api;
        Json body = Json::object();
        body["name"] = name->toStdString();
        std::function<QCoro::Task<void>()> action = [api, id, body] { return discardReply(api->put(groupPath(id), body)); };
        const bool done = co_await run(tr("重新命名…"), std::move(action), tr("已重新命名"));
        if (self && done)
            co_await load(id);
        co_return;
    }
    const bool stored = m_group->id.has_value();
    const QString newName = *name;
    updateGroup([&newName](const RichMenuGroup &g) { return g.copyWith({.name = newName}); });
    syncControllers();
    if (stored)
        snack(tr("按「儲存草稿」後生效"));
}

QCoro::Task<void> RichMenuState::deleteGroup()
{
    if (!m_group)
        co_return;
    QPointer<RichMenuState> self(this);
    // A group without an id exists only in the editor, so discarding the working copy is the whole
    // deletion.
    if (!m_group->id) {
        const bool discard = co_await confirmDiscard();
        if (!self || !discard)
            co_return;
        m_group.reset();
        m_base.reset();
        m_pending.clear();
        m_selection.clear();
        m_history.clear();
        if (!m_groups.isEmpty())
            open(m_groups.first());
        else {
            // Does by hand what open() would have done, as there is no other group to open.
            m_pageIndex = 0;
            Q_EMIT changed();
            syncControllers();
        }
        co_return;
    }
    if (!m_prompts)
        co_return;
    // A copy, because the ids and pages are needed after the waits, when another group may be
    // open.
    const RichMenuGroup doomed = *m_group;
    RmConfirmRequest ask;
    ask.title = tr("刪除「%1」？").arg(doomed.name);
    ask.message = tr("刪除後無法復原，%1 個分頁的背景圖與按鈕設定都會一起移除。").arg(doomed.pages.size());
    ask.confirmLabel = tr("刪除");
    ask.icon = RmConfirmIcon::remove;
    ask.destructive = true;
    const bool confirmed = co_await m_prompts->confirm(ask);
    if (!self || !confirmed)
        co_return;
    WorkerApi *api = m_api;
    const qint64 id = *doomed.id;
    std::function<QCoro::Task<void>()> action = [api, id] { return discardReply(api->deleteResource(groupPath(id))); };
    const bool done = co_await run(tr("刪除中…"), std::move(action), tr("已刪除"));
    if (!self || !done)
        co_return;
    for (const RichMenu &page : doomed.pages)
        if (page.id)
            m_images.remove(*page.id);
    // Closes the editor only if it still shows the deleted group; the load that follows then opens
    // the first one listed.
    if (m_group && m_group->id == doomed.id) {
        m_group.reset();
        m_base.reset();
    }
    Q_EMIT changed();
    co_await load();
}

QCoro::Task<void> RichMenuState::duplicate()
{
    if (!m_group)
        co_return;
    QPointer<RichMenuState> self(this);
    // An unsaved group is copied locally, since the service knows nothing of it; a stored one is
    // copied by the service.
    if (!m_group->id) {
        const RichMenuGroup source = *m_group;
        RichMenuGroup copy;
        copy.name = source.name + tr("（複本）");
        copy.status = u"draft"_s;
        RmPendingImages carried;
        for (const RichMenu &page : source.pages) {
            RichMenu fresh = page.cloneAsNew();
            fresh.pageIndex = int(copy.pages.size());
            // Pending pictures are found by local key, so each must be entered again under the key
            // of the cloned page.
            if (const RmPendingImage *picked = m_pending.find(page.localKey))
                carried.insert(fresh.localKey, *picked);
            copy.pages.append(fresh);
        }
        open(copy, false, carried);
        snack(tr("已建立複本，修改後按「儲存草稿」"));
        co_return;
    }
    const RichMenuGroup source = *m_group;
    // The service copies its stored version, so unsaved edits would be missing from the copy,
    // which the member has to accept first.
    if (!locked() && dirty()) {
        if (!m_prompts)
            co_return;
        RmConfirmRequest ask;
        ask.title = tr("複製雲端上的版本？");
        ask.message = tr("「%1」有尚未儲存的修改，複本會以雲端上已儲存的內容建立。要先儲存請按取消再按「儲存草稿」。")
                          .arg(source.name);
        ask.confirmLabel = tr("複製已儲存的版本");
        ask.icon = RmConfirmIcon::copy;
        ask.destructive = false;
        const bool confirmed = co_await m_prompts->confirm(ask);
        if (!self || !confirmed)
            co_return;
    }
    WorkerApi *api = m_api;
    const qint64 id = *source.id;
    // run() reports only success or failure, so the new id comes back through this shared value,
    // which the action fills.
    auto newId = std::make_shared<std::optional<qint64>>();
    std::function<QCoro::Task<void>()> action = [api, id, newId] {
        return readNewGroupId(api->post(groupPath(id) + u"/duplicate"_s), newId);
    };
    const bool done = co_await run(tr("複製中（含背景圖）…"), std::move(action), tr("已複製成新草稿，可以開始修改"));
    if (!self || !done)
        co_return;
    const std::optional<qint64> created = *newId;
    co_await load(created);
    if (!self || created)
        co_return;
    // No group in the reply: the newest draft listed is the copy.
    const RichMenuGroup *newest = nullptr;
    // Takes the draft with the highest id: of drafts 4 and 9 it opens 9.
    for (const RichMenuGroup &g : m_groups)
        if (g.status == "draft"_L1 && (!newest || g.id.value_or(0) > newest->id.value_or(0)))
            newest = &g;
    if (newest) {
        const RichMenuGroup chosen = *newest;
        open(chosen);
    }
}

// ---- Area history ------------------------------------------------------------------------------

void RichMenuState::undo()
{
    // Tested before the history is asked, so a refused undo does not move its position.
    if (locked())
        return;
    if (const std::optional<AreaEdit> entry = m_history.undo())
        applyHistory(entry->localKey, entry->before, tr("已復原「%1」").arg(entry->label));
}

void RichMenuState::redo()
{
    if (locked())
        return;
    if (const std::optional<AreaEdit> entry = m_history.redo())
        applyHistory(entry->localKey, entry->after, tr("已重做「%1」").arg(entry->label));
}

void RichMenuState::applyHistory(const QString &localKey, const QList<RichMenuArea> &areas, const QString &message)
{
    if (!m_group)
        return;
    // The page is looked up by local key and not by position, because pages may have been moved
    // since the edit. If it no longer exists, nothing is changed.
    int index = -1;
    for (qsizetype i = 0; i < m_group->pages.size(); ++i)
        if (m_group->pages.at(i).localKey == localKey)
            index = int(i);
    if (index < 0)
        return;
    const bool switched = index != m_pageIndex;
    QList<RichMenu> pages = m_group->pages;
    pages[index] = pages.at(index).copyWith({.areas = areas});
    // Set directly and not through updateGroup(), so changed() goes out once, after page index and
    // selection fit the restored areas.
    m_group = m_group->copyWith({.pages = pages});
    m_pageIndex = index;
    if (switched) {
        m_selection.clear();
    } else {
        // Selected positions beyond the restored list are dropped: with two areas left, a
        // selection of 0 and 2 becomes 0.
        QList<int> kept;
        for (int i : std::as_const(m_selection))
            if (i >= 0 && i < areas.size())
                kept.append(i);
        m_selection = kept;
    }
    Q_EMIT changed();
    if (switched) {
        syncControllers();
        ensurePageImage();
        // The notice appears only when the undo or redo jumped to another page; index 2 is
        // reported as page 3.
        snack(message + tr("（第 %1 頁）").arg(index + 1));
    }
}

} // namespace tovalia

#include "moc_rich_menu_state.cpp"
