// The reminders and review invitations section of the bookings page: up to two reminders before a
// booking starts with the message at the top of the reminder card, automatic completion of
// bookings left unhandled after their end, and the review invitation sent once a booking is
// completed, each message with a live preview of what the customer sees in LINE. It keeps the
// store's settings as last taken and an edited copy of the keys it owns (three of the booking
// section and the whole review section) and saves them together from the unsaved bar, the
// header or ⌘S / Ctrl+S.
#pragma once

#include "models/booking/booking_models.h"
#include "widgets/booking/booking_section_view.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>

class QAbstractButton;
class QLineEdit;
class QPushButton;

namespace tovalia {

class BookingNumberField;
class BookingPageHeader;
class BookingSettingsScroll;
class BookingStore;
class BookingStoreStack;
class BookingUnsavedBar;
class Callout;
class FlowLayout;
class KitText;
class LimitedTextEdit;
class SettingsRow;
class StatusPill;
class TemplateVariableChips;
class ToggleSwitch;

class BookingRemindersTab : public QWidget, public BookingSectionView {
    Q_OBJECT
public:
    static constexpr int kMaxColumn = 1080;
    static constexpr int kSplitFrom = 760;
    static constexpr int kPreviewWidth = 320;
    static constexpr int kBottomRoom = 96;

    explicit BookingRemindersTab(BookingStore *data, QWidget *parent = nullptr);
    ~BookingRemindersTab() override;

    void setShown(bool) override {}

    const BookingSettings &baseBooking() const { return m_baseB; }
    const BookingSettings &draftBooking() const { return m_draftB; }
    const ReviewSettings &baseReview() const { return m_baseR; }
    const ReviewSettings &draftReview() const { return m_draftR; }
    bool isDirty() const;
    bool isSaving() const { return m_saving; }
    // The user holds the "settings" permission.
    bool mayEdit() const;

    // Base and drafts become the store's settings; the fields show them.
    void reset();
    // Checks every field and saves both drafts; nothing is sent while a field is wrong.
    QCoro::Task<void> save();
    // ⌘S / Ctrl+S: saves only when something is unsaved, no save runs and the user may edit.
    void saveShortcut();
    // The help dialog on getting a Google review link.
    QWidget *showGoogleHelp();

    // What the tab shows, for tests.
    BookingPageHeader *header() const { return m_header; }
    QPushButton *headerSaveButton() const { return m_headerSave; }
    BookingUnsavedBar *unsavedBar() const;
    Callout *readOnlyCallout() const { return m_readOnly; }
    StatusPill *reminderPill() const { return m_reminderPill; }
    StatusPill *reviewPill() const { return m_reviewPill; }
    QString hoursHelp() const { return m_hoursHelpText; }
    QList<QPushButton *> hourChips() const { return m_hourChips; }
    QPushButton *hourChip(qint64 hours) const;
    LimitedTextEdit *messageField() const { return m_message; }
    TemplateVariableChips *messageChips() const { return m_messageChips; }
    Callout *confirmCallout() const { return m_confirmCallout; }
    ToggleSwitch *autoCompleteSwitch() const { return m_autoSwitch; }
    SettingsRow *autoCompleteRow() const { return m_autoRow; }
    BookingNumberField *autoCompleteField() const { return m_autoHours; }
    ToggleSwitch *reviewSwitch() const { return m_reviewSwitch; }
    QLineEdit *linkField() const { return m_link; }
    QString linkLabel() const;
    QPushButton *googleHelpButton() const { return m_helpButton; }
    BookingNumberField *delayField() const { return m_delay; }
    LimitedTextEdit *inviteField() const { return m_invite; }
    TemplateVariableChips *inviteChips() const { return m_inviteChips; }
    ToggleSwitch *firstVisitSwitch() const { return m_firstVisit; }
    // The problem under a field after a save was refused, or an empty text.
    QString messageProblem() const;
    QString linkProblem() const;
    QString inviteProblem() const;
    // The previews: the texts the cards show, the invitation's opacity and footnote, its button.
    QString reminderPreviewText() const;
    QString reviewPreviewText() const;
    qreal reviewPreviewOpacity() const;
    QString reviewFootnote() const;
    QAbstractButton *reviewPreviewButton() const { return m_reviewButton; }
    // Whether the previewed cards show the preview beside the form (else below it).
    bool isSplitSideBySide() const;
    // The body shown: 0 loading, 1 load error, 2 the form.
    int bodyIndex() const;

private:
    void build();
    QWidget *buildReminderCard(QWidget *parent);
    QWidget *buildAutoCompleteCard(QWidget *parent);
    QWidget *buildReviewCard(QWidget *parent);
    void onData();
    void toggleHour(qint64 value);
    void rebuildHourChips();
    void refresh();
    void refreshPreviews();

    QPointer<BookingStore> m_data;
    BookingSettings m_baseB;
    BookingSettings m_draftB;
    ReviewSettings m_baseR;
    ReviewSettings m_draftR;
    bool m_saving = false;
    bool m_resetting = false;

    BookingPageHeader *m_header = nullptr;
    QPushButton *m_headerSave = nullptr;
    BookingStoreStack *m_body = nullptr;
    BookingSettingsScroll *m_scroll = nullptr;
    Callout *m_readOnly = nullptr;

    StatusPill *m_reminderPill = nullptr;
    KitText *m_hoursHelp = nullptr;
    QString m_hoursHelpText;
    QWidget *m_chipBox = nullptr;
    FlowLayout *m_chipFlow = nullptr;
    QList<qint64> m_chipValues;
    QList<QPushButton *> m_hourChips;
    LimitedTextEdit *m_message = nullptr;
    KitText *m_messageProblem = nullptr;
    TemplateVariableChips *m_messageChips = nullptr;
    Callout *m_confirmCallout = nullptr;
    QWidget *m_reminderSplit = nullptr;
    KitText *m_reminderPreview = nullptr;

    SettingsRow *m_autoRow = nullptr;
    ToggleSwitch *m_autoSwitch = nullptr;
    QWidget *m_autoFieldBox = nullptr;
    BookingNumberField *m_autoHours = nullptr;

    StatusPill *m_reviewPill = nullptr;
    ToggleSwitch *m_reviewSwitch = nullptr;
    KitText *m_linkLabel = nullptr;
    QLineEdit *m_link = nullptr;
    KitText *m_linkHelp = nullptr;
    QPushButton *m_helpButton = nullptr;
    BookingNumberField *m_delay = nullptr;
    LimitedTextEdit *m_invite = nullptr;
    KitText *m_inviteProblem = nullptr;
    TemplateVariableChips *m_inviteChips = nullptr;
    SettingsRow *m_firstVisitRow = nullptr;
    ToggleSwitch *m_firstVisit = nullptr;
    QWidget *m_reviewSplit = nullptr;
    QWidget *m_reviewFrame = nullptr;
    KitText *m_reviewPreview = nullptr;
    QAbstractButton *m_reviewButton = nullptr;
    KitText *m_footnote = nullptr;
};

} // namespace tovalia
