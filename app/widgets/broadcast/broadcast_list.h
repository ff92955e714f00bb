// The broadcast section of the customers page: the shop's broadcasts with their status and
// progress, the month's LINE message quota and how many broadcasts are sending, scheduled and in
// draft; cancelling and deleting a broadcast; polling while a broadcast is being sent; and the
// editor opened in the list's place for a new or a listed broadcast. The customers page builds it
// once and keeps it while its other section is shown.
#pragma once

#include "models/broadcast/broadcast_list_controller.h"
#include "models/broadcast/broadcast_models.h"
#include "widgets/broadcast/broadcast_rows.h"
#include "widgets/common/icons.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class BroadcastApi;
class BroadcastEditorView;
class BroadcastListModel;
class BroadcastRowsView;
class CustomerApi;
class EmptyState;
class PageHeader;
class PullToRefresh;
class SectionCard;
class StatTile;
class StatusPill;
class WorkspaceController;

// The key figures: the quota tile, then "傳送中", "已排程" and "草稿", 4 per row from 760 wide, else 2.
class BroadcastKpis : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 16;
    explicit BroadcastKpis(QWidget *parent = nullptr);

    StatTile *tile(int i) const { return m_tiles.value(i); }
    // The quota tile shows `look` (built again when its label or icon changes).
    void setQuota(const QuotaTileLook &look);
    int columns() const { return m_columns; }
    bool quotaHighlighted() const { return m_quotaHighlight; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QList<StatTile *> m_tiles;
    QString m_quotaLabel;
    Icon m_quotaIcon = Icon::barChart;
    bool m_quotaHighlight = false;
    int m_columns = 4;
};

class BroadcastSectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = BroadcastListController::kPollMs;
    static constexpr int kMaxRereads = BroadcastListController::kMaxRereads;
    enum class Body { placeholder, error, empty, list };

    // The three are kept by the page, which outlives the section; the section only passes them on.
    BroadcastSectionView(WorkspaceController *ws, BroadcastApi *api, CustomerApi *customers,
                         QWidget *parent = nullptr);
    ~BroadcastSectionView() override;

    WorkspaceController *workspace() const { return m_ws.data(); }
    BroadcastApi *api() const { return m_api; }
    CustomerApi *customers() const { return m_customers; }

    // ---- State --------------------------------------------------------------------------------
    BroadcastListController *list() const { return m_list; }
    const std::optional<QList<Broadcast>> &items() const { return m_list->items(); }
    const std::optional<QString> &error() const { return m_list->error(); }
    bool loading() const { return m_list->loading(); }
    const std::optional<MessageQuota> &quota() const { return m_list->quota(); }
    const std::optional<QString> &quotaError() const { return m_list->quotaError(); }
    bool lineMissing() const { return m_list->lineMissing(); }
    const std::optional<Broadcast> &editing() const { return m_editing; }
    bool creating() const { return m_creating; }
    QTimer *pollTimer() { return m_list->pollTimer(); }
    Body body() const { return m_body; }

    // ---- On screen ----------------------------------------------------------------------------
    PageHeader *header() const { return m_header; }
    StatusPill *quotaPill() const { return m_quotaPill; }
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *newButton() const { return m_new; }
    QWidget *bodyWidget() const;
    QPushButton *retryButton() const { return m_retry; }
    QPushButton *emptyNewButton() const { return m_emptyNew; }
    BroadcastKpis *kpis() const { return m_kpis; }
    SectionCard *listCard() const { return m_card; }
    BroadcastRowsView *rows() const { return m_rowsView; }
    BroadcastListModel *model() const { return m_model; }
    QScrollArea *scroller() const { return m_scroll; }
    int sidePadding() const { return m_sidePadding; }
    BroadcastEditorView *editor() const;

    // ---- What the section does ----------------------------------------------------------------
    // The list, then the newest sending broadcasts read again one by one; schedules the next poll.
    QCoro::Task<void> load();
    QCoro::Task<void> loadQuota();
    // The poll timer's handler: a new load unless the editor is open.
    void pollTick();
    // Opens the editor for `broadcast`, or for a new one.
    void openEditor(std::optional<Broadcast> broadcast);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeEditor(bool changed);
    QCoro::Task<void> deleteBroadcast(Broadcast b);
    QCoro::Task<void> cancelBroadcast(Broadcast b);
    // `cancel`: cancels broadcast `id`, else deletes it.
    QCoro::Task<void> askThenChange(QString title, Icon icon, QString text, QString refuse, QString yes, qint64 id,
                                    bool cancel, QString failurePrefix, QString success);
    void refreshHeader();
    void refreshBody();
    void refreshKpis();
    void refreshPadding();
    void showBody(Body body, QWidget *widget);

    QPointer<WorkspaceController> m_ws;
    BroadcastApi *m_api;
    CustomerApi *m_customers;

    BroadcastListController *m_list;
    std::optional<Broadcast> m_editing;
    bool m_creating = false;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_listPage = nullptr;
    PageHeader *m_header = nullptr;
    StatusPill *m_quotaPill = nullptr;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_new = nullptr;
    QStackedWidget *m_bodyStack = nullptr;
    Body m_body = Body::placeholder;
    QWidget *m_placeholder = nullptr;
    QWidget *m_notice = nullptr; // the error or empty panel now shown
    QPushButton *m_retry = nullptr;
    QPushButton *m_emptyNew = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    BroadcastKpis *m_kpis = nullptr;
    SectionCard *m_card = nullptr;
    BroadcastListModel *m_model = nullptr;
    BroadcastRowsView *m_rowsView = nullptr;
    int m_sidePadding = 32;
    QPointer<QWidget> m_watchedWindow;
    QPointer<BroadcastEditorView> m_editor;
};

} // namespace tovalia
