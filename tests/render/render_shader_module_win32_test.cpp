// ZAX_compileShaders of the built module, loaded into this process from a folder of its own, with a
// window and context of this test: programs from the module's resources and from source text, and
// a failing source written to the debug log file beside the module.
#include <gtest/gtest.h>
#include <windows.h>
#include <GL/gl.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/gl_window_win32.h"
#include "support/module_files_win32.h"
#include "support/temp_folder.h"

namespace {

using CompileFn = unsigned int(__cdecl*)(const char*, const char*);
using IsProgramFn = GLboolean(__stdcall*)(GLuint);

constexpr const char* kFragmentSource =
    "varying vec4 diffuse;\nvoid main() { gl_FragColor = diffuse; }  // a fragment shader of the caller";

class CompileShadersExport : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testsupport::makeTempDir("zax-shaders-");
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(wintest::installFile(wintest::windowsPath(ZAX_MODULE_DLL), folder_ + "\\ZAX.dll"));
    zax_ = LoadLibraryA((folder_ + "\\ZAX.dll").c_str());
    ASSERT_NE(zax_, nullptr);
    compile_ = wintest::exported<CompileFn>(zax_, "ZAX_compileShaders");
    ASSERT_NE(compile_, nullptr);
    window_ = wintest::makeGlWindow("zaxShaderTest", "shader test", 64, 64);
    ASSERT_NE(window_.rc, nullptr);
    ASSERT_TRUE(wglMakeCurrent(window_.dc, window_.rc));
    isProgram_ = reinterpret_cast<IsProgramFn>(reinterpret_cast<void*>(wglGetProcAddress("glIsProgram")));
    ASSERT_NE(isProgram_, nullptr);
  }
  void TearDown() override {
    wglMakeCurrent(nullptr, nullptr);
    if (window_.rc) wglDeleteContext(window_.rc);
    if (window_.hwnd) DestroyWindow(window_.hwnd);
    if (zax_) {
      FreeLibrary(zax_);
      // The pixel format started the Wiimote search, whose thread keeps the module loaded until it
      // ends (a few seconds without Wiimotes). The next test loads another copy: its interceptions
      // would go on top of this copy's, which then come off beneath them when the thread ends.
      const std::string dll = folder_ + "\\ZAX.dll";
      for (int i = 0; i < 400 && GetModuleHandleA(dll.c_str()); ++i) Sleep(25);
      EXPECT_EQ(GetModuleHandleA(dll.c_str()), nullptr) << "the module is still loaded after 10 s";
    }
    DeleteFileA(logPath().c_str());
    DeleteFileA((folder_ + "\\ZAX.dll").c_str());
    RemoveDirectoryA(folder_.c_str());  // stays when the module wrote settings files there
  }

  std::string logPath() const { return folder_ + "\\ZAX_debug.log"; }
  std::string log() const {
    std::ifstream in(logPath(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string folder_;
  HMODULE zax_ = nullptr;
  CompileFn compile_ = nullptr;
  IsProgramFn isProgram_ = nullptr;
  wintest::GlWindow window_;
};

TEST_F(CompileShadersExport, LinksResourceNamesAndSourceText) {
  // Resource names in any case.
  const unsigned int fromResources = compile_("vsRe", "fsreTEX");
  EXPECT_NE(fromResources, 0u);
  EXPECT_TRUE(isProgram_(fromResources));
  const unsigned int fromSource = compile_("vsFp_Fix", kFragmentSource);
  EXPECT_NE(fromSource, 0u);
  EXPECT_TRUE(isProgram_(fromSource));
  EXPECT_EQ(GetFileAttributesA(logPath().c_str()), INVALID_FILE_ATTRIBUTES) << log();
}

// The resources are stored in capitals; the system's lookup finds them by any case, as the
// module's resource interception looks up the fixed host shader.
TEST_F(CompileShadersExport, ResourcesAreFoundInAnyCase) {
  for (const char* name : {"vsFp_Fix", "VSFP_FIX", "fsReTex", "fsretn_noh"})
    EXPECT_NE(FindResourceA(zax_, name, "TEXT"), nullptr) << name;
  EXPECT_EQ(FindResourceA(zax_, "fsNoSuchShader", "TEXT"), nullptr);
}

TEST_F(CompileShadersExport, AFailingSourceWritesBothLinesBesideTheModule) {
  const std::string broken = std::string(kFragmentSource) + "\nthis is no GLSL";
  EXPECT_EQ(compile_("vsFp_Fix", broken.c_str()), 0u);
  const std::string text = log();
  EXPECT_NE(text.find("Failed to compile: " + broken + "\nErr: "), std::string::npos) << text;
  EXPECT_NE(text.find("Failed to link: vsFp_Fix + " + broken + "\nErr: "), std::string::npos) << text;
}

}  // namespace
