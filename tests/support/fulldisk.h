#pragma once

#include <QString>

// While alive, every atomic write of a file whose name starts with `namePrefix` goes to
// /dev/full, whose writes fail with ENOSPC exactly as a full file system's do.
class FullDisk
{
public:
    explicit FullDisk(const QString &namePrefix);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
};
