#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

// The system events after which the date the lists call "today" may be stale: the wall clock
// was set, the time zone changed, the application became active, the machine woke. Midnight
// itself is the store's own day loop. One per process; every source that the machine lacks
// (no system bus, no /etc/localtime) is simply left out.
class DayChangeMonitor : public QObject
{
    Q_OBJECT

public:
    enum class Reason {
        DayChanged,
        ClockChanged,
        TimeZoneChanged,
        BecameActive,
        Woke,
    };
    Q_ENUM(Reason)

    explicit DayChangeMonitor(QObject *parent = nullptr);
    ~DayChangeMonitor() override;

Q_SIGNALS:
    void notified(DayChangeMonitor::Reason reason);

private Q_SLOTS:
    // logind's PrepareForSleep, false once the machine is back.
    void onPrepareForSleep(bool sleeping);

private:
    void watchClock();
    void armClockTimer();
    void onClockReadable();
    void watchZone();
    void onZoneFileChanged();

    int m_clockFd = -1;
    QSocketNotifier *m_clockNotifier = nullptr;
    QFileSystemWatcher *m_zoneWatcher = nullptr;
    QString m_zoneID;
};
