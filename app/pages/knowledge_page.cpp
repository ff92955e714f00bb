/*
 * Keeps the page's current section and gives the page that section's navigation title. A move the
 * page wants itself only goes out through the callback; section and title change when setSection
 * is called in answer.
 */
#include "pages/knowledge_page.h"

#include "core/workspace_controller.h"

namespace tovalia {

const QStringList &aiSectionNames()
{
    // The order must match AiSection, whose integer value is the index: prompt is 2 and picks the
    // third string.
    static const QStringList names{QStringLiteral("kb"), QStringLiteral("misses"), QStringLiteral("prompt"),
                                   QStringLiteral("tester"), QStringLiteral("settings")};
    return names;
}

KnowledgePage::KnowledgePage(WorkspaceController *ws, AiSection section, SectionCallback onSection, QWidget *parent)
    : PlaceholderPage(navTitleFor(NavPage::Knowledge, aiSectionName(section)), parent), m_ws(ws), m_section(section),
      m_onSection(std::move(onSection))
{
}

void KnowledgePage::setSection(AiSection section)
{
    if (section == m_section)
        return;
    m_section = section;
    setTitle(navTitleFor(NavPage::Knowledge, aiSectionName(section)));
}

void KnowledgePage::requestSection(AiSection section)
{
    if (m_onSection)
        m_onSection(section);
}

WorkspaceController *KnowledgePage::workspace() const { return m_ws.data(); }

} // namespace tovalia
