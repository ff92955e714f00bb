// The "營運報表" page: how the shop did over a period. Members without the reports permission see
// only a notice; otherwise the cloud guard shows the page once the shop's cloud service runs and
// needs no update. The page draws the reports controller's state: the period bar, the figures
// (dimmed while a new period loads), the charts and cards, the update and error notices.
#pragma once

#include "models/reports/reports_controller.h"

#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QStackedLayout;
class QToolButton;

namespace tovalia {

class CloudGuard;
class DateRangeDialog;
class ForbiddenState;
class PageBody;
class PageHeader;
class RangeBar;
class WorkspaceController;

class ReportsPage : public QWidget, private ReportsPrompts {
    Q_OBJECT
public:
    explicit ReportsPage(WorkspaceController *ws, QWidget *parent = nullptr);
    ~ReportsPage() override;

    WorkspaceController *workspace() const;
    ReportsController *controller() const { return m_controller; }
    CloudGuard *guard() const { return m_guard; }
    PageBody *body() const { return m_body; }
    RangeBar *rangeBar() const { return m_rangeBar; }
    QToolButton *refreshButton() const { return m_refresh; }
    // The view under the period bar (skeleton, notice or sections).
    QWidget *content() const { return m_content; }
    QWidget *footnote() const { return m_footnote; }
    // The opacity the content is heading to (0.55 while a reload runs over a report, else 1).
    qreal contentOpacityTarget() const { return m_opacityTarget; }
    // The custom picker while it is open.
    DateRangeDialog *picker() const;
    // Whether the page shows its forbidden notice instead of the report.
    bool showsForbidden() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void askPeriod(const DateSpan &bounds, const DateSpan &current, const QString &help,
                   std::function<void(DateSpan)> done) override;
    void notify(const QString &text) override;

    void sync();
    void rebuildContent();
    int widthClass() const;
    QWidget *sections(const Report &report, int width);

    QPointer<WorkspaceController> m_ws;
    ReportsController *m_controller = nullptr;
    QStackedLayout *m_gate = nullptr;
    ForbiddenState *m_noPermission = nullptr;
    CloudGuard *m_guard = nullptr;
    QStackedLayout *m_bodyStack = nullptr;
    ForbiddenState *m_forbidden = nullptr;
    PageHeader *m_header = nullptr;
    PageBody *m_body = nullptr;
    QToolButton *m_refresh = nullptr;
    RangeBar *m_rangeBar = nullptr;
    QWidget *m_contentHost = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_footnote = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    QPropertyAnimation *m_fadeAnimation = nullptr;
    qreal m_opacityTarget = 1;
    QPointer<DateRangeDialog> m_picker;
    QString m_builtKey;
    int m_builtWidthClass = -1;
    bool m_rebuildQueued = false;
};

} // namespace tovalia
