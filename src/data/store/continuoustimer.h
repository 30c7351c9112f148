#pragma once

#include <QObject>

class QSocketNotifier;

// A one-shot timer on CLOCK_BOOTTIME, which keeps counting while the machine sleeps; a
// QTimer stops during suspend, so a midnight wake-up set before the lid closed would be late.
// If the deadline passed during sleep, it fires as soon as the machine is back.
class ContinuousTimer : public QObject
{
    Q_OBJECT

public:
    explicit ContinuousTimer(QObject *parent = nullptr);
    ~ContinuousTimer() override;

    // Fires `timeout` once after `seconds` (fractions kept); replaces an earlier start.
    void start(double seconds);
    void stop();
    [[nodiscard]] bool isActive() const { return m_active; }

Q_SIGNALS:
    void timeout();

private:
    void onReadable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    bool m_active = false;
};
