/*
 * Shows the bookable start times of one service on one day, and draws a bar of the time one
 * booking takes up. The date, quantity and resource controls each store their value, refresh the
 * controls and call reload, which starts the load coroutine. That asks the BookingStore for slots
 * and keeps either the answer or the error. rebuildResult then turns this state into a fresh
 * column of widgets, and the text getters read from that column. A generation counter decides
 * which of several overlapping loads may write the shared state. ServiceGapBar stands apart: it
 * works out its parts once and only scales them when painting.
 */
#include "widgets/catalogue/booking_service_preview.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_store.h"
#include "models/booking/taipei_time.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_calendar_grid.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/booking_tab_parts.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// A bare column without margins, so that nesting one inside another adds no space. Callers reach
// the box layout again through layout().
QWidget *column(int spacing, QWidget *parent = nullptr)
{
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return w;
}

// The clock given wins, then the one of the store's workspace, then the system clock. The
// constructor keeps the address of the result, so a clock passed in must outlive the preview.
const Clock &clockOf(const Clock *given, const BookingStore *store)
{
    if (given)
        return *given;
    if (store && store->ws() && store->ws()->clock())
        return *store->ws()->clock();
    return *SystemClock::instance();
}

} // namespace

// ---- Slot chip -------------------------------------------------------------------------------

PreviewSlotChip::PreviewSlotChip(const AvailabilitySlot &slot, const QString &tooltip, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"slot-"_s + slot.time);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(10, 5, 10, 5);
    line->setSpacing(0);
    // The UI font's figures are tabular already, so the times line up.
    m_time = new KitText(slot.time, textStyle(TextRole::bodyMedium).withWeight(700), this);
    m_time->setTextFormat(Qt::PlainText);
    line->addWidget(m_time, 0, Qt::AlignVCenter);
    m_remaining = new KitText(u"  "_s + tr("剩 ") + QString::number(slot.remaining), textStyle(TextRole::bodySmall), this);
    // One place left, or none, turns the number to the error colour; from two upward it stays
    // muted. The colour is a function of the theme rather than a fixed value.
    const bool few = slot.remaining <= 1;
    m_remaining->setColorFn([few](const AppTheme &t) { return few ? t.scheme.error : t.scheme.onSurfaceVariant; });
    line->addWidget(m_remaining, 0, Qt::AlignVCenter);
    setToolTip(plainToolTip(tooltip));
}

// The half-pixel inset puts the middle of the one-pixel pen on pixel centres, so the border is
// drawn sharp and stays inside the widget.
void PreviewSlotChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    p.setPen(QPen(theme.tokens.border, 1));
    p.setBrush(theme.scheme.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- Preview ---------------------------------------------------------------------------------

ServicePreview::ServicePreview(BookingStore *store, const Service &service, const Clock *clock, QWidget *parent)
    : QWidget(parent), m_store(store), m_service(service), m_clock(&clockOf(clock, store))
{
    // Set before rebuildControls runs below, which compares this date with today and prints it on
    // the button.
    m_date = today();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    m_controls = new QWidget(this);
    auto *flow = new FlowLayout(m_controls, 8, 8);
    m_previous = iconButton(lineIcon(Icon::chevronLeft), tr("前一天"), 20, m_controls);
    m_dateButton = outlinedButton(QString(), m_controls);
    m_dateButton->setIcon(lineIcon(Icon::calendar));
    m_dateButton->setAccessibleName(tr("預覽日期"));
    m_next = iconButton(lineIcon(Icon::chevronRight), tr("後一天"), 20, m_controls);
    // The two holders keep fixed places in the flow. Their content comes and goes with the
    // service, and rebuildControls swaps it without touching the order of the controls.
    m_stepperSlot = column(0, m_controls);
    m_resourceSlot = column(0, m_controls);
    for (QWidget *w : {static_cast<QWidget *>(m_previous), static_cast<QWidget *>(m_dateButton),
                       static_cast<QWidget *>(m_next), m_stepperSlot, m_resourceSlot})
        flow->addWidget(w);
    v->addWidget(m_controls);
    // The day is checked again at the click, because the button's enabled state is only worked out
    // in rebuildControls and today may have moved on since then.
    connect(m_previous, &QToolButton::clicked, this, [this] {
        if (m_date > today())
            setDate(addDays(m_date, -1));
    });
    connect(m_next, &QToolButton::clicked, this, [this] { setDate(addDays(m_date, 1)); });
    connect(m_dateButton, &QPushButton::clicked, this, [this] { startDetached(pickDate(), "preview date picker"); });

    m_result = column(8, this);
    m_result->setObjectName(u"preview-result"_s);
    v->addWidget(m_result);

    // Both need the widgets made above: load runs straight away up to its first wait, and already
    // calls rebuildResult, which writes into m_result.
    rebuildControls();
    reload();
}

BookingIntStepper *ServicePreview::quantityStepper() const { return m_stepper; }
QComboBox *ServicePreview::resourceBox() const { return m_resourceBox; }

// m_quantity keeps what was chosen and is only limited here. With 5 chosen and a maximum of 3 the
// query asks for 3; if the maximum later rises to 8, it asks for 5 again. A maximum of 1 or less
// gives 1.
qint64 ServicePreview::askedQuantity() const
{
    return m_service.maxQuantity > 1 ? std::clamp<qint64>(m_quantity, 1, m_service.maxQuantity) : 1;
}

QDateTime ServicePreview::today() const { return taipeiToday(*m_clock); }

void ServicePreview::setService(const Service &service)
{
    // Compared before m_service is overwritten. A service that had no id and now has one counts as
    // another one, so its first save starts a load.
    const bool other = service.id != m_service.id;
    m_service = service;
    // Needed for the same id too, since the maximum quantity or the resource mode may have
    // changed, and with them which controls show.
    rebuildControls();
    if (other)
        reload();
}

void ServicePreview::setDate(const QDateTime &date)
{
    m_date = dateOnly(date);
    rebuildControls();
    reload();
}

void ServicePreview::setQuantity(int quantity)
{
    // Only the lower bound is kept here. The upper one depends on the service and is applied when
    // the value is shown or sent.
    m_quantity = std::max(1, quantity);
    rebuildControls();
    reload();
}

void ServicePreview::setResource(std::optional<qint64> resource)
{
    m_resource = resource;
    rebuildControls();
    reload();
}

// Returns without waiting for the answer. It is also the slot of the retry button.
void ServicePreview::reload() { startDetached(load(), "service preview"); }

// Runs in two halves around the wait. The first marks the state as loading and shows it; the
// second stores the answer or the failure, provided the preview still exists and no later load has
// begun.
QCoro::Task<void> ServicePreview::load()
{
    // Either object can be destroyed while the coroutine waits, so both are held by guarded
    // pointers, and members are touched after the wait only once self has been checked.
    QPointer<ServicePreview> self(this);
    QPointer<BookingStore> store = m_store;
    // Each load takes the next number. If load 4 starts while load 3 waits, the late answer of 3
    // finds m_generation at 4 and is dropped, whichever reply comes first.
    const int generation = ++m_generation;
    m_loading = true;
    m_error = nullptr;
    // Drawn before the request goes out. m_slots is left alone, so earlier chips stay visible
    // under a busy bar instead of giving way to a spinner.
    rebuildResult();

    std::optional<QList<AvailabilitySlot>> answer;
    std::exception_ptr failure;
    // A service without an id cannot be asked about. The refusal is stored as an exception, so it
    // takes the same way to the screen as a failed request.
    if (!m_service.id || !store) {
        failure = std::make_exception_ptr(BookingStateError(tr("這項服務尚未儲存，無法預覽")));
    } else {
        SlotQuery query;
        query.serviceId = *m_service.id;
        query.date = m_date;
        query.resourceId = m_resource;
        query.quantity = askedQuantity();
        // Nothing may leave the coroutine as an exception, because it runs detached. The failure
        // is carried past the generation check below, so an outdated error is dropped just like an
        // outdated answer.
        try {
            auto task = store->availability(query);
            answer = co_await task;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Only the newest load may change what shows.
    if (!self || generation != m_generation)
        co_return;
    // A failure leaves the older m_slots in place. rebuildResult looks at m_error first, so they
    // stay hidden until the next load clears the error.
    if (failure)
        m_error = failure;
    else
        m_slots = answer;
    m_loading = false;
    rebuildResult();
}

// Waits for the date dialog and passes the chosen day to setDate, which reloads. The range runs
// from today to the same day next year.
QCoro::Task<void> ServicePreview::pickDate()
{
    QPointer<ServicePreview> self(this);
    const QDate first = today().date();
    const QDate last = first.addYears(1);
    // A day outside the picker's range (beyond a year, or before today after midnight) opens on
    // the nearest day it offers.
    const QDate initial = std::clamp(m_date.date(), first, last);
    DatePickerDialog *picker = openDatePicker(this, tr("預覽日期"), first, initial, last, first);
    const std::optional<QDate> picked = co_await answerOf(picker);
    // An empty answer means that no day was picked; the date and the shown result then stay as
    // they are.
    if (!self || !picked)
        co_return;
    setDate(civilDate(picked->year(), picked->month(), picked->day()));
}

// Brings the controls in line with the service, date, quantity and resource. It sends no request
// itself, so the setters call reload after it.
void ServicePreview::rebuildControls()
{
    m_previous->setEnabled(m_date > today());
    m_dateButton->setText(fmtYmdW(m_date) + u"・"_s + fmtRelativeDay(m_date, *m_clock));

    if (m_service.maxQuantity > 1) {
        // The cap keeps the 64-bit maximum within what an int can hold. A maximum of 5,000,000
        // gives a stepper that ends at 1,000,000.
        const int max = int(std::min<qint64>(m_service.maxQuantity, 1'000'000));
        const int shown = std::clamp(m_quantity, 1, max);
        // The stepper is replaced only when its text or its maximum is out of date. A step made in
        // the stepper comes back here through setQuantity, and a stepper that already shows the
        // new value stays in place.
        if (!m_stepper || m_stepper->valueText() != BookingIntStepper::textFor(shown, tr("位"))
            || m_stepper->property("max").toInt() != max) {
            auto *stepper = new BookingIntStepper(tr("人數"), shown, 1, max, [this](int value) { setQuantity(value); },
                                                  tr("位"));
            // Stored as a property on the widget so that the comparison above can read back which
            // maximum this stepper was built with.
            stepper->setProperty("max", max);
            replaceChild(m_stepperSlot, stepper);
            m_stepper = stepper;
        }
        m_stepperSlot->show();
    } else {
        replaceChild(m_stepperSlot, nullptr);
        // Cleared by hand, so quantityStepper gives null from here on, without depending on when
        // the old widget is destroyed.
        m_stepper = nullptr;
        m_stepperSlot->hide();
    }

    QList<Resource> resources;
    // Without a store, or for a service that uses no resources, the list stays empty and the
    // branch below removes the whole control.
    if (m_store && m_service.resourceMode != ResourceMode::none)
        resources = m_store->resourcesOf(m_service);
    if (resources.isEmpty()) {
        replaceChild(m_resourceSlot, nullptr);
        m_resourceBox = nullptr;
        m_resourceSlot->hide();
        return;
    }
    // The box is made once and reused; only its entries are filled anew on each call. An open
    // choice made by the user therefore comes back here without its own box being replaced.
    if (!m_resourceBox) {
        // The label above the menu, as the stepper beside it carries its own.
        auto *holder = column(4);
        auto *label = new KitText(tr("資源"), textStyle(TextRole::labelMedium), holder);
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        auto *box = new QComboBox(holder);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        label->setBuddy(box);
        box->setAccessibleName(tr("資源"));
        holder->layout()->addWidget(label);
        holder->layout()->addWidget(box);
        // activated comes only from a choice by the user, not from setCurrentIndex. The first
        // entry carries no data, so its invalid QVariant becomes nullopt, meaning no particular
        // resource.
        connect(box, &QComboBox::activated, this, [this, box](int index) {
            const QVariant id = box->itemData(index);
            setResource(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
        });
        replaceChild(m_resourceSlot, holder);
        m_resourceBox = box;
    }
    // Clearing and refilling moves the current index several times; the blocker keeps those steps
    // from reaching listeners as changes.
    const QSignalBlocker quiet(m_resourceBox);
    m_resourceBox->clear();
    m_resourceBox->addItem(tr("全部（不指定）"));
    for (const Resource &r : std::as_const(resources))
        m_resourceBox->addItem(plainActionText(r.name), QVariant::fromValue<qint64>(r.id.value_or(0)));
    const int at = m_resource ? m_resourceBox->findData(QVariant::fromValue<qint64>(*m_resource)) : 0;
    m_resourceBox->setCurrentIndex(std::max(0, at));
    // Wide enough for the longest entry in the font the style draws with (the fallback faces of
    // Chinese text are wider than the size hint's guess).
    int widest = 0;
    for (int i = 0; i < m_resourceBox->count(); ++i)
        widest = std::max(widest, m_resourceBox->fontMetrics().horizontalAdvance(m_resourceBox->itemText(i)));
    // The 64 pixels leave room beside the text for the frame and arrow. A widest entry of 200
    // gives a minimum of 264, while 320 would give 384 and is held at 360.
    m_resourceBox->setMinimumWidth(std::min(widest + 64, 360));
    m_resourceSlot->show();
}

// Builds a complete new column from the state and swaps it in at the end. The order of the cases
// matters: an error hides older slots, and slots from before are shown even while a load runs.
void ServicePreview::rebuildResult()
{
    QWidget *content = column(8);
    auto *v = static_cast<QVBoxLayout *>(content->layout());
    if (m_error) {
        auto *text = new KitText(bookingErrorText(m_error), textStyle(TextRole::bodyMedium), content);
        text->setObjectName(u"preview-error"_s);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setColorFn([](const AppTheme &t) { return t.scheme.error; });
        v->addWidget(text);
        auto *retry = textButton(tr("重試"), content);
        retry->setObjectName(u"preview-retry"_s);
        // The click replaces the column that holds this very button, because load redraws the
        // result before its first wait.
        connect(retry, &QPushButton::clicked, this, &ServicePreview::reload);
        v->addWidget(retry, 0, Qt::AlignLeft);
    } else if (!m_slots) {
        if (m_loading)
            v->addWidget(new SpinnerWidget(24, 2.5, {}, content), 0, Qt::AlignHCenter);
    } else if (m_slots->isEmpty()) {
        auto *hint = new BookingHint(
            fmtMdW(m_date) + tr(" 沒有可預約的時段（可能未開放、已額滿、店休，或未達最短提前時間）。"),
            lineIcon(Icon::eventBusy), QString(), content);
        hint->setObjectName(u"preview-empty"_s);
        v->addWidget(hint);
    } else {
        if (m_loading) {
            auto *bar = new QProgressBar(content);
            // A range from 0 to 0 is Qt's way of showing a bar without known progress.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(3);
            new BusyBarAnimator(bar);
            v->addWidget(bar);
        }
        QString count = tr("共 ") + QString::number(m_slots->size()) + tr(" 個開始時間");
        // The note uses the limited quantity, the same value the query sends. For one person it is
        // left out.
        if (askedQuantity() >= 2)
            count += tr("（以 ") + QString::number(askedQuantity()) + tr(" 位計算）");
        auto *line = new KitText(count, textStyle(TextRole::bodySmall), content);
        line->setObjectName(u"preview-count"_s);
        line->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        v->addWidget(line);
        auto *chips = new QWidget(content);
        chips->setObjectName(u"preview-chips"_s);
        auto *flow = new FlowLayout(chips, 6, 6);
        for (const AvailabilitySlot &slot : std::as_const(*m_slots)) {
            QString tip;
            // Slots without resources tell the places left; the others name who or what is free. A
            // name the store does not supply falls back to the id, such as #12.
            if (slot.resourceIds.isEmpty()) {
                tip = tr("剩 ") + QString::number(slot.remaining) + tr(" 位");
            } else {
                QStringList names;
                for (qint64 id : slot.resourceIds)
                    names.append(m_store ? m_store->resourceName(id, u"#"_s + QString::number(id))
                                         : u"#"_s + QString::number(id));
                tip = tr("有空：") + names.join(u"、"_s);
            }
            flow->addWidget(new PreviewSlotChip(slot, tip, chips));
        }
        v->addWidget(chips);
    }
    replaceChild(m_result, content);
}

// The old result leaves m_result at once when it is replaced (clearLayout unparents it), so
// what is found under m_result is what shows.
QList<PreviewSlotChip *> ServicePreview::chips() const { return m_result->findChildren<PreviewSlotChip *>(); }

QString ServicePreview::countText() const
{
    auto *label = m_result->findChild<KitText *>(u"preview-count"_s);
    return label ? label->text() : QString();
}

QString ServicePreview::emptyText() const
{
    // The hint may hold several labels, for instance one with only a picture, so the first that
    // has text is taken.
    if (auto *hint = m_result->findChild<BookingHint *>(u"preview-empty"_s))
        for (auto *label : hint->findChildren<QLabel *>())
            if (!label->text().isEmpty())
                return label->text();
    return {};
}

QString ServicePreview::errorText() const
{
    auto *label = m_result->findChild<KitText *>(u"preview-error"_s);
    return label ? label->text() : QString();
}

// Null unless an error is showing.
QPushButton *ServicePreview::retryButton() const { return m_result->findChild<QPushButton *>(u"preview-retry"_s); }

// ---- Gap bar ---------------------------------------------------------------------------------

QList<ServiceGapBar::Segment> ServiceGapBar::partsFor(qint64 before, qint64 minutes, qint64 after)
{
    // At least 1, so that three zero lengths do not divide by zero. For 10, 60 and 15 minutes the
    // total is 85 and the shares are 12, 71 and 18. That makes 101: rounded shares need not add up
    // to 100, which is why partRects divides by their real sum.
    const qint64 total = std::max<qint64>(1, before + minutes + after);
    // The nearest whole share, halves upward, at least 1.
    const auto share = [total](qint64 m) { return int(std::max<qint64>(1, (200 * m + total) / (2 * total))); };
    QList<Segment> parts;
    // A buffer of zero gives no part at all, while the service part is there even for zero
    // minutes. The list therefore has one to three entries, always in the order of time.
    if (before > 0)
        parts.append({tr("前 ") + QString::number(before) + tr(" 分"), share(before), true});
    parts.append({tr("服務 ") + fmtMinutes(minutes), share(minutes), false});
    if (after > 0)
        parts.append({tr("後 ") + QString::number(after) + tr(" 分"), share(after), true});
    return parts;
}

// Negative lengths are raised to zero before the split, so a share is never worked out from one.
ServiceGapBar::ServiceGapBar(qint64 before, qint64 minutes, qint64 after, QWidget *parent)
    : QWidget(parent), m_parts(partsFor(std::max<qint64>(0, before), std::max<qint64>(0, minutes), std::max<qint64>(0, after)))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QStringList labels;
    for (const Segment &part : std::as_const(m_parts))
        labels.append(part.label);
    // The labels are only painted, so they are joined here into a name that assistive technology
    // can read.
    setAccessibleName(labels.join(u"、"_s));
}

QSize ServiceGapBar::sizeHint() const { return {360, kHeight}; }
QSize ServiceGapBar::minimumSizeHint() const { return {60, kHeight}; }

// Divides the width in proportion to the shares after taking off the gaps. At width 306 with
// shares 12, 71 and 18, 300 pixels remain, giving widths of about 35.6, 210.9 and 53.5, starting
// at 0, 38.6 and 252.5.
QList<QRectF> ServiceGapBar::partRects() const
{
    QList<QRectF> out;
    int sum = 0;
    for (const Segment &part : m_parts)
        sum += part.share;
    // A widget narrower than its gaps would give a negative width; the parts then shrink to zero
    // instead.
    const qreal room = std::max<qreal>(0, width() - kGap * (m_parts.size() - 1));
    qreal x = 0;
    for (const Segment &part : m_parts) {
        const qreal w = sum > 0 ? room * part.share / sum : 0;
        out.append(QRectF(x, 0, w, kHeight));
        x += w + kGap;
    }
    return out;
}

void ServiceGapBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &theme = currentTheme();
    const GroupTint tint = theme.tokens.groupColor(u"bookings"_s);
    const QList<QRectF> rects = partRects();
    p.setFont(appFont(textStyle(TextRole::labelMedium).withWeight(700)));
    for (int i = 0; i < m_parts.size(); ++i) {
        const Segment &part = m_parts.at(i);
        const QRectF r = rects.at(i).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(r, 6, 6);
        if (part.buffer) {
            p.fillPath(shape, theme.scheme.surface);
            // The hatching is clipped to the rounded shape. The state is restored before the
            // outline is drawn, as the clip would otherwise cut off the outer half of its stroke.
            p.save();
            p.setClipPath(shape);
            BookingHatchPainter{theme.tokens.border, std::nullopt, 6}.paint(p, r);
            p.restore();
            p.setPen(QPen(theme.tokens.border, 1));
        } else {
            p.fillPath(shape, tint.tint);
            p.setPen(QPen(withAlpha(tint.solid, 0.45), 1));
        }
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        p.save();
        // A label wider than its part is cut at this clip, four pixels from each side. As it is
        // centred, it loses text at both ends.
        p.setClipRect(r.adjusted(4, 0, -4, 0));
        p.setPen(part.buffer ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, part.label);
        p.restore();
    }
}

} // namespace tovalia

#include "moc_booking_service_preview.cpp"
