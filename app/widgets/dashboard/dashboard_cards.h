// The cards of the "工作台" page: the greeting banner, the waiting-work tiles, today's bookings,
// the quota gauges, the setup checklist, the first-time steps, the cloud service and the recent
// activity. Each is drawn from the figures the page hands it and loads nothing; links call the
// page's `go` with a navigation entry id.
#pragma once

#include "models/dashboard/dashboard_gauges.h"
#include "models/dashboard/dashboard_rules.h"
#include "widgets/common/app_card.h"
#include "widgets/common/kit_pressable.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QBoxLayout;

namespace tovalia {

class CountBadge;
class KitText;
class WorkspaceController;

using DashboardGo = std::function<void(const QString &entryId)>;

// A banner button: 40 pixels high, icon and label, a count badge when the count is above 0.
// Without an action it is drawn at half opacity and does nothing.
class HeroButton : public QAbstractButton {
    Q_OBJECT
public:
    HeroButton(const QIcon &icon, const QString &label, bool primary, int badge, QWidget *parent = nullptr);
    int badge() const { return m_badge; }
    bool isPrimary() const { return m_primary; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_primary;
    int m_badge;
    bool m_hovered = false;
};

// The dark greeting banner: status line with the date, greeting, summary, buttons and stats.
class DashboardHero : public QWidget {
    Q_OBJECT
public:
    DashboardHero(const QString &userName, const DashboardFacts &facts, const QDateTime &localNow, DashboardGo go,
                  std::function<void()> setupAction, QWidget *parent = nullptr);
    QList<HeroButton *> buttons() const { return m_buttons; }
    KitText *summaryView() const { return m_summary; }
    QWidget *statsBox() const { return m_stats; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeStats();

    bool m_live = false;
    QBoxLayout *m_body = nullptr;
    QWidget *m_text = nullptr;
    QWidget *m_stats = nullptr;
    KitText *m_summary = nullptr;
    QList<HeroButton *> m_buttons;
    bool m_beside = false;
};

// Tiles cut into rows of `columns`; a short last row widens its tiles to fill it.
class DashboardGrid : public QWidget {
    Q_OBJECT
public:
    DashboardGrid(int columns, const QList<QWidget *> &tiles, QWidget *parent = nullptr);
    int columns() const { return m_columns; }

private:
    int m_columns;
};

class TodayCard : public SectionCard {
    Q_OBJECT
public:
    TodayCard(const TodayBookings &today, std::function<void()> calendar, std::function<void()> list,
              QWidget *parent = nullptr);
    const TodayFigures &figures() const { return m_figures; }
    QWidget *footer() const { return m_footer; }

private:
    TodayFigures m_figures;
    QWidget *m_footer = nullptr;
};

// One ring gauge of the quota card.
class DashboardGauge : public KitPressable {
    Q_OBJECT
public:
    explicit DashboardGauge(const GaugeFigures &figures, QWidget *parent = nullptr);
    const GaugeFigures &figures() const { return m_figures; }
    KitText *valueView() const { return m_value; }

private:
    GaugeFigures m_figures;
    KitText *m_value = nullptr;
};

class QuotaCard : public SectionCard {
    Q_OBJECT
public:
    // `ai` when the AI gauge shows, `showLine` for the LINE gauge. The AI gauge asks the shared
    // quota above it and is rebuilt when that changes.
    QuotaCard(std::optional<AiQuota> ai, std::optional<LineQuota> line, bool showLine, std::function<void()> tap,
              QWidget *parent = nullptr);
    QList<DashboardGauge *> gauges() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    std::optional<AiQuota> m_ai;
    std::optional<LineQuota> m_line;
    bool m_showLine;
    std::function<void()> m_tap;
    QWidget *m_row = nullptr;
    bool m_listening = false;
};

class SetupChecklistCard : public AppCard {
    Q_OBJECT
public:
    SetupChecklistCard(const SetupFacts &facts, int columns, DashboardGo go, QWidget *parent = nullptr);
    const Checklist &checklist() const { return m_checklist; }
    QList<KitPressable *> rows() const { return m_rows; }

private:
    Checklist m_checklist;
    QList<KitPressable *> m_rows;
};

class SetupCard : public SectionCard {
    Q_OBJECT
public:
    SetupCard(WorkspaceController *ws, std::function<void()> setupAction, QWidget *parent = nullptr);
    QAbstractButton *actionButton() const { return m_action; }
    const SetupSteps &steps() const { return m_steps; }

private:
    SetupSteps m_steps;
    QAbstractButton *m_action = nullptr;
};

class CloudCard : public SectionCard {
    Q_OBJECT
public:
    CloudCard(WorkspaceController *ws, std::function<void()> upgrade, DashboardGo go, QWidget *parent = nullptr);
    const CloudCardFigures &figures() const { return m_figures; }

private:
    CloudCardFigures m_figures;
};

class RecentCard : public SectionCard {
    Q_OBJECT
public:
    RecentCard(const QList<AppNotification> &recent, const QDateTime &now,
               std::function<void(const AppNotification &)> open, QWidget *parent = nullptr);
    QList<KitPressable *> rows() const { return m_rows; }

private:
    QList<KitPressable *> m_rows;
};

// A 32-pixel rounded tile with an icon in one colour.
class IconTile : public QWidget {
    Q_OBJECT
public:
    IconTile(const QIcon &icon, int size, std::optional<QColor> foreground, std::optional<QColor> background,
             QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    int m_size;
    std::optional<QColor> m_foreground;
    std::optional<QColor> m_background;
};

} // namespace tovalia
