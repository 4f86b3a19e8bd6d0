// Transactions on synthetic functions placed in executable memory: each prologue form runs hooked and
// unhooked, failures leave every byte as it was, and threads stopped inside patched bytes are moved.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "intercept/intercept.h"
#include "intercept/intercept_trampoline.h"

namespace ic = intercept;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds small x86 functions from hex strings on an executable page filled with int3, then drives
// the intercept transaction calls (begin, updateThread, attach or detach, commit or abort) against
// them and checks patched bytes, rewritten pointers and returned values. A hook such as
// addThousand reaches the unhooked code through the same global that attach rewrote to point at a
// trampoline, so every hooked result is the plain result plus a known offset. Failure tests check
// that a refused call latches its error through commit and leaves bytes, pointers, page protection
// and trampoline slots as they were. Thread tests suspend a spinning worker, place its instruction
// pointer inside a target over a fake return address, and read where commit moved it.
Bytes hex(const char* text) {
  Bytes out;
  for (const char* p = text; *p;) {
    if (*p == ' ') { ++p; continue; }
    out.push_back(static_cast<uint8_t>(std::stoul(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

// Stores v in host byte order, which on x86 is the little-endian order of rel32 and disp32 fields.
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
// Truncates to 32 bits, the width of the rel32, disp32 and Eip values it is compared with or
// written into.
uint32_t addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A page of code: int3 everywhere, pieces placed at offsets.
class CodePage {
 public:
  CodePage() {
    // One 4096-byte page, executable and writable, so put can place code and the library can patch
    // it.
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    // Filling with 0xCC (int3) makes a jump that lands off the placed pieces trap instead of
    // running stray bytes.
    std::memset(base_, 0xCC, 4096);
  }
  ~CodePage() { VirtualFree(base_, 0, MEM_RELEASE); }
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  uint8_t* put(size_t offset, const Bytes& code) {
    std::memcpy(base_ + offset, code.data(), code.size());
    // Flushing after each write keeps the processor from running stale bytes at an address that
    // held earlier code.
    FlushInstructionCache(GetCurrentProcess(), base_ + offset, code.size());
    return base_ + offset;
  }
  uint8_t* at(size_t offset) const { return base_ + offset; }

 private:
  uint8_t* base_;
};

using IntFn = int(__cdecl*)(int);

// The pointer handed to attach: the target before attach, the trampoline that runs the unhooked
// code after it, and the target again after detach.
void* g_real = nullptr;
int g_hookCalls = 0;
int g_hookArg = 0;

int __cdecl addThousand(int x) {
  ++g_hookCalls;
  g_hookArg = x;
  // Calls through the trampoline, so a hooked call of a function returning 42 gives 1042 while the
  // trampoline alone gives 42.
  return reinterpret_cast<IntFn>(g_real)(x) + 1000;
}

// begin must come first; on an attach error the transaction is aborted, since a failed attach
// leaves it open and the next begin would then fail with kErrInvalidOperation.
long attachOne(void** real, void* hook) {
  if (long e = ic::begin()) return e;
  ic::updateThread(GetCurrentThread());
  if (long e = ic::attach(real, hook)) {
    ic::abort();
    return e;
  }
  return ic::commit();
}

// Mirrors attachOne with detach, aborting on a detach error for the same reason.
long detachOne(void** real, void* hook) {
  if (long e = ic::begin()) return e;
  ic::updateThread(GetCurrentThread());
  if (long e = ic::detach(real, hook)) {
    ic::abort();
    return e;
  }
  return ic::commit();
}

// ---- every prologue form, executed ------------------------------------------------------------

struct Piece {
  // Offset on the CodePage where this piece is placed.
  size_t offset;
  // Hex text, parsed by hex().
  const char* bytes;
};
struct ExecCase {
  const char* name;
  std::vector<Piece> pieces;  // the function at offset 0; helpers elsewhere; all return 42 for 42
};

// Each case names the prologue form it exercises; cases with a second piece put a callee or jump
// target elsewhere on the same page so the relative branch reaches it.
const ExecCase kExecCases[] = {
    {"hot-patch prologue", {{0, "8b ff 55 8b ec b8 2a 00 00 00 5d c3"}}},
    {"stack realign", {{0, "8d 4c 24 04 83 e4 f0 ff 71 fc 55 89 e5 51 8b 01 59 5d 8d 61 fc c3"}}},
    {"fs segment override", {{0, "64 a1 18 00 00 00 8b 44 24 04 c3"}}},
    {"operand-size prefix", {{0, "66 b8 34 12 66 90 8b 44 24 04 c3"}}},
    {"SIB with disp32", {{0, "8b 84 24 04 00 00 00 c3"}}},
    {"0F movzx", {{0, "0f b6 44 24 04 c3"}}},
    {"mov eax, imm32 (syscall stub form)", {{0, "b8 2a 00 00 00 c3"}}},
    {"jcc rel8 taken", {{0, "31 c0 74 07 90 b8 01 00 00 00 c3 b8 2a 00 00 00 c3"}}},
    {"jcc rel8 not taken", {{0, "0c 01 74 07 90 b8 2a 00 00 00 c3 b8 01 00 00 00 c3"}}},
    {"call rel32", {{0, "e8 fb 00 00 00 83 c0 02 c3"}, {0x100, "b8 28 00 00 00 c3"}}},
    {"jmp rel8 then padding", {{0, "33 c0 eb 0c cc"}, {16, "b8 2a 00 00 00 c3"}}},
    {"jmp rel32 ends the moved bytes", {{0, "55 5d e9 19 00 00 00"}, {0x20, "b8 2a 00 00 00 c3"}}},
    {"ret then padding", {{0, "6a 2a 58 c3 cc cc"}}},
};

TEST(InterceptTransaction, EveryPrologueFormRunsHookedAndRestored) {
  for (const ExecCase& c : kExecCases) {
    SCOPED_TRACE(c.name);
    // A fresh page per case, so no case sees bytes a previous attach left behind.
    CodePage page;
    for (const Piece& piece : c.pieces) page.put(piece.offset, hex(piece.bytes));
    auto fn = reinterpret_cast<IntFn>(page.at(0));
    // 32 bytes, more than the function at offset 0 in any case, so detach is checked to restore
    // every byte and not just the patched ones.
    const Bytes before(page.at(0), page.at(0) + 32);
    // The unhooked function must work before hooking, so a later failure points at the library.
    ASSERT_EQ(fn(42), 42);

    // The second round checks that a target can be hooked again from its restored bytes.
    for (int round = 0; round < 2; ++round) {  // attach, detach, attach again
      // attach reads the target from g_real and rewrites it, so it is set before each round.
      g_real = page.at(0);
      g_hookCalls = 0;
      ASSERT_EQ(attachOne(&g_real, reinterpret_cast<void*>(addThousand)), ic::kOk);
      EXPECT_NE(g_real, page.at(0));
      // The first byte becomes 0xE9, the jmp rel32 that the patch writes to reach the hook.
      EXPECT_EQ(page.at(0)[0], 0xE9);
      // 42 from the unhooked code via the trampoline plus 1000 from addThousand.
      EXPECT_EQ(fn(42), 1042);
      EXPECT_EQ(g_hookCalls, 1);
      EXPECT_EQ(g_hookArg, 42);
      EXPECT_EQ(reinterpret_cast<IntFn>(g_real)(42), 42) << "the real pointer reaches the original";

      ASSERT_EQ(detachOne(&g_real, reinterpret_cast<void*>(addThousand)), ic::kOk);
      EXPECT_EQ(g_real, page.at(0));
      EXPECT_EQ(Bytes(page.at(0), page.at(0) + 32), before);
      // After detach the function answers 42 again, with no hook in the path.
      EXPECT_EQ(fn(42), 42);
    }
  }
}

TEST(InterceptTransaction, FollowsJumpStubsToTheCode) {
  CodePage page;
  // The real function lies at 0x100; each stub below leads to it, directly or through another
  // stub.
  uint8_t* code = page.put(0x100, hex("8b ff 55 8b ec b8 2a 00 00 00 5d c3"));
  // An indirect-jump slot at 0x200 holding the function's address, shared by importThunk and
  // forwarder once their disp32 is filled in below.
  const uint32_t slot = addr(page.at(0x200));
  put32(page.at(0x200), addr(code));
  uint8_t* importThunk = page.put(0x10, hex("ff 25 00 00 00 00"));
  put32(importThunk + 2, slot);
  // The forwarder carries a few prologue bytes before the same indirect jump; findTarget must
  // still follow it to the function.
  uint8_t* forwarder = page.put(0x20, hex("8b ff 55 8b ec 5d ff 25 00 00 00 00"));
  put32(forwarder + 8, slot);
  uint8_t* rel32 = page.put(0x40, hex("e9 bb 00 00 00"));   // 0x45 + 0xbb = 0x100
  uint8_t* rel8 = page.put(0x50, hex("eb ee"));             // 0x52 - 0x12 = 0x40, then on to 0x100
  // detach restores these bytes after each stub, so every iteration starts from the same unhooked
  // function.
  const Bytes codeBefore(code, code + 16);

  for (uint8_t* stub : {importThunk, forwarder, rel32, rel8}) {
    SCOPED_TRACE(stub - page.at(0));
    // findTarget resolves each stub to the function itself, which is where attach places its jump.
    EXPECT_EQ(ic::findTarget(stub), code);
    const Bytes stubBefore(stub, stub + 12);
    g_real = stub;
    g_hookCalls = 0;
    ASSERT_EQ(attachOne(&g_real, reinterpret_cast<void*>(addThousand)), ic::kOk);
    EXPECT_EQ(Bytes(stub, stub + 12), stubBefore) << "the stub itself is not patched";
    EXPECT_EQ(code[0], 0xE9);
    // Calling the stub and calling the function both reach the hook, hence two hook calls per
    // iteration.
    EXPECT_EQ(reinterpret_cast<IntFn>(stub)(42), 1042);
    EXPECT_EQ(reinterpret_cast<IntFn>(code)(42), 1042);
    EXPECT_EQ(g_hookCalls, 2);
    ASSERT_EQ(detachOne(&g_real, reinterpret_cast<void*>(addThousand)), ic::kOk);
    EXPECT_EQ(g_real, stub) << "detach gives back the pointer attach was given";
    EXPECT_EQ(Bytes(code, code + 16), codeBefore);
  }
}

void* g_realFirst = nullptr;
void* g_realSecond = nullptr;
// firstHook adds 1 and secondHook adds 10, so a result of 42 + 10 + 1 = 53 shows a call passed
// through both layers.
__attribute__((noinline)) int __cdecl firstHook(int x) { return reinterpret_cast<IntFn>(g_realFirst)(x) + 1; }
__attribute__((noinline)) int __cdecl secondHook(int x) { return reinterpret_cast<IntFn>(g_realSecond)(x) + 10; }

// A second interception of a function stacks on the first at the function itself, whatever the
// older hook looks like: a function of its own, or a bare `jmp [real]` like the module's
// pass-through hooks (which a plug-in could not intercept while stacking followed the jump into the
// hook). Either may be detached first.
TEST(InterceptTransaction, SecondInterceptionOfAFunctionStacksOnTheFirst) {
  // The hot-patch and stack-realign prologues, whose trampolines move different numbers of bytes.
  const char* bodies[] = {"8b ff 55 8b ec b8 2a 00 00 00 5d c3",
                          "8d 4c 24 04 83 e4 f0 ff 71 fc 55 89 e5 51 8b 01 59 5d 8d 61 fc c3"};
  for (const char* body : bodies) {
    for (bool bareOlderHook : {false, true}) {
      for (bool olderFirst : {false, true}) {
        SCOPED_TRACE(std::string(body) + (bareOlderHook ? ", bare older hook" : ", older hook function") +
                     (olderFirst ? ", older detached first" : ", newer detached first"));
        CodePage page;
        auto fn = reinterpret_cast<IntFn>(page.put(0, hex(body)));
        // The bare older hook is an indirect jump through g_realFirst that adds nothing, so older
        // is 0 for it and 1 for firstHook.
        uint8_t* bare = page.put(0x100, hex("ff 25 00 00 00 00"));
        put32(bare + 2, addr(&g_realFirst));
        void* olderHook = bareOlderHook ? static_cast<void*>(bare) : reinterpret_cast<void*>(firstHook);
        const int older = bareOlderHook ? 0 : 1;
        const Bytes fnBefore(page.at(0), page.at(0) + 32);
        const Bytes olderHookBefore(static_cast<uint8_t*>(olderHook), static_cast<uint8_t*>(olderHook) + 16);
        // Slots in use before, compared at the end to check both detaches gave theirs back.
        const size_t slots = ic::trampoline::slotsInUse();

        // Both pointers start at the function; each attach rewrites only its own.
        g_realFirst = g_realSecond = page.at(0);
        ASSERT_EQ(attachOne(&g_realFirst, olderHook), ic::kOk);
        const Bytes olderPatch(page.at(0), page.at(0) + 32);
        ASSERT_EQ(ic::findTarget(page.at(0)), page.at(0)) << "our own jump is where the next one stacks";
        ASSERT_EQ(attachOne(&g_realSecond, reinterpret_cast<void*>(secondHook)), ic::kOk);
        EXPECT_EQ(Bytes(static_cast<uint8_t*>(olderHook), static_cast<uint8_t*>(olderHook) + 16), olderHookBefore)
            << "the older hook is not patched";
        uint8_t newerJump[5] = {0xE9};
        // Expected newer patch: E9 then a rel32 from the end of the 5-byte jump, fn + 5, to
        // secondHook, so the newer jump replaces the older one at the function instead of patching
        // the older hook.
        put32(newerJump + 1, addr(reinterpret_cast<void*>(secondHook)) - addr(page.at(5)));
        EXPECT_EQ(Bytes(page.at(0), page.at(5)), Bytes(newerJump, newerJump + 5));
        EXPECT_EQ(fn(42), 52 + older) << "the newer hook, then the older, then the original";
        // The newer trampoline leads into the older hook, so calling it alone gives 42 + older.
        EXPECT_EQ(reinterpret_cast<IntFn>(g_realSecond)(42), 42 + older);

        // Detaching the older first must keep the newer jump and point the newer trampoline at the
        // unhooked code; detaching the newer first must put the older patch back byte for byte.
        if (olderFirst) {
          ASSERT_EQ(detachOne(&g_realFirst, olderHook), ic::kOk);
          EXPECT_EQ(g_realFirst, page.at(0));
          EXPECT_EQ(Bytes(page.at(0), page.at(5)), Bytes(newerJump, newerJump + 5)) << "the newer jump stays";
          EXPECT_EQ(fn(42), 52);
          EXPECT_EQ(reinterpret_cast<IntFn>(g_realSecond)(42), 42) << "the newer one now leads to the original";
          ASSERT_EQ(detachOne(&g_realSecond, reinterpret_cast<void*>(secondHook)), ic::kOk);
        } else {
          ASSERT_EQ(detachOne(&g_realSecond, reinterpret_cast<void*>(secondHook)), ic::kOk);
          EXPECT_EQ(Bytes(page.at(0), page.at(0) + 32), olderPatch) << "the older hook's jump is back";
          EXPECT_EQ(fn(42), 42 + older);
          ASSERT_EQ(detachOne(&g_realFirst, olderHook), ic::kOk);
        }
        // Whatever the order, g_realSecond ends at the function, every byte matches the unpatched
        // snapshot and no slot stays in use.
        EXPECT_EQ(g_realSecond, page.at(0));
        EXPECT_EQ(Bytes(page.at(0), page.at(0) + 32), fnBefore);
        EXPECT_EQ(fn(42), 42);
        EXPECT_EQ(ic::trampoline::slotsInUse(), slots);
      }
    }
  }
}

TEST(InterceptTransaction, DetachRefusesWhenSomeoneElsePatchedTheFunctionSince) {
  CodePage page;
  uint8_t* fn = page.put(0, hex("8b ff 55 8b ec b8 2a 00 00 00 5d c3"));
  // A second function at 0x40 returning 7, the target of the foreign jump.
  page.put(0x40, hex("b8 07 00 00 00 c3"));
  g_real = fn;
  ASSERT_EQ(attachOne(&g_real, reinterpret_cast<void*>(addThousand)), ic::kOk);
  const Bytes ours(fn, fn + 16);
  const Bytes theirs = hex("e9 3b 00 00 00");  // jmp 0x40
  // Overwrites the library's jump as another patcher would.
  std::memcpy(fn, theirs.data(), theirs.size());
  // Detach refuses with kErrInvalidBlock because the bytes are no longer the library's jump, and
  // leaves the foreign jump running.
  EXPECT_EQ(detachOne(&g_real, reinterpret_cast<void*>(addThousand)), ic::kErrInvalidBlock);
  EXPECT_EQ(Bytes(fn, fn + 5), theirs);
  EXPECT_EQ(reinterpret_cast<IntFn>(fn)(42), 7);
  // With the library's 16 bytes put back, detach succeeds, so the refusal came only from the
  // changed bytes.
  std::memcpy(fn, ours.data(), ours.size());
  ASSERT_EQ(detachOne(&g_real, reinterpret_cast<void*>(addThousand)), ic::kOk);
  EXPECT_EQ(reinterpret_cast<IntFn>(fn)(42), 42);
}

// ---- all or nothing -------------------------------------------------------------------------

struct ThreeTargets {
  // One page holds all three targets 0x40 bytes apart, so one transaction patches three places on
  // one page.
  CodePage page;
  // Pointers handed to attach; expectUnchanged requires each to be back at its target.
  void* real[3];
  // 0x40-byte snapshots covering each target's whole share of the page.
  Bytes before[3];
  explicit ThreeTargets(const char* second) {
    // Only the second body varies, so a test can make the middle of three attaches fail while the
    // first and last are valid.
    const char* bodies[3] = {"8b ff 55 8b ec b8 2a 00 00 00 5d c3", second, "b8 2a 00 00 00 c3"};
    for (int k = 0; k < 3; ++k) {
      real[k] = page.put(0x40 * k, hex(bodies[k]));
      before[k] = Bytes(page.at(0x40 * k), page.at(0x40 * k) + 0x40);
    }
  }
  // Checks both code and pointers, since a failed or aborted transaction must undo both.
  void expectUnchanged() {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(Bytes(page.at(0x40 * k), page.at(0x40 * k) + 0x40), before[k]) << "target " << k;
      EXPECT_EQ(real[k], page.at(0x40 * k)) << "real pointer " << k;
    }
  }
};

// These tests never call a hooked target, so only the hooks' addresses matter, as jump
// destinations.
int __cdecl hookA(int x) { return x; }
int __cdecl hookB(int x) { return x; }
int __cdecl hookC(int x) { return x; }
void* const kHooks[3] = {reinterpret_cast<void*>(hookA), reinterpret_cast<void*>(hookB),
                         reinterpret_cast<void*>(hookC)};

TEST(InterceptTransaction, UnsupportedSecondAttachFailsTheWholeCommit) {
  // Each case gives a second body the planner refuses and the error attach must return for it.
  struct Case {
    const char* name;
    const char* second;
    long error;
  } cases[] = {
      {"loop", "90 e2 fd 90 90 c3", ic::kErrInvalidBlock},
      // Moved, the call would return into a trampoline that a detach recycles.
      {"indirect call", "8b 44 24 04 ff d0 c3", ic::kErrIndirectCall},
      {"indirect call through memory", "55 ff 15 00 10 00 00 5d c3", ic::kErrIndirectCall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ThreeTargets t(c.second);
    const size_t slots = ic::trampoline::slotsInUse();
    ASSERT_EQ(ic::begin(), ic::kOk);
    EXPECT_EQ(ic::updateThread(GetCurrentThread()), ic::kOk);
    EXPECT_EQ(ic::attach(&t.real[0], kHooks[0]), ic::kOk);
    EXPECT_EQ(ic::attach(&t.real[1], kHooks[1]), c.error);
    EXPECT_EQ(ic::attach(&t.real[2], kHooks[2]), c.error) << "the first error is latched";
    // Once latched, even updateThread returns the error, and commit reports it instead of patching
    // anything.
    EXPECT_EQ(ic::updateThread(GetCurrentThread()), c.error);
    EXPECT_EQ(ic::commit(), c.error);
    t.expectUnchanged();
    // Any slot taken by the successful first attach is given back when the commit fails.
    EXPECT_EQ(ic::trampoline::slotsInUse(), slots);
    EXPECT_EQ(ic::commit(), ic::kErrInvalidOperation) << "the failed commit closed the transaction";

    // The library is usable again.
    ASSERT_EQ(attachOne(&t.real[0], kHooks[0]), ic::kOk);
    ASSERT_EQ(detachOne(&t.real[0], kHooks[0]), ic::kOk);
    t.expectUnchanged();
  }
}

// A module that removed all its interceptions leaves no trampoline memory behind, and none is given
// back while one trampoline of a block is still in use.
TEST(InterceptTransaction, TrampolineMemoryGoesBackWhenTheLastInterceptionIsGone) {
  // Reports whether the page holding p is committed, reserved or free, to see when trampoline
  // memory is released.
  auto state = [](const void* p) {
    MEMORY_BASIC_INFORMATION mbi{};
    VirtualQuery(p, &mbi, sizeof mbi);
    return mbi.State;
  };
  ThreeTargets t("b8 2a 00 00 00 c3");
  ASSERT_EQ(ic::trampoline::slotsInUse(), 0u) << "every other test detaches what it attached";
  // A second round shows a block can be obtained again after it was freed.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(ic::begin(), ic::kOk);
    // No updateThread here: commit succeeds with no thread listed.
    for (int k = 0; k < 3; ++k) ASSERT_EQ(ic::attach(&t.real[k], kHooks[k]), ic::kOk);
    ASSERT_EQ(ic::commit(), ic::kOk);
    // An address inside the trampoline block, whose memory state is read after the later detaches.
    void* trampoline = t.real[0];
    // Three trampolines from one transaction share a single block.
    EXPECT_EQ(ic::trampoline::blocksHeld(), 1u);
    ASSERT_EQ(detachOne(&t.real[0], kHooks[0]), ic::kOk);
    ASSERT_EQ(detachOne(&t.real[1], kHooks[1]), ic::kOk);
    EXPECT_EQ(state(trampoline), static_cast<DWORD>(MEM_COMMIT)) << "a trampoline of the block is in use";
    ASSERT_EQ(detachOne(&t.real[2], kHooks[2]), ic::kOk);
    EXPECT_EQ(ic::trampoline::blocksHeld(), 0u);
    // After the last detach the block is released entirely, reading as MEM_FREE rather than
    // reserved.
    EXPECT_EQ(state(trampoline), static_cast<DWORD>(MEM_FREE));
    t.expectUnchanged();
  }
  // A transaction that attached nothing keeps nothing either.
  ASSERT_EQ(ic::begin(), ic::kOk);
  ASSERT_EQ(ic::attach(&t.real[0], kHooks[0]), ic::kOk);
  // attach ran, yet after abort no block may stay held.
  ASSERT_EQ(ic::abort(), ic::kOk);
  EXPECT_EQ(ic::trampoline::blocksHeld(), 0u);
}

TEST(InterceptTransaction, ProtectionFailureFailsTheWholeCommitAndRestoresProtection) {
  ThreeTargets t("8b ff 55 8b ec b8 2a 00 00 00 5d c3");
  DWORD old;
  // The target page is made execute-read, so attaching must widen it to write; after the failed
  // commit it must read PAGE_EXECUTE_READ again.
  ASSERT_TRUE(VirtualProtect(t.page.at(0), 4096, PAGE_EXECUTE_READ, &old));
  // A read-only view of a section: its protection cannot be widened to writable.
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_EXECUTE_READWRITE, 0, 4096, nullptr);
  ASSERT_NE(section, nullptr);
  // Two views of one pagefile-backed section: the writable one fills in the function, the
  // read-execute one is the target.
  auto* writable = static_cast<uint8_t*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 4096));
  auto* readOnly = static_cast<uint8_t*>(MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_EXECUTE, 0, 0, 4096));
  ASSERT_TRUE(writable && readOnly);
  const Bytes body = hex("8b ff 55 8b ec b8 2a 00 00 00 5d c3");
  std::memcpy(writable, body.data(), body.size());
  void* realReadOnly = readOnly;

  ASSERT_EQ(ic::begin(), ic::kOk);
  EXPECT_EQ(ic::attach(&t.real[0], kHooks[0]), ic::kOk);
  // The test does not fix which error this is, only that it is not kOk and stays latched for the
  // rest of the transaction.
  const long e = ic::attach(&realReadOnly, kHooks[1]);
  EXPECT_NE(e, ic::kOk);
  EXPECT_EQ(ic::attach(&t.real[2], kHooks[2]), e);
  EXPECT_EQ(ic::commit(), e);
  t.expectUnchanged();
  EXPECT_EQ(realReadOnly, readOnly);
  // The read-only view still holds the body, so nothing was written through it.
  EXPECT_EQ(std::memcmp(readOnly, body.data(), body.size()), 0);
  MEMORY_BASIC_INFORMATION mbi;
  ASSERT_TRUE(VirtualQuery(t.page.at(0), &mbi, sizeof mbi));
  EXPECT_EQ(mbi.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ)) << "protection restored";
  UnmapViewOfFile(readOnly);
  UnmapViewOfFile(writable);
  CloseHandle(section);
}

TEST(InterceptTransaction, AbortLeavesEverythingUnchanged) {
  ThreeTargets t("b8 2a 00 00 00 c3");
  const size_t slots = ic::trampoline::slotsInUse();
  ASSERT_EQ(ic::begin(), ic::kOk);
  for (int k = 0; k < 3; ++k) ASSERT_EQ(ic::attach(&t.real[k], kHooks[k]), ic::kOk);
  // Abort after three pending attaches patches nothing and returns every slot.
  EXPECT_EQ(ic::abort(), ic::kOk);
  t.expectUnchanged();
  EXPECT_EQ(ic::trampoline::slotsInUse(), slots);
  // Abort closes the transaction, so a commit after it has none to commit.
  EXPECT_EQ(ic::commit(), ic::kErrInvalidOperation);

  // Abort of a detach keeps the interception.
  ASSERT_EQ(attachOne(&t.real[0], kHooks[0]), ic::kOk);
  // The trampoline pointer after attach; an aborted detach must leave t.real[0] at it.
  void* trampoline = t.real[0];
  const Bytes patched(t.page.at(0), t.page.at(0) + 16);
  ASSERT_EQ(ic::begin(), ic::kOk);
  ASSERT_EQ(ic::detach(&t.real[0], kHooks[0]), ic::kOk);
  EXPECT_EQ(ic::abort(), ic::kOk);
  EXPECT_EQ(t.real[0], trampoline);
  EXPECT_EQ(Bytes(t.page.at(0), t.page.at(0) + 16), patched);
  ASSERT_EQ(detachOne(&t.real[0], kHooks[0]), ic::kOk);
  t.expectUnchanged();
  EXPECT_EQ(ic::trampoline::slotsInUse(), slots) << "detach releases the trampoline";
}

TEST(InterceptTransaction, Rules) {
  CodePage page;
  void* real = page.put(0, hex("b8 2a 00 00 00 c3"));
  // A second pointer to the same function, for the check that a target cannot be taken twice in
  // one transaction.
  void* other = real;
  // A null function pointer, passed by address for the null-function case.
  void* null = nullptr;

  EXPECT_EQ(ic::attach(&real, kHooks[0]), ic::kErrInvalidOperation) << "no transaction";
  EXPECT_EQ(ic::commit(), ic::kErrInvalidOperation);
  EXPECT_EQ(ic::abort(), ic::kErrInvalidOperation);

  ASSERT_EQ(ic::begin(), ic::kOk);
  EXPECT_EQ(ic::begin(), ic::kErrInvalidOperation) << "one at a time";
  long fromOtherThread[3] = {};
  // Another thread may neither join nor replace the transaction this thread opened; its three
  // calls fail and leave it open, as the updateThread and attach after the join show.
  std::thread([&] {
    fromOtherThread[0] = ic::begin();
    fromOtherThread[1] = ic::attach(&other, kHooks[1]);
    fromOtherThread[2] = ic::commit();
  }).join();
  EXPECT_EQ(fromOtherThread[0], ic::kErrInvalidOperation);
  EXPECT_EQ(fromOtherThread[1], ic::kErrInvalidOperation);
  EXPECT_EQ(fromOtherThread[2], ic::kErrInvalidOperation);
  EXPECT_EQ(ic::updateThread(GetCurrentThread()), ic::kOk);
  EXPECT_EQ(ic::attach(&real, kHooks[0]), ic::kOk);
  EXPECT_EQ(ic::attach(&other, kHooks[1]), ic::kErrInvalidParameter) << "same target twice";
  EXPECT_EQ(ic::abort(), ic::kOk);

  // A target inside bytes that a patch replaces, pending or in place.
  void* overlapping = page.put(0x40, hex("b8 2a 00 00 00 c3 90 90"));
  void* inside = page.at(0x41);
  ASSERT_EQ(ic::begin(), ic::kOk);
  EXPECT_EQ(ic::attach(&overlapping, kHooks[0]), ic::kOk);
  // 0x41 lies inside the pending patch of overlapping, so attach refuses it before any commit.
  EXPECT_EQ(ic::attach(&inside, kHooks[1]), ic::kErrInvalidParameter);
  EXPECT_EQ(ic::abort(), ic::kOk);
  ASSERT_EQ(attachOne(&overlapping, kHooks[0]), ic::kOk);
  // After commit the same rule holds for the patch in place: 0x43 is inside it.
  inside = page.at(0x43);
  EXPECT_EQ(attachOne(&inside, kHooks[1]), ic::kErrInvalidParameter);
  inside = page.at(0x3E);  // its 5 bytes would reach into the patch
  // Nops at 0x3E and 0x3F replace the int3 filler ahead of the patched function.
  page.put(0x3E, hex("90 90"));
  EXPECT_EQ(attachOne(&inside, kHooks[1]), ic::kErrInvalidParameter);
  ASSERT_EQ(detachOne(&overlapping, kHooks[0]), ic::kOk);

  // Each case opens a transaction, makes one bad call and expects commit to repeat its error,
  // which also closes the transaction for the next case.
  struct Case {
    const char* name;
    long (*call)(void**);
    void** pointer;
    long error;
  } cases[] = {
      {"attach null pointer", [](void** p) { return ic::attach(p, kHooks[0]); }, nullptr, ic::kErrInvalidParameter},
      {"attach null function", [](void** p) { return ic::attach(p, kHooks[0]); }, &null, ic::kErrInvalidParameter},
      {"attach null hook", [](void** p) { return ic::attach(p, nullptr); }, &real, ic::kErrInvalidParameter},
      {"detach what is not attached", [](void** p) { return ic::detach(p, kHooks[0]); }, &real, ic::kErrInvalidParameter},
      {"update a bad handle", [](void**) { return ic::updateThread(nullptr); }, nullptr, ic::kErrInvalidHandle},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(ic::begin(), ic::kOk);
    EXPECT_EQ(c.call(c.pointer), c.error) << c.name;
    EXPECT_EQ(ic::commit(), c.error) << c.name;
  }
  // None of the failed transactions touched the function or its pointer.
  EXPECT_EQ(real, page.at(0));
  EXPECT_EQ(page.at(0)[0], 0xB8);

  // A transaction on another thread, committed there.
  long otherResult[3] = {};
  std::thread([&] {
    otherResult[0] = ic::begin();
    otherResult[1] = ic::attach(&real, kHooks[0]);
    otherResult[2] = ic::commit();
  }).join();
  EXPECT_EQ(otherResult[0], ic::kOk);
  EXPECT_EQ(otherResult[1], ic::kOk);
  EXPECT_EQ(otherResult[2], ic::kOk);
  // The interception committed on the other thread is detached from this one.
  EXPECT_EQ(detachOne(&real, kHooks[0]), ic::kOk);
}

// ---- threads --------------------------------------------------------------------------------

// A worker spins until the test parks it: its instruction pointer is set to a place inside a target
// with a return address leading to landed(), which ends the thread.
std::atomic<int> g_spinning{0};
// Set by landed(), proving the parked thread ran to the end of its target and returned through the
// fake frame.
std::atomic<int> g_landed{0};
// Lets the destructor end a worker that was never parked.
std::atomic<int> g_stopSpinning{0};

// Never returns: the frame parkAt builds has nothing above this return address, so the thread
// exits here.
[[noreturn]] void landed() {
  g_landed = 1;
  ExitThread(0);
}

// Where parkAt writes the fake frame; stored before g_spinning is set, so the constructor's wait
// also covers it.
std::atomic<uintptr_t> g_parkArea{0};

DWORD WINAPI spinner(void*) {
  // Committed stack of the worker's own, where the test writes the parked frame: the worker never
  // returns into this function once parked.
  volatile char stack[16384];
  for (size_t k = 0; k < sizeof stack; k += 1024) stack[k] = 0;
  // Middle of the array, aligned down to 16 bytes, leaving room on both sides of the fake frame.
  g_parkArea = reinterpret_cast<uintptr_t>(&stack[sizeof stack / 2]) & ~uintptr_t{15};
  g_spinning = 1;
  while (!g_stopSpinning) YieldProcessor();
  return 0;
}

struct ParkedThread {
  HANDLE handle = nullptr;
  // Resets the shared flags, starts the spinner and waits until it has stored g_parkArea, so
  // parkAt never reads a stale address.
  ParkedThread() {
    g_spinning = 0;
    g_landed = 0;
    g_stopSpinning = 0;
    handle = CreateThread(nullptr, 0, spinner, nullptr, 0, nullptr);
    while (!g_spinning) Sleep(1);
  }
  ~ParkedThread() {
    // Stops a spinner that was never parked; a parked and resumed one has already left through
    // landed().
    g_stopSpinning = 1;
    WaitForSingleObject(handle, 5000);
    CloseHandle(handle);
  }
  // Leaves the thread suspended at `ip`, as if inside a function called from landed().
  void parkAt(const void* ip) {
    // The thread is suspended here and not resumed in parkAt, so it is still suspended when the
    // transaction lists it.
    ASSERT_NE(SuspendThread(handle), static_cast<DWORD>(-1));
    CONTEXT ctx{};
    ctx.ContextFlags = CONTEXT_FULL;
    ASSERT_TRUE(GetThreadContext(handle, &ctx));
    // Esp points at the fake return address, so the ret at the end of the target pops landed() and
    // the thread exits there instead of returning into spinner.
    ctx.Esp = static_cast<DWORD>(g_parkArea.load());
    const uint32_t ret = addr(reinterpret_cast<const void*>(landed));
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(ctx.Esp)), &ret, 4);
    // Eip becomes the place inside the target under test.
    ctx.Eip = addr(ip);
    ASSERT_TRUE(SetThreadContext(handle, &ctx));
  }
  uint32_t ip() {
    CONTEXT ctx{};
    // CONTEXT_CONTROL is enough for Eip, read while the thread is still suspended after commit.
    ctx.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(handle, &ctx);
    return ctx.Eip;
  }
  void resumeAndWait() {
    // Drops the suspension parkAt added; the thread must reach landed() within five seconds.
    ResumeThread(handle);
    EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(g_landed.load(), 1);
  }
};

// Incremented by the putCounter function; one full run of its tail adds exactly one.
int g_counter = 0;
// A call that entered the hook shows in g_hookCalls; a thread resumed inside moved bytes skips the
// hook and shows only in g_counter.
void __cdecl countingHook() { ++g_hookCalls; reinterpret_cast<void(__cdecl*)()>(g_real)(); }

// xor eax,eax | jz +1 | nop | inc dword [g_counter] | ret: the jz is widened in the trampoline, so
// the moved instructions start at 0, 2, 8 there and at 0, 2, 4 in the target.
uint8_t* putCounter(CodePage& page) {
  uint8_t* fn = page.put(0, hex("31 c0 74 01 90 ff 05 00 00 00 00 c3"));
  // The inc's disp32 begins at byte 7 and receives g_counter's address.
  put32(fn + 7, addr(&g_counter));
  return fn;
}

TEST(InterceptTransaction, ThreadInsideThePatchedBytesMovesIntoTheTrampoline) {
  CodePage page;
  uint8_t* fn = putCounter(page);
  g_counter = 0;
  g_hookCalls = 0;
  g_real = fn;
  ParkedThread worker;
  // fn + 4 is the nop, the third moved instruction; it sits at 8 in the trampoline because the
  // 2-byte jz before it became 6 bytes there (2 + 6 = 8).
  worker.parkAt(fn + 4);
  ASSERT_EQ(ic::begin(), ic::kOk);
  ASSERT_EQ(ic::updateThread(worker.handle), ic::kOk);
  ASSERT_EQ(ic::attach(&g_real, reinterpret_cast<void*>(countingHook)), ic::kOk);
  ASSERT_EQ(ic::commit(), ic::kOk);
  // Commit moved the thread to the matching trampoline offset, g_real + 8.
  EXPECT_EQ(worker.ip(), addr(g_real) + 8);
  worker.resumeAndWait();
  EXPECT_EQ(g_counter, 1) << "the rest of the function ran once";
  // The thread never passed the entry, so the hook does not run.
  EXPECT_EQ(g_hookCalls, 0);
  ASSERT_EQ(detachOne(&g_real, reinterpret_cast<void*>(countingHook)), ic::kOk);
}

TEST(InterceptTransaction, ThreadInsideTheTrampolineMovesBackOnDetach) {
  CodePage page;
  uint8_t* fn = putCounter(page);
  g_counter = 0;
  g_hookCalls = 0;
  g_real = fn;
  ASSERT_EQ(attachOne(&g_real, reinterpret_cast<void*>(countingHook)), ic::kOk);
  ParkedThread worker;
  // Parked at the trampoline copy of the nop; detach must move it back to fn + 4, where the
  // restored function has that nop.
  worker.parkAt(static_cast<uint8_t*>(g_real) + 8);
  ASSERT_EQ(ic::begin(), ic::kOk);
  ASSERT_EQ(ic::updateThread(worker.handle), ic::kOk);
  ASSERT_EQ(ic::detach(&g_real, reinterpret_cast<void*>(countingHook)), ic::kOk);
  ASSERT_EQ(ic::commit(), ic::kOk);
  EXPECT_EQ(worker.ip(), addr(fn + 4));
  worker.resumeAndWait();
  EXPECT_EQ(g_counter, 1);
  EXPECT_EQ(g_hookCalls, 0);
}

int g_newerCalls = 0;
void __cdecl newerCountingHook() {
  ++g_newerCalls;
  reinterpret_cast<void(__cdecl*)()>(g_realSecond)();
}

TEST(InterceptTransaction, ThreadInsideAStackedTrampolineMovesToTheOneThatTakesItOver) {
  CodePage page;
  uint8_t* fn = putCounter(page);
  g_counter = 0;
  g_hookCalls = 0;
  g_newerCalls = 0;
  // Both pointers start at the function; countingHook is the older hook and newerCountingHook the
  // newer.
  g_real = g_realSecond = fn;
  ASSERT_EQ(attachOne(&g_real, reinterpret_cast<void*>(countingHook)), ic::kOk);
  ASSERT_EQ(attachOne(&g_realSecond, reinterpret_cast<void*>(newerCountingHook)), ic::kOk);
  ParkedThread worker;
  // Parked in the older trampoline, which the detach of the older interception releases.
  worker.parkAt(static_cast<uint8_t*>(g_real) + 8);
  ASSERT_EQ(ic::begin(), ic::kOk);
  ASSERT_EQ(ic::updateThread(worker.handle), ic::kOk);
  ASSERT_EQ(ic::detach(&g_real, reinterpret_cast<void*>(countingHook)), ic::kOk);
  ASSERT_EQ(ic::commit(), ic::kOk);
  // The newer trampoline holds the same moved bytes at the same offsets, so the thread lands at
  // its offset 8.
  EXPECT_EQ(worker.ip(), addr(g_realSecond) + 8);
  worker.resumeAndWait();
  EXPECT_EQ(g_counter, 1);
  // A fresh call now passes only the newer hook, adding one to g_counter and to g_newerCalls.
  reinterpret_cast<void(__cdecl*)()>(fn)();
  EXPECT_EQ(g_counter, 2);
  EXPECT_EQ(g_newerCalls, 1);
  EXPECT_EQ(g_hookCalls, 0);
  ASSERT_EQ(detachOne(&g_realSecond, reinterpret_cast<void*>(newerCountingHook)), ic::kOk);
}

TEST(InterceptTransaction, ThreadAtTheEntryIsLeftToEnterTheHook) {
  CodePage page;
  uint8_t* fn = putCounter(page);
  g_counter = 0;
  g_hookCalls = 0;
  g_real = fn;
  ParkedThread worker;
  // Parked on the first byte, which commit overwrites with the jump.
  worker.parkAt(fn);
  ASSERT_EQ(ic::begin(), ic::kOk);
  ASSERT_EQ(ic::updateThread(worker.handle), ic::kOk);
  ASSERT_EQ(ic::attach(&g_real, reinterpret_cast<void*>(countingHook)), ic::kOk);
  ASSERT_EQ(ic::commit(), ic::kOk);
  // At the entry no moved instruction has run, so the thread stays put and enters the hook when
  // resumed.
  EXPECT_EQ(worker.ip(), addr(fn));
  worker.resumeAndWait();
  EXPECT_EQ(g_counter, 1);
  EXPECT_EQ(g_hookCalls, 1);
  ASSERT_EQ(detachOne(&g_real, reinterpret_cast<void*>(countingHook)), ic::kOk);
}

// pause x3 | lock inc dword [busyOriginal] | ret: the worker spends most of its time in the bytes
// that the patch replaces, so most commits find it there.
std::atomic<long> g_busyOriginal{0};
// Counts calls through busyHook; each of them also runs the unhooked code once via the trampoline.
std::atomic<long> g_busyHooked{0};
void* g_busyReal = nullptr;
void __cdecl busyHook() {
  g_busyHooked.fetch_add(1);
  reinterpret_cast<void(__cdecl*)()>(g_busyReal)();
}

TEST(InterceptTransaction, TargetKeptBusyByAnotherThreadWhileCommitting) {
  CodePage page;
  uint8_t* fn = page.put(0, hex("f3 90 f3 90 f3 90 f0 ff 05 00 00 00 00 c3"));
  // The lock inc's disp32 begins at byte 9 and receives g_busyOriginal's address.
  put32(fn + 9, addr(&g_busyOriginal));
  const Bytes before(fn, fn + 32);
  g_busyOriginal = 0;
  g_busyHooked = 0;
  // Calls the target in a loop on its own thread, counting completed calls to compare with
  // g_busyOriginal at the end.
  struct Loop {
    void (*call)();
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    static DWORD WINAPI run(void* self) {
      auto* loop = static_cast<Loop*>(self);
      while (!loop->stop.load(std::memory_order_relaxed)) {
        loop->call();
        loop->calls.fetch_add(1, std::memory_order_relaxed);
      }
      return 0;
    }
  } loop;
  loop.call = reinterpret_cast<void (*)()>(fn);
  HANDLE handle = CreateThread(nullptr, 0, Loop::run, &loop, 0, nullptr);
  ASSERT_NE(handle, nullptr);
  while (loop.calls.load() < 1000) Sleep(0);

  const void* hook = reinterpret_cast<void*>(busyHook);
  for (int round = 0; round < 200; ++round) {
    g_busyReal = fn;
    ASSERT_EQ(ic::begin(), ic::kOk);
    // Both threads are listed for the attach, only the busy thread for the detach.
    ASSERT_EQ(ic::updateThread(GetCurrentThread()), ic::kOk);
    ASSERT_EQ(ic::updateThread(handle), ic::kOk);
    ASSERT_EQ(ic::attach(&g_busyReal, const_cast<void*>(hook)), ic::kOk);
    ASSERT_EQ(ic::commit(), ic::kOk);
    // Waits until the busy thread has gone through the hook at least once, so every round has
    // hooked calls in flight to undo.
    for (long seen = g_busyHooked.load(); g_busyHooked.load() == seen;) YieldProcessor();
    ASSERT_EQ(ic::begin(), ic::kOk);
    ASSERT_EQ(ic::updateThread(handle), ic::kOk);
    ASSERT_EQ(ic::detach(&g_busyReal, const_cast<void*>(hook)), ic::kOk);
    ASSERT_EQ(ic::commit(), ic::kOk);
  }
  loop.stop = true;
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
  EXPECT_EQ(g_busyOriginal.load(), loop.calls.load()) << "every call ran the original exactly once";
  // At least one hooked call per round, guaranteed by the wait above.
  EXPECT_GE(g_busyHooked.load(), 200);
  // Every hooked call is also a counted call.
  EXPECT_LE(g_busyHooked.load(), loop.calls.load());
  // After 200 attach and detach pairs the function is byte for byte as placed.
  EXPECT_EQ(Bytes(fn, fn + 32), before);
}

}  // namespace
