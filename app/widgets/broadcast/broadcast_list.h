// The broadcast section of the customers page: the shop's broadcasts by title, newest first, with
// "新增群發", and the editor opened in their place for a new or a listed broadcast. The customers
// page builds it once and keeps it while its other section is shown.
#pragma once

#include "models/broadcast/broadcast_models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tovalia {

class BroadcastApi;
class BroadcastEditorView;
class CustomerApi;
class KitText;
class PageHeader;
class WorkspaceController;

class BroadcastSectionView : public QWidget {
    Q_OBJECT
public:
    // The three are kept by the page, which outlives the section; the section only passes them on.
    BroadcastSectionView(WorkspaceController *ws, BroadcastApi *api, CustomerApi *customers,
                         QWidget *parent = nullptr);

    WorkspaceController *workspace() const { return m_ws.data(); }
    BroadcastApi *api() const { return m_api; }
    CustomerApi *customers() const { return m_customers; }

    const std::optional<QList<Broadcast>> &items() const { return m_items; }
    bool loading() const { return m_loading; }
    QPushButton *newButton() const { return m_new; }
    // The row of a listed broadcast (none when it is not listed).
    QPushButton *rowOf(qint64 id) const;
    BroadcastEditorView *editor() const;

    QCoro::Task<void> load();
    // Opens the editor for `broadcast`, or for a new one.
    void openEditor(std::optional<Broadcast> broadcast);

private:
    QCoro::Task<void> loadQuota();
    void closeEditor(bool changed);
    void refreshList();

    QPointer<WorkspaceController> m_ws;
    BroadcastApi *m_api;
    CustomerApi *m_customers;
    std::optional<QList<Broadcast>> m_items;
    std::optional<MessageQuota> m_quota;
    bool m_loading = false;
    std::optional<QString> m_error;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_listPage = nullptr;
    PageHeader *m_header = nullptr;
    QPushButton *m_new = nullptr;
    QVBoxLayout *m_rows = nullptr;
    KitText *m_state = nullptr;
    QList<QPushButton *> m_rowButtons;
    QPointer<BroadcastEditorView> m_editor;
};

} // namespace tovalia
