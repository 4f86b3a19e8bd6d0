// Transactions: attach/detach are checked and prepared when called (trampoline built, target made
// writable); commit suspends the named threads, moves their instruction pointers, writes every patch,
// restores protections and resumes. Anything that fails before the writes leaves the targets untouched.

#include <windows.h>

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "intercept/intercept.h"
#include "intercept/intercept_trampoline.h"
#include "intercept/intercept_x86_decode.h"

namespace intercept {
namespace {

constexpr size_t kMaxPatch = 24;  // 4 bytes of short instructions + one of at most 15, or padding
constexpr int kMaxStubHops = 8;

struct Interception {
  void* hook = nullptr;
  void* original = nullptr;  // *realPointer before attach; detach gives it back
  uint8_t* target = nullptr;
  uint8_t* trampoline = nullptr;
  x86::TrampolinePlan plan;
  uint8_t saved[kMaxPatch] = {};
};

enum class OpKind : uint8_t {
  Attach,
  Detach,  // the interception's jump is the target's first bytes: they get its saved bytes back
  Unlink,  // another interception stacked on it: that one's trampoline takes over its code
};

struct Operation {
  OpKind kind;
  Interception* interception;
  void** realPointer;
  DWORD oldProtect = 0;        // Attach, Detach: the target's protection, restored at the end
  Interception* above = nullptr;  // Unlink: the interception whose trampoline jumps to this one's hook
  x86::TrampolinePlan abovePlan{};  // Unlink: this one's moved code, planned at above's trampoline
};

struct NamedThread {
  HANDLE handle;
  DWORD id;
};

// The thread that owns the open transaction, 0 when none is open. Checked before state() is used,
// so only begin() creates the state.
constinit std::atomic<DWORD> g_owner{0};

bool ownedByCaller() { return g_owner.load(std::memory_order_acquire) == GetCurrentThreadId(); }

struct State {
  long error = kOk;
  std::vector<Operation> ops;
  std::vector<NamedThread> threads;
  std::vector<Interception*> active;
};

// Created by begin(), deleted when a transaction closes with no interception left in place, so a
// module that removed everything leaves no bookkeeping behind. Never a static object: the detach
// transaction may run while the module unloads, after static destructors.
State* g_state = nullptr;

State& state() { return *g_state; }

uint32_t addressOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Bytes readable at `address`, up to `wanted`; with `code`, the pages must also be executable.
size_t accessible(const void* address, size_t wanted, bool code) {
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  constexpr DWORD kExecutable = PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  const auto* p = static_cast<const uint8_t*>(address);
  size_t got = 0;
  while (got < wanted) {
    MEMORY_BASIC_INFORMATION mbi;
    if (VirtualQuery(p + got, &mbi, sizeof mbi) == 0 || mbi.State != MEM_COMMIT) break;
    if ((mbi.Protect & PAGE_GUARD) || !(mbi.Protect & (code ? kExecutable : kReadable))) break;
    const size_t inRegion = static_cast<const uint8_t*>(mbi.BaseAddress) + mbi.RegionSize - (p + got);
    got += inRegion < wanted - got ? inRegion : wanted - got;
  }
  return got;
}

// Grows a vector ahead of a push_back that must not throw.
template <typename V>
void roomForOne(V& v) {
  if (v.size() == v.capacity()) v.reserve(v.size() * 2 + 8);
}

long latch(long error) {
  State& st = state();
  if (st.error == kOk) st.error = error;
  return st.error;
}

// kOk when the calling thread owns the open transaction and no error is latched.
long usable() {
  if (!ownedByCaller()) return kErrInvalidOperation;
  return state().error;
}

bool pendingFor(const uint8_t* target, const void* const* realPointer) {
  for (const Operation& op : state().ops) {
    if (op.interception->target == target || op.realPointer == realPointer) return true;
  }
  return false;
}

// True when [target, target + length) shares bytes with a patch pending or in place. A patch in place
// at the same address is not counted: the new interception stacks on it.
bool overlapsPatch(const uint8_t* target, size_t length) {
  auto overlaps = [&](const Interception* other) {
    return target < other->target + other->plan.patchLength && other->target < target + length;
  };
  const State& st = state();
  for (const Operation& op : st.ops) {
    if (op.kind == OpKind::Attach && overlaps(op.interception)) return true;
  }
  for (const Interception* a : st.active) {
    if (a->target != target && overlaps(a)) return true;
  }
  return false;
}

bool isActiveTarget(const void* address) {
  if (g_state == nullptr) return false;
  for (const Interception* a : g_state->active) {
    if (a->target == address) return true;
  }
  return false;
}

// `jmp hook` as written at `target`.
void jumpBytes(const uint8_t* target, const void* hook, uint8_t out[x86::kJmpRel32Size]) {
  out[0] = 0xE9;
  const uint32_t rel = addressOf(hook) - (addressOf(target) + x86::kJmpRel32Size);
  std::memcpy(out + 1, &rel, 4);
}

void restoreProtections() {
  State& st = state();
  // Reverse order: when two targets share a page, the first change saw the page's real protection.
  for (size_t k = st.ops.size(); k-- > 0;) {
    const Operation& op = st.ops[k];
    if (op.kind == OpKind::Unlink) continue;  // its target is not written
    DWORD ignored;
    VirtualProtect(op.interception->target, op.interception->plan.patchLength, op.oldProtect, &ignored);
  }
}

// Closes the transaction. Pending attaches are discarded; committed ones have been taken over by then.
// With nothing left in place, the trampoline memory and the bookkeeping go back to the system.
void closeTransaction(bool discardAttaches) {
  State& st = state();
  if (discardAttaches) {
    for (const Operation& op : st.ops) {
      if (op.kind != OpKind::Attach) continue;
      trampoline::release(op.interception->trampoline);
      delete op.interception;
    }
  }
  trampoline::seal();
  trampoline::trim();
  for (const NamedThread& t : st.threads) CloseHandle(t.handle);
  st.ops.clear();
  st.threads.clear();
  st.error = kOk;
  if (st.active.empty()) {
    delete g_state;
    g_state = nullptr;
  }
  g_owner.store(0, std::memory_order_release);
}

bool threadExited(HANDLE thread) {
  DWORD code = 0;
  return GetExitCodeThread(thread, &code) && code != STILL_ACTIVE;
}

// Where a thread stopped at `ip` must continue once the transaction's patches are in place.
bool movedIp(uint32_t ip, uint32_t& moved) {
  for (const Operation& op : state().ops) {
    const Interception& ic = *op.interception;
    const uint32_t target = addressOf(ic.target), tramp = addressOf(ic.trampoline);
    switch (op.kind) {
      case OpKind::Attach:
        if (x86::moveIntoTrampoline(ic.plan, target, tramp, ip, moved)) return true;
        break;
      case OpKind::Detach:
        if (x86::moveOutOfTrampoline(ic.plan, target, tramp, ip, moved)) return true;
        break;
      case OpKind::Unlink:
        // The same code, planned the same way, at the trampoline that takes it over.
        if (ip - tramp < ic.plan.codeLength) {
          moved = addressOf(op.above->trampoline) + (ip - tramp);
          return true;
        }
        break;
    }
  }
  return false;
}

struct Suspended {
  HANDLE handle = nullptr;
  bool suspended = false;
  bool moved = false;
  DWORD originalIp = 0;
};

void resumeAll(std::vector<Suspended>& threads, bool undoMoves) {
  for (Suspended& t : threads) {
    if (!t.suspended) continue;
    if (undoMoves && t.moved) {
      CONTEXT ctx{};
      ctx.ContextFlags = CONTEXT_CONTROL;
      if (GetThreadContext(t.handle, &ctx)) {
        ctx.Eip = t.originalIp;
        SetThreadContext(t.handle, &ctx);
      }
    }
    ResumeThread(t.handle);
  }
}

// Suspends the named threads and moves the instruction pointers that need it. Allocates nothing
// after the first suspension (a suspended thread may hold the heap lock).
long suspendAndMove(std::vector<Suspended>& threads) {
  for (Suspended& t : threads) {
    if (SuspendThread(t.handle) == static_cast<DWORD>(-1)) {
      if (threadExited(t.handle)) continue;
      return kErrInvalidHandle;
    }
    t.suspended = true;
  }
  for (Suspended& t : threads) {
    if (!t.suspended) continue;
    CONTEXT ctx{};
    ctx.ContextFlags = CONTEXT_CONTROL;
    if (!GetThreadContext(t.handle, &ctx)) return kErrInvalidHandle;
    uint32_t ip = 0;
    if (!movedIp(ctx.Eip, ip)) continue;
    t.originalIp = ctx.Eip;
    ctx.Eip = ip;
    if (!SetThreadContext(t.handle, &ctx)) return kErrInvalidHandle;
    t.moved = true;
  }
  return kOk;
}

void setPointer(void** realPointer, const void* value) {
  InterlockedExchange(reinterpret_cast<volatile LONG*>(realPointer), static_cast<LONG>(addressOf(value)));
}

void writePatches() {
  State& st = state();
  for (Operation& op : st.ops) {
    Interception& ic = *op.interception;
    switch (op.kind) {
      case OpKind::Attach: {
        // The real pointer leads to the trampoline before the jump exists: a hook entered right
        // after the write already reaches the original.
        setPointer(op.realPointer, ic.trampoline);
        uint8_t patch[kMaxPatch];
        std::memset(patch, 0xCC, sizeof patch);
        jumpBytes(ic.target, ic.hook, patch);
        std::memcpy(ic.target, patch, ic.plan.patchLength);
        FlushInstructionCache(GetCurrentProcess(), ic.target, ic.plan.patchLength);
        break;
      }
      case OpKind::Detach:
        std::memcpy(ic.target, ic.saved, ic.plan.patchLength);
        FlushInstructionCache(GetCurrentProcess(), ic.target, ic.plan.patchLength);
        setPointer(op.realPointer, ic.original);
        break;
      case OpKind::Unlink: {
        // The interception above skips this one's hook from now on and runs what it ran.
        Interception& above = *op.above;
        trampoline::write(above.trampoline, op.abovePlan.code, op.abovePlan.codeLength);
        above.plan = op.abovePlan;
        std::memcpy(above.saved, ic.saved, sizeof above.saved);
        setPointer(op.realPointer, ic.original);
        break;
      }
    }
  }
}

long attachImpl(void** realPointer, void* hook) {
  if (long e = usable()) return e;
  if (realPointer == nullptr || *realPointer == nullptr || hook == nullptr) return latch(kErrInvalidParameter);
  // A target we already patched is not followed into its hook: the new interception stacks on it.
  auto* target = static_cast<uint8_t*>(findTarget(*realPointer));
  uint8_t code[32];
  const size_t available = accessible(target, sizeof code, true);
  if (available == 0 || trampoline::contains(target)) return latch(kErrInvalidParameter);
  if (pendingFor(target, realPointer) || overlapsPatch(target, x86::kJmpRel32Size)) {
    return latch(kErrInvalidParameter);
  }
  std::memcpy(code, target, available);

  roomForOne(state().ops);  // may throw: before anything is changed
  auto* ic = new (std::nothrow) Interception;
  if (ic == nullptr) return latch(kErrNotEnoughMemory);
  ic->hook = hook;
  ic->original = *realPointer;
  ic->target = target;
  ic->trampoline = trampoline::allocate();
  if (ic->trampoline == nullptr) {
    delete ic;
    return latch(kErrNotEnoughMemory);
  }
  long e = x86::planTrampoline(code, available, addressOf(target), addressOf(ic->trampoline), ic->plan);
  if (e == kOk && overlapsPatch(target, ic->plan.patchLength)) e = kErrInvalidParameter;
  DWORD oldProtect = 0;
  if (e == kOk && !VirtualProtect(target, ic->plan.patchLength, PAGE_EXECUTE_READWRITE, &oldProtect)) {
    e = GetLastError() != 0 ? static_cast<long>(GetLastError()) : kErrInvalidParameter;
  }
  if (e == kOk) {
    std::memcpy(ic->saved, code, ic->plan.patchLength);
    trampoline::write(ic->trampoline, ic->plan.code, ic->plan.codeLength);
    Operation op{OpKind::Attach, ic, realPointer};
    op.oldProtect = oldProtect;
    state().ops.push_back(op);
    return kOk;
  }
  trampoline::release(ic->trampoline);
  delete ic;
  return latch(e);
}

// The interception stacked right on `ic`: its trampoline is a jump to ic's hook.
Interception* stackedOn(const Interception* ic) {
  uint8_t jump[x86::kJmpRel32Size];
  jumpBytes(ic->target, ic->hook, jump);
  for (Interception* a : state().active) {
    if (a != ic && a->target == ic->target && a->plan.patchLength == sizeof jump &&
        std::memcmp(a->saved, jump, sizeof jump) == 0) {
      return a;
    }
  }
  return nullptr;
}

long detachImpl(void** realPointer, void* hook) {
  if (long e = usable()) return e;
  if (realPointer == nullptr || hook == nullptr) return latch(kErrInvalidParameter);
  State& st = state();
  Interception* ic = nullptr;
  for (Interception* a : st.active) {
    if (a->trampoline == *realPointer && a->hook == hook) ic = a;
  }
  if (ic == nullptr || pendingFor(ic->target, realPointer)) return latch(kErrInvalidParameter);
  roomForOne(st.ops);
  uint8_t jump[x86::kJmpRel32Size];
  jumpBytes(ic->target, hook, jump);
  if (std::memcmp(ic->target, jump, sizeof jump) == 0) {
    DWORD oldProtect = 0;
    if (!VirtualProtect(ic->target, ic->plan.patchLength, PAGE_EXECUTE_READWRITE, &oldProtect)) {
      return latch(GetLastError() != 0 ? static_cast<long>(GetLastError()) : kErrInvalidParameter);
    }
    Operation op{OpKind::Detach, ic, realPointer};
    op.oldProtect = oldProtect;
    st.ops.push_back(op);
    return kOk;
  }
  // Not on top: one of ours stacked on it takes its place, the target's bytes stay. Anything else
  // means someone else changed the target, and restoring our saved bytes would undo that change.
  Interception* above = stackedOn(ic);
  if (above == nullptr) return latch(kErrInvalidBlock);
  Operation op{OpKind::Unlink, ic, realPointer};
  op.above = above;
  if (x86::planTrampoline(ic->saved, ic->plan.patchLength, addressOf(ic->target), addressOf(above->trampoline),
                          op.abovePlan) != kOk ||
      op.abovePlan.codeLength != ic->plan.codeLength) {
    return latch(kErrInvalidBlock);
  }
  if (!trampoline::unprotect(above->trampoline)) return latch(kErrInvalidBlock);
  st.ops.push_back(op);
  return kOk;
}

long updateThreadImpl(void* thread) {
  if (long e = usable()) return e;
  const DWORD id = GetThreadId(thread);
  if (id == 0) return latch(kErrInvalidHandle);
  if (id == GetCurrentThreadId()) return kOk;
  State& st = state();
  for (const NamedThread& t : st.threads) {
    if (t.id == id) return kOk;
  }
  roomForOne(st.threads);
  HANDLE dup = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), thread, GetCurrentProcess(), &dup, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return latch(kErrInvalidHandle);
  }
  st.threads.push_back(NamedThread{dup, id});
  return kOk;
}

long commitImpl() {
  if (!ownedByCaller()) return kErrInvalidOperation;
  State& st = state();
  if (st.error != kOk) {
    const long e = st.error;
    restoreProtections();
    closeTransaction(true);
    return e;
  }
  // Everything that allocates happens before the threads stop.
  std::vector<Suspended> threads;
  try {
    size_t attaches = 0;
    for (const Operation& op : st.ops) attaches += op.kind == OpKind::Attach ? 1 : 0;
    st.active.reserve(st.active.size() + attaches);
    threads.resize(st.threads.size());
  } catch (...) {
    restoreProtections();
    closeTransaction(true);
    return kErrNotEnoughMemory;
  }
  for (size_t k = 0; k < threads.size(); ++k) threads[k].handle = st.threads[k].handle;

  if (long e = suspendAndMove(threads)) {
    resumeAll(threads, true);
    restoreProtections();
    closeTransaction(true);
    return e;
  }
  writePatches();
  restoreProtections();
  resumeAll(threads, false);

  for (const Operation& op : st.ops) {
    if (op.kind == OpKind::Attach) {
      st.active.push_back(op.interception);
      continue;
    }
    for (size_t k = 0; k < st.active.size(); ++k) {
      if (st.active[k] != op.interception) continue;
      st.active.erase(st.active.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
    trampoline::release(op.interception->trampoline);
    delete op.interception;
  }
  closeTransaction(false);
  return kOk;
}

long abortImpl() {
  if (!ownedByCaller()) return kErrInvalidOperation;
  restoreProtections();
  closeTransaction(true);
  return kOk;
}

// No exception leaves the library: the only ones possible are allocation failures.
template <typename F>
long guarded(F f) {
  try {
    return f();
  } catch (...) {
    return ownedByCaller() ? latch(kErrNotEnoughMemory) : kErrNotEnoughMemory;
  }
}

}  // namespace

void* findTarget(void* function) {
  auto* p = static_cast<uint8_t*>(function);
  for (int hop = 0; hop < kMaxStubHops && p != nullptr; ++hop) {
    if (isActiveTarget(p)) break;  // our own jump to a hook: the place to stack on
    uint8_t code[16];
    const size_t available = accessible(p, sizeof code, true);
    if (available == 0) break;
    std::memcpy(code, p, available);
    const x86::Stub stub = x86::recognizeStub(code, available, addressOf(p));
    uint8_t* next = nullptr;
    if (stub.kind == x86::StubKind::JmpIndirect) {
      const auto* slot = reinterpret_cast<uint8_t* const*>(static_cast<uintptr_t>(stub.slot));
      if (accessible(slot, sizeof(void*), false) == sizeof(void*)) next = *slot;
    } else if (stub.kind != x86::StubKind::None) {
      next = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(stub.target));
    }
    if (next == nullptr || accessible(next, 1, true) == 0) break;
    p = next;
  }
  return p;
}

long begin() {
  DWORD none = 0;
  if (!g_owner.compare_exchange_strong(none, GetCurrentThreadId(), std::memory_order_acquire)) {
    return kErrInvalidOperation;
  }
  if (g_state == nullptr) g_state = new (std::nothrow) State;
  if (g_state == nullptr) {
    g_owner.store(0, std::memory_order_release);
    return kErrNotEnoughMemory;
  }
  g_state->error = kOk;
  return kOk;
}

long updateThread(void* thread) { return guarded([&] { return updateThreadImpl(thread); }); }
long attach(void** realPointer, void* hook) { return guarded([&] { return attachImpl(realPointer, hook); }); }
long detach(void** realPointer, void* hook) { return guarded([&] { return detachImpl(realPointer, hook); }); }
long commit() { return commitImpl(); }
long abort() { return abortImpl(); }

}  // namespace intercept
