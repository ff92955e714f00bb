// The notification card of the store settings editor: who receives LINE messages from the cloud
// service when a customer asks for a person, books, cancels or reschedules, and when the AI has a
// problem. Before cloud service 0.10.0 (or with a document without "notify") the recipients are
// typed LINE user ids; from 0.10.0 on they are the staff members, shown as who receives what,
// with the typed ids kept in an advanced section for as long as any exist.
#pragma once

#include "widgets/catalogue/booking_line_ids_field.h"
#include "widgets/common/toggle_switch.h"
#include "widgets/shell/field_block.h"
#include "widgets/shell/settings_block.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace tovalia {

class FieldBlock;
class LineUserIdsField;
class SettingsBlock;
class StatusPill;
class StoreSettingsController;
class ToggleSwitch;
enum class Icon;
struct StaffMember;

class StoreNotifyCard : public QWidget {
    Q_OBJECT
public:
    // `first`: its block is the page's first.
    StoreNotifyCard(StoreSettingsController *ctl, bool first, QWidget *parent = nullptr);

    void setFirst(bool first);
    // Shows the edit's and the staff list's state as they stand (the id fields take the edit's
    // values when they are built).
    void sync();
    // The id fields take the edit's values (after a load, a save or a discard).
    void takeValues();

    // For tests.
    SettingsBlock *block() const { return m_block.data(); }
    bool showsStaffForm() const { return m_staffForm; }
    // The id fields shown now: the form's two, or the advanced section's while it is expanded.
    LineUserIdsField *handoffIds() const { return m_handoffIds.data(); }
    LineUserIdsField *bookingIds() const { return m_bookingIds.data(); }
    // The advanced section (none while it is not shown) and whether it is expanded.
    QWidget *legacySection() const { return m_legacy.data(); }
    bool legacyExpanded() const { return m_legacyExpanded.value_or(false); }
    void setLegacyExpanded(bool expanded);
    // The staff form's two groups, their pills, and the names each group lists.
    FieldBlock *handoffGroup() const { return m_handoffGroup.data(); }
    FieldBlock *bookingGroup() const { return m_bookingGroup.data(); }
    QStringList listed(const QString &group) const;
    ToggleSwitch *resourceSwitch() const { return m_resourceSwitch.data(); }
    ToggleSwitch *aiAlertSwitch() const { return m_aiAlertSwitch.data(); }

private:
    void rebuild();
    QWidget *idForm(bool ok);
    QWidget *staffForm();
    QWidget *recipients(const QString &group, const QList<StaffMember> *members, const QString &empty,
                        bool resource);
    QWidget *legacySectionView();
    LineUserIdsField *idsField(const QString &label, const QString &help, Icon icon, bool handoff, bool enabled);
    void addSwitches(QVBoxLayout *column, bool staff, bool enabled);

    StoreSettingsController *m_ctl;
    bool m_first;
    std::optional<QString> m_built;
    bool m_staffForm = false;
    // The advanced section: none until it was first shown, then what the member made of it.
    std::optional<bool> m_legacyExpanded;
    QVBoxLayout *m_column;
    QPointer<SettingsBlock> m_block;
    QPointer<LineUserIdsField> m_handoffIds;
    QPointer<LineUserIdsField> m_bookingIds;
    QPointer<QWidget> m_legacy;
    QPointer<FieldBlock> m_handoffGroup;
    QPointer<FieldBlock> m_bookingGroup;
    QPointer<ToggleSwitch> m_resourceSwitch;
    QPointer<ToggleSwitch> m_aiAlertSwitch;
    QList<QPair<QString, QString>> m_listed; // group, label
};

} // namespace tovalia
