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

void SyncRecordJsonCache::write(JsonWriter &writer, const SyncRecordMap<TaskItem> &records)
{
    const int depth = writer.depth();
    if (m_format != writer.format() || m_depth != depth) {
        m_entries.clear();
        m_format = writer.format();
        m_depth = depth;
    }
    // Both sides are in key order: walk them together, reusing the entries of unchanged records.
    QList<Entry> entries;
    entries.reserve(records.size());
    qsizetype old = 0;
    JsonWriter fragment = JsonWriter::fragment(m_format, depth);
    for (auto it = records.begin(); it != records.end(); ++it) {
        while (old < m_entries.size() && m_entries.at(old).key < it.key()) {
            ++old;
        }
        const bool reusable = old < m_entries.size() && m_entries.at(old).key == it.key() && m_entries.at(old).id == it->id
            && encodesIdentically(m_entries.at(old).record, it->record);
        if (reusable) {
            entries.append(std::move(m_entries[old]));
        } else {
            it->record.write(fragment);
            entries.append(Entry { it.key(), it->id, it->record, fragment.takeFragment() });
        }
        writer.key(entries.last().id);
        writer.rawValue(entries.last().bytes);
    }
    m_entries = std::move(entries);
}
