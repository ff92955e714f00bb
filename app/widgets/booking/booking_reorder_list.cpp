/*
 * Turns mouse events on the rows' handles into a reorder request. The list filters the handles'
 * events: a press notes the source row, a move finds the insertion index and repaints the marker
 * line, and a release emits `moved`. The rows themselves stay where they are until the host calls
 * setRows again. m_from and m_target are -1 when nothing is dragged, and m_target stays -1 until
 * the first move.
 */
#include "widgets/booking/booking_reorder_list.h"

#include "theme/theme_manager.h"
#include "widgets/common/clear_layout.h"
#include "widgets/common/icons.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

BookingReorderList::BookingReorderList(int spacing, QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
}

void BookingReorderList::setRows(const QList<QWidget *> &rows, const QList<QWidget *> &handles)
{
    // The handles are held as QPointers, so one that was destroyed in the meantime reads as null
    // and is skipped.
    for (const QPointer<QWidget> &handle : std::as_const(m_handles))
        if (handle)
            handle->removeEventFilter(this);
    clearLayout(m_layout);
    m_rows = rows;
    m_handles.clear();
    // New rows end a drag in progress: the moves and the release that follow find m_from at -1 and
    // are passed on.
    m_from = m_target = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        m_layout->addWidget(rows[i]);
        // value() gives null when there are fewer handles than rows. The null is appended as well,
        // so an index in m_handles is also the index of the row.
        QWidget *handle = handles.value(i);
        m_handles.append(handle);
        if (handle) {
            handle->installEventFilter(this);
            handle->setCursor(Qt::OpenHandCursor);
        }
    }
    update();
}

int BookingReorderList::insertionIndexAt(int y) const
{
    // Counts the rows whose middle lies above `y`. With three rows 40 high and no spacing the
    // middles are at 19, 59 and 99, so y = 70 gives 2: before the third row.
    int index = 0;
    for (QWidget *row : m_rows)
        if (row->geometry().center().y() < y)
            ++index;
    return index;
}

bool BookingReorderList::eventFilter(QObject *watched, QEvent *event)
{
    auto *handle = qobject_cast<QWidget *>(watched);
    const qsizetype index = handle ? m_handles.indexOf(handle) : -1;
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_from = int(index);
        m_target = -1;
        handle->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    case QEvent::MouseMove: {
        if (m_from < 0)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The event's position is relative to the handle, while the row geometries are relative to
        // the list, hence the mapping.
        m_target = insertionIndexAt(handle->mapTo(this, mouse->position().toPoint()).y());
        update();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (m_from < 0)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        const int from = m_from;
        const int to = insertionIndexAt(handle->mapTo(this, mouse->position().toPoint()).y());
        // The drag state and the handle's cursor are settled before `moved` goes out, because a
        // slot that calls setRows replaces the rows and their handles.
        m_from = m_target = -1;
        handle->setCursor(Qt::OpenHandCursor);
        update();
        // A row dropped before itself or before its next neighbour stays in place. For from = 2, a
        // `to` of 2 or 3 reports nothing, while 4 puts the row after row 3.
        if (m_dropsEnabled && to != from && to != from + 1)
            Q_EMIT moved(from, to);
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void BookingReorderList::paintEvent(QPaintEvent *)
{
    if (m_from < 0 || m_target < 0 || m_rows.isEmpty())
        return;
    const int gap = m_layout->spacing();
    int y = 0;
    // The line sits in the middle of the gap. With a gap of 8 and a target row at top 48, y is 43
    // and the line covers 42 to 44. The index past the last row has no row to measure from, so it
    // goes below the last one.
    if (m_target >= m_rows.size())
        y = m_rows.last()->geometry().bottom() + 1 + gap / 2;
    else
        y = m_rows[m_target]->geometry().top() - gap / 2 - 1;
    QPainter p(this);
    // Before the first row y is negative, so the line is held at the top edge to stay visible.
    p.fillRect(QRect(0, qMax(0, y - 1), width(), 3), currentScheme().primary);
}

QWidget *makeDragHandle(QWidget *parent)
{
    auto *handle = new QLabel(parent);
    handle->setObjectName(u"drag-handle"_s);
    handle->setFixedSize(22, 28);
    handle->setAlignment(Qt::AlignCenter);
    handle->setPixmap(lineIcon(Icon::menu).pixmap(18, 18));
    handle->setAccessibleName(QCoreApplication::translate("BookingReorderList", "拖曳調整順序"));
    return handle;
}

} // namespace tovalia

#include "moc_booking_reorder_list.cpp"
