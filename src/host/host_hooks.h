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
// Takes off (false) or puts back (true) the rows the host calls for every object it draws: the
// OpenGL functions of the second set, and the entry points handed out through wglGetProcAddress
// with them. Only while the whole table is attached; one transaction; 0 on success (also when there
// is nothing to change), else the interception library's error code.
long setPerObjectInterceptions(bool attached);

// A measurement of what those rows cost the host, inside one process (docs/benchmarks.md): with
// ZAX_ALTERNATE_HOOKS=N (1 to 100000) in the environment, they are taken off after every N-th swap
// of the main window and put back N swaps later. They leave what is drawn as it is while the New
// Renderer is off; the views and the frame's own work stay attached throughout.
void startHookAlternation();   // reads the environment (process attach)
void hookAlternationAtSwap(void* dc);  // after every SwapBuffers, with its device context

// The host's own physics document (type "XML", number 464, from the module the host looked it up
// in), read through the real resource functions. False when the host has none.
bool hostPhysicsXmlResource(const void** data, size_t* size);

// Process attach and detach of the module, in their order.
void ProcessAttach(void* module);
// processEnding: the process is exiting. Its other libraries, plug-ins included, may have been
// detached already, so no plug-in code is called then and no plug-in library is released.
void ProcessDetach(bool processEnding = false);

}  // namespace host
