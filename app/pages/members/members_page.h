// The members section of the settings: the workspace's owner and members as the account server
// keeps them, counted by status, with invitations, role and resource changes, resending,
// disabling, enabling and removal for owners and managers, and the four roles explained. What
// loads and runs is MembersController's; the page draws it and answers its questions.
#pragma once

#include "models/members/members_controller.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>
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

class MembersPage : public QWidget, private MembersPrompts {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1080;
    static constexpr int kStackedBelow = 560;
    static constexpr qint64 kInviteKey = MembersController::kInviteKey;

    explicit MembersPage(WorkspaceController *ws, QWidget *parent = nullptr);
    ~MembersPage() override;

    MembersController *controller() const { return m_controller; }
    // The state.
    const std::optional<MemberList> &list() const { return m_controller->list(); }
    const std::optional<QString> &loadError() const { return m_controller->loadError(); }
    bool isLoading() const { return m_controller->isLoading(); }
    const std::optional<QList<MemberResource>> &resources() const { return m_controller->resources(); }
    const std::optional<QString> &resourceError() const { return m_controller->resourceError(); }
    const QSet<qint64> &busy() const { return m_controller->busy(); }
    bool forbidden() const { return m_controller->forbidden(); }

    QCoro::Task<void> load() { return m_controller->load(); }
    // Opens the invite dialog and runs the invitation.
    QCoro::Task<void> invite() { return m_controller->invite(); }
    QCoro::Task<void> runAction(Member member, MemberAction action)
    {
        return m_controller->runAction(std::move(member), action);
    }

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

private:
    void startLoad();
    // The questions of the controller.
    QCoro::Task<std::optional<MemberForm>> askMemberForm(std::optional<Member> member) override;
    QCoro::Task<bool> confirm(QString title, QString text, QString action) override;
    QCoro::Task<void> showInviteLink(QString url) override;
    void tell(const QString &text) override;
    MemberDialog *openDialog(const std::optional<Member> &member);
    void rebuild();

    MembersController *m_controller;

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
};

} // namespace tovalia
