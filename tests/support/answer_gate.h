// Holds the answer of a scripted question until the test opens the gate: a view that is still
// asking while its controller ends, or while something else happens.
#pragma once

#include "core/task_util.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace tovalia::test {

class AnswerGate : public QObject {
    Q_OBJECT
public:
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

// Ends when `gate` opens (or goes); at once without a gate.
inline QCoro::Task<void> passGate(AnswerGate *gate)
{
    if (gate)
        co_await signalOrDestroyed(gate, &AnswerGate::opened);
}

} // namespace tovalia::test
