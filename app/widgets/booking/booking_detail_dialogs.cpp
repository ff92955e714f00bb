/*
 * Builds three dialogs for a booking, to move it to another slot, enter the amount received or
 * edit its note, and hands back one answer from each. A show function opens the dialog and awaits
 * its answered signal through AnswerAwaiter. Submitting stores the result in m_once.chosen and
 * then calls accept(), in that order, because accept() runs done(), which emits the answer. The
 * destructor answers if done() never did. Only the reschedule dialog calls the store to save; the
 * other two return the entered value to their caller.
 */
#include "widgets/booking/booking_detail_dialogs.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <coroutine>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

KitText *mutedText(const QString &text)
{
    auto *label = new KitText(text, textStyle(TextRole::bodyMedium));
    // Names typed by people reach these labels; plain text keeps any markup in them from being
    // interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

// The rounded box of the booking's present time.
class CurrentBox final : public QWidget {
public:
    explicit CurrentBox(const QString &text)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        row->addWidget(new KitIconView(lineIcon(Icon::calendar), 18, [] { return currentScheme().onSurfaceVariant; }),
                       0, Qt::AlignTop);
        auto *label = new KitText(text, textStyle(TextRole::bodyMedium));
        label->setObjectName(u"reschedule-current"_s);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Colours are read while painting, so a repaint after a theme change uses the new ones.
        p.setPen(QPen(currentTokens().border, 1));
        p.setBrush(currentTokens().subtleFill);
        // A pen 1 wide is centred on its path. Moving the path in by 0.5 puts the stroke on whole
        // pixels: in a box 100 wide it runs from 0.5 to 99.5 and covers the outermost pixel
        // columns without being clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// Empties a box but keeps its layout, which is not a widget. Only direct children are listed,
// since deeper ones are destroyed with their parents. Deletion waits for the event loop, so a
// child whose signal is still being handled stays valid until then.
void clearBox(QWidget *box)
{
    const QList<QWidget *> old = box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : old)
        w->deleteLater();
}

// The gap above the content is the box's own margin and the box starts hidden, so an empty one
// takes no space at all in the dialog.
QWidget *holder()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(0);
    box->hide();
    return box;
}

// An empty column the dialog fills once its frame is built.
QWidget *emptyBody(const QString &name)
{
    // The body is passed to the base constructor before the dialog's own members exist. The object
    // name is how the constructor finds it again, so both places must use the same string.
    auto *body = new QWidget;
    body->setObjectName(name);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return body;
}

// Falls back to the system clock when the store, its workspace or the workspace's clock is null.
// The caller gets a reference and does not own the clock.
const Clock &clockOf(const BookingStore *store)
{
    if (store && store->ws() && store->ws()->clock())
        return *store->ws()->clock();
    return *SystemClock::instance();
}

} // namespace

// ---- Reschedule ---------------------------------------------------------------------------------

Service substituteService(const Booking &booking)
{
    // Stands in for a service the store cannot supply, so that the booking can still be moved. Its
    // slots have the length of the booking itself and need no resource.
    Service s;
    s.id = booking.serviceId;
    s.name = booking.serviceName;
    // A span of 90 stays 90, 0 becomes 5 and anything over a day becomes 1440. The booked span
    // already contains the gaps, so the buffers below stay 0 rather than count them again.
    s.durationMin = std::clamp<qint64>(booking.durationMin(), 5, 1440);
    s.bufferBefore = 0;
    s.bufferAfter = 0;
    s.price = 0;
    s.slotIntervalMin = 30;
    s.resourceMode = ResourceMode::none;
    s.resourceIds.clear();
    s.capacity = 1;
    s.maxQuantity = 1;
    s.approval = ApprovalMode::byDefault;
    s.askNote = false;
    s.active = true;
    s.sort = 0;
    return s;
}

QString rescheduleSubtitle(const Booking &booking, const Service &service)
{
    QString text = booking.customerName + u"・"_s + service.name;
    // The head count appears only from two people up. This free function borrows the dialog's tr()
    // to share its translation context.
    if (booking.quantity >= 2)
        text += u"・"_s + QString::number(booking.quantity) + BookingRescheduleDialog::tr(" 位");
    return text;
}

QString rescheduleCurrentText(const Booking &booking, const BookingStore *store)
{
    QString text = BookingRescheduleDialog::tr("目前：") + fmtMdW(booking.start()) + u" "_s +
                   fmtRange(booking.start(), booking.end());
    if (booking.resourceId) {
        const QString fallback = BookingRescheduleDialog::tr("資源 #") + QString::number(*booking.resourceId);
        // The name kept in the booking comes first, then the store's, then the number. Resource 7
        // with no name and no store reads "資源 #7".
        const QString label = !booking.resourceName.isEmpty() ? booking.resourceName
                              : store                         ? store->resourceName(booking.resourceId, fallback)
                                                              : fallback;
        text += u"・"_s + label;
    }
    return text;
}

QString rescheduleSummary(const SlotSelection &choice, const Service &service, const BookingStore *store)
{
    QString text = BookingRescheduleDialog::tr("改到 ") + fmtMdW(choice.date) + u" "_s + choice.time;
    // A service without resources gets no resource part. Otherwise a missing id means automatic
    // assignment, while an id that cannot be named falls back to the "none" text.
    if (service.resourceMode != ResourceMode::none) {
        const QString none = BookingRescheduleDialog::tr("不指定");
        text += u"・"_s + (choice.resourceId ? (store ? store->resourceName(choice.resourceId, none) : none)
                                             : BookingRescheduleDialog::tr("自動安排資源"));
    }
    return text;
}

// The frame starts with an empty subtitle and body because both depend on m_service, which is
// settled only in the constructor's body.
BookingRescheduleDialog::BookingRescheduleDialog(BookingStore *store, Booking booking, QWidget *parent)
    : BookingDialogFrame(tr("改期"), QString(), {emptyBody(u"reschedule-body"_s)}, {}, 760, lineIcon(Icon::calendar),
                         parent),
      m_store(store),
      m_booking(std::move(booking))
{
    const std::optional<Service> held = store ? store->serviceById(m_booking.serviceId) : std::nullopt;
    // The dialog works on its own copy of the service, so a later change in the store does not
    // alter the texts or the picker's inputs.
    m_service = held ? *held : substituteService(m_booking);
    setSubtitle(rescheduleSubtitle(m_booking, m_service));

    // The cast relies on emptyBody() having installed a QVBoxLayout, and the search on the frame
    // having already taken the body as a descendant.
    auto *column = static_cast<QVBoxLayout *>(findChild<QWidget *>(u"reschedule-body"_s)->layout());
    column->addWidget(new CurrentBox(rescheduleCurrentText(m_booking, store)));
    column->addSpacing(16);

    SlotPickerInputs inputs;
    inputs.service = m_service;
    inputs.initialDate = m_booking.start();
    inputs.initialResourceId = m_booking.resourceId;
    // The quantity is fixed because a reschedule passes the store only a new date, time and
    // resource.
    inputs.fixedQuantity = m_booking.quantity;
    m_picker = new BookingSlotPicker(store, clockOf(store), inputs);
    connect(m_picker, &BookingSlotPicker::selectionChanged, this,
            [this](const std::optional<SlotSelection> &choice) { setChoice(choice); });
    column->addWidget(m_picker);
    m_summaryBox = holder();
    m_errorBox = holder();
    column->addWidget(m_summaryBox);
    column->addWidget(m_errorBox);

    m_cancel = textButton(tr("取消"), this);
    m_confirm = filledButton(tr("確認改期"), this);
    m_confirm->setIcon(lineIcon(Icon::calendar));
    m_confirm->setObjectName(u"reschedule-confirm"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The click handler cannot await, so the coroutine runs detached; submit() itself must cope
    // with the dialog going away.
    connect(m_confirm, &QPushButton::clicked, this, [this] { startDetached(submit(), "booking reschedule"); });
    setActions({m_cancel, m_confirm});
    // Runs last because it uses both buttons and both boxes. With no slot chosen yet, it leaves
    // the confirm button disabled.
    refresh();
}

// Covers a dialog destroyed without being closed, for example along with its parent. Without this
// answer a coroutine awaiting the dialog would stay suspended.
BookingRescheduleDialog::~BookingRescheduleDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void BookingRescheduleDialog::done(int result)
{
    // Accepting, rejecting and Escape all end here. Settling before the base call keeps a nested
    // close from answering twice; emitting after it means listeners run when the dialog has
    // already closed.
    const bool first = m_once.settle();
    BookingDialogFrame::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

void BookingRescheduleDialog::setChoice(const std::optional<SlotSelection> &choice)
{
    m_choice = choice;
    refresh();
}

// Replaces the message instead of adding to it; nullopt clears it and hides the box with its gap.
void BookingRescheduleDialog::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    clearBox(m_errorBox);
    if (m_error)
        m_errorBox->layout()->addWidget(new BookingInlineError(*m_error));
    m_errorBox->setVisible(m_error.has_value());
}

// Derives the summary, the busy state and the buttons from m_choice and m_submitting. Call it
// after changing either, or the widgets show the old state.
void BookingRescheduleDialog::refresh()
{
    clearBox(m_summaryBox);
    if (m_choice)
        m_summaryBox->layout()->addWidget(new BookingSelectionSummary(rescheduleSummary(*m_choice, m_service, m_store)));
    m_summaryBox->setVisible(m_choice.has_value());
    // The buttons are set after setBusy(), so the two lines below decide their final state.
    setBusy(m_submitting);
    m_cancel->setEnabled(!m_submitting);
    m_confirm->setEnabled(m_choice.has_value() && !m_submitting);
}

// Saves the chosen slot and closes on success; on failure the dialog stays open with a message.
// The dialog and the store may both be destroyed during the wait, so each is watched through a
// QPointer.
QCoro::Task<void> BookingRescheduleDialog::submit()
{
    QPointer self(this);
    // The second test makes a repeated click harmless while a request is running.
    if (!m_choice || m_submitting)
        co_return;
    // Copied because the picker can change m_choice during the wait; the request and the result
    // must name the same slot.
    const SlotSelection choice = *m_choice;
    m_submitting = true;
    setError(std::nullopt);
    refresh();
    if (!m_store) {
        // The flag must drop before refresh(), or the dialog would stay busy with both buttons
        // disabled.
        m_submitting = false;
        setError(bookingErrorText(std::runtime_error("store gone")));
        refresh();
        co_return;
    }
    QPointer<BookingStore> store = m_store;
    auto task = store->reschedule(m_booking, choice.date, choice.time, choice.resourceId);
    std::optional<Booking> moved;
    std::exception_ptr failure;
    try {
        auto reply = co_await task;
        moved = reply;
    } catch (...) {
        // The exception is kept and examined later, so success and failure both pass the check of
        // self before a member is touched.
        failure = std::current_exception();
    }
    // If the dialog is gone, its destructor has already dealt with the answer, and using any
    // member here would be invalid.
    if (!self)
        co_return;
    if (!failure) {
        m_submitting = false;
        // The result carries the slot that was sent along with the store's reply. It has to be in
        // place before accept(), which emits it.
        m_once.chosen = RescheduleResult{moved, choice.date, choice.time};
        setBusy(false);
        accept();
        co_return;
    }
    bool taken = false;
    QString message;
    try {
        // Rethrowing gives access to the exception object, which decides between the slot-taken
        // text and the general one. Exceptions not derived from std::exception get the text for an
        // unknown error.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        taken = isSlotTaken(e);
        message = bookingErrorText(e);
    } catch (...) {
        message = bookingErrorText(std::runtime_error("unknown"));
    }
    m_submitting = false;
    setError(taken ? tr("這個時段剛剛被訂走了，已重新整理可預約時段，請改選其他時段。原預約維持不變。") : message);
    refresh();
    // Only a taken slot marks the store as changed and reloads the picker, because the displayed
    // times are then out of date. Other failures leave the picker alone so the same choice can be
    // tried again.
    if (taken) {
        // Tested again since the store may have been destroyed during the wait.
        if (store)
            store->markChanged();
        startDetached(m_picker->reload(), "reschedule picker reload");
    }
}

// Returns at once with the dialog open. The dialog deletes itself after closing, so the caller
// must not own the pointer or keep it beyond that.
BookingRescheduleDialog *openRescheduleDialog(QWidget *context, BookingStore *store, const Booking &booking)
{
    auto *dialog = new BookingRescheduleDialog(store, booking, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<RescheduleResult>> answerOf(BookingRescheduleDialog *dialog)
{
    co_return co_await AnswerAwaiter<BookingRescheduleDialog, std::optional<RescheduleResult>>(dialog);
}

// The booking is taken by value so that it lives in the coroutine's frame; a reference could
// dangle once the caller moves on.
QCoro::Task<std::optional<RescheduleResult>> showRescheduleDialog(QWidget *context, BookingStore *store, Booking booking)
{
    BookingRescheduleDialog *dialog = openRescheduleDialog(context, store, booking);
    auto answer = answerOf(dialog);
    auto result = co_await answer;
    co_return result;
}

// ---- Amount -------------------------------------------------------------------------------------

std::optional<qint64> readAmountText(const QString &text)
{
    // " 1200 " gives 1200 and "0" gives 0. Empty text, "12a", "-5" and numbers beyond 64 bits give
    // no amount.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

DigitsField::DigitsField(int maxDigits, QWidget *parent) : QLineEdit(parent), m_max(maxDigits)
{
    setInputMethodHints(Qt::ImhDigitsOnly);
    // textEdited fires for user edits but not for setText(), so filter() can correct the text
    // without calling itself again.
    connect(this, &QLineEdit::textEdited, this, &DigitsField::filter);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) { m_last = text; });
}

// Bypasses the filter, so a stored amount longer than the limit is shown whole.
void DigitsField::setDigits(const QString &text)
{
    m_last = text;
    setText(text);
}

void DigitsField::filter(const QString &edited)
{
    QString digits;
    int cursor = 0;
    const int at = cursorPosition();
    for (int i = 0; i < edited.size(); ++i) {
        const QChar c = edited.at(i);
        // Accepts ASCII digits only; full-width and other Unicode digits are dropped. Counting the
        // kept digits left of the cursor preserves its place: in "1a23" with the cursor after the
        // 2, it ends at 2 in "123".
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
            if (i < at)
                ++cursor;
        }
    }
    // More than the limit only where the text was already that long: nothing may lengthen it.
    const int allowed = std::max<int>(m_max, m_last.size());
    if (digits.size() > allowed) {
        const int over = digits.size() - allowed;
        // Surplus digits are removed just before the cursor, where typing or pasting put them.
        // With 3 allowed, typing 9 after the 1 in "123" gives "1923" and cursor 2; one digit is
        // cut at 1, restoring "123" with cursor 1.
        const int cut = std::max(0, cursor - over);
        digits.remove(cut, cursor - cut);
        cursor = cut;
    }
    // setText() moves the cursor to the end and clears the undo history, so it is skipped for text
    // that is already right, and the cursor is put back afterwards.
    if (digits != edited) {
        setText(digits);
        setCursorPosition(std::min<int>(cursor, digits.size()));
    }
}

BookingAmountDialog::BookingAmountDialog(const QString &title, const QString &subtitle, const QString &confirmLabel,
                                         std::optional<qint64> initial, QWidget *parent)
    : AppDialog(title, lineIcon(Icon::priceTag), emptyBody(u"amount-body"_s), parent)
{
    setGroupKey(u"bookings"_s);
    // The body is fixed at 380 below; the two widths must change together.
    setMaxWidth(380 + 48);
    setShowClose(true);
    QWidget *body = findChild<QWidget *>(u"amount-body"_s);
    body->setFixedWidth(380);
    auto *column = static_cast<QVBoxLayout *>(body->layout());
    column->addWidget(mutedText(subtitle));
    column->addSpacing(16);
    auto *label = new KitText(tr("實收金額（選填）"), textStyle(TextRole::labelLarge));
    column->addWidget(label);
    column->addSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new KitText(tr("NT$ "), textStyle(TextRole::bodyLarge)));
    m_field = new DigitsField(kMaxDigits);
    m_field->setObjectName(u"amount-field"_s);
    m_field->setAccessibleName(label->text());
    label->setBuddy(m_field);
    if (initial)
        m_field->setDigits(QString::number(*initial));
    row->addWidget(m_field, 1);
    column->addLayout(row);
    column->addSpacing(4);
    column->addWidget(mutedText(tr("用於營運報表的營收統計；留空＝不記錄")));

    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *confirm = filledButton(confirmLabel, this);
    confirm->setObjectName(u"amount-confirm"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &BookingAmountDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &BookingAmountDialog::submit);
    setActions({cancel, confirm});
}

BookingAmountDialog::~BookingAmountDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void BookingAmountDialog::submit()
{
    // Confirming an empty or unreadable field is still an answer, an AmountResult without a value.
    // Dismissing the dialog leaves chosen unset, so callers can tell "record nothing" from
    // "cancelled".
    m_once.chosen = AmountResult{readAmountText(m_field->text())};
    accept();
}

void BookingAmountDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

void BookingAmountDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    // The zero timer waits for the show event to finish, so focus set while showing does not
    // override this. With the field as context, the call is dropped if the field is destroyed
    // first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

BookingAmountDialog *openAmountDialog(QWidget *context, const QString &title, const QString &subtitle,
                                      const QString &confirmLabel, std::optional<qint64> initial)
{
    auto *dialog = new BookingAmountDialog(title, subtitle, confirmLabel, initial, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<AmountResult>> answerOf(BookingAmountDialog *dialog)
{
    co_return co_await AnswerAwaiter<BookingAmountDialog, std::optional<AmountResult>>(dialog);
}

// The strings are taken by value because the coroutine may outlive the caller's arguments.
QCoro::Task<std::optional<AmountResult>> showAmountDialog(QWidget *context, QString title, QString subtitle,
                                                          QString confirmLabel, std::optional<qint64> initial)
{
    BookingAmountDialog *dialog = openAmountDialog(context, title, subtitle, confirmLabel, initial);
    auto answer = answerOf(dialog);
    auto result = co_await answer;
    co_return result;
}

// ---- Note ---------------------------------------------------------------------------------------

BookingNoteDialog::BookingNoteDialog(const QString &note, QWidget *parent)
    : AppDialog(tr("編輯備註"), lineIcon(Icon::editNote), emptyBody(u"note-body"_s), parent)
{
    setGroupKey(u"bookings"_s);
    setMaxWidth(420 + 48);
    setShowClose(true);
    QWidget *body = findChild<QWidget *>(u"note-body"_s);
    body->setFixedWidth(420);
    auto *column = static_cast<QVBoxLayout *>(body->layout());
    column->setSpacing(4);
    m_field = new LimitedTextEdit(TextLimit(kMaxNote));
    m_field->setObjectName(u"note-field"_s);
    m_field->setAccessibleName(tr("備註"));
    m_field->setPlaceholderText(tr("例如：指定靠窗座位、過敏注意事項…（僅店家可見）"));
    m_field->setLineRange(3, 6);
    // A stored note is shown whole, also beyond the limit, so saving it back never cuts it.
    m_field->setPlainText(note);
    column->addWidget(m_field);
    column->addWidget(new TextLimitCounter(m_field));

    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *save = filledButton(tr("儲存"), this);
    save->setObjectName(u"note-save"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &BookingNoteDialog::submit);
    setActions({cancel, save});
}

BookingNoteDialog::~BookingNoteDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void BookingNoteDialog::submit()
{
    // Clearing the note yields an empty string, which is an answer and differs from dismissing.
    // Only outer whitespace is removed; no length limit is applied here.
    m_once.chosen = m_field->toPlainText().trimmed();
    accept();
}

void BookingNoteDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

void BookingNoteDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    // Deferred as in the amount dialog. The cursor goes to the end because setPlainText() leaves
    // it at the start, and typing should continue the stored note.
    QTimer::singleShot(0, m_field, [field = m_field] {
        field->setFocus(Qt::OtherFocusReason);
        field->moveCursor(QTextCursor::End);
    });
}

BookingNoteDialog *openNoteDialog(QWidget *context, const QString &note)
{
    auto *dialog = new BookingNoteDialog(note, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<QString>> answerOf(BookingNoteDialog *dialog)
{
    co_return co_await AnswerAwaiter<BookingNoteDialog, std::optional<QString>>(dialog);
}

// Gives the trimmed note after saving. An empty string asks for an empty note, so callers should
// test whether there is a value, not whether the text is empty.
QCoro::Task<std::optional<QString>> showNoteDialog(QWidget *context, QString note)
{
    BookingNoteDialog *dialog = openNoteDialog(context, note);
    auto answer = answerOf(dialog);
    auto result = co_await answer;
    co_return result;
}

} // namespace tovalia

#include "moc_booking_detail_dialogs.cpp"
