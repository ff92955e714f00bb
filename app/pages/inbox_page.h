// The inbox page: the live-chat conversations and the canned replies. Until the inbox arrives it
// shows its title; its open request and its phone-thread flag already work.
#pragma once

#include "pages/open_request.h"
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

    // The process-wide request to open a conversation.
    static OpenRequest &openRequest();
    // Sets the request to none and then to the id; does not navigate.
    static void openConversation(qint64 conversationId);
    // True while a phone-sized inbox shows a conversation (the phone shell hides its tabs).
    static SharedFlag &phoneThreadOpen();

private:
    QPointer<WorkspaceController> m_ws;
    InboxSection m_section;
};

} // namespace tovalia
