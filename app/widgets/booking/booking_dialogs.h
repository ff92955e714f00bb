// The small modal dialogs of the booking screens: the confirmation of an action, the notice that
// bookings still use a service or resource, and the reason asked when a booking is cancelled or
// rejected. Each opens at once (never modally run) and reports its answer once by `answered`;
// `answerOf` awaits it in a coroutine. Any dismissal other than the confirm button answers false
// (or nothing for the reason), also when the dialog goes with its window.
#pragma once

#include "widgets/common/app_dialog.h"
#include "widgets/common/choice_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tovalia {

class LimitedTextEdit;

class BookingChoiceDialog : public ChoiceDialog {
    Q_OBJECT
public:
    using ChoiceDialog::ChoiceDialog;
};

class BookingReasonDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxReason = 200;

    BookingReasonDialog(const QString &title, const QString &message, const QString &confirmLabel,
                        const QStringList &presets, QWidget *parent = nullptr);
    ~BookingReasonDialog() override;

    LimitedTextEdit *field() const { return m_field; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<QString> answer() const { return m_once.answer(); }
    // Closes the dialog with the field's text, trimmed (what its confirm button does).
    void confirm();

Q_SIGNALS:
    void answered(std::optional<QString> reason);

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    LimitedTextEdit *m_field = nullptr;
    AnswerOnce<std::optional<QString>> m_once;
};

// A question before an action: "取消" and the confirm label (in the error colour when
// destructive). True only through the confirm button.
BookingChoiceDialog *confirmBookingAction(QWidget *context, const QString &title, const QString &message,
                                          const QString &confirmLabel, bool destructive = false);
// A service or resource that bookings still use cannot be deleted: "知道了" or "改為停用" (true).
BookingChoiceDialog *showInUseDialog(QWidget *context, const QString &title, const QString &message);
// The reason for cancelling or rejecting a booking: the trimmed text (possibly empty) through the
// confirm button, nothing for "返回" and any other dismissal.
BookingReasonDialog *askBookingReason(QWidget *context, const QString &title, const QString &message,
                                      const QString &confirmLabel, const QStringList &presets);

// The answer of an opened dialog, once given (a choice's: answerOf(ChoiceDialog *)).
QCoro::Task<std::optional<QString>> answerOf(BookingReasonDialog *dialog);

} // namespace tovalia
