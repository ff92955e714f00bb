// The building blocks of the dark sidebar: the brand block with the Official Account switcher,
// the dark button of the quick-jump control, a group row, and the account block with its menu.
// Each takes its inputs through setters and reports taps by signal; the sidebar wires them up.
#pragma once

#include "models/nav_models.h"
#include "widgets/common/kit_pressable.h"
#include "models/shell/sidebar_model.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
#include <QMenu>

namespace tovalia {

class BrandMark;
class CountBadge;
class DelayedToolTip;
class KbdHint;
class KitText;
class OaBadge;

// Fills a menu just before it opens.
using SidebarMenuBuilder = std::function<void(QMenu *menu)>;

// The brand block's activator: the mark and, expanded, the shop name and the switcher chevrons.
class SidebarBrandActivator : public KitPressable {
    Q_OBJECT
public:
    explicit SidebarBrandActivator(QWidget *parent = nullptr);

    void setCollapsed(bool collapsed);
    void setTexts(const std::optional<QString> &shopName, const QString &productTitle, int otherUnread,
                  int otherPulse);
    void setMenuOpen(bool open);

    BrandMark *mark() const { return m_mark; }
    OaBadge *markBadge() const { return m_badge; }
    KitText *firstLine() const { return m_first; }
    KitText *secondLine() const { return m_second; }
    DelayedToolTip *toolTip() const { return m_tip; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBadge();
    // The tip shows while the texts do not: collapsed, or cut short by a narrow sidebar.
    void syncTip();

    bool m_collapsed = false;
    bool m_menuOpen = false;
    QString m_tooltip;
    QHBoxLayout *m_row;
    BrandMark *m_mark;
    OaBadge *m_badge;
    QWidget *m_textBox;
    KitText *m_first;
    KitText *m_second;
    QWidget *m_chevrons;
    DelayedToolTip *m_tip;
};

// The brand block, always 68 px high.
class SidebarBrand : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 68;

    explicit SidebarBrand(QWidget *parent = nullptr);

    void setCollapsed(bool collapsed);
    void setCanToggle(bool canToggle);
    void setTexts(const std::optional<QString> &shopName, const QString &productTitle, int otherUnread,
                  int otherPulse);
    void setMenuBuilder(SidebarMenuBuilder builder) { m_builder = std::move(builder); }

    // Opens the switcher menu, or closes it when open.
    void toggleMenu();
    bool menuOpen() const;
    QMenu *menu() const { return m_menu; }
    SidebarBrandActivator *activator() const { return m_activator; }
    QWidget *collapseButton() const { return m_collapse; }

Q_SIGNALS:
    void collapseRequested();

private:
    void relayout();

    bool m_collapsed = false;
    bool m_canToggle = false;
    SidebarMenuBuilder m_builder;
    SidebarBrandActivator *m_activator;
    QWidget *m_collapse;
    QHBoxLayout *m_row;
    QPointer<QMenu> m_menu;
};

// A button drawn for the dark sidebar; filled or not.
class SidebarDarkButton : public KitPressable {
    Q_OBJECT
public:
    explicit SidebarDarkButton(bool filled, QWidget *parent = nullptr);
    void setFilled(bool filled);
    bool isFilled() const { return m_filled; }
    QHBoxLayout *row() const { return m_row; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_filled;
    QHBoxLayout *m_row;
};

// The quick-jump control: "快速前往" with ⌘K expanded, a search icon collapsed.
class SidebarQuickJump : public QWidget {
    Q_OBJECT
public:
    explicit SidebarQuickJump(QWidget *parent = nullptr);
    void setCollapsed(bool collapsed);
    SidebarDarkButton *button() const { return m_button; }
    KbdHint *hint() const { return m_hint; }
    DelayedToolTip *toolTip() const { return m_tip; }

Q_SIGNALS:
    void activated();

private:
    bool m_collapsed = false;
    SidebarDarkButton *m_button;
    QWidget *m_icon;
    KitText *m_label;
    KbdHint *m_hint;
    DelayedToolTip *m_tip;
};

// One group row, 44 px high.
class SidebarNavRow : public KitPressable {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    static constexpr int kTooltipWaitMs = 150;

    SidebarNavRow(const NavGroup &group, QWidget *parent = nullptr);

    void setSelected(bool selected);
    void setCollapsed(bool collapsed);
    void setBadge(int badge);

    const NavGroup &group() const { return m_group; }
    bool isSelected() const { return m_selected; }
    int badge() const { return m_badge; }
    CountBadge *countBadge() const { return m_count; }
    // The small badge of the collapsed row ("99+" above 99); empty when none is shown.
    QString collapsedBadgeText() const;
    DelayedToolTip *toolTip() const { return m_tip; }

    // The group colour of the dark theme, used in both themes.
    QColor groupColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshTexts();
    void placeBadge();

    NavGroup m_group;
    bool m_selected = false;
    bool m_collapsed = false;
    int m_badge = 0;
    CountBadge *m_count;
    DelayedToolTip *m_tip;
};

// The account block at the bottom: avatar with the status dot, name and role or status, and the
// account menu.
class SidebarAccountBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatar = 36;
    static constexpr int kExpandedTooltipWaitMs = 800;

    explicit SidebarAccountBlock(QWidget *parent = nullptr);

    void setAccount(const SidebarAccount &account);
    void setCollapsed(bool collapsed);
    void setMenuBuilder(SidebarMenuBuilder builder) { m_builder = std::move(builder); }
    const SidebarAccount &account() const { return m_account; }

    // Opens the account menu, or closes it when open.
    void toggleMenu();
    // What a screen reader's press does: the same as a click.
    Q_INVOKABLE void activate() { toggleMenu(); }
    bool menuOpen() const;
    QMenu *menu() const { return m_menu; }
    DelayedToolTip *toolTip() const { return m_tip; }
    bool isHovered() const { return m_hovered; }

    // The status dot's colour for a tone.
    static QColor statusDotColor(StatusTone tone);

    QSize sizeHint() const override;

Q_SIGNALS:
    // Told on every click, key press or screen reader press that opens or closes the menu.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    SidebarAccount m_account;
    bool m_collapsed = false;
    bool m_hovered = false;
    SidebarMenuBuilder m_builder;
    QPointer<QMenu> m_menu;
    DelayedToolTip *m_tip;
};

} // namespace tovalia
