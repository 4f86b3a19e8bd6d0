// The New Renderer inside a Win32 process under Wine, through the assembled module: this test plays
// the host. It attaches the module's interceptions as the module's entry does and then issues the
// host's own calls, so every call below takes the real interception path: a lit list compiled from
// an interleaved array is drawn by the renderer's Tex program, an unlit one by the host's list, and
// the host is handed the module's glActiveTexture and glUseProgramObjectARB.
#include <gtest/gtest.h>
#include <windows.h>
#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "host/host_hooks.h"
#include "host/host_lifecycle.h"
#include "settings/settings_host.h"
#include "platform/platform_gl.h"
#include "hud/hud_menu_tree.h"
#include "render/render_draw.h"
#include "render/render_key.h"
#include "render/render_programs.h"
#include "render/render_state.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/gl_window_win32.h"
#include "support/in_process_module.h"

namespace {

constexpr int W = 64, H = 64;
constexpr double kHostCam[3] = {0, 500, 650};
constexpr GLenum kTexture0 = 0x84C0, kTexture1 = 0x84C1, kTexture2 = 0x84C2, kActiveTextureQuery = 0x84E0, kCurrentProgram = 0x8B8D;

struct HostVertex {
  float p[3], uv[2], n[3];
};

// The host's texture loader: the image name sits 552 bytes below the array it hands to
// glGenTextures.
struct LoaderFrame {
  char name[552];
  GLuint names[1];
};

using ActiveTextureFn = void(APIENTRY*)(GLenum);

class RendererInHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ignoreDesktopKeyboard();
    host::ProcessAttach(GetModuleHandleA(nullptr));
    ASSERT_TRUE(host::interceptionsAttached());
    useFreshSettingsFolder("renderer");
  }
  static void TearDownTestSuite() { host::ProcessDetach(); }

  void SetUp() override {
    win_ = wintest::makeGlWindow("FuturePinballRenderer", "renderer", W, H, false);
    // The table's profile chooses the New Renderer; the context is made with it allowed.
    settings::setHostSettings(settings::HostSettings{});
    settings::globalBlock() = settings::defaultGlobalBlock();
    settings::globalBlock().newRendererState = 1;
    settings::globalBlock().useOneShader = 0;
    settings::ProfileRecord profile = settings::newDefaultProfile(kHostCam, false);
    profile.cameraMode = 0;
    profile.lightSystem = 3;
    profile.localNrState = 2;
    useTableProfile(profile);
    win_.rc = wglCreateContext(win_.dc);
    ASSERT_TRUE(wglMakeCurrent(win_.dc, win_.rc));
  }
  void TearDown() override {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(win_.rc);
    DestroyWindow(win_.hwnd);
  }

  // The host's table load: a green texture on unit 0 and list 1, a quad facing the eye.
  void loadTable() {
    LoaderFrame frame{};
    std::strcpy(frame.name, "Green-ColorMap");
    glGenTextures(1, frame.names);
    texture_ = frame.names[0];
    glBindTexture(GL_TEXTURE_2D, texture_);
    const unsigned char green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    quad_ = {{{-0.5f, -0.5f, -5}, {0, 0}, {0, 0, 1}}, {{0.5f, -0.5f, -5}, {1, 0}, {0, 0, 1}},
             {{0.5f, 0.5f, -5}, {1, 1}, {0, 0, 1}},   {{-0.5f, -0.5f, -5}, {0, 0}, {0, 0, 1}},
             {{0.5f, 0.5f, -5}, {1, 1}, {0, 0, 1}},   {{-0.5f, 0.5f, -5}, {0, 1}, {0, 0, 1}}};
    const char* base = reinterpret_cast<const char*>(quad_.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNewList(1, GL_COMPILE);
    glVertexPointer(3, GL_FLOAT, 32, base);
    glTexCoordPointer(2, GL_FLOAT, 32, base + 12);
    glNormalPointer(GL_FLOAT, 32, base + 20);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glEndList();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
  }

  // One host frame; the centre's colour is read before the swap presents it.
  std::vector<int> frame(bool lit, bool swap = true) {
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 1, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glMultMatrixf(id);  // the host draws a 3D scene
    // Light 0: the module places it from the profile's light settings.
    const float light[4] = {0, 0, 10, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glEnable(GL_LIGHT0);
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (lit) {
      glEnable(GL_LIGHTING);
    } else {
      glDisable(GL_LIGHTING);
    }
    glMaterialf(GL_FRONT, GL_SHININESS, 100);
    glColor4f(1, 1, 1, 1);
    glCallList(1);
    GLint program = -1;
    glGetIntegerv(kCurrentProgram, &program);
    program_ = static_cast<GLuint>(program);
    unsigned char c[3] = {};
    glReadPixels(W / 2, H / 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, c);
    if (swap) SwapBuffers(win_.dc);
    return {c[0], c[1], c[2]};
  }

  // The first swap, the host's first 3D frame and the warm-up: the module initialises.
  void startUp() {
    for (int i = 0; i < 6 && !host::startupFlags().systemInitialised; ++i) frame(false);
    ASSERT_TRUE(host::startupFlags().systemInitialised);
    ASSERT_TRUE(render::newRendererRunning());
    frame(false);  // the end of that frame sets the drawing flag
  }

  wintest::GlWindow win_;
  std::vector<HostVertex> quad_;
  GLuint texture_ = 0;
  GLuint program_ = 0;
};

TEST_F(RendererInHost, ALitListDrawsWithTheTexProgramAnUnlitOneThroughTheHostsList) {
  loadTable();
  const render::TextureEntry* e = render::textureCatalogue().find(texture_);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->name, "Green-ColorMap");
  startUp();

  ASSERT_NE(render::programRecord(render::Program::Tex).program, 0u);
  const std::vector<int> lit = frame(true);
  EXPECT_EQ(program_, render::programRecord(render::Program::Tex).program);
  EXPECT_GT(lit[1], 100) << lit[0] << " " << lit[1] << " " << lit[2];
  EXPECT_LT(lit[0], lit[1]);
  EXPECT_LT(lit[2], lit[1]);

  const std::vector<int> unlit = frame(false);
  EXPECT_EQ(program_, 0u);
  EXPECT_EQ(unlit, (std::vector<int>{0, 255, 0}));
}

TEST_F(RendererInHost, TheMenuAcceptsTheNewRendererOnceItRunsAndCountsProgramChanges) {
  // "Enabled" on the developer page, not only "allowed".
  settings::globalBlock().newRendererState = 2;
  loadTable();
  settings::ProfileRecord& p = settings::liveProfile();
  p.lightSystem = 3;
  hud::guardLightSystem();
  EXPECT_EQ(p.lightSystem, 2);  // not running yet
  p.lightSystem = 3;
  p.localNrState = 2;
  startUp();
  p.lightSystem = 3;
  hud::guardLightSystem();
  EXPECT_EQ(p.lightSystem, 3);
  frame(true);
  frame(true);
  EXPECT_GE(render::glslProgramChanges(), 1);
}

TEST_F(RendererInHost, TheHostIsHandedTheModulesTextureUnitAndProgramEntryPoints) {
  auto active = reinterpret_cast<ActiveTextureFn>(reinterpret_cast<void*>(wglGetProcAddress("glActiveTexture")));
  ASSERT_NE(active, nullptr);
  EXPECT_NE(reinterpret_cast<void*>(active),
            reinterpret_cast<void*>(platform::real().wglGetProcAddress("glActiveTexture")));
  active(kTexture1);
  EXPECT_EQ(render::mirror().activeTexture, kTexture1);
  GLint unit = 0;
  glGetIntegerv(kActiveTextureQuery, &unit);
  EXPECT_EQ(static_cast<GLenum>(unit), kTexture1);  // and the platform's function was called
  active(kTexture0);

  using UseProgramFn = void(APIENTRY*)(GLuint);
  auto use = reinterpret_cast<UseProgramFn>(reinterpret_cast<void*>(wglGetProcAddress("glUseProgramObjectARB")));
  ASSERT_NE(use, nullptr);
  use(0);
  EXPECT_EQ(render::mirror().hostProgram, 0u);
  // Another name is not replaced.
  EXPECT_EQ(reinterpret_cast<void*>(wglGetProcAddress("glActiveTextureARB")),
            reinterpret_cast<void*>(platform::real().wglGetProcAddress("glActiveTextureARB")));
}

// A host keeps the entry points it was handed. Once the module lets go they lead to the
// platform's functions; attached again in the same process, to the module's versions again.
TEST(HandedOutEntryPoints, LeadToThePlatformAfterADetachAndToTheModuleAfterTheNextAttach) {
  ignoreDesktopKeyboard();
  host::ProcessAttach(GetModuleHandleA(nullptr));
  ASSERT_TRUE(host::interceptionsAttached());
  useFreshSettingsFolder("renderer-entries");
  wintest::GlWindow win = wintest::makeGlWindow("FuturePinballEntries", "entries", W, H);
  ASSERT_TRUE(wglMakeCurrent(win.dc, win.rc));
  auto active = reinterpret_cast<ActiveTextureFn>(reinterpret_cast<void*>(wglGetProcAddress("glActiveTexture")));
  ASSERT_NE(active, nullptr);
  auto unitInUse = [] {
    GLint unit = 0;
    glGetIntegerv(kActiveTextureQuery, &unit);
    return static_cast<GLenum>(unit);
  };
  active(kTexture1);
  EXPECT_EQ(render::mirror().activeTexture, kTexture1);

  host::ProcessDetach();
  active(kTexture2);
  EXPECT_EQ(unitInUse(), kTexture2);
  EXPECT_EQ(render::mirror().activeTexture, kTexture1);  // the module saw nothing

  host::ProcessAttach(GetModuleHandleA(nullptr));
  ASSERT_TRUE(host::interceptionsAttached());
  useFreshSettingsFolder("renderer-entries");
  active(kTexture0);
  EXPECT_EQ(unitInUse(), kTexture0);
  EXPECT_EQ(render::mirror().activeTexture, kTexture0);

  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(win.rc);
  DestroyWindow(win.hwnd);
  host::ProcessDetach();
}

}  // namespace
