/*
 * Lets an operator pick a day, a start time, a quantity and a resource for one service, and
 * reports the result through selectionChanged. A click or new inputs update the members, drop the
 * choices that no longer hold and announce the selection; coroutines then fetch day counts and
 * slots from the store. The two loads each keep a generation number, so a reply that arrives after
 * a newer request is dropped. The view is rebuilt rather than updated: refresh makes a new body
 * from the members and retires the old one. A handler of the signal may destroy the picker, which
 * is why a QPointer is checked before work goes on after many of the emits and after the awaits.
 */
#include "widgets/booking/booking_slot_picker.h"
#include "widgets/common/spinner.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_form_kit.h"
#include "widgets/common/icons.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_month_grid.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/callout.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/booking/resource_avatar.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {


// A choice chip: an outlined pill, filled when selected, with an optional coloured dot or icon
// before the label and a small text after it.
class ChoiceChip final : public QAbstractButton {
public:
    ChoiceChip(const QString &label, bool selected, QWidget *parent = nullptr) : QAbstractButton(parent), m_label(label)
    {
        // Names come from outside: an "&" in one marks no shortcut letter; the chip paints the
        // label as it is.
        setText(plainActionText(label));
        // The text set above may have been altered for its "&", so the accessible name is given
        // the label as it is.
        setAccessibleName(label);
        setCheckable(true);
        setChecked(selected);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(appFont(textStyle(TextRole::labelLarge)));
    }
    // An invalid colour means no dot. If a chip has both a dot and an icon, the dot wins, in the
    // size as in the painting.
    void setDot(const QColor &color) { m_dot = color; }
    void setLeadIcon(const QIcon &icon) { m_icon = icon; }
    // `muted`: the tail in the muted colour, else in the error colour (default on the selected chip).
    void setTail(const QString &tail, bool muted)
    {
        m_tail = tail;
        m_tailMuted = muted;
    }
    QString tail() const { return m_tail; }

    QSize sizeHint() const override
    {
        // The widths here must match the steps in paintEvent: 12 before and after the label, a dot
        // of 10 or an icon of 16, and a gap of 6. A label 50 wide with a dot gives 12 + 50 + 12 +
        // 16 = 90; with an icon it gives 96. If the two drift apart, the tail is cut off or leaves
        // a gap.
        int w = 12 + QFontMetrics(font()).horizontalAdvance(m_label) + 12;
        if (m_dot.isValid() || !m_icon.isNull())
            w += (m_dot.isValid() ? 10 : 16) + 6;
        if (!m_tail.isEmpty())
            w += QFontMetrics(tailFont()).horizontalAdvance(m_tail);
        return {w, 32};
    }
    // The full size is also the smallest, so a layout cannot squeeze the chip and clip its label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override {} // the picker decides what is selected
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards on each side puts the one-pixel outline on whole pixels and keeps
        // it inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool on = isChecked();
        p.setPen(on ? Qt::NoPen : QPen(s.outlineVariant, 1));
        p.setBrush(on ? s.secondaryContainer : QColor(Qt::transparent));
        p.drawRoundedRect(box, 8, 8);
        if (hasFocus()) {
            p.setPen(QPen(currentTokens().focusRing, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
        }
        const QColor ink = on ? s.onSecondaryContainer : s.onSurface;
        qreal x = 12;
        if (m_dot.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_dot);
            p.drawEllipse(QRectF(x, height() / 2.0 - 5, 10, 10));
            x += 16;
        } else if (!m_icon.isNull()) {
            paintIcon(p, m_icon, QRectF(x, height() / 2.0 - 8, 16, 16), ink);
            x += 22;
        }
        p.setFont(font());
        p.setPen(ink);
        const int textWidth = QFontMetrics(font()).horizontalAdvance(m_label);
        p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
        x += textWidth;
        if (!m_tail.isEmpty()) {
            p.setFont(tailFont());
            // On a selected chip the tail takes the label's ink, since the muted and error colours
            // are meant for the unfilled chip.
            p.setPen(on ? ink : (m_tailMuted ? s.onSurfaceVariant : s.error));
            p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_tail);
        }
    }

private:
    // Shared by sizeHint and paintEvent, so that the tail is measured in the font it is drawn in.
    QFont tailFont() const
    {
        QFont f = font();
        f.setPixelSize(12);
        return f;
    }

    QString m_label;
    QColor m_dot;
    QIcon m_icon;
    QString m_tail;
    bool m_tailMuted = true;
};

// One day of the calendar.
class DayCell final : public QAbstractButton {
public:
    // The cell is a snapshot: its state is fixed at construction, and a change of selection or
    // counts shows only when the picker builds new cells. An unavailable day is disabled, so it
    // emits no click.
    DayCell(int day, qint64 count, bool available, bool selected, bool today, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_day(day), m_count(count), m_available(available), m_selected(selected),
          m_today(today)
    {
        setText(QString::number(day));
        setEnabled(available);
        setCursor(available ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = currentScheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The largest square that fits, less a margin of 2 on each side, centred in the cell: a
        // cell of 44 by 40 gives a square of 36 placed at (4, 2).
        const qreal side = std::min(width(), height()) - 4;
        const QRectF box(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.primary);
            p.drawRoundedRect(box, 10, 10);
        } else if (m_available) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(s.primaryContainer, 0.45));
            p.drawRoundedRect(box, 10, 10);
        }
        // The ring marks today even when the day cannot be booked. On the selected day it is left
        // out, as it would have the same colour as the fill.
        if (m_today && !m_selected) {
            p.setPen(QPen(s.primary, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
        }
        QColor ink = m_selected ? s.onPrimary : s.onSurface;
        if (!m_available)
            ink = withAlpha(s.onSurface, 0.32);
        QFont number = appFont(textStyle(TextRole::bodyMedium).withWeight(m_available ? 700 : 400));
        p.setFont(number);
        p.setPen(ink);
        if (m_available) {
            // The day number stands at the bottom of the upper 58 percent of the square and the
            // count at the top of the rest, so the two lines meet at that height. A day without
            // slots shows its number alone, centred.
            p.drawText(QRectF(box.left(), box.top() + 2, box.width(), box.height() * 0.58), Qt::AlignHCenter | Qt::AlignBottom,
                       text());
            QFont small = appFont(textStyle(TextRole::labelSmall));
            small.setPixelSize(10);
            p.setFont(small);
            p.setPen(m_selected ? s.onPrimary : s.primary);
            p.drawText(QRectF(box.left(), box.top() + box.height() * 0.58, box.width(), box.height() * 0.4),
                       Qt::AlignHCenter | Qt::AlignTop, QString::number(m_count));
        } else {
            p.drawText(box, Qt::AlignCenter, text());
        }
    }

private:
    int m_day;
    qint64 m_count;
    bool m_available;
    bool m_selected;
    bool m_today;
};

// The calendar's outlined box.
class OutlinedBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTokens().border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// Wraps the widgets in a box with a flow layout, the spacing used both across and down. The box
// has no parent yet; the caller has to add it to a layout, which then gives it one.
QWidget *flowOf(const QList<QWidget *> &widgets, int spacing = 8)
{
    auto *box = new QWidget;
    auto *flow = new FlowLayout(box, spacing, spacing);
    for (QWidget *w : widgets)
        flow->addWidget(w);
    return box;
}

KitText *mutedText(const QString &text, TextRole role = TextRole::bodySmall)
{
    auto *t = new KitText(text, textStyle(role));
    // The colour is given as a function of the theme instead of a fixed value, so it is read from
    // whichever theme the text is drawn with.
    t->setColorFn([](const AppTheme &theme) { return theme.scheme.onSurfaceVariant; });
    return t;
}

// Empty both without a service and for a service that has no id, so the callers treat the two
// cases alike.
std::optional<qint64> idOf(const std::optional<Service> &service) { return service ? service->id : std::nullopt; }

} // namespace

// ---- Free functions


// ---- BookingSlotPicker

BookingSlotPicker::BookingSlotPicker(BookingStore *data, const Clock &clock, SlotPickerInputs inputs, QWidget *parent)
    : QWidget(parent), m_data(data), m_clock(clock), m_in(std::move(inputs))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // At least 1, whatever the host passes: a fixed quantity of 0 becomes 1.
    m_quantity = std::max<qint64>(1, m_in.fixedQuantity.value_or(1));
    // A first date before today is ignored, and the picker then behaves as if none had been given.
    if (m_in.initialDate) {
        const QDateTime day = dateOnly(*m_in.initialDate);
        if (!(day < today()))
            m_date = day;
    }
    // Without a date, the first day with free slots is picked once the counts arrive; loadDays
    // clears the flag when it does so.
    m_autoPick = !m_date;
    m_month = monthStartOf(m_date.value_or(today()));
    // Must come before the loads, because needsResource and both queries read m_chosen. The
    // refresh after it gives the widget a body before any load has started.
    initResource();
    refresh();
    startReloadAll();
}

QDateTime BookingSlotPicker::today() const { return taipeiToday(m_clock); }

std::optional<qint64> BookingSlotPicker::serviceId() const { return idOf(m_in.service); }

void BookingSlotPicker::setInputs(SlotPickerInputs inputs)
{
    // The old inputs are kept for the comparison, as the new ones are already in m_in when
    // serviceId and initResource read it.
    const SlotPickerInputs old = std::exchange(m_in, std::move(inputs));
    // Another service drops the time, the quantity and the resource, but keeps the date: the
    // operator stays on the chosen day and sees the new service's times for it.
    if (idOf(old.service) != serviceId()) {
        m_time.reset();
        m_quantity = std::max<qint64>(1, m_in.fixedQuantity.value_or(1));
        initResource();
        m_autoPick = !m_date;
        emitAfterFrame();
        startReloadAll();
        return;
    }
    // Add-ons are compared without regard to their order, so {3, 5} becoming {5, 3} is no change.
    // A new hint counts as a change because it can block or release the loads.
    bool comboChanged = old.variantId != m_in.variantId || old.addonIds.size() != m_in.addonIds.size() ||
                        old.hint != m_in.hint;
    for (qint64 id : old.addonIds)
        comboChanged = comboChanged || !m_in.addonIds.contains(id);
    const bool notAllowed = m_in.allowedResourceIds && m_chosen && !m_in.allowedResourceIds->contains(*m_chosen);
    // What is left, such as a new resource note, affects only the texts, so a redraw is enough and
    // the selected time survives.
    if (!comboChanged && !notAllowed) {
        refresh();
        return;
    }
    m_time.reset();
    m_assigned.reset();
    // A resource that is still allowed stays chosen; only one that has been ruled out is worked
    // out anew.
    if (notAllowed)
        initResource();
    emitAfterFrame();
    startReloadAll();
}

// The service's resources that have an id and pass the host's limit, so callers may dereference
// the id without a check. No limit set means all of them; an empty limit leaves none.
QList<Resource> BookingSlotPicker::offeredResources() const
{
    if (!m_data || !m_in.service)
        return {};
    QList<Resource> out;
    for (const Resource &r : m_data->resourcesOf(*m_in.service))
        if (r.id && (!m_in.allowedResourceIds || m_in.allowedResourceIds->contains(*r.id)))
            out.append(r);
    return out;
}

void BookingSlotPicker::initResource()
{
    m_chosen.reset();
    m_assigned.reset();
    if (!m_in.service)
        return;
    QList<qint64> ids;
    for (const Resource &r : offeredResources())
        ids.append(*r.id);
    // Only the choose mode preselects. In the other modes an empty m_chosen is a valid state that
    // leaves the resource to the system.
    if (m_in.service->resourceMode != ResourceMode::choose)
        return;
    // The host's resource comes first, then a sole candidate. With {7} on offer, 7 is chosen; with
    // {7, 9} and an initial 4, nothing is, and needsResource then holds the loads back until the
    // operator picks one.
    if (m_in.initialResourceId && ids.contains(*m_in.initialResourceId))
        m_chosen = m_in.initialResourceId;
    else if (ids.size() == 1)
        m_chosen = ids.first();
}

// True while availability must not be asked for: the host has set a hint, or a resource has to be
// chosen first. Both loads test this, and blockingHint gives the text for it.
bool BookingSlotPicker::needsResource() const
{
    if (m_in.hint)
        return true;
    return m_in.service && m_in.service->resourceMode == ResourceMode::choose && !m_chosen;
}

void BookingSlotPicker::startReloadAll() { startDetached(reloadAll(), "slot picker load"); }

// Loads days and times again for a caller that wants to await the end. The time is dropped and
// announced first; if a handler destroys the picker at that point, the coroutine ends without
// touching it.
QCoro::Task<void> BookingSlotPicker::reload()
{
    QPointer self(this);
    m_time.reset();
    emitSelection();
    if (!self)
        co_return;
    auto all = reloadAll();
    co_await all;
}

QCoro::Task<void> BookingSlotPicker::reloadAll()
{
    // Both loads check that the picker lives; this touches no member after its awaits.
    auto days = loadDays();
    // A QCoro task starts running when it is called, so both requests are under way before the
    // first await and neither waits for the other.
    auto times = loadSlots();
    co_await days;
    co_await times;
}

// Fetches the number of free start times per day for the month shown. Each call takes a new
// generation number: if the operator steps on twice, giving generations 4 and 5, a late reply to 4
// finds 5 in the member and is thrown away instead of filling the wrong month.
QCoro::Task<void> BookingSlotPicker::loadDays()
{
    QPointer self(this);
    if (!serviceId() || needsResource() || !m_data) {
        // Also retires a load in flight: its reply no longer applies.
        ++m_daysGeneration;
        m_dayCounts.reset();
        m_daysError.reset();
        m_daysLoading = false;
        refresh();
        co_return;
    }
    const int generation = ++m_daysGeneration;
    const QDateTime now = today();
    // Past days are not asked for. With today at 14 May, May is queried from the 14th to the 31st
    // and June from the 1st to the 30th.
    const QDateTime from = m_month < now ? now : m_month;
    const QDateTime to = monthEndOf(m_month);
    m_daysLoading = true;
    m_daysError.reset();
    // The shown month has ended, for instance because the clock passed its last day while the
    // picker stood open. The counts become an empty map, not an absent one, so the calendar says
    // that nothing is free.
    if (to < from) {
        m_dayCounts = QMap<QString, qint64>();
        m_daysLoading = false;
        refresh();
        co_return;
    }
    refresh();
    SlotQuery query;
    query.serviceId = *serviceId();
    query.date = from;
    query.lastDay = to;
    query.resourceId = m_chosen;
    query.quantity = m_quantity;
    query.variantId = m_in.variantId;
    query.addonIds = m_in.addonIds;
    QMap<QString, qint64> counts;
    std::optional<QString> failure;
    try {
        auto task = m_data->availabilityDays(query);
        counts = co_await task;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    }
    // The pointer is tested first, since the picker may have been destroyed during the await and
    // its generation could not be read then. A superseded call leaves the loading flag to the
    // newer one.
    if (!self || generation != m_daysGeneration)
        co_return;
    m_daysLoading = false;
    if (failure) {
        m_daysError = failure; // the previous counts stay
        refresh();
        co_return;
    }
    m_dayCounts = counts;
    // Picks the earliest day with a count above 0: from 05-14 with 0 and 05-15 with 3 it takes the
    // 15th. If the month has none, the flag stays set and the next month loaded is searched too.
    if (m_autoPick) {
        // Keys are YYYY-MM-DD: their order is the days' order.
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const std::optional<QDateTime> day = parseYmd(it.key());
            if (it.value() > 0 && day) {
                m_autoPick = false;
                // This starts the slot load, which redraws, and its signal may destroy the picker;
                // hence the return straight after it.
                pickDate(*day);
                co_return;
            }
        }
    }
    refresh();
}

// Fetches the start times of the chosen day. It follows the pattern of loadDays but has its own
// generation counter, so stepping through months does not discard a slot reply. The list already
// held stays in place during the load, and buildTimes shows it under a progress bar.
QCoro::Task<void> BookingSlotPicker::loadSlots()
{
    QPointer self(this);
    if (!serviceId() || !m_date || needsResource() || !m_data) {
        ++m_slotsGeneration;
        m_slots.reset();
        m_slotsError.reset();
        m_slotsLoading = false;
        refresh();
        co_return;
    }
    const int generation = ++m_slotsGeneration;
    m_slotsLoading = true;
    m_slotsError.reset();
    refresh();
    SlotQuery query;
    query.serviceId = *serviceId();
    query.date = *m_date;
    query.lastDay = *m_date;
    query.resourceId = m_chosen;
    query.quantity = m_quantity;
    query.variantId = m_in.variantId;
    query.addonIds = m_in.addonIds;
    QList<AvailabilitySlot> list;
    std::optional<QString> failure;
    try {
        auto task = m_data->availability(query);
        list = co_await task;
    } catch (const std::exception &e) {
        failure = bookingErrorText(e);
    }
    if (!self || generation != m_slotsGeneration)
        co_return;
    m_slotsLoading = false;
    if (failure) {
        m_slotsError = failure;
        // Unlike the day counts, the old times are dropped on failure.
        m_slots.reset();
        refresh();
        co_return;
    }
    m_slots = list;
    // The selected time may have been taken in the meantime. If the new list lacks it, the
    // selection is withdrawn and announced; the handler may destroy the picker, hence the test
    // before the redraw.
    if (m_time && std::none_of(list.cbegin(), list.cend(), [this](const AvailabilitySlot &s) { return s.time == *m_time; })) {
        m_time.reset();
        emitSelection();
    }
    if (self)
        refresh();
}

// Announces a selection only when both date and time are set, otherwise none. The operator's
// chosen resource goes before the one assigned to the slot; if both are empty, the selection names
// no resource and leaves it open.
void BookingSlotPicker::emitSelection()
{
    if (m_date && m_time)
        Q_EMIT selectionChanged(SlotSelection{*m_date, *m_time, m_chosen ? m_chosen : m_assigned, m_quantity});
    else
        Q_EMIT selectionChanged(std::nullopt);
}

void BookingSlotPicker::emitAfterFrame()
{
    // Runs from the event loop once setInputs has returned, so the host is not called back in the
    // middle of its own call. It reports the selection as it stands by then, and as the picker is
    // the timer's context, nothing fires after its destruction.
    QTimer::singleShot(0, this, [this] { emitSelection(); });
}

std::optional<AvailabilitySlot> BookingSlotPicker::selectedSlot() const
{
    if (!m_time || !m_slots)
        return std::nullopt;
    for (const AvailabilitySlot &s : *m_slots)
        if (s.time == *m_time)
            return s;
    return std::nullopt;
}

// ---- Operator actions

void BookingSlotPicker::pickDate(const QDateTime &day)
{
    // Clicking the day that is already chosen changes nothing and keeps the time. Another day
    // drops the time, so the signal below carries no selection until a new time is picked.
    const QDateTime d = dateOnly(day);
    if (m_date && sameDay(*m_date, d))
        return;
    m_date = d;
    m_time.reset();
    QPointer self(this);
    emitSelection();
    if (!self)
        return;
    startDetached(loadSlots(), "slot picker times");
}

void BookingSlotPicker::pickTime(const AvailabilitySlot &slot)
{
    // A second click on the selected time clears it.
    if (m_time == slot.time) {
        m_time.reset();
        m_assigned.reset();
    } else {
        m_time = slot.time;
        // Settles the resource for a slot when none was chosen up front. A sole free resource is
        // taken; else the host's initial one if it is free; else an earlier assignment is kept if
        // it still fits. For free resources {3, 7} with no initial one, an assigned 3 stays, while
        // an assigned 5 is cleared and leaves the choice to the system.
        if (m_chosen)
            m_assigned.reset();
        else if (slot.resourceIds.size() == 1)
            m_assigned = slot.resourceIds.first();
        else if (m_in.initialResourceId && slot.resourceIds.contains(*m_in.initialResourceId))
            m_assigned = m_in.initialResourceId;
        else if (!(m_assigned && slot.resourceIds.contains(*m_assigned)))
            m_assigned.reset();
    }
    emitSelection();
    refresh();
}

// The queries depend on m_chosen and not on the assigned resource, so the slots stay valid and no
// reload is needed.
void BookingSlotPicker::pickAssigned(std::optional<qint64> resourceId)
{
    m_assigned = resourceId;
    emitSelection();
    refresh();
}

void BookingSlotPicker::setResource(std::optional<qint64> resourceId)
{
    // Clicking the selected chip again is no change; without this test it would drop the time and
    // load everything again.
    if (resourceId == m_chosen)
        return;
    // The chosen resource is part of both queries, so the counts and the times are loaded anew. An
    // empty value stands for automatic choice.
    m_chosen = resourceId;
    m_assigned.reset();
    m_time.reset();
    QPointer self(this);
    emitSelection();
    if (!self)
        return;
    startReloadAll();
}

void BookingSlotPicker::setQuantity(qint64 quantity)
{
    // Free places depend on the quantity, so the time is dropped and both loads run again. The
    // date stays.
    m_quantity = std::max<qint64>(1, quantity);
    m_time.reset();
    QPointer self(this);
    emitSelection();
    if (!self)
        return;
    startReloadAll();
}

bool BookingSlotPicker::canGoPrev() const { return monthStartOf(today()) < m_month; }
// The last month within reach is the one twelve months ahead: in May 2025 the operator can step as
// far as May 2026.
bool BookingSlotPicker::canGoNext() const { return m_month < addMonths(monthStartOf(today()), 12); }

// Does not test the limits itself; buildCalendar offers a step only where canGoPrev or canGoNext
// allows it. The chosen date and time stay, so only the day counts are loaded.
void BookingSlotPicker::goMonth(int step)
{
    m_month = addMonths(m_month, step);
    startDetached(loadDays(), "slot picker days");
}

// ---- Texts

bool BookingSlotPicker::showsRemaining() const
{
    // For a service with one place and no resources, the number left would say nothing beyond the
    // slot being listed, so it is omitted.
    return m_in.service && (m_in.service->resourceMode != ResourceMode::none || m_in.service->capacity >= 2);
}

QString BookingSlotPicker::resourceLabel(qint64 id) const
{
    const QString fallback = tr("資源 #") + QString::number(id);
    QString label = m_data ? m_data->resourceName(id, fallback) : fallback;
    const QString note = m_in.resourceNotes.value(id);
    if (!note.isEmpty())
        label += tr("・") + note;
    return label;
}

QString BookingSlotPicker::calendarLine() const
{
    if (m_daysError)
        return tr("無法載入可預約日期：") + *m_daysError;
    bool any = false;
    if (m_dayCounts)
        for (qint64 count : *m_dayCounts)
            any = any || count > 0;
    // The line about an empty month appears only once counts are there, no load is running and
    // none of them is above 0; until then the neutral legend stands, so it does not flash up while
    // loading.
    if (!m_dayCounts || m_daysLoading || any)
        return tr("日期下方數字＝可預約的開始時間數");
    return tr("這個月沒有可預約的日子，請看下個月。");
}

// The text that replaces the calendar and times; an empty result lets them be built. The host's
// hint goes before the request for a resource.
QString BookingSlotPicker::blockingHint() const
{
    if (m_in.hint)
        return *m_in.hint;
    if (needsResource())
        return tr("請先選擇資源，再查看可預約的日期。");
    return {};
}

bool BookingSlotPicker::isSideBySide() const { return width() >= kSideBySideWidth; }

// ---- View

void BookingSlotPicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the width crosses the threshold between the two arrangements, not at each
    // step of a resize. The other tests leave out bodies that show no calendar, for which
    // m_builtSideBySide has no meaning.
    if (m_body && serviceId() && blockingHint().isEmpty() && isSideBySide() != m_builtSideBySide)
        refresh();
}

void BookingSlotPicker::refresh()
{
    QWidget *next = buildBody();
    // A refresh often runs inside the click of a chip or day in the old body, so deleting that at
    // once would destroy the sender and the captures its handler is still using. Hiding it takes
    // it out of the layout's space until the event loop deletes it.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = next;
    layout()->addWidget(next);
}

// Builds from the top down and stops at the first thing that is missing: the service, then
// whatever blockingHint names. The resource chips and the stepper come before that second stop, as
// the operator needs them to get past it.
QWidget *BookingSlotPicker::buildBody()
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!serviceId()) {
        column->addWidget(new BookingHint(tr("請先選擇服務項目，再挑選日期與時段。"), lineIcon(Icon::info)));
        return body;
    }
    const Service &service = *m_in.service;
    if (service.resourceMode != ResourceMode::none)
        column->addWidget(buildResourceArea());
    if (!m_in.fixedQuantity && service.maxQuantity > 1) {
        // Capped before the conversion, so a very large maximum cannot overflow the int the
        // stepper works with.
        const int max = int(std::min<qint64>(service.maxQuantity, 100000));
        auto *stepper = new BookingIntStepper(tr("人數"), int(std::clamp<qint64>(m_quantity, 1, max)), 1, max,
                                              [this](int v) { setQuantity(v); }, tr("位"),
                                              tr("每筆最多 ") + QString::number(service.maxQuantity) + tr(" 位"));
        stepper->setMaximumWidth(280);
        column->addWidget(stepper);
    }
    const QString hint = blockingHint();
    if (!hint.isEmpty()) {
        column->addWidget(new BookingHint(hint, lineIcon(Icon::info)));
        return body;
    }
    // Remembered for resizeEvent, which compares it with the current width.
    m_builtSideBySide = isSideBySide();
    QWidget *calendar = buildCalendar();
    QWidget *times = buildTimes();
    if (m_builtSideBySide) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        calendar->setFixedWidth(300);
        row->addWidget(calendar, 0, Qt::AlignTop);
        row->addWidget(times, 1, Qt::AlignTop);
        column->addLayout(row);
    } else {
        column->addWidget(calendar);
        column->addWidget(times);
    }
    column->addStretch(1);
    return body;
}

QWidget *BookingSlotPicker::buildResourceArea()
{
    const Service &service = *m_in.service;
    const QList<Resource> resources = offeredResources();
    if (resources.isEmpty()) {
        // Tells two empty cases apart: the service has resources but the host's limit excludes
        // them all, or it has none assigned.
        const bool ownResources = m_data && !m_data->resourcesOf(service).isEmpty();
        const QString text = m_in.allowedResourceIds && ownResources
                                 ? tr("沒有人員可以同時做這些項目，請調整加選項目。")
                                 : tr("這項服務還沒有指定資源，請先到「服務項目」設定。");
        return new BookingHint(text, lineIcon(Icon::warning), u"warn"_s);
    }
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const bool choose = service.resourceMode == ResourceMode::choose;
    column->addWidget(mutedText(choose ? tr("選擇資源 *") : tr("指定資源（選填）"), TextRole::labelMedium));
    QList<QWidget *> chips;
    // The automatic chip is missing in choose mode, where a resource is required. Elsewhere it is
    // the selected one as long as nothing is chosen.
    if (!choose) {
        auto *automatic = new ChoiceChip(tr("自動安排"), !m_chosen);
        automatic->setLeadIcon(lineIcon(Icon::refresh));
        automatic->setToolTip(tr("由系統安排有空的資源"));
        connect(automatic, &QAbstractButton::clicked, this, [this] { setResource(std::nullopt); });
        chips << automatic;
    }
    for (const Resource &r : resources) {
        const qint64 id = *r.id;
        QString label = resourceLabel(id);
        // Inactive resources are still offered, marked as such in their label.
        if (!r.active)
            label += tr("（停用）");
        auto *chip = new ChoiceChip(label, m_chosen == id);
        chip->setDot(resourceColor(r));
        connect(chip, &QAbstractButton::clicked, this, [this, id] { setResource(id); });
        chips << chip;
    }
    column->addWidget(flowOf(chips));
    return area;
}

QWidget *BookingSlotPicker::dayCell(const QDateTime &day)
{
    const QDateTime now = today();
    const bool past = day < now;
    // Without counts each day has 0, so no day can be clicked before the first load has finished.
    const qint64 count = m_dayCounts ? m_dayCounts->value(ymd(day), 0) : 0;
    const bool available = !past && count >= 1;
    const bool selected = m_date && sameDay(*m_date, day);
    auto *cell = new DayCell(day.date().day(), count, available, selected, sameDay(day, now));
    // Past days get no tooltip, since a line about free slots would be pointless there.
    if (!past)
        cell->setToolTip(count < 1 ? fmtMdW(day) + tr(" 沒有可預約時段")
                                   : fmtMdW(day) + tr("・") + QString::number(count) + tr(" 個時段"));
    if (available)
        connect(cell, &QAbstractButton::clicked, this, [this, day] { pickDate(day); });
    return cell;
}

QWidget *BookingSlotPicker::buildCalendar()
{
    auto *wrap = new QWidget;
    auto *column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *box = new OutlinedBox;
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(8, 8, 8, 8);
    std::function<void()> prev;
    std::function<void()> next;
    // The function stays empty where a step would leave the permitted months, and the grid is
    // handed it in that state.
    if (canGoPrev())
        prev = [this] { goMonth(-1); };
    if (canGoNext())
        next = [this] { goMonth(1); };
    inner->addWidget(new BookingMonthGrid(m_month, [this](const QDateTime &day) { return dayCell(day); }, prev, next,
                                          42, m_daysLoading));
    column->addWidget(box);
    // After a failure the grid above still shows the previous counts, if there are any. Retrying
    // loads the days alone and leaves the times as they are.
    if (m_daysError) {
        auto *row = new QHBoxLayout;
        auto *text = new KitText(calendarLine(), textStyle(TextRole::bodySmall));
        text->setColorFn([](const AppTheme &t) { return t.scheme.error; });
        row->addWidget(text, 1);
        QPushButton *retry = textButton(tr("重試"));
        connect(retry, &QPushButton::clicked, this, [this] { startDetached(loadDays(), "slot picker days"); });
        row->addWidget(retry);
        column->addLayout(row);
    } else {
        column->addWidget(mutedText(calendarLine()));
    }
    return wrap;
}

// Works through the states in order: no date, first load, failure, nothing loaded yet, no slots,
// and then the list. The order matters because later branches dereference m_date and m_slots.
QWidget *BookingSlotPicker::buildTimes()
{
    auto *area = new QWidget;
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (!m_date) {
        column->addWidget(new BookingHint(tr("請在月曆上選擇日期（有數字的日子可預約）。"), lineIcon(Icon::calendar)));
        return area;
    }
    column->addWidget(new KitText(fmtYmdW(*m_date) + tr("・") + fmtRelativeDay(*m_date, m_clock),
                                  textStyle(TextRole::titleSmall)));
    // The spinner is for a load with no list to show; when one is held, it stays visible under the
    // thin bar further down.
    if (m_slotsLoading && !m_slots) {
        column->addWidget(new SpinnerWidget(24, 2.5), 0, Qt::AlignHCenter);
        return area;
    }
    if (m_slotsError) {
        auto *callout = new Callout(*m_slotsError, StatusTone::danger);
        callout->setIcon(lineIcon(Icon::error));
        QPushButton *retry = textButton(tr("重試"));
        connect(retry, &QPushButton::clicked, this, [this] { startDetached(loadSlots(), "slot picker times"); });
        callout->setTrailing(retry);
        column->addWidget(callout);
        return area;
    }
    // The case of the constructor's first refresh with an initial date, before the loads have
    // begun.
    if (!m_slots)
        return area;
    if (m_slots->isEmpty()) {
        column->addWidget(new BookingHint(noSlotsText(m_quantity), lineIcon(Icon::eventBusy)));
        return area;
    }
    if (m_slotsLoading) {
        auto *bar = new QProgressBar;
        // A range from 0 to 0 makes Qt show a busy bar without a percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        column->addWidget(bar);
    }
    const bool remaining = showsRemaining();
    for (SlotGroup group : {SlotGroup::morning, SlotGroup::afternoon, SlotGroup::evening}) {
        QList<QWidget *> chips;
        for (const AvailabilitySlot &slot : *m_slots) {
            if (slotGroupOf(slot.time) != group)
                continue;
            auto *chip = new ChoiceChip(slot.time, m_time == slot.time);
            // The last place is marked in the error colour: 1 left is red, 3 left is muted.
            if (remaining)
                chip->setTail(tr(" 剩") + QString::number(slot.remaining), slot.remaining > 1);
            if (slot.resourceIds.isEmpty()) {
                chip->setToolTip(tr("剩 ") + QString::number(slot.remaining) + tr(" 個名額"));
            } else {
                QStringList names;
                for (qint64 id : slot.resourceIds)
                    names << (m_data ? m_data->resourceName(id, u"#"_s + QString::number(id)) : u"#"_s + QString::number(id));
                chip->setToolTip(plainToolTip(tr("有空：") + names.join(tr("、"))));
            }
            // The slot is captured by value, as m_slots may be replaced by a reload while the chip
            // still exists.
            connect(chip, &QAbstractButton::clicked, this, [this, slot] { pickTime(slot); });
            chips << chip;
        }
        // A part of the day without slots gets no row, not even its label.
        if (chips.isEmpty())
            continue;
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        KitText *name = mutedText(slotGroupLabel(group), TextRole::labelMedium);
        name->setFixedWidth(40);
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(flowOf(chips, 6), 1);
        column->addLayout(row);
    }
    const std::optional<AvailabilitySlot> slot = selectedSlot();
    // The row for assigning a resource appears only when there is something to decide: a time is
    // selected, no resource was chosen up front and several are free. With exactly one free,
    // pickTime has already assigned it.
    if (slot && !m_chosen && slot->resourceIds.size() > 1) {
        QList<QWidget *> chips;
        auto *automatic = new ChoiceChip(tr("自動"), !m_assigned);
        automatic->setLeadIcon(lineIcon(Icon::refresh));
        automatic->setToolTip(tr("由系統安排有空的資源"));
        connect(automatic, &QAbstractButton::clicked, this, [this] { pickAssigned(std::nullopt); });
        chips << automatic;
        for (qint64 id : slot->resourceIds) {
            // A slot may list resources outside the host's limit; those are not offered here.
            if (m_in.allowedResourceIds && !m_in.allowedResourceIds->contains(id))
                continue;
            auto *chip = new ChoiceChip(resourceLabel(id), m_assigned == id);
            const std::optional<Resource> r = m_data ? m_data->resourceById(id) : std::nullopt;
            // An id the store cannot resolve still gets a chip, its dot coloured from a resource
            // that carries only that id.
            Resource stand;
            stand.id = id;
            chip->setDot(resourceColor(r ? *r : stand));
            connect(chip, &QAbstractButton::clicked, this, [this, id] { pickAssigned(id); });
            chips << chip;
        }
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        KitText *name = mutedText(tr("安排"), TextRole::labelMedium);
        // The same width as the labels of the parts of the day, so that the chips line up in one
        // column.
        name->setFixedWidth(40);
        row->addWidget(name, 0, Qt::AlignTop);
        row->addWidget(flowOf(chips, 6), 1);
        column->addLayout(row);
    }
    return area;
}

} // namespace tovalia

#include "moc_booking_slot_picker.cpp"
