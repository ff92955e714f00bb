// The console reads time only through a Clock so that tests can move it.
#pragma once

#include <QDateTime>

namespace tovalia {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    // The process-wide system clock.
    static Clock *instance();
};

} // namespace tovalia
