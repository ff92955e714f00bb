// The one view of the account's workspaces (LINE Official Accounts) that every switcher uses: the
// order in which they are listed, the second line under each name, whether adding one is offered
// and the slot number a new one gets. A plain value, rebuilt on every use; no widgets here.
#pragma once

#include "core/account_models.h"

#include <QList>
#include <QString>
#include <optional>

namespace tovalia {

class AuthController;

// The add action that a switcher offers.
enum class AddOaState { Available, Hidden };

// The label of a member role: "manager" 店長, "frontdesk" 櫃台, "staff" 服務人員, any other
// role (the owner's included) 店主.
QString roleLabel(const QString &role);
// "有 3 則新訊息與待確認預約": the line that tells of a workspace's badge.
QString oaNewsLine(int badge);

class OaSwitcherModel {
public:
    OaSwitcherModel() = default;

    // From the account's list, the current workspace and the LINE-account counts of `auth`;
    // `currentName` is the current workspace's display name, `isOwner` whether the member owns it.
    static OaSwitcherModel of(const AuthController &auth, const std::optional<QString> &currentName, bool isOwner);
    // The same from plain values.
    static OaSwitcherModel build(const QList<WorkspaceRef> &list, const std::optional<QString> &currentId,
                                 const LineAccounts &lineAccounts, const std::optional<QString> &currentName,
                                 bool isOwner);

    // The owned workspaces by slot (none counting as 99; equal slots keep the list order).
    const QList<WorkspaceRef> &owned() const { return m_owned; }
    // The other workspaces in the list's order.
    const QList<WorkspaceRef> &members() const { return m_members; }
    const std::optional<QString> &currentId() const { return m_currentId; }
    const LineAccounts &lineAccounts() const { return m_lineAccounts; }
    bool isOwner() const { return m_isOwner; }
    const std::optional<QString> &currentName() const { return m_currentName; }

    // Owned, then member workspaces: the order of every list of workspaces.
    QList<WorkspaceRef> entries() const;
    bool hasList() const { return !m_owned.isEmpty() || !m_members.isEmpty(); }
    AddOaState addState() const { return AddOaState::Available; }
    // The slot a newly created Official Account gets: with none owned, the accounts in use + 1;
    // otherwise the smallest positive number no owned workspace holds (no slot holds 1).
    int nextSlot() const;

    // The line under a workspace's name: "第 n 個官方帳號" or "你的店家" for the owner, else the
    // role label and the owner's name, or "受邀加入" without one.
    static QString subtitleOf(const WorkspaceRef &ref);

private:
    QList<WorkspaceRef> m_owned;
    QList<WorkspaceRef> m_members;
    std::optional<QString> m_currentId;
    LineAccounts m_lineAccounts;
    bool m_isOwner = false;
    std::optional<QString> m_currentName;
};

} // namespace tovalia
