// The row of tools above the rich-menu canvas: select or draw, a new area, the grid generator,
// split, duplicate and delete, align and distribute, undo and redo with the steps they would take,
// and the snapping chip. It holds no state: the page gives it everything it shows and a callback
// for everything it does, anew at every refresh. A control whose rule says no is disabled and
// still shows its tooltip. The row scrolls sideways when it is narrower than its tools.
#pragma once

#include "models/richmenu/richmenu_tools.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QMenu;
class QScrollArea;

namespace tovalia {

class ScrollEdgeHints;

struct RichMenuAreaToolbarInput {
    bool drawMode = false;
    bool snap = true;
    int selectedCount = 0;
    int areaCount = 0;
    bool alignToCanvas = false;
    std::function<void(bool draw)> onMode;
    std::function<void(bool on)> onSnap;
    std::function<void(bool toCanvas)> onAlignReference;
    std::function<void()> onAdd;
    std::function<void()> onGrid;
    std::function<void(int count, bool sideBySide)> onSplit;
    std::function<void()> onDuplicate;
    std::function<void()> onDelete;
    std::function<void(RmAlign align)> onAlign;
    std::function<void(bool horizontal)> onDistribute;
    std::function<void()> onUndo; // none: nothing to undo
    std::function<void()> onRedo; // none: nothing to redo
    std::optional<QString> undoLabel;
    std::optional<QString> redoLabel;
};

// A tool button with a drop-down mark that opens its menu below itself on a press and closes it
// on the next press; the menu is the button's own and lives as long as it (never a nested event
// loop).
class RmToolMenuButton : public QPushButton {
    Q_OBJECT
public:
    RmToolMenuButton(const QIcon &icon, QWidget *parent = nullptr);

    QMenu *toolMenu() const { return m_menu; }
    bool isMenuOpen() const;
    void toggleMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QMenu *m_menu = nullptr;
    // The press that closed the menu from outside is the same press that reaches the button.
    bool m_closedByPress = false;
};

class RichMenuAreaToolbar : public QWidget {
    Q_OBJECT
public:
    explicit RichMenuAreaToolbar(RichMenuAreaToolbarInput input, QWidget *parent = nullptr);

    void setInput(RichMenuAreaToolbarInput input);
    const RichMenuAreaToolbarInput &input() const { return m_input; }

    // The two segments of the tool switch.
    QPushButton *selectButton() const { return m_select; }
    QPushButton *drawButton() const { return m_draw; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *gridButton() const { return m_grid; }
    RmToolMenuButton *splitButton() const { return m_split; }
    QPushButton *duplicateButton() const { return m_duplicate; }
    QPushButton *deleteButton() const { return m_delete; }
    RmToolMenuButton *alignButton() const { return m_align; }
    RmToolMenuButton *distributeButton() const { return m_distribute; }
    QPushButton *undoButton() const { return m_undo; }
    QPushButton *redoButton() const { return m_redo; }
    QPushButton *snapButton() const { return m_snap; }
    // The two reference entries of the align menu, which leave it open.
    QCheckBox *canvasReference() const { return m_toCanvas; }
    QCheckBox *firstReference() const { return m_toFirst; }
    // The sideways scrolling row and the hints at its ends.
    QScrollArea *scroller() const { return m_scroll; }
    ScrollEdgeHints *edgeHints() const { return m_hints; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();
    void fitHeight();
    int wantedHeight() const;

    RichMenuAreaToolbarInput m_input;
    QScrollArea *m_scroll = nullptr;
    ScrollEdgeHints *m_hints = nullptr;
    QWidget *m_bar = nullptr;
    QPushButton *m_select = nullptr;
    QPushButton *m_draw = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_grid = nullptr;
    RmToolMenuButton *m_split = nullptr;
    QPushButton *m_duplicate = nullptr;
    QPushButton *m_delete = nullptr;
    RmToolMenuButton *m_align = nullptr;
    RmToolMenuButton *m_distribute = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_redo = nullptr;
    QPushButton *m_snap = nullptr;
    QCheckBox *m_toCanvas = nullptr;
    QCheckBox *m_toFirst = nullptr;
};

} // namespace tovalia
