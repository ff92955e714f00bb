// The add-ons section of the bookings page: the shop's add-ons (extras chosen on top of a
// service's option) as one card of rows with their services, an on/off switch and a menu to edit
// or delete, and the dialog that creates or edits one add-on. Every change is sent at once
// through the booking store; the tab holds no unsaved edits. Needs cloud service 0.9.0.
#pragma once

#include "models/booking/booking_extras_models.h"
#include "widgets/booking/booking_section_view.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class BookingPageHeader;
class BookingStore;
class BookingVisibleReload;
class Callout;
class DigitsField;
class KitText;
class LimitedTextEdit;
class SpinnerWidget;
class ToggleSwitch;

// The one-line summary of an add-on with the store's resource names.
QString addonFactsText(const Addon &addon, const BookingStore *store);

// Creates (no add-on given) or edits one add-on; answers the saved add-on, or nothing.
class AddonEditorDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;

    AddonEditorDialog(BookingStore *store, std::optional<Addon> addon, QWidget *parent = nullptr);
    ~AddonEditorDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<Addon> answer() const { return m_once.answer(); }
    bool isSaving() const { return m_saving; }
    int minutes() const { return m_minutes; }
    QSet<qint64> selectedResources() const { return m_selected; }

    QLineEdit *nameField() const { return m_name; }
    LimitedTextEdit *descriptionField() const { return m_description; }
    DigitsField *priceField() const { return m_price; }
    QWidget *stepper() const { return m_stepper; }
    // "不限" and one chip per resource (none without resources).
    QPushButton *unlimitedChip() const { return m_unlimited; }
    QPushButton *resourceChip(qint64 id) const;
    ToggleSwitch *activeSwitch() const { return m_active; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString nameError() const;
    QString priceError() const;
    QString staffHelp() const;
    // The last save's error, none while it is hidden.
    std::optional<QString> saveError() const;

    // What "儲存" does.
    void save();

Q_SIGNALS:
    void answered(const std::optional<tovalia::Addon> &addon);

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> runSave();
    bool validate();
    void setMinutes(int minutes);
    void rebuildStepper();
    void syncChips();
    void syncEnabled();

    QPointer<BookingStore> m_store;
    std::optional<Addon> m_addon;
    int m_minutes = 0;
    QSet<qint64> m_selected;
    bool m_saving = false;
    std::optional<QString> m_errorText;
    AnswerOnce<std::optional<Addon>> m_once;

    QLineEdit *m_name = nullptr;
    KitText *m_nameError = nullptr;
    LimitedTextEdit *m_description = nullptr;
    QWidget *m_stepperSlot = nullptr;
    QWidget *m_stepper = nullptr;
    DigitsField *m_price = nullptr;
    KitText *m_priceError = nullptr;
    KitText *m_staffHelp = nullptr;
    QPushButton *m_unlimited = nullptr;
    QList<QPushButton *> m_chips;
    ToggleSwitch *m_active = nullptr;
    Callout *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

AddonEditorDialog *openAddonEditor(QWidget *context, BookingStore *store, std::optional<Addon> addon = std::nullopt);
QCoro::Task<std::optional<Addon>> answerOf(AddonEditorDialog *dialog);
// Opens the dialog over `context`'s window and awaits its answer.
QCoro::Task<std::optional<Addon>> showAddonEditor(QWidget *context, BookingStore *store,
                                                  std::optional<Addon> addon = std::nullopt);

// One add-on of the tab.
class AddonRow : public QWidget {
    Q_OBJECT
public:
    AddonRow(const Addon &addon, const BookingStore *store, bool canEdit, bool busy, QWidget *parent = nullptr);

    const Addon &addon() const { return m_addon; }
    bool isClickable() const { return m_clickable; }
    bool isBusy() const { return m_ring != nullptr; }
    ToggleSwitch *activeSwitch() const { return m_switch; }
    QToolButton *moreButton() const { return m_more; }
    KitText *servicesLabel() const { return m_services; }
    KitText *factsLabel() const { return m_facts; }
    // The opacity the row is drawn at (0.62 when inactive).
    qreal drawnOpacity() const;

Q_SIGNALS:
    void clicked();
    void activeToggled(bool active);
    void editRequested();
    void deleteRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void openMenu();

    Addon m_addon;
    bool m_clickable = false;
    ToggleSwitch *m_switch = nullptr;
    QToolButton *m_more = nullptr;
    SpinnerWidget *m_ring = nullptr;
    KitText *m_services = nullptr;
    KitText *m_facts = nullptr;
};

class BookingAddonsTab : public QWidget, public BookingSectionView {
    Q_OBJECT
public:
    enum class Shows { upgrade, loading, error, list, empty };

    explicit BookingAddonsTab(BookingStore *data, QWidget *parent = nullptr);
    ~BookingAddonsTab() override;

    void setShown(bool shown) override;
    // The change pulse's hook: a silent reload with cloud service 0.9.0, else nothing.
    void reloadSilently();
    QCoro::Task<void> load(bool silent = false);

    Shows shows() const { return m_shows; }
    bool isLoading() const { return m_loading; }
    bool isStale() const;
    QSet<qint64> busyIds() const { return m_busy; }
    BookingPageHeader *header() const { return m_header; }
    QPushButton *importButton() const { return m_import; }
    QPushButton *addButton() const { return m_add; }
    QList<AddonRow *> rows() const { return m_rows; }
    AddonRow *rowFor(qint64 id) const;
    // The summary's texts ("3 個加選項目", "2 個啟用中"), empty without the summary.
    QStringList summaryTexts() const { return m_summary; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    QWidget *buildList();
    QWidget *buildEmpty();
    void edit(std::optional<Addon> addon);
    QCoro::Task<void> runEdit(std::optional<Addon> addon);
    QCoro::Task<void> runImport();
    QCoro::Task<void> setActive(Addon addon, bool active);
    QCoro::Task<void> remove(Addon addon);

    QPointer<BookingStore> m_data;
    BookingVisibleReload *m_reload = nullptr;
    bool m_loading = false;
    std::exception_ptr m_error;
    QSet<qint64> m_busy;
    Shows m_shows = Shows::loading;
    QStringList m_summary;

    QVBoxLayout *m_outer = nullptr;
    BookingPageHeader *m_header = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_body = nullptr;
    QList<AddonRow *> m_rows;
};

} // namespace tovalia
