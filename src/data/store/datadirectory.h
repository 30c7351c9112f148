#pragma once

#include <QString>

namespace DataDirectory {

// Where the app keeps its files: $VELMO_DATA_DIR when set to a non-empty value (an empty
// value would mean the working directory), else the generic data location + "/Velmo".
[[nodiscard]] QString path();
// Whether VELMO_DATA_DIR is present at all, even empty: it also turns on the "[QA]" log lines.
[[nodiscard]] bool isOverridden();

} // namespace DataDirectory
