// The AI customer-service page with its five sections. Until the AI features arrive it shows its
// title.
#pragma once

#include "pages/placeholder_page.h"

#include <QPointer>
#include <functional>

namespace tovalia {

class WorkspaceController;

enum class AiSection { kb, misses, prompt, tester, settings };
const QStringList &aiSectionNames();
inline QString aiSectionName(AiSection s) { return sectionNameIn(aiSectionNames(), s); }
inline std::optional<AiSection> aiSectionFromName(const QString &name)
{
    return sectionFromNameIn<AiSection>(aiSectionNames(), name);
}

class KnowledgePage : public PlaceholderPage {
    Q_OBJECT
public:
    // `onSection` is called whenever the page moves to another section by itself; the shell
    // answers by navigating, and the page follows the section it is given next.
    using SectionCallback = std::function<void(AiSection)>;

    KnowledgePage(WorkspaceController *ws, AiSection section, SectionCallback onSection, QWidget *parent = nullptr);

    WorkspaceController *workspace() const;
    AiSection section() const { return m_section; }
    void setSection(AiSection section);
    // The page's own move to another section: asks the shell through the callback.
    void requestSection(AiSection section);

private:
    QPointer<WorkspaceController> m_ws;
    AiSection m_section;
    SectionCallback m_onSection;
};

} // namespace tovalia
