// The list of every entry point of every subsystem table, which the assembled module's check walks
// to find the ones left empty: each row is named once, as "table.entry", and reads its own entry.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "camera/camera_renderer_entries.h"
#include "host/host_assembly.h"
#include "render/render_developer_page.h"
#include "settings/settings_store.h"
#include "table/table_reader.h"
#include "tracking/tracking_manager.h"

namespace {

TEST(AssemblyEntries, EachRowIsNamedOnceAsTableDotEntry) {
  int count = 0;
  const host::AssemblyEntry* entries = host::assemblyEntries(count);
  ASSERT_GT(count, 0);
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    const std::string name = entries[i].name;
    const size_t dot = name.find('.');
    EXPECT_TRUE(dot != std::string::npos && dot > 0 && dot + 1 < name.size() && name.find('.', dot + 1) == std::string::npos)
        << name;
    EXPECT_TRUE(names.insert(name).second) << name << " is listed twice";
    ASSERT_NE(entries[i].filled, nullptr) << name;
  }
}

// One entry emptied changes its own row and no other (first, middle and last entries of their
// tables, and a script consumer; entries the native assembly fills).
TEST(AssemblyEntries, EachRowReadsItsOwnEntry) {
  struct Case {
    const char* name;
    void (*empty)();
  } cases[] = {
      {"renderer.ballMultMatrix", [] { camera::rendererEntries().ballMultMatrix = nullptr; }},
      {"store.message", [] { settings::storeEntries().message = nullptr; }},
      {"trackerPlugins.cameraMode", [] { tracking::trackerPluginEntries().cameraMode = nullptr; }},
      {"dataFiles.saveWiimoteCams", [] { settings::dataFileEntries().saveWiimoteCams = nullptr; }},
      {"materials.selectorChanged", [] { render::materialEntries().selectorChanged = nullptr; }},
      {"scriptConsumers.materialDefinitions",
       [] { table::setScriptConsumer(table::kScriptMaterialDefinitions, nullptr); }},
  };
  int count = 0;
  const host::AssemblyEntry* entries = host::assemblyEntries(count);
  for (const Case& c : cases) {
    host::AssembleModule();
    std::vector<bool> before(count);
    for (int i = 0; i < count; ++i) before[i] = entries[i].filled();
    c.empty();
    int changed = 0;
    for (int i = 0; i < count; ++i) {
      if (entries[i].filled() == before[i]) continue;
      ++changed;
      EXPECT_STREQ(entries[i].name, c.name);
      EXPECT_TRUE(before[i]) << c.name << " is filled by the assembly";
    }
    EXPECT_EQ(changed, 1) << c.name;
  }
  host::AssembleModule();
}

}  // namespace
