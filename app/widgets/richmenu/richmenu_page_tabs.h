// The page tab strip of the rich-menu editor: "分頁", one tab a page (keyed by the page's local
// key) in a sideways-scrolling row, the arrows that move the shown page and the add button. A tab
// shows the page number, the name, a mark for errors or a missing picture and the tab menu;
// while the group is editable its handle drags it to another place. The strip holds no state:
// it shows its input and calls the input's callbacks.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QMenu;
class QScrollArea;
class QToolButton;
class QPushButton;

namespace tovalia {

class KitText;
class RmMenuButton;

struct RichMenuPageTabsInput {
    QList<RichMenu> pages;
    int current = 0;
    bool locked = false;
    QSet<int> errorPages; // positions with an issue that is not a warning
    QSet<int> noImagePages; // positions without a pending or stored picture
    std::function<void(int)> onSelect;
    std::function<void(int from, int to)> onReorder;
    std::function<void()> onAdd;
    std::function<void(int)> onRename;
    std::function<void(int)> onDelete;
    std::function<void(int)> onDuplicate;
};

class RmPageTab;

class RichMenuPageTabs : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    static constexpr int kMaxPages = 10;

    explicit RichMenuPageTabs(RichMenuPageTabsInput input, QWidget *parent = nullptr);
    ~RichMenuPageTabs() override;

    void setInput(RichMenuPageTabsInput input);
    const RichMenuPageTabsInput &input() const { return m_input; }
    bool canAdd() const { return m_input.pages.size() < kMaxPages; }

    // The tabs, in page order.
    QList<RmPageTab *> tabs() const { return m_tabs; }
    // None while the group is locked.
    QToolButton *leftButton() const { return m_left; }
    QToolButton *rightButton() const { return m_right; }
    QPushButton *addButton() const { return m_add; }
    // What a drop of tab `from` on slot `to` (0…page count, the gap before tab `to`) does.
    void dropTab(int from, int slot);
    // The entries of tab `index`'s menu, filled into `menu`.
    void fillTabMenu(QMenu *menu, int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class RmPageTab;
    void sync();
    void rebuildTabs();
    // Dragging by a handle: the slot under `x` (in the tab row's coordinates).
    int slotAt(int x) const;
    void beginDrag(RmPageTab *tab);
    void moveDrag(const QPoint &globalPos);
    void endDrag(bool drop);

    RichMenuPageTabsInput m_input;
    QString m_builtKey;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    QWidget *m_marker = nullptr;
    QToolButton *m_left = nullptr;
    QToolButton *m_right = nullptr;
    QPushButton *m_add = nullptr;
    QList<RmPageTab *> m_tabs;
    QPointer<RmPageTab> m_dragged;
    int m_dragSlot = -1;
    bool m_rebuildAfterDrag = false;
};

// One tab: handle (or a gap), number badge, name, mark and menu button (or a gap).
class RmPageTab : public QWidget {
    Q_OBJECT
public:
    RmPageTab(RichMenuPageTabs *strip, int index, const RichMenu &page, bool current, bool editable, bool error,
              bool noImage, int pageCount);

    int index() const { return m_index; }
    bool isCurrent() const { return m_current; }
    QString localKey() const { return m_key; }
    // The shown name: trimmed, "未命名" when blank.
    QString nameText() const;
    QWidget *handle() const { return m_handle; }
    QWidget *marker() const { return m_marker; }
    RmMenuButton *menuButton() const { return m_menu; }
    void setLifted(bool lifted);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    RichMenuPageTabs *m_strip;
    int m_index;
    bool m_current;
    bool m_lifted = false;
    QString m_key;
    QWidget *m_handle = nullptr;
    QWidget *m_marker = nullptr;
    KitText *m_name = nullptr;
    RmMenuButton *m_menu = nullptr;
};

} // namespace tovalia
