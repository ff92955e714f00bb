/*
 * Keeps the opened customer's record beside an editable form and carries changes to the service.
 * load() fills both; save() sends the form as a whole, while quick() sends a single change of tags
 * or blocking and shows it before the answer arrives. m_detail holds the record as last known and
 * m_form the texts being edited; seed() copies a record into the form, and apply() replaces the
 * record and tells the host. The actions on the customer do nothing until a record is loaded.
 * Coroutines may outlive the controller, so they check a QPointer to it after waiting, before
 * touching members.
 */
#include "models/customer/customer_detail_controller.h"

#include "core/api_exception.h"
#include "core/open_request.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/customer/customer_tag_store.h"
#include "models/nav_models.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tovalia {

CustomerDetailController::CustomerDetailController(WorkspaceController *ws, CustomerApi api, qint64 customerId,
                                                   Host host, CustomerDetailPrompts *prompts, CustomerTagStore *tags,
                                                   QObject *parent)
    : QObject(parent), m_ws(ws), m_api(api), m_customerId(customerId), m_host(std::move(host)), m_prompts(prompts),
      m_tags(tags)
{
}

// The requests run side by side and none waits for another, so the form questions may arrive
// before or after the customer.
void CustomerDetailController::start()
{
    startDetached(load(), "customer load");
    startDetached(loadForm(), "customer form fields");
    if (m_tags)
        startDetached(m_tags->load(m_api), "customer tags");
}

void CustomerDetailController::setCustomerId(qint64 customerId)
{
    if (customerId == m_customerId)
        return;
    m_customerId = customerId;
    // Dropping the record first makes save() and the other actions return early until the new
    // customer is there. Replies still under way for the old id are recognised by that id and
    // ignored.
    m_detail.reset();
    Q_EMIT changed();
    startDetached(load(), "customer load");
}

// Without a workspace this and the three checks below answer no.
bool CustomerDetailController::canMessage() const { return m_ws && m_ws->can(u"inbox"_s); }
bool CustomerDetailController::canNewBooking() const { return m_ws && m_ws->can(u"bookings.all"_s); }
bool CustomerDetailController::canMerge() const { return m_ws && m_ws->can(u"customers.merge"_s); }
bool CustomerDetailController::canDelete() const { return m_ws && m_ws->can(u"customers.delete"_s); }

// One body serves the five text setters through a pointer to the form's member. An unchanged text
// emits nothing, so a field that writes its text back on changed() does not loop.
void CustomerDetailController::editForm(QString CustomerForm::*member, const QString &text)
{
    if (m_form.*member == text)
        return;
    m_form.*member = text;
    Q_EMIT changed();
}

void CustomerDetailController::setName(const QString &text) { editForm(&CustomerForm::name, text); }
void CustomerDetailController::setPhone(const QString &text) { editForm(&CustomerForm::phone, text); }
void CustomerDetailController::setEmail(const QString &text) { editForm(&CustomerForm::email, text); }
void CustomerDetailController::setBirthday(const QString &text) { editForm(&CustomerForm::birthday, text); }
void CustomerDetailController::setNote(const QString &text) { editForm(&CustomerForm::note, text); }

void CustomerDetailController::setFieldValues(const Json &answers)
{
    if (m_form.fields == answers)
        return;
    // Answers that are not an object are stored as an empty one, which keeps the form's answers an
    // object for saveBody().
    m_form.fields = answers.is_object() ? answers : Json::object();
    Q_EMIT changed();
}

QCoro::Task<void> CustomerDetailController::load()
{
    QPointer<CustomerDetailController> self(this);
    const qint64 id = m_customerId;
    // The copy lives in the coroutine's frame, so it outlasts a controller destroyed while the
    // request runs; m_api would not.
    CustomerApi api = m_api;
    m_loading = true;
    m_loadError.reset();
    Q_EMIT changed();
    std::optional<CustomerDetail> reply;
    std::exception_ptr failure;
    try {
        reply = co_await api.get(id);
    } catch (...) {
        // The failure is only kept here, because whether the controller still exists must be
        // settled before an error can be stored in it.
        failure = std::current_exception();
    }
    // When the customer was switched, the load started by setCustomerId() owns m_loading and the
    // error, so this one leaves without touching either.
    if (!self || m_customerId != id)
        co_return;
    if (reply) {
        // seed() reads the customer by reference and therefore has to run before the reply is
        // moved into m_detail.
        seed(reply->customer);
        m_detail = std::move(reply);
    } else {
        m_loadError = customerErrorText(failure);
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> CustomerDetailController::loadForm()
{
    QPointer<CustomerDetailController> self(this);
    CustomerApi api = m_api;
    std::optional<CustomerFormSettings> settings;
    try {
        settings = co_await api.formFields();
    } catch (...) {
        // The questions stay empty and the mode "manual".
    }
    if (!self || !settings)
        co_return;
    m_customFields = settings->fields;
    m_blockedMode = settings->blockedMode == u"deny"_s ? u"deny"_s : u"manual"_s;
    Q_EMIT changed();
}

void CustomerDetailController::seed(const Customer &customer)
{
    m_form.name = customer.name;
    m_form.phone = customer.phone;
    m_form.email = customer.email;
    m_form.birthday = customer.birthday;
    m_form.note = customer.note;
    m_form.fields = customer.fields.is_object() ? customer.fields : Json::object();
    // The error belonged to the text that was just replaced.
    m_birthdayError.reset();
    // seeded() marks texts that came from a record and not from typing; the typing setters emit
    // changed() alone.
    Q_EMIT seeded();
    Q_EMIT changed();
}

void CustomerDetailController::revert()
{
    if (m_detail)
        seed(m_detail->customer);
}

bool CustomerDetailController::dirty() const
{
    if (!m_detail)
        return false;
    const Customer &c = m_detail->customer;
    // The form is compared trimmed, as saveBody() sends it, so " Ann " against a stored "Ann" is
    // no edit.
    return m_form.name.trimmed() != c.name || m_form.phone.trimmed() != c.phone || m_form.email.trimmed() != c.email
        || m_form.birthday.trimmed() != c.birthday || m_form.note.trimmed() != c.note
        || customerFieldsDiffer(m_form.fields, c.fields);
}

// Gives three kinds of answer: an empty text for a blank field, which save() sends to clear the
// birthday, none for input it cannot read, else the padded form. "1990/5/3" becomes "1990-5-3" and
// then "1990-05-03"; "5/3" becomes "05-03".
std::optional<QString> CustomerDetailController::normBirthday(const QString &text)
{
    QString s = text.trimmed();
    s.replace(u'/', u'-');
    if (s.isEmpty())
        return QString();
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(u"(?:([0-9]{4})-)?([0-9]{1,2})-([0-9]{1,2})"_s));
    const QRegularExpressionMatch m = pattern.match(s);
    if (!m.hasMatch())
        return std::nullopt;
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const QString monthDay = u"%1-%2"_s.arg(month, 2, 10, QChar(u'0')).arg(day, 2, 10, QChar(u'0'));
    return m.captured(1).isEmpty() ? monthDay : m.captured(1) + u'-' + monthDay;
}

bool CustomerDetailController::validEmail(const QString &trimmed)
{
    // \s in the service's rule: any white space, not only ASCII.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"[^@\\s]+@[^@\\s]+\\.[^@\\s]+"_s),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(trimmed).hasMatch();
}

QString CustomerDetailController::blockedExplain(const QString &mode)
{
    if (mode == u"deny"_s)
        return tr("封鎖後，這位顧客從 LINE 預約時會被拒絕，並請他直接與店家聯繫；也不會收到群發訊息。仍可以在收件匣和他對話。");
    return tr("封鎖後，這位顧客從 LINE 預約會改為「待確認」，由你決定是否接受；也不會收到群發訊息。仍可以在收件匣和他對話。");
}

QString CustomerDetailController::deleteBookingsBody(const QString &serverMessage)
{
    // The service's message leads when it already speaks of deleting together, else a fixed
    // sentence does; the warning that nothing can be restored follows in both cases.
    const QString lead = serverMessage.contains(tr("一起刪除")) ? serverMessage : tr("這位顧客有預約紀錄。");
    return lead + tr("\n\n這位顧客的所有預約（包含未來的預約）都會一起刪除，不會通知顧客，也無法復原。");
}

// The birthday comes separately because save() has normalised it; the form's own text is not sent.
// Tags and the blocked flag are left out, as quick() sends those.
Json CustomerDetailController::saveBody(const CustomerForm &form, const QString &birthday)
{
    Json body = Json::object();
    body["name"] = form.name.trimmed().toStdString();
    body["phone"] = form.phone.trimmed().toStdString();
    body["email"] = form.email.trimmed().toStdString();
    body["birthday"] = birthday.toStdString();
    body["note"] = form.note.trimmed().toStdString();
    body["fields"] = form.fields.is_object() ? form.fields : Json::object();
    return body;
}

QCoro::Task<void> CustomerDetailController::save()
{
    // A second call while a save is running is dropped, so two saves of the form cannot overlap.
    if (!m_detail || m_saving)
        co_return;
    QPointer<CustomerDetailController> self(this);
    const std::optional<QString> birthday = normBirthday(m_form.birthday);
    // Both input checks come before m_saving is set, so their early returns leave no flag behind.
    // A bad birthday is kept as an error for its field, a bad email is reported as a passing
    // message.
    if (!birthday) {
        m_birthdayError = tr("請輸入 YYYY-MM-DD 或 MM-DD，例如 1990-05-20 或 05-20");
        Q_EMIT changed();
        co_return;
    }
    const QString email = m_form.email.trimmed();
    if (!email.isEmpty() && !validEmail(email)) {
        snack(tr("Email 格式不正確"), true);
        co_return;
    }
    m_saving = true;
    m_birthdayError.reset();
    Q_EMIT changed();
    const qint64 id = m_detail->customer.id;
    CustomerApi api = m_api;
    Json body = saveBody(m_form, *birthday);
    std::optional<Customer> stored;
    std::exception_ptr failure;
    try {
        stored = co_await api.update(id, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (stored && stored->id == 0) {
        // The reply held no customer: what the service stored is read back, so that neither the
        // form nor the host's list goes on showing the values from before the save.
        stored.reset();
        std::optional<CustomerDetail> reread;
        try {
            reread = co_await api.get(id);
        } catch (...) {
            // The save went through; the member's edits stay in the form.
        }
        if (!self)
            co_return;
        // The record read back is used only while the same customer is still open.
        if (reread && m_customerId == id && m_detail) {
            seed(reread->customer);
            m_detail = std::move(reread);
            if (m_host.onChanged)
                m_host.onChanged(m_detail->customer);
        }
        snack(tr("已儲存顧客資料"));
    } else if (stored) {
        if (m_customerId == id && m_detail) {
            // The save sent neither the tags nor the blocked flag: those stay as shown now, so that
            // a quick change answered while the save ran is not put back by its reply.
            const Customer merged =
                stored->copyWith({.tags = m_detail->customer.tags, .blocked = m_detail->customer.blocked});
            // The form is seeded as well as the record replaced, so afterwards both hold the
            // stored values and dirty() is false.
            seed(merged);
            apply(merged);
        }
        snack(tr("已儲存顧客資料"));
    } else {
        // The form and the record stay untouched, so the edits still count as unsaved and can be
        // sent again.
        snack(tr("儲存失敗：") + customerErrorText(failure), true);
    }
    // The branches above meet here; the returns after the flag was set happen only when the
    // controller is gone.
    m_saving = false;
    Q_EMIT changed();
}

void CustomerDetailController::saveShortcut()
{
    // dirty() is false before a record is loaded, so the shortcut sends nothing then, nor for an
    // unchanged form.
    if (dirty() && !m_saving)
        startDetached(save(), "customer save");
}

// The form is left alone, so a quick change does not discard unsaved edits. The host hears of
// shown-in-advance values and of their rollback too, which keeps its list in step with this view.
void CustomerDetailController::apply(const Customer &customer)
{
    if (!m_detail)
        return;
    m_detail = m_detail->withCustomer(customer);
    Q_EMIT changed();
    if (m_host.onChanged)
        m_host.onChanged(customer);
}

QCoro::Task<void> CustomerDetailController::quick(Json body, Customer changed, QString successText)
{
    if (!m_detail)
        co_return;
    QPointer<CustomerDetailController> self(this);
    const Customer before = m_detail->customer;
    const qint64 id = before.id;
    // Numbers the quick changes so that a late answer can be told from the newest one. If change 2
    // starts while change 1 is waiting, the answer to 1 finds 1 against 2 and is not applied; nor
    // does its failure restore the older record, which would wipe out change 2.
    const quint64 number = ++m_quickNumber;
    apply(changed);
    CustomerApi api = m_api;
    std::optional<Customer> stored;
    std::exception_ptr failure;
    try {
        stored = co_await api.update(id, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const bool latest = number == m_quickNumber && m_customerId == id;
    if (stored) {
        // An id of 0 means the reply held no customer; the values shown in advance then stay.
        if (latest && stored->id != 0)
            apply(*stored);
        snack(successText);
    } else {
        if (latest)
            apply(before);
        snack(tr("儲存失敗：") + customerErrorText(failure), true);
    }
}

QCoro::Task<void> CustomerDetailController::setTags(QStringList tags)
{
    if (!m_detail)
        co_return;
    Json list = Json::array();
    for (const QString &tag : tags)
        list.push_back(tag.toStdString());
    Json body = Json::object();
    body["tags"] = list;
    Customer changed = m_detail->customer.copyWith({.tags = tags});
    // Every argument a local: GCC destroys a temporary inside a co_await expression twice.
    QString success = tr("已更新標籤");
    co_await quick(std::move(body), std::move(changed), std::move(success));
}

QCoro::Task<void> CustomerDetailController::setBlocked(bool blocked)
{
    if (!m_detail)
        co_return;
    QPointer<CustomerDetailController> self(this);
    // Only blocking asks first; unblocking is sent straight away. The record is checked again
    // after the question because switching customers meanwhile clears it.
    if (blocked) {
        const QString label = m_detail->customer.label();
        QString explanation = blockedExplain();
        const bool confirmed = co_await m_prompts->confirmBlock(label, std::move(explanation));
        if (!self || !confirmed || !m_detail)
            co_return;
    }
    Json body = Json::object();
    body["blocked"] = blocked;
    Customer changed = m_detail->customer.copyWith({.blocked = blocked});
    QString success = blocked ? tr("已封鎖這位顧客") : tr("已解除封鎖");
    co_await quick(std::move(body), std::move(changed), std::move(success));
}

QCoro::Task<void> CustomerDetailController::deleteCustomer()
{
    if (!m_detail)
        co_return;
    QPointer<CustomerDetailController> self(this);
    // The id and label are taken before the question, so the deletion concerns the customer named
    // in it even if the view moves on.
    const qint64 id = m_detail->customer.id;
    const QString label = m_detail->customer.label();
    const bool confirmed = co_await m_prompts->confirmDelete(label);
    if (!self || !confirmed)
        co_return;
    CustomerApi api = m_api;
    std::exception_ptr failure;
    std::optional<QString> inUseMessage;
    try {
        co_await api.deleteCustomer(id, false);
    } catch (const ApiException &e) {
        // The first attempt leaves the bookings out. A refusal with "in_use" is not yet a failure
        // but leads to the second question.
        if (e.code == u"in_use"_s)
            inUseMessage = e.message;
        else
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (inUseMessage) {
        QString body = deleteBookingsBody(*inUseMessage);
        const bool withBookings = co_await m_prompts->confirmDeleteBookings(label, std::move(body));
        if (!self || !withBookings)
            co_return;
        try {
            co_await api.deleteCustomer(id, true);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
    }
    // Telling the host comes last, and nothing of the controller is used afterwards, since the
    // host may close this view in response.
    if (!failure) {
        snack(tr("已刪除「") + label + tr("」"));
        if (m_host.onDeleted)
            m_host.onDeleted(id);
        co_return;
    }
    bool outdated = false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        // The first attempt's "in_use" was turned into a question above, so the code seen here
        // comes from the second attempt: the service refused although the bookings were to go too.
        outdated = e.code == u"in_use"_s;
    } catch (...) {
    }
    if (outdated)
        snack(tr("雲端客服版本較舊，無法刪除有預約的顧客，請先到工作台更新雲端客服。"), true);
    else
        snack(tr("刪除失敗：") + customerErrorText(failure), true);
}

QCoro::Task<void> CustomerDetailController::merge()
{
    if (!m_detail)
        co_return;
    QPointer<CustomerDetailController> self(this);
    const Customer current = m_detail->customer;
    // The prompt answers with the id of the record that was kept, or none when nothing was merged.
    const std::optional<qint64> kept = co_await m_prompts->mergeWith(current);
    if (!self || !kept)
        co_return;
    snack(tr("已合併顧客資料"));
    // The open customer survived, so it is loaded again with what the merge added. The host gets
    // -1 because the removed record's id is not known here.
    if (*kept == current.id) {
        startDetached(load(), "customer load");
        if (m_host.onDeleted)
            m_host.onDeleted(-1);
        co_return;
    }
    // The host may end this view when it learns the record is gone.
    const auto onOpenCustomer = m_host.onOpenCustomer;
    if (m_host.onDeleted)
        m_host.onDeleted(current.id);
    // From here on only locals of the coroutine are used, so the call works even if the controller
    // ended during onDeleted.
    if (onOpenCustomer)
        onOpenCustomer(*kept);
}

void CustomerDetailController::message()
{
    if (!m_detail)
        return;
    // The missing LINE link is checked before the missing conversation, so the user is told the
    // more basic reason first.
    if (m_detail->customer.lineUserId.isEmpty()) {
        snack(tr("這位顧客沒有綁定 LINE，無法傳訊息"));
        return;
    }
    if (!m_detail->conversationId) {
        snack(tr("這位顧客還沒有和官方帳號對話過，等他傳訊息後才能回覆"));
        return;
    }
    // The request is placed before the page changes, so that it is already waiting when the inbox
    // opens; newBooking() keeps the same order.
    OpenRequests::openConversation(*m_detail->conversationId);
    AppNav::go(u"inbox.all"_s);
}

void CustomerDetailController::newBooking()
{
    if (!m_detail)
        return;
    OpenRequests::createBookingFor(m_detail->customer.id);
    AppNav::go(u"bookings.calendar"_s);
}

void CustomerDetailController::snack(const QString &text, bool error)
{
    // Without prompts the message is dropped, and the action that reported it carries on.
    if (m_prompts)
        m_prompts->snack(text, error);
}

} // namespace tovalia

#include "moc_customer_detail_controller.cpp"
