/*
 * Builds the form for a closure and keeps what the user picks in one ClosureChoice, which
 * refresh() writes back to the controls. A change of days, hours or scope passes through
 * choiceChanged(), which drops the old booking count, redraws and starts a new count. save() sends
 * the choice and closes the dialog only on success, while a failure shows in the form and leaves
 * it open. done() and the destructor share the job of giving the answer, which the free functions
 * at the end wait for before they tell the user the outcome.
 */
#include "widgets/schedule/closure_dialog.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/booking/taipei_time.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/date_range_dialog.h"
#include "widgets/schedule/schedule_dialogs.h"
#include "widgets/common/callout.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/spinner.h"
#include "widgets/common/text_limit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingClosures", text); }

// Each link to the store's clock is tested before the next is followed, so a null store or one
// without a workspace falls through to the system clock. today() dereferences the result without a
// check.
const Clock *clockFor(BookingStore *store, const Clock *clock)
{
    if (clock)
        return clock;
    if (store && store->ws() && store->ws()->clock())
        return store->ws()->clock();
    return SystemClock::instance();
}

KitText *caption(const QString &text, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(TextRole::labelLarge), parent);
    label->setWordWrap(false);
    return label;
}

KitText *mutedLine(const QString &text, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall), parent);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    label->setWordWrap(true);
    return label;
}

// A caption at the left and a segmented control at the right.
QWidget *captionRow(const QString &text, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(caption(text, row), 0, Qt::AlignVCenter);
    h->addStretch(1);
    h->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

// A resource's dot as an icon of the drop-down.
QIcon dotIcon(const QColor &color)
{
    // Two device pixels per logical one: the pixmap has 32 x 32 pixels but is painted in 16 x 16
    // coordinates. The dot is 10 wide and starts at 3, which leaves 3 free on each side (3 + 10 +
    // 3 = 16).
    const qreal dpr = 2;
    QPixmap pixmap(QSize(16, 16) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it is cleared before the dot is drawn.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(3, 3, 10, 10));
    return QIcon(pixmap);
}

// The body column asks for the width that makes the dialog kWidth wide (less its side margins).
class BodyColumn : public QWidget {
public:
    using QWidget::QWidget;
    // With kWidth at 460 this asks for 460 - 48 = 412, whatever width the controls would like. The
    // height still comes from the layout.
    QSize sizeHint() const override { return {ClosureDialog::kWidth - 2 * 24, QWidget::sizeHint().height()}; }
};

// The frame's body: one column the dialog fills after the frame is built.
QWidget *bodyHolder()
{
    // It has no parent yet, because it is made while the base class is being constructed and is
    // handed to the frame there.
    auto *holder = new BodyColumn;
    holder->setObjectName(u"closureBody"_s);
    auto *v = new QVBoxLayout(holder);
    // Room at the right for the frame's scroll bar: the frame sizes the column for the width
    // without one, and a bar that appears then covers this margin, not the controls.
    v->setContentsMargins(0, 0, holder->style()->pixelMetric(QStyle::PM_ScrollBarExtent), 0);
    v->setSpacing(0);
    return holder;
}

} // namespace

// The controls are created from top to bottom, which is also their order in the column. The
// signals are connected after that, and the closing refresh() sets the first texts, visibility and
// enabled states, so controls may start with empty texts here.
ClosureDialog::ClosureDialog(BookingStore *store, const Clock *clock, QWidget *parent)
    : BookingDialogFrame(tr("新增店休／不開放時段"), QString(), {bodyHolder()}, {}, kWidth, lineIcon(Icon::eventBusy),
                         parent)
    , m_store(store)
    , m_clock(clockFor(store, clock))
{
    // The body was made inside the base initialiser, so no pointer to it was kept and it is found
    // by name. The name must match the one set in bodyHolder(), and the cast relies on the
    // QVBoxLayout made there.
    auto *body = findChild<QWidget *>(u"closureBody"_s);
    auto *v = static_cast<QVBoxLayout *>(body->layout());

    // 1–3. The days.
    m_days = new SegmentedControl({{tr("單日"), {}}, {tr("連續多天"), {}}}, body);
    m_days->setObjectName(u"closureDays"_s);
    m_days->setAccessibleName(tr("日期"));
    v->addWidget(captionRow(tr("日期"), m_days, body));
    v->addSpacing(8);
    m_dateButton = outlinedButton(QString(), body);
    m_dateButton->setObjectName(u"closureDate"_s);
    m_dateButton->setFixedHeight(52);
    v->addWidget(m_dateButton);
    m_tooLong = new KitText(tr("一次最多 62 天，請縮短範圍或分次新增"), textStyle(TextRole::bodyMedium).withSize(13), body);
    m_tooLong->setObjectName(u"closureTooLong"_s);
    m_tooLong->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    m_tooLong->setWordWrap(true);
    m_tooLong->setContentsMargins(0, 6, 0, 0);
    v->addWidget(m_tooLong);

    // 4–5. The time.
    v->addSpacing(18);
    // Here segment 0 is the whole day, so the handler tests for 0 and refresh() maps wholeDay to
    // 0. Swapping the segments means changing both.
    m_time = new SegmentedControl({{tr("整天"), {}}, {tr("指定時段"), {}}}, body);
    m_time->setObjectName(u"closureTime"_s);
    m_time->setAccessibleName(tr("時段"));
    v->addWidget(captionRow(tr("時段"), m_time, body));
    // Button and hint share a box so that refresh() hides them together with the gap above them
    // when the whole day is chosen.
    m_rangeBox = new QWidget(body);
    auto *rangeColumn = new QVBoxLayout(m_rangeBox);
    rangeColumn->setContentsMargins(0, 8, 0, 0);
    rangeColumn->setSpacing(6);
    m_rangeButton = outlinedButton(QString(), m_rangeBox);
    m_rangeButton->setObjectName(u"closureRange"_s);
    m_rangeButton->setIcon(lineIcon(Icon::schedule));
    m_rangeButton->setFixedHeight(48);
    rangeColumn->addWidget(m_rangeButton);
    m_rangeHint = mutedLine(QString(), m_rangeBox);
    rangeColumn->addWidget(m_rangeHint);
    v->addWidget(m_rangeBox);

    // 6. The scope.
    v->addSpacing(18);
    v->addWidget(caption(tr("範圍"), body));
    v->addSpacing(6);
    m_scope = new QComboBox(body);
    m_scope->setObjectName(u"closureScope"_s);
    m_scope->setAccessibleName(tr("範圍"));
    // The box is sized for 12 characters and an icon instead of its longest item, so a long
    // resource name does not widen the form.
    m_scope->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_scope->setMinimumContentsLength(12);
    // The whole shop carries an invalid QVariant instead of an id. The activated handler turns
    // that into an empty resourceId.
    m_scope->addItem(lineIcon(Icon::store), tr("全店"), QVariant());
    if (m_store) {
        for (const Resource &r : m_store->resources()) {
            // The item's data is the only link back to the resource, so one without an id could
            // not be told from the whole shop.
            if (!r.id)
                continue;
            m_scope->addItem(dotIcon(resourceColor(r)), labelOf(r.type) + u"・"_s + r.name, QVariant(qlonglong(*r.id)));
        }
    }
    v->addWidget(m_scope);
    v->addSpacing(6);
    m_scopeHint = mutedLine(QString(), body);
    v->addWidget(m_scopeHint);

    // 7. The note.
    v->addSpacing(18);
    auto *noteCaption = caption(tr("備註（選填）"), body);
    v->addWidget(noteCaption);
    v->addSpacing(6);
    m_note = new QLineEdit(body);
    m_note->setObjectName(u"closureNote"_s);
    m_note->setAccessibleName(tr("備註（選填）"));
    m_note->setPlaceholderText(tr("例如：國定假日、員工旅遊、包廂維修"));
    // The validator and the counter share this one limit, so the number shown is counted by the
    // same object type that restricts the input.
    const TextLimit noteLimit(ClosureChoice::kMaxNote);
    m_note->setValidator(new TextLimitValidator(noteLimit, m_note));
    v->addWidget(m_note);
    m_counter = new KitText(QString(), textStyle(TextRole::labelSmall), body);
    m_counter->setObjectName(u"closureNoteCounter"_s);
    m_counter->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_counter->setTextAlignment(Qt::AlignRight);
    m_counter->setContentsMargins(0, 4, 0, 0);
    v->addWidget(m_counter);
    // noteLimit is captured by value because the lambda outlives this constructor's locals.
    const auto count = [this, noteLimit] {
        m_counter->setText(QString::number(noteLimit.count(m_note->text())) + u'/' + QString::number(noteLimit.max()));
    };
    count();
    // The note skips choiceChanged(): it does not affect which bookings are hit, so typing neither
    // drops the count nor starts a fetch per key.
    connect(m_note, &QLineEdit::textChanged, this, [this, count](const QString &text) {
        m_choice.note = text;
        count();
    });

    // 8–10. The summary, the warning and the failure.
    m_summaryBox = new QWidget(body);
    auto *summaryColumn = new QVBoxLayout(m_summaryBox);
    summaryColumn->setContentsMargins(0, 16, 0, 0);
    v->addWidget(m_summaryBox);
    m_warning = new Callout(QString(), StatusTone::warning, body);
    m_warning->setObjectName(u"closureWarning"_s);
    m_warning->setIcon(lineIcon(Icon::warning));
    // The callout sits in a box that holds the gap above it. refresh() hides the box through
    // parentWidget(), so no empty gap remains without a warning.
    auto *warningBox = new QWidget(body);
    auto *warningColumn = new QVBoxLayout(warningBox);
    warningColumn->setContentsMargins(0, 12, 0, 0);
    warningColumn->addWidget(m_warning);
    v->addWidget(warningBox);
    m_errorBox = new QWidget(body);
    auto *errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(0, 12, 0, 0);
    v->addWidget(m_errorBox);
    v->addStretch(1);

    m_cancel = textButton(tr("取消"), this);
    m_add = filledButton(tr("新增"), this);
    m_add->setObjectName(u"closureAdd"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, [this] { startDetached(save(), "closure add"); });
    setActions({m_cancel, m_add});

    connect(m_days, &SegmentedControl::chosen, this, [this](int index) { setMultiDay(index == 1); });
    connect(m_time, &SegmentedControl::chosen, this, [this](int index) { setWholeDay(index == 0); });
    connect(m_dateButton, &QPushButton::clicked, this, [this] { startDetached(pickDates(), "closure dates"); });
    connect(m_rangeButton, &QPushButton::clicked, this, [this] { startDetached(pickRange(), "closure range"); });
    // activated reports picks by the user, not index changes made by code. It also comes when the
    // same item is picked again, which then simply starts a new count.
    connect(m_scope, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_scope->itemData(index);
        setResource(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });

    refresh();
}

// Covers a dialog destroyed without passing through done(), for instance along with its parent.
// The answer is emitted here so that whoever waits for it is not left hanging.
ClosureDialog::~ClosureDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

// accept() and reject() both end up here. The answer is settled before the base class closes the
// dialog, so a nested close cannot give a second one, and it is emitted afterwards, when listeners
// find the dialog already closed.
void ClosureDialog::done(int result)
{
    const bool first = m_once.settle();
    BookingDialogFrame::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

DatePickerDialog *ClosureDialog::datePicker() const { return m_datePicker; }
DateRangeDialog *ClosureDialog::rangePicker() const { return m_rangePicker; }
TimeRangeDialog *ClosureDialog::timeRangeDialog() const { return m_timeDialog; }

QDateTime ClosureDialog::today() const { return taipeiToday(*m_clock); }

void ClosureDialog::setMultiDay(bool multi)
{
    // The choice stays fixed while a save runs. A change would also reset m_existing, which save()
    // may still need to complete the result.
    if (m_saving)
        return;
    m_choice.setMultiDay(multi);
    choiceChanged();
}

void ClosureDialog::setWholeDay(bool whole)
{
    if (m_saving)
        return;
    m_choice.wholeDay = whole;
    choiceChanged();
}

void ClosureDialog::setResource(std::optional<qint64> resourceId)
{
    if (m_saving)
        return;
    m_choice.resourceId = resourceId;
    choiceChanged();
}

// The order matters. The old count and any check under way are discarded first, so refresh() hides
// the outdated warning at once. The explicit invalidate() is needed because checkExisting() can
// return before it starts a new check, for example when the range is too long, and a late reply to
// the old one would otherwise still count.
void ClosureDialog::choiceChanged()
{
    m_existing.reset();
    m_check.invalidate();
    refresh();
    startDetached(checkExisting(), "closure booking check");
}

// The two modes answer differently: the range dialog reports through a signal and this coroutine
// ends at once, while the single-day picker is awaited. Both offer today up to one year ahead, and
// leaving either without a pick changes nothing.
QCoro::Task<void> ClosureDialog::pickDates()
{
    if (m_saving)
        co_return;
    QPointer<ClosureDialog> self(this);
    const QDate first = today().date();
    const QDate last = first.addYears(1);
    if (m_choice.multiDay) {
        // The stored range is preselected only when both ends are set. With one missing, both
        // start and end fall back to today.
        const QDate start = m_choice.from && m_choice.to ? m_choice.from->date() : first;
        const QDate end = m_choice.from && m_choice.to ? m_choice.to->date() : first;
        DateRangeDialog *dialog = openDateRangeDialog(this, tr("選擇不開放的日期範圍（最多 62 天）"), tr("套用"), start,
                                                      end, first, first, last);
        m_rangePicker = dialog;
        connect(dialog, &DateRangeDialog::chosen, this, [this](QDate from, QDate to) {
            // The check at the top ran before the dialog opened, so a save may have begun since.
            if (m_saving)
                return;
            // A day is stored as midnight UTC, so its value does not depend on the time zone of
            // the machine.
            m_choice.from = QDateTime(from, QTime(0, 0), Qt::UTC);
            m_choice.to = QDateTime(to, QTime(0, 0), Qt::UTC);
            choiceChanged();
        });
        co_return;
    }
    DatePickerDialog *picker =
        openDatePicker(this, tr("選擇日期"), first, m_choice.from ? m_choice.from->date() : first, last, first);
    m_datePicker = picker;
    auto task = answerOf(picker);
    const std::optional<QDate> day = co_await task;
    // self is tested first, since the dialog may have been destroyed during the wait and m_saving
    // is one of its members.
    if (!self || !day || m_saving)
        co_return;
    m_choice.from = QDateTime(*day, QTime(0, 0), Qt::UTC);
    choiceChanged();
}

// Starts from the current hours and replaces them only when the dialog gives a range. As in
// pickDates(), the dialog's existence and the saving state are checked again after the wait.
QCoro::Task<void> ClosureDialog::pickRange()
{
    if (m_saving)
        co_return;
    QPointer<ClosureDialog> self(this);
    TimeRangeDialog *dialog = showTimeRangeDialog(this, m_choice.range, tr("不開放的時段"));
    m_timeDialog = dialog;
    auto task = answerOf(dialog);
    const std::optional<TimeRange> range = co_await task;
    if (!self || !range || m_saving)
        co_return;
    m_choice.range = *range;
    choiceChanged();
}

// Fetches the bookings between the first and last day and then counts those the choice affects. An
// incomplete or too long choice returns before any request, leaving the count empty.
QCoro::Task<void> ClosureDialog::checkExisting()
{
    const std::optional<QDateTime> end = m_choice.endDay();
    if (!m_choice.from || !end || m_choice.tooLong() || !m_store)
        co_return;
    QPointer<ClosureDialog> self(this);
    QPointer<BookingStore> store = m_store;
    // The number marks this run. If another check starts or the choice changes during the fetch,
    // isLatest() rejects it and the reply is dropped.
    const int generation = m_check.start();
    const QDateTime from = *m_choice.from;
    const QDateTime last = *end;
    QList<Booking> bookings;
    bool failed = false;
    try {
        auto task = store->fetchBookings(from, last);
        bookings = co_await task;
    } catch (...) {
        failed = true; // no warning rather than a wrong one
    }
    if (!self || failed || !m_check.isLatest(generation))
        co_return;
    // m_choice is read after the wait, yet it still has the days, hours and scope that were
    // fetched for, because changing any of them invalidates this run.
    m_existing = countExistingBookings(bookings, m_choice);
    refresh();
}

// Runs one save at a time and only for a complete choice. m_saving goes up before the first wait,
// so a second click returns at once, and refresh() locks the controls for the duration.
QCoro::Task<void> ClosureDialog::save()
{
    if (m_saving || !m_choice.ready() || !m_store)
        co_return;
    QPointer<ClosureDialog> self(this);
    QPointer<BookingStore> store = m_store;
    m_saving = true;
    m_error.reset();
    setBusy(true);
    refresh();
    const NewClosures request = m_choice.request();
    ClosureAddResult result;
    // The exception is kept instead of handled in the catch block, so that success and failure
    // both pass the check that the dialog still exists before a member is touched.
    std::exception_ptr failure;
    try {
        auto task = store->addClosures(request);
        result = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_saving = false;
    setBusy(false);
    if (failure) {
        m_error = bookingErrorText(failure);
        // refresh() has to come first: it creates the error view and makes its box visible, so
        // there is something to scroll to.
        refresh();
        scrollIntoView(m_errorBox);
        co_return;
    }
    // A count from the service takes precedence. Without one, the dialog's own count is used: no
    // count from the service and 3 found here gives 3. If neither is known, the field stays empty.
    if (!result.affectedBookings && m_existing)
        result.affectedBookings = *m_existing;
    // Must be set before accept(), because that leads to done(), which emits the stored answer.
    m_once.chosen = result;
    accept();
}

// Brings all controls in line with m_choice, m_saving, m_existing and m_error, so a method that
// changes one of these calls it afterwards instead of touching widgets itself. The summary and
// error views are rebuilt only when their content differs from what is shown.
void ClosureDialog::refresh()
{
    const bool editable = !m_saving;
    m_days->setCurrentIndex(m_choice.multiDay ? 1 : 0);
    m_days->setEnabled(editable);
    m_dateButton->setText(m_choice.dateText());
    m_dateButton->setIcon(lineIcon(m_choice.multiDay ? Icon::calendarMonth : Icon::calendar));
    m_dateButton->setEnabled(editable);
    m_tooLong->setVisible(m_choice.tooLong());

    m_time->setCurrentIndex(m_choice.wholeDay ? 0 : 1);
    m_time->setEnabled(editable);
    m_rangeBox->setVisible(!m_choice.wholeDay);
    m_rangeButton->setText(m_choice.range.label() + tr(" 不開放"));
    m_rangeButton->setEnabled(editable);
    m_rangeHint->setText(tr("與這段時間重疊的時段（含預約前後間隔）都不會開放") +
                         (m_choice.multiDay ? tr("；範圍內每一天都套用") : QString()) + tr("。"));

    m_scope->setEnabled(editable);
    m_scopeHint->setText(m_choice.resourceId ? tr("只有這個資源不開放，其他照常") : tr("所有服務與資源都不開放"));
    m_note->setEnabled(editable);

    const QString summary =
        m_choice.ready() ? m_choice.summary(m_store ? m_store->resourceName(m_choice.resourceId) : QString()) : QString();
    if (summary != m_summaryText) {
        m_summaryText = summary;
        auto *layout = static_cast<QVBoxLayout *>(m_summaryBox->layout());
        clearLayout(layout);
        if (!summary.isEmpty())
            layout->addWidget(new BookingSelectionSummary(summary, m_summaryBox));
    }
    m_summaryBox->setVisible(!m_summaryText.isEmpty());

    // An unknown count and a count of zero look the same here: no warning.
    const bool warn = m_existing && *m_existing > 0;
    if (warn)
        m_warning->setMessage(existingBookingsWarning(*m_existing, m_choice.resourceId.has_value()));
    m_warning->parentWidget()->setVisible(warn);

    // m_shownError remembers what the box displays, so redraws with the same error keep the
    // existing view. A new save clears m_error, which empties the box.
    if (m_shownError != m_error) {
        auto *layout = static_cast<QVBoxLayout *>(m_errorBox->layout());
        clearLayout(layout);
        if (m_error)
            layout->addWidget(new BookingInlineError(*m_error, m_errorBox));
        m_shownError = m_error;
    }
    m_errorBox->setVisible(m_error.has_value());

    m_cancel->setEnabled(editable);
    m_add->setEnabled(editable && m_choice.ready());
    // The busy state is switched only when it differs, so repeated calls do not set it again.
    if (isButtonBusy(m_add) != m_saving)
        setButtonBusy(m_add, m_saving);
}

// open() returns at once, so the caller gets a dialog that is still running. Since it deletes
// itself on closing, a caller that keeps the pointer longer should hold it in a QPointer.
ClosureDialog *openClosureDialog(QWidget *context, BookingStore *store, const Clock *clock)
{
    auto *dialog = new ClosureDialog(store, clock, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<ClosureAddResult>> answerOf(ClosureDialog *dialog)
{
    co_return co_await AnswerAwaiter<ClosureDialog, std::optional<ClosureAddResult>>(dialog);
}

BookingChoiceDialog *showAffectedBookingsAlert(QWidget *context, qint64 affected)
{
    auto *text = new KitText(affectedBookingsText(affected), textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    // Shown as plain text, so characters that look like markup appear as they are.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto *dialog = new BookingChoiceDialog(tr("已新增，但範圍內有預約"), lineIcon(Icon::warning), text,
                                           dialogParentOf(context));
    dialog->setObjectName(u"closureAffectedAlert"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setGroupKey(u"bookings"_s);
    dialog->setMaxWidth(400);
    QPushButton *ok = filledButton(tr("知道了"), dialog);
    QObject::connect(ok, &QPushButton::clicked, dialog, &BookingChoiceDialog::confirm);
    dialog->setActions({ok});
    dialog->open();
    return dialog;
}

// The added closures are returned even if the context widget disappeared in the meantime; only the
// message to the user is skipped then.
QCoro::Task<std::optional<ClosureAddResult>> showClosureDialog(QWidget *context, BookingStore *store,
                                                               const Clock *clock)
{
    QPointer<QWidget> view(context);
    ClosureDialog *dialog = openClosureDialog(context, store, clock);
    auto task = answerOf(dialog);
    std::optional<ClosureAddResult> result = co_await task;
    if (!result || !view)
        co_return result;
    // A missing count is treated as zero, so the user gets the short confirmation instead of the
    // alert.
    const qint64 affected = result->affectedBookings.value_or(0);
    if (affected > 0) {
        BookingChoiceDialog *alert = showAffectedBookingsAlert(view, affected);
        auto wait = answerOf(alert);
        // The caller resumes only after the alert is closed, whereas the snack in the other branch
        // is not waited for.
        co_await wait;
    } else {
        showBookingSnack(view, tr("已新增不開放時段"));
    }
    co_return result;
}

} // namespace tovalia

#include "moc_closure_dialog.cpp"
