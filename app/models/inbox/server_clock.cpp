/*
 * Estimates the server's clock and counts a reply window down by it. Each sync turns a reply's
 * time into an offset sample, and once the median has moved far enough it is adopted and announced
 * by changed(). ReplyCountdown listens to that signal, recomputes and emits rebuild; between such
 * events its timer polls secondsLeft, so the display follows the estimated time and not a count of
 * ticks.
 */
#include "models/inbox/server_clock.h"

#include "core/clock.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("ReplyWindow", text); }

} // namespace

QString replyWindowExplanation()
{
    return tr("顧客傳訊息後 30 秒內，你送出的回覆會使用免費的 Reply API（不計入每月訊息額度）。"
              "超過時間、或 AI／自動回覆已經先回覆，就會改用 Push 傳送。");
}

QString fmtCountdown(double seconds)
{
    // Rounding up comes before the split, so 90.1 becomes 91 and reads "1:31". NaN, infinity and
    // negative values give "0:00", and the cap keeps the cast within 64 bits.
    const double up = std::ceil(seconds);
    const qint64 whole = std::isfinite(up) && up > 0 ? static_cast<qint64>(std::min(up, 1e12)) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// ---- ServerClock ----

ServerClock::ServerClock(const Clock *deviceClock, QObject *parent) : QObject(parent), m_clock(deviceClock) {}

void ServerClock::sync(const Json &serverTime)
{
    if (!serverTime.is_number())
        return;
    const double secs = serverTime.get<double>();
    // The milliseconds must fit in 64 bits with room for the half second added below.
    if (!(secs > 0) || !(secs * 1000 < 9.0e18))
        return;
    // The half second puts a time cut to whole seconds in the middle of its second: 100 s against
    // a device at 99800 ms measures 700.
    const qint64 measured = std::llround(secs * 1000) + 500 - m_clock->nowMs();
    m_samples.append(measured);
    if (m_samples.size() > kSamples)
        m_samples.removeFirst();
    QList<qint64> sorted = m_samples;
    std::sort(sorted.begin(), sorted.end());
    // With an even number of samples this takes the upper middle one: 100 and 900 give 900.
    const qint64 median = sorted.at(sorted.size() / 2);
    // Compared with the adopted offset, not the previous median, so slow drift adds up until it
    // counts.
    if (std::abs(median - m_offsetMs) >= kThresholdMs) {
        m_offsetMs = median;
        Q_EMIT changed();
    }
}

qint64 ServerClock::nowMs() const { return m_clock->nowMs() + m_offsetMs; }

double ServerClock::secondsLeft(std::optional<qint64> expiresAt) const
{
    if (!expiresAt)
        return 0;
    const double left = (static_cast<double>(*expiresAt) * 1000 - static_cast<double>(nowMs())) / 1000;
    return left > 0 ? left : 0;
}

// ---- ReplyCountdown ----

ReplyCountdown::ReplyCountdown(ServerClock *clock, QObject *parent) : QObject(parent)
{
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ReplyCountdown::tick);
    setClock(clock);
}

void ReplyCountdown::setClock(ServerClock *clock)
{
    // Without this the old clock's changes would go on restarting the countdown.
    if (m_clock)
        disconnect(m_clock, nullptr, this, nullptr);
    m_clock = clock;
    if (m_clock)
        connect(m_clock, &ServerClock::changed, this, &ReplyCountdown::restart);
    restart();
}

void ReplyCountdown::setExpiresAt(std::optional<qint64> expiresAt)
{
    if (expiresAt == m_expiresAt)
        return;
    m_expiresAt = expiresAt;
    restart();
}

double ReplyCountdown::secondsLeft() const { return m_clock ? m_clock->secondsLeft(m_expiresAt) : 0; }

qint64 ReplyCountdown::wholeLeft() const { return static_cast<qint64>(std::ceil(secondsLeft())); }

void ReplyCountdown::restart()
{
    m_timer.stop();
    m_whole = wholeLeft();
    if (m_whole > 0)
        m_timer.start();
    Q_EMIT rebuild(secondsLeft());
}

void ReplyCountdown::tick()
{
    const qint64 whole = wholeLeft();
    if (whole < 1)
        m_timer.stop();
    // Reaching 0 is announced in the same tick that stops the timer.
    if (whole != m_whole) {
        m_whole = whole;
        Q_EMIT rebuild(secondsLeft());
    }
}

} // namespace tovalia

#include "moc_server_clock.cpp"
