/*
 * Runs a one-shot timer through a Linux timerfd on CLOCK_BOOTTIME, watched by a QSocketNotifier
 * that calls onReadable when the deadline passes. start first disarms any earlier deadline through
 * stop, then arms the descriptor. m_active is shared by start, stop and both firing paths, so an
 * expiry that finds the timer inactive emits nothing. When timerfd_create fails, a QTimer single
 * shot stands in.
 */
#include "data/store/continuoustimer.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <sys/timerfd.h>
#include <unistd.h>

ContinuousTimer::ContinuousTimer(QObject *parent)
    : QObject(parent)
    , m_fd(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC))
{
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ContinuousTimer::onReadable);
    }
}

ContinuousTimer::~ContinuousTimer()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void ContinuousTimer::start(double seconds)
{
    stop();
    m_active = true;
    if (!std::isfinite(seconds) || seconds < 0) {
        seconds = 0;
    }
    // A year is far beyond any day boundary; it keeps the cast below defined.
    seconds = std::min(seconds, 366.0 * 86400.0);
    if (m_fd < 0) {
        // Without timerfd fall back to a timer that stops during sleep.
        QTimer::singleShot(static_cast<int>(std::ceil(seconds * 1000.0)), this, [this] {
            if (m_active) {
                m_active = false;
                Q_EMIT timeout();
            }
        });
        return;
    }
    itimerspec deadline {};
    // Splits seconds into whole seconds and nanoseconds: 1.25 gives tv_sec 1 and tv_nsec
    // 250000000. it_interval stays zero, so the timer fires once.
    const auto whole = static_cast<time_t>(std::floor(seconds));
    deadline.it_value.tv_sec = whole;
    deadline.it_value.tv_nsec = static_cast<long>((seconds - double(whole)) * 1e9);
    if (deadline.it_value.tv_sec == 0 && deadline.it_value.tv_nsec == 0) {
        deadline.it_value.tv_nsec = 1; // zero would disarm the timer
    }
    ::timerfd_settime(m_fd, 0, &deadline, nullptr);
}

void ContinuousTimer::stop()
{
    m_active = false;
    if (m_fd >= 0) {
        const itimerspec disarm {};
        ::timerfd_settime(m_fd, 0, &disarm, nullptr);
        quint64 expirations = 0;
        // Drains any expiration already counted, so the notifier does not report a stale one. The
        // descriptor is non-blocking, so read returns -1 once it is empty, which ends the loop.
        while (::read(m_fd, &expirations, sizeof expirations) > 0) { }
    }
}

void ContinuousTimer::onReadable()
{
    quint64 expirations = 0;
    if (::read(m_fd, &expirations, sizeof expirations) != sizeof expirations) {
        return;
    }
    if (m_active) {
        m_active = false;
        Q_EMIT timeout();
    }
}
