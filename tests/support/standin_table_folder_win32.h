#pragma once
// A folder for one run of the stand-in simulator with the module as a player installs it: the
// module and its rendering engine library, the global settings given, and a generated table whose
// profile uses the camera mode given.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "make_table_writer.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/host_run_win32.h"

namespace standintest {

constexpr double kArcadeCam[3] = {0, 500, 650};  // the host's default arcade camera

// Empties <test output>\<name> and fills it; returns the folder (empty when a step failed).
// The table is <folder>\<tableName>.fpt.
inline std::string prepareTableFolder(const std::string& name, const settings::GlobalBlock& global, int cameraMode,
                                      const std::string& tableName) {
  const std::string dir = hostrun::kOut + "\\" + name;
  CreateDirectoryA(hostrun::kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  WIN32_FIND_DATAA fd;
  HANDLE found = FindFirstFileA((dir + "\\*").c_str(), &fd);
  for (bool more = found != INVALID_HANDLE_VALUE; more; more = FindNextFileA(found, &fd) != 0)
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + "\\" + fd.cFileName).c_str());
  if (found != INVALID_HANDLE_VALUE) FindClose(found);
  RemoveDirectoryA((dir + "\\cfg").c_str());
  bool ok = hostrun::installModule(dir + "\\ZAX.dll");
  EXPECT_TRUE(ok) << "the module beside " << dir;

  FILE* f = std::fopen((dir + "\\Reality.dat").c_str(), "wb");
  ok = ok && f && std::fwrite(&global, sizeof global, 1, f) == 1;
  if (f) std::fclose(f);
  EXPECT_TRUE(ok) << "the global settings in " << dir;

  settings::setModuleFolder(dir.c_str());
  settings::setTableName(tableName.c_str());
  settings::SettingsBlock block;
  block.clear();
  for (int i = 0; i < 3; ++i) {
    block.profile(i) = settings::newDefaultProfile(kArcadeCam, true);
    block.profile(i).cameraMode = cameraMode;
  }
  ok = ok && settings::saveSettingsBlock(block, nullptr);
  EXPECT_TRUE(ok) << "the table's settings in " << dir;

  maketable::TableSpec layout;
  layout.script = "' generated table\r\nSub Table1_Init()\r\nEnd Sub\r\n";
  const std::string why = maketable::writeTable(layout, dir + "\\" + tableName + ".fpt");
  EXPECT_EQ(why, "");
  return ok && why.empty() ? dir : "";
}

}  // namespace standintest
