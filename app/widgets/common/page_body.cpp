/*
 * Lays a page's header and children out in one width-limited column inside a scroll area, and runs
 * the page's refresh action as a coroutine. The padding depends on the body's width and the
 * window's height, so it is worked out again on resize, on show and when the watched window
 * resizes. A refresh shows a busy bar until its action ends, and requests made meanwhile are
 * ignored.
 */
#include "widgets/common/page_body.h"

#include "core/task_util.h"
#include "widgets/common/busy_bar_animator.h"
#include "widgets/common/page_header.h"
#include "widgets/common/shell_scope.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace tovalia {

PageBody::PageBody(PageHeader *header, const QList<QWidget *> &children, int maxWidth, QWidget *parent)
    : QScrollArea(parent), m_header(header)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    markPageBody(m_content);
    m_contentLayout = new QVBoxLayout(m_content);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(m_content);
    m_column->setMaximumWidth(maxWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    if (header) {
        header->setParent(m_column);
        m_columnLayout->addWidget(header);
        m_columnLayout->addSpacing(24);
    }
    row->addWidget(m_column, 1);
    // Takes the width left once the column reaches its maximum, so on a wide page the column stays
    // at the leading edge.
    row->addStretch(0);
    m_contentLayout->addLayout(row);
    m_contentLayout->addStretch(1);
    setWidget(m_content);
    for (QWidget *child : children)
        addChild(child);

    // A child of the scroll area, not of the content, so it stays at the top while the page
    // scrolls.
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(3);
    m_busy->hide();
    new BusyBarAnimator(m_busy);

    auto *refreshKey = new QShortcut(QKeySequence::Refresh, this);
    // Works while the focus is inside this body, so bodies sharing a window do not compete for the
    // key.
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, &PageBody::refresh);
    auto *refreshKey2 = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    refreshKey2->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey2, &QShortcut::activated, this, &PageBody::refresh);
    updatePadding();
}

void PageBody::addChild(QWidget *child)
{
    child->setParent(m_column);
    m_columnLayout->addWidget(child);
}

void PageBody::setMaxWidth(int maxWidth) { m_column->setMaximumWidth(maxWidth); }

void PageBody::setOnRefresh(std::function<QCoro::Task<void>()> onRefresh) { m_onRefresh = std::move(onRefresh); }

void PageBody::refresh()
{
    if (!m_onRefresh || m_refreshing)
        return;
    startDetached(runRefresh(), "page refresh");
}

QCoro::Task<void> PageBody::runRefresh()
{
    // The body may be destroyed while the action is suspended; this pointer tells the code after
    // the wait whether members can still be touched.
    QPointer<PageBody> self(this);
    m_refreshing = true;
    m_busy->setGeometry(0, 0, viewport()->width(), 3);
    m_busy->show();
    m_busy->raise();
    // The copy lives in the coroutine, so `setOnRefresh` or the body's destruction cannot destroy
    // the function while its task is still running.
    auto action = m_onRefresh;
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        // Held back so that the flag and the bar are reset first; otherwise one failed refresh
        // would block all later ones. If the body is gone, the failure is dropped.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_refreshing = false;
    m_busy->hide();
    if (failure)
        std::rethrow_exception(failure);
}

QMargins PageBody::bodyPadding() const { return m_contentLayout->contentsMargins(); }

void PageBody::updatePadding()
{
    const int w = width();
    const int side = w < 600 ? 16 : w < 900 ? 24 : 32;
    const QWidget *win = window();
    // A body that is its own window does not count as short. At width 800 in a window 700 high the
    // sides get 24 and the top 20; below width 600 the top is 16 whatever the window's height.
    const bool isShort = win && win != this && win->height() < 720;
    const int top = w < 600 ? 16 : isShort ? 20 : 28;
    m_contentLayout->setContentsMargins(side, top, side, 48);
}

void PageBody::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    updatePadding();
    if (m_busy->isVisible())
        m_busy->setGeometry(0, 0, viewport()->width(), 3);
}

void PageBody::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Done on show because the body may have been placed in another window since it was built.
    watchOwnWindow(this, m_watchedWindow);
    updatePadding();
}

bool PageBody::eventFilter(QObject *watched, QEvent *event)
{
    // The window's height can change the top padding even when the body itself is not resized. The
    // event is passed on, not consumed.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updatePadding();
    return QScrollArea::eventFilter(watched, event);
}

} // namespace tovalia

#include "moc_page_body.cpp"
