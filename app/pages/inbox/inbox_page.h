// The inbox page: the live-chat conversations and the canned replies, inside the cloud guard.
// The page owns, for its life, the cloud client and the AI on/off controller that both sections
// share; each section is built on its first visit and kept, hidden, while the other is shown.
// Its process-wide open request and phone-thread flag live in core/open_request.h.
#pragma once

#include "core/open_request.h"
#include "pages/placeholder_page.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class QStackedLayout;

namespace tovalia {

class AiEnabledController;
class CannedRepliesController;
class CloudGuard;
class InboxView;
class WorkerApi;
class WorkspaceController;

enum class InboxSection { conversations, canned };
const QStringList &inboxSectionNames();
inline QString inboxSectionName(InboxSection s) { return sectionNameIn(inboxSectionNames(), s); }
inline std::optional<InboxSection> inboxSectionFromName(const QString &name)
{
    return sectionFromNameIn<InboxSection>(inboxSectionNames(), name);
}

class InboxPage : public QWidget {
    Q_OBJECT
public:
    InboxPage(WorkspaceController *ws, InboxSection section, QWidget *parent = nullptr);
    ~InboxPage() override;

    // The process-wide hand-over points.
    static OpenRequest &openRequest() { return OpenRequests::conversation(); }
    // Clears the request and sets it to `conversationId`; the caller then goes to "inbox.all".
    static void openConversation(qint64 conversationId) { OpenRequests::openConversation(conversationId); }
    static SharedFlag &phoneThreadOpen() { return OpenRequests::phoneThreadOpen(); }

    WorkspaceController *workspace() const;
    InboxSection section() const { return m_section; }
    // The page follows a new section in place; visited sections keep their state.
    void setSection(InboxSection section);

    CloudGuard *guard() const { return m_guard; }
    // The shop's client, which its scope holds; none without a scope (then no section is built).
    WorkerApi *api() const { return m_api; }
    AiEnabledController *ai() const { return m_ai; }
    // The sections built so far (none before a first visit).
    InboxView *conversations() const { return m_conversations; }
    QWidget *canned() const { return m_canned; }
    // The shop's canned-reply store, shared by the manager and the composer; none without a scope.
    CannedRepliesController *cannedStore();
    // The lock notice while the member may not use the inbox.
    QWidget *forbidden() const { return m_forbidden; }

public Q_SLOTS:
    // Whether the page's tab or place is the one shown.
    void setShown(bool shown);

private:
    void rebuild();
    void showSection();
    // The canned-replies manager in its page form takes this place.
    QWidget *makeCannedSection(QWidget *parent);

    QPointer<WorkspaceController> m_ws;
    InboxSection m_section;
    WorkerApi *m_api;
    AiEnabledController *m_ai;
    CloudGuard *m_guard = nullptr;
    QWidget *m_content = nullptr;
    QStackedLayout *m_contentStack = nullptr;
    QWidget *m_sections = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_forbidden = nullptr;
    InboxView *m_conversations = nullptr;
    QWidget *m_canned = nullptr;
    CannedRepliesController *m_cannedStore = nullptr;
    QSet<InboxSection> m_visited;
    bool m_aiLoadStarted = false;
    bool m_shown = true;
};

} // namespace tovalia
