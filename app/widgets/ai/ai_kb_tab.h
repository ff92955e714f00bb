// The knowledge-base section of the AI page: the documents the AI consults, with their filter and
// search, the switches that take a document in or out of the AI's reach, the editor, the upload
// and the sample knowledge base; beside the list the context capacity, today's quota, the upload
// card and writing tips.
#pragma once

#include "models/ai/ai_models.h"
#include "widgets/ai/ai_page_parts.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>

class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tovalia {

class AiSettingsStore;
class Callout;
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
    QWidget *row(const KbDoc &doc, bool last);
    QList<QWidget *> sideCards(bool withMeter);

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
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_meter = nullptr;
};

} // namespace tovalia
