// The guard around a page whose features need the shop's cloud service: the page shows only when
// the current workspace's service is deployed and new enough; otherwise a panel in its place says
// why and what to do (the owner is led into the setup wizard, other members are told to ask the
// owner). The decision and the panels' contents are plain functions; the widgets draw them.
#pragma once

#include "theme/status_tone.h"

#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QStackedLayout;

namespace tovalia {

class AuthController;
class KitText;
class PageHeader;
class ShellScope;
class WorkspaceController;
struct Workspace;

// What the guard shows, in the order of its decision.
enum class GuardView {
    loading,      // the first load has not finished
    loadFailed,   // the first load failed before any workspace was read: the message and "重試"
    memberSetup,  // not the owner, not deployed
    memberUpdate, // not the owner, deployed, update required
    page,         // deployed and new enough
    ownerUpdate,  // the owner, deployed, update required
    ownerSetup,   // the owner, not deployed
};

// The decision, first match wins. A newer patch version alone never hides the page.
GuardView cloudGuardDecision(bool loaded, bool owner, const Workspace *workspace, bool loadFailed);
GuardView cloudGuardDecision(const WorkspaceController &ws);

enum class GuardAction { none, retry, update, setup };

// The contents of a panel and of the frame around it.
struct GuardPanelContent {
    std::optional<QString> subtitle; // the frame's subtitle
    bool systemUpdateIcon = false;   // else the page's icon
    QString pill;
    std::optional<StatusTone> tone;
    QString heading;
    QString text;
    QStringList bullets;
    QStringList steps;
    std::optional<std::pair<QString, QString>> versions; // current, latest
    GuardAction action = GuardAction::none;
    QString actionLabel;
    std::optional<QString> callout; // neutral, with a lock icon
};

// The panel of `view` (not `page` or `loading`) for a page titled `title` with its features.
GuardPanelContent guardPanelFor(GuardView view, const QString &title, const QStringList &bullets,
                             const WorkspaceController &ws);
// The shop name the wizard gets: the loaded workspace's (even empty), else the account's, else empty.
QString guardShopName(const WorkspaceController &ws);

// A round numbered marker: the colour at low opacity inside, a border of the colour, the number
// in bold tabular figures.
class StepDot : public QWidget {
    Q_OBJECT
public:
    StepDot(int number, const QColor &color, int diameter = 22, QWidget *parent = nullptr);

    int number() const { return m_number; }
    // Fill opacity 0.22 (dark) / 0.12 (light); border 0.35; figure size half the diameter, at least 12.
    static qreal fillAlpha(bool dark) { return dark ? 0.22 : 0.12; }
    static constexpr qreal kBorderAlpha = 0.35;
    static int figureSize(int diameter) { return std::max(12, diameter / 2); }
    // Bold (700) at figureSize, with a line height of 1.
    QFont figureFont() const;

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_number;
    QColor m_color;
    int m_diameter;
};

class CloudGuard : public QWidget {
    Q_OBJECT
public:
    // How a guard opens the setup wizard as a full-window page; the screens layer registers it
    // once (without one, nothing opens).
    using WizardOpener =
        std::function<void(QWidget *context, WorkspaceController *ws, const QString &shopName, bool upgrade)>;
    static void setWizardOpener(WizardOpener opener);
    // Opens the setup wizard for `ws` over `context`'s window through the registered opener, as
    // the guard's own button does; false when no opener is registered.
    static bool openSetupWizard(QWidget *context, WorkspaceController *ws, const QString &shopName, bool upgrade);

    // `child` is the page; the guard keeps it and shows it when the decision allows.
    CloudGuard(WorkspaceController *ws, const QIcon &icon, const QString &title, const QStringList &bullets,
               QWidget *child, QWidget *parent = nullptr);

    // Changes what the panel says (one guard serving several sections of a page).
    void setLook(const QIcon &icon, const QString &title, const QStringList &bullets);

    GuardView view() const { return m_view; }
    QWidget *child() const { return m_child; }
    // The panel shown now (none while loading or showing the page).
    QWidget *panel() const { return m_panel; }
    // The frame's header title: the shell's sub-navigation label of the current entry when there
    // is one, else the guard's title.
    QString headerTitle() const;
    // What the panel's button does (as a click).
    void triggerAction();

Q_SIGNALS:
    // The guard opened the setup wizard (upgrade mode or not) with this shop name.
    void wizardOpened(bool upgrade, const QString &shopName);

protected:
    bool event(QEvent *event) override;

private:
    void decide();
    void followScope();
    void updateHeaderTitle();
    void rebuildFrame();
    void openWizard(bool upgrade);

    QPointer<WorkspaceController> m_ws;
    QIcon m_icon;
    QString m_title;
    QStringList m_bullets;
    QWidget *m_child;
    QStackedLayout *m_stack;
    QWidget *m_frame = nullptr;
    QWidget *m_panel = nullptr;
    QPointer<PageHeader> m_header;
    QPointer<ShellScope> m_scope;
    GuardView m_view = GuardView::loading;
    bool m_built = false;
    QString m_builtKey;
};

} // namespace tovalia
