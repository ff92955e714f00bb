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

ServiceEditorPage::ServiceEditorPage(BookingStore *store, std::optional<Service> service, const Clock *clock,
                                     QWidget *parent)
    : QWidget(parent), m_store(store),
      m_clock(clock ? clock : (store && store->ws() ? store->ws()->clock() : nullptr)),
      m_state(ServiceEditorState::from(service, store ? store->booking() : BookingSettings{})), m_opened(service)
{
    setObjectName(u"service-editor"_s);
    m_schedule = new ScheduleController(this);
    m_extras = new ServiceExtrasController(service, this);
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

    m_basic = buildBasic();
    m_modeSection = buildMode();
    m_rules = buildRules();
    m_form = buildForm();
    m_scheduleSection = buildSchedule();
    m_previewSection = buildPreview();

    connect(m_schedule, &ScheduleController::changed, this, &ServiceEditorPage::sync);
    connect(m_extras, &ServiceExtrasController::changed, this, &ServiceEditorPage::sync);
    if (m_store) {
        connect(m_store, &BookingStore::changed, this, &ServiceEditorPage::sync);
        if (m_store->v9() && !m_store->addonsLoaded())
            startDetached(loadAddonsQuietly(m_store), "service editor add-ons");
    }
    // A new editor's own starting point: what counts as unchanged until its first save.
    if (!m_state.saved)
        m_initialSig = serviceSig(draft());
    if (m_state.saved && m_state.saved->id)
        startDetached(loadSchedule(), "service schedule");
    sync();
    if (!service)
        QMetaObject::invokeMethod(m_name, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
}

ServiceEditorPage::~ServiceEditorPage()
{
    m_closed = true;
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
    delete m_frame;
    m_frame = nullptr;
}

Service ServiceEditorPage::draft() const
{
    const QList<Resource> resources = m_store ? m_store->resources() : QList<Resource>{};
    const QList<Addon> addons = m_store ? m_store->addons() : QList<Addon>{};
    return serviceDraft(m_state, resources, *m_extras, addons, m_store && m_store->v9());
}

bool ServiceEditorPage::infoDirty() const
{
    const QString baseline = m_state.saved ? serviceSig(*m_state.saved) : m_initialSig;
    return serviceSig(draft()) != baseline;
}

bool ServiceEditorPage::scheduleDirty() const { return scheduleReady() && m_schedule->dirty(); }

QList<qint64> ServiceEditorPage::comboResourceIds() const
{
    if (m_state.mode == ResourceMode::none || !m_store)
        return {};
    return resourceIdsOrdered(m_state.resources, m_store->resources());
}

QStringList ServiceEditorPage::problems() const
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
    if (scheduleReady() && schedulesActive())
        in.scheduleMessages = m_schedule->validate();
    if (m_store && m_store->v9()) {
        QPointer<BookingStore> store = m_store;
        in.extrasProblems = m_extras->problems(m_state.duration, priceOf(m_state.price), comboResourceIds(),
                                               [store](qint64 id) {
                                                   const QString fallback = u"#"_s + QString::number(id);
                                                   return store ? store->resourceName(id, fallback) : fallback;
                                               });
    }
    return serviceEditorProblems(in);
}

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

void ServiceEditorPage::change(const std::function<void(ServiceEditorState &)> &edit)
{
    if (m_saving || m_closed)
        return;
    edit(m_state);
    // Controls may be replaced by this change: never while their own signal is being delivered.
    QMetaObject::invokeMethod(this, &ServiceEditorPage::sync, Qt::QueuedConnection);
}

void ServiceEditorPage::sync()
{
    if (m_closed)
        return;
    m_frame->setDirty(isDirty());
    m_frame->setSaving(m_saving);
    m_frame->setError(m_error);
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
    const bool editable = !m_saving;
    if (!v9)
        return;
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
    if (m_state.mode != ResourceMode::none) {
        const auto [minutes, price] = baseCombo();
        if (!m_staff)
            m_staff = new ServiceStaffPricingSection(m_store, m_extras, comboResourceIds(), minutes, price, editable);
        else if (m_staffEditable != editable)
            m_staff->setEditable(editable);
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
    if (m_state.mode == ResourceMode::none && m_schedule->isEmpty() && !m_scheduleLoading)
        scheduleBadge = tr("必填");
    else
        scheduleBadge = problemBadge(found, {tr("週期規則"), tr("特別日")});
    sections << BookingEditorSection{tr("可預約時段"), lineIcon(Icon::schedule), m_scheduleSection, scheduleBadge};
    sections << BookingEditorSection{tr("預覽"), lineIcon(Icon::eye), m_previewSection, {}};
    m_frame->setSections(sections);
}

bool ServiceEditorPage::validateFields()
{
    m_checked = true;
    bool ok = !serviceNameProblem(m_state.name) && !servicePictureProblem(m_state.image);
    ok = !numProblem(m_state.notice, m_state.useShopLimits, 0, ServiceEditorLimits::kMaxNotice) && ok;
    ok = !numProblem(m_state.maxDays, m_state.useShopLimits, ServiceEditorLimits::kMinDays, ServiceEditorLimits::kMaxDays)
        && ok;
    // Every form runs, so that each invalid field shows its message.
    if (m_variants && m_store && m_store->v9())
        ok = m_variants->validate() && ok;
    return ok;
}

void ServiceEditorPage::startSave() { startDetached(save(), "service save"); }

QCoro::Task<void> ServiceEditorPage::save()
{
    if (m_saving || !m_store || m_closed)
        co_return;
    QPointer<ServiceEditorPage> self(this);
    const bool fieldsOk = validateFields();
    const QStringList found = problems();
    if (!fieldsOk || !found.isEmpty()) {
        m_error = serviceSaveRefusal(fieldsOk, found);
        sync();
        co_return;
    }
    bool removal = false;
    if (m_state.mode != ResourceMode::none && !m_ownSchedule && scheduleReady() && !m_schedule->isEmpty()) {
        BookingChoiceDialog *ask = confirmBookingAction(this, tr("移除這項服務自己的時段？"),
                                                        tr("目前服務另外設有時段限制。關閉後將只依資源的時段開放預約。"),
                                                        tr("移除並儲存"));
        const bool yes = co_await answerOf(ask);
        if (!self || !yes || m_saving || m_closed)
            co_return;
        removal = true;
    }
    m_saving = true;
    m_error.clear();
    sync();
    const bool isNew = !m_state.saved || !m_state.saved->id;
    QPointer<BookingStore> store = m_store;
    QString failure;
    try {
        if (!store)
            throw BookingStateError(tr("發生錯誤"));
        if (isNew || infoDirty()) {
            Service stored = co_await store->saveService(draft());
            if (!self)
                co_return;
            m_state.saved = stored;
        }
        if (scheduleReady() && m_state.saved && m_state.saved->id) {
            std::optional<QList<ScheduleItem>> items;
            if (removal)
                items = QList<ScheduleItem>{};
            else if (schedulesActive())
                items = m_schedule->items();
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
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        close(m_state.saved);
        co_return;
    }
    m_saving = false;
    const bool created = isNew && m_state.saved && m_state.saved->id;
    m_error = created ? tr("服務已建立，但可預約時段沒有存成功：") + failure + tr("。請再按一次「儲存」。") : failure;
    sync();
}

QCoro::Task<void> ServiceEditorPage::loadSchedule()
{
    if (!m_state.saved || !m_state.saved->id || !m_store)
        co_return;
    QPointer<ServiceEditorPage> self(this);
    QPointer<BookingStore> store = m_store;
    m_scheduleLoading = true;
    m_scheduleError = nullptr;
    sync();
    const qint64 id = *m_state.saved->id;
    try {
        QList<ScheduleItem> items = co_await store->fetchSchedule(ScheduleOwner::service, id);
        if (!self || m_closed)
            co_return;
        m_scheduleLoading = false;
        m_ownSchedule = !items.isEmpty();
        m_schedule->reset(items);
    } catch (...) {
        if (!self || m_closed)
            co_return;
        m_scheduleLoading = false;
        m_scheduleError = std::current_exception();
    }
    sync();
}

ServiceVariantsSection *ServiceEditorPage::variantsSection() const { return m_variants; }
ServiceAddonsSection *ServiceEditorPage::addonsSection() const { return m_addons; }
ServiceStaffPricingSection *ServiceEditorPage::staffSection() const { return m_staff; }
ServiceComboPreview *ServiceEditorPage::comboPreview() const { return m_combo; }

void ServiceEditorPage::goAddons() { startDetached(leaveForAddons(), "service editor to add-ons"); }

QCoro::Task<void> ServiceEditorPage::leaveForAddons()
{
    if (m_saving || m_closed)
        co_return;
    QPointer<ServiceEditorPage> self(this);
    if (isDirty()) {
        const bool yes = co_await m_frame->confirmDiscard();
        if (!self || !yes || m_saving || m_closed)
            co_return;
    }
    close(std::nullopt);
    AppNav::go(u"bookings.addons"_s);
}

void ServiceEditorPage::close(std::optional<Service> result)
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT finished(result);
    deleteLater();
}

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
    if (!result)
        co_return std::nullopt;
    co_return *result;
}

} // namespace tovalia
