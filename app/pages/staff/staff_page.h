// The staff list: the shop's staff members with their switches, edit and delete, and the
// performance panel of the selected member below the list. Members are made staff from the
// inbox; the page points there. What loads and saves is StaffListController's; the page draws it.
#pragma once

#include "models/staff/staff_list_controller.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

class QVBoxLayout;

namespace tovalia {

class PageBody;
class PageHeader;
class StaffPerformancePanel;
class StaffSection;
class WorkspaceController;

class StaffPage : public QWidget, private StaffListPrompts {
    Q_OBJECT
public:
    explicit StaffPage(WorkspaceController *ws, QWidget *parent = nullptr);
    ~StaffPage() override;

    WorkspaceController *workspace() const;

    StaffListController *controller() const { return m_controller; }
    const std::optional<QList<StaffMember>> &members() const { return m_controller->members(); }
    bool loading() const { return m_controller->loading(); }
    const std::optional<QString> &failure() const { return m_controller->failure(); }
    std::optional<qint64> selected() const { return m_controller->selected(); }
    const QSet<qint64> &savingIds() const { return m_controller->savingIds(); }
    StaffSection *section() const { return m_section; }
    StaffPerformancePanel *panel() const { return m_panel; }
    PageHeader *header() const { return m_header; }
    // What the body shows now: "forbidden", "upgrade", "error", "loading", "empty" or "list".
    QString bodyKind() const { return m_bodyKind; }

    QCoro::Task<void> load() { return m_controller->load(); }
    // What a row's switch does: applies the copy at once and saves it.
    QCoro::Task<void> toggle(StaffMember before, StaffMember after, QString key)
    {
        return m_controller->toggle(std::move(before), std::move(after), std::move(key));
    }
    QCoro::Task<void> edit(StaffMember member) { return m_controller->edit(std::move(member)); }
    QCoro::Task<void> remove(StaffMember member) { return m_controller->remove(std::move(member)); }
    void copy(const StaffMember &member);
    // Selects the member, or clears the selection when he already is selected.
    void select(qint64 id) { m_controller->select(id); }

private:
    // The questions of the controller.
    QCoro::Task<std::optional<StaffMember>> editMember(StaffMember member) override;
    QCoro::Task<bool> confirmDelete(StaffMember member) override;
    void tell(const QString &text) override;
    void rebuild();
    void refreshList();

    QPointer<WorkspaceController> m_ws;
    StaffListController *m_controller;
    QString m_bodyKind;
    PageHeader *m_header = nullptr;
    PageBody *m_body = nullptr;
    QVBoxLayout *m_content = nullptr;
    QWidget *m_refresh = nullptr;
    StaffSection *m_section = nullptr;
    StaffPerformancePanel *m_panel = nullptr;
    QString m_shownBody;
};

} // namespace tovalia
