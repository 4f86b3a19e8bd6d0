#pragma once
// The module is put together here, and only here: every table of entry points between its
// subsystems is filled in one function, in the order a reader follows the module's work.

namespace host {

// Fills every entry point of every subsystem table. The module's attach calls it before the
// interceptions are installed; tests that run the module in-process call it too, then replace
// single entries where they need a fake. Calling it again restores the module's own entries.
void AssembleModule();

// The tracker manager's entries for the tracker plug-ins, from the plug-in registry: the part of
// AssembleModule that tests running the tracker manager alone call by itself.
void AssembleTrackerPlugins();

// Gives back what the subsystems made while the module was loaded (menu rows and lists, plug-in
// menus), after the plug-ins are unloaded and the interceptions removed.
void ReleaseModule();

// One entry point of a subsystem table, for the check that nothing is left unconnected.
struct AssemblyEntry {
  const char* name;   // "table.entry"
  bool (*filled)();   // whether the entry currently holds a function
};
// Every entry of every table, in table order; count receives their number.
const AssemblyEntry* assemblyEntries(int& count);

}  // namespace host
