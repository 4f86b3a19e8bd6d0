#pragma once
// x86-32 instruction lengths, jump-stub recognition and trampoline planning.
// Portable: works on byte copies and 32-bit addresses, so it builds and is tested natively too.

#include <cstddef>
#include <cstdint>

namespace intercept::x86 {

constexpr size_t kJmpRel32Size = 5;   // E9 rel32: the patch written at a target
constexpr size_t kMaxInstruction = 15;

enum class Branch : uint8_t {
  None,
  JccRel8,   // 70..7F
  JccRel32,  // 0F 80..8F
  JmpRel8,   // EB
  JmpRel32,  // E9
  CallRel32, // E8
  LoopRel8,  // E0..E3 (loopne, loope, loop, jcxz): no rel32 form, never relocated
  CallIndirect,  // FF /2, FF /3, 9A: a call with nothing to relocate; its return address would
                 // point into the trampoline, so it is never moved
};

struct Instruction {
  uint8_t length = 0;        // total bytes, prefixes included
  uint8_t prefixLength = 0;  // legacy prefixes before the opcode
  Branch branch = Branch::None;
  uint8_t condition = 0;     // jcc condition code (low nibble of the opcode)
  bool operandSize16 = false;
  bool endsFlow = false;     // ret, iret, any unconditional jmp: the next bytes are not reached from here
  int32_t displacement = 0;  // relative branch displacement, sign-extended
};

// Decodes one instruction from code[0..available). False when the bytes are truncated, invalid in
// 32-bit mode, or a form this library does not handle (VEX/EVEX/XOP, 3DNow!, xbegin).
bool decode(const uint8_t* code, size_t available, Instruction& out);

// Jump stubs that attach looks through before patching.
enum class StubKind : uint8_t {
  None,
  JmpIndirect,  // FF 25 [slot]              (import thunk); or hot-patch forwarder, below
  JmpRel32,     // E9 rel32
  JmpRel8,      // EB rel8
};
struct Stub {
  StubKind kind = StubKind::None;
  uint32_t slot = 0;    // JmpIndirect: address of the pointer to read
  uint32_t target = 0;  // JmpRel32/JmpRel8: destination
};
// Recognises `jmp [slot]`, `jmp rel32`, `jmp rel8`, and the forwarder
// `mov edi,edi; push ebp; mov ebp,esp; pop ebp; jmp [slot]` (8B FF 55 8B EC 5D FF 25), whose first
// four instructions leave every register as it was, so it is as good as the jump.
Stub recognizeStub(const uint8_t* code, size_t available, uint32_t address);

// The trampoline for a target: the whole instructions that cover at least 5 bytes, relocated, then
// `jmp rel32` back to the first instruction not moved.
struct TrampolinePlan {
  static constexpr size_t kMaxCode = 48;
  static constexpr size_t kMaxInstructions = 6;

  uint8_t code[kMaxCode] = {};
  uint8_t codeLength = 0;
  uint8_t patchLength = 0;   // target bytes that the patch replaces: moved instructions plus padding
  uint8_t movedLength = 0;   // target bytes of the moved instructions
  bool endsFlow = false;     // the moved bytes end in ret/jmp: no jump back is emitted

  struct Point { uint8_t source; uint8_t trampoline; };
  Point starts[kMaxInstructions] = {};  // each moved instruction's start in the target and in the trampoline
  uint8_t startCount = 0;
  // A `call rel32` is moved as `push <return address in the target>; jmp <callee>`. A thread stopped
  // between the two has its return address pushed already and continues at the callee.
  uint8_t callJmpOffset = 0;  // trampoline offset of that jmp, 0 when there is none
  uint32_t callTarget = 0;
  uint8_t jumpBackOffset = 0; // trampoline offset of the jump back, 0 when endsFlow
};

// Plans the trampoline for the code at `source` (address `sourceAddress`, `available` bytes readable),
// to be placed at `trampolineAddress`. Returns kOk; kErrIndirectCall when an indirect or far call is
// among the instructions to move (the callee would return into the trampoline, which a later detach
// frees); or kErrInvalidBlock when the first bytes cannot be moved safely otherwise: an undecodable
// instruction, loop/loopcc/jcxz, a 16-bit relative branch, a ret or jmp before 5 bytes are covered
// that is not followed by padding (int3/nop), or a relative branch into the replaced bytes.
long planTrampoline(const uint8_t* source, size_t available, uint32_t sourceAddress,
                    uint32_t trampolineAddress, TrampolinePlan& plan);

// Thread instruction pointers while a patch is written or removed.
// Attach: ip stopped inside the replaced bytes (past their first byte, which the patch keeps as an
// entry) moves to the matching place in the trampoline. Returns false when ip needs no move.
bool moveIntoTrampoline(const TrampolinePlan& plan, uint32_t sourceAddress, uint32_t trampolineAddress,
                        uint32_t ip, uint32_t& moved);
// Detach: ip inside the trampoline moves to the matching place in the restored target.
bool moveOutOfTrampoline(const TrampolinePlan& plan, uint32_t sourceAddress, uint32_t trampolineAddress,
                         uint32_t ip, uint32_t& moved);

}  // namespace intercept::x86
