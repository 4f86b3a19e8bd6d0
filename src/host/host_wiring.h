#pragma once

namespace host {

// Fills the start-up sequence's entry points of the settings store, the table reader and the
// tracker manager. Called at process attach, before the first hook can run.
void WireSubsystems();

}  // namespace host
