// The module as its attach assembles it, inside a Windows process that plays the host: which
// entry points stay empty, and the connections that only the Windows build makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/host_assembly.h"
#include "hud/hud_overlay.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_store.h"
#include "support/in_process_module.h"
#include "table/table_data.h"

namespace {

// Entries whose subsystem is not built yet, by subsystem. Each later subsystem takes its entries
// off this list when it fills them. Every subsystem is connected now, so the list is empty.
const std::vector<std::string> kNotBuiltYet = {};

TEST(Assembly, OnlyEntriesOfSubsystemsNotBuiltYetStayEmpty) {
  host::AssembleModule();
  int count = 0;
  const host::AssemblyEntry* entries = host::assemblyEntries(count);
  ASSERT_GT(count, 0);
  std::set<std::string> empty, known;
  for (int i = 0; i < count; ++i) {
    known.insert(entries[i].name);
    if (!entries[i].filled()) empty.insert(entries[i].name);
  }
  const std::set<std::string> expected(std::begin(kNotBuiltYet), std::end(kNotBuiltYet));
  for (const std::string& name : empty)
    EXPECT_TRUE(expected.count(name)) << name << " is empty: connect it in the module's assembly";
  for (const std::string& name : expected) {
    EXPECT_TRUE(known.count(name)) << name << " is not an entry point any more: take it off the list";
    EXPECT_TRUE(empty.count(name)) << name << " is connected now: take it off the list";
  }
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
