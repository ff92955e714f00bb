// What the customer roster decides, without a window: the page of customers on screen for the
// search text, quick segment, tag, sort and offset; the newest load alone counts; the 350 ms
// search debounce; paging; the selected customer and the requests of other pages to open one;
// what the detail view reports; and the create and export flows. The roster's view shows this
// state and hands the controller what only a window can do (the create dialog, the snack bar,
// the clipboard and its dialog) as hooks.
#pragma once

#include "core/paths.h"
#include "models/customer/customer_api.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace tovalia {

class Clock;
class CustomerTagStore;
class OpenRequest;

// The roster's quick segments, in the order of their pills.
enum class CustomerQuickSegment { all, returning, lapsed, birthday, neverVisited, blocked };
inline constexpr CustomerQuickSegment kCustomerQuickSegments[] = {
    CustomerQuickSegment::all,      CustomerQuickSegment::returning,    CustomerQuickSegment::lapsed,
    CustomerQuickSegment::birthday, CustomerQuickSegment::neverVisited, CustomerQuickSegment::blocked};
// "all", "returning", "lapsed", "birthday", "neverVisited", "blocked": the pills' ids.
QString nameOf(CustomerQuickSegment segment);
std::optional<CustomerQuickSegment> quickSegmentFromName(const QString &name);
// "全部", "回頭客", "超過 60 天沒來", "本月壽星", "未到過", "封鎖".
QString labelOf(CustomerQuickSegment segment);
// The audience segment a list request sends for it; none for `all`.
std::optional<CustomerSegment> segmentOf(CustomerQuickSegment segment);

// What the roster's view does for the controller.
struct CustomerRosterHooks {
    // Opens the create-customer dialog: the created customer, none when it was dismissed.
    std::function<QCoro::Task<std::optional<Customer>>()> createCustomer;
    // Writes the export's text as a new file (by default writeCustomerCsv into downloadsDir).
    std::function<NewFileResult(const QString &text)> writeCsv;
    // Puts a text on the clipboard.
    std::function<void(const QString &text)> copyToClipboard;
    // Shows the dialog saying the export went to the clipboard; done when it is closed.
    std::function<QCoro::Task<void>()> clipboardDialog;
    // Shows a snack bar; `openPath`, when not empty, is the file the action "開啟" opens.
    std::function<void(const QString &text, bool error, const QString &openPath)> snack;
};

class CustomerRosterController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static constexpr int kDebounceMs = 350;
    static constexpr qint64 kMaxOffset = qint64(1) << 30;

    // `api`'s client, `openRequest` and `tags` (none: no tag menu) outlive the controller; `clock`
    // (none: the system's) gives the export's date. Nothing runs before start().
    CustomerRosterController(CustomerApi api, OpenRequest *openRequest, CustomerTagStore *tags,
                             const Clock *clock = nullptr, QObject *parent = nullptr);
    ~CustomerRosterController() override;

    CustomerRosterHooks &hooks() { return m_hooks; }

    // The start of life: listens to the open request (a pending id is taken right after the
    // start, while the first load runs), starts the first load and asks the tag store for tags.
    void start();

    // ---- state
    const QString &searchText() const { return m_searchText; }
    const QString &query() const { return m_query; }
    const std::optional<QString> &tag() const { return m_tag; }
    CustomerQuickSegment segment() const { return m_segment; }
    CustomerSort sort() const { return m_sort; }
    qint64 offset() const { return m_offset; }
    const std::optional<QList<Customer>> &items() const { return m_items; }
    qint64 total() const { return m_total; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorText() const { return m_error; }
    int loadNumber() const { return m_loadNumber; }
    bool exporting() const { return m_exporting; }
    const std::optional<qint64> &selected() const { return m_selected; }
    CustomerTagStore *tagStore() const;
    QTimer &debounceTimer() { return m_debounce; }
    // The query is not empty, a tag is set or the segment is not `all`.
    bool filtered() const;

    // ---- loading and filters
    // Loads the page for the current filters; from offset 0 unless `keepOffset`.
    QCoro::Task<void> load(bool keepOffset = true);
    // The search field changed: the query follows 350 ms after the last change.
    void onSearch(const QString &text);
    // The debounce's end: a trimmed text other than the query loads from offset 0.
    void onDebounce();
    void chooseSegment(CustomerQuickSegment segment);
    // A tag (also the current one) or, with none, "不限標籤".
    void chooseTag(const std::optional<QString> &tag);
    void chooseSort(CustomerSort sort);
    // No query, no tag, the segment `all`; the sort stays. Tells the view to empty its field.
    void clearFilters();
    // "重試" of both failure states.
    void retry();

    // ---- paging
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canRefresh() const { return !m_loading; }
    void nextPage();
    void previousPage();
    void refresh();

    // ---- selection and the detail's reports
    void select(std::optional<qint64> id);
    // Esc: clears a selection; true when there was one.
    bool escape();
    void onOpenRequest();
    void onChanged(const Customer &customer);
    void onDeleted(qint64 id);

    // ---- create and export
    QCoro::Task<void> create();
    QCoro::Task<void> exportCsv();

Q_SIGNALS:
    void changed();
    // clearFilters emptied the search: the view empties its field without reporting it.
    void searchCleared();
    // The selection moved (also to none).
    void selectedChanged();

private:
    void startLoad(bool keepOffset);

    CustomerApi m_api;
    QPointer<OpenRequest> m_request;
    QPointer<CustomerTagStore> m_tags;
    const Clock *m_clock;
    CustomerRosterHooks m_hooks;
    QTimer m_debounce;
    QString m_searchText;
    QString m_query;
    std::optional<QString> m_tag;
    CustomerQuickSegment m_segment = CustomerQuickSegment::all;
    CustomerSort m_sort = CustomerSort::recent;
    qint64 m_offset = 0;
    std::optional<QList<Customer>> m_items;
    qint64 m_total = 0;
    bool m_loading = false;
    std::optional<QString> m_error;
    int m_loadNumber = 0;
    bool m_exporting = false;
    std::optional<qint64> m_selected;
    bool m_started = false;
};

} // namespace tovalia
