// The customers page's register: the header with the export and create buttons, the filter bar
// (quick segments, search, tag and sort menus), the list card in its four states with the pager,
// and the selected customer's detail beside the list or, where the area is narrow, in its place.
// What it decides lives in CustomerRosterController; this view shows it and hands it the dialogs,
// the snack bar and the clipboard.
#pragma once

#include "models/customer/customer_api.h"

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QMenu;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class AppCard;
class AppDialog;
class Callout;
class CustomerDetailView;
class CustomerListModel;
class CustomerRosterController;
class CustomerRosterTable;
class CustomerRowsView;
class CustomerTagStore;
class EmptyState;
class KitText;
class OpenRequest;
class PageHeader;
class PictureCache;
class SkeletonList;
class SubNav;
class ToolbarSearch;
class WorkspaceController;

class CustomerRosterView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSubtitleFromHeight = 760;
    static constexpr int kOneRowFrom = 1040;
    static constexpr int kWideSearchFrom = 1180;
    static constexpr int kTableFrom = 940;
    static constexpr int kBesideFrom = 1000;
    static constexpr int kWideDetailFrom = 1180;
    static constexpr int kMaxTags = 50;

    enum class DetailMode { closed, beside, alone };
    enum class CardState { firstLoad, failedFirstLoad, page, emptyPage };

    // `ws`, `api`'s client and `openRequest` outlive the view. The first load starts at once.
    CustomerRosterView(WorkspaceController *ws, CustomerApi api, OpenRequest *openRequest,
                       QWidget *parent = nullptr);
    ~CustomerRosterView() override;

    CustomerRosterController *controller() const { return m_ctl; }
    CustomerTagStore *tagStore() const;

    PageHeader *header() const { return m_header; }
    QPushButton *exportButton() const { return m_export; }
    QPushButton *createButton() const { return m_create; }
    QWidget *filterBar() const { return m_filterBar; }
    bool filterBarOneRow() const { return m_oneRow; }
    SubNav *segmentPills() const { return m_segments; }
    ToolbarSearch *search() const { return m_search; }
    QPushButton *tagButton() const { return m_tagButton; }
    QMenu *tagMenu() const { return m_tagMenu; }
    QPushButton *sortButton() const { return m_sortButton; }
    QMenu *sortMenu() const { return m_sortMenu; }

    AppCard *listCard() const { return m_listCard; }
    CardState cardState() const;
    Callout *failureCallout() const { return m_failure; }
    QPushButton *failureRetry() const { return m_failureRetry; }
    QProgressBar *progressStrip() const { return m_progress; }
    SkeletonList *skeleton() const { return m_skeleton; }
    EmptyState *errorState() const { return m_errorState; }
    QPushButton *errorRetry() const { return m_errorRetry; }
    // The empty state shown now (filtered or not), none otherwise.
    EmptyState *emptyState() const;
    QPushButton *clearFiltersButton() const { return m_clearButton; }
    QPushButton *emptyCreateButton() const { return m_emptyCreate; }
    CustomerListModel *model() const { return m_model; }
    CustomerRosterTable *table() const { return m_table; }
    CustomerRowsView *compactList() const { return m_compact; }
    bool showsTable() const;
    QWidget *pager() const { return m_pager; }
    // The pager's line as read: "第 1–50 筆，共 120 位顧客".
    QString pagerText() const;
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }

    // The width of the area under the header that the list and the detail share.
    int areaWidth() const;
    DetailMode detailMode() const { return m_mode; }
    // "back" while the detail stands alone, "close" beside the list.
    QString detailCloseKind() const;
    AppCard *detailCard() const { return m_detailCard; }
    CustomerDetailView *detail() const;
    AppDialog *clipboardDialog() const;


protected:
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void refreshHeader();
    void refreshCard();
    void refreshPager();
    void syncDetail();
    void placeAreas();
    void placeFilterBar();
    void rebuildTagMenu();
    void rebuildSortMenu();
    void openTagMenu();
    void openSortMenu();
    void showSnack(const QString &text, bool error, const QString &openPath);
    QCoro::Task<void> showClipboardDialog();

    QPointer<WorkspaceController> m_ws;
    CustomerApi m_api;
    CustomerRosterController *m_ctl = nullptr;
    PictureCache *m_pictures = nullptr;
    DetailMode m_mode = DetailMode::closed;
    bool m_oneRow = true;

    PageHeader *m_header = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_create = nullptr;
    QWidget *m_filterBar = nullptr;
    QGridLayout *m_filterGrid = nullptr;
    SubNav *m_segments = nullptr;
    ToolbarSearch *m_search = nullptr;
    QPushButton *m_tagButton = nullptr;
    QMenu *m_tagMenu = nullptr;
    QPushButton *m_sortButton = nullptr;
    QMenu *m_sortMenu = nullptr;

    QWidget *m_area = nullptr;
    QHBoxLayout *m_areaRow = nullptr;
    AppCard *m_listCard = nullptr;
    Callout *m_failure = nullptr;
    QPushButton *m_failureRetry = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_strip = nullptr;
    QStackedWidget *m_content = nullptr;
    SkeletonList *m_skeleton = nullptr;
    EmptyState *m_errorState = nullptr;
    QPushButton *m_errorRetry = nullptr;
    EmptyState *m_emptyFiltered = nullptr;
    QPushButton *m_clearButton = nullptr;
    EmptyState *m_emptyNone = nullptr;
    QPushButton *m_emptyCreate = nullptr;
    CustomerListModel *m_model = nullptr;
    CustomerRosterTable *m_table = nullptr;
    CustomerRowsView *m_compact = nullptr;
    QWidget *m_pager = nullptr;
    KitText *m_pagerLead = nullptr;
    KitText *m_pagerTotal = nullptr;
    KitText *m_pagerTail = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;

    AppCard *m_detailCard = nullptr;
    QPointer<CustomerDetailView> m_detail;
    QPointer<AppDialog> m_clipboardDialog;
};

} // namespace tovalia
