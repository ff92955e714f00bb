/*
 * Draws the phone layout's bottom bar and keeps one page per tab in a stack above it, built when
 * first needed. The setters for the tabs, the current tab, the thread flag and the bottom inset
 * store their value and then run apply(), which derives the visible page, the bar, the badges and
 * the bottom margin from the stored state. A tap travels the other way, from a button's chosen
 * through the bar's tabChosen to the shell's own signal, and changes nothing here until the host
 * sets the current tab.
 */
#include "mobile/mobile_shell.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"

#include <QFontMetricsF>
#include <QMetaMethod>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovalia {

namespace {

// The icon is centred in the indicator, a pill of 56 by 30 whose corner radius is half its height.
constexpr int kIconSize = 24;
constexpr int kIndicatorWidth = 56;
constexpr int kIndicatorHeight = 30;

TextStyle labelStyle(bool selected) { return TextStyle{12, selected ? 700 : 500, 0, 1.2}; }

// Tells a page whether its tab is current, when the page wants to know.
void tellShown(QWidget *page, bool shown)
{
    if (!page)
        return;
    // The slot is looked up by its signature at run time, so pages need no common base class; a
    // page without exactly `setShown(bool)` is skipped. The direct call finishes before this
    // function returns, which keeps "hidden" ahead of "shown" on a tab change.
    const QMetaObject *mo = page->metaObject();
    const int index = mo->indexOfMethod("setShown(bool)");
    if (index >= 0)
        mo->method(index).invoke(page, Qt::DirectConnection, Q_ARG(bool, shown));
}

} // namespace

QString mobileBadgeText(int count)
{
    // For example 0 and -3 give no text, 99 gives "99" and 100 gives "99+".
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

// ---- MobileTabButton -------------------------------------------------------------------------

MobileTabButton::MobileTabButton(MobileTab tab, QWidget *parent)
    : KitPressable(parent), m_tab(tab), m_label(mobileTabInfo(tab).label)
{
    setClickable(true);
    connect(this, &KitPressable::clicked, this, [this] { Q_EMIT chosen(m_tab); });
    setKitAccessible(this, QAccessible::PageTab, m_label);
    // Needed once here: setSelected(false) and setBadge(0) return early on a new button, so the
    // initial state would otherwise not be published.
    updateAccessible();
}

void MobileTabButton::setSelected(bool selected)
{
    // apply() sets the selection of every button at each change, so unchanged buttons stop here
    // and are not repainted.
    if (m_selected == selected)
        return;
    m_selected = selected;
    updateAccessible();
    update();
}

void MobileTabButton::setBadge(int count)
{
    if (m_badge == count)
        return;
    m_badge = count;
    updateAccessible();
    update();
}

void MobileTabButton::updateAccessible()
{
    const QString badge = badgeText();
    // The badge is only painted, so its text is added to the name for screen readers, as the
    // label, a space and "99+".
    setAccessibleName(badge.isEmpty() ? m_label : m_label + QStringLiteral(" ") + badge);
    setKitAccessibleSelected(this, m_selected);
}

QSize MobileTabButton::sizeHint() const
{
    // Measured in the bold style of the selected state, so the hint does not change with the
    // selection. A label 40 wide gives 56 + 16 = 72, one 70 wide gives 86.
    const QFontMetricsF fm(appFont(labelStyle(true)));
    return {int(std::max<qreal>(kIndicatorWidth, fm.horizontalAdvance(m_label)) + 16), MobileTabBar::kHeight};
}

void MobileTabButton::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const QFont font = appFont(labelStyle(m_selected));
    const QFontMetricsF fm(font);
    const qreal labelHeight = fm.height();
    const qreal gap = 4;
    const qreal blockHeight = kIndicatorHeight + gap + labelHeight;
    // Icon pill, gap and label are centred as one block: in a height of 64 with a label 16 high
    // the block is 30 + 4 + 16 = 50, so it starts at 7.
    const qreal top = (height() - blockHeight) / 2;
    const QRectF indicator((width() - kIndicatorWidth) / 2.0, top, kIndicatorWidth, kIndicatorHeight);

    // The selected pill wins over the pressed and hover looks, so the current tab does not change
    // under the pointer.
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(t.scheme.primary, 0.12));
        p.drawRoundedRect(indicator, kIndicatorHeight / 2.0, kIndicatorHeight / 2.0);
    } else if (isPressed() || isHovered()) {
        p.setPen(Qt::NoPen);
        p.setBrush(isPressed() ? t.highlightColor() : t.hoverColor());
        p.drawRoundedRect(indicator, kIndicatorHeight / 2.0, kIndicatorHeight / 2.0);
    }
    if (hasVisibleFocus()) {
        p.setPen(QPen(t.tokens.focusRing, 2));
        p.setBrush(Qt::NoBrush);
        // The ring lies 2 outside the pill and its radius grows by the same 2, which keeps both
        // curves parallel.
        p.drawRoundedRect(indicator.adjusted(-2, -2, 2, 2), kIndicatorHeight / 2.0 + 2, kIndicatorHeight / 2.0 + 2);
    }

    const QColor fg = m_selected ? t.scheme.primary : t.scheme.onSurfaceVariant;
    const QRectF iconRect(indicator.center().x() - kIconSize / 2.0, indicator.center().y() - kIconSize / 2.0, kIconSize,
                          kIconSize);
    paintLineIcon(p, phoneTabIcon(m_tab, m_selected), iconRect, fg);

    const QString badge = badgeText();
    if (!badge.isEmpty()) {
        QFont bf = appFont(TextStyle{11, 700, 0, 1.0});
        const QFontMetricsF bfm(bf);
        const qreal h = 16;
        // At least as wide as high, so one digit sits in a circle: text 6 wide gives 16, text 20
        // wide gives 28.
        const qreal w = std::max(h, bfm.horizontalAdvance(badge) + 8);
        const QRectF box(iconRect.right() - 6, iconRect.top() - 4, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(t.tokens.badge);
        p.drawRoundedRect(box, h / 2, h / 2);
        p.setPen(Qt::white);
        p.setFont(bf);
        p.drawText(box, Qt::AlignCenter, badge);
    }

    // Set after the badge, which draws with a font and a pen of its own.
    p.setFont(font);
    p.setPen(fg);
    const QRectF labelRect(0, indicator.bottom() + gap, width(), labelHeight);
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop, fm.elidedText(m_label, Qt::ElideRight, width()));
}

// ---- MobileTabBar ----------------------------------------------------------------------------

MobileTabBar::MobileTabBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The top margin of 1 keeps the buttons off the border line that paintEvent draws there.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);
    setKitAccessible(this, QAccessible::PageTabList, tr("分頁"));
}

void MobileTabBar::setTabs(const QList<MobileTab> &tabs)
{
    // An unchanged list keeps the existing buttons, with their focus and hover state; apply()
    // passes the list at every change.
    if (this->tabs() == tabs)
        return;
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Later, not now: the change may come from a destination's own click.
    for (auto *b : std::as_const(m_buttons)) {
        // Deletion waits for the event loop, so the old button is taken out and hidden now; else
        // it would stay visible beside the new ones.
        row->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();
    // New buttons start unselected and without a badge, so setCurrent and the badges have to be
    // set again afterwards, as apply() does.
    for (MobileTab tab : tabs) {
        auto *button = new MobileTabButton(tab, this);
        connect(button, &MobileTabButton::chosen, this, &MobileTabBar::tabChosen);
        row->addWidget(button, 1);
        m_buttons << button;
    }
}

QList<MobileTab> MobileTabBar::tabs() const
{
    QList<MobileTab> out;
    for (const auto *b : m_buttons)
        out << b->tab();
    return out;
}

void MobileTabBar::setCurrent(MobileTab tab)
{
    // A tab that is not in the bar leaves every button unselected.
    for (auto *b : m_buttons)
        b->setSelected(b->tab() == tab);
}

void MobileTabBar::setBadge(MobileTab tab, int count)
{
    if (auto *b = button(tab))
        b->setBadge(count);
}

MobileTabButton *MobileTabBar::button(MobileTab tab) const
{
    for (auto *b : m_buttons)
        if (b->tab() == tab)
            return b;
    return nullptr;
}

void MobileTabBar::paintEvent(QPaintEvent *)
{
    const AppTheme &t = currentTheme();
    QPainter p(this);
    p.fillRect(rect(), t.scheme.surface);
    p.fillRect(QRect(0, 0, width(), 1), t.tokens.border);
}

// ---- MobileShell -----------------------------------------------------------------------------

MobileShell::MobileShell(PageBuilder builder, QWidget *parent) : QWidget(parent), m_builder(std::move(builder))
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    m_header = new QWidget(this);
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    m_header->hide();
    m_root->addWidget(m_header);

    m_stack = new QStackedWidget(this);
    m_root->addWidget(m_stack, 1);

    m_bar = new MobileTabBar(this);
    connect(m_bar, &MobileTabBar::tabChosen, this, &MobileShell::tabChosen);
    m_root->addWidget(m_bar);

    // Runs last because it uses the stack, the bar and the root layout. The default tab is today,
    // so the builder is called for it before the constructor returns.
    apply();
}

MobileShell::~MobileShell() = default;

void MobileShell::setTabs(const QList<MobileTab> &tabs)
{
    // Repeated tabs are dropped and the first place counts: today, inbox, today, me becomes today,
    // inbox, me.
    QList<MobileTab> list;
    for (MobileTab tab : tabs)
        if (!list.contains(tab))
            list << tab;
    m_tabs = list;
    apply();
}

void MobileShell::setCurrentTab(MobileTab tab)
{
    m_current = tab;
    apply();
}

// The wanted tab stays in m_current while it is not listed. If inbox leaves the list, today is
// shown; when inbox is listed again, it comes back without a new setCurrentTab.
MobileTab MobileShell::currentTab() const { return m_tabs.contains(m_current) ? m_current : MobileTab::Today; }

void MobileShell::setBadgeFunction(BadgeFunction badges)
{
    m_badges = std::move(badges);
    refreshBadges();
}

void MobileShell::refreshBadges()
{
    // Without a badge function every count is 0, which clears the badges.
    for (auto *b : m_bar->buttons())
        b->setBadge(m_badges ? m_badges(b->tab()) : 0);
}

void MobileShell::setHeaderViews(const QList<QWidget *> &views)
{
    // Views that are also in the new list survive. The guarded pointers skip a view that was
    // destroyed elsewhere in the meantime.
    for (const QPointer<QWidget> &old : std::as_const(m_headerViews))
        if (old && !views.contains(old.data()))
            delete old.data();
    m_headerViews.clear();
    for (QWidget *view : views) {
        if (!view)
            continue;
        // Taking a kept view out and adding it again moves it to the end, so the banners end up in
        // the order of the list.
        m_headerLayout->removeWidget(view);
        m_headerLayout->addWidget(view);
        view->show();
        m_headerViews << view;
    }
    m_header->setVisible(!m_headerViews.isEmpty());
}

QList<QWidget *> MobileShell::headerViews() const
{
    QList<QWidget *> out;
    for (const auto &v : m_headerViews)
        if (v)
            out << v.data();
    return out;
}

void MobileShell::setThreadOpen(bool open)
{
    if (m_threadOpen == open)
        return;
    m_threadOpen = open;
    apply();
}

bool MobileShell::barShown() const { return !(currentTab() == MobileTab::Inbox && m_threadOpen); }

void MobileShell::setSafeAreaBottom(int inset)
{
    m_safeBottom = std::max(0, inset);
    apply();
}

// Null both for a tab not yet built and for a page destroyed elsewhere; apply() then asks the
// builder again.
QWidget *MobileShell::pageOf(MobileTab tab) const { return m_pages.value(int(tab)).data(); }

void MobileShell::apply()
{
    const MobileTab tab = currentTab();

    // The current tab's page is built the first time the tab is current, then kept.
    QWidget *page = pageOf(tab);
    bool fresh = false;
    // A builder that returns null leaves the stack as it was and stores nothing, so the next
    // apply() asks it again.
    if (!page && m_builder) {
        page = m_builder(tab, m_stack);
        if (page) {
            m_stack->addWidget(page);
            m_pages.insert(int(tab), page);
            fresh = true;
        }
    }
    if (page)
        m_stack->setCurrentWidget(page);

    // Pages are told only when the tab changes or the page is new. From today to inbox, today gets
    // false and then inbox gets true; opening a thread afterwards tells nobody.
    if (!m_shownTab || *m_shownTab != tab || fresh) {
        if (m_shownTab && *m_shownTab != tab)
            tellShown(pageOf(*m_shownTab), false);
        tellShown(page, true);
        m_shownTab = tab;
    }

    // The order matters: setTabs may create new buttons, which then need their selection and
    // badge.
    m_bar->setTabs(m_tabs);
    m_bar->setCurrent(tab);
    refreshBadges();
    const bool bar = barShown();
    m_bar->setVisible(bar);
    // With an inset of 34 the bottom margin is 0 while the bar is shown and 34 while it is hidden.
    m_root->setContentsMargins(0, 0, 0, bar ? 0 : m_safeBottom);
}

} // namespace tovalia

#include "moc_mobile_shell.cpp"
