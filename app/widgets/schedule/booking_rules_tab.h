// The booking rules section of the bookings page: how bookings made in LINE or on the web page are
// confirmed, which slots are offered, how long slots are held and bookings wait, the customers'
// cancellation deadline and what happens to customers with too many no-shows or a block. It
// keeps the settings last taken from the store and an edited copy, and saves only the rules it
// owns ("儲存設定" or ⌘S / Ctrl+S). It also carries the shop-wide online switch (saved at once),
// the web booking card and a pointer to the reminders section.
#pragma once

#include "models/booking/booking_models.h"
#include "models/schedule/booking_rules_logic.h"
#include "widgets/booking/booking_section_view.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

class QPushButton;
class QVBoxLayout;

namespace tovalia {

class BookingNumberField;
class BookingPageHeader;
class BookingStore;
class BookingStoreStack;
class BookingWebBlock;
class Callout;
class KitText;
class SectionCard;
class SegmentedControl;
class SettingsRow;
class StatusPill;
class ToggleSwitch;

class BookingRulesTab : public QWidget, public BookingSectionView {
    Q_OBJECT
public:
    static constexpr int kMaxColumn = 860;
    static constexpr int kBottomRoom = 32;
    static constexpr int kPairBreakpoint = 460;
    static constexpr int kMaxDigits = 5;

    explicit BookingRulesTab(BookingStore *data, QWidget *parent = nullptr);
    ~BookingRulesTab() override;

    void setShown(bool) override {}

    const BookingSettings &base() const { return m_base; }
    const BookingSettings &draft() const { return m_draft; }
    bool isDirty() const;
    bool isSaving() const { return m_saving; }
    bool canSave() const;

    // Base, draft and fields become `settings`.
    void reset(const BookingSettings &settings);
    // "還原": back to the base.
    void revert();
    // Checks the fields and saves the draft's rules; nothing is sent while a field is wrong.
    QCoro::Task<void> save();
    // ⌘S / Ctrl+S: saves only when something is unsaved, no save runs and the user may save.
    void saveShortcut();

    // What the tab shows, for tests.
    BookingPageHeader *header() const { return m_header; }
    StatusPill *statusPill() const { return m_statusPill; }
    QPushButton *headerSaveButton() const { return m_headerSave; }
    QPushButton *rowSaveButton() const { return m_rowSave; }
    QPushButton *revertButton() const { return m_revert; }
    StatusPill *unsavedPill() const { return m_unsavedPill; }
    ToggleSwitch *onlineSwitch() const { return m_online; }
    ToggleSwitch *autoConfirmSwitch() const { return m_autoConfirm; }
    ToggleSwitch *askPhoneSwitch() const { return m_askPhone; }
    ToggleSwitch *rescheduleSwitch() const { return m_reschedule; }
    ToggleSwitch *noShowSwitch() const { return m_noShow; }
    SettingsRow *noShowRow() const { return m_noShowRow; }
    BookingNumberField *field(RuleNumber rule) const { return m_fields.value(rule); }
    SegmentedControl *blockedMode() const { return m_blocked; }
    QString blockedHelp() const { return m_blockedHelpText; }
    BookingWebBlock *webBlock() const { return m_web; }
    QPushButton *remindersButton() const { return m_goReminders; }
    KitText *saveHint() const { return m_hint; }
    // The body shown: 0 loading, 1 load error, 2 the form.
    int bodyIndex() const;

private:
    void build();
    QWidget *buildOnlineCard();
    QWidget *buildRangeCard();
    QWidget *buildNoShowCard();
    void onData();
    void onNumberEdited(RuleNumber rule, const QString &text);
    void setDraft(const BookingSettings &draft);
    void toggleOnline(bool value);
    QCoro::Task<void> runOnline(bool value);
    void refresh();

    QPointer<BookingStore> m_data;
    BookingSettings m_base;
    BookingSettings m_draft;
    bool m_saving = false;

    BookingPageHeader *m_header = nullptr;
    StatusPill *m_statusPill = nullptr;
    QPushButton *m_headerSave = nullptr;
    BookingStoreStack *m_body = nullptr;

    SectionCard *m_onlineCard = nullptr;
    StatusPill *m_unsavedPill = nullptr;
    SettingsRow *m_onlineRow = nullptr;
    ToggleSwitch *m_online = nullptr;
    SettingsRow *m_autoConfirmRow = nullptr;
    ToggleSwitch *m_autoConfirm = nullptr;
    SettingsRow *m_askPhoneRow = nullptr;
    ToggleSwitch *m_askPhone = nullptr;
    SettingsRow *m_rescheduleRow = nullptr;
    ToggleSwitch *m_reschedule = nullptr;
    QMap<RuleNumber, BookingNumberField *> m_fields;
    SettingsRow *m_noShowRow = nullptr;
    ToggleSwitch *m_noShow = nullptr;
    QWidget *m_noShowPair = nullptr;
    QVBoxLayout *m_blockedLabelBox = nullptr;
    QString m_blockedHelpText;
    SegmentedControl *m_blocked = nullptr;
    BookingWebBlock *m_web = nullptr;
    Callout *m_remindersCallout = nullptr;
    QPushButton *m_goReminders = nullptr;
    KitText *m_hint = nullptr;
    QPushButton *m_revert = nullptr;
    QPushButton *m_rowSave = nullptr;
};

} // namespace tovalia
