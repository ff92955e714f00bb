// The app-wide AI on/off control: the controller that reads and writes only
// the "enabled" key of the "ai" settings section, the scope that hands a page's controller down
// to its views, the confirm-and-save routine every switch uses, and the header switch.
#pragma once

#include "core/json.h"
#include "models/ai/ai_enabled_sync.h"
#include "widgets/common/pill_switch.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace tovalia {

class WorkerApi;
class WorkspaceController;

// One per owning page: the AI's on/off state of the page's workspace, unknown until the first
// read or a publication for the workspace.
class AiEnabledController : public QObject {
    Q_OBJECT
public:
    explicit AiEnabledController(WorkerApi *api, QObject *parent = nullptr);
    ~AiEnabledController() override;

    const std::optional<bool> &enabled() const { return m_enabled; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    bool released() const { return m_released; }
    bool canEdit() const;

    // GET "/v1/settings"; a call while one runs returns at once. Never throws. A reply older than
    // a change by any holder of the workspace (its settings order) is dropped and read again.
    QCoro::Task<void> load();
    // PUT "/v1/settings" with {"ai":{"enabled":value}} alone; throws the request's failure
    // before anything changes. A reply overtaken by a later one changes nothing.
    QCoro::Task<void> save(bool value);

    // Stops listening to the process-wide pair and drops every listener; nothing is notified
    // afterwards. A read that ends later still publishes what it learnt.
    void release();

Q_SIGNALS:
    void changed();

private:
    void onSync();
    void notify();

    QPointer<WorkerApi> m_api;
    std::optional<bool> m_enabled;
    bool m_loading = false;
    std::optional<QString> m_error;
    bool m_released = false;
};

// Hands a page's controller to the views inside `area`: found by walking up from a view.
class AiEnabledScope : public QObject {
    Q_OBJECT
public:
    // Installs itself on `area`, whose child it becomes.
    AiEnabledScope(AiEnabledController *controller, QWidget *area);

    AiEnabledController *controller() const { return m_controller.data(); }

    // The controller of the nearest scope above `context`, or none. `context` is then refreshed
    // (`refresh`, else a repaint) on every notification of the controller until it ends.
    static AiEnabledController *maybeOf(QWidget *context, std::function<void()> refresh = {});

private:
    void depend(QWidget *context, std::function<void()> refresh);

    QPointer<AiEnabledController> m_controller;
    QHash<QWidget *, QMetaObject::Connection> m_dependents;
};

// The action row's start for a page header: the switch of the scope's controller, or nothing.
QList<QWidget *> aiEnabledHeaderActions(QWidget *context);

// Asks before switching off ("關閉 AI 客服？"), then runs `save` and tells the outcome in a snack
// while `context` lives. True when the flag was saved.
QCoro::Task<bool> setAiEnabled(QWidget *context, bool enabled, std::function<QCoro::Task<void>(bool)> save);

// The pill with the AI's state and a switch, for page headers. Takes no space while the state is
// unknown; the switch works only for those who may switch the AI.
class AiEnabledSwitch : public PillSwitch {
    Q_OBJECT
public:
    explicit AiEnabledSwitch(AiEnabledController *controller, QWidget *parent = nullptr);

protected:
    std::optional<bool> state() const override;
    bool mayChange() const override;
    QCoro::Task<bool> change(bool value) override;
    void refresh() override;
    void paintLeadingIcon(QPainter &p, const QRectF &rect, const QColor &ink) override;

private:
    QPointer<AiEnabledController> m_controller;
};

} // namespace tovalia
