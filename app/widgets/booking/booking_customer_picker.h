// Picking a customer from the shop's roster for a booking: the search dialog, the compact card
// of one customer (CustomerSummaryTile, also painted as the rows of the dialog's list), and the
// customer step of the create-booking dialog.
#pragma once

#include "models/booking/booking_models.h"
#include "theme/status_tone.h"
#include "widgets/booking/booking_dialog_frame.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace tovalia {

class BookingStore;
class KitText;
class StatusPill;

struct CustomerPill {
    QString label;
    StatusTone tone;
};
// After the title: "LINE" (with LINE), "已封鎖" (blocked), "未到 n 次" (no-shows).
QList<CustomerPill> customerPills(const CustomerLite &customer);
// The phone, "LINE：" and the display name when it differs from the name, "來店 n 次"; joined by "・".
QString customerSummaryLine(const CustomerLite &customer);
// The first user-perceived character of the label.
QString customerInitial(const CustomerLite &customer);

// The search results, in the store's order.
class CustomerResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { CustomerIdRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void setCustomers(const QList<CustomerLite> &customers);
    const QList<CustomerLite> &customers() const { return m_customers; }
    std::optional<CustomerLite> customerAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<CustomerLite> m_customers;
};

// Paints a result row as a CustomerSummaryTile.
class CustomerSummaryDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// An outlined card of one customer: avatar, title with pills, summary line, optional trailing
// view; tappable when given a tap action.
class CustomerSummaryTile : public QWidget {
    Q_OBJECT
public:
    CustomerSummaryTile(const CustomerLite &customer, std::function<void()> onTap = {}, QWidget *trailing = nullptr,
                        QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QStringList pillLabels() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CustomerLite m_customer;
    std::function<void()> m_onTap;
    KitText *m_title = nullptr;
    KitText *m_subtitle = nullptr;
    QList<StatusPill *> m_pills;
};

// The search dialog: a search field (300 ms after the last keystroke, or at once on Enter) over
// the result states. Answers once with the tapped customer, or nothing when closed otherwise.
class CustomerPickerDialog : public BookingDialogFrame {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;

    CustomerPickerDialog(BookingStore *data, QWidget *parent = nullptr);
    ~CustomerPickerDialog() override;

    QLineEdit *searchField() const { return m_field; }
    QTimer *debounce() const { return m_debounce; }
    CustomerResultModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    // The muted line of an empty result, or empty.
    QString emptyText() const;
    bool isAnswered() const { return m_answered; }

    // Runs a search with the field's text now.
    void search();
    // Closes the dialog with `customer`.
    void pick(const CustomerLite &customer);
    // A mouse press on `window` (the one under the dialog) closes the dialog with nothing.
    void closeOnPressIn(QWidget *window);

    void reject() override;

Q_SIGNALS:
    void answered(const std::optional<tovalia::CustomerLite> &customer);

protected:
    void done(int result) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> runSearch();
    void refresh();

    QPointer<BookingStore> m_data;
    QLineEdit *m_field = nullptr;
    QTimer *m_debounce = nullptr;
    CustomerResultModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QStackedWidget *m_states = nullptr;
    KitText *m_empty = nullptr;
    QWidget *m_errorBox = nullptr;
    bool m_hasResults = false;
    bool m_loading = false;
    std::optional<QString> m_error;
    int m_generation = 0;
    std::optional<CustomerLite> m_choice;
    bool m_answered = false;
    QPointer<QWidget> m_outside;
};

// Opens the picker over `context` (closed also by a click outside it).
CustomerPickerDialog *showCustomerPicker(QWidget *context, BookingStore *data);
// The picker's answer, once given.
QCoro::Task<std::optional<CustomerLite>> answerOf(CustomerPickerDialog *dialog);

// The customer step of the create-booking dialog, fed with the dialog's flags and its chosen
// customer: a progress line while the dialog loads its customer, else the button that opens the
// picker, else the chosen customer's card with "更換" and the clear button.
class BookingCustomerStep : public QWidget {
    Q_OBJECT
public:
    BookingCustomerStep(std::function<void()> onPick, std::function<void()> onClear, QWidget *parent = nullptr);

    void setState(bool loadingCustomer, bool submitting, const std::optional<CustomerLite> &chosen);
    QPushButton *pickButton() const { return m_pick; }
    QPushButton *changeButton() const { return m_change; }
    QWidget *clearButton() const { return m_clear; }
    CustomerSummaryTile *tile() const { return m_tile; }

private:
    void rebuild();

    std::function<void()> m_onPick;
    std::function<void()> m_onClear;
    bool m_loading = false;
    bool m_submitting = false;
    std::optional<CustomerLite> m_chosen;
    bool m_built = false;
    QWidget *m_body = nullptr;
    QPushButton *m_pick = nullptr;
    QPushButton *m_change = nullptr;
    QWidget *m_clear = nullptr;
    CustomerSummaryTile *m_tile = nullptr;
};

} // namespace tovalia

Q_DECLARE_METATYPE(std::optional<tovalia::CustomerLite>)
