// Table scripts run by the platform's VBScript engine in the stand-in simulator, with the module
// loaded through the launcher: whatever the script declared, it sees "Const ZAX_VERSION = 115"
// (the module's version), reported back through the stand-in's host object into its trace. The
// same table without the module sees its own declaration.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "make_table_writer.h"
#include "support/host_run_win32.h"
#include "standin_trace.h"

namespace {

using hostrun::kHost;
using hostrun::kLauncher;
using hostrun::kModuleDir;
using hostrun::kOut;
using wintest::quote;
using wintest::runWait;

// Runs the table with the script in the stand-in, with or without the module, and returns the
// rest of the trace's "script" records in order.
std::vector<std::string> runScript(const std::string& name, const std::string& script, bool withModule,
                                   int frames = 3, bool withEngine = true) {
  const std::string dir = kOut + "\\" + name;
  CreateDirectoryA(kOut.c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string dll = dir + "\\ZAX.dll";
  EXPECT_TRUE(hostrun::installModule(dll));
  if (!withEngine) DeleteFileA((dir + "\\renderingengine.dll").c_str());
  maketable::TableSpec layout;
  layout.script = script;
  const std::string table = dir + "\\" + name + ".fpt";
  EXPECT_EQ(maketable::writeTable(layout, table), "");
  const std::string trace = dir + "\\trace.txt";
  DeleteFileA(trace.c_str());
  const std::string host = quote(kHost) + " --registry-scope script-" + name +
                            " --reg-reset --no-backbox --frames " + std::to_string(frames) + " --trace " + quote(trace) + " --table " + quote(table);
  const std::string cmd = withModule ? quote(kLauncher) + " --dll " + quote(dll) + " " + host : host;
  EXPECT_EQ(runWait(cmd), 0) << cmd;
  standin::Trace t;
  std::string error;
  EXPECT_TRUE(standin::readTrace(trace, &t, &error)) << error;
  EXPECT_EQ(t.first("module"), std::string("ZAX.dll ") + (withModule ? "1" : "0"));
  EXPECT_TRUE(t.ended);  // the host played every frame
  EXPECT_EQ(t.endFrames, frames);
  std::vector<std::string> records;
  auto range = t.records.equal_range("script");
  for (auto it = range.first; it != range.second; ++it)
    if (it->second.rfind("parse ", 0) != 0) records.push_back(it->second);  // the parse record has the text's length
  return records;
}

using Records = std::vector<std::string>;

struct Case {
  const char* name;
  const char* script;
  bool withModule;
  Records expected;
};

TEST(ScriptInHost, TheScriptSeesTheModulesVersion) {
  const char* declares100 =
      "Option Explicit\r\n"
      "Const ZAX_VERSION = 100 ' so the table runs without the module\r\n"
      "StandIn.Report \"version\", ZAX_VERSION\r\n"
      "StandIn.Report \"type\", TypeName(ZAX_VERSION)\r\n";
  const Case cases[] = {
      {"Declares100", declares100, true, {"report version 115", "report type Integer"}},
      {"Declares100NoModule", declares100, false, {"report version 100", "report type Integer"}},
      // No declaration: the script is parsed as written and sees no constant.
      {"DeclaresNone", "StandIn.Report \"type\", TypeName(ZAX_VERSION)\r\n", true, {"report type Empty"}},
      // The declaration on the last line with no line feed after it: replaced to the end (the
      // comment goes too). The simulator calls the script's BeginPlay after running it.
      {"LastLine",
       "Sub FuturePinball_BeginPlay\r\n"
       "  StandIn.Report \"version\", ZAX_VERSION\r\n"
       "End Sub\r\n"
       "Const ZAX_VERSION = 0 ' last line",
       true, {"report version 115", "event FuturePinball_BeginPlay 00000000"}},
      // A longer name that begins with the constant's is another constant: rewriting it would
      // declare the constant twice and the engine would refuse the whole script.
      {"LongerNameFirst",
       "Const ZAX_VERSION_MIN = 110\r\nConst ZAX_VERSION = 0\r\n"
       "StandIn.Report \"version\", ZAX_VERSION & \"/\" & ZAX_VERSION_MIN\r\n",
       true, {"report version 115/110"}},
      // The name inside a string literal is text, not a declaration.
      {"InAString",
       "StandIn.Report \"text\", \"Const ZAX_VERSION missing\"\r\nConst ZAX_VERSION = 0\r\n"
       "StandIn.Report \"version\", ZAX_VERSION\r\n",
       true, {"report text Const ZAX_VERSION missing", "report version 115"}},
      // Lines ended by bare carriage returns: only the declaration's own line is replaced.
      {"BareCarriageReturns",
       "Const ZAX_VERSION = 0 ' c\rStandIn.Report \"version\", ZAX_VERSION\rStandIn.Report \"after\", 1\r",
       true, {"report version 115", "report after 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(runScript(c.name, c.script, c.withModule), c.expected);
  }
}

// A script the engine rejects: the error and its line reach the trace, and the host plays on.
TEST(ScriptInHost, AScriptErrorIsTracedAndTheHostGoesOn) {
  const Records r = runScript("Broken", "Const ZAX_VERSION = 0\r\nStandIn.Report \"x\", (1\r\n", true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].rfind("error 2 ", 0), 0u) << r[0];
}

// Model commands travel the host's real path: the script opens "!ZAX" file names with the
// FileSystemObject, nothing reaches the file system, the executor rejects the malformed one into
// the debug log, and with no rendering engine beside the module the host plays on, the queued
// commands dropped with one line.
TEST(ScriptInHost, ModelCommandsReachTheExecutorAndTheHostPlaysOnWithoutTheEngine) {
  const char* script =
      "Const ZAX_VERSION = 0\r\n"
      "Dim fso : Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
      "Sub Zax(cmd)\r\n"
      "  On Error Resume Next\r\n"
      "  Dim f : Set f = fso.OpenTextFile(\"!ZAX \" & cmd, 2, True)\r\n"
      "  f.Close\r\n"
      "  StandIn.Report \"sent\", Err.Number\r\n"
      "End Sub\r\n"
      "Zax \"REPLACE Robot r1 Bumper 0\"\r\n"
      "Zax \"CREATE Robot c1 1 2 x 0 0 0\"\r\n"
      "Zax \"REMOVE Bumper\"\r\n"
      "StandIn.Report \"file\", fso.FileExists(\"!ZAX REMOVE Bumper\")\r\n";
  const std::string dir = kOut + "\\Commands";
  const std::string log = dir + "\\ZAX_debug.log";
  DeleteFileA(log.c_str());
  const Records r = runScript("Commands", script, true, 12, false);
  EXPECT_EQ(r, (Records{"report sent 0", "report sent 0", "report sent 0", "report file False"}));
  const std::string text = hostrun::readTextFile(log);
  EXPECT_NE(text.find("Model command rejected (bad number): CREATE Robot c1 1 2 x 0 0 0"), std::string::npos) << text;
  EXPECT_NE(text.find("Model commands: rendering engine absent, 2 commands dropped"), std::string::npos) << text;
  size_t lines = 0;
  for (size_t at = text.find("rendering engine absent"); at != std::string::npos;
       at = text.find("rendering engine absent", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u);
}

}  // namespace
