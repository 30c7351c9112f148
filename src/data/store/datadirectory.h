#pragma once

#include <QString>
#include <QStringList>

namespace DataDirectory {

// Where the app keeps its files: $VELMO_DATA_DIR when set to a non-empty value (an empty
// value would mean the working directory), else the generic data location + "/Velmo".
[[nodiscard]] QString path();
// Whether VELMO_DATA_DIR is present at all, even empty: it also turns on the "[QA]" log lines.
[[nodiscard]] bool isOverridden();

// Removes the temporary files that writes interrupted by a kill left in `directory`, and
// returns their names. Only names this app's writers make are touched, and only regular
// files: the hidden ".tamsel-write-<16 hex>.tmp" of the current writer and, left by earlier
// versions, "<file>.<6 letters>" beside a file the store writes. Of the latter, a suffix that
// could be a word ("backup", "Backup", "OLD123") may be a copy the person made by hand and
// stays: the generated ones mix cases past their first letter. Call it only while holding the
// single-instance lock, so no write of another process is under way.
QStringList removeLeftovers(const QString &directory);

} // namespace DataDirectory
