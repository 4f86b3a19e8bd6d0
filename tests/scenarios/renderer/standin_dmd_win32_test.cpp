// The stand-in simulator's dot-matrix display, drawn with the program it builds from what its
// resource reads of SHADERS 514 and 515 return, shows the simulator's colour, shaded as its own
// shader shades it, dot for dot: alone and with the module loaded. The module hands out its fixed
// shader only while something keeps that shader's colour uniform at the host's colour, so until
// then the host keeps its own shader and its display keeps its colour.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "make_table_writer.h"
#include "standin_scene.h"
#include "standin_trace.h"
#include "support/host_run_win32.h"

namespace {

using wintest::quote;
using wintest::runWait;

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kOut;

struct HostRun {
  const char* name;
  bool module;
};

void PrintTo(const HostRun& r, std::ostream* os) { *os << r.name; }

class DotMatrix : public ::testing::TestWithParam<HostRun> {};

TEST_P(DotMatrix, ShowsTheHostsColourDotForDot) {
  const HostRun& run = GetParam();
  CreateDirectoryA(kOut.c_str(), nullptr);
  const std::string png = kOut + "\\dmd-" + run.name + ".png", trace = kOut + "\\dmd-" + run.name + ".trace";
  DeleteFileA(png.c_str());
  std::string cmd = quote(kHost) + " --registry-scope dmd-" + run.name + " --reg-reset --no-backbox --dmd" +
                    " --frames 4 --shot 3:" + quote(png) + " --trace " + quote(trace);
  cmd = run.module ? quote(kLauncher) + " " + cmd + " --expect-module ZAX.dll" : cmd + " --expect-no-module ZAX.dll";
  ASSERT_EQ(runWait(cmd), 0) << cmd;
  standin::Trace t;
  std::string error;
  ASSERT_TRUE(standin::readTrace(trace, &t, &error)) << error;
  EXPECT_NE(t.first("dmd"), "") << "no program built";

  const pngtest::Image img = hostrun::loadShot(png);
  ASSERT_GT(img.width, 0);
  // Lit dots carry the colour times the shading, unlit ones about a sixth of that, gaps nothing.
  int wrong = 0;
  std::string first;
  for (int r = 0; r < standin::kDmdRows; ++r)
    for (int c = 0; c < standin::kDmdColumns; ++c) {
      int x, y;
      standin::dmdDotPixel(img.width, img.height, c, r, &x, &y);
      const double level = standin::dmdDotLit(c, r) ? 1.0 : standin::kDmdUnlitLevel / 255.0;
      const std::uint8_t* dot = img.atWindow(x, y);
      const std::uint8_t* gap = img.atWindow(x + 2, y - 2);
      bool ok = gap[0] + gap[1] + gap[2] == 0;
      for (int k = 0; k < 3; ++k)
        ok = ok && std::abs(dot[k] - standin::kDmdColour[k] * standin::kDmdShading * level) <= 3.0;
      if (!ok && wrong++ == 0)
        first = "dot " + std::to_string(c) + "," + std::to_string(r) + " is (" + std::to_string(dot[0]) + ", " +
                std::to_string(dot[1]) + ", " + std::to_string(dot[2]) + "), its gap (" + std::to_string(gap[0]) +
                ", " + std::to_string(gap[1]) + ", " + std::to_string(gap[2]) + ")";
    }
  EXPECT_EQ(wrong, 0) << "first: " << first;
}

INSTANTIATE_TEST_SUITE_P(Hosts, DotMatrix, ::testing::Values(HostRun{"alone", false}, HostRun{"with_module", true}),
                         [](const ::testing::TestParamInfo<HostRun>& i) { return std::string(i.param.name); });

// The host may find all its resources before it loads and reads any of them, and read them in
// another order. Read that way, each one receives what it receives read one by one: the module's
// fixed shader for 514, 522 and 526, the host's own 515 and physics document.
TEST(ResourceReads, InterleavedReadsGetWhatReadsOneByOneGet) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  auto runHost = [](const std::string& name, bool module, const std::string& args, standin::Trace* t) {
    const std::string trace = kOut + "\\resources-" + name + ".trace";
    std::string cmd = quote(kHost) + " --registry-scope resources-" + name + " --reg-reset --no-backbox --dmd" +
                      " --frames 2 --trace " + quote(trace) + " " + args;
    cmd = module ? quote(kLauncher) + " " + cmd + " --expect-module ZAX.dll" : cmd + " --expect-no-module ZAX.dll";
    ASSERT_EQ(runWait(cmd), 0) << cmd;
    std::string error;
    ASSERT_TRUE(standin::readTrace(trace, t, &error)) << error;
  };
  auto received = [](const standin::Trace& t, const std::string& typeAndNumber) {
    auto range = t.records.equal_range("resource");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second.rfind(typeAndNumber + " ", 0) == 0) return it->second.substr(typeAndNumber.size() + 1);
    return std::string("<no record>");
  };
  // A table with a physics document beside it, for reads before and after it opens.
  const std::string table = kOut + "\\resources.fpt", tableXml = kOut + "\\resources.xml";
  ASSERT_EQ(maketable::writeTable(maketable::TableSpec{}, table), "");
  const std::string tableDocument = "<?xml version=\"1.0\"?>\r\n<document><ball mass=\"1.2\"/></document>\r\n";
  { std::ofstream(tableXml, std::ios::binary) << tableDocument; }

  standin::Trace alone, oneByOne, interleaved, beforeTable;
  runHost("alone", false, "--resources-interleaved", &alone);
  runHost("one-by-one", true, "", &oneByOne);
  runHost("interleaved", true, "--resources-interleaved", &interleaved);
  runHost("before-table", true, "--resources-before-table --table " + quote(table), &beforeTable);
  if (HasFatalFailure()) return;

  const std::string fixed = received(oneByOne, "SHADERS 514");
  EXPECT_NE(fixed, received(alone, "SHADERS 514")) << "the module hands out its fixed shader";
  for (const char* r : {"XML 464", "SHADERS 514", "SHADERS 515"})
    EXPECT_EQ(received(interleaved, r), received(oneByOne, r)) << r;
  for (const char* r : {"SHADERS 522", "SHADERS 526"}) {
    EXPECT_NE(received(alone, r), "missing") << r;
    EXPECT_EQ(received(interleaved, r), fixed) << r;
  }
  EXPECT_EQ(received(interleaved, "SHADERS 515"), received(alone, "SHADERS 515"));
  EXPECT_NE(interleaved.first("dmd"), "") << "no program built from what the interleaved reads received";

  // Read before the table opens: the host's own document, then the table's once it is open; the
  // fixed shader both times.
  std::vector<std::string> xml, shader;
  auto range = beforeTable.records.equal_range("resource");
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.rfind("XML 464 ", 0) == 0) xml.push_back(it->second.substr(8));
    if (it->second.rfind("SHADERS 514 ", 0) == 0) shader.push_back(it->second.substr(12));
  }
  ASSERT_EQ(xml.size(), 2u);
  ASSERT_EQ(shader.size(), 2u);
  EXPECT_EQ(xml[0], received(alone, "XML 464"));
  char document[64];
  std::snprintf(document, sizeof document, "%u %08x", unsigned(tableDocument.size()),
                standin::resourceChecksum(tableDocument.data(), tableDocument.size()));
  EXPECT_EQ(xml[1], document);
  EXPECT_EQ(shader[0], fixed);
  EXPECT_EQ(shader[1], fixed);
}

}  // namespace
