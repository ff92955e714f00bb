/*
 * Shows one of five AI sections in a stack and puts a section's real view in place when it is
 * first shown. A move started inside the page goes through requestSection() to the shell's
 * callback, and setSection() then changes the page through showSection(). The views work on the
 * client and stores of the shop's WorkspaceScope, fetched through the page's accessors. Each tab
 * gets a builder for its header, and the page records that header so that refreshActions() can add
 * or drop the open-questions button as the count changes.
 */
#include "pages/ai/knowledge_page.h"

#include "models/workspace_scope.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "theme/theme_manager.h"
#include "widgets/ai/ai_kb_tab.h"
#include "widgets/ai/ai_misses_tab.h"
#include "widgets/ai/ai_prompt_tab.h"
#include "widgets/ai/ai_settings_tab.h"
#include "widgets/ai/ai_tester_tab.h"
#include "models/ai/ai_stores.h"
#include "widgets/shell/cloud_guard.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/page_header.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The enum value is the index into m_stack, m_views and m_headers alike, so the order of
// AiSection, the name list and kAiSectionCount have to change together.
int indexOf(AiSection section) { return static_cast<int>(section); }

} // namespace

const QStringList &aiSectionNames()
{
    static const QStringList names{u"kb"_s, u"misses"_s, u"prompt"_s, u"tester"_s, u"settings"_s};
    return names;
}

QString aiSectionTitle(AiSection section)
{
    switch (section) {
    case AiSection::kb:
        return KnowledgePage::tr("知識庫");
    case AiSection::misses:
        return KnowledgePage::tr("待補充問題");
    case AiSection::prompt:
        return KnowledgePage::tr("系統風格指令");
    case AiSection::tester:
        return KnowledgePage::tr("測試 AI");
    case AiSection::settings:
        return KnowledgePage::tr("模型與用量");
    }
    return {};
}

QString aiSectionSubtitle(AiSection section)
{
    switch (section) {
    case AiSection::kb:
        return KnowledgePage::tr("AI 只根據這裡的資料回答顧客；知識庫沒寫到的會轉真人客服。");
    case AiSection::misses:
        return KnowledgePage::tr("AI 答不出來的顧客問題。補上答案後會加入知識庫，AI 下次就會回答。");
    case AiSection::prompt:
        return KnowledgePage::tr("決定 AI 的角色、語氣與回答規則；店家資料請寫在知識庫。");
    case AiSection::tester:
        return KnowledgePage::tr("模擬顧客傳訊息，檢查 AI 的回覆、參考資料與預約解析。");
    case AiSection::settings:
        return KnowledgePage::tr("選擇 AI 模型（Cloudflare、OpenAI 或 Gemini）、設定每日上限與用量告警。");
    }
    return {};
}

KnowledgePage::KnowledgePage(WorkspaceController *ws, AiSection section, SectionCallback onSection, QWidget *parent)
    : QWidget(parent), m_ws(ws), m_onSection(std::move(onSection)), m_input(section), m_section(section),
      m_visited{section}
{
    m_stack = new QStackedWidget;
    for (int i = 0; i < kAiSectionCount; ++i)
        m_stack->addWidget(new QWidget); // not built until first shown
    m_guard = new CloudGuard(ws, navIcon(NavIcon::Stars), tr("AI 客服"),
                             {tr("知識庫：輸入文字或上傳 PDF、Word 等文件，AI 依內容回答"),
                              tr("待補充問題：AI 答不出來的問題，補上答案就加入知識庫"),
                              tr("系統風格指令：決定 AI 的角色、語氣與回答規則"),
                              tr("測試 AI：模擬顧客對話，檢查回覆、參考資料與預約解析"),
                              tr("模型與用量：選擇模型（Cloudflare、OpenAI、Gemini）、每日額度與告警")},
                             m_stack, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_guard);

    // The badge is filled before the unanswered questions are first opened.
    if (ws && ws->workspace() && ws->workspace()->deployed())
        if (AiMissesStore *misses = missesStore())
            startDetached(misses->load(u"open"_s, true), "AI page open questions");
    // Comes after m_stack is filled, which it needs. A count that changed during the load above is
    // not lost, because a header built here reads the current value itself.
    showSection();
}

KnowledgePage::~KnowledgePage()
{
    // The sections go first: they drop their own store listeners.
    delete m_guard;
    m_guard = nullptr;
    // Cut while m_headers still exists, since onMissCount() reads it.
    if (m_missCountLink)
        disconnect(m_missCountLink);
}

WorkspaceController *KnowledgePage::workspace() const { return m_ws.data(); }

WorkerApi *KnowledgePage::api()
{
    // The shop's client and stores, which its scope holds; none without a scope.
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    return scope ? scope->api() : nullptr;
}

AiSettingsStore *KnowledgePage::settingsStore()
{
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    return scope ? scope->aiSettings() : nullptr;
}

KbStore *KnowledgePage::kbStore()
{
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    return scope ? scope->knowledgeBase() : nullptr;
}

AiMissesStore *KnowledgePage::missesStore()
{
    WorkspaceScope *scope = WorkspaceScope::of(m_ws.data());
    if (!scope)
        return nullptr;
    AiMissesStore *store = scope->aiMisses();
    // True on the first call and when the scope now holds another store. The old link is cut
    // before the new one is made, so only the current store refreshes the header; on the first
    // call there is no link and disconnect does nothing.
    if (m_misses != store) {
        disconnect(m_missCountLink);
        m_misses = store;
        m_missCountLink = connect(store->openCount(), &AiOpenCount::changed, this, &KnowledgePage::onMissCount);
    }
    return store;
}

QString KnowledgePage::draftKey() const
{
    if (!m_ws || !m_ws->workspace())
        return {};
    return m_ws->workspace()->workerUrl.value_or(QString());
}

void KnowledgePage::setSection(AiSection section)
{
    const AiSection previous = m_input;
    m_input = section;
    // An input repeated by the shell stops here, so the visible view stays as it is.
    if (section == previous || section == m_section)
        return;
    m_section = section;
    m_visited.insert(section);
    showSection();
}

void KnowledgePage::requestSection(AiSection section)
{
    // m_section is not touched here: the page moves only when setSection() is called in answer,
    // and stays put without a callback.
    if (m_onSection)
        m_onSection(section);
}

QWidget *KnowledgePage::sectionView(AiSection section) const { return m_views[indexOf(section)].data(); }

PageHeader *KnowledgePage::headerOf(AiSection section) const { return m_headers[indexOf(section)].header.data(); }

void KnowledgePage::showSection()
{
    // An entry of m_views is null until its section is built, so later visits skip the
    // construction. Without a scope the placeholder is shown and the entry stays null, so a later
    // visit tries again.
    const int i = indexOf(m_section);
    // The sections work on the shop's client and stores: without its scope none is built.
    if (!m_views[i] && WorkspaceScope::of(m_ws.data())) {
        QWidget *view = buildSection(m_section);
        QWidget *placeholder = m_stack->widget(i);
        // For i = 1 the insertion pushes the placeholder to 2 and the page after it to 3; the
        // removal brings that page back to 2, so the indices still match the enum.
        m_stack->insertWidget(i, view);
        m_stack->removeWidget(placeholder);
        // removeWidget() takes the widget out of the stack but does not delete it.
        placeholder->deleteLater();
        m_views[i] = view;
    }
    // Set after the swap, because inserting and removing pages can shift the current index.
    m_stack->setCurrentIndex(i);
}

QWidget *KnowledgePage::buildSection(AiSection section)
{
    const AiHeaderBuilder header = headerBuilder(section);
    switch (section) {
    case AiSection::kb:
        return buildKbTab(header);
    case AiSection::misses:
        return buildMissesTab(header);
    case AiSection::prompt:
        return buildPromptTab(header);
    case AiSection::tester:
        return buildTesterTab(header);
    case AiSection::settings:
        return buildSettingsTab(header);
    }
    return new QWidget;
}

AiHeaderBuilder KnowledgePage::headerBuilder(AiSection section)
{
    QPointer<KnowledgePage> self(this);
    return [self, section](const QList<QWidget *> &actions, QWidget *bottom) -> QWidget * {
        auto *header = new PageHeader(aiSectionTitle(section));
        header->setSubtitle(aiSectionSubtitle(section));
        header->setShowShellNav(true);
        if (bottom)
            header->setBottom(bottom);
        // The builder can outlive the page. It then still returns a working header, with the
        // section's own actions and no open-questions button.
        if (!self) {
            header->setActions(actions);
            return header;
        }
        BuiltHeader &built = self->m_headers[indexOf(section)];
        // A fresh record, so the button and actions of an earlier header are forgotten. It must be
        // filled before refreshActions(), which takes the header and the actions from it.
        built = BuiltHeader{header, {}, {}};
        for (QWidget *a : actions)
            built.own << a;
        self->refreshActions(section);
        return header;
    };
}

void KnowledgePage::refreshActions(AiSection section)
{
    BuiltHeader &built = m_headers[indexOf(section)];
    if (!built.header)
        return;
    QList<QWidget *> actions;
    // A count not known yet is treated as 0, so the button stays away until a number arrives.
    const qint64 count = openCount().value_or(0);
    if (section == AiSection::kb && count > 0) {
        const QString label = tr("待補充問題 ") + QString::number(count);
        // An existing button keeps its click handler and only gets new text. Going from 3 to 2
        // relabels it; going from 3 to 0 clears the pointer, and a later 1 makes a new button.
        if (!built.missesButton) {
            QPushButton *button = outlinedButton(label);
            button->setObjectName(u"aiMissesButton"_s);
            button->setIcon(lineIcon(Icon::questionBubble, [] { return currentScheme().primary; }));
            button->setIconSize(QSize(18, 18));
            connect(button, &QPushButton::clicked, this, [this] { requestSection(AiSection::misses); });
            built.missesButton = button;
        } else {
            built.missesButton->setText(label);
        }
        actions << built.missesButton.data();
    } else if (built.missesButton) {
        built.missesButton.clear(); // the header drops what it no longer shows
    }
    // Own actions are held weakly, so one destroyed in the meantime is passed over.
    for (const QPointer<QWidget> &own : std::as_const(built.own))
        if (own)
            actions << own.data();
    built.header->setActions(actions);
}

std::optional<qint64> KnowledgePage::openCount() const
{
    // m_misses is set by missesStore(), so the count is unknown until that has found a scope, and
    // again once the store is gone.
    return m_misses ? m_misses->openCount()->value() : std::nullopt;
}

// Only the knowledge-base header carries the count; before that section is built the call finds no
// header and returns.
void KnowledgePage::onMissCount() { refreshActions(AiSection::kb); }

// ---- The sections. Each builds its tab's view on the page's shared client and stores.

// A move to another section, asked of the shell; harmless once the page is gone.
std::function<void()> KnowledgePage::goTo(AiSection section)
{
    QPointer<KnowledgePage> self(this);
    return [self, section] {
        if (self)
            self->requestSection(section);
    };
}

QWidget *KnowledgePage::buildKbTab(const AiHeaderBuilder &header)
{
    // showSection() has checked for the scope earlier in the same call, so the stores are there
    // when the tab is made.
    return new AiKbTab(kbStore(), settingsStore(), header, m_ws.data(), goTo(AiSection::settings),
                       goTo(AiSection::tester));
}

QWidget *KnowledgePage::buildMissesTab(const AiHeaderBuilder &header)
{
    // missesStore() also links the open count to the page when the constructor did not, as for a
    // workspace that was not deployed then.
    return new AiMissesTab(missesStore(), kbStore(), header, goTo(AiSection::kb), goTo(AiSection::tester),
                           m_ws && m_ws->clock() ? m_ws->clock() : SystemClock::instance());
}

QWidget *KnowledgePage::buildPromptTab(const AiHeaderBuilder &header)
{
    // The key is read once, when the tab is built; a worker address that changes later does not
    // reach the tab through it.
    return new AiPromptTab(settingsStore(), draftKey(), header, goTo(AiSection::tester), goTo(AiSection::kb));
}

QWidget *KnowledgePage::buildTesterTab(const AiHeaderBuilder &header)
{
    return new AiTesterTab(api(), header, goTo(AiSection::kb));
}

QWidget *KnowledgePage::buildSettingsTab(const AiHeaderBuilder &header)
{
    return new AiSettingsTab(api(), settingsStore(), kbStore(), header);
}

} // namespace tovalia

#include "moc_knowledge_page.cpp"
