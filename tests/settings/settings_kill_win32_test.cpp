// A settings save killed at a random moment leaves the old or the new file, never a damaged one:
// a helper process saves the table's file in a loop and is terminated while it writes.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "support/temp_folder.h"

namespace {

std::string siblingPath(const char* exeName) {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string p(self, n);
  return p.substr(0, p.find_last_of("\\/") + 1) + exeName;
}

// The whole file is one generation: 3072 bytes, each profile holding the same number everywhere
// the helper wrote it, zero after each record.
bool consistent(const std::string& path, int& generation) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  static uint8_t buf[4096];
  DWORD got = 0;
  BOOL ok = ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  if (!ok || got != 3072) return false;
  int32_t gen;
  std::memcpy(&gen, buf, 4);
  if (gen < 1) return false;
  for (int s = 0; s < 3; ++s) {
    const uint8_t* p = buf + s * 1024;
    int32_t mode, version, marker;
    std::memcpy(&mode, p, 4);
    std::memcpy(&version, p + 144, 4);
    std::memcpy(&marker, p + 456, 4);
    if (mode != gen || marker != gen || version != 20) return false;
    for (size_t off : {8u, 16u, 24u, 88u, 96u, 104u}) {
      double v;
      std::memcpy(&v, p + off, 8);
      if (v != gen) return false;
    }
    for (int i = 464; i < 1024; ++i)
      if (p[i] != 0) return false;
  }
  generation = gen;
  return true;
}

TEST(InterruptedSave, KilledSaverLeavesOldOrNewFile) {
  const std::string dir = testsupport::makeTempDir("zax-kill-");
  ASSERT_FALSE(dir.empty());
  CreateDirectoryA((dir + "\\cfg").c_str(), nullptr);
  const std::string file = dir + "\\cfg\\kill.cfg";
  const std::string helper = siblingPath("settings_save_loop.exe");
  std::mt19937 rng(12345);
  int lastGen = 0;
  for (int round = 0; round < 50; ++round) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &sa, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::string cmd = "\"" + helper + "\" \"" + dir + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &si, &pi))
        << cmd;
    CloseHandle(writeEnd);
    char line[16] = {};
    DWORD got = 0;
    ReadFile(readEnd, line, 5, &got, nullptr);  // "ready": one save is on disk
    CloseHandle(readEnd);
    ASSERT_EQ(std::string(line, got), "ready") << "round " << round;
    Sleep(std::uniform_int_distribution<int>(0, 40)(rng));
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    int gen = 0;
    ASSERT_TRUE(consistent(file, gen)) << "round " << round;
    lastGen = gen;
  }
  EXPECT_GE(lastGen, 1);
  DeleteFileA(file.c_str());
  DeleteFileA((file + ".zaxtmp").c_str());
  RemoveDirectoryA((dir + "\\cfg").c_str());
  RemoveDirectoryA(dir.c_str());
}

}  // namespace
