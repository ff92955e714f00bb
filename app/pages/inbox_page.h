// The inbox page: the live-chat conversations and the canned replies. Until the inbox arrives it
// shows its title; its open request and its phone-thread flag are in core/open_request.h.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>

namespace tovalia {

class WorkspaceController;

enum class InboxSection { conversations, canned };
const QStringList &inboxSectionNames();
inline QString inboxSectionName(InboxSection s) { return sectionNameIn(inboxSectionNames(), s); }
inline std::optional<InboxSection> inboxSectionFromName(const QString &name)
{
    return sectionFromNameIn<InboxSection>(inboxSectionNames(), name);
}

class InboxPage : public PlaceholderPage {
    Q_OBJECT
public:
    InboxPage(WorkspaceController *ws, InboxSection section, QWidget *parent = nullptr);

    WorkspaceController *workspace() const;
    InboxSection section() const { return m_section; }
    // The page follows a new section in place.
    void setSection(InboxSection section);

private:
    QPointer<WorkspaceController> m_ws;
    InboxSection m_section;
};

} // namespace tovalia
