/*
 * Holds the editing state of one service and carries its save through to the store. Edits go into
 * the state, and the draft, the dirty tests and the problems are worked out from it on each call,
 * so nothing derived has to be kept in step. Loading and saving are coroutines: after each wait
 * they check that the controller still exists before touching a member. One flag blocks edits and
 * further saves while a save runs, and an unloaded schedule is neither counted as changed nor
 * written.
 */
#include "models/catalogue/service_editor_controller.h"

#include "core/http_client.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/booking/schedule_models.h"
#include "models/catalogue/service_extras.h"

#include <QCoreApplication>

namespace tovalia {

using namespace Qt::StringLiterals;

std::optional<QString> servicePictureProblem(const QString &text)
{
    // Blanks around the address are ignored, and an empty address is no problem because the
    // picture is optional.
    const QString address = text.trimmed();
    if (address.isEmpty() || pictureAddressAllowed(address))
        return std::nullopt;
    return QCoreApplication::translate("ServiceEditorPage", "請輸入 https:// 開頭的網址");
}

ServiceEditorController::ServiceEditorController(BookingStore *store, std::optional<Service> service,
                                                 ServiceEditorPrompts *prompts, QObject *parent)
    : QObject(parent), m_store(store), m_prompts(prompts),
      m_state(ServiceEditorState::from(service, store ? store->booking() : BookingSettings{})), m_opened(service)
{
    m_schedule = new ScheduleController(this);
    m_extras = new ServiceExtrasController(service, this);
    // A new service's own starting point: what counts as unchanged until its first save.
    if (!m_state.saved)
        m_initialSig = serviceSig(draft());
}

ServiceEditorController::~ServiceEditorController() { m_closed = true; }

BookingStore *ServiceEditorController::store() const { return m_store.data(); }

bool ServiceEditorController::edit(const std::function<void(ServiceEditorState &)> &change)
{
    // The callback is not run at all when refused, so the state a running save reads between its
    // waits cannot shift.
    if (m_saving || m_closed)
        return false;
    change(m_state);
    return true;
}

bool ServiceEditorController::setOwnSchedule(bool on)
{
    if (m_saving || m_closed)
        return false;
    m_ownSchedule = on;
    return true;
}

Service ServiceEditorController::draft() const
{
    // With the store gone the draft is still built, from empty lists and with v9 off.
    const QList<Resource> resources = m_store ? m_store->resources() : QList<Resource>{};
    const QList<Addon> addons = m_store ? m_store->addons() : QList<Addon>{};
    return serviceDraft(m_state, resources, *m_extras, addons, m_store && m_store->v9());
}

bool ServiceEditorController::infoDirty() const
{
    // The baseline follows m_state.saved, which save() replaces with the stored answer, so a
    // service that was just stored is compared with that answer and not with the one first opened.
    const QString baseline = m_state.saved ? serviceSig(*m_state.saved) : m_initialSig;
    return serviceSig(draft()) != baseline;
}

bool ServiceEditorController::scheduleDirty() const { return scheduleReady() && m_schedule->dirty(); }

bool ServiceEditorController::schedulesActive() const { return needsOwnSchedule(m_state.mode) || m_ownSchedule; }

QList<qint64> ServiceEditorController::comboResourceIds() const
{
    if (m_state.mode == ResourceMode::none || !m_store)
        return {};
    return resourceIdsOrdered(m_state.resources, m_store->resources());
}

QStringList ServiceEditorController::problems() const
{
    ServiceProblemInput in;
    in.mode = m_state.mode;
    // Ids of resources deleted meanwhile are dropped on saving: they choose nothing.
    in.noResources = !m_store || resourceIdsOrdered(m_state.resources, m_store->resources()).isEmpty();
    in.windowFrom = m_state.windowFrom;
    in.windowTo = m_state.windowTo;
    in.scheduleReady = scheduleReady();
    in.scheduleEmpty = m_schedule->isEmpty();
    in.schedulesActive = schedulesActive();
    // Messages are gathered only for hours that are loaded and in use; a schedule behind a switch
    // that is off cannot stop a save this way.
    if (scheduleReady() && schedulesActive())
        in.scheduleMessages = m_schedule->validate();
    if (m_store && m_store->v9()) {
        // The callback holds a guarded pointer, so a name asked for after the store is gone comes
        // out as "#" and the id, for example "#9".
        QPointer<BookingStore> store = m_store;
        // The base price as the extras see it; the resources named as the store names them.
        in.extrasProblems = m_extras->problems(m_state.duration, priceOf(m_state.price), comboResourceIds(),
                                               [store](qint64 id) {
                                                   const QString fallback = u"#"_s + QString::number(id);
                                                   return store ? store->resourceName(id, fallback) : fallback;
                                               });
    }
    return serviceEditorProblems(in);
}

bool ServiceEditorController::fieldsValid() const
{
    return !serviceNameProblem(m_state.name) && !servicePictureProblem(m_state.image)
        && !numProblem(m_state.notice, m_state.useShopLimits, 0, ServiceEditorLimits::kMaxNotice)
        && !numProblem(m_state.maxDays, m_state.useShopLimits, ServiceEditorLimits::kMinDays,
                       ServiceEditorLimits::kMaxDays);
}

QCoro::Task<void> ServiceEditorController::loadSchedule()
{
    // Nothing to load for a new service: the loading flag and the error keep their initial values,
    // so scheduleReady() is already true.
    if (!m_state.saved || !m_state.saved->id || !m_store)
        co_return;
    QPointer<ServiceEditorController> self(this);
    QPointer<BookingStore> store = m_store;
    // Setting the flag and clearing the old error lets a failed load be tried again; until the
    // answer comes scheduleReady() is false.
    m_scheduleLoading = true;
    m_scheduleError = nullptr;
    Q_EMIT changed();
    const qint64 id = *m_state.saved->id;
    try {
        QList<ScheduleItem> items = co_await store->fetchSchedule(ScheduleOwner::service, id);
        if (!self || m_closed)
            co_return;
        m_scheduleLoading = false;
        // Stored hours turn the own-schedule switch on, an empty list turns it off.
        m_ownSchedule = !items.isEmpty();
        m_schedule->reset(items);
    } catch (...) {
        if (!self || m_closed)
            co_return;
        m_scheduleLoading = false;
        // The kept error holds scheduleReady() at false, so a save leaves the stored hours alone
        // instead of overwriting what was never read.
        m_scheduleError = std::current_exception();
    }
    Q_EMIT changed();
}

QCoro::Task<void> ServiceEditorController::save(bool formsValid)
{
    if (m_saving || !m_store || m_closed)
        co_return;
    QPointer<ServiceEditorController> self(this);
    // Set before the checks, so that a refused save also makes the fields show their messages.
    m_checked = true;
    const bool fieldsOk = fieldsValid() && formsValid;
    const QStringList found = problems();
    if (!fieldsOk || !found.isEmpty()) {
        m_error = serviceSaveRefusal(fieldsOk, found);
        Q_EMIT changed();
        co_return;
    }
    // A service with resources whose own hours were switched off: they go only when the member
    // says so.
    bool removal = false;
    if (m_state.mode != ResourceMode::none && !m_ownSchedule && scheduleReady() && !m_schedule->isEmpty()) {
        const bool yes = co_await m_prompts->confirmScheduleRemoval();
        // m_saving is not yet set while the question is open, so another save may have started or
        // the editor closed in the meantime; both are tested again before going on.
        if (!self || !yes || m_saving || m_closed)
            co_return;
        removal = true;
    }
    m_saving = true;
    m_error.clear();
    Q_EMIT changed();
    // Taken before the service is stored: m_state.saved gets its id halfway through, and the steps
    // below still need to know it was new.
    const bool isNew = !m_state.saved || !m_state.saved->id;
    QPointer<BookingStore> store = m_store;
    QString failure;
    try {
        // Thrown inside the try, so a vanished store ends like any other failure, with the message
        // set and saving released.
        if (!store)
            throw BookingStateError(tr("發生錯誤"));
        // The service first (created, or updated when its record changed), then its schedule.
        if (isNew || infoDirty()) {
            Service stored = co_await store->saveService(draft());
            if (!self)
                co_return;
            // Recorded before the schedule is sent: should that fail, the next save finds the id
            // and updates this service instead of creating a second one.
            m_state.saved = stored;
        }
        if (scheduleReady() && m_state.saved && m_state.saved->id) {
            // No value means the stored hours are left alone, while an empty list means they are
            // removed.
            std::optional<QList<ScheduleItem>> items;
            if (removal)
                items = QList<ScheduleItem>{};
            else if (schedulesActive())
                items = m_schedule->items();
            // Unchanged hours of an existing service are not sent. A new service's hours go even
            // when not dirty, as long as there are some, because the store has none for it yet.
            if (items && (removal || m_schedule->dirty() || (isNew && !items->isEmpty()))) {
                const qint64 id = *m_state.saved->id;
                QList<ScheduleItem> back = co_await store->saveSchedule(ScheduleOwner::service, id, *items);
                if (!self)
                    co_return;
                m_schedule->reset(back);
            }
        }
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    } catch (...) {
        failure = bookingErrorText(std::current_exception());
    }
    // A failure can also arrive after the controller is gone; the handlers above touch only
    // locals, so this test must come before any member is used.
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        // The saved record; the flag stays up, as the editor closes with it.
        Q_EMIT saved(*m_state.saved);
        co_return;
    }
    m_saving = false;
    // A new service that was created keeps its id: the next save updates it and retries the hours.
    const bool created = isNew && m_state.saved && m_state.saved->id;
    m_error = created ? tr("服務已建立，但可預約時段沒有存成功：") + failure + tr("。請再按一次「儲存」。") : failure;
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_service_editor_controller.cpp"
