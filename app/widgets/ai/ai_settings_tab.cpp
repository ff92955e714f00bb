/*
 * Builds a scrolling tab with a usage row on top and a settings part below it, both filled from
 * asynchronous loads. A change in any of the three stores, or a resize across the wide threshold,
 * leads to rebuild(), which replaces the usage row wholesale but keeps the settings form once it
 * exists, so that an unsaved draft survives. Usage figures are fetched by the tab itself rather
 * than by a store, and the result goes both to the row and to the form. A save in the form starts
 * that fetch again. The two parts hold positions 0 and 1 of one column layout, ahead of a trailing
 * stretch.
 */
#include "widgets/ai/ai_settings_tab.h"

#include "core/task_util.h"
#include "core/clock.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "theme/app_theme.h"
#include "widgets/ai/ai_settings_form.h"
#include "models/ai/ai_stores.h"
#include "widgets/ai/ai_usage_card.h"
#include "widgets/common/shared_quota.h"
#include "widgets/common/app_card.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Returns the same pointer, so a widget can be named inside the call that adds it to a layout.
// usageRowOrder() and usageFailure() find their widgets by these names.
QWidget *named(QWidget *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

} // namespace

AiSettingsTab::AiSettingsTab(WorkerApi *api, AiSettingsStore *store, KbStore *kbStore, AiHeaderBuilder header,
                             QWidget *parent)
    : QWidget(parent), m_api(api), m_store(store), m_kb(kbStore)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (header)
        if (QWidget *top = header({}, nullptr))
            outer->addWidget(top);
    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_column = new QWidget;
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setSpacing(24);
    // The stretch goes in first and stays last, because the usage row is inserted at 0 and the
    // settings part at 1. It takes up the spare height below them.
    m_columnLayout->addStretch(1);
    m_scroll->setWidget(m_column);
    outer->addWidget(m_scroll, 1);

    if (m_store)
        connect(m_store, &AiStore::changed, this, &AiSettingsTab::rebuild);
    if (m_kb)
        connect(m_kb, &AiStore::changed, this, &AiSettingsTab::rebuild);
    connect(providers(), &AiStore::changed, this, &AiSettingsTab::rebuild);

    // Comes before the loads, so placeholders are in place while the requests run, and a record
    // the store already holds shows its form at once.
    rebuild();
    startUsageLoad();
    startDetached(providers()->load(), "AI providers");
    // Skipped when a record is present or a load is running, since the store is handed in and may
    // already have been filled elsewhere.
    if (m_store && !m_store->settings() && !m_store->loading())
        startDetached(m_store->load(), "AI settings");
    if (m_kb && !m_kb->loaded() && !m_kb->loading())
        startDetached(m_kb->load(), "knowledge base");
}

AiSettingsTab::~AiSettingsTab()
{
    // The form goes first; then the providers' store, which this tab alone owns.
    delete m_form;
    // Without the explicit delete, the form would be destroyed as a child widget in the QWidget
    // destructor, after this class's own members are gone.
    m_form = nullptr;
    if (m_providers)
        m_providers->release();
}

// Created on first use, which is the constructor's connect. Later calls return the same object, so
// the tab and the form work on one store.
AiProvidersStore *AiSettingsTab::providers()
{
    if (!m_providers)
        m_providers = std::make_unique<AiProvidersStore>(m_api.data());
    return m_providers.get();
}

void AiSettingsTab::startUsageLoad() { startDetached(loadUsage(), "AI usage"); }

// Runs detached, so the tab can be destroyed while the request is pending. The outcome is
// therefore kept in locals, and members are touched only after the `self` check that follows the
// await.
QCoro::Task<void> AiSettingsTab::loadUsage()
{
    QPointer self(this);
    if (!m_api)
        co_return;
    m_usageLoading = true;
    m_usageError.reset();
    // Redraws with the loading flag set and the old error cleared: skeletons if there are no
    // figures yet, otherwise the existing figures with the card told that a load is running.
    rebuildUsageRow();
    std::optional<AiUsage> usage;
    std::optional<QString> failure;
    try {
        const Json reply = co_await m_api->get(u"/v1/usage"_s);
        usage = AiUsage::fromJson(reply);
    } catch (...) {
        failure = aiErrText(std::current_exception());
    }
    if (!self)
        co_return;
    // A failure leaves the previous figures in m_usage, so the row keeps its cards and adds an
    // error line. The full error card appears only when no load has succeeded yet.
    if (usage)
        m_usage = std::move(usage);
    else
        m_usageError = failure;
    m_usageLoading = false;
    rebuildUsageRow();
    if (m_form)
        m_form->setUsage(m_usage);
}

// Either width is enough. Counting the tab's own width keeps a vertical scroll bar, which narrows
// the viewport, from switching the layout back and forth near the threshold.
bool AiSettingsTab::wide() const { return m_scroll->viewport()->width() >= kWideFrom || width() >= kWideFrom; }

qint64 AiSettingsTab::nowSecs() const
{
    WorkspaceController *ws = m_api ? m_api->workspaceController() : nullptr;
    const Clock *clock = ws && ws->clock() ? ws->clock() : SystemClock::instance();
    return clock->now().toSecsSinceEpoch();
}

// The usage card needs a percentage even before the settings record arrives, so 80 stands in until
// then. rebuild() redraws the row when the store changes, which brings in the real value.
int AiSettingsTab::alertPercent() const
{
    if (m_store && m_store->settings())
        return static_cast<int>(m_store->settings()->alertPercent);
    return 80;
}

void AiSettingsTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QMargins m = aiGutter(event->size().width());
    m_columnLayout->setContentsMargins(m);
    // Margins follow every resize, but the widgets are rebuilt only when the layout has to change
    // between side by side and stacked.
    if (m_builtWide != wide())
        rebuild();
}

void AiSettingsTab::rebuild()
{
    m_builtWide = wide();
    m_columnLayout->setContentsMargins(aiGutter(width()));
    rebuildUsageRow();
    rebuildSettingsPart();
}

// Makes a complete new row from m_usage, m_usageError and m_usageLoading, then swaps it for the
// old one. With no figures it shows skeletons or an error card; with figures it shows the cards,
// plus an error line if the latest refresh failed.
void AiSettingsTab::rebuildUsageRow()
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    const bool isWide = wide();
    m_sideBySide = false;
    if (!m_usage) {
        if (!m_usageError) {
            auto *pair = new QWidget;
            // The cast gives both branches of the conditional one type. Side by side, the factors
            // 5 and 7 share the width: of 1216 pixels, 16 go to the gap and the rest splits into
            // about 500 and 700.
            QBoxLayout *box = isWide ? static_cast<QBoxLayout *>(new QHBoxLayout(pair)) : new QVBoxLayout(pair);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(16);
            box->addWidget(named(new SkeletonCard(3, 340), u"aiUsageSkeleton"_s), 5);
            box->addWidget(named(new SkeletonCard(3, 340), u"aiUsageSkeleton"_s), 7);
            m_sideBySide = isWide;
            layout->addWidget(pair);
        } else {
            auto *card = new AppCard(new AiErrorView(tr("無法取得用量"), *m_usageError,
                                                     [self = QPointer(this)] {
                                                         if (self)
                                                             self->startUsageLoad();
                                                     },
                                                     true),
                                     QMargins());
            layout->addWidget(named(card, u"aiUsageError"_s));
        }
    } else {
        const AiUsage &u = *m_usage;
        const bool outsideNow = u.external && u.external->provider.has_value();
        QPointer self(this);
        auto *main = new AiUsageCard(
            u, alertPercent(),
            [self] {
                if (self)
                    self->startUsageLoad();
            },
            m_usageLoading, outsideNow ? tr("Cloudflare 免費額度（今日）") : tr("今日 AI 用量"), nowSecs(),
            SharedQuotaScope::of(this));
        main->setObjectName(u"aiUsageCard"_s);
        auto *history =
            new AiUsageHistoryCard(u, kChartHeight, QDateTime::fromSecsSinceEpoch(nowSecs(), Qt::UTC).date());
        history->setObjectName(u"aiUsageHistoryCard"_s);
        auto *pair = new QWidget;
        QBoxLayout *box = isWide ? static_cast<QBoxLayout *>(new QHBoxLayout(pair)) : new QVBoxLayout(pair);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(16);
        box->addWidget(main, 5, Qt::AlignTop);
        box->addWidget(history, 7, Qt::AlignTop);
        m_sideBySide = isWide;

        QWidget *external = nullptr;
        // The external card appears if a provider is set or calls were counted. With a provider
        // set it goes above the pair; with none set but 3 calls counted it goes below; with
        // neither it is left out.
        if (u.external && (u.external->provider || u.external->calls > 0)) {
            external = new AiExternalUsageCard(*u.external);
            external->setObjectName(u"aiExternalUsageCard"_s);
        }
        if (external && outsideNow)
            layout->addWidget(external);
        layout->addWidget(pair);
        if (external && !outsideNow)
            layout->addWidget(external);
        if (m_usageError) {
            auto *failure = new KitText(tr("更新失敗：") + *m_usageError, textStyle(TextRole::bodySmall));
            failure->setTextFormat(Qt::PlainText);
            failure->setWordWrap(true);
            failure->setColorFn([](const AppTheme &t) { return t.scheme.error; });
            failure->setObjectName(u"aiUsageFailure"_s);
            // The layout's own spacing is 16 and the intended gap is 8, hence a spacer of -8.
            layout->addSpacing(8 - 16);
            layout->addWidget(failure);
        }
    }
    if (m_usageRow) {
        // Here and below: the layout hands back the item that held the old widget, ours to delete.
        delete m_columnLayout->replaceWidget(m_usageRow, row);
        // Deletion is deferred because this can run from a click on the retry button inside the
        // old row. Hiding it at once keeps the detached widget from being painted over the new row
        // until then.
        m_usageRow->deleteLater();
        m_usageRow->hide();
    } else {
        m_columnLayout->insertWidget(0, row);
    }
    m_usageRow = row;
}

// Moves from placeholder or error card to the form, and never back. An existing form receives the
// new record through updateSettings() instead of being recreated, which would discard the user's
// draft.
void AiSettingsTab::rebuildSettingsPart()
{
    const std::optional<AiSettings> settings = m_store ? m_store->settings() : std::nullopt;
    if (settings) {
        if (!m_form) {
            m_form = new AiSettingsForm(m_store, m_kb, providers(), *settings, [self = QPointer(this)](const AiSettings &) {
                if (self)
                    self->startUsageLoad();
            }, this);
            m_form->setObjectName(u"aiSettingsForm"_s);
            m_form->setUsage(m_usage);
            if (m_settingsPart) {
                delete m_columnLayout->replaceWidget(m_settingsPart, m_form);
                m_settingsPart->deleteLater();
                m_settingsPart->hide();
            } else {
                m_columnLayout->insertWidget(1, m_form);
            }
            // The form is also recorded as the current part, the same pointer under two members.
            m_settingsPart = m_form;
        } else {
            m_form->updateSettings(*settings);
        }
        m_form->setWide(wide());
        m_settingsState = u"form"_s;
        return;
    }
    if (m_form)
        return; // a record, once there, stays
    const bool failed = m_store && m_store->error();
    const QString state = failed ? u"error"_s : u"placeholder"_s;
    // An unchanged placeholder is left in place across store changes. The error card is always
    // rebuilt, since its message may differ from the last one.
    if (m_settingsPart && state == m_settingsState && !failed)
        return;
    QWidget *part = nullptr;
    if (failed) {
        QPointer<AiSettingsStore> store = m_store;
        part = new AppCard(new AiErrorView(tr("無法取得 AI 設定"), *m_store->error(),
                                           [store] {
                                               if (store)
                                                   startDetached(store->load(), "AI settings");
                                           },
                                           true),
                           QMargins());
    } else {
        part = new SkeletonCard(3, 320);
    }
    if (m_settingsPart) {
        delete m_columnLayout->replaceWidget(m_settingsPart, part);
        m_settingsPart->deleteLater();
        m_settingsPart->hide();
    } else {
        m_columnLayout->insertWidget(1, part);
    }
    m_settingsPart = part;
    m_settingsState = state;
}

// Lists the cards in display order by walking the layouts depth first, descending only into
// widgets without a matching name, such as the pair. With an outside provider set, the result is
// aiExternalUsageCard, aiUsageCard, aiUsageHistoryCard.
QStringList AiSettingsTab::usageRowOrder() const
{
    QStringList order;
    if (!m_usageRow)
        return order;
    const std::function<void(QWidget *)> walk = [&](QWidget *w) {
        QLayout *layout = w->layout();
        if (!layout)
            return;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *child = layout->itemAt(i)->widget();
            if (!child)
                continue;
            if (child->objectName().startsWith(u"aiUsage"_s) || child->objectName() == u"aiExternalUsageCard"_s)
                order << child->objectName();
            else
                walk(child);
        }
    };
    walk(m_usageRow);
    // The failure line shares the "aiUsage" prefix and is picked up by the walk, but it is not a
    // card.
    order.removeAll(u"aiUsageFailure"_s);
    return order;
}

// Empty while the row shows skeletons or the error card, as no usage card exists then.
QString AiSettingsTab::usageTitle() const
{
    auto *card = m_usageRow ? m_usageRow->findChild<AiUsageCard *>() : nullptr;
    return card ? card->title() : QString();
}

QString AiSettingsTab::usageFailure() const
{
    auto *line = m_usageRow ? m_usageRow->findChild<KitText *>(u"aiUsageFailure"_s) : nullptr;
    return line ? line->text() : QString();
}

QString AiSettingsTab::settingsState() const { return m_settingsState; }

} // namespace tovalia

#include "moc_ai_settings_tab.cpp"
