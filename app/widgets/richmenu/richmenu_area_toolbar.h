// The toolbar over the rich-menu canvas: select or draw, snapping, a new area, the grid
// generator, split, duplicate, delete, undo and redo. It holds no state: every button shows what
// it is given and calls the action it is given; an action it is not given is disabled.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;
class QSpinBox;
class QToolButton;

namespace tovalia {

class RichMenuState;

struct RichMenuAreaToolbarInput {
    bool drawMode = false;
    bool snap = true;
    int selected = 0;
    int areaCount = 0;
    bool alignToCanvas = false;
    std::function<void(bool)> setDrawMode;
    std::function<void(bool)> setSnap;
    std::function<void(bool)> setAlignToCanvas;
    std::function<void()> addArea;
    std::function<void()> openGrid;
    std::function<void(int count, bool horizontal)> split;
    std::function<void()> duplicate;
    std::function<void()> deleteSelection;
    std::function<void()> undo; // none: nothing to undo
    std::function<void()> redo; // none: nothing to redo
    QString undoLabel;
    QString redoLabel;
};

class RichMenuAreaToolbar : public QWidget {
    Q_OBJECT
public:
    explicit RichMenuAreaToolbar(RichMenuAreaToolbarInput input, QWidget *parent = nullptr);

    void setInput(RichMenuAreaToolbarInput input);
    const RichMenuAreaToolbarInput &input() const { return m_input; }

    QPushButton *drawButton() const { return m_draw; }
    QPushButton *snapButton() const { return m_snap; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *gridButton() const { return m_grid; }
    QToolButton *splitButton() const { return m_split; }
    QToolButton *duplicateButton() const { return m_duplicate; }
    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *undoButton() const { return m_undo; }
    QToolButton *redoButton() const { return m_redo; }

private:
    void sync();

    RichMenuAreaToolbarInput m_input;
    QPushButton *m_draw = nullptr;
    QPushButton *m_snap = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_grid = nullptr;
    QToolButton *m_split = nullptr;
    QToolButton *m_duplicate = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_redo = nullptr;
};

// The grid generator: rows and columns of equal areas over the whole page.
class RichMenuGridDialog : public QDialog {
    Q_OBJECT
public:
    RichMenuGridDialog(int rows, int columns, QWidget *parent = nullptr);

    QSpinBox *rowsBox() const { return m_rows; }
    QSpinBox *columnsBox() const { return m_columns; }

Q_SIGNALS:
    // "套用": the chosen rows and columns. "取消" closes without a result.
    void chosen(int rows, int columns);

private:
    QSpinBox *m_rows = nullptr;
    QSpinBox *m_columns = nullptr;
};

// Opens the grid generator for the shown page of `state` (1 row to start on a small page, else 2;
// 3 columns) and replaces the page's areas by the chosen grid as one undoable step.
RichMenuGridDialog *openRichMenuGrid(QWidget *context, RichMenuState *state);

} // namespace tovalia
