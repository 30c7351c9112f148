#include "data/sync/syncrecordjsoncache.h"

#include "data/model/taskjsoncache.h"

namespace {
bool encodesIdentically(const SyncRecord<TaskItem> &a, const SyncRecord<TaskItem> &b)
{
    if (!(a.presence == b.presence) || a.value.has_value() != b.value.has_value() || !(a.edits == b.edits)) {
        return false;
    }
    return !a.value || encodesIdentically(*a.value, *b.value);
}
} // namespace

bool SyncRecordJsonCache::sameKeys(const SyncRecordMap<TaskItem> &records) const
{
    if (m_entries.size() != records.size()) {
        return false;
    }
    qsizetype i = 0;
    for (auto it = records.begin(); it != records.end(); ++it, ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.key != it.key() || entry.id != it->id) {
            return false;
        }
    }
    return true;
}

void SyncRecordJsonCache::write(JsonWriter &writer, const SyncRecordMap<TaskItem> &records)
{
    const int depth = writer.depth();
    if (m_format != writer.format() || m_depth != depth) {
        m_entries.clear();
        m_format = writer.format();
        m_depth = depth;
    }
    JsonWriter fragment = JsonWriter::fragment(m_format, depth);
    // Writes the record through its entry, encoding it again unless the entry holds its encoding.
    const auto writeEntry = [&fragment, &writer](Entry &entry, const SyncRecord<TaskItem> &record) {
        if (entry.bytes.isEmpty() || !encodesIdentically(entry.record, record)) {
            record.write(fragment);
            entry.record = record;
            entry.bytes = fragment.takeFragment();
        }
        writer.key(entry.id);
        writer.rawValue(entry.bytes);
    };
    // An edit changes records but seldom the set of them: then the entries are refreshed where
    // they stand, since building a new list of 100,000 entries costs more than the save's write.
    if (sameKeys(records)) {
        Entry *entry = m_entries.data();
        for (auto it = records.begin(); it != records.end(); ++it, ++entry) {
            writeEntry(*entry, it->record);
        }
        return;
    }
    // Both sides are in key order: walk them together, taking over the entries of the same ids.
    QList<Entry> entries;
    entries.reserve(records.size());
    qsizetype old = 0;
    for (auto it = records.begin(); it != records.end(); ++it) {
        while (old < m_entries.size() && m_entries.at(old).key < it.key()) {
            ++old;
        }
        const bool same = old < m_entries.size() && m_entries.at(old).key == it.key() && m_entries.at(old).id == it->id;
        entries.append(same ? std::move(m_entries[old]) : Entry { it.key(), it->id, {}, {} });
        writeEntry(entries.last(), it->record);
    }
    m_entries = std::move(entries);
}
