#pragma once
// Plug-in code runs inside these steps: nothing thrown there may leave into the host's call.

namespace host {

template <void (*Step)()>
void guarded() {
  try {
    Step();
  } catch (...) {
  }
}

}  // namespace host
