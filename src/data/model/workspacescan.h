#pragma once

#include "data/model/workspace.h"

#include <QByteArrayView>

#include <optional>

// Reads the workspace straight from the text of a plain version-2 file, as this version writes
// it: an object of "version", "folders" and "tasks" only, every task key a known one at most once,
// numbers and strings of the usual forms. Launch reads 100,000 tasks this way in a fraction of
// the time a QJsonDocument and its lookups take.
//
// Empty for any other text: one with a sync replica, a legacy or unknown key, a duplicate key,
// a lone surrogate, invalid UTF-8, an integer written as a fraction, anything the strict path
// (Json::parseObject, then Workspace::decode) would refuse, and any workspace validate()
// refuses. The caller then takes that path, which gives its own verdict. Where this gives a
// workspace, it is the one that path gives for the same text.
namespace WorkspaceScan {

[[nodiscard]] std::optional<Workspace> decode(QByteArrayView text, Instant now);

} // namespace WorkspaceScan
