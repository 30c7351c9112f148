#pragma once

#include "data/core/jsonwriter.h"
#include "data/sync/syncrecordmap.h"
#include "data/model/taskitem.h"

#include <QByteArray>
#include <QList>

// The encoded form of each task record of the last save, reused for records that are still
// the same; the replica is rewritten with the workspace on every edit (see TaskJsonCache).
class SyncRecordJsonCache
{
public:
    // Writes every record as a member of the object open in `writer`.
    void write(JsonWriter &writer, const SyncRecordMap<TaskItem> &records);

private:
    // Whether the records are those of the entries, in the same order.
    [[nodiscard]] bool sameKeys(const SyncRecordMap<TaskItem> &records) const;

    struct Entry
    {
        QString key;
        QString id;
        SyncRecord<TaskItem> record;
        QByteArray bytes;
    };

    QList<Entry> m_entries; // in the map's key order, as last written
    JsonWriter::Format m_format = JsonWriter::Format::Indented;
    int m_depth = -1;
};
