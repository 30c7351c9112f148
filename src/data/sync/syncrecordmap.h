#pragma once

#include "data/sync/syncrecord.h"
#include "data/core/text.h"

#include <QMap>
#include <QString>

// Identifier → record of a snapshot. Identifiers compare by canonical equivalence: entries are
// keyed by Text::key(id), and each keeps the identifier text it was first given. The map is
// ordered, so iterating it never depends on hashing.
template<typename T>
class SyncRecordMap
{
public:
    struct Entry
    {
        QString id;
        SyncRecord<T> record;

        // The keys already matched the identifiers, so only the records are compared.
        friend bool operator==(const Entry &a, const Entry &b) { return a.record == b.record; }
    };
    using Entries = QMap<QString, Entry>;
    using const_iterator = typename Entries::const_iterator;

    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] bool contains(const QString &id) const { return m_entries.contains(Text::key(id)); }

    [[nodiscard]] const SyncRecord<T> *find(const QString &id) const
    {
        const auto it = m_entries.constFind(Text::key(id));
        return it == m_entries.cend() ? nullptr : &it->record;
    }
    [[nodiscard]] SyncRecord<T> *find(const QString &id)
    {
        const auto it = m_entries.find(Text::key(id));
        return it == m_entries.end() ? nullptr : &it->record;
    }

    // Adds the record, or replaces the record of an equivalent identifier (keeping its text).
    void insert(const QString &id, SyncRecord<T> record)
    {
        const QString key = Text::key(id);
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            m_entries.insert(key, Entry { id, std::move(record) });
        } else {
            it->record = std::move(record);
        }
    }

    // Iteration in key order: key() is the comparison key, value() the entry.
    [[nodiscard]] const_iterator begin() const { return m_entries.cbegin(); }
    [[nodiscard]] const_iterator end() const { return m_entries.cend(); }

    // Same identifiers with equal records; the order things were inserted plays no part.
    friend bool operator==(const SyncRecordMap &a, const SyncRecordMap &b) { return a.m_entries == b.m_entries; }

private:
    Entries m_entries;
};
