// The rich-menu routes of a shop's cloud service in memory: the group list with the live group,
// a group's new name, its deletion (refused with "menu_in_use" for the live group), its copy with
// the pictures, and the pages' background pictures (404 for a page without one). Saving: a new
// group with its pages, a page appended, changed or deleted, the page order, a picture put (its
// type and bytes kept); publishing (the group goes live, the live one is archived) and the test
// send. One-shot failures are scripted on the cloud service (`cloud.script(route,
// FakeRichMenus::locked())`), or at the n-th write of a save (`failAtWrite`).
#pragma once

#include "fake_cloud_service.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <map>
#include <optional>

namespace tovalia::test {

class FakeRichMenus : public QObject {
    Q_OBJECT
public:
    // Serves the routes on `cloud`, which owns the returned object.
    static FakeRichMenus *serve(FakeCloudService &cloud);

    // The refusal of a change to a published group.
    static FakeReply locked();
    // LINE refused the operation: 422 with LINE's reason as the message.
    static FakeReply lineRefused(const QString &message);

    // Stores a group (its "pages" without ids get the next page ids, "status" is "draft" unless
    // given) and returns its id: the next one unless the object has an "id".
    qint64 addGroup(Json group);
    // A page's background picture; empty bytes remove it. Sets the page's "has_image".
    void setImage(qint64 pageId, const QByteArray &bytes, const QByteArray &mime = "image/png");
    void setDefaultGroup(std::optional<qint64> id) { m_defaultId = id; }
    std::optional<qint64> defaultGroup() const { return m_defaultId; }
    // The group's stored object; null when there is none.
    Json group(qint64 id) const;
    // The ids of the pages of a group, in page order.
    QList<qint64> pageIds(qint64 groupId) const;
    // Removes a group as a change made elsewhere would.
    void removeGroup(qint64 id);
    // The next copy's reply leaves out the group (an older service answers {"ok":true} alone).
    bool duplicateWithoutGroup = false;

    // ---- Saving, publishing and test sending ----
    // What a creation answers besides "ok": for a page {"page": page}, {"rich_menu": page},
    // {"item": page}, {"group": its group}, {"id": page id} or nothing; for a group {"group":
    // group}, {"item": group}, the group's own members, {"id": group id} or nothing.
    enum class CreationReply { page, richMenu, item, group, bareId, none };
    CreationReply pageReply = CreationReply::page;
    CreationReply groupReply = CreationReply::group;
    // The n-th write (any request but a GET) of the rich-menu routes from now on, counted from 1,
    // is answered with `reply` and changes nothing.
    void failAtWrite(int n, FakeReply reply);
    // The picture a page got, with the type it came with.
    std::optional<std::pair<QByteArray, QByteArray>> image(qint64 pageId) const;
    // The LINE user of the last test send, empty before.
    QString testUser;
    // ---- Roll-back and test links ----
    // POST "/v1/rich-menu-groups/rollback": the archived group published last (then updated
    // last) goes live again and the live one is archived; 409 "no_previous" without one.
    // DELETE "/v1/rich-menus/test-link/{id}": removes the personal menu of a LINE user who got
    // a test send (or was given one here); 404 for any other user.
    void addTestLink(const QString &lineUserId);
    bool hasTestLink(const QString &lineUserId) const { return m_testLinks.contains(lineUserId); }

private:
    explicit FakeRichMenus(FakeCloudService &cloud);
    void routeGroup(qint64 id);
    void routeImage(qint64 pageId);
    FakeReply list() const;
    FakeReply rename(qint64 id, const RecordedRequest &r);
    FakeReply remove(qint64 id);
    FakeReply duplicate(qint64 id);
    void routePage(qint64 pageId);
    FakeReply createGroup(const RecordedRequest &r);
    FakeReply addPage(qint64 groupId, const RecordedRequest &r);
    FakeReply updatePage(qint64 pageId, const RecordedRequest &r);
    FakeReply deletePage(qint64 pageId);
    FakeReply reorder(qint64 groupId, const RecordedRequest &r);
    FakeReply publish(qint64 groupId);
    FakeReply rollback();
    FakeReply test(qint64 groupId, const RecordedRequest &r);
    FakeReply putImage(qint64 pageId, const RecordedRequest &r);
    // The page of that id and its group, or nulls.
    std::pair<Json *, Json *> findPage(qint64 pageId);
    // Answers a write: a scripted failure, a refused token, or the handler's answer.
    FakeReply write(const RecordedRequest &r, const std::function<FakeReply()> &handler);

    FakeCloudService &m_cloud;
    std::map<qint64, Json> m_groups;
    QSet<QString> m_testLinks;
    QHash<qint64, std::pair<QByteArray, QByteArray>> m_images; // page id → (bytes, type)
    std::optional<qint64> m_defaultId;
    qint64 m_lastGroupId = 0;
    qint64 m_lastPageId = 0;
    int m_writes = 0;
    std::optional<std::pair<int, FakeReply>> m_failAt;

public:
    // The ids of the stored groups, lowest first.
    QList<qint64> groupIds() const;
};

} // namespace tovalia::test
