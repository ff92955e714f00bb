// The title block of a page: icon chip, title, subtitle and the page's actions, with the shell's
// sub-navigation of the current group when the header shows it (`showShellNav`). Its layout
// follows its own width (narrow below 560 px) and the window height (short below 720 px);
// inside the shell and narrow, it gives the room to the sub-navigation and the actions.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QVBoxLayout;

namespace tovalia {

class IconChip;
class KitText;
class ShellHeaderHost;
class ShellScope;
class SubNav;

class PageHeader : public QWidget {
    Q_OBJECT
public:
    explicit PageHeader(const QString &title, QWidget *parent = nullptr);
    ~PageHeader() override;

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setSubtitle(const QString &subtitle);
    QString subtitle() const { return m_subtitle; }
    // The page's buttons; the header owns them.
    void setActions(const QList<QWidget *> &actions);
    // A view under the header (for example filter chips); the header owns it.
    void setBottom(QWidget *bottom);
    // Without an icon the shell's group icon is shown (none outside the shell).
    void setIcon(const QIcon &icon);
    // Carry the shell's sub-navigation and register with its header host (a page's own header);
    // off for a header inside a dialog.
    void setShowShellNav(bool show);
    // Keeps the header the page's own (registered with the shell's header host) but without the
    // sub-navigation: for a page that stands in place of all its sections (a panel that says
    // the sections cannot be used yet).
    void setSubNavHidden(bool hidden);

    // What the header shows now.
    bool showsTitle() const;
    bool isCompactShell() const;
    bool isNarrow() const;
    SubNav *subNav() const;
    IconChip *chip() const { return m_chip; }
    QList<QWidget *> actionOrder() const;
    // The header's own margins; `outerPaddingChanged` tells when the width gives it others, so
    // that a page can line its content up with the header's.
    QMargins outerPadding() const;
    ShellHeaderHost *registeredHost() const { return m_host; }

    // As tall as its lines need at its width: a subtitle that wraps at a narrower width makes the
    // header taller (its height is fixed, so a parent layout would otherwise keep the one-line height).
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;


Q_SIGNALS:
    void outerPaddingChanged();

private:
    struct Mode {
        bool inBody = false;
        bool isShort = false;
        bool narrow = false;
        bool compactShell = false;
        bool hasSubNav = false;
        int sidePadding = 32;
        bool operator==(const Mode &o) const = default;
    };
    Mode computeMode() const;
    void syncScope();
    void syncRegistration();
    // Leaves the registered host, unless it (or, for a host that is no QObject, the scope that
    // offered it) is already gone.
    void releaseHost();
    // Arranges the header for its mode. A rebuild asked for while one runs (showing the new
    // arrangement can resize the window, which asks again) runs after it, never inside it.
    void rebuild();
    void rebuildNow();
    // Follows a change of the shell's scope: in place while the arrangement stays, else arranged again.
    void followScope();
    // The chip's icon, the tint and the sub-navigation as the scope has them now.
    void showScope();
    QIcon shownIcon() const;
    // Arranges a header asked about before it was first polished.
    void ensureArranged() const;
    void clearLayout();

    QString m_title;
    QString m_subtitle;
    QIcon m_icon;
    bool m_showShellNav = true;
    bool m_subNavHidden = false;
    // The actions still alive (a page may delete one of its own).
    QList<QWidget *> liveActions() const;
    QList<QPointer<QWidget>> m_actions;
    // Notes which placed actions their owners hid, before an arrangement reparents them.
    void noteHiddenActions();
    QSet<QWidget *> m_placed;     // the actions the last arrangement placed
    QSet<QWidget *> m_keepHidden; // actions hidden by their owners
    QSet<QWidget *> m_setBeforePolish; // actions given before the header's first arrangement
    QPointer<QWidget> m_bottom;

    QPointer<ShellScope> m_scope;
    ShellHeaderHost *m_host = nullptr;
    QPointer<QObject> m_hostObject;
    bool m_hostIsObject = false;
    QPointer<QWidget> m_watchedWindow;
    Mode m_mode;
    bool m_built = false;
    bool m_arrangePending = false;
    bool m_arrangedWithoutIcon = true; // the last arrangement had no icon to show
    bool m_rebuilding = false;
    bool m_rebuildAgain = false;

    QVBoxLayout *m_outer = nullptr;
    IconChip *m_chip = nullptr;
    KitText *m_titleText = nullptr;
    KitText *m_subtitleText = nullptr;
    SubNav *m_subNav = nullptr;
    QList<QWidget *> m_containers;
};

// Keeps `self`'s event filter on the window `self` now sits in (once it is in one other than
// itself): moves it from the window in `watched` when that changed, so that `self` hears the
// window's resizes.
void watchOwnWindow(QWidget *self, QPointer<QWidget> &watched);

} // namespace tovalia
