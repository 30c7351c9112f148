#pragma once

#include "data/model/workspace.h"

class Store;
class StoreFixture;

// The small workspace the store operation tests share: folders "F1" and "F2"; a parent "P" in F1
// with an open ("S1"), a completed ("S2") and a trashed ("S3") sub-task; a top-level task "L"
// in F2 and "N" without folder. Its dates lie before StoreFixture::defaultNow().
namespace SampleWorkspace {

// When S3 went into the trash and S2 was completed.
[[nodiscard]] Instant earlier();
// When every task was created and last updated.
[[nodiscard]] Instant created();
[[nodiscard]] Workspace make();
// Writes the workspace as workspace.json and opens the store over it.
Store &open(StoreFixture &fixture, const Workspace &workspace = make());
// Makes the store read-only: an unreadable workspace.json.
Store &openReadOnly(StoreFixture &fixture);

} // namespace SampleWorkspace
