// The module as its attach assembles it, inside a Windows process that plays the host: which
// entry points stay empty, and the connections that only the Windows build makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host_assembly.h"
#include "hud/hud_overlay.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_store.h"
#include "support/in_process_module.h"
#include "table/table_data.h"

namespace {

// Every entry point of every subsystem table is filled by the module's assembly.
TEST(Assembly, EveryEntryIsConnected) {
  host::AssembleModule();
  int count = 0;
  const host::AssemblyEntry* entries = host::assemblyEntries(count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i)
    EXPECT_TRUE(entries[i].filled()) << entries[i].name << " is empty: connect it in the module's assembly";
}

class SavedPhysics : public ::testing::Test {
 protected:
  void SetUp() override {
    settings::resetStore();
    host::AssembleModule();
    useFreshSettingsFolder("assembly");
    folder_ = settings::moduleFolder();
    table::ResolveTableData(folder_ + "\\mytable");
    settings::setTableName("mytable");
    platform::clearMessages();
  }
  void TearDown() override {
    DeleteFileA(xmlPath().c_str());
    RemoveDirectoryA(folder_.c_str());
    table::resetTableData();
    settings::resetStore();
  }
  std::string xmlPath() const { return folder_ + "\\mytable.xml"; }
  static std::string lastMessage() {
    platform::QueuedMessage m{};
    const int n = platform::messageCount();
    return n > 0 && platform::queuedMessage(n - 1, m) ? m.text : "";
  }
  static std::vector<char> hostDocument() {
    HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCEA(464), "XML");
    const char* p = static_cast<const char*>(LockResource(LoadResource(nullptr, r)));
    return std::vector<char>(p, p + SizeofResource(nullptr, r));
  }
  std::string folder_;
};

TEST_F(SavedPhysics, MenuRowWritesTheHostsDocumentBesideTheTable) {
  ASSERT_EQ(table::tableXmlPath(), xmlPath());
  EXPECT_TRUE(settings::actionSaveTableXml());
  std::ifstream in(xmlPath(), std::ios::binary);
  const std::vector<char> written((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(written, hostDocument());
  EXPECT_EQ(lastMessage(), "#c0f0#mytable.XML saved#m0#");
}

TEST_F(SavedPhysics, KeyLeavesAnExistingFileAndSaysSo) {
  { std::ofstream(xmlPath()) << "mine"; }
  settings::requestTableXmlSave();
  settings::saveTableXmlIfRequested();  // the start of the next frame
  EXPECT_EQ(lastMessage(), "#cf00#mytable.XML exist!#m0#");
  std::ifstream in(xmlPath());
  std::string text;
  in >> text;
  EXPECT_EQ(text, "mine");
}

}  // namespace
