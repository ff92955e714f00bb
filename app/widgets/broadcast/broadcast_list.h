// The broadcast section of the customers page: the shop's broadcasts and the editor opened in their
// place. For now an empty section under its title; the customers page builds it once and keeps it
// while its other section is shown.
#pragma once

#include <QPointer>
#include <QWidget>

namespace tovalia {

class BroadcastApi;
class CustomerApi;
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

private:
    QPointer<WorkspaceController> m_ws;
    BroadcastApi *m_api;
    CustomerApi *m_customers;
};

} // namespace tovalia
