// The calendar section's toolbar: previous, "今天" and next as one bordered group, the title button
// that opens the date picker (with a ring while loading), the week/day switch, the display-options
// menu with its dot badge while a filter is on, and refresh. Three forms: wide, compact (no view
// icons, the options as an icon button) and phone (two lines).
#pragma once

#include "models/booking/calendar_columns.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QWidget>
#include <optional>

class QMenu;
class QTimer;

namespace tovalia {

// The title with a drop-down arrow and, while loading, a 14 px ring.
class CalendarTitleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CalendarTitleButton(QWidget *parent = nullptr);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void setCompact(bool compact);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    bool m_loading = false;
    bool m_compact = false;
    QTimer *m_spin = nullptr;
};

// The display-options button: outlined, with the tune icon and a 7 px dot on it while a filter
// is on.
class CalendarOptionsButton : public QToolButton {
    Q_OBJECT
public:
    explicit CalendarOptionsButton(QWidget *parent = nullptr);
    void setDot(bool dot);
    bool hasDot() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_dot = false;
};

class BookingCalendarToolbar : public QWidget {
    Q_OBJECT
public:
    enum class Form { wide, compact, phone };

    struct State {
        CalendarMode mode = CalendarMode::week;
        QString title;
        bool todayEnabled = false;
        bool loading = false;
        bool showCancelled = false;
        std::optional<ResourceType> typeFilter;
        // The resource types offered as radio items; empty when the menu offers none.
        QList<ResourceType> typeChoices;
    };

    explicit BookingCalendarToolbar(QWidget *parent = nullptr);

    void setForm(Form form);
    Form form() const { return m_form; }
    void setState(const State &state);
    // Fills the options menu from the state (done as it opens).
    void rebuildMenu();

    QToolButton *previousButton() const { return m_prev; }
    QToolButton *todayButton() const { return m_today; }
    QToolButton *nextButton() const { return m_next; }
    CalendarTitleButton *titleButton() const { return m_title; }
    QToolButton *weekButton() const { return m_week; }
    QToolButton *dayButton() const { return m_day; }
    CalendarOptionsButton *optionsButton() const { return m_options; }
    QMenu *optionsMenu() const { return m_menu; }
    QToolButton *refreshButton() const { return m_refresh; }

Q_SIGNALS:
    void stepRequested(int direction);
    void todayRequested();
    void dateRequested();
    void modeRequested(tovalia::CalendarMode mode);
    void showCancelledChanged(bool on);
    // -1 for every type, else the ResourceType's value.
    void typeFilterChosen(int type);
    void refreshRequested();

private:
    void arrange();
    void applyForm();

    Form m_form = Form::wide;
    State m_state;
    QWidget *m_nav = nullptr;
    QToolButton *m_prev = nullptr;
    QToolButton *m_today = nullptr;
    QToolButton *m_next = nullptr;
    CalendarTitleButton *m_title = nullptr;
    QWidget *m_switch = nullptr;
    QToolButton *m_week = nullptr;
    QToolButton *m_day = nullptr;
    CalendarOptionsButton *m_options = nullptr;
    QMenu *m_menu = nullptr;
    QToolButton *m_refresh = nullptr;
};

} // namespace tovalia
