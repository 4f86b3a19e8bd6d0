// Instruction lengths, stub recognition and trampoline plans on byte strings: prologues seen in
// Wine's DLLs and compiler output, and the forms that must be refused. Runs natively and under Wine.

#include "intercept/intercept_x86_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "intercept/intercept.h"

namespace x86 = intercept::x86;
using Bytes = std::vector<uint8_t>;

namespace {

// Feeds hex byte strings to intercept::x86 without running them: decode must give each
// instruction's length and branch kind or refuse it, recognizeStub must find jump stubs with their
// slot or target, planTrampoline must produce exact trampoline bytes and patch length for a source
// at kSrc and a trampoline at kTramp, and moveIntoTrampoline and moveOutOfTrampoline must map
// instruction pointers between the two. Expected trampolines are assembled from hex pieces with
// jmpAt or rel32At, which compute displacements from the same fixed addresses, and are compared as
// hex text. Nothing lives at kSrc or kTramp; they only enter the arithmetic.
Bytes hex(const char* text) {
  Bytes out;
  for (const char* p = text; *p;) {
    if (*p == ' ') { ++p; continue; }
    char* end = nullptr;
    out.push_back(static_cast<uint8_t>(std::strtoul(std::string(p, 2).c_str(), &end, 16)));
    p += 2;
  }
  return out;
}

// Lowercase hex with a space after each byte, so EXPECT_EQ on two strings prints the differing
// bytes readably.
std::string show(const Bytes& b) {
  std::string s;
  // Room for two digits, a space and the terminator.
  char buf[4];
  for (uint8_t v : b) {
    std::snprintf(buf, sizeof buf, "%02x ", v);
    s += buf;
  }
  return s;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Little-endian bytes of v, the order of rel32 and imm32 fields.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Used only in arithmetic, 0x10000000 apart, so every relocated displacement differs clearly from
// the one in the source.
constexpr uint32_t kSrc = 0x10000000;
constexpr uint32_t kTramp = 0x20000000;

// An instruction of `size` bytes at trampoline offset `at` whose rel32 leads to `to`.
Bytes rel32At(Bytes opcode, uint32_t at, uint32_t to) {
  // rel32 counts from the end of the instruction: trampoline base plus offset plus opcode plus 4.
  // jmpAt(5, kSrc + 5) ends at kTramp + 10, so its rel32 is 0x10000005 - 0x2000000A, which wraps
  // to 0xEFFFFFFB.
  const uint32_t end = kTramp + at + static_cast<uint32_t>(opcode.size()) + 4;
  return cat({opcode, le32(to - end)});
}
Bytes jmpAt(uint32_t at, uint32_t to) { return rel32At({0xE9}, at, to); }

// ---- instruction lengths --------------------------------------------------------------------

struct LengthCase {
  const char* name;
  const char* bytes;
  std::vector<int> lengths;  // each instruction in order
};

// Each name says where the sequence is seen; the bytes must split into exactly the listed lengths.
const LengthCase kLengthCases[] = {
    {"kernel32 forwarder", "8b ff 55 8b ec 5d ff 25 48 ef 64 7b", {2, 1, 2, 1, 6}},
    {"stack realign (opengl32, gdi32)", "8d 4c 24 04 83 e4 f0 ff 71 fc 55 89 e5 53 51", {4, 3, 3, 1, 2, 1, 1}},
    {"realign then mov edx,fs:[0x18]", "8d 4c 24 04 83 e4 f0 ff 71 fc 55 64 8b 15 18 00 00 00 89 e5", {4, 3, 3, 1, 7, 2}},
    {"realign then mov eax,fs:[0x18]", "55 64 a1 18 00 00 00 89 e5", {1, 6, 2}},
    {"win32u syscall stub", "b8 fe 10 00 00 ba 70 c6 a8 64 ff d2 c2 08 00", {5, 5, 2, 3}},
    {"kernelbase LockResource", "8b ff 55 8b ec 8b 45 08 5d c2 04 00", {2, 1, 2, 3, 1, 3}},
    {"gcc multi-byte nops", "8d 74 26 00 8d b4 26 00 00 00 00 2e 8d 74 26 00 90", {4, 7, 5, 1}},
    {"SIB with disp8 and disp32", "8b 44 24 04 8b 84 24 00 01 00 00", {4, 7}},
    {"SIB without base (disp32)", "8b 04 85 00 10 00 00", {7}},
    {"absolute memory operand", "8b 05 00 10 00 00 a1 00 10 00 00", {6, 5}},
    {"ModRM with immediates", "c7 44 24 04 01 00 00 00 c7 84 24 00 01 00 00 01 00 00 00", {8, 11}},
    {"sub esp imm32 / imm8", "81 ec 84 00 00 00 83 ec 10 6a 00 68 00 10 00 00", {6, 3, 2, 5}},
    {"operand-size prefix shortens iz", "66 c7 45 f0 34 12 66 b8 34 12 66 90 66 05 01 00", {6, 4, 2, 4}},
    {"group 3 immediate only for test", "f6 45 08 01 f7 45 08 01 00 00 00 f6 d8 f7 d0", {4, 7, 2, 2}},
    {"address-size prefix (16-bit ModRM)", "67 8b 46 08 67 8b 06 34 12 67 a1 00 10", {4, 5, 4}},
    {"0F map", "0f b6 45 08 0f 1f 44 00 00 0f 1f 84 00 00 00 00 00 66 0f 1f 44 00 00", {4, 5, 8, 6}},
    {"0F no-ModRM and imm8 forms", "0f 31 0f a2 0f c8 0f ba e0 05 0f a4 c2 04 0f 77", {2, 2, 2, 4, 4, 2}},
    {"control registers ignore ModRM.mod", "0f 20 05 0f 22 c0 0f 21 45", {3, 3, 3}},
    {"SSE and three-byte maps", "0f 11 04 24 f3 0f 7e 45 08 66 0f 3a 0f c1 08 66 0f 38 00 c1 0f c6 c1 1b",
     {4, 5, 6, 5, 4}},
    {"x87", "d9 45 08 dd 1c 24 d9 ee de c9", {3, 3, 2, 2}},
    {"enter, leave, rep, lock", "c8 10 00 00 c9 f3 a5 f0 0f b1 0a f0 ff 05 00 10 00 00", {4, 1, 2, 4, 7}},
    {"segment overrides", "26 8b 00 2e 8b 00 36 8b 00 3e 8b 00 65 8b 00", {3, 3, 3, 3, 3}},
    {"indirect call and jmp", "ff 15 00 10 00 00 ff d0 ff 24 85 00 10 00 00 ff 25 00 10 00 00", {6, 2, 7, 6}},
    {"relative branches", "74 05 0f 84 00 01 00 00 e8 00 00 00 00 e9 00 00 00 00 eb fe 3e 75 02", {2, 6, 5, 5, 2, 3}},
    {"far pointer and moffs", "9a 00 10 00 00 08 00 66 ea 00 10 08 00", {7, 6}},
};

TEST(InterceptDecode, LengthsOfKnownInstructions) {
  for (const LengthCase& c : kLengthCases) {
    SCOPED_TRACE(c.name);
    const Bytes code = hex(c.bytes);
    size_t at = 0;
    std::vector<int> got;
    // Each decode gets only the bytes left, so a wrong length shifts every later boundary and
    // shows up in got.
    while (at < code.size()) {
      x86::Instruction in;
      ASSERT_TRUE(x86::decode(code.data() + at, code.size() - at, in)) << "at offset " << at;
      got.push_back(in.length);
      at += in.length;
    }
    EXPECT_EQ(got, c.lengths);
  }
}

TEST(InterceptDecode, BranchFieldsAndFlowEnds) {
  // displacement is the signed rel8 or rel32 as read; endsFlow marks instructions after which
  // execution does not fall through, such as ret and jmp but not call, jcc or int3.
  struct Case {
    const char* bytes;
    x86::Branch branch;
    int32_t displacement;
    bool endsFlow;
  } cases[] = {
      {"74 fe", x86::Branch::JccRel8, -2, false},
      {"0f 8f 10 00 00 00", x86::Branch::JccRel32, 16, false},
      {"eb 80", x86::Branch::JmpRel8, -128, true},
      {"e9 00 01 00 00", x86::Branch::JmpRel32, 256, true},
      {"e8 fb ff ff ff", x86::Branch::CallRel32, -5, false},
      {"e2 fe", x86::Branch::LoopRel8, -2, false},
      {"e3 10", x86::Branch::LoopRel8, 16, false},
      {"c3", x86::Branch::None, 0, true},
      {"c2 08 00", x86::Branch::None, 0, true},
      {"ff e0", x86::Branch::None, 0, true},
      {"ff 25 00 10 00 00", x86::Branch::None, 0, true},
      {"ff d0", x86::Branch::CallIndirect, 0, false},
      {"ff 15 00 10 00 00", x86::Branch::CallIndirect, 0, false},
      {"ff 1d 00 10 00 00", x86::Branch::CallIndirect, 0, false},
      {"9a 00 10 00 00 08 00", x86::Branch::CallIndirect, 0, false},
      {"ff 35 00 10 00 00", x86::Branch::None, 0, false},
      {"cc", x86::Branch::None, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Bytes code = hex(c.bytes);
    x86::Instruction in;
    ASSERT_TRUE(x86::decode(code.data(), code.size(), in));
    // Each case is one whole instruction, so the decoded length must equal the string's length.
    EXPECT_EQ(in.length, code.size());
    EXPECT_EQ(in.branch, c.branch);
    EXPECT_EQ(in.displacement, c.displacement);
    EXPECT_EQ(in.endsFlow, c.endsFlow);
  }
}

TEST(InterceptDecode, RefusesWhatItCannotDecode) {
  // Each string must be refused: cut short, beyond the 15-byte limit, or a form the decoder does
  // not handle.
  const char* cases[] = {
      "8b",                 // truncated ModRM
      "8b 44",              // truncated SIB
      "8b 84 24 00 01",     // truncated disp32
      "b8 01 00",           // truncated imm32
      "0f",                 // truncated escape
      "66 66 66 66 66 66 66 66 66 66 66 66 66 66 66 90",  // longer than 15 bytes
      "0f 0f c1 b4",        // 3DNow!
      "0f 04",              // invalid
      "c5 f8 77",           // VEX (vzeroupper)
      "c4 e2 79 18 00",     // VEX three-byte
      "62 f1 7c 48 10 00",  // EVEX
      "8f e8 78 c2 c1 00",  // XOP
      "c7 f8 00 00 00 00",  // xbegin (relative)
      "66 e8 00 00",        // call rel16
      "66 0f 84 00 00",     // jcc rel16
      "ff ff",              // invalid group 5 form
  };
  for (const char* c : cases) {
    const Bytes code = hex(c);
    x86::Instruction in;
    EXPECT_FALSE(x86::decode(code.data(), code.size(), in)) << c;
  }
}

// ---- jump stubs ------------------------------------------------------------------------------

TEST(InterceptDecode, RecognisesJumpStubs) {
  // slot is the address an indirect stub jumps through; target is where a relative stub leads from
  // kSrc: e9 fb 0f 00 00 gives kSrc + 5 + 0xFFB = kSrc + 0x1000, and eb f9 gives kSrc + 2 - 7 =
  // kSrc - 5.
  struct Case {
    const char* bytes;
    x86::StubKind kind;
    uint32_t slot, target;
  } cases[] = {
      {"ff 25 a0 51 94 68 90 90", x86::StubKind::JmpIndirect, 0x689451a0, 0},           // user32 ShowWindow
      {"8b ff 55 8b ec 5d ff 25 3c ef 64 7b", x86::StubKind::JmpIndirect, 0x7b64ef3c, 0},  // kernel32 CreateFileA
      {"e9 fb 0f 00 00", x86::StubKind::JmpRel32, 0, kSrc + 0x1000},
      {"e9 f6 ff ff ff", x86::StubKind::JmpRel32, 0, kSrc - 5},
      {"eb 10", x86::StubKind::JmpRel8, 0, kSrc + 0x12},
      {"eb f9", x86::StubKind::JmpRel8, 0, kSrc - 5},  // hot-patched: back into the padding
      {"8b ff 55 8b ec 5d 8d 4c 24 04 83 e4", x86::StubKind::None, 0, 0},  // kernelbase: real code
      {"8d 4c 24 04 83 e4 f0 ff 71 fc 55", x86::StubKind::None, 0, 0},
      {"ff 25 a0 51", x86::StubKind::None, 0, 0},  // truncated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Bytes code = hex(c.bytes);
    const x86::Stub stub = x86::recognizeStub(code.data(), code.size(), kSrc);
    EXPECT_EQ(stub.kind, c.kind);
    EXPECT_EQ(stub.slot, c.slot);
    EXPECT_EQ(stub.target, c.target);
  }
}

// ---- trampolines -----------------------------------------------------------------------------

struct PlanCase {
  const char* name;
  const char* bytes;
  // Moved instructions, rewritten where relative, then a jump back unless the flow already ended
  // among them.
  Bytes trampoline;
  // Bytes overwritten at the source: at least 5, and more than the moved bytes when padding after
  // a ret or jmp fills out the patch.
  int patchLength;
};

// In the call case, e8 fb 0f 00 00 leads to kSrc + 5 + 0xFFB = kSrc + 0x1000; the trampoline
// pushes kSrc + 5 and jumps there, so the callee returns to the first byte after the patch.
std::vector<PlanCase> planCases() {
  // In the jcc case, 74 06 at offset 2 leads to kSrc + 4 + 6 = kSrc + 10; rewritten as a 6-byte 0f
  // 84 at trampoline offset 2, it puts the nop at 8 and the jump back to kSrc + 5 at 9.
  return {
      {"hot-patch prologue: exactly 5 bytes", "8b ff 55 8b ec 5d 8d 4c 24 04",
       cat({hex("8b ff 55 8b ec"), jmpAt(5, kSrc + 5)}), 5},
      {"stack realign: 7 bytes", "8d 4c 24 04 83 e4 f0 ff 71 fc 55",
       cat({hex("8d 4c 24 04 83 e4 f0"), jmpAt(7, kSrc + 7)}), 7},
      {"syscall stub", "b8 fe 10 00 00 ba 70 c6 a8 64",
       cat({hex("b8 fe 10 00 00"), jmpAt(5, kSrc + 5)}), 5},
      {"segment override moved whole", "64 a1 18 00 00 00 89 e5",
       cat({hex("64 a1 18 00 00 00"), jmpAt(6, kSrc + 6)}), 6},
      {"operand-size prefix", "66 b8 34 12 66 90 c3",
       cat({hex("66 b8 34 12 66 90"), jmpAt(6, kSrc + 6)}), 6},
      {"long last instruction", "55 c7 84 24 00 01 00 00 01 00 00 00 c3",
       cat({hex("55 c7 84 24 00 01 00 00 01 00 00 00"), jmpAt(12, kSrc + 12)}), 12},
      {"call rel32 becomes push return + jmp", "e8 fb 0f 00 00 83 c0 02",
       cat({hex("68"), le32(kSrc + 5), jmpAt(5, kSrc + 0x1000), jmpAt(10, kSrc + 5)}), 5},
      {"call rel32 after a push", "55 e8 fa 0f 00 00",
       cat({hex("55 68"), le32(kSrc + 6), jmpAt(6, kSrc + 0x1000), jmpAt(11, kSrc + 6)}), 6},
      {"jcc rel8 widened", "31 c0 74 06 90 b8 01 00 00 00",
       cat({hex("31 c0"), rel32At({0x0F, 0x84}, 2, kSrc + 10), hex("90"), jmpAt(9, kSrc + 5)}), 5},
      {"jcc rel8 with branch hint", "3e 75 10 90 90",
       cat({rel32At({0x0F, 0x85}, 0, kSrc + 0x13), hex("90 90"), jmpAt(8, kSrc + 5)}), 5},
      {"jcc rel32 recomputed", "55 0f 8c 00 01 00 00",
       cat({hex("55"), rel32At({0x0F, 0x8C}, 1, kSrc + 7 + 0x100), jmpAt(7, kSrc + 7)}), 7},
      {"jmp rel8 then padding", "33 c0 eb 10 cc cc",
       cat({hex("33 c0"), jmpAt(2, kSrc + 0x14)}), 5},
      {"jmp rel32 ends the flow", "55 89 e5 e9 00 01 00 00",
       cat({hex("55 89 e5"), jmpAt(3, kSrc + 8 + 0x100)}), 8},
      {"ret then int3 padding", "33 c0 c3 cc cc cc", hex("33 c0 c3"), 5},
      {"ret then nop padding", "c3 90 90 90 90 8b ff", hex("c3"), 5},
      {"indirect jmp moves as is", "ff 24 85 00 10 00 00", hex("ff 24 85 00 10 00 00"), 7},
      {"branch to the first byte after the patch", "31 c0 74 01 90 90",
       cat({hex("31 c0"), rel32At({0x0F, 0x84}, 2, kSrc + 5), hex("90"), jmpAt(9, kSrc + 5)}), 5},
  };
}

TEST(InterceptDecode, PlansTrampolines) {
  for (const PlanCase& c : planCases()) {
    SCOPED_TRACE(c.name);
    const Bytes code = hex(c.bytes);
    x86::TrampolinePlan plan;
    // Plans as if the source sits at kSrc and the trampoline at kTramp.
    ASSERT_EQ(x86::planTrampoline(code.data(), code.size(), kSrc, kTramp, plan), intercept::kOk);
    // Compared as hex text so a failure prints both byte sequences.
    EXPECT_EQ(show(Bytes(plan.code, plan.code + plan.codeLength)), show(c.trampoline));
    EXPECT_EQ(plan.patchLength, c.patchLength);
  }
}

TEST(InterceptDecode, RefusesProloguesItCannotMove) {
  struct Case {
    const char* name;
    const char* bytes;
  } cases[] = {
      {"loop", "90 e2 fd 90 90 90"},
      {"loope", "e1 10 90 90 90"},
      {"loopne", "e0 10 90 90 90"},
      {"jecxz", "e3 10 90 90 90"},
      {"ret before 5 bytes, code after", "33 c0 c3 55 8b ec"},
      {"jmp before 5 bytes, code after", "33 c0 eb 10 55 8b"},
      {"ret at the end of the readable bytes", "33 c0 c3"},
      {"jcc back to the start", "31 c0 74 fc 90 90 90"},
      {"jcc into the moved bytes", "74 01 90 90 90 90"},
      {"jmp rel32 into its own bytes", "33 c0 e9 fe ff ff ff cc"},
      {"call into the moved bytes", "e8 fb ff ff ff"},
      {"16-bit jcc rel8", "66 74 05 90 90 90"},
      {"VEX in the span", "55 c5 f8 77 90"},
      {"truncated", "8b ff 55"},
  };
  // Every case must give kErrInvalidBlock specifically, not just any failure.
  for (const Case& c : cases) {
    const Bytes code = hex(c.bytes);
    x86::TrampolinePlan plan;
    EXPECT_EQ(x86::planTrampoline(code.data(), code.size(), kSrc, kTramp, plan), intercept::kErrInvalidBlock)
        << c.name;
  }
}

// The callee of a moved indirect call would return into the trampoline, whose slot a detach hands
// out again: every addressing form is refused with its own error, and only among the moved bytes.
TEST(InterceptDecode, RefusesIndirectCallsAmongTheMovedBytes) {
  struct Case {
    const char* name;
    const char* bytes;
    // kOk where the call lies past the moved span or the instruction is no call at all.
    long result;
  } cases[] = {
      {"call eax", "ff d0 90 90 90", intercept::kErrIndirectCall},
      {"call [abs32]", "ff 15 00 10 00 00", intercept::kErrIndirectCall},
      {"call [eax]", "90 90 ff 10 90 90", intercept::kErrIndirectCall},
      {"call [esp] (SIB)", "55 ff 14 24 90", intercept::kErrIndirectCall},
      {"call [ebp+8]", "55 ff 55 08 90", intercept::kErrIndirectCall},
      {"call [esp+disp32]", "55 ff 94 24 00 01 00 00", intercept::kErrIndirectCall},
      {"call [eax*4+disp32]", "ff 14 85 00 10 00 00", intercept::kErrIndirectCall},
      {"call [esi+disp8] as the last moved instruction", "8b ff 55 ff 56 04", intercept::kErrIndirectCall},
      {"with a segment override", "2e ff d0 90 90", intercept::kErrIndirectCall},
      {"16-bit operand", "66 ff d0 90 90", intercept::kErrIndirectCall},
      {"call far [abs32]", "ff 1d 00 10 00 00", intercept::kErrIndirectCall},
      {"call far ptr16:32", "9a 00 10 00 00 08 00", intercept::kErrIndirectCall},
      {"right after the moved bytes", "8b ff 55 8b ec ff d0", intercept::kOk},
      {"push [mem] is not a call", "ff 35 00 10 00 00", intercept::kOk},
  };
  for (const Case& c : cases) {
    const Bytes code = hex(c.bytes);
    x86::TrampolinePlan plan;
    EXPECT_EQ(x86::planTrampoline(code.data(), code.size(), kSrc, kTramp, plan), c.result) << c.name;
  }
}

TEST(InterceptDecode, RelocationIsModuloTwoToThe32) {
  // A call near the top of the address space to a target near the bottom.
  const Bytes code = hex("e8 00 10 00 00");
  x86::TrampolinePlan plan;
  // The call leads to src + 5 + 0x1000 = 0x1_00000005, which wraps to 0x00000005; the push stores
  // src + 5 = 0xFFFFF005.
  const uint32_t src = 0xFFFFF000, tramp = 0x00001000;
  ASSERT_EQ(x86::planTrampoline(code.data(), code.size(), src, tramp, plan), intercept::kOk);
  // The jmp to the callee ends at tramp + 10 and the jump back at tramp + 15; each rel32 is taken
  // modulo 2^32.
  const Bytes expected = cat({hex("68"), le32(src + 5), hex("e9"), le32(0x00000005 - (tramp + 10)),
                              hex("e9"), le32(src + 5 - (tramp + 15))});
  EXPECT_EQ(show(Bytes(plan.code, plan.code + plan.codeLength)), show(expected));
}

TEST(InterceptDecode, NeverReadsPastTheGivenBytesAndPlansStayInBounds) {
  // Random bytes, biased towards prefixes, escapes and branches, in buffers of exactly their size.
  static const uint8_t kInteresting[] = {0x0F, 0x66, 0x67, 0xF2, 0xF3, 0x64, 0x26, 0x74, 0xEB, 0xE9,
                                         0xE8, 0xC3, 0xCC, 0x90, 0xFF, 0x25, 0x38, 0x3A, 0xF6, 0xF7};
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run tests the same 100000 inputs.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int planned = 0;
  for (int round = 0; round < 100000; ++round) {
    // Sizes 0 to 23 bytes, empty input included.
    const size_t size = next() % 24;
    std::vector<uint8_t> code(size);
    // About 96 in 256 bytes come from kInteresting; the rest are random.
    for (uint8_t& b : code) b = (next() >> 24) < 96 ? kInteresting[(next() >> 8) % sizeof kInteresting] : uint8_t(next() >> 16);
    x86::Instruction in;
    if (x86::decode(code.data(), code.size(), in)) {
      ASSERT_GE(in.length, 1);
      // A decoded length is at least 1 and never more than the bytes given or
      // x86::kMaxInstruction.
      ASSERT_LE(in.length, std::min<size_t>(size, x86::kMaxInstruction));
    }
    x86::TrampolinePlan plan;
    if (x86::planTrampoline(code.data(), code.size(), kSrc, kTramp, plan) != intercept::kOk) continue;
    ++planned;
    // A plan overwrites at least a jmp rel32's worth of bytes and never more than given, fits its
    // fixed code buffer and moves no more than it patches.
    ASSERT_GE(plan.patchLength, x86::kJmpRel32Size);
    ASSERT_LE(plan.patchLength, size);
    ASSERT_LE(plan.codeLength, x86::TrampolinePlan::kMaxCode);
    ASSERT_LE(plan.movedLength, plan.patchLength);
  }
  // Enough plans succeed that the bounds checks above ran, not only the refusals.
  EXPECT_GT(planned, 1000);
}

// ---- instruction pointers of suspended threads -----------------------------------------------

TEST(InterceptDecode, MovesInstructionPointersBothWays) {
  // 31 c0 | 74 06 -> 0f 84 rel32 | 90 ; trampoline starts 0, 2, 8; jump back at 9
  const Bytes code = hex("31 c0 74 06 90 b8 01 00 00 00");
  x86::TrampolinePlan plan;
  ASSERT_EQ(x86::planTrampoline(code.data(), code.size(), kSrc, kTramp, plan), intercept::kOk);

  // ip must be an instruction start after the entry and before kSrc + 5 to move; moved is checked
  // only when the call returns true.
  struct In { uint32_t ip; bool moves; uint32_t to; } into[] = {
      {kSrc + 0, false, 0},  // the entry: the thread will take the jump to the hook
      {kSrc + 1, false, 0},  // not an instruction start
      {kSrc + 2, true, kTramp + 2},
      {kSrc + 4, true, kTramp + 8},
      {kSrc + 5, false, 0},  // past the patch
      {kSrc - 1, false, 0},
  };
  for (const In& c : into) {
    uint32_t moved = 0;
    EXPECT_EQ(x86::moveIntoTrampoline(plan, kSrc, kTramp, c.ip, moved), c.moves) << std::hex << c.ip;
    if (c.moves) {
      EXPECT_EQ(moved, c.to);
    }
  }
  // Every trampoline offset that begins an instruction maps back, the jump back at 9 included; 14
  // is the trampoline's end, 9 + 5.
  struct Out { uint32_t ip; bool moves; uint32_t to; } outOf[] = {
      {kTramp + 0, true, kSrc + 0},
      {kTramp + 2, true, kSrc + 2},
      {kTramp + 8, true, kSrc + 4},
      {kTramp + 9, true, kSrc + 5},  // the jump back
      {kTramp + 14, false, 0},       // past the trampoline
      {kSrc + 2, false, 0},
  };
  for (const Out& c : outOf) {
    uint32_t moved = 0;
    EXPECT_EQ(x86::moveOutOfTrampoline(plan, kSrc, kTramp, c.ip, moved), c.moves) << std::hex << c.ip;
    if (c.moves) {
      EXPECT_EQ(moved, c.to);
    }
  }
}

TEST(InterceptDecode, ThreadBetweenPushAndJmpOfAMovedCallContinuesAtTheCallee) {
  const Bytes code = hex("e8 fb 0f 00 00");
  x86::TrampolinePlan plan;
  ASSERT_EQ(x86::planTrampoline(code.data(), code.size(), kSrc, kTramp, plan), intercept::kOk);
  uint32_t moved = 0;
  // The trampoline is a push of kSrc + 5 at 0 and a jmp to the callee at 5; at 5 the return
  // address is already pushed, so the thread goes on at the callee kSrc + 0x1000 rather than at
  // kSrc, where the call would push it again.
  ASSERT_TRUE(x86::moveOutOfTrampoline(plan, kSrc, kTramp, kTramp + 5, moved));
  EXPECT_EQ(moved, kSrc + 0x1000);
  // Before the push nothing has run, so the thread goes back to the call itself.
  ASSERT_TRUE(x86::moveOutOfTrampoline(plan, kSrc, kTramp, kTramp + 0, moved));
  EXPECT_EQ(moved, kSrc);
}

}  // namespace
