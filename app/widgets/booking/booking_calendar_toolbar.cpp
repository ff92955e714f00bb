/*
 * Draws and lays out the calendar's toolbar: previous/today/next, a title that asks for a date,
 * the week/day switch, an options menu and a refresh button. Clicks go out as signals and change
 * nothing lasting here; what is shown comes in through setState(), which stores the state and
 * pushes it to the buttons. The switch handlers and the options menu read that stored state later.
 * Width is handled separately: setForm() rebuilds the layout around the same child widgets, so
 * form and state can change in either order.
 */
#include "widgets/booking/booking_calendar_toolbar.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/spinner.h"
#include "widgets/common/menu_popup.h"

#include <QActionGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Buttons side by side inside one rounded outline.
class BorderedGroup final : public QWidget {
public:
    // The 1 px margin keeps the buttons off the painted outline. It also adds to the height: 36 px
    // buttons make a 38 px group, level with the title, options and refresh buttons.
    explicit BorderedGroup(QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(1, 1, 1, 1);
        row->setSpacing(0);
    }
    // The cast holds because the constructor installs a QHBoxLayout and nothing replaces it.
    // Buttons appear from left to right in the order they are added.
    void add(QWidget *w) { static_cast<QHBoxLayout *>(layout())->addWidget(w); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTokens().borderStrong, 1));
        p.setBrush(Qt::NoBrush);
        // A 1 px pen is centred on its path, so the half-pixel inset puts the line fully on the
        // widget's edge pixels instead of clipping half of it.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

QToolButton *groupButton(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    // Auto-raise leaves a resting button without a frame of its own, so the group's outline is the
    // only border.
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setIconSize(QSize(18, 18));
    return b;
}

// The tune icon with the filter dot on its top right.
class DotIconEngine final : public PaintedIconEngine {
public:
    DotIconEngine(QIcon base, bool dot) : m_base(std::move(base)), m_dot(dot) {}
    // Colours are read at paint time, so the dot takes the current primary colour without a new
    // icon. The painter belongs to the caller, hence the save and restore around the dot.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_base.paint(painter, rect, Qt::AlignCenter, mode, state);
        if (!m_dot)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The dot scales with the icon: 7 px across at 20 px, 14 px at 40 px. QRect::right() is
        // one less than the real edge, so the +1 makes the dot end flush: for a 20 px icon at x =
        // 0 it spans 13 to 20.
        const qreal d = 7.0 * rect.width() / 20.0;
        painter->setPen(Qt::NoPen);
        painter->setBrush(currentTheme().scheme.primary);
        painter->drawEllipse(QRectF(rect.right() + 1 - d, rect.top(), d, d));
        painter->restore();
    }
    QIconEngine *clone() const override { return new DotIconEngine(m_base, m_dot); }

private:
    QIcon m_base;
    bool m_dot;
};

} // namespace

// ---- title button

CalendarTitleButton::CalendarTitleButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(plainToolTip(tr("跳到日期")));
    setAccessibleDescription(tr("跳到日期"));
    // Maximum lets the layout squeeze the title below its size hint, where the text is elided, but
    // never stretch it beyond the hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Makes Qt repaint on enter and leave, which the underMouse() background in paintEvent()
    // depends on.
    setAttribute(Qt::WA_Hover);
    m_spin = new QTimer(this);
    m_spin->setInterval(50);
    // The timer only asks for repaints, one every 50 ms; the spinner itself is drawn in
    // paintEvent().
    connect(m_spin, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// Loading widens the button by 22 px for the spinner, so the layout is told as well as the
// painter. The timer runs only while loading, and a repeated value returns early without
// restarting it.
void CalendarTitleButton::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading)
        m_spin->start();
    else
        m_spin->stop();
    updateGeometry();
    update();
}

void CalendarTitleButton::setCompact(bool compact)
{
    m_compact = compact;
    updateGeometry();
    update();
}

QFont CalendarTitleButton::titleFont() const { return appFont(TextStyle{m_compact ? 15.0 : 17.0, 700, 0, 1.3}); }

// The sum mirrors the positions in paintEvent() and must change with them: 10 padding, text, 4
// gap, 16 arrow, 8 gap and 14 spinner when loading, 10 padding. A 100 px title needs 140 px, or
// 162 px while loading.
QSize CalendarTitleButton::sizeHint() const
{
    const qreal text = QFontMetricsF(titleFont()).horizontalAdvance(this->text());
    return {int(std::ceil(text)) + 10 + 4 + 16 + (m_loading ? 8 + 14 : 0) + 10, 38};
}

QSize CalendarTitleButton::minimumSizeHint() const { return {60, 38}; }

void CalendarTitleButton::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? theme.highlightColor() : theme.hoverColor());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    const QFont font = titleFont();
    const qreal right = width() - 10 - 16 - 4 - (m_loading ? 8 + 14 : 0);
    // The clamp matters at the 60 px minimum while loading: right is 60 - 30 - 22 = 8, left of the
    // text's start at 10, and the width would be negative. The arrow then sits at 14 and the
    // spinner at 38 to 52, still inside the button.
    const QRectF textRect(10, 0, std::max<qreal>(0, right - 10), height());
    p.setFont(font);
    p.setPen(theme.scheme.onSurface);
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textRect.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    // The arrow follows the end of the drawn text, not the button's right edge. The min() keeps it
    // in place when even the elided text is wider than its room.
    const qreal textEnd = textRect.left() + std::min(textRect.width(), QFontMetricsF(font).horizontalAdvance(shown));
    paintLineIcon(p, Icon::arrowDropDown, QRectF(textEnd + 4, height() / 2.0 - 8, 16, 16), theme.scheme.onSurfaceVariant);
    if (m_loading)
        spinnerIcon().paint(&p, QRect(int(textEnd + 4 + 16 + 8), height() / 2 - 7, 14, 14));
    if (hasFocus()) {
        p.setPen(QPen(theme.tokens.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
    }
}

// ---- options button

CalendarOptionsButton::CalendarOptionsButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A press opens the menu at once, so the button has no click action of its own.
    setPopupMode(QToolButton::InstantPopup);
    setIconSize(QSize(20, 20));
    setAccessibleName(tr("顯示選項"));
    setDot(false);
}

void CalendarOptionsButton::setDot(bool dot)
{
    m_dot = dot;
    // QIcon takes ownership of the engine. A new one is made for each change because the engine's
    // dot flag is fixed at construction.
    setIcon(QIcon(new DotIconEngine(lineIcon(Icon::tune), dot)));
}

void CalendarOptionsButton::paintEvent(QPaintEvent *)
{
    // Drawn without the menu arrow: the button itself says that it opens the options.
    {
        // The inner scope ends this painter before the outline's painter starts; two painters must
        // not be active on one widget at the same time.
        QStylePainter sp(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        sp.drawComplexControl(QStyle::CC_ToolButton, option);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(currentTokens().borderStrong, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// ---- toolbar

BookingCalendarToolbar::BookingCalendarToolbar(QWidget *parent) : QWidget(parent)
{
    auto *nav = new BorderedGroup(this);
    m_nav = nav;
    m_prev = groupButton(nav);
    m_prev->setIcon(lineIcon(Icon::chevronLeft));
    m_today = groupButton(nav);
    m_today->setText(tr("今天"));
    m_next = groupButton(nav);
    m_next->setIcon(lineIcon(Icon::chevronRight));
    for (QToolButton *b : {m_prev, m_today, m_next}) {
        b->setFixedHeight(36);
        nav->add(b);
    }
    m_prev->setFixedWidth(36);
    m_next->setFixedWidth(36);
    // Steps carry only a direction, -1 or 1. Whether that means a week or a day is left to the
    // receiver.
    connect(m_prev, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(-1); });
    connect(m_today, &QToolButton::clicked, this, &BookingCalendarToolbar::todayRequested);
    connect(m_next, &QToolButton::clicked, this, [this] { Q_EMIT stepRequested(1); });

    m_title = new CalendarTitleButton(this);
    connect(m_title, &QAbstractButton::clicked, this, &BookingCalendarToolbar::dateRequested);

    auto *segments = new BorderedGroup(this);
    m_switch = segments;
    m_week = groupButton(segments);
    m_week->setText(tr("週"));
    m_week->setToolTip(plainToolTip(tr("週檢視")));
    m_week->setAccessibleName(tr("週檢視"));
    m_day = groupButton(segments);
    m_day->setText(tr("日"));
    m_day->setToolTip(plainToolTip(tr("日檢視（依人員／資源分欄）")));
    m_day->setAccessibleName(tr("日檢視（依人員／資源分欄）"));
    for (QToolButton *b : {m_week, m_day}) {
        b->setCheckable(true);
        segments->add(b);
    }
    // Qt has already toggled a checkable button when clicked arrives, so both handlers first put
    // the check back to the stored mode. In week mode, a click on the day button unchecks it again
    // and requests day; the highlight moves when setState() brings the new mode. A click on the
    // active button just stays checked and sends nothing.
    connect(m_week, &QToolButton::clicked, this, [this] {
        m_week->setChecked(m_state.mode == CalendarMode::week);
        if (m_state.mode != CalendarMode::week)
            Q_EMIT modeRequested(CalendarMode::week);
    });
    connect(m_day, &QToolButton::clicked, this, [this] {
        m_day->setChecked(m_state.mode == CalendarMode::day);
        if (m_state.mode != CalendarMode::day)
            Q_EMIT modeRequested(CalendarMode::day);
    });

    m_options = new CalendarOptionsButton(this);
    m_menu = new QMenu(m_options);
    m_options->setMenu(m_menu);
    keepMenuInWindow(m_menu, m_options);
    // The menu is filled each time it is about to open, so setState() need not touch it.
    connect(m_menu, &QMenu::aboutToShow, this, &BookingCalendarToolbar::rebuildMenu);

    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20, this);
    m_refresh->setFixedSize(38, 38);
    connect(m_refresh, &QToolButton::clicked, this, &BookingCalendarToolbar::refreshRequested);

    // Called directly because setForm() returns early when the form is unchanged, which would
    // leave the initial form without a layout. Both calls need every child widget to exist.
    arrange();
    setState(m_state);
}

void BookingCalendarToolbar::setForm(Form form)
{
    if (form == m_form)
        return;
    m_form = form;
    arrange();
}

void BookingCalendarToolbar::arrange()
{
    // A widget holds one layout, so the old one must go before a new one is installed. Deleting it
    // leaves the buttons alive, as they are children of widgets and not of the layout. On the
    // first call there is none, and deleting null does nothing.
    delete layout();
    applyForm();
    if (m_form == Form::phone) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        row->addWidget(m_nav);
        row->addStretch(1);
        row->addWidget(m_switch);
        row->addSpacing(4);
        row->addWidget(m_options);
        row->addWidget(m_refresh);
        column->addLayout(row);
        column->addWidget(m_title, 0, Qt::AlignLeft);
        return;
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_nav);
    row->addSpacing(8);
    row->addWidget(m_title, 0, Qt::AlignLeft);
    row->addStretch(1);
    row->addSpacing(8);
    row->addWidget(m_switch);
    row->addSpacing(8);
    row->addWidget(m_options);
    row->addSpacing(2);
    row->addWidget(m_refresh);
}

// Every property set for one form is set again for the others, since the same widgets are reused
// when the form changes.
void BookingCalendarToolbar::applyForm()
{
    const bool compact = m_form != Form::wide;
    m_title->setCompact(compact);
    // The phone row uses the switch in compact density.
    const int segmentHeight = m_form == Form::phone ? 30 : 36;
    for (QToolButton *b : {m_week, m_day}) {
        b->setFixedHeight(segmentHeight);
        b->setToolButtonStyle(compact ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    }
    m_week->setIcon(compact ? QIcon() : lineIcon(Icon::viewWeek));
    m_day->setIcon(compact ? QIcon() : lineIcon(Icon::viewColumn));
    m_options->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    m_options->setToolTip(compact ? plainToolTip(tr("顯示選項")) : QString());
    // setFixedSize() pins both minimum and maximum, so the wide branch has to reset both;
    // otherwise the button would stay 38 px wide and have no room for its text.
    if (compact)
        m_options->setFixedSize(38, 38);
    else {
        m_options->setMinimumSize(0, 38);
        m_options->setMaximumSize(QWIDGETSIZE_MAX, 38);
    }
}

// Safe to call from a handler of this toolbar's signals: setChecked() does not emit clicked, so
// updating the switch cannot request a mode again.
void BookingCalendarToolbar::setState(const State &state)
{
    m_state = state;
    const bool week = state.mode == CalendarMode::week;
    const QString unit = week ? tr("週") : tr("天");
    m_prev->setToolTip(plainToolTip(tr("上一") + unit));
    m_prev->setAccessibleName(tr("上一") + unit);
    m_next->setToolTip(plainToolTip(tr("下一") + unit));
    m_next->setAccessibleName(tr("下一") + unit);
    m_today->setToolTip(plainToolTip(week ? tr("回到本週") : tr("回到今天")));
    m_today->setEnabled(state.todayEnabled);
    m_title->setText(state.title);
    m_title->setAccessibleName(state.title);
    m_title->setLoading(state.loading);
    m_week->setChecked(week);
    m_day->setChecked(!week);
    // Either option counts as a filter. The text says so in the wide form; in the others the
    // button shows only its icon, and the dot is what remains visible.
    const bool filtered = state.showCancelled || state.typeFilter.has_value();
    m_options->setText(filtered ? tr("篩選中") : tr("顯示"));
    m_options->setDot(filtered);
    m_refresh->setEnabled(!state.loading);
}

void BookingCalendarToolbar::rebuildMenu()
{
    m_menu->clear();
    QAction *cancelled = m_menu->addAction(tr("顯示已取消／拒絕／逾期"));
    cancelled->setCheckable(true);
    // Set before the connection below: setChecked(true) emits toggled, so with the order reversed
    // merely opening the menu would report a change.
    cancelled->setChecked(m_state.showCancelled);
    connect(cancelled, &QAction::toggled, this, &BookingCalendarToolbar::showCancelledChanged);
    // With fewer than two resource types there is nothing to choose between, so the menu ends
    // after the first option.
    if (m_state.typeChoices.size() < 2)
        return;
    m_menu->addSeparator();
    m_menu->addSection(tr("日檢視顯示的資源"));
    auto *group = new QActionGroup(m_menu);
    QAction *any = m_menu->addAction(tr("全部"));
    any->setCheckable(true);
    any->setChecked(!m_state.typeFilter);
    group->addAction(any);
    // -1 stands for no filter; the other entries send the type's integer value. triggered is used
    // because it fires only for the entry picked, while toggled would also fire for the one the
    // group unchecks.
    connect(any, &QAction::triggered, this, [this] { Q_EMIT typeFilterChosen(-1); });
    for (ResourceType t : std::as_const(m_state.typeChoices)) {
        QAction *a = m_menu->addAction(labelOf(t));
        a->setCheckable(true);
        a->setChecked(m_state.typeFilter == t);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, t] { Q_EMIT typeFilterChosen(int(t)); });
    }
}

} // namespace tovalia

#include "moc_booking_calendar_toolbar.cpp"
