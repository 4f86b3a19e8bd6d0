// The draw interception with Mesa: a lit list compiled from the host's interleaved array is drawn
// by the renderer's Tex program (the host's own list is not executed), an unlit one passes through
// to the host's list, and the grey draw mode draws grey.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_tracker.h"
#include "gl_state_audit.h"
#include "gl_test_context.h"
#include "settings/settings_host.h"
#include "platform/platform_gl.h"
#include "platform/platform_screen_messages.h"
#include "render/render_capture.h"
#include "render/render_draw.h"
#include "render/render_hooks.h"
#include "render/render_key.h"
#include "render/render_table_materials.h"
#include "render/render_programs.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"

namespace {

using namespace render;

int g_hostListCalls = 0;
void(ZAX_APIENTRY* g_systemCallList)(uint32_t) = nullptr;
void ZAX_APIENTRY countingCallList(uint32_t list) {
  ++g_hostListCalls;
  g_systemCallList(list);
}

struct HostVertex {
  float p[3], uv[2], n[3];
};

class DrawGl : public ::testing::Test {
 protected:
  DrawGl() : ctx_(64, 64) {}
  void SetUp() override {
    ASSERT_TRUE(ctx_.ok()) << ctx_.error();
    platform::real() = platform::systemGl();
    g_systemCallList = platform::real().glCallList;
    platform::real().glCallList = countingCallList;
    g_hostListCalls = 0;
    settings::GlobalBlock& g = settings::globalBlock();
    g.newRendererState = 1;
    g.useOneShader = 0;
    g.fileRead = 1;  // settings were read: the vendor does not choose OneShader
    settings::ProfileRecord& p = settings::liveProfile();
    settings::setNewRendererDefaults(p);
    p.lightSize = 1;
    p.localNrState = 2;
    render::drawMode() = 0;
    camera::resetFrameCamera();
    camera::setTrackedMatrixMode(GL_MODELVIEW);
    camera::modelviewTracker() = camera::ModelviewTracker();
    mirror() = MirrorState{};
    rendererState() = RendererState{};
    resetCapturedData();
    compileHostList();
    makeTexture();
  }
  void TearDown() override {
    collectMaterialDefinitions("", 0);
    render::materialEditor().texture = 0;
    render::materialEditor().specularLevel = 1;
    releaseRenderer();
    glDeleteTextures(1, &texture_);
    glDeleteLists(1, 1);
    platform::real() = platform::systemGl();
    mirror() = MirrorState{};
  }

  // The host's object: a quad of two triangles at z = -5, facing the eye, in list 1 (or another).
  void compileHostList(uint32_t list = 1) {
    quad_ = {{{-0.5f, -0.5f, -5}, {0, 0}, {0, 0, 1}}, {{0.5f, -0.5f, -5}, {1, 0}, {0, 0, 1}},
             {{0.5f, 0.5f, -5}, {1, 1}, {0, 0, 1}},   {{-0.5f, -0.5f, -5}, {0, 0}, {0, 0, 1}},
             {{0.5f, 0.5f, -5}, {1, 1}, {0, 0, 1}},   {{-0.5f, 0.5f, -5}, {0, 1}, {0, 0, 1}}};
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    const char* base = reinterpret_cast<const char*>(quad_.data());
    HookNewList(list, GL_COMPILE);
    HookVertexPointer(3, GL_FLOAT, 32, base);
    HookTexCoordPointer(2, GL_FLOAT, 32, base + 12);
    HookNormalPointer(GL_FLOAT, 32, base + 20);
    HookDrawArrays(GL_TRIANGLES, 0, 6);
    HookEndList();
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
  }

  // A green texture on unit 0, modulated.
  void makeTexture() {
    HookGenTextures(1, &texture_);
    HookBindTexture(GL_TEXTURE_2D, texture_);
    const uint8_t green[4 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    HookTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, green);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    HookEnable(GL_TEXTURE_2D);
    HookTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }

  // The start of the host's frame: cleared, the projection, light 0 in front.
  void startFrame() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, 1, 20);
    HookMatrixMode(GL_MODELVIEW);
    HookLoadIdentity();
    const float light[4] = {0, 0, 10, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    lightChanged(GL_LIGHT0, GL_POSITION, light);
    HookEnable(GL_LIGHT0);
  }

  // The host's frame: projection, light 0, colour, then the list.
  void drawFrame(bool lit, float grey = 1) {
    startFrame();
    if (lit) {
      HookEnable(GL_LIGHTING);
    } else {
      HookDisable(GL_LIGHTING);
    }
    HookMaterialf(GL_FRONT, GL_SHININESS, 100);
    HookColor4f(grey, grey, grey, 1);
    HookCallList(1);
    glFinish();
  }

  // The colour at the centre of the framebuffer.
  std::vector<int> centre() const {
    const std::vector<uint8_t> px = ctx_.readPixels();
    const size_t i = (static_cast<size_t>(32) * 64 + 32) * 4;
    return {px[i], px[i + 1], px[i + 2]};
  }

  // The renderer set up for the context and drawing from the next frame.
  void startRenderer() {
    initialiseRenderer();
    ASSERT_TRUE(newRendererRunning());
    endOfFrame();
    ASSERT_TRUE(rendererState().drawingFlag);
  }

  testsupport::GlTestContext ctx_;
  std::vector<HostVertex> quad_;
  uint32_t texture_ = 0;
};

TEST_F(DrawGl, ALitListIsDrawnByTheTexProgramInsteadOfTheHostsList) {
  startRenderer();
  ASSERT_NE(programRecord(Program::Tex).program, 0u);
  drawFrame(true);
  EXPECT_EQ(g_hostListCalls, 0);
  EXPECT_EQ(rendererState().currentProgram, programRecord(Program::Tex).program);
  const std::vector<int> c = centre();
  // Lit green: the texture modulates the colour, the light faces the quad.
  EXPECT_GT(c[1], 150) << c[0] << " " << c[1] << " " << c[2];
  EXPECT_LT(c[0], c[1]);
  EXPECT_LT(c[2], c[1]);
}

TEST_F(DrawGl, AnUnlitListPassesThroughToTheHostsList) {
  startRenderer();
  drawFrame(false);
  EXPECT_EQ(g_hostListCalls, 1);
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  // Fixed function, unlit: the texture's green times the colour white.
  const std::vector<int> c = centre();
  EXPECT_EQ(c, (std::vector<int>{0, 255, 0}));
}

TEST_F(DrawGl, EachDrawFeedsTheColourOfItsOwnCall) {
  startRenderer();
  drawFrame(true, 1);
  const int bright = centre()[1];
  drawFrame(true, 0.25f);
  const int dim = centre()[1];
  drawFrame(true, 1);
  EXPECT_LT(dim, bright - 40);
  EXPECT_EQ(centre()[1], bright);
}

TEST_F(DrawGl, AnUnknownKeyIsDrawnRedAfterItsMessage) {
  startRenderer();
  platform::clearFrameDebugText();
  // Unit 0 off, unit 2 on: no row of the key table.
  HookDisable(GL_TEXTURE_2D);
  HookActiveTexture(GL_TEXTURE2);
  HookEnable(GL_TEXTURE_2D);
  HookActiveTexture(GL_TEXTURE0);
  drawFrame(true);
  EXPECT_STREQ(platform::frameDebugText(), "unknow shader: magic = 4000004 [L: 1]\n");
  EXPECT_EQ(centre(), (std::vector<int>{255, 0, 0}));
  HookActiveTexture(GL_TEXTURE2);
  HookDisable(GL_TEXTURE_2D);
  HookActiveTexture(GL_TEXTURE0);
}

// The host's reflection pass: an unlit object drawn where the stencil marks the mirror is drawn by
// the renderer the first time the stencil test turns to GL_EQUAL.
TEST_F(DrawGl, AnUnlitDrawRightAfterTheStencilTurnsEqualIsLit) {
  startRenderer();
  HookStencilFunc(GL_ALWAYS, 1, 0xFF);
  drawFrame(false);
  EXPECT_EQ(g_hostListCalls, 1);
  HookStencilFunc(GL_EQUAL, 1, 0xFF);
  drawFrame(false);
  EXPECT_EQ(g_hostListCalls, 1);  // drawn by the renderer
  drawFrame(false);
  EXPECT_EQ(g_hostListCalls, 2);  // the stencil function was already GL_EQUAL
  HookStencilFunc(GL_ALWAYS, 1, 0xFF);
}

TEST_F(DrawGl, TheGreyDrawModeDrawsGrey) {
  startRenderer();
  render::drawMode() = 1;
  drawFrame(true);
  render::drawMode() = 0;
  EXPECT_EQ(rendererState().currentProgram, programRecord(Program::Grey).program);
  const std::vector<int> c = centre();
  EXPECT_GT(c[0], 40);
  EXPECT_NEAR(c[0], c[1], 2);
  EXPECT_NEAR(c[1], c[2], 2);
}

// A driver that cannot build one of the programs: the objects that would use it keep the host's
// look (its list draws them) instead of an indexed draw without the program's buffers.
TEST_F(DrawGl, ALitListWhoseProgramDidNotBuildIsDrawnByTheHostsList) {
  compileHostList(2);  // its range does not start at index 0
  startRenderer();
  ASSERT_NE(geometryCapture().drawRange(2).first, 0u);
  // What the initialisation keeps for a program that failed to compile or link.
  ProgramRecord& tex = programRecord(Program::Tex);
  glDeleteProgram(tex.program);
  glDeleteVertexArrays(1, &tex.vertexArray);
  tex = ProgramRecord{};

  drawFrame(true);
  HookCallList(2);
  glFinish();
  EXPECT_EQ(g_hostListCalls, 2);
  GLint program = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  const std::vector<int> c = centre();
  EXPECT_GT(c[1], 100) << c[0] << " " << c[1] << " " << c[2];  // lit green, by the fixed function
  glDeleteLists(2, 1);
}

// After a lit draw the renderer's program and vertex array stay bound (a run of lit draws binds
// nothing again); whatever the host does next that depends on them finds its own.
TEST_F(DrawGl, TheHostFindsItsOwnBindingsWhereItNextDependsOnThem) {
  startRenderer();
  struct Case {
    const char* name;
    void (*hostCall)(const void* arrays);
  };
  const Case cases[] = {
      {"glBegin", [](const void*) {
         HookBegin(GL_POINTS);
         glEnd();
       }},
      {"glVertexPointer", [](const void* a) { HookVertexPointer(3, GL_FLOAT, 32, a); }},
      {"glTexCoordPointer", [](const void* a) { HookTexCoordPointer(2, GL_FLOAT, 32, a); }},
      {"glNormalPointer", [](const void* a) { HookNormalPointer(GL_FLOAT, 32, a); }},
      {"glDrawArrays", [](const void*) { HookDrawArrays(GL_POINTS, 0, 0); }},
      {"glDrawElements", [](const void*) { HookDrawElements(GL_POINTS, 0, GL_UNSIGNED_SHORT, nullptr); }},
      {"an unlit list", [](const void*) {
         HookDisable(GL_LIGHTING);
         HookCallList(1);
       }},
  };
  for (const Case& k : cases) {
    drawFrame(true);
    GLint program = 0, vertexArray = 0, elements = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, GLint(programRecord(Program::Tex).program)) << k.name;
    k.hostCall(quad_.data());
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
    EXPECT_EQ(program, 0) << k.name;
    EXPECT_EQ(vertexArray, 0) << k.name;
    EXPECT_EQ(elements, 0) << k.name;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << k.name;
  }
}

// A list that draws part of its geometry with glDrawElements is drawn whole by the host's own list:
// the renderer would draw only the part it captured (here the lower right triangle).
TEST_F(DrawGl, AListWithIndexedGeometryIsLeftToTheHostsList) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  const char* base = reinterpret_cast<const char*>(quad_.data());
  const GLushort upperLeft[3] = {3, 4, 5};
  HookNewList(4, GL_COMPILE);
  HookVertexPointer(3, GL_FLOAT, 32, base);
  HookTexCoordPointer(2, GL_FLOAT, 32, base + 12);
  HookNormalPointer(GL_FLOAT, 32, base + 20);
  HookDrawArrays(GL_TRIANGLES, 0, 3);
  HookDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, upperLeft);
  HookEndList();
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  startRenderer();
  EXPECT_EQ(geometryCapture().drawRange(4).count, 0u);

  startFrame();
  HookEnable(GL_LIGHTING);
  HookMaterialf(GL_FRONT, GL_SHININESS, 100);
  HookCallList(4);
  glFinish();
  EXPECT_EQ(g_hostListCalls, 1);
  const std::vector<uint8_t> px = ctx_.readPixels();
  for (const auto& [x, y] : {std::pair{44, 20}, std::pair{20, 44}}) {  // each triangle
    const size_t i = (static_cast<size_t>(y) * 64 + x) * 4;
    EXPECT_GT(px[i + 1], 100) << x << "," << y;
  }
  glDeleteLists(4, 1);
}

// OpenGL starts with colour (1, 1, 1, 1) and normal (0, 0, 1): a lit list drawn before the host
// sets any colour is lit green, not black.
TEST_F(DrawGl, ALitListDrawnBeforeAnyColourIsDrawnWithOpenGLsStartingColour) {
  startRenderer();
  startFrame();
  HookEnable(GL_LIGHTING);
  HookMaterialf(GL_FRONT, GL_SHININESS, 100);
  HookCallList(1);
  glFinish();
  EXPECT_EQ(g_hostListCalls, 0);
  EXPECT_GT(centre()[1], 150);
}

// The normals' display shows a list of any mode (quads here) without an OpenGL error, and the
// normal matrix is the inverse transpose of the modelview, so a non-uniform scale keeps the
// normals perpendicular to the surfaces.
TEST_F(DrawGl, TheNormalsDrawModeTakesQuadsAndNormalsFollowTheInverseTranspose) {
  const std::vector<HostVertex> quad = {quad_[0], quad_[1], quad_[2], quad_[5]};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  const char* base = reinterpret_cast<const char*>(quad.data());
  HookNewList(3, GL_COMPILE);
  HookVertexPointer(3, GL_FLOAT, 32, base);
  HookTexCoordPointer(2, GL_FLOAT, 32, base + 12);
  HookNormalPointer(GL_FLOAT, 32, base + 20);
  HookDrawArrays(GL_QUADS, 0, 4);
  HookEndList();
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  startRenderer();
  ASSERT_NE(programRecord(Program::Normals).program, 0u);
  render::drawMode() = 2;
  startFrame();
  HookEnable(GL_LIGHTING);
  camera::HookScalef(2, 0.5f, 1);
  while (glGetError() != GL_NO_ERROR) {
  }
  HookCallList(3);
  glFinish();
  render::drawMode() = 0;
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  const ProgramRecord& tex = programRecord(Program::Tex);
  ASSERT_GE(tex.NMatrix.location, 0);
  float n[9] = {};
  glGetUniformfv(tex.program, tex.NMatrix.location, n);
  const float expected[9] = {0.5f, 0, 0, 0, 2, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(n[i], expected[i]) << i;
  glDeleteLists(3, 1);
}

TEST_F(DrawGl, ProgramAndVertexArraySwitchesAreCountedOncePerChange) {
  startRenderer();
  for (int i = 0; i < 3; ++i) drawFrame(true);
  camera::frameCamera().frameNumber += 1;
  drawFrame(true);  // publishes the previous frame's counts
  EXPECT_EQ(statistics().drawCalls, 3);
  EXPECT_EQ(statistics().programChanges, 1);
  EXPECT_EQ(statistics().vertexStructureChanges, 1);
}

// Per replaced draw the renderer sends the draw and the uniforms whose values changed since the
// program last drew, never a state OpenGL already holds: objects that are only moved share their
// normal matrix, an object drawn again in place its modelview and colour.
TEST_F(DrawGl, EachDrawSetsOnlyTheStateThatDiffers) {
  struct Object {
    float x, grey, shininess;
    bool textured;
  };
  const Object objects[] = {{0, 1, 100, true},       {0.2f, 1, 100, true},    {0.2f, 1, 100, true},
                            {0.2f, 0.5f, 100, false}, {-0.2f, 0.5f, 20, false}, {-0.2f, 0.5f, 20, true},
                            {0.4f, 0.7f, 20, true}};
  startRenderer();
  testsupport::auditRendererGl();
  for (int oneShader : {0, 1}) {
    SCOPED_TRACE(oneShader);
    settings::globalBlock().useOneShader = oneShader;
    for (int frame = 0; frame < 2; ++frame) {
      startFrame();
      HookEnable(GL_LIGHTING);
      long callsOfDraw[7] = {};
      for (int i = 0; i < 7; ++i) {
        const Object& o = objects[i];
        HookBindTexture(GL_TEXTURE_2D, o.textured ? texture_ : 0);
        if (o.textured) {
          HookEnable(GL_TEXTURE_2D);
        } else {
          HookDisable(GL_TEXTURE_2D);
        }
        HookMaterialf(GL_FRONT, GL_SHININESS, o.shininess);
        HookColor4f(o.grey, o.grey, o.grey, 1);
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, o.x, 0, 0, 1};
        HookPushMatrix();
        camera::HookMultMatrixf(m);
        const long before = testsupport::glStateAudit().calls;
        HookCallList(1);
        callsOfDraw[i] = testsupport::glStateAudit().calls - before;
        HookPopMatrix();
      }
      glFinish();
      EXPECT_EQ(testsupport::glStateAudit().redundant, 0);
      EXPECT_EQ(callsOfDraw[2], 1);  // the same object again, in place: the draw alone
    }
  }
  EXPECT_EQ(g_hostListCalls, 0);
  testsupport::endRendererGlAudit();
}

// The host's ball sequence around list 1, translated along x: glMaterialf, glColor4fv,
// glPushMatrix, glMultMatrixf, the list, glPopMatrix; one frame each, the host blending
// (GL_ONE, GL_SRC_ALPHA) as for a ball's reflection pass.
class TrailsGl : public DrawGl {
 protected:
  void SetUp() override {
    DrawGl::SetUp();
    camera::rendererEntries().ballMultMatrix = ballMultMatrix;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(camera::frameCamera().savedViewMatrix, identity, sizeof identity);
    settings::globalBlock().trailsLevel = 1.0;
    settings::globalBlock().trailsColors = 0;  // white: the ghost has the ball's own colour
    settings::HostSettings hs = settings::hostSettings();
    hs.RotateDegrees = 0;  // one pass per ball, nothing merged
    settings::setHostSettings(hs);
  }
  void TearDown() override {
    camera::rendererEntries().ballMultMatrix = nullptr;
    HookDisable(GL_BLEND);
    DrawGl::TearDown();
  }
  // `around`, when given, receives the modelview (GL's and the mirror's) just before and just
  // after the ball's list: 0-15 and 16-31 GL's, 32-47 and 48-63 the mirror's.
  void ballFrame(float x, float* around = nullptr) {
    camera::frameCamera().frameNumber += 1;
    startFrame();
    HookEnable(GL_LIGHTING);
    HookEnable(GL_BLEND);
    HookBlendFunc(GL_ONE, GL_SRC_ALPHA);
    const float white[4] = {1, 1, 1, 1};
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, 0, 1};
    HookMaterialf(GL_FRONT, GL_SHININESS, 100);
    HookColor4fv(white);
    HookPushMatrix();
    camera::HookMultMatrixf(m);
    if (around) glGetFloatv(GL_MODELVIEW_MATRIX, around);
    if (around) std::memcpy(around + 32, camera::modelviewTracker().full(), 16 * sizeof(float));
    HookCallList(1);
    if (around) glGetFloatv(GL_MODELVIEW_MATRIX, around + 16);
    if (around) std::memcpy(around + 48, camera::modelviewTracker().full(), 16 * sizeof(float));
    HookPopMatrix();
    glFinish();
  }
  // One more pass of the ball at the centre: the host places each pass as a ball.
  void ballPass(uint32_t list) {
    const float white[4] = {1, 1, 1, 1};
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    HookMaterialf(GL_FRONT, GL_SHININESS, 100);
    HookColor4fv(white);
    HookPushMatrix();
    camera::HookMultMatrixf(m);
    HookCallList(list);
    HookPopMatrix();
  }
  int greenAt(int x) const {
    const std::vector<uint8_t> px = ctx_.readPixels();
    return px[(static_cast<size_t>(32) * 64 + x) * 4 + 1];
  }
};

TEST_F(TrailsGl, TheBallsLastPlaceShowsItsGhostAndTheHostsBlendingSurvives) {
  startRenderer();
  settings::liveProfile().trailsState = 0;
  ballFrame(-0.5f);
  ballFrame(0.5f);
  EXPECT_EQ(greenAt(16), 0) << "no trails: nothing where the ball was";
  EXPECT_GT(greenAt(48), 100) << "the ball itself";

  settings::liveProfile().trailsState = 2;
  ballFrame(-0.5f);
  ballFrame(0.5f);
  EXPECT_GT(greenAt(16), 100) << "the ghost of the previous frame, at full opacity";
  EXPECT_GT(greenAt(48), 100);
  // The host's next pass relies on the blending it set before the ball.
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint src = 0, dst = 0, depthWrites = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  glGetIntegerv(GL_DEPTH_WRITEMASK, &depthWrites);
  EXPECT_EQ(src, GL_ONE);
  EXPECT_EQ(dst, GL_SRC_ALPHA);
  EXPECT_EQ(depthWrites, GL_TRUE);
}

// A host that draws the ball's next pass without pushing a matrix of its own gets it where it put
// the ball, not at the newest ghost; the modelview mirror agrees.
TEST_F(TrailsGl, TheGhostsLeaveTheBallsModelviewAsTheHostSetIt) {
  startRenderer();
  settings::liveProfile().trailsState = 2;
  ballFrame(-0.5f);
  float around[64];
  ballFrame(0.5f, around);
  EXPECT_GT(greenAt(16), 100) << "the ghost was drawn";
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(around[16 + i], around[i]) << i;
    EXPECT_EQ(around[48 + i], around[32 + i]) << i;
  }
  EXPECT_EQ(camera::frameCamera().hostMatrix[12], 0.5f) << "the host matrix is the ball's own";
}

// The merged ball leaves OpenGL as the host set it before its dirt pass: blending on with its
// factors, its depth writes, its active unit and the bindings of units 1 and 2.
TEST_F(TrailsGl, TheMergedBallGivesBackTheHostsState) {
  settings::HostSettings hs = settings::hostSettings();
  hs.RotateDegrees = 90;
  settings::setHostSettings(hs);
  settings::liveProfile().trailsState = 0;
  compileHostList(2);
  startRenderer();
  uint32_t unit1 = 0;
  glGenTextures(1, &unit1);
  for (int frame = 0; frame < 2; ++frame) {  // the first frame finds the passes, the second merges
    ballFrame(0);                             // room reflection (blending as the reflection's)
    ballPass(1);                              // playfield reflection
    HookBlendFunc(GL_ZERO, GL_SRC_COLOR);
    glDepthMask(GL_FALSE);
    HookActiveTexture(GL_TEXTURE1);
    HookBindTexture(GL_TEXTURE_2D, unit1);
    ballPass(2);  // dirt, placed as a ball too
    glFinish();
  }
  EXPECT_TRUE(rendererState().ballCaptured);
  EXPECT_GT(centre()[1], 150) << "the merged ball";
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint src = 0, dst = 0, depthWrites = 1, active = 0, bound1 = 0, bound2 = -1;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  glGetIntegerv(GL_DEPTH_WRITEMASK, &depthWrites);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound1);
  const bool enabled1 = glIsEnabled(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE2);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound2);
  const bool enabled2 = glIsEnabled(GL_TEXTURE_2D);
  EXPECT_EQ(src, GL_ZERO);
  EXPECT_EQ(dst, GL_SRC_COLOR);
  EXPECT_EQ(depthWrites, GL_FALSE);
  EXPECT_EQ(active, GL_TEXTURE1);
  EXPECT_EQ(bound1, GLint(unit1));
  EXPECT_EQ(bound2, 0);
  EXPECT_FALSE(enabled1);
  EXPECT_FALSE(enabled2);
  EXPECT_TRUE(mirror().blend);
  glActiveTexture(GL_TEXTURE1);
  HookActiveTexture(GL_TEXTURE0);
  glDepthMask(GL_TRUE);
  glDeleteTextures(1, &unit1);
  glDeleteLists(2, 1);
}

// The table's material lines reach the draw: the texture's "!latlong" turns its key into the
// latitude-longitude one, its "!specularLevel" scales the specular uniform, and the developer
// page's values replace the record while it selects that texture.
TEST_F(DrawGl, AMaterialLineChoosesTheProgramAndItsValuesFeedTheUniforms) {
  textureCatalogue().entry(texture_, true)->name = "Panel";
  const std::string script = "'[ZAX] !texture = panel\n'[ZAX] !latlong = 1\n'[ZAX] !specularLevel = 2,5\n";
  collectMaterialDefinitions(script.data(), script.size());
  startRenderer();
  drawFrame(true);
  const ProgramRecord& ll = programRecord(Program::LL);
  ASSERT_NE(ll.program, 0u);
  EXPECT_EQ(rendererState().currentProgram, ll.program);
  float tone[4] = {};
  glGetUniformfv(ll.program, ll.qivToneMap.location, tone);
  EXPECT_FLOAT_EQ(tone[3], 2.5f);

  render::materialEditor().texture = 1;  // "none", then "panel"
  render::materialEditor().specularLevel = 0.5;
  drawFrame(true);
  glGetUniformfv(ll.program, ll.qivToneMap.location, tone);
  EXPECT_FLOAT_EQ(tone[3], 0.5f);
}

// "-ColorMap" and "-NormalMap" in the names of two textures: the first is drawn by the normal-map
// program with the second bound to unit 1, which the draw gives back afterwards.
TEST_F(DrawGl, ATextureNamedWithItsNormalMapIsDrawnByTheNormalMapProgram) {
  textureCatalogue().entry(texture_, true)->name = "Panel-ColorMap";
  uint32_t normalMap = 0;
  glGenTextures(1, &normalMap);
  glBindTexture(GL_TEXTURE_2D, normalMap);
  const uint8_t flat[4] = {128, 128, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, flat);
  glBindTexture(GL_TEXTURE_2D, texture_);
  textureCatalogue().entry(normalMap, true)->name = "Panel-NormalMap";
  startRenderer();
  HookActiveTexture(GL_TEXTURE3);  // the host's active unit, which the draw must give back
  drawFrame(true);
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE3);
  HookActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(rendererState().currentProgram, programRecord(Program::TN_noh).program);
  const std::vector<int> c = centre();
  EXPECT_GT(c[1], 150) << c[0] << " " << c[1] << " " << c[2];
  EXPECT_LT(c[0], c[1]);
  GLint unit1 = -1;
  glActiveTexture(GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit1);
  glActiveTexture(GL_TEXTURE0);
  EXPECT_EQ(unit1, 0);
  glDeleteTextures(1, &normalMap);
}

}  // namespace
