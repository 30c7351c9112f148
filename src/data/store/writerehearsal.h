#pragma once

#include <QByteArray>
#include <QObject>

class QTimer;

// Hands a save's write buffer to the kernel once, a slice at a time while the app is idle, on
// the thread that saves, before the first save writes from it.
//
// On a virtual machine whose host backs guest memory only once it is touched, and takes back
// what the guest leaves free, the kernel's first pass over fresh memory costs several times
// its later ones: at 100,000 tasks the first save after launch spent 150-300 ms in write(2),
// copying 40 MB out of a buffer that only user code had touched into fresh page cache, where
// later saves from the same buffer spent 5-20 ms. The rehearsal pays that while nobody waits.
// The bytes go into an anonymous memory file, dropped when done: nothing reaches a disk.
class WriteRehearsal : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kSliceBytes = 1 << 20;

    explicit WriteRehearsal(QObject *parent = nullptr);
    ~WriteRehearsal() override;

    // Starts over with `buffer`, shared (not copied) until finished or stopped.
    void start(const QByteArray &buffer);
    // Lets go of the buffer at once. Before anything writes into the buffer: while shared,
    // a write would copy it whole.
    void stop();
    [[nodiscard]] bool isRunning() const { return m_file >= 0; }

Q_SIGNALS:
    // Every slice was handed over, or the kernel refused one.
    void finished();

private:
    void step();

    QTimer *m_timer;
    QByteArray m_buffer;
    qsizetype m_done = 0;
    int m_file = -1;
};
