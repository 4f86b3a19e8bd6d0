#pragma once
// What the snapshot step takes from the keys: the request of the snapshot key and the two folders
// the key file names (the step itself is in render_snapshot.h).
#include <cstddef>

namespace render {

// The folders of the pictures (empty by default: the module's folder).
inline constexpr size_t kSnapshotPathMax = 259;  // characters
extern char snapShotPath[kSnapshotPathMax + 1];
extern char snapShotBackboxPath[kSnapshotPathMax + 1];
// Set by the snapshot key; the snapshot step takes and clears it.
extern bool snapshotRequested;

}  // namespace render
