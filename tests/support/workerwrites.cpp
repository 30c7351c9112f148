/*
 * Installs a global FileStore write hook for this object's lifetime. The hook counts and reports
 * writes of one file name that are made on threads other than the creating one.
 */
#include "workerwrites.h"

#include "data/store/filestore.h"

#include <QFileInfo>

WorkerWrites::WorkerWrites(const QString &fileName, std::function<void(int count)> onWrite)
{
    FileStore::setWriteHook([this, fileName, onWrite = std::move(onWrite)](const QString &path, int) {
        // The creating thread's own writes and writes to other file names are neither counted nor
        // reported.
        if (std::this_thread::get_id() == m_home || QFileInfo(path).fileName() != fileName) {
            return;
        }
        const int count = m_count.fetch_add(1) + 1;
        if (onWrite) {
            onWrite(count);
        }
    });
}

WorkerWrites::~WorkerWrites()
{
    // Removes the hook, so later writes run no callback into this destroyed object.
    FileStore::setWriteHook({});
}
