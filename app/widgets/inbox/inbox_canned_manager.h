// The screen on which the shop's people see, search, group, add, change and delete canned
// replies, with a short guide to the slash command and the template variables. It is the inbox
// page's second section, or the same view inside a dialog where navigation cannot reach it.
#pragma once

#include "widgets/inbox/inbox_canned_dialogs.h"

#include "models/inbox/inbox_canned_replies.h"

#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <optional>

class QBoxLayout;
class QDialog;
class QScrollArea;
class QVBoxLayout;
class QToolButton;

namespace tovalia {

class AppDialog;
class PageHeader;
class SubNav;
class ToolbarSearch;

// Lays the cards out in 1, 2 or 3 columns by its own width, 16 apart across and down.
class CannedCardGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 16;
    static constexpr int kCardHeight = 148;
    static int columnsFor(int width);
    static int cardWidthFor(int width);

    explicit CannedCardGrid(QWidget *parent = nullptr);
    void setCards(const QList<QWidget *> &cards);
    const QList<QWidget *> &cards() const { return m_cards; }
    int columns() const { return columnsFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QList<QWidget *> m_cards;
};

class CannedRepliesManager : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSubtitleFromHeight = 760;
    static constexpr int kSearchWideFrom = 640;
    static constexpr int kGuideBesideFrom = 980;
    static constexpr int kGuideWidth = 340;

    enum class BodyState { skeleton, error, empty, noMatch, cards };

    CannedRepliesManager(CannedRepliesController *controller, bool asDialog, QWidget *parent = nullptr);
    ~CannedRepliesManager() override;

    CannedRepliesController *controller() const { return m_controller.data(); }
    bool asDialog() const { return m_asDialog; }
    PageHeader *header() const { return m_header; }
    ToolbarSearch *search() const { return m_search; }
    SubNav *tabs() const { return m_tabs; }
    QWidget *toolbar() const { return m_toolbar; }
    QToolButton *refreshButton() const { return m_refresh; }
    QWidget *addButton() const { return m_add; }
    QToolButton *closeButton() const { return m_close; }
    CannedCardGrid *grid() const { return m_grid; }
    QWidget *guide() const { return m_guide; }
    QScrollArea *bodyScroll() const { return m_scroll; }
    QWidget *stateView() const { return m_stateView; }
    BodyState bodyState() const { return m_state; }
    bool guideBeside() const { return m_guideBeside; }
    bool subtitleShown() const { return m_subtitleShown; }
    bool searchBesideTabs() const { return m_searchBeside; }
    AppDialog *confirmDialog() const;

    // The category filter: none for all, empty for the replies without one.
    const std::optional<QString> &filterCategory() const { return m_filterCategory; }
    void setFilterCategory(std::optional<QString> category);
    // The cards' replies: the search's matches, then the category filter.
    QList<CannedReply> filtered() const;

    // Opens the editor for a new reply (none) or the given one.
    void edit(std::optional<CannedReply> reply = std::nullopt);
    // Asks, then deletes.
    void confirmDelete(const CannedReply &reply);
    QCoro::Task<void> remove(CannedReply reply);

Q_SIGNALS:
    // The dialog form's "關閉".
    void closeRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildToolbar();
    void layoutToolbar();
    void rebuildBody();
    void placeGuide();
    void updateSubtitle();
    void snack(const QString &text);
    QWidget *buildGuide();
    QWidget *buildCard(const CannedReply &reply);

    QPointer<CannedRepliesController> m_controller;
    const bool m_asDialog;
    std::optional<QString> m_filterCategory;
    PageHeader *m_header = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_add = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_toolbar = nullptr;
    QBoxLayout *m_toolbarLayout = nullptr;
    ToolbarSearch *m_search = nullptr;
    SubNav *m_tabs = nullptr;
    QVBoxLayout *m_stack = nullptr;
    QWidget *m_stateView = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QBoxLayout *m_contentLayout = nullptr;
    QWidget *m_cardsHost = nullptr;
    QWidget *m_cardsState = nullptr;
    CannedCardGrid *m_grid = nullptr;
    QWidget *m_guide = nullptr;
    BodyState m_state = BodyState::skeleton;
    bool m_guideBeside = false;
    bool m_subtitleShown = false;
    bool m_searchBeside = true;
    QPointer<QWidget> m_watchedWindow;
    QPointer<AppDialog> m_confirm;
};


} // namespace tovalia
