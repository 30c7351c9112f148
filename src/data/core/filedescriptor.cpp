/*
 * Closes its descriptor once, in close() or the destructor.
 */
#include "data/core/filedescriptor.h"

#include <cerrno>

#include <unistd.h>

FileDescriptor::FileDescriptor(int fd)
    : m_fd(fd)
{
}

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

int FileDescriptor::close()
{
    if (m_fd < 0) {
        return 0;
    }
    const int result = ::close(m_fd);
    // Cleared even on failure, so the destructor never closes it again.
    m_fd = -1;
    return result == 0 ? 0 : errno;
}
