// The conversations section of the inbox: its header (the phone title or the page header with
// the AI switch, one status pill and the refresh button), the list pane, the open thread and the
// customer panel laid out for the width available (one, two or three panes; the panel as a
// sliding overlay in the narrower two), the section's keys and the phone hand-over flag.
#pragma once

#include "widgets/common/status_pill.h"
#include "widgets/common/toast_host.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <optional>

class QShortcut;
class QVariantAnimation;
class QStackedLayout;

namespace tovalia {

class AiEnabledController;
class CannedRepliesController;
class InboxListPane;
class InboxListState;
class ThreadPane;
class WorkerApi;
class WorkspaceController;

enum class InboxLayout { one, two, three };

// By the width available to the panes: three from 1060, two from 600, else one.
InboxLayout inboxLayoutFor(int width);
// The list pane's width: 300, or 272 in two panes below 820; the whole width in one pane.
int inboxListWidth(InboxLayout layout, int width);
// The customer panel overlay: 340, or the whole width in one pane below 380.
int inboxOverlayWidth(InboxLayout layout, int width);

class InboxView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 220;
    static constexpr qreal kScrimOpacity = 0.16;
    static constexpr int kPanelWidth = 320;

    // `ws` and `api` outlive the view. The view starts its list at once (the first load after
    // the current frame).
    InboxView(WorkspaceController *ws, WorkerApi *api, QWidget *parent = nullptr);
    ~InboxView() override;

    InboxListState *state() const { return m_state; }
    // The canned replies the composer's slash menu and picker offer (the page's store).
    void setCanned(CannedRepliesController *canned);
    InboxListPane *pane() const { return m_pane; }
    ThreadPane *threadPane() const { return m_thread; }
    // The customer panel of the open conversation (none while none is open).
    QWidget *customerPanel() const { return m_panel; }
    InboxLayout layoutKind() const { return m_layout; }
    QWidget *header() const { return m_headerBox; }
    StatusPill *statusPill() const { return m_pill; }
    QToolButton *refreshButton() const { return m_refresh; }
    QWidget *scrim() const { return m_scrim; }
    // The overlay panel's large shadow (shown while the overlay is open).
    QWidget *panelShadow() const { return m_panelShadow; }
    // Whether the panel is shown as the overlay now (layouts one and two).
    bool overlayShown() const;
    qreal slide() const { return m_slide; }
    QVariantAnimation *slideAnimation() const { return m_slideAnimation; }

    void snack(const QString &text, std::optional<ToastHost::Action> action = std::nullopt);

public Q_SLOTS:
    // Whether the section is the one shown (a hidden section slows its polling).
    void setShown(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader();
    void refresh();
    void refreshHeader();
    void onSelectionChanged();
    void onPanelChanged();
    void rebuildThread();
    void rebuildPanel();
    // The customer panel of the open conversation; the lead's panel widget takes this place.
    QWidget *makeCustomerPanel(QWidget *parent);
    void placePanes();
    void syncPhoneHandOver();

    QPointer<WorkspaceController> m_ws;
    QPointer<WorkerApi> m_api;
    QPointer<CannedRepliesController> m_canned;
    QPointer<AiEnabledController> m_ai;
    InboxListState *m_state;
    bool m_phoneHeader = false;
    bool m_headerBuilt = false;
    QWidget *m_headerBox = nullptr;
    QPointer<StatusPill> m_pill;
    QPointer<QToolButton> m_refresh;
    QWidget *m_header = nullptr;
    QWidget *m_cardHost = nullptr;
    QWidget *m_card = nullptr;
    QWidget *m_panes = nullptr;
    InboxListPane *m_pane = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_threadArea = nullptr;
    QStackedLayout *m_threadStack = nullptr;
    QWidget *m_noSelection = nullptr;
    ThreadPane *m_thread = nullptr;
    QString m_threadKey;
    QWidget *m_panelDivider = nullptr;
    QWidget *m_panelHost = nullptr;
    QWidget *m_panel = nullptr;
    QString m_panelKey;
    QWidget *m_scrim = nullptr;
    QWidget *m_panelShadow = nullptr;
    QVariantAnimation *m_slideAnimation = nullptr;
    QShortcut *m_closeOverlay = nullptr; // Esc, enabled while the overlay is shown
    qreal m_slide = 0;
    InboxLayout m_layout = InboxLayout::three;
    bool m_handOverPending = false;
};

} // namespace tovalia
