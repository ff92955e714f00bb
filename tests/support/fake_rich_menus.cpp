#include "fake_rich_menus.h"

namespace tovalia::test {

namespace {

FakeReply unauthorized() { return FakeReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("憑證無效")); }

qint64 idOf(const Json &obj)
{
    const Json &id = member(obj, "id");
    return id.is_number_integer() ? id.get<qint64>() : 0;
}

} // namespace

FakeRichMenus::FakeRichMenus(FakeCloudService &cloud) : QObject(&cloud), m_cloud(cloud)
{
    m_cloud.on(QStringLiteral("GET /v1/rich-menu-groups"), [this](const RecordedRequest &r) {
        if (!m_cloud.tokenAccepted(r))
            return unauthorized();
        return list();
    });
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

qint64 FakeRichMenus::addGroup(Json group)
{
    qint64 id = idOf(group);
    if (id == 0)
        id = m_lastGroupId + 1;
    m_lastGroupId = std::max(m_lastGroupId, id);
    group["id"] = id;
    if (!member(group, "status").is_string())
        group["status"] = "draft";
    if (!member(group, "pages").is_array())
        group["pages"] = Json::array();
    int index = 0;
    for (Json &page : group["pages"]) {
        qint64 pageId = idOf(page);
        if (pageId == 0)
            pageId = m_lastPageId + 1;
        m_lastPageId = std::max(m_lastPageId, pageId);
        page["id"] = pageId;
        page["group_id"] = id;
        if (!member(page, "page_index").is_number())
            page["page_index"] = index;
        if (!member(page, "has_image").is_boolean())
            page["has_image"] = false;
        ++index;
        routeImage(pageId);
    }
    m_groups[id] = group;
    routeGroup(id);
    return id;
}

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

void FakeRichMenus::removeGroup(qint64 id) { m_groups.erase(id); }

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
    it->second["name"] = name;
    it->second["updated_at"] = m_cloud.nowSecs();
    return FakeReply::ok({{"group", it->second}});
}

FakeReply FakeRichMenus::remove(qint64 id)
{
    if (m_defaultId == id)
        return FakeReply::error(409, QStringLiteral("menu_in_use"), QStringLiteral("選單使用中"));
    const auto it = m_groups.find(id);
    if (it == m_groups.end())
        return FakeReply::error(404, QStringLiteral("not_found"), QStringLiteral("找不到選單"));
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
    copy.erase("id");
    copy["name"] = jsonString(member(copy, "name")).append(QStringLiteral("（複本）")).toStdString();
    copy["status"] = "draft";
    copy["published_at"] = nullptr;
    copy["updated_at"] = m_cloud.nowSecs();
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
    for (qsizetype i = 0; i < pages.size() && i < pictures.size(); ++i)
        if (!pictures.at(i).isEmpty())
            setImage(pages.at(i), pictures.at(i), types.at(i));
    if (duplicateWithoutGroup)
        return FakeReply::ok();
    return FakeReply::ok({{"group", m_groups[newId]}});
}

QList<qint64> FakeRichMenus::groupIds() const
{
    QList<qint64> ids;
    for (const auto &[id, g] : m_groups)
        ids.append(id);
    return ids;
}

} // namespace tovalia::test
