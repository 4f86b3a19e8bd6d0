/*
 * Hands out 64-byte executable slots carved from 64 KiB VirtualAlloc blocks. allocate creates the
 * pool on first use, adds a block when no slot is free, and makes the slot's block writable. seal
 * turns written blocks back to read+execute, and unprotect reopens a block so a slot can be
 * rewritten. Free slots are reused oldest first, and each block counts its handed-out slots. trim
 * uses that count to return every empty block, and with the last block the pool itself.
 */
#include "intercept/intercept_trampoline.h"

#include <windows.h>

#include <algorithm>
#include <deque>
#include <new>
#include <vector>

namespace intercept::trampoline {
namespace {

constexpr size_t kBlockSize = 64 * 1024;  // the allocation granularity: one reservation per block

struct Block {
  uint8_t* base;
  bool writable;
  // Counts the slots handed out and not yet released. trim frees the block only when this reaches
  // 0, even if release could not queue a slot.
  size_t used;
};

struct Pool {
  std::vector<Block> blocks;
  std::deque<uint8_t*> freeSlots;
  size_t inUse = 0;
};

// Created by the first allocate(), deleted by trim() with the last block. Never a static object:
// a detach may run while the module unloads, after static destructors.
Pool* g_pool = nullptr;

Block* blockOf(const void* address) {
  if (g_pool == nullptr) return nullptr;
  for (Block& b : g_pool->blocks) {
    const auto* a = static_cast<const uint8_t*>(address);
    if (a >= b.base && a < b.base + kBlockSize) return &b;
  }
  return nullptr;
}

bool makeWritable(Block& b) {
  if (b.writable) return true;
  DWORD old;
  if (!VirtualProtect(b.base, kBlockSize, PAGE_EXECUTE_READWRITE, &old)) return false;
  b.writable = true;
  return true;
}

// The vector entry and all 1024 slots are reserved and queued before the block is recorded, so the
// final push_back cannot throw. On a throw, any slots already queued are removed and the memory is
// freed. The 0xCC fill is int3, so a jump into an unwritten slot traps.
bool addBlock(Pool& p) {
  void* mem = VirtualAlloc(nullptr, kBlockSize, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
  if (mem == nullptr) return false;
  auto* base = static_cast<uint8_t*>(mem);
  try {
    p.blocks.reserve(p.blocks.size() + 1);
    for (size_t off = 0; off < kBlockSize; off += kSlotSize) p.freeSlots.push_back(base + off);
  } catch (...) {
    p.freeSlots.erase(std::remove_if(p.freeSlots.begin(), p.freeSlots.end(),
                                     [&](uint8_t* s) { return s >= base && s < base + kBlockSize; }),
                      p.freeSlots.end());
    VirtualFree(mem, 0, MEM_RELEASE);
    return false;
  }
  FillMemory(base, kBlockSize, 0xCC);
  p.blocks.push_back(Block{base, true, 0});
  return true;
}

}  // namespace

uint8_t* allocate() {
  if (g_pool == nullptr) g_pool = new (std::nothrow) Pool;
  if (g_pool == nullptr) return nullptr;
  Pool& p = *g_pool;
  if (p.freeSlots.empty() && !addBlock(p)) return nullptr;
  uint8_t* slot = p.freeSlots.front();
  Block* b = blockOf(slot);
  // On failure the slot stays queued and no count changes.
  if (!makeWritable(*b)) return nullptr;
  p.freeSlots.pop_front();
  ++b->used;
  ++p.inUse;
  return slot;
}

void release(uint8_t* slot) {
  Block* b = blockOf(slot);
  if (b == nullptr) return;
  --b->used;
  --g_pool->inUse;
  try {
    g_pool->freeSlots.push_back(slot);
  } catch (...) {
    // Out of memory: the slot is not reused, and its block is still given back once empty.
  }
}

bool unprotect(uint8_t* slot) {
  Block* b = blockOf(slot);
  return b != nullptr && makeWritable(*b);
}

void write(uint8_t* slot, const uint8_t* code, size_t size) {
  CopyMemory(slot, code, size);
  FlushInstructionCache(GetCurrentProcess(), slot, size);
}

void seal() {
  if (g_pool == nullptr) return;
  for (Block& b : g_pool->blocks) {
    if (!b.writable) continue;
    DWORD old;
    // A block that stays writable still works; only its protection is wider than wanted.
    if (VirtualProtect(b.base, kBlockSize, PAGE_EXECUTE_READ, &old)) b.writable = false;
  }
}

void trim() {
  if (g_pool == nullptr) return;
  Pool& p = *g_pool;
  // Walks backwards so that erasing index k leaves the unvisited lower indices in place. b is a
  // copy because the erase would invalidate a reference to it.
  for (size_t k = p.blocks.size(); k-- > 0;) {
    const Block b = p.blocks[k];
    if (b.used != 0) continue;
    p.freeSlots.erase(std::remove_if(p.freeSlots.begin(), p.freeSlots.end(),
                                     [&](uint8_t* s) { return s >= b.base && s < b.base + kBlockSize; }),
                      p.freeSlots.end());
    VirtualFree(b.base, 0, MEM_RELEASE);
    p.blocks.erase(p.blocks.begin() + static_cast<std::ptrdiff_t>(k));
  }
  if (p.blocks.empty()) {
    delete g_pool;
    g_pool = nullptr;
  }
}

bool contains(const void* address) { return blockOf(address) != nullptr; }

// Both counters read 0 while no pool exists.
size_t slotsInUse() { return g_pool ? g_pool->inUse : 0; }

size_t blocksHeld() { return g_pool ? g_pool->blocks.size() : 0; }

}  // namespace intercept::trampoline
