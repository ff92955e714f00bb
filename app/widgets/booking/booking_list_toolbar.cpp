/*
 * Builds the filter and range controls of the booking list from widgets that hold display state
 * and report clicks as signals. New bookings and the chosen statuses reach the chips through
 * StatusChipRow::setState, while a click only emits tapped, so a chip's selection changes when the
 * owner calls setState again. The range field works the same way: it emits pickRequested or
 * quickChosen and shows a new span only after setRange. BookingListToolbar keeps the last range it
 * was given, because a change of layout width has to apply that range again with the length shown
 * or hidden.
 */
#include "widgets/booking/booking_list_toolbar.h"
#include "widgets/common/spinner.h"

#include "theme/booking_tone.h"
#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/booking/booking_appearance.h"
#include "widgets/booking/booking_state_views.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/common/menu_popup.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// These measures are used by both StatusFilterChip::sizeHint and its paintEvent. The two must add
// them in the same order, or the text no longer fits the width the chip asked for.
constexpr qreal kDot = 8;
constexpr qreal kPad = 12;
constexpr qreal kDotGap = 6;
constexpr qreal kCountGap = 6;

QFont chipFont(bool selected) { return appFont(textStyle(TextRole::labelLarge).withWeight(selected ? 600 : 500)); }
QFont countFont() { return appFont(textStyle(TextRole::labelMedium).withWeight(600)); }

// An icon button that opens its menu at once, drawn without the style's small menu arrow in its
// corner: its own icon already says that it unfolds.
class MenuIconButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // The style reads this flag to decide on the arrow. It is cleared only in the option of
        // this paint, so the button keeps its menu and still opens it.
        option.features &= ~QStyleOptionToolButton::HasMenu;
        p.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

} // namespace

// ---- StatusFilterChip

StatusFilterChip::StatusFilterChip(const QString &status, const QString &label, QWidget *parent)
    : KitPressable(parent), m_status(status), m_label(label)
{
    setClickable(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
    if (!status.isEmpty())
        setToolTip(plainToolTip(BookingStatus::describe(status)));
}

void StatusFilterChip::setCount(int count)
{
    // Returning early on an equal count spares a relayout and repaint, since
    // StatusChipRow::setState calls this for each chip on every update.
    if (count == m_count)
        return;
    m_count = count;
    setAccessibleDescription(QString::number(count));
    // The count is part of the width, so going from 9 to 10 needs a new layout and not just a
    // repaint.
    updateGeometry();
    update();
}

void StatusFilterChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

// Measures the label in the selected weight even when the chip is not selected, so the width stays
// the same when the selection changes and the neighbours don't shift. With a label 40 wide and a
// count 8 wide, a status chip asks for 12 + 14 + 40 + 6 + 8 + 12 = 92 pixels, and the chip without
// a dot for 78. Rounding up keeps a fractional text width from being cut.
QSize StatusFilterChip::sizeHint() const
{
    const qreal dot = m_status.isEmpty() ? 0 : kDot + kDotGap;
    const qreal w = kPad + dot + QFontMetricsF(chipFont(true)).horizontalAdvance(m_label) + kCountGap +
                    QFontMetricsF(countFont()).horizontalAdvance(QString::number(m_count)) + kPad;
    return {int(std::ceil(w)), kHeight};
}

void StatusFilterChip::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of the 1-pixel outline on pixel centres, which keeps it
    // sharp and inside the widget. At a height of 34 the box is 33 high and the radius 16.5,
    // giving fully round ends.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    if (m_selected) {
        // The shadow is painted first so that the filled pill covers its inner part. In a dark
        // theme the outline alone marks the selection.
        if (!theme.isDark())
            paintBoxShadows(p, box, radius, theme.tokens.shadowCard());
        p.setPen(QPen(theme.tokens.borderStrong, 1));
        p.setBrush(theme.scheme.surface);
        p.drawRoundedRect(box, radius, radius);
    } else if (isHovered()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.tokens.subtleFill);
        p.drawRoundedRect(box, radius, radius);
    }
    const bool dim = isDimmed();
    // From here x is the running left edge: dot, label and count each start where the previous
    // part and its gap ended. Without a dot the label starts right at the padding.
    qreal x = kPad;
    const qreal cy = height() / 2.0;
    if (!m_status.isEmpty()) {
        QColor dot = BookingTone::of(theme, m_status).accent;
        if (dim)
            dot = withAlphaFactor(dot, 0.4);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(QRectF(x, cy - kDot / 2, kDot, kDot));
        x += kDot + kDotGap;
    }
    // The label is drawn and measured in its actual weight, so in an unselected chip the count
    // moves up to the lighter text and the spare width is left at the right end.
    const QFont font = chipFont(m_selected);
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(dim ? theme.tokens.textFaint : theme.scheme.onSurface);
    p.drawText(QRectF(x, 0, fm.horizontalAdvance(m_label) + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    x += fm.horizontalAdvance(m_label) + kCountGap;
    p.setFont(countFont());
    p.setPen(dim ? theme.tokens.textFaint : theme.scheme.onSurfaceVariant);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, QString::number(m_count));
}

// ---- StatusChipRow

StatusChipRow::StatusChipRow(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps its own width instead of being fitted to the viewport, so a row wider than
    // the view can be scrolled. Its layout's SetFixedSize constraint ties that width to the chips.
    setWidgetResizable(false);
    setFixedHeight(StatusFilterChip::kHeight);
    viewport()->setAutoFillBackground(false);
    m_strip = new QWidget;
    m_strip->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(m_strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->setSizeConstraint(QLayout::SetFixedSize);
    // The scroll area takes ownership of the strip here. The layout is installed beforehand, as
    // QScrollArea expects.
    setWidget(m_strip);
}

// Returns a pointer that holds only until setState next rebuilds the row, since a rebuild deletes
// the old chips.
StatusFilterChip *StatusChipRow::chip(const QString &status) const
{
    for (StatusFilterChip *c : m_chips)
        if (c->status() == status)
            return c;
    return nullptr;
}

void StatusChipRow::setState(const QList<Booking> &loaded, const QSet<QString> &selected)
{
    const QHash<QString, int> counts = statusCounts(loaded);
    const QStringList statuses = chipStatuses(counts);
    // Chips are rebuilt only when the list of statuses or its order changes; otherwise the
    // existing widgets just get new values. The test for an empty row covers the first call, where
    // an empty status list would equal the initial m_statuses and the "all" chip would never be
    // made.
    if (statuses != m_statuses || m_chips.isEmpty()) {
        qDeleteAll(m_chips);
        m_chips.clear();
        m_statuses = statuses;
        auto *row = static_cast<QHBoxLayout *>(m_strip->layout());
        const auto add = [this, row](const QString &status, const QString &label) {
            auto *chip = new StatusFilterChip(status, label, m_strip);
            // The status is captured by value, so the signal carries the right one however long
            // the chip lives.
            connect(chip, &StatusFilterChip::clicked, this, [this, status] { Q_EMIT tapped(status); });
            row->addWidget(chip);
            // The row may already be on screen: a child added to a shown widget stays hidden
            // until it is shown itself.
            chip->setVisible(true);
            m_chips.append(chip);
        };
        add(QString(), tr("全部"));
        for (const QString &status : statuses)
            add(status, BookingStatus::label(status));
    }
    // Runs after a rebuild as well as without one, so new chips get their values here too. The
    // "all" chip counts every loaded booking and is selected exactly when no status is chosen; a
    // status missing from the counts shows 0.
    for (StatusFilterChip *c : m_chips) {
        if (c->status().isEmpty()) {
            c->setCount(int(loaded.size()));
            c->setSelected(selected.isEmpty());
        } else {
            c->setCount(counts.value(c->status()));
            c->setSelected(selected.contains(c->status()));
        }
    }
    // The scroll area does not resize the strip, so it is sized to its chips here after labels or
    // counts have changed.
    m_strip->adjustSize();
}

// ---- BookingRangeControl

QString BookingRangeControl::quickLabel(QuickRange which)
{
    switch (which) {
    case QuickRange::today:
        return tr("今天");
    case QuickRange::thisWeek:
        return tr("本週");
    case QuickRange::next14Days:
        return tr("今天起 14 天");
    case QuickRange::thisMonth:
        return tr("本月");
    case QuickRange::past30Days:
        return tr("過去 30 天");
    }
    return {};
}

BookingRangeControl::BookingRangeControl(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The 1-pixel margin keeps the child widgets off the border that paintEvent draws around the
    // edge.
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);

    m_span = new KitPressable(this);
    m_span->setClickable(true);
    m_span->setToolTip(plainToolTip(tr("選擇日期區間")));
    m_span->setAccessibleName(tr("選擇日期區間"));
    auto *spanRow = new QHBoxLayout(m_span);
    spanRow->setContentsMargins(10, 6, 10, 6);
    spanRow->setSpacing(8);
    auto *icon = new QLabel(m_span);
    icon->setPixmap(lineIcon(Icon::calendarMonth, [] { return currentTokens().groupColor(u"bookings"_s).solid; })
                        .pixmap(18, 18));
    spanRow->addWidget(icon);
    m_text = new KitText(QString(), textStyle(TextRole::labelLarge).withWeight(600), m_span);
    m_text->setMaxLines(1);
    spanRow->addWidget(m_text);
    m_length = new KitText(QString(), textStyle(TextRole::labelMedium), m_span);
    m_length->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    m_length->setMaxLines(1);
    spanRow->addWidget(m_length);
    connect(m_span, &KitPressable::clicked, this, &BookingRangeControl::pickRequested);
    row->addWidget(m_span);

    auto *divider = new QWidget(this);
    divider->setFixedWidth(1);
    // paintEvent looks the divider up by this name, so the two strings must stay equal.
    divider->setObjectName(u"divider"_s);
    row->addWidget(divider);

    m_quick = new MenuIconButton(this);
    m_quick->setIcon(lineIcon(Icon::unfold));
    m_quick->setIconSize(QSize(18, 18));
    m_quick->setAutoRaise(true);
    m_quick->setToolTip(plainToolTip(tr("快速區間")));
    m_quick->setAccessibleName(tr("快速區間"));
    m_quick->setCursor(Qt::PointingHandCursor);
    m_quick->setFocusPolicy(Qt::StrongFocus);
    // The button is the menu's parent because setMenu does not take ownership.
    auto *menu = new QMenu(m_quick);
    for (const QuickRange which : kQuickRanges) {
        QAction *action = menu->addAction(quickLabel(which));
        connect(action, &QAction::triggered, this, [this, which] { Q_EMIT quickChosen(which); });
    }
    m_quick->setMenu(menu);
    keepMenuInWindow(menu, m_quick);
    m_quick->setPopupMode(QToolButton::InstantPopup);
    row->addWidget(m_quick);
}

// A range with an invalid start or end changes nothing: the earlier text stays, and so does the
// length's visibility, whatever `narrow` says.
void BookingRangeControl::setRange(const BookingRange &range, bool narrow)
{
    if (!range.start.isValid() || !range.end.isValid())
        return;
    m_text->setText(fmtMdW(range.start) + u" – "_s + fmtMdW(range.end));
    m_length->setText(QString::number(rangeDays(range)) + tr(" 天"));
    m_length->setVisible(!narrow);
    adjustSize();
}

QString BookingRangeControl::spanText() const { return m_text->text(); }

// isVisibleTo asks whether the label would show if this control were shown, so the result is right
// even before the window appears.
QString BookingRangeControl::lengthText() const { return m_length->isVisibleTo(this) ? m_length->text() : QString(); }

void BookingRangeControl::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme.tokens.border, 1));
    p.setBrush(theme.scheme.surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // The divider widget only reserves the space in the layout. Its line is painted here, 6 pixels
    // short at the top and bottom.
    if (auto *divider = findChild<QWidget *>(u"divider"_s))
        p.fillRect(divider->geometry().adjusted(0, 6, 0, -6), theme.tokens.border);
}

// ---- BookingListToolbar

int BookingListToolbar::searchWidth(qreal width)
{
    // This branch applies below a width of 568 and leaves 56 pixels beside the field, but never
    // goes under 160: a width of 360 gives 304, and 200 gives 160 rather than 144. From 568 up to
    // 760 the field is 200 wide, then 320.
    if (width + 32 < 600)
        return std::max(160, int(width - 56));
    return width < 760 ? 200 : 320;
}

BookingListToolbar::BookingListToolbar(QWidget *parent) : QWidget(parent)
{
    m_outer = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(12);

    m_flowBox = new QWidget(this);
    auto *flow = new FlowLayout(m_flowBox, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_range = new BookingRangeControl(m_flowBox);
    flow->addWidget(m_range);
    m_search = new ToolbarSearch(tr("搜尋姓名、電話、代碼、服務或資源"), 320, m_flowBox);
    flow->addWidget(m_search);
    // The stretch gives the flow box all the spare width, which pushes the trailing action to the
    // right end.
    m_outer->addWidget(m_flowBox, 1);

    m_trailing = new QWidget(this);
    auto *trail = new QHBoxLayout(m_trailing);
    trail->setContentsMargins(0, 0, 0, 0);
    m_spinner = new SpinnerWidget(16, 2, {}, m_trailing);
    m_spinner->hide();
    trail->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20, m_trailing);
    connect(m_refresh, &QToolButton::clicked, this, &BookingListToolbar::refreshRequested);
    trail->addWidget(m_refresh, 0, Qt::AlignVCenter);
    m_outer->addWidget(m_trailing, 0, Qt::AlignVCenter | Qt::AlignRight);
    // Must come last, since it uses the search field, the range control and the trailing box made
    // above. It gives the toolbar a wide layout until the owner passes the real width.
    setLayoutWidth(1000);
}

// Two limits act independently: below 760 the placeholder is short and the range length is hidden,
// and below 640 the trailing action also moves to its own row. At 700 the toolbar is therefore
// narrow but still on one line, with a search field 200 wide.
void BookingListToolbar::setLayoutWidth(qreal width)
{
    m_width = width;
    m_narrow = width < 760;
    m_search->lineEdit()->setPlaceholderText(m_narrow ? tr("搜尋") : tr("搜尋姓名、電話、代碼、服務或資源"));
    m_search->setFixedWidth(searchWidth(width));
    m_wrapped = width < 640;
    m_outer->setDirection(m_wrapped ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_outer->setSpacing(m_wrapped ? 8 : 12);
    m_outer->setAlignment(m_trailing, m_wrapped ? Qt::AlignLeft : (Qt::AlignVCenter | Qt::AlignRight));
    // The stored range is applied again because the visibility of its length depends on m_narrow,
    // which was set above.
    m_range->setRange(m_current, m_narrow);
}

void BookingListToolbar::setRange(const BookingRange &range)
{
    // Kept so that a later setLayoutWidth can show the same range again.
    m_current = range;
    m_range->setRange(range, m_narrow);
}

// Exactly one of the two is shown after each call, so no refresh can be clicked while the spinner
// stands in its place.
void BookingListToolbar::setLoading(bool loading)
{
    m_spinner->setVisible(loading);
    m_refresh->setVisible(!loading);
}

bool BookingListToolbar::showsSpinner() const { return m_spinner->isVisibleTo(this); }

} // namespace tovalia

#include "moc_booking_list_toolbar.cpp"
