/*
 * Draws the accounts as a strip of tabs that scrolls sideways, with arrows at the ends where more
 * tabs are hidden. `oaTabEntries` gathers the data, `OaTabsBar::setEntries` stores it, and
 * `rebuildRow` matches it to the existing tabs by workspace id. The bar does not switch accounts
 * itself: clicks leave it as signals. Wheel, arrows and `revealCurrent` all move the same hidden
 * scroll bar, whose changes run `updateArrows`, and that lays the strip out again when an arrow
 * comes or goes. Scrolling by wheel or arrow does nothing before the first resize has set
 * `m_laidOut`.
 */
#include "widgets/shell/oa_tabs.h"

#include "core/cross_oa_watcher.h"
#include "core/ui_text.h"
#include "core/workspace_models.h"
#include "models/shell/oa_switcher_model.h"
#include "theme/shadow_painter.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/shell/oa_badge.h"
#include "widgets/shell/sidebar_tooltip.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <cmath>

namespace tovalia {

namespace {

constexpr UiText uiText{"OaTabsBar"};

} // namespace

// A missing status, a value that is not a string and an empty string all give no value, so a
// returned picture address is never empty.
std::optional<QString> linePictureOf(const std::optional<CloudStatus> &cloud)
{
    if (!cloud)
        return std::nullopt;
    const Json &bot = member(cloud->raw, "line_bot");
    const Json &url = member(bot, "picture_url");
    if (!url.is_string())
        return std::nullopt;
    const QString text = jsonString(url);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QList<OaTabEntry> oaTabEntries(const OaSwitcherModel &model, const std::optional<QString> &currentDisplayName,
                               const std::optional<CloudStatus> &currentCloud, const CrossOaWatcher &watcher)
{
    QList<OaTabEntry> out;
    for (const WorkspaceRef &ref : model.entries()) {
        OaTabEntry e;
        e.workspaceId = ref.id;
        e.current = model.currentId() == ref.id;
        if (e.current && currentDisplayName && !currentDisplayName->isEmpty())
            e.name = *currentDisplayName;
        else
            e.name = watcher.nameOf(ref.id);
        e.subtitle = OaSwitcherModel::subtitleOf(ref);
        // May be null when the watcher has nothing on this workspace; badge and pulse then keep
        // the entry's defaults. The current workspace gets its count here too, but not its
        // picture, which comes from the cloud status.
        const OaActivity *activity = watcher.activityOf(ref.id);
        if (e.current) {
            e.picture = linePictureOf(currentCloud);
        } else if (activity && !activity->pictureUrl.isEmpty()) {
            e.picture = activity->pictureUrl;
        }
        if (activity) {
            e.badge = std::max(0, activity->badge());
            e.pulse = activity->pulse;
        }
        out.append(e);
    }
    return out;
}

// The lower bound belongs to the wider band: 599 gives 16, 600 gives 24 and 900 gives 32.
int oaTabsMargin(int width)
{
    if (width < 600)
        return 16;
    if (width < 900)
        return 24;
    return 32;
}

// One pixel of tolerance at both ends keeps an arrow from showing for a rounding remainder. With a
// maximum of 300, offset 0 shows only the right arrow, 150 both and 299 only the left; with a
// maximum of 0 neither shows.
OaArrowFlags oaArrowFlags(qreal offset, qreal maxOffset) { return {offset > 1, offset < maxOffset - 1}; }

qreal oaScrollTarget(qreal offset, qreal step, qreal maxOffset)
{
    // The upper bound is kept at 0 or more because `std::clamp` needs its bounds in order. Offset
    // 250 with step 200 and maximum 300 stops at 300.
    return std::clamp(offset + step, 0.0, std::max(0.0, maxOffset));
}

qreal oaWheelDelta(const QPoint &pixelDelta, const QPoint &angleDelta)
{
    // Scrolling "down" or "right" moves the strip towards its end. A wheel notch (120) counts 60 px.
    QPointF d;
    // Pixel deltas are finer and win when the device sends them. Only the larger axis counts, and
    // a tie goes to the vertical one: a pixel delta of (-30, 10) becomes (30, -10) and returns 30.
    if (!pixelDelta.isNull())
        d = QPointF(-pixelDelta.x(), -pixelDelta.y());
    else
        d = QPointF(-angleDelta.x() / 2.0, -angleDelta.y() / 2.0);
    return std::fabs(d.x()) > std::fabs(d.y()) ? d.x() : d.y();
}

QString oaTabTooltip(const OaTabEntry &e)
{
    QStringList lines{e.name};
    if (!e.subtitle.isEmpty())
        lines << e.subtitle;
    if (e.badge >= 1)
        lines << oaNewsLine(e.badge);
    return lines.join(u'\n');
}

QString oaTabAccessibleName(const OaTabEntry &e)
{
    QStringList parts{e.name};
    // Selection is otherwise shown only by colour, weight and underline, so the spoken name states
    // it.
    if (e.current)
        parts << uiText("目前");
    if (e.badge >= 1)
        parts << oaNewsLine(e.badge);
    return parts.join(QStringLiteral("，"));
}

// ---- OaTabShell ----

OaTabShell::OaTabShell(QWidget *parent)
    : KitPressable(parent), m_row(new QHBoxLayout(this)),
      m_tip(new DelayedToolTip(this, kTooltipWaitMs, DelayedToolTip::Placement::Usual))
{
    // The widget is higher than the visible box, and these margins centre the content on the box.
    // `paintEvent` derives the box from the same two constants.
    m_row->setContentsMargins(10, (kAreaHeight - kBoxHeight) / 2, 10, (kAreaHeight - kBoxHeight) / 2);
    m_row->setSpacing(0);
    setFixedHeight(kAreaHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setKitAccessible(this, QAccessible::Button, QString());
}

void OaTabShell::setSelected(bool selected)
{
    m_selected = selected;
    setKitAccessibleSelected(this, selected);
    update();
}

// `setEntry` passes a new text on each update, so the tip follows the entry.
void OaTabShell::setTip(const QString &tooltip) { m_tip->setText(tooltip); }

QString OaTabShell::tip() const { return m_tip->text(); }

void OaTabShell::setLabel(const QString &label) { setAccessibleName(label); }

void OaTabShell::paintEvent(QPaintEvent *)
{
    const AppTheme &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, (kAreaHeight - kBoxHeight) / 2.0, width(), kBoxHeight);
    const qreal r = 10;
    // The shadow goes first so that the box covers its inner part; dark themes get none.
    if (m_selected && !theme.isDark())
        paintBoxShadows(p, box, r, theme.tokens.shadowCard());
    QColor fill = Qt::transparent;
    if (m_selected)
        fill = theme.scheme.surface;
    else if (isClickable() && isHovered())
        fill = withAlpha(theme.scheme.onSurface, theme.isDark() ? 0.07 : 0.05);
    if (hasVisibleFocus()) {
        p.setPen(QPen(theme.tokens.focusRing, 2));
        p.setBrush(fill);
        // The outline is moved inwards by half the pen width, 1 px for the ring and 0.5 px for the
        // border, so that the stroke is not cut off at the widget's edge. The radius shrinks by
        // the same amount to keep the corners parallel.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), r - 1, r - 1);
    } else if (m_selected) {
        p.setPen(QPen(theme.tokens.borderStrong, 1));
        p.setBrush(fill);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r - 0.5, r - 0.5);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, r, r);
    }
    if (m_selected) {
        // The underline leaves 10 px free on both sides, so a tab 120 px wide gets a bar of 100
        // px. The bound at 0 covers a tab narrower than 20 px.
        const QRectF bar(10, kAreaHeight - 3, std::max(0, width() - 20), 3);
        QPainterPath path;
        path.moveTo(bar.bottomLeft());
        path.lineTo(bar.left(), bar.top() + 3);
        // Two quarter arcs of radius 3 round the upper corners only: the first runs from the left
        // edge up to the top, the second from the top down to the right edge.
        path.arcTo(QRectF(bar.left(), bar.top(), 6, 6), 180, -90);
        path.lineTo(bar.right() - 3, bar.top());
        path.arcTo(QRectF(bar.right() - 6, bar.top(), 6, 6), 90, -90);
        path.lineTo(bar.bottomRight());
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(theme.scheme.primary);
        p.drawPath(path);
    }
}

// ---- OaTab ----

OaTab::OaTab(const OaTabEntry &entry, QNetworkAccessManager *network, QWidget *parent)
    : OaTabShell(parent), m_avatar(new OaAvatar(entry.picture.value_or(QString()), network, this)),
      m_name(new KitText(QString(), textStyle(TextRole::labelLarge), this)), m_badgeGap(new QWidget(this)),
      m_badge(new OaBadge(entry.badge, entry.pulse, false, this))
{
    m_name->setMaxLines(1);
    m_name->setMaximumWidth(kNameWidth);
    // Clicks on the name have to reach the tab, which is the button.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The badge keeps a little room around its body for the pulse; the gap makes up for it.
    m_badgeGap->setFixedWidth(8 - OaBadge::kRoom);
    m_row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    m_row->addSpacing(8);
    m_row->addWidget(m_name, 0, Qt::AlignVCenter);
    m_row->addWidget(m_badgeGap);
    m_row->addWidget(m_badge, 0, Qt::AlignVCenter);
    // Fills in the name, tip, label and selection, so new and reused tabs take the same path.
    setEntry(entry);
}

void OaTab::setEntry(const OaTabEntry &entry)
{
    m_entry = entry;
    m_avatar->setPictureUrl(entry.picture.value_or(QString()));
    m_name->setText(entry.name);
    TextStyle style = textStyle(TextRole::labelLarge).withWeight(entry.current ? 600 : 500);
    m_name->setTextStyle(style);
    const bool current = entry.current;
    // Captures a copy of the flag instead of the entry, and takes the colour from the theme it is
    // handed.
    m_name->setColorFn([current](const AppTheme &t) {
        return current ? t.scheme.onSurface : t.scheme.onSurfaceVariant;
    });
    const bool showBadge = entry.badge > 0;
    // Hidden with a count of 0, or the tab would keep an empty strip at its right end.
    m_badgeGap->setVisible(showBadge);
    m_badge->setValues(entry.badge, entry.pulse);
    setTip(oaTabTooltip(entry));
    setLabel(oaTabAccessibleName(entry));
    setSelected(entry.current);
    // The current tab takes no clicks, so it does not ask for a switch to itself.
    setClickable(!entry.current);
    // Name, weight and badge all change the width, and the tab has a fixed size policy.
    adjustSize();
}

// ---- OaAddTab ----

OaAddTab::OaAddTab(QWidget *parent) : OaTabShell(parent)
{
    // Only holds the 20 px square open in the layout. `paintEvent` draws the icon at x 10, the
    // row's left margin, so both sizes and the margin must change together.
    auto *slot = new QWidget(this);
    slot->setFixedSize(20, 20);
    slot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(slot, 0, Qt::AlignVCenter);
    setTip(tr("新增 LINE 官方帳號"));
    setLabel(tr("新增 LINE 官方帳號"));
    setClickable(true);
}

void OaAddTab::paintEvent(QPaintEvent *event)
{
    // The base goes first, so the icon lies over the hover fill and the focus ring.
    OaTabShell::paintEvent(event);
    QPainter p(this);
    const QRectF icon(10, (kAreaHeight - 20) / 2.0, 20, 20);
    lineIcon(Icon::add, currentScheme().primary).paint(&p, icon.toRect());
}

// ---- OaTabsBar ----

OaTabsBar::OaTabsBar(const QList<OaTabEntry> &entries, AddOaState addState, QNetworkAccessManager *network,
                     QWidget *parent)
    : QWidget(parent), m_network(network), m_addState(addState), m_scroll(new QScrollArea(this)),
      m_rowWidget(new QWidget), m_rowLayout(new QHBoxLayout(m_rowWidget)), m_anim(new QVariantAnimation(this))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(tr("LINE 官方帳號分頁"));

    m_rowLayout->setContentsMargins(4, 0, 4, 0);
    m_rowLayout->setSpacing(0);
    // The row takes exactly the size its tabs need, which gives the scroll bar its range.
    m_rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_scroll->setWidget(m_rowWidget);
    m_rowWidget->setAutoFillBackground(false); // setWidget turns it on: the strip's colour shows through
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    // The filter on the viewport and the area sees wheel events before the scroll area can act on
    // them.
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->installEventFilter(this);

    auto faint = [] { return currentTokens().textFaint; };
    m_left = iconButton(lineIcon(Icon::chevronLeft, faint), tr("向左捲動"), 20, this);
    m_right = iconButton(lineIcon(Icon::chevronRight, faint), tr("向右捲動"), 20, this);
    for (QToolButton *b : {m_left, m_right}) {
        b->setFixedSize(32, 32);
        b->hide();
    }
    connect(m_left, &QToolButton::clicked, this, [this] { scrollByAnimated(-kArrowStep); });
    connect(m_right, &QToolButton::clicked, this, [this] { scrollByAnimated(kArrowStep); });

    m_anim->setDuration(kScrollMs);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    // The animation works in fractions, the scroll bar in whole pixels.
    connect(m_anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { bar()->setValue(qRound(v.toReal())); });

    // Catches every change of offset, whichever way it came about.
    connect(bar(), &QScrollBar::valueChanged, this, &OaTabsBar::updateArrows);
    connect(bar(), &QScrollBar::rangeChanged, this, [this] {
        // After the frame in which the metrics changed.
        QTimer::singleShot(0, this, &OaTabsBar::updateArrows);
    });

    // Has to come last: it ends in `relayout`, which uses the two arrow buttons and the scroll
    // area.
    setEntries(entries, addState);
}

QScrollBar *OaTabsBar::bar() const { return m_scroll->horizontalScrollBar(); }

qreal OaTabsBar::scrollOffset() const { return bar()->value(); }

qreal OaTabsBar::maxScrollOffset() const { return bar()->maximum(); }

void OaTabsBar::setEntries(const QList<OaTabEntry> &entries, AddOaState addState)
{
    m_entries = entries;
    m_addState = addState;
    rebuildRow();
}

void OaTabsBar::rebuildRow()
{
    // Take every item out of the row; tabs are kept by workspace id.
    while (QLayoutItem *item = m_rowLayout->takeAt(0))
        delete item;
    QHash<QString, OaTab *> kept;
    for (const OaTabEntry &e : std::as_const(m_entries)) {
        // Taking the tab out leaves in `m_tabs` only those whose workspace is gone, deleted after
        // the loop. With tabs A, B, C and entries B, D, the loop reuses B and creates D, and A and
        // C go. Ids need to be distinct, as one tab is kept per id.
        OaTab *tab = m_tabs.take(e.workspaceId);
        if (tab && tab->entry().current != e.current) {
            // The current tab and the others are different tabs.
            tab->deleteLater();
            tab = nullptr;
        }
        if (tab) {
            tab->setEntry(e);
        } else {
            tab = new OaTab(e, m_network, m_rowWidget);
            // The id is copied into the handler; it stays right when the tab is reused, since
            // reuse goes by the same id.
            const QString id = e.workspaceId;
            connect(tab, &KitPressable::clicked, this, [this, id] { Q_EMIT workspaceSelected(id); });
        }
        // A child added to a parent already on screen stays hidden until it is shown.
        tab->show();
        kept.insert(e.workspaceId, tab);
        m_rowLayout->addWidget(tab);
        m_rowLayout->addSpacing(kTabGap);
    }
    for (OaTab *gone : std::as_const(m_tabs))
        gone->deleteLater();
    m_tabs = kept;

    if (m_addState == AddOaState::Available) {
        if (!m_addTab) {
            m_addTab = new OaAddTab(m_rowWidget);
            connect(m_addTab, &KitPressable::clicked, this, &OaTabsBar::addRequested);
        }
        m_addTab->show();
        m_rowLayout->addWidget(m_addTab);
    } else if (m_addTab) {
        m_addTab->deleteLater();
        m_addTab = nullptr;
    }
    // Computes the new size now, because `relayout` reads the row's size hint.
    m_rowLayout->activate();
    m_rowWidget->adjustSize();
    relayout();
}

QList<OaTab *> OaTabsBar::tabs() const
{
    // Follows the entries, since the hash has no order of its own.
    QList<OaTab *> out;
    for (const OaTabEntry &e : m_entries)
        if (OaTab *t = m_tabs.value(e.workspaceId))
            out.append(t);
    return out;
}

OaTab *OaTabsBar::tabFor(const QString &workspaceId) const { return m_tabs.value(workspaceId); }

void OaTabsBar::relayout()
{
    const int m = margin();
    const int w = width();
    // The row has a 4 px margin of its own, hence the `m - 4`. With a margin of 24 the scroll area
    // starts at 20 and the first tab at 24; with the left arrow shown it starts at 4 + 32 = 36.
    const int leftSpacer = m_flags.left ? 4 : m - 4;
    const int rightSpacer = m_flags.right ? 4 : m - 4;
    int x = leftSpacer;
    m_left->setVisible(m_flags.left);
    if (m_flags.left) {
        m_left->move(x, (kHeight - 32) / 2);
        x += 32;
    }
    int right = w - rightSpacer;
    m_right->setVisible(m_flags.right);
    if (m_flags.right) {
        right -= 32;
        m_right->move(right, (kHeight - 32) / 2);
    }
    // One pixel less than the bar, so that the border line painted at the bottom stays visible.
    m_scroll->setGeometry(x, 0, std::max(0, right - x), kHeight - 1);
    m_rowWidget->resize(m_rowWidget->sizeHint().width(), kHeight - 1);
}

void OaTabsBar::updateArrows()
{
    if (!m_laidOut)
        return;
    const OaArrowFlags flags = oaArrowFlags(scrollOffset(), maxScrollOffset());
    // Also ends the cycle in which `relayout` changes the visible width, the width changes the
    // scroll range and the range calls this again.
    if (flags == m_flags)
        return;
    m_flags = flags;
    relayout();
    update();
}

void OaTabsBar::jumpTo(qreal offset)
{
    // A running animation would overwrite the new offset with its next step.
    m_anim->stop();
    bar()->setValue(qRound(oaScrollTarget(offset, 0, maxScrollOffset())));
}

void OaTabsBar::scrollByAnimated(qreal step)
{
    if (!m_laidOut)
        return;
    // Starts from where the strip is now, so a second click during the movement adds its step to
    // the present offset, not to the earlier target.
    const qreal from = scrollOffset();
    const qreal to = oaScrollTarget(from, step, maxScrollOffset());
    m_anim->stop();
    m_anim->setStartValue(from);
    m_anim->setEndValue(to);
    m_anim->start();
}

void OaTabsBar::revealCurrent()
{
    if (!isVisible())
        return;
    OaTab *tab = nullptr;
    for (const OaTabEntry &e : std::as_const(m_entries))
        if (e.current)
            tab = m_tabs.value(e.workspaceId);
    // Scrolling may show or hide an arrow, which narrows or widens the visible part; centre
    // again until it holds still.
    for (int pass = 0; tab && pass < 3; ++pass) {
        const int before = m_scroll->viewport()->width();
        // Puts the tab's middle in the middle of the visible part: a tab at 500 with width 100 in
        // a view of 400 gives 550 - 200 = 350. `jumpTo` clamps this for tabs near the ends.
        jumpTo(tab->x() + tab->width() / 2.0 - before / 2.0);
        updateArrows();
        // An unchanged width means no arrow moved the edges, so the tab is centred. The limit of
        // three passes ends the loop if the arrows keep changing.
        if (m_scroll->viewport()->width() == before)
            break;
    }
    updateArrows();
}

void OaTabsBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_laidOut = true;
    relayout();
    // Waits for the event loop, so that the scroll range belongs to the new width.
    QTimer::singleShot(0, this, &OaTabsBar::updateArrows);
}

void OaTabsBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show centres the current tab; later ones keep the offset the user left.
    if (!m_revealed) {
        m_revealed = true;
        QTimer::singleShot(0, this, &OaTabsBar::revealCurrent);
    }
}

void OaTabsBar::paintEvent(QPaintEvent *)
{
    const AppTokens &tokens = currentTokens();
    QPainter p(this);
    p.fillRect(rect(), tokens.canvas);
    p.fillRect(QRect(0, height() - 1, width(), 1), tokens.border);
}

bool OaTabsBar::handleWheel(QWheelEvent *event)
{
    // Where the strip can scroll, the event is taken even at its ends, so the page behind does not
    // start to move there.
    if (!m_laidOut || maxScrollOffset() <= 0)
        return false; // everything fits: the page behind takes the event
    const qreal delta = oaWheelDelta(event->pixelDelta(), event->angleDelta());
    m_anim->stop();
    bar()->setValue(qRound(oaScrollTarget(scrollOffset(), delta, maxScrollOffset())));
    event->accept();
    return true;
}

void OaTabsBar::wheelEvent(QWheelEvent *event)
{
    // Reached by wheel events over the margins and arrows, and by those the filter let pass.
    if (!handleWheel(event))
        event->ignore();
}

bool OaTabsBar::eventFilter(QObject *watched, QEvent *event)
{
    // Both objects are watched because an event left unaccepted by the viewport goes on to its
    // parent, the scroll area, which would otherwise handle it.
    if (event->type() == QEvent::Wheel && (watched == m_scroll->viewport() || watched == m_scroll)) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // The scroll area never acts on it; one the strip does not take is left unaccepted, so
        // that it travels on to what lies behind.
        if (!handleWheel(wheel))
            wheel->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_oa_tabs.cpp"
