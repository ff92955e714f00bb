// The scrolling body of a page: its header and sections in a column at most `maxWidth` wide,
// with paddings that follow the width and the window height. With a refresh action, F5 (or
// Ctrl+R) runs it and a thin bar shows until it completes.
#pragma once

#include <QCoro/QCoroTask>
#include <QScrollArea>
#include <functional>

class QHBoxLayout;
class QProgressBar;
class QVBoxLayout;

namespace tovalia {

class PageHeader;

class PageBody : public QScrollArea {
    Q_OBJECT
public:
    PageBody(PageHeader *header, const QList<QWidget *> &children = {}, int maxWidth = 1200,
             QWidget *parent = nullptr);

    void addChild(QWidget *child);
    void setMaxWidth(int maxWidth);
    void setOnRefresh(std::function<QCoro::Task<void>()> onRefresh);
    // Runs the refresh action (when given and not already running).
    void refresh();
    bool isRefreshing() const { return m_refreshing; }

    PageHeader *header() const { return m_header; }
    QWidget *column() const { return m_column; }
    QMargins bodyPadding() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updatePadding();
    QCoro::Task<void> runRefresh();

    PageHeader *m_header = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
    QProgressBar *m_busy = nullptr;
    QPointer<QWidget> m_watchedWindow;
    std::function<QCoro::Task<void>()> m_onRefresh;
    bool m_refreshing = false;
};

} // namespace tovalia
