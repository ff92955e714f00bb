// The shop hours section of the bookings page: the whole shop's weekly hours and special days, the
// opening and closing offsets with a live example, the next seven days as they will be offered
// (unsaved edits included), the closures of the coming year and how bookable times are decided.
// The schedule and the offsets are saved together from the unsaved bar or ⌘S / Ctrl+S; a change
// pulse reloads the closures always and the schedule only while it holds no unsaved edit.
#pragma once

#include "models/booking/booking_models.h"
#include "widgets/booking/booking_section_view.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <tuple>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tovalia {

class BookingClosuresCard;
class BookingPageHeader;
class BookingSectionCard;
class BookingSettingsScroll;
class BookingStore;
class BookingSyncIndicator;
class BookingUnsavedBar;
class BookingVisibleReload;
class ClosureListState;
class Clock;
class KitText;
class OffsetTimeline;
class ScheduleController;
class ScheduleEditor;
class ScheduleWeekTimeline;
class StatusPill;

class BookingHoursTab : public QWidget, public BookingSectionView {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 1080;
    static constexpr int kBottomRoom = 96;
    static constexpr int kCardGap = 16;
    static constexpr int kOffsetMax = 480;
    static constexpr int kPairBreakpoint = 560;
    static constexpr int kClosureDaysAhead = 366;

    // Today comes from `clock`, else from the store's workspace, else from the system.
    explicit BookingHoursTab(BookingStore *data, QWidget *parent = nullptr, const Clock *clock = nullptr);
    ~BookingHoursTab() override;

    void setShown(bool shown) override;

    // The hook of the change pulse: a silent closure load, and a silent schedule load unless the
    // schedule holds unsaved edits or a save runs. Returns at once.
    void reloadSilently();
    // Loads the shop schedule; does nothing while one runs. Never fails: a failure is kept.
    QCoro::Task<void> loadShop(bool silent = false);
    // Loads the closures from today to a year ahead; only the latest load applies its reply.
    QCoro::Task<void> loadClosures(bool silent = false);
    // Validates, then saves the schedule (when it changed) and the offsets (when they changed).
    QCoro::Task<void> saveHours();
    // ⌘S / Ctrl+S: saves when something is unsaved and no save runs.
    void saveShortcut();
    // The header's "新增店休" and the closures card's empty state: the add-closure dialog, then a
    // silent reload of the closures when something was added.
    QCoro::Task<void> addClosure();
    // Back to the schedule the store holds and the offsets last taken from it.
    void revertHours();
    // The offsets being edited (as a stepper reports them).
    void setOpenOffset(int minutes);
    void setCloseOffset(int minutes);

    // The editor of the shop schedule: it edits shopController(), shown once the schedule has
    // loaded, its editing turned off while a save runs.
    ScheduleEditor *editor() const { return m_editor; }

    ScheduleController *shopController() const { return m_controller; }
    bool shopLoading() const { return m_shopLoading; }
    bool shopLoaded() const { return m_shopLoaded; }
    std::exception_ptr shopError() const { return m_shopError; }
    bool isSaving() const { return m_saving; }
    std::optional<QString> hoursMessage() const { return m_hoursMessage; }
    int openOffset() const { return m_openOff; }
    int closeOffset() const { return m_closeOff; }
    int openOffsetBase() const { return m_openOffBase; }
    int closeOffsetBase() const { return m_closeOffBase; }
    bool offDirty() const;
    bool hoursDirty() const;
    // The closures of the coming year, the last load's failure, whether a load runs and the
    // groups whose deletion runs, as the closures card reads them.
    ClosureListState *closureState() const { return m_closureState; }
    const std::optional<QList<Closure>> &closures() const;
    std::optional<QString> closuresError() const;
    bool closuresLoading() const;
    int closuresGeneration() const { return m_closuresGeneration; }
    bool isStale() const;
    bool isTwoColumns() const { return m_twoColumns; }

    BookingPageHeader *header() const { return m_header; }
    QPushButton *addClosureButton() const { return m_addClosure; }
    BookingUnsavedBar *unsavedBar() const;
    BookingSectionCard *hoursCard() const { return m_hoursCard; }
    BookingSectionCard *offsetsCard() const { return m_offsetsCard; }
    BookingSectionCard *weekCard() const { return m_weekCard; }
    BookingClosuresCard *closuresCard() const { return m_closuresCard; }
    BookingSectionCard *whereCard() const { return m_whereCard; }
    ScheduleWeekTimeline *weekTimeline() const { return m_timeline; }
    OffsetTimeline *offsetTimeline() const { return m_offsetTimeline; }
    QWidget *openStepper() const { return m_openStepper; }
    QWidget *closeStepper() const { return m_closeStepper; }
    // The whole body's error view while the store's catalogue failed to load, else none.
    QWidget *bodyError() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void resetOffsets();
    void onData();
    void onShop();
    void refresh();
    void refreshHoursCard();
    void refreshOffsetsCard();
    void refreshWeekCard();
    void refreshBody();
    void applyWidth();

    QPointer<BookingStore> m_data;
    const Clock *m_clock;
    BookingVisibleReload *m_reload = nullptr;
    ScheduleController *m_controller = nullptr;

    bool m_shopLoading = false;
    bool m_shopLoaded = false;
    std::exception_ptr m_shopError;
    bool m_saving = false;
    std::optional<QString> m_hoursMessage;
    int m_openOff = 0;
    int m_closeOff = 0;
    int m_openOffBase = 0;
    int m_closeOffBase = 0;
    ClosureListState *m_closureState = nullptr;
    int m_closuresGeneration = 0;
    bool m_twoColumns = false;

    BookingPageHeader *m_header = nullptr;
    QPushButton *m_addClosure = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_bodyErrorBox = nullptr;
    BookingSettingsScroll *m_scroll = nullptr;
    QWidget *m_columns = nullptr;
    QVBoxLayout *m_leftLayout = nullptr;
    QVBoxLayout *m_rightLayout = nullptr;
    QWidget *m_left = nullptr;
    QWidget *m_right = nullptr;

    BookingSectionCard *m_hoursCard = nullptr;
    BookingSyncIndicator *m_hoursSync = nullptr;
    StatusPill *m_hoursPill = nullptr;
    QWidget *m_hoursLoading = nullptr;
    QWidget *m_hoursErrorBox = nullptr;
    ScheduleEditor *m_editor = nullptr;
    QWidget *m_hoursMessageBox = nullptr;
    std::exception_ptr m_shownShopError;
    std::optional<QString> m_shownHoursMessage;

    BookingSectionCard *m_offsetsCard = nullptr;
    StatusPill *m_offsetsPill = nullptr;
    QWidget *m_pairBox = nullptr;
    QWidget *m_openStepper = nullptr;
    QWidget *m_closeStepper = nullptr;
    std::optional<std::tuple<int, int, bool>> m_shownSteppers;
    OffsetTimeline *m_offsetTimeline = nullptr;
    QWidget *m_offsetsNote = nullptr;

    BookingSectionCard *m_weekCard = nullptr;
    StatusPill *m_weekPill = nullptr;
    QWidget *m_weekLoading = nullptr;
    QWidget *m_weekErrorBox = nullptr;
    ScheduleWeekTimeline *m_timeline = nullptr;

    BookingClosuresCard *m_closuresCard = nullptr;

    BookingSectionCard *m_whereCard = nullptr;
};

} // namespace tovalia
