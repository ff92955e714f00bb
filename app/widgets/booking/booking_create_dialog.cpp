/*
 * Builds the dialog's widgets once, then keeps redrawing them from a separate form object that
 * holds the choices and sends the booking. Input goes into the form; the form's change signal, and
 * the store's, run refresh(), which compares the form's state with what was shown last and
 * rebuilds the costly parts just where they differ. Sending runs detached and reports back through
 * signals: a created booking closes the dialog, a taken slot reloads the picker. done() and the
 * destructor share one flag so that the answer goes out a single time, and the coroutine helpers
 * at the end wait for that answer.
 */
#include "widgets/booking/booking_create_dialog.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_create_dialog_parts.h"
#include "models/booking/booking_create_logic.h"
#include "widgets/booking/booking_customer_picker.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_answers_editor.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// Falls back to the system clock when the store, its workspace or the workspace's clock is null,
// so callers get a usable reference even without data.
const Clock &clockOf(BookingStore *data)
{
    if (data && data->ws() && data->ws()->clock())
        return *data->ws()->clock();
    return *SystemClock::instance();
}

// The phone input drops every character a phone number does not use.
bool keepPhoneCharacters(QString &input, int &pos)
{
    const QString kept = phoneCharacters(input);
    if (kept != input) {
        // The cursor moves back by the number of characters dropped before it. If the x in "09x12"
        // is dropped with the cursor at 3, the left part "09x" shrinks to "09" and the cursor
        // lands at 2, still in front of the 1.
        pos = int(phoneCharacters(input.left(pos)).size());
        input = kept;
    }
    return true;
}

// The line starts hidden, and hidden is what "no message" means here: nameError(), phoneError()
// and the typing handlers test isHidden() and not the text.
KitText *errorLine()
{
    auto *line = new KitText(QString(), textStyle(TextRole::bodySmall));
    line->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    line->setWordWrap(true);
    line->hide();
    return line;
}

KitText *mutedLine(const QString &text = {})
{
    auto *line = new KitText(text, textStyle(TextRole::bodySmall));
    line->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    line->setWordWrap(true);
    return line;
}

// A labelled one-line input with its icon in front and its message below.
QWidget *fieldBlock(const QString &label, const QIcon &icon, QLineEdit *field, KitText *error)
{
    // The block has no parent yet; the caller has to place it. The layout takes the field and its
    // error line in as children of the block, so they are deleted along with it.
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *caption = new KitText(label, textStyle(TextRole::labelLarge));
    caption->setBuddy(field);
    column->addWidget(caption);
    field->addAction(icon, QLineEdit::LeadingPosition);
    field->setAccessibleName(label);
    column->addWidget(field);
    column->addWidget(error);
    return block;
}

// The chip is checkable, so Qt flips its check mark by itself on a click, before the clicked
// handlers run. The initial state is set here, before callers connect to toggled, and so is not
// reported as a choice.
QPushButton *makeChip(const QString &text, bool selected, QWidget *parent)
{
    auto *button = new QPushButton(plainActionText(text), parent);
    button->setCheckable(true);
    button->setChecked(selected);
    button->setProperty("chip", true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Waits for the dialog's one `answered` signal; the coroutine resumes from the event loop, never
// inside the dialog's own code.
class CreateAnswerAwaiter {
public:
    explicit CreateAnswerAwaiter(CreateBookingDialog *dialog) : m_dialog(dialog) {}

    // With no dialog, or one already answered, there would be no further signal to wait for, so
    // the coroutine goes on without suspending.
    bool await_ready() const { return !m_dialog || m_dialog->isAnswered(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The guard is the context object of both the connection and the timer. When the awaiter
        // is destroyed, the guard goes too, and neither can resume a coroutine frame that no
        // longer exists.
        QObject *guard = m_guard.get();
        QObject::connect(m_dialog, &CreateBookingDialog::answered, guard, [this, guard, handle](bool answer) {
            // Copies the answer at once, because the dialog may be deleted before the timer fires;
            // its destructor emits this signal too.
            m_answer = answer;
            QTimer::singleShot(0, guard, [handle] { handle.resume(); });
        });
    }
    // Asks the dialog while it lives and is answered, otherwise takes the copy. The copy starts as
    // false, so a dialog that was null from the start counts as no booking.
    bool await_resume() const { return m_dialog && m_dialog->isAnswered() ? m_dialog->answer() : m_answer; }

private:
    QPointer<CreateBookingDialog> m_dialog;
    bool m_answer = false;
    std::unique_ptr<QObject> m_guard = std::make_unique<QObject>();
};

// Services are compared by id alone, so a freshly loaded copy of the same service does not count
// as a change. Two missing services are equal as well.
bool sameInputs(const SlotPickerInputs &a, const SlotPickerInputs &b)
{
    const auto idOf = [](const std::optional<Service> &s) { return s ? s->id : std::nullopt; };
    return idOf(a.service) == idOf(b.service) && a.variantId == b.variantId && a.addonIds == b.addonIds &&
           a.allowedResourceIds == b.allowedResourceIds && a.resourceNotes == b.resourceNotes && a.hint == b.hint;
}

// The holder is created inside the base class's constructor call, before this class has members to
// keep it in. The object name lets the constructor body find it again.
QWidget *bodyHolder()
{
    auto *body = new QWidget;
    body->setObjectName(u"create-booking-body"_s);
    return body;
}

} // namespace

// The order matters: the form comes first because the picker takes its first inputs from it, then
// the widgets, then the connections, and last the first refresh and the form's open().
CreateBookingDialog::CreateBookingDialog(BookingStore *data, std::optional<qint64> customerId,
                                         std::optional<QDateTime> date, QWidget *parent)
    : BookingDialogFrame(tr("新增預約"), tr("後台建立的預約會直接成立（已確認），不受最短提前時間限制"), {bodyHolder()}, {}, 760,
                         lineIcon(Icon::eventAvailable), parent),
      m_data(data), m_date(std::move(date))
{
    m_form = new BookingCreateForm(data, this);
    auto *column = new QVBoxLayout(findChild<QWidget *>(u"create-booking-body"_s));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // 1. Service
    m_step1 = new BookingStepHeader(1, tr("服務項目"));
    column->addWidget(m_step1);
    m_serviceBox = new QComboBox;
    m_serviceBox->setAccessibleName(tr("選擇服務"));
    m_serviceBox->setPlaceholderText(tr("選擇服務"));
    m_serviceBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_serviceBox->setMinimumContentsLength(16);
    // activated is emitted for a user's choice and not for changes made in code, so
    // refreshServices() setting the index does not come back here as a new choice.
    connect(m_serviceBox, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_serviceBox->itemData(index);
        if (id.isValid())
            m_form->chooseService(id.toLongLong());
    });
    column->addWidget(m_serviceBox);
    m_noServices = new BookingInlineError(tr("尚未建立可預約的服務。請先到「服務項目」新增服務並啟用。"));
    column->addWidget(m_noServices);
    m_combination = new QWidget;
    new QVBoxLayout(m_combination);
    m_combination->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_combination);
    m_estimateBox = new BookingEstimateBox;
    column->addWidget(m_estimateBox);
    m_staffNote = mutedLine();
    column->addWidget(m_staffNote);

    // 2. Day and time
    m_step2 = new BookingStepHeader(2, tr("日期與時段"));
    column->addWidget(m_step2);
    // Remembers what the picker was built with, so that refreshPicker() does not push the same
    // inputs to it again on the first refresh.
    m_pushed = m_form->pickerInputs(m_date);
    m_picker = new BookingSlotPicker(data, clockOf(data), m_pushed);
    connect(m_picker, &BookingSlotPicker::selectionChanged, m_form, &BookingCreateForm::takeSelection);
    column->addWidget(m_picker);
    m_summaryBox = new QWidget;
    new QVBoxLayout(m_summaryBox);
    m_summaryBox->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_summaryBox);

    // 3. Customer
    m_step3 = new BookingStepHeader(3, tr("顧客資料"));
    column->addWidget(m_step3);
    // The two callbacks choose and clear the customer; clearing is applyCustomer() with an empty
    // optional.
    m_customerStep = new BookingCustomerStep([this] { pickCustomer(); }, [this] { m_form->applyCustomer(std::nullopt); });
    column->addWidget(m_customerStep);

    m_name = new QLineEdit;
    m_name->setValidator(new TextLimitValidator(TextLimit(kNameMax), m_name));
    m_nameError = errorLine();
    m_phone = new QLineEdit;
    m_phone->setValidator(new TextLimitValidator(TextLimit(kPhoneMax), m_phone, keepPhoneCharacters));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_phoneError = errorLine();
    column->addWidget(new BookingPair(fieldBlock(tr("姓名 *"), lineIcon(Icon::person), m_name, m_nameError),
                                      fieldBlock(tr("電話"), lineIcon(Icon::contactCard), m_phone, m_phoneError), 440));
    // textEdited reports typing but not setText(), so texts written by pushTexts() do not loop
    // back into the form. While a message shows, each edit repeats the checks, so it disappears as
    // soon as the text passes; before that, typing raises no message.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form->setName(text);
        if (!m_nameError->isHidden())
            validate();
    });
    connect(m_phone, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form->setPhone(text);
        if (!m_phoneError->isHidden())
            validate();
    });

    auto *noteBlock = new QWidget;
    auto *noteColumn = new QVBoxLayout(noteBlock);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(4);
    auto *noteCaption = new KitText(tr("備註（選填）"), textStyle(TextRole::labelLarge));
    noteColumn->addWidget(noteCaption);
    m_note = new LimitedTextEdit(TextLimit(kNoteMax));
    m_note->setLineRange(2, 4);
    m_note->setAccessibleName(tr("備註（選填）"));
    noteColumn->addWidget(m_note);
    auto *counter = new TextLimitCounter(m_note);
    counter->setTextAlignment(Qt::AlignRight);
    noteColumn->addWidget(counter);
    // The note goes one way, from the editor to the form. pushTexts() writes back the name and
    // phone but not this text.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { m_form->setNote(m_note->toPlainText()); });
    column->addWidget(noteBlock);

    // 4. Booking form
    m_fieldsBox = new QWidget;
    auto *fieldsColumn = new QVBoxLayout(m_fieldsBox);
    fieldsColumn->setContentsMargins(0, 0, 0, 0);
    // The header sits inside the fields box, so step 4 disappears as a whole when the service has
    // no form fields.
    m_step4 = new BookingStepHeader(4, tr("預約表單"));
    fieldsColumn->addWidget(m_step4);
    column->addWidget(m_fieldsBox);

    m_errorBox = new QWidget;
    new QVBoxLayout(m_errorBox);
    m_errorBox->layout()->setContentsMargins(0, 0, 0, 0);
    // Hidden to match the empty m_shownError: the first refreshError() without an error finds no
    // change and returns before it would set the visibility.
    m_errorBox->hide();
    column->addWidget(m_errorBox);
    m_footer = mutedLine();
    // Plain text keeps any markup characters in the footer from being interpreted as formatting.
    m_footer->setTextFormat(Qt::PlainText);
    column->addWidget(m_footer);

    m_cancel = textButton(tr("取消"), this);
    m_submit = filledButton(tr("建立預約"), this);
    m_submit->setIcon(lineIcon(Icon::eventAvailable));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &CreateBookingDialog::submit);
    setActions({m_cancel, m_submit});

    connect(m_form, &BookingCreateForm::changed, this, &CreateBookingDialog::refresh);
    connect(m_form, &BookingCreateForm::textsReplaced, this, &CreateBookingDialog::pushTexts);
    // Answers replaced by the form have to be pushed into the existing editor, because
    // refreshFields() rebuilds it for changed questions and not for changed answers.
    connect(m_form, &BookingCreateForm::initialValuesReplaced, this, [this] {
        if (m_editor)
            m_editor->setAnswers(m_form->initialValues());
    });
    // The free times on screen are out of date once the chosen one is gone, so the picker loads
    // them again while the dialog stays open.
    connect(m_form, &BookingCreateForm::slotTaken, this, [this] { startDetached(m_picker->reload(), "slot picker reload"); });
    connect(m_form, &BookingCreateForm::created, this, [this] {
        // Must be set before accept(), which leads to done(), where this flag decides whether the
        // answer is true.
        m_created = true;
        accept();
    });
    if (data)
        connect(data, &BookingStore::changed, this, &CreateBookingDialog::refresh);

    refresh();
    // Comes last, when the connections are in place, so that no signal raised by open() is missed.
    m_form->open(customerId);
}

// Covers a dialog deleted without passing through done(), for example together with its parent; a
// waiting coroutine would otherwise never resume. The form is a child object and is still alive
// here, since the base destructor removes children later.
CreateBookingDialog::~CreateBookingDialog()
{
    m_form->close();
    if (!m_answered) {
        m_answered = true;
        Q_EMIT answered(false);
    }
}

void CreateBookingDialog::done(int result)
{
    m_form->close();
    // A second call to done() must not answer again, so the first one is noted before the flag is
    // set. The flag is set ahead of the base call, so code that runs during closing already sees
    // the dialog as answered.
    const bool first = !m_answered;
    if (first) {
        m_answered = true;
        // Both conditions are needed: an accept without a created booking answers false, and so
        // does a rejection.
        m_answer = m_created && result == QDialog::Accepted;
    }
    BookingDialogFrame::done(result);
    // Emitted after the base class has closed the dialog, so listeners find it finished.
    // WA_DeleteOnClose deletes through the event loop, so the object still exists at this point.
    if (first)
        Q_EMIT answered(m_answer);
}

QList<QAbstractButton *> CreateBookingDialog::variantChips() const
{
    // Finds the chips by the object name that refreshCombination() gives them, as they are rebuilt
    // too often to keep pointers to them.
    return m_combination->findChildren<QAbstractButton *>(u"variant-chip"_s);
}

QList<QAbstractButton *> CreateBookingDialog::addonChips() const
{
    return m_combination->findChildren<QAbstractButton *>(u"addon-chip"_s);
}

QString CreateBookingDialog::estimateText() const
{
    return m_estimateBox->isHidden() ? QString() : m_estimateBox->text();
}

std::optional<QString> CreateBookingDialog::nameError() const
{
    // isHidden() tells whether the line itself was hidden. isVisible() would also be false while
    // the dialog is not on screen, and the message would be lost.
    return m_nameError->isHidden() ? std::nullopt : std::optional<QString>(m_nameError->text());
}

std::optional<QString> CreateBookingDialog::phoneError() const
{
    return m_phoneError->isHidden() ? std::nullopt : std::optional<QString>(m_phoneError->text());
}

// Runs the name, phone and form field checks before combining them, so that the messages show
// together and not one per attempt. Without an editor there are no fields to check, and that part
// passes.
bool CreateBookingDialog::validate()
{
    const auto name = nameCheck(m_name->text());
    const auto phone = phoneCheck(m_phone->text());
    m_nameError->setText(name.value_or(QString()));
    m_nameError->setVisible(name.has_value());
    m_phoneError->setText(phone.value_or(QString()));
    m_phoneError->setVisible(phone.has_value());
    const bool fields = !m_editor || m_editor->validate();
    return !name && !phone && fields;
}

void CreateBookingDialog::submit()
{
    // canSubmit() is asked first, so a form that is not ready does not bring up messages under the
    // fields.
    if (!m_form->canSubmit() || !validate())
        return;
    // Nothing waits for this task. Its outcome comes back through the form's signals, which close
    // the dialog, reload the picker or refresh the error box.
    startDetached(m_form->submit(), "booking create");
}

void CreateBookingDialog::pickCustomer()
{
    if (!m_data)
        return;
    CustomerPickerDialog *picker = showCustomerPicker(this, m_data);
    QPointer<CreateBookingDialog> self(this);
    // The answer arrives later, when this dialog may be gone or its form closed; the pick is then
    // dropped. An empty answer leaves the present customer as it is.
    connect(picker, &CustomerPickerDialog::answered, this, [self](const std::optional<CustomerLite> &customer) {
        if (self && customer && !self->m_form->isClosed())
            self->m_form->applyCustomer(customer);
    });
}

// Writes a field just when its text differs, because setText() moves the cursor to the end, which
// would disturb someone typing in the middle.
void CreateBookingDialog::pushTexts()
{
    if (m_name->text() != m_form->name())
        m_name->setText(m_form->name());
    if (m_phone->text() != m_form->phone())
        m_phone->setText(m_form->phone());
}

// Redraws the dialog from the form. It can run often, so the service list, chips, picker, summary,
// fields and error box each compare with what they showed last; rebuilding them without need would
// lose focus and cost work. A closed form ends it at once.
void CreateBookingDialog::refresh()
{
    if (m_form->isClosed())
        return;
    const bool submitting = m_form->isSubmitting();
    setBusy(submitting);
    const auto service = m_form->service();

    refreshServices();
    m_step1->setDone(service.has_value());
    refreshCombination();
    const bool showsEstimate = m_form->showsEstimate();
    m_estimateBox->setVisible(showsEstimate);
    if (showsEstimate)
        m_estimateBox->setLine(m_form->estimate(), m_form->isQuoting());
    const QString staffNote = m_form->staffPricingNote();
    m_staffNote->setText(staffNote);
    m_staffNote->setVisible(!staffNote.isEmpty());

    // The title mentions resources just when a service is chosen and its mode is not none.
    m_step2->setTitle(!service || service->resourceMode == ResourceMode::none ? tr("日期與時段") : tr("資源、日期與時段"));
    m_step2->setDone(m_form->selection().has_value());
    refreshPicker();
    const QString summary = m_form->summaryText();
    // The summary widget is replaced when its text changes and left alone on other refreshes.
    if (summary != m_summary) {
        m_summary = summary;
        clearLayout(m_summaryBox->layout());
        if (!summary.isEmpty())
            m_summaryBox->layout()->addWidget(new BookingSelectionSummary(summary));
        m_summaryBox->setVisible(!summary.isEmpty());
    }

    // The name alone completes this step; the phone is not required for it. A name of nothing but
    // spaces trims to empty and leaves the step open.
    m_step3->setDone(!m_form->name().trimmed().isEmpty());
    // Without this permission the customer step is hidden, but the name and phone fields stay
    // usable for typing by hand.
    const bool customers = m_data && m_data->can(u"customers"_s);
    m_customerStep->setVisible(customers);
    if (customers)
        m_customerStep->setState(m_form->isLoadingCustomer(), submitting, m_form->customer());
    m_name->setEnabled(!submitting);
    m_phone->setEnabled(!submitting);
    m_note->setEnabled(!submitting);

    refreshFields();
    refreshError();
    m_footer->setText(m_form->footerText());
    m_cancel->setEnabled(!submitting);
    m_submit->setEnabled(m_form->canSubmit());
}

void CreateBookingDialog::refreshServices()
{
    const QList<Service> services = m_form->services();
    m_serviceBox->setVisible(!services.isEmpty());
    m_noServices->setVisible(services.isEmpty());
    // The list is kept if the count, ids and texts match in the same order. Each listed service
    // must have an id, since it is dereferenced here and again when the items are added.
    bool same = m_serviceBox->count() == services.size();
    for (int i = 0; same && i < services.size(); ++i)
        same = m_serviceBox->itemData(i).toLongLong() == *services[i].id &&
               m_serviceBox->itemText(i) == serviceItemText(services[i]);
    if (!same) {
        // Clearing and filling the box moves its current index, and those steps must not be
        // reported to listeners.
        const QSignalBlocker block(m_serviceBox);
        m_serviceBox->clear();
        for (const Service &s : services)
            m_serviceBox->addItem(lineIcon(Icon::category), serviceItemText(s), QVariant::fromValue(*s.id));
    }
    const auto id = m_form->serviceId();
    // The form's choice decides what the box shows. With no service chosen, or one not in the
    // list, the index is -1 and the placeholder appears.
    const int index = id ? m_serviceBox->findData(QVariant::fromValue(*id)) : -1;
    if (m_serviceBox->currentIndex() != index) {
        const QSignalBlocker block(m_serviceBox);
        m_serviceBox->setCurrentIndex(index);
    }
    m_serviceBox->setEnabled(!m_form->isSubmitting());
}

// Builds the variant and add-on chips anew whenever the key made from their content changes;
// otherwise the existing chips stay.
void CreateBookingDialog::refreshCombination()
{
    const auto service = m_form->service();
    const bool v9 = m_data && m_data->v9();
    const QList<Addon> addons = m_form->addons();
    // The key joins what the chips depend on. Service 7 with variant 3 chosen, v9 on and nothing
    // being sent starts with "1|0|7|3", followed by the variant texts and the add-on texts. The
    // submitting flag is part of it because chips are enabled or disabled as they are built.
    QStringList key{QString::number(v9), QString::number(m_form->isSubmitting())};
    if (service) {
        key << QString::number(service->id.value_or(0)) << QString::number(m_form->variantId().value_or(-1));
        for (const ServiceVariant &v : service->variants)
            key << variantChipText(v);
        // The trailing + or - records whether the add-on is chosen, so a tick changes the key even
        // though the chip's text stays the same.
        for (const Addon &a : addons)
            key << addonChipText(a) + (a.id && m_form->chosenAddons().contains(*a.id) ? u"+"_s : u"-"_s);
    }
    const QString joined = key.join(u'|');
    if (joined == m_combinationKey)
        return;
    m_combinationKey = joined;
    // A rebuild can be set off by a chip's own click, while that chip is still on the call stack,
    // so it must not be deleted directly. Hiding takes the old widgets out of view at once. Direct
    // children are enough, as the chips go with their boxes.
    for (QWidget *w : m_combination->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->deleteLater();
    }
    if (!v9 || !service) {
        m_combination->hide();
        return;
    }
    auto *layout = static_cast<QVBoxLayout *>(m_combination->layout());
    const bool enabled = !m_form->isSubmitting();
    if (service->hasVariants()) {
        layout->addWidget(new BookingFieldLabel(tr("方案 *"), {}, m_combination));
        auto *box = new QWidget(m_combination);
        auto *flow = new FlowLayout(box, 8, 8);
        for (const ServiceVariant &v : service->variants) {
            // The check for an id matters: with no variant chosen, a variant without an id would
            // otherwise compare equal, empty to empty, and appear selected.
            QPushButton *c = makeChip(variantChipText(v), v.id && v.id == m_form->variantId(), box);
            c->setObjectName(u"variant-chip"_s);
            c->setEnabled(enabled);
            // The handler needs its own copy of the id, since v refers to a list that is gone by
            // the time of a click.
            const std::optional<qint64> id = v.id;
            connect(c, &QPushButton::clicked, this, [this, c, id] {
                // Undoes Qt's own flip, so the chip follows the form. With variant 3 chosen, a
                // click on 5 unchecks 5 again and then asks the form for 5; the rebuild shows it
                // checked. A click on 3 leaves 3 checked.
                c->setChecked(id == m_form->variantId());
                if (id)
                    m_form->chooseVariant(*id);
            });
            flow->addWidget(c);
        }
        layout->addWidget(box);
    }
    if (!addons.isEmpty()) {
        layout->addWidget(new BookingFieldLabel(tr("加選（可複選）"), {}, m_combination));
        auto *box = new QWidget(m_combination);
        auto *flow = new FlowLayout(box, 8, 8);
        for (const Addon &a : addons) {
            QPushButton *c = makeChip(addonChipText(a), a.id && m_form->chosenAddons().contains(*a.id), box);
            c->setObjectName(u"addon-chip"_s);
            c->setEnabled(enabled);
            // An add-on tied to certain resources names them in its tooltip. m_data cannot be null
            // here, because v9 is true only when the store exists.
            if (!a.resourceIds.isEmpty()) {
                QStringList names;
                for (qint64 id : a.resourceIds)
                    names << m_data->resourceName(id, u"#"_s + QString::number(id));
                c->setToolTip(plainToolTip(tr("限 ") + names.join(tr("、"))));
            }
            const std::optional<qint64> id = a.id;
            // Add-ons are independent of each other, so the new check state is passed on as it is,
            // without the correction the variant chips need.
            connect(c, &QPushButton::toggled, this, [this, id](bool ticked) {
                if (id)
                    m_form->toggleAddon(*id, ticked);
            });
            flow->addWidget(c);
        }
        layout->addWidget(box);
    }
    m_combination->setVisible(service->hasVariants() || !addons.isEmpty());
}

void CreateBookingDialog::refreshPicker()
{
    SlotPickerInputs inputs = m_form->pickerInputs(m_date);
    if (sameInputs(inputs, m_pushed))
        return;
    // Stored before the move below empties the local copy, and before setInputs(), so that a
    // refresh started by the picker during that call finds nothing new to push.
    m_pushed = inputs;
    m_picker->setInputs(std::move(inputs));
}

void CreateBookingDialog::refreshFields()
{
    const QList<BookingFormField> fields = m_form->formFields();
    // Describes the questions as text, one entry per field. Control characters separate the parts,
    // so that ordinary punctuation cannot blur them: one option "a,b" stays distinct from the two
    // options "a" and "b".
    QStringList keys;
    for (const BookingFormField &f : fields)
        keys << f.key + u'\x1f' + f.label + u'\x1f' + wireText(f.type) + u'\x1f' + f.options.join(u'\x1e');
    if (keys != m_editorKeys || (!m_editor && !fields.isEmpty())) {
        m_editorKeys = keys;
        if (m_editor) {
            // Deleted later because the editor's own answersChanged signal may have led here. The
            // pointer is cleared at once, so validate() does not ask the outgoing editor.
            m_editor->hide();
            m_editor->deleteLater();
            m_editor = nullptr;
        }
        if (!fields.isEmpty()) {
            // The new editor starts from the answers the form holds now, so what was entered
            // before is not lost when the questions change.
            m_editor = new BookingFieldsEditor(fields, m_form->values(), m_fieldsBox);
            m_editor->setObjectName(u"create-booking-fields"_s);
            m_editor->setClock(&clockOf(m_data));
            connect(m_editor, &BookingFieldsEditor::answersChanged, m_form, &BookingCreateForm::setValues);
            m_fieldsBox->layout()->addWidget(m_editor);
        }
    }
    m_fieldsBox->setVisible(!fields.isEmpty());
    // One answer left after compacting is enough to mark the step as done; whether the answers are
    // acceptable is for validate() to decide.
    m_step4->setDone(!compactFieldValues(m_form->values()).empty());
    if (m_editor)
        m_editor->setEnabled(!m_form->isSubmitting());
}

void CreateBookingDialog::refreshError()
{
    const std::optional<QString> error = m_form->errorText();
    // Comparing optionals keeps "no error" apart from an error with empty text, and leaves a
    // message that has not changed in place.
    if (error == m_shownError)
        return;
    m_shownError = error;
    clearLayout(m_errorBox->layout());
    if (error)
        m_errorBox->layout()->addWidget(new BookingInlineError(*error));
    m_errorBox->setVisible(error.has_value());
}

CreateBookingDialog *openCreateBookingDialog(QWidget *context, BookingStore *data, std::optional<qint64> customerId,
                                             std::optional<QDateTime> date)
{
    // The dialog deletes itself after closing, so a caller must not keep the returned pointer past
    // that without a QPointer. open() returns at once and does not wait for an answer.
    auto *dialog = new CreateBookingDialog(data, customerId, std::move(date), dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// The awaiter lives in this coroutine's frame while it waits, and it tracks the dialog with a
// QPointer, so the dialog may be deleted in the meantime.
QCoro::Task<bool> answerOf(CreateBookingDialog *dialog) { co_return co_await CreateAnswerAwaiter(dialog); }

QCoro::Task<bool> showCreateBookingDialog(QWidget *context, BookingStore *data, std::optional<qint64> customerId,
                                          std::optional<QDateTime> date)
{
    CreateBookingDialog *dialog = openCreateBookingDialog(context, data, customerId, std::move(date));
    // A QCoro task starts running when it is called, so the answer signal is connected here,
    // before control returns to the event loop. The context and store pointers are not used after
    // this point.
    auto answer = answerOf(dialog);
    const bool result = co_await answer;
    co_return result;
}

} // namespace tovalia

#include "moc_booking_create_dialog.cpp"
