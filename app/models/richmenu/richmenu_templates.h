// The layout templates a new menu or a new page starts from: single pages with the shop's usual
// buttons already in place, and menus of several pages joined by a tab bar at the top of every
// page. The tables are constants; the functions here turn them into fresh, unsaved pages.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovalia {

struct RichMenuGroupStart;

// One single-page layout: rectangles in page pixels and, at the same positions, the keys of the
// standard actions they carry.
struct RichMenuTemplate {
    QString key;
    QString name;
    QString size; // "large" or "small"
    QString description;
    QList<QRect> rects;
    QStringList actions;

    // large6, large4, large1p2, small3, small2.
    static const QList<RichMenuTemplate> &all();
    static std::optional<RichMenuTemplate> byKey(const QString &key);

    // One area per rectangle, in order, each with the standard action of its key; the map button
    // opens `mapUrl` trimmed, or "https://" when that is blank.
    QList<RichMenuArea> buildAreas(const QString &mapUrl) const;
    // A new unsaved page named `pageName`: the template's size and areas, chat-bar text "選單".
    RichMenu buildPage(const QString &mapUrl, const QString &pageName) const;
    // What a new menu from this template is called before its date: "大版選單", "小版選單".
    QString groupPrefix() const;
};

// One tab of a tab-bar template: its label (also the page name) and the grid of its content.
struct RichMenuTabSpec {
    QString name;
    int rows = 1;
    int cols = 1;
    QStringList actions; // one key per cell, row by row
};

// A menu of several pages whose top strip is a tab bar: the tab of the page itself does nothing,
// the others switch to their page.
struct RichMenuTabTemplate {
    QString key;
    QString name;
    QString size;
    QString description;
    QList<RichMenuTabSpec> tabs;

    // tabs2_large, tabs3_large, tabs2_small, tabs3_small.
    static const QList<RichMenuTabTemplate> &all();

    // 843 for "small", 1686 otherwise.
    int height() const;
    // 200 for "small", 250 otherwise.
    int tabBarHeight() const;
    static int tabBarHeight(const QString &size);

    // One new unsaved page per tab, in tab order, page index set: its tab bar, then its content.
    QList<RichMenu> buildPages(const QString &mapUrl) const;
    // The tab bar of page `index`: the full width split over the tabs (the first ones one pixel
    // wider), each labelled with its tab's name; the page's own tab is the postback "action=noop",
    // every other one switches to its page.
    static QList<RichMenuArea> tabBarAreas(const QStringList &names, int index, const QString &size);
    // "大版分頁選單", "小版分頁選單".
    QString groupPrefix() const;
};

// The name of a new menu: the prefix, a blank and the local month/day without leading zeros
// ("大版選單 3/7").
QString richMenuGroupName(const QString &prefix, const QDate &today);

// What a choice in the new-menu picker starts: a page "主選單" of the template, the pages of the tab
// template, or one empty large page "主選單" ("自訂選單" + date). Every call builds fresh pages.
RichMenuGroupStart richMenuGroupStart(const RichMenuTemplate &layout, const QString &mapUrl, const QDate &today);
RichMenuGroupStart richMenuGroupStart(const RichMenuTabTemplate &layout, const QString &mapUrl, const QDate &today);
RichMenuGroupStart blankRichMenuGroupStart(const QDate &today);

} // namespace tovalia
