// The conversation list pane of the inbox: the search box with the tag menu, the filter tabs with
// their counts, the chip of the chosen tag, the strip that shows a reload, and the body — loading
// rows, a failed first load, the empty states or the painted rows. It reads the section's state
// and calls its operations.
#pragma once

#include "widgets/common/pull_to_refresh.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListView;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QTimer;
class QToolButton;

namespace tovalia {

class Callout;
class ConversationTile;
class FilterTab;
class InboxListState;
class PictureCache;
class ToolbarSearch;

class InboxListPane : public QWidget {
    Q_OBJECT
public:
    enum class Body { skeleton, error, noMatch, empty, rows };

    // Pulling the rows down from their top by this much reloads the list.
    static constexpr int kPullDistance = PullToRefresh::kDistance;

    // `network` fetches the rows' pictures (none: letters only).
    explicit InboxListPane(InboxListState *state, QWidget *parent = nullptr, QNetworkAccessManager *network = nullptr);

    ToolbarSearch *search() const { return m_search; }
    QToolButton *tagButton() const { return m_tagButton; }
    const QList<FilterTab *> &tabs() const { return m_tabs; }
    QWidget *tagChip() const { return m_chip; }
    QProgressBar *progress() const { return m_progress; }
    QListView *list() const { return m_list; }
    PictureCache *pictures() const { return m_pictures; }
    Body body() const { return m_body; }
    // The body's empty or error notice while one is shown.
    QWidget *notice() const { return m_notice; }
    // The entries of the tag menu as it opens now.
    QStringList tagMenuEntries() const;
    // Opens the tag menu under its button (a second press closes it).
    void toggleTagMenu();
    QMenu *tagMenu() const { return m_menu; }
    void focusSearch();
    // Once a second: repaints the countdowns of the shown rows and, when the minute turned, every
    // row for its relative time; nothing while the list is hidden.
    void tickCountdowns();

private:
    void refresh();
    void refreshBody();
    void fillTagMenu(QMenu *menu) const;
    void setNotice(const QString &key, QWidget *notice);

    QPointer<InboxListState> m_state;
    ToolbarSearch *m_search = nullptr;
    QToolButton *m_tagButton = nullptr;
    QPointer<QMenu> m_menu;
    QList<FilterTab *> m_tabs;
    QWidget *m_chip = nullptr;
    QLabel *m_chipText = nullptr;
    QProgressBar *m_progress = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_noticeBox = nullptr;
    QWidget *m_notice = nullptr;
    QString m_noticeKey;
    QWidget *m_rows = nullptr;
    Callout *m_callout = nullptr;
    QWidget *m_calloutBox = nullptr;
    QListView *m_list = nullptr;
    ConversationTile *m_tile = nullptr;
    PictureCache *m_pictures = nullptr;
    QTimer *m_tick = nullptr;
    qint64 m_tickMinute = 0; // the minute of the last tick, on the device's clock
    qint64 m_tickMs = 0;     // the time of the last tick, on the device's clock
    Body m_body = Body::skeleton;
};

} // namespace tovalia
