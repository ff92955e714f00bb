// The small stateless views that give every booking screen one look for recurring situations:
// loading, failure, empty lists, stale data, hints, inline errors, the chosen slot, background
// refresh, a cloud service too old for a feature, booking statuses, the customer's own
// confirmation, and the calendar's placeholder.
#pragma once

#include "widgets/common/spinner.h"

#include <QDateTime>
#include <QIcon>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;
class QStackedLayout;

namespace tovalia {

class SkeletonList;

// Loading: below 120 px of height a small spinner, else rows of placeholders filling the height
// (1 to 6). Inside a scrolling column, where no height bounds it, mark it unbounded: 4 rows.
// The label is for screen readers only.
class BookingLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit BookingLoadingView(const QString &label = {}, QWidget *parent = nullptr);

    void setUnbounded(bool unbounded);
    bool showsSpinner() const;
    // Placeholder rows shown; 0 with the spinner.
    int rowCount() const;
    // The rows for a box `height` high (0: the spinner); none means unbounded.
    static int rowsFor(std::optional<int> height);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();

    bool m_unbounded = false;
    int m_rows = -1;
    QStackedLayout *m_stack = nullptr;
    SpinnerWidget *m_spinner = nullptr;
    QWidget *m_listBox = nullptr;
    SkeletonList *m_list = nullptr;
};

class BookingErrorView : public QWidget {
    Q_OBJECT
public:
    BookingErrorView(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);
};

class BookingEmptyView : public QWidget {
    Q_OBJECT
public:
    BookingEmptyView(const QIcon &icon, const QString &title, const QString &message, QWidget *action = nullptr,
                     QWidget *secondaryAction = nullptr, QWidget *parent = nullptr);
};

// Shown above data that is still displayed after a background reload failed.
class BookingStaleBanner : public QWidget {
    Q_OBJECT
public:
    BookingStaleBanner(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);
};

// Tone warning for the key "warn", neutral otherwise.
class BookingHint : public QWidget {
    Q_OBJECT
public:
    BookingHint(const QString &text, const QIcon &icon, const QString &toneKey = {}, QWidget *parent = nullptr);
    bool isWarning() const { return m_warning; }

private:
    bool m_warning;
};

class BookingInlineError : public QWidget {
    Q_OBJECT
public:
    explicit BookingInlineError(const QString &message, QWidget *parent = nullptr);
};

// The chosen slot of the create and reschedule dialogs.
class BookingSelectionSummary : public QWidget {
    Q_OBJECT
public:
    explicit BookingSelectionSummary(const QString &text, QWidget *parent = nullptr);
};

// A small spinner that fades in while active and out (keeping its space) otherwise.
class BookingSyncIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 150;
    explicit BookingSyncIndicator(bool active = false, QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    qreal opacity() const { return m_opacity; }
    QVariantAnimation *fade() const { return m_fade; }
    QSize sizeHint() const override { return {14 + 8, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_active;
    qreal m_opacity;
    qreal m_angle = 0;
    QVariantAnimation *m_fade = nullptr;
    QVariantAnimation *m_turn = nullptr;
};

// A feature that needs cloud service 0.9.0; `workerVersion` is the service's version as the
// booking store knows it (empty when unknown).
class BookingV9UpgradeView : public QWidget {
    Q_OBJECT
public:
    BookingV9UpgradeView(const QString &workerVersion, const QString &feature, const QIcon &icon,
                         QWidget *parent = nullptr);
    static QString messageFor(const QString &workerVersion, const QString &feature);
};

// A booking status as a pill in its tone, with its description as tooltip.
class BookingStatusChip : public QWidget {
    Q_OBJECT
public:
    explicit BookingStatusChip(const QString &status, bool compact = false, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
    QString m_label;
    bool m_compact;
};

// A dot and label per status, flowing and wrapping; an empty list takes no room.
class BookingLegend : public QWidget {
    Q_OBJECT
public:
    explicit BookingLegend(const QStringList &statuses, QWidget *parent = nullptr);
};

// The customer confirmed that they will come: a pill, or in compact form a verified icon.
class CustomerConfirmedPill : public QWidget {
    Q_OBJECT
public:
    explicit CustomerConfirmedPill(const std::optional<QDateTime> &confirmedAt, bool compact = false,
                                   QWidget *parent = nullptr);
    static QString tooltipFor(const std::optional<QDateTime> &confirmedAt);
};

// The calendar's stand-in while its first load has produced neither data nor an error: a week
// grid of shimmering bars.
class BookingCalendarPlaceholder : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 64;
    static constexpr int kRowHeight = 56;
    static constexpr int kTimeColumn = 60;

    explicit BookingCalendarPlaceholder(QWidget *parent = nullptr);
    // Whether the cell in row `row` and column `column` holds a bar.
    static bool cellFilled(int row, int column) { return (row + column) % 3 == 0; }
};

} // namespace tovalia
