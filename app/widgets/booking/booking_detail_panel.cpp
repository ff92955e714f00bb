/*
 * Shows one booking and carries out the changes staff make to it. The panel keeps its own Booking
 * copy, and setBooking() or setError() rebuilds header, body and footer from it, so the widgets
 * hold no state that must survive a change. A button click starts a detached coroutine that may
 * ask through a dialog and then sends the change through run(), which locks the change buttons,
 * awaits the store and shows the reply. Because the panel can close during a wait, these
 * coroutines check a QPointer to it and gone() before they touch it again. Closing sets m_closed
 * and emits `closed` once, which slides the side sheet out and resumes whoever awaits the panel.
 */
#include "widgets/booking/booking_detail_panel.h"

#include "widgets/common/shop_overlay.h"

#include "core/api_exception.h"
#include "core/clock.h"
#include "core/open_request.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/nav_models.h"
#include "theme/booking_tone.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_answers_view.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_detail_dialogs.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_answers_editor.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/shell_scope.h"
#include "widgets/common/status_pill.h"
#include "widgets/common/toast_host.h"
#include "widgets/booking/resource_avatar.h"
#include "widgets/common/shell_page_stack.h"

#include <QClipboard>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <coroutine>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Passed as a function to KitIconView instead of as a colour, so it reads the scheme that is
// current at the moment of the call.
QColor muted() { return currentScheme().onSurfaceVariant; }

// The label is forced to plain text because names, notes and answers come from people: a note such
// as "<b>hi</b>" must appear as typed and not be read as rich text.
KitText *text(const QString &value, const TextStyle &style, bool mutedColour = false)
{
    auto *label = new KitText(value, style);
    label->setTextFormat(Qt::PlainText);
    if (mutedColour)
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

// A 1 px line in the border colour.
class Line final : public QWidget {
public:
    explicit Line(int height = 1) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

// The bordered box of a group, 12 px corners.
class GroupBox final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTokens().border, 1));
        p.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so the half pixel inset puts the stroke on whole
        // pixels: in a box 100 px wide the path runs from 0.5 to 99.5 and the stroke covers 0 to
        // 100 without being cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// The time card, tinted with the status's tone and marked with an accent bar on its left edge.
class TimeCard final : public QWidget {
public:
    explicit TimeCard(QString status) : m_status(std::move(status)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const BookingTone tone = BookingTone::of(m_status);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 12, 12);
        p.fillPath(path, tone.background);
        // The clip gives the 4 px accent bar the card's rounded corners. It has to be lifted
        // before the outline is drawn, since half of that stroke lies outside the path and would
        // be clipped away.
        p.save();
        p.setClipPath(path);
        p.fillRect(QRectF(0, 0, 4, height()), tone.accent);
        p.restore();
        p.setPen(QPen(withAlpha(tone.accent, 0.25), 1));
        p.drawPath(path);
    }

private:
    QString m_status;
};

// An outlined button drawn in the error colour, with a 40 % error outline.
class ErrorOutlinedButton final : public QPushButton {
public:
    ErrorOutlinedButton(const QString &label, const QIcon &icon) : QPushButton(label)
    {
        setIcon(icon);
        setCursor(Qt::PointingHandCursor);
        // Inside a dialog an auto-default button can be triggered by Enter; a destructive action
        // should need a deliberate press.
        setAutoDefault(false);
        setMinimumHeight(36);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // An 18 px icon, an 8 px gap and 32 px of padding around the label: a 48 px label asks for
        // 106 px. paintEvent() centres the same 18 + 8 + text, so the two sums must be changed
        // together.
        return {fm.horizontalAdvance(text()) + 18 + 8 + 32, 40};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor error = currentScheme().error;
        const QColor ink = isEnabled() ? error : withAlpha(currentScheme().onSurface, 0.38);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The outline is inset 2.5 px above and below, so a button 40 px high draws a 35 px pill
        // while the whole height stays clickable.
        const QRectF box = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
        if (isEnabled() && (underMouse() || isDown()))
            p.setBrush(withAlpha(error, isDown() ? 0.12 : 0.08));
        else
            p.setBrush(Qt::NoBrush);
        p.setPen(QPen(isEnabled() ? withAlpha(error, 0.4) : withAlpha(currentScheme().onSurface, 0.12), 1));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const QFontMetrics fm(font());
        const int textWidth = fm.horizontalAdvance(text());
        const int total = 18 + 8 + textWidth;
        // Icon and label are centred as one block. With a 48 px label in a width of 106, total is
        // 74, the icon starts at 16 and the text at 42, which is x plus the icon and its gap.
        const qreal x = (width() - total) / 2.0;
        paintIcon(p, icon(), QRectF(x, (height() - 18) / 2.0, 18, 18), ink);
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRectF(x + 26, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

QToolButton *smallButton(Icon icon, const QString &label) { return iconButton(lineIcon(icon), label, 17); }

// A group: the title line (32 px, with an optional view at its end) above the bordered box.
QWidget *group(const QString &title, const QList<QWidget *> &rows, QWidget *trailing = nullptr,
               const QString &name = {})
{
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *titleLine = new QWidget;
    titleLine->setFixedHeight(32);
    auto *h = new QHBoxLayout(titleLine);
    h->setContentsMargins(2, 0, 0, 0);
    h->setSpacing(6);
    h->addWidget(text(title, textStyle(TextRole::labelMedium).withWeight(700).withLetterSpacing(0.4), true));
    h->addStretch(1);
    if (trailing)
        h->addWidget(trailing);
    column->addWidget(titleLine);
    auto *frame = new GroupBox;
    auto *inner = new QVBoxLayout(frame);
    // The 1 px margin keeps the rows and their separators off the border that GroupBox paints
    // underneath them.
    inner->setContentsMargins(1, 1, 1, 1);
    inner->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // Separators go between rows, not around them: three rows get two lines, and a single row
        // gets none.
        if (i > 0)
            inner->addWidget(new Line);
        inner->addWidget(rows[i]);
    }
    column->addWidget(frame);
    return box;
}

// An information row: 18 px muted icon, 52 px label, the value selectable, an optional trailing view.
QWidget *infoRow(const QIcon &icon, const QString &label, const QString &value, QWidget *trailing = nullptr)
{
    auto *row = new QWidget;
    row->setMinimumHeight(44);
    row->setAccessibleName(label);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(14, 6, 10, 6);
    h->setSpacing(10);
    h->addWidget(new KitIconView(icon, 18, muted), 0, Qt::AlignVCenter);
    KitText *l = text(label, textStyle(TextRole::bodyMedium), true);
    // The fixed label width makes the values of stacked rows start at the same x, whatever the
    // length of their labels.
    l->setFixedWidth(52);
    h->addWidget(l, 0, Qt::AlignVCenter);
    KitText *v = text(value, textStyle(TextRole::bodyMedium).withWeight(500));
    v->setObjectName(u"value"_s);
    v->setWordWrap(true);
    v->setSelectable(true);
    h->addWidget(v, 1, Qt::AlignVCenter);
    if (trailing)
        h->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

QPushButton *groupButton(const QString &label, Icon icon)
{
    QPushButton *b = textButton(label);
    b->setIcon(lineIcon(icon));
    return b;
}

// Waits for a panel's `closed` signal; resumes from the event loop.
class ClosingAwaiter {
public:
    explicit ClosingAwaiter(BookingDetailSheet *sheet) : m_sheet(sheet) {}
    // A null or already closed panel will not emit `closed` again, so waiting for the signal would
    // hang; the coroutine continues without suspending instead.
    bool await_ready() const { return !m_sheet || m_sheet->isClosed(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The guard is the context object of both the connection and the timer. The awaiter owns
        // it and lives in the coroutine's frame, so destroying the frame drops both, and the
        // handle cannot be resumed after its coroutine is gone.
        QObject *guard = m_guard.get();
        // `closed` can be emitted from the panel's destructor. Going through a zero timer lets
        // that call stack finish first, so the awaiting code does not run in the middle of the
        // destruction.
        auto resume = [guard, handle] { QTimer::singleShot(0, guard, [handle] { handle.resume(); }); };
        QObject::connect(m_sheet, &BookingDetailSheet::closed, guard, resume);
    }
    void await_resume() {}

private:
    QPointer<BookingDetailSheet> m_sheet;
    std::unique_ptr<QObject> m_guard = std::make_unique<QObject>();
};

} // namespace

// ---- The panel ----------------------------------------------------------------------------------

BookingDetailSheet::BookingDetailSheet(BookingStore *data, Booking booking, bool fullPage, QWidget *parent)
    : QWidget(parent), m_data(data), m_booking(std::move(booking)), m_fullPage(fullPage)
{
    setObjectName(u"booking-detail"_s);
    setAttribute(Qt::WA_StyledBackground, false);
    // Lets the panel take keyboard focus, which BookingSideSheet gives it on opening; without
    // focus, Escape would not reach keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_header = buildHeader();
    m_column->addWidget(m_header);
    // The busy bar and the divider share this 2 px strip and setBusy() shows one or the other, so
    // the content below does not jump when a change starts or ends.
    auto *line = new QWidget;
    line->setFixedHeight(2);
    auto *lineLayout = new QVBoxLayout(line);
    lineLayout->setContentsMargins(0, 0, 0, 0);
    lineLayout->setSpacing(0);
    m_progress = new QProgressBar(line);
    m_progress->setObjectName(u"booking-detail-busy"_s);
    // A range of 0 to 0 makes the bar indeterminate, as a store call reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->hide();
    new BusyBarAnimator(m_progress);
    m_divider = new Line(2);
    lineLayout->addWidget(m_progress);
    lineLayout->addWidget(m_divider);
    m_column->addWidget(line);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(buildBody());
    m_column->addWidget(m_scroll, 1);
    m_footer = buildFooter();
    m_column->addWidget(m_footer);

    m_toasts = ToastHost::install(this);
}

// Covers a panel destroyed without requestClose(), for example together with its window. Listeners
// still get their one `closed`, and the flag is set first so that isClosed() is already true in
// their slots.
BookingDetailSheet::~BookingDetailSheet()
{
    if (!m_closed) {
        m_closed = true;
        Q_EMIT closed();
    }
}

// Falls back to the system clock when the store, its workspace or the workspace's clock is absent,
// so the relative day can be shown without a store.
const Clock &BookingDetailSheet::clock() const
{
    if (m_data && m_data->ws() && m_data->ws()->clock())
        return *m_data->ws()->clock();
    return *SystemClock::instance();
}

void BookingDetailSheet::requestClose()
{
    if (m_closed)
        return;
    // Set before the signal so that a slot which calls requestClose() again returns at the top and
    // `closed` goes out once. Deletion is deferred further down because this often runs inside the
    // click of the panel's own close button.
    m_closed = true;
    Q_EMIT closed();
    // The side sheet slides the panel out and goes; a page or window of its own goes at once.
    if (!qobject_cast<BookingSideSheet *>(parentWidget()))
        deleteLater();
}

void BookingDetailSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), currentScheme().surface);
    if (!m_fullPage) {
        // The raised edge against the dimmed window.
        QLinearGradient shade(0, 0, 8, 0);
        shade.setColorAt(0, withAlpha(currentScheme().shadow.isValid() ? currentScheme().shadow : QColor(Qt::black), 0.10));
        shade.setColorAt(1, Qt::transparent);
        p.fillRect(QRect(0, 0, 8, height()), shade);
        p.fillRect(QRect(0, 0, 1, height()), currentTokens().border);
    }
}

// Returning without the base call leaves Escape accepted, so it closes this panel and does not
// travel on to the parent. Other keys go to QWidget, which ignores them so that they can
// propagate.
void BookingDetailSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- State --------------------------------------------------------------------------------------

void BookingDetailSheet::setBooking(const Booking &booking)
{
    m_booking = booking;
    rebuild();
}

void BookingDetailSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_progress->setVisible(busy);
    m_divider->setVisible(!busy);
    // The list holds guarded pointers because a tracked button can be deleted before the list is
    // next cleared; such entries read as null and are skipped.
    for (const QPointer<QAbstractButton> &b : std::as_const(m_changeButtons))
        if (b)
            b->setEnabled(!busy);
}

void BookingDetailSheet::setError(std::optional<QString> error)
{
    // An equal error skips the rebuild. When run() clears an error that was not set, the widgets
    // therefore stay in place, including the button whose click is still being handled.
    if (m_error == error)
        return;
    m_error = std::move(error);
    rebuild();
}

// Swaps all three parts for new ones built from m_booking and m_error. It may run inside a click
// on one of the old buttons, as the change coroutines start on the click's own stack, so the old
// parts go by deleteLater() and not at once.
void BookingDetailSheet::rebuild()
{
    // Emptied before building, since the builders register their new buttons through
    // trackChange().
    m_changeButtons.clear();
    // Read before the body is taken out, because the scroll range collapses without a widget.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    QWidget *oldHeader = m_header;
    m_header = buildHeader();
    // The layout hands back the items that held the old header and footer, ours to delete.
    delete m_column->replaceWidget(oldHeader, m_header);
    oldHeader->deleteLater();
    // QScrollArea deletes its current widget at once when a new one is set. Taking the old body
    // out first leaves its deletion to the event loop.
    QWidget *oldBody = m_scroll->takeWidget();
    if (oldBody)
        oldBody->deleteLater();
    m_scroll->setWidget(buildBody());
    QWidget *oldFooter = m_footer;
    m_footer = buildFooter();
    delete m_column->replaceWidget(oldFooter, m_footer);
    oldFooter->deleteLater();
    setBusy(m_busy);
    // The new body gets its height, and with it the scroll range, when it is laid out, so a
    // position set now could be clamped to the top. The scroll area is the timer's context: if it
    // is destroyed first, the call is dropped.
    QTimer::singleShot(0, m_scroll, [scroll = m_scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
}

// A button that changes the booking must be registered here. It then starts disabled if it is
// built while a change is running, and setBusy() can enable it once the change has ended.
void BookingDetailSheet::trackChange(QAbstractButton *button)
{
    button->setEnabled(!m_busy);
    m_changeButtons.append(button);
}

// ---- Header -------------------------------------------------------------------------------------

QWidget *BookingDetailSheet::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(u"booking-detail-header"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 12, 14);
    row->setSpacing(12);
    auto *chip = new IconChip(lineIcon(Icon::eventNote), 40);
    chip->setGroupKey(u"bookings"_s);
    row->addWidget(chip, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    first->addWidget(text(tr("預約"), textStyle(TextRole::labelMedium), true));
    // A booking without a code shows its id, such as "#42", and gets no copy button.
    const bool hasCode = !m_booking.code.isEmpty();
    KitText *code = text(hasCode ? m_booking.code : u"#"_s + QString::number(m_booking.id),
                         textStyle(TextRole::labelMedium).withWeight(700).withLetterSpacing(1.2));
    code->setObjectName(u"booking-code"_s);
    code->setSelectable(true);
    first->addWidget(code);
    if (hasCode) {
        QToolButton *copyCode = smallButton(Icon::copy, tr("複製預約代碼"));
        copyCode->setObjectName(u"copy-code"_s);
        connect(copyCode, &QToolButton::clicked, this, [this] { copy(m_booking.code, tr("預約代碼")); });
        first->addWidget(copyCode);
    }
    first->addStretch(1);
    column->addLayout(first);

    KitText *name = text(m_booking.customerName.isEmpty() ? tr("（未填姓名）") : m_booking.customerName,
                         textStyle(TextRole::titleLarge).withWeight(700));
    name->setObjectName(u"booking-name"_s);
    name->setMaxLines(1);
    column->addWidget(name);

    auto *third = new QWidget;
    auto *flow = new FlowLayout(third, 6, 6);
    flow->addWidget(new BookingStatusChip(m_booking.status));
    if (m_booking.customerConfirmedAt)
        flow->addWidget(new CustomerConfirmedPill(m_booking.customerConfirmedAt));
    const QString describe = BookingStatus::describe(m_booking.status);
    if (!describe.isEmpty()) {
        KitText *d = text(describe, textStyle(TextRole::bodySmall), true);
        d->setObjectName(u"booking-describe"_s);
        flow->addWidget(d);
    }
    // Adds to the column's own 2 px spacing, to set the status line apart from the name.
    column->addSpacing(4);
    column->addWidget(third);
    row->addLayout(column, 1);

    QToolButton *close = iconButton(lineIcon(Icon::close), tr("關閉"));
    close->setObjectName(u"booking-detail-close"_s);
    connect(close, &QToolButton::clicked, this, &BookingDetailSheet::requestClose);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

// ---- Body ---------------------------------------------------------------------------------------

QWidget *BookingDetailSheet::buildBody()
{
    auto *body = new QWidget;
    body->setObjectName(u"booking-detail-body"_s);
    body->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(18);
    if (m_error) {
        auto *error = new BookingInlineError(*m_error);
        error->setObjectName(u"booking-detail-error"_s);
        column->addWidget(error);
    }
    column->addWidget(timeCard());
    column->addWidget(contentGroup());
    if (!m_booking.items.isEmpty())
        column->addWidget(itemsGroup());
    column->addWidget(customerGroup());
    if (QWidget *answers = answersGroup())
        column->addWidget(answers);
    column->addWidget(noteGroup());
    if (!m_booking.reason.isEmpty()) {
        KitText *reason = text(m_booking.reason, textStyle(TextRole::bodyMedium));
        reason->setWordWrap(true);
        reason->setSelectable(true);
        reason->setContentsMargins(14, 12, 14, 12);
        column->addWidget(group(m_booking.status == u"rejected" ? tr("拒絕原因") : tr("原因"), {reason}, nullptr,
                                u"group-reason"_s));
    }
    column->addWidget(recordGroup());
    // Takes up spare height, so a short booking keeps its groups at the top instead of spreading
    // them over the panel.
    column->addStretch(1);
    return body;
}

QWidget *BookingDetailSheet::timeCard()
{
    auto *card = new TimeCard(m_booking.status);
    card->setObjectName(u"time-card"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 14, 14, 14);
    row->setSpacing(10);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(text(fmtYmdW(m_booking.start()), textStyle(TextRole::bodyMedium), true));
    KitText *range = text(fmtRange(m_booking.start(), m_booking.end()), textStyle(TextRole::titleLarge).withWeight(700));
    range->setSelectable(true);
    column->addWidget(range);
    KitText *duration = text(bookingDurationLine(m_booking), textStyle(TextRole::bodySmall), true);
    duration->setObjectName(u"duration-line"_s);
    column->addWidget(duration);
    row->addLayout(column, 1);
    // Uses clock() and not the system time directly, so the day is counted from the same "now" as
    // the workspace's.
    auto *relative = new StatusPill(fmtRelativeDay(m_booking.start(), clock()));
    relative->setObjectName(u"relative-day"_s);
    row->addWidget(relative, 0, Qt::AlignTop);
    return card;
}

QWidget *BookingDetailSheet::contentGroup()
{
    // The service may be missing, as there may be no store or the store may not hold it, so each
    // use below has a fallback.
    const std::optional<Service> service = m_data ? m_data->serviceById(m_booking.serviceId) : std::nullopt;
    QList<QWidget *> rows;
    // The name stored with the booking wins over the service's present name, so a later renaming
    // does not alter what was booked. Without either, service 7 shows as "#7".
    QString serviceName = m_booking.serviceName;
    if (serviceName.isEmpty())
        serviceName = service ? service->name : u"#"_s + QString::number(m_booking.serviceId);
    QWidget *serviceRow = infoRow(lineIcon(Icon::category), tr("服務"), serviceName);
    serviceRow->setObjectName(u"row-service"_s);
    rows.append(serviceRow);

    QStringList variants;
    for (const BookingItem &item : m_booking.items)
        if (item.kind == u"variant")
            variants.append(item.name);
    if (!variants.isEmpty())
        rows.append(infoRow(lineIcon(Icon::layers), tr("方案"), variants.join(u"、"_s)));

    // The row appears when the booking has a resource or its service uses them. A service that
    // uses them with none chosen reads "不指定"; a booking without a resource whose service uses
    // none, or is unknown, has no row.
    if (m_booking.resourceId || (service && service->resourceMode != ResourceMode::none)) {
        const std::optional<Resource> resource = m_data ? m_data->resourceById(m_booking.resourceId) : std::nullopt;
        QString label = m_booking.resourceName;
        // The booking's own resource name comes first, then the store's, with the numbered
        // fallback last: resource 3 becomes "資源 #3" when neither gives a name.
        if (label.isEmpty()) {
            if (!m_booking.resourceId)
                label = tr("不指定");
            else {
                const QString fallback = tr("資源 #") + QString::number(*m_booking.resourceId);
                label = m_data ? m_data->resourceName(m_booking.resourceId, fallback) : fallback;
            }
        }
        QWidget *avatar = nullptr;
        if (m_booking.resourceId) {
            avatar = new ResourceAvatar(label, resource ? resourceColor(*resource) : resourceColor(nullptr), 24);
            avatar->setObjectName(u"resource-avatar"_s);
        }
        QWidget *row = infoRow(resource ? resourceTypeIcon(resource->type) : resourceTypeIcon(ResourceType::staff),
                               tr("資源"), label, avatar);
        row->setObjectName(u"row-resource"_s);
        rows.append(row);
    }
    rows.append(infoRow(lineIcon(Icon::people), tr("人數"), QString::number(m_booking.quantity) + tr(" 位")));

    // A completed booking has the row even without an amount, reading "未填寫", so that one can be
    // entered later. An amount that is already set shows under other statuses too.
    if (m_booking.status == u"completed" || m_booking.amount) {
        QToolButton *edit = smallButton(Icon::pencil, tr("修改實收金額"));
        edit->setObjectName(u"edit-amount"_s);
        trackChange(edit);
        // The click handler cannot await, so the coroutine runs detached; the text passed along
        // labels the task.
        connect(edit, &QToolButton::clicked, this, [this] { startDetached(editAmount(), "booking amount edit"); });
        QWidget *row = infoRow(lineIcon(Icon::priceTag), tr("實收"),
                               m_booking.amount ? fmtPrice(*m_booking.amount) : tr("未填寫"), edit);
        row->setObjectName(u"row-amount"_s);
        rows.append(row);
    }
    return group(tr("預約內容"), rows, nullptr, u"group-content"_s);
}

QWidget *BookingDetailSheet::itemsGroup()
{
    QList<QWidget *> rows;
    // Builds one line of the table. The fixed 74 and 84 px columns keep minutes and prices
    // aligned, while the name takes the rest. The total has no kind column, so its label gains 70
    // px: the column's 62 and one 8 px gap.
    auto line = [](const QString &kind, const QString &name, const QString &minutes, const QString &price, bool total) {
        auto *row = new QWidget;
        row->setMinimumHeight(total ? 44 : 40);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(14, 6, 14, 6);
        h->setSpacing(8);
        const TextStyle base = textStyle(TextRole::bodyMedium).withWeight(total ? 700 : 400);
        if (!total) {
            KitText *k = text(kind, textStyle(TextRole::labelSmall).withWeight(700), true);
            k->setFixedWidth(62);
            h->addWidget(k);
        }
        KitText *n = text(name, base);
        n->setObjectName(u"item-name"_s);
        n->setWordWrap(true);
        h->addWidget(n, 1);
        KitText *m = text(minutes, base);
        m->setObjectName(u"item-minutes"_s);
        m->setFixedWidth(74);
        m->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(m);
        KitText *p = text(price, base);
        p->setObjectName(u"item-price"_s);
        p->setFixedWidth(84);
        p->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(p);
        return row;
    };
    for (const BookingItem &item : m_booking.items)
        rows.append(line(itemKindLabel(item.kind), item.name.isEmpty() ? u"—"_s : item.name, itemMinutesText(item),
                         itemPriceText(item), false));
    QWidget *total =
        line({}, itemsTotalLabel(m_booking), itemsTotalMinutes(m_booking), itemsTotalPrice(m_booking), true);
    total->setObjectName(u"items-total"_s);
    rows.append(total);
    return group(tr("明細"), rows, nullptr, u"group-items"_s);
}

QWidget *BookingDetailSheet::customerGroup()
{
    QList<QWidget *> rows;
    rows.append(infoRow(lineIcon(Icon::person), tr("姓名"),
                        m_booking.customerName.isEmpty() ? u"—"_s : m_booking.customerName));
    // Stays null without a phone number, which infoRow() takes as no trailing view, so there is no
    // button that would copy nothing.
    QToolButton *copyPhone = nullptr;
    if (!m_booking.phone.isEmpty()) {
        copyPhone = smallButton(Icon::copy, tr("複製電話"));
        copyPhone->setObjectName(u"copy-phone"_s);
        connect(copyPhone, &QToolButton::clicked, this, [this] { copy(m_booking.phone, tr("電話")); });
    }
    rows.append(infoRow(lineIcon(Icon::contactCard), tr("電話"), m_booking.phone.isEmpty() ? u"—"_s : m_booking.phone,
                        copyPhone));
    rows.append(infoRow(lineIcon(Icon::chat), tr("LINE"),
                        m_booking.fromLine() ? tr("已綁定（狀態變更會自動通知）") : tr("未綁定（不會收到 LINE 通知）")));
    if (m_booking.customerConfirmedAt)
        rows.append(infoRow(lineIcon(Icon::verified), tr("確認"),
                            tr("已按「確認會到」・") + fmtInstant(m_booking.customerConfirmedAt)));
    QPushButton *open = nullptr;
    // The link needs a linked customer, a store and the right to see customers; otherwise group()
    // gets null and the title line has no button.
    if (m_booking.customerId && m_data && m_data->canCustomers()) {
        open = groupButton(tr("查看顧客"), Icon::openInNew);
        open->setObjectName(u"open-customer"_s);
        connect(open, &QPushButton::clicked, this, &BookingDetailSheet::openCustomer);
    }
    return group(tr("顧客"), rows, open, u"group-customer"_s);
}

QWidget *BookingDetailSheet::answersGroup()
{
    const QList<BookingFormField> fields = m_data ? m_data->fields() : QList<BookingFormField>();
    const std::optional<Service> service = m_data ? m_data->serviceById(m_booking.serviceId) : std::nullopt;
    // An unknown service cannot narrow the form, so all of the store's fields count as applicable.
    const QList<BookingFormField> applicable = service ? service->formFieldsOf(fields) : fields;
    // Answers are read against the full field list and not the applicable one, so an answer to a
    // question this service does not ask can still be shown.
    const QList<BookingFieldAnswer> answers = m_booking.answers(fields);
    // Returning null makes buildBody() leave the group out. With answers but no applicable field
    // the group appears without an edit button.
    if (answers.isEmpty() && applicable.isEmpty())
        return nullptr;
    QPushButton *edit = nullptr;
    if (!applicable.isEmpty() && m_data && m_data->canAll()) {
        edit = groupButton(answers.isEmpty() ? tr("填寫") : tr("編輯"), Icon::pencil);
        trackChange(edit);
        edit->setObjectName(u"edit-answers"_s);
        connect(edit, &QPushButton::clicked, this, [this] { startDetached(editAnswers(), "booking answers edit"); });
    }
    return group(tr("預約表單"), {new BookingAnswersView(answers)}, edit, u"group-answers"_s);
}

QWidget *BookingDetailSheet::noteGroup()
{
    const bool empty = m_booking.note.isEmpty();
    KitText *note = text(empty ? tr("沒有備註") : m_booking.note, textStyle(TextRole::bodyMedium).withLineHeight(1.55),
                         empty);
    note->setObjectName(u"note-text"_s);
    note->setWordWrap(true);
    // The placeholder is not part of the note, so it cannot be selected and copied as if it were.
    note->setSelectable(!empty);
    note->setContentsMargins(14, 12, 14, 12);
    QPushButton *edit = groupButton(empty ? tr("新增") : tr("編輯"), Icon::pencil);
    trackChange(edit);
    edit->setObjectName(u"edit-note"_s);
    connect(edit, &QPushButton::clicked, this, [this] { startDetached(editNote(), "booking note edit"); });
    return group(tr("備註"), {note}, edit, u"group-note"_s);
}

QWidget *BookingDetailSheet::recordGroup()
{
    QList<QWidget *> rows;
    rows.append(infoRow(lineIcon(Icon::route), tr("來源"), bookingSourceLabel(m_booking.source)));
    rows.append(infoRow(lineIcon(Icon::add), tr("建立"), fmtInstant(m_booking.createdAt)));
    if (m_booking.completedAt)
        rows.append(infoRow(lineIcon(Icon::taskDone), tr("完成"), fmtInstant(m_booking.completedAt)));
    rows.append(infoRow(lineIcon(Icon::update), tr("更新"), fmtInstant(m_booking.updatedAt)));
    return group(tr("紀錄"), rows, nullptr, u"group-record"_s);
}

// ---- Footer -------------------------------------------------------------------------------------

QWidget *BookingDetailSheet::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(u"booking-detail-footer"_s);
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Line);
    auto *area = new QWidget;
    column->addWidget(area);
    // These pointers belong to the previous footer, which is about to be deleted, so they go
    // before new ones are stored.
    m_actionButtons.clear();
    // Without a store the permission counts as missing. The resulting plan holds either actions to
    // draw as buttons or, when it has none, a text to show in their place.
    const BookingFooter plan = bookingFooterFor(m_booking.status, m_data && m_data->canAll());
    m_footerText = plan.text;
    if (plan.actions.isEmpty()) {
        auto *row = new QHBoxLayout(area);
        row->setContentsMargins(20, 14, 20, 14);
        row->setSpacing(8);
        row->addWidget(new KitIconView(lineIcon(Icon::info), 18, muted), 0, Qt::AlignTop);
        KitText *note = text(plan.text, textStyle(TextRole::bodySmall), true);
        note->setObjectName(u"footer-text"_s);
        note->setWordWrap(true);
        row->addWidget(note, 1);
        return footer;
    }
    auto *flow = new FlowLayout(area, 8, 8);
    flow->setContentsMargins(20, 12, 20, 12);
    flow->setRowAlignment(Qt::AlignRight);
    for (BookingAction action : plan.actions) {
        QPushButton *button = nullptr;
        // Danger is tested first, so an action that counted as both danger and filled would get
        // the red outline.
        if (isDangerAction(action))
            button = new ErrorOutlinedButton(bookingActionLabel(action), bookingActionIcon(action));
        else if (isFilledAction(action))
            button = filledButton(bookingActionLabel(action));
        else
            button = outlinedButton(bookingActionLabel(action));
        button->setIcon(bookingActionIcon(action));
        button->setObjectName(u"action-"_s + bookingActionKey(action));
        trackChange(button);
        connect(button, &QPushButton::clicked, this,
                [this, action] { startDetached(runAction(action), "booking status action"); });
        m_actionButtons.insert(int(action), button);
        flow->addWidget(button);
    }
    return footer;
}

// ---- Navigation and copying ---------------------------------------------------------------------

void BookingDetailSheet::openCustomer()
{
    if (!m_booking.customerId)
        return;
    // The id is copied before the panel starts to close, so the steps after requestClose() do not
    // depend on the panel's booking.
    const qint64 customerId = *m_booking.customerId;
    requestClose();
    OpenRequests::openCustomer(customerId);
    AppNav::go(u"customers.list"_s);
}

void BookingDetailSheet::copy(const QString &value, const QString &label)
{
    QGuiApplication::clipboard()->setText(value);
    showBookingSnack(this, tr("已複製") + label);
}

// ---- Changes ------------------------------------------------------------------------------------

QCoro::Task<std::optional<Booking>> BookingDetailSheet::reread(QDateTime day)
{
    QPointer self(this);
    QPointer<BookingStore> data = m_data;
    const qint64 id = m_booking.id;
    if (!data)
        co_return std::nullopt;
    std::optional<Booking> found;
    try {
        auto task = data->fetchBooking(id, day);
        auto reply = co_await task;
        found = reply;
    } catch (...) {
        // A failed re-read counts as none.
    }
    co_return found;
}

// The common path of status, note and amount changes. `call` performs the store request, `local`
// is the booking with the change already applied, and `message` is shown on success. On failure
// the error appears in the body, and the booking is replaced if a conflict re-read returns one.
QCoro::Task<void> BookingDetailSheet::run(StoreCall call, Booking local, QString message)
{
    QPointer self(this);
    // Done before the first wait, so the buttons are locked and m_busy is set by the time control
    // returns to the click.
    setBusy(true);
    setError(std::nullopt);
    // Taken before the wait, so a later re-read looks on the day the booking had when the change
    // was sent.
    const QDateTime day = dateOnly(m_booking.start());
    std::optional<Booking> updated;
    std::exception_ptr failure;
    try {
        auto task = call();
        auto reply = co_await task;
        updated = reply;
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, and a conflict needs another fetch,
        // so the exception is kept and examined after the block.
        failure = std::current_exception();
    }
    if (!self || gone())
        co_return;
    if (!failure) {
        // Success without a booking in the reply leads to a re-read. If that also gives none,
        // `local` is shown, so the panel reflects the change in each case.
        if (!updated) {
            auto again = reread(day);
            auto reply = co_await again;
            if (!self || gone())
                co_return;
            updated = reply;
        }
        setBooking(updated ? *updated : local);
        showBookingSnack(this, message);
        setBusy(false);
        co_return;
    }
    bool conflict = false;
    QString errorText;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        // HTTP 409 means the request clashed with the booking's present state on the server, so
        // the copy held here is probably stale.
        conflict = e.status == 409;
        errorText = bookingErrorText(e);
    } catch (const std::exception &e) {
        errorText = bookingErrorText(e);
    } catch (...) {
        errorText = bookingErrorText(std::runtime_error("unknown"));
    }
    setError(errorText);
    if (conflict) {
        // Tells the store that its data has changed before the panel fetches the current booking.
        // setBooking() does not clear m_error, so the reason for the failure stays above the
        // refreshed details.
        if (m_data)
            m_data->markChanged();
        auto again = reread(day);
        auto reply = co_await again;
        if (!self || gone())
            co_return;
        if (reply)
            setBooking(*reply);
    }
    // Reached after a failure, with or without a conflict; it unlocks the buttons so that staff
    // can try again.
    setBusy(false);
}

QCoro::Task<void> BookingDetailSheet::changeStatus(QString status, std::optional<QString> reason,
                                                   std::optional<qint64> amount, QString message)
{
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    // One snapshot serves both the request and the local result, so the two describe the same
    // change even if m_booking is replaced meanwhile.
    const Booking current = m_booking;
    Booking::Changes changes;
    changes.status = status;
    // An empty reason is treated as none here, so it does not overwrite the reason in the local
    // copy.
    if (reason && !reason->isEmpty())
        changes.reason = reason;
    changes.amount = amount;
    const Booking local = current.copyWith(changes);
    // The captures are copies, held by the StoreCall that run() takes by value, so they live as
    // long as the request. The store is a QPointer and is tested again when the call is made.
    StoreCall call = [data, current, status, reason, amount]() -> QCoro::Task<std::optional<Booking>> {
        if (!data)
            return []() -> QCoro::Task<std::optional<Booking>> { co_return std::nullopt; }();
        return data->setStatus(current, status, reason, amount);
    };
    auto task = run(std::move(call), local, message);
    co_await task;
}

// Runs one footer action. Confirm and check-in go out at once; the others ask first. A dialog does
// not block the rest of the window, so after it the code checks again that the panel is there and
// that no other change began in the meantime.
QCoro::Task<void> BookingDetailSheet::runAction(BookingAction action)
{
    QPointer self(this);
    if (m_busy || gone())
        co_return;
    const Booking booking = m_booking;
    switch (action) {
    case BookingAction::confirm: {
        auto task = changeStatus(u"confirmed"_s, std::nullopt, std::nullopt, tr("已確認預約，將通知顧客"));
        co_await task;
        co_return;
    }
    case BookingAction::checkIn: {
        auto task = changeStatus(u"checked_in"_s, std::nullopt, std::nullopt, tr("已報到"));
        co_await task;
        co_return;
    }
    case BookingAction::reject:
    case BookingAction::cancel: {
        const bool reject = action == BookingAction::reject;
        const QStringList presets = reject ? QStringList{tr("該時段已客滿"), tr("人員或場地臨時無法服務"), tr("店家臨時休息")}
                                           : QStringList{tr("顧客來電取消"), tr("店家臨時休息"), tr("重複預約")};
        BookingReasonDialog *dialog =
            askBookingReason(this, reject ? tr("拒絕這筆預約？") : tr("取消這筆預約？"),
                             reject ? rejectMessage(booking) : cancelMessage(booking),
                             reject ? tr("拒絕預約") : tr("取消預約"), presets);
        auto answer = answerOf(dialog);
        // None means the dialog was dismissed and nothing happens. An empty text means it was
        // confirmed without a reason, and the change is then sent with no reason.
        const std::optional<QString> reason = co_await answer;
        if (!self || gone() || !reason || m_busy)
            co_return;
        std::optional<QString> sent;
        if (!reason->isEmpty())
            sent = *reason;
        auto task = changeStatus(reject ? u"rejected"_s : u"cancelled"_s, sent, std::nullopt,
                                 reject ? tr("已拒絕預約") : tr("已取消預約"));
        co_await task;
        co_return;
    }
    case BookingAction::noShow: {
        BookingChoiceDialog *dialog =
            confirmBookingAction(this, tr("標記為未到？"), noShowMessage(booking), tr("標記未到"), true);
        auto answer = answerOf(dialog);
        const bool confirmed = co_await answer;
        if (!self || gone() || !confirmed || m_busy)
            co_return;
        auto task = changeStatus(u"no_show"_s, std::nullopt, std::nullopt, tr("已標記為未到"));
        co_await task;
        co_return;
    }
    case BookingAction::complete: {
        const std::optional<Service> service = m_data ? m_data->serviceById(booking.serviceId) : std::nullopt;
        auto ask = showAmountDialog(this, tr("完成服務"), amountSubtitle(booking), tr("標記完成"),
                                    initialAmount(booking, service));
        // There are two levels of "none": no result means the dialog was dismissed, while a result
        // without an amount still completes the booking and leaves the amount open.
        const std::optional<AmountResult> result = co_await ask;
        if (!self || gone() || !result || m_busy)
            co_return;
        auto task = changeStatus(u"completed"_s, std::nullopt, result->amount, tr("已完成服務"));
        co_await task;
        co_return;
    }
    case BookingAction::reschedule: {
        auto task = reschedule();
        co_await task;
        co_return;
    }
    }
}

// The dialog makes the move itself, so run() is not used: what remains is to show where the
// booking went. A booking in the result is taken as it is, otherwise it is fetched.
QCoro::Task<void> BookingDetailSheet::reschedule()
{
    QPointer self(this);
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    auto ask = showRescheduleDialog(this, data, m_booking);
    const std::optional<RescheduleResult> result = co_await ask;
    if (!self || gone() || !result)
        co_return;
    setBusy(true);
    setError(std::nullopt);
    std::optional<Booking> moved = result->booking;
    if (!moved) {
        // Looks on the new day, as the booking is no longer on the one the panel still shows:
        // after a move from the 3rd to the 5th, the 5th is passed.
        auto again = reread(result->date);
        auto reply = co_await again;
        if (!self || gone())
            co_return;
        moved = reply;
    }
    setBusy(false);
    if (moved)
        setBooking(*moved);
    showBookingSnack(this, rescheduledMessage(result->date, result->time));
}

QCoro::Task<void> BookingDetailSheet::editNote()
{
    QPointer self(this);
    if (m_busy || gone())
        co_return;
    auto ask = showNoteDialog(this, m_booking.note);
    const std::optional<QString> note = co_await ask;
    // An unchanged note sends nothing. An empty one is a valid answer and goes out as an empty
    // text, which deletes the note; dismissing the dialog gives none instead.
    if (!self || gone() || !note || m_busy || *note == m_booking.note)
        co_return;
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    const Booking current = m_booking;
    Booking::Changes changes;
    changes.note = *note;
    const QString text = *note;
    StoreCall call = [data, current, text]() -> QCoro::Task<std::optional<Booking>> {
        if (!data)
            return []() -> QCoro::Task<std::optional<Booking>> { co_return std::nullopt; }();
        return data->setNote(current, text);
    };
    auto task = run(std::move(call), current.copyWith(changes), tr("已更新備註"));
    co_await task;
}

QCoro::Task<void> BookingDetailSheet::editAmount()
{
    QPointer self(this);
    if (m_busy || gone())
        co_return;
    const Booking current = m_booking;
    const std::optional<Service> service = m_data ? m_data->serviceById(current.serviceId) : std::nullopt;
    auto ask = showAmountDialog(this, tr("實收金額"), amountSubtitle(current), tr("儲存"),
                                initialAmount(current, service));
    const std::optional<AmountResult> result = co_await ask;
    // Compared with m_booking and not with `current`, because the panel may have been refreshed
    // while the dialog was open. An equal amount, or none on both sides, sends nothing.
    if (!self || gone() || !result || m_busy || result->amount == m_booking.amount)
        co_return;
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    const Booking now = m_booking;
    const std::optional<qint64> amount = result->amount;
    Booking::Changes changes;
    changes.amount = amount;
    // An empty field here is a request to remove the amount, so it is flagged; changeStatus()
    // passes an empty amount without this flag. Entering 1200 gives amount 1200 with the flag off,
    // and clearing the field gives none with it on.
    changes.clearAmount = !amount;
    StoreCall call = [data, now, amount]() -> QCoro::Task<std::optional<Booking>> {
        if (!data)
            return []() -> QCoro::Task<std::optional<Booking>> { co_return std::nullopt; }();
        return data->setAmount(now, amount);
    };
    auto task = run(std::move(call), now.copyWith(changes), amount ? tr("已更新實收金額") : tr("已清除實收金額"));
    co_await task;
}

QCoro::Task<void> BookingDetailSheet::editAnswers()
{
    QPointer self(this);
    if (m_busy || gone())
        co_return;
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    // The outer optional says whether the dialog reported a save, the inner one whether that save
    // returned a booking. It is shared because the callback writes it and this coroutine reads it
    // later, so neither may depend on the other's lifetime.
    auto saved = std::make_shared<std::optional<std::optional<Booking>>>();
    auto ask = showBookingFieldsDialog(this, data, m_booking,
                                       [saved](const std::optional<Booking> &booking, const Json &) { *saved = booking; });
    const bool done = co_await ask;
    if (!self || gone() || !done || !saved->has_value())
        co_return;
    // The first star opens the shared pointer and the second the outer optional, checked just
    // above. What is left may still be none, and then the booking is read again.
    std::optional<Booking> updated = **saved;
    if (!updated) {
        auto again = reread(dateOnly(m_booking.start()));
        auto reply = co_await again;
        if (!self || gone())
            co_return;
        updated = reply;
    }
    if (updated)
        setBooking(*updated);
    showBookingSnack(this, tr("已更新預約資料"));
}

// ---- Opening ------------------------------------------------------------------------------------

int bookingSheetWidth(int windowWidth) { return std::clamp(windowWidth - 48, 320, 460); }

namespace {

// The dimmed area behind the side sheet, which closes the panel when clicked. Its `opacity` runs
// from 0 to 1 with the slide and scales kScrimOpacity; whoever sets it must also call update().
class SheetScrim final : public QWidget {
public:
    SheetScrim(std::function<void()> onClick, QWidget *parent) : QWidget(parent), m_onClick(std::move(onClick))
    {
        // The class declares no Q_OBJECT, so its own tr() would look in QWidget's context; the
        // panel's context is named explicitly.
        setAccessibleName(QCoreApplication::translate("BookingDetailSheet", "關閉預約詳情"));
        setObjectName(u"booking-detail-scrim"_s);
        setCursor(Qt::PointingHandCursor);
    }
    qreal opacity = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor scrim = currentScheme().scrim.isValid() ? currentScheme().scrim : QColor(Qt::black);
        QPainter p(this);
        p.fillRect(rect(), withAlpha(scrim, BookingSideSheet::kScrimOpacity * opacity));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release and only inside the area, so a press can be called off by dragging the
        // pointer away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

} // namespace

// Covers the window with the scrim and the panel and drives both from one animation. The window
// owns this widget and this widget owns the panel, so deleting it after the slide removes
// everything together.
BookingSideSheet::BookingSideSheet(BookingDetailSheet *sheet, QWidget *window) : QWidget(window), m_sheet(sheet)
{
    setObjectName(u"booking-side-sheet"_s);
    auto *scrim = new SheetScrim([this] {
        if (m_sheet)
            m_sheet->requestClose();
    }, this);
    // Must be set before the first place(), which uses the scrim without a null check.
    m_scrim = scrim;
    // Besides handing over ownership, this parent is what requestClose() looks for when it leaves
    // the deletion to the slide. Changing the parent also hides a widget, hence the explicit
    // show() of the panel below.
    sheet->setParent(this);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this, scrim](const QVariant &v) {
        m_shown = v.toReal();
        scrim->opacity = m_shown;
        scrim->update();
        place();
    });
    connect(sheet, &BookingDetailSheet::closed, this, &BookingSideSheet::slideOut);
    // The overlay is not in a layout of the window, so it watches the window's resize events to
    // keep covering it.
    window->installEventFilter(this);
    // The sheet shows one shop's booking and customer: it goes when the console leaves the shop.
    closeWithShop(this);
    place();
    show();
    raise();
    sheet->show();
    sheet->setFocus(Qt::OtherFocusReason);
    m_slide->start();
}

void BookingSideSheet::place()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    setGeometry(window->rect());
    m_scrim->setGeometry(rect());
    if (m_sheet) {
        // The width is the window's less 48, kept within 320 and 460: a 400 px window gives 352
        // and leaves 48 px of scrim to click, a 1000 px window gives 460.
        const int w = bookingSheetWidth(width());
        // The panel keeps its full width and moves in from the right. In a 1000 px window with a
        // 460 px panel, m_shown 0 puts x at 1000, out of view, 0.5 at 770 and 1 at 540.
        const int x = width() - int(std::lround(w * m_shown));
        m_sheet->setGeometry(x, 0, w, height());
    }
}

void BookingSideSheet::slideOut()
{
    m_slide->stop();
    m_slide->setEasingCurve(QEasingCurve::InCubic);
    // Starts from the position reached so far, so a panel closed while it is 30 % in slides back
    // from 0.3 and does not first jump to fully open.
    m_slide->setStartValue(m_shown);
    m_slide->setEndValue(0.0);
    // Connected here and not in the constructor, as the same animation also finishes when the
    // sheet has slid in. `closed` comes once, so this connection is made once.
    connect(m_slide, &QVariantAnimation::finished, this, &QObject::deleteLater);
    m_slide->start();
}

BookingSideSheet::~BookingSideSheet()
{
    // The sheet is a child and says it closed while it is destroyed below: by then this is no
    // longer a side sheet to slide out.
    if (m_sheet)
        m_sheet->disconnect(this);
}

bool BookingSideSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The event is passed on and not consumed, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

// Picks one of three homes for the panel: a full page on a phone layout, a window of its own when
// there is no context widget, and otherwise a side sheet over the context's window. The returned
// pointer is valid until the panel is deleted after closing, so keep it in a QPointer.
BookingDetailSheet *openBookingDetail(QWidget *context, BookingStore *data, const Booking &booking)
{
    if (phoneLayout()) {
        auto *page = new BookingDetailSheet(data, booking, true);
        ShellPageStack::push(context, page);
        return page;
    }
    QWidget *window = context ? context->window() : nullptr;
    auto *sheet = new BookingDetailSheet(data, booking, false);
    if (!window) {
        // Closing by the window frame does not pass through requestClose(). Deleting on close
        // makes the destructor run, which then emits `closed`.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->resize(bookingSheetWidth(1000), 720);
        sheet->show();
        return sheet;
    }
    new BookingSideSheet(sheet, window);
    return sheet;
}

// The awaiter is a temporary of the co_await expression, so it and its guard stay alive in the
// coroutine frame until the wait is over.
QCoro::Task<void> closingOf(BookingDetailSheet *sheet) { co_await ClosingAwaiter(sheet); }

// Opens the panel and finishes when it has closed, however that came about. The booking is taken
// by value because a coroutine may outlive its caller's arguments. On a side sheet this resumes
// when the slide-out begins, not when it ends.
QCoro::Task<void> showBookingDetail(QWidget *context, BookingStore *data, Booking booking)
{
    BookingDetailSheet *sheet = openBookingDetail(context, data, booking);
    auto closing = closingOf(sheet);
    co_await closing;
}

} // namespace tovalia

#include "moc_booking_detail_panel.cpp"
