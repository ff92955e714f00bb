// The members of a workspace: the people who sign in to the console with their own accounts and
// work in the owner's shop under a role. The account server keeps them; `MembersApi` reaches them
// through the workspace controller's account-server requests, for the controller's workspace.
#pragma once

#include "core/json.h"
#include "models/status_tone.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

class WorkspaceController;

// One member as the account server lists it. The console never changes one: it reloads the list.
struct Member {
    qint64 id = 0;
    QString email;
    QString name;     // given at invitation or edit
    QString userName; // the name of the member's own account
    QString role = QStringLiteral("owner");
    QString status = QStringLiteral("active");
    QList<qint64> resourceIds;
    bool inviteExpired = false;
    bool joined = false;
    bool canManage = true;
    std::optional<QDateTime> inviteExpiresAt;
    std::optional<QDateTime> lastLoginAt;

    // The trimmed name, else the trimmed account name, else the e-mail as stored.
    QString displayName() const;
    bool invited() const { return status == QLatin1String("invited"); }
    bool disabled() const { return status == QLatin1String("disabled"); }

    // Throws RecordFormatError when a text member holds another type.
    static Member fromJson(const Json &obj);
};

struct MemberList {
    QString ownerName;
    QString ownerEmail;
    QList<Member> members;
    QStringList assignableRoles;

    // Throws RecordFormatError for a reply of an unexpected shape.
    static MemberList fromJson(const Json &reply);
};

struct InviteResult {
    bool mailSent = true;
    std::optional<QString> inviteUrl;

    static InviteResult fromJson(const Json &reply);
};

// The optional values of an update; each one given becomes a body key.
struct MemberUpdate {
    std::optional<QString> name;
    std::optional<QString> role;
    std::optional<QList<qint64>> resourceIds;
    std::optional<QString> status;
};

// What the invite and edit form hands back.
struct MemberForm {
    QString email; // trimmed, lower case
    QString name;  // trimmed
    QString role;
    QList<qint64> resourceIds; // ascending
};

class MembersApi {
public:
    explicit MembersApi(WorkspaceController *ws);

    QCoro::Task<MemberList> list();
    // "resource_ids" is sent only for the role "staff" (an empty list for any other role).
    QCoro::Task<InviteResult> invite(QString email, QString name, QString role, QList<qint64> resourceIds);
    QCoro::Task<InviteResult> resend(qint64 id);
    QCoro::Task<void> update(qint64 id, MemberUpdate values);
    QCoro::Task<void> setDisabled(qint64 id, bool disabled);
    QCoro::Task<void> remove(qint64 id);

    // The request bodies (without "workspace_id", which the controller adds).
    static Json inviteBody(const QString &email, const QString &name, const QString &role,
                           const QList<qint64> &resourceIds);
    static Json updateBody(qint64 id, const MemberUpdate &values);

private:
    QCoro::Task<Json> send(QString action, std::optional<Json> body);

    QPointer<WorkspaceController> m_ws;
};

// A booking resource as the members page names it.
struct MemberResource {
    qint64 id = 0;
    QString name;
    bool active = true;
    friend bool operator==(const MemberResource &, const MemberResource &) = default;
};
// The "items" of GET "/v1/resources": entries that are no objects are skipped; an "id" that is no
// number fails the whole list (RecordFormatError).
QList<MemberResource> readMemberResources(const Json &reply);

// What a "staff" member's resource line says: "尚未綁定人員／資源" without resources, else the
// names in the member's order joined with "、" ("#" and the id for one not loaded). None for other
// roles.
std::optional<QString> memberResourceText(const Member &member, const std::optional<QList<MemberResource>> &resources);
// The sub-line of a member's row: the e-mail when it differs from the display name, the
// invitation's state, the last sign-in; joined with " · ". Empty when there is nothing to say.
QString memberSubLine(const Member &member);

struct MemberStatusLook {
    QString label;
    StatusTone tone;
    bool owner = false; // the owner's star pill, without a dot
};
MemberStatusLook memberStatusLook(const Member &member);

// The row menu's entries, in order.
enum class MemberAction { edit, resend, disable, enable, remove };
QList<MemberAction> memberActions(const Member &member);
QString memberActionLabel(const Member &member, MemberAction action);

struct MemberCounts {
    int active = 0;
    int invited = 0;
    int disabled = 0;
};
MemberCounts countMembers(const QList<Member> &members);

// The e-mail check of an invitation: "請輸入電子郵件" for a blank one, "電子郵件格式不正確" for one that
// is not one-or-more of neither "@" nor blank, "@", the same, ".", the same; none when it is good.
std::optional<QString> memberEmailError(const QString &text);

// The roles the dialog offers while no list has been loaded.
QStringList fallbackAssignableRoles();

} // namespace tovalia
