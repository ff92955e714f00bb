// The "AI 客服" page: five sections (knowledge base, unanswered questions, system prompt, tester,
// models and usage) inside the cloud guard, one stack page each, built on first visit and kept
// for the page's life. The page owns the cloud client and the stores the sections share, and
// carries the open-questions button on the knowledge-base header.
#pragma once

#include "pages/placeholder_page.h"
#include "widgets/ai/ai_page_parts.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QPushButton;
class QStackedWidget;

namespace tovalia {

class AiMissesStore;
class AiSettingsStore;
class CloudGuard;
class KbStore;
class PageHeader;
class WorkerApi;
class WorkspaceController;

enum class AiSection { kb, misses, prompt, tester, settings };
inline constexpr int kAiSectionCount = 5;
const QStringList &aiSectionNames();
inline QString aiSectionName(AiSection s) { return sectionNameIn(aiSectionNames(), s); }
inline std::optional<AiSection> aiSectionFromName(const QString &name)
{
    return sectionFromNameIn<AiSection>(aiSectionNames(), name);
}
// The header's title and subtitle of a section.
QString aiSectionTitle(AiSection section);
QString aiSectionSubtitle(AiSection section);

class KnowledgePage : public QWidget {
    Q_OBJECT
public:
    // `onSection` is called whenever the page moves to another section by itself; the shell
    // answers by navigating, and the page follows the section it is given next.
    using SectionCallback = std::function<void(AiSection)>;

    KnowledgePage(WorkspaceController *ws, AiSection section, SectionCallback onSection, QWidget *parent = nullptr);
    ~KnowledgePage() override;

    WorkspaceController *workspace() const;
    AiSection section() const { return m_section; }
    // The shell's section input: followed when it differs from the last input and from the
    // section shown.
    void setSection(AiSection section);
    // The page's own move to another section: asks the shell through the callback.
    void requestSection(AiSection section);

    bool isVisited(AiSection section) const { return m_visited.contains(section); }
    // The section's view once built, else none.
    QWidget *sectionView(AiSection section) const;
    CloudGuard *guard() const { return m_guard; }
    // The header a built section shows (the last one its header builder made).
    PageHeader *headerOf(AiSection section) const;

    // The shop's cloud client and stores, which its scope holds (none without a scope).
    WorkerApi *api();
    AiSettingsStore *settingsStore();
    KbStore *kbStore();
    AiMissesStore *missesStore();
    // The worker address of the current workspace: the key of the system prompt's kept drafts.
    QString draftKey() const;

private:
    struct BuiltHeader {
        QPointer<PageHeader> header;
        QList<QPointer<QWidget>> own; // the section's own actions
        QPointer<QPushButton> missesButton;
    };

    void showSection();
    QWidget *buildSection(AiSection section);
    AiHeaderBuilder headerBuilder(AiSection section);
    // The header's actions of the moment: the open-questions button on the knowledge base, then
    // the section's own.
    void refreshActions(AiSection section);
    void onMissCount();
    std::optional<qint64> openCount() const;

    // One factory per section: the section's view under the header that `header` builds.
    QWidget *buildKbTab(const AiHeaderBuilder &header);
    QWidget *buildMissesTab(const AiHeaderBuilder &header);
    QWidget *buildPromptTab(const AiHeaderBuilder &header);
    QWidget *buildTesterTab(const AiHeaderBuilder &header);
    QWidget *buildSettingsTab(const AiHeaderBuilder &header);
    std::function<void()> goTo(AiSection section);

    QPointer<WorkspaceController> m_ws;
    SectionCallback m_onSection;
    AiSection m_input;
    AiSection m_section;
    QSet<AiSection> m_visited;

    // The scope's store whose open count the header follows.
    QPointer<AiMissesStore> m_misses;
    QMetaObject::Connection m_missCountLink;

    CloudGuard *m_guard = nullptr;
    QStackedWidget *m_stack = nullptr;
    std::array<QPointer<QWidget>, kAiSectionCount> m_views;
    std::array<BuiltHeader, kAiSectionCount> m_headers;
};

} // namespace tovalia
