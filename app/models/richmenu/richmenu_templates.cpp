/*
 * Holds two constant tables of layouts, single pages and tab-bar menus, and turns a chosen row
 * into unsaved pages with their areas and a dated menu name. Standard keys in the rows become
 * actions through one shared lookup, which also receives the shop's map address. Single pages take
 * fixed rectangles from their row, while tab pages compute theirs by splitting the width and
 * height evenly. The start functions at the end join a name prefix, a date and the built pages
 * into one result.
 */
#include "models/richmenu/richmenu_templates.h"

#include "core/ui_text.h"
#include "models/richmenu/rich_menu_state.h"

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr UiText uiText{"RichMenuTemplates"};

// The action of a standard key; a key missing from the table (none in the constants) gives the
// default action rather than nothing, so that every rectangle still becomes an area.
RichMenuAction standardAction(const QString &key, const QString &mapUrl)
{
    const std::optional<StandardAction> row = StandardAction::byKey(key);
    return row ? row->toAction(mapUrl) : RichMenuAction{};
}

// The cells of one tab's content, row by row from `top`, each with the action of its key.
QList<RichMenuArea> contentAreas(const RichMenuTabSpec &tab, int top, int contentHeight, const QString &mapUrl)
{
    // Row heights and column widths come from `splitEven`, so the cells fill the content without
    // gaps. For two rows and two columns under a large tab bar, 1436 pixels of height give rows of
    // 718 at y = 250 and 968, and columns of 1250 at x = 0 and 1250.
    QList<RichMenuArea> areas;
    const QList<int> heights = splitEven(contentHeight, tab.rows);
    const QList<int> widths = splitEven(kRichMenuWidth, tab.cols);
    int cell = 0;
    int y = top;
    for (int h : heights) {
        int x = 0;
        for (int w : widths) {
            // The counter runs on across rows, so `actions` must be in reading order. A cell
            // beyond the end of the list gets an empty key and thus the default action.
            const QString key = tab.actions.value(cell++);
            areas.append(RichMenuArea{x, y, w, h, standardAction(key, mapUrl)});
            x += w;
        }
        y += h;
    }
    return areas;
}

} // namespace

// ---- Single pages

const QList<RichMenuTemplate> &RichMenuTemplate::all()
{
    // Built at the first call and kept for the rest of the run, so the texts are those `uiText`
    // gave at that moment. In each row the rectangles and the keys must stay in the same order, as
    // they are paired by position. Three columns are 833, 834 and 833 wide here to add up to 2500;
    // `splitEven` would put the wider one first.
    static const QList<RichMenuTemplate> table = [] {
        const QStringList six{u"book"_s, u"my_bookings"_s, u"hours"_s, u"map"_s, u"faq"_s, u"contact"_s};
        return QList<RichMenuTemplate>{
            {u"large6"_s, uiText("大版・6 格"), u"large"_s, uiText("2 列 × 3 欄，六個常用按鈕"),
             {QRect(0, 0, 833, 843), QRect(833, 0, 834, 843), QRect(1667, 0, 833, 843), QRect(0, 843, 833, 843),
              QRect(833, 843, 834, 843), QRect(1667, 843, 833, 843)},
             six},
            {u"large4"_s, uiText("大版・4 格"), u"large"_s, uiText("2 × 2，按鈕大、好點選"),
             {QRect(0, 0, 1250, 843), QRect(1250, 0, 1250, 843), QRect(0, 843, 1250, 843), QRect(1250, 843, 1250, 843)},
             {u"book"_s, u"my_bookings"_s, u"faq"_s, u"contact"_s}},
            {u"large1p2"_s, uiText("大版・1 + 2"), u"large"_s, uiText("上方一個主打按鈕，下方兩格"),
             {QRect(0, 0, 2500, 843), QRect(0, 843, 1250, 843), QRect(1250, 843, 1250, 843)},
             {u"book"_s, u"my_bookings"_s, u"contact"_s}},
            {u"small3"_s, uiText("小版・3 格"), u"small"_s, uiText("一列三格，不擋聊天內容"),
             {QRect(0, 0, 833, 843), QRect(833, 0, 834, 843), QRect(1667, 0, 833, 843)},
             {u"book"_s, u"my_bookings"_s, u"contact"_s}},
            {u"small2"_s, uiText("小版・2 格"), u"small"_s, uiText("一列兩格，最精簡"),
             {QRect(0, 0, 1250, 843), QRect(1250, 0, 1250, 843)},
             {u"book"_s, u"contact"_s}},
        };
    }();
    return table;
}

std::optional<RichMenuTemplate> RichMenuTemplate::byKey(const QString &key)
{
    for (const RichMenuTemplate &t : all())
        if (t.key == key)
            return t;
    return std::nullopt;
}

QList<RichMenuArea> RichMenuTemplate::buildAreas(const QString &mapUrl) const
{
    QList<RichMenuArea> areas;
    areas.reserve(rects.size());
    for (qsizetype i = 0; i < rects.size(); ++i) {
        const QRect &r = rects.at(i);
        // With fewer keys than rectangles, the remaining areas get the default action instead of
        // reading past the list.
        areas.append(RichMenuArea{r.x(), r.y(), r.width(), r.height(), standardAction(actions.value(i), mapUrl)});
    }
    return areas;
}

RichMenu RichMenuTemplate::buildPage(const QString &mapUrl, const QString &pageName) const
{
    RichMenu page(pageName, size);
    page.chatBarText = uiText("選單");
    page.areas = buildAreas(mapUrl);
    return page;
}

QString RichMenuTemplate::groupPrefix() const
{
    // The part before "・" names the size: "大版・6 格" gives "大版" and so "大版選單". A name without that
    // mark is used whole.
    const qsizetype dot = name.indexOf(u'・');
    return (dot < 0 ? name : name.left(dot)) + uiText("選單");
}

// ---- Tab bars

const QList<RichMenuTabTemplate> &RichMenuTabTemplate::all()
{
    static const QList<RichMenuTabTemplate> table = [] {
        const QString booking = uiText("預約");
        const QString info = uiText("資訊");
        const QString contact = uiText("聯絡");
        // The same tab serves three of the templates below, so a change here reaches all of them.
        const RichMenuTabSpec infoTab{info, 1, 3, {u"hours"_s, u"map"_s, u"faq"_s}};
        return QList<RichMenuTabTemplate>{
            {u"tabs2_large"_s, uiText("大版・2 分頁"), u"large"_s, uiText("上方分頁列切換「預約／店家資訊」，各 4 格"),
             {{booking, 2, 2, {u"book"_s, u"my_bookings"_s, u"faq"_s, u"contact"_s}},
              {uiText("店家資訊"), 2, 2, {u"hours"_s, u"map"_s, u"faq"_s, u"contact"_s}}}},
            {u"tabs3_large"_s, uiText("大版・3 分頁"), u"large"_s, uiText("「預約／資訊／聯絡」三個分頁，按鈕大"),
             {{booking, 1, 2, {u"book"_s, u"my_bookings"_s}}, infoTab, {contact, 1, 2, {u"contact"_s, u"map"_s}}}},
            {u"tabs2_small"_s, uiText("小版・2 分頁"), u"small"_s, uiText("小版也能分頁，每頁一列三格"),
             {{booking, 1, 3, {u"book"_s, u"my_bookings"_s, u"contact"_s}}, infoTab}},
            {u"tabs3_small"_s, uiText("小版・3 分頁"), u"small"_s, uiText("三個分頁，不擋聊天內容"),
             {{booking, 1, 2, {u"book"_s, u"my_bookings"_s}}, infoTab, {contact, 1, 1, {u"contact"_s}}}},
        };
    }();
    return table;
}

int RichMenuTabTemplate::height() const { return richMenuHeight(size); }

int RichMenuTabTemplate::tabBarHeight() const { return tabBarHeight(size); }

// The bar takes its height from the page: 1436 pixels of content remain on a large page (1686 −
// 250) and 643 on a small one (843 − 200).
int RichMenuTabTemplate::tabBarHeight(const QString &size) { return size == u"small" ? 200 : 250; }

QList<RichMenu> RichMenuTabTemplate::buildPages(const QString &mapUrl) const
{
    // All names are gathered first because each page's bar shows every tab, not just its own.
    QStringList names;
    for (const RichMenuTabSpec &tab : tabs)
        names.append(tab.name);
    const int bar = tabBarHeight();
    QList<RichMenu> pages;
    for (int i = 0; i < tabs.size(); ++i) {
        RichMenu page(names.at(i), size);
        page.pageIndex = i;
        page.chatBarText = uiText("選單");
        // The content starts at y = `bar`, exactly where the tabs end, so the two sets of areas
        // touch without overlapping. Tabs come first in the list, which makes area j of a page the
        // tab of page j.
        page.areas = tabBarAreas(names, i, size) + contentAreas(tabs.at(i), bar, height() - bar, mapUrl);
        pages.append(page);
    }
    return pages;
}

QList<RichMenuArea> RichMenuTabTemplate::tabBarAreas(const QStringList &names, int index, const QString &size)
{
    // Three tabs are 834, 833 and 833 wide, starting at x = 0, 834 and 1667. Without names there
    // are no widths and the result is empty.
    const QList<int> widths = splitEven(kRichMenuWidth, int(names.size()));
    const int bar = tabBarHeight(size);
    QList<RichMenuArea> areas;
    int x = 0;
    for (int j = 0; j < names.size(); ++j) {
        // A default-built action is already a postback, so the page's own tab needs only its data,
        // while the other tabs must change the type.
        RichMenuAction action;
        action.label = names.at(j);
        if (j == index) {
            action.data = u"action=noop"_s;
        } else {
            action.type = u"page"_s;
            // The target is the 0-based position of the tab, which `buildPages` also sets as
            // `pageIndex`. Reordering the pages without remapping these links would send taps to
            // the wrong page.
            action.page = j;
        }
        areas.append(RichMenuArea{x, 0, widths.at(j), bar, action});
        x += widths.at(j);
    }
    return areas;
}

// Built from the size alone, so "tabs2_large" and "tabs3_large" both give "大版分頁選單".
QString RichMenuTabTemplate::groupPrefix() const { return richMenuSizeLabel(size) + uiText("分頁選單"); }

// ---- Starts of a new menu

QString richMenuGroupName(const QString &prefix, const QDate &today)
{
    // The year is left out, so two menus with the same prefix and day get the same name.
    return u"%1 %2/%3"_s.arg(prefix).arg(today.month()).arg(today.day());
}

RichMenuGroupStart richMenuGroupStart(const RichMenuTemplate &layout, const QString &mapUrl, const QDate &today)
{
    return RichMenuGroupStart{richMenuGroupName(layout.groupPrefix(), today),
                              {layout.buildPage(mapUrl, uiText("主選單"))}};
}

RichMenuGroupStart richMenuGroupStart(const RichMenuTabTemplate &layout, const QString &mapUrl, const QDate &today)
{
    return RichMenuGroupStart{richMenuGroupName(layout.groupPrefix(), today), layout.buildPages(mapUrl)};
}

RichMenuGroupStart blankRichMenuGroupStart(const QDate &today)
{
    // The page starts without areas and keeps the chat-bar text that `RichMenu` sets by default.
    return RichMenuGroupStart{richMenuGroupName(uiText("自訂選單"), today), {RichMenu(uiText("主選單"), u"large"_s)}};
}

} // namespace tovalia
