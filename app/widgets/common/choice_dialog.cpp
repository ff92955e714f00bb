/*
 * Reports one yes or no however the dialog ends: done() handles a close, the destructor a dialog
 * that goes away without one.
 */
#include "widgets/common/choice_dialog.h"

namespace tovalia {

ChoiceDialog::ChoiceDialog(const QString &title, const QIcon &icon, QWidget *body, QWidget *parent)
    : AppDialog(title, icon, body, parent)
{
}

ChoiceDialog::~ChoiceDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void ChoiceDialog::confirm()
{
    // Set before accept(), which runs done() and settles the answer there.
    m_once.chosen = true;
    accept();
}

void ChoiceDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

QCoro::Task<bool> answerOf(ChoiceDialog *dialog)
{
    co_return co_await AnswerAwaiter<ChoiceDialog, bool>(dialog);
}

} // namespace tovalia

#include "moc_choice_dialog.cpp"
