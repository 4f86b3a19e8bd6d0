// Libraries for the plug-in loader: the "*.dll" files of a folder, loads that give the process its
// error mode back, symbols, and the module that holds an address. The Windows build reads a real
// folder; the native build the stand-in libraries the loader's tests register.
#include "platform/platform_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// A data address and a code address in this test binary: both must map to the same module.
int g_symbol;
void inThisModule() {}

TEST(PlatformLibrary, AnAddressBelongsToTheModuleThatHoldsIt) {
  void* module = platform::moduleFromAddress(reinterpret_cast<const void*>(&inThisModule));
  EXPECT_NE(module, nullptr);
  EXPECT_EQ(platform::moduleFromAddress(&g_symbol), module);
  // A null handle yields no symbol.
  EXPECT_EQ(platform::librarySymbol(nullptr, "ZAX_load"), nullptr);
}

#ifdef _WIN32

TEST(PlatformLibrary, OnlyDllFilesOfTheFolderAreFound) {
  const std::string dir = testsupport::makeTempDir("zax-libs-");
  ASSERT_FALSE(dir.empty());
  const std::string folder = dir + "\\";
  // Only a.dll and B.DLL are files ending in ".dll" in any case; c.dll_off and notes.txt do not
  // end in it, and d.dll below is a folder.
  for (const char* name : {"a.dll", "B.DLL", "c.dll_off", "notes.txt"}) std::ofstream(folder + name) << "x";
  ASSERT_TRUE(std::filesystem::create_directory(folder + "d.dll"));
  std::vector<std::string> found = platform::findLibraries(folder);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"B.DLL", "a.dll"}));
  EXPECT_TRUE(platform::findLibraries(folder + "missing\\").empty());

  // A library that cannot be loaded: null, and the error mode the process had comes back.
  const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // a.dll holds one byte of text, so the load fails and returns null.
  EXPECT_EQ(platform::loadLibrary(folder + "a.dll"), nullptr);  // not a library
  // After the failed load the process has the mode it had before the call, not whatever the load
  // set.
  EXPECT_EQ(GetErrorMode(), UINT(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
  SetErrorMode(before);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

#else

void entry() {}

class PlatformLibraryStandIns : public ::testing::Test {
 protected:
  void SetUp() override { platform::resetFakeLibraries(); }
  void TearDown() override { platform::resetFakeLibraries(); }
};

TEST_F(PlatformLibraryStandIns, OnlyDllNamesOfTheFolderAreFoundInTheirOrder) {
  for (const char* name : {"zeta.dll", "B.DLL", "c.dll_off", "dll", "notes.txt"})
    platform::addFakeLibrary("/p/", platform::FakeLibrary{name, true, {}});
  // A library registered under another folder is not listed for "/p/".
  platform::addFakeLibrary("/other/", platform::FakeLibrary{"other.dll", true, {}});
  EXPECT_EQ(platform::findLibraries("/p/"), (std::vector<std::string>{"zeta.dll", "B.DLL"}));
  EXPECT_TRUE(platform::findLibraries("/missing/").empty());
}

TEST_F(PlatformLibraryStandIns, LoadsRestoreTheErrorModeAndReleasesGiveTheirReferenceBack) {
  platform::addFakeLibrary("/p/", platform::FakeLibrary{"a.dll", true, {{"ZAX_load", reinterpret_cast<void*>(&entry)}}});
  // The false flag makes broken.dll fail to load, as an absent name does.
  platform::addFakeLibrary("/p/", platform::FakeLibrary{"broken.dll", false, {}});
  // 0x8003 is 32771, the mode the log shows restored after each load.
  platform::setFakeErrorMode(0x8003);
  platform::LibraryHandle a = platform::loadLibrary("/p/a.dll");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(platform::loadLibrary("/p/broken.dll"), nullptr);
  EXPECT_EQ(platform::loadLibrary("/p/absent.dll"), nullptr);
  EXPECT_EQ(platform::librarySymbol(a, "ZAX_load"), reinterpret_cast<void*>(&entry));
  EXPECT_EQ(platform::librarySymbol(a, "ZAX_unload"), nullptr);
  EXPECT_EQ(platform::librarySymbol(a, nullptr), nullptr);
  // Only a holds a reference; failed loads leave none.
  EXPECT_EQ(platform::fakeLoadedLibraries(), 1);
  platform::releaseLibrary(a);
  // Releasing null does nothing; the log has no entry for it.
  platform::releaseLibrary(nullptr);
  EXPECT_EQ(platform::fakeLoadedLibraries(), 0);
  // Every load, failed or not, is set between "mode 1" and the restored mode 32771.
  const std::vector<std::string> expected = {
      "mode 1", "load /p/a.dll",      "mode 32771", "mode 1", "load /p/broken.dll", "mode 32771",
      "mode 1", "load /p/absent.dll", "mode 32771", "release a.dll"};
  EXPECT_EQ(platform::fakeLibraryLog(), expected);

  std::string cwd;
  ASSERT_TRUE(platform::currentDirectory(cwd));
  EXPECT_EQ(cwd, "C:\\cwd\\");
  // A failed read leaves currentDirectory returning false.
  platform::setFakeCurrentDirectory("", false);
  EXPECT_FALSE(platform::currentDirectory(cwd));
}

#endif

}  // namespace
