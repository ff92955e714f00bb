/*
 * Builds three customer questions on one ChoiceDialog subclass. The ask functions put together
 * title, icon, message and confirm label; openChoice() creates the dialog, opens it without
 * blocking and returns it, so the caller can connect to its answer. It deletes itself on closing,
 * so the returned pointer must not be kept past that.
 */
#include "widgets/customer/customer_detail_dialogs.h"

#include "theme/app_style.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QPushButton>

namespace tovalia {

namespace {

// CustomerChoiceDialog has its own tr() from Q_OBJECT, which hides this one inside the class: "取消"
// is looked up under the class's context, the titles under this one.
QString tr(const char *text) { return QCoreApplication::translate("CustomerDetailDialogs", text); }

KitText *messageText(const QString &message)
{
    auto *text = new KitText(message, textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    // Keeps text that looks like HTML from being rendered as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    return text;
}

CustomerChoiceDialog *openChoice(QWidget *context, const QString &title, Icon icon, const QString &message,
                                 const QString &confirmLabel)
{
    auto *dialog = new CustomerChoiceDialog(title, lineIcon(icon), message, confirmLabel, dialogParentOf(context));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace

CustomerChoiceDialog::CustomerChoiceDialog(const QString &title, const QIcon &icon, const QString &message,
                                           const QString &confirmLabel, QWidget *parent)
    : ChoiceDialog(title, icon, messageText(message), parent)
{
    setDestructive(true);
    setMaxWidth(480);
    setScrollable(true);
    setShowClose(true);
    m_cancel = textButton(tr("取消"), this);
    m_confirm = new DangerButton(confirmLabel, this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &ChoiceDialog::confirm);
    setActions({m_cancel, m_confirm});
}

CustomerChoiceDialog *askBlockCustomer(QWidget *context, const QString &label, const QString &explanation)
{
    // The title is joined from three pieces, so a label holding "%1" passes through unchanged.
    return openChoice(context, tr("封鎖「") + label + tr("」？"), Icon::block, explanation, tr("封鎖"));
}

CustomerChoiceDialog *askDeleteCustomer(QWidget *context, const QString &label)
{
    return openChoice(context, tr("刪除「") + label + tr("」？"), Icon::trash,
                      tr("顧客資料、標籤與備註會被刪除，無法復原。\n如果這位顧客有預約紀錄，會再詢問是否連同預約一起刪除。"),
                      tr("刪除"));
}

CustomerChoiceDialog *askDeleteCustomerBookings(QWidget *context, const QString &label, const QString &body)
{
    return openChoice(context, tr("連同預約一起刪除「") + label + tr("」？"), Icon::eventBusy, body, tr("連同預約刪除"));
}

} // namespace tovalia

#include "moc_customer_detail_dialogs.cpp"
