// The page view the inner shell shows for a navigation entry. One view is kept per page: moving
// between two entries of one page hands the live view the new section and keeps its state;
// moving to another page ends the old view and builds the new one.
#pragma once

#include "models/nav_models.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

namespace tovalia {

class AuthController;
class NotificationWatcher;
class WorkspaceController;

struct ShellPageInputs {
    AuthController *auth = nullptr;
    WorkspaceController *ws = nullptr;
    NotificationWatcher *notifier = nullptr;
    std::function<void(const QString &entryId)> go;
};

// The view of the entry's page, given the entry's section (or the page's default).
QWidget *buildShellPage(const NavEntry &entry, const ShellPageInputs &inputs, QWidget *parent);
// Hands a live view of the entry's page the entry's section.
void applyShellSection(QWidget *view, const NavEntry &entry);

class ShellPageTable {
public:
    explicit ShellPageTable(ShellPageInputs inputs) : m_inputs(std::move(inputs)) {}

    // Shows the entry: keeps the view when the page is the same, else builds a new one in
    // `parent` and deletes the old. True when a new view was built.
    bool show(const NavEntry &entry, QWidget *parent);
    QWidget *view() const { return m_view.data(); }
    std::optional<NavPage> page() const { return m_page; }

private:
    ShellPageInputs m_inputs;
    QPointer<QWidget> m_view;
    std::optional<NavPage> m_page;
};

} // namespace tovalia
