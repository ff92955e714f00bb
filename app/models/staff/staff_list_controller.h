// What the staff list decides, apart from how it looks: the members and their load, the selected
// member whose performance shows, a row's switch saved at once and put back when refused, the
// edit's outcome (a renamed member with a linked resource loads the list again), and the delete
// after its question. The page draws the state after every `changed` and answers StaffListPrompts.
#pragma once

#include "models/staff/staff_models.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// How the controller asks the member and reports to him. The view implements it and outlives the
// controller; an answer that arrives after the controller ended is dropped.
class StaffListPrompts {
public:
    virtual ~StaffListPrompts() = default;
    // The edit form of `member`, which saves him itself: the member as saved, none when closed unsaved.
    virtual QCoro::Task<std::optional<StaffMember>> editMember(StaffMember member) = 0;
    // The question before `member` is deleted: true only when "刪除" was chosen.
    virtual QCoro::Task<bool> confirmDelete(StaffMember member) = 0;
    // A one-line report.
    virtual void tell(const QString &text) = 0;
};

// The report of a switch that was saved: `key` names the switch ("active" or a notification's key).
QString staffSwitchReport(const QString &key, bool on, const QString &label);
// The value of the switch `key` of `member`.
bool staffSwitchValue(const StaffMember &member, const QString &key);

class StaffListController : public QObject {
    Q_OBJECT
public:
    StaffListController(WorkspaceController *ws, StaffListPrompts *prompts, QObject *parent = nullptr);

    // The shop's cloud client (none once the shop has gone).
    WorkerApi *api() const;
    const std::optional<QList<StaffMember>> &members() const { return m_members; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &failure() const { return m_failure; }
    std::optional<qint64> selected() const { return m_selected; }
    const QSet<qint64> &savingIds() const { return m_saving; }
    // The selected member as listed; none without one.
    std::optional<StaffMember> selectedMember() const;

    QCoro::Task<void> load();
    // What a row's switch does: shows `after` at once and saves it; a refusal puts `before` back.
    QCoro::Task<void> toggle(StaffMember before, StaffMember after, QString key);
    QCoro::Task<void> edit(StaffMember member);
    QCoro::Task<void> remove(StaffMember member);
    // Selects the member, or clears the selection when he already is selected.
    void select(qint64 id);
    // Selects `id` (none clears), whether or not he is selected now.
    void setSelected(std::optional<qint64> id);

Q_SIGNALS:
    void changed();

private:
    void replaceMember(const StaffMember &member);

    QPointer<WorkspaceController> m_ws;
    StaffListPrompts *m_prompts;
    std::optional<QList<StaffMember>> m_members;
    bool m_loading = false;
    std::optional<QString> m_failure;
    std::optional<qint64> m_selected;
    QSet<qint64> m_saving;
};

} // namespace tovalia
