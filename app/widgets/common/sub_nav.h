// The row of sub-navigation pills: one pill per item, the current one selected; it scrolls
// sideways when it does not fit. It keeps no selection of its own: the caller passes it in.
#pragma once

#include "widgets/common/kit_pressable.h"
#include "widgets/common/shell_scope.h"

class QHBoxLayout;
class QScrollArea;

namespace tovalia {

class CountBadge;
class KitIconView;
class KitText;
class ScrollEdgeHints;

class SubNavPill : public KitPressable {
    Q_OBJECT
public:
    SubNavPill(const SubNavItem &item, bool selected, bool compact, QWidget *parent = nullptr);

    const SubNavItem &item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Shows `item` in place of the pill's own; false (and nothing changed) when the pill cannot,
    // for an item that has an icon or a badge where the pill has none, or the other way round.
    bool showItem(const SubNavItem &item);
    CountBadge *badge() const { return m_badge; }
    // What assistive technology reads: the label, or the label, "，" and the badge count.
    static QString accessibleLabel(const SubNavItem &item);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    SubNavItem m_item;
    bool m_selected;
    bool m_compact;
    KitIconView *m_icon = nullptr;
    KitText *m_label = nullptr;
    CountBadge *m_badge = nullptr;
};

class SubNav : public QWidget {
    Q_OBJECT
public:
    explicit SubNav(const QList<SubNavItem> &items = {}, const QString &currentId = {}, bool compact = false,
                    QWidget *parent = nullptr);

    void setItems(const QList<SubNavItem> &items);
    const QList<SubNavItem> &items() const { return m_items; }
    void setCurrentId(const QString &id);
    QString currentId() const { return m_currentId; }
    QList<SubNavPill *> pills() const { return m_pills; }
    // The hints at the ends of a row wider than its view: a fade with a chevron on each side that
    // has more pills; pressing one scrolls that way.
    QWidget *leadingHint() const;
    QWidget *trailingHint() const;
    QScrollArea *scrollArea() const { return m_scroll; }

Q_SIGNALS:
    // A pill was tapped or activated: the caller decides and passes the new current id.
    void selected(const QString &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    // The row is as wide as its pills need (never squeezed: it scrolls), at least the view's width.
    void fitRow();

    QList<SubNavItem> m_items;
    QString m_currentId;
    bool m_compact;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QList<SubNavPill *> m_pills;
    ScrollEdgeHints *m_hints = nullptr;
};

} // namespace tovalia
