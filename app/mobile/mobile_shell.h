// The phone layout's frame: banners on top, one page per tab below them, and the bottom tab bar.
//
// The shell is told everything by its host (the inner home shell) and decides nothing about
// navigation itself:
//   - `setTabs`: the tabs to show, in order (today; inbox and bookings when the member may see
//     their entries; me). The current tab must be one of them; when it is not, today is shown.
//   - `setCurrentTab`: the tab to show. A tab's page is built through the page builder the
//     first time its tab is current and is kept, with its state, until the shell ends.
//   - `setBadgeFunction` + `refreshBadges`: the count of each tab's badge.
//   - `setHeaderViews`: the banners above the pages (the shell takes them over).
//   - `setThreadOpen`: whether the inbox shows a conversation in its phone mode; the bar hides
//     while that holds and the inbox tab is current.
//   - `tabChosen` is emitted when the user picks a destination in the bar. The shell does not
//     switch by itself: the host sets the current tab (and navigates), then calls
//     `setCurrentTab`.
// A page learns whether its tab is current through a `setShown(bool)` slot or invokable, when it
// has one, so that it can pause its polling and animations while hidden.
#pragma once

#include "models/nav_models.h"
#include "widgets/common/kit_pressable.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace tovalia {

class MobileTabBar;

// The badge text of a phone tab: none at 0 (and below), the number up to 99, "99+" above.
QString mobileBadgeText(int count);

// One destination of the bar: icon (the selected one when current) with its badge, and label.
class MobileTabButton : public KitPressable {
    Q_OBJECT
public:
    MobileTabButton(MobileTab tab, QWidget *parent = nullptr);

    MobileTab tab() const { return m_tab; }
    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    int badge() const { return m_badge; }
    // The badge as shown; empty when hidden.
    QString badgeText() const { return mobileBadgeText(m_badge); }
    void setBadge(int count);

    QSize sizeHint() const override;

Q_SIGNALS:
    void chosen(MobileTab tab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateAccessible();

    MobileTab m_tab;
    QString m_label;
    bool m_selected = false;
    int m_badge = 0;
};

// The bottom bar: 64 points high on the surface colour, a 1-point top border, one destination
// per tab in equal widths.
class MobileTabBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit MobileTabBar(QWidget *parent = nullptr);

    void setTabs(const QList<MobileTab> &tabs);
    QList<MobileTab> tabs() const;
    void setCurrent(MobileTab tab);
    void setBadge(MobileTab tab, int count);
    // The destination of a tab; null when the tab is not in the bar.
    MobileTabButton *button(MobileTab tab) const;
    const QList<MobileTabButton *> &buttons() const { return m_buttons; }

Q_SIGNALS:
    void tabChosen(MobileTab tab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<MobileTabButton *> m_buttons;
};

class MobileShell : public QWidget {
    Q_OBJECT
public:
    // Builds the page of a tab as a child of `parent`; called once per tab, the first time the
    // tab is current.
    using PageBuilder = std::function<QWidget *(MobileTab tab, QWidget *parent)>;
    using BadgeFunction = std::function<int(MobileTab tab)>;

    explicit MobileShell(PageBuilder builder, QWidget *parent = nullptr);
    ~MobileShell() override;

    void setTabs(const QList<MobileTab> &tabs);
    const QList<MobileTab> &tabs() const { return m_tabs; }
    void setCurrentTab(MobileTab tab);
    // The tab shown: the current tab when it is listed, else today.
    MobileTab currentTab() const;

    void setBadgeFunction(BadgeFunction badges);
    // Reads every tab's count again from the badge function.
    void refreshBadges();

    // Replaces the banners above the pages; the shell owns the views from here on and deletes
    // those that a later call leaves out.
    void setHeaderViews(const QList<QWidget *> &views);
    QList<QWidget *> headerViews() const;

    // The inbox's phone-thread flag.
    void setThreadOpen(bool open);
    bool threadOpen() const { return m_threadOpen; }
    // Whether the bottom bar is shown: not while the inbox tab is current and the inbox shows a
    // conversation.
    bool barShown() const;

    // The bottom safe-area inset; applied to the body while the bar is hidden.
    void setSafeAreaBottom(int inset);

    // The page of a tab once built; null before.
    QWidget *pageOf(MobileTab tab) const;
    bool isBuilt(MobileTab tab) const { return pageOf(tab) != nullptr; }
    MobileTabBar *tabBar() const { return m_bar; }

Q_SIGNALS:
    // The user picked a destination in the bar.
    void tabChosen(MobileTab tab);

private:
    void apply();

    PageBuilder m_builder;
    BadgeFunction m_badges;
    QList<MobileTab> m_tabs{MobileTab::Today, MobileTab::Me};
    MobileTab m_current = MobileTab::Today;
    bool m_threadOpen = false;
    int m_safeBottom = 0;
    QWidget *m_header;
    QVBoxLayout *m_headerLayout;
    QStackedWidget *m_stack;
    MobileTabBar *m_bar;
    QVBoxLayout *m_root;
    QHash<int, QPointer<QWidget>> m_pages;
    QList<QPointer<QWidget>> m_headerViews;
    std::optional<MobileTab> m_shownTab;
};

} // namespace tovalia
