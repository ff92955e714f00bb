/*
 * Builds the page that creates or edits one service and keeps it in step with its controllers. The
 * service, schedule and extras controllers and the store all report changes to sync(), which
 * rewrites the page from their present state. syncExtras() creates the sections that depend on the
 * store's version, and syncSections() then decides which sections the frame lists. Saving goes
 * through the service controller, whose saved signal leads to close(). close() takes effect once:
 * it emits finished() with the saved service or with nothing, and schedules the page's deletion.
 */
#include "widgets/catalogue/booking_service_editor.h"

#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/catalogue/service_extras.h"
#include "models/nav_models.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/catalogue/booking_editor_page.h"
#include "widgets/catalogue/service_extras_sections.h"
#include "widgets/schedule/schedule_editor.h"
#include "widgets/common/icons.h"
#include "widgets/common/picture_cache.h"
#include "widgets/common/shell_page_stack.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Meant to run detached: a failed load ends here and does not reach whoever started it. The
// QPointer is a copy in the coroutine's frame, so the page may go away during the load.
QCoro::Task<void> loadAddonsQuietly(QPointer<BookingStore> store)
{
    if (!store)
        co_return;
    try {
        co_await store->loadAddons();
    } catch (...) {
        // The add-on section shows what the store has.
    }
}

// A section the frame no longer lists is ours again: without a parent, it would live on.
void deleteOrphan(QWidget *section)
{
    if (section && !section->parent())
        delete section;
}

} // namespace

// A clock passed in wins over the workspace's own; with neither, the clock is null.
ServiceEditorPage::ServiceEditorPage(BookingStore *store, std::optional<Service> service, const Clock *clock,
                                     QWidget *parent)
    : QWidget(parent), m_store(store),
      m_clock(clock ? clock : (store && store->ws() ? store->ws()->clock() : nullptr)),
      m_ctl(new ServiceEditorController(store, service, this, this)), m_state(m_ctl->state())
{
    setObjectName(u"service-editor"_s);
    m_schedule = m_ctl->schedule();
    m_extras = m_ctl->extras();
    m_pictures = new PictureCache(store && store->ws() ? store->ws()->nam() : nullptr, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_frame = new BookingEditorScaffold(this);
    layout->addWidget(m_frame);
    m_frame->setTitle(service ? tr("編輯服務") : tr("新增服務"));
    m_frame->setSubtitle(service ? service->name : QString());
    m_frame->setIcon(lineIcon(Icon::eventAvailable));
    m_frame->setOnSave([this] { startSave(); });
    connect(m_frame, &BookingEditorScaffold::popped, this, [this] { close(std::nullopt); });

    // These six sections must exist before the signals are connected and sync() first runs,
    // because sync() updates them without creating them.
    m_basic = buildBasic();
    m_modeSection = buildMode();
    m_rules = buildRules();
    m_form = buildForm();
    m_scheduleSection = buildSchedule();
    m_previewSection = buildPreview();

    connect(m_ctl, &ServiceEditorController::changed, this, &ServiceEditorPage::sync);
    connect(m_ctl, &ServiceEditorController::saved, this, [this](const Service &saved) { close(saved); });
    connect(m_schedule, &ScheduleController::changed, this, &ServiceEditorPage::sync);
    connect(m_extras, &ServiceExtrasController::changed, this, &ServiceEditorPage::sync);
    if (m_store) {
        connect(m_store, &BookingStore::changed, this, &ServiceEditorPage::sync);
        if (m_store->v9() && !m_store->addonsLoaded())
            startDetached(loadAddonsQuietly(m_store), "service editor add-ons");
    }
    // Only a service that is already stored has a schedule to fetch; a new one starts without this
    // request.
    if (m_state.saved && m_state.saved->id)
        startDetached(m_ctl->loadSchedule(), "service schedule");
    sync();
    // Queued because the page is still being constructed and is not yet in the page stack; the
    // name field gets the focus once the event loop runs again. An existing service leaves the
    // focus alone.
    if (!service)
        QMetaObject::invokeMethod(m_name, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
}

// The order matters. Closing and disconnecting come first, so that no signal can call sync() on a
// page that is half taken down.
ServiceEditorPage::~ServiceEditorPage()
{
    m_ctl->close();
    m_ctl->disconnect(this);
    m_schedule->disconnect(this);
    m_extras->disconnect(this);
    if (m_store)
        m_store->disconnect(this);
    // The sections first (they show the extras' rows), then what they showed: those the frame
    // does not list now, then the frame with the rest.
    for (QWidget *section : {m_basic, m_modeSection, m_rules, m_form, m_scheduleSection, m_previewSection})
        deleteOrphan(section);
    deleteOrphan(m_variants);
    deleteOrphan(m_addons);
    deleteOrphan(m_upgrade);
    deleteOrphan(m_staff);
    deleteOrphan(m_combo);
    // Done here and not left to the base destructor, so that the sections go while the controllers
    // they point to still exist.
    delete m_frame;
    m_frame = nullptr;
}

// The duration and price that staff adjustments are measured against. A valid first variant wins:
// with 90 minutes at 1200 there and 60 minutes at 800 on the service, the result is 90 and 1200.
// With no variants, or an invalid first one, it is 60 and 800.
std::pair<qint64, qint64> ServiceEditorPage::baseCombo() const
{
    const auto &rows = m_extras->rows();
    if (!rows.isEmpty() && rows.first()) {
        const ServiceVariant first = rows.first()->value();
        if (!first.validate())
            return {first.durationMin, first.price};
    }
    return {m_state.duration, priceOf(m_state.price)};
}

// If the controller reports that the edit had no effect, nothing is redrawn. The queued sync()
// belongs to this page and is dropped if the page is deleted first.
void ServiceEditorPage::change(const std::function<void(ServiceEditorState &)> &edit)
{
    if (!m_ctl->edit(edit))
        return;
    // Controls may be replaced by this change: never while their own signal is being delivered.
    QMetaObject::invokeMethod(this, &ServiceEditorPage::sync, Qt::QueuedConnection);
}

// Can be called any number of times, since it sets everything from the current state. It stops
// once the controller is closed, because a queued call may still arrive while the page waits for
// deletion. syncExtras() has to run before syncSections(), which lists the sections it creates.
void ServiceEditorPage::sync()
{
    if (m_ctl->isClosed())
        return;
    m_frame->setDirty(isDirty());
    m_frame->setSaving(m_ctl->isSaving());
    m_frame->setError(m_ctl->error());
    syncBasic();
    syncMode();
    syncRules();
    syncForm();
    syncSchedule();
    syncPreview();
    syncExtras();
    syncSections();
}

void ServiceEditorPage::syncExtras()
{
    const bool v9 = m_store && m_store->v9();
    const bool editable = !m_ctl->isSaving();
    if (!v9)
        return;
    // The variants, add-ons and combo preview are made together, so testing one pointer covers all
    // three. Later calls only update them.
    if (!m_variants) {
        m_variants = new ServiceVariantsSection(m_extras, editable, m_state.duration, priceOf(m_state.price));
        m_addons = new ServiceAddonsSection(m_store, m_extras, editable, m_state.saved ? m_state.saved->id : std::nullopt,
                                            m_state.name, [this] { goAddons(); });
        m_combo = new ServiceComboPreview(m_store, m_extras, m_state.duration, priceOf(m_state.price), comboResourceIds(),
                                          m_state.before, m_state.after);
        m_frame->setPreview(m_combo, 3);
    }
    m_variants->setEditable(editable);
    m_variants->setBase(m_state.duration, priceOf(m_state.price));
    m_addons->setEditable(editable);
    m_addons->setServiceName(m_state.name);
    m_combo->setBase(m_state.duration, priceOf(m_state.price));
    m_combo->setResourceIds(comboResourceIds());
    m_combo->setBuffers(m_state.before, m_state.after);
    // Made the first time a mode with resources is chosen, then kept: going back to the mode
    // without resources hides it but does not delete it. Its base comes from baseCombo(), while
    // the other sections take the service's own duration and price.
    if (m_state.mode != ResourceMode::none) {
        const auto [minutes, price] = baseCombo();
        if (!m_staff)
            m_staff = new ServiceStaffPricingSection(m_store, m_extras, comboResourceIds(), minutes, price, editable);
        else if (m_staffEditable != editable)
            m_staff->setEditable(editable);
        // Remembers what the section was last given, so setEditable() is called only on a real
        // change. A new section already got the value in its constructor.
        m_staffEditable = editable;
        m_staff->setResourceIds(comboResourceIds());
        m_staff->setBase(minutes, price);
    }
}

void ServiceEditorPage::syncSections()
{
    const bool v9 = m_store && m_store->v9();
    const QStringList found = problems();
    QList<BookingEditorSection> sections;
    sections << BookingEditorSection{tr("基本資料"), lineIcon(Icon::info), m_basic, {}};
    if (v9) {
        sections << BookingEditorSection{tr("方案"), lineIcon(Icon::layers), m_variants, problemBadge(found, {tr("方案")})};
        sections << BookingEditorSection{tr("加選項目"), lineIcon(Icon::addBox), m_addons, {}};
    } else {
        if (!m_upgrade)
            m_upgrade = new ServiceV9UpgradeSection(m_store ? m_store->workerVersion() : QString());
        sections << BookingEditorSection{tr("方案與加選"), lineIcon(Icon::layers), m_upgrade, {}};
    }
    // Also true without a store. The warning badge appears only if the mode calls for resources.
    const bool noResources =
        !m_store || resourceIdsOrdered(m_state.resources, m_store->resources()).isEmpty();
    sections << BookingEditorSection{tr("預約方式"), lineIcon(Icon::people), m_modeSection,
                                     m_state.mode != ResourceMode::none && noResources ? tr("未選資源") : QString()};
    if (v9 && m_state.mode != ResourceMode::none && m_staff)
        sections << BookingEditorSection{tr("人員分價"), lineIcon(Icon::priceTag), m_staff,
                                         problemBadge(found, {tr("加減時間"), tr("加價")})};
    sections << BookingEditorSection{tr("時段設定"), lineIcon(Icon::tune), m_rules, {}};
    sections << BookingEditorSection{tr("預約表單"), lineIcon(Icon::assignment), m_form, {}};
    QString scheduleBadge;
    // Without resources, the service's own hours are the only ones, so an empty schedule is marked
    // as required. While the schedule is still loading the mark is held back, or a service that
    // has hours would briefly show it.
    if (m_state.mode == ResourceMode::none && m_schedule->isEmpty() && !m_ctl->scheduleLoading())
        scheduleBadge = tr("必填");
    else
        scheduleBadge = problemBadge(found, {tr("週期規則"), tr("特別日")});
    sections << BookingEditorSection{tr("可預約時段"), lineIcon(Icon::schedule), m_scheduleSection, scheduleBadge};
    sections << BookingEditorSection{tr("預覽"), lineIcon(Icon::eye), m_previewSection, {}};
    m_frame->setSections(sections);
}

bool ServiceEditorPage::validateForms()
{
    // Every form runs, so that each invalid row shows its message.
    if (m_variants && m_store && m_store->v9())
        return m_variants->validate();
    return true;
}

void ServiceEditorPage::startSave()
{
    // Repeated clicks during a save do nothing. The form result is passed to save() and not acted
    // on here, so the controller is called for invalid forms too.
    if (m_ctl->isSaving() || m_ctl->isClosed() || !m_store)
        return;
    startDetached(m_ctl->save(validateForms()), "service save");
}

// Only asks; nothing is removed here. The caller waits for the answer and acts on it.
QCoro::Task<bool> ServiceEditorPage::confirmScheduleRemoval()
{
    BookingChoiceDialog *ask = confirmBookingAction(this, tr("移除這項服務自己的時段？"),
                                                    tr("目前服務另外設有時段限制。關閉後將只依資源的時段開放預約。"),
                                                    tr("移除並儲存"));
    co_return co_await answerOf(ask);
}

ServiceVariantsSection *ServiceEditorPage::variantsSection() const { return m_variants; }
ServiceAddonsSection *ServiceEditorPage::addonsSection() const { return m_addons; }
ServiceStaffPricingSection *ServiceEditorPage::staffSection() const { return m_staff; }
ServiceComboPreview *ServiceEditorPage::comboPreview() const { return m_combo; }

void ServiceEditorPage::goAddons() { startDetached(leaveForAddons(), "service editor to add-ons"); }

QCoro::Task<void> ServiceEditorPage::leaveForAddons()
{
    if (m_ctl->isSaving() || m_ctl->isClosed())
        co_return;
    QPointer<ServiceEditorPage> self(this);
    if (isDirty()) {
        const bool yes = co_await m_frame->confirmDiscard();
        // Everything is tested again because a save or a close may have happened while the
        // question was open. `self` comes first, as the other tests read members of the page.
        if (!self || !yes || m_ctl->isSaving() || m_ctl->isClosed())
            co_return;
    }
    close(std::nullopt);
    AppNav::go(u"bookings.addons"_s);
}

// Closing the controller before emitting makes a second call, even from a handler of finished(),
// return at once. deleteLater() is needed because this runs inside signals of the page's own
// controller and frame.
void ServiceEditorPage::close(std::optional<Service> result)
{
    if (m_ctl->isClosed())
        return;
    m_ctl->close();
    Q_EMIT finished(result);
    deleteLater();
}

// The page is created without a parent and handed to the page stack. It deletes itself after
// finished(), so the returned pointer must not be kept beyond that.
ServiceEditorPage *openServiceEditor(QWidget *context, BookingStore *store, std::optional<Service> service)
{
    auto *page = new ServiceEditorPage(store, std::move(service));
    ShellPageStack::push(context, page);
    return page;
}

QCoro::Task<std::optional<Service>> showServiceEditor(QWidget *context, BookingStore *store,
                                                      std::optional<Service> service)
{
    ServiceEditorPage *page = openServiceEditor(context, store, std::move(service));
    const auto result = co_await signalOrDestroyed(page, &ServiceEditorPage::finished);
    // Two levels of optional meet here: the outer one is empty if the page was destroyed without
    // finishing, the inner one if it was closed without saving. The caller gets an empty result
    // for both.
    if (!result)
        co_return std::nullopt;
    co_return *result;
}

} // namespace tovalia

#include "moc_booking_service_editor.cpp"
