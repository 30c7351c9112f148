#include "data/store/writerehearsal.h"

#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>

WriteRehearsal::WriteRehearsal(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    // One slice per pass of the event loop: a few milliseconds each, so input and painting go
    // on between them.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &WriteRehearsal::step);
}

WriteRehearsal::~WriteRehearsal()
{
    stop();
}

void WriteRehearsal::start(const QByteArray &buffer)
{
    stop();
    m_file = ::memfd_create("tamsel-write-rehearsal", MFD_CLOEXEC);
    if (m_file < 0) {
        return; // advice only: the first save then pays as it did
    }
    m_buffer = buffer;
    m_done = 0;
    m_timer->start();
}

void WriteRehearsal::stop()
{
    m_timer->stop();
    m_buffer = QByteArray();
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
}

void WriteRehearsal::step()
{
    const qsizetype count = std::min(kSliceBytes, m_buffer.size() - m_done);
    ssize_t written = 0;
    do {
        written = count > 0 ? ::write(m_file, m_buffer.constData() + m_done, size_t(count)) : 0;
    } while (written < 0 && errno == EINTR);
    m_done += std::max<qsizetype>(written, 0);
    if (written <= 0 || m_done >= m_buffer.size()) {
        stop();
        Q_EMIT finished();
    }
}
