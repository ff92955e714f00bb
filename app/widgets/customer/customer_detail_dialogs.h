// The questions of the customer detail's actions: block, delete, and delete together with the
// bookings. Each opens at once over the window (never run modally) and answers once by `answered`:
// true only through its confirm button, false for "取消", closing or the dialog going away.
#pragma once

#include "widgets/common/choice_dialog.h"

class QPushButton;

namespace tovalia {

class CustomerChoiceDialog : public ChoiceDialog {
    Q_OBJECT
public:
    CustomerChoiceDialog(const QString &title, const QIcon &icon, const QString &message, const QString &confirmLabel,
                         QWidget *parent = nullptr);

    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

// "封鎖「label」？" with what blocking does; "封鎖" answers true.
CustomerChoiceDialog *askBlockCustomer(QWidget *context, const QString &label, const QString &explanation);
// "刪除「label」？"; "刪除" answers true.
CustomerChoiceDialog *askDeleteCustomer(QWidget *context, const QString &label);
// "連同預約一起刪除「label」？" with `body`; "連同預約刪除" answers true.
CustomerChoiceDialog *askDeleteCustomerBookings(QWidget *context, const QString &label, const QString &body);

} // namespace tovalia
