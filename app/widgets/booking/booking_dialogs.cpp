/*
 * Asks the user before a booking change goes ahead: a plain confirmation, a notice that offers
 * deactivating instead of deleting, and a request for a reason. The free functions build a dialog
 * over the caller's context, open it without blocking and return it, so the outcome arrives later
 * through the dialog. For the reason dialog, confirming stores the text, closing runs done(), and
 * done() emits the answer; the destructor covers the case where done() never ran. answerOf() lets
 * a coroutine await that answer.
 */
#include "widgets/booking/booking_dialogs.h"

#include "theme/theme_manager.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/text_limit.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <coroutine>
#include <memory>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Gives the free functions here one translation context; without a loaded translation the Chinese
// source text itself is shown.
QString tr(const char *text) { return QCoreApplication::translate("BookingDialogs", text); }

KitText *messageText(const QString &message, bool muted)
{
    auto *text = new KitText(message, textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    // Titles or names inside a message may contain characters such as "<"; plain text shows them
    // as they are instead of reading them as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    if (muted)
        text->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return text;
}

// Settings shared by the dialogs here. Because closing deletes the dialog, it must be created with
// new, and a caller that keeps the returned pointer must not use it after the close.
void frame(AppDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMaxWidth(480);
    dialog->setScrollable(true);
    dialog->setShowClose(true);
}

} // namespace

// ---- BookingChoiceDialog

BookingChoiceDialog *confirmBookingAction(QWidget *context, const QString &title, const QString &message,
                                          const QString &confirmLabel, bool destructive)
{
    auto *dialog = new BookingChoiceDialog(
        title, destructive ? lineIcon(Icon::warning) : lineIcon(Icon::help), messageText(message, false),
        dialogParentOf(context));
    frame(dialog);
    dialog->setDestructive(destructive);
    QPushButton *cancel = textButton(tr("取消"), dialog);
    QPushButton *confirm = destructive ? new DangerButton(confirmLabel, dialog) : filledButton(confirmLabel, dialog);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &BookingChoiceDialog::confirm);
    dialog->setActions({cancel, confirm});
    dialog->open();
    return dialog;
}

// Confirming here means "deactivate", not "delete"; dismissing rejects the dialog. The change
// itself is left to the caller.
BookingChoiceDialog *showInUseDialog(QWidget *context, const QString &title, const QString &message)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(messageText(message, false));
    auto *tip = new Callout(tr("可以先把它改為「停用」：顧客將無法再預約，既有的預約不受影響；等預約都結束後再刪除。"),
                            StatusTone::info);
    tip->setIcon(lineIcon(Icon::lightbulb));
    column->addWidget(tip);
    auto *dialog = new BookingChoiceDialog(title, lineIcon(Icon::eventBusy), body, dialogParentOf(context));
    frame(dialog);
    dialog->setGroupKey(u"bookings"_s);
    QPushButton *dismiss = textButton(tr("知道了"), dialog);
    QPushButton *deactivate = filledButton(tr("改為停用"), dialog);
    QObject::connect(dismiss, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(deactivate, &QPushButton::clicked, dialog, &BookingChoiceDialog::confirm);
    dialog->setActions({dismiss, deactivate});
    dialog->open();
    return dialog;
}

// ---- BookingReasonDialog

namespace {

// The caller creates `field` so that the preset buttons can write into it; adding it to the column
// hands its ownership to the body.
QWidget *reasonBody(const QString &message, const QStringList &presets, LimitedTextEdit *field)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(messageText(message, true));
    column->addSpacing(16);
    if (!presets.isEmpty()) {
        auto *heading = new KitText(tr("常用原因"), textStyle(TextRole::titleSmall));
        column->addWidget(heading);
        column->addSpacing(8);
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(chips, 8, 8);
        for (const QString &preset : presets) {
            QPushButton *chip = outlinedButton(preset, chips);
            chip->setObjectName(u"reasonPreset"_s);
            // A preset replaces whatever was typed and stays editable. setPlainText leaves the
            // cursor at the start, so it is moved to the end for typing on.
            QObject::connect(chip, &QPushButton::clicked, field, [field, preset] {
                field->setPlainText(preset);
                field->moveCursor(QTextCursor::End);
                field->setFocus();
            });
            flow->addWidget(chip);
        }
        column->addWidget(chips);
        column->addSpacing(14);
    }
    auto *label = new KitText(tr("原因（選填，會通知顧客）"), textStyle(TextRole::labelLarge));
    label->setBuddy(field);
    field->setAccessibleName(label->text());
    column->addWidget(label);
    column->addSpacing(6);
    column->addWidget(field);
    column->addSpacing(4);
    column->addWidget(new TextLimitCounter(field));
    return body;
}

} // namespace

BookingReasonDialog::BookingReasonDialog(const QString &title, const QString &message, const QString &confirmLabel,
                                         const QStringList &presets, QWidget *parent)
    : AppDialog(title, lineIcon(Icon::eventBusy),
                reasonBody(message, presets, new LimitedTextEdit(TextLimit(kMaxReason))), parent)
{
    // The field is created while the base class is being constructed, before m_field exists, so it
    // is looked up afterwards. This relies on the body already belonging to the dialog and holding
    // a single LimitedTextEdit.
    m_field = findChild<LimitedTextEdit *>();
    m_field->setLineRange(2, 3);
    frame(this);
    setDestructive(true);
    QPushButton *back = textButton(tr("返回"), this);
    auto *confirmButton = new DangerButton(confirmLabel, this);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirmButton, &QPushButton::clicked, this, &BookingReasonDialog::confirm);
    setActions({back, confirmButton});
}

BookingReasonDialog::~BookingReasonDialog()
{
    // A dialog can be destroyed without done(), for instance together with its parent; listeners
    // then get their answer from here.
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void BookingReasonDialog::confirm()
{
    // Must be stored before accept(), which leads to done() and emits the answer. "  full "
    // becomes "full"; a blank field gives an empty string and is accepted, since the reason is
    // optional.
    m_once.chosen = m_field->toPlainText().trimmed();
    accept();
}

void BookingReasonDialog::done(int result)
{
    // Accepting and rejecting both pass through here. Settling comes before the base call, so a
    // repeated done() during closing does not emit a second time.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

void BookingReasonDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    // Waits for the next event loop pass, so the focus set while the dialog is being shown does
    // not override this one. With the field as context, the call is dropped if the field is gone.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

BookingReasonDialog *askBookingReason(QWidget *context, const QString &title, const QString &message,
                                      const QString &confirmLabel, const QStringList &presets)
{
    auto *dialog = new BookingReasonDialog(title, message, confirmLabel, presets, dialogParentOf(context));
    dialog->open();
    return dialog;
}

// Call it while the dialog still exists, as it deletes itself on closing.
QCoro::Task<std::optional<QString>> answerOf(BookingReasonDialog *dialog)
{
    co_return co_await AnswerAwaiter<BookingReasonDialog, std::optional<QString>>(dialog);
}

} // namespace tovalia

#include "moc_booking_dialogs.cpp"
