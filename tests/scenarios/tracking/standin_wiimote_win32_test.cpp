// ZAX.dll in the stand-in host with two simulated Wiimotes (WiimoteSim.dll, loaded by the host on
// --wiimote-sim): prepared at the host's ChoosePixelFormat, the module finds both, switches their
// IR cameras on in extended mode and has them report; one is lost mid-session and the host goes on
// to its last frame; the deletion of the host's context closes both.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <sstream>
#include <string>

#include "standin_trace.h"
#include "support/host_run_win32.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

// "device D key value key value ..." -> values by key, for device d.
std::map<std::string, long> deviceFigures(const standin::Trace& t, const std::string& when, int d) {
  std::map<std::string, long> out;
  auto range = t.records.equal_range("wiimote-sim");
  for (auto it = range.first; it != range.second; ++it) {
    std::istringstream in(it->second);
    std::string phase, word;
    int device = -1;
    in >> phase >> word >> device;
    if (phase != when || word != "device" || device != d) continue;
    std::string key;
    long value;
    while (in >> key >> value) out[key] = value;
  }
  return out;
}

TEST(StandinWiimotes, BothConnectInTheHostAndALostOneNeverStopsIt) {
  CreateDirectoryA(kOut.c_str(), nullptr);
  const std::string trace = kOut + "\\wiimote-sim.trace";
  // About 6 s of frames; device 1 is lost 3 s after the start.
  const std::string cmd = quote(kLauncher) + " " + quote(kHost) +
                          " --registry-scope wiimote-sim --reg-reset --no-backbox --frames 220 --frame-ms 30" +
                          " --wiimote-sim lose=1@3000 --trace " + quote(trace) + " --expect-module ZAX.dll";
  ASSERT_EQ(runWait(cmd), 0) << cmd;
  standin::Trace t;
  std::string error;
  ASSERT_TRUE(standin::readTrace(trace, &t, &error)) << error;
  EXPECT_EQ(t.endFrames, 220) << "the host drew every frame";
  EXPECT_GE(std::atoi(t.first("wiimote-sim").substr(6).c_str()), 1) << t.first("wiimote-sim");

  auto a = deviceFigures(t, "playing", 0);
  ASSERT_FALSE(a.empty()) << "no report of device 0";
  EXPECT_GE(a["status-requests"], 1);
  EXPECT_EQ(a["report-type"], 0x33);
  EXPECT_EQ(a["ir-on"], 1);
  EXPECT_EQ(a["ir-mode"], 3);
  EXPECT_EQ(a["reporting"], 1) << "the module's open of device 0 receives data reports";
  EXPECT_GT(a["data-reports"], 100);
  auto b = deviceFigures(t, "playing", 1);
  EXPECT_EQ(b["report-type"], 0x33) << "device 1 was connected before it was lost";
  EXPECT_EQ(b["ir-on"], 1);
  EXPECT_EQ(b["reporting"], 0) << "device 1 is lost";
  EXPECT_GT(b["data-reports"], 50);

  // The deletion of the host's context stops the Wiimotes: device 0 is no longer open.
  EXPECT_EQ(deviceFigures(t, "stopped", 0)["reporting"], 0);
  EXPECT_EQ(deviceFigures(t, "stopped", 0)["report-type"], 0x30) << "reset when closed";
}

}  // namespace
