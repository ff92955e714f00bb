// The column beside an open conversation that shows who the customer is and keeps his phone,
// note and tags up to date without leaving the inbox. It looks the LINE user up in the customer
// register; without a record it works on the conversation's LINE contact instead. Phone and note
// save when their field loses the focus, tags on every change, and an edit still unsaved when the
// panel ends is sent in the background.
#pragma once

#include "core/reply_order.h"
#include "models/customer/customer_api.h"
#include "models/customer/customer_models.h"
#include "models/inbox/inbox_models.h"
#include "widgets/common/toast_host.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class CustomerTagStore;

class AppCard;
class CustomerBookingTile;
class CustomerTagsEditor;
class EmptyState;
class KitText;
class LimitedTextEdit;
class LineUserIdBox;
class WorkerApi;
class WorkspaceController;

class InboxCustomerPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFlashMs = 2000;
    static constexpr int kPastShown = 5;
    static constexpr int kNoteLimit = 2000;

    using SnackAction = ToastHost::Action;

    // What the conversation list hands over, from the open conversation's controller.
    struct Inputs {
        QString lineUserId;                  // may be empty
        std::optional<Contact> contact;      // none until the conversation detail has loaded
        QList<UpcomingBooking> bookings;     // the conversation detail's bookings
        std::optional<QString> detailError;  // the failure text of the last detail load
        std::optional<qint64> staffMemberId; // the conversation's, else the contact's
        int reloadToken = 0;                 // raised by the list: reload quietly
    };
    struct Actions {
        std::function<QCoro::Task<void>()> onRefreshDetail; // the controller's refreshDetail
        std::function<void(const QString &text, std::optional<SnackAction> action)> onSnack;
        std::function<void(const QStringList &tags)> onTags;     // the controller's applyTags
        std::function<void(std::optional<qint64> staffId)> onStaff; // the controller's applyStaff
        std::function<void()> onClose; // only where the panel is an overlay
    };

    // `ws` and `api` (the inbox's cloud client) outlive the panel or are guarded by it; the first
    // load starts at once.
    InboxCustomerPanel(WorkspaceController *ws, WorkerApi *api, Inputs inputs, Actions actions,
                       QWidget *parent = nullptr);
    // Sends the phone and note edits not saved yet, in the background.
    ~InboxCustomerPanel() override;

    // New inputs for the same conversation: another contact is taken over (and seeds a contact-only
    // panel); a changed reload token reloads without the skeleton.
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }

    bool loading() const { return m_loading; }
    bool contactOnly() const { return m_contactOnly; }
    bool seeded() const { return m_seeded; }
    const std::optional<CustomerDetail> &detail() const { return m_detail; }
    const std::optional<Contact> &contact() const { return m_contact; }
    const std::optional<QString> &saving() const { return m_saving; }
    const std::optional<QString> &saved() const { return m_saved; }
    const QTimer &flashTimer() const { return m_flashTimer; }
    // Phone, note and tags can be saved: the LINE user id names one contact.
    bool editable() const;

    // The shown name, LINE name line ("" when none) and pill labels of the identity card.
    QString shownName() const;
    QString lineNameLine() const;
    QStringList pillLabels() const;

    QLineEdit *phoneField() const { return m_phone; }
    LimitedTextEdit *noteField() const { return m_note; }
    QToolButton *refreshButton() const { return m_refresh; }
    QToolButton *closeButton() const { return m_close; }
    QWidget *skeleton() const { return m_skeleton; }
    EmptyState *errorState() const { return m_errorState; }
    QPushButton *retryButton() const { return m_retry; }
    QWidget *sourceView() const { return m_sourceBox; }
    QPushButton *staffButton() const { return m_staffButton; }
    QPushButton *openCustomerButton() const { return m_openCustomer; }
    QPushButton *allBookingsButton() const { return m_allBookings; }
    CustomerTagsEditor *tagsEditor() const { return m_tags; }
    const QList<CustomerBookingTile *> &upcomingTiles() const { return m_upcomingTiles; }
    const QList<CustomerBookingTile *> &pastTiles() const { return m_pastTiles; }
    // The "過去" section is shown.
    bool showsPast() const { return m_showsPast; }
    LineUserIdBox *lineUserIdBox() const { return m_lineBox; }
    QWidget *lineUserIdCard() const;

    // Makes the LINE user a staff member through the create dialog.
    QCoro::Task<void> makeStaff(QString name, QString pictureUrl);
    // Opens the staff member on the staff page.
    void openStaff(qint64 staffMemberId);
    // Opens the customer on the customers page (only with a record).
    void openCustomer();

public Q_SLOTS:
    // The refresh button: a visible load.
    void refresh();
    // The flash timer's tick: clears "已儲存" once 2 s have passed since the last save.
    void onFlashTimer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Esc that no field inside took closes the panel where it can be closed. (No shortcut of its
    // own: the inbox's Esc would then be ambiguous with it, and Qt would fire neither.)
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Source {
        QString phone;
        QString note;
        QStringList tags;
    };
    std::optional<Source> source() const;
    CustomerApi capi() const { return CustomerApi(m_api); }
    QDateTime now() const;

    QCoro::Task<void> load(bool quiet);
    void seed();
    void savePhone();
    void saveNote();
    void setTags(const QStringList &tags);
    QCoro::Task<void> save(QString key, Json body, std::function<void()> onError);
    QCoro::Task<void> put(Json body);
    // A lookup dropped for a save sent after it is made again when that save fails.
    void readAgainAfterFailedSave(bool lookupDropped);
    void snack(const QString &text, std::optional<SnackAction> action = std::nullopt);

    void buildView();
    // Brings the view in line with the state; the two edit fields are never recreated.
    void rebuild();
    void rebuildIdentity();
    void rebuildBookings();
    void refreshStatus();
    void filterPhone(const QString &text);

    QPointer<WorkspaceController> m_ws;
    QPointer<WorkerApi> m_api;
    Inputs m_inputs;
    Actions m_actions;

    std::optional<CustomerDetail> m_detail;
    bool m_loading = true;
    bool m_contactOnly = false;
    std::optional<Contact> m_contact;
    bool m_seeded = false;
    QString m_savedPhone;
    QString m_savedNote;
    std::optional<QString> m_saving;
    std::optional<QString> m_saved;
    QTimer m_flashTimer;
    QDateTime m_flashUntil;
    int m_loadSeq = 0;
    // Lookups are reads and saves writes of the one record: the latest sent wins, and a lookup
    // sent before a save cannot undo it.
    ReplyOrder m_order;
    int m_savesInFlight = 0;
    bool m_readAgain = false;

    QToolButton *m_refresh = nullptr;
    QToolButton *m_close = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_skeleton = nullptr;
    EmptyState *m_errorState = nullptr;
    QString m_errorText;
    QPushButton *m_retry = nullptr;
    QWidget *m_sourceBox = nullptr;
    AppCard *m_identityCard = nullptr;
    class PanelCard;
    class SaveMark;
    PanelCard *m_contactCard = nullptr;
    PanelCard *m_tagsCard = nullptr;
    PanelCard *m_bookingsCard = nullptr;
    PanelCard *m_lineCard = nullptr;
    SaveMark *m_contactMark = nullptr;
    SaveMark *m_tagsMark = nullptr;
    QLineEdit *m_phone = nullptr;
    LimitedTextEdit *m_note = nullptr;
    CustomerTagsEditor *m_tags = nullptr;
    QPointer<CustomerTagStore> m_tagStore;
    QPushButton *m_staffButton = nullptr;
    QPushButton *m_openCustomer = nullptr;
    QPushButton *m_allBookings = nullptr;
    QList<CustomerBookingTile *> m_upcomingTiles;
    QList<CustomerBookingTile *> m_pastTiles;
    bool m_showsPast = false;
    LineUserIdBox *m_lineBox = nullptr;
    struct IdentityKey {
        QString name;
        QString picture;
        QString lineName;
        bool followed = true;
        std::optional<qint64> staffMemberId;
        std::optional<Customer> customer;
        int action = 0;
        bool customerLink = false;
        QDate day;
        bool operator==(const IdentityKey &) const = default;
    };
    struct BookingsKey {
        QList<UpcomingBooking> upcoming;
        QList<UpcomingBooking> past;
        bool showsPast = false;
        bool allButton = false;
        QDate day;
        bool operator==(const BookingsKey &) const = default;
    };
    std::optional<IdentityKey> m_identityKey;
    std::optional<BookingsKey> m_bookingsKey;
    QString m_shownName;
    QString m_lineNameLine;
    QStringList m_pills;
};

} // namespace tovalia
