#pragma once

// Owns a POSIX file descriptor and closes it once.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd);
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    // Closes now and returns the close's errno, 0 on success (NFS reports write errors there).
    int close();

private:
    int m_fd;
};
