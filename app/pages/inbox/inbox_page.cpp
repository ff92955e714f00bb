/*
 * Shows one of two inbox sections, or a notice when the member lacks the inbox permission, inside
 * a CloudGuard. rebuild() is the centre: the constructor, setSection() and the workspace's changed
 * signal lead to it, and it checks the permission, builds the section asked for and then calls
 * showSection(). setShown() goes straight to showSection(), since it has nothing to build. Two
 * stacked layouts are nested: the outer one picks the notice or the sections, the inner one picks
 * the section.
 */
#include "pages/inbox/inbox_page.h"

#include "models/workspace_scope.h"

#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "pages/inbox/inbox_view.h"
#include "widgets/ai/ai_enabled_switch.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/inbox/inbox_canned_manager.h"
#include "models/inbox/inbox_canned_replies.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"

#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

const QStringList &inboxSectionNames()
{
    // The names stand in the order of the InboxSection enumerators, so a new section goes at the
    // same place in both.
    static const QStringList names{QStringLiteral("conversations"), QStringLiteral("canned")};
    return names;
}

// m_ai is given m_api in the initialiser list, so the header must declare m_api before m_ai. The
// client is looked up here once; rebuild() does not look again, so a page built without a scope
// stays without sections.
InboxPage::InboxPage(WorkspaceController *ws, InboxSection section, QWidget *parent)
    : QWidget(parent),
      m_ws(ws),
      m_section(section),
      m_api(WorkspaceScope::of(ws) ? WorkspaceScope::of(ws)->api() : nullptr),
      m_ai(new AiEnabledController(m_api, this))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_contentStack = new QStackedLayout(m_content);
    m_sections = new QWidget(m_content);
    m_stack = new QStackedLayout(m_sections);
    m_contentStack->addWidget(m_sections);
    new AiEnabledScope(m_ai, m_sections);
    m_guard = new CloudGuard(ws, lineIcon(Icon::chat), tr("客服收件匣"),
                             {tr("依待人工、未讀、標籤篩選與搜尋對話"), tr("罐頭回覆、內部備註、顧客標籤與備註"),
                              tr("人工接手時自動暫停 AI，處理完可一鍵恢復"), tr("對話旁直接查看該顧客即將到來的預約")},
                             m_content, this);
    col->addWidget(m_guard);
    if (ws)
        connect(ws, &WorkspaceController::changed, this, &InboxPage::rebuild);
    rebuild();
}

InboxPage::~InboxPage()
{
    // The sections end before the client and the controllers they use.
    delete m_conversations;
    m_conversations = nullptr;
    delete m_canned;
    m_canned = nullptr;
    m_ai->release();
}

WorkspaceController *InboxPage::workspace() const { return m_ws.data(); }

void InboxPage::setSection(InboxSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    rebuild();
}

void InboxPage::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    showSection();
}

CannedRepliesController *InboxPage::cannedStore()
{
    if (!m_cannedStore) {
        // The shop's, which its scope holds; none without a scope.
        if (WorkspaceScope *scope = WorkspaceScope::of(m_ws.data()))
            m_cannedStore = scope->cannedReplies();
    }
    return m_cannedStore;
}

QWidget *InboxPage::makeCannedSection(QWidget *parent)
{
    return new CannedRepliesManager(cannedStore(), false, parent);
}

void InboxPage::rebuild()
{
    // A workspace that is gone skips this check. While the permission is missing, the section is
    // not marked as visited and nothing new is built; sections built earlier stay alive behind the
    // notice.
    if (m_ws && !m_ws->can(u"inbox"_s)) {
        if (!m_forbidden) {
            m_forbidden = new ForbiddenState(tr("收件匣需要店主或店長開放權限，請聯絡店主。"), m_content);
            m_contentStack->addWidget(m_forbidden);
        }
        m_contentStack->setCurrentWidget(m_forbidden);
        return;
    }
    m_contentStack->setCurrentWidget(m_sections);
    m_visited.insert(m_section);
    // The sections talk through the shop's client alone: without its scope none is built.
    if (!m_api)
        return;
    // The flag lets the load start once in the page's life, however often rebuild() runs. The zero
    // timer puts it off until control is back in the event loop, and the QPointer covers a
    // controller that has gone by then.
    if (!m_aiLoadStarted) {
        m_aiLoadStarted = true;
        QPointer<AiEnabledController> ai(m_ai);
        QTimer::singleShot(0, this, [ai] {
            if (ai)
                startDetached(ai->load(), "inbox AI state");
        });
    }
    if (m_visited.contains(InboxSection::conversations) && !m_conversations) {
        m_conversations = new InboxView(m_ws, m_api, m_sections);
        m_conversations->setCanned(cannedStore());
        m_stack->addWidget(m_conversations);
    }
    if (m_visited.contains(InboxSection::canned) && !m_canned) {
        m_canned = makeCannedSection(m_sections);
        m_stack->addWidget(m_canned);
    }
    showSection();
}

// With the page shown and the canned section chosen, the conversations get setShown(false); the
// same happens when the page itself is hidden.
void InboxPage::showSection()
{
    QWidget *current = m_section == InboxSection::conversations ? static_cast<QWidget *>(m_conversations) : m_canned;
    if (current)
        m_stack->setCurrentWidget(current);
    // The hidden section is told so: the list slows down and the open conversation stops polling.
    if (m_conversations)
        m_conversations->setShown(m_shown && m_section == InboxSection::conversations);
}

} // namespace tovalia

#include "moc_inbox_page.cpp"
