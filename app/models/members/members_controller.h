// What the members section decides, apart from how it looks: the member list and its load, the
// booking resources that "staff" members are bound to, and the five member actions with the
// invitation — which key is busy while one runs, what each sends, the text its end reports, the
// invitation link when no mail went out, and the reload after a change. The page draws the state
// after every `changed` and answers the questions of MembersPrompts.
#pragma once

#include "models/members/members_api.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

class WorkspaceController;

// How the controller asks the member and reports to him. The view implements it and outlives the
// controller; an answer that arrives after the controller ended is dropped.
class MembersPrompts {
public:
    virtual ~MembersPrompts() = default;
    // The invite form (no member) or the edit form of `member`; none when it was closed unsent.
    virtual QCoro::Task<std::optional<MemberForm>> askMemberForm(std::optional<Member> member) = 0;
    // A destructive question: `title`, `text` and the action's button `action`. True to go on.
    virtual QCoro::Task<bool> confirm(QString title, QString text, QString action) = 0;
    // The invitation's link to pass on by hand (its mail did not go out); ends when it is closed.
    virtual QCoro::Task<void> showInviteLink(QString url) = 0;
    // A one-line report.
    virtual void tell(const QString &text) = 0;
};

class MembersController : public QObject {
    Q_OBJECT
public:
    // The busy key of the invitation (a member's own is his id).
    static constexpr qint64 kInviteKey = -1;

    MembersController(WorkspaceController *ws, MembersPrompts *prompts, QObject *parent = nullptr);
    ~MembersController() override;

    // The member may not manage members: nothing loads and nothing runs.
    bool forbidden() const;
    const std::optional<MemberList> &list() const { return m_list; }
    const std::optional<QString> &loadError() const { return m_loadError; }
    bool isLoading() const { return m_loading; }
    const std::optional<QList<MemberResource>> &resources() const { return m_resources; }
    const std::optional<QString> &resourceError() const { return m_resourceError; }
    const QSet<qint64> &busy() const { return m_busy; }
    bool inviteBusy() const { return m_busy.contains(kInviteKey); }
    // The roles the form offers: the list's, else the two of a list not loaded yet.
    QStringList assignableRoles() const;

    // Loads the list, and the resources alongside; ends when both have.
    QCoro::Task<void> load();
    // Asks for the invite form and sends the invitation.
    QCoro::Task<void> invite();
    // Asks what `action` needs (the edit form, or whether to disable or remove), then runs it.
    QCoro::Task<void> runAction(Member member, MemberAction action);

Q_SIGNALS:
    void changed();
    // A resource load has ended.
    void resourcesLoaded();

private:
    QCoro::Task<void> loadResources();
    // The end of an action that ran with `key` busy: its outcome reported (or the invitation
    // link shown), a reload after success, then the key is free again.
    QCoro::Task<void> finish(qint64 key, std::optional<InviteResult> result, std::optional<QString> failure,
                             QString successText);
    QCoro::Task<void> send(qint64 id, MemberAction action, std::optional<MemberForm> form,
                           std::optional<InviteResult> *result);

    QPointer<WorkspaceController> m_ws;
    MembersPrompts *m_prompts;
    MembersApi m_api;
    std::optional<MemberList> m_list;
    std::optional<QString> m_loadError;
    bool m_loading = false;
    std::optional<QList<MemberResource>> m_resources;
    std::optional<QString> m_resourceError;
    QSet<qint64> m_busy;
    int m_resourcesRunning = 0;
};

} // namespace tovalia
