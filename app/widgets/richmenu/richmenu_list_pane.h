// The group list beside the rich-menu editor: "我的選單" with the count, the "更新失敗：" callout
// after a failed reload, then one tile a group (an open unsaved group first) with the first page
// in small, the name, the live star, the unsaved-changes dot, "n 頁・size・date" and the status,
// and the footer that explains the star. A tap opens the group, except while an operation runs.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tovalia {

class Callout;
class KitText;
class RichMenuState;
class RmHoverRow;

class RichMenuListPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 264;

    explicit RichMenuListPane(RichMenuState *state, QWidget *parent = nullptr);

    // The tiles, in list order.
    QList<RmHoverRow *> rows() const { return m_rows; }
    // The count beside the heading.
    QString countText() const;
    // The empty state, shown while there is nothing to list.
    QWidget *emptyView() const { return m_empty; }
    Callout *errorCallout() const { return m_error; }

private:
    void refresh();
    RmHoverRow *groupTile(const RichMenuGroup &listed, bool selected, bool unsaved);

    QPointer<RichMenuState> m_state;
    KitText *m_count = nullptr;
    Callout *m_error = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<RmHoverRow *> m_rows;
    QString m_key;
};

// The subtitle of a tile: "n 頁・大版" (or "小版", "大小版混合"), then, unless `dateText` is none,
// "・" and the date.
QString richMenuTileSubtitle(const QList<RichMenu> &pages, const std::optional<QString> &dateText);
// "MM/dd HH:mm" in local time for an update time in epoch seconds; "—" without one.
QString richMenuTileDate(std::optional<qint64> updatedAt);

} // namespace tovalia
