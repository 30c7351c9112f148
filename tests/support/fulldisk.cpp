/*
 * Installs a FileStore write hook that, for files whose name starts with the prefix, points the
 * write descriptor at /dev/full; the destructor clears the hook. If /dev/full cannot be opened,
 * the write goes through.
 */
#include "fulldisk.h"

#include "data/store/filestore.h"

#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

FullDisk::FullDisk(const QString &namePrefix)
{
    FileStore::setWriteHook([namePrefix](const QString &path, int descriptor) {
        if (!QFileInfo(path).fileName().startsWith(namePrefix)) {
            return;
        }
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (full >= 0) {
            ::dup2(full, descriptor);
            ::close(full);
        }
    });
}

FullDisk::~FullDisk()
{
    FileStore::setWriteHook({});
}
