/*
 * Holds rich menu groups with their pages, pictures and test links in memory, and plays the
 * service's rules for editing, publishing and rolling back. Routes are registered per group and
 * per page as these are created, and handlers look their target up by id at each request, so a
 * deleted one answers 404. Group and page content lives as JSON in the group map; picture bytes
 * are kept apart by page id and mirrored in each page's "has_image". Many of the changing routes
 * pass through one gate that checks the token, counts the write and can inject a failure.
 */
#include "fake_rich_menus.h"

#include "models/richmenu/richmenu_models.h"

#include <algorithm>

namespace tovalia::test {

namespace {

FakeReply unauthorized() { return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效")); }

// Returns 0 for a missing or non-integer id, which callers such as addGroup() take as "no id yet".
qint64 idOf(const Json &obj)
{
    const Json &id = member(obj, "id");
    return id.is_number_integer() ? id.get<qint64>() : 0;
}

} // namespace

FakeRichMenus::FakeRichMenus(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    // Reading the list checks the token itself and isn't counted as a write, so it doesn't shift
    // the position set by failAtWrite().
    m_cloud.on(QStringLiteral("GET /v1/rich-menu-groups"), [this](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        return list();
    });
    m_cloud.on(QStringLiteral("POST /v1/rich-menu-groups"), [this](const RecordedRequest &r) {
        return write(r, [this, &r] { return createGroup(r); });
    });
    m_cloud.on(QStringLiteral("POST /v1/rich-menu-groups/rollback"), [this](const RecordedRequest &r) {
        return write(r, [this] { return rollback(); });
    });
}

void FakeRichMenus::addTestLink(const QString &lineUserId)
{
    if (m_testLinks.contains(lineUserId))
        return;
    m_testLinks.insert(lineUserId);
    const QString route = QStringLiteral("DELETE /v1/rich-menus/test-link/") + lineUserId;
    m_cloud.on(route, [this, lineUserId](const RecordedRequest &r) {
        return write(r, [this, lineUserId] {
            // The route stays registered after the link is gone, so a second DELETE ends here with
            // a 404.
            if (!m_testLinks.remove(lineUserId))
                return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("這個帳號沒有測試選單"));
            return FakeReply::ok();
        });
    });
}

// Swaps the live group with the archived one published last. "published_at" is left alone, so
// repeated rollbacks alternate: with A, B and C published at 100, 200 and 300, the first brings
// back B, and the next picks C again, whose 300 beats A's 100.
FakeReply FakeRichMenus::rollback()
{
    // The archived group published last, then updated last.
    auto stamp = [](const Json &g) {
        // Pairs compare by their first member and then by the second, so the update time only
        // decides between equal publish times. A missing stamp counts as 0.
        const Json &published = member(g, "published_at");
        const Json &updated = member(g, "updated_at");
        return std::pair{published.is_number_integer() ? published.get<qint64>() : 0,
                         updated.is_number_integer() ? updated.get<qint64>() : 0};
    };
    Json *previous = nullptr;
    for (auto &[id, g] : m_groups) {
        if (member(g, "status") != "archived")
            continue;
        if (!previous || stamp(g) > stamp(*previous))
            previous = &g;
    }
    if (!previous)
        return FakeReply::error(409, QStringLiteral("no_previous"), QStringLiteral("沒有可以還原的上一版"));
    // The live group is archived only after the choice above; archived earlier, it would be a
    // candidate itself and usually win with the newest publish time. It is looked up because
    // removeGroup() may have taken it away while its id stayed the default.
    if (m_defaultId)
        if (const auto live = m_groups.find(*m_defaultId); live != m_groups.end())
            live->second["status"] = "archived";
    (*previous)["status"] = "published";
    (*previous)["updated_at"] = m_cloud.nowSecs();
    m_defaultId = idOf(*previous);
    return FakeReply::ok();
}

FakeRichMenus *FakeRichMenus::serve(FakeCloudService &cloud) { return new FakeRichMenus(cloud); }

FakeReply FakeRichMenus::locked()
{
    return FakeReply::error(409, QStringLiteral("menu_locked"), QStringLiteral("選單已發布，不能修改"));
}

FakeReply FakeRichMenus::lineRefused(const QString &message)
{
    return FakeReply::error(422, QStringLiteral("line_error"), message);
}

// Stores a group under its own id or the next free one, replacing a group with the same id, and
// fills in the members that other methods rely on. Callers' JSON is taken by value, so their copy
// doesn't get the ids; read them back from the store.
qint64 FakeRichMenus::addGroup(Json group)
{
    qint64 id = idOf(group);
    if (id == 0)
        id = m_lastGroupId + 1;
    // A given id moves the counter up but not down: after 3, adding id 7 makes the next generated
    // one 8, so generated ids don't collide with given ones.
    m_lastGroupId = std::max(m_lastGroupId, id);
    group["id"] = id;
    if (!member(group, "status").is_string())
        group["status"] = "draft";
    if (!member(group, "pages").is_array())
        group["pages"] = Json::array();
    int index = 0;
    for (Json &page : group["pages"]) {
        qint64 pageId = idOf(page);
        // Page ids come from one counter for all groups, because the page routes name a page
        // without its group.
        if (pageId == 0)
            pageId = m_lastPageId + 1;
        m_lastPageId = std::max(m_lastPageId, pageId);
        page["id"] = pageId;
        page["group_id"] = id;
        if (!member(page, "page_index").is_number())
            page["page_index"] = index;
        // publish() reads this member as a boolean without checking its type, so it has to be one
        // from the start.
        if (!member(page, "has_image").is_boolean())
            page["has_image"] = false;
        ++index;
        routeImage(pageId);
        routePage(pageId);
    }
    m_groups[id] = group;
    routeGroup(id);
    return id;
}

// Empty bytes take the picture away. The flag on the stored page is updated along with the bytes,
// since publish() goes by the flag and the image route by the bytes.
void FakeRichMenus::setImage(qint64 pageId, const QByteArray &bytes, const QByteArray &mime)
{
    if (bytes.isEmpty())
        m_images.remove(pageId);
    else
        m_images.insert(pageId, {bytes, mime});
    for (auto &[id, g] : m_groups)
        for (Json &page : g["pages"])
            if (idOf(page) == pageId)
                page["has_image"] = !bytes.isEmpty();
}

Json FakeRichMenus::group(qint64 id) const
{
    const auto it = m_groups.find(id);
    return it == m_groups.end() ? Json() : it->second;
}

QList<qint64> FakeRichMenus::pageIds(qint64 groupId) const
{
    QList<qint64> ids;
    const Json stored = group(groupId);
    for (const Json &page : member(stored, "pages"))
        ids.append(idOf(page));
    return ids;
}

// Drops the group without the checks of the DELETE route, even when it is the default. Its routes,
// pictures and the default id stay, which is why publish() and rollback() look the default up
// before archiving it.
void FakeRichMenus::removeGroup(qint64 id) { m_groups.erase(id); }

// Handlers capture the id instead of a pointer, so they stay valid when the group is replaced or
// erased. Rename, delete and duplicate check the token directly and aren't counted for
// failAtWrite(); the other four go through write().
void FakeRichMenus::routeGroup(qint64 id)
{
    const QString path = QStringLiteral("/v1/rich-menu-groups/%1").arg(id);
    m_cloud.on(QStringLiteral("PUT ") + path, [this, id](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        return rename(id, r);
    });
    m_cloud.on(QStringLiteral("DELETE ") + path, [this, id](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        return remove(id);
    });
    m_cloud.on(QStringLiteral("POST ") + path + QStringLiteral("/duplicate"), [this, id](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        return duplicate(id);
    });
    m_cloud.on(QStringLiteral("POST ") + path + QStringLiteral("/pages"), [this, id](const RecordedRequest &r) {
        // Capturing `r` by reference is fine here because write() runs the handler before it
        // returns.
        return write(r, [this, id, &r] { return addPage(id, r); });
    });
    m_cloud.on(QStringLiteral("POST ") + path + QStringLiteral("/reorder"), [this, id](const RecordedRequest &r) {
        return write(r, [this, id, &r] { return reorder(id, r); });
    });
    m_cloud.on(QStringLiteral("POST ") + path + QStringLiteral("/publish"), [this, id](const RecordedRequest &r) {
        return write(r, [this, id] { return publish(id); });
    });
    m_cloud.on(QStringLiteral("POST ") + path + QStringLiteral("/test"), [this, id](const RecordedRequest &r) {
        return write(r, [this, id, &r] { return test(id, r); });
    });
}

void FakeRichMenus::routeImage(qint64 pageId)
{
    m_cloud.on(QStringLiteral("GET /v1/rich-menus/%1/image").arg(pageId), [this, pageId](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        const auto it = m_images.constFind(pageId);
        if (it == m_images.cend())
            return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("沒有背景圖"));
        return FakeReply::raw(it->first, 200, it->second);
    });
}

FakeReply FakeRichMenus::list() const
{
    Json items = Json::array();
    for (const auto &[id, g] : m_groups)
        items.push_back(g);
    // Without a live group the default id is sent as an explicit null.
    return FakeReply::ok({{"items", items}, {"default_group_id", m_defaultId ? Json(*m_defaultId) : Json()}});
}

FakeReply FakeRichMenus::rename(qint64 id, const RecordedRequest &r)
{
    const auto it = m_groups.find(id);
    if (it == m_groups.end())
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到選單"));
    const Json &name = r.json ? member(*r.json, "name") : Json();
    if (!name.is_string() || name.get<std::string>().empty())
        return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("請填寫選單名稱"));
    // The status isn't consulted, so a published group can be renamed although updatePage()
    // refuses to change its pages.
    it->second["name"] = name;
    it->second["updated_at"] = m_cloud.nowSecs();
    return FakeReply::ok({{"group", it->second}});
}

FakeReply FakeRichMenus::remove(qint64 id)
{
    // Checked before the lookup. An unset default compares unequal to every id, so nothing counts
    // as in use until a group is published or restored.
    if (m_defaultId == id)
        return FakeReply::error(409, QStringLiteral("menu_in_use"), QStringLiteral("選單使用中"));
    const auto it = m_groups.find(id);
    if (it == m_groups.end())
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到選單"));
    // Pictures go first, as the page ids needed to find them are lost once the group is erased.
    for (const Json &page : member(it->second, "pages"))
        m_images.remove(idOf(page));
    m_groups.erase(it);
    return FakeReply::ok();
}

FakeReply FakeRichMenus::duplicate(qint64 id)
{
    const auto it = m_groups.find(id);
    if (it == m_groups.end())
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到選單"));
    Json copy = it->second;
    // With the ids erased here and on each page, addGroup() assigns fresh ones; kept, they would
    // make it overwrite the original group.
    copy.erase("id");
    copy["name"] = jsonString(member(copy, "name")).append(QStringLiteral("（複本）")).toStdString();
    copy["status"] = "draft";
    copy["published_at"] = nullptr;
    copy["updated_at"] = m_cloud.nowSecs();
    // Pictures are collected in page order before the page ids disappear. An empty entry marks a
    // page without one, which keeps the positions aligned with the new pages.
    QList<QByteArray> pictures;
    QList<QByteArray> types;
    for (Json &page : copy["pages"]) {
        const auto image = m_images.constFind(idOf(page));
        pictures.append(image == m_images.cend() ? QByteArray() : image->first);
        types.append(image == m_images.cend() ? QByteArray() : image->second);
        page.erase("id");
        page["line_rich_menu_id"] = nullptr;
    }
    const qint64 newId = addGroup(copy);
    const QList<qint64> pages = pageIds(newId);
    // The new pages have the same order as the copied ones, so position i links each picture to
    // its new page id.
    for (qsizetype i = 0; i < pages.size() && i < pictures.size(); ++i)
        if (!pictures.at(i).isEmpty())
            setImage(pages.at(i), pictures.at(i), types.at(i));
    // The copy exists by now; only the reply leaves it out.
    if (duplicateWithoutGroup)
        return FakeReply::ok();
    return FakeReply::ok({{"group", m_groups[newId]}});
}

// ---- Saving, publishing and test sending

void FakeRichMenus::failAtWrite(int n, FakeReply reply)
{
    // Counting restarts here, so `n` is relative to this call and starts at 1: with 2, the next
    // write passes and the one after it fails.
    m_writes = 0;
    m_failAt = std::make_pair(n, std::move(reply));
}

std::optional<std::pair<QByteArray, QByteArray>> FakeRichMenus::image(qint64 pageId) const
{
    const auto it = m_images.constFind(pageId);
    if (it == m_images.cend())
        return std::nullopt;
    return *it;
}

// A request with a refused token isn't counted. A write chosen to fail is counted, but its handler
// doesn't run, so the store stays unchanged.
FakeReply FakeRichMenus::write(const RecordedRequest &r, const std::function<FakeReply()> &handler)
{
    if (!m_cloud.tokenAccepted(r))
        return unauthorized();
    ++m_writes;
    if (m_failAt && m_failAt->first == m_writes) {
        // Copied before the reset, which destroys the stored reply. Clearing it makes the failure
        // happen once.
        FakeReply failure = m_failAt->second;
        m_failAt.reset();
        return failure;
    }
    return handler();
}

void FakeRichMenus::routePage(qint64 pageId)
{
    const QString path = QStringLiteral("/v1/rich-menus/%1").arg(pageId);
    m_cloud.on(QStringLiteral("PUT ") + path, [this, pageId](const RecordedRequest &r) {
        return write(r, [this, pageId, &r] { return updatePage(pageId, r); });
    });
    m_cloud.on(QStringLiteral("DELETE ") + path, [this, pageId](const RecordedRequest &r) {
        return write(r, [this, pageId] { return deletePage(pageId); });
    });
    m_cloud.on(QStringLiteral("PUT ") + path + QStringLiteral("/image"), [this, pageId](const RecordedRequest &r) {
        return write(r, [this, pageId, &r] { return putImage(pageId, r); });
    });
}

// Returns the page and its group as pointers into the store, both null when not found. Adding to
// or erasing from the group's page array can invalidate the page pointer, so use it before such a
// change.
std::pair<Json *, Json *> FakeRichMenus::findPage(qint64 pageId)
{
    for (auto &[id, g] : m_groups)
        for (Json &page : g["pages"])
            if (idOf(page) == pageId)
                return {&page, &g};
    return {nullptr, nullptr};
}

namespace {

// The page members a write may set.
bool readPageBody(const RecordedRequest &r, Json &page)
{
    // All checks come before the first assignment, so a refused body leaves `page` untouched.
    if (!r.json || !r.json->is_object() || !member(*r.json, "page_name").is_string() || !member(*r.json, "size").is_string()
        || !member(*r.json, "areas").is_array())
        return false;
    // "chat_bar_text" is optional: absent or null keeps the page's present value. Other members of
    // the body, such as an id or "has_image", are ignored.
    for (const char *key : {"page_name", "size", "chat_bar_text", "areas"})
        if (!member(*r.json, key).is_null())
            page[key] = member(*r.json, key);
    return true;
}

FakeReply badPage() { return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("分頁資料不完整")); }
FakeReply noGroup() { return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到選單")); }
FakeReply noPage() { return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到分頁")); }

} // namespace

FakeReply FakeRichMenus::createGroup(const RecordedRequest &r)
{
    const Json body = r.json.value_or(Json());
    if (!member(body, "name").is_string() || !member(body, "pages").is_array() || member(body, "pages").empty())
        return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("選單資料不完整"));
    Json group = {{"name", member(body, "name")}, {"status", "draft"}, {"updated_at", m_cloud.nowSecs()}};
    Json pages = Json::array();
    // Every page is checked before anything is stored, so one bad page refuses the whole group and
    // uses up no ids.
    for (const Json &page : member(body, "pages")) {
        Json stored = Json::object();
        // Wrapped as a request of its own, so that pages sent with a group follow the same rules
        // as single page writes.
        RecordedRequest one;
        one.json = page;
        if (!readPageBody(one, stored))
            return badPage();
        pages.push_back(stored);
    }
    group["pages"] = pages;
    const qint64 id = addGroup(group);
    // Read back from the store because addGroup() put the ids and defaults into its own copy, not
    // into `group`.
    const Json &stored = m_groups[id];
    // The setting changes only the shape of the answer; the group is stored in each case. The two
    // page shapes make no sense for a group and answer like `group`.
    switch (groupReply) {
    case CreationReply::group:
    case CreationReply::page:
    case CreationReply::richMenu:
        return FakeReply::ok({{"group", stored}});
    case CreationReply::item:
        return FakeReply::ok({{"item", stored}});
    case CreationReply::bareId:
        return FakeReply::ok({{"id", id}});
    case CreationReply::none:
        break;
    }
    return FakeReply::ok();
}

FakeReply FakeRichMenus::addPage(qint64 groupId, const RecordedRequest &r)
{
    const auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return noGroup();
    Json page = Json::object();
    if (!readPageBody(r, page))
        return badPage();
    const qint64 pageId = ++m_lastPageId;
    page["id"] = pageId;
    page["group_id"] = groupId;
    // The size before the page is appended is its zero-based position: the third page gets 2.
    page["page_index"] = it->second["pages"].size();
    page["has_image"] = false;
    page["status"] = member(it->second, "status");
    it->second["pages"].push_back(page);
    it->second["updated_at"] = m_cloud.nowSecs();
    routeImage(pageId);
    routePage(pageId);
    switch (pageReply) {
    case CreationReply::page:
        return FakeReply::ok({{"page", page}});
    case CreationReply::richMenu:
        return FakeReply::ok({{"rich_menu", page}});
    case CreationReply::item:
        return FakeReply::ok({{"item", page}});
    case CreationReply::group:
        // Taken from the stored group after the append, so the new page is included.
        return FakeReply::ok({{"group", it->second}});
    case CreationReply::bareId:
        return FakeReply::ok({{"id", pageId}});
    case CreationReply::none:
        break;
    }
    return FakeReply::ok();
}

FakeReply FakeRichMenus::updatePage(qint64 pageId, const RecordedRequest &r)
{
    auto [page, group] = findPage(pageId);
    if (!page)
        return noPage();
    // Groups in "draft" or "testing" can be edited. The lock is checked before the body, so a
    // malformed write to a published group gets the 409, not the 400.
    if (member(*group, "status") == "published" || member(*group, "status") == "archived")
        return locked();
    if (!readPageBody(r, *page))
        return badPage();
    (*group)["updated_at"] = m_cloud.nowSecs();
    return FakeReply::ok({{"page", *page}});
}

FakeReply FakeRichMenus::deletePage(qint64 pageId)
{
    auto [page, group] = findPage(pageId);
    if (!page)
        return noPage();
    Json &pages = (*group)["pages"];
    for (auto it = pages.begin(); it != pages.end(); ++it)
        if (idOf(*it) == pageId) {
            // The erase invalidates the iterator, hence the immediate break, and `page` must not
            // be used afterwards.
            pages.erase(it);
            break;
        }
    // Closes the gap so that indexes match positions again: removing the middle one of 0, 1, 2
    // leaves 0, 1.
    int index = 0;
    for (Json &p : pages)
        p["page_index"] = index++;
    m_images.remove(pageId);
    return FakeReply::ok();
}

FakeReply FakeRichMenus::reorder(qint64 groupId, const RecordedRequest &r)
{
    const auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return noGroup();
    const Json &ids = r.json ? member(*r.json, "page_ids") : Json();
    Json &pages = it->second["pages"];
    if (!ids.is_array() || ids.size() != pages.size())
        return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("分頁順序不完整"));
    // The new order is built from copies and assigned at the end, so an unknown id partway through
    // leaves the stored order as it was.
    Json ordered = Json::array();
    for (const Json &id : ids) {
        const auto found = std::find_if(pages.begin(), pages.end(), [&id](const Json &p) {
            return id.is_number_integer() && idOf(p) == id.get<qint64>();
        });
        if (found == pages.end())
            return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("分頁順序不完整"));
        ordered.push_back(*found);
        // The page is already appended, so its position is the size minus one: 0 for the first.
        ordered.back()["page_index"] = ordered.size() - 1;
    }
    pages = ordered;
    return FakeReply::ok();
}

FakeReply FakeRichMenus::publish(qint64 groupId)
{
    const auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return noGroup();
    // Checked before any status changes, so a refused publish leaves the live group live.
    for (const Json &page : member(it->second, "pages"))
        if (!member(page, "has_image").get<bool>())
            return lineRefused(QStringLiteral("每一頁都需要背景圖"));
    // Publishing the group that is already live skips the archiving and only renews its stamps.
    if (m_defaultId && *m_defaultId != groupId)
        if (const auto old = m_groups.find(*m_defaultId); old != m_groups.end())
            old->second["status"] = "archived";
    it->second["status"] = "published";
    // rollback() ranks archived groups by this stamp.
    it->second["published_at"] = m_cloud.nowSecs();
    it->second["updated_at"] = m_cloud.nowSecs();
    m_defaultId = groupId;
    return FakeReply::ok();
}

FakeReply FakeRichMenus::test(qint64 groupId, const RecordedRequest &r)
{
    const auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return noGroup();
    const Json &user = r.json ? member(*r.json, "line_user_id") : Json();
    if (!user.is_string() || !isLineUserId(jsonString(user)))
        return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("LINE User ID 格式不正確"));
    testUser = jsonString(user);
    // Also registers the DELETE route through which this user's link can be removed.
    addTestLink(testUser);
    // Only a draft moves to "testing"; a published or archived group can be tested without losing
    // its status.
    if (member(it->second, "status") == "draft")
        it->second["status"] = "testing";
    return FakeReply::ok();
}

FakeReply FakeRichMenus::putImage(qint64 pageId, const RecordedRequest &r)
{
    if (!findPage(pageId).first)
        return noPage();
    // Compared as a whole, so a type with parameters after it is refused too.
    const QByteArray type = r.header("Content-Type");
    if (r.body.isEmpty() || (type != "image/png" && type != "image/jpeg"))
        return FakeReply::error(400, QStringLiteral("bad_request"), QStringLiteral("背景圖必須是 PNG 或 JPEG"));
    setImage(pageId, r.body, type);
    return FakeReply::ok();
}

QList<qint64> FakeRichMenus::groupIds() const
{
    QList<qint64> ids;
    for (const auto &[id, g] : m_groups)
        ids.append(id);
    return ids;
}

} // namespace tovalia::test
