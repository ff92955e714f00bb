/*
 * Builds the conversation list from nested layouts and keeps it in step with an InboxListState.
 * User input goes out as calls on the state (search text, filter, tag, row choice, reload); the
 * state's changed signal comes back to refresh(), which updates the tabs, chip and strip and then
 * lets refreshBody() pick one of three stacked pages: skeleton, notice or rows. The state is held
 * weakly and may be null, so handlers test it before use. A one-second timer repaints countdowns
 * outside that cycle, and the tag menu is built anew whenever it opens.
 */
#include "pages/inbox/inbox_list_pane.h"

#include "models/inbox/inbox_list_model.h"
#include "models/nav_models.h"
#include "models/inbox/inbox_list_state.h"
#include "core/clock.h"
#include "models/inbox/server_clock.h"
#include "theme/theme_manager.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/callout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/icons.h"
#include "widgets/common/picture_cache.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/toolbar_search.h"
#include "widgets/common/menu_popup.h"
#include "widgets/inbox/inbox_conversation_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <functional>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The surface colour behind the pane.
class Surface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is looked up at paint time rather than stored, so a repaint is enough to pick
        // up another scheme.
        QPainter p(this);
        p.fillRect(rect(), currentScheme().surface);
    }
};

// The rows, with 4 of space above the first and 12 below the last.
class RowsView : public QListView {
public:
    explicit RowsView(QWidget *parent) : QListView(parent) { setViewportMargins(0, 4, 0, 12); }
};

// The filter tabs side by side, sharing the row in their proportions as far as each tab's label
// and count let them (see shareTabRow); laid out again when a tab's count changes its needs.
class FilterTabRow : public QWidget {
public:
    explicit FilterTabRow(QWidget *parent) : QWidget(parent)
    {
        setContentsMargins(4, 0, 4, 0);
        setFixedHeight(40);
        // Ignored horizontally, so the labels' widths cannot force the pane wider; relayout()
        // works with whatever width the row is given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    // The weight is stored at the same index as its tab; relayout() relies on the two lists
    // staying parallel.
    void addTab(FilterTab *tab, int weight)
    {
        tab->setParent(this);
        m_tabs.append(tab);
        m_weights.append(weight);
        relayout();
    }

    QSize sizeHint() const override
    {
        qreal w = 0;
        for (const FilterTab *tab : m_tabs)
            w += tab->neededWidth();
        const QMargins m = contentsMargins();
        // The fractional needs are summed first and rounded up once: needs adding up to 300.4 give
        // 301, plus 4 on either side, so 309.
        return {int(std::ceil(w)) + m.left() + m.right(), 40};
    }

protected:
    bool event(QEvent *event) override
    {
        // The row has no QLayout, so Qt posts LayoutRequest to it when a visible tab calls
        // updateGeometry(). Without this branch a tab whose count grew would keep its old width
        // until the next resize.
        if (event->type() == QEvent::LayoutRequest)
            relayout();
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        relayout();
    }

private:
    // Measures the tabs afresh and places them by hand from left to right. In a row 320 wide the
    // margins leave 312 to share, and the first tab starts at x = 4. A width missing from the
    // result counts as 0.
    void relayout()
    {
        QList<qreal> needs;
        for (const FilterTab *tab : std::as_const(m_tabs))
            needs.append(tab->neededWidth());
        const QRect area = contentsRect();
        const QList<int> widths = shareTabRow(needs, m_weights, area.width());
        int x = area.left();
        for (qsizetype i = 0; i < m_tabs.size(); ++i) {
            m_tabs[i]->setGeometry(x, area.top(), widths.value(i), area.height());
            x += widths.value(i);
        }
    }

    QList<FilterTab *> m_tabs;
    QList<int> m_weights;
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

} // namespace

// With a null state the pane is still built in full, but it has no model, refresh() returns at
// once and the stack stays on its first page, the skeleton.
InboxListPane::InboxListPane(InboxListState *state, QWidget *parent, QNetworkAccessManager *network)
    : QWidget(parent), m_state(state)
{
    setAttribute(Qt::WA_StyledBackground, false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *surface = new Surface(this);
    outer->addWidget(surface);
    auto *col = new QVBoxLayout(surface);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Search and the tag menu.
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 12, 12, 4);
    searchRow->setSpacing(4);
    m_search = new ToolbarSearch(tr("搜尋姓名或訊息"), 0, surface);
    // Expanding, together with the opened width limits below, lets the box take the room the tag
    // button leaves in the row.
    m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_search->setMinimumWidth(0);
    m_search->setMaximumWidth(QWIDGETSIZE_MAX);
    searchRow->addWidget(m_search, 1);
    m_tagButton = iconButton(lineIcon(Icon::tag), tr("依顧客標籤篩選"), 20, surface);
    searchRow->addWidget(m_tagButton);
    col->addLayout(searchRow);
    connect(m_search, &ToolbarSearch::changed, this, [this](const QString &text) {
        if (m_state)
            m_state->onSearchChanged(text);
    });
    connect(m_tagButton, &QToolButton::clicked, this, &InboxListPane::toggleTagMenu);

    // The filter tabs, in the proportions 3, 5, 4, 4, 4.
    auto *tabsRow = new FilterTabRow(surface);
    // m_tabs is filled in the order of inboxFilters(); refresh() matches tabs to filters by index,
    // so both must keep using that order.
    for (InboxFilter f : inboxFilters()) {
        auto *tab = new FilterTab(inboxFilterLabel(f), f == InboxFilter::pending, tabsRow);
        tabsRow->addTab(tab, f == InboxFilter::all ? 3 : f == InboxFilter::pending ? 5 : 4);
        connect(tab, &FilterTab::tapped, this, [this, f] {
            if (m_state)
                m_state->setFilter(f);
        });
        m_tabs.append(tab);
    }
    col->addWidget(tabsRow);

    // The chip of the chosen tag.
    m_chip = new QWidget(surface);
    auto *chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(12, 6, 12, 6);
    chipRow->setSpacing(4);
    auto *chipIcon = new QLabel(m_chip);
    chipIcon->setPixmap(lineIcon(Icon::tag, currentScheme().primary).pixmap(14, 14));
    chipRow->addWidget(chipIcon);
    m_chipText = new QLabel(m_chip);
    // Tags are free text: as plain text, one such as "<b>VIP</b>" is shown literally instead of
    // being read as markup.
    m_chipText->setTextFormat(Qt::PlainText);
    chipRow->addWidget(m_chipText);
    auto *chipClear = iconButton(lineIcon(Icon::close), tr("清除標籤篩選"), 14, m_chip);
    chipRow->addWidget(chipClear);
    chipRow->addStretch(1);
    connect(chipClear, &QToolButton::clicked, this, [this] {
        if (m_state)
            m_state->setTag(std::nullopt);
    });
    col->addWidget(m_chip);

    col->addWidget(new Divider(surface));
    m_progress = new QProgressBar(surface);
    m_progress->setFixedHeight(2);
    m_progress->setTextVisible(false);
    // Equal minimum and maximum put the bar in Qt's busy mode, as the progress of a reload is not
    // known.
    m_progress->setRange(0, 0);
    new BusyBarAnimator(m_progress);
    // The strip keeps its height of 2 while the bar inside is hidden, so the body does not jump
    // when a reload starts or ends.
    auto *strip = new QWidget(surface);
    strip->setFixedHeight(2);
    auto *stripRow = new QVBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->addWidget(m_progress);
    col->addWidget(strip);

    // The body.
    auto *bodyBox = new QWidget(surface);
    // Pages are added skeleton first, and QStackedLayout makes the first one current, which agrees
    // with m_body's initial value.
    m_stack = new QStackedLayout(bodyBox);
    m_skeleton = conversationSkeleton(bodyBox);
    m_stack->addWidget(m_skeleton);
    m_noticeBox = new QWidget(bodyBox);
    auto *noticeCol = new QVBoxLayout(m_noticeBox);
    noticeCol->setContentsMargins(16, 16, 16, 16);
    m_stack->addWidget(m_noticeBox);
    m_rows = new QWidget(bodyBox);
    auto *rowsCol = new QVBoxLayout(m_rows);
    rowsCol->setContentsMargins(0, 0, 0, 0);
    rowsCol->setSpacing(0);
    m_callout = new Callout(QString(), StatusTone::danger, m_rows);
    m_callout->setIcon(lineIcon(Icon::error));
    auto *retry = textButton(tr("重試"), m_callout);
    m_callout->setTrailing(retry);
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_state)
            m_state->refreshList();
    });
    // The wrapper carries the margins around the callout. refreshBody() hides the wrapper rather
    // than the callout, so no blank band stays above the rows.
    auto *calloutBox = new QWidget(m_rows);
    auto *calloutRow = new QVBoxLayout(calloutBox);
    calloutRow->setContentsMargins(12, 8, 12, 4);
    calloutRow->addWidget(m_callout);
    rowsCol->addWidget(calloutBox);
    m_calloutBox = calloutBox;
    m_list = new RowsView(m_rows);
    m_list->setFrameShape(QFrame::NoFrame);
    // The view measures one row and uses that size throughout, which holds only while the delegate
    // gives rows the same height.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Qt's own selection is off because the chosen conversation lives in the state; the delegate
    // asks for its id through the callback below.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    // Leaves the viewport unfilled so that the surface colour behind it shows through.
    m_list->viewport()->setAutoFillBackground(false);
    m_tile = new ConversationTile(
        state ? state->clock() : nullptr,
        [this]() -> std::optional<qint64> { return m_state ? m_state->selectedId() : std::nullopt; }, m_list);
    m_list->setItemDelegate(m_tile);
    m_pictures = new PictureCache(network, this);
    m_tile->setPictures(m_pictures);
    if (state)
        m_list->setModel(state->model());
    connect(m_pictures, &PictureCache::settled, this, [this](const QString &address, bool loaded) {
        // Only a successful fetch is passed on to the model; a failed one changes nothing in the
        // rows.
        if (loaded && m_state)
            m_state->model()->pictureArrived(address);
    });
    // Pulling the rows down from their top reloads the list.
    new PullToRefresh(m_list, [this] {
        if (m_state)
            m_state->refreshList();
    });
    rowsCol->addWidget(m_list, 1);
    m_stack->addWidget(m_rows);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_state && index.isValid())
            m_state->select(m_state->model()->at(index.row()));
    });
    // Besides clicks, activation covers the keyboard, such as Enter on the current row.
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        if (m_state && index.isValid())
            m_state->select(m_state->model()->at(index.row()));
    });
    col->addWidget(bodyBox, 1);

    // The countdowns of visible rows move once a second.
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &InboxListPane::tickCountdowns);
    m_tick->start();

    if (state) {
        connect(state, &InboxListState::changed, this, &InboxListPane::refresh);
        // A new selection changes no model data, so the viewport is repainted explicitly;
        // qOverload<> picks update() without arguments.
        connect(state, &InboxListState::selectionChanged, m_list->viewport(), qOverload<>(&QWidget::update));
        connect(state, &InboxListState::searchCleared, this, [this] {
            // The state has already dropped the search text. Blocking the box's signals keeps its
            // clearing from coming back through onSearchChanged() as a new search.
            const QSignalBlocker block(m_search);
            m_search->clear();
        });
    }
    // Shows what the state already holds, since changed may not fire for a while. It has to come
    // last because it touches nearly all the widgets made above.
    refresh();
}

void InboxListPane::focusSearch()
{
    m_search->lineEdit()->setFocus(Qt::ShortcutFocusReason);
    m_search->lineEdit()->selectAll();
}

void InboxListPane::tickCountdowns()
{
    const ServerClock *clock = m_state ? m_state->clock() : nullptr;
    // Uses the state's device clock when there is one, so the ticks follow the same time source,
    // and the system time otherwise.
    const QDateTime now = clock && clock->deviceClock() ? clock->deviceClock()->now() : QDateTime::currentDateTime();
    const qint64 minute = now.toSecsSinceEpoch() / 60;
    // Compares whole minutes since the epoch: second 119 is minute 1, second 120 is minute 2. The
    // first tick differs from the initial 0 and so repaints everything.
    const bool minuteTurned = minute != m_tickMinute;
    m_tickMinute = minute;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 sinceLast = nowMs - m_tickMs;
    m_tickMs = nowMs;
    // The tick times are stored before this return, so time spent hidden does not add up in the
    // next sinceLast. Rows that come into view again are painted anyway.
    if (!isVisible() || m_body != Body::rows)
        return;
    // A negative interval means the clock was set back; the elapsed time is then no use for
    // finding changed countdowns, so the whole viewport is repainted.
    if (minuteTurned || sinceLast < 0) {
        m_list->viewport()->update();
        return;
    }
    // Otherwise just the area the delegate reports for this interval is repainted, which keeps the
    // regular tick cheap.
    const QRegion area = m_tile->countdownArea(m_list, sinceLast);
    if (!area.isEmpty())
        m_list->viewport()->update(area);
}

void InboxListPane::refresh()
{
    if (!m_state)
        return;
    const InboxListState &s = *m_state;
    const bool unfiltered = s.unfiltered();
    // The counts come from the model's own rows, so they are used only while the list is
    // unfiltered; under a filter the tabs get 0.
    const int pending = unfiltered ? s.model()->pendingCount() : 0;
    const int unread = unfiltered ? s.model()->unreadCount() : 0;
    const QList<InboxFilter> filters = inboxFilters();
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        const InboxFilter f = filters.at(i);
        m_tabs[i]->setSelected(f == s.filter());
        m_tabs[i]->setCount(f == InboxFilter::pending ? pending : f == InboxFilter::unread ? unread : 0);
    }
    m_tagButton->setIcon(s.tag() ? lineIcon(Icon::tagFilled, currentScheme().primary) : lineIcon(Icon::tag));
    m_chip->setVisible(s.tag().has_value());
    if (s.tag())
        m_chipText->setText(tr("標籤：") + *s.tag());
    // The strip is for reloads. During the first load, when nothing has been loaded yet, the
    // skeleton shows the progress instead.
    m_progress->setVisible(s.loading() && s.loaded());
    refreshBody();
}

// Takes ownership of the notice: it is deleted if one with the same key is already in place,
// otherwise it replaces the old one and the layout makes it a child of the box. Callers compare
// the key first to avoid building a notice for nothing.
void InboxListPane::setNotice(const QString &key, QWidget *notice)
{
    if (key == m_noticeKey && m_notice) {
        delete notice;
        return;
    }
    delete m_notice;
    m_notice = notice;
    m_noticeKey = key;
    m_noticeBox->layout()->addWidget(notice);
}

// Needs a live state; refresh() checks that before calling.
void InboxListPane::refreshBody()
{
    const InboxListState &s = *m_state;
    const bool empty = s.model()->size() == 0;
    Body body = Body::rows;
    // The order of these tests matters. A failed reload with 12 rows on hand falls through to rows
    // and shows the callout above them; the same error with no rows takes the full page. An error
    // also comes before the filter test, so a failed search is not reported as "no match".
    if (s.loading() && !s.loaded())
        body = Body::skeleton;
    else if (s.error() && empty)
        body = Body::error;
    else if (empty && s.hasFilter())
        body = Body::noMatch;
    else if (empty)
        body = Body::empty;
    m_body = body;

    switch (body) {
    case Body::skeleton:
        m_stack->setCurrentWidget(m_skeleton);
        return;
    case Body::rows: {
        m_calloutBox->setVisible(s.error().has_value());
        if (s.error())
            m_callout->setMessage(tr("更新失敗：") + *s.error());
        m_stack->setCurrentWidget(m_rows);
        return;
    }
    case Body::error: {
        // The message is part of the key, so a different error builds a new notice while a repeat
        // of the same one keeps the existing widget. The key survives a switch to the rows or
        // skeleton, so a notice can be reused on return.
        const QString key = u"error:"_s + *s.error();
        if (key != m_noticeKey) {
            auto *retry = filledButton(tr("重試"));
            retry->setIcon(lineIcon(Icon::refresh, currentScheme().onPrimary));
            connect(retry, &QPushButton::clicked, this, [this] {
                if (m_state)
                    m_state->refreshList();
            });
            EmptyState::Options o;
            o.action = retry;
            o.color = currentScheme().error;
            setNotice(key, new EmptyState(lineIcon(Icon::cloudOff), tr("無法載入對話"), *s.error(), o));
        }
        break;
    }
    case Body::noMatch:
        if (m_noticeKey != u"noMatch") {
            auto *clear = outlinedButton(tr("清除篩選"));
            connect(clear, &QPushButton::clicked, this, [this] {
                if (m_state)
                    m_state->clearFilters();
            });
            EmptyState::Options o;
            o.action = clear;
            setNotice(u"noMatch"_s, new EmptyState(lineIcon(Icon::filterOff), tr("沒有符合條件的對話"),
                                                   tr("試試其他篩選條件或關鍵字。"), o));
        }
        break;
    case Body::empty: {
        const bool lineOk = s.lineOk();
        // Two keys for the two wordings, so connecting or losing LINE while the list is empty
        // swaps the notice and its button.
        const QString key = lineOk ? u"empty:line"_s : u"empty:noLine"_s;
        if (key != m_noticeKey) {
            EmptyState::Options o;
            if (!lineOk) {
                auto *connectLine = filledButton(tr("連接 LINE"));
                connectLine->setIcon(lineIcon(Icon::link, currentScheme().onPrimary));
                connect(connectLine, &QPushButton::clicked, this, [] { AppNav::go(u"line.connect"_s); });
                o.action = connectLine;
            }
            setNotice(key, new EmptyState(lineIcon(Icon::chat), tr("還沒有對話"),
                                          lineOk ? tr("顧客在 LINE 傳訊息給你的官方帳號後，對話會自動出現在這裡。")
                                                 : tr("先連接 LINE 官方帳號，顧客傳來的訊息就會出現在這裡。"),
                                          o));
        }
        break;
    }
    }
    // Reached by the three notice cases, which leave the switch with break; skeleton and rows have
    // already returned.
    m_stack->setCurrentWidget(m_noticeBox);
}

void InboxListPane::fillTagMenu(QMenu *menu) const
{
    const QStringList tags = m_state ? m_state->knownTags() : QStringList();
    // A null state also gives an empty list, so this return protects the use of m_state below. The
    // disabled entry keeps the menu from opening blank.
    if (tags.isEmpty()) {
        menu->addAction(tr("尚未有顧客標籤"))->setEnabled(false);
        return;
    }
    const std::optional<QString> chosen = m_state->tag();
    // The handlers hold a weak copy of the state instead of the pane, and the menu is their
    // context, so they are disconnected when it is deleted.
    QPointer<InboxListState> state = m_state;
    if (chosen) {
        QAction *any = menu->addAction(lineIcon(Icon::filterOff), tr("不限標籤"));
        connect(any, &QAction::triggered, menu, [state] {
            if (state)
                state->setTag(std::nullopt);
        });
    }
    for (const QString &t : tags) {
        // With no tag chosen the optional is empty and equals none of the tags, so no entry gets
        // the check mark.
        QAction *a = menu->addAction(chosen == t ? lineIcon(Icon::check) : lineIcon(Icon::tag), plainActionText(t));
        connect(a, &QAction::triggered, menu, [state, t] {
            if (state)
                state->setTag(t);
        });
    }
}

QStringList InboxListPane::tagMenuEntries() const
{
    // Fills a temporary menu that is never shown, leaving m_menu alone. The texts are copied out
    // before the menu and its actions are destroyed; they include the "any tag" entry or the
    // disabled placeholder when present.
    QMenu menu;
    fillTagMenu(&menu);
    QStringList out;
    for (QAction *a : menu.actions())
        out.append(a->text());
    return out;
}

void InboxListPane::toggleTagMenu()
{
    if (m_menu && m_menu->isVisible()) {
        m_menu->close();
        return;
    }
    // A closed menu lingers as a child of the pane until the next press. It is replaced here, so
    // the entries and the check mark match the state at opening; the first time the pointer is
    // null and the delete does nothing.
    delete m_menu;
    m_menu = new QMenu(this);
    fillTagMenu(m_menu);
    popupBelow(m_menu, m_tagButton);
}

} // namespace tovalia

#include "moc_inbox_list_pane.cpp"
