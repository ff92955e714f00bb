// The inbox page: the live-chat conversations and the canned replies. Until the conversations
// arrive that section shows its title; the canned replies show their manager with the page's own
// store. Its open request and its phone-thread flag are in core/open_request.h.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>

namespace tovalia {

class CannedRepliesController;
class CannedRepliesManager;
class WorkerApi;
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

    // The page's canned-reply store, made on first use.
    CannedRepliesController *canned();
    CannedRepliesManager *cannedManager() const { return m_manager; }

private:
    void showSection();

    QPointer<WorkspaceController> m_ws;
    InboxSection m_section;
    WorkerApi *m_api = nullptr;
    CannedRepliesController *m_canned = nullptr;
    CannedRepliesManager *m_manager = nullptr;
};

} // namespace tovalia
