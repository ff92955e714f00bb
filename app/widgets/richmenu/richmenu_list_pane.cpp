/*
 * Builds the pane of group tiles from a RichMenuState and keeps it in step with that state. The
 * constructor lays out the fixed frame once, then each changed signal runs refresh, which updates
 * the count, error box and empty view directly. Tiles take a second path: refresh sums up what
 * they show in a text key and calls groupTile for each group only when that key differs from the
 * last one. A tap goes back to the state through select. The two free functions at the top format
 * a tile's subtitle and date and hold no state.
 */
#include "widgets/richmenu/richmenu_list_pane.h"

#include "core/task_util.h"
#include "models/richmenu/rich_menu_state.h"
#include "core/formatters.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/richmenu/richmenu_common.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QColor lineGroupColor() { return currentTokens().groupColor(u"line"_s).solid; }

// A thin line in the border colour.
class PaneRule : public QWidget {
public:
    PaneRule() { setFixedHeight(1); }

protected:
    // The colour is looked up at paint time, so a repaint after a theme change picks up the new
    // border.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentTokens().border);
    }
};

// The 7 px dot of unsaved changes.
class UnsavedDot : public QWidget {
public:
    UnsavedDot()
    {
        setFixedSize(7, 7);
        // This class has no Q_OBJECT and so no tr of its own; the explicit context files the text
        // with the pane's other strings.
        setToolTip(plainToolTip(QCoreApplication::translate("RichMenuListPane", "有未儲存的修改")));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTokens().warning);
        p.drawEllipse(QRectF(rect()));
    }
};

// The label is returned without a parent; the caller must add it to a layout that belongs to a
// widget, which then owns it. An empty tooltip sets none, as in the footer.
QLabel *starIcon(int size, const QString &tooltip)
{
    auto *star = new QLabel;
    star->setPixmap(lineIcon(Icon::star, [] { return lineGroupColor(); }).pixmap(QSize(size, size), star->devicePixelRatioF()));
    star->setFixedSize(size, size);
    if (!tooltip.isEmpty())
        star->setToolTip(plainToolTip(tooltip));
    return star;
}

} // namespace

// Cutting five characters relies on a four-digit year and its slash coming first: "2031/04/09
// 08:30" becomes "04/09 08:30".
QString richMenuTileDate(std::optional<qint64> updatedAt)
{
    if (!updatedAt)
        return u"—"_s;
    // "yyyy/MM/dd HH:mm" without the year.
    return fmtDateTime(QDateTime::fromSecsSinceEpoch(*updatedAt)).mid(5);
}

// Collects the distinct sizes in a set, counting every value other than "small" as large. One
// entry gives that size's label; otherwise the mixed label stays. Two large pages and one small
// give "3 頁・大小版混合", and so does an empty list, with 0 pages.
QString richMenuTileSubtitle(const QList<RichMenu> &pages, const std::optional<QString> &dateText)
{
    QSet<QString> sizes;
    for (const RichMenu &page : pages)
        sizes.insert(page.size == u"small" ? u"small"_s : u"large"_s);
    QString size = QCoreApplication::translate("RichMenuListPane", "大小版混合");
    if (sizes.size() == 1)
        size = richMenuSizeLabel(*sizes.cbegin());
    QString text = QCoreApplication::translate("RichMenuListPane", "%1 頁・%2").arg(pages.size()).arg(size);
    if (dateText)
        text += u"・"_s + *dateText;
    return text;
}

RichMenuListPane::RichMenuListPane(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(u"rmListPane"_s);
    setFixedWidth(kWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(16, 14, 12, 12);
    heading->setSpacing(6);
    heading->addWidget(new KitText(tr("我的選單"), textStyle(TextRole::titleSmall)));
    m_count = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_count->setObjectName(u"rmListCount"_s);
    m_count->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    heading->addWidget(m_count);
    heading->addStretch(1);
    outer->addLayout(heading);
    outer->addWidget(new PaneRule);

    // The callout sits in a box of its own so that hiding the box also removes the margins around
    // it. That is why refresh switches the callout's parent rather than the callout.
    auto *errorBox = new QWidget;
    auto *errorMargins = new QVBoxLayout(errorBox);
    errorMargins->setContentsMargins(12, 10, 12, 0);
    m_error = new Callout(QString(), StatusTone::danger);
    m_error->setObjectName(u"rmListError"_s);
    errorMargins->addWidget(m_error);
    errorBox->hide();
    outer->addWidget(errorBox);

    EmptyState::Options options;
    options.compact = true;
    options.groupKey = u"line"_s;
    m_empty = new EmptyState(lineIcon(Icon::gridView), tr("還沒有圖文選單"), tr("按「新增選單」選一個版型開始。"), options);
    m_empty->setObjectName(u"rmListEmpty"_s);
    // The empty view and the scroll area both take the spare height; refresh shows exactly one of
    // them, which keeps the footer at the bottom.
    outer->addWidget(m_empty, 1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(0, 6, 0, 6);
    m_list->setSpacing(0);
    // This stretch stays the last item and pushes the tiles to the top; refresh inserts tiles
    // ahead of it.
    m_list->addStretch(1);
    scroll->setWidget(content);
    m_scroll = scroll;
    outer->addWidget(scroll, 1);

    auto *footerBox = new QWidget;
    auto *footerColumn = new QVBoxLayout(footerBox);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(new PaneRule);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 10, 16, 12);
    footer->setSpacing(6);
    footer->addWidget(starIcon(15, QString()), 0, Qt::AlignTop);
    KitText *explain = mutedKitText(tr("使用中＝所有顧客目前看到的選單"));
    explain->setWordWrap(true);
    footer->addWidget(explain, 1);
    footerColumn->addLayout(footer);
    outer->addWidget(footerBox);

    if (state)
        connect(state, &RichMenuState::changed, this, &RichMenuListPane::refresh);
    // Fills the pane from the state as it is now, since changed is only heard from here on. With a
    // null state this returns at once and the pane stays as built.
    refresh();
}

QString RichMenuListPane::countText() const { return m_count->text(); }

// Builds one tile from scratch and needs a live m_state, which refresh has checked. Name, pages
// and picture come from the working copy when the tile is selected, while the live mark, date and
// status come from the listed group.
RmHoverRow *RichMenuListPane::groupTile(const RichMenuGroup &listed, bool selected, bool unsaved)
{
    const std::optional<RichMenuGroup> &open = m_state->group();
    // The id is tested first because two empty optionals compare equal: without it, a group with
    // no id would count as live whenever no default is set.
    const bool live = listed.id && listed.id == m_state->defaultId();
    // The open group's tile shows its working copy: renames and page edits show at once.
    const RichMenuGroup &shown = selected && open ? *open : listed;
    // A group that was never saved carries the "尚未儲存" pill instead, so it gets no dot as well.
    const bool dirtyDot = selected && !unsaved && m_state->dirty();

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    std::optional<RichMenu> first;
    std::optional<QByteArray> image;
    if (!shown.pages.isEmpty()) {
        first = shown.pages.first();
        image = m_state->imageOf(*first);
    }
    auto *thumbBox = new QVBoxLayout;
    thumbBox->setContentsMargins(0, 2, 0, 0);
    thumbBox->addWidget(new RichMenuThumb(56, first, image));
    thumbBox->addStretch(1);
    row->addLayout(thumbBox);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    TextStyle titleStyle = textStyle(TextRole::titleSmall);
    titleStyle.size = 14.5;
    const QString name = shown.name.isEmpty() ? tr("（未命名）") : shown.name;
    auto *title = new KitText(name, titleStyle);
    title->setObjectName(u"rmTileName"_s);
    // The name is free text; plain format keeps one that looks like markup from being rendered as
    // such.
    title->setTextFormat(Qt::PlainText);
    title->setMaxLines(1);
    title->setToolTip(plainToolTip(name));
    titleRow->addWidget(title, 1);
    if (live) {
        titleRow->addSpacing(4);
        QLabel *star = starIcon(16, tr("所有顧客目前看到的選單"));
        star->setObjectName(u"rmTileLive"_s);
        titleRow->addWidget(star, 0, Qt::AlignVCenter);
    }
    if (dirtyDot) {
        titleRow->addSpacing(6);
        auto *dot = new UnsavedDot;
        dot->setObjectName(u"rmTileDirty"_s);
        titleRow->addWidget(dot, 0, Qt::AlignVCenter);
    }
    texts->addLayout(titleRow);
    texts->addSpacing(3);
    // No date at all for an unsaved group, so the subtitle ends after the size; a saved group
    // without an update time still gets "—".
    const std::optional<QString> date = unsaved ? std::nullopt : std::optional(richMenuTileDate(listed.updatedAt));
    KitText *subtitle = mutedKitText(richMenuTileSubtitle(shown.pages, date));
    subtitle->setObjectName(u"rmTileSubtitle"_s);
    subtitle->setToolTip(plainToolTip(subtitle->text())); // it may be cut at the tile's width
    subtitle->setMaxLines(1);
    texts->addWidget(subtitle);
    texts->addSpacing(6);
    auto *badgeRow = new QHBoxLayout;
    if (unsaved) {
        auto *pill = new StatusPill(tr("尚未儲存"), StatusTone::warning);
        pill->setObjectName(u"rmTileUnsaved"_s);
        badgeRow->addWidget(pill);
    } else {
        badgeRow->addWidget(new RichMenuStatusBadge(listed.status, live));
    }
    badgeRow->addStretch(1);
    texts->addLayout(badgeRow);
    row->addLayout(texts, 1);

    std::function<void()> tap;
    // While the state is busy the row receives an empty function. Busy is part of the key in
    // refresh, so the tiles are rebuilt with a working tap once it ends.
    if (!m_state->busy() && !unsaved) {
        QPointer<RichMenuState> state(m_state);
        // The group is captured by value because the list it came from is gone by the time of the
        // click. The state is guarded by a QPointer and asked again, as it may have been destroyed
        // or become busy since the tile was built.
        tap = [state, listed] {
            if (state && !state->busy())
                startDetached(state->select(listed), "rich-menu switch");
        };
    }
    auto *tile = new RmHoverRow(content, tap, selected, QMargins(16, 12, 14, 12));
    tile->setAccessibleName(name);
    return tile;
}

void RichMenuListPane::refresh()
{
    if (!m_state)
        return;
    const std::optional<RichMenuGroup> &open = m_state->group();
    // An open group without an id is not in the saved list yet. It is counted on top, so three
    // saved groups and a new one show 4, and it gets the first tile.
    const bool newOpen = open && !open->id;
    const QList<RichMenuGroup> &groups = m_state->groups();
    m_count->setText(QString::number(groups.size() + (newOpen ? 1 : 0)));

    const std::optional<QString> &error = m_state->error();
    m_error->setMessage(error ? tr("更新失敗：") + *error : QString());
    m_error->parentWidget()->setVisible(error.has_value());

    const bool empty = groups.isEmpty() && !newOpen;
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);

    // Tiles are rebuilt only when what they show changed: a tap never loses its tile mid-click.
    QList<std::tuple<RichMenuGroup, bool, bool>> tiles;
    if (newOpen)
        tiles.append({*open, true, true});
    for (const RichMenuGroup &g : groups)
        tiles.append({g, open && open->id && g.id == open->id, false});
    const bool busy = m_state->busy().has_value();
    const bool dirty = m_state->dirty();
    // The key must cover whatever groupTile shows or depends on; a value left out would leave old
    // tiles standing when it changes. Missing ids and times are written as -1.
    QString key = u"%1|%2|%3;"_s.arg(busy).arg(dirty).arg(m_state->defaultId().value_or(-1));
    for (const auto &[listed, selected, unsaved] : tiles) {
        // The same choice as in groupTile, so that an edit to the open group's working copy
        // changes the key.
        const RichMenuGroup &shown = selected && open ? *open : listed;
        std::optional<QByteArray> image;
        if (!shown.pages.isEmpty())
            image = m_state->imageOf(shown.pages.first());
        // Each page adds the first letter of its size and its number of areas: a large page with 3
        // areas and a small one with 2 give "l3,s2,".
        QString sizes;
        for (const RichMenu &page : shown.pages)
            sizes += page.size.left(1) + QString::number(page.areas.size()) + u',';
        key += u"%1|%2|%3|%4|%5|%6|%7|%8;"_s.arg(listed.id.value_or(-1))
                   .arg(shown.name, listed.status)
                   .arg(selected)
                   .arg(sizes)
                   .arg(listed.updatedAt.value_or(-1))
                   .arg(image ? qHash(*image) : 0)
                   .arg(unsaved);
    }
    // The count, error and empty view are already up to date here. The first run always passes,
    // since m_key starts empty and the new key never is.
    if (key == m_key)
        return;
    m_key = key;
    // Deletion is deferred because this refresh may have been set off by a tap on one of these
    // very rows. Hiding them at once keeps old and new tiles from showing together.
    for (RmHoverRow *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const auto &[listed, selected, unsaved] : tiles) {
        RmHoverRow *tile = groupTile(listed, selected, unsaved);
        // The old rows may still be in the layout, so the index counts new tiles only: they go in
        // at 0, 1, 2 and so on, ahead of the hidden rows and the stretch.
        m_list->insertWidget(int(m_rows.size()), tile);
        m_rows.append(tile);
    }
}

} // namespace tovalia

#include "moc_richmenu_list_pane.cpp"
