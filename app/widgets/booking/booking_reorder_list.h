// A column of rows the user reorders by dragging a row's handle: while a handle is held the place
// the row would go is marked by a line, and letting go reports the move. The host rebuilds the
// rows from its own list; the column keeps no order of its own.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace tovalia {

class BookingReorderList : public QWidget {
    Q_OBJECT
public:
    explicit BookingReorderList(int spacing, QWidget *parent = nullptr);

    // Replaces the rows, each with its handle (none: the row is not dragged).
    void setRows(const QList<QWidget *> &rows, const QList<QWidget *> &handles);
    // While off, a drag still shows but letting go moves nothing.
    void setDropsEnabled(bool enabled) { m_dropsEnabled = enabled; }
    int count() const { return int(m_rows.size()); }
    QWidget *rowAt(int index) const { return m_rows.value(index); }
    // The insertion index (0 to count) for a point at `y` in the list's coordinates.
    int insertionIndexAt(int y) const;
    bool isDragging() const { return m_from >= 0; }

Q_SIGNALS:
    // The row at `from` goes before the row now at `to` (`to` = count: to the end).
    void moved(int from, int to);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout;
    QList<QWidget *> m_rows;
    QList<QPointer<QWidget>> m_handles;
    int m_from = -1;
    int m_target = -1;
    bool m_dropsEnabled = true;
};

// The grip a row is dragged by.
QWidget *makeDragHandle(QWidget *parent = nullptr);

} // namespace tovalia
