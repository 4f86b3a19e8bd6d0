// The camera images under ThreadSanitizer: a plug-in's thread asking for buffers and reporting
// images (with the 3-to-2 swap), an outside program's thread stopping and starting the tracking
// system (freeing and allocating the buffers), and the rendering thread uploading, all at once.
// OpenGL is a table of functions that do nothing, so only the module's own sharing is examined.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/platform_gl.h"
#include "tracking/tracking_cam_images.h"
#include "zax_plugin.h"

namespace {

std::atomic<uint32_t> gNextName{1};
std::vector<uint8_t> gMapped(640 * 480 * 4);  // the render thread's only

platform::RealPointers doNothingGl() {
  platform::RealPointers g{};
  auto names = [](gl::GLsizei n, gl::GLuint* out) {
    for (gl::GLsizei i = 0; i < n; ++i) out[i] = gNextName++;
  };
  g.glGenTextures = names;
  g.glGenBuffers = names;
  g.glDeleteTextures = [](gl::GLsizei, const gl::GLuint*) {};
  g.glDeleteBuffers = [](gl::GLsizei, const gl::GLuint*) {};
  g.glBindTexture = [](gl::GLenum, gl::GLuint) {};
  g.glBindBuffer = [](gl::GLenum, gl::GLuint) {};
  g.glTexParameteri = [](gl::GLenum, gl::GLenum, gl::GLint) {};
  g.glTexImage2D = [](gl::GLenum, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei, gl::GLint, gl::GLenum,
                      gl::GLenum, const void*) {};
  g.glTexSubImage2D = [](gl::GLenum, gl::GLint, gl::GLint, gl::GLint, gl::GLsizei, gl::GLsizei, gl::GLenum,
                         gl::GLenum, const void*) {};
  g.glBufferData = [](gl::GLenum, intptr_t, const void*, gl::GLenum) {};
  g.glMapBuffer = [](gl::GLenum, gl::GLenum) -> void* { return gMapped.data(); };
  g.glUnmapBuffer = [](gl::GLenum) -> gl::GLboolean { return 1; };
  g.glPushAttrib = [](gl::GLbitfield) {};
  g.glPopAttrib = [] {};
  return g;
}

TEST(CamImagesThreads, PluginReportsKillsAndUploadsShareTheImagesSafely) {
  platform::real() = doNothingGl();
  tracking::CreateCamImageTextures();
  ASSERT_TRUE(tracking::camImagesUseBufferObjects());
  std::atomic<bool> done{false};
  std::thread plugin([&] {
    for (int i = 0; i < 100; ++i) {
      EXPECT_NE(ZAX_get_cam_buffer(i), nullptr);
      EXPECT_EQ(ZAX_get_cam_update_completed(3), 2);
      EXPECT_EQ(ZAX_get_cam_update_completed(i % 3), i % 3);
    }
  });
  std::thread outside([&] {
    for (int i = 0; i < 50; ++i) {
      tracking::freeCamImageBuffers();
      tracking::AllocateCamImageBuffers();
    }
  });
  std::thread render([&] {
    while (!done) tracking::UploadCamImages();
  });
  plugin.join();
  outside.join();
  done = true;
  render.join();
  tracking::ReleaseCamImages();
  for (int n = 0; n < tracking::kCamImageCount; ++n) EXPECT_FALSE(tracking::camImageAllocated(n));
}

}  // namespace
