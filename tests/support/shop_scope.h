// The scope of one signed-in shop, made as the console makes it when the shop's workspace is
// entered: the pages under test borrow its client and stores. Ended and gone at once on close(),
// so that no test waits for the scope's write deadline. Header-only.
#pragma once

#include "models/workspace_scope.h"

#include <QPointer>

class QNetworkAccessManager;

namespace tovalia::test {

class ShopScope {
public:
    ShopScope() = default;
    ShopScope(const ShopScope &) = delete;
    ShopScope &operator=(const ShopScope &) = delete;
    ~ShopScope() { close(); }

    // The scope of `ws`'s shop, the current one from now (a scope still open is closed first).
    WorkspaceScope *open(WorkspaceController *ws, QNetworkAccessManager *nam)
    {
        close();
        m_scope = new WorkspaceScope(ws, nam);
        return m_scope;
    }

    // Leaves the shop: `ending` goes out (its overlays and pages close), then the scope, its
    // stores and its client are deleted, aborting what still runs.
    void close()
    {
        if (!m_scope)
            return;
        m_scope->end();
        delete m_scope.data();
    }

    WorkspaceScope *get() const { return m_scope.data(); }
    WorkspaceScope *operator->() const { return m_scope.data(); }

private:
    QPointer<WorkspaceScope> m_scope;
};

} // namespace tovalia::test
