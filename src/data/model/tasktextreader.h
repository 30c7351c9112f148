#pragma once

#include "data/core/instant.h"
#include "data/model/taskitem.h"

#include <QByteArrayView>
#include <QList>

#include <optional>

// Tasks read straight from the text of a run of the "tasks" array, as the store writes them:
// objects of the task's own keys with string, number and boolean values, separated by commas.
// It builds no JSON document, which is most of what reading a large workspace costs.
namespace TaskTextReader {

// The tasks, equal to what Workspace::decodeTasks() gives for the same elements. Nothing for
// any text it does not read the way Qt's parser and the decoder would: escapes other than the
// short ones, keys it does not know or meets twice, nulls, nested values, numbers it cannot
// convert exactly, a priority that is not an integer literal, text that is not whole elements.
// The JSON parser then reads the run and names any fault.
[[nodiscard]] std::optional<QList<TaskItem>> read(QByteArrayView elements, Instant now);

} // namespace TaskTextReader
