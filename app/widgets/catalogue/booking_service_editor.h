// The full-page editor of one bookable service: its basic data, variants and add-ons, booking
// mode and resources, per-staff pricing, slot rules, booking-form questions, its own weekly
// schedule and the preview of the saved service. It keeps the editing state
// (models/catalogue/service_editor_state.h), hands its sections to the booking editor frame with
// their problem badges, and saves through its ServiceEditorController, which decides the save
// (first the service, then its schedule); it reports the saved service (or none) when it closes.
#pragma once

#include "models/catalogue/service_editor_controller.h"
#include "models/catalogue/service_editor_state.h"
#include "widgets/common/app_dialog.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <qcoro/qcorotask.h>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tovalia {

class BookingEditorScaffold;
class BookingFormSection;
class BookingStore;
class Clock;
class KitText;
class LimitedTextEdit;
class PictureCache;
class ScheduleController;
class ScheduleEditor;
class SegmentedControl;
class ServiceAddonsSection;
class ServiceComboPreview;
class ServiceExtrasController;
class ServicePreview;
class ServiceStaffPricingSection;
class ServiceVariantsSection;
class ToggleSwitch;

// A place in a section whose content is made afresh when what it shows changes: it keeps its
// child while the key stays the same.
class ServiceEditorSlot : public QWidget {
    Q_OBJECT
public:
    explicit ServiceEditorSlot(QWidget *parent = nullptr);
    // Shows what `make` builds for `key` (nothing for a null widget) unless `key` is shown already.
    void show(const QString &key, const std::function<QWidget *()> &make);
    QWidget *child() const { return m_child; }

private:
    QVBoxLayout *m_layout;
    QString m_key;
    bool m_keyed = false;
    QPointer<QWidget> m_child;
};

// The 120 × 80 picture beside the picture address: the picture while it loads a spinner, a
// broken-picture sign with "無法載入" when it fails, a plain picture sign without an address.
class ServicePictureThumb : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 80;

    enum class State { none, loading, loaded, failed };

    explicit ServicePictureThumb(PictureCache *pictures, QWidget *parent = nullptr);
    // Loads the picture of `address` when it may be fetched; none otherwise.
    void setAddress(const QString &address);
    QString address() const { return m_address; }
    State state() const { return m_state; }
    const QImage &picture() const { return m_picture; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<PictureCache> m_pictures;
    QString m_address;
    State m_state = State::none;
    QImage m_picture;
    QWidget *m_spinner = nullptr;
};

// The custom slot interval: one field of 5 to 240 minutes; "確定" and Enter take only such a
// number (anything else leaves it open, without a message), "取消" closes it without one.
class ServiceIntervalDialog : public AppDialog {
    Q_OBJECT
public:
    ServiceIntervalDialog(qint64 interval, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *confirmButton() const { return m_confirm; }
    // What the confirm button does.
    void confirm();

Q_SIGNALS:
    void chosen(qint64 minutes);

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QWidget *intervalBody(qint64 interval);

    QLineEdit *m_field = nullptr;
    QPushButton *m_confirm = nullptr;
};

class ServiceEditorPage : public QWidget, private ServiceEditorPrompts {
    Q_OBJECT
public:
    // `service` none: a new one. `clock` (none: the store's workspace clock) outlives the page.
    ServiceEditorPage(BookingStore *store, std::optional<Service> service, const Clock *clock = nullptr,
                      QWidget *parent = nullptr);
    ~ServiceEditorPage() override;

    BookingEditorScaffold *frame() const { return m_frame; }
    ServiceEditorController *controller() const { return m_ctl; }
    const ServiceEditorState &state() const { return m_ctl->state(); }
    ScheduleController *scheduleController() const { return m_schedule; }
    ServiceExtrasController *extras() const { return m_extras; }
    // The record a save would send now, and what the page finds wrong with it.
    Service draft() const { return m_ctl->draft(); }
    QStringList problems() const { return m_ctl->problems(); }
    bool isDirty() const { return m_ctl->isDirty(); }
    bool infoDirty() const { return m_ctl->infoDirty(); }
    bool scheduleDirty() const { return m_ctl->scheduleDirty(); }
    bool ownSchedule() const { return m_ctl->ownSchedule(); }
    bool scheduleLoading() const { return m_ctl->scheduleLoading(); }
    bool scheduleFailed() const { return m_ctl->scheduleError() != nullptr; }
    bool isSaving() const { return m_ctl->isSaving(); }

    // The controls, as the user finds them.
    QLineEdit *nameField() const { return m_name; }
    LimitedTextEdit *descriptionField() const { return m_desc; }
    QLineEdit *pictureField() const { return m_image; }
    ServicePictureThumb *thumbnail() const { return m_thumb; }
    QLineEdit *priceField() const { return m_price; }
    QLineEdit *priceNoteField() const { return m_priceNote; }
    QLineEdit *noticeField() const { return m_notice; }
    QLineEdit *daysField() const { return m_maxDays; }
    // The message under a field, empty while there is none.
    QString fieldError(QLineEdit *field) const;
    QWidget *durationStepper() const;
    QWidget *beforeStepper() const;
    QWidget *afterStepper() const;
    QWidget *capacityStepper() const;
    QWidget *quantityStepper() const;
    KitText *gapText() const { return m_gapText; }
    ToggleSwitch *activeSwitch() const { return m_activeSwitch; }
    SegmentedControl *modeControl() const { return m_modeControl; }
    QList<QAbstractButton *> resourceChips() const;
    QAbstractButton *resourceChip(qint64 id) const;
    QAbstractButton *groupButton(ResourceType type) const;
    QPushButton *addResourceButton() const;
    QList<QAbstractButton *> intervalChips() const { return m_intervalChips; }
    QPushButton *windowButton() const { return m_windowButton; }
    QPushButton *windowClearButton() const { return m_windowClear; }
    ToggleSwitch *shopLimitsSwitch() const { return m_shopLimits; }
    SegmentedControl *approvalControl() const { return m_approvalControl; }
    SegmentedControl *phoneControl() const { return m_phoneControl; }
    ToggleSwitch *askNoteSwitch() const { return m_askNote; }
    SegmentedControl *questionControl() const;
    QList<QCheckBox *> questionBoxes() const;
    KitText *questionLine() const;
    ToggleSwitch *ownScheduleSwitch() const;
    ScheduleEditor *scheduleEditor() const { return m_scheduleEditor; }
    ServicePreview *preview() const;
    ServiceVariantsSection *variantsSection() const;
    ServiceAddonsSection *addonsSection() const;
    ServiceStaffPricingSection *staffSection() const;
    ServiceComboPreview *comboPreview() const;
    // The add-on section's way to the add-ons tab: closes as the close button does, then goes there.
    void goAddons();

Q_SIGNALS:
    // Once, when the page closes: the saved service, or none.
    void finished(std::optional<Service> saved);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBasic();
    QWidget *buildMode();
    QWidget *buildRules();
    QWidget *buildForm();
    QWidget *buildSchedule();
    QWidget *buildPreview();
    QWidget *lineField(QLineEdit *&edit, KitText **error, const QString &label, const QString &help,
                       const QString &hint, const QString &prefix, const QString &suffix, int maxLength, bool digits,
                       const QString &text);
    void sync();
    void syncSections();
    void syncBasic();
    void syncMode();
    void syncRules();
    void syncForm();
    void syncSchedule();
    void syncPreview();
    void syncExtras();
    void syncModeLabels();
    QWidget *buildResourcePicker();
    QWidget *buildQuestions(const QList<BookingFormField> &fields);
    std::pair<qint64, qint64> baseCombo() const;
    QList<qint64> comboResourceIds() const { return m_ctl->comboResourceIds(); }
    bool scheduleReady() const { return m_ctl->scheduleReady(); }
    bool schedulesActive() const { return m_ctl->schedulesActive(); }
    // Runs the check of the page's own forms (so that each invalid row shows its message).
    bool validateForms();
    void change(const std::function<void(ServiceEditorState &)> &edit);
    void startSave();
    // ServiceEditorPrompts
    QCoro::Task<bool> confirmScheduleRemoval() override;
    QCoro::Task<void> addResource();
    QCoro::Task<void> leaveForAddons();
    void customInterval();
    void pickWindow();
    void close(std::optional<Service> result);

    QPointer<BookingStore> m_store;
    const Clock *m_clock;
    ServiceEditorController *m_ctl;
    // The controller's editing state, which the sections draw.
    const ServiceEditorState &m_state;

    ScheduleController *m_schedule = nullptr;
    ServiceExtrasController *m_extras = nullptr;
    PictureCache *m_pictures = nullptr;
    BookingEditorScaffold *m_frame = nullptr;

    // Sections handed to the frame; those the frame leaves out are the page's to delete.
    QWidget *m_basic = nullptr;
    QWidget *m_modeSection = nullptr;
    QWidget *m_rules = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_scheduleSection = nullptr;
    QWidget *m_previewSection = nullptr;
    QPointer<ServiceVariantsSection> m_variants;
    QPointer<ServiceAddonsSection> m_addons;
    QPointer<QWidget> m_upgrade;
    QPointer<ServiceStaffPricingSection> m_staff;
    bool m_staffEditable = true;
    QPointer<ServiceComboPreview> m_combo;

    QLineEdit *m_name = nullptr;
    KitText *m_nameError = nullptr;
    LimitedTextEdit *m_desc = nullptr;
    QLineEdit *m_image = nullptr;
    KitText *m_imageError = nullptr;
    ServicePictureThumb *m_thumb = nullptr;
    ServiceEditorSlot *m_variantHint = nullptr;
    ServiceEditorSlot *m_durationSlot = nullptr;
    ServiceEditorSlot *m_beforeSlot = nullptr;
    ServiceEditorSlot *m_afterSlot = nullptr;
    ServiceEditorSlot *m_gapBarSlot = nullptr;
    KitText *m_gapText = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_priceNote = nullptr;
    ToggleSwitch *m_activeSwitch = nullptr;

    SegmentedControl *m_modeControl = nullptr;
    KitText *m_modeHint = nullptr;
    ServiceEditorSlot *m_modeBody = nullptr;
    QWidget *m_modeWidthWatch = nullptr;
    QHash<qint64, QPointer<QAbstractButton>> m_resourceChips;
    QHash<int, QPointer<QAbstractButton>> m_groupButtons;
    QPointer<QPushButton> m_addResource;

    KitText *m_intervalHelp = nullptr;
    QList<QAbstractButton *> m_intervalChips;
    ServiceEditorSlot *m_quantitySlot = nullptr;
    QPushButton *m_windowButton = nullptr;
    QPushButton *m_windowClear = nullptr;
    ToggleSwitch *m_shopLimits = nullptr;
    KitText *m_shopLimitsSubtitle = nullptr;
    QWidget *m_limitFields = nullptr;
    QLineEdit *m_notice = nullptr;
    KitText *m_noticeError = nullptr;
    QLineEdit *m_maxDays = nullptr;
    KitText *m_daysError = nullptr;
    KitText *m_approvalHelp = nullptr;
    SegmentedControl *m_approvalControl = nullptr;
    KitText *m_phoneHelp = nullptr;
    SegmentedControl *m_phoneControl = nullptr;
    ToggleSwitch *m_askNote = nullptr;

    ServiceEditorSlot *m_formBody = nullptr;
    QPointer<SegmentedControl> m_questionControl;
    QPointer<KitText> m_questionLine;
    QList<QPointer<QCheckBox>> m_questionBoxes;

    BookingFormSection *m_scheduleFormSection = nullptr;
    QWidget *m_scheduleRequired = nullptr;
    ServiceEditorSlot *m_scheduleState = nullptr;
    QWidget *m_ownScheduleRow = nullptr;
    ToggleSwitch *m_ownScheduleSwitch = nullptr;
    QWidget *m_emptyScheduleHint = nullptr;
    ScheduleEditor *m_scheduleEditor = nullptr;

    ServiceEditorSlot *m_previewHint = nullptr;
    ServiceEditorSlot *m_previewBody = nullptr;
    QPointer<ServicePreview> m_preview;
};

// Pushes the editor of `service` (none: a new one) on the window's page stack above `context`;
// it reports its result by `finished`.
ServiceEditorPage *openServiceEditor(QWidget *context, BookingStore *store, std::optional<Service> service);
// The same, awaited: the service as saved, or none when the editor closed without saving.
QCoro::Task<std::optional<Service>> showServiceEditor(QWidget *context, BookingStore *store,
                                                      std::optional<Service> service = std::nullopt);

} // namespace tovalia
