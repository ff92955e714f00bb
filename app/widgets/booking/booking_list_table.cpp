/*
 * Draws a list of bookings in two arrangements, a table with a sortable head and a phone list,
 * both on the same model and delegate. A view state enters through setState(), which picks a look
 * (loading, error, rows, empty, no match), hands the sort to the delegate, then the shown bookings
 * to the model. The model turns them into rows and day bands and tells its view just the
 * differences; the delegate paints from the model's records and a cache of widget pictures. Clicks
 * leave through the action callbacks. Head, tooltips and rows have to compute their columns alike
 * to stay aligned.
 */
#include "widgets/booking/booking_list_table.h"

#include "core/clock.h"
#include "theme/booking_tone.h"
#include "theme/theme_manager.h"
#include "models/booking/booking_store.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/app_card.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/booking/resource_avatar.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// For the free functions here: they look their strings up under the table's context. Inside a
// member function of a QObject class the class's own tr() hides this one.
QString tr(const char *text) { return QCoreApplication::translate("tovalia::BookingListTable", text); }

// Takes a view off the screen and deletes it later: one of its own buttons may be what asked.
void retire(QWidget *view)
{
    // Null is accepted, so callers may pass a state view that was never made or is already gone.
    if (!view)
        return;
    // Hidden at once, because deleteLater() leaves the widget alive until the event loop runs
    // again and it would stay visible beside its successor until then.
    view->hide();
    view->deleteLater();
}

// A 1 px line in the border colour.
class Rule final : public QWidget {
public:
    Rule() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

QFont fontOf(TextRole role, int weight = 400) { return appFont(textStyle(role).withWeight(weight)); }

// A booking without a name still needs something to show, in the rows as well as in the accessible
// text.
QString customerText(const Booking &b) { return b.customerName.isEmpty() ? tr("（未填姓名）") : b.customerName; }

// Falls back to the id when there is no code: id 42 without a code reads "#42".
QString codeText(const Booking &b) { return b.code.isEmpty() ? u"#"_s + QString::number(b.id) : b.code; }

// A reported duration wins, even one of 0; the sum over the items is used when none was reported.
qint64 durationOf(const Booking &b) { return b.reportedDurationMin.value_or(itemsMinutes(b.items)); }

// A phone row's small line: the service, the resource and the party, joined with "・".
QString phoneDetailLine(const Booking &b)
{
    // The service keeps its place with a dash when unnamed, while a missing resource is left out.
    // The party is named from two people up: service A, resource B and quantity 3 give "A・B・3 位",
    // quantity 1 gives "A・B". Both sizeHint() and paintPhoneRow() measure this very string, so a
    // row's height and its text agree.
    QStringList parts{b.serviceName.isEmpty() ? u"—"_s : b.serviceName};
    if (!b.resourceName.isEmpty())
        parts << b.resourceName;
    if (b.quantity >= 2)
        parts << QString::number(b.quantity) + tr(" 位");
    return parts.join(u"・"_s);
}

// Draws one line of text elided to the rectangle's width; returns the width used.
qreal drawLine(QPainter *p, const QRectF &r, const QString &text, const QFont &font, const QColor &color,
               Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, bool strike = false)
{
    // The strike-out goes on a copy before anything is measured, so the caller's font, often one
    // from the delegate's cache, stays as it was.
    QFont f = font;
    if (strike)
        f.setStrikeOut(true);
    const QFontMetricsF fm(f);
    // A rectangle can come out with a negative width when a column is narrower than what is taken
    // off it; the floor of 0 keeps the elision defined.
    const QString shown = fm.elidedText(text, Qt::ElideRight, std::max<qreal>(0, r.width()));
    p->setFont(f);
    p->setPen(color);
    p->drawText(r, int(align) | Qt::TextSingleLine, shown);
    // The width of the elided text, not of the full one: callers place the confirmed mark or the
    // today pill right behind what is really visible.
    return fm.horizontalAdvance(shown);
}

QWidget *footerBar(KitText *left, KitText *right)
{
    // The bar draws its own 1 px top line in paintEvent() from the current tokens, so the line
    // takes the colours of the theme at each repaint.
    class Bar final : public QWidget {
    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.fillRect(QRectF(0, 0, width(), 1), currentTokens().border);
        }
    };
    auto *bar = new Bar;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 10, 20, 10);
    // The left text takes the spare width, which pushes the right one to the edge at its natural
    // size.
    row->addWidget(left, 1);
    row->addWidget(right, 0);
    return bar;
}

KitText *smallText(const QString &text, bool muted)
{
    auto *t = new KitText(text, textStyle(TextRole::bodySmall));
    t->setMaxLines(1);
    // A function of the theme instead of a colour, so nothing here holds on to the colour of the
    // theme in force when the label was made.
    t->setColorFn([muted](const AppTheme &th) { return muted ? th.tokens.textFaint : th.scheme.onSurfaceVariant; });
    return t;
}

void configureBodyView(QListView *view, BookingListModel *model, BookingRowDelegate *delegate)
{
    view->setModel(model);
    view->setItemDelegate(delegate);
    view->setFrameShape(QFrame::NoFrame);
    // Rows are opened by a click, not selected, so the view keeps no selection that the delegate
    // would have to paint.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking and the hover attribute let the view notice the pointer without a pressed
    // button; the delegate's hover fill depends on the State_MouseOver that results.
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    // Neither the viewport nor the view fills its background, which lets the card behind show
    // through between and below the rows.
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    // Day bands and booking rows differ in height, and phone rows differ among themselves, so the
    // view must ask for the size of each row instead of reusing the first.
    view->setUniformItemSizes(false);
}

QListView *bodyView(BookingListModel *model, BookingRowDelegate *delegate, QWidget *parent)
{
    auto *view = new QListView(parent);
    configureBodyView(view, model, delegate);
    return view;
}

void connectOpen(QListView *view, BookingListModel *model, const BookingListActions &actions)
{
    // The callback is copied into the lambda, so the actions passed in need not outlive this call.
    // The model is captured as a bare pointer and must live as long as the view can be clicked. A
    // click on a day band finds no booking and does nothing.
    QObject::connect(view, &QListView::clicked, view, [model, open = actions.open](const QModelIndex &index) {
        if (const Booking *b = model->bookingAt(index.row()); b && open)
            open(*b);
    });
}

// The compact mark of a customer's confirmation (as CustomerConfirmedPill draws it), 16 px.
void paintConfirmed(QPainter *p, const QPointF &at)
{
    paintLineIcon(*p, Icon::verified, QRectF(at, QSizeF(16, 16)), BookingTone::of(u"confirmed"_s).accent);
}

QWidget *emptyView(BookingStore *data, const BookingListViewState &state, const BookingListActions &actions)
{
    // Two different situations: nothing loaded for the range at all, where another range or a new
    // booking helps, and bookings loaded but hidden by the filter, where clearing it helps. With 0
    // loaded the first applies even if a filter is set.
    if (state.loaded && state.loaded->isEmpty()) {
        QPushButton *create = nullptr;
        // The create button needs a store that grants the permission; with a null store or without
        // the permission the view gets a null pointer in its place.
        if (data && data->can(u"bookings.all"_s)) {
            create = filledButton(tr("新增預約"));
            create->setIcon(lineIcon(Icon::add));
            // Each button holds its own copy of its callback, with the button itself as context.
            // The view can therefore outlive the state and actions it was built from, and an unset
            // callback makes the click a no-op.
            QObject::connect(create, &QPushButton::clicked, create, [f = actions.create] {
                if (f)
                    f();
            });
        }
        QPushButton *around = outlinedButton(tr("看前後 30 天"));
        QObject::connect(around, &QPushButton::clicked, around, [f = actions.showAroundToday] {
            if (f)
                f();
        });
        return new BookingEmptyView(lineIcon(Icon::eventNote), tr("這段期間沒有預約"),
                                    tr("可以調整日期區間，或建立一筆新的預約。"), create, around);
    }
    QPushButton *clear = outlinedButton(tr("清除篩選"));
    QObject::connect(clear, &QPushButton::clicked, clear, [f = actions.clearFilters] {
        if (f)
            f();
    });
    return new BookingEmptyView(lineIcon(Icon::filterOff), tr("沒有符合條件的預約"), tr("試試清除搜尋文字或狀態篩選。"),
                                clear);
}

BookingListTable::Look lookOf(const BookingListViewState &state)
{
    using Look = BookingListTable::Look;
    // Loaded bookings outrank an error: a failed reload over an existing list keeps showing that
    // list, and the error look appears only when there is nothing loaded. After that the shown
    // list decides: 12 loaded and 5 shown is rows, 12 and 0 is noMatch, 0 and 0 is empty.
    if (!state.loaded)
        return state.error ? Look::error : Look::loading;
    if (!state.shown.isEmpty())
        return Look::rows;
    return state.loaded->isEmpty() ? Look::empty : Look::noMatch;
}

} // namespace

QString bookingFooterText(int shown, int loaded)
{
    // The total is named apart only when the filter hides something: 12 of 12 gives "共 12 筆", 5 of
    // 12 gives "顯示 5 筆（共 12 筆）".
    if (shown == loaded)
        return tr("共 ") + QString::number(shown) + tr(" 筆");
    return tr("顯示 ") + QString::number(shown) + tr(" 筆（共 ") + QString::number(loaded) + tr(" 筆）");
}

QString dayTallyText(const DayTally &tally)
{
    // People are worth a mention only when some booking brings more than one: 3 bookings with 5
    // people give "3 筆・5 位", 3 with 3 give "3 筆".
    if (tally.people > tally.bookings)
        return QString::number(tally.bookings) + tr(" 筆・") + QString::number(tally.people) + tr(" 位");
    return QString::number(tally.bookings) + tr(" 筆");
}

QString bookingColumnLabel(SortCol col, SortCol sortedOn)
{
    switch (col) {
    case SortCol::time:
        // Sorted by time, the day bands already carry the date and the cell shows just the hours,
        // so the head drops the date too. On any other sort the cell holds both.
        return sortedOn == SortCol::time ? tr("時間") : tr("日期與時間");
    case SortCol::customer:
        return tr("顧客");
    case SortCol::phone:
        return tr("電話");
    case SortCol::service:
        return tr("服務");
    case SortCol::resource:
        return tr("人員／資源");
    case SortCol::quantity:
        return tr("人數");
    case SortCol::status:
        return tr("狀態");
    case SortCol::source:
        return tr("來源");
    }
    // Reached only by a value outside the enumeration; the cases above deliberately have no
    // default, so a compiler can warn about a new column without a label.
    return {};
}

QList<BookingColumn> withLeastWidths(QList<BookingColumn> columns, SortCol sortedOn)
{
    // The least width of a column is the larger of its head label with the sort mark and the
    // widest sample text of its cells, margins included. Fonts are looked up on each call, so the
    // widths follow the text styles in force now.
    const QFontMetricsF head(fontOf(TextRole::labelLarge, 600));
    const QFontMetricsF body(fontOf(TextRole::bodyMedium));
    const QFontMetricsF strong(fontOf(TextRole::bodyMedium, 700));
    const QFontMetricsF small(fontOf(TextRole::bodySmall));
    const auto widest = [](const QFontMetricsF &fm, const QStringList &texts) {
        qreal w = 0;
        for (const QString &t : texts)
            w = std::max(w, fm.horizontalAdvance(t));
        return w;
    };
    constexpr qreal kMargins = 20;  // the cell's inner margins
    constexpr qreal kSortMark = 17; // 3 px and the 14 px icon after a head label
    for (BookingColumn &c : columns) {
        // Room for the mark is counted for unsorted columns too, since the head draws a swap icon
        // there. Sorting on another column then doesn't cut a label that fitted before.
        qreal least = head.horizontalAdvance(bookingColumnLabel(c.col, sortedOn)) + kSortMark + kMargins;
        switch (c.col) {
        case SortCol::time:
            // Samples instead of the real bookings: the width depends on the kind of content, so
            // it doesn't jump when other rows are loaded. Both the hour range and the date are
            // covered, as the upper line shows one or the other depending on the sort.
            least = std::max(least, widest(strong, {u"00:00–00:00"_s, u"12/31（四）"_s}) + kMargins);
            least = std::max(least, small.horizontalAdvance(u"10 小時 30 分"_s) + kMargins);
            break;
        case SortCol::phone:
            least = std::max(least, body.horizontalAdvance(u"0000-000-000"_s) + kMargins);
            break;
        case SortCol::quantity:
            least = std::max(least, strong.horizontalAdvance(u"999"_s) + kMargins);
            break;
        case SortCol::status: {
            // The widest chip of the vocabulary, measured once.
            static const qreal chip = [] {
                // Runs once per process, on the first call, and builds real chip widgets to ask
                // their size hints, so it needs a running application. A status missing from this
                // list would not be counted in the column's width.
                qreal w = 0;
                for (const char *status : {"held", "pending", "confirmed", "checked_in", "completed", "cancelled",
                                           "rejected", "expired", "no_show"})
                    w = std::max<qreal>(w, BookingStatusChip(QString::fromLatin1(status), false).sizeHint().width());
                return w;
            }();
            least = std::max(least, chip + kMargins);
            break;
        }
        case SortCol::source:
            // The 20 px are the room that paintTableRow() keeps for the icon to the left of the
            // source label; change both together.
            least = std::max(least, 20 + widest(small, {bookingSourceLabel(u"admin"_s), bookingSourceLabel(u"line"_s),
                                                        bookingSourceLabel(u"web"_s)}) +
                                        kMargins);
            break;
        // Free text has no widest sample. These columns are held to the width of their head and
        // the delegate elides what doesn't fit.
        case SortCol::customer:
        case SortCol::service:
        case SortCol::resource:
            break;
        }
        // Rounded up with one pixel to spare, so that fractional text widths don't trigger the
        // ellipsis: a need of 85.3 px becomes 87.
        c.minWidth = std::ceil(least) + 1;
    }
    return columns;
}

// ---- BookingListModel

namespace {

// What identifies a line across updates: a band by its day, a booking by its id.
using LineKey = std::pair<bool, qint64>;

LineKey keyOf(const QDateTime &day, const Booking *booking)
{
    // The flag keeps the two number ranges apart: a booking whose id equals some Julian day number
    // can't be taken for that day's band.
    return booking ? LineKey{false, booking->id} : LineKey{true, day.date().toJulianDay()};
}

// For each element, whether it belongs to one longest strictly increasing run of the values;
// elements of value −1 never do.
QList<bool> longestIncreasing(const QList<qsizetype> &values)
{
    // The patience method, O(n log n). For values 2, 0, 1, −1, 3 the tails hold indexes 0, then 1,
    // then 1 and 2, then 1, 2 and 4; walking back from 4 through before marks 4, 2 and 1, which
    // are the values 0, 1, 3.
    QList<qsizetype> tails;       // index of the last element of the best run of each length
    QList<qsizetype> before(values.size(), -1);
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i] < 0)
            continue;
        // Finds the shortest run whose last value is not below this one. Using the lower bound
        // makes the run strictly increasing: an equal value replaces a tail instead of extending
        // the run.
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&values](qsizetype t, qsizetype v) { return values[t] < v; });
        const qsizetype length = at - tails.begin();
        before[i] = length > 0 ? tails[length - 1] : -1;
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    QList<bool> in(values.size(), false);
    // With no tails, because the list is empty or holds nothing but −1, the loop starts at −1 and
    // marks nothing.
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before[i])
        in[i] = true;
    return in;
}

} // namespace

BookingListModel::BookingListModel(QObject *parent) : QAbstractListModel(parent) {}

void BookingListModel::setBookings(const QList<Booking> &bookings, bool byDay)
{
    // The rows point into the list they show: the one shown so far stays alive until every row
    // has moved on to the new one.
    QList<Booking> incoming = bookings;
    // The copy above has to come before this move: if the caller passes a reference to the model's
    // own list, moving first would empty the argument. Old lines still point into the previous
    // list while rows are removed and inserted, and a view may read them during those signals, so
    // it must not be released earlier.
    const QList<Booking> previous = std::move(m_bookings);
    m_bookings = std::move(incoming);

    // Tallies belong to day bands, so without bands they are not computed.
    const QHash<qint64, DayTally> tallies = byDay ? dayTallies(m_bookings) : QHash<qint64, DayTally>();
    QList<Line> next;
    const QList<BookingListItem> items = bookingListItems(m_bookings, byDay);
    next.reserve(items.size());
    QHash<LineKey, qsizetype> position;
    position.reserve(items.size());
    bool unique = true;
    for (const BookingListItem &item : items) {
        // The pointer goes into m_bookings, which is not changed again before the next
        // setBookings(). Any other change to that list would leave the lines dangling.
        Line line{item.day, item.isHeader() ? nullptr : &m_bookings.at(item.booking), {}};
        if (!line.booking)
            line.tally = tallies.value(item.day.date().toJulianDay());
        // Asked before the insertion below, or each key would find itself. A repeated key makes a
        // line's identity ambiguous, and the update then falls back to a reset.
        unique = !position.contains(keyOf(line.day, line.booking)) && unique;
        position.insert(keyOf(line.day, line.booking), next.size());
        next.append(line);
    }

    // Where each line shown now stands in the new list; the lines that keep their order stay.
    QList<qsizetype> target(m_lines.size(), -1);
    // Counts the old lines that exist in the new list at all, whether or not their order survived.
    // Compared with the lines kept in order, it shows how much was shuffled.
    qsizetype staying = 0;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        target[i] = position.value(keyOf(m_lines[i].day, m_lines[i].booking), -1);
        staying += target[i] >= 0 ? 1 : 0;
    }
    // Lines outside this run but still in the new list are removed and inserted again, as this
    // model doesn't report moves. Taking the longest run keeps those to the fewest.
    const QList<bool> keep = longestIncreasing(target);
    // Turning 10 rows upside down keeps 1 of 10, and 2 < 10 leads to the reset. Keeping 6 of 10
    // gives 12, so the update goes step by step. A first fill has nothing staying, 0 < 0 is false,
    // and the rows arrive as one insertion.
    const qsizetype kept = std::count(keep.begin(), keep.end(), true);
    // A new order (another sort) or ids that repeat: start over.
    if (!unique || kept * 2 < staying) {
        beginResetModel();
        m_lines = next;
        endResetModel();
        return;
    }

    // The lines that go, from the end so that the rows before stay where they are.
    for (qsizetype r = m_lines.size() - 1; r >= 0;) {
        // Example for this loop and the next: shown A B C D, new list B X D. Targets are −1, 0,
        // −1, 2, so B and D are kept. Going backwards, row 2 (C) and then row 0 (A) are removed,
        // leaving B D. The kept places are 0 and 2, so the second loop steps over B and inserts X
        // as row 1, ahead of D.
        if (keep[r]) {
            --r;
            continue;
        }
        const qsizetype last = r;
        while (r >= 0 && !keep[r])
            --r;
        // Neighbouring rows go in one step. The removal must stand between begin and end with
        // exactly the announced rows, which is r + 1 to last after the inner loop has passed the
        // run.
        beginRemoveRows({}, int(r + 1), int(last));
        m_lines.remove(r + 1, last - r);
        endRemoveRows();
    }
    QList<qsizetype> keptAt; // the new place of each line left, in order
    keptAt.reserve(kept);
    // These targets rise strictly, because the kept lines form an increasing run; the insertion
    // loop relies on that to walk them with a single index.
    for (qsizetype i = 0; i < target.size(); ++i)
        if (keep[i])
            keptAt.append(target[i]);

    // The new lines, a run at a time: the rows before a run are already those of the new list.
    for (qsizetype j = 0, k = 0; j < next.size();) {
        if (k < keptAt.size() && keptAt[k] == j) {
            ++j;
            ++k;
            continue;
        }
        const qsizetype first = j;
        while (j < next.size() && !(k < keptAt.size() && keptAt[k] == j))
            ++j;
        beginInsertRows({}, int(first), int(j - 1));
        // Makes room with empty lines first and then copies the run over them, so the rest of the
        // list is shifted once per run instead of once per row.
        m_lines.insert(first, j - first, Line{});
        std::copy(next.cbegin() + first, next.cbegin() + j, m_lines.begin() + first);
        endInsertRows();
    }

    // The lines that stayed take the new records; those that show something new say so.
    qsizetype runStart = -1;
    // Reports one closed run of changed rows, from runStart to the row before end, and forgets it.
    // Calling it with no open run does nothing, so it can be called at every unchanged row and at
    // the end.
    const auto flush = [this, &runStart](qsizetype end) {
        if (runStart >= 0)
            Q_EMIT dataChanged(index(int(runStart)), index(int(end - 1)));
        runStart = -1;
    };
    for (qsizetype row = 0; row < next.size(); ++row) {
        const Line &now = m_lines[row];
        const Line &then = next[row];
        // Compares contents, because a reload brings new objects even when nothing changed; equal
        // pointers spare the comparison. It must be worked out before the assignment below, since
        // now refers to the very line being replaced.
        const bool same = now.booking ? (now.booking == then.booking || *now.booking == *then.booking)
                                      : (now.tally.bookings == then.tally.bookings && now.tally.people == then.tally.people);
        // Even an unchanged line takes the new pointer: its old one points into the previous list,
        // which is released when this function returns.
        m_lines[row] = then;
        if (same)
            flush(row);
        else if (runStart < 0)
            runStart = row;
    }
    flush(next.size());
}

const Booking *BookingListModel::bookingAt(int row) const
{
    // Null for a day band as well as for a row out of range, and callers use it to tell bands from
    // bookings. The pointer is borrowed and good until the next setBookings().
    if (row < 0 || row >= m_lines.size())
        return nullptr;
    return m_lines[row].booking;
}

DayTally BookingListModel::tallyAt(int row) const
{
    // Booking rows carry an empty tally; a row out of range gets a default one too.
    if (row < 0 || row >= m_lines.size())
        return {};
    return m_lines[row].tally;
}

// A flat list: asked about the children of a row, it has to answer 0.
int BookingListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

QVariant BookingListModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of another model, rows past the end and indexes with a parent, so the line
    // lookup below stays in range.
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Line &item = m_lines[index.row()];
    const Booking *b = item.booking;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (!b)
            return fmtMdW(item.day);
        // The whole row as one sentence for screen readers, as the delegate paints the cells
        // itself and the view has no other text to offer.
        return fmtMdW(b->start()) + u" "_s + fmtRange(b->start(), b->end()) + u" "_s + customerText(*b) + u" "_s +
               BookingStatus::label(b->status);
    case HeaderRole:
        return !b;
    case DayRole:
        return item.day;
    case BookingIdRole:
        return b ? QVariant(b->id) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags BookingListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    // No row is selectable. Bands stay enabled, and what keeps a click on one from opening
    // anything is the missing booking.
    return m_lines[index.row()].booking ? (Qt::ItemIsEnabled | Qt::ItemNeverHasChildren) : Qt::ItemIsEnabled;
}

// ---- BookingRowDelegate

BookingRowDelegate::BookingRowDelegate(BookingStore *data, const Clock *clock, bool phone, QObject *parent)
    : QStyledItemDelegate(parent), m_data(data), m_clock(clock), m_phone(phone), m_stamps(std::make_unique<QWidget>())
{
    // The holder never appears: it only owns the chip and pill widgets that are rendered into
    // pictures, and takes them along when the delegate goes.
    m_stamps->setAttribute(Qt::WA_DontShowOnScreen);
    m_todayPill = new StatusPill(tr("今天"), StatusTone::brand, m_stamps.get());
}

BookingRowDelegate::~BookingRowDelegate() = default;

void BookingRowDelegate::setColumns(const QList<BookingColumn> &columns, SortCol sortedOn)
{
    m_columns = columns;
    m_sortedOn = sortedOn;
    // Made and measured again in the fonts of now.
    m_fonts.clear();
    // The widths are cached by text alone, without the font, so they must go together with the
    // fonts they were measured in.
    m_lineWidths.clear();
}

QFont BookingRowDelegate::font(TextRole role, int weight) const
{
    // One font object per style: a font made anew looks its glyphs up again on every row.
    const int key = int(role) * 1000 + weight;
    auto it = m_fonts.constFind(key);
    if (it == m_fonts.cend())
        it = m_fonts.insert(key, fontOf(role, weight));
    return *it;
}

qreal BookingRowDelegate::smallLineWidth(const QString &line) const
{
    // Asked for the same text by sizeHint() and by the painting, often for many rows in a row, so
    // the measured width is kept by its text.
    if (const auto it = m_lineWidths.constFind(line); it != m_lineWidths.cend())
        return *it;
    // Texts of bookings long gone would pile up here. Dropping everything at 4096 entries bounds
    // the memory; the lines in use are measured again on demand.
    if (m_lineWidths.size() >= 4096)
        m_lineWidths.clear();
    const qreal width = QFontMetricsF(font(TextRole::bodySmall)).horizontalAdvance(line);
    m_lineWidths.insert(line, width);
    return width;
}

bool BookingRowDelegate::isToday(const QDateTime &day) const
{
    // Days are compared in Taipei time, taken from the clock at each call, so the mark moves on
    // after midnight with the next repaint. Without a clock no day counts as today.
    return m_clock && sameDay(day, taipeiToday(*m_clock));
}

QString BookingRowDelegate::resourceText(const Booking &b) const
{
    // Looks for a name in this order: the one in the booking, the one the store knows for the id,
    // and at last the id itself, such as "#7". Empty means that no resource is assigned, which the
    // table shows as a dash.
    if (!b.resourceId)
        return {};
    if (!b.resourceName.isEmpty())
        return b.resourceName;
    if (m_data)
        if (const auto r = m_data->resourceById(b.resourceId); r && !r->name.isEmpty())
            return r->name;
    return u"#"_s + QString::number(*b.resourceId);
}

QColor BookingRowDelegate::resourceTint(const Booking &b) const
{
    if (m_data)
        if (const auto r = m_data->resourceById(b.resourceId))
            return resourceColor(*r);
    // For a resource the store doesn't know, a blank one carrying only the id is passed on, so the
    // colour is still found by the same function.
    Resource placeholder;
    placeholder.id = b.resourceId;
    return resourceColor(placeholder);
}

QWidget *BookingRowDelegate::statusChip(const QString &status, bool compact) const
{
    const QString key = (compact ? u"c:"_s : u"n:"_s) + status;
    // A reference into the hash: the first request for a status in a given size fills the slot,
    // later ones get the same widget back. The prefix keeps the compact and the normal chip of one
    // status apart.
    QWidget *&chip = m_chips[key];
    if (!chip)
        chip = new BookingStatusChip(status, compact, m_stamps.get());
    return chip;
}

QPixmap BookingRowDelegate::picture(const QString &key, const std::function<QWidget *()> &widget,
                                           qreal dpr) const
{
    // Pictures of another theme (or of a step of its change) or pixel ratio are made again.
    const AppTheme &theme = currentTheme();
    // The colours stand in for the whole theme and the pixel ratio goes in as thousandths, 1.25 as
    // 1250. One differing value, as in each step of a theme change, invalidates all pictures
    // together.
    const QList<QRgb> look{theme.scheme.surface.rgba(), theme.scheme.onSurface.rgba(),
                           theme.scheme.onSurfaceVariant.rgba(), theme.tokens.border.rgba(), QRgb(dpr * 1000)};
    // The size limit also empties the cache whole. The result is returned by value, so a picture a
    // caller holds survives that.
    if (look != m_pictureLook || m_pictures.size() >= 512) {
        m_pictures.clear();
        m_pictureLook = look;
    }
    auto it = m_pictures.constFind(key);
    if (it == m_pictures.cend()) {
        // The callback runs only when the picture isn't cached, so a widget made just for it, like
        // the avatar, costs nothing on later paints.
        QWidget *w = widget();
        // The widget is never shown, so nothing else would polish it or give it a size before it
        // is rendered.
        w->ensurePolished();
        w->resize(w->sizeHint());
        // Device pixels here, logical size afterwards: a 60 by 24 chip at ratio 1.5 gets a 90 by
        // 36 pixmap and still reports 60 by 24 through deviceIndependentSize().
        QPixmap pixmap(w->size() * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        // Only the children flag, without the window background, so the area outside a rounded
        // shape stays transparent and the row's hover colour shows there.
        w->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
        it = m_pictures.insert(key, pixmap);
    }
    return *it;
}

void BookingRowDelegate::stamp(QPainter *p, const QPixmap &picture, const QPointF &at) const
{
    // A picture drawn at a fractional position would be resampled and look blurred, hence whole
    // logical pixels.
    p->drawPixmap(QPointF(std::round(at.x()), std::round(at.y())), picture);
}

QPixmap BookingRowDelegate::chipPicture(const QString &status, bool compact, qreal dpr) const
{
    // Avatars, chips and the today pill share one cache, so their keys need different beginnings.
    return picture((compact ? u"c:"_s : u"n:"_s) + status, [this, status, compact] { return statusChip(status, compact); },
                   dpr);
}

QPixmap BookingRowDelegate::todayPicture(qreal dpr) const
{
    return picture(u"today"_s, [this] { return m_todayPill; }, dpr);
}

QSize BookingRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The viewport's width, which leaves out the scroll bar; the painted rectangle has that width
    // too. The 400 is a stand-by for a call without a widget.
    const int width = view ? view->viewport()->width() : option.widget ? option.widget->width() : 400;
    const auto *model = qobject_cast<const BookingListModel *>(index.model());
    const Booking *b = model ? model->bookingAt(index.row()) : nullptr;
    if (!b)
        return {width, model ? kBandHeight : kRowHeight};
    if (!m_phone)
        return {width, kRowHeight};
    // As paintPhoneRow lays the row out: its inner margins, the time column, the chip.
    const qreal chipWidth =
        chipPicture(b->status, true, option.widget ? option.widget->devicePixelRatioF() : 1).deviceIndependentSize().width();
    // Left margin 16, right margin 12, time column 92 and a gap of 8. At width 360 with a 60 px
    // chip 172 px remain, so a detail line of 200 px takes two lines.
    const qreal middleWidth = width - 16 - 12 - 92 - 8 - chipWidth;
    const int lines = smallLineWidth(phoneDetailLine(*b)) > middleWidth ? 2 : 1;
    const int left = (m_sortedOn != SortCol::time ? 16 : 0) + 20 + 16;
    // Name 20, gap 2, then 16 per detail line, and 4 + 16 for the confirmed mark. Two lines
    // without the mark give 54, above the 36 of the time column, so the row is 12 + 54 + 12 = 78
    // high. These numbers repeat those of paintPhoneRow(), and changing one side alone clips or
    // overlaps the text.
    const int middle = 20 + 2 + lines * 16 + (b->customerConfirmedAt ? 4 + 16 : 0);
    return {width, 12 + std::max({left, middle, 24}) + 12};
}

QString BookingRowDelegate::serviceTooltip(const Booking &b)
{
    // Empty unless the booking has extras, which is also the condition under which helpEvent()
    // shows it.
    if (!b.hasExtras())
        return {};
    return b.serviceLabel() + u"・"_s + fmtMinutes(durationOf(b));
}

bool BookingRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const auto *model = qobject_cast<const BookingListModel *>(index.model());
    const Booking *b = model ? model->bookingAt(index.row()) : nullptr;
    if (event->type() != QEvent::ToolTip || !b || m_phone)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The cells aren't widgets, so the one under the pointer is found by repeating the layout of
    // paintTableRow(): 10 px on each side and the same columnWidths() call.
    const QList<qreal> widths = columnWidths(m_columns, option.rect.width() - 20);
    qreal x = option.rect.left() + 10;
    for (int i = 0; i < m_columns.size(); ++i) {
        const bool inside = event->pos().x() >= x && event->pos().x() < x + widths[i];
        if (inside && m_columns[i].col == SortCol::service && b->hasExtras()) {
            QToolTip::showText(event->globalPos(), plainToolTip(serviceTooltip(*b)), view);
            return true;
        }
        x += widths[i];
    }
    // Elsewhere in a table row an open tip is closed and the event counts as handled, so the
    // default tip of the base class doesn't appear.
    QToolTip::hideText();
    return true;
}

void BookingRowDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const BookingListModel *>(index.model());
    if (!model)
        return;
    // Paired with the restore at the end, so the pen, font and hints set for one row don't reach
    // the next.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(option.rect);
    if (const Booking *b = model->bookingAt(index.row())) {
        // The hover fill comes first, beneath the separator and the contents. Bands never get it,
        // as they can't be opened.
        if (option.state & QStyle::State_MouseOver)
            p->fillRect(r, currentTokens().rowHover);
        p->fillRect(QRectF(r.left(), r.bottom() - 0.5, r.width(), 1), withAlphaFactor(currentTokens().border, 0.6));
        if (m_phone)
            paintPhoneRow(p, r, *b);
        else
            paintTableRow(p, r, *b);
    } else {
        paintBand(p, r, index.data(BookingListModel::DayRole).toDateTime(), index.row() == 0, index);
    }
    p->restore();
}

void BookingRowDelegate::paintBand(QPainter *p, const QRectF &r, const QDateTime &day, bool first,
                                   const QModelIndex &index) const
{
    const AppTheme &theme = currentTheme();
    p->fillRect(r, theme.scheme.surfaceContainerLow);
    if (!first)
        p->fillRect(QRectF(r.left(), r.top(), r.width(), 1), theme.tokens.border);
    p->fillRect(QRectF(r.left(), r.bottom(), r.width(), 1), theme.tokens.border);
    // The plain cast holds because paint() has already checked the model's type and returned for
    // any other.
    const auto *model = static_cast<const BookingListModel *>(index.model());
    const QString tally = dayTallyText(model->tallyAt(index.row()));
    const QFont small = font(TextRole::bodySmall);
    // The tally is measured before the left texts, so they can end 8 px short of it and a long
    // date is elided instead of running into it.
    const qreal tallyWidth = QFontMetricsF(small).horizontalAdvance(tally);
    const QRectF inner = r.adjusted(20, 0, -20, 0);
    drawLine(p, QRectF(inner.right() - tallyWidth, inner.top(), tallyWidth + 1, inner.height()), tally, small,
             theme.tokens.textFaint);
    qreal x = inner.left();
    x += drawLine(p, QRectF(x, inner.top(), inner.width() - tallyWidth - 8, inner.height()), fmtMdW(day),
                  font(TextRole::labelLarge, 700), theme.scheme.onSurface) +
         8;
    if (isToday(day)) {
        const QPixmap today = todayPicture(p->device()->devicePixelRatioF());
        stamp(p, today, QPointF(x, inner.center().y() - today.deviceIndependentSize().height() / 2.0));
    } else if (m_clock) {
        const QString relative = fmtRelativeDay(day, *m_clock);
        // The relative text falls back to the plain date for some days; drawing it then would show
        // the same date twice.
        if (relative != fmtMdW(day))
            drawLine(p, QRectF(x, inner.top(), inner.right() - tallyWidth - 8 - x, inner.height()), relative, small,
                     theme.scheme.onSurfaceVariant);
    }
}

void BookingRowDelegate::paintTableRow(QPainter *p, const QRectF &r, const Booking &b) const
{
    const AppTheme &theme = currentTheme();
    const QColor text = b.isInactive() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
    const QColor secondary = theme.scheme.onSurfaceVariant;
    const QColor muted = theme.tokens.textFaint;
    const QFont body = font(TextRole::bodyMedium);
    const QFont strong = font(TextRole::bodyMedium, 600);
    const QFont small = font(TextRole::bodySmall);
    // Must match BookingListHead::cellRect() and helpEvent(), or heads, cells and tips drift
    // apart.
    const QList<qreal> widths = columnWidths(m_columns, r.width() - 20);
    const qreal mid = r.center().y();
    const QRectF topLine(0, r.top() + 9, 0, 22);
    const QRectF bottomLine(0, mid + 1, 0, 20);
    const auto upper = [&](const QRectF &cell) { return QRectF(cell.left(), topLine.top(), cell.width(), 22); };
    const auto lower = [&](const QRectF &cell) { return QRectF(cell.left(), bottomLine.top(), cell.width(), 20); };

    qreal x = r.left() + 10;
    for (int i = 0; i < m_columns.size(); ++i) {
        const BookingColumn &col = m_columns[i];
        const QRectF whole(x, r.top(), widths[i], r.height());
        // Cells have 10 px of inner margin on both sides; the quantity is centred and uses the
        // full width.
        const QRectF cell = col.col == SortCol::quantity ? whole : whole.adjusted(10, 0, -10, 0);
        x += widths[i];
        switch (col.col) {
        case SortCol::time:
            // Under day bands the cell gives the hours and the length. On any other sort there are
            // no bands, so the date moves into the upper line and the hours take the lower one.
            if (m_sortedOn == SortCol::time) {
                drawLine(p, upper(cell), fmtRange(b.start(), b.end()), strong, text);
                drawLine(p, lower(cell), fmtMinutes(b.start().secsTo(b.end()) / 60), small, secondary);
            } else {
                const qreal used = drawLine(p, upper(cell), fmtMdW(b.start()), strong, text);
                if (isToday(b.start())) {
                    const QPixmap today = todayPicture(p->device()->devicePixelRatioF());
                    const QSizeF size = today.deviceIndependentSize();
                    // The pill is left out whole when it wouldn't fit behind the date with its 6
                    // px gap; it is a picture and can't be elided.
                    if (cell.left() + used + 6 + size.width() <= cell.right())
                        stamp(p, today, QPointF(cell.left() + used + 6, upper(cell).center().y() - size.height() / 2.0));
                }
                drawLine(p, lower(cell), fmtRange(b.start(), b.end()), small, secondary);
            }
            break;
        case SortCol::customer: {
            // The mark needs 20 px, a gap of 4 and an icon of 16. Holding them back before the
            // name is elided keeps the mark inside the cell however long the name is.
            const qreal room = b.customerConfirmedAt ? cell.width() - 20 : cell.width();
            const qreal used = drawLine(p, QRectF(cell.left(), upper(cell).top(), room, 22), customerText(b), strong,
                                        text, Qt::AlignLeft | Qt::AlignVCenter, b.isInactive());
            if (b.customerConfirmedAt)
                paintConfirmed(p, QPointF(cell.left() + used + 4, upper(cell).center().y() - 8));
            QFont code = small;
            code.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
            drawLine(p, lower(cell), codeText(b), code, secondary);
            break;
        }
        case SortCol::phone:
            drawLine(p, cell, b.phone.isEmpty() ? u"—"_s : b.phone, body, text);
            break;
        case SortCol::service: {
            const QString name = b.serviceName.isEmpty() ? u"—"_s : b.serviceName;
            if (b.hasExtras()) {
                drawLine(p, upper(cell), name, body, text);
                drawLine(p, lower(cell), itemsSummary(b.items) + u"・"_s + fmtMinutes(durationOf(b)), small, secondary);
            } else {
                drawLine(p, cell, name, body, text);
            }
            break;
        }
        case SortCol::resource: {
            const QString name = resourceText(b);
            if (name.isEmpty()) {
                drawLine(p, cell, u"—"_s, body, muted);
                break;
            }
            const QColor tint = resourceTint(b);
            // Declared outside the callback because the callback hands out a bare pointer: the
            // avatar must live until picture() has rendered it. On a cache hit it stays null.
            std::unique_ptr<ResourceAvatar> avatar;
            stamp(p,
                  picture(u"a:"_s + tint.name(QColor::HexArgb) + name,
                          [&avatar, &name, &tint] {
                              avatar = std::make_unique<ResourceAvatar>(name, tint, 24);
                              return avatar.get();
                          },
                          p->device()->devicePixelRatioF()),
                  QPointF(cell.left(), mid - 12));
            // The avatar's 24 px and a gap of 8.
            drawLine(p, cell.adjusted(32, 0, 0, 0), name, body, text);
            break;
        }
        case SortCol::quantity:
            drawLine(p, cell, QString::number(b.quantity), font(TextRole::bodyMedium, b.quantity >= 2 ? 700 : 400),
                     text, Qt::AlignCenter);
            break;
        case SortCol::status: {
            const QPixmap chip = chipPicture(b.status, false, p->device()->devicePixelRatioF());
            stamp(p, chip, QPointF(cell.left(), mid - chip.deviceIndependentSize().height() / 2.0));
            break;
        }
        case SortCol::source: {
            // The shop icon stands for any source other than "line" and "web", so an unfamiliar
            // one still gets an icon beside its label.
            Icon icon = Icon::store;
            QColor color = muted;
            if (b.source == "line"_L1) {
                icon = Icon::chat;
                color = theme.tokens.groupColor(u"line"_s).solid;
            } else if (b.source == "web"_L1) {
                icon = Icon::globe;
            }
            paintLineIcon(*p, icon, QRectF(cell.left(), mid - 7.5, 15, 15), color);
            drawLine(p, cell.adjusted(20, 0, 0, 0), bookingSourceLabel(b.source), small, secondary);
            break;
        }
        }
    }
}

void BookingRowDelegate::paintPhoneRow(QPainter *p, const QRectF &r, const Booking &b) const
{
    const AppTheme &theme = currentTheme();
    const QColor text = b.isInactive() ? theme.scheme.onSurfaceVariant : theme.scheme.onSurface;
    const QColor secondary = theme.scheme.onSurfaceVariant;
    const QFont small = font(TextRole::bodySmall);
    // The same margins as in sizeHint(): 16 left, 12 on the other sides.
    const QRectF inner = r.adjusted(16, 12, -12, -12);

    // Left: the date when not sorted by time, the start and the length.
    qreal y = inner.top();
    if (m_sortedOn != SortCol::time) {
        drawLine(p, QRectF(inner.left(), y, 92, 16), fmtMdW(b.start()), font(TextRole::bodySmall, 600), text);
        // Moves the time down below the date line, matching the 16 px that sizeHint() adds for
        // sorts other than time.
        y += 16;
    }
    drawLine(p, QRectF(inner.left(), y, 92, 20), fmtHm(b.start()), font(TextRole::bodyMedium, 700), text);
    drawLine(p, QRectF(inner.left(), y + 20, 92, 16), fmtMinutes(b.start().secsTo(b.end()) / 60), small, secondary);

    // Right: the status chip.
    const QPixmap chip = chipPicture(b.status, true, p->device()->devicePixelRatioF());
    const QSizeF chipSize = chip.deviceIndependentSize();
    stamp(p, chip, QPointF(inner.right() - chipSize.width(), inner.top()));

    // Middle.
    const QRectF middle(inner.left() + 92, inner.top(), inner.width() - 92 - 8 - chipSize.width(), inner.height());
    drawLine(p, QRectF(middle.left(), middle.top(), middle.width(), 20), customerText(b),
             font(TextRole::bodyMedium, 600), text, Qt::AlignLeft | Qt::AlignVCenter, b.isInactive());
    const QString line = phoneDetailLine(b);
    const QFontMetricsF fm(small);
    // The same test on the same cached width as in sizeHint(), so the number of lines drawn is the
    // number the height was reckoned for.
    const int lines = smallLineWidth(line) > middle.width() ? 2 : 1;
    const QRectF lineBox(middle.left(), middle.top() + 22, middle.width(), lines * 16);
    p->setFont(small);
    p->setPen(secondary);
    if (lines == 1) {
        p->drawText(lineBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
    } else {
        // Two lines at most: the second is cut with an ellipsis.
        QString first;
        int cut = 0;
        // Breaks between characters, not words. With characters of 12 px and 50 px of room, four
        // fit (48) and the fifth (60) doesn't, so cut ends at 4.
        while (cut < line.size() && fm.horizontalAdvance(line.left(cut + 1)) <= middle.width())
            ++cut;
        // At least one character goes on the first line, even when the room is too narrow for it,
        // so the second line always starts further on.
        first = line.left(std::max(cut, 1));
        p->drawText(QRectF(lineBox.left(), lineBox.top(), lineBox.width(), 16), Qt::AlignLeft | Qt::TextSingleLine,
                    first);
        p->drawText(QRectF(lineBox.left(), lineBox.top() + 16, lineBox.width(), 16), Qt::AlignLeft | Qt::TextSingleLine,
                    fm.elidedText(line.mid(first.size()), Qt::ElideRight, lineBox.width()));
    }
    if (b.customerConfirmedAt)
        paintConfirmed(p, QPointF(middle.left(), lineBox.bottom() + 4));
}

// ---- BookingListHead

BookingListHead::BookingListHead(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

// The row width is that of the list's viewport, or −1 when there are no rows to follow. It comes
// from outside because a scroll bar makes the rows narrower than the head.
void BookingListHead::setColumns(const QList<BookingColumn> &columns, const BookingSort &sort, qreal rowWidth)
{
    m_columns = columns;
    m_sort = sort;
    m_rowWidth = rowWidth;
    update();
}

// A column that isn't laid out at the present width gives a null rectangle.
QRectF BookingListHead::cellRect(SortCol col) const
{
    const QList<qreal> widths = columnWidths(m_columns, rowWidth() - 20);
    qreal x = 10;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].col == col)
            return {x, 0, widths[i], qreal(height())};
        x += widths[i];
    }
    return {};
}

std::optional<SortCol> BookingListHead::columnAt(qreal x) const
{
    for (const BookingColumn &c : m_columns) {
        const QRectF cell = cellRect(c.col);
        // The left edge belongs to the cell and the right one doesn't, so neighbours never both
        // claim a position. In the outer margins no column is found, and neither a sort nor a tip
        // follows.
        if (x >= cell.left() && x < cell.right())
            return c.col;
    }
    return std::nullopt;
}

QString BookingListHead::tooltipOf(SortCol col) const
{
    return tr("依") + bookingColumnLabel(col, m_sort.column) + tr("排序");
}

void BookingListHead::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme.scheme.surfaceContainer);
    const QFont font = fontOf(TextRole::labelLarge, 600);
    const QFontMetricsF fm(font);
    for (const BookingColumn &c : m_columns) {
        const QRectF cell = cellRect(c.col).adjusted(10, 0, -10, 0);
        const bool sorted = c.col == m_sort.column;
        const QString label = bookingColumnLabel(c.col, m_sort.column);
        // Keeps 17 px for the mark, 3 of gap and 14 of icon, so that a narrow cell elides the
        // label and not the icon.
        const qreal labelWidth = std::min(fm.horizontalAdvance(label), std::max<qreal>(0, cell.width() - 17));
        qreal left = cell.left();
        if (c.col == SortCol::quantity)
            left = cell.center().x() - (labelWidth + 17) / 2;
        drawLine(&p, QRectF(left, cell.top(), labelWidth + 1, cell.height()), label, font,
                 sorted ? theme.scheme.onSurface : theme.scheme.onSurfaceVariant);
        const QRectF icon(left + labelWidth + 3, cell.center().y() - 7, 14, 14);
        if (sorted) {
            if (m_sort.ascending) {
                // The down arrow turned over.
                p.save();
                p.translate(icon.center());
                // Turned about its own centre, which is why the icon is drawn around the origin
                // after the translation.
                p.rotate(180);
                paintLineIcon(p, Icon::arrowDown, QRectF(-7, -7, 14, 14), theme.scheme.primary);
                p.restore();
            } else {
                paintLineIcon(p, Icon::arrowDown, icon, theme.scheme.primary);
            }
        } else {
            p.setOpacity(0.7);
            p.save();
            p.translate(icon.center());
            p.rotate(90);
            paintLineIcon(p, Icon::swap, QRectF(-7, -7, 14, 14), theme.tokens.textFaint);
            p.restore();
            p.setOpacity(1);
        }
    }
}

void BookingListHead::mouseReleaseEvent(QMouseEvent *event)
{
    // The head only reports the wish. The sort itself changes when the owner sends a new state,
    // which comes back through setColumns().
    if (event->button() == Qt::LeftButton)
        if (const auto col = columnAt(event->position().x()))
            Q_EMIT sortRequested(*col);
    QWidget::mouseReleaseEvent(event);
}

bool BookingListHead::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const auto col = columnAt(help->pos().x()))
            QToolTip::showText(help->globalPos(), tooltipOf(*col), this, cellRect(*col).toRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- BookingListTable

BookingListTable::BookingListTable(BookingStore *data, const Clock *clock, BookingListActions actions, QWidget *parent)
    : QWidget(parent), m_data(data), m_clock(clock), m_actions(std::move(actions))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Two nested stacks. The outer one swaps the state page (loading, error) with the content; the
    // inner one swaps the rows with the empty states, so that head and footer stay in place for
    // those.
    m_pages = new QStackedWidget;
    m_card = new AppCard(m_pages, QMargins(0, 0, 0, 0));
    outer->addWidget(m_card);

    m_statePage = new QWidget;
    auto *stateLayout = new QVBoxLayout(m_statePage);
    stateLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_statePage);

    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_head = new BookingListHead(m_content);
    // Goes through the member, not the constructor's parameter, which has been moved from by now.
    connect(m_head, &BookingListHead::sortRequested, this, [this](SortCol col) {
        if (m_actions.toggleSort)
            m_actions.toggleSort(col);
    });
    column->addWidget(m_head);
    column->addWidget(new Rule);
    m_body = new QStackedWidget(m_content);
    m_model = new BookingListModel(this);
    m_delegate = new BookingRowDelegate(data, clock, false, this);
    m_view = bodyView(m_model, m_delegate, m_body);
    m_view->setContentsMargins(0, 0, 0, 8);
    // The filter tells the viewport's resizes, which also happen without a resize of the table
    // itself.
    m_view->viewport()->installEventFilter(this);
    connectOpen(m_view, m_model, m_actions);
    m_body->addWidget(m_view);
    m_bodyState = new QWidget;
    auto *bodyStateLayout = new QVBoxLayout(m_bodyState);
    bodyStateLayout->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_bodyState);
    column->addWidget(m_body, 1);
    m_footer = smallText(QString(), false);
    column->addWidget(footerBar(m_footer, smallText(tr("時間皆為台北時間"), true)));
    m_pages->addWidget(m_content);
    // Last, because it uses the pages, head, model, delegate and footer made above. The empty
    // state has neither bookings nor an error and so shows the loading view.
    setState({});
}

QList<SortCol> BookingListTable::columns() const
{
    QList<SortCol> out;
    for (const BookingColumn &c : m_head->columns())
        out << c.col;
    return out;
}

QString BookingListTable::footerText() const { return m_footer->text(); }

void BookingListTable::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyColumns();
}

bool BookingListTable::eventFilter(QObject *watched, QEvent *event)
{
    // The body's scroll bar comes and goes with the rows: the head follows the rows' width.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        applyColumns();
    return QWidget::eventFilter(watched, event);
}

void BookingListTable::applyColumns()
{
    // The table's own width decides which columns there are and the present sort decides their
    // labels; only then are the least widths raised.
    const QList<BookingColumn> columns = withLeastWidths(bookingColumns(width(), m_state.sort.column), m_state.sort.column);
    // Visibility is asked relative to the table, so the answer is right even while the table
    // itself is hidden.
    const bool rows = m_body->currentWidget() == m_view && m_view->isVisibleTo(this);
    m_head->setColumns(columns, m_state.sort, rows ? m_view->viewport()->width() : -1);
    m_delegate->setColumns(columns, m_state.sort.column);
    // The view doesn't notice a change inside its delegate, so it is told to repaint. No new
    // layout is needed, as table rows have one height whatever the columns.
    m_view->viewport()->update();
}

void BookingListTable::showStateView(QWidget *view, bool inBody)
{
    // Only hidden and deleted later: a click on retry can lead back here while that button's click
    // is still being handled.
    retire(m_stateView);
    m_stateView = view;
    QWidget *holder = inBody ? m_bodyState : m_statePage;
    holder->layout()->addWidget(view);
}

void BookingListTable::setState(const BookingListViewState &state)
{
    // Stored first, since applyColumns() reads the sort from it, now and on later resizes.
    m_state = state;
    const Look look = lookOf(state);
    const QString message = state.error ? bookingErrorText(state.error) : QString();
    // The list reloads often, so the state view is kept while it would say the same. Rebuilding it
    // each time would take a button from under the pointer. It is rebuilt for another look, for a
    // missing view or for a new error text.
    const bool rebuild = look != m_look || !m_stateView || (look == Look::error && message != m_lastMessage);
    m_look = look;
    m_lastMessage = message;
    switch (look) {
    case Look::loading:
        if (rebuild)
            showStateView(new BookingLoadingView(tr("載入預約中…")), false);
        m_pages->setCurrentWidget(m_statePage);
        // Returns before the model is touched, so the rows of the last state stay in it behind the
        // state page.
        return;
    case Look::error:
        if (rebuild)
            showStateView(new BookingErrorView(message, [f = m_actions.retry] {
                              if (f)
                                  f();
                          }),
                          false);
        m_pages->setCurrentWidget(m_statePage);
        return;
    case Look::rows:
    case Look::empty:
    case Look::noMatch:
        break;
    }
    m_pages->setCurrentWidget(m_content);
    // Before setBookings(), so that rows repainted by the model's signals already use the columns
    // and the sort they belong to.
    applyColumns();
    // Day bands make sense only in the order of time; on other sorts one day would be scattered
    // over the list.
    m_model->setBookings(state.shown, state.sort.column == SortCol::time);
    if (look == Look::rows) {
        retire(m_stateView);
        // Cleared so that the next state without rows counts as having no view and builds one.
        m_stateView = nullptr;
        m_body->setCurrentWidget(m_view);
        // Again, now that the rows are the current page: the first call may have found the state
        // page there and given the head −1 instead of the viewport's width.
        applyColumns();
    } else {
        if (rebuild)
            showStateView(emptyView(m_data, state, m_actions), true);
        m_body->setCurrentWidget(m_bodyState);
    }
    // The loaded list can be dereferenced here, because lookOf() gives these three looks only when
    // it is present.
    m_footer->setText(bookingFooterText(int(state.shown.size()), int(state.loaded->size())));
}

// ---- BookingPhoneList

namespace {

// The phone rows: a list that scrolls when the page leaves it less than its rows need.
class PhoneRowsView final : public QListView {
public:
    using QListView::QListView;

    // The height of the rows, measured no further than `limit`.
    int rowsHeight(int limit) const
    {
        int height = 0;
        // Stops as soon as the limit is reached, which keeps long lists cheap. With rows of 78 and
        // a limit of 240 it measures four (312) and returns 240. Without a model, or with a limit
        // of 0, the height is 0.
        for (int row = 0; model() && row < model()->rowCount() && height < limit; ++row)
            height += sizeHintForIndex(model()->index(row, 0)).height();
        return std::min(height, limit);
    }
    // The rows' heights changed: lay them out again. A hidden view does so when it is shown (a
    // layout scheduled while hidden would be dropped).
    void relayout()
    {
        if (isVisible())
            scheduleDelayedItemsLayout();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QListView::showEvent(event);
        scheduleDelayedItemsLayout();
        // Carried out at once, so the rows have their places before the view is first painted.
        executeDelayedItemsLayout();
    }
};

// The page of the phone rows: the card as tall as the rows, or as the page when they need more
// (they scroll inside it then), and the counts under it. Only the rows that fit are measured.
class PhoneRowsPage final : public QWidget {
public:
    // The least height the card keeps before the section's own scrolling takes over.
    static constexpr int kLeast = 240;

    PhoneRowsPage(PhoneRowsView *view, KitText *footer) : m_view(view), m_footer(footer)
    {
        m_card = new AppCard(view, QMargins(0, 0, 0, 0), this);
        footer->setParent(this);
        // The view must have its model already. The view connected to these signals when it got
        // the model, so its own handling runs before the page measures the rows.
        QAbstractItemModel *model = view->model();
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(model, signal, this, [this] { rowsChanged(false); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { rowsChanged(false); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { rowsChanged(false); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { rowsChanged(true); });
    }

    // Up to 240 px of rows plus the footer, less when the rows need less. Being the minimum too,
    // it stops the page from being squeezed further.
    QSize sizeHint() const override { return {m_card->sizeHint().width(), m_view->rowsHeight(kLeast) + footerHeight()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // What the rows show or how tall they are changed (the list lays itself out again when rows
    // come or go; a changed row may have a new height).
    void rowsChanged(bool heights)
    {
        if (heights)
            m_view->relayout();
        place();
        updateGeometry();
    }

    void place()
    {
        const int footer = footerHeight();
        // The card takes the page's width first: the rows' heights follow the width.
        m_card->setGeometry(0, 0, width(), m_card->height());
        const int room = std::max(0, height() - footer);
        // A page of 600 with a footer of 26 leaves 574. Rows of 400 give a card of 400 with the
        // footer right under it; rows of 900 give a card of 574 that scrolls inside.
        const int card = m_view->rowsHeight(room);
        m_card->setGeometry(0, 0, width(), card);
        m_footer->setGeometry(0, card, width(), footer);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    int footerHeight() const
    {
        // The footer may wrap on a narrow page, so its height follows the width. The floor of 1
        // covers the time before the page has one, and a negative answer falls back to the size
        // hint.
        const int forWidth = m_footer->hasHeightForWidth() ? m_footer->heightForWidth(std::max(1, width())) : -1;
        return forWidth >= 0 ? forWidth : m_footer->sizeHint().height();
    }

    PhoneRowsView *m_view;
    KitText *m_footer;
    AppCard *m_card = nullptr;
};

} // namespace

BookingPhoneList::BookingPhoneList(BookingStore *data, const Clock *clock, BookingListActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    outer->addWidget(m_pages);

    // The state card stands at the top of what the section leaves it.
    m_statePage = new QWidget;
    auto *stateColumn = new QVBoxLayout(m_statePage);
    stateColumn->setContentsMargins(0, 0, 0, 0);
    m_stateCard = new AppCard(nullptr, QMargins(0, 0, 0, 0));
    stateColumn->addWidget(m_stateCard);
    stateColumn->addStretch(1);
    m_pages->addWidget(m_statePage);

    m_model = new BookingListModel(this);
    m_delegate = new BookingRowDelegate(data, clock, true, this);
    auto *view = new PhoneRowsView;
    // Sets the model as well, which has to happen before the PhoneRowsPage below connects to it.
    configureBodyView(view, m_model, m_delegate);
    // Row heights depend on the width here, as the detail line may wrap, so a resize must lay the
    // rows out again.
    view->setResizeMode(QListView::Adjust);
    m_view = view;
    connectOpen(m_view, m_model, m_actions);
    m_footer = smallText(QString(), false);
    m_footer->setContentsMargins(4, 10, 4, 0);
    m_rowsPage = new PhoneRowsPage(view, m_footer);
    m_pages->addWidget(m_rowsPage);
    // Last, because it needs the page, the delegate and the footer; with an empty state it shows
    // the loading view.
    setState({});
}

QString BookingPhoneList::footerText() const { return m_footer->text(); }

void BookingPhoneList::setState(const BookingListViewState &state)
{
    const Look look = lookOf(state);
    const QString message = state.error ? bookingErrorText(state.error) : QString();
    // The same rule as in the table: an unchanged state keeps its view. The old view is not
    // forgotten when rows appear, but leaving the rows changes the look and so builds a new one.
    const bool rebuild = look != m_look || !m_stateView || (look == Look::error && message != m_lastMessage);
    m_look = look;
    m_lastMessage = message;
    // Holds because the constructor put a PhoneRowsPage there.
    auto *page = static_cast<PhoneRowsPage *>(m_rowsPage);
    // Compared before setColumns() overwrites the delegate's sort.
    const bool newSort = m_delegate->sortedOn() != state.sort.column;
    // Phone rows have no columns, so only the sort matters. It is set ahead of the bookings
    // because the height of a row depends on it.
    m_delegate->setColumns({}, state.sort.column);
    if (newSort)
        page->rowsChanged(true); // the date line comes or goes
    if (look == Look::rows) {
        m_model->setBookings(state.shown, state.sort.column == SortCol::time);
        m_footer->setText(bookingFooterText(int(state.shown.size()), int(state.loaded->size())) +
                          tr("・時間皆為台北時間"));
        m_pages->setCurrentWidget(m_rowsPage);
        // Needed although the model's signals also place the card: the footer was set after them
        // and may have a new height, and an unchanged list sends no signal at all.
        page->place();
        return;
    }
    // Lets go of the rows while a state is shown; the next bookings then come in as one insertion.
    m_model->setBookings({}, false);
    if (rebuild) {
        QWidget *view = nullptr;
        if (look == Look::loading) {
            view = new BookingLoadingView(tr("載入預約中…"));
        } else if (look == Look::error) {
            view = new BookingErrorView(message, [f = m_actions.retry] {
                if (f)
                    f();
            });
        } else {
            // The empty states without buttons.
            view = new QWidget;
            auto *col = new QVBoxLayout(view);
            col->setContentsMargins(16, 32, 16, 32);
            col->setSpacing(0);
            auto *icon = new QLabel(view);
            icon->setPixmap(lineIcon(Icon::eventNote, currentTokens().textFaint).pixmap(36, 36));
            col->addWidget(icon, 0, Qt::AlignHCenter);
            col->addSpacing(10);
            const bool none = look == Look::empty;
            auto *title = new KitText(none ? tr("這段期間沒有預約") : tr("沒有符合條件的預約"),
                                      textStyle(TextRole::titleSmall).withWeight(600), view);
            title->setTextAlignment(Qt::AlignHCenter);
            col->addWidget(title);
            col->addSpacing(4);
            auto *text = new KitText(none ? tr("可以調整日期區間，或建立一筆新的預約。") : tr("試試清除搜尋文字或狀態篩選。"),
                                     textStyle(TextRole::bodySmall), view);
            text->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
            text->setTextAlignment(Qt::AlignHCenter);
            text->setWordWrap(true);
            col->addWidget(text);
        }
        // Loading and error views get a set height inside the card; the empty states keep the
        // height of their texts.
        if (look == Look::loading || look == Look::error)
            view->setFixedHeight(240);
        if (m_stateView)
            m_stateView->hide();
        m_stateCard->setChild(view);
        m_stateView = view;
    }
    m_pages->setCurrentWidget(m_statePage);
}

} // namespace tovalia

#include "moc_booking_list_table.cpp"
