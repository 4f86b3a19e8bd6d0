#pragma once
// The model commands' view of the rendering engine library: its models as the scene sees them,
// archives loaded in the library's order, and draws batched by texture set into the common block.
#include <cstddef>

#include "render/render_models.h"

namespace engine {

// The operations over the library. ready reports whether the library was started for the current
// context (null: always).
render::ModelEngineEntries modelEngineEntries(bool (*ready)());
// Instances whose draw parameters the library side keeps (statistics for tests).
size_t drawParameterCount();

}  // namespace engine
