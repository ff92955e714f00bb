// The members section of the settings: the workspace's owner and members as the account server
// keeps them, counted by status, with invitations, role and resource changes, resending,
// disabling, enabling and removal for owners and managers, and the four roles explained. The
// only cloud-service call is the list of booking resources that "staff" members are bound to.
#pragma once

#include "models/members/members_api.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <memory>
#include <functional>
#include <optional>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class Callout;
class MemberDialog;
class MemberRolesSection;
class MemberTable;
class PageBody;
class SectionCard;
class StatTile;
class WorkspaceController;

class MembersPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1080;
    static constexpr int kStackedBelow = 560;
    static constexpr qint64 kInviteKey = -1;

    explicit MembersPage(WorkspaceController *ws, QWidget *parent = nullptr);
    ~MembersPage() override;

    // The state.
    const std::optional<MemberList> &list() const { return m_list; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool isLoading() const { return m_loading; }
    const std::optional<QList<MemberResource>> &resources() const { return m_resources; }
    const std::optional<QString> &resourceError() const { return m_resourceError; }
    const QSet<qint64> &busy() const { return m_busy; }
    bool forbidden() const;

    QCoro::Task<void> load();
    // Opens the invite dialog and runs the invitation.
    QCoro::Task<void> invite();
    QCoro::Task<void> runAction(Member member, MemberAction action);

    // What the page shows, for tests (none when not shown).
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *inviteButton() const { return m_invite; }
    QList<StatTile *> statTiles() const { return m_tiles; }
    SectionCard *membersCard() const;
    MemberTable *table() const;
    QWidget *skeleton() const { return m_skeleton.data(); }
    Callout *errorCallout() const;
    MemberRolesSection *rolesSection() const;
    QWidget *forbiddenState() const { return m_forbidden.data(); }
    PageBody *body() const { return m_body; }

Q_SIGNALS:
    // A resource load has ended.
    void resourcesLoaded();

private:
    // False from the start of the page's end. A wait on the page's own end resumes while the
    // widget is being destroyed, when a QPointer to it is not yet cleared: what resumes then
    // reads this instead.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    void startLoad();
    QCoro::Task<void> loadResources();
    // The end of an action that ran with `key` busy: its outcome in a snack bar (or the
    // invite-link dialog), a reload after success, then the key is free again.
    QCoro::Task<void> finish(qint64 key, std::optional<InviteResult> result, std::optional<QString> failure,
                             QString successText);
    QCoro::Task<bool> confirm(QString title, QString text, QString action);
    QCoro::Task<void> showInviteLink(QString url);
    MemberDialog *openDialog(const std::optional<Member> &member);
    void snack(const QString &text);
    void rebuild();

    QPointer<WorkspaceController> m_ws;
    MembersApi m_api;

    std::optional<MemberList> m_list;
    std::optional<QString> m_loadError;
    bool m_loading = false;
    std::optional<QList<MemberResource>> m_resources;
    std::optional<QString> m_resourceError;
    QSet<qint64> m_busy;

    PageBody *m_body = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_invite = nullptr;
    QList<StatTile *> m_tiles;
    QPointer<QWidget> m_tilesRow;
    QPointer<SectionCard> m_card;
    QPointer<MemberTable> m_table;
    QPointer<QWidget> m_skeleton;
    QPointer<Callout> m_error;
    QPointer<MemberRolesSection> m_roles;
    QPointer<QWidget> m_forbidden;
    int m_resourcesRunning = 0;
};

} // namespace tovalia
