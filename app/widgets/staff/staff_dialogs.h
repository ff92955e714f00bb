// The dialogs that make and change staff members: making a LINE contact staff (optionally with a
// booking resource of his own, added to chosen services), editing a member, and the question
// before one is deleted; and the two views both forms show, the notification switches and the
// member's LINE identity.
#pragma once

#include "models/staff/staff_create_step.h"
#include "models/staff/staff_editor_controller.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/choice_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace tovalia {

class BookingStore;
class Callout;
class KitText;
class LimitedTextEdit;
class ToggleSwitch;
class WorkerApi;
class WorkspaceController;

// The three notification switches of a member as a bordered group of setting rows. It keeps no
// state: `changed` receives all three values after any one switch changes, and the form shows it
// again with its own values.
class StaffNotifySwitches : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(bool booking, bool allBookings, bool handoff)>;
    StaffNotifySwitches(bool booking, bool allBookings, bool handoff, bool enabled, Changed changed,
                        QWidget *parent = nullptr);

    void setValues(bool booking, bool allBookings, bool handoff);
    void setInputEnabled(bool enabled);
    ToggleSwitch *bookingSwitch() const { return m_booking; }
    ToggleSwitch *allBookingsSwitch() const { return m_allBookings; }
    ToggleSwitch *handoffSwitch() const { return m_handoff; }

private:
    ToggleSwitch *m_booking = nullptr;
    ToggleSwitch *m_allBookings = nullptr;
    ToggleSwitch *m_handoff = nullptr;
    Changed m_changed;
};

// A member's LINE identity in a tinted box: avatar, "LINE 暱稱" over the display name (or
// "LINE 使用者"), and the short user id in the monospaced face with the full id as tooltip.
class StaffIdentityRow : public QWidget {
    Q_OBJECT
public:
    StaffIdentityRow(const QString &lineName, const QString &lineUserId, const QString &pictureUrl,
                     QNetworkAccessManager *network = nullptr, QWidget *parent = nullptr);

    QString nameText() const;
    // None when the user id is empty.
    QLabel *idLabel() const { return m_id; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitText *m_name = nullptr;
    QLabel *m_id = nullptr;
};

class StaffCreateDialog : public AppDialog {
    Q_OBJECT
public:
    // The shop's booking store is `store` (the dialog makes its own over `ws` and `api` when none).
    StaffCreateDialog(WorkerApi *api, const QString &lineName, const QString &lineUserId, const QString &pictureUrl,
                      WorkspaceController *ws, BookingStore *store, QWidget *parent = nullptr);
    ~StaffCreateDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<StaffCreateResult> answer() const { return m_once.answer(); }

    QLineEdit *nameField() const { return m_name; }
    KitText *nameError() const { return m_nameError; }
    StaffNotifySwitches *switches() const { return m_switches; }
    // None without the "settings" permission.
    QCheckBox *resourceOption() const { return m_resourceOption; }
    // The chip of a bookable service, none when it is not shown.
    QPushButton *serviceChip(qint64 id) const;
    // What the service picker says when it shows no chips (loading: empty).
    QString pickerText() const;
    const QList<qint64> &chosenServices() const { return m_chosen; }
    Callout *errorCallout() const { return m_error; }
    const std::optional<QString> &errorText() const { return m_controller->error(); }
    bool saving() const { return m_controller->saving(); }
    bool servicesRequested() const { return m_controller->servicesRequested(); }
    StaffCreateController *controller() const { return m_controller; }
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Ticks or unticks "同時新增為預約人員" (what the check box does).
    void setWithResource(bool on);
    // Creates the member (what "設為員工" and Enter in the name field do).
    QCoro::Task<void> submit();

Q_SIGNALS:
    void answered(std::optional<StaffCreateResult> result);

protected:
    void done(int result) override;

private:
    StaffCreateDialog(WorkerApi *api, const QString &lineName, const QString &lineUserId, const QString &pictureUrl,
                      WorkspaceController *ws, BookingStore *store, QWidget *content, QWidget *parent);
    void refresh();
    void rebuildPicker();
    void takeResult(const StaffCreateResult &result);

    QPointer<WorkspaceController> m_ws;
    QPointer<BookingStore> m_store;
    bool m_ownStore = false;
    StaffCreateController *m_controller = nullptr;
    AnswerOnce<std::optional<StaffCreateResult>> m_once;
    bool m_notifyBooking = true;
    bool m_notifyAll = false;
    bool m_notifyHandoff = false;
    bool m_withResource = false;
    QList<qint64> m_chosen;
    QLineEdit *m_name = nullptr;
    KitText *m_nameError = nullptr;
    KitText *m_counter = nullptr;
    StaffNotifySwitches *m_switches = nullptr;
    QWidget *m_resourceBox = nullptr;
    QCheckBox *m_resourceOption = nullptr;
    QWidget *m_picker = nullptr;
    QVBoxLayout *m_pickerLayout = nullptr;
    KitText *m_pickerText = nullptr;
    QHash<qint64, QPushButton *> m_chips;
    Callout *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submit = nullptr;
};

class StaffEditDialog : public AppDialog {
    Q_OBJECT
public:
    StaffEditDialog(WorkerApi *api, const StaffMember &member, QNetworkAccessManager *network = nullptr,
                    QWidget *parent = nullptr);
    ~StaffEditDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<StaffMember> answer() const { return m_once.answer(); }

    QLineEdit *nameField() const { return m_name; }
    KitText *nameError() const { return m_nameError; }
    KitText *nameHint() const { return m_nameHint; }
    LimitedTextEdit *noteField() const { return m_note; }
    StaffNotifySwitches *switches() const { return m_switches; }
    ToggleSwitch *activeSwitch() const { return m_active; }
    KitText *activeSubtitle() const { return m_activeSubtitle; }
    Callout *errorCallout() const { return m_error; }
    const std::optional<QString> &errorText() const { return m_controller->error(); }
    bool saving() const { return m_controller->saving(); }
    QPushButton *saveButton() const { return m_save; }
    StaffEditController *controller() const { return m_controller; }

    // Saves what the form holds (what "儲存" does).
    QCoro::Task<void> save();

Q_SIGNALS:
    void answered(std::optional<StaffMember> member);

protected:
    void done(int result) override;

private:
    StaffEditDialog(WorkerApi *api, const StaffMember &member, QNetworkAccessManager *network, QWidget *content,
                    QWidget *parent);
    void refresh();

    StaffEditController *m_controller;
    AnswerOnce<std::optional<StaffMember>> m_once;
    bool m_notifyBooking;
    bool m_notifyAll;
    bool m_notifyHandoff;
    QLineEdit *m_name = nullptr;
    KitText *m_nameError = nullptr;
    KitText *m_nameHint = nullptr;
    LimitedTextEdit *m_note = nullptr;
    StaffNotifySwitches *m_switches = nullptr;
    ToggleSwitch *m_active = nullptr;
    KitText *m_activeSubtitle = nullptr;
    Callout *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
};

// Replaces the create dialog with another way to answer (none restores the dialog).
using StaffCreateDialogOpener = std::function<QCoro::Task<std::optional<StaffCreateResult>>(
    QWidget *context, WorkerApi *api, QString lineName, QString lineUserId, QString pictureUrl,
    WorkspaceController *ws)>;
void setStaffCreateDialogOpener(StaffCreateDialogOpener opener);

// Opens the create dialog over `context`'s window on the shop's booking store; it deletes itself
// on closing.
StaffCreateDialog *openStaffCreateDialog(QWidget *context, WorkerApi *api, const QString &lineName,
                                         const QString &lineUserId, const QString &pictureUrl, WorkspaceController *ws);
QCoro::Task<std::optional<StaffCreateResult>> answerOf(StaffCreateDialog *dialog);
// The result of the create dialog; none when it was closed without creating.
QCoro::Task<std::optional<StaffCreateResult>> showStaffCreateDialog(QWidget *context, WorkerApi *api, QString lineName,
                                                                    QString lineUserId, QString pictureUrl,
                                                                    WorkspaceController *ws);

StaffEditDialog *openStaffEditDialog(QWidget *context, WorkerApi *api, const StaffMember &member);
QCoro::Task<std::optional<StaffMember>> answerOf(StaffEditDialog *dialog);
// The saved member; none when the dialog was closed without saving.
QCoro::Task<std::optional<StaffMember>> showStaffEditDialog(QWidget *context, WorkerApi *api, StaffMember member);

// The question before a member is deleted, opened over `context`'s window.
ChoiceDialog *askStaffDelete(QWidget *context, const StaffMember &member);
// True only when "刪除" was pressed.
QCoro::Task<bool> confirmStaffDelete(QWidget *context, StaffMember member);

} // namespace tovalia
