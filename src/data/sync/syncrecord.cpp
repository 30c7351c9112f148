/*
 * Implements the per-item sync record for folders and tasks. stamp folds a local change into the
 * record, merging combines two devices' records, checkRevisions enforces the tick and name rules,
 * and decode, encode and write map the record to and from JSON. Stamping and merging both walk a
 * SyncField table, and a unit with no entry in edits takes the record's presence as its revision.
 * Decoding pools rule breaks into a flaw flag instead of failing at once, so a whole snapshot can
 * be read first and refused later by validation.
 */
#include "data/sync/syncrecord.h"

#include "data/core/json.h"
#include "data/core/text.h"
#include "data/sync/syncissue.h"

namespace {
// Declared only; the two specializations below supply each item type's reading.
template<typename T>
T decodeValue(const QJsonObject &object, bool &flawed);

template<>
TaskFolder decodeValue<TaskFolder>(const QJsonObject &object, bool &)
{
    // The folder specialization never sets the flag; it only decodes.
    return TaskFolder::decode(object);
}

// Every key whose reading default reads the clock or makes a random id must be present, so
// one file always reads as the same value.
template<>
TaskItem decodeValue<TaskItem>(const QJsonObject &object, bool &flawed)
{
    for (const QLatin1StringView key :
         { QLatin1StringView("id"), QLatin1StringView("createdAt"), QLatin1StringView("updatedAt"), QLatin1StringView("order") }) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull()) {
            flawed = true;
        }
    }
    // Decoding goes ahead even when a key was flagged, so the caller still gets a full record and
    // the decision is left to validation.
    return TaskItem::decode(object, Instant());
}

SyncEdits decodeEdits(const QJsonObject &object, bool &flawed)
{
    SyncEdits edits;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The revision is decoded before the duplicate test, so a broken revision throws even when
        // its key is a duplicate.
        const SyncRevision revision = SyncRevision::decode(Json::objectElement(it.value(), QLatin1StringView("edits")));
        // Folding with Text::key makes two canonically equivalent spellings land on one map key.
        const QString key = Text::key(it.key());
        if (edits.contains(key)) {
            flawed = true; // which of the two spellings is meant cannot be told
            continue;
        }
        edits.insert(key, revision);
    }
    return edits;
}
} // namespace

template<typename T>
void SyncRecord<T>::stamp(const std::optional<T> &before, const std::optional<T> &after, const SyncRevision &revision, const QList<SyncField<T>> &fields)
{
    // No-op when both sides are absent (`!before` short-circuits) or when both are present and
    // equal.
    if (before.has_value() == after.has_value() && (!before || *before == *after)) {
        return;
    }
    // `!value` covers a local edit made on top of a tombstone that another device set. If after is
    // absent, the record becomes a tombstone with empty edits, which is what checkRevisions
    // requires.
    if (!before || !after || !value) {
        // Creation, deletion or re-creation: the record starts afresh under this revision.
        value = after;
        presence = revision;
        edits.clear();
        return;
    }
    // Only what this edit changed is taken over; untouched units keep the record's content,
    // which may hold another device's newer edit.
    T next = *value;
    // Example: before and after differ only in title. Only title is copied into next and
    // edits["title"] gets this revision, while notes keep whatever value already holds.
    for (const SyncField<T> &field : fields) {
        if (field.changed(*before, *after)) {
            field.copy(next, *after);
            edits.insert(field.name, revision);
        }
    }
    value = std::move(next);
}

template<typename T>
SyncRecord<T> SyncRecord<T>::merging(const SyncRecord &theirs, const QList<SyncField<T>> &fields) const
{
    // A strictly greater presence wins outright, edits included, so a later deletion beats any
    // field edit stamped under an older presence.
    if (presence != theirs.presence) {
        return presence > theirs.presence ? *this : theirs;
    }
    // Equal presence with a tombstone on either side leaves no fields to merge, so the receiver is
    // returned as it is.
    if (!value || !theirs.value) {
        return *this;
    }
    SyncRecord result { value, presence, {} };
    for (const SyncField<T> &field : fields) {
        // A unit missing from edits counts as last changed at the record's presence.
        const SyncRevision mine = edits.value(field.name, presence);
        const SyncRevision other = theirs.edits.value(field.name, theirs.presence);
        // The comparison is strict, so equal revisions, meaning the same tick and the same device,
        // keep the receiver's content.
        if (other > mine) {
            field.copy(*result.value, *theirs.value);
        }
        const SyncRevision &winner = other > mine ? other : mine;
        // A winner equal to presence is left out, because a missing entry already means presence.
        // Example: with presence {5,X}, mine title {7,X} and no title in theirs, the winner {7,X}
        // is kept.
        if (winner != presence) {
            result.edits.insert(field.name, winner);
        }
    }
    return result;
}

template<typename T>
void SyncRecord<T>::checkRevisions(qint64 clock, const QStringList &names) const
{
    // Every tick is bounded by the snapshot's clock, so a revision built from clock + 1 is newer
    // than every stored one.
    if (presence.tick < 0 || presence.tick > clock) {
        throw SyncIssue(SyncIssue::Case::invalidData);
    }
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        // Edit keys must be unit names from the table, so an unknown or renamed unit is refused.
        if (!names.contains(it.key()) || it->tick < 0 || it->tick > clock) {
            throw SyncIssue(SyncIssue::Case::invalidData);
        }
    }
    if (!value && !edits.isEmpty()) {
        throw SyncIssue(SyncIssue::Case::invalidData);
    }
}

template<typename T>
SyncRecord<T> SyncRecord<T>::decode(const QJsonObject &object, bool *flawed)
{
    SyncRecord record;
    // Flaws from the value and from the edits are pooled, so one decision is taken after
    // everything has been read.
    bool flaw = false;
    if (const auto value = Json::optionalObject(object, QLatin1StringView("value"))) {
        record.value = decodeValue<T>(*value, flaw);
    }
    record.presence = SyncRevision::decode(Json::requiredObject(object, QLatin1StringView("presence")));
    record.edits = decodeEdits(Json::requiredObject(object, QLatin1StringView("edits")), flaw);
    // Without a pointer the read is strict and any flaw throws. With one, the flag is only ever
    // set and never cleared, so it accumulates across every record of a snapshot.
    if (flaw) {
        if (!flawed) {
            throw SyncIssue(SyncIssue::Case::invalidData);
        }
        *flawed = true;
    }
    return record;
}

template<typename T>
QJsonObject SyncRecord<T>::encode() const
{
    QJsonObject editsObject;
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        editsObject.insert(it.key(), it->encode());
    }
    QJsonObject object {
        { QStringLiteral("presence"), presence.encode() },
        { QStringLiteral("edits"), editsObject },
    };
    // A tombstone is written by leaving out "value"; decode reads its absence back as a tombstone.
    if (value) {
        object.insert(QStringLiteral("value"), value->encode());
    }
    return object;
}

template<typename T>
void SyncRecord<T>::write(JsonWriter &writer) const
{
    // Keys are emitted in alphabetical order, edits then presence then value; QMap iteration
    // already gives the edit keys in sorted order.
    writer.beginObject();
    writer.key(u"edits");
    writer.beginObject();
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        writer.key(it.key());
        it->write(writer);
    }
    writer.endObject();
    writer.key(u"presence");
    presence.write(writer);
    if (value) {
        writer.key(u"value");
        value->write(writer);
    }
    writer.endObject();
}

// Explicit instantiations for both item types, which the header's extern declarations rely on.
template struct SyncRecord<TaskFolder>;
template struct SyncRecord<TaskItem>;
