/*
 * Holds the choices behind a new booking and derives from them the texts, the estimate, the slot
 * picker's inputs and finally the create request. Operator actions change the choices, call
 * requote() where the price may change, and then emit changed() so that the view reads the derived
 * values again. A quote passes through requote(), the debounce timer, fireQuote() and
 * fetchQuote(), and a generation counter decides which reply counts. The object may be closed or
 * destroyed while a coroutine waits, so each one checks for that after its co_await. open()
 * follows construction and starts the loads and the first quote.
 */
#include "models/booking/booking_create_logic.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "models/booking/booking_store.h"
#include "models/booking/booking_answers.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_readers.h"

#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Serves the free functions and EstimateLine::text(); inside BookingCreateForm the tr() that
// Q_OBJECT declares hides it.
QString tr(const char *text) { return QCoreApplication::translate("BookingCreateForm", text); }

QString sep() { return u"・"_s; }

} // namespace

// ---- Texts and checks ------------------------------------------------------------------------

QString serviceItemText(const Service &service)
{
    QStringList parts{service.name};
    const auto [shortest, longest] = service.durationRange();
    parts << (shortest == longest ? fmtMinutes(shortest) : fmtMinutes(shortest) + u"–"_s + fmtMinutes(longest));
    const auto [lowest, highest] = service.priceRange();
    if (highest >= 1)
        parts << fmtPrice(lowest) + (lowest != highest ? tr(" 起") : QString());
    parts << labelOf(service.resourceMode);
    return parts.join(sep());
}

QString variantChipText(const ServiceVariant &variant)
{
    if (variant.name.contains(QString::number(variant.durationMin)))
        return variant.name + sep() + fmtPrice(variant.price);
    return variant.name + sep() + fmtMinutes(variant.durationMin) + sep() + fmtPrice(variant.price);
}

QString addonChipText(const Addon &addon)
{
    QString text = addon.name;
    if (addon.durationMin >= 1)
        text += u" +"_s + QString::number(addon.durationMin) + tr(" 分");
    if (addon.price >= 1)
        text += u" +"_s + fmtPrice(addon.price);
    return text;
}

QString phoneCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // The explicit range keeps ASCII digits; QChar::isDigit() would also let full-width and other
    // scripts' digits through.
    for (const QChar c : text)
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'(' || c == u')' || c == u' ' || c == u'#')
            out.append(c);
    return out;
}

std::optional<QString> phoneCheck(const QString &phone)
{
    // Separators don't count: "02-2345" has 6 digits and gets the message, "+886 2 1234" has 8 and
    // passes. An empty phone passes too, so the phone is optional.
    int digits = 0;
    for (const QChar c : phone)
        if (c >= u'0' && c <= u'9')
            ++digits;
    if (digits >= 1 && digits <= 7)
        return tr("電話號碼看起來不完整");
    return std::nullopt;
}

std::optional<QString> nameCheck(const QString &name)
{
    if (name.trimmed().isEmpty())
        return tr("請輸入顧客姓名");
    return std::nullopt;
}

Json submittedAnswers(const Json &values, const QList<BookingFormField> &fields)
{
    Json picked = Json::object();
    // Going through the fields drops answers whose question the chosen service doesn't ask, which
    // can remain in the map after a change of service. When two fields share a key, the first one
    // places it.
    if (values.is_object())
        for (const BookingFormField &field : fields) {
            const std::string key = field.key.toStdString();
            if (values.contains(key) && !picked.contains(key))
                picked[key] = values[key];
        }
    return compactFieldValues(picked);
}

std::optional<QSet<qint64>> allowedResourcesFor(bool v9, const std::optional<Service> &service,
                                                const QList<Addon> &addons, const QSet<qint64> &chosen)
{
    if (!v9 || !service || service->resourceMode == ResourceMode::none)
        return std::nullopt;
    // None means no limit, while an empty set means that no resource fits the chosen add-ons;
    // callers must keep the two apart.
    std::optional<QSet<qint64>> allowed;
    for (const Addon &addon : addons) {
        if (!addon.id || !chosen.contains(*addon.id) || addon.resourceIds.isEmpty())
            continue;
        const QSet<qint64> own(addon.resourceIds.cbegin(), addon.resourceIds.cend());
        // The first limited add-on starts from the service's own resources and later ones narrow
        // the set. With a service on {1, 2, 3} and add-ons on {2, 3} and {3, 4}, it goes from {2,
        // 3} to {3}.
        if (!allowed)
            allowed = QSet<qint64>(service->resourceIds.cbegin(), service->resourceIds.cend());
        allowed->intersect(own);
    }
    return allowed;
}

QString slotTakenText(const SlotSelection &selection)
{
    return fmtMdW(selection.date) + u' ' + selection.time +
           tr(" 剛剛被其他人訂走了，已重新整理可預約時段，請改選其他時段。");
}

QString EstimateLine::text() const
{
    if (needsVariant)
        return tr("選擇方案後顯示時長與金額");
    return tr("總時長 ") + minutes + tr("・金額 ") + total + tail;
}

// ---- The dialog's state ------------------------------------------------------------------------

BookingCreateForm::BookingCreateForm(BookingStore *data, QObject *parent) : QObject(parent), m_data(data)
{
    m_quoteTimer = new QTimer(this);
    m_quoteTimer->setSingleShot(true);
    m_quoteTimer->setInterval(kQuoteDebounceMs);
    connect(m_quoteTimer, &QTimer::timeout, this, &BookingCreateForm::fireQuote);
    // The key is made once per form and not per attempt, so that a repeated submit() can carry the
    // same one. submit() decides when it is replaced.
    if (m_data && m_data->api())
        m_requestKey = m_data->api()->newRequestKey();
    else
        m_requestKey = newRequestKey(*SystemClock::instance());
    // A lone service is chosen without asking for a quote here; open() does that.
    const QList<Service> offered = services();
    if (offered.size() == 1) {
        m_serviceId = offered.first().id;
        if (offered.first().variants.size() == 1)
            m_variantId = offered.first().variants.first().id;
    }
}

BookingCreateForm::~BookingCreateForm() { m_closed = true; }

void BookingCreateForm::open(std::optional<qint64> customerId)
{
    if (!m_data)
        return;
    if (customerId)
        startDetached(loadCustomer(*customerId), "booking customer load");
    if (m_data->v9() && !m_data->addonsLoaded())
        startDetached(loadAddons(), "booking add-ons load");
    // The timer's context object drops the call if the form is destroyed first, and alive() covers
    // a close() in between.
    if (m_serviceId)
        QTimer::singleShot(0, this, [this] {
            if (alive())
                requote();
        });
}

void BookingCreateForm::close()
{
    // Running requests are not cancelled. When they resume they find alive() false and leave
    // without changing state or emitting a signal, and that includes a create request already
    // sent.
    m_closed = true;
    m_quoteTimer->stop();
    ++m_quoteGeneration;
}

// ---- Derived values ------------------------------------------------------------------------------

QList<Service> BookingCreateForm::services() const
{
    QList<Service> out;
    if (m_data)
        for (const Service &s : m_data->services())
            if (s.active && s.id)
                out.append(s);
    return out;
}

std::optional<Service> BookingCreateForm::service() const
{
    // Only the id is stored and the service is looked up on every call, so a change in the store
    // shows at once. Code that reads several members should take one local copy.
    return m_data ? m_data->serviceById(m_serviceId) : std::nullopt;
}

bool BookingCreateForm::needsVariant() const
{
    const auto s = service();
    // Without v9 a missing variant blocks neither the estimate nor canSubmit().
    return m_data && m_data->v9() && s && s->hasVariants() && !m_variantId;
}

QList<Addon> BookingCreateForm::addons() const
{
    const auto s = service();
    if (!m_data || !m_data->v9() || !s)
        return {};
    return m_data->addonsOf(*s);
}

QList<qint64> BookingCreateForm::addonList() const
{
    // Walking addons() instead of m_addons gives a stable order, which a QSet lacks, and leaves
    // out ticked ids that the service doesn't offer.
    QList<qint64> out;
    for (const Addon &a : addons())
        if (a.id && m_addons.contains(*a.id))
            out.append(*a.id);
    return out;
}

std::optional<ComboEstimate> BookingCreateForm::localEstimate() const
{
    const auto s = service();
    if (!s)
        return std::nullopt;
    // A staff adjustment applies once the selection names a resource that has one; with automatic
    // assignment the base duration and price count.
    std::optional<StaffAdjust> adjust;
    if (m_selection && m_selection->resourceId && s->staffAdjust.contains(*m_selection->resourceId))
        adjust = s->staffAdjust.value(*m_selection->resourceId);
    std::optional<ServiceVariant> variant;
    if (m_variantId)
        for (const ServiceVariant &v : s->variants)
            if (v.id == m_variantId)
                variant = v;
    QList<Addon> chosen;
    for (const Addon &a : addons())
        if (a.id && m_addons.contains(*a.id))
            chosen.append(a);
    return estimateCombo(s->durationMin, s->price, adjust, variant, chosen);
}

std::optional<qint64> BookingCreateForm::minutes() const
{
    // The server's quote wins over the local estimate, here and in estimate().
    if (m_quote)
        return m_quote->durationMin;
    if (const auto local = localEstimate())
        return local->minutes;
    return std::nullopt;
}

QMap<qint64, QString> BookingCreateForm::resourceNotes() const
{
    QMap<qint64, QString> notes;
    const auto s = service();
    // The notes need a quote, since the figures per resource come from its reply, and they are
    // left out when the service has no staff adjustments.
    if (!m_quote || !s || s->staffAdjust.isEmpty())
        return notes;
    for (const QuoteResource &r : m_quote->resources)
        notes.insert(r.id, fmtMinutes(r.durationMin) + sep() + fmtPrice(r.unitPrice));
    return notes;
}

std::optional<QSet<qint64>> BookingCreateForm::allowedResources() const
{
    return allowedResourcesFor(m_data && m_data->v9(), service(), addons(), m_addons);
}

QList<BookingFormField> BookingCreateForm::formFields() const
{
    const auto s = service();
    if (!m_data || !s)
        return {};
    return s->formFieldsOf(m_data->fields());
}

bool BookingCreateForm::showsEstimate() const
{
    const auto s = service();
    return m_data && m_data->v9() && s && (s->hasVariants() || !addons().isEmpty() || !s->staffAdjust.isEmpty());
}

EstimateLine BookingCreateForm::estimate() const
{
    EstimateLine line;
    if (needsVariant()) {
        line.needsVariant = true;
        return line;
    }
    const auto s = service();
    const auto local = localEstimate();
    const qint64 quantity = m_selection ? m_selection->quantity : 1;
    const qint64 servicePrice = s ? s->price : 0;
    const qint64 unitFallback = local ? local->price : servicePrice;
    const qint64 minutes = m_quote ? m_quote->durationMin : local ? local->minutes : (s ? s->durationMin : 0);
    const qint64 unit = m_quote ? m_quote->unitPrice : unitFallback;
    // The quote's amount already covers the quantity, so just the fallback is multiplied: a local
    // price of 1000 for 2 places gives 2000, with "（NT$1,000 × 2 位）" in the tail.
    const qint64 total = m_quote ? m_quote->amount : bookingjson::saturatingMul(unitFallback, quantity);
    line.minutes = fmtMinutes(minutes);
    line.total = fmtPrice(total);
    if (quantity >= 2)
        line.tail += tr("（") + fmtPrice(unit) + tr(" × ") + QString::number(quantity) + tr(" 位）");
    // The mark appears after a failed quote. While the first quote is still on its way, the local
    // figures show without it.
    if (!m_quote && m_quoteError)
        line.tail += tr("・估算");
    return line;
}

QString BookingCreateForm::staffPricingNote() const
{
    const auto s = service();
    if (!m_data || !m_data->v9() || !s || s->resourceMode == ResourceMode::none || s->staffAdjust.isEmpty() ||
        (m_selection && m_selection->resourceId) || needsVariant())
        return {};
    return tr("不同人員的價格與時間不同（見下方人員），選好人員與時段後會更新金額。");
}

QString BookingCreateForm::summaryText() const
{
    if (!m_selection)
        return {};
    QString text = fmtYmdW(m_selection->date) + u' ' + m_selection->time;
    const auto s = service();
    if (s && s->resourceMode != ResourceMode::none) {
        // A selection without a resource is valid and reads as automatic assignment.
        const auto id = m_selection->resourceId;
        text += sep() + (id ? m_data->resourceName(id, tr("資源 #") + QString::number(*id)) : tr("自動安排資源"));
    }
    if (m_selection->quantity >= 2)
        text += sep() + QString::number(m_selection->quantity) + tr(" 位");
    if (const auto m = minutes())
        text += sep() + fmtMinutes(*m);
    // The price comes from the quote alone, whereas the minutes above may come from the local
    // estimate.
    if (m_quote && m_quote->amount >= 1)
        text += sep() + fmtPrice(m_quote->amount);
    return text;
}

QString BookingCreateForm::footerText() const
{
    if (m_customer)
        return tr("預約會記在「") + m_customer->label() + tr("」名下。");
    return tr("沒有選擇顧客時，系統會依電話自動對應或建立顧客；後台建立的預約不會綁定 LINE，不會收到 LINE 通知與提醒。");
}

bool BookingCreateForm::canSubmit() const
{
    // Name and phone are not looked at here. submit() checks them and returns without a message,
    // so the caller has to show the texts of nameCheck() and phoneCheck(). m_submitting keeps a
    // second request from starting while one runs.
    return !m_submitting && service() && m_selection && !needsVariant();
}

SlotPickerInputs BookingCreateForm::pickerInputs(const std::optional<QDateTime> &initialDate) const
{
    const bool v9 = m_data && m_data->v9();
    SlotPickerInputs in;
    in.service = service();
    in.initialDate = initialDate;
    // A lone variant is preselected without regard to v9, so it is held back here, as in submit().
    in.variantId = v9 ? m_variantId : std::nullopt;
    if (v9)
        in.addonIds = addonList();
    in.allowedResourceIds = allowedResources();
    in.resourceNotes = resourceNotes();
    if (needsVariant())
        in.hint = tr("請先選擇方案，再挑選日期與時段。");
    return in;
}

// ---- Operator actions ----------------------------------------------------------------------------

void BookingCreateForm::chooseService(qint64 id)
{
    // The id is set first because service() reads it, and the variant is settled before requote(),
    // which asks needsVariant(). Customer, texts and answers survive the change.
    m_serviceId = id;
    m_selection.reset();
    m_addons.clear();
    m_variantId.reset();
    if (const auto s = service(); s && s->variants.size() == 1)
        m_variantId = s->variants.first().id;
    requote();
    Q_EMIT changed();
}

void BookingCreateForm::chooseVariant(qint64 id)
{
    m_variantId = id;
    // The slot was picked for the former combination, so it has to be picked again. The ticked
    // add-ons stay.
    m_selection.reset();
    requote();
    Q_EMIT changed();
}

void BookingCreateForm::toggleAddon(qint64 id, bool ticked)
{
    if (ticked)
        m_addons.insert(id);
    else
        m_addons.remove(id);
    m_selection.reset();
    requote();
    Q_EMIT changed();
}

void BookingCreateForm::takeSelection(const std::optional<SlotSelection> &selection)
{
    const auto resourceOf = [](const std::optional<SlotSelection> &s) { return s ? s->resourceId : std::nullopt; };
    const auto quantityOf = [](const std::optional<SlotSelection> &s) {
        return s ? std::optional<qint64>(s->quantity) : std::nullopt;
    };
    // This must be compared before m_selection is overwritten. The quote query carries resource
    // and quantity but no date or time, so moving to another time asks for no new quote. Going
    // from no selection to one with quantity 1 does count as a move.
    const bool moved = resourceOf(selection) != resourceOf(m_selection) || quantityOf(selection) != quantityOf(m_selection);
    m_selection = selection;
    if (moved)
        requote();
    Q_EMIT changed();
}

void BookingCreateForm::applyCustomer(const std::optional<CustomerLite> &customer)
{
    m_customer = customer;
    if (!customer) {
        Q_EMIT changed();
        return;
    }
    const QString label = customer->label();
    // A label that begins with this prefix is not used as a name, so whatever was typed stays. An
    // empty phone likewise leaves the typed one alone.
    if (!label.startsWith(tr("顧客 #")))
        m_name = label;
    if (!customer->phone.isEmpty())
        m_phone = customer->phone;
    // The customer's prefill goes on top of the current answers: it replaces those under the same
    // keys and keeps the rest.
    Json initial = m_values.is_object() ? m_values : Json::object();
    const Json prefill = customer->prefillFor(m_data ? m_data->fields() : QList<BookingFormField>{});
    for (auto it = prefill.begin(); it != prefill.end(); ++it)
        initial[it.key()] = it.value();
    m_initialValues = initial;
    m_values = initial;
    // The signals come after the whole state is set, so a slot that reads the form sees the new
    // texts and answers together.
    Q_EMIT textsReplaced();
    Q_EMIT initialValuesReplaced();
    Q_EMIT changed();
}

void BookingCreateForm::setName(const QString &name)
{
    m_name = name;
    Q_EMIT changed();
}

// Neither this setter nor setNote() emits changed(); submit() reads both values when it runs.
void BookingCreateForm::setPhone(const QString &phone) { m_phone = phone; }

void BookingCreateForm::setNote(const QString &note) { m_note = note; }

void BookingCreateForm::setValues(const Json &values)
{
    // m_initialValues stays as it was, so typing does not count as a new set of initial answers.
    // Anything but an object becomes an empty map.
    m_values = values.is_object() ? values : Json::object();
    Q_EMIT changed();
}

// ---- Asynchronous steps --------------------------------------------------------------------------

QCoro::Task<void> BookingCreateForm::loadCustomer(qint64 id)
{
    // The coroutine can outlive the form. After the wait self has to be tested before alive(),
    // which reads a member.
    QPointer self(this);
    if (!m_data)
        co_return;
    m_loadingCustomer = true;
    Q_EMIT changed();
    std::optional<CustomerLite> found;
    std::optional<QString> failure;
    try {
        auto task = m_data->fetchCustomer(id);
        found = co_await task;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    } catch (...) {
        failure = bookingErrorText(std::runtime_error("unknown"));
    }
    if (!self || !alive())
        co_return;
    // A lookup that ends without a customer and without an exception leaves the form as it was and
    // shows no error.
    if (found)
        applyCustomer(found);
    if (failure)
        m_error = tr("無法載入顧客資料：") + *failure;
    m_loadingCustomer = false;
    Q_EMIT changed();
}

QCoro::Task<void> BookingCreateForm::loadAddons()
{
    QPointer self(this);
    auto task = m_data->loadAddons();
    try {
        co_await task;
    } catch (...) {
        co_return; // the add-on chips stay absent
    }
    if (self && alive())
        Q_EMIT changed();
}

void BookingCreateForm::requote()
{
    // Each change restarts the wait: with changes at 0, 100 and 200 ms, one quote goes out at 450
    // ms. No signal is emitted here, so callers emit changed() themselves.
    m_quoteTimer->stop();
    const auto s = service();
    if (m_data && m_data->v9() && s && s->id && !needsVariant()) {
        m_quoteTimer->start();
        return;
    }
    // A reply still on its way belongs to a combination that no longer stands.
    ++m_quoteGeneration;
    m_quote.reset();
    m_quoteError = nullptr;
    // fetchQuote() returns early for an outdated reply without touching this flag, so it has to be
    // cleared here.
    m_quoting = false;
}

void BookingCreateForm::fireQuote()
{
    // This matters when it is called directly: a wait still running would otherwise send a second
    // quote.
    m_quoteTimer->stop();
    startDetached(fetchQuote(), "booking quote");
}

QCoro::Task<void> BookingCreateForm::fetchQuote()
{
    QPointer self(this);
    const auto s = service();
    if (!m_data || !s || !s->id || !alive())
        co_return;
    // The number is taken before the wait and compared after it. If request 5 starts while 4 is
    // under way, the reply to 4 is dropped and m_quoting stays true until 5 ends.
    const int generation = ++m_quoteGeneration;
    m_quoting = true;
    Q_EMIT changed();
    SlotQuery query;
    query.serviceId = *s->id;
    query.addonIds = addonList();
    query.quantity = m_selection ? m_selection->quantity : 1;
    if (m_selection && s->resourceMode != ResourceMode::none)
        query.resourceId = m_selection->resourceId;
    query.variantId = m_variantId;
    std::optional<BookingQuote> reply;
    std::exception_ptr failure;
    try {
        auto task = m_data->quote(query);
        reply = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures pass the same test, so an outdated error can't wipe out a newer quote.
    if (!self || !alive() || generation != m_quoteGeneration)
        co_return;
    if (failure) {
        // Dropping the old quote makes estimate() fall back to the local figures and mark them as
        // estimated.
        m_quote.reset();
        m_quoteError = failure;
    } else {
        m_quote = reply;
        m_quoteError = nullptr;
    }
    m_quoting = false;
    Q_EMIT changed();
}

QCoro::Task<void> BookingCreateForm::submit()
{
    QPointer self(this);
    if (!canSubmit() || !m_data || nameCheck(m_name) || phoneCheck(m_phone) || !alive())
        co_return;
    // Service and selection are copied because the store and the form can change during the wait;
    // the message for a taken slot must name the slot that was sent.
    const Service s = *service();
    const SlotSelection picked = *m_selection;
    const bool v9 = m_data->v9();
    m_submitting = true;
    m_error.reset();
    Q_EMIT changed();

    NewBooking booking;
    booking.serviceId = *s.id;
    booking.variantId = v9 ? m_variantId : std::nullopt;
    if (v9)
        booking.addonIds = addonList();
    booking.resourceId = s.resourceMode == ResourceMode::none ? std::nullopt : picked.resourceId;
    booking.date = picked.date;
    booking.time = picked.time;
    booking.quantity = picked.quantity;
    booking.customerName = m_name.trimmed();
    booking.phone = m_phone.trimmed();
    booking.note = m_note.trimmed();
    booking.requestKey = m_requestKey;
    booking.answers = submittedAnswers(m_values, formFields());
    if (m_customer)
        booking.customerId = m_customer->id;

    std::exception_ptr failure;
    try {
        auto task = m_data->createBooking(booking);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !alive())
        co_return;
    // On success the view hears created() and no changed().
    if (!failure) {
        m_submitting = false;
        Q_EMIT created();
        co_return;
    }
    bool taken = false;
    QString message;
    // The stored exception is thrown again to sort it by type, after the check that the form still
    // exists.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        taken = isSlotTaken(e);
        message = bookingErrorText(e);
        // An ApiException gives the next attempt a new key. Other failures keep the old one, so
        // trying again sends the same key.
        m_requestKey = m_data->api() ? m_data->api()->newRequestKey() : newRequestKey(*SystemClock::instance());
    } catch (const std::exception &e) {
        message = bookingErrorText(e);
    } catch (...) {
        message = bookingErrorText(std::runtime_error("unknown"));
    }
    // The flag is cleared before the signals, so that canSubmit() no longer reports a running
    // request to their slots.
    m_submitting = false;
    m_error = taken ? slotTakenText(picked) : message;
    if (taken) {
        m_data->markChanged();
        Q_EMIT slotTaken();
    }
    Q_EMIT changed();
}

} // namespace tovalia

#include "moc_booking_create_logic.cpp"
