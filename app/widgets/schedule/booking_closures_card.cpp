/*
 * Shows the closures of the coming year in a card that holds a loading view, an error view, an
 * empty state or a list of rows, and deletes a row's closures after a confirmation.
 * ClosureListState supplies the closures, the load error and the marks of running deletions; its
 * changes and those of the store both lead to refresh. refresh describes the wanted content as a
 * string, rebuilds when that differs from the last one, and then sets each row's ring. deleteGroup
 * is a coroutine that outlasts the click, so it tests its pointers again after waiting.
 */
#include "widgets/schedule/booking_closures_card.h"

#include "core/task_util.h"
#include "models/booking/booking_store.h"
#include "models/schedule/closure_list_state.h"
#include "models/booking/taipei_time.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_dialogs.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/booking/resource_avatar.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"
#include "widgets/common/status_pill.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("BookingClosures", text); }

constexpr int kRowSide = 16;
constexpr int kBadgeGap = 12;
constexpr int kEmptyColumn = 420; // the widest column of a compact empty state

// Closures not yet loaded and an empty list share the explaining text. Otherwise the number is
// that of the groups, which are the rows shown: five closures merged into two groups count as 2.
QString subtitleFor(const std::optional<QList<Closure>> &closures, qsizetype groups)
{
    if (!closures || closures->isEmpty())
        return tr("未來一年內不開放預約的日期與時段");
    return tr("未來一年共 ") + QString::number(groups) + tr(" 筆・全店或單一資源、整天或某個時段");
}

// A thin line between rows in the border colour, 72 in from the left (past the badge) and 16
// from the right.
class DividerLine : public QWidget {
public:
    explicit DividerLine(QWidget *parent = nullptr) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // 44 repeats the badge's fixed width, so 16 + 44 + 12 puts the line's start where the
        // row's text begins. A change to the badge's size has to be made here as well.
        p.fillRect(rect().adjusted(kRowSide + 44 + kBadgeGap, 0, -kRowSide, 0), currentTheme().tokens.border);
    }
};

// The muted colour is set as a function of the theme, not as a fixed value; without it the label
// keeps its default colour.
KitText *smallText(const QString &text, bool muted)
{
    auto *label = new KitText(text, textStyle(TextRole::bodySmall));
    label->setMaxLines(1);
    if (muted)
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

} // namespace

// ---- ClosureHoverRow

ClosureHoverRow::ClosureHoverRow(QWidget *parent) : QWidget(parent)
{
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    // m_share is the current strength of the hover fill, from 0 to 1. Each animation step stores
    // it and asks for a repaint.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_share = v.toDouble();
        update();
    });
}

void ClosureHoverRow::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    m_fade->stop();
    // The fade starts from the strength reached so far. If the pointer leaves at 0.4, the fill
    // fades from 0.4 to 0 instead of jumping to full first.
    m_fade->setStartValue(m_share);
    m_fade->setEndValue(hovered ? 1.0 : 0.0);
    m_fade->start();
}

void ClosureHoverRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void ClosureHoverRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void ClosureHoverRow::paintEvent(QPaintEvent *)
{
    if (m_share <= 0)
        return;
    QPainter p(this);
    // The fill's own alpha is scaled by the share, so a half-finished fade shows half of the
    // theme's hover tint.
    p.fillRect(rect(), withAlphaFactor(currentTheme().tokens.subtleFill, m_share));
}

// ---- ClosureDateBadge

ClosureDateBadge::ClosureDateBadge(const std::optional<QDateTime> &day, bool errorTone, QWidget *parent)
    : QWidget(parent), m_day(day), m_error(errorTone)
{
    setFixedSize(44, 46);
    // Month and day are painted, not held in labels, so they are given to assistive tools as a
    // name: 5 March becomes "3月5".
    setAccessibleName(monthText() + dayText());
}

// Without a date the month stays empty and the day reads "?", so the badge keeps its size and
// place in the row.
QString ClosureDateBadge::monthText() const
{
    return m_day ? QString::number(m_day->date().month()) + tr("月") : QString();
}

QString ClosureDateBadge::dayText() const { return m_day ? QString::number(m_day->date().day()) : u"?"_s; }

// Looked up again on each paint, so the badge follows the theme. Border, fill and text all derive
// from this one colour.
QColor ClosureDateBadge::toneColor() const
{
    const AppTheme &theme = currentTheme();
    return m_error ? theme.scheme.error : theme.tokens.warning;
}

void ClosureDateBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tone = toneColor();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withAlpha(tone, 0.22), 1));
    p.setBrush(withAlpha(tone, 0.08));
    p.drawRoundedRect(box, 10, 10);

    p.setPen(tone);
    p.setFont(appFont(textStyle(TextRole::labelSmall).withSize(12).withWeight(600)));
    // The month's box spans 5 to 21 and the day's 20 to 42 within the height of 46; each text is
    // centred in its own box.
    p.drawText(QRectF(0, 5, width(), 16), Qt::AlignHCenter | Qt::AlignVCenter, monthText());
    p.setFont(appFont(textStyle(TextRole::titleMedium).withSize(17).withWeight(700)));
    p.drawText(QRectF(0, 20, width(), 22), Qt::AlignHCenter | Qt::AlignVCenter, dayText());
}

// ---- ClosureRow

ClosureRow::ClosureRow(const ClosureGroup &group, const BookingStore *store, const Clock &clock, QWidget *parent)
    : ClosureHoverRow(parent), m_group(group), m_key(group.key())
{
    // The group's first closure stands for all of them in the scope, time and note. The date
    // label, the badge and the pill come from the group as a whole.
    const Closure &first = group.first();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kRowSide, 12, kRowSide - 4, 12);
    row->setSpacing(0);

    m_badge = new ClosureDateBadge(group.from(), closureBadgeIsError(group), this);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    row->addSpacing(kBadgeGap);

    auto *middle = new QWidget(this);
    auto *column = new QVBoxLayout(middle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(6);
    auto *label = new KitText(group.dateLabel(), textStyle(TextRole::bodyMedium).withWeight(600));
    label->setMaxLines(1);
    label->setToolTip(plainToolTip(group.dateLabel()));
    head->addWidget(label, 0);
    // m_texts collects the row's texts in display order for shownTexts, so a text added to the row
    // should be appended here too.
    m_texts << group.dateLabel();
    if (const auto pill = closureDayPill(group, clock)) {
        head->addWidget(new StatusPill(*pill, StatusTone::warning), 0, Qt::AlignVCenter);
        m_texts << *pill;
    }
    head->addStretch(1);
    column->addLayout(head);

    auto *details = new QWidget(middle);
    auto *flow = new FlowLayout(details, 8, 2);
    auto *scope = new QWidget(details);
    auto *scopeRow = new QHBoxLayout(scope);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    scopeRow->setSpacing(6);
    // This copy has to live as long as the resource pointer below, which points into it. Looping
    // over a temporary list would leave that pointer dangling.
    const QList<Resource> resources = store ? store->resources() : QList<Resource>{};
    const Resource *resource = nullptr;
    for (const Resource &r : resources)
        if (first.resourceId && r.id == first.resourceId)
            resource = &r;
    // No match means that the closure names no resource, that its id is not in the list, or that
    // there is no store. The row then shows the store icon instead of a coloured dot.
    m_dot = resource != nullptr;
    if (resource)
        scopeRow->addWidget(new ResourceDot(resourceColor(*resource), 8, scope), 0, Qt::AlignVCenter);
    else
        scopeRow->addWidget(new KitIconView(lineIcon(Icon::store), 14, [] { return currentTheme().scheme.onSurfaceVariant; },
                                            scope),
                            0, Qt::AlignVCenter);
    const QString scopeLabel = closureScopeLabel(first, resources);
    scopeRow->addWidget(smallText(scopeLabel, true), 0, Qt::AlignVCenter);
    flow->addWidget(scope);
    m_texts << scopeLabel;
    const QString time = closureTimeText(first);
    flow->addWidget(smallText(time, true));
    m_texts << time;
    // The note is limited to 320 wide and one line so that a long one can't take over the row; the
    // tooltip carries the full text.
    if (!first.note.isEmpty()) {
        auto *note = smallText(first.note, true);
        note->setMaximumWidth(320);
        note->setToolTip(plainToolTip(first.note));
        flow->addWidget(note);
        m_texts << first.note;
    }
    column->addWidget(details);
    row->addWidget(middle, 1, Qt::AlignVCenter);

    // The bin and the ring sit side by side in the layout, and setDeleting shows one of them at a
    // time. With the bin hidden, a second click can't reach a row that is being deleted.
    m_delete = iconButton(lineIcon(Icon::trash), closureDeleteTooltip(group), 20, this);
    connect(m_delete, &QToolButton::clicked, this, &ClosureRow::deleteClicked);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    m_ring = new SpinnerWidget(18, 2, {}, this);
    m_ring->setAccessibleName(tr("刪除中"));
    m_ring->hide();
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
}

QStringList ClosureRow::shownTexts() const { return m_texts; }

void ClosureRow::setDeleting(bool deleting)
{
    m_delete->setVisible(!deleting);
    m_ring->setVisible(deleting);
}

// ---- BookingClosuresCard

BookingClosuresCard::BookingClosuresCard(BookingStore *store, ClosureListState *state, const Clock &clock, QWidget *parent)
    : BookingSectionCard(tr("店休與不開放時段"), nullptr, QMargins(0, 0, 0, 8), QString(), lineIcon(Icon::eventBusy),
                         nullptr, parent),
      m_store(store), m_state(state), m_clock(clock)
{
    m_sync = new BookingSyncIndicator(false);
    setTrailing(m_sync);
    if (m_state)
        connect(m_state, &ClosureListState::changed, this, &BookingClosuresCard::refresh);
    // The shape string holds closure data but no resource names or colours, so a store change
    // would go unnoticed by the comparison. Clearing it forces a rebuild.
    if (m_store)
        connect(m_store, &BookingStore::changed, this, [this] {
            m_shape.clear(); // names and colours of resources may have changed
            refresh();
        });
    refresh();
}

// Gives null when no row has the key, for example while the card shows its loading or empty view.
// The pointer is good until the next rebuild.
ClosureRow *BookingClosuresCard::rowFor(const QString &key) const
{
    for (ClosureRow *row : m_rows)
        if (row->key() == key)
            return row;
    return nullptr;
}

void BookingClosuresCard::refresh()
{
    const std::optional<QList<Closure>> closures = m_state ? m_state->closures() : std::nullopt;
    const QList<ClosureGroup> groups = closures ? ClosureGroup::build(*closures) : QList<ClosureGroup>{};
    m_subtitle = subtitleFor(closures, groups.size());
    setSubtitle(m_subtitle);
    // The indicator is for a reload over content already on show. During the first load the
    // loading view takes that role.
    m_sync->setActive(m_state && m_state->isLoading() && closures.has_value());

    // What the content shows; rebuilt only when it changes, so a run's deletion toggles its ring
    // without rebuilding the rows under the pointer.
    QString shape;
    const std::optional<QString> error = m_state ? m_state->error() : std::nullopt;
    if (!closures)
        shape = error ? u"error:"_s + *error : u"loading"_s;
    else if (closures->isEmpty())
        shape = u"empty"_s;
    else {
        shape = u"rows:"_s + error.value_or(QString()) + u'\n';
        // Each closure contributes its JSON and, separately, its id, with -1 for a missing one. A
        // changed note or a replaced id therefore changes the shape, and the line breaks keep
        // neighbouring entries apart.
        for (const Closure &c : *closures)
            shape += QString::fromStdString(c.toJson().dump()) + QString::number(c.id.value_or(-1)) + u'\n';
        shape += ymd(taipeiToday(m_clock)); // the day pills move with the date
    }
    if (shape != m_shape) {
        m_shape = shape;
        rebuildContent();
    }
    // Runs on each refresh, also right after a rebuild: new rows start with the ring hidden, so a
    // deletion still running has to be marked again.
    for (ClosureRow *row : std::as_const(m_rows))
        row->setDeleting(m_state && m_state->isDeleting(row->key()));
}

void BookingClosuresCard::rebuildContent()
{
    // The old rows go with the content that is being replaced, so their pointers are dropped
    // first. buildRows fills the list again, and in the other cases it stays empty.
    m_rows.clear();
    const std::optional<QList<Closure>> closures = m_state ? m_state->closures() : std::nullopt;
    const std::optional<QString> error = m_state ? m_state->error() : std::nullopt;
    QWidget *content = nullptr;
    // Closures and error are tested together. Neither means still loading, and an error without
    // closures gets the full error view. An error next to loaded rows leaves the rows in place,
    // and buildRows puts a banner above them.
    if (!closures && !error) {
        m_shows = Shows::loading;
        content = new BookingLoadingView(tr("載入中…"));
        content->setFixedHeight(120);
    } else if (!closures) {
        m_shows = Shows::error;
        // The error is certain to be set here, as the case without one was handled above. The
        // state is captured and tested again when retry is pressed, which may be much later.
        content = new BookingErrorView(*error, [state = m_state] {
            if (state)
                state->requestLoad(false);
        });
        content->setFixedHeight(180);
    } else if (closures->isEmpty()) {
        m_shows = Shows::empty;
        QPushButton *add = outlinedButton(tr("新增店休"));
        add->setIcon(lineIcon(Icon::add));
        connect(add, &QPushButton::clicked, this, [this] {
            if (m_state)
                m_state->requestAdd();
        });
        auto *empty = new BookingEmptyView(
            lineIcon(Icon::eventAvailable), tr("近期沒有店休"),
            tr("國定假日、員工休假、包廂維修、某天下午有事時，新增店休或不開放時段，那段時間就不會被預約。"), add);
        // Tall enough for the message wrapped in the empty state's widest column, whatever the
        // card's width (its size hint counts the message as one line).
        int need = empty->sizeHint().height();
        if (auto *state = empty->findChild<EmptyState *>(); state && state->hasHeightForWidth())
            need = std::max(need, state->heightForWidth(kEmptyColumn));
        empty->setMinimumHeight(need + 24);
        // No wider than that column with its margins: wider, the empty state's layout would
        // measure the message at a width its column never takes, and squeeze it.
        empty->setMaximumWidth(kEmptyColumn + 2 * 24);
        content = new QWidget;
        auto *centred = new QHBoxLayout(content);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addWidget(empty, 0, Qt::AlignHCenter);
    } else {
        m_shows = Shows::rows;
        content = buildRows(ClosureGroup::build(*closures));
    }
    setContent(content);
}

QWidget *BookingClosuresCard::buildRows(const QList<ClosureGroup> &groups)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A failed reload keeps the rows of the last good one, so the banner says that they may be out
    // of date and offers a retry.
    if (m_state && m_state->error()) {
        auto *banner = new BookingStaleBanner(*m_state->error(), [state = m_state] {
            if (state)
                state->requestLoad(false);
        });
        auto *holder = new QWidget;
        auto *h = new QVBoxLayout(holder);
        h->setContentsMargins(kRowSide, 0, kRowSide, 8);
        h->addWidget(banner);
        column->addWidget(holder);
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (i > 0)
            column->addWidget(new DividerLine);
        auto *row = new ClosureRow(groups.at(i), m_store.data(), m_clock);
        // The handler gets its own copy of the group, because the list passed in is gone by the
        // time the button is clicked.
        const ClosureGroup group = groups.at(i);
        connect(row, &ClosureRow::deleteClicked, this,
                [this, group] { startDetached(deleteGroup(group), "closure deletion"); });
        column->addWidget(row);
        m_rows.append(row);
    }
    return box;
}

// The group is taken by value so that it lives in the coroutine's frame. A reference could dangle,
// since a refresh during the wait may destroy the row and the handler that holds the original.
QCoro::Task<void> BookingClosuresCard::deleteGroup(ClosureGroup group)
{
    QPointer<BookingClosuresCard> self(this);
    const QString key = group.key();
    // A group whose deletion is already running is left alone, so its closures are not sent twice.
    if (!m_store || !m_state || m_state->isDeleting(key))
        co_return;
    const QString scope = closureScopeLabel(group.first(), m_store->resources());
    const bool confirmed = co_await answerOf(confirmBookingAction(this, closureDeleteTitle(group),
                                                                  closureDeleteMessage(group, scope), tr("刪除"), true));
    // While the question was open the card may have been destroyed, the store or state may have
    // gone, or the same group may have been deleted from elsewhere. All of it is checked again
    // before anything is sent.
    if (!self || !confirmed || !m_store || !m_state || m_state->isDeleting(key))
        co_return;

    const QList<qint64> ids = group.ids();
    if (ids.isEmpty()) {
        // Nothing could be sent: saying it was deleted would report a failure as a success.
        showBookingSnack(this, tr("無法刪除這筆店休：找不到它的編號"), std::nullopt, true);
        m_state->requestLoad(true);
        co_return;
    }

    // A guarded pointer of its own, because the state can outlive the card. The mark set on the
    // next line can then be cleared even when the card is gone.
    QPointer<ClosureListState> state = m_state;
    state->setDeleting(key, true);
    // Every deletion starts at once; all of them are awaited, also after one has failed, so that
    // the reload shows what is really left.
    std::vector<QCoro::Task<void>> runs;
    // Closures without an id are skipped. The check above has made sure that the group has at
    // least one id.
    for (const Closure &c : group.items)
        if (c.id)
            runs.push_back(m_store->deleteClosure(c));
    std::optional<QString> failure;
    for (QCoro::Task<void> &run : runs) {
        // The exception is carried out of the catch block so that the loop goes on to the next
        // run. Only the first failure becomes the message: if the second and third of three runs
        // fail, the second's text is shown and the third is still awaited.
        std::exception_ptr error;
        try {
            co_await run;
        } catch (...) {
            error = std::current_exception();
        }
        if (error && !failure) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                failure = bookingErrorText(e);
            } catch (...) {
                failure = tr("刪除失敗");
            }
        }
    }
    // The message needs the card as its anchor, so it is dropped when the card is gone. The state
    // is brought up to date below either way.
    if (self) {
        if (failure)
            showBookingSnack(this, *failure, std::nullopt, true);
        else
            showBookingSnack(this, tr("已刪除店休"));
    }
    if (state) {
        if (failure)
            state->requestLoad(true);
        // The mark is cleared after success and failure alike. Left set, it would keep the ring
        // turning on a row that remains and make deleteGroup refuse another try.
        state->setDeleting(key, false);
    }
}

} // namespace tovalia

#include "moc_booking_closures_card.cpp"
