#pragma once
// Executable memory for trampolines: fixed-size slots in VirtualAlloc'd blocks (not the heap, whose
// pages are not meant to execute). Blocks are read+execute except while a transaction writes them.
// Only the thread that owns the open transaction calls these.

#include <cstddef>
#include <cstdint>

namespace intercept::trampoline {

constexpr size_t kSlotSize = 64;

// A free slot, or nullptr when no memory can be had. Its block is made writable.
uint8_t* allocate();
// Returns a slot for reuse. Its code stays in place until the slot is handed out again (oldest freed
// first) or its whole block is given back by trim(), so a thread that still holds the old pointer
// keeps working for a while.
void release(uint8_t* slot);
// Makes the block of a slot in use writable again, so its code can be rewritten; false on failure.
bool unprotect(uint8_t* slot);
// Copies code into a writable slot and flushes the instruction cache. Allocates nothing.
void write(uint8_t* slot, const uint8_t* code, size_t size);
// Makes every block written since the last seal read+execute again.
void seal();
// Gives every block whose slots are all free back to the system, and the pool's own bookkeeping
// with the last one: a module that removed all its interceptions leaves nothing behind.
void trim();

bool contains(const void* address);
size_t slotsInUse();
size_t blocksHeld();

}  // namespace intercept::trampoline
