// The current user's registry values, each read into a 4-byte buffer that starts as zero. The
// Windows build reads a key the test writes under HKEY_CURRENT_USER; the native build its store.
#include "platform/platform_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The test key sits under HKEY_CURRENT_USER; removeKey deletes it and then its parent.
constexpr const char* kKey = "Software\\ZAX tests\\registry";

class PlatformRegistry : public ::testing::Test {
 protected:
  // Cleared before and after, so a value left by an earlier run cannot be found.
  void SetUp() override { removeKey(); }
  void TearDown() override { removeKey(); }

  // A null name creates the key alone with no values.
  static void set(const char* name, const void* data, size_t size) {
#ifdef _WIN32
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (name) {
      EXPECT_EQ(RegSetValueExA(key, name, 0, REG_BINARY, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
#else
    if (name)
      platform::nativeRegistrySetValue(kKey, name, data, size);
    else
      platform::nativeRegistrySetKey(kKey);
#endif
  }
  static void removeKey() {
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    // RegDeleteKeyA removes the parent only when it has no subkeys left.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ZAX tests");
#else
    platform::nativeRegistryClear();
#endif
  }
};

TEST_F(PlatformRegistry, AMissingKeyTouchesNothing) {
  const char* names[] = {"Width"};
  uint32_t values[1] = {0xAAAAAAAAu};
  bool found[1] = {true};
  // Both a missing key and a null key path return false and write neither output: the sentinel and
  // true stay.
  EXPECT_FALSE(platform::readUserRegistryValues(kKey, names, 1, values, found));
  EXPECT_FALSE(platform::readUserRegistryValues(nullptr, names, 1, values, found));
  EXPECT_EQ(values[0], 0xAAAAAAAAu);
  EXPECT_TRUE(found[0]);

  set(nullptr, nullptr, 0);  // the key alone
  // The key now exists with no values: the call succeeds, clears found, and still leaves the value
  // as it was.
  EXPECT_TRUE(platform::readUserRegistryValues(kKey, names, 1, values, found));
  EXPECT_FALSE(found[0]);
  EXPECT_EQ(values[0], 0xAAAAAAAAu);
}

TEST_F(PlatformRegistry, ValuesOfUpToFourBytesFillTheStartOfAZeroBuffer) {
  // Bytes 04 03 02 01 read as 0x01020304 and 34 12 as 0x1234, each laid over a zero buffer from
  // its start.
  const unsigned char dword[4] = {0x04, 0x03, 0x02, 0x01}, word[2] = {0x34, 0x12}, five[5] = {1, 2, 3, 4, 5};
  set("dword", dword, sizeof dword);
  set("word", word, sizeof word);
  set("empty", word, 0);
  set("five", five, sizeof five);
  struct Case {
    const char* name;
    bool found;
    uint32_t value;
  };
  const Case cases[] = {{"dword", true, 0x01020304u},
                        {"word", true, 0x1234u},
                        {"empty", true, 0},
                        {"five", false, 0xAAAAAAAAu},  // does not fit: not read
                        {"absent", false, 0xAAAAAAAAu}};
  const char* names[5];
  uint32_t values[5];
  bool found[5];
  for (int i = 0; i < 5; ++i) {
    names[i] = cases[i].name;
    values[i] = 0xAAAAAAAAu;
    // Found starts as the opposite of the expected result, so each check proves the call wrote it.
    found[i] = !cases[i].found;
  }
  ASSERT_TRUE(platform::readUserRegistryValues(kKey, names, 5, values, found));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(found[i], cases[i].found) << cases[i].name;
    EXPECT_EQ(values[i], cases[i].value) << cases[i].name;
  }
}

}  // namespace
