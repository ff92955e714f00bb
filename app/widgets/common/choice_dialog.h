// A question answered once with yes or no: true only through its confirm action (`confirm()`,
// which its confirm button calls), false for any other way it closes and for going away
// unanswered. It reports the answer once by `answered`; `answerOf` awaits it in a coroutine. The
// features make their own questions from it (their buttons, size and look).
#pragma once

#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QCoro/QCoroTask>

namespace tovalia {

class ChoiceDialog : public AppDialog {
    Q_OBJECT
public:
    ChoiceDialog(const QString &title, const QIcon &icon, QWidget *body, QWidget *parent = nullptr);
    ~ChoiceDialog() override;

    bool isAnswered() const { return m_once.isAnswered(); }
    bool answer() const { return m_once.answer(); }
    // Closes the dialog with true (what its confirm button does).
    void confirm();

Q_SIGNALS:
    void answered(bool confirmed);

protected:
    void done(int result) override;

private:
    AnswerOnce<bool> m_once;
};

// The answer of an opened question, once given.
QCoro::Task<bool> answerOf(ChoiceDialog *dialog);

} // namespace tovalia
