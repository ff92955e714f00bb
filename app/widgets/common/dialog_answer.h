// A question dialog's answer, given exactly once: what its confirm action chose when the dialog
// closes, and "no answer" (false, or nothing) when it goes without closing. An awaiter turns the
// dialog's `answered` signal into a coroutine result.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <coroutine>
#include <memory>

namespace tovalia {

template <typename Answer>
class AnswerOnce {
public:
    // What the confirm action chose; it becomes the answer when the dialog closes.
    Answer chosen{};

    bool isAnswered() const { return m_answered; }
    const Answer &answer() const { return m_answer; }

    // The dialog closes: true the first time, with the choice as the answer.
    bool settle()
    {
        if (m_answered)
            return false;
        m_answered = true;
        m_answer = chosen;
        return true;
    }

    // The dialog goes: true when it still owed an answer, which is then "no answer".
    bool settleUnanswered()
    {
        if (m_answered)
            return false;
        m_answered = true;
        m_answer = Answer{};
        return true;
    }

private:
    bool m_answered = false;
    Answer m_answer{};
};

// Waits for a dialog's one `answered` signal; the dialog answers in its destructor at the latest.
// The coroutine resumes from the event loop, never inside the dialog's own code. `Dialog` has
// `isAnswered()`, `answer()` and the signal `answered(Answer)`.
template <typename Dialog, typename Answer>
class AnswerAwaiter {
public:
    explicit AnswerAwaiter(Dialog *dialog) : m_dialog(dialog)
    {
        if (dialog)
            m_answer = dialog->answer();
    }

    bool await_ready() const { return !m_dialog || m_dialog->isAnswered(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        QObject *guard = m_guard.get();
        QObject::connect(m_dialog, &Dialog::answered, guard, [this, guard, handle](const Answer &answer) {
            m_answer = answer;
            QTimer::singleShot(0, guard, [handle] { handle.resume(); });
        });
    }
    Answer await_resume() { return m_dialog && m_dialog->isAnswered() ? m_dialog->answer() : m_answer; }

private:
    QPointer<Dialog> m_dialog;
    Answer m_answer{};
    std::unique_ptr<QObject> m_guard = std::make_unique<QObject>();
};

} // namespace tovalia
