/*
 * Groups the waitlist entries fetched from the store by day, paints them as rows and sends staff
 * notices and cancellations back through the store. A load fills the entries or the error, and
 * refresh() then derives the whole view from those, the filter and the store's state, rebuilding
 * widgets only when the kind of view changes. The rows are painted rather than made of widgets, so
 * the delegate hit-tests clicks against the rectangles it paints and passes an entry id up to the
 * tab. The tab marks that id busy while the request runs and reloads after success. Its coroutines
 * check that the tab still exists after each wait before they touch a member.
 */
#include "widgets/booking/booking_tab_parts.h"
#include "widgets/schedule/booking_waitlist_tab.h"

#include "core/clock.h"
#include "core/task_util.h"
#include "core/workspace_controller.h"
#include "models/booking/booking_format.h"
#include "models/booking/booking_store.h"
#include "models/booking/taipei_time.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_settings_frame.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/app_card.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QToolTip>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Picks the clock in order of preference: the one passed in, then the workspace's, then the system
// clock. A null at any step of the chain falls through to the next choice, so the result can be
// dereferenced without a check. The tab keeps the bare pointer, so a clock passed in has to
// outlive it.
const Clock *clockFor(BookingStore *data, const Clock *clock)
{
    if (clock)
        return clock;
    if (data && data->ws() && data->ws()->clock())
        return data->ws()->clock();
    return SystemClock::instance();
}

// Returns the text colour first and the background second; paint() unpacks the pair in that order.
// A tone not named here, including an empty one, gets the neutral pair.
std::pair<QColor, QColor> toneColors(const QString &tone)
{
    const AppTheme &t = currentTheme();
    if (tone == u"warning"_s)
        return {t.tokens.warning, t.tokens.warningContainer};
    if (tone == u"info"_s)
        return {t.tokens.info, t.tokens.infoContainer};
    if (tone == u"success"_s)
        return {t.tokens.success, t.tokens.successContainer};
    return {t.scheme.onSurfaceVariant, t.tokens.subtleFill};
}

constexpr int kSide = 16;
constexpr int kCircle = 26;
constexpr int kNotifyWidth = 104;
constexpr int kCancelWidth = 56;
// 104 + 4 + 56 = 164 pixels. Entry rows reserve this width whether or not they show buttons, so
// the text columns line up from row to row.
constexpr int kActionsWidth = kNotifyWidth + 4 + kCancelWidth;

// A chip's look follows its state: tonal while selected, outlined otherwise.
void setChipSelected(QPushButton *chip, bool selected)
{
    // Set explicitly because a checkable button flips itself on a click: clicking the selected
    // chip would otherwise leave it unchecked.
    chip->setChecked(selected);
    chip->setProperty(kButtonKindProperty, selected ? QByteArray("tonal") : QByteArray("outlined"));
    // Changing a dynamic property does not repaint the button by itself.
    chip->update();
}

// A bare container with a vertical layout and no margins. rebuildBody() casts the layout back to
// QVBoxLayout, so the layout type must not change here alone.
QWidget *column(QWidget *parent = nullptr, int spacing = 0)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

} // namespace

// ---- WaitlistModel ------------------------------------------------------------------------------

WaitlistModel::WaitlistModel(QObject *parent) : QAbstractListModel(parent) {}

// Flattens the days into one list of lines, a heading followed by its entries. Two days with 2 and
// 1 entries give five lines: heading, 1, 2, heading, 1. The view is reset only if the sequence of
// lines changed; otherwise the rows are updated in place.
void WaitlistModel::setDays(const QList<WaitlistDay> &days, const QDateTime &today, bool canAct, const QSet<qint64> &busy)
{
    QList<Line> lines;
    for (const WaitlistDay &day : days) {
        Line heading;
        heading.heading = true;
        heading.dateLabel = waitlistDateLabel(day.date, today);
        heading.count = int(day.entries.size());
        lines.append(heading);
        for (qsizetype i = 0; i < day.entries.size(); ++i) {
            Line line;
            // Positions start again at 1 under each heading. A day's lone entry is both first and
            // last, so its card is rounded at the top and the bottom.
            line.position = int(i) + 1;
            line.first = i == 0;
            line.last = i == day.entries.size() - 1;
            line.entry = day.entries.at(i);
            line.dateLabel = heading.dateLabel;
            lines.append(line);
        }
    }
    // Lines match when heading flag and entry id agree row by row. The loop is skipped if the
    // sizes differ, which keeps the index into the old lines within range.
    bool sameShape = lines.size() == m_lines.size();
    for (qsizetype i = 0; sameShape && i < lines.size(); ++i)
        sameShape = lines.at(i).heading == m_lines.at(i).heading && lines.at(i).entry.id == m_lines.at(i).entry.id;
    if (!sameShape) {
        // The lines, the permission and the busy set change together inside the reset, so the view
        // never reads new lines against old marks.
        beginResetModel();
        m_lines = lines;
        m_canAct = canAct;
        m_busy = busy;
        endResetModel();
        return;
    }
    // The same lines in the same order: their texts, status, busy mark or actions may differ.
    m_lines = lines;
    m_canAct = canAct;
    m_busy = busy;
    // An empty list has no first or last index to report.
    if (!m_lines.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_lines.size()) - 1));
}

// Headings count as rows but have no entry, so they give nullopt just like a row out of range.
std::optional<WaitlistEntry> WaitlistModel::entryAt(int row) const
{
    if (row < 0 || row >= m_lines.size() || m_lines.at(row).heading)
        return std::nullopt;
    return m_lines.at(row).entry;
}

// A linear search that skips headings; -1 means the id is not in the lines currently shown.
int WaitlistModel::rowOf(qint64 id) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (!m_lines.at(i).heading && m_lines.at(i).entry.id == id)
            return int(i);
    return -1;
}

// A flat list: items have no children, so a valid parent yields 0.
int WaitlistModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

Qt::ItemFlags WaitlistModel::flags(const QModelIndex &index) const
{
    // Enabled but neither selectable nor editable; clicks act through the delegate's editorEvent()
    // alone.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant WaitlistModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const Line &line = m_lines.at(index.row());
    // On a heading line this is a default-constructed entry, which is why the roles that read it
    // test for a heading first.
    const WaitlistEntry &e = line.entry;
    switch (role) {
    case Qt::DisplayRole:
        return line.heading ? line.dateLabel : e.who();
    case Qt::AccessibleTextRole:
        return line.heading ? line.dateLabel : e.who() + u"・"_s + WaitlistStatus::label(e.status) + u"・"_s + e.combo();
    case KindRole:
        return line.heading ? u"heading"_s : u"entry"_s;
    case DateLabelRole:
        return line.dateLabel;
    case CountRole:
        return line.count;
    case PositionRole:
        return line.position;
    case FirstRole:
        return line.first;
    case LastRole:
        return line.last;
    case StatusLabelRole:
        return line.heading ? QVariant() : WaitlistStatus::label(e.status);
    case ToneRole:
        return line.heading ? QVariant() : waitlistStatusTone(e.status);
    case DetailRole:
        return line.heading ? QVariant() : waitlistDetailLine(e);
    case ComboRole:
        return line.heading ? QVariant() : e.combo();
    case BusyRole:
        return !line.heading && m_busy.contains(e.id);
    case ActionsRole:
        // The order decides what the row offers. An open entry gets buttons if the user may act; a
        // booked one shows its label whatever the permission; the rest, such as an open entry the
        // user may not act on, show nothing.
        if (line.heading)
            return QString();
        if (WaitlistStatus::open(e.status) && m_canAct)
            return u"buttons"_s;
        if (e.status == u"booked"_s)
            return u"booked"_s;
        return QString();
    case IdRole:
        return line.heading ? QVariant() : QVariant(e.id);
    default:
        return {};
    }
}

// ---- WaitlistDelegate ---------------------------------------------------------------------------

WaitlistDelegate::WaitlistDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

QSize WaitlistDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // Taken from the viewport so that a row fills the list's width; the option's own rectangle
    // serves when the widget is not an item view.
    const int width = view ? view->viewport()->width() : option.rect.width();
    const bool heading = index.data(WaitlistModel::KindRole).toString() == u"heading"_s;
    // Each heading after the first row is taller by the gap between two cards. paint() keeps that
    // extra space above the text by measuring from the bottom.
    if (heading)
        return {width, kHeadingHeight + (index.row() > 0 ? kCardGap : 0)};
    return {width, kRowHeight};
}

// Shared by painting and hit-testing, so the drawn label and the clickable area cannot drift
// apart. QRect::right() is left + width - 1: a row 800 wide starting at 0 has right 799, which
// puts this button's left edge at 799 - 16 - 56 = 727.
QRect WaitlistDelegate::cancelRect(const QRect &row)
{
    return QRect(row.right() - kSide - kCancelWidth, row.center().y() - 16, kCancelWidth, 32);
}

// Placed from the cancel button's left edge: with that at 727, this one starts at 727 - 4 - 104 =
// 619.
QRect WaitlistDelegate::notifyRect(const QRect &row)
{
    return QRect(cancelRect(row).left() - 4 - kNotifyWidth, row.center().y() - 16, kNotifyWidth, 32);
}

void WaitlistDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const AppTheme &t = currentTheme();
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (index.data(WaitlistModel::KindRole).toString() == u"heading"_s) {
        QFont bold = appFont(textStyle(TextRole::titleSmall).withWeight(700));
        p->setFont(bold);
        p->setPen(t.scheme.onSurface);
        // QRect::bottom() is top + height - 1, so the + 1 makes the box start exactly
        // kHeadingHeight above the row's end. The text box is 8 pixels shorter, leaving room
        // before the card.
        const QRect textBox(r.left() + 2, r.bottom() - kHeadingHeight + 1, r.width(), kHeadingHeight - 8);
        const QString label = index.data(WaitlistModel::DateLabelRole).toString();
        p->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, label);
        // Measured in the bold font before the smaller one is set, so the count starts 8 pixels
        // after the label's real end.
        const qreal used = QFontMetricsF(bold).horizontalAdvance(label);
        p->setFont(appFont(textStyle(TextRole::bodySmall)));
        p->setPen(t.scheme.onSurfaceVariant);
        p->drawText(textBox.adjusted(int(used) + 8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::number(index.data(WaitlistModel::CountRole).toInt()) + tr(" 筆"));
        p->restore();
        return;
    }

    // The card's piece: rounded at the top for the first entry and at the bottom for the last.
    const bool first = index.data(WaitlistModel::FirstRole).toBool();
    const bool last = index.data(WaitlistModel::LastRole).toBool();
    const qreal radius = 12;
    // A side that should not be rounded is pushed 12 pixels, the full radius, outside the row,
    // where the clip hides its corners and edge. A middle entry therefore shows only its two
    // vertical borders. The half pixels centre the 1-pixel pen on the pixel grid.
    const QRectF box = QRectF(r).adjusted(0.5, first ? 0.5 : -radius, -0.5, last ? -0.5 : radius);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    // Stays in force for everything drawn below and is undone by the final restore().
    p->setClipRect(r);
    p->setPen(QPen(t.tokens.border, 1));
    p->setBrush(t.scheme.surface);
    p->drawPath(path);
    // Each later entry draws the divider at its own top, inset by the side margin, so the last one
    // leaves none under it.
    if (!first)
        p->fillRect(QRectF(r.left() + kSide, r.top(), r.width() - 2 * kSide, 1), t.tokens.border);

    // Position.
    const QRectF circle(r.left() + kSide, r.center().y() - kCircle / 2.0, kCircle, kCircle);
    p->setPen(Qt::NoPen);
    p->setBrush(withAlpha(t.scheme.primary, 0.12));
    p->drawEllipse(circle);
    p->setPen(t.scheme.primary);
    p->setFont(appFont(textStyle(TextRole::labelMedium).withWeight(700)));
    p->drawText(circle, Qt::AlignCenter, QString::number(index.data(WaitlistModel::PositionRole).toInt()));

    const QString actions = index.data(WaitlistModel::ActionsRole).toString();
    const bool busy = index.data(WaitlistModel::BusyRole).toBool();
    const int left = int(circle.right()) + 12;
    const int right = r.right() - kSide - kActionsWidth - 12;
    // Splits the space between the position circle and the action area into two equal columns 12
    // pixels apart. In a row 800 wide starting at 0, left is 54 and right 607, so half is (607 -
    // 54 - 12) / 2 = 270. In a very narrow row it stops at 0 instead of going negative.
    const int half = std::max(0, (right - left - 12) / 2);

    // Who and status; the detail line.
    QFont bold = appFont(textStyle(TextRole::bodyMedium).withWeight(600));
    QFontMetricsF boldMetrics(bold);
    const QString status = index.data(WaitlistModel::StatusLabelRole).toString();
    QFont pillFont = appFont(textStyle(TextRole::labelSmall).withWeight(600));
    // The extra 24 pixels hold the dot and the padding around the status text.
    const qreal pillWidth = QFontMetricsF(pillFont).horizontalAdvance(status) + 24;
    // The name gives way to the status: it is elided to what the pill and the 8-pixel gap leave.
    // With half at 270 and a pill of 60 it gets 202 pixels, so the pill still ends inside the
    // column.
    const QString who = boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                 std::max<qreal>(0, half - pillWidth - 8));
    const int topLine = r.top() + 12;
    p->setFont(bold);
    p->setPen(t.scheme.onSurface);
    const QRectF whoBox(left, topLine, half, 22);
    p->drawText(whoBox, Qt::AlignLeft | Qt::AlignVCenter, who);
    const auto [fg, bg] = toneColors(index.data(WaitlistModel::ToneRole).toString());
    const QRectF pill(left + boldMetrics.horizontalAdvance(who) + 8, topLine + 2, pillWidth, 18);
    p->setPen(Qt::NoPen);
    p->setBrush(bg);
    p->drawRoundedRect(pill, 9, 9);
    p->setBrush(fg);
    p->drawEllipse(QPointF(pill.left() + 9, pill.center().y()), 3, 3);
    p->setPen(fg);
    p->setFont(pillFont);
    p->drawText(pill.adjusted(16, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, status);

    QFont small = appFont(textStyle(TextRole::bodySmall));
    // The UI font's figures are tabular already, so the times line up from row to row.
    QFontMetricsF smallMetrics(small);
    p->setFont(small);
    p->setPen(t.scheme.onSurfaceVariant);
    p->drawText(QRectF(left, topLine + 24, half, 20), Qt::AlignLeft | Qt::AlignVCenter,
                smallMetrics.elidedText(index.data(WaitlistModel::DetailRole).toString(), Qt::ElideRight, half));

    // The combination, at most two lines.
    const QRectF comboBox(left + half + 12, r.top() + 8, half, r.height() - 16);
    p->setFont(appFont(textStyle(TextRole::bodySmall)));
    QString combo = index.data(WaitlistModel::ComboRole).toString();
    // The line limit works through width: text wider than two columns is elided before word wrap
    // splits it. With half at 270 the limit is 540 pixels and the cut 532. smallMetrics applies
    // because this text uses the same style.
    if (smallMetrics.horizontalAdvance(combo) > 2 * half)
        combo = smallMetrics.elidedText(combo, Qt::ElideRight, 2 * half - 8);
    p->drawText(comboBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, combo);

    // The actions.
    if (busy) {
        const QRectF ring(r.right() - kSide - 20, r.center().y() - 10, 20, 20);
        p->setPen(QPen(t.scheme.primary, 2, Qt::SolidLine, Qt::RoundCap));
        p->setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree. This starts at twelve o'clock and runs
        // 270 degrees clockwise, as the negative span goes against Qt's counter-clockwise
        // direction.
        p->drawArc(ring.adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
    } else if (actions == u"buttons"_s) {
        p->setFont(appFont(textStyle(TextRole::labelLarge).withWeight(600)));
        const QRect notify = notifyRect(r);
        lineIcon(Icon::bell, t.scheme.primary).paint(p, QRect(notify.left() + 8, notify.center().y() - 9, 18, 18));
        p->setPen(t.scheme.primary);
        // The text starts at 30: 8 pixels of padding, the 18-pixel icon and a gap of 4.
        p->drawText(notify.adjusted(30, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tr("手動通知"));
        p->setPen(t.scheme.error);
        p->drawText(cancelRect(r), Qt::AlignCenter, tr("取消"));
    } else if (actions == u"booked"_s) {
        p->setFont(appFont(textStyle(TextRole::labelLarge).withWeight(600)));
        p->setPen(t.tokens.success);
        p->drawText(QRect(r.right() - kSide - kActionsWidth, r.top(), kActionsWidth, r.height()),
                    Qt::AlignRight | Qt::AlignVCenter, tr("已成立預約"));
    }
    p->restore();
}

// Turns a left-button release on a painted button into a signal carrying the entry's id. Rows
// without buttons and busy rows are refused by the same roles paint() reads, so a click can only
// hit what is drawn. Returning false leaves the event to the view.
bool WaitlistDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || index.data(WaitlistModel::ActionsRole).toString() != u"buttons"_s
        || index.data(WaitlistModel::BusyRole).toBool())
        return false;
    const QPoint at = mouse->position().toPoint();
    const qint64 id = index.data(WaitlistModel::IdRole).toLongLong();
    if (notifyRect(option.rect).contains(at)) {
        Q_EMIT notifyClicked(id);
        return true;
    }
    if (cancelRect(option.rect).contains(at)) {
        Q_EMIT cancelClicked(id);
        return true;
    }
    return false;
}

// Holds the full name, detail and combination, since paint() may elide all three. Headings return
// an empty string, meaning no tooltip.
QString WaitlistDelegate::tooltipOf(const QModelIndex &index)
{
    if (index.data(WaitlistModel::KindRole).toString() != u"entry"_s)
        return {};
    return index.data(Qt::DisplayRole).toString() + u"\n"_s + index.data(WaitlistModel::DetailRole).toString() + u"\n"_s
           + index.data(WaitlistModel::ComboRole).toString();
}

bool WaitlistDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = tooltipOf(index);
    // Hides a tip still showing from a neighbouring row, and reports the event as handled so that
    // no default tip appears.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // The row's rectangle ties the tip to this row: it goes away once the pointer leaves it.
    QToolTip::showText(event->globalPos(), plainToolTip(tip), view, option.rect);
    return true;
}

// ---- BookingWaitlistTab -------------------------------------------------------------------------

BookingWaitlistTab::BookingWaitlistTab(BookingStore *data, QWidget *parent, const Clock *clock)
    : QWidget(parent), m_data(data), m_clock(clockFor(data, clock))
{
    m_outer = new QVBoxLayout(this);
    m_outer->setSpacing(0);
    m_sync = new BookingSyncIndicator(false);
    m_refresh = outlinedButton(tr("重新整理"));
    m_refresh->setIcon(lineIcon(Icon::refresh));
    connect(m_refresh, &QPushButton::clicked, this, [this] { startDetached(load(), "waitlist load"); });
    m_header = new BookingPageHeader(tr("候補"), tr("顧客在額滿的日子登記候補；有人取消時，雲端客服會依登記順序自動通知有空的時段。"),
                                     {m_sync, m_refresh}, BookingStoreScope(data), this);
    m_outer->addWidget(m_header);
    m_body = column(this);
    m_outer->addWidget(m_body, 1);

    m_model = new WaitlistModel(this);

    m_reload = new BookingVisibleReload(data, this, [this] { reloadSilently(); });
    if (data)
        connect(data, &BookingStore::changed, this, &BookingWaitlistTab::onStore);
    // Must come after the header, body and model exist, because it writes to them. It also gives
    // the tab a first view before any load starts.
    refresh();
    // If v9() is not yet true, no load starts here; onStore() starts it when the store reports a
    // change.
    if (data && data->v9())
        startDetached(load(), "waitlist load");
}

BookingWaitlistTab::~BookingWaitlistTab() = default;

void BookingWaitlistTab::setShown(bool shown) { m_reload->setShown(shown); }
bool BookingWaitlistTab::isStale() const { return m_reload->stale(); }

// Fetches again while leaving the current rows or error on screen until the answer arrives.
void BookingWaitlistTab::reloadSilently()
{
    if (m_data && m_data->v9())
        startDetached(load(true), "waitlist reload");
}

QDateTime BookingWaitlistTab::today() const { return taipeiToday(*m_clock); }

void BookingWaitlistTab::onStore()
{
    // The cloud service's version may just have become known.
    if (m_data && m_data->v9() && !m_entries && !m_loading && !m_error)
        startDetached(load(), "waitlist load");
    refresh();
}

// Fetches the entries for the current filter and keeps the newest request's answer. A silent load
// leaves an earlier error in place until the outcome is known, while an ordinary one clears it
// first, so the loading view can appear if there are no entries yet.
QCoro::Task<void> BookingWaitlistTab::load(bool silent)
{
    QPointer<BookingWaitlistTab> self(this);
    QPointer<BookingStore> data = m_data;
    if (!data)
        co_return;
    // Numbers this request. If load 3 is still waiting when a filter change starts load 4, the
    // answer to 3 no longer matches and is dropped, even if it arrives last.
    const int generation = ++m_generation;
    m_loading = true;
    if (!silent)
        m_error = nullptr;
    refresh();
    QList<WaitlistEntry> list;
    std::exception_ptr failure;
    try {
        auto task = data->fetchWaitlist(waitlistRequestStatus(m_filter));
        list = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // The tab is tested first because m_generation is its member. An outdated load also leaves
    // m_loading alone, as the newer one is still running and will clear it.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        // The entries are kept on failure, so a list already on screen stays there under a banner
        // with the error.
        m_error = failure;
    } else {
        m_entries = list;
        m_error = nullptr;
    }
    m_loading = false;
    refresh();
}

void BookingWaitlistTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The header keeps its own gutter, as on the other sections; the body takes the page's.
    const int gutter = bookingGutter(width());
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_body->layout()->setContentsMargins(gutter, 0, gutter, 0);
}

// Shows the entries already held under the new filter at once, then fetches silently for that
// filter. Choosing the current filter again fetches nothing, but still refreshes to restore the
// chip that the click unchecked.
void BookingWaitlistTab::setFilter(const QString &filter)
{
    if (filter == m_filter) {
        refresh();
        return;
    }
    m_filter = filter;
    refresh();
    startDetached(load(true), "waitlist load");
}

// Returns a copy, so the caller's entry survives a reload replacing the list.
std::optional<WaitlistEntry> BookingWaitlistTab::entryById(qint64 id) const
{
    if (m_entries)
        for (const WaitlistEntry &e : *m_entries)
            if (e.id == id)
                return e;
    return std::nullopt;
}

// The one place where state becomes view; call it after changing the entries, error, filter,
// loading flag or busy set. It may run at any time and as often as needed, since the widgets are
// rebuilt only when m_shape changes.
void BookingWaitlistTab::refresh()
{
    const bool v9 = m_data && m_data->v9();
    m_refresh->setVisible(v9);
    m_refresh->setEnabled(!m_loading);
    m_sync->setVisible(v9);
    // Runs only when a load happens behind entries already held; the first load has its own
    // loading view.
    m_sync->setActive(v9 && m_loading && m_entries.has_value());

    Shows shows = Shows::list;
    if (!v9)
        shows = Shows::upgrade;
    else if (!m_entries)
        shows = m_error ? Shows::error : Shows::loading;
    m_shows = shows;
    QList<WaitlistDay> days;
    if (m_entries)
        days = waitlistDays(*m_entries, m_filter);
    m_emptyTitle = shows == Shows::list && days.isEmpty() ? waitlistEmptyTitle(m_filter) : QString();

    // A text key for everything rebuildBody() builds differently here: the view, the error message
    // and the empty title. A busy mark or a filter change between two non-empty lists leaves it
    // equal, so the list view and its scroll position survive. Cancelling the last entry sets the
    // empty title and so forces a rebuild.
    QString shape = QString::number(int(shows));
    if (shows == Shows::error)
        shape += bookingErrorText(m_error);
    if (shows == Shows::list) {
        shape += m_error ? u"stale:"_s + bookingErrorText(m_error) : QString();
        shape += u"|"_s + m_emptyTitle;
    }
    if (shape != m_shape) {
        m_shape = shape;
        rebuildBody();
    }
    // Past this point the store and the entries are known to exist, which the dereferences below
    // rely on.
    if (shows != Shows::list)
        return;
    for (QPushButton *chip : std::as_const(m_chips)) {
        const QString f = chip->property("filter").toString();
        chip->setText(waitlistChipLabel(f, *m_entries));
        setChipSelected(chip, f == m_filter);
    }
    m_model->setDays(days, today(), m_data->canAll(), m_busy);
}

// Builds the body for m_shows from scratch. It reads m_error and m_emptyTitle, so refresh() must
// have set them first. The chips get their texts and selection from refresh() afterwards.
void BookingWaitlistTab::rebuildBody()
{
    // These pointers refer to widgets in the outgoing content, so they are cleared before it is
    // replaced. The model belongs to the tab and carries over to the next view.
    m_chips.clear();
    m_view = nullptr;
    QWidget *content = nullptr;
    switch (m_shows) {
    case Shows::upgrade:
        content = centredNarrow(
            new BookingV9UpgradeView(m_data ? m_data->workerVersion() : QString(), tr("候補"), lineIcon(Icon::hourglass)));
        break;
    case Shows::loading:
        content = new BookingLoadingView(tr("載入中…"));
        break;
    case Shows::error:
        // The retry callback holds a guarded pointer, so it does nothing if the tab is gone by the
        // time it is called.
        content = new BookingErrorView(bookingErrorText(m_error), [self = QPointer<BookingWaitlistTab>(this)] {
            if (self)
                startDetached(self->load(), "waitlist load");
        });
        break;
    case Shows::list: {
        QWidget *box = column(nullptr, 0);
        auto *layout = static_cast<QVBoxLayout *>(box->layout());
        if (m_error) {
            layout->addWidget(new BookingStaleBanner(bookingErrorText(m_error), [self = QPointer<BookingWaitlistTab>(this)] {
                if (self)
                    startDetached(self->load(), "waitlist load");
            }));
            layout->addSpacing(12);
        }
        auto *chips = new QWidget(box);
        auto *flow = new FlowLayout(chips, 8, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &f : waitlistFilters()) {
            auto *chip = new QPushButton(chips);
            chip->setCheckable(true);
            chip->setProperty("chip", true);
            chip->setProperty("filter", f);
            chip->setCursor(Qt::PointingHandCursor);
            connect(chip, &QPushButton::clicked, this, [this, f] { setFilter(f); });
            flow->addWidget(chip);
            m_chips.append(chip);
        }
        layout->addWidget(chips);
        layout->addSpacing(16);
        if (!m_emptyTitle.isEmpty()) {
            auto *empty = new BookingEmptyView(lineIcon(Icon::hourglass), m_emptyTitle,
                                               tr("顧客在 LINE 或網頁選到額滿的日子時，可以按「登記候補」。每位顧客同時最多 3 筆。"));
            layout->addWidget(new AppCard(centredNarrow(empty), QMargins(20, 24, 20, 24)));
            layout->addStretch(1);
        } else {
            m_view = new QListView(box);
            m_view->setObjectName(u"waitlistRows"_s);
            m_view->setFrameShape(QFrame::NoFrame);
            m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            m_view->setSelectionMode(QAbstractItemView::NoSelection);
            m_view->setMouseTracking(true);
            m_view->viewport()->setAutoFillBackground(false);
            // Headings and entries differ in height, so the view must ask for each row's size.
            m_view->setUniformItemSizes(false);
            // Lays the rows out again on resize, which is needed because sizeHint() uses the
            // viewport's width.
            m_view->setResizeMode(QListView::Adjust);
            // Owned by the view, so each rebuild drops the delegate and its connections together
            // with it.
            auto *delegate = new WaitlistDelegate(m_view);
            connect(delegate, &WaitlistDelegate::notifyClicked, this, &BookingWaitlistTab::notify);
            connect(delegate, &WaitlistDelegate::cancelClicked, this, &BookingWaitlistTab::cancel);
            m_view->setItemDelegate(delegate);
            m_view->setModel(m_model);
            m_view->setAccessibleName(tr("候補"));
            layout->addWidget(m_view, 1);
            layout->addSpacing(32);
        }
        content = box;
        break;
    }
    }
    replaceChild(m_body, content);
}

// The delegate knows only the id, so the entry is looked up afresh; one that a reload has removed
// is ignored. The busy mark and permission are checked here again because the row may have been
// painted before they changed.
void BookingWaitlistTab::notify(qint64 id)
{
    const std::optional<WaitlistEntry> entry = entryById(id);
    if (!entry || m_busy.contains(id) || !m_data || !m_data->canAll())
        return;
    startDetached(runNotify(*entry), "waitlist notice");
}

void BookingWaitlistTab::cancel(qint64 id)
{
    const std::optional<WaitlistEntry> entry = entryById(id);
    if (!entry || m_busy.contains(id) || !m_data || !m_data->canAll())
        return;
    startDetached(runCancel(*entry), "waitlist cancellation");
}

// Takes the entry by value so that the coroutine owns it: a reload may replace m_entries while the
// request is pending.
QCoro::Task<void> BookingWaitlistTab::runNotify(WaitlistEntry entry)
{
    QPointer<BookingWaitlistTab> self(this);
    QPointer<BookingStore> data = m_data;
    // Marked before the first wait, so a second click on the same row is refused while this
    // request runs.
    m_busy.insert(entry.id);
    refresh();
    std::pair<bool, QStringList> reply;
    std::exception_ptr failure;
    try {
        auto task = data->notifyWaitlist(entry);
        reply = co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    // With the tab gone there is nowhere to show the outcome. The exception was stored rather than
    // handled in the catch block so that this check comes first for both outcomes.
    if (!self)
        co_return;
    if (failure) {
        showBookingSnack(this, bookingErrorText(failure), std::nullopt, true);
    } else {
        showBookingSnack(this, waitlistNotifyText(entry, reply.first, reply.second));
        startDetached(load(true), "waitlist reload");
    }
    // Reached after success and failure alike; otherwise the row would keep its ring and refuse
    // clicks.
    m_busy.remove(entry.id);
    refresh();
}

// Asks for confirmation first and marks the entry busy only after a yes, so declining leaves the
// row unchanged.
QCoro::Task<void> BookingWaitlistTab::runCancel(WaitlistEntry entry)
{
    QPointer<BookingWaitlistTab> self(this);
    QPointer<BookingStore> data = m_data;
    const bool confirmed = co_await answerOf(confirmBookingAction(this, tr("取消這筆候補？"),
                                                                  waitlistCancelMessage(entry, today()), tr("取消候補"), true));
    // Everything is checked again because the dialog may stay open for a long time: the tab or
    // store may be gone, or another action on the same entry may have started meanwhile.
    if (!self || !confirmed || !data || m_busy.contains(entry.id))
        co_return;
    m_busy.insert(entry.id);
    refresh();
    std::exception_ptr failure;
    try {
        auto task = data->cancelWaitlist(entry);
        co_await task;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        showBookingSnack(this, bookingErrorText(failure), std::nullopt, true);
    } else {
        showBookingSnack(this, tr("已取消 ") + entry.who() + tr(" 的候補"));
        startDetached(load(true), "waitlist reload");
    }
    m_busy.remove(entry.id);
    refresh();
}

} // namespace tovalia

#include "moc_booking_waitlist_tab.cpp"
