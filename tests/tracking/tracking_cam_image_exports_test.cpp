// The camera image exports for plug-ins with cameras: indices outside the four buffers. Nothing
// here draws: the buffers live without a context until the textures are made.
#include <gtest/gtest.h>

#include "tracking/tracking_cam_images.h"
#include "zax_plugin.h"

namespace {

class CamImageExports : public ::testing::Test {
 protected:
  void TearDown() override { tracking::ReleaseCamImages(); }
};

TEST_F(CamImageExports, IndicesOutsideTheFourBuffers) {
  EXPECT_EQ(ZAX_get_cam_buffer(-1), nullptr);
  EXPECT_EQ(ZAX_get_cam_buffer(-4), nullptr);
  EXPECT_EQ(ZAX_get_cam_buffer(5), ZAX_get_cam_buffer(1));
  EXPECT_EQ(ZAX_get_cam_buffer(7), ZAX_get_cam_buffer(3));
  for (int n : {-1, 4, 7, -2147483647 - 1}) {
    EXPECT_EQ(ZAX_get_cam_update_completed(n), -1) << n;
  }
  for (int n = 0; n < tracking::kCamImageCount; ++n) EXPECT_FALSE(tracking::camImageUpdated(n)) << n;
}

}  // namespace
