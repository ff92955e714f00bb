// Starting coroutines that nobody awaits (from slots, timers and buttons), and waiting for a
// signal of an object that may end first.
#pragma once

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace tovalia {

// Runs `task` to its end without a waiter. A failure is logged with `what` and goes no further,
// so it can never reach the event loop. Owners guard their own state with QPointer inside the task.
void startDetached(QCoro::Task<void> task, const char *what);

namespace detail {

template <typename... Args>
struct ValueOfArgs {
    using Type = std::tuple<std::remove_cvref_t<Args>...>;
};
template <typename Arg>
struct ValueOfArgs<Arg> {
    using Type = std::remove_cvref_t<Arg>;
};

template <typename Signal>
struct SignalValue;

// What a wait on a signal yields: an empty tuple for a signal without arguments, the argument of
// a one-argument signal, else all of them as a tuple.
template <typename Class, typename Result, typename... Args>
struct SignalValue<Result (Class::*)(Args...)> {
    using Type = typename ValueOfArgs<Args...>::Type;
};

// The awaiter behind signalOrDestroyed(). Connected only while a coroutine waits on it; the
// context object it connects through ends with it, and with it every connection and queued call.
template <typename Sender, typename Signal>
class SignalOrDestroyed {
public:
    using Value = typename SignalValue<Signal>::Type;

    SignalOrDestroyed(Sender *sender, Signal signal) : m_sender(sender), m_signal(signal) {}
    // Moved only before the wait starts (the connections refer to where it waits).
    SignalOrDestroyed(SignalOrDestroyed &&) noexcept = default;
    SignalOrDestroyed(const SignalOrDestroyed &) = delete;
    SignalOrDestroyed &operator=(const SignalOrDestroyed &) = delete;
    SignalOrDestroyed &operator=(SignalOrDestroyed &&) = delete;

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        m_waiter = waiter;
        m_context = std::make_unique<QObject>();
        QObject *context = m_context.get();
        QObject::connect(m_sender.data(), m_signal, context, [this, context](const auto &...args) {
            if (m_value)
                return;
            m_value.emplace(args...);
            // Resumed from the event loop, as a queued connection would, not inside the emitter.
            QMetaObject::invokeMethod(context, [this] { resume(); }, Qt::QueuedConnection);
        });
        // Resumed at once: the event loop may never run again (the end of the program).
        QObject::connect(m_sender.data(), &QObject::destroyed, context, [this] { resume(); });
    }

    std::optional<Value> await_resume() { return std::move(m_value); }

private:
    void resume()
    {
        if (m_resumed)
            return;
        m_resumed = true;
        m_waiter.resume(); // may end the wait, and this object with it
    }

    QPointer<Sender> m_sender;
    Signal m_signal;
    std::coroutine_handle<> m_waiter;
    std::unique_ptr<QObject> m_context;
    std::optional<Value> m_value;
    bool m_resumed = false;
};

} // namespace detail

// Awaits `signal` of `sender` or the sender's end, whichever comes first, and resumes in both
// cases: with the signal's value (see detail::SignalValue), or std::nullopt when the sender was
// destroyed without emitting it (or was null). A signal resumes the waiter from the event loop, as
// QCoro's own signal wait does. A destruction before that resumes it at once, inside the sender's
// destructor, with the signal's value if it had come: so the waiter touches the sender only through
// a QPointer it checks (one to a QObject is already null there; one to a widget is not yet, so a
// widget sender is not touched after the wait at all), and checks its own QPointer self as usual.
// Use it wherever the object emitting the awaited signal can end without emitting it, or before
// the event loop delivers it; a bare signal wait would then never resume and its coroutine frame
// would leak.
template <typename Sender, typename Signal>
[[nodiscard]] detail::SignalOrDestroyed<Sender, Signal> signalOrDestroyed(Sender *sender, Signal signal)
{
    static_assert(std::is_base_of_v<QObject, Sender>, "the sender is a QObject");
    return detail::SignalOrDestroyed<Sender, Signal>(sender, signal);
}

} // namespace tovalia
