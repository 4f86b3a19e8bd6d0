#pragma once
// The interception table of the module: what is intercepted, in which order, and the hook of each.

#include <cstddef>

namespace host {

struct Interception {
  const char* name;    // function name, for reports
  const char* module;  // the system library that exports it
  void** real;         // the real pointer: the import on entry, the way past the hook once attached
  void* hook;
};

// Rows in attach order: the first set, then the OpenGL functions of the second set.
constexpr int kFirstSetCount = 32;
constexpr int kInterceptionCount = 67;
const Interception* interceptionTable();

// Fills the real pointers with the imported addresses (idempotent; before any attach).
void initRealPointers();
// One transaction each; 0 on success, else the interception library's error code.
long AttachAllInterceptions();
long DetachAllInterceptions();
bool interceptionsAttached();

// The host's own physics document (type "XML", number 464, from the module the host looked it up
// in), read through the real resource functions. False when the host has none.
bool hostPhysicsXmlResource(const void** data, size_t* size);

// Process attach and detach of the module, in their order.
void ProcessAttach(void* module);
// processEnding: the process is exiting. Its other libraries, plug-ins included, may have been
// detached already, so no plug-in code is called then and no plug-in library is released.
void ProcessDetach(bool processEnding = false);

}  // namespace host
