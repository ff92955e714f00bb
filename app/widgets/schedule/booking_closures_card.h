// The closures card of the shop hours tab: the closures of the coming year as runs of days (one
// row per run, with its date badge, scope, time and note), their deletion, and the loading,
// failure and empty states. The tab owns the list (ClosureListState) and runs its loads; the card
// draws it, marks the runs it deletes and asks the tab to reload or to add a closure.
#pragma once

#include "models/schedule/closure_groups.h"
#include "widgets/booking/booking_settings_frame.h"

#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QToolButton;
class QVariantAnimation;

namespace tovalia {

class BookingStore;
class BookingSyncIndicator;
class ClosureListState;
class Clock;
class SpinnerWidget;

// A row that fades to the subtle fill while the pointer is over it and back when it leaves.
class ClosureHoverRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 120;

    explicit ClosureHoverRow(QWidget *parent = nullptr);
    bool isHovered() const { return m_hovered; }
    // 0 transparent … 1 the full hover fill.
    qreal fillShare() const { return m_share; }
    QVariantAnimation *fade() const { return m_fade; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(bool hovered);

    bool m_hovered = false;
    qreal m_share = 0;
    QVariantAnimation *m_fade = nullptr;
};

// The 44 × 46 badge of a run's first day: month over day, in the run's tone.
class ClosureDateBadge : public QWidget {
    Q_OBJECT
public:
    ClosureDateBadge(const std::optional<QDateTime> &day, bool errorTone, QWidget *parent = nullptr);
    bool isErrorTone() const { return m_error; }
    QString monthText() const;
    QString dayText() const;
    QColor toneColor() const;
    QSize sizeHint() const override { return {44, 46}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QDateTime> m_day;
    bool m_error;
};

// One run of closures.
class ClosureRow : public ClosureHoverRow {
    Q_OBJECT
public:
    ClosureRow(const ClosureGroup &group, const BookingStore *store, const Clock &clock, QWidget *parent = nullptr);

    const ClosureGroup &group() const { return m_group; }
    QString key() const { return m_key; }
    ClosureDateBadge *badge() const { return m_badge; }
    // The texts shown in the row, in reading order (date label, pill, scope, time, note).
    QStringList shownTexts() const;
    // Whether the scope shows the resource's dot (else the storefront icon).
    bool showsResourceDot() const { return m_dot; }
    QToolButton *deleteButton() const { return m_delete; }
    SpinnerWidget *ring() const { return m_ring; }
    // While deleting, the ring replaces the delete button.
    void setDeleting(bool deleting);

Q_SIGNALS:
    void deleteClicked();

private:
    ClosureGroup m_group;
    QString m_key;
    ClosureDateBadge *m_badge = nullptr;
    QToolButton *m_delete = nullptr;
    SpinnerWidget *m_ring = nullptr;
    QStringList m_texts;
    bool m_dot = false;
};

class BookingClosuresCard : public BookingSectionCard {
    Q_OBJECT
public:
    enum class Shows { loading, error, empty, rows };

    // Neither the store nor the state is owned; both must outlive the card's work or end it (the
    // card stops whatever it waits for when either goes).
    BookingClosuresCard(BookingStore *store, ClosureListState *state, const Clock &clock, QWidget *parent = nullptr);

    Shows shows() const { return m_shows; }
    QString subtitleText() const { return m_subtitle; }
    BookingSyncIndicator *syncIndicator() const { return m_sync; }
    QList<ClosureRow *> rows() const { return m_rows; }
    ClosureRow *rowFor(const QString &key) const;

private:
    void refresh();
    void rebuildContent();
    QWidget *buildRows(const QList<ClosureGroup> &groups);
    QCoro::Task<void> deleteGroup(ClosureGroup group);

    QPointer<BookingStore> m_store;
    QPointer<ClosureListState> m_state;
    const Clock &m_clock;
    BookingSyncIndicator *m_sync = nullptr;
    Shows m_shows = Shows::loading;
    QString m_subtitle;
    QString m_shape; // what the content was built from; rebuilt only when it changes
    QList<ClosureRow *> m_rows;
};

} // namespace tovalia
