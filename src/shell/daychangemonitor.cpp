#include "daychangemonitor.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimeZone>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

const QString kLocaltime = QStringLiteral("/etc/localtime");

QString systemZoneID()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

} // namespace

DayChangeMonitor::DayChangeMonitor(QObject *parent)
    : QObject(parent)
{
    watchClock();
    watchZone();
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                                         SLOT(onPrepareForSleep(bool)));
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                Q_EMIT notified(Reason::BecameActive);
            }
        });
    }
}

DayChangeMonitor::~DayChangeMonitor()
{
    if (m_clockFd >= 0) {
        ::close(m_clockFd);
    }
}

void DayChangeMonitor::onPrepareForSleep(bool sleeping)
{
    if (!sleeping) {
        Q_EMIT notified(Reason::Woke);
    }
}

// An absolute CLOCK_REALTIME timer far in the future with TFD_TIMER_CANCEL_ON_SET: the kernel
// cancels it (read fails with ECANCELED) whenever the wall clock is set, which is exactly the
// "clock changed" event; it never expires on its own.
void DayChangeMonitor::watchClock()
{
    m_clockFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_clockFd < 0) {
        return;
    }
    armClockTimer();
    m_clockNotifier = new QSocketNotifier(m_clockFd, QSocketNotifier::Read, this);
    connect(m_clockNotifier, &QSocketNotifier::activated, this, &DayChangeMonitor::onClockReadable);
}

void DayChangeMonitor::armClockTimer()
{
    itimerspec deadline {};
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // About a hundred years ahead: it is only ever cancelled, never expires.
    deadline.it_value.tv_sec = now.tv_sec + time_t(100) * 365 * 24 * 3600;
    ::timerfd_settime(m_clockFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &deadline, nullptr);
}

void DayChangeMonitor::onClockReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t read = ::read(m_clockFd, &expirations, sizeof expirations);
    const bool cancelled = read < 0 && errno == ECANCELED;
    // A cancelled timer stays cancelled until it is set again.
    armClockTimer();
    if (cancelled) {
        Q_EMIT notified(Reason::ClockChanged);
    }
}

// The zone is the /etc/localtime link. Tools replace the link rather than write through it,
// which ends a watch on the file itself, so /etc is watched as well and the file re-added.
void DayChangeMonitor::watchZone()
{
    if (!QFileInfo::exists(kLocaltime)) {
        return;
    }
    m_zoneID = systemZoneID();
    m_zoneWatcher = new QFileSystemWatcher(this);
    m_zoneWatcher->addPath(kLocaltime);
    m_zoneWatcher->addPath(QFileInfo(kLocaltime).absolutePath());
    connect(m_zoneWatcher, &QFileSystemWatcher::fileChanged, this, &DayChangeMonitor::onZoneFileChanged);
    connect(m_zoneWatcher, &QFileSystemWatcher::directoryChanged, this, &DayChangeMonitor::onZoneFileChanged);
}

void DayChangeMonitor::onZoneFileChanged()
{
    if (!m_zoneWatcher->files().contains(kLocaltime) && QFileInfo::exists(kLocaltime)) {
        m_zoneWatcher->addPath(kLocaltime);
    }
    const QString zoneID = systemZoneID();
    if (zoneID == m_zoneID) {
        return;
    }
    m_zoneID = zoneID;
    // The C library keeps its own copy of the zone.
    ::tzset();
    Q_EMIT notified(Reason::TimeZoneChanged);
}
