// The camera images with a real OpenGL context: what reaches the textures with and without
// pixel-buffer objects, the 3-to-2 copy of the plug-in export, and the release at context deletion
// and by an outside program's kill.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gl_test_context.h"
#include "platform/platform_gl.h"
#include "tracking/tracking_cam_images.h"
#include "zax_plugin.h"

namespace {

using testsupport::GlTestContext;

// Every pixel of an image the same colour.
void fill(int n, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  uint8_t* p = ZAX_get_cam_buffer(n);
  ASSERT_NE(p, nullptr);
  for (size_t i = 0; i < tracking::camImageBytes(n); i += 4) {
    p[i] = r;
    p[i + 1] = g;
    p[i + 2] = b;
    p[i + 3] = a;
  }
}

std::vector<uint8_t> texturePixels(int n) {
  std::vector<uint8_t> out(tracking::camImageBytes(n));
  glBindTexture(GL_TEXTURE_2D, tracking::camImageTexture(n));
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// The texture is one colour throughout.
::testing::AssertionResult textureIs(int n, uint8_t r, uint8_t g, uint8_t b) {
  const std::vector<uint8_t> px = texturePixels(n);
  for (size_t i = 0; i < px.size(); i += 4) {
    if (px[i] != r || px[i + 1] != g || px[i + 2] != b) {
      return ::testing::AssertionFailure() << "texture " << n << " pixel " << i / 4 << " is (" << int(px[i]) << ", "
                                           << int(px[i + 1]) << ", " << int(px[i + 2]) << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

class CamImages : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<GlTestContext>(64, 64);
    ASSERT_TRUE(ctx_->ok()) << ctx_->error();
    platform::real() = platform::systemGl();
    ASSERT_TRUE(platform::hasBufferObjects(platform::real()));
  }
  void TearDown() override {
    tracking::ReleaseCamImages();
    platform::real() = platform::systemGl();
  }
  void withoutBufferObjects() {
    platform::RealPointers& g = platform::real();
    g.glGenBuffers = nullptr;
    g.glBindBuffer = nullptr;
    g.glBufferData = nullptr;
    g.glMapBuffer = nullptr;
    g.glUnmapBuffer = nullptr;
    g.glDeleteBuffers = nullptr;
  }
  std::unique_ptr<GlTestContext> ctx_;
};

TEST_F(CamImages, TexturesShowTheLatestUpdateOrWithBufferObjectsTheOneBefore) {
  struct Case {
    bool bufferObjects;
    uint8_t afterFirst, afterSecond;  // red of texture 1 after each upload
  };
  for (const Case& c : {Case{false, 10, 20}, Case{true, 0, 10}}) {
    SCOPED_TRACE(c.bufferObjects ? "buffer objects" : "plain uploads");
    platform::real() = platform::systemGl();
    if (!c.bufferObjects) withoutBufferObjects();
    fill(1, 99, 99, 99);  // creation zeroes the buffers
    tracking::CreateCamImageTextures();
    EXPECT_EQ(tracking::camImagesUseBufferObjects(), c.bufferObjects);
    EXPECT_TRUE(textureIs(1, 0, 0, 0));

    fill(0, 55, 55, 55);  // written but not reported: never uploaded
    fill(1, 10, 1, 2);
    EXPECT_EQ(ZAX_get_cam_update_completed(1), 1);
    GLuint hostTexture = 0;
    glGenTextures(1, &hostTexture);
    glBindTexture(GL_TEXTURE_2D, hostTexture);
    tracking::UploadCamImages();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), hostTexture) << "the host's binding comes back";
    glDeleteTextures(1, &hostTexture);
    EXPECT_TRUE(textureIs(1, c.afterFirst, c.bufferObjects ? 0 : 1, c.bufferObjects ? 0 : 2));
    EXPECT_FALSE(tracking::camImageUpdated(1));

    fill(1, 20, 1, 2);
    tracking::UploadCamImages();  // not reported again: the texture stays
    EXPECT_TRUE(textureIs(1, c.afterFirst, c.bufferObjects ? 0 : 1, c.bufferObjects ? 0 : 2));
    ZAX_get_cam_update_completed(1);
    tracking::UploadCamImages();
    EXPECT_TRUE(textureIs(1, c.afterSecond, 1, 2));
    EXPECT_TRUE(textureIs(0, 0, 0, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    tracking::ReleaseCamImages();
  }
}

// The GL table replaced after the textures were made with buffer objects (as tests and a later
// extension load may do): the upload does not call a missing entry point, it uploads plainly.
TEST_F(CamImages, BufferObjectsGoneSinceCreationGiveAPlainUpload) {
  tracking::CreateCamImageTextures();
  ASSERT_TRUE(tracking::camImagesUseBufferObjects());
  withoutBufferObjects();
  fill(2, 7, 8, 9);
  ZAX_get_cam_update_completed(2);
  tracking::UploadCamImages();
  EXPECT_TRUE(textureIs(2, 7, 8, 9));
  platform::real() = platform::systemGl();  // the buffer objects are deleted with the textures
}

TEST_F(CamImages, UpdateOfThreeFillsTwoWithRedAndBlueSwapped) {
  fill(2, 1, 1, 1, 1);
  uint8_t* three = ZAX_get_cam_buffer(3);
  for (size_t i = 0; i < tracking::camImageBytes(3); ++i) three[i] = static_cast<uint8_t>(i * 7 + i / 4096);
  const std::vector<uint8_t> before(three, three + tracking::camImageBytes(3));

  EXPECT_EQ(ZAX_get_cam_update_completed(3), 2);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), three));  // 3 unchanged
  const uint8_t* two = ZAX_get_cam_buffer(2);
  for (size_t i = 0; i < before.size(); i += 4) {
    ASSERT_EQ(two[i], before[i + 2]) << i;
    ASSERT_EQ(two[i + 1], before[i + 1]) << i;
    ASSERT_EQ(two[i + 2], before[i]) << i;
    ASSERT_EQ(two[i + 3], before[i + 3]) << i;
  }
  EXPECT_TRUE(tracking::camImageUpdated(2));
  EXPECT_FALSE(tracking::camImageUpdated(3));
}

TEST_F(CamImages, KillFreesTheBuffersAndContextDeletionEverything) {
  tracking::CreateCamImageTextures();
  const GLuint texture = tracking::camImageTexture(0);
  fill(0, 30, 30, 30);
  ZAX_get_cam_update_completed(0);
  tracking::freeCamImageBuffers();  // an outside program's kill, while an update is pending
  for (int n = 0; n < tracking::kCamImageCount; ++n) EXPECT_FALSE(tracking::camImageAllocated(n)) << n;
  tracking::UploadCamImages();  // nothing to read: the texture keeps its image
  EXPECT_TRUE(textureIs(0, 0, 0, 0));

  tracking::AllocateCamImageBuffers();
  for (int n = 0; n < tracking::kCamImageCount; ++n) EXPECT_TRUE(tracking::camImageAllocated(n)) << n;
  tracking::ReleaseCamImages();
  EXPECT_FALSE(glIsTexture(texture));
  EXPECT_EQ(tracking::camImageTexture(0), 0u);
  for (int n = 0; n < tracking::kCamImageCount; ++n) EXPECT_FALSE(tracking::camImageAllocated(n)) << n;
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
