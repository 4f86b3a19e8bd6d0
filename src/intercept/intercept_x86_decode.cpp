/*
 * Works out x86-32 instruction lengths and relative branches, recognises jump stubs, and plans
 * relocated trampolines. decode skips legacy prefixes and handles relative branches itself. For
 * other opcodes it looks up the one-byte or two-byte table to learn whether a ModRM byte and which
 * immediate follow, and modrmTail sizes the SIB and displacement. planTrampoline calls decode over
 * a target's first bytes, copies plain instructions, re-emits relative branches as rel32 and
 * records each instruction's start in both places. moveIntoTrampoline and moveOutOfTrampoline map
 * thread instruction pointers through those recorded starts, so they need the plan built for the
 * same two addresses.
 */
#include "intercept/intercept_x86_decode.h"

#include <cstring>

#include "intercept/intercept.h"

namespace intercept::x86 {
namespace {

// Operand bytes that follow the opcode (and ModRM, when there is one).
enum class Imm : uint8_t {
  // decode turns each kind into a byte count, using the operand-size and address-size prefixes it
  // saw.
  None,
  B,      // 1
  W,      // 2
  Z,      // 4, or 2 with an operand-size prefix
  WB,     // enter: 2 + 1
  Far,    // ptr16:32, or ptr16:16 with an operand-size prefix
  Moffs,  // 4, or 2 with an address-size prefix
  Group,  // F6/F7: an immediate only for /0 and /1 (test)
};

// A default-constructed entry (kInvalid) has valid false, which makes decode reject the opcode;
// modrm says a ModRM byte follows the opcode bytes.
struct OpInfo {
  bool valid = false;
  bool modrm = false;
  Imm imm = Imm::None;
  bool byteImmForGroup = false;  // F6 (ib) rather than F7 (iz)
};

// Leaves byteImmForGroup false, since only the F6 entry needs it set.
constexpr OpInfo op(bool modrm, Imm imm = Imm::None) { return OpInfo{true, modrm, imm, false}; }
constexpr OpInfo kInvalid{};

// One-byte map in 32-bit mode. Prefixes, 0F and the relative branches are handled by the caller.
OpInfo oneByte(uint8_t b) {
  // Below 40 the map repeats in groups of eight: low bits 0..3 take ModRM, 4 and 5 take an al or
  // eax immediate, and 6 and 7 take no operands. For example 3C has low bits 4 and so a 1-byte
  // immediate.
  if (b < 0x40) {
    const uint8_t lo = b & 7;
    if (lo <= 3) return op(true);        // ALU r/m forms
    if (lo == 4) return op(false, Imm::B);  // ALU al, ib
    if (lo == 5) return op(false, Imm::Z);  // ALU eax, iz
    return op(false);                     // push/pop seg, daa/das/aaa/aas
  }
  if (b < 0x62) return op(false);          // inc/dec/push/pop reg, pusha, popa
  switch (b) {
    case 0x62: case 0x63: return op(true);  // bound, arpl
    case 0x68: return op(false, Imm::Z);
    case 0x69: return op(true, Imm::Z);
    case 0x6A: return op(false, Imm::B);
    case 0x6B: return op(true, Imm::B);
    case 0x6C: case 0x6D: case 0x6E: case 0x6F: return op(false);
    case 0x80: case 0x82: case 0x83: return op(true, Imm::B);
    case 0x81: return op(true, Imm::Z);
    case 0x9A: return op(false, Imm::Far);
    case 0xA0: case 0xA1: case 0xA2: case 0xA3: return op(false, Imm::Moffs);
    case 0xA8: return op(false, Imm::B);
    case 0xA9: return op(false, Imm::Z);
    case 0xC0: case 0xC1: return op(true, Imm::B);
    case 0xC2: case 0xCA: return op(false, Imm::W);
    case 0xC4: case 0xC5: return op(true);  // les/lds (VEX when ModRM.mod == 3, refused by the caller)
    case 0xC6: return op(true, Imm::B);
    case 0xC7: return op(true, Imm::Z);
    case 0xC8: return op(false, Imm::WB);
    case 0xCD: case 0xD4: case 0xD5: return op(false, Imm::B);
    case 0xE4: case 0xE5: case 0xE6: case 0xE7: return op(false, Imm::B);
    case 0xEA: return op(false, Imm::Far);
    // Group defers the immediate size until decode has read the ModRM reg field.
    case 0xF6: return OpInfo{true, true, Imm::Group, true};
    case 0xF7: return OpInfo{true, true, Imm::Group, false};
    default: break;
  }
  // These ranges are tested after the switch, so specific cases inside them win: 9A lies in 90..9F
  // but gets its Far operand, and A8/A9 lie in A4..AF but keep their immediates.
  if (b >= 0x84 && b <= 0x8F) return op(true);
  if (b >= 0x90 && b <= 0x9F) return op(false);
  if (b >= 0xA4 && b <= 0xAF) return op(false);
  if (b >= 0xB0 && b <= 0xB7) return op(false, Imm::B);
  if (b >= 0xB8 && b <= 0xBF) return op(false, Imm::Z);
  if (b >= 0xD0 && b <= 0xD3) return op(true);
  if (b >= 0xD8 && b <= 0xDF) return op(true);  // x87
  if (b == 0xFE || b == 0xFF) return op(true);
  // C3 C9 CB CC CE CF D6 D7 EC..EF F1 F4 F5 F8..FD
  return op(false);
}

// Two-byte map (after 0F). 38 and 3A (three-byte maps) and 80..8F (jcc rel32) are handled by the caller.
OpInfo twoByte(uint8_t b) {
  // The switch lists rejected opcodes, opcodes with no operands, and ModRM forms with a byte
  // immediate. Every other opcode, e.g. 0F B6, defaults to ModRM with no immediate.
  switch (b) {
    case 0x04: case 0x05: case 0x07: case 0x0A: case 0x0C: case 0x0F:
    case 0x24: case 0x25: case 0x26: case 0x27: case 0x36: case 0x39:
    case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x3F:
    case 0x7A: case 0x7B: case 0xA6: case 0xA7:
      return kInvalid;
    case 0x06: case 0x08: case 0x09: case 0x0B: case 0x0E:
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35: case 0x37:
    case 0x77: case 0xA0: case 0xA1: case 0xA2: case 0xA8: case 0xA9: case 0xAA:
      return op(false);
    case 0x70: case 0x71: case 0x72: case 0x73:
    case 0xA4: case 0xAC: case 0xBA: case 0xC2: case 0xC4: case 0xC5: case 0xC6:
      return op(true, Imm::B);
    default: break;
  }
  if (b >= 0xC8 && b <= 0xCF) return op(false);  // bswap
  return op(true);
}

// Bytes after the ModRM byte for its addressing form: SIB and displacement.
// Returns false when they run past `available` (counted from the ModRM byte).
bool modrmTail(const uint8_t* modrmByte, size_t available, bool addr16, size_t& tail) {
  // mod 3 names a register, so no memory-operand bytes follow.
  const uint8_t modrm = modrmByte[0];
  const uint8_t mod = modrm >> 6, rm = modrm & 7;
  tail = 0;
  if (mod == 3) return true;
  // 16-bit addressing has no SIB; mod 0 with rm 6 is a bare disp16.
  if (addr16) {
    if (mod == 0 && rm == 6) tail = 2;
    else if (mod == 1) tail = 1;
    else if (mod == 2) tail = 2;
    // The 1 counts the ModRM byte itself, because available is measured from it.
    return 1 + tail <= available;
  }
  // rm 4 brings a SIB byte, which must be readable before its base field is checked. A SIB base of
  // 5 under mod 0 adds a disp32, e.g. ModRM 04, SIB 25 gives tail 5 and six bytes in all.
  if (rm == 4) {
    if (available < 2) return false;
    tail = 1;
    if (mod == 0 && (modrmByte[1] & 7) == 5) tail += 4;
  } else if (mod == 0 && rm == 5) {
    tail = 4;  // absolute address: no instruction-pointer relative form in 32-bit mode
  }
  // disp8 or disp32 adds to any SIB byte counted above.
  if (mod == 1) tail += 1;
  else if (mod == 2) tail += 4;
  return 1 + tail <= available;
}

// Copies through memcpy, so p needs no alignment.
int32_t readInt32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

void writeUint32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Segment overrides, operand-size, address-size, lock and the two rep prefixes.
bool isPrefix(uint8_t b) {
  switch (b) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
    case 0x66: case 0x67: case 0xF0: case 0xF2: case 0xF3:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool decode(const uint8_t* code, size_t available, Instruction& out) {
  // Only some paths set branch, condition or endsFlow, so out is reset first to keep stale fields
  // from an earlier decode.
  out = Instruction{};
  // Clamping makes a run of too many prefixes fail instead of reading past kMaxInstruction bytes.
  if (available > kMaxInstruction) available = kMaxInstruction;
  size_t i = 0;
  bool addr16 = false;
  // Repeated prefixes are accepted; only 66 and 67 change operand sizes.
  while (i < available && isPrefix(code[i])) {
    if (code[i] == 0x66) out.operandSize16 = true;
    if (code[i] == 0x67) addr16 = true;
    ++i;
  }
  // Prefixes that fill all the bytes leave no opcode, so the instruction is truncated.
  if (i >= available) return false;
  out.prefixLength = static_cast<uint8_t>(i);
  const uint8_t opcode = code[i++];

  // The displacement starts right after the opcode. For "75 10", i is 1 and size is 1, which gives
  // displacement 16 and length 2.
  auto relative = [&](Branch kind, size_t size) {
    if (i + size > available) return false;
    out.branch = kind;
    out.displacement = size == 1 ? static_cast<int8_t>(code[i]) : readInt32(code + i);
    out.length = static_cast<uint8_t>(i + size);
    return true;
  };

  if (opcode >= 0x70 && opcode <= 0x7F) {
    out.condition = opcode & 0x0F;
    return relative(Branch::JccRel8, 1);
  }
  switch (opcode) {
    case 0xE0: case 0xE1: case 0xE2: case 0xE3: return relative(Branch::LoopRel8, 1);
    case 0xEB: out.endsFlow = true; return relative(Branch::JmpRel8, 1);
    case 0xE8: case 0xE9:
      if (out.operandSize16) return false;  // rel16 would truncate the instruction pointer
      out.endsFlow = opcode == 0xE9;
      return relative(opcode == 0xE8 ? Branch::CallRel32 : Branch::JmpRel32, 4);
    default: break;
  }

  OpInfo info;
  bool registerForm = false;  // ModRM.mod is ignored and taken as 3
  if (opcode == 0x0F) {
    if (i >= available) return false;
    const uint8_t second = code[i++];
    // These opcodes always act on registers, so their ModRM is counted as one byte with no SIB or
    // displacement.
    registerForm = second >= 0x20 && second <= 0x23;  // mov to/from control and debug registers
    if (second >= 0x80 && second <= 0x8F) {
      if (out.operandSize16) return false;
      out.condition = second & 0x0F;
      return relative(Branch::JccRel32, 4);
    }
    // Three-byte maps always take ModRM; the 3A map adds a byte immediate.
    if (second == 0x38 || second == 0x3A) {
      if (i >= available) return false;
      ++i;  // third opcode byte
      info = op(true, second == 0x3A ? Imm::B : Imm::None);
    } else {
      info = twoByte(second);
    }
  } else {
    info = oneByte(opcode);
  }
  if (!info.valid) return false;

  size_t immediate = 0;
  if (info.modrm) {
    if (i >= available) return false;
    const uint8_t modrm = code[i];
    const uint8_t mod = modrm >> 6, reg = (modrm >> 3) & 7;
    if (opcode == 0x0F) {
      // nothing opcode-specific
    } else if ((opcode == 0xC4 || opcode == 0xC5 || opcode == 0x62) && mod == 3) {
      return false;  // VEX / EVEX
    } else if (opcode == 0x8F && reg != 0) {
      return false;  // XOP
    } else if ((opcode == 0xC6 || opcode == 0xC7) && reg != 0) {
      return false;  // xabort / xbegin (a relative branch) and invalid forms
    } else if (opcode == 0xFE && reg > 1) {
      return false;
    } else if (opcode == 0xFF) {
      if (reg == 7) return false;
      if (reg == 2 || reg == 3) out.branch = Branch::CallIndirect;  // call r/m, call far m
      if (reg == 4 || reg == 5) out.endsFlow = true;                 // jmp r/m, jmp far m
    }
    if (info.imm == Imm::Group) {
      // Only /0 and /1 (test) carry an immediate: F6 /0 has 1 byte, F7 /0 has 4, or 2 after a 66
      // prefix.
      immediate = reg < 2 ? (info.byteImmForGroup ? 1 : (out.operandSize16 ? 2 : 4)) : 0;
    }
    size_t tail = 0;
    // available - i cannot underflow, because i < available was checked before the ModRM byte was
    // read.
    if (!registerForm && !modrmTail(code + i, available - i, addr16, tail)) return false;
    i += 1 + tail;
  }
  switch (info.imm) {
    case Imm::None: case Imm::Group: break;
    case Imm::B: immediate = 1; break;
    case Imm::W: immediate = 2; break;
    case Imm::Z: immediate = out.operandSize16 ? 2 : 4; break;
    case Imm::WB: immediate = 3; break;
    // A far pointer is the offset (4 bytes, or 2) followed by a 2-byte selector.
    case Imm::Far: immediate = out.operandSize16 ? 4 : 6; break;
    case Imm::Moffs: immediate = addr16 ? 2 : 4; break;
  }
  if (i + immediate > available) return false;
  i += immediate;

  if (opcode == 0x9A) out.branch = Branch::CallIndirect;  // call far ptr16:32
  if (opcode == 0xC2 || opcode == 0xC3 || opcode == 0xCA || opcode == 0xCB || opcode == 0xCF ||
      opcode == 0xEA) {
    out.endsFlow = true;  // ret, retf, iret, jmp far
  }
  out.length = static_cast<uint8_t>(i);
  return true;
}

// Patterns are tried in order. 6 is FF 25 plus the 4-byte slot, and 12 is the 8 forwarder bytes
// plus the slot. For a jmp rel32 at 0x1000 with displacement 0x10, the target is 0x1015. Unsigned
// wraparound makes negative displacements work, so EB FE points back at address.
Stub recognizeStub(const uint8_t* code, size_t available, uint32_t address) {
  static const uint8_t kForwarder[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xFF, 0x25};
  Stub stub;
  if (available >= 6 && code[0] == 0xFF && code[1] == 0x25) {
    stub.kind = StubKind::JmpIndirect;
    stub.slot = static_cast<uint32_t>(readInt32(code + 2));
  } else if (available >= 12 && std::memcmp(code, kForwarder, sizeof kForwarder) == 0) {
    stub.kind = StubKind::JmpIndirect;
    stub.slot = static_cast<uint32_t>(readInt32(code + 8));
  } else if (available >= 5 && code[0] == 0xE9) {
    stub.kind = StubKind::JmpRel32;
    stub.target = address + 5 + static_cast<uint32_t>(readInt32(code + 1));
  } else if (available >= 2 && code[0] == 0xEB) {
    stub.kind = StubKind::JmpRel8;
    stub.target = address + 2 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(code[1])));
  }
  return stub;
}

long planTrampoline(const uint8_t* source, size_t available, uint32_t sourceAddress,
                    uint32_t trampolineAddress, TrampolinePlan& plan) {
  plan = TrampolinePlan{};
  // Targets are kept until patchLength is known, so they can be checked against the whole replaced
  // range.
  uint32_t branchTargets[TrampolinePlan::kMaxInstructions];
  size_t branchCount = 0;
  size_t s = 0, t = 0;

  // The rel32 counts from the end of its own 4-byte field at the trampoline address. With the
  // trampoline at 0x2000 and t 0, an E9 stores target - 0x2005; a 0F 8x pair ends one byte later.
  auto emitRel32 = [&](uint8_t opcode0, int opcode1, uint32_t target) {
    plan.code[t++] = opcode0;
    if (opcode1 >= 0) plan.code[t++] = static_cast<uint8_t>(opcode1);
    writeUint32(plan.code + t, target - (trampolineAddress + static_cast<uint32_t>(t) + 4));
    t += 4;
  };

  // s is below 5 before each decode, so at most five instructions move, which fits
  // kMaxInstructions.
  while (s < kJmpRel32Size && !plan.endsFlow) {
    Instruction in;
    if (!decode(source + s, available - s, in)) return kErrInvalidBlock;
    plan.starts[plan.startCount++] = {static_cast<uint8_t>(s), static_cast<uint8_t>(t)};
    // The CPU adds the displacement to the address of the next instruction, so target is computed
    // from next.
    const uint32_t next = sourceAddress + static_cast<uint32_t>(s + in.length);
    const uint32_t target = next + static_cast<uint32_t>(in.displacement);
    switch (in.branch) {
      case Branch::None:
        std::memcpy(plan.code + t, source + s, in.length);
        t += in.length;
        break;
      case Branch::LoopRel8:
        return kErrInvalidBlock;
      case Branch::CallIndirect:
        return kErrIndirectCall;
      case Branch::JccRel8:
      case Branch::JccRel32:
        // A 66 prefix on a rel8 branch truncates the instruction pointer, which a rel32 copy would
        // not do; decode already rejects the rel32 forms that carry it.
        if (in.operandSize16) return kErrInvalidBlock;
        // Both jcc forms become 0F 8x rel32 with the same condition, so the target stays reachable
        // from the trampoline's distance.
        emitRel32(0x0F, 0x80 | in.condition, target);
        branchTargets[branchCount++] = target;
        break;
      case Branch::JmpRel8:
      case Branch::JmpRel32:
        if (in.operandSize16) return kErrInvalidBlock;
        emitRel32(0xE9, -1, target);
        branchTargets[branchCount++] = target;
        break;
      case Branch::CallRel32:
        // push the return address in the target, so that the callee returns there (never into the
        // trampoline, which a detach frees) and get-pc thunks see their own code's address.
        plan.code[t++] = 0x68;
        writeUint32(plan.code + t, next);
        t += 4;
        // The 5-byte push comes first, so this offset is never 0, and 0 stays free to mean none.
        plan.callJmpOffset = static_cast<uint8_t>(t);
        plan.callTarget = target;
        emitRel32(0xE9, -1, target);
        branchTargets[branchCount++] = target;
        break;
    }
    s += in.length;
    // Only the last moved instruction decides whether flow ends.
    plan.endsFlow = in.endsFlow;
  }
  plan.movedLength = static_cast<uint8_t>(s);
  // Flow ended before 5 bytes: the rest of the patch may only take padding that nothing executes.
  while (s < kJmpRel32Size) {
    // Only int3 (CC) or nop (90) may fill the gap.
    if (s >= available || (source[s] != 0xCC && source[s] != 0x90)) return kErrInvalidBlock;
    ++s;
  }
  plan.patchLength = static_cast<uint8_t>(s);
  for (size_t k = 0; k < branchCount; ++k) {
    // With unsigned subtraction, targets below sourceAddress wrap to large values and pass. With
    // sourceAddress 0x1000 and patchLength 5, a target of 0x1003 gives 3 and is refused, while
    // 0x1005 gives 5 and passes.
    if (branchTargets[k] - sourceAddress < plan.patchLength) return kErrInvalidBlock;
  }
  if (!plan.endsFlow) {
    plan.jumpBackOffset = static_cast<uint8_t>(t);
    // The jump back skips any padding too, landing at sourceAddress + patchLength.
    emitRel32(0xE9, -1, sourceAddress + plan.patchLength);
  }
  plan.codeLength = static_cast<uint8_t>(t);
  return kOk;
}

bool moveIntoTrampoline(const TrampolinePlan& plan, uint32_t sourceAddress, uint32_t trampolineAddress,
                        uint32_t ip, uint32_t& moved) {
  // An ip below sourceAddress wraps to a large offset and fails the range test.
  const uint32_t offset = ip - sourceAddress;
  if (offset == 0 || offset >= plan.patchLength) return false;
  // starts[0] is offset 0, which the patch's own entry covers, so the scan begins at 1. An ip in
  // the middle of an instruction matches no start and is left alone.
  for (size_t k = 1; k < plan.startCount; ++k) {
    if (plan.starts[k].source == offset) {
      moved = trampolineAddress + plan.starts[k].trampoline;
      return true;
    }
  }
  return false;
}

bool moveOutOfTrampoline(const TrampolinePlan& plan, uint32_t sourceAddress, uint32_t trampolineAddress,
                         uint32_t ip, uint32_t& moved) {
  const uint32_t offset = ip - trampolineAddress;
  if (offset >= plan.codeLength) return false;
  // A thread at this jmp has already pushed its return address, so it must continue at the callee,
  // not at the moved call.
  if (plan.callJmpOffset != 0 && offset == plan.callJmpOffset) {
    moved = plan.callTarget;
    return true;
  }
  if (!plan.endsFlow && offset == plan.jumpBackOffset) {
    moved = sourceAddress + plan.patchLength;
    return true;
  }
  // starts[0] maps trampoline offset 0 back to sourceAddress. An offset inside an instruction that
  // was rewritten longer matches no start and returns false.
  for (size_t k = 0; k < plan.startCount; ++k) {
    if (plan.starts[k].trampoline == offset) {
      moved = sourceAddress + plan.starts[k].source;
      return true;
    }
  }
  return false;
}

}  // namespace intercept::x86
