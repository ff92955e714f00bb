// The web booking card of the rules tab: opens the public booking page for customers without
// LINE, edits the notice at its top and shows its address. It keeps a draft of its own (the web
// flag and the notice) with its own revert and save; a store change replaces the draft only
// while it is clean. Needs cloud service 0.9.0; older services get a hint only.
#pragma once

#include "widgets/common/app_card.h"

#include <QPointer>
#include <QCoro/QCoroTask>

class QPushButton;
class QStackedWidget;

namespace tovalia {

class BookingStore;
class BookingHint;
class CopyField;
class KitText;
class LimitedTextEdit;
class SettingsRow;
class StatusPill;
class ToggleSwitch;

class BookingWebBlock : public SectionCard {
    Q_OBJECT
public:
    static constexpr int kMaxNotice = 500;

    explicit BookingWebBlock(BookingStore *data, QWidget *parent = nullptr);

    bool isDirty() const;
    bool isEditable() const;
    bool isSaving() const { return m_saving; }
    bool draftEnabled() const { return m_enabled; }
    // Takes the store's web flag and notice again ("還原").
    void reset();
    // Saves the draft (what "儲存網頁預約" does).
    void save();

    // What the card shows, for tests and the rules tab.
    bool showsUpgradeHint() const;
    QString hintText() const;
    StatusPill *pill() const { return m_pill; }
    ToggleSwitch *webSwitch() const { return m_switch; }
    LimitedTextEdit *noticeField() const { return m_notice; }
    CopyField *addressField() const { return m_address; }
    QPushButton *openButton() const { return m_open; }
    QPushButton *revertButton() const { return m_revert; }
    QPushButton *saveButton() const { return m_save; }
    QString addressNote() const;

private:
    void takeFromStoreOnce();
    void onData();
    void refresh();
    QCoro::Task<void> runSave();

    QPointer<BookingStore> m_data;
    bool m_taken = false;
    bool m_baseEnabled = false;
    QString m_baseNotice;
    bool m_enabled = false;
    bool m_saving = false;

    QStackedWidget *m_stack = nullptr;
    BookingHint *m_hint = nullptr;
    QString m_hintValue;
    QWidget *m_form = nullptr;
    StatusPill *m_pill = nullptr;
    SettingsRow *m_switchRow = nullptr;
    ToggleSwitch *m_switch = nullptr;
    LimitedTextEdit *m_notice = nullptr;
    CopyField *m_address = nullptr;
    QPushButton *m_open = nullptr;
    KitText *m_note = nullptr;
    QPushButton *m_revert = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_saveSpinner = nullptr;
};

} // namespace tovalia
