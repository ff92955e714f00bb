// The editor of one owner's schedule: the weekly rule sets with their periods and the ranges of
// each weekday, the special days, and a month preview that shows how every day resolves and turns
// a day into a special day with one tap. It edits nothing but the controller its host hands in:
// every change is one `ScheduleController::update`; the host validates and saves. Apart from the
// month shown and the ranges remembered for days switched off, it holds no state.
#pragma once

#include "models/booking/schedule_models.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QVBoxLayout;

namespace tovalia {

class BookingMonthGrid;
class Clock;

class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 920;
    static constexpr int kSideGap = 20;
    static constexpr int kPreviewWidth = 300;
    static constexpr int kNarrowPreviewMax = 420;
    static constexpr int kPreviewRowHeight = 38;
    static constexpr int kTooltipDelayMs = 300;

    // `clock` (none: the system's) outlives the editor; "today" is its Taipei date.
    explicit ScheduleEditor(ScheduleController *controller, const Clock *clock = nullptr, QWidget *parent = nullptr);
    ~ScheduleEditor() override;

    // ---- The host's properties ------------------------------------------------------------
    ScheduleController *controller() const { return m_controller; }
    void setController(ScheduleController *controller);
    // False while the host saves: every control that would change the draft is disabled (taps on
    // the preview do nothing); everything stays visible and the tooltips still show.
    bool isEditingEnabled() const { return m_editable; }
    void setEditingEnabled(bool enabled);
    QString previewTitle() const { return m_previewTitle; }
    void setPreviewTitle(const QString &title);
    std::optional<QString> emptyHint() const { return m_emptyHint; }
    void setEmptyHint(const std::optional<QString> &hint);
    bool emptyMeansUnrestricted() const { return m_unrestricted; }
    void setEmptyMeansUnrestricted(bool unrestricted);
    // The schedule an empty one follows (a resource's: the shop's hours); the preview shows it
    // while the draft is empty. None: an empty draft shows as it is.
    void setFollowedSchedule(const std::optional<QList<ScheduleItem>> &items);
    const ScheduleDraft *followedSchedule() const { return m_followed ? &*m_followed : nullptr; }

    // ---- View state -------------------------------------------------------------------------
    // The first day of the month the preview shows.
    QDateTime previewMonth() const { return m_month; }
    // The preview stands beside the sections (at 920 and wider) rather than under them.
    bool isWide() const { return m_wide; }
    BookingMonthGrid *previewGrid() const { return m_grid; }
    QWidget *previewBox() const { return m_preview; }

    // ---- What the controls do --------------------------------------------------------------
    void addRuleSet();
    void setDayOpen(int setIndex, int dow, bool open);
    QCoro::Task<void> addRange(int setIndex, int dow);
    QCoro::Task<void> editRange(int setIndex, int dow, int rangeIndex);
    QCoro::Task<void> copyDay(int setIndex, int dow);
    // Gives the editor the focus when its window's focus lies outside it (or nowhere).
    void keepFocusInside();
    void setPeriod(int setIndex);
    void runMenu(int setIndex, const QString &value);
    QCoro::Task<void> addSpecialDay();
    QCoro::Task<void> addSpecialRange(const QDateTime &date);
    QCoro::Task<void> editSpecialRange(const QDateTime &date, int rangeIndex);
    void setSpecialClosed(const QDateTime &date, bool closed);
    QCoro::Task<void> openDay(const QDateTime &date);
    void showMonth(const QDateTime &month);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QDateTime today() const;
    void rebuild();
    QWidget *buildWeekly();
    QWidget *buildRuleSet(int index);
    QWidget *buildDayRow(int index, int dow);
    QWidget *buildSpecial();
    QWidget *buildSpecialRow(const ScheduleOverride &day);
    QWidget *buildPreview();
    QWidget *buildCell(const QDateTime &day);
    QWidget *buildLegend();
    // The set at `index` still there, with the same identity.
    bool sameSet(int index, quint64 serial) const;
    void editable(QWidget *control);

    QPointer<ScheduleController> m_controller;
    QMetaObject::Connection m_listening;
    const Clock *m_clock;
    bool m_editable = true;
    QString m_previewTitle;
    std::optional<QString> m_emptyHint;
    bool m_unrestricted = false;
    std::optional<ScheduleDraft> m_followed;
    QHash<QPair<quint64, int>, QList<TimeRange>> m_remembered;
    QDateTime m_month;
    bool m_wide = false;

    QVBoxLayout *m_root = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_preview = nullptr;
    BookingMonthGrid *m_grid = nullptr;
    QList<QPointer<QWidget>> m_editControls;
};

} // namespace tovalia
