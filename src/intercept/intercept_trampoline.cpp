#include "intercept/intercept_trampoline.h"

#include <windows.h>

#include <deque>
#include <vector>

namespace intercept::trampoline {
namespace {

constexpr size_t kBlockSize = 64 * 1024;  // the allocation granularity: one reservation per block

struct Block {
  uint8_t* base;
  bool writable;
};

struct Pool {
  std::vector<Block> blocks;
  std::deque<uint8_t*> freeSlots;
  size_t inUse = 0;
};

// Never destroyed: a detach may run while the module unloads, after static destructors.
Pool& pool() {
  static Pool* p = new Pool;
  return *p;
}

Block* blockOf(const void* address) {
  for (Block& b : pool().blocks) {
    const auto* a = static_cast<const uint8_t*>(address);
    if (a >= b.base && a < b.base + kBlockSize) return &b;
  }
  return nullptr;
}

}  // namespace

uint8_t* allocate() {
  Pool& p = pool();
  if (p.freeSlots.empty()) {
    void* mem = VirtualAlloc(nullptr, kBlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    if (mem == nullptr) return nullptr;
    auto* base = static_cast<uint8_t*>(mem);
    FillMemory(base, kBlockSize, 0xCC);
    p.blocks.push_back(Block{base, true});
    for (size_t off = 0; off < kBlockSize; off += kSlotSize) p.freeSlots.push_back(base + off);
  }
  uint8_t* slot = p.freeSlots.front();
  Block* b = blockOf(slot);
  if (!b->writable) {
    DWORD old;
    if (!VirtualProtect(b->base, kBlockSize, PAGE_EXECUTE_READWRITE, &old)) return nullptr;
    b->writable = true;
  }
  p.freeSlots.pop_front();
  ++p.inUse;
  return slot;
}

void release(uint8_t* slot) {
  Pool& p = pool();
  --p.inUse;
  try {
    p.freeSlots.push_back(slot);
  } catch (...) {
    // Out of memory: the slot is lost, nothing else.
  }
}

bool unprotect(uint8_t* slot) {
  Block* b = blockOf(slot);
  if (b == nullptr) return false;
  if (b->writable) return true;
  DWORD old;
  if (!VirtualProtect(b->base, kBlockSize, PAGE_EXECUTE_READWRITE, &old)) return false;
  b->writable = true;
  return true;
}

void write(uint8_t* slot, const uint8_t* code, size_t size) {
  CopyMemory(slot, code, size);
  FlushInstructionCache(GetCurrentProcess(), slot, size);
}

void seal() {
  for (Block& b : pool().blocks) {
    if (!b.writable) continue;
    DWORD old;
    // A block that stays writable still works; only its protection is wider than wanted.
    if (VirtualProtect(b.base, kBlockSize, PAGE_EXECUTE_READ, &old)) b.writable = false;
  }
}

bool contains(const void* address) { return blockOf(address) != nullptr; }

size_t slotsInUse() { return pool().inUse; }

}  // namespace intercept::trampoline
