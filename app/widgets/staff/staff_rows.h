// The staff list's section: a card of rows, one per member, wide (a heading row and one line a
// member) from 880 and narrow below (the LINE id, resource and switches on an indented line).
// Rows are updated in place, so a switch being saved is never recreated under the pointer.
#pragma once

#include "models/staff/staff_models.h"

#include <QHash>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QNetworkAccessManager;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class ContactAvatar;
class KitText;
class SpinnerWidget;
class StatusPill;
class ToggleSwitch;

// What a row asks the page to do.
struct StaffRowActions {
    // A switch was flipped: the member as shown, the changed copy and the key ("notify_booking",
    // "notify_all_bookings", "notify_handoff" or "active").
    std::function<void(const StaffMember &before, const StaffMember &after, const QString &key)> toggle;
    std::function<void(const StaffMember &)> edit;
    std::function<void(const StaffMember &)> remove;
    std::function<void(const StaffMember &)> copy;
    std::function<void(qint64 id)> select; // selects, or clears when already selected
};

class StaffRow : public QWidget {
    Q_OBJECT
public:
    StaffRow(const StaffMember &member, bool wide, bool editable, const StaffRowActions &actions,
             QNetworkAccessManager *network, QWidget *parent = nullptr);

    void update(const StaffMember &member, bool saving, bool selected);
    const StaffMember &member() const { return m_member; }
    bool isSelected() const { return m_selected; }
    bool isSaving() const { return m_saving; }
    ToggleSwitch *switchFor(const QString &key) const;
    QToolButton *moreButton() const { return m_more; }
    QToolButton *copyButton() const { return m_copy; }
    QString lineText() const;
    bool showsInactivePill() const;
    qreal dimming() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void openMenu();

    StaffMember m_member;
    bool m_wide;
    bool m_editable;
    bool m_saving = false;
    bool m_selected = false;
    StaffRowActions m_actions;
    ContactAvatar *m_avatar = nullptr;
    QWidget *m_nameColumn = nullptr;
    QGraphicsOpacityEffect *m_avatarDim = nullptr;
    QGraphicsOpacityEffect *m_nameDim = nullptr;
    KitText *m_label = nullptr;
    StatusPill *m_inactive = nullptr;
    KitText *m_line = nullptr;
    QLabel *m_id = nullptr;
    QToolButton *m_copy = nullptr;
    QWidget *m_resource = nullptr;
    QHash<QString, ToggleSwitch *> m_switches;
    SpinnerWidget *m_spinner = nullptr;
    QToolButton *m_more = nullptr;
};

class StaffSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 880;

    StaffSection(bool editable, StaffRowActions actions, QNetworkAccessManager *network, QWidget *parent = nullptr);

    // Shows the members; rows of the same ids in the same order are updated in place.
    void setMembers(const QList<StaffMember> &members, const QSet<qint64> &saving, std::optional<qint64> selected);
    bool isWide() const { return m_wide; }
    QString subtitle() const;
    QWidget *headingRow() const { return m_heading; }
    StaffRow *rowFor(qint64 id) const;
    QList<StaffRow *> rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildRows();

    bool m_editable;
    StaffRowActions m_actions;
    QNetworkAccessManager *m_network;
    bool m_wide = false;
    bool m_laidOut = false;
    QList<StaffMember> m_members;
    QSet<qint64> m_saving;
    std::optional<qint64> m_selected;
    KitText *m_subtitle = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_heading = nullptr;
    QList<StaffRow *> m_rows;
};

} // namespace tovalia
