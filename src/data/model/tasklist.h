#pragma once

#include <QObject>

// How the task list is ordered and sectioned. The store carries these; only the list
// preferences file spells them as text ("date", "priority", "title", "manual" / "folder", "none").
namespace TaskList {
Q_NAMESPACE

// The sort mode: the mode's own rule first, then the manual order.
enum class Sort {
    Date,
    Priority,
    Title,
    Manual,
};
Q_ENUM_NS(Sort)

// The grouping of the list into sections.
enum class Grouping {
    Date,
    Priority,
    Folder,
    None,
};
Q_ENUM_NS(Grouping)

} // namespace TaskList
