// The staff list: the shop's staff members with their switches, edit and delete, and the
// performance panel of the selected member below the list. Members are made staff from the
// inbox; the page points there.
#pragma once

#include "models/staff/staff_api.h"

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

class StaffPage : public QWidget {
    Q_OBJECT
public:
    explicit StaffPage(WorkspaceController *ws, QWidget *parent = nullptr);
    ~StaffPage() override;

    WorkspaceController *workspace() const;

    const std::optional<QList<StaffMember>> &members() const { return m_members; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &failure() const { return m_failure; }
    std::optional<qint64> selected() const { return m_selected; }
    const QSet<qint64> &savingIds() const { return m_saving; }
    StaffSection *section() const { return m_section; }
    StaffPerformancePanel *panel() const { return m_panel; }
    PageHeader *header() const { return m_header; }
    // What the body shows now: "forbidden", "upgrade", "error", "loading", "empty" or "list".
    QString bodyKind() const { return m_bodyKind; }

    QCoro::Task<void> load();
    // What a row's switch does: applies the copy at once and saves it.
    QCoro::Task<void> toggle(StaffMember before, StaffMember after, QString key);
    QCoro::Task<void> edit(StaffMember member);
    QCoro::Task<void> remove(StaffMember member);
    void copy(const StaffMember &member);
    // Selects the member, or clears the selection when he already is selected.
    void select(qint64 id);

private:
    WorkerApi *api() const;
    void rebuild();
    void refreshList();
    void snack(const QString &text);
    void replaceMember(const StaffMember &member);

    QPointer<WorkspaceController> m_ws;
    std::optional<QList<StaffMember>> m_members;
    bool m_loading = false;
    std::optional<QString> m_failure;
    std::optional<qint64> m_selected;
    QSet<qint64> m_saving;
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
