// The LINE Official Account connection of a workspace. Until the connection page itself arrives,
// it stands in with its frame: as a page of its own (not embedded) it has the title bar
// "連接 LINE 官方帳號" with a way back, and a body that says where the connection is made.
#pragma once

#include <QPointer>
#include <QWidget>

namespace tovalia {

class WorkspaceController;

class LineConnectPage : public QWidget {
    Q_OBJECT
public:
    LineConnectPage(WorkspaceController *ws, bool embedded, QWidget *parent = nullptr);

    WorkspaceController *workspace() const { return m_ws.data(); }
    bool embedded() const { return m_embedded; }
    QString title() const;

Q_SIGNALS:
    // The user leaves the page (its own title bar's back).
    void finished();

private:
    QPointer<WorkspaceController> m_ws;
    bool m_embedded;
};

} // namespace tovalia
