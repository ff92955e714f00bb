/*
 * Most of these views are built once in their constructor from shared kit widgets and handed to
 * `centredScroll` or `single`, which fit the content into the view. Two keep changing afterwards:
 * the loading view swaps a spinner and a placeholder list as its height changes, and the sync
 * indicator runs a fade and a turn animation whose latest values its paint code reads. The status
 * chip, the legend's dots and the calendar shimmer draw themselves and look up their colours at
 * each paint. Nothing here loads data: a retry click only calls the function the owner passed in.
 */
#include "widgets/booking/booking_state_views.h"

#include "models/booking/booking_models.h"
#include "theme/booking_tone.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/common/callout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/status_pill.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// `inner` centred in a scrolling area that fills `outer`.
void centredScroll(QWidget *outer, QWidget *inner)
{
    auto *layout = new QVBoxLayout(outer);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(outer);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    auto *v = new QVBoxLayout(holder);
    v->setContentsMargins(0, 0, 0, 0);
    // The equal stretches above and below centre `inner` while there is room to spare; once it is
    // taller than the view they shrink to nothing and the area scrolls vertically.
    v->addStretch(1);
    v->addWidget(inner, 0, Qt::AlignHCenter);
    v->addStretch(1);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false); // setWidget turns the fill on
    layout->addWidget(scroll);
}

// `outer` must not have a layout yet, as Qt refuses a second one. The child becomes a child of
// `outer`, whose size hint then follows the child's through the layout.
void single(QWidget *outer, QWidget *child)
{
    auto *layout = new QVBoxLayout(outer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

// Draws three quarters of a circle, starting at `angle` degrees. Qt counts arc angles in
// sixteenths of a degree, counterclockwise, so the negated start makes a growing angle turn the
// arc clockwise.
void paintArc(QPainter &p, const QRectF &box, qreal stroke, qreal angle, const QColor &color)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The pen straddles the path, so half the stroke is taken off each side to stay inside the
    // box: a 14 px box with stroke 2 leaves a 12 px circle.
    const qreal inset = stroke / 2;
    p.drawArc(box.adjusted(inset, inset, -inset, -inset), int(-angle * 16), 270 * 16);
}

// An endless turn of one second that passes 0 to 360 degrees to `step`. It is returned stopped;
// the caller starts it. `owner` is both its parent and the connection's context, so `step` may use
// the owner's members.
QVariantAnimation *turning(QObject *owner, std::function<void(qreal)> step)
{
    auto *turn = new QVariantAnimation(owner);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(1000);
    turn->setLoopCount(-1);
    QObject::connect(turn, &QVariantAnimation::valueChanged, owner,
                     [step = std::move(step)](const QVariant &v) { step(v.toDouble()); });
    return turn;
}

} // namespace

// ---- BookingLoadingView

BookingLoadingView::BookingLoadingView(const QString &label, QWidget *parent) : QWidget(parent)
{
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stack = new QStackedLayout(this);
    auto *spinnerBox = new QWidget(this);
    auto *sv = new QVBoxLayout(spinnerBox);
    sv->setContentsMargins(0, 0, 0, 0);
    m_spinner = new SpinnerWidget(22, 2.5, {}, spinnerBox);
    sv->addWidget(m_spinner, 0, Qt::AlignCenter);
    // The spinner has to be the first page: `rebuild` goes back to it by index 0.
    m_stack->addWidget(spinnerBox);
    // The list sits in a box without a layout, so that it never makes the view taller than the
    // room it has; the box clips it.
    m_listBox = new QWidget(this);
    m_stack->addWidget(m_listBox);
    // `m_rows` starts at -1, which `rowsFor` never returns, so this first call always sets up a
    // page.
    rebuild();
}

int BookingLoadingView::rowsFor(std::optional<int> height)
{
    if (!height)
        return 4;
    if (*height < 120)
        return 0;
    // 24 is the list's top and bottom margin (12 each) and 64 its row height, as passed in
    // `rebuild`. A height of 120 gives 96 / 64 = 1 row, 300 gives 276 / 64 = 4, and from 408 on it
    // stays at 6.
    return std::clamp((*height - 24) / 64, 1, 6);
}

void BookingLoadingView::setUnbounded(bool unbounded)
{
    m_unbounded = unbounded;
    // With the Fixed policy a layout gives the view exactly its `sizeHint` height, here 4 * 64 +
    // 24 = 280.
    setSizePolicy(QSizePolicy::Expanding, unbounded ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    rebuild();
    updateGeometry();
}

bool BookingLoadingView::showsSpinner() const { return m_rows == 0; }

int BookingLoadingView::rowCount() const { return m_rows; }

QSize BookingLoadingView::sizeHint() const
{
    // The bounded hint asks for the full 6 rows, 408 px, which is the smallest height at which
    // `rowsFor` returns 6.
    const int rows = m_unbounded ? 4 : 6;
    return {320, rows * 64 + 24};
}

void BookingLoadingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
    // `rebuild` returns early when the row count is unchanged, so the list's width has to follow
    // the view here.
    if (m_list)
        m_list->setGeometry(0, 0, width(), m_list->height());
}

void BookingLoadingView::rebuild()
{
    const int rows = rowsFor(m_unbounded ? std::nullopt : std::optional<int>(height()));
    // Keeps the running list, and with it its animation, during a resize that does not change the
    // number of rows.
    if (rows == m_rows)
        return;
    m_rows = rows;
    delete m_list;
    m_list = nullptr;
    if (rows > 0) {
        // Clipped to its box: the list is a child of the box and never scrolls.
        m_list = new SkeletonList(rows, true, 64, QMargins(16, 12, 16, 12), m_listBox);
        // The box has no layout, so the list is placed by hand. The width comes from the view,
        // since the box may not have its final size yet.
        m_list->setGeometry(0, 0, width(), m_list->height());
        // Qt does not show a child that is added to an already visible parent by itself.
        m_list->show();
        m_stack->setCurrentWidget(m_listBox);
    } else {
        m_stack->setCurrentIndex(0);
    }
}

// ---- BookingErrorView, BookingEmptyView

BookingErrorView::BookingErrorView(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
{
    QPushButton *retry = outlinedButton(tr("重試"));
    retry->setIcon(lineIcon(Icon::refresh));
    // An empty `onRetry` is allowed; the button then does nothing.
    connect(retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    EmptyState::Options options;
    options.action = retry;
    options.color = currentScheme().error;
    options.compact = true;
    centredScroll(this, new EmptyState(lineIcon(Icon::cloudOff), tr("無法載入資料"), message, options));
}

BookingEmptyView::BookingEmptyView(const QIcon &icon, const QString &title, const QString &message, QWidget *action,
                                   QWidget *secondaryAction, QWidget *parent)
    : QWidget(parent)
{
    EmptyState::Options options;
    options.action = action;
    options.secondaryAction = secondaryAction;
    options.groupKey = u"bookings"_s;
    options.compact = true;
    centredScroll(this, new EmptyState(icon, title, message, options));
}

// ---- Callout views

BookingStaleBanner::BookingStaleBanner(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent)
{
    auto *callout = new Callout(tr("無法更新：") + message, StatusTone::danger);
    callout->setIcon(lineIcon(Icon::syncProblem));
    QPushButton *retry = textButton(tr("重試"));
    connect(retry, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] {
        if (onRetry)
            onRetry();
    });
    callout->setTrailing(retry);
    single(this, callout);
}

BookingHint::BookingHint(const QString &text, const QIcon &icon, const QString &toneKey, QWidget *parent)
    : QWidget(parent), m_warning(toneKey == "warn"_L1)
{
    // The key is compared exactly, so "Warn" or the default empty key gives the neutral tone.
    auto *callout = new Callout(text, m_warning ? StatusTone::warning : StatusTone::neutral);
    callout->setIcon(icon);
    single(this, callout);
}

BookingInlineError::BookingInlineError(const QString &message, QWidget *parent) : QWidget(parent)
{
    auto *callout = new Callout(message, StatusTone::danger);
    callout->setIcon(lineIcon(Icon::error));
    single(this, callout);
}

BookingSelectionSummary::BookingSelectionSummary(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *callout = new Callout(text, StatusTone::success);
    callout->setIcon(lineIcon(Icon::checkCircleFilled));
    single(this, callout);
}

// ---- BookingSyncIndicator

BookingSyncIndicator::BookingSyncIndicator(bool active, QWidget *parent)
    : QWidget(parent), m_active(active), m_opacity(active ? 1.0 : 0.0)
{
    // The size is the same whether active or not, so neighbours do not move when the spinner
    // fades.
    setFixedSize(sizeHint());
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        update();
    });
    m_turn = turning(this, [this](qreal a) {
        m_angle = a;
        // The angle is still kept up to date while invisible, but no repaint is asked for.
        if (m_opacity > 0)
            update();
    });
    if (active)
        m_turn->start();
}

void BookingSyncIndicator::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    m_fade->stop();
    // Starts from the opacity reached so far, so a change in mid-fade does not jump: switched off
    // at 0.4, it goes from 0.4 to 0.
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(active ? 1.0 : 0.0);
    m_fade->start();
    if (active)
        m_turn->start();
    else
        connect(m_fade, &QVariantAnimation::finished, m_turn, [this] {
            // The turn goes on until the fade-out has ended. `stop` on an unfinished fade does not
            // emit `finished`, so a fade-out cut short by `setActive(true)` leaves this connection
            // waiting until the fade-in ends; the check then keeps the spinner turning.
            if (!m_active)
                m_turn->stop();
        }, Qt::SingleShotConnection);
}

void BookingSyncIndicator::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0)
        return;
    QPainter p(this);
    p.setOpacity(m_opacity);
    // The 14 px circle sits in the middle of the 22 px width, with 4 px free on either side.
    paintArc(p, QRectF(4, 0, 14, 14), 2, m_angle, currentScheme().primary);
}

// ---- BookingV9UpgradeView

QString BookingV9UpgradeView::messageFor(const QString &workerVersion, const QString &feature)
{
    // Only the wording depends on the version; nothing here compares it with 0.9.0, so the owner
    // decides when the view is due.
    const QString version = workerVersion.isEmpty() ? tr("舊版") : workerVersion;
    return tr("「") + feature + tr("」需要雲端客服 0.9.0 以上（目前 ") + version +
           tr("）。請在「設定 › 雲端客服」更新，大約 1 分鐘，資料都會保留。");
}

BookingV9UpgradeView::BookingV9UpgradeView(const QString &workerVersion, const QString &feature, const QIcon &icon,
                                           QWidget *parent)
    : QWidget(parent)
{
    single(this, new BookingEmptyView(icon, tr("需要先把雲端客服更新到 0.9.0"), messageFor(workerVersion, feature)));
}

// ---- BookingStatusChip

BookingStatusChip::BookingStatusChip(const QString &status, bool compact, QWidget *parent)
    : QWidget(parent), m_status(status), m_label(BookingStatus::label(status)), m_compact(compact)
{
    // Set on the widget because `sizeHint` measures the label with this font and `paintEvent`
    // draws with it.
    setFont(appFont(textStyle(compact ? TextRole::labelSmall : TextRole::labelMedium).withWeight(600)));
    setToolTip(plainToolTip(BookingStatus::describe(status)));
    setAccessibleName(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BookingStatusChip::sizeHint() const
{
    const QFontMetrics fm(font());
    const int padX = m_compact ? 8 : 9;
    const int padY = m_compact ? 2 : 4;
    // The label's line is 1.2 of its text style's size (the font carries it as a point size).
    const int line = int(std::ceil(textStyle(m_compact ? TextRole::labelSmall : TextRole::labelMedium).size * 1.2));
    // Across: padding, the 7 px dot, a 6 px gap, the label, padding; compact that is 29 px plus
    // the label. The height is at least the dot's. A text size of 11 would give a line of 14 and a
    // compact chip 18 px high.
    return {padX + 7 + 6 + fm.horizontalAdvance(m_label) + padX, padY + std::max(line, 7) + padY};
}

void BookingStatusChip::paintEvent(QPaintEvent *)
{
    const BookingTone tone = BookingTone::of(m_status);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(tone.background);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const qreal padX = m_compact ? 8 : 9;
    p.setBrush(tone.accent);
    p.drawEllipse(QRectF(padX, (r.height() - 7) / 2, 7, 7));
    p.setPen(tone.foreground);
    p.setFont(font());
    // 13 is the dot plus the gap and has to match `sizeHint`. The right padding is left inside the
    // text rectangle, as slack for the label.
    p.drawText(QRectF(padX + 13, 0, r.width() - padX - 13, r.height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

// ---- BookingLegend

namespace {

// The 9 px dot of a status in its tone's accent.
class StatusDot final : public QWidget {
public:
    StatusDot(QString status, QWidget *parent) : QWidget(parent), m_status(std::move(status)) { setFixedSize(9, 9); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(BookingTone::of(m_status).accent);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QString m_status;
};

} // namespace

BookingLegend::BookingLegend(const QStringList &statuses, QWidget *parent) : QWidget(parent)
{
    auto *flow = new FlowLayout(this, 16, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &status : statuses) {
        auto *entry = new QWidget(this);
        // The tooltip belongs to the whole entry, so it also shows over the dot and the gap.
        entry->setToolTip(plainToolTip(BookingStatus::describe(status)));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new StatusDot(status, entry), 0, Qt::AlignVCenter);
        auto *label = new KitText(BookingStatus::label(status), textStyle(TextRole::labelSmall).withLineHeight(1.2),
                                  entry);
        label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        label->setMaxLines(1);
        row->addWidget(label, 0, Qt::AlignVCenter);
        flow->addWidget(entry);
    }
    if (statuses.isEmpty())
        setFixedHeight(0);
}

// ---- CustomerConfirmedPill

QString CustomerConfirmedPill::tooltipFor(const std::optional<QDateTime> &confirmedAt)
{
    // A missing time does not mean unconfirmed; it only leaves out the part in brackets.
    if (!confirmedAt)
        return tr("顧客已確認會到");
    return tr("顧客已確認會到（") + fmtInstant(confirmedAt) + tr("）");
}

CustomerConfirmedPill::CustomerConfirmedPill(const std::optional<QDateTime> &confirmedAt, bool compact,
                                             QWidget *parent)
    : QWidget(parent)
{
    const QString tip = tooltipFor(confirmedAt);
    setToolTip(plainToolTip(tip));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (compact) {
        single(this, new KitIconView(lineIcon(Icon::verified), 16,
                                     [] { return BookingTone::of(u"confirmed"_s).accent; }));
        // The compact form has no text, so the tooltip doubles as the name for screen readers.
        setAccessibleName(tip);
        return;
    }
    auto *pill = new StatusPill(tr("顧客已確認"), StatusTone::success);
    pill->setIcon(lineIcon(Icon::verified));
    pill->setDot(false);
    pill->setTip(tip);
    single(this, pill);
}

// ---- BookingCalendarPlaceholder

namespace {

class CalendarShimmer final : public ShimmerWidget {
public:
    using ShimmerWidget::ShimmerWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        using P = BookingCalendarPlaceholder;
        QPainter p(this);
        p.setClipRect(rect());
        const qreal v = shimmer();
        const qreal left = P::kTimeColumn;
        // Seven equal columns share the width right of the time column, less 8 px at the right
        // edge. At 768 px wide each is (768 - 60 - 8) / 7 = 100, so column 1 starts at x = 160.
        const qreal cell = (width() - left - 8) / 7.0;
        for (int c = 0; c < 7; ++c)
            paintSkeletonBox(p, QRectF(left + c * cell + 8, (P::kHeaderHeight - 16) / 2.0, cell - 16, 16), 6, v);
        p.fillRect(QRectF(0, P::kHeaderHeight - 1, width(), 1), currentTokens().border);
        // Rows have a fixed height and do not stretch: row 0 starts at 64, row 1 at 120, and the
        // last ends at 400. `cellFilled` gives a diagonal pattern: columns 0, 3 and 6 in row 0,
        // then 2 and 5 in row 1.
        for (int r = 0; r < 6; ++r) {
            const qreal top = P::kHeaderHeight + r * P::kRowHeight;
            paintSkeletonBox(p, QRectF(10, top + 8, 40, 12), 6, v);
            for (int c = 0; c < 7; ++c)
                if (P::cellFilled(r, c))
                    paintSkeletonBox(p, QRectF(left + c * cell + 4, top + (P::kRowHeight - 34) / 2.0, cell - 8, 34),
                                     8, v);
        }
    }
};

} // namespace

BookingCalendarPlaceholder::BookingCalendarPlaceholder(QWidget *parent) : QWidget(parent)
{
    // 64 + 6 * 56 = 400, just enough for the header and all six rows; extra height stays empty
    // below them.
    setMinimumHeight(kHeaderHeight + 6 * kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    single(this, new CalendarShimmer);
}

} // namespace tovalia

#include "moc_booking_state_views.cpp"
