// The draw interception without OpenGL output: classification and pass-through, invisible objects,
// nested replay, the drawing flag, ball passes and light positions. The real-pointer table records
// the calls that reach OpenGL (support/render_draw_fixture.h).
#include <gtest/gtest.h>

#include <algorithm>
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
#include "render/render_state.h"
#include "settings/settings_records.h"
#include "settings/settings_store.h"
#include "support/render_draw_fixture.h"

namespace {

using namespace render;
using namespace drawtest;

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

// The quick check before the nested-call table shares a bit among names 64 apart: a list that
// shares it with a calling list, and calls none itself, stays the host's own.
TEST_F(Draw, AListSharingACallingListsQuickCheckIsTheHostsOwn) {
  drawing();
  compileCalls(10, {11});
  for (uint32_t list : {74u, 10u + 64u * 1000u, 10u}) {
    g_lists.clear();
    HookCallList(list);
    EXPECT_EQ(g_lists, std::vector<uint32_t>{list == 10 ? 11u : list}) << list;
  }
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

}  // namespace
