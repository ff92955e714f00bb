// The "模型與用量" section of the AI page: today's usage row above the AI settings form (or, until
// the settings are there, a placeholder or an error card). The tab loads the usage itself, owns
// the outside providers' store, and loads the page's settings and knowledge stores only when
// nobody has loaded them.
#pragma once

#include "models/ai/ai_models.h"
#include "widgets/ai/ai_page_parts.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tovalia {

class AiProvidersStore;
class AiSettingsForm;
class AiSettingsStore;
class KbStore;
class WorkerApi;

class AiSettingsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 980;
    static constexpr int kChartHeight = 186;

    AiSettingsTab(WorkerApi *api, AiSettingsStore *store, KbStore *kbStore, AiHeaderBuilder header,
                  QWidget *parent = nullptr);
    ~AiSettingsTab() override;

    // GET "/v1/usage"; also the usage row's retry and refresh, and what follows a saved form.
    QCoro::Task<void> loadUsage();

    AiProvidersStore *providers();
    const std::optional<AiUsage> &usage() const { return m_usage; }
    const std::optional<QString> &usageError() const { return m_usageError; }
    bool usageLoading() const { return m_usageLoading; }
    // The usage row's cards from the top, by object name ("aiUsageCard", "aiUsageHistoryCard",
    // "aiExternalUsageCard", "aiUsageError", "aiUsageSkeleton").
    QStringList usageRowOrder() const;
    // The main usage card's title, "" without one.
    QString usageTitle() const;
    // "更新失敗：…" under the cards, "" without it.
    QString usageFailure() const;
    // Whether the main card and the second one stand side by side.
    bool usageSideBySide() const { return m_sideBySide; }
    // What stands under the usage row: "form", "error" or "placeholder".
    QString settingsState() const;
    AiSettingsForm *form() const { return m_form; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildUsageRow();
    void rebuildSettingsPart();
    void startUsageLoad();
    bool wide() const;
    int alertPercent() const;
    qint64 nowSecs() const;

    QPointer<WorkerApi> m_api;
    QPointer<AiSettingsStore> m_store;
    QPointer<KbStore> m_kb;
    std::unique_ptr<AiProvidersStore> m_providers;

    std::optional<AiUsage> m_usage;
    std::optional<QString> m_usageError;
    bool m_usageLoading = false;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QWidget *m_usageRow = nullptr;
    QWidget *m_settingsPart = nullptr;
    AiSettingsForm *m_form = nullptr;
    QString m_settingsState;
    bool m_sideBySide = false;
    std::optional<bool> m_builtWide;
};

} // namespace tovalia
