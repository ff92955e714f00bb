// The controls above the booking list: the status filter chips and their scrolling row, the
// date-range field with its quick-range menu, and the toolbar that lays out the range, the search
// and the refresh action by width.
#pragma once

#include "models/booking/booking_list_logic.h"
#include "widgets/common/kit_pressable.h"

#include <QHash>
#include <QScrollArea>
#include <QSet>
#include <QWidget>

class QBoxLayout;
class QToolButton;

namespace tovalia {

class SpinnerWidget;
class FlowLayout;
class KitText;
class ToolbarSearch;

// A pill with a status dot, the label and the count. An empty status is the "all" chip (no dot,
// no tooltip). Dimmed at count 0 unless selected.
class StatusFilterChip : public KitPressable {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    StatusFilterChip(const QString &status, const QString &label, QWidget *parent = nullptr);

    void setCount(int count);
    void setSelected(bool selected);
    QString status() const { return m_status; }
    QString label() const { return m_label; }
    int count() const { return m_count; }
    bool isSelected() const { return m_selected; }
    bool isDimmed() const { return m_count == 0 && !m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_status;
    QString m_label;
    int m_count = 0;
    bool m_selected = false;
};

// "全部" and one chip per status in one horizontally scrolling row without a scrollbar.
class StatusChipRow : public QScrollArea {
    Q_OBJECT
public:
    explicit StatusChipRow(QWidget *parent = nullptr);

    // The chips for `loaded` bookings and the chosen statuses.
    void setState(const QList<Booking> &loaded, const QSet<QString> &selected);
    QList<StatusFilterChip *> chips() const { return m_chips; }
    // The chip of `status` ("" for "全部"), or none.
    StatusFilterChip *chip(const QString &status) const;

Q_SIGNALS:
    // "" for "全部".
    void tapped(const QString &status);

private:
    QWidget *m_strip = nullptr;
    QList<StatusFilterChip *> m_chips;
    QStringList m_statuses;
};

// The bordered range field: the tappable span (icon, "3/10（一） – 3/16（日）", the length unless
// narrow), a divider and the quick-range menu.
class BookingRangeControl : public QWidget {
    Q_OBJECT
public:
    explicit BookingRangeControl(QWidget *parent = nullptr);

    void setRange(const BookingRange &range, bool narrow);
    QString spanText() const;
    // "7 天"; empty while narrow.
    QString lengthText() const;
    QToolButton *quickButton() const { return m_quick; }
    KitPressable *spanButton() const { return m_span; }

    static QString quickLabel(QuickRange which);

Q_SIGNALS:
    void pickRequested();
    void quickChosen(QuickRange which);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitPressable *m_span = nullptr;
    KitText *m_text = nullptr;
    KitText *m_length = nullptr;
    QToolButton *m_quick = nullptr;
};

// The leading range field and the search flow in a wrapping row; the trailing action (a spinner
// while loading, else the refresh button) stands at the right end, or on a row of its own below
// 640 px.
class BookingListToolbar : public QWidget {
    Q_OBJECT
public:
    explicit BookingListToolbar(QWidget *parent = nullptr);

    // `width`: the room of the toolbar (the section less its gutters).
    void setLayoutWidth(qreal width);
    void setRange(const BookingRange &range);
    void setLoading(bool loading);

    BookingRangeControl *rangeControl() const { return m_range; }
    ToolbarSearch *search() const { return m_search; }
    QToolButton *refreshButton() const { return m_refresh; }
    bool showsSpinner() const;
    bool isNarrow() const { return m_narrow; }
    bool trailingWrapped() const { return m_wrapped; }

    // The search field's width for a toolbar `width` wide.
    static int searchWidth(qreal width);

Q_SIGNALS:
    void refreshRequested();

private:
    BookingRange m_current;
    qreal m_width = 0;
    bool m_narrow = false;
    bool m_wrapped = false;
    QBoxLayout *m_outer = nullptr;
    QWidget *m_flowBox = nullptr;
    BookingRangeControl *m_range = nullptr;
    ToolbarSearch *m_search = nullptr;
    QWidget *m_trailing = nullptr;
    SpinnerWidget *m_spinner = nullptr;
    QToolButton *m_refresh = nullptr;
};

} // namespace tovalia
