/*
 * Builds the side panel for one LINE user: identity, phone and note, tags, bookings and the user
 * id, with edits that save themselves. What it shows comes from source(): the customer record that
 * load() finds, or the contact from the inputs when there is none. Edits go through save(), which
 * tracks progress and errors, to put(), which sends them, applies the reply and calls rebuild().
 * Lookups and saves take tickets from the shared m_order, so an older reply does not replace newer
 * data. Coroutines hold a QPointer to the panel and test it after each wait before touching
 * members.
 */
#include "widgets/inbox/inbox_customer_panel.h"

#include "models/workspace_scope.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/open_request.h"
#include "core/task_util.h"
#include "core/worker_api.h"
#include "core/workspace_controller.h"
#include "models/customer/customer_tag_store.h"
#include "models/inbox/contact_save.h"
#include "models/nav_models.h"
#include "models/staff/staff_api.h"
#include "theme/app_theme.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/text_limit.h"
#include "widgets/customer/customer_detail_parts.h"
#include "widgets/staff/staff_dialogs.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Name the part being saved in m_saving and m_saved. refreshStatus() compares against them to
// choose the mark, and rebuild() uses kTags to lock the tag editor.
const QString kPhone = u"phone"_s;
const QString kNote = u"note"_s;
const QString kTags = u"tags"_s;

// Accepts ASCII digits and a few separators only: "(02) 1234#5" passes whole, while letters and
// full-width digits are dropped by filterPhone().
bool phoneCharAllowed(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'(' || c == u')' || c == u' ' || c == u'#';
}

// Hands over the member id before changing page, the same order openCustomer() uses. It needs
// nothing from the panel, so callbacks that outlive the panel can call it.
void openStaffPage(qint64 staffMemberId)
{
    StaffNav::open(staffMemberId);
    AppNav::go(u"staff.list"_s);
}

// The end-of-life save: holds only the cloud client and a copy of the body, reports nothing.
QCoro::Task<void> sendFinalEdits(QPointer<WorkerApi> api, QString path, Json body)
{
    // The client can be gone too by the time the panel is destroyed, in which case the edits are
    // dropped.
    if (!api)
        co_return;
    try {
        auto task = api->put(path, body);
        co_await task;
    } catch (...) {
    }
}

KitText *mutedLine(const QString &text, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

// What the footer of the identity card offers: none leaves the button out, and needsUpdate shows
// it disabled with a tooltip. It is stored as an int in the identity key, so a change of
// permission redraws the card.
enum class StaffAction { none, view, make, needsUpdate };

} // namespace

// A card with a 44-high heading row (icon, title, an optional view at its end) above its content.
class InboxCustomerPanel::PanelCard : public AppCard {
public:
    PanelCard(const QIcon &icon, const QString &title, QWidget *parent) : AppCard(nullptr, QMargins(14, 0, 14, 14), parent)
    {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        auto *heading = new QWidget(body);
        heading->setFixedHeight(44);
        m_heading = new QHBoxLayout(heading);
        m_heading->setContentsMargins(0, 0, 0, 0);
        m_heading->setSpacing(8);
        auto *iconLabel = new QLabel(heading);
        iconLabel->setPixmap(icon.pixmap(18, 18));
        // Icon and title centred on one line of the heading.
        m_heading->addWidget(iconLabel, 0, Qt::AlignVCenter);
        auto *titleText = new KitText(title, textStyle(TextRole::titleSmall), heading);
        titleText->setMaxLines(1);
        // The stretch gives the title all the spare width, which keeps a view added by
        // setTrailing() at the far end of the row.
        m_heading->addWidget(titleText, 1, Qt::AlignVCenter);
        column->addWidget(heading);
        content = new QVBoxLayout;
        content->setSpacing(8);
        column->addLayout(content);
        setChild(body);
    }

    // Replaces the view at the heading's end.
    void setTrailing(QWidget *trailing)
    {
        // The old view is hidden at once because deleteLater() only removes it on a later pass of
        // the event loop; until then both would stand in the heading. Passing null just removes
        // it.
        if (m_trailing) {
            m_trailing->hide();
            m_trailing->deleteLater();
        }
        m_trailing = trailing;
        if (trailing)
            m_heading->addWidget(trailing, 0, Qt::AlignVCenter);
    }

    // The rows below the heading. Kept apart from the heading's layout so that rebuildBookings()
    // can empty it without losing icon, title or trailing view.
    QVBoxLayout *content = nullptr;

private:
    QHBoxLayout *m_heading = nullptr;
    QPointer<QWidget> m_trailing;
};

// The progress ring of a running save, or the check mark with "已儲存" after one.
class InboxCustomerPanel::SaveMark : public QWidget {
public:
    enum class State { none, saving, saved };
    // Starts hidden to match State::none, since setState(none) returns early on a new mark and
    // would not hide it.
    explicit SaveMark(QWidget *parent) : QWidget(parent) { hide(); }

    void setState(State state)
    {
        if (state == m_state)
            return;
        m_state = state;
        setVisible(state != State::none);
        setAccessibleName(state == State::saved ? InboxCustomerPanel::tr("已儲存") : QString());
        // The size hint differs between the ring and the check mark with text, so the layout has
        // to measure again as well as repaint.
        updateGeometry();
        update();
    }
    State state() const { return m_state; }
    QSize sizeHint() const override
    {
        // 18 is the 14 wide check mark plus a gap of 4, and must match the x offset at which
        // paintEvent() draws the text.
        if (m_state == State::saved)
            return {18 + QFontMetrics(appFont(TextRole::labelSmall)).horizontalAdvance(InboxCustomerPanel::tr("已儲存")),
                    18};
        return {16, 16};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme &theme = currentTheme();
        if (m_state == State::saving) {
            p.setPen(QPen(theme.scheme.primary, 2));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. This one starts at 90 (the top) and runs 270 clockwise, leaving the upper
            // left quarter open.
            p.drawArc(QRectF(2, 2, 12, 12), 90 * 16, -270 * 16);
            return;
        }
        const QColor color = theme.tokens.success;
        paintIcon(p, lineIcon(Icon::check), QRectF(0, 2, 14, 14), color);
        p.setPen(color);
        p.setFont(appFont(TextRole::labelSmall));
        p.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   InboxCustomerPanel::tr("已儲存"));
    }

private:
    State m_state = State::none;
};

InboxCustomerPanel::InboxCustomerPanel(WorkspaceController *ws, WorkerApi *api, Inputs inputs, Actions actions,
                                       QWidget *parent)
    : QWidget(parent), m_ws(ws), m_api(api), m_inputs(std::move(inputs)), m_actions(std::move(actions)),
      m_contact(m_inputs.contact)
{
    m_flashTimer.setSingleShot(true);
    connect(&m_flashTimer, &QTimer::timeout, this, &InboxCustomerPanel::onFlashTimer);
    // The shop's known tags (none outside a shop's scope).
    WorkspaceScope *scope = WorkspaceScope::of(ws);
    m_tagStore = scope ? scope->customerTags() : nullptr;
    // Has to come before the connection and the lookup below: both lead to rebuild(), which uses
    // the widgets without testing them for null.
    buildView();
    if (m_tagStore)
        connect(m_tagStore, &CustomerTagStore::changed, this, &InboxCustomerPanel::rebuild);
    // Runs up to its first wait right here, so the panel is already in its loading state when the
    // constructor returns.
    startDetached(load(false), "customer lookup");
    if (m_tagStore)
        startDetached(m_tagStore->load(capi()), "customer tags");
}

// Sends edits still sitting in the fields when the panel closes. Values already handed to
// savePhone() or saveNote() equal m_saved* and are not sent twice.
InboxCustomerPanel::~InboxCustomerPanel()
{
    // With the filters off, a field that loses focus during teardown can no longer start a save of
    // its own beside the final one.
    m_phone->removeEventFilter(this);
    m_note->removeEventFilter(this);
    m_flashTimer.stop();
    // Before the first seed() the fields are empty because nothing was loaded, not because the
    // user cleared them, so nothing may be sent.
    if (!m_seeded || !editable())
        return;
    Json body = Json::object();
    const QString phone = m_phone->text().trimmed();
    const QString note = m_note->toPlainText().trimmed();
    // Only changed fields go into the body. With a saved phone of "0912" and an untouched field,
    // an edited note is sent alone.
    if (phone != m_savedPhone)
        body["phone"] = toJson(phone);
    if (note != m_savedNote)
        body["note"] = toJson(note);
    if (body.empty())
        return;
    QString path;
    // The same choice of endpoint as in put(). Dereferencing the segment relies on the editable()
    // test above, which checks that it has a value.
    if (m_contactOnly || !m_detail)
        path = u"/v1/contacts/"_s + *lineUserPathSegment(m_inputs.lineUserId);
    else
        path = u"/v1/customers/"_s + QString::number(m_detail->customer.id);
    startDetached(sendFinalEdits(m_api, path, std::move(body)), "customer panel final save");
}

void InboxCustomerPanel::setInputs(Inputs inputs)
{
    const Inputs old = std::exchange(m_inputs, std::move(inputs));
    // The contact is replaced only when the inputs bring a different one. Repeating the old inputs
    // therefore keeps what put() stored in m_contact after a save.
    if (m_inputs.contact && m_inputs.contact != old.contact) {
        m_contact = m_inputs.contact;
        // With a customer record in use the fields come from m_detail, so a new contact must not
        // seed them.
        if (m_contactOnly)
            seed();
    }
    rebuild();
    // A changed token asks for a new lookup. It is quiet, so the refresh button stays enabled
    // meanwhile.
    if (m_inputs.reloadToken != old.reloadToken)
        startDetached(load(true), "customer reload");
}

// An edit can only be saved when the LINE user id yields a path segment. put() and the destructor
// build the contact address from that same segment.
bool InboxCustomerPanel::editable() const { return lineUserPathSegment(m_inputs.lineUserId).has_value(); }

QDateTime InboxCustomerPanel::now() const
{
    // Falls back to the system clock when there is no workspace or it has no clock. The cast gives
    // both branches of the conditional the same pointer type.
    return (m_ws && m_ws->clock() ? static_cast<const Clock *>(m_ws->clock()) : SystemClock::instance())->now();
}

// The one place that decides where phone, note and tags come from. An empty result means there is
// nothing to show yet, and both seed() and rebuild() depend on that.
std::optional<InboxCustomerPanel::Source> InboxCustomerPanel::source() const
{
    if (m_contactOnly) {
        if (!m_contact)
            return std::nullopt;
        return Source{m_contact->phone, m_contact->note, m_contact->tags};
    }
    if (!m_detail)
        return std::nullopt;
    const Customer &c = m_detail->customer;
    return Source{c.phone, c.note, c.tags};
}

QWidget *InboxCustomerPanel::lineUserIdCard() const { return m_lineCard; }

// ---- Loading and seeding ----

void InboxCustomerPanel::refresh() { startDetached(load(false), "customer lookup"); }

// Looks the customer up by LINE user id and falls back to the contact when none is found. A quiet
// load skips the loading state. A failed lookup is treated like one that found nothing.
QCoro::Task<void> InboxCustomerPanel::load(bool quiet)
{
    QPointer self(this);
    // Numbers the lookups so that only the latest may finish. An overtaken one returns without
    // clearing m_loading, which the later one does itself.
    const int seq = ++m_loadSeq;
    if (m_inputs.lineUserId.isEmpty()) {
        m_contactOnly = true;
        m_loading = false;
        seed();
        rebuild();
        co_return;
    }
    // Taken before the request goes out, so that accept() can tell whether a save was sent while
    // the lookup was under way.
    const ReplyOrder::Ticket ticket = m_order.read();
    if (!quiet) {
        m_loading = true;
        rebuild();
    }
    std::optional<CustomerDetail> found;
    try {
        auto task = capi().byLine(m_inputs.lineUserId);
        found = co_await task;
    } catch (...) {
    }
    // First makes sure the panel still exists, since reading m_loadSeq of a deleted panel would be
    // invalid.
    if (!self || seq != m_loadSeq)
        co_return;
    if (!m_order.accept(ticket)) {
        // A save went out after this lookup: its answer is newer than this one.
        m_loading = false;
        readAgainAfterFailedSave(true);
        rebuild();
        co_return;
    }
    if (found) {
        m_detail = std::move(found);
        m_contactOnly = false;
    } else {
        // A record from an earlier lookup is kept when this one fails or finds nothing, so a bad
        // refresh does not blank the panel. Only without such a record does it switch to the
        // contact.
        m_contactOnly = !m_detail.has_value();
    }
    m_loading = false;
    seed();
    rebuild();
}

// Copies phone and note from the source into the fields without overwriting what the user is
// typing. Without a source it does nothing and the panel stays unseeded.
void InboxCustomerPanel::seed()
{
    const auto src = source();
    if (!src)
        return;
    // A field is replaced only if it has no focus and still holds the last saved value. With
    // "0912" saved and "0934" typed, the text "0934" stays.
    if (!m_phone->hasFocus() && m_phone->text().trimmed() == m_savedPhone)
        m_phone->setText(src->phone);
    if (!m_note->hasFocus() && m_note->toPlainText().trimmed() == m_savedNote)
        m_note->setPlainText(src->note);
    // The saved values move on even when a field kept its text, so the next comparison is made
    // against what the source holds now.
    m_savedPhone = src->phone.trimmed();
    m_savedNote = src->note.trimmed();
    m_seeded = true;
}

// ---- Saving ----

void InboxCustomerPanel::savePhone()
{
    if (!m_seeded || !editable())
        return;
    const QString value = m_phone->text().trimmed();
    if (value == m_savedPhone)
        return;
    // Recorded as saved before the request is sent, so a second focus loss does not send it again.
    // If "0912" became "0934" and the save fails, m_savedPhone returns to "0912"; the field still
    // differs and the next focus loss tries again.
    const QString old = std::exchange(m_savedPhone, value);
    QPointer self(this);
    Json body = Json::object();
    body["phone"] = toJson(value);
    startDetached(save(kPhone, std::move(body),
                       [self, old] {
                           if (self)
                               self->m_savedPhone = old;
                       }),
                  "customer phone save");
}

// Works like savePhone(): compare trimmed text, record the new value early, and put the old one
// back on failure.
void InboxCustomerPanel::saveNote()
{
    if (!m_seeded || !editable())
        return;
    const QString value = m_note->toPlainText().trimmed();
    if (value == m_savedNote)
        return;
    const QString old = std::exchange(m_savedNote, value);
    QPointer self(this);
    Json body = Json::object();
    body["note"] = toJson(value);
    startDetached(save(kNote, std::move(body),
                       [self, old] {
                           if (self)
                               self->m_savedNote = old;
                       }),
                  "customer note save");
}

// Sends the whole list, not a difference. There is no error callback because no value was recorded
// early: the rebuild() at the end of save() sets the editor to the source's tags again.
void InboxCustomerPanel::setTags(const QStringList &tags)
{
    if (!editable())
        return;
    Json list = Json::array();
    for (const QString &t : tags)
        list.push_back(toJson(t));
    Json body = Json::object();
    body["tags"] = std::move(list);
    startDetached(save(kTags, std::move(body), {}), "customer tags save");
}

// Wraps put() with what the user sees: the ring while it runs, then the check mark, or the undo
// callback and an error message. The key says which mark is meant.
QCoro::Task<void> InboxCustomerPanel::save(QString key, Json body, std::function<void()> onError)
{
    QPointer self(this);
    m_saving = key;
    refreshStatus();
    std::exception_ptr failure;
    try {
        auto task = put(std::move(body));
        co_await task;
    } catch (...) {
        // Kept for later instead of handled here, because the panel may be gone and must be tested
        // first.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        m_saved = key;
        // The end is stored as a clock time besides starting the timer, and onFlashTimer() checks
        // it before removing the mark.
        m_flashUntil = now().addMSecs(kFlashMs);
        m_flashTimer.start(kFlashMs);
    } else {
        if (onError)
            onError();
        snack(tr("儲存失敗：") + customerErrorText(failure));
    }
    m_saving.reset();
    // m_saving is cleared first so that this rebuild unlocks the tag editor.
    rebuild();
}

// Repeats a lookup whose answer load() had to drop, if no save replaced it with something newer.
// load() calls it with true to note the drop, and put() calls it with false whenever a save
// settles.
void InboxCustomerPanel::readAgainAfterFailedSave(bool lookupDropped)
{
    m_readAgain = m_readAgain || lookupDropped;
    // The request is remembered until the last running save is done. Example: a lookup starts, a
    // save is sent, the lookup's answer is dropped with one save in flight, then the save fails;
    // the count reaches 0 and the lookup is repeated.
    if (!m_readAgain || m_savesInFlight > 0)
        return;
    m_readAgain = false;
    // Every save has settled; when the last one sent failed, nothing newer than the dropped
    // lookup has been shown.
    if (m_order.writeInFlight())
        startDetached(load(true), "customer reload");
}

// Sends the changed fields to the customer or the contact and takes the reply into m_detail or
// m_contact. Failures are thrown on to save() only after the counters are settled.
QCoro::Task<void> InboxCustomerPanel::put(Json body)
{
    QPointer self(this);
    const ReplyOrder::Ticket ticket = m_order.write();
    ++m_savesInFlight;
    std::exception_ptr failure;
    Json contactReply;
    Customer customer;
    // Decided once before the wait. A load() finishing meanwhile can change m_contactOnly, yet the
    // reply must be read in the form of the endpoint that was called.
    const bool toContact = m_contactOnly || !m_detail;
    try {
        if (toContact) {
            const auto segment = lineUserPathSegment(m_inputs.lineUserId);
            QPointer<WorkerApi> api = m_api;
            // Thrown inside the try block so that a missing id or client takes the same path as a
            // failed request, including the count of saves in flight.
            if (!segment || !api)
                throw ApiException(u"not_found"_s, tr("找不到這位顧客"), 404);
            auto task = api->put(u"/v1/contacts/"_s + *segment, body);
            contactReply = co_await task;
        } else {
            auto task = capi().update(m_detail->customer.id, body);
            customer = co_await task;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_savesInFlight;
    // A failed save leaves its ticket unaccepted. This has to happen before
    // readAgainAfterFailedSave(), which asks m_order whether a write is still open.
    const bool accepted = !failure && m_order.accept(ticket);
    readAgainAfterFailedSave(false);
    if (failure)
        std::rethrow_exception(failure);
    // The save succeeded, but its reply is out of date, so it is not applied. save() still sees no
    // error and shows the check mark.
    if (!accepted)
        co_return;
    const bool sentTags = body.contains("tags");
    if (toContact) {
        const Json &contact = member(contactReply, "contact");
        if (!contact.is_object())
            co_return;
        // The reply is merged with the contact already held, or with an empty one if there was
        // none.
        m_contact = contactAfterSave(m_contact.value_or(Contact{}), contact);
        rebuild();
        if (sentTags && m_actions.onTags)
            m_actions.onTags(m_contact->tags);
        co_return;
    }
    if (!m_detail)
        co_return;
    // An id of 0 means the reply gave no usable customer. The values just sent are then laid over
    // the current record, so sending only a note changes only the note.
    if (customer.id == 0) {
        Customer::Changes changes;
        if (body.contains("phone"))
            changes.phone = jsonString(body["phone"]);
        if (body.contains("note"))
            changes.note = jsonString(body["note"]);
        if (sentTags) {
            QStringList tags;
            for (const Json &t : body["tags"])
                tags.append(jsonString(t));
            changes.tags = tags;
        }
        customer = m_detail->customer.copyWith(changes);
    }
    m_detail = m_detail->withCustomer(customer);
    rebuild();
    if (sentTags && m_actions.onTags)
        m_actions.onTags(customer.tags);
}

void InboxCustomerPanel::snack(const QString &text, std::optional<SnackAction> action)
{
    if (m_actions.onSnack)
        m_actions.onSnack(text, std::move(action));
}

void InboxCustomerPanel::onFlashTimer()
{
    if (!m_saved)
        return;
    // The timer may fire before the clock reaches m_flashUntil. With 300 ms left it waits 300
    // more, and the cap at kFlashMs bounds each wait if the clock was set back.
    const qint64 left = now().msecsTo(m_flashUntil);
    if (left > 0) {
        m_flashTimer.start(int(std::min<qint64>(left, kFlashMs)));
        return;
    }
    m_saved.reset();
    refreshStatus();
}

// ---- Staff and navigation ----

QCoro::Task<void> InboxCustomerPanel::makeStaff(QString name, QString pictureUrl)
{
    QPointer self(this);
    auto task = showStaffCreateDialog(this, m_api, name, m_inputs.lineUserId, pictureUrl, m_ws);
    const auto result = co_await task;
    // No result means there is nothing to report, so neither the callback nor the message follows.
    if (!self || !result)
        co_return;
    const qint64 id = result->member.id;
    if (m_actions.onStaff)
        m_actions.onStaff(id);
    // Tested a second time because the callback above runs outside code that may have closed the
    // panel.
    if (!self)
        co_return;
    const QString label = result->member.label();
    QString message;
    // The order matters: an existing member is reported as such first, and a failed booking
    // resource is named before the success cases, since the member was still created.
    if (result->existed)
        message = tr("「%1」已經是員工").arg(label);
    else if (result->resourceError)
        message = tr("已將「%1」設為員工，但新增預約人員失敗：%2").arg(label, *result->resourceError);
    else if (result->resource)
        message = tr("已將「%1」設為員工，並新增為預約人員").arg(label);
    else
        message = tr("已將「%1」設為員工").arg(label);
    // The action captures only the id, so it keeps working while the message outlives the panel.
    snack(message, SnackAction{tr("查看員工"), [id] { openStaffPage(id); }});
}

void InboxCustomerPanel::openStaff(qint64 staffMemberId) { openStaffPage(staffMemberId); }

void InboxCustomerPanel::openCustomer()
{
    if (!m_detail)
        return;
    OpenRequests::openCustomer(m_detail->customer.id);
    AppNav::go(u"customers.list"_s);
}

// ---- Focus ----

void InboxCustomerPanel::keyPressEvent(QKeyEvent *event)
{
    // Plain Escape closes the panel only while its close button is visible; otherwise the key goes
    // to the base class. click() takes the same path as the mouse.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_close && m_close->isVisible()) {
        event->accept();
        m_close->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool InboxCustomerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A context menu or another window taking the focus does not end the edit.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            if (watched == m_phone)
                savePhone();
            else if (watched == m_note)
                saveNote();
        }
    }
    // The event is not swallowed, so the field still does its own work on losing focus.
    return QWidget::eventFilter(watched, event);
}

// Removes characters that do not belong in a phone number as they are typed or pasted, keeping the
// cursor beside the same text.
void InboxCustomerPanel::filterPhone(const QString &text)
{
    QString kept;
    int cursor = m_phone->cursorPosition();
    for (int i = 0; i < text.size(); ++i) {
        if (phoneCharAllowed(text[i]))
            kept.append(text[i]);
        else if (i < m_phone->cursorPosition())
            --cursor;
    }
    if (kept == text)
        return;
    // setText() emits textChanged but not textEdited, so this does not call the filter again. It
    // also moves the cursor to the end, which is why the position is set afterwards.
    m_phone->setText(kept);
    m_phone->setCursorPosition(std::max(0, cursor));
}

// ---- View ----

void InboxCustomerPanel::buildView()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 8, 8, 8);
    auto *title = new KitText(tr("顧客資料"), textStyle(TextRole::titleSmall), header);
    headerRow->addWidget(title, 1);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理顧客資料"), 20, header);
    connect(m_refresh, &QToolButton::clicked, this, &InboxCustomerPanel::refresh);
    headerRow->addWidget(m_refresh);
    // The button exists only if a close action was given; keyPressEvent() tests m_close for that
    // reason.
    if (m_actions.onClose) {
        m_close = iconButton(lineIcon(Icon::close), tr("關閉（Esc）"), 20, header);
        connect(m_close, &QToolButton::clicked, this, [this] {
            if (m_actions.onClose)
                m_actions.onClose();
        });
        headerRow->addWidget(m_close);
    }
    root->addWidget(header);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *columnBox = new QWidget(scroll);
    m_column = new QVBoxLayout(columnBox);
    m_column->setContentsMargins(12, 4, 12, 16);
    m_column->setSpacing(12);
    scroll->setWidget(columnBox);
    root->addWidget(scroll, 1);

    // The first entry of the column. rebuild() relies on this when it inserts the error view at
    // index 1, between skeleton and cards.
    m_skeleton = new QWidget(columnBox);
    auto *skeletonColumn = new QVBoxLayout(m_skeleton);
    skeletonColumn->setContentsMargins(0, 0, 0, 0);
    skeletonColumn->setSpacing(12);
    skeletonColumn->addWidget(new SkeletonCard(3, 180, m_skeleton));
    skeletonColumn->addWidget(new SkeletonCard(2, std::nullopt, m_skeleton));
    m_column->addWidget(m_skeleton);

    m_sourceBox = new QWidget(columnBox);
    auto *cards = new QVBoxLayout(m_sourceBox);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(12);

    m_identityCard = new AppCard(nullptr, QMargins(14, 14, 14, 14), m_sourceBox);
    cards->addWidget(m_identityCard);

    m_contactCard = new PanelCard(lineIcon(Icon::person), tr("聯絡與備註"), m_sourceBox);
    // One mark serves both phone and note; refreshStatus() decides which of the two it reflects.
    m_contactMark = new SaveMark(m_contactCard);
    m_contactCard->setTrailing(m_contactMark);
    m_phone = new QLineEdit(m_contactCard);
    m_phone->setPlaceholderText(tr("電話（尚未填寫）"));
    m_phone->setAccessibleName(tr("電話"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    {
        // Digits of even widths, so numbers line up as they are typed.
        QFont font = m_phone->font();
        font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
        font.setFamilies({u"Menlo"_s, u"DejaVu Sans Mono"_s, u"monospace"_s});
        m_phone->setFont(font);
    }
    m_phone->addAction(lineIcon(Icon::chat), QLineEdit::LeadingPosition);
    nameFieldIcons(m_phone, m_phone->accessibleName());
    connect(m_phone, &QLineEdit::textEdited, this, &InboxCustomerPanel::filterPhone);
    // Return saves indirectly: giving up the focus raises the FocusOut event that eventFilter()
    // turns into savePhone().
    connect(m_phone, &QLineEdit::returnPressed, this, [this] { m_phone->clearFocus(); });
    m_phone->installEventFilter(this);
    m_contactCard->content->addWidget(m_phone);
    m_note = new LimitedTextEdit(TextLimit(kNoteLimit), m_contactCard);
    m_note->setPlaceholderText(tr("備註：偏好週末、對某成分過敏…"));
    m_note->setAccessibleName(tr("備註"));
    m_note->setLineRange(3, 8);
    // Tab leaves the note instead of inserting a tab character, and leaving the field is what
    // saves it.
    m_note->setTabChangesFocus(true);
    m_note->installEventFilter(this);
    m_contactCard->content->addWidget(m_note);
    m_contactCard->content->addWidget(mutedLine(tr("離開欄位自動儲存"), m_contactCard));
    cards->addWidget(m_contactCard);

    m_tagsCard = new PanelCard(lineIcon(Icon::category), tr("標籤"), m_sourceBox);
    m_tagsMark = new SaveMark(m_tagsCard);
    m_tagsCard->setTrailing(m_tagsMark);
    m_tags = new CustomerTagsEditor({}, [this](const QStringList &tags) { setTags(tags); }, false, m_tagStore, m_tagsCard);
    m_tagsCard->content->addWidget(m_tags);
    cards->addWidget(m_tagsCard);

    m_bookingsCard = new PanelCard(lineIcon(Icon::calendar), tr("預約"), m_sourceBox);
    cards->addWidget(m_bookingsCard);

    m_lineCard = new PanelCard(lineIcon(Icon::badge), tr("LINE userId"), m_sourceBox);
    cards->addWidget(m_lineCard);

    m_column->addWidget(m_sourceBox);
    m_column->addStretch(1);
    // Sets the first visibility of skeleton and cards, before a lookup has started.
    rebuild();
}

namespace {

// The retry of a failed detail load: the conversation's detail again, then the panel's own lookup.
// A free coroutine: what it needs lives in its own frame while it waits.
QCoro::Task<void> retryDetail(QPointer<InboxCustomerPanel> panel, std::function<QCoro::Task<void>()> refreshDetail)
{
    if (refreshDetail) {
        auto task = refreshDetail();
        co_await task;
    }
    // The panel may have been closed during the wait above.
    if (panel)
        panel->refresh();
}

} // namespace

// Brings every part in line with the current state and can be called at any time after
// buildView(). Phone and note texts are left to seed(), so a rebuild does not disturb typing.
void InboxCustomerPanel::rebuild()
{
    m_refresh->setEnabled(!m_loading);
    const bool hasSource = source().has_value();
    // The error view needs all four: nothing to show, no lookup running, no customer record in
    // use, and an error from the inputs. A retry sets m_loading, which removes it again.
    const bool showError = !hasSource && !m_loading && m_contactOnly && m_inputs.detailError.has_value();
    m_skeleton->setVisible(!hasSource && !showError);

    // A new view is made only for the first error or a different text, so repeated rebuilds keep
    // the same retry button.
    if (showError && (!m_errorState || m_errorText != *m_inputs.detailError)) {
        if (m_errorState) {
            m_errorState->hide();
            m_errorState->deleteLater();
        }
        m_errorText = *m_inputs.detailError;
        m_retry = filledButton(tr("重試"));
        m_retry->setIcon(lineIcon(Icon::refresh, Qt::white));
        connect(m_retry, &QPushButton::clicked, this, [this] {
            startDetached(retryDetail(QPointer(this), m_actions.onRefreshDetail), "customer detail retry");
        });
        EmptyState::Options options;
        options.action = m_retry;
        options.compact = true;
        m_errorState = new EmptyState(lineIcon(Icon::person), tr("無法載入顧客資料"), m_errorText, options);
        m_column->insertWidget(1, m_errorState);
    }
    if (m_errorState)
        m_errorState->setVisible(showError);
    if (!showError && m_errorState) {
        m_errorState->hide();
        // Deletion has to be deferred: a click on the retry button can lead to this rebuild while
        // the button is still emitting its signal.
        m_errorState->deleteLater();
        m_errorState = nullptr;
        m_retry = nullptr;
    }

    m_sourceBox->setVisible(hasSource);
    // Without a source the cards are hidden and keep their old content; source() is dereferenced
    // further down and must have a value there.
    if (!hasSource) {
        refreshStatus();
        return;
    }
    const bool canSave = editable();
    m_phone->setReadOnly(!canSave);
    m_note->setReadOnly(!canSave);
    m_tags->setTags(source()->tags);
    // The tag editor is locked while a tag save runs, so a rebuild in the middle of it does not
    // allow a second change.
    m_tags->setEditable(canSave && m_saving != kTags);
    rebuildIdentity();
    rebuildBookings();
    m_lineCard->setVisible(!m_inputs.lineUserId.isEmpty());
    if (!m_inputs.lineUserId.isEmpty() && !m_lineBox) {
        QPointer self(this);
        m_lineBox = new LineUserIdBox(m_inputs.lineUserId, [self] {
            if (self)
                self->snack(tr("已複製 LINE userId"));
        }, m_lineCard);
        m_lineCard->content->addWidget(m_lineBox);
    }
    refreshStatus();
}

// Works out everything the identity card shows, compares it with the last key, and builds a new
// body only on a difference.
void InboxCustomerPanel::rebuildIdentity()
{
    const bool hasCustomer = !m_contactOnly && m_detail.has_value();
    const Customer *customer = hasCustomer ? &m_detail->customer : nullptr;
    m_shownName = customer ? customer->label() : (m_contact ? m_contact->name() : QString());
    // The customer's picture wins unless it is empty; then the contact's is used, if there is one.
    QString picture;
    if (customer && !customer->pictureUrl.isEmpty())
        picture = customer->pictureUrl;
    else if (m_contact)
        picture = m_contact->pictureUrl;
    const QString lineName = customer ? customer->displayName : (m_contact ? m_contact->displayName : QString());
    // Here the contact wins over the customer record. With neither, the user counts as a friend.
    const bool followed = m_contact ? m_contact->followed : (customer ? customer->followed : true);

    // The staff action of the table: view a linked member, make the user staff, or say why not.
    StaffAction action = StaffAction::none;
    // A linked member can lead only to view or nothing. An unlinked user gets make with edit
    // rights, or needsUpdate if the workspace does not support staff.
    if (!m_inputs.lineUserId.isEmpty() && m_ws) {
        const bool supported = staffSupported(*m_ws);
        if (m_inputs.staffMemberId)
            action = supported && canViewStaff(*m_ws) ? StaffAction::view : StaffAction::none;
        else if (canEditStaff(*m_ws))
            action = supported ? StaffAction::make : StaffAction::needsUpdate;
    }
    const bool customerLink = customer && m_ws && m_ws->can(u"customers"_s);

    // Rebuilt only when something it shows has changed (the avatar would fetch its picture again).
    IdentityKey key{m_shownName, picture, lineName, followed, m_inputs.staffMemberId,
                    customer ? std::optional(*customer) : std::nullopt, int(action), customerLink,
                    now().date()};
    if (m_identityKey && *m_identityKey == key)
        return;
    m_identityKey = std::move(key);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new ContactAvatar(m_shownName, picture, 13, m_ws ? m_ws->nam() : nullptr, body), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *name = new KitText(m_shownName, textStyle(TextRole::titleMedium), body);
    name->setMaxLines(1);
    name->setSelectable(true);
    names->addWidget(name);
    // The LINE name gets its own line only when it adds something: empty, or equal to the title,
    // it is left out.
    m_lineNameLine = !lineName.isEmpty() && lineName != m_shownName ? tr("LINE：") + lineName : QString();
    if (!m_lineNameLine.isEmpty()) {
        auto *line = mutedLine(m_lineNameLine, body);
        line->setMaxLines(1);
        names->addWidget(line);
    }
    top->addLayout(names, 1);
    column->addLayout(top);

    auto *pillsBox = new QWidget(body);
    auto *pills = new FlowLayout(pillsBox, 6, 6);
    pills->setContentsMargins(0, 0, 0, 0);
    m_pills.clear();
    // Without an icon the pill shows a dot. The labels are also collected in m_pills for
    // pillLabels().
    const auto addPill = [&](const QString &label, StatusTone tone, const QIcon &icon, const QString &tip) {
        auto *pill = new StatusPill(label, tone, pillsBox);
        if (icon.isNull())
            pill->setDot(true);
        else
            pill->setIcon(icon);
        if (!tip.isEmpty())
            pill->setTip(tip);
        pills->addWidget(pill);
        m_pills.append(label);
    };
    if (followed)
        addPill(tr("LINE 好友"), StatusTone::success, {}, {});
    else
        addPill(tr("已封鎖／非好友"), StatusTone::danger, {}, {});
    if (m_inputs.staffMemberId)
        addPill(tr("員工"), StatusTone::brand, lineIcon(Icon::badge),
                tr("在員工名單中：不會被當成一般顧客群發"));
    if (customer && customer->blocked)
        addPill(tr("顧客已封鎖"), StatusTone::danger, lineIcon(Icon::person),
                tr("在顧客名冊中被封鎖：LINE 預約需要人工確認，也不會收到群發"));
    column->addWidget(pillsBox);

    if (customer)
        column->addWidget(new CustomerStatsGrid(*customer, true, now(), body));
    // The old buttons belong to the body being replaced, and the new footer may hold neither, so
    // both pointers are cleared first.
    m_staffButton = nullptr;
    m_openCustomer = nullptr;
    if (customerLink || action != StaffAction::none) {
        auto *footer = new QHBoxLayout;
        footer->setSpacing(0);
        if (customerLink) {
            m_openCustomer = textButton(tr("查看顧客資料"), body);
            m_openCustomer->setIcon(lineIcon(Icon::chevronRight));
            m_openCustomer->setLayoutDirection(Qt::RightToLeft);
            connect(m_openCustomer, &QPushButton::clicked, this, &InboxCustomerPanel::openCustomer);
            footer->addWidget(m_openCustomer, 1);
        }
        if (customerLink && action != StaffAction::none) {
            auto *divider = new QFrame(body);
            divider->setFrameShape(QFrame::VLine);
            footer->addWidget(divider);
        }
        // A new staff member is proposed under the LINE name, with the shown name as a substitute.
        const QString staffName = lineName.isEmpty() ? m_shownName : lineName;
        switch (action) {
        case StaffAction::view: {
            m_staffButton = textButton(tr("查看員工"), body);
            const qint64 id = *m_inputs.staffMemberId;
            connect(m_staffButton, &QPushButton::clicked, this, [id] { openStaffPage(id); });
            break;
        }
        case StaffAction::make:
            m_staffButton = textButton(tr("設為員工"), body);
            // Name and picture are captured by value because the locals here are gone by the time
            // of the click.
            connect(m_staffButton, &QPushButton::clicked, this, [this, staffName, picture] {
                startDetached(makeStaff(staffName, picture), "staff create");
            });
            break;
        case StaffAction::needsUpdate:
            m_staffButton = textButton(tr("設為員工（需更新）"), body);
            m_staffButton->setEnabled(false);
            m_staffButton->setToolTip(plainToolTip(tr("需要先把雲端客服更新到 0.10.0")));
            break;
        case StaffAction::none:
            break;
        }
        if (m_staffButton) {
            m_staffButton->setIcon(lineIcon(Icon::badge));
            footer->addWidget(m_staffButton, customerLink ? 0 : 1);
        }
        column->addLayout(footer);
    }
    if (m_identityCard->child())
        m_identityCard->child()->hide();
    m_identityCard->setChild(body);
}

// Lists upcoming and past bookings, and like the identity card redraws only when its key changes.
void InboxCustomerPanel::rebuildBookings()
{
    const QDateTime at = now();
    BookingsKey key;
    // Without a customer record the upcoming bookings come from the inputs, and the past section
    // is left out because nothing is known about it.
    key.upcoming = m_detail ? m_detail->upcoming(at) : m_inputs.bookings;
    if (m_detail)
        key.past = m_detail->past(at);
    key.showsPast = m_detail.has_value();
    // The button for the full list opens the customer page, so it needs a record, the right to see
    // customers, and more past bookings than the kPastShown displayed here.
    key.allButton = key.showsPast && !m_contactOnly && m_ws && m_ws->can(u"customers"_s) && key.past.size() > kPastShown;
    // The tiles are drawn relative to the current time, so a new day forces a redraw even if the
    // lists are the same.
    key.day = at.date();
    if (m_bookingsKey && *m_bookingsKey == key)
        return;
    m_bookingsKey = key;

    // The layout's old tiles are cleared away here, so the two lists pointing at them are emptied
    // right after.
    clearLayout(m_bookingsCard->content);
    m_upcomingTiles.clear();
    m_pastTiles.clear();
    // The click callback holds a guarded pointer to the workspace and a copied id, since neither
    // the loop variable nor the local key lasts until the click.
    const QPointer<WorkspaceController> ws = m_ws;
    const auto tile = [&](const UpcomingBooking &b) {
        const qint64 id = b.id;
        auto *t = new CustomerBookingTile(b, [ws, id] { openBookingFromCustomer(ws, id); }, true, at, m_bookingsCard);
        m_bookingsCard->content->addWidget(t);
        return t;
    };
    const auto heading = [&](const QString &text) {
        auto *label = new KitText(text, textStyle(TextRole::labelLarge), m_bookingsCard);
        m_bookingsCard->content->addWidget(label);
    };

    heading(tr("即將到來"));
    const QList<UpcomingBooking> &upcoming = key.upcoming;
    for (const UpcomingBooking &b : upcoming)
        m_upcomingTiles.append(tile(b));
    if (upcoming.isEmpty())
        m_bookingsCard->content->addWidget(mutedLine(tr("沒有即將到來的預約"), m_bookingsCard));

    m_showsPast = key.showsPast;
    QPushButton *all = nullptr;
    if (key.showsPast) {
        heading(tr("過去"));
        const QList<UpcomingBooking> &past = key.past;
        for (const UpcomingBooking &b : past.mid(0, kPastShown))
            m_pastTiles.append(tile(b));
        if (past.isEmpty())
            m_bookingsCard->content->addWidget(mutedLine(tr("還沒有預約紀錄"), m_bookingsCard));
        if (key.allButton) {
            all = textButton(tr("全部 %1 筆").arg(past.size()));
            connect(all, &QPushButton::clicked, this, &InboxCustomerPanel::openCustomer);
        }
    }
    m_allBookings = all;
    // Also called with null, which removes the button of an earlier build. Adding it to the
    // heading's layout gives the new button its parent.
    m_bookingsCard->setTrailing(all);
}

void InboxCustomerPanel::refreshStatus()
{
    const auto stateOf = [this](const QString &key) {
        // A running save comes before a finished one, so saving the same part again during the
        // flash shows the ring.
        if (m_saving == key)
            return SaveMark::State::saving;
        if (m_saved == key)
            return SaveMark::State::saved;
        return SaveMark::State::none;
    };
    const SaveMark::State phone = stateOf(kPhone);
    // The phone comes first on the shared mark, and the note's state shows only when the phone has
    // none. With the note saving and no phone state, the ring is the note's.
    m_contactMark->setState(phone != SaveMark::State::none ? phone : stateOf(kNote));
    m_tagsMark->setState(stateOf(kTags));
}

QString InboxCustomerPanel::shownName() const { return m_shownName; }
QString InboxCustomerPanel::lineNameLine() const { return m_lineNameLine; }
QStringList InboxCustomerPanel::pillLabels() const { return m_pills; }

} // namespace tovalia

#include "moc_inbox_customer_panel.cpp"
