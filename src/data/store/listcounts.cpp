/*
 * Maps a list id to its sidebar count: four fixed ids first, then "folder:" ids by folder.
 */
#include "data/store/listcounts.h"

#include "data/core/text.h"

qsizetype ListCounts::folder(const QString &id) const
{
    return folders.value(Text::key(id), 0);
}

qsizetype ListCounts::list(const QString &id) const
{
    static const QString folderPrefix = QStringLiteral("folder:");
    if (id == QLatin1String("all")) {
        return all;
    }
    if (id == QLatin1String("today")) {
        return today;
    }
    if (id == QLatin1String("completed")) {
        return completed;
    }
    if (id == QLatin1String("trash")) {
        return trash;
    }
    if (id.startsWith(folderPrefix)) {
        // For example, "folder:abc" looks up "abc". An id matching nothing above, or a folder
        // absent from the hash, counts 0.
        return folder(id.mid(folderPrefix.size()));
    }
    return 0;
}
