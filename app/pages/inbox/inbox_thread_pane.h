// The open conversation: a header with the customer, the conversation's state and the hand-over
// actions, the message list (newest at the bottom, older pages loaded on the way up) and the
// composer's text field. It listens to the conversation's controller and rebuilds on every change.
//
// The list that builds the pane owns the map of unsent texts and the controller; both must outlive
// the pane, which writes the unsent text into the map when it ends.
#pragma once

#include "core/json.h"
#include "pages/inbox/inbox_thread_entries.h"
#include "widgets/common/toast_host.h"

#include <QHash>
#include <QListView>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractProxyModel;
class QHBoxLayout;
class QNetworkAccessManager;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;
class QTextEdit;
class QVariantAnimation;

namespace tovalia {

class CannedRepliesController;
class CloseConversationDialog;
class ContactAvatar;
class InboxComposer;
class ConvController;
class KitText;
class ReplyWindowBadge;
class ServerClock;
class ThreadEntriesModel;
class ThreadListView;
struct CloseResult;
struct Message;

class ThreadPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 500;
    static constexpr int kWideFrom = 640;
    static constexpr int kNewBelowFrom = 160;
    static constexpr int kNewBelowClearBelow = 80;
    static constexpr int kOlderWithin = 400;
    static constexpr int kJumpMs = 250;

    using Snack = std::function<void(const QString &text, std::optional<ToastHost::Action> action)>;

    struct Hooks {
        // Shows a snack; the window's toast host when not given.
        Snack onSnack{};
        std::function<void()> onOpenLineConnect{};
        std::function<void()> onReloadPanel{};
        std::function<void()> onBack{};        // only in the one-column layout
        std::function<void()> onTogglePanel{}; // only when the customer panel is an overlay
    };

    enum class ListState { skeleton, error, empty, list };

    ThreadPane(ConvController *controller, ServerClock *clock, bool lineOk, QHash<qint64, QString> *drafts,
               bool panelOpen, Hooks hooks, QNetworkAccessManager *network = nullptr, QWidget *parent = nullptr);
    ~ThreadPane() override;
    // The end of the pane's life before its deletion: keeps the unsent text in the drafts map (or
    // drops an empty one) and stops following the controller. The destructor does the same when
    // it has not run.
    void aboutToEnd();

    void setPanelOpen(bool open);
    void setLineOk(bool ok);
    // The inbox page's canned replies, for the composer (none: no canned replies offered).
    void setCanned(CannedRepliesController *canned);

    // ---- Header ----
    bool isCompact() const;
    bool isWide() const;
    QString displayName() const;
    QString pictureUrl() const;
    QString statusText() const;
    QString modeText() const;
    bool busy() const { return m_busy; }
    QWidget *header() const { return m_header; }
    ReplyWindowBadge *badge() const { return m_badge; }
    // The action buttons now shown (null when absent).
    QAbstractButton *closeButton() const;
    QAbstractButton *reopenButton() const;
    QAbstractButton *takeOverButton() const;
    QAbstractButton *resumeButton() const;
    QAbstractButton *copyButton() const;
    QAbstractButton *panelButton() const;
    QAbstractButton *backButton() const;
    CloseConversationDialog *closeDialog() const;

    // The header actions.
    void takeOver();
    void resumeAi();
    void reopen();
    void closeConversation();
    void copyUserId();
    // A versioned change with its success snack.
    QCoro::Task<void> runPatch(Json fields, QString snack, std::optional<ToastHost::Action> action = std::nullopt);

    // ---- List ----
    ListState listState() const;
    ThreadListView *list() const { return m_list; }
    ThreadEntriesModel *model() const { return m_model; }
    bool newBelow() const { return m_newBelow; }
    QPushButton *newBelowButton() const { return m_newBelowButton; }
    // Distance of the view from the newest end; 0 at the bottom.
    int offsetFromNewest() const;
    void scrollToOffset(int offset);
    // Clears the new-messages flag and glides to the newest end.
    void jumpToBottom();
    QVariantAnimation *jumpAnimation() const { return m_jump; }
    // The largest width of a bubble: 0.68 of the list's width, held to 220..520.
    qreal bubbleMaxWidth() const;
    // The retry of a message, when it has one; the remove of a local failed one.
    bool canRetry(const Message &m) const;
    void retry(const Message &m);
    void discard(const Message &m);

    // ---- Composer ----
    InboxComposer *composerView() const { return m_composerView; }
    QPlainTextEdit *composer() const;
    QPushButton *sendButton() const;
    void send();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onControllerChanged();
    void rebuild();
    void rebuildHeader();
    void rebuildList();
    void onScroll();
    void maybeLoadOlder();
    void snack(const QString &text, std::optional<ToastHost::Action> action = std::nullopt);
    void onCloseResult(const CloseResult &result, bool wasManual);
    void placeNewBelow();
    void showError(const QString &text);
    void start(QCoro::Task<void> &&task);

    QPointer<ConvController> m_ctl;
    QPointer<ServerClock> m_clock;
    bool m_lineOk;
    QHash<qint64, QString> *m_drafts;
    const qint64 m_conversationId;
    bool m_panelOpen;
    Hooks m_hooks;
    QNetworkAccessManager *m_network;

    bool m_busy = false;
    bool m_newBelow = false;
    int m_lastCount = 0;
    int m_offset = 0; // the view's distance from the newest end, kept across changes of the list
    bool m_headerCompact = false;
    bool m_headerWide = false;
    bool m_headerBuilt = false;

    // Header.
    QWidget *m_header = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
    ContactAvatar *m_avatar = nullptr;
    KitText *m_name = nullptr;
    QWidget *m_dot = nullptr;
    KitText *m_status = nullptr;
    QWidget *m_modeIcon = nullptr;
    KitText *m_mode = nullptr;
    ReplyWindowBadge *m_badge = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_actions = nullptr;
    QPointer<QAbstractButton> m_backButton;
    QPointer<QAbstractButton> m_copyButton;
    QPointer<QAbstractButton> m_closeButton;
    QPointer<QAbstractButton> m_reopenButton;
    QPointer<QAbstractButton> m_takeOverButton;
    QPointer<QAbstractButton> m_resumeButton;
    QPointer<QAbstractButton> m_panelButton;
    QPointer<CloseConversationDialog> m_closeDialog;

    // List.
    QStackedLayout *m_listStack = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_error = nullptr;
    QString m_errorShown;
    QWidget *m_empty = nullptr;
    QWidget *m_listBox = nullptr;
    ThreadListView *m_list = nullptr;
    ThreadEntriesModel *m_model = nullptr;
    QPushButton *m_newBelowButton = nullptr;
    QVariantAnimation *m_jump = nullptr;

    InboxComposer *m_composerView = nullptr;
};

// The message list: paints its entries, opens a selectable copy of a message's text over the
// bubble under the pointer, and reports the retry and remove buttons of failed messages.
class ThreadListView : public QListView {
    Q_OBJECT
public:
    explicit ThreadListView(QWidget *parent = nullptr);

    // Shows `entries` with its row 0 (the newest) at the bottom.
    void setEntries(ThreadEntriesModel *entries);
    // The view's index of an entries row.
    QModelIndex viewIndex(int row) const;

    // The selectable text now over a bubble (hidden when none).
    QTextEdit *textOverlay() const { return m_overlay; }
    // Opens the selectable text over the entry of `row` (of the entries model), when it has text.
    bool openTextAt(int row);
    void closeText();
    // The entry's action at a viewport position.
    int hitAt(const QPoint &pos, int *row) const;

Q_SIGNALS:
    void retryRequested(int row);
    void discardRequested(int row);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<ThreadEntriesModel> m_entries;
    QAbstractProxyModel *m_proxy = nullptr;
    QTextEdit *m_overlay;
    QString m_overlayKey;
};

} // namespace tovalia
