// The module's own interception table with another interception stacked on every row that is never
// detached before the module's (a plug-in still in place when the process ends): the module's
// detach takes its hooks out from under the other interceptions without touching the functions'
// bytes, the functions keep working through the other hooks alone, and once those go too every
// function is as it was.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/host_hooks.h"
#include "intercept/intercept.h"
#include "intercept/intercept_trampoline.h"
#include "support/interception_table.h"

namespace ic = intercept;
using namespace intercept_test;
using Bytes = std::vector<uint8_t>;

namespace {

uint8_t* jumpDestination(const void* code) {
  const auto* p = static_cast<const uint8_t*>(code);
  if (p[0] != 0xE9) return nullptr;
  int32_t rel;
  std::memcpy(&rel, p + 1, 4);
  return const_cast<uint8_t*>(p) + 5 + rel;
}

long stackCountingHooks(void* const functions[], bool attach) {
  if (long e = ic::begin()) return e;
  ic::updateThread(GetCurrentThread());
  for (size_t k = 0; k < kTableRows; ++k) {
    if (attach) countingReal[k] = functions[k];
    const long e = attach ? ic::attach(&countingReal[k], countingHook(k)) : ic::detach(&countingReal[k], countingHook(k));
    if (e != ic::kOk) {
      ic::abort();
      return e;
    }
  }
  return ic::commit();
}

// The table's functions, where each is patched, and the first bytes there before any patch.
struct TableCode {
  void* functions[kTableRows];
  std::vector<uint8_t*> targets;
  std::vector<Bytes> before;
};

void readTableCode(TableCode* code) {
  const host::Interception* rows = host::interceptionTable();
  ASSERT_TRUE(loadTable(code->functions));
  for (size_t k = 0; k < kTableRows; ++k) {
    ASSERT_STREQ(rows[k].name, kTable[k].name) << "the test's table follows the module's";
    code->targets.push_back(static_cast<uint8_t*>(ic::findTarget(code->functions[k])));
    code->before.emplace_back(code->targets[k], code->targets[k] + 24);
  }
}

TEST(InterceptModuleTable, ModuleDetachUnderInterceptionsLeftInPlaceKeepsTheCodeWhole) {
  const host::Interception* rows = host::interceptionTable();
  TableCode code;
  ASSERT_NO_FATAL_FAILURE(readTableCode(&code));
  void* const* functions = code.functions;
  const std::vector<uint8_t*>& targets = code.targets;
  const std::vector<Bytes>& before = code.before;

  ASSERT_EQ(host::AttachAllInterceptions(), ic::kOk);
  ASSERT_EQ(stackCountingHooks(functions, true), ic::kOk);
  for (size_t k = 0; k < kTableRows; ++k) {
    EXPECT_EQ(jumpDestination(countingReal[k]), rows[k].hook) << "stacked on the module's hook: " << kTable[k].name;
  }

  ASSERT_EQ(host::DetachAllInterceptions(), ic::kOk);
  for (size_t k = 0; k < kTableRows; ++k) {
    SCOPED_TRACE(kTable[k].name);
    EXPECT_EQ(jumpDestination(targets[k]), countingHook(k)) << "the other hook stays first";
    EXPECT_NE(jumpDestination(countingReal[k]), rows[k].hook) << "and no longer leads to the module's";
  }
  // Through the other hooks alone: a command-file name is a plain missing file again.
  size_t createFileA = 0;
  while (std::strcmp(kTable[createFileA].name, "CreateFileA") != 0) ++createFileA;
  const long opens = countingCalls[createFileA];
  HANDLE h = CreateFileA("!ZAXmissing", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_GT(countingCalls[createFileA], opens);
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::strcat(path, "zax_module_table.txt");
  h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  EXPECT_TRUE(CloseHandle(h));

  ASSERT_EQ(stackCountingHooks(functions, false), ic::kOk);
  for (size_t k = 0; k < kTableRows; ++k) {
    EXPECT_EQ(Bytes(targets[k], targets[k] + 24), before[k]) << kTable[k].name;
    EXPECT_EQ(countingReal[k], functions[k]);
  }
  EXPECT_EQ(ic::trampoline::blocksHeld(), 0u);
}

// The frame benchmark takes the per-object rows off and puts them back during play; the module may
// be unloaded in a block with them off.
TEST(InterceptModuleTable, PerObjectRowsComeOffAndBackAndTheModuleDetachesWithThemOff) {
  const host::Interception* rows = host::interceptionTable();
  TableCode code;
  ASSERT_NO_FATAL_FAILURE(readTableCode(&code));
  const std::vector<uint8_t*>& targets = code.targets;
  const std::vector<Bytes>& before = code.before;
  auto expectRows = [&](bool perObjectOn) {
    for (size_t k = 0; k < kTableRows; ++k) {
      SCOPED_TRACE(kTable[k].name);
      if (k < size_t(host::kFirstSetCount) || perObjectOn) EXPECT_EQ(jumpDestination(targets[k]), rows[k].hook);
      else EXPECT_EQ(Bytes(targets[k], targets[k] + 24), before[k]);
    }
  };

  ASSERT_EQ(host::AttachAllInterceptions(), ic::kOk);
  ASSERT_EQ(host::setPerObjectInterceptions(false), ic::kOk);
  expectRows(false);
  ASSERT_EQ(host::setPerObjectInterceptions(true), ic::kOk);
  expectRows(true);
  ASSERT_EQ(host::setPerObjectInterceptions(true), ic::kOk) << "already on: nothing to do";
  ASSERT_EQ(host::setPerObjectInterceptions(false), ic::kOk);
  expectRows(false);

  ASSERT_EQ(host::DetachAllInterceptions(), ic::kOk);
  EXPECT_FALSE(host::interceptionsAttached());
  for (size_t k = 0; k < kTableRows; ++k) EXPECT_EQ(Bytes(targets[k], targets[k] + 24), before[k]) << kTable[k].name;
  EXPECT_EQ(ic::trampoline::blocksHeld(), 0u);
  // Attached again, every row is on.
  ASSERT_EQ(host::AttachAllInterceptions(), ic::kOk);
  expectRows(true);
  ASSERT_EQ(host::DetachAllInterceptions(), ic::kOk);
}

}  // namespace
