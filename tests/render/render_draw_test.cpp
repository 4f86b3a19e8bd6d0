// The draw interception without OpenGL output: keys from mirrored states, classification and
// pass-through, invisible objects, nested replay, the drawing flag, ball passes, light positions
// and the texture-name read. The real-pointer table records the calls that reach OpenGL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_renderer_entries.h"
#include "camera/camera_tracker.h"
#include "settings/settings_host.h"
#include "platform/platform_gl.h"
#include "render/render_capture.h"
#include "render/render_draw.h"
#include "render/render_gl.h"
#include "render/render_hooks.h"
#include "render/render_key.h"
#include "render/render_state.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/guarded_pages.h"

namespace {

using namespace render;

std::vector<uint32_t> g_lists;        // lists that reached the real glCallList
std::vector<std::vector<float>> g_mult;  // matrices that reached the real glMultMatrixf
uint32_t g_nextTexture = 0;

void ZAX_APIENTRY recordCallList(uint32_t list) { g_lists.push_back(list); }
void ZAX_APIENTRY recordMult(const float* m) { g_mult.emplace_back(m, m + 16); }
void ZAX_APIENTRY giveTexture(int32_t n, uint32_t* names) {
  for (int32_t i = 0; i < n; ++i) names[i] = g_nextTexture;
}
void ZAX_APIENTRY nothing0() {}
void ZAX_APIENTRY nothing1(uint32_t) {}
void ZAX_APIENTRY nothing2(uint32_t, uint32_t) {}
void ZAX_APIENTRY nothingF(float, float, float, float) {}
void ZAX_APIENTRY nothingI(uint32_t, uint32_t, int32_t) {}
void ZAX_APIENTRY nothingGen(uint32_t, uint32_t, float) {}

class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::real();
    platform::RealPointers& r = platform::real();
    r = platform::RealPointers{};
    r.glCallList = recordCallList;
    r.glMultMatrixf = recordMult;
    r.glGenTextures = giveTexture;
    r.glPushMatrix = nothing0;
    r.glPopMatrix = nothing0;
    r.glNewList = nothing2;
    r.glEndList = nothing0;
    r.glEnable = nothing1;
    r.glDisable = nothing1;
    r.glBindTexture = nothing2;
    r.glMatrixMode = nothing1;
    r.glLoadIdentity = nothing0;
    r.glTranslatef = [](float, float, float) ZAX_APIENTRY {};
    r.glRotatef = nothingF;
    r.glColor4fv = [](const float*) ZAX_APIENTRY {};
    r.glMaterialf = [](uint32_t, uint32_t, float) ZAX_APIENTRY {};
    r.glTexEnvi = nothingI;
    r.glTexGenf = nothingGen;
    g_lists.clear();
    g_mult.clear();
    mirror() = MirrorState{};
    rendererState() = RendererState{};
    // The renderer's own entry points do nothing here (no shader draw is made in these tests).
    RendererGl& x = rgl();
    x = RendererGl{};
    x.ActiveTexture = nothing1;
    x.UseProgram = nothing1;
    x.BindVertexArray = nothing1;
    x.DepthMask = [](uint8_t) ZAX_APIENTRY {};
    x.TexGeni = nothingI;
    rendererState().glReady = true;
    resetContexts();
    settings::globalBlock().newRendererState = 1;
    settings::globalBlock().dontDrawInvisible = 1;
    settings::globalBlock().useOneShader = 0;
    settings::liveProfile().localNrState = 2;
    settings::setHostSettings(settings::HostSettings{});
    camera::resetFrameCamera();
    // The camera's hooks reach the ball recogniser as the module's assembly connects them.
    camera::rendererEntries().ballMultMatrix = ballMultMatrix;
    camera::rendererEntries().ballTranslate = ballTranslate;
    camera::rendererEntries().ballReset = ballReset;
    camera::setTrackedMatrixMode(gl::kModelview);
    camera::modelviewTracker() = camera::ModelviewTracker();
  }
  void TearDown() override {
    platform::real() = saved_;
    rgl() = RendererGl{};
    camera::rendererEntries() = camera::RendererEntries{};
    rendererState() = RendererState{};
    mirror() = MirrorState{};
    resetContexts();
  }
  // Renderer active for the context and drawing.
  static void drawing() {
    rendererState().activeValue = 1;
    rendererState().drawingFlag = true;
  }
  static void enableUnit(int unit, uint32_t texture, uint32_t env, uint32_t gen = 0) {
    mirror().activeTexture = glc::kTexture0 + static_cast<uint32_t>(unit);
    recordEnable(glc::kTexture2D, true);
    recordBindTexture(glc::kTexture2D, texture);
    recordTexEnv(glc::kTextureEnv, glc::kTextureEnvMode, static_cast<int32_t>(env));
    if (gen) {
      recordEnable(glc::kTextureGenS, true);
      recordTexGen(glc::kS, glc::kTextureGenMode, static_cast<float>(gen));
    }
    mirror().activeTexture = glc::kTexture0;
  }
  platform::RealPointers saved_;
};

TEST_F(Draw, KeysFromMirroredTextureStateChooseTheirPrograms) {
  struct Unit {
    int unit;
    uint32_t env, gen;
  };
  struct Case {
    std::vector<Unit> units;
    bool ball;
    uint32_t key;
    Program program;       // Use OneShader off
    Program withOneShader;
    int mode;
  };
  const uint32_t M = glc::kModulate, A = glc::kAdd, S = glc::kSphereMap, R = glc::kReflectionMap;
  const Case cases[] = {
      {{}, false, 0x00000000, Program::Plain, Program::OneShader, 0},
      {{{0, M, 0}}, false, 0x01000001, Program::Tex, Program::OneShader, 1},
      {{{0, M, S}}, false, 0x01000101, Program::Tex, Program::OneShader, 1},
      {{{0, M, R}}, false, 0x01000301, Program::Tex, Program::OneShader, 1},
      {{{1, A, 0}}, false, 0x00000002, Program::_Tex, Program::OneShader, 2},
      {{{0, M, 0}, {1, A, S}}, false, 0x01001003, Program::Tex_Tex, Program::OneShader, 3},
      {{{0, M, 0}, {1, M, 0}}, false, 0x03000003, Program::TexTex, Program::OneShader, 4},
      {{{1, M, S}}, false, 0x02001002, Program::Tex2, Program::OneShader, 5},
      {{{1, A, S}}, true, 0x40001002, Program::BallRefClean, Program::BallRefClean, -1},
      {{{0, M, 0}, {1, M, S}, {2, A, S}}, true, 0x43011007, Program::BallDirt, Program::BallDirt, -1},
      {{{2, M, 0}}, false, 0x04000004, Program::Unknown, Program::Unknown, -1},
  };
  for (const Case& c : cases) {
    mirror() = MirrorState{};
    for (const Unit& u : c.units) enableUnit(u.unit, 10 + u.unit, u.env, u.gen);
    const uint32_t key = drawKey(mirror(), c.ball);
    EXPECT_EQ(key, c.key) << std::hex << c.key;
    const ProgramChoice off = programForKey(key, false), on = programForKey(key, true);
    EXPECT_EQ(off.program, c.program) << std::hex << c.key;
    EXPECT_EQ(on.program, c.withOneShader) << std::hex << c.key;
    EXPECT_EQ(on.mode, c.mode) << std::hex << c.key;
    EXPECT_EQ(off.known, c.program != Program::Unknown) << std::hex << c.key;
  }
}

TEST_F(Draw, AUnitWhoseEnvironmentWasNeverSetModulatesAsOpenGLDoes) {
  mirror().activeTexture = glc::kTexture0;
  recordEnable(glc::kTexture2D, true);
  EXPECT_EQ(drawKey(mirror(), false), 0x01000001u);
}

TEST_F(Draw, MaterialsRefineTheKey) {
  enableUnit(0, 5, glc::kModulate);
  Material* m = (textureCatalogue().entry(5, true), textureCatalogue().materialSlot(5));
  m->latlong = 1;
  DrawChoice c = chooseDraw(mirror(), textureCatalogue(), false, true, {}, 0);
  EXPECT_EQ(c.key, 0x01000201u);
  EXPECT_EQ(c.program, Program::LL);

  m->latlong = 0;
  m->normalMap = 6;
  m->specularMap = 7;
  m->heightMap_scale = 2;
  c = chooseDraw(mirror(), textureCatalogue(), false, true, {}, 0);
  EXPECT_EQ(c.key, kNormalMapKey);
  EXPECT_EQ(c.program, Program::TNSH);
  EXPECT_TRUE(c.bind[1] && c.texture[1] == 6 && c.bind[2] && c.texture[2] == 7);
  m->specularMap = 0;
  m->heightMap_scale = 0;
  EXPECT_EQ(chooseDraw(mirror(), textureCatalogue(), false, true, {}, 0).program, Program::TN_noh);
  // The grey draw modes replace every program.
  EXPECT_EQ(chooseDraw(mirror(), textureCatalogue(), false, true, {}, 3).program, Program::Grey);
}

// The ball's room pass with its own, sphere-mapped or reflection-mapped coordinates (the host's
// pass on an unrotated screen has the sphere map: key 41000101, which no rule of the table named).
TEST_F(Draw, TheRoomOnlyBallPassUsesTheCapturedBallTextures) {
  for (uint32_t gen : {0u, glc::kSphereMap, glc::kReflectionMap}) {
    SCOPED_TRACE(gen);
    mirror() = MirrorState{};
    enableUnit(0, 5, glc::kModulate, gen);
    const uint32_t key = drawKey(mirror(), true);
    EXPECT_EQ(key & ~0x300u, kBallRoomOnlyKey);
    const DrawChoice plain = chooseDraw(mirror(), textureCatalogue(), true, false, {}, 0);
    EXPECT_EQ(plain.program, Program::Tex);
    EXPECT_TRUE(plain.known);
    const DrawChoice c = chooseDraw(mirror(), textureCatalogue(), true, false, {true, 21, 22}, 0);
    EXPECT_EQ(c.program, Program::BallRefDirt);
    EXPECT_EQ(c.texture[1], 21u);
    EXPECT_EQ(c.texture[0], 22u);
  }
}

TEST_F(Draw, UnlitDrawsAndDrawsWhileTheFlagIsOffPassThrough) {
  drawing();
  HookCallList(4);  // lighting off
  rendererState().drawingFlag = false;
  recordEnable(glc::kLighting, true);
  HookCallList(5);
  EXPECT_EQ(g_lists, (std::vector<uint32_t>{4, 5}));
  HookCallList(0);  // a null list draws nothing
  EXPECT_EQ(g_lists.size(), 2u);
}

TEST_F(Draw, InvisibleObjectsAreCountedAndSkippedUnlessAnotherUnitIsOn) {
  drawing();
  textureCatalogue().entry(9, true)->transparency = kFullyTransparent;
  enableUnit(0, 9, glc::kModulate);
  HookCallList(3);
  EXPECT_TRUE(g_lists.empty());
  enableUnit(1, 2, glc::kAdd);
  HookCallList(3);
  EXPECT_EQ(g_lists, (std::vector<uint32_t>{3}));
  camera::frameCamera().frameNumber += 1;  // the next frame publishes the counts
  HookCallList(0);
  EXPECT_EQ(statistics().invisibleObjects, 2);
  EXPECT_EQ(statistics().drawCalls, 2);
}

TEST_F(Draw, AListThatCallsListsIsReplayedAsTransformedCalls) {
  for (int state : {1, 4}) {
    SetUp();
    settings::globalBlock().newRendererState = state;
    rendererState().activeValue = state;
    HookNewList(10, 0x1300);
    camera::modelviewTracker().TrackerTranslate(1, 2, 3);
    HookCallList(11);
    HookCallList(12);
    HookEndList();
    // While compiling, state 4 keeps the calls out of the host's list.
    const std::vector<uint32_t> compiled = state == 4 ? std::vector<uint32_t>{}
                                                      : std::vector<uint32_t>{11, 12};
    EXPECT_EQ(g_lists, compiled);
    g_lists.clear();
    rendererState().drawingFlag = true;
    HookCallList(10);
    EXPECT_EQ(g_lists, (std::vector<uint32_t>{11, 12})) << state;  // each classified: unlit
    ASSERT_EQ(g_mult.size(), 2u);
    EXPECT_EQ(g_mult[0][12], 1);
    EXPECT_EQ(g_mult[1][14], 3);
  }
}

// Compiles `list` as a list that calls `calls` (through the hooks, as the host does).
void compileCalls(uint32_t list, const std::vector<uint32_t>& calls) {
  HookNewList(list, 0x1300);
  for (uint32_t c : calls) HookCallList(c);
  HookEndList();
}

// Lists that call each other end at OpenGL's nesting limit (64) instead of the stack's end.
TEST_F(Draw, ListsCallingEachOtherStopAtOpenGLsNestingLimit) {
  struct Case {
    std::vector<std::vector<uint32_t>> lists;  // list 10 + i calls lists[i]
    size_t replayed;                           // nested calls replayed from list 10
  };
  const Case cases[] = {
      {{{10}}, 64},             // a list calling itself
      {{{11}, {10}}, 64},       // 10 -> 11 -> 10
      {{{11, 11}, {10, 10}}, 65536},  // doubling at each level: bounded all the same
  };
  for (const Case& k : cases) {
    SetUp();
    drawing();
    for (size_t i = 0; i < k.lists.size(); ++i) compileCalls(10 + uint32_t(i), k.lists[i]);
    g_mult.clear();
    HookCallList(10);
    EXPECT_EQ(g_mult.size(), k.replayed);
  }
}

// A list compiled again holds what the new compile records, nothing of the earlier one.
TEST_F(Draw, AListCompiledAgainReplaysOnlyItsNewCalls) {
  struct Case {
    std::vector<uint32_t> first, second;
    std::vector<uint32_t> drawn;  // lists that reach OpenGL when list 10 is drawn
  };
  const Case cases[] = {
      {{11}, {11}, {11}},  // compiled twice: replayed once (not blended twice)
      {{11}, {12}, {12}},
      {{11}, {}, {10}},    // compiled again empty: the host's own list, no stale call
  };
  for (const Case& k : cases) {
    SetUp();
    drawing();
    compileCalls(10, k.first);
    compileCalls(10, k.second);
    g_lists.clear();
    HookCallList(10);
    EXPECT_EQ(g_lists, k.drawn);
  }
}

// Lists and textures are named per OpenGL context: the backbox's list 1 and texture 1 are not the
// main window's, and a context made later leaves the others' data alone.
TEST_F(Draw, EachContextKeepsItsOwnCaptureAndCatalogue) {
  int main = 0, box = 0, later = 0;
  rendererContextCreated(&main);
  rendererContextCurrent(&main);
  std::vector<char> frame(1024, 0);
  uint32_t* names = reinterpret_cast<uint32_t*>(frame.data() + 600);
  auto namedTexture = [&](uint32_t name, const char* text) {
    std::strcpy(frame.data() + 600 - 552, text);
    g_nextTexture = name;
    HookGenTextures(1, names);
  };
  const float quad[4][8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  platform::real().glDrawArrays = [](uint32_t, int32_t, int32_t) ZAX_APIENTRY {};
  auto compile = [&](int32_t count) {
    HookNewList(1, 0x1300);
    geometryCapture().setVertexPointer(quad);
    HookDrawArrays(6, 0, count);
    HookEndList();
  };
  namedTexture(1, "Font");
  compile(4);
  rendererContextCreated(&box);
  rendererContextCurrent(&box);
  namedTexture(1, "Backglass");
  compile(3);
  rendererContextCreated(&later);
  rendererContextCurrent(&main);
  ASSERT_NE(textureCatalogue().find(1), nullptr);
  EXPECT_EQ(textureCatalogue().find(1)->name, "Font");
  EXPECT_EQ(geometryCapture().drawRange(1).count, 4u);
  rendererContextCurrent(&box);
  EXPECT_EQ(textureCatalogue().find(1)->name, "Backglass");
  EXPECT_EQ(geometryCapture().drawRange(1).count, 3u);
  rendererContextDeleted(&box);
  rendererContextCurrent(&main);
  EXPECT_EQ(textureCatalogue().find(1)->name, "Font");
  rendererContextCurrent(&later);
  EXPECT_EQ(textureCatalogue().find(1), nullptr);
}

// A deleted texture's name given out again starts as a new texture: an opaque "Wood" on the name
// of an all-transparent "Glow" is drawn.
TEST_F(Draw, ADeletedTexturesNameStartsAfresh) {
  platform::real().glDeleteTextures = [](int32_t, const uint32_t*) ZAX_APIENTRY {};
  drawing();
  TextureEntry* glow = textureCatalogue().entry(9, true);
  glow->name = "Glow";
  glow->transparency = kFullyTransparent;
  glow->removed = -1;
  textureCatalogue().materialSlot(9)->shininess = 42;
  const uint32_t name = 9;
  HookDeleteTextures(1, &name);
  const TextureEntry* e = textureCatalogue().find(9);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->name.empty());
  EXPECT_EQ(e->transparency, kOpaque);
  EXPECT_EQ(e->removed, 0);
  EXPECT_NE(textureCatalogue().material(9).shininess, 42);
  enableUnit(0, 9, glc::kModulate);
  HookCallList(3);  // unlit: the host's list, not skipped as invisible or removed
  EXPECT_EQ(g_lists, (std::vector<uint32_t>{3}));
}

TEST_F(Draw, TheDrawingFlagFollowsTheStates) {
  struct Case {
    int nr, local, active;
    bool evenFrame, oddFrame;
  };
  const Case cases[] = {
      {0, 2, 1, false, false}, {1, 0, 1, false, false}, {1, 1, 1, false, false},
      {2, 1, 2, true, true},   {1, 2, 1, true, true},   {3, 1, 3, false, true},
      {4, 0, 4, true, true},   {2, 2, 0, false, false},
  };
  for (const Case& c : cases) {
    settings::globalBlock().newRendererState = c.nr;
    settings::liveProfile().localNrState = c.local;
    rendererState().activeValue = c.active;
    camera::frameCamera().frameNumber = 2;
    endOfFrame();
    EXPECT_EQ(rendererState().drawingFlag, c.evenFrame) << c.nr << " " << c.local;
    camera::frameCamera().frameNumber = 3;
    endOfFrame();
    EXPECT_EQ(rendererState().drawingFlag, c.oddFrame) << c.nr << " " << c.local;
  }
  // A renderer that found no entry points never draws.
  rendererState().glReady = false;
  settings::globalBlock().newRendererState = 2;
  rendererState().activeValue = 2;
  endOfFrame();
  EXPECT_FALSE(rendererState().drawingFlag);
}

// The host's ball: glMaterialf, glColor4fv, glPushMatrix, glMultMatrixf, then its list.
void hostBallPass(uint32_t list, uint32_t src, uint32_t dst, bool blend) {
  recordEnable(glc::kBlend, blend);
  recordBlendFunc(src, dst);
  HookMaterialf(glc::kFront, glc::kShininess, 10);
  const float colour[4] = {1, 1, 1, 1};
  HookColor4fv(colour);
  HookPushMatrix();
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, -100, 1};
  camera::HookMultMatrixf(m);
  HookCallList(list);
  HookPopMatrix();
}

TEST_F(Draw, BallPassesMergeOnlyWhileTheScreenIsRotated) {
  for (uint32_t rotate : {0u, 1u}) {
    SetUp();
    settings::HostSettings hs;
    hs.RotateDegrees = rotate;
    settings::setHostSettings(hs);
    enableUnit(0, 30, glc::kModulate);
    for (int frame = 0; frame < 2; ++frame) {
      g_lists.clear();
      hostBallPass(40, glc::kOne, glc::kZero, false);             // room reflection
      recordEnable(glc::kBlend, true);
      recordBlendFunc(glc::kOne, glc::kSrcAlpha);
      HookCallList(40);                                            // playfield reflection
      hostBallPass(41, glc::kZero, glc::kSrcColor, true);         // dirt, placed as a ball too
    }
    if (rotate == 0) {
      EXPECT_EQ(g_lists, (std::vector<uint32_t>{40, 40, 41}));
    } else {
      // The second frame: the room and playfield passes are taken in, the dirt pass draws once,
      // with the room pass's texture; the dirt list never becomes the ball's list.
      EXPECT_EQ(g_lists, (std::vector<uint32_t>{41}));
      EXPECT_TRUE(rendererState().ballCaptured);
      EXPECT_EQ(rendererState().roomTexture, 30u);
      EXPECT_EQ(rendererState().lastBallList, 40u);
    }
  }
}

// A ball the host draws in one or two passes (no dirt pass ends them) is drawn in every frame, the
// screen rotated or not.
TEST_F(Draw, ABallOfOneOrTwoPassesIsDrawnEveryFrame) {
  for (bool renderer : {false, true})
  for (uint32_t rotate : {0u, 90u}) {
    for (int passes : {1, 2, 3}) {
      SetUp();
      if (renderer) drawing();  // a merged draw leaves the ball's list pending, as any call on it
      settings::HostSettings hs;
      hs.RotateDegrees = rotate;
      settings::setHostSettings(hs);
      enableUnit(0, 30, glc::kModulate);
      for (int frame = 0; frame < 4; ++frame) {
        g_lists.clear();
        hostBallPass(40, glc::kOne, glc::kZero, false);
        if (passes >= 2) {
          recordEnable(glc::kBlend, true);
          recordBlendFunc(glc::kOne, glc::kSrcAlpha);
          HookCallList(40);
        }
        if (passes == 3) {
          recordBlendFunc(glc::kZero, glc::kSrcColor);
          HookCallList(41);
        }
        recordEnable(glc::kBlend, false);
        HookCallList(50);  // the next object
        const size_t ballDraws = static_cast<size_t>(std::count(g_lists.begin(), g_lists.end(), 40u));
        if (passes == 3 && rotate != 0 && frame > 0) {
          // One merged draw: the ball's list (the renderer's draw, here its host-list fallback)
          // or, with the renderer off, the dirt pass's list over the merged state.
          EXPECT_EQ(g_lists, (std::vector<uint32_t>{renderer ? 40u : 41u, 50})) << "merged, frame " << frame;
        } else {
          EXPECT_EQ(ballDraws, static_cast<size_t>(passes < 3 ? passes : 2))
              << rotate << " " << passes << " frame " << frame;
        }
      }
    }
  }
}

TEST_F(Draw, BallsGiveTheKickEffectItsInputs) {
  camera::setTableDimensions(400, 1000, 0, 0);
  hostBallPass(40, glc::kOne, glc::kZero, false);  // x 5, z -100: along 0.6, across 5/400
  EXPECT_DOUBLE_EQ(camera::frameCamera().ballAlong, 0.6);
  EXPECT_DOUBLE_EQ(camera::frameCamera().ballAcross, 5.0 / 400);
  hostBallPass(40, glc::kOne, glc::kZero, false);
  EXPECT_DOUBLE_EQ(camera::frameCamera().ballAcross, 0.0);  // a second ball in the frame
  camera::resetTableDimensions();
}

TEST_F(Draw, LightPositionsAreScaledBackAndTakenToEyeSpace) {
  recordEnable(glc::kLight0, true);
  recordEnable(glc::kLight0 + 1, true);
  EXPECT_EQ(enabledLights(mirror()), 2);
  camera::modelviewTracker().TrackerTranslate(1, 0, 0);
  const float distant[4] = {0, 0, 200000, 1};
  lightChanged(glc::kLight0 + 1, glc::kPosition, distant);
  const float* p = rendererState().lightEye[1];
  EXPECT_FLOAT_EQ(p[0], 1);
  EXPECT_FLOAT_EQ(p[2], 10000);
  // Later lights of the frame use the view of its first light update.
  camera::modelviewTracker().TrackerTranslate(5, 0, 0);
  const float close[4] = {0, 0, 50, 1};
  lightChanged(glc::kLight0, glc::kPosition, close);
  EXPECT_FLOAT_EQ(rendererState().lightEye[0][0], 1);
  EXPECT_FLOAT_EQ(rendererState().lightEye[0][2], 50);
}

TEST_F(Draw, TextureNamesAreReadFromTheLoadersBufferOnlyWhereReadable) {
  // The loader's buffer below the array: a name and its NUL.
  std::vector<char> frame(1024, 0);
  uint32_t* names = reinterpret_cast<uint32_t*>(frame.data() + 600);
  std::strcpy(frame.data() + 600 - 552, "Wood-ColorMap");
  g_nextTexture = 7;
  HookGenTextures(1, names);
  ASSERT_NE(textureCatalogue().find(7), nullptr);
  EXPECT_EQ(textureCatalogue().find(7)->name, "Wood-ColorMap");

  // 128 bytes without a NUL, or an empty name: nothing.
  std::memset(frame.data() + 600 - 552, 'x', 128);
  g_nextTexture = 8;
  HookGenTextures(1, names);
  EXPECT_EQ(textureCatalogue().find(8), nullptr);

  // A caller whose array starts a page with nothing readable below it.
  testsupport::GuardedPage page;
  uint32_t* guarded = reinterpret_cast<uint32_t*>(page.begin());
  g_nextTexture = 9;
  HookGenTextures(1, guarded);
  EXPECT_EQ(*guarded, 9u);
  EXPECT_EQ(textureCatalogue().find(9), nullptr);
}

TEST_F(Draw, TextureImagesAreClassedByTheirAlpha) {
  struct Case {
    uint32_t format, type;
    std::vector<uint8_t> alpha;  // empty: no pixel data
    uint8_t before, after;
  };
  const Case cases[] = {
      {glc::kRgb, glc::kUnsignedByte, {255, 255}, kFullyTransparent, kOpaque},
      {glc::kRgba, glc::kUnsignedByte, {}, kOpaque, kPartlyTransparent},
      {glc::kRgba, 0x1406, {255, 255}, kOpaque, kPartlyTransparent},  // float components
      {glc::kRgba, glc::kUnsignedByte, {0, 0}, kOpaque, kFullyTransparent},
      {glc::kRgba, glc::kUnsignedByte, {0, 0}, kPartlyTransparent, kPartlyTransparent},
      {glc::kRgba, glc::kUnsignedByte, {255, 254}, kOpaque, kPartlyTransparent},
      {glc::kRgba, glc::kUnsignedByte, {255, 255}, kFullyTransparent, kFullyTransparent},
  };
  for (const Case& c : cases) {
    TextureEntry* e = textureCatalogue().entry(3, true);
    e->name = "t";
    e->transparency = c.before;
    recordBindTexture(glc::kTexture2D, 3);
    std::vector<uint8_t> rgba;
    for (uint8_t a : c.alpha) rgba.insert(rgba.end(), {9, 9, 9, a});
    classifyTextureImage(c.format, c.type, static_cast<int32_t>(c.alpha.size() ? c.alpha.size() : 2), 1,
                         c.alpha.empty() ? nullptr : rgba.data());
    EXPECT_EQ(textureCatalogue().find(3)->transparency, c.after) << std::hex << c.format;
  }
}

}  // namespace
