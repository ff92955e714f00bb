// The open-slots push: a day's free times sent to the shop's LINE friends as a broadcast. The
// operator picks up to three services and up to ten free times of each, the audience, a title and
// a note, and sends at once or at a chosen time. The decisions live in models/open_slots_push.
#pragma once

#include "models/broadcast/broadcast_api.h"
#include "models/booking/open_slots_push.h"
#include "widgets/booking/booking_dialog_frame.h"
#include "widgets/common/date_time_pickers.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class CustomerTagStore;

class BookingStore;
class BroadcastLinePreview;
class Clock;
class KitText;
class LimitedTextEdit;
class SegmentedControl;

// The display line of a service: the variant name, else its duration; then its price; joined by
// "・".
QString openSlotsMeta(const OpenSlotService &service);

class OpenSlotsPushSender;

class OpenSlotsPushDialog : public BookingDialogFrame {
    Q_OBJECT
public:
    // The fixed customer name the preview fills in for "{顧客名}".
    static QString sampleName();

    // `clock` (none: the workspace's, else the system's) outlives the dialog.
    OpenSlotsPushDialog(BookingStore *data, const QDateTime &day, const Clock *clock = nullptr, QWidget *parent = nullptr);
    ~OpenSlotsPushDialog() override;

    // ---- State ---------------------------------------------------------------------------
    const QDateTime &date() const { return m_date; }
    std::optional<qint64> serviceFilter() const { return m_filter; }
    const std::optional<QList<OpenSlotService>> &loaded() const { return m_loaded; }
    bool loading() const { return m_loading; }
    std::exception_ptr loadError() const { return m_loadError; }
    const OpenSlotsPicks &picks() const { return m_picks; }
    bool titleEdited() const { return m_titleEdited; }
    const OpenSlotsAudienceChoice &audience() const { return m_audience; }
    std::optional<qint64> recipientCount() const { return m_count; }
    bool counting() const { return m_counting; }
    const std::optional<QString> &countError() const { return m_countError; }
    bool scheduleMode() const { return m_scheduleMode; }
    const std::optional<QDateTime> &scheduledAt() const { return m_scheduledAt; }
    bool sending() const { return m_sending; }
    const std::optional<QString> &errorText() const { return m_error; }
    QTimer *countTimer() { return &m_countTimer; }
    bool isAnswered() const { return m_answered; }
    bool answer() const { return m_answer; }

    // ---- Views ---------------------------------------------------------------------------
    QLineEdit *titleField() const { return m_title; }
    LimitedTextEdit *noteField() const { return m_note; }
    QToolButton *prevDayButton() const { return m_prev; }
    QToolButton *nextDayButton() const { return m_next; }
    QPushButton *dayButton() const { return m_dayButton; }
    QComboBox *serviceBox() const { return m_serviceBox; }
    QPushButton *mainButton() const { return m_main; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *defaultTitleButton() const { return m_defaultTitle; }
    // The box button of a loaded service, and one of its time chips.
    QPushButton *boxButton(qint64 serviceId) const;
    QPushButton *timeChip(qint64 serviceId, const QString &time) const;
    // The shown choice of `audience`: a segment from 440 px of width, else a chip.
    QAbstractButton *audienceButton(OpenSlotsAudience audience) const;
    QWidget *audienceSwitch() const { return m_audienceSwitch; }
    SegmentedControl *sendModeSwitch() const { return m_sendMode; }
    QPushButton *scheduleTimeButton() const { return m_scheduleTime; }
    KitText *countLine() const { return m_countLine; }
    KitText *summaryLine() const { return m_summary; }
    BroadcastLinePreview *preview() const { return m_preview; }
    QWidget *slotsArea() const { return m_slotsBody; }
    DatePickerDialog *datePicker() const { return m_datePicker; }
    TimePickerDialog *timePicker() const { return m_timePicker; }

    // ---- What the controls do -------------------------------------------------------------
    QCoro::Task<void> load();
    void setDate(const QDateTime &day);
    QCoro::Task<void> pickDate();
    void setServiceFilter(std::optional<qint64> serviceId);
    void toggle(const OpenSlotService &service, const QString &time);
    void pickFirst(const OpenSlotService &service);
    // The audience changes through here: `change` edits the choice, then the count is refreshed.
    void segChanged(const std::function<void(OpenSlotsAudienceChoice &)> &change);
    void refreshCount(bool immediate = false);
    // The debounced count: what the count timer runs.
    QCoro::Task<void> countNow();
    void setScheduleMode(bool schedule);
    QCoro::Task<void> pickSchedule();
    void useDefaultTitle();
    QList<BroadcastMessage> messages() const;
    CustomerSegment segment() const { return openSlotsSegment(m_audience); }
    std::optional<QString> validate() const;
    QCoro::Task<void> submit();

Q_SIGNALS:
    // Once: true after a send or schedule, false for any other way out.
    void answered(bool sent);

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    OpenSlotsPushSender *sender();
    void senderChanged();
    void senderSent(const QString &message);
    // The quota question of the sender: true to send anyway.
    QCoro::Task<bool> askQuota(QString body);
    QDateTime taipeiTodayNow() const;
    // The shop's known customer tags (none outside a shop's scope).
    CustomerTagStore *tagStore() const;
    QDateTime localNow() const;
    QString defaultTitle() const;
    QString shopName() const;
    BroadcastApi broadcastApi();

    QWidget *numberedSection(int number, const QString &title, QWidget *content);
    QWidget *buildSlotsArea();
    QWidget *buildAudienceArea();
    QWidget *buildMessageArea();
    QWidget *buildSendArea();
    QWidget *buildPreviewArea();
    void refreshAll();
    void refreshToolbar();
    void refreshSlots();
    void refreshAudience();
    void refreshCountBox();
    void refreshMessage();
    void refreshSend();
    void refreshPreview();
    void refreshFooter();
    void refreshLayout();
    void setSending(bool sending);
    void setError(std::optional<QString> text);

    QPointer<BookingStore> m_data;
    const Clock *m_clock;
    QDateTime m_date;
    std::optional<qint64> m_filter;
    std::optional<QList<OpenSlotService>> m_loaded;
    bool m_loading = false;
    std::exception_ptr m_loadError;
    int m_loadSeq = 0;
    OpenSlotsPicks m_picks;
    bool m_titleEdited = false;
    bool m_settingTitle = false;
    OpenSlotsAudienceChoice m_audience;
    std::optional<qint64> m_count;
    bool m_counting = false;
    std::optional<QString> m_countError;
    QTimer m_countTimer;
    int m_countSeq = 0;
    bool m_scheduleMode = false;
    std::optional<QDateTime> m_scheduledAt;
    bool m_sending = false;
    std::optional<QString> m_error;
    std::optional<BroadcastApi> m_bapi;
    // Creates and sends the push's one broadcast; made at the first press.
    OpenSlotsPushSender *m_sender = nullptr;
    bool m_succeeded = false;
    bool m_answered = false;
    bool m_answer = false;

    QWidget *m_columns = nullptr;
    QWidget *m_sections = nullptr;
    QWidget *m_previewArea = nullptr;
    QToolButton *m_prev = nullptr;
    QToolButton *m_next = nullptr;
    QPushButton *m_dayButton = nullptr;
    QComboBox *m_serviceBox = nullptr;
    QWidget *m_loadRing = nullptr;
    QWidget *m_slotsBody = nullptr;
    QVBoxLayout *m_slotsLayout = nullptr;
    QHash<qint64, QPushButton *> m_boxButtons;
    QHash<QString, QPushButton *> m_timeChips; // "id|HH:MM"
    QHash<int, QPushButton *> m_audienceButtons;
    SegmentedControl *m_audienceSegments = nullptr;
    QWidget *m_audienceSwitch = nullptr;
    QWidget *m_audienceDetail = nullptr;
    QVBoxLayout *m_audienceLayout = nullptr;
    KitText *m_countLine = nullptr;
    QWidget *m_countRing = nullptr;
    QLineEdit *m_title = nullptr;
    QToolButton *m_defaultTitle = nullptr;
    LimitedTextEdit *m_note = nullptr;
    SegmentedControl *m_sendMode = nullptr;
    QPushButton *m_scheduleTime = nullptr;
    BroadcastLinePreview *m_preview = nullptr;
    QWidget *m_errorBox = nullptr;
    KitText *m_summary = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_main = nullptr;
    QPointer<DatePickerDialog> m_datePicker;
    QPointer<TimePickerDialog> m_timePicker;
};

// Shows the dialog modally (a click outside does not close it). Completes with true when the
// broadcast was sent or scheduled.
QCoro::Task<bool> showOpenSlotsPushDialog(QWidget *context, BookingStore *data, QDateTime day);

} // namespace tovalia
