// What the service editor decides, apart from how it looks: the editing state with its variants,
// add-ons and staff prices (ServiceExtrasController) and its own weekly schedule
// (ScheduleController), the record a save sends, what is changed, what stops a save, and the save
// itself — the fields and problems checked, the question before the service's own hours are
// removed, the service created or updated, then its schedule, and the failure that is left. The
// page draws the state after every `changed`, asks through ServiceEditorPrompts, and closes with
// the service on `saved`.
#pragma once

#include "models/catalogue/service_editor_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <optional>

namespace tovalia {

class BookingStore;
class ScheduleController;
class ServiceExtrasController;

// The picture address's check: empty, or https with a host (http only to this computer, for
// pictures served locally); "請輸入 https:// 開頭的網址" otherwise.
std::optional<QString> servicePictureProblem(const QString &text);

// How the controller asks the member. A question that goes without an answer answers false.
class ServiceEditorPrompts {
public:
    virtual ~ServiceEditorPrompts() = default;
    // Before a save that removes the service's own hours (a service with resources whose
    // own-schedule switch was turned off): whether to remove them and save.
    virtual QCoro::Task<bool> confirmScheduleRemoval() = 0;
};

class ServiceEditorController : public QObject {
    Q_OBJECT
public:
    // `service` none: a new one. `store` is the shop's; `prompts` outlives the controller.
    ServiceEditorController(BookingStore *store, std::optional<Service> service, ServiceEditorPrompts *prompts,
                            QObject *parent = nullptr);
    ~ServiceEditorController() override;

    BookingStore *store() const;
    const ServiceEditorState &state() const { return m_state; }
    // The service the editor was opened with (none for a new one).
    const std::optional<Service> &opened() const { return m_opened; }
    ScheduleController *schedule() const { return m_schedule; }
    ServiceExtrasController *extras() const { return m_extras; }

    // Changes the editing state; nothing while a save runs or once the editor closed. True when
    // the change was made. Emits nothing: the page redraws after its own control's signal.
    bool edit(const std::function<void(ServiceEditorState &)> &change);
    // The own-schedule switch of a service with resources.
    bool ownSchedule() const { return m_ownSchedule; }
    bool setOwnSchedule(bool on);

    // The record a save would send now.
    Service draft() const;
    bool infoDirty() const;
    bool scheduleDirty() const;
    bool isDirty() const { return infoDirty() || scheduleDirty(); }
    // The schedule is loaded (or there was none to load) and did not fail.
    bool scheduleReady() const { return !m_scheduleLoading && !m_scheduleError; }
    bool scheduleLoading() const { return m_scheduleLoading; }
    const std::exception_ptr &scheduleError() const { return m_scheduleError; }
    // The service's own schedule is in use: it has no resources, or its own-schedule switch is on.
    bool schedulesActive() const;
    // The chosen resources that the store still has, in the store's order (none without resources).
    QList<qint64> comboResourceIds() const;
    // What stops a save, in order.
    QStringList problems() const;
    // The fields of the page fit their checks (name, picture address, notice, days ahead).
    bool fieldsValid() const;
    // A save was tried: the fields show their messages from now on.
    bool checked() const { return m_checked; }
    bool isSaving() const { return m_saving; }
    bool isClosed() const { return m_closed; }
    // Why the last save did not go through; empty after a save started.
    const QString &error() const { return m_error; }

    // The service's own schedule from the store (a saved service only).
    QCoro::Task<void> loadSchedule();
    // Checks, asks when the service's own hours would go, then saves the service when it is new
    // or changed and its schedule when that changed; `formsValid` says whether the page's own
    // forms (the variant rows) passed their check. Emits `saved` when all of it went through; on
    // a failure the error stays and the editor stays open, the service kept when it was created.
    QCoro::Task<void> save(bool formsValid = true);
    // The editor closed: nothing is changed or saved any more.
    void close() { m_closed = true; }

Q_SIGNALS:
    void changed();
    // The save went through: the service as stored.
    void saved(const Service &service);

private:
    QPointer<BookingStore> m_store;
    ServiceEditorPrompts *m_prompts;
    ServiceEditorState m_state;
    const std::optional<Service> m_opened;
    QString m_initialSig;
    ScheduleController *m_schedule = nullptr;
    ServiceExtrasController *m_extras = nullptr;
    bool m_ownSchedule = false;
    bool m_scheduleLoading = false;
    std::exception_ptr m_scheduleError;
    bool m_saving = false;
    bool m_checked = false;
    bool m_closed = false;
    QString m_error;
};

} // namespace tovalia
