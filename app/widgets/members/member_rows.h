// The member table of the members page (the owner's row, a row per member, the column head from
// 720 px of width) and the roles section that explains the four roles.
#pragma once

#include "models/members/members_api.h"
#include "widgets/common/kit_pressable.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include <QMenu>
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class CardGrid;
class KitText;
class StatusPill;

// The column head of the wide table: "成員", "角色" (108), "狀態" (120) and a 48 px blank.
class MemberTableHead : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRoleWidth = 108;
    static constexpr int kStatusWidth = 120;
    static constexpr int kSlotWidth = 48;
    explicit MemberTableHead(QWidget *parent = nullptr);
};

class MemberRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 68;
    static constexpr qreal kDisabledOpacity = 0.55;

    MemberRow(const Member &member, std::optional<QString> resourceText, bool busy, bool mayManage, bool wide,
              QWidget *parent = nullptr);

    const Member &member() const { return m_member; }
    bool isWide() const { return m_wide; }
    bool isBusy() const { return m_busy; }
    QString avatarLetter() const { return m_letter; }
    QString subLine() const;
    QString resourceLine() const;
    StatusPill *rolePill() const { return m_rolePill; }
    StatusPill *statusPill() const { return m_statusPill; }
    QToolButton *moreButton() const { return m_more; }
    QWidget *spinner() const { return m_spinner; }
    // The menu the "更多" button opens (built when it opens).
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void actionChosen(const Member &member, MemberAction action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openMenu();

    Member m_member;
    bool m_busy;
    bool m_wide;
    QString m_letter;
    KitText *m_sub = nullptr;
    KitText *m_resources = nullptr;
    StatusPill *m_rolePill = nullptr;
    StatusPill *m_statusPill = nullptr;
    QToolButton *m_more = nullptr;
    QWidget *m_spinner = nullptr;
    QPointer<QMenu> m_menu;
};

// The rows of the list: wide from 720 px of its own width, narrow below; rebuilt when that changes.
class MemberTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 720;

    explicit MemberTable(QWidget *parent = nullptr);

    void setData(const MemberList &list, const std::optional<QList<MemberResource>> &resources,
                 const QSet<qint64> &busy, bool inviteBusy);
    bool isWide() const { return m_wide; }
    MemberTableHead *head() const { return m_head; }
    QList<MemberRow *> rows() const { return m_rows; }
    MemberRow *ownerRow() const { return m_ownerRow; }
    MemberRow *rowOf(qint64 id) const;
    QWidget *emptyState() const { return m_empty; }
    QPushButton *emptyInviteButton() const { return m_emptyInvite; }

Q_SIGNALS:
    void actionChosen(const Member &member, MemberAction action);
    void inviteRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    MemberList m_list;
    std::optional<QList<MemberResource>> m_resources;
    QSet<qint64> m_busy;
    bool m_inviteBusy = false;
    bool m_wide = false;
    QVBoxLayout *m_column;
    MemberTableHead *m_head = nullptr;
    QList<MemberRow *> m_rows;
    MemberRow *m_ownerRow = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_emptyInvite = nullptr;
};

// "角色與權限": one card per role, two to a row from 640 px.
class MemberRolesSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoFrom = 640;
    explicit MemberRolesSection(QWidget *parent = nullptr);
    QList<QWidget *> cards() const;

private:
    CardGrid *m_grid = nullptr;
};

} // namespace tovalia
