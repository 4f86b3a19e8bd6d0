// Loads the built module into this process and checks what it does with no OpenGL context:
// every interception is installed at load and removed at unload, and command files ("!ZAX...")
// are answered without touching the file system.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/interception_table.h"

namespace {

// The functions the module intercepts, in the order it attaches them.
using intercept_test::kTable;
using intercept_test::TableRow;

// Follows import thunks to the function's code: "jmp [imp]", and Wine's hot-patchable forwarders
// "mov edi,edi; push ebp; mov ebp,esp; pop ebp; jmp [imp]".
const unsigned char* code(const unsigned char* p) {
  for (int hop = 0; p && hop < 4; ++hop) {
    static const unsigned char kWine[8] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xFF, 0x25};
    const unsigned char* slot = nullptr;
    if (p[0] == 0xFF && p[1] == 0x25) slot = p + 2;
    else if (std::memcmp(p, kWine, 8) == 0) slot = p + 8;
    if (!slot) break;
    p = **reinterpret_cast<const unsigned char* const* const*>(slot);
  }
  return p;
}

std::vector<std::string> firstBytes() {
  std::vector<std::string> out;
  for (const TableRow& t : kTable) {
    HMODULE m = LoadLibraryA(t.dll);
    const auto* p = code(reinterpret_cast<const unsigned char*>(GetProcAddress(m, t.name)));
    out.push_back(p ? std::string(reinterpret_cast<const char*>(p), 5) : std::string());
  }
  return out;
}

std::string modulePath() {
  std::string p = ZAX_MODULE_DLL;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p[0] == '\\' ? "Z:" + p : p;
}

TEST(ModuleLoad, InstallsAndRemovesEveryInterceptionWithoutAContext) {
  const std::vector<std::string> before = firstBytes();
  for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(before[i].size(), 5u) << kTable[i].name;
  HMODULE zax = LoadLibraryA(modulePath().c_str());
  ASSERT_NE(zax, nullptr) << modulePath() << " error " << GetLastError();
  const std::vector<std::string> loaded = firstBytes();
  for (size_t i = 0; i < loaded.size(); ++i) {
    EXPECT_NE(loaded[i], before[i]) << kTable[i].name << " is not intercepted";
    EXPECT_EQ(static_cast<unsigned char>(loaded[i][0]), 0xE9) << kTable[i].name;
  }
  ASSERT_TRUE(FreeLibrary(zax));
  EXPECT_EQ(GetModuleHandleA("ZAX.dll"), nullptr);
  const std::vector<std::string> after = firstBytes();
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << kTable[i].name;
}

TEST(ModuleLoad, CommandFilesNeverReachTheFileSystem) {
  HMODULE zax = LoadLibraryA(modulePath().c_str());
  ASSERT_NE(zax, nullptr);
  const HANDLE kCommand = reinterpret_cast<HANDLE>(0x7FFFFFFE);
  HANDLE h = CreateFileA("!ZAXtest.cmd", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(h, kCommand);
  char buf[8] = "keepme";
  DWORD got = 123;
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(got, 0u);
  EXPECT_STREQ(buf, "keepme");
  DWORD high = 77;
  EXPECT_EQ(GetFileSize(h, &high), 0u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(CloseHandle(h));
  HANDLE w = CreateFileW(L"!ZAXwide.cmd", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(w, kCommand);
  EXPECT_TRUE(CloseHandle(w));
  EXPECT_EQ(GetFileAttributesA("!ZAXtest.cmd"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA("!ZAXwide.cmd"), INVALID_FILE_ATTRIBUTES);
  // Other names still open real files.
  char tmp[MAX_PATH], name[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  GetTempFileNameA(tmp, "zax", 0, name);
  HANDLE f = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_NE(f, kCommand);
  EXPECT_TRUE(CloseHandle(f));
  DeleteFileA(name);
  FreeLibrary(zax);
}

}  // namespace
