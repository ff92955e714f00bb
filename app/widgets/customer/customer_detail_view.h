// One customer of the shop, shown and edited: a header with who he is and the actions the member
// may take, his visit figures, the basic data and note, the custom answers, the tags, his
// bookings, the LINE userId, the block switch and when the record was made and changed; and, while
// the form holds unsaved edits, the save bar. The host (the roster) places it beside or instead of
// its list, learns of every change by the callbacks and makes a new view for another customer
// (key "cust-" + id), or gives the same one another id. What it decides lives in
// CustomerDetailController.
#pragma once

#include "models/customer/customer_detail_controller.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tovalia {

class CustomerFieldsEditor;
class CustomerSection;
class CustomerTagsEditor;
class EmptyState;
class KitText;
class LimitedTextEdit;
class LineUserIdBox;
class ToggleSwitch;
class WorkspaceController;

class CustomerDetailView : public QWidget, private CustomerDetailPrompts {
    Q_OBJECT
public:
    // From this window height on the header stays above the scrolling sections.
    static constexpr int kFixedHeaderFrom = 760;
    // From this section width on the basic inputs stand two a row.
    static constexpr int kTwoInputsFrom = 360;

    // `ws` and the client behind `api` outlive the view. The load starts at once.
    CustomerDetailView(WorkspaceController *ws, CustomerApi api, qint64 customerId, std::function<void()> onClose,
                       std::function<void(const Customer &)> onChanged, std::function<void(qint64)> onDeleted,
                       std::function<void(qint64)> onOpenCustomer, const QIcon &closeIcon, QWidget *parent = nullptr);
    ~CustomerDetailView() override;

    // Shows another customer in this view: the detail goes and the customer is loaded.
    void setCustomerId(qint64 customerId);
    qint64 customerId() const { return m_ctl->customerId(); }
    CustomerDetailController *controller() const { return m_ctl; }

    // The close button's icon: the host shows a back arrow while the detail stands alone and a
    // cross beside its list.
    void setCloseIcon(const QIcon &icon);
    const QIcon &closeIcon() const { return m_closeIcon; }

    // What shows, for tests and the host.
    QToolButton *closeButton() const;
    QWidget *skeleton() const { return m_skeleton; }
    EmptyState *errorState() const { return m_errorState; }
    QPushButton *retryButton() const { return m_retry; }
    QWidget *header() const { return m_header; }
    // The header stands above the scrolling sections (not among them).
    bool headerFixed() const;
    QStringList pillLabels() const;
    QString lineNameLine() const;
    QPushButton *messageButton() const { return m_message; }
    QPushButton *newBookingButton() const { return m_newBooking; }
    QToolButton *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_menu; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *birthdayField() const { return m_birthday; }
    QToolButton *birthdayPickButton() const { return m_pickBirthday; }
    KitText *birthdayErrorText() const { return m_birthdayError; }
    LimitedTextEdit *noteField() const { return m_note; }
    CustomerFieldsEditor *fieldsEditor() const { return m_fields; }
    CustomerSection *fieldsSection() const { return m_fieldsSection; }
    CustomerTagsEditor *tagsEditor() const { return m_tags; }
    KitText *recentOnlyText() const { return m_recentOnly; }
    CustomerSection *lineSection() const { return m_lineSection; }
    LineUserIdBox *lineUserIdBox() const { return m_lineBox; }
    ToggleSwitch *blockSwitch() const { return m_blockSwitch; }
    KitText *blockExplainText() const { return m_blockExplain; }
    QWidget *saveBar() const { return m_saveBar; }
    QPushButton *revertButton() const { return m_revert; }
    QPushButton *saveButton() const { return m_save; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The basic inputs stand two a row.
    bool twoInputsARow() const { return m_twoColumns; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The member's questions.
    QCoro::Task<bool> confirmBlock(QString label, QString explanation) override;
    QCoro::Task<bool> confirmDelete(QString label) override;
    QCoro::Task<bool> confirmDeleteBookings(QString label, QString body) override;
    QCoro::Task<std::optional<qint64>> mergeWith(Customer current) override;
    void snack(const QString &text, bool error) override;

    QCoro::Task<void> pickBirthday();
    void build();
    QWidget *buildBasicSection();
    void refresh();
    void showError(const std::optional<QString> &text);
    void refreshHeader(const Customer &customer);
    void refreshBookings();
    void showSeeded();
    void placeHeader();
    void placeInputs();
    void makeFieldsEditor();

    CustomerDetailController *m_ctl = nullptr;
    QPointer<WorkspaceController> m_ws;
    CustomerApi m_api;
    std::function<void()> m_onClose;
    QIcon m_closeIcon;
    bool m_seeding = false;
    bool m_twoColumns = true;
    std::optional<Customer> m_shownCustomer;
    std::optional<QList<UpcomingBooking>> m_shownBookings;

    QWidget *m_noDetail = nullptr;
    QVBoxLayout *m_noDetailColumn = nullptr;
    std::optional<QString> m_errorText;
    QList<CustomerFormField> m_shownFields;
    QHBoxLayout *m_identityRow = nullptr;
    QWidget *m_identityBox = nullptr;
    QToolButton *m_noDetailClose = nullptr;
    QWidget *m_skeleton = nullptr;
    EmptyState *m_errorState = nullptr;
    QPushButton *m_retry = nullptr;
    QWidget *m_detailBox = nullptr;
    QVBoxLayout *m_fixedHost = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QWidget *m_header = nullptr;
    class HeaderView;
    HeaderView *m_headerView = nullptr;
    QToolButton *m_headerClose = nullptr;
    QPushButton *m_message = nullptr;
    QPushButton *m_newBooking = nullptr;
    QToolButton *m_more = nullptr;
    QMenu *m_menu = nullptr;
    QWidget *m_statsHost = nullptr;
    QWidget *m_basicBox = nullptr;
    QList<QWidget *> m_inputCells;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_birthday = nullptr;
    QToolButton *m_pickBirthday = nullptr;
    KitText *m_birthdayError = nullptr;
    LimitedTextEdit *m_note = nullptr;
    QWidget *m_fieldsHost = nullptr;
    CustomerFieldsEditor *m_fields = nullptr;
    CustomerSection *m_fieldsSection = nullptr;
    CustomerTagsEditor *m_tags = nullptr;
    KitText *m_recentOnly = nullptr;
    QWidget *m_bookingsBox = nullptr;
    CustomerSection *m_lineSection = nullptr;
    QWidget *m_lineHost = nullptr;
    LineUserIdBox *m_lineBox = nullptr;
    ToggleSwitch *m_blockSwitch = nullptr;
    KitText *m_blockExplain = nullptr;
    QWidget *m_blockRow = nullptr;
    KitText *m_footer = nullptr;
    QWidget *m_saveBar = nullptr;
    QPushButton *m_revert = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace tovalia
