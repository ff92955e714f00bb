// The knowledge-base section of the AI page: the documents the AI consults, with their filter and
// search, the switches that take a document in or out of the AI's reach, the editor, the upload
// and the sample knowledge base; beside the list the context capacity, today's quota, the upload
// card and writing tips.
#pragma once

#include "models/ai/ai_models.h"
#include "widgets/ai/ai_page_parts.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QBoxLayout;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tovalia {

class AiRowList;
class AiSettingsStore;
class Callout;
class KbDocListModel;
class KbDocRowDelegate;
class KbStore;
class SubNav;
class ToolbarSearch;
class WorkspaceController;

// How the list page is laid out at a width.
struct KbListLayout {
    bool twoColumns = false;
    int sideWidth = 0;     // the side column's width in two columns
    bool compact = false;  // rows without the count and update columns
    int sidePerRow = 1;    // side cards per row below the documents card in one column

    static KbListLayout at(int width);
    bool operator==(const KbListLayout &) const = default;
};

// The documents that pass the filter ("all", "active", "disabled") and the search (title, file
// name or excerpt, ignoring case), newest update first.
QList<KbDoc> kbFiltered(const QList<KbDoc> &docs, const QString &filter, const QString &search);

class AiKbTab : public QWidget {
    Q_OBJECT
public:
    enum class Body { loading, error, start, list };

    AiKbTab(KbStore *kb, AiSettingsStore *settings, AiHeaderBuilder header, WorkspaceController *ws,
            std::function<void()> onOpenSettings, std::function<void()> onOpenTester, QWidget *parent = nullptr);
    ~AiKbTab() override;

    Body body() const { return m_bodyKind; }
    KbListLayout layoutNow() const { return m_layout; }
    bool isBusy() const { return m_busy; }
    bool isToggling(qint64 id) const { return m_toggling.contains(id); }
    QString filter() const { return m_filter; }
    void setFilter(const QString &filter);
    ToolbarSearch *search() const { return m_search; }
    SubNav *filterNav() const { return m_nav; }
    QPushButton *uploadButton() const { return m_uploadButton; }
    QPushButton *newTextButton() const { return m_newButton; }
    // The ids of the rows shown, top to bottom.
    QList<qint64> shownIds() const { return m_shownIds; }
    // The document list: its rows, and the view that paints them.
    KbDocListModel *docModel() const { return m_model; }
    AiRowList *docList() const { return m_list; }
    // The empty state's title in the documents card, empty when rows show.
    QString emptyTitle() const { return m_emptyTitle; }
    // The error line of the documents card, empty when none.
    QString errorLine() const;
    // The side column's width in two columns, else 0.
    int sideColumnWidth() const;
    // True when the context meter stands above the documents card.
    bool meterAboveDocs() const;

    void open(const KbDoc &doc);
    void newText();
    void upload();
    void toggle(const KbDoc &doc, bool enable);
    void deleteDoc(const KbDoc &doc);
    void loadExample();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> runToggle(KbDoc doc, bool enable);
    QCoro::Task<void> runDelete(KbDoc doc);
    QCoro::Task<void> runExample();
    void setBusy(bool busy);
    void refresh();
    void refreshRows();
    void arrange();
    QWidget *buildLoading();
    QWidget *buildStart();
    QWidget *buildDocsCard();
    // Takes the documents card out of the list arrangement.
    void parkDocsCard();
    QList<QWidget *> sideCards(bool withMeter);
    QWidget *buildMeter();
    void rowPart(const QModelIndex &index, int part, const QRect &rect);
    void openRowMenu(const KbDoc &doc, const QPoint &globalAt);

    // What the side cards show: the meter's figures, and what the others take.
    struct SideKey {
        qint64 totalChars = 0;
        std::optional<qint64> limit;
        int active = 0;
        int all = 0;
        bool busy = false;
        bool quota = false;
        double used = 0, quotaLimit = 0, percent = 0;
        bool degraded = false, enabled = false;
        bool sameMeter(const SideKey &o) const
        {
            return totalChars == o.totalChars && limit == o.limit && active == o.active && all == o.all;
        }
        bool sameOthers(const SideKey &o) const
        {
            return busy == o.busy && quota == o.quota && used == o.used && quotaLimit == o.quotaLimit
                && percent == o.percent && degraded == o.degraded && enabled == o.enabled;
        }
    };
    SideKey sideKey() const;

    QPointer<KbStore> m_kb;
    QPointer<AiSettingsStore> m_settings;
    QPointer<WorkspaceController> m_ws;
    std::function<void()> m_onOpenSettings;
    std::function<void()> m_onOpenTester;

    QString m_filter = QStringLiteral("all");
    QSet<qint64> m_toggling;
    bool m_busy = false;
    Body m_bodyKind = Body::loading;
    KbListLayout m_layout;
    bool m_startRow = false;
    QList<qint64> m_shownIds;
    QString m_emptyTitle;

    QPushButton *m_uploadButton = nullptr;
    QPushButton *m_newButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_errorPage = nullptr;
    QWidget *m_startPage = nullptr;
    QWidget *m_listScroll = nullptr;
    QWidget *m_listContent = nullptr;
    QWidget *m_docsCard = nullptr;
    SubNav *m_nav = nullptr;
    ToolbarSearch *m_search = nullptr;
    QProgressBar *m_docsProgress = nullptr;
    Callout *m_docsError = nullptr;
    QWidget *m_heads = nullptr;
    std::optional<bool> m_headsCompact;
    KbDocListModel *m_model = nullptr;
    KbDocRowDelegate *m_delegate = nullptr;
    AiRowList *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QString m_emptyShown;
    QWidget *m_footer = nullptr;
    QWidget *m_meter = nullptr;
    QBoxLayout *m_meterLayout = nullptr;
    // What the list page was arranged for: the layout, the gutter and the side cards' inputs.
    std::optional<KbListLayout> m_arrangedLayout;
    QMargins m_arrangedGutter;
    std::optional<SideKey> m_sideKey;
};

} // namespace tovalia
