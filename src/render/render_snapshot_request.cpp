// Apart from the snapshot step, so that the key file's reader needs nothing else of the renderer.
#include "render/render_snapshot_request.h"

namespace render {

char snapShotPath[kSnapshotPathMax + 1] = {};
char snapShotBackboxPath[kSnapshotPathMax + 1] = {};
bool snapshotRequested = false;

}  // namespace render
