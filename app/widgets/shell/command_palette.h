// The command palette: a modal quick-jump panel over the window that lists the navigation entries
// the member may see and the shell's actions, filters them as the user types, and runs the chosen
// one (↑/↓ to select, Enter to run, Esc or a click beside the panel to close).
#pragma once

#include "models/shell/command_palette_model.h"
#include "models/shell/oa_switcher_model.h"
#include "widgets/common/dialog_host.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace tovalia {

class KitText;
class PaletteResults;

// The shell's actions, in their order: reload, re-check the account, sign out; adding an Official
// Account when offered; switching shop only with two or more workspaces.
struct ShellPaletteCallbacks {
    std::function<void()> reload;
    std::function<void()> recheck;
    std::function<void()> logout;
    std::function<void()> addAccount;
    std::function<void()> switchShop;
};
QList<PaletteAction> shellPaletteActions(const ShellPaletteCallbacks &callbacks, AddOaState addState,
                                         int workspaceCount);

class CommandPalette : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 620;
    static constexpr int kMaxHeight = 520;
    static constexpr int kEdge = 24;
    static constexpr int kAnimationMs = 160;
    // The panel's scale when hidden; it fades and grows to 1 on opening, and back on closing.
    static constexpr qreal kClosedScale = 0.98;

    // Keeps the model (the view, actions and badges as they stood when it opened). `parent` is
    // any widget of the window the palette covers.
    CommandPalette(CommandPaletteModel model, QWidget *parent);

    CommandPaletteModel &model() { return m_model; }
    QLineEdit *searchField() const { return m_search; }
    QScrollArea *resultsArea() const { return m_scroll; }
    QWidget *panel() const { return m_panel; }
    // Whether the no-results notice shows, and its text.
    bool showsNoResults() const;
    QString noResultsText() const;

    // Runs a result: closes the palette first, then calls its callback.
    void runAt(int index);
    // Enter: runs the selected result when there is one.
    void runSelected();
    // ↓ (+1) / ↑ (−1), then reveals the selected row.
    void moveSelection(int step);
    // The panel's rectangle for a window of `size` and a panel content height.
    static QRect panelRect(const QSize &size, int contentHeight);
    // The fade of opening and closing; closing ends when it finishes.
    QVariantAnimation *fadeAnimation() const { return m_fade; }
    bool isClosing() const { return m_closing; }
    qreal panelScale() const { return m_scale; }
    // Whether the window shows through the scrim (else a picture of it is painted under it).
    bool isSeeThrough() const { return m_backdrop.isSeeThrough(); }

Q_SIGNALS:
    // The palette has closed, whichever way.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

public Q_SLOTS:
    void done(int result) override;

private:
    void refresh();
    void placePanel();
    void followWindow();
    void reveal();

    CommandPaletteModel m_model;
    OverlayBackdrop m_backdrop;
    QPointer<QWidget> m_window;
    QWidget *m_barrier;
    QWidget *m_panel;
    QLineEdit *m_search;
    QScrollArea *m_scroll;
    PaletteResults *m_results;
    QWidget *m_empty;
    KitText *m_emptyText;
    QWidget *m_footer;
    QVariantAnimation *m_fade;
    bool m_closing = false;
    qreal m_scale = 1.0;
};

// Opens the palette over `context`'s window with the shell's actions, its badge map and the
// member's view as they are now; `go` navigates to an entry. The palette deletes itself when it
// closes and emits `closed` then.
CommandPalette *showCommandPalette(QWidget *context, const QList<PaletteAction> &actions, const BadgeMap &badges,
                                   const NavView &view, std::function<void(const QString &)> go);

} // namespace tovalia
