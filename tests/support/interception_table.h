#pragma once
// The module's 67 intercepted functions in attach order, with signature-free pass-through hooks:
// hook k jumps through real[k], so the process keeps working whatever calls them while attached.
// The counting hooks also add one to a counter per row, so a test sees which ones ran.

#include <cstddef>

namespace intercept_test {

struct TableRow {
  const char* dll;
  const char* name;
};

constexpr size_t kTableRows = 67;
extern const TableRow kTable[kTableRows];

// Loads the DLLs and fills real[] with the exported addresses; false if one is missing.
bool loadTable(void* real[kTableRows]);
// The pass-through hook for row k; it jumps through passThroughReal[k].
void* passThroughHook(size_t k);
extern "C" void* passThroughReal[kTableRows];

// The counting pass-through hook for row k: adds one to countingCalls[k], jumps through countingReal[k].
void* countingHook(size_t k);
extern "C" void* countingReal[kTableRows];
extern "C" volatile long countingCalls[kTableRows];

}  // namespace intercept_test
