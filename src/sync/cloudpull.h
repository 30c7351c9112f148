#pragma once

#include "data/sync/syncsnapshot.h"

#include <optional>

// The result of one pull of a sync folder.
struct CloudPull
{
    // The merge of every device file read; starts empty (version 1, clock 0).
    SyncSnapshot snapshot;
    // Our own device file as read; none when it was not read.
    std::optional<SyncSnapshot> published;
    // A device file was not read because only its placeholder is there.
    bool pendingFiles = false;
    // Our own file is one of them.
    bool pendingOwnFile = false;
    // Every device file was found as the previous pull read it, and this is that pull's
    // result: nothing was read or merged.
    bool unchanged = false;
};
