/*
 * Builds the two tables of merge units, one for folders and one for tasks. Each entry pairs a unit
 * name with a function that tells whether two values differ in that unit and a function that
 * copies the unit across. The tables and their name lists are built lazily in function-local
 * statics and returned by reference, so every caller shares one instance and walks the units in
 * the order listed here. Text units compare through Text::equivalent and instants through
 * differentInstant, while the timing unit bundles start, end and allDay into one.
 */
#include "data/sync/syncfield.h"

#include "data/core/text.h"

namespace {
bool differentText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Delegates to Text::equivalent on the optionals, so whatever it counts as equivalent is not a
    // change.
    return !Text::equivalent(a, b);
}

// Instants differ when their doubles are not equal (so NaN always differs).
bool differentInstant(const std::optional<Instant> &a, const std::optional<Instant> &b)
{
    // One side present and the other absent is always a change, e.g. setting a completion date on
    // an uncompleted task.
    if (a.has_value() != b.has_value()) {
        return true;
    }
    // Both absent fails the `a &&` guard and gives false, so no change is seen.
    return a && !(*a == *b);
}

// The task table. Each name becomes a key in saved edits, and checkRevisions refuses any key not
// in this list, so renaming an entry makes existing files fail validation. The order field is a
// floating value compared with `!(==)`, so a NaN order always counts as changed.
QList<SyncField<TaskItem>> makeTaskFields()
{
    using Field = SyncField<TaskItem>;
    return {
        Field { QStringLiteral("title"), [](const TaskItem &a, const TaskItem &b) { return !Text::equivalent(a.title, b.title); },
                [](TaskItem &t, const TaskItem &s) { t.title = s.title; } },
        Field { QStringLiteral("notes"), [](const TaskItem &a, const TaskItem &b) { return !Text::equivalent(a.notes, b.notes); },
                [](TaskItem &t, const TaskItem &s) { t.notes = s.notes; } },
        Field { QStringLiteral("folder"), [](const TaskItem &a, const TaskItem &b) { return differentText(a.folderID, b.folderID); },
                [](TaskItem &t, const TaskItem &s) { t.folderID = s.folderID; } },
        Field { QStringLiteral("parent"), [](const TaskItem &a, const TaskItem &b) { return differentText(a.parentID, b.parentID); },
                [](TaskItem &t, const TaskItem &s) { t.parentID = s.parentID; } },
        Field { QStringLiteral("priority"), [](const TaskItem &a, const TaskItem &b) { return a.priority != b.priority; },
                [](TaskItem &t, const TaskItem &s) { t.priority = s.priority; } },
        Field { QStringLiteral("order"), [](const TaskItem &a, const TaskItem &b) { return !(a.order == b.order); },
                [](TaskItem &t, const TaskItem &s) { t.order = s.order; } },
        Field { QStringLiteral("created"), [](const TaskItem &a, const TaskItem &b) { return !(a.createdAt == b.createdAt); },
                [](TaskItem &t, const TaskItem &s) { t.createdAt = s.createdAt; } },
        Field { QStringLiteral("completed"), [](const TaskItem &a, const TaskItem &b) { return differentInstant(a.completedAt, b.completedAt); },
                [](TaskItem &t, const TaskItem &s) { t.completedAt = s.completedAt; } },
        Field { QStringLiteral("trash"), [](const TaskItem &a, const TaskItem &b) { return differentInstant(a.deletedAt, b.deletedAt); },
                [](TaskItem &t, const TaskItem &s) { t.deletedAt = s.deletedAt; } },
        // Start, end and the all-day flag travel together so a timing never mixes two devices'.
        Field {
            QStringLiteral("timing"),
            [](const TaskItem &a, const TaskItem &b) { return differentInstant(a.start, b.start) || differentInstant(a.end, b.end) || a.allDay != b.allDay; },
            [](TaskItem &t, const TaskItem &s) {
                t.start = s.start;
                t.end = s.end;
                t.allDay = s.allDay;
            } },
    };
}

// Folders have only two units; an edit that changes both name and color stamps both keys under the
// same revision.
QList<SyncField<TaskFolder>> makeFolderFields()
{
    using Field = SyncField<TaskFolder>;
    return {
        Field { QStringLiteral("name"), [](const TaskFolder &a, const TaskFolder &b) { return !Text::equivalent(a.name, b.name); },
                [](TaskFolder &t, const TaskFolder &s) { t.name = s.name; } },
        Field { QStringLiteral("color"), [](const TaskFolder &a, const TaskFolder &b) { return !Text::equivalent(a.color, b.color); },
                [](TaskFolder &t, const TaskFolder &s) { t.color = s.color; } },
    };
}

// Collects the names in table order; validation uses them to accept only these keys in a record's
// edits.
template<typename T>
QStringList namesOf(const QList<SyncField<T>> &fields)
{
    QStringList names;
    for (const SyncField<T> &field : fields) {
        names.append(field.name);
    }
    return names;
}
} // namespace

namespace SyncFields {

// Function-local statics: initialised once, and safely when two threads get here first together.
const QList<SyncField<TaskFolder>> &folderFields()
{
    static const QList<SyncField<TaskFolder>> fields = makeFolderFields();
    return fields;
}

const QList<SyncField<TaskItem>> &taskFields()
{
    static const QList<SyncField<TaskItem>> fields = makeTaskFields();
    return fields;
}

const QStringList &folderFieldNames()
{
    // Derived from folderFields(), so the name list and the table always agree in content and
    // order.
    static const QStringList names = namesOf(folderFields());
    return names;
}

const QStringList &taskFieldNames()
{
    // Derived from taskFields() in the same way, so the task names follow the table's order.
    static const QStringList names = namesOf(taskFields());
    return names;
}

} // namespace SyncFields
