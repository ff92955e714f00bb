// The full-page editor of one booking resource: its type, name, description, capacity, whether it
// takes bookings, who hears of its bookings, its colour, the staff member it stands for and its
// own weekly schedule. It saves through the booking store, first the resource, then its schedule,
// and reports the saved resource (or none) when it closes.
#pragma once

#include "models/booking/booking_models.h"
#include "models/staff/staff_models.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace tovalia {

class BookingEditorScaffold;
class BookingStore;
class Clock;
class KitIconView;
class KitText;
class LimitedTextEdit;
class LineUserIdsField;
class ScheduleController;
class ScheduleEditor;
class ToggleSwitch;

class ResourceEditorPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxName = 40;
    static constexpr int kMaxDescription = 200;
    static constexpr int kMaxLineIds = 10;
    static constexpr int kMaxCapacity = 100;

    // A new resource when `resource` is none (of `type`, staff when none); `clock` (none: the
    // system's) outlives the page.
    ResourceEditorPage(BookingStore *store, std::optional<Resource> resource, std::optional<ResourceType> type,
                       const Clock *clock = nullptr, QWidget *parent = nullptr);
    ~ResourceEditorPage() override;

    BookingEditorScaffold *frame() const { return m_frame; }
    bool isDirty() const;
    bool canLink() const;
    bool isLinked() const;
    // The record the page would save now.
    Resource draft() const;
    ResourceType type() const { return m_type; }
    QString color() const { return m_color; }
    int capacity() const { return int(m_capacity); }
    bool isActive() const { return m_active; }
    std::optional<qint64> staffId() const { return m_staffId; }
    ScheduleController *scheduleController() const { return m_schedule; }

    // The controls, as the user finds them.
    QAbstractButton *typeChip(ResourceType type) const;
    QComboBox *staffPicker() const { return m_staffPicker; }
    QLineEdit *nameField() const { return m_name; }
    QString nameHint() const;
    QString nameError() const;
    LimitedTextEdit *descriptionField() const { return m_description; }
    QWidget *capacityStepper() const { return m_stepper; }
    ToggleSwitch *activeSwitch() const { return m_activeSwitch; }
    LineUserIdsField *lineIdsField() const { return m_lineIds; }
    QWidget *linkedBox() const { return m_linkedBox; }
    QAbstractButton *staffListButton() const { return m_staffListButton; }
    QList<QAbstractButton *> swatches() const { return m_swatches; }
    QWidget *usedByHint() const { return m_usedBy; }
    ScheduleEditor *scheduleEditor() const { return m_scheduleEditor; }

Q_SIGNALS:
    // Once, when the page closes: the saved resource, or none.
    void finished(std::optional<Resource> saved);

private:
    QWidget *buildBasicSection();
    QWidget *buildScheduleSection();
    void sync();
    void syncStaffPicker();
    void syncLinked();
    void rebuildStepper();
    std::optional<StaffMember> staffMember() const;
    bool infoDirty() const;
    bool scheduleReady() const;
    void pickStaff(std::optional<qint64> id);
    void startSave();
    void startGoStaffList();
    QCoro::Task<void> save();
    QCoro::Task<void> loadSchedule();
    // The shop's hours, which a resource without a schedule of its own follows in the preview.
    QCoro::Task<void> loadShopHours();
    QCoro::Task<void> goStaffList(std::optional<qint64> id);
    void close(std::optional<Resource> result);

    QPointer<BookingStore> m_store;
    const Clock *m_clock;
    std::optional<Resource> m_saved;
    const std::optional<Resource> m_opened;
    const bool m_isNew;
    const bool m_staffSupported;
    ResourceType m_type;
    qint64 m_capacity = 1;
    QString m_color;
    bool m_active = true;
    std::optional<qint64> m_staffId;
    bool m_showAllLineErrors = false;
    bool m_scheduleLoading = false;
    std::exception_ptr m_scheduleError;
    bool m_saving = false;
    bool m_nameChecked = false;
    bool m_closed = false;
    QString m_error;

    ScheduleController *m_schedule = nullptr;
    BookingEditorScaffold *m_frame = nullptr;
    QList<QAbstractButton *> m_typeChips;
    QWidget *m_staffRow = nullptr;
    QComboBox *m_staffPicker = nullptr;
    KitText *m_staffHelper = nullptr;
    QString m_staffSignature;
    KitText *m_nameLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QAction *m_lock = nullptr;
    KitText *m_nameError = nullptr;
    KitText *m_nameHelper = nullptr;
    LimitedTextEdit *m_description = nullptr;
    QWidget *m_stepperHolder = nullptr;
    QWidget *m_stepper = nullptr;
    qint64 m_stepperValue = -1;
    bool m_stepperEnabled = true;
    ToggleSwitch *m_activeSwitch = nullptr;
    KitText *m_activeSubtitle = nullptr;
    QWidget *m_lineBlock = nullptr;
    LineUserIdsField *m_lineIds = nullptr;
    QWidget *m_linkedBlock = nullptr;
    QWidget *m_linkedBox = nullptr;
    QAbstractButton *m_staffListButton = nullptr;
    KitIconView *m_linkedIcon = nullptr;
    KitText *m_linkedFirst = nullptr;
    KitText *m_linkedSecond = nullptr;
    QList<QAbstractButton *> m_swatches;
    QVBoxLayout *m_basicLayout = nullptr;
    QWidget *m_usedBy = nullptr;
    QString m_usedByText;
    QWidget *m_scheduleLoadingView = nullptr;
    QWidget *m_scheduleErrorView = nullptr;
    QVBoxLayout *m_scheduleLayout = nullptr;
    ScheduleEditor *m_scheduleEditor = nullptr;
};

// Pushes the editor of `resource` (none: a new one of `type`) on the window's page stack above
// `context`; it reports its result by `finished`.
ResourceEditorPage *openResourceEditor(QWidget *context, BookingStore *store, std::optional<Resource> resource,
                                       std::optional<ResourceType> type = std::nullopt);
// The same, awaited: the saved resource, or none when the editor closed without saving.
QCoro::Task<std::optional<Resource>> showResourceEditor(QWidget *context, BookingStore *store,
                                                        std::optional<Resource> resource = std::nullopt,
                                                        std::optional<ResourceType> type = std::nullopt);

} // namespace tovalia
