// The free reply window's clock: an estimate of the cloud service's clock built from the
// "server_time" of its replies, and the countdown of one window by it.
#pragma once

#include "core/json.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <optional>

namespace tovalia {

class Clock;

// The explanation shown with every countdown.
QString replyWindowExplanation();

// Rounds up to whole seconds and writes minutes, ":" and two-digit seconds (29.2 → "0:30").
QString fmtCountdown(double seconds);

// The server's time as the device estimates it: the device clock plus the median of the last five
// measured offsets, adopted only when it moves 200 ms or more.
class ServerClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kSamples = 5;
    static constexpr qint64 kThresholdMs = 200;
    // The window the views show as full.
    static constexpr int kWindowSecs = 30;

    explicit ServerClock(const Clock *deviceClock, QObject *parent = nullptr);

    // One measurement from a reply's "server_time" (seconds); anything but a number above 0 is ignored.
    void sync(const Json &serverTime);
    qint64 nowMs() const;
    // Seconds until `expiresAt` (epoch seconds) by the estimated server time; never below 0, 0 when absent.
    double secondsLeft(std::optional<qint64> expiresAt) const;

    qint64 offsetMs() const { return m_offsetMs; }
    const QList<qint64> &samples() const { return m_samples; }
    const Clock *deviceClock() const { return m_clock; }

Q_SIGNALS:
    // A new offset was adopted.
    void changed();

private:
    const Clock *m_clock;
    QList<qint64> m_samples; // oldest first
    qint64 m_offsetMs = 0;
};

// The seconds left of one window, re-announced whenever the whole number of seconds changes. A
// 200 ms timer runs only while whole seconds are left; a new offset, clock or expiry restarts it.
class ReplyCountdown : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 200;

    explicit ReplyCountdown(ServerClock *clock, QObject *parent = nullptr);

    void setExpiresAt(std::optional<qint64> expiresAt);
    std::optional<qint64> expiresAt() const { return m_expiresAt; }
    void setClock(ServerClock *clock);

    double secondsLeft() const;
    bool isTicking() const { return m_timer.isActive(); }

public Q_SLOTS:
    // The timer's step: compares whole seconds and announces a change.
    void tick();

Q_SIGNALS:
    // Rebuild with the seconds left now.
    void rebuild(double secondsLeft);

private:
    void restart();
    qint64 wholeLeft() const;

    QPointer<ServerClock> m_clock;
    std::optional<qint64> m_expiresAt;
    qint64 m_whole = 0;
    QTimer m_timer;
};

} // namespace tovalia
