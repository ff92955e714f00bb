// Saving, publishing, test sending and the background pictures of the rich-menu page's state.
#include "models/richmenu/rich_menu_save.h"
#include "models/richmenu/rich_menu_state.h"

#include "core/api_exception.h"
#include "core/worker_api.h"

#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

const QString kGroupsPath = u"/v1/rich-menu-groups"_s;

QString groupPath(qint64 id) { return kGroupsPath + u'/' + QString::number(id); }
QString pagePath(qint64 id) { return u"/v1/rich-menus/"_s + QString::number(id); }
QString imagePath(qint64 id) { return pagePath(id) + u"/image"_s; }

// Adapts a request whose answer does not matter to the void task that run() expects. The task is
// taken by value, so this coroutine's frame owns it until it has finished.
QCoro::Task<void> discardReply(QCoro::Task<Json> reply) { co_await std::move(reply); }

// `group` with the page of that id marked as having a picture.
RichMenuGroup withImage(const RichMenuGroup &group, qint64 pageId)
{
    // Edits a copy of the list, so the caller's group stays as it was. A page without an id
    // compares unequal to every number, so new pages are never marked, and a group without that
    // page comes back with the same pages.
    QList<RichMenu> pages = group.pages;
    for (RichMenu &page : pages)
        if (page.id == pageId)
            page = page.copyWith({.hasImage = true});
    return group.copyWith({.pages = pages});
}

} // namespace

// What one save did store, kept for the recovery after a failure.
struct RichMenuState::SaveRecord {
    std::optional<qint64> savedId;     // the stored group; set from the creation for a new group
    QHash<QString, qint64> idsByKey;   // page local key → page id, growing with every creation
    QSet<QString> uploaded;            // local keys whose pending picture went up
    QSet<qint64> known;                // page ids that existed before, and every one created
    QList<qint64> expected;            // the page order the cloud service holds now
};

// Snapshots the working copy, sends it through saveStored() or saveNew() inside run(), then either
// reloads the stored group or rebases the working copy onto it. The result is true when the
// requests went through, even if later edits are still unsaved.
QCoro::Task<bool> RichMenuState::save()
{
    if (!m_group || locked() || !validate())
        co_return false;
    // The state can be destroyed while a request is pending. Each wait is therefore followed by a
    // check of this pointer before members are used again.
    QPointer<RichMenuState> self(this);
    const RichMenuGroup group = *m_group;
    // run() turns exceptions into notices and returns only a bool, so this shared record is how
    // save() learns how far a failed action got.
    auto record = std::make_shared<SaveRecord>();
    record->savedId = group.id;
    for (const RichMenu &page : group.pages)
        if (page.id)
            record->idsByKey.insert(page.localKey, *page.id);

    std::function<QCoro::Task<void>()> action;
    if (group.id) {
        // Without a base the group is compared with itself, so no rename, update or removal is
        // planned, but pages without an id are still created.
        const RichMenuGroup base = m_base.value_or(group);
        for (const RichMenu &page : base.pages)
            if (page.id) {
                record->known.insert(*page.id);
                record->expected.append(*page.id);
            }
        // saveStored() takes its arguments by value, so the running coroutine has its own copies
        // and does not depend on this lambda staying alive.
        action = [this, record, group, base] { return saveStored(record, group, base); };
    } else {
        action = [this, record, group] { return saveNew(record, group); };
    }
    // load() goes back to the first page when the open group had no id yet. A new group saved
    // while its third page was shown would jump from index 2 to 0, and the block after the reload
    // puts 2 back.
    const int shownPage = m_pageIndex;
    const bool done = co_await run(tr("儲存中…"), std::move(action), tr("已儲存草稿"));
    if (!self)
        co_return done;
    if (done && record->savedId && m_group != group) {
        // The editor takes edits while the requests run: those made after this save's snapshot
        // are not stored. Reopening the stored group would drop them, so the working copy stays on
        // top of what the service now holds (its new pages with their ids), and it reads as unsaved.
        co_await rebaseAfterPartialSave(group, *record->savedId, record->idsByKey, record->uploaded);
        co_return true;
    }
    if (done && record->savedId) {
        co_await load(record->savedId);
        if (!self)
            co_return true;
        if (m_group && !m_group->pages.isEmpty() && m_pageIndex != shownPage) {
            // The reloaded group may have fewer pages than the snapshot: a remembered index of 4
            // with three pages becomes 2.
            m_pageIndex = std::clamp(shownPage, 0, int(m_group->pages.size()) - 1);
            Q_EMIT changed();
            syncControllers();
            ensurePageImage();
        }
        co_return true;
    }
    // For a new group savedId is set only once the creation is confirmed. If the creation itself
    // failed there is nothing to rebase onto, and the working copy stays an unsaved group.
    if (record->savedId)
        co_await rebaseAfterPartialSave(group, *record->savedId, record->idsByKey, record->uploaded);
    co_return false;
}

// Sends the plan one request at a time and notes each result in the record as soon as it is known.
// An exception from a request skips the rest and reaches run(), while the record keeps what was
// already stored.
QCoro::Task<void> RichMenuState::saveStored(std::shared_ptr<SaveRecord> record, RichMenuGroup group, RichMenuGroup base)
{
    QPointer<RichMenuState> self(this);
    WorkerApi *api = m_api;
    const qint64 groupId = *group.id;
    // The plan holds positions into group.pages, so they are valid only for this snapshot and not
    // for m_group, which may be edited meanwhile.
    const RmSavePlan plan = rmSavePlan(group, base);

    if (plan.rename) {
        Json body = Json::object();
        body["name"] = group.name.toStdString();
        co_await api->put(groupPath(groupId), body);
        if (!self)
            co_return;
    }

    for (int position : plan.create) {
        const RichMenu page = group.pages.at(position);
        setBusy(tr("新增分頁「%1」…").arg(page.pageName));
        const Json body = page.toWriteJson();
        const Json reply = co_await api->post(groupPath(groupId) + u"/pages"_s, body);
        if (!self)
            co_return;
        std::optional<qint64> id = rmNewPageIdFrom(reply, record->known);
        if (!id) {
            // The reply names no page: the new one is the page of the group that was not there.
            const RichMenuGroupList list = co_await fetchGroups();
            if (!self)
                co_return;
            // Takes the largest id that is not yet known. With 11 and 12 known and 11, 12, 15 and
            // 17 listed, the new page is 17.
            for (const RichMenuGroup &listed : list.items)
                if (listed.id == groupId)
                    for (const RichMenu &p : listed.pages)
                        if (p.id && !record->known.contains(*p.id) && (!id || *p.id > *id))
                            id = p.id;
        }
        // Without an id the page could be neither ordered nor given its picture, so the save stops
        // here. run() shows this exception as an ordinary service error.
        if (!id)
            throw ApiException(u"bad_response"_s, tr("新增分頁後找不到新頁面，請重新整理"), 500);
        // Noted right after the creation: if a later request fails, the rebase gives the page this
        // id and the next save updates it instead of creating it again. Adding the id to known
        // keeps the next creation from claiming it.
        record->idsByKey.insert(page.localKey, *id);
        record->known.insert(*id);
        record->expected.append(*id);
    }

    // rmSavePlan() lists only pages with an id for updating, so *page.id has a value here.
    for (int position : plan.update) {
        const RichMenu page = group.pages.at(position);
        setBusy(tr("儲存分頁「%1」…").arg(page.pageName));
        const Json body = page.toWriteJson();
        co_await api->put(pagePath(*page.id), body);
        if (!self)
            co_return;
    }

    for (qint64 id : plan.remove) {
        co_await api->deleteResource(pagePath(id));
        if (!self)
            co_return;
        // Dropped only after the deletion succeeded, so expected keeps describing what the service
        // holds when the order is compared below.
        record->expected.removeAll(id);
        m_images.remove(id);
    }

    // Compares real ids, which exist for every page by now. With 1, 2, 3 stored and a working copy
    // of 3, a new page and 1, creating 4 and deleting 2 leaves 1, 3, 4; the wanted order is 3, 4,
    // 1, so a reorder is sent.
    QList<qint64> order;
    Json ids = Json::array();
    for (const RichMenu &page : group.pages) {
        // A new page still has no id in the snapshot. Its creation either put one under its local
        // key or threw, so the lookup finds it.
        const qint64 id = page.id ? *page.id : record->idsByKey.value(page.localKey);
        order.append(id);
        ids.push_back(id);
    }
    if (order != record->expected) {
        Json body = Json::object();
        body["page_ids"] = ids;
        co_await api->post(groupPath(groupId) + u"/reorder"_s, body);
        if (!self)
            co_return;
        record->expected = order;
    }

    // Pictures go last because the upload path contains the page id, which new pages receive only
    // from their creation.
    co_await uploadPending(record);
}

// Creates the group with all its pages in one request, learns the ids from the answer and then
// uploads the pictures.
QCoro::Task<void> RichMenuState::saveNew(std::shared_ptr<SaveRecord> record, RichMenuGroup group)
{
    QPointer<RichMenuState> self(this);
    const Json body = group.toCreateJson();
    const Json reply = co_await m_api->post(kGroupsPath, body);
    if (!self)
        co_return;
    std::optional<RichMenuGroup> created = richMenuGroupFrom(reply);
    if (!created) {
        // An older service answers without the group: the newest group of that name is it.
        const RichMenuGroupList list = co_await fetchGroups();
        if (!self)
            co_return;
        // Names need not be unique, so the highest id among the groups with this name wins: of 8
        // and 12 it takes 12.
        for (const RichMenuGroup &listed : list.items)
            if (listed.id && listed.name == group.name && (!created || *listed.id > created->id.value_or(0)))
                created = listed;
    }
    // This ends as a failed save, not with the saved notice: the group may well be stored, but
    // nothing says which one it is. Reported as saved, the editor would keep it as a new group and
    // the next save would create a second one. Nothing more is sent (the pictures stay pending),
    // the unsaved group stays open, and the member is told to look before saving again.
    if (!created || !created->id)
        throw ApiException(u"bad_response"_s, tr("選單可能已經建立，但找不到它在雲端的紀錄。請先重新整理確認，避免重複建立。"), 500);
    // Set before the pictures are sent. If an upload fails, save() then rebases onto this group,
    // and the next save does not create a second one.
    record->savedId = created->id;
    // The created pages are matched to the local ones by position, which means something only when
    // the counts agree. Otherwise no ids are noted and uploadPending() finds no page for the
    // pictures.
    if (created->pages.size() == group.pages.size())
        for (qsizetype i = 0; i < group.pages.size(); ++i)
            if (const std::optional<qint64> id = created->pages.at(i).id)
                record->idsByKey.insert(group.pages.at(i).localKey, *id);

    co_await uploadPending(record);
}

// Uploads one picture at a time and lists each finished one in the record. m_pending itself is not
// changed here: rebaseAfterPartialSave() removes the uploaded keys, and a reload through open()
// replaces the whole set.
QCoro::Task<void> RichMenuState::uploadPending(std::shared_ptr<SaveRecord> record)
{
    QPointer<RichMenuState> self(this);
    WorkerApi *api = m_api;
    // A copy, because m_pending can change while an upload is awaited. The keys and the lookups
    // below come from the same copy, so find() returns an entry for each key.
    const RmPendingImages pending = m_pending;
    for (const QString &key : pending.keys()) {
        const auto id = record->idsByKey.constFind(key);
        if (id == record->idsByKey.cend())
            continue; // no page for it: it stays pending
        const qint64 pageId = *id;
        const RmPendingImage image = *pending.find(key);
        setBusy(tr("上傳背景圖…"));
        const QByteArray type = image.mime.toUtf8();
        co_await api->putBytes(imagePath(pageId), image.bytes, type);
        if (!self)
            co_return;
        holdPicture(pageId, image.bytes);
        // An earlier empty download may have marked the page as having no picture, and loadImage()
        // would then keep refusing to fetch one.
        m_noImage.remove(pageId);
        record->uploaded.insert(key);
    }
}

// Makes the version the service now holds the new base and keeps the local edits on top. If the
// list cannot be read or lacks the group, nothing is changed.
QCoro::Task<void> RichMenuState::rebaseAfterPartialSave(RichMenuGroup saved, qint64 groupId,
                                                        QHash<QString, qint64> idsByKey, QSet<QString> uploaded)
{
    QPointer<RichMenuState> self(this);
    std::optional<RichMenuGroupList> list;
    try {
        list = co_await fetchGroups();
    } catch (const std::exception &) {
        // The editor stays as it is; the next save sends everything again.
    }
    if (!self || !list)
        co_return;
    const auto stored = std::find_if(list->items.cbegin(), list->items.cend(),
                                     [groupId](const RichMenuGroup &g) { return g.id == groupId; });
    if (stored == list->items.cend())
        co_return;

    m_groups = list->items;
    m_defaultId = list->defaultGroupId;
    // Another stored group opened meanwhile keeps its own working copy.
    if (m_group && m_group->id && m_group->id != groupId) {
        Q_EMIT changed();
        co_return;
    }
    const RichMenuGroup current = m_group.value_or(saved);
    QList<RichMenu> pages;
    for (const RichMenu &page : current.pages) {
        const bool sent = uploaded.contains(page.localKey);
        // A page created by this save receives its id and group, and counts as having a picture
        // only if its upload finished. Pages that already had an id keep their flag unless a
        // picture went up.
        if (!page.id && idsByKey.contains(page.localKey))
            pages.append(page.copyWith({.id = idsByKey.value(page.localKey), .groupId = groupId, .hasImage = sent}));
        else if (sent)
            pages.append(page.copyWith({.hasImage = true}));
        else
            pages.append(page);
    }
    // Group-level values come from the service, while name and pages come from the editor. Since
    // m_base becomes the stored version, dirty() reports just the difference that is left.
    RichMenuGroup rebuilt = *stored;
    rebuilt.name = current.name;
    rebuilt.pages = pages;
    m_base = *stored;
    m_group = rebuilt;
    // Pictures that did not go up stay pending, which keeps the group dirty and lets the next save
    // try them again.
    for (const QString &key : std::as_const(uploaded))
        m_pending.remove(key);
    m_pageIndex = pages.isEmpty() ? 0 : std::clamp(m_pageIndex, 0, int(pages.size()) - 1);
    Q_EMIT changed();
}

// ---- Publishing and test sending ------------------------------------------------------------------

QCoro::Task<bool> RichMenuState::ensureReady()
{
    // The gate shared by publish() and sendTest(): the group must pass validate(), have a picture
    // for every page and be stored without unsaved changes. Pending changes are saved on the way.
    if (!m_group || !validate())
        co_return false;
    QList<int> missing;
    for (qsizetype i = 0; i < m_group->pages.size(); ++i) {
        const RichMenu &page = m_group->pages.at(i);
        // A pending picture counts, because the save further down uploads it.
        if (!page.hasImage && !m_pending.contains(page.localKey))
            missing.append(int(i));
    }
    if (!missing.isEmpty()) {
        QStringList items;
        // Positions start at 0 but the text counts from 1, so missing pictures at 0 and 2 are
        // reported as pages 1 and 3.
        for (int i : std::as_const(missing))
            items.append(tr("第 %1 頁「%2」").arg(i + 1).arg(m_group->pages.at(i).pageName));
        selectPage(missing.first());
        snack(items.join(u"、"_s) + tr(" 還沒有背景圖，LINE 需要每一頁都有背景圖"), true);
        co_return false;
    }
    if (!dirty() && m_group->id)
        co_return true;
    QPointer<RichMenuState> self(this);
    const bool saved = co_await save();
    if (!self)
        co_return false;
    // Edits made while the save ran leave the group dirty. Going on would then publish or test
    // something other than what the editor shows.
    co_return saved && m_group && m_group->id && !dirty();
}

QCoro::Task<void> RichMenuState::publish()
{
    if (!m_group || locked() || !m_prompts)
        co_return;
    QPointer<RichMenuState> self(this);
    const bool ready = co_await ensureReady();
    if (!self || !ready || !m_group || !m_group->id)
        co_return;
    // Read only after ensureReady(), since saving may have reloaded the group and given it and its
    // pages their ids.
    const RichMenuGroup group = *m_group;
    const bool hasLive = m_defaultId.has_value();
    const bool confirmed = co_await m_prompts->confirmPublish(group, hasLive);
    if (!self || !confirmed)
        co_return;
    WorkerApi *api = m_api;
    const qint64 id = *group.id;
    std::function<QCoro::Task<void>()> action = [api, id] { return discardReply(api->post(groupPath(id) + u"/publish"_s)); };
    const bool done = co_await run(tr("正在發布到 LINE（%1 頁）…").arg(group.pages.size()), std::move(action),
                                   tr("已發布！顧客重新打開聊天室就會看到新選單"));
    // Reloading brings in the new live id, which makes this group the default one and so locks it
    // for editing.
    if (self && done)
        co_await load(id);
}

QCoro::Task<void> RichMenuState::sendTest()
{
    if (!m_group || locked() || !m_prompts)
        co_return;
    QPointer<RichMenuState> self(this);
    const bool ready = co_await ensureReady();
    if (!self || !ready || !m_group || !m_group->id)
        co_return;
    const qint64 id = *m_group->id;
    RmTestUserRequest ask; // the dialog's own texts
    const std::optional<QString> user = co_await m_prompts->askTestUser(ask);
    if (!self || !user)
        co_return;
    WorkerApi *api = m_api;
    Json body = Json::object();
    body["line_user_id"] = user->toStdString();
    std::function<QCoro::Task<void>()> action = [api, id, body] {
        return discardReply(api->post(groupPath(id) + u"/test"_s, body));
    };
    // No success text is passed, because showTestSent() reports the result after the reload.
    const bool done = co_await run(tr("正在傳給測試帳號（建立每一頁的 LINE 選單、上傳圖片、設定分頁切換、綁定使用者）…"),
                                   std::move(action));
    if (!self || !done)
        co_return;
    co_await load(id);
    if (!self || !m_prompts)
        co_return;
    co_await m_prompts->showTestSent();
}

// ---- Background pictures --------------------------------------------------------------------------

QCoro::Task<void> RichMenuState::pickImage()
{
    const std::optional<RichMenu> page = cur();
    if (!page || locked() || !m_prompts || m_busy)
        co_return;
    QPointer<RichMenuState> self(this);
    const std::optional<PickedRichMenuImage> picked = co_await m_prompts->pickImage(page->areas, page->size);
    if (!self || !picked)
        co_return;
    const QString suffix = picked->note.isEmpty() ? QString() : u"\n"_s + picked->note;
    // A page without an id has no upload path yet, so its picture waits under the local key until
    // a save. A stored page gets its picture at once, independent of the other unsaved edits.
    if (!page->id) {
        m_pending.insert(page->localKey, RmPendingImage{picked->bytes, picked->header.mime});
        Q_EMIT changed();
        snack(tr("背景圖會在「儲存草稿」時一起上傳") + suffix);
        co_return;
    }
    const qint64 pageId = *page->id;
    const QString key = page->localKey;
    const PickedRichMenuImage image = *picked;
    std::function<QCoro::Task<void>()> action = [this, pageId, key, image] { return uploadPicked(pageId, key, image); };
    co_await run(tr("上傳背景圖…"), std::move(action), tr("「%1」的背景圖已上傳").arg(page->pageName) + suffix);
}

QCoro::Task<void> RichMenuState::uploadPicked(qint64 pageId, QString localKey, PickedRichMenuImage picked)
{
    QPointer<RichMenuState> self(this);
    const QByteArray type = picked.header.mime.toUtf8();
    co_await m_api->putBytes(imagePath(pageId), picked.bytes, type);
    if (!self)
        co_return;
    holdPicture(pageId, picked.bytes);
    m_noImage.remove(pageId);
    // A picture still waiting for this page is older than the one just uploaded, and the next save
    // would overwrite the new one with it.
    m_pending.remove(localKey);
    const std::optional<qint64> openId = m_group ? m_group->id : std::nullopt;
    // The working copy, the base and the listed group are marked alike, so they agree on the
    // picture without a reload. If another group was opened during the upload, withImage() finds
    // no such page and changes no flag.
    if (m_group)
        m_group = withImage(*m_group, pageId);
    if (m_base)
        m_base = withImage(*m_base, pageId);
    for (RichMenuGroup &listed : m_groups)
        if (openId && listed.id == openId)
            listed = withImage(listed, pageId);
    Q_EMIT changed();
}

} // namespace tovalia
