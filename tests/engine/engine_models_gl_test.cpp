// Model commands drawn by the rendering engine library on Mesa: a table script's CREATE puts the
// test model where it says, POSITION moves it, ANIMATE poses it over time, REFLECTION and the
// host's mirrored pass decide its passes; checked by the pixels.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "camera/camera_frame.h"
#include "camera/camera_geometry.h"
#include "camera/camera_tracker.h"
#include "engine/engine_models.h"
#include "renderingengine/rezax.h"
#include "engine_fixture.h"
#include "platform/platform_clock.h"
#include "render/render_models.h"
#include "render/render_state.h"
#include "settings/settings_store.h"
#include "table/table_script.h"

namespace {

// A clock the test moves.
int64_t g_ticks = 0;
bool frequency(int64_t* f) {
  *f = 1000;
  return true;
}
bool counter(int64_t* t) {
  *t = g_ticks;
  return true;
}
uint32_t milliseconds() { return static_cast<uint32_t>(g_ticks); }
const platform::ClockSource kClock{frequency, counter, milliseconds};

class EngineModels : public enginetest::EngineGl {
 protected:
  void SetUp() override {
    EngineGl::SetUp();
    settings::setModuleFolder(::testing::TempDir().c_str());
    platform::setClockSource(&kClock);
    g_ticks = 1000;
    render::resetModels();
    render::modelEngineEntries() = engine::modelEngineEntries(nullptr);
    std::u16string out;
    table::RewriteParsedScript(u"Const ZAX_VERSION = 0\n", out);
    camera::resetFrameCamera();
    camera::identity(camera::frameCamera().savedViewMatrix);
    camera::modelviewTracker() = camera::ModelviewTracker();
    render::mirror() = render::MirrorState{};
    // Table units from x -2..2 and y -1..3 on the screen.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -1, 3, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    render::modelsFrameStep();  // loads
    ASSERT_EQ(render::modelsState(), render::ModelsState::Ready);
    // The archive the table's image would carry.
    const int32_t before = render::modelEngineEntries().modelCount();
    const std::vector<uint8_t> zip = makemodel::skinnedModelZip("Post");
    ASSERT_EQ(render::modelEngineEntries().loadArchive(zip.data(), zip.size()), 1);
    render::modelScene().addGroup("Post", before, 1);
    const float full[4] = {1, 1, 1, 1};
    render::modelEngineEntries().setUniform("ambientLight", full, 4);
  }
  void TearDown() override {
    render::releaseModels();
    render::resetModels();
    render::modelEngineEntries() = render::ModelEngineEntries{};
    table::resetVersionConstantDeclared();
    platform::setClockSource(nullptr);
    EngineGl::TearDown();
  }
  void commands(const std::vector<const char*>& texts) {
    for (const char* t : texts) render::executeModelCommand(t);
    render::modelsFrameStep();
  }
  // One frame's draw at its first glMaterialfv.
  void drawFrame() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ++camera::frameCamera().frameNumber;
    render::modelsMaterialPoint();
    glFinish();
    pixels_ = ctx_->readPixels();
  }
  // Red where the column shows, at table point (x, y).
  bool red(float x, float y) const {
    const int px = static_cast<int>((x + 2.0f) / 4.0f * ctx_->width());
    const int py = static_cast<int>((y + 1.0f) / 4.0f * ctx_->height());
    const uint8_t* c = &pixels_[static_cast<size_t>((py * ctx_->width() + px) * 4)];
    return c[0] > 100 && c[0] > 2 * c[1] && c[0] > 2 * c[2];
  }
  std::vector<uint8_t> pixels_;
};

// A script that creates one name over and over keeps one instance drawn: the parameters of the
// instances it replaced do not pile up.
TEST_F(EngineModels, RepeatedCreatesOfOneNameKeepTheDrawParametersBounded) {
  for (int i = 0; i < 600; ++i) {
    const std::string c = " CREATE Post p " + std::to_string(i % 2 ? 0.5 : -1.0) + " 0 0 0 0 0";
    commands({c.c_str()});
    drawFrame();
  }
  EXPECT_LE(engine::drawParameterCount(), 300u);
  EXPECT_TRUE(red(0.5f, 0.5f));  // the last one, where it was created
  EXPECT_FALSE(red(-1.0f, 0.5f));
}

TEST_F(EngineModels, CreateAndPositionPlaceTheModel) {
  commands({" CREATE Post p 0.5 0 0 0 0 0"});
  drawFrame();
  EXPECT_TRUE(red(0.5f, 0.5f));
  EXPECT_TRUE(red(0.5f, 1.8f));
  EXPECT_FALSE(red(-0.5f, 1.0f));
  commands({" POSITION p -1 0 0"});
  drawFrame();
  EXPECT_TRUE(red(-1.0f, 0.5f));
  EXPECT_FALSE(red(0.5f, 0.5f));
}

TEST_F(EngineModels, AnimateLiftsTheColumnOverTime) {
  commands({" CREATE Post p 0 0 0 0 0 0", " ANIMATE p B RESET 0"});  // "Lift": up by 1 in 2 s
  drawFrame();
  EXPECT_TRUE(red(0.0f, 0.2f));
  g_ticks += 10000;  // long past its end: the final pose holds
  drawFrame();
  EXPECT_FALSE(red(0.0f, 0.2f));
  EXPECT_TRUE(red(0.0f, 2.5f));
}

TEST_F(EngineModels, OnlyReflectedInstancesShowInTheMirrorPass) {
  commands({" CREATE Post a -1 0 0 0 0 0", " CREATE Post b 1 0 0 0 0 0", " REFLECTION b 0"});
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ++camera::frameCamera().frameNumber;
  render::mirror().clipPlane0 = 1;  // the host is inside its mirrored pass
  render::modelsMaterialPoint();
  render::mirror().clipPlane0 = 0;
  render::modelsMirroredPassEnded();
  glFinish();
  pixels_ = ctx_->readPixels();
  // The second pass flips y: both columns hang below 0; the first shows a only, upright.
  EXPECT_TRUE(red(-1.0f, 0.5f));
  EXPECT_FALSE(red(1.0f, 0.5f));
  EXPECT_TRUE(red(1.0f, -0.5f));
}

}  // namespace
