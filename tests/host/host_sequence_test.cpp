// Animation sequences through the assembled module: a table's script brings them when the table is
// read, F1 starts one in the key poll, and the camera's head-tracked build places the table where
// the sequence says; a malformed sequence is reported on screen and the table plays on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "../camera/recording_gl.h"
#include "../table/test_helpers.h"
#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "host/host_frame.h"
#include "camera/camera_tracker.h"
#include "host/host_assembly.h"
#include "host/host_lifecycle.h"
#include "settings/settings_host.h"
#include "hud/hud_key_file.h"
#include "hud/hud_menu_items.h"
#include "hud/hud_menu_nav.h"
#include "hud/hud_menu_tree.h"
#include "hud/hud_overlay.h"
#include "platform/platform_gl.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "table/table_records.h"
#include "table/table_sequence.h"
#include "tracking/tracking_clock.h"
#include "tracking/tracking_manager.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace camera;

std::set<int> g_held;
bool heldQuery(int vk) { return g_held.count(vk) != 0; }

const std::string kBegin = std::string(table::kAnimBeginMarker) + "\r\n";
const std::string kSeq = std::string(table::kAnimSeqMarker) + "\r\n";
const std::string kEnd = std::string(table::kAnimEndMarker) + "\r\n";
const std::string kKey1 = "'!\t30\t-20\t10\t1.5\t1.5\t1.5\t0\t0\t20\t500\r\n";
const std::string kKey2 = "'!\t-40.5\t60\t5\t0.8\t0.9\t1.25\t5\t-10\t15\t700\r\n";
const double kLast[9] = {-40.5, 60, 5, 0.8, 0.9, 1.25, 5, -10, 15};

class AssembledSequences : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::makeTempDir("zax-sequence-");
    ASSERT_FALSE(folder_.empty());
    fs::create_directories(folder_ / "cfg");
    testgl::install();
    host::resetLifecycle();
    settings::resetStore();
    tracking::resetTrackerManager();
    table::resetSequencer();
    resetTableDimensions();
    resetFrameCamera();
    settings::setHostSettings(settings::HostSettings{});  // arcade camera (0, 500, 650), 1024 x 768
    host::AssembleModule();
    settings::setModuleFolder(folder_.string().c_str());
    settings::globalBlock() = settings::defaultGlobalBlock();
    const double cam[3] = {0, 500, 650};
    settings::liveProfile() = settings::newDefaultProfile(cam, false);
    settings::ProfileRecord& pr = settings::liveProfile();
    pr.cameraMode = 2;  // Static Cam: the head-tracked build
    pr.camPos[0] = 40;
    pr.camPos[1] = 900;
    pr.camPos[2] = 700;
    tracking::setClocks(&clock_);
    clock_.now = 1000;
    hud::setKeyFileFolder(folder_.string().c_str());
    hud::setKeyDownQuery(heldQuery);
    platform::clearDebugLog();
    platform::clearMessages();
    g_held.clear();
    frameCamera().frameNumber = 3;
    modelviewTracker().TrackerResetToBase();
    setTrackedMatrixMode(gl::kModelview);
    ComputeExpectedArcadeOrientation();
  }
  void TearDown() override {
    tracking::setClocks(nullptr);
    hud::setKeyDownQuery(nullptr);
    hud::setKeyFileFolder(nullptr);
    platform::clearMessages();
    table::resetSequencer();
    settings::resetStore();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  // A table file with the host's dimension records and the script, read as the host opens it.
  void openTable(const std::string& script) {
    using namespace cfbtest;
    std::vector<uint8_t> r;
    const uint32_t t0 = 0x12345678u;
    record(r, t0, i32(520));
    record(r, t0 + 1, i32(1100));
    record(r, t0 + 2, i32(40));
    record(r, t0 + 3, i32(120));
    record(r, table::kTagScript, scriptData(script));
    Builder b;
    b.stream(b.storage(0, "Future Pinball"), "Table Data", r);
    const fs::path p = folder_ / "Seq.fpt";
    const std::vector<uint8_t> file = b.build();
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                             static_cast<std::streamsize>(file.size()));
    host::BeforeFileOpen(host::narrowTableChannel(), p.string().c_str(), false, nullptr);
    // The host then chooses its pixel format: the settings files, then the sequence file.
    hud::loadTableSequenceFile();
  }

  void pressKey(int vk) {
    g_held = {vk};
    hud::pollKeys();
    g_held.clear();
    hud::pollKeys();
  }

  // One frame of the host's arcade view, which the module replaces with its camera build.
  void hostFrame() {
    ++frameCamera().frameNumber;
    HookMatrixMode(gl::kProjection);
    HookLoadIdentity();
    HookOrtho(0, 1024, 0, 768, 1, 10000);
    HookMatrixMode(gl::kModelview);
    HookLoadIdentity();
    HookMultMatrixf(frameCamera().expectedArcadeOrientation);
    HookTranslated(0, -500, -650);
  }
  // Frames every 16 ms for ms milliseconds.
  void play(double ms) {
    for (double end = clock_.now + ms; clock_.now < end; clock_.now += 16) hostFrame();
  }

  fs::path folder_;
  tracking::ManualClocks clock_;
};

TEST_F(AssembledSequences, F1PlaysTheTableScriptsSequenceToItsLastKey) {
  // The table's own .seq file is not read: its script brought sequences.
  std::ofstream(folder_ / "cfg" / "Seq.seq") << kBegin << kSeq << "'!\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\n" << kEnd;
  openTable("Option Explicit\r\n" + kBegin + kSeq + kKey1 + kKey2 + kEnd + "Sub Table1_Init\r\nEnd Sub\r\n");
  ASSERT_EQ(table::animSequences()[0].keys.size(), 2u);
  hostFrame();
  double before[9];
  std::copy(tableTransform(), tableTransform() + 9, before);
  pressKey(112);
  EXPECT_EQ(table::activeSequence(), 0);
  play(600);  // inside the second move
  EXPECT_GT(std::fabs(tableTransform()[0] - before[0]), 1);
  EXPECT_GT(std::fabs(tableTransform()[0] - kLast[0]), 1);
  play(1700);  // past the end, and the second in which the table settles on the last key
  EXPECT_EQ(table::activeSequence(), -1);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(tableTransform()[i], kLast[i], 1e-9) << i;
  // The build put that placement on the matrix: the table's scale ends the modelview.
  const std::vector<testgl::Call> scales = testgl::callsNamed("glScaled");
  ASSERT_FALSE(scales.empty());
  EXPECT_NEAR(scales.back().args[0], kLast[3], 1e-9);
  EXPECT_NEAR(scales.back().args[1], kLast[5], 1e-9);
  EXPECT_NEAR(scales.back().args[2], kLast[4], 1e-9);
  EXPECT_TRUE(std::string(platform::debugLogText()).empty());
}

// A settled pose belongs to the table that played it: the next table read, or the main context's
// deletion, hands the placement back to the host's own.
TEST_F(AssembledSequences, ASettledPoseDoesNotOutliveItsTableOrContext) {
  const std::string sequences = "Option Explicit\r\n" + kBegin + kSeq + kKey1 + kKey2 + kEnd;
  for (const bool byContext : {false, true}) {
    SCOPED_TRACE(byContext ? "context deleted" : "next table read");
    table::resetSequencer();
    openTable(sequences);
    hostFrame();
    double own[9];
    std::copy(tableTransform(), tableTransform() + 9, own);
    pressKey(112);
    play(2400);
    ASSERT_NEAR(tableTransform()[0], kLast[0], 1e-9);
    if (byContext) {
      host::startupFlags().systemInitialised = 1;
      host::OnDeleteContext(nullptr);
    } else {
      openTable("Option Explicit\r\nSub Table1_Init\r\nEnd Sub\r\n");
    }
    play(100);
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(tableTransform()[i], own[i]) << i;
  }
}

TEST_F(AssembledSequences, MalformedSequencesAreShownAndTheTablePlaysOn) {
  // Line 4 has nine numbers: reported, and the good key still plays.
  openTable("Option Explicit\r\n" + kBegin + kSeq + "'!\t1\t2\t3\t1\t1\t1\t0\t0\t0\r\n" + kKey2 + kEnd);
  EXPECT_NE(std::string(platform::debugLogText()).find("Error in line: 4\n --- Key ignored: ten numbers expected"),
            std::string::npos)
      << platform::debugLogText();
  ASSERT_GE(platform::messageCount(), 1);
  platform::QueuedMessage m;
  ASSERT_TRUE(platform::queuedMessage(0, m));
  EXPECT_NE(std::string(m.text).find("#cf00#Errors in the animation sequences"), std::string::npos);
  hostFrame();
  pressKey(112);
  play(1800);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(tableTransform()[i], kLast[i], 1e-9) << i;

  // Without its end marker the block is dropped: F1 has nothing to play, the placement stands.
  table::resetSequencer();
  platform::clearDebugLog();
  openTable(kBegin + kSeq + kKey1);
  EXPECT_NE(std::string(platform::debugLogText()).find("without their end marker"), std::string::npos);
  hostFrame();
  double before[9];
  std::copy(tableTransform(), tableTransform() + 9, before);
  pressKey(112);
  play(600);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(tableTransform()[i], before[i]) << i;
}

// The row of the Animation Sequencer page whose text starts with `label`.
hud::CMenuBack* sequencerRow(const std::string& label) {
  for (const hud::NamedList& n : hud::buildMenuTree().all) {
    if (std::string(n.name) != "Animation Sequencer") continue;
    for (hud::MenuList row = n.list; !dynamic_cast<hud::CMenuLast*>(*row); ++row)
      if (auto* b = dynamic_cast<hud::CMenuBack*>(*row); b && std::string(b->text).find(label) != std::string::npos)
        return b;
  }
  return nullptr;
}

TEST_F(AssembledSequences, MenuRowsSaveAndLoadTheTablesFile) {
  openTable("Option Explicit\r\n" + kBegin + kSeq + kKey1 + kEnd);
  hud::CMenuBack* save = sequencerRow("Save tableName.seq");
  hud::CMenuBack* load = sequencerRow("Load tableName.seq");
  ASSERT_TRUE(save && load);
  save->onKey(hud::navKeys().enter);
  settings::flushPendingSaves();
  table::animSequences()[0].keys.clear();
  load->onKey(hud::navKeys().enter);  // the menu reads the file even though the script had keys
  ASSERT_EQ(table::animSequences()[0].keys.size(), 1u);
  EXPECT_DOUBLE_EQ(table::animSequences()[0].keys[0].v[1], -20);
  EXPECT_TRUE(fs::exists(folder_ / "cfg" / "Seq.seq"));
}

TEST_F(AssembledSequences, SelectingAKeyInTheMenuMovesTheTableToIt) {
  openTable("Option Explicit\r\n" + kBegin + kSeq + kKey1 + kKey2 + kEnd);
  hud::MenuList page = nullptr;
  for (const hud::NamedList& n : hud::buildMenuTree().all)
    if (std::string(n.name) == "Animation 1") page = n.list;
  ASSERT_NE(page, nullptr);
  hud::currentList = page;
  hud::selectedIndex = 3;  // title, back, then the rows: the second key
  hud::animFirstRow = 0;
  hostFrame();
  for (int f = 0; f < 70; ++f) {  // the menu draws the row every frame
    page[3]->getText();
    clock_.now += 16;
    hostFrame();
  }
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(tableTransform()[i], kLast[i], 1e-9) << i;
  hud::currentList = nullptr;
  hud::selectedIndex = 0;
}

}  // namespace
