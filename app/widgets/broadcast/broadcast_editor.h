// The page on which the shop composes one broadcast: its name, audience and up to three messages,
// a test on the shop's own LINE account, and sending at once or at a chosen time within the
// monthly LINE quota. A broadcast that is being sent or is finished shows how its sending went
// instead, and one being sent is read again every 5 seconds until it is done. The broadcast
// section shows the page in its own place and gets it back by `closeRequested`.
#pragma once

#include "models/broadcast/broadcast_api.h"
#include "models/broadcast/broadcast_editor_controller.h"
#include "models/broadcast/broadcast_editor_rules.h"
#include "widgets/broadcast/broadcast_customer_picker.h"
#include "widgets/broadcast/broadcast_message_editor.h"
#include "widgets/broadcast/broadcast_preview_card.h"
#include "widgets/common/choice_dialog.h"
#include "widgets/common/date_time_pickers.h"
#include "widgets/common/dialog_answer.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tovalia {

class AppCard;
class BroadcastAudienceCard;
class BroadcastLinePreview;
class Callout;
class CustomerApi;
class KitText;
class MeterBar;
class PageHeader;
class SectionCard;
class SegmentedControl;
class StatusPill;
class WorkspaceController;

// How a broadcast question looks: `plain`; `warning` with the icon in the error colour; `danger`
// with that icon, a red confirm button and the close button (deleting or stopping something).
enum class BroadcastQuestionLook { plain, warning, danger };

// A question of the broadcast screens with a confirm and a refuse button: true only through the
// confirm button; false for the other, for closing, or for the dialog going away.
class BroadcastQuestionDialog : public ChoiceDialog {
    Q_OBJECT
public:
    BroadcastQuestionDialog(const QString &title, const QIcon &icon, QWidget *content, const QString &refuseLabel,
                            const QString &confirmLabel, BroadcastQuestionLook look, QWidget *parent = nullptr);

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *refuseButton() const { return m_refuse; }

private:
    QPushButton *m_refuse = nullptr;
    QPushButton *m_confirm = nullptr;
};

class BroadcastEditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMs = 5000;
    static constexpr int kPreviewDelayMs = 500;
    // Names of stored picked customers read when the page opens, at most.
    static constexpr int kNamesLoaded = 20;

    // `ws`, `api` and `customers` outlive the page. `broadcast` is none for a new one; `quota` is the
    // month's quota as the list last read it.
    BroadcastEditorView(WorkspaceController *ws, BroadcastApi *api, CustomerApi *customers,
                        std::optional<Broadcast> broadcast, std::optional<MessageQuota> quota,
                        QWidget *parent = nullptr);
    ~BroadcastEditorView() override;

    // ---- State -----------------------------------------------------------------------------
    BroadcastEditorController *controller() const { return m_ctl; }
    const std::optional<Broadcast> &broadcast() const { return m_ctl->broadcast(); }
    const QList<BroadcastDraft> &drafts() const { return m_msgs; }
    QList<BroadcastMessage> messages() const;
    bool readOnly() const;
    // What is on screen, for the controller's unsaved check.
    BroadcastEditorChoices choices() const;
    bool personal() const;
    bool scheduled() const { return m_scheduled; }
    const std::optional<QDateTime> &scheduledAt() const { return m_at; }
    bool busy() const { return m_ctl->busy(); }
    bool changed() const { return m_ctl->touched(); }
    const BroadcastAudience &audience() const { return m_audience; }
    // The audience count; none while unknown.
    std::optional<qint64> audienceCount() const { return m_previewCount; }
    const QList<Customer> &audienceSample() const { return m_previewSample; }
    bool previewLoading() const { return m_previewLoading; }
    const std::optional<QString> &previewError() const { return m_previewError; }
    CustomerSegment segment() const { return m_audience.segment(); }
    QTimer *pollTimer() { return m_ctl->pollTimer(); }
    QTimer *previewTimer() { return &m_previewTimer; }
    const QList<std::pair<qint64, QString>> &services() const { return m_services; }
    const QHash<qint64, QString> &customerNames() const { return m_customerNames; }

    // ---- What the page does ------------------------------------------------------------------
    std::optional<QString> validate() const;
    // Creates or updates the broadcast; the id of the stored broadcast, or none.
    QCoro::Task<std::optional<qint64>> save(bool quiet = false);
    QCoro::Task<void> send();
    QCoro::Task<void> doSend(qint64 id, bool force = false);
    QCoro::Task<void> test();
    QCoro::Task<void> pickSchedule();
    // Arms the 5-second re-read while the broadcast is being sent.
    void pollProgress() { m_ctl->pollProgress(); }
    // What the poll timer runs.
    QCoro::Task<void> pollNow() { return m_ctl->pollNow(); }
    // The quota note for `needed` messages.
    Callout *quotaHint(qint64 needed) const;
    void setScheduled(bool scheduled);
    // Applies one audience change (ignored while read-only) and re-arms the count refresh.
    void segChanged(const BroadcastAudience &next);
    // Arms the count refresh: at once with `immediate`, else after kPreviewDelayMs; only the last
    // arming within that time asks.
    void refreshPreview(bool immediate = false);
    // Opens the customer picker and adds the customer chosen.
    QCoro::Task<void> pickCustomers();

    // ---- Views -----------------------------------------------------------------------------
    PageHeader *header() const { return m_header; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *saveButton() const { return m_save; }
    StatusPill *statusPill() const { return m_statusPill; }
    QLineEdit *titleField() const { return m_title; }
    QLineEdit *testIdField() const { return m_testId; }
    QPushButton *testButton() const { return m_test; }
    SegmentedControl *sendModeSwitch() const { return m_mode; }
    QPushButton *pickTimeButton() const { return m_pickTime; }
    KitText *scheduleText() const { return m_when; }
    QPushButton *sendButton() const { return m_sendButton; }
    BroadcastMessagesCard *messagesCard() const { return m_messagesCard; }
    BroadcastAudienceCard *audienceCard() const { return m_audienceCard; }
    BroadcastPreviewCard *previewCard() const { return m_previewCard; }
    BroadcastCustomerPickerDialog *customerPicker() const { return m_picker; }
    SectionCard *statusCard() const { return m_statusCard; }
    QWidget *nameCard() const { return m_nameCard; }
    QWidget *sendCard() const { return m_sendCard; }
    KitText *metricValue(int index) const { return m_metrics[index]; }
    MeterBar *meter() const { return m_meter; }
    KitText *progressLine() const { return m_progressLine; }
    bool twoColumns() const { return m_twoColumns; }
    int rightColumnWidth() const;
    int sidePadding() const { return m_sidePadding; }
    DatePickerDialog *datePicker() const { return m_datePicker; }
    TimePickerDialog *timePicker() const { return m_timePicker; }

Q_SIGNALS:
    // The page gives its place back; `changed` when it stored, sent or re-read something.
    void closeRequested(bool changed);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> countAudience();
    QCoro::Task<void> loadServices();
    QCoro::Task<void> loadCustomerNames();
    // The quota question: true to send anyway.
    QCoro::Task<bool> askQuota(QString message);
    // Leaving with unsaved choices: true to drop them.
    QCoro::Task<bool> askDiscard();
    QCoro::Task<void> saveDraft();
    // The buttons follow the controller's busy flag.
    void refreshBusy();
    void snack(const QString &text, bool error = false);
    QDateTime now() const;
    void addDraft(const QString &type);
    void changeDraft(int id, const BroadcastMessage &message);
    void removeDraft(int id);
    void moveDraftUp(int id);

    QWidget *buildTopBar();
    QWidget *buildNameCard();
    SectionCard *buildStatusCard();
    QWidget *buildAudienceCard();
    QWidget *buildPreviewCard();
    QWidget *buildSendCard();
    QWidget *confirmContent(qint64 drafts) const;
    void refresh();
    void refreshTopBar();
    void refreshStatusCard();
    void refreshSendCard();
    void refreshPreviewCard();
    void refreshEstimate();
    void refreshLayout();

    QPointer<WorkspaceController> m_ws;
    BroadcastApi *m_api;
    CustomerApi *m_customers;
    std::optional<MessageQuota> m_quota;

    // Holds the stored broadcast.
    BroadcastEditorController *m_ctl;
    QList<BroadcastDraft> m_msgs;
    int m_nextId = 0;
    bool m_scheduled = false;
    std::optional<QDateTime> m_at;
    BroadcastAudience m_audience;
    QList<std::pair<qint64, QString>> m_services;
    QHash<qint64, QString> m_customerNames;
    QTimer m_previewTimer;
    quint64 m_previewSeq = 0;
    std::optional<qint64> m_previewCount;
    QList<Customer> m_previewSample;
    bool m_previewLoading = false;
    std::optional<QString> m_previewError;
    std::optional<qint64> m_hintFor;

    PageHeader *m_header = nullptr;
    StatusPill *m_statusPill = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_body = nullptr;
    QScrollArea *m_leftScroll = nullptr;
    QScrollArea *m_rightScroll = nullptr;
    QWidget *m_leftContent = nullptr;
    QWidget *m_rightContent = nullptr;
    QVBoxLayout *m_leftTail = nullptr;
    QVBoxLayout *m_rightHolder = nullptr;
    QPointer<QWidget> m_watchedWindow;
    bool m_twoColumns = false;
    bool m_layoutKnown = false;
    int m_sidePadding = 32;

    QWidget *m_nameCard = nullptr;
    QLineEdit *m_title = nullptr;
    SectionCard *m_statusCard = nullptr;
    KitText *m_sentAt = nullptr;
    KitText *m_metrics[3] = {nullptr, nullptr, nullptr};
    QWidget *m_progressBox = nullptr;
    MeterBar *m_meter = nullptr;
    KitText *m_progressLine = nullptr;
    Callout *m_errorNote = nullptr;
    BroadcastMessagesCard *m_messagesCard = nullptr;
    BroadcastAudienceCard *m_audienceCard = nullptr;
    BroadcastPreviewCard *m_previewCard = nullptr;
    QPointer<BroadcastCustomerPickerDialog> m_picker;
    QWidget *m_sendCard = nullptr;
    QLineEdit *m_testId = nullptr;
    QPushButton *m_test = nullptr;
    SegmentedControl *m_mode = nullptr;
    QWidget *m_whenCard = nullptr;
    KitText *m_when = nullptr;
    QPushButton *m_pickTime = nullptr;
    QPushButton *m_sendButton = nullptr;
    KitText *m_noAudience = nullptr;
    QPointer<DatePickerDialog> m_datePicker;
    QPointer<TimePickerDialog> m_timePicker;
};

} // namespace tovalia
